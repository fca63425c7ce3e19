/*
 * Exercises a renderer from creation to destruction: which kinds and options are accepted, the
 * order of the output callbacks, what a run leaves in memory, and how broken surfaces and lights
 * are reported. Most tests build a test::Scene, install callbacks or procs on it, call rendererRun
 * and then compare the status with what Log recorded. Errors in procs arrive through the error
 * callback while the calls themselves still return 0, unless the callback answers with a stop.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/render/base/memory_testing.h"
#include "core/render/camera.h"
#include "core/render/prims/prims.h"
#include "core/render/procs/procs.h"
#include "renderer_fixture.h"

namespace vlr {
namespace {

using test::Log;

// The abort callback is polled once after each row's progress call, the last row included, and
// before the end callback.
TEST(Renderer, EmptySceneRunsTheCallbacksInOrder) {
    test::Scene s;
    ASSERT_EQ(s.created, 0u);
    rendererSetOutputCallbacks(s.r, Log::begin, Log::progress, Log::end);
    rendererSetAbortCallback(s.r, Log::abortPoll);
    ASSERT_EQ(rendererRun(s.r, 0), 0u);
    const std::vector<std::string> want = {"begin", "progress 1/4", "abort", "progress 2/4",
                                           "abort", "progress 3/4", "abort", "progress 4/4",
                                           "abort", "end"};
    EXPECT_EQ(Log::calls(), want);
    EXPECT_TRUE(Log::errors().empty());
}

// Progress answers 7 at row 2, so rows 3 and 4 are not reported, and the 7 comes back as the code
// part of the status beside rsTerminate. No abort callback is installed, hence no abort entries in
// the list.
TEST(Renderer, AProgressStopEndsTheRunButEndImageIsStillCalled) {
    test::Scene s;
    rendererSetOutputCallbacks(s.r, Log::begin, Log::progress, Log::end);
    Log::stopAtRow() = 2;
    RenderStatus rc = rendererRun(s.r, 0);
    EXPECT_TRUE(rc & rsTerminate);
    EXPECT_EQ(statusCode(rc), 7u);
    const std::vector<std::string> want = {"begin", "progress 1/4", "progress 2/4", "end"};
    EXPECT_EQ(Log::calls(), want);
}

// A freed large block survives the first renderer's end because it was freed after the previous
// end. The second end finds that no render took it in between and gives it back, so the kept total
// drops to 0.
TEST(Renderer, ARenderersEndHandsBackLargeBlocksNoRenderTookSinceTheEndBefore) {
    freeLargeBytes(getLargeBytes(size_t{3} << 20));
    // The request was for 3 MiB, but at least 4 MiB must be on hold after it is freed.
    ASSERT_GE(keptLargeBytes(), size_t{4} << 20);
    {
        test::Scene s;
        ASSERT_EQ(rendererRun(s.r, 0), 0u);
    }
    EXPECT_GE(keptLargeBytes(), size_t{4} << 20);  // it came back after the last end
    {
        test::Scene s;
        ASSERT_EQ(rendererRun(s.r, 0), 0u);
    }
    EXPECT_EQ(keptLargeBytes(), 0u);
}

TEST(Renderer, CreationByKind) {
    RenderContext* ctx = nullptr;
    ASSERT_EQ(createRenderContext(&ctx), 0u);
    ImageDesc img{};
    img.xRes = img.yRes = 2;
    img.pixelAspectX = img.pixelAspectY = 1;
    img.filterType = img.rayTraceFilterType = 1;
    const struct {
        int32_t kind;
        RenderStatus rc;
    } kCases[] = {
        {3, rsUnknownRendererType}, {5, rsUnknownRendererType}, {4, rsStubbedOut},
        {0, rsStubbedOut},          {11, rsStubbedOut},         {12, rsStubbedOut},
    };
    // Taken once the context exists, so that only what rendererCreate itself leaves behind would
    // show up as a difference.
    int64_t before = getBytesCurrent();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        // Starts as a non-null dummy so that the check below proves a failed creation writes null
        // to the output.
        Renderer* r = reinterpret_cast<Renderer*>(0x1);
        EXPECT_EQ(rendererCreate(ctx, c.kind, &r, 0, &img, nullptr, nullptr, nullptr), c.rc);
        EXPECT_EQ(r, nullptr);
    }
    EXPECT_EQ(getBytesCurrent(), before);  // the default camera went again
    // A bad filter type is refused before anything is made.
    img.filterType = 9;
    Renderer* r = nullptr;
    EXPECT_EQ(rendererCreate(ctx, 1, &r, 0, &img, nullptr, nullptr, nullptr),
              rsRenderError | rsInvalidFilterType);
    img.filterType = 1;
    img.rayTraceFilterType = 4;
    // The ray trace filter type is refused only with ray tracing on: flags=16 rejects the 4, while
    // flags=0 below accepts the same image and overwrites the 4 with 1.
    EXPECT_EQ(rendererCreate(ctx, 1, &r, 0, &img, nullptr, nullptr, "flags=16"),
              rsRenderError | rsInvalidRayTraceFilterType);
    ASSERT_EQ(rendererCreate(ctx, 1, &r, 0, &img, nullptr, nullptr, "flags=0"), 0u);
    EXPECT_EQ(img.rayTraceFilterType, 1);  // without ray tracing it reads 1
    RenderCamera* def = newDefaultCamera();
    // With no camera passed in, the renderer's camera must equal a fresh default one from
    // projection to the end of the struct. The members before projection are left out of the
    // comparison.
    EXPECT_EQ(std::memcmp(&r->camera.projection, &def->projection,
                          sizeof(RenderCamera) - offsetof(RenderCamera, projection)),
              0);
    // Nobody took a reference on this camera, so it is destroyed directly. It must be gone before
    // the byte count is compared below.
    def->obj.destroy(&def->obj);
    EXPECT_EQ(r->view.perspective, 1);
    EXPECT_EQ(r->kind, 1);
    rendererDestroy(r);
    EXPECT_EQ(getBytesCurrent(), before);
    destroyRenderContext(ctx);
}

TEST(Renderer, OptionsAndRecursionLimit) {
    test::Scene deep("flags=16 rayTreeDepth=100000");
    ASSERT_EQ(deep.created, 0u);
    // The requested 100000 is cut down to the limit without making creation fail.
    EXPECT_EQ(deep.r->rayTreeDepth, kMaxRayTreeDepth);
    EXPECT_FLOAT_EQ(deep.r->rayTraceScales[0], 0.001f);
    EXPECT_FLOAT_EQ(deep.r->rayTraceScales[5], 1.0f);
    EXPECT_TRUE(deep.r->optionFlags & kOptRayObjects);
    test::Scene plain("flags=32 rayTraceInterReflectScale=5");
    EXPECT_EQ(plain.r->mapFilterWidth, 0.0f);
    EXPECT_FALSE(plain.r->optionFlags & kOptMapFilter);
    // Without flags=16 the scale reads 1, neither the 0.001 seen above nor the 5 given in the
    // options.
    EXPECT_FLOAT_EQ(plain.r->rayTraceScales[0], 1.0f);
    test::Scene stub("flags=2");
    // This option is turned down by the run.
    EXPECT_EQ(rendererRun(stub.r, 0), rsRenderError | rsStubbedOut);
}

TEST(Renderer, RunsRebuildTheirTableCache) {
    test::Scene s;
    ASSERT_EQ(rendererRun(s.r, 0), 0u);
    EXPECT_NE(s.r->view.tableCache, nullptr);
    // The count includes the table cache of the first run, which stays with the renderer's view.
    int64_t after = getBytesCurrent();
    ASSERT_EQ(rendererRun(s.r, 0), rsRenderError | rsFailure);  // the scene was used up
    EXPECT_EQ(getBytesCurrent(), after);  // the first cache went before the second came
}

// This stub and the two after it serve as addresses to compare; the test never needs them to be
// called.
RenderStatus countingRelease(Primitive*) {
    return 0;
}
int countingExpand(Renderer*, AppWord) {
    return 0;
}
int q(AppWord, AppWord) {
    return 0;
}

TEST(Renderer, CallbackSetters) {
    test::Scene s;
    ExpandFn oldExpand = s.r->expandCallback;
    // A null argument leaves that callback as it was, so the two can be set one at a time. The
    // release callback is also copied into the primitive classes, both the built-in ones and those
    // registered later.
    ASSERT_EQ(rendererSetPrimCallbacks(s.r, nullptr, countingRelease), 0u);
    EXPECT_EQ(s.r->expandCallback, oldExpand);
    EXPECT_EQ(s.r->releaseCallback, countingRelease);
    for (int t = 0; t < kBuiltinClassCount; ++t)
        EXPECT_EQ(primClassOf(s.ctx, t)->release, countingRelease);
    // The methods are all null, so the release found after registration can only have come from
    // the renderer's setting.
    PrimClassMethods m{};
    uint16_t type = 0;
    ASSERT_EQ(primRegisterClass(s.ctx, &m, &type), 0u);
    EXPECT_EQ(primClassOf(s.ctx, type)->release, countingRelease);
    ASSERT_EQ(rendererSetPrimCallbacks(s.r, countingExpand, nullptr), 0u);
    EXPECT_EQ(s.r->expandCallback, countingExpand);
    EXPECT_EQ(s.r->releaseCallback, countingRelease);

    SourceQueryFn query = s.r->surfaceSource.query;
    // A missing callback makes the setter fail before it stores anything: the old query is still
    // in place afterwards.
    EXPECT_EQ(rendererSetSurfaceSource(s.r, q, nullptr, nullptr), rsCallbackMissing);
    EXPECT_EQ(s.r->surfaceSource.query, query);
    EXPECT_EQ(rendererSetLightSource(s.r, nullptr, nullptr, nullptr), rsCallbackMissing);
    EXPECT_EQ(rendererSetPolygonSource(s.r, q, nullptr, nullptr, nullptr, nullptr),
              rsCallbackMissing);
    EXPECT_EQ(rendererSetSceneSource(s.r, nullptr, nullptr, nullptr, nullptr, nullptr),
              rsCallbackMissing);
    RenderContext* ctx = nullptr;
    EXPECT_EQ(rendererGetContext(s.r, &ctx), 0u);
    EXPECT_EQ(ctx, s.ctx);
}

TEST(Renderer, ABrokenSurfaceIsReportedOnceForAllItsPrimitives) {
    test::Scene s;
    char* texts[] = {const_cast<char*>("velvet ka=0.3")};
    ASSERT_EQ(rendererSurfaceProcs(s.r, texts, 1, nullptr, 0), 0u);
    RenderContext* ctx = s.ctx;
    for (int i = 0; i < 3; ++i) {
        Primitive* p = nullptr;
        ASSERT_EQ(primCreate(ctx, &p, nullptr, kPrimLazy), 0u);
        libHold(&p->obj);
        p->state = s.r->currentState;
        // The primitive shares the current state with the renderer, so it needs a reference of its
        // own.
        libHold(&p->state->obj);
        uint32_t needs = 0;
        // Resolving still succeeds for a surface that cannot be made, because the error shader
        // takes its place. Three primitives pass through here, yet only the first adds an entry to
        // the error log.
        ASSERT_EQ(primResolveSurface(s.r, p, 0, &needs), 0u);
        EXPECT_EQ(p->surface, s.r->errorShader);  // drawn with the error shader
        p->primClass->release = primReleaseCallback;
        libRelease(&p->obj);
    }
    ASSERT_EQ(Log::errors().size(), 1u);
    EXPECT_EQ(Log::errors()[0], rsAttrError | rsStubbedOut);
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

TEST(Renderer, ANonLightInTheLightListIsReportedOnceAndLeftOut) {
    test::Scene s;
    char* texts[] = {const_cast<char*>("flat"), const_cast<char*>("nosuchlight")};
    // Both texts are accepted at this point; they are judged when the run sets the lights up.
    ASSERT_EQ(rendererLightProcs(s.r, texts, 2, nullptr, 0), 0u);
    rendererSetOutputCallbacks(s.r, Log::begin, nullptr, Log::end);
    ASSERT_EQ(rendererRun(s.r, 0), 0u);
    ASSERT_EQ(Log::errors().size(), 2u);
    // The errors follow the list order: "flat" exists but is not a light, and "nosuchlight" cannot
    // be made at all. With both left out no global light remains.
    EXPECT_EQ(Log::errors()[0], rsLightError | rsReturnTypeMismatch);
    EXPECT_EQ(Log::errors()[1], rsAttrError | rsStubbedOut);
    EXPECT_EQ(s.r->globalLights, nullptr);
    // With no progress callback the two calls are begin and end.
    EXPECT_EQ(Log::calls().size(), 2u);  // the image still ran
}

TEST(Renderer, AStopAnswerToALightFailureEndsTheRender) {
    test::Scene s;
    char* texts[] = {const_cast<char*>("flat")};
    ASSERT_EQ(rendererLightProcs(s.r, texts, 1, nullptr, 0), 0u);
    // A non-zero answer from the error callback turns the same light failure that was skipped in
    // the test above into the end of the run.
    Log::errorAnswer() = 1;
    RenderStatus rc = rendererRun(s.r, 0);
    EXPECT_TRUE(rc & rsErrorCallbackAbort);
    EXPECT_TRUE(rc & rsTerminate);
}

}  // namespace
}  // namespace vlr
