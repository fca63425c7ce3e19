// Render status mapping against the table of library codes, and the error
// callback as the library's own error handler calls it.
#include <gtest/gtest.h>

#include "core/base/err.h"
#include "core/render/context.h"
#include "core/renderfront/rstatus.h"
#include "core/ui/msgbox_internal.h"

namespace {

using namespace vlr;

// Crosses each library code with four sets of high bits, so a mapping that compared the whole
// status instead of the bare code would fail on the rows with bits added.
TEST(RenderStatus, LibraryCodesMapToProgramCodesWhateverTheirCategory) {
    const struct {
        RenderStatus code;
        int32_t program;
    } kCases[] = {
        {0, 0},
        {rsFailure, errGeneric},
        {rsNotSupported, errNotImplemented},
        {rsInfoMissing, errBadInput},
        {rsNoMemory, errNoMemory},
        {rsInvalidArgument, errBadInput},
        {rsStubbedOut, errNotImplemented},
        {rsNoSpans, errNoMemory},
        {rsNoEdgeTrackers, errNoMemory},
        {rsNoYsortElements, errNoMemory},
        {rsNoPassiveEdges, errNoMemory},
        {rsNoInstanceMarkers, errNoMemory},
        {rsNoYsortMarkers, errNoMemory},
        {rsOpenError, errOpenFile},
        {rsCreateError, errCreateFile},
        {rsWriteError, errWrite},
        {rsReadError, errRead},
        {rsCloseError, errCloseFile},
        {rsSeekError, errSeek},
        {rsFormatNotSupported, errBadFormat},
        {rsBadFile, errBadInput},
        {rsDatatypeNotSupported, errBadInput},
        {rsCantDetermineFormat, errBadFormat},
    };
    // The first entry leaves the code bare, and the last adds the abort and terminate flags the
    // error callback can leave on a status. Combined with the table's code 0, these bits must
    // still map to 0: rsRenderError with no code counts as success.
    const RenderStatus kCategories[] = {0, rsRenderError, rsTableError | rsRenderError,
                                        rsGeomError | rsErrorCallbackAbort | rsTerminate};
    // The box count carries over between tests, so each test compares it with its own starting
    // value rather than with zero.
    const int32_t before = msgBoxLastShown()->count;
    for (const auto& c : kCases) {
        for (RenderStatus cat : kCategories) {
            SCOPED_TRACE(testing::Message() << "code " << c.code << " category " << cat);
            EXPECT_EQ(renderMapStatus(c.code | cat), c.program);
        }
    }
    EXPECT_EQ(msgBoxLastShown()->count, before) << "a known code shows nothing";
}

TEST(RenderStatus, AnUnknownCodeIsShownWithTheLibrarysTextAndGivesMinusOne) {
    const int32_t before = msgBoxLastShown()->count;
    // rsFailure maps to errGeneric too, but silently; only the box tells an unknown code from that
    // one.
    EXPECT_EQ(renderMapStatus(rsRenderError | rsUnknownRendererType), errGeneric);
    EXPECT_EQ(msgBoxLastShown()->count, before + 1);
    EXPECT_STREQ(msgBoxLastShown()->title, "Vistor Unrecognized Error");
    char text[kStatusTextSize];
    // The expected text comes from the same formatter, given the full status with its category and
    // 0 as second argument. This checks what the mapping passes on, not the wording.
    formatStatusText(rsRenderError | rsUnknownRendererType, 0, text, sizeof text);
    EXPECT_STREQ(msgBoxLastShown()->text, text);
}

TEST(RenderStatus, TheCallbackLetsGeometryWarningsPassAndStopsOnTheRest) {
    RenderContext* ctx = nullptr;
    ASSERT_EQ(createRenderContext(&ctx), 0u);
    ASSERT_EQ(contextSetErrorCallback(ctx, renderErrorCallback), 0u);
    const int32_t before = msgBoxLastShown()->count;
    for (RenderStatus quiet : {rsDegenerateGeometry, rsNonPlanarGeometry, rsInvalidVector}) {
        SCOPED_TRACE(quiet);
        // Zero means the category bit is dropped along with the code, so the caller sees plain
        // success.
        EXPECT_EQ(errorHandler(rsGeomError | quiet, ctx, 0), 0u);
    }
    EXPECT_EQ(msgBoxLastShown()->count, before);

    const RenderStatus bad = rsTableError | rsOpenError;
    const RenderStatus stopped = errorHandler(bad, ctx, 7);
    // The original category and code survive beside the two added flags, so a later reader can
    // still tell what failed.
    EXPECT_EQ(stopped, bad | rsErrorCallbackAbort | rsTerminate);
    EXPECT_EQ(msgBoxLastShown()->count, before + 1);
    EXPECT_STREQ(msgBoxLastShown()->title, "Rendering Error");
    char text[kStatusTextSize];
    // The 7 given to errorHandler must reach the box text.
    formatStatusText(bad, 7, text, sizeof text);
    EXPECT_STREQ(msgBoxLastShown()->text, text);
    destroyRenderContext(ctx);
}

// A failure reaches the user once: the callback's box, or the mapping's, or
// the caller's errReport of the mapped code, never two of them.
TEST(RenderStatus, AFinishedRendersFailureIsShownOnce) {
    const int32_t before = msgBoxLastShown()->count;
    EXPECT_EQ(renderStatusResult(0), 0);
    EXPECT_EQ(renderStatusResult(rsRenderError | rsNoMemory), errNoMemory);
    // renderMapStatus turns this code with the same two flags into errOpenFile; here the flags win
    // and give errReported, since the callback has already shown its box.
    EXPECT_EQ(renderStatusResult(rsOpenError | rsErrorCallbackAbort | rsTerminate), errReported);
    EXPECT_EQ(msgBoxLastShown()->count, before);
    // The mapping shows its own box for an unknown code, so the result is errReported rather than
    // errGeneric, which a caller would report again.
    EXPECT_EQ(renderStatusResult(rsUnknownRendererType), errReported);
    EXPECT_EQ(msgBoxLastShown()->count, before + 1);
}

}  // namespace
