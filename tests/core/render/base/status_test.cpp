/*
 * Checks how a packed render status is turned into text and how the error handler decides whether
 * work goes on. A status holds category flags in its upper 16 bits and a code in the lower 16, so
 * 0x800004 reads as category 128, code 4. The handler test shares a call counter with a plain
 * callback function, and its order matters: the status returned by one step is fed to the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/render/base/context_internal.h"
#include "core/render/context.h"
#include "core/render/status.h"

namespace vlr {
namespace {

// The returned pointer is buf itself, so the text has to be copied into a string before this
// function ends.
std::string text(RenderStatus s) {
    char buf[kStatusTextSize];
    return formatStatusText(s, 0, buf, sizeof buf);
}

TEST(StatusText, FormatsCategoriesFlagsAndCodes) {
    const struct {
        RenderStatus status;
        const char* want;
    } kCases[] = {
        {0, "Vistor error: Category: UNKNOWN (0)  Code: UNKNOWN (0)\n"},
        {0x10004, "Vistor error: Category: RENDER_ERROR (1)  Code: NO_MEMORY (4)\n"},
        {0x800004, "Vistor error: Category: PRIMITIVE_ERROR (128)  Code: NO_MEMORY (4)\n"},
        {rsRenderError | rsErrorCallbackAbort | rsTerminate | rsNoMemory,
         "Vistor error: Category: RENDER_ERROR|ERROR_CALLBACK_ABORT|TERMINATE (24577)  Code: "
         "NO_MEMORY (4)\n"},
        {rsTableError | rsAttrError | 7,
         "Vistor error: Category: ATTR_ERROR|TABLE_ERROR (10)  Code: UNKNOWN (7)\n"},
        {45, "Vistor error: Category: UNKNOWN (0)  Code: UNKNOWN (45)\n"},
        {rsUserDefError | rsEtErrorStrLen,
         "Vistor error: Category: USER_DEF_ERROR (256)  Code: ET_ERROR_STR_LEN (500)\n"},
        {rsTableError | rsPartialSbrun,
         "Vistor error: Category: TABLE_ERROR (8)  Code: PARTIAL_SBRUN (224)\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(text(c.status), c.want);
    }
}

TEST(StatusText, EveryListedCodeHasItsName) {
    EXPECT_STREQ(statusCodeName(rsSpatialSubdivideIntersectFound),
                 "SPATIAL_SUBDIVIDE_INTERSECT_FOUND");
    EXPECT_STREQ(statusCodeName(rsInvalidRayTraceFilterType), "INVALID_RAY_TRACE_FILTER_TYPE");
    int named = 0;
    // The counter must be wider than 16 bits or the loop would never end. A code that gains a name
    // changes the total of 100 below.
    for (RenderStatus c = 0; c <= 0xFFFF; ++c) named += statusCodeName(c) != nullptr;
    EXPECT_EQ(named, 100);
}

TEST(StatusText, CutsToTheBufferAndTerminates) {
    char buf[10];
    // Filling with x first shows that the call writes the terminator: ten bytes hold nine
    // characters and a zero.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(formatStatusText(0x10004, 0, buf, sizeof buf), buf);
    EXPECT_STREQ(buf, "Vistor er");
}

int gCalls = 0;
// As the modeller's front end answers: skip bad geometry, stop on the rest.
int frontEndCallback(RenderStatus s, uint32_t) {
    ++gCalls;
    const RenderStatus code = statusCode(s);
    return (code == 97 || code == 98 || code == 126) ? 0 : 1;
}

TEST(ErrorHandler, OffersOnceAndHonoursTheAnswer) {
    RenderContext* ctx = nullptr;
    ASSERT_EQ(createRenderContext(&ctx), 0u);
    gCalls = 0;
    EXPECT_EQ(errorHandler(rsRenderError | rsNoMemory, ctx, 0), 0u) << "no callback: ignored";
    ASSERT_EQ(contextSetErrorCallback(ctx, frontEndCallback), 0u);
    EXPECT_EQ(errorHandler(rsRenderError | rsNonPlanarGeometry, ctx, 0), 0u);
    const RenderStatus stop = errorHandler(rsRenderError | rsNoMemory, ctx, 0);
    // A nonzero answer adds two category bits: 0x10004 becomes 0x60010004, which later calls
    // recognise as final.
    EXPECT_EQ(stop, rsRenderError | rsNoMemory | 0x60000000u);
    EXPECT_EQ(gCalls, 2);
    EXPECT_EQ(errorHandler(stop, ctx, 0), stop) << "terminating status passes unchanged";
    EXPECT_EQ(errorHandler(rsTerminate, ctx, 0), rsTerminate);
    EXPECT_EQ(gCalls, 2) << "a terminating status is not offered again";
    // A final status takes on no further category, while an ordinary one does: 4 becomes 0x80004.
    EXPECT_EQ(statusAddCategory(stop, rsTableError), stop);
    EXPECT_EQ(statusAddCategory(rsNoMemory, rsTableError), 0x80004u);
    destroyRenderContext(ctx);
}

}  // namespace
}  // namespace vlr
