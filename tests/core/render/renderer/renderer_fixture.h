// A render context, a 4-row image and a scanline renderer for the tests,
// with callbacks that record their calls in order.
#pragma once

#include <string>
#include <vector>

#include "core/render/context.h"
#include "core/render/image_desc.h"
#include "core/render/memory.h"
#include "core/render/renderer/renderer.h"
#include "core/render/renderer/renderer_internal.h"

namespace vlr::test {

// The callbacks take no pointer to test data, so what they record lives in function-local statics
// shared by the whole test program.
struct Log {
    static std::vector<std::string>& calls() {
        static std::vector<std::string> v;
        return v;
    }
    static std::vector<RenderStatus>& errors() {
        static std::vector<RenderStatus> v;
        return v;
    }
    // Rows are counted from 1 in the progress calls, so the default 0 never stops a run.
    static int& stopAtRow() {
        static int r = 0;
        return r;
    }
    static int& errorAnswer() {
        static int a = 0;
        return a;
    }
    static void clear() {
        calls().clear();
        errors().clear();
        stopAtRow() = 0;
        errorAnswer() = 0;
    }
    static int begin(ImageDesc*) {
        calls().push_back("begin");
        return 0;
    }
    static int progress(ImageDesc*, int32_t done, int32_t total) {
        calls().push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
        // The 7 is an arbitrary non-zero answer that a test can find again in the run's status
        // code.
        return done == stopAtRow() ? 7 : 0;
    }
    static int end(ImageDesc*) {
        calls().push_back("end");
        return 0;
    }
    static int abortPoll() {
        calls().push_back("abort");
        return 0;
    }
    static int error(RenderStatus s, uint32_t) {
        errors().push_back(s);
        return errorAnswer();
    }
};

// Each new Scene clears the Log, so with several in one test the records of the earlier ones are
// lost, and answers such as stopAtRow must be set after construction.
struct Scene {
    RenderContext* ctx = nullptr;
    ImageDesc img{};
    Renderer* r = nullptr;
    RenderStatus created = 0;
    explicit Scene(const char* options = nullptr, int16_t rows = 4) {
        Log::clear();
        (void)createRenderContext(&ctx);
        contextSetErrorCallback(ctx, Log::error);
        img.xRes = 8;
        img.yRes = rows;
        img.pixelAspectX = img.pixelAspectY = 1;
        img.filterType = 1;
        img.rayTraceFilterType = 1;
        // The status is stored because the fatal gtest assertions cannot be used in a constructor;
        // tests check it themselves.
        created =
            rendererCreate(ctx, kRendererScanline, &r, 0x5eed, &img, nullptr, nullptr, options);
    }
    ~Scene() {
        // The renderer goes before the context it was created in, and r is still null if creation
        // failed.
        if (r) rendererDestroy(r);
        destroyRenderContext(ctx);
    }
};

}  // namespace vlr::test
