// A render context and a shading view for procedure tests, with an error
// callback that records what it is told.
#pragma once

#include <cstring>
#include <vector>

#include "core/render/context.h"
#include "core/render/memory.h"
#include "core/render/procs/procs.h"
#include "core/render/renderer/renderer_internal.h"

namespace vlr::test {

struct Reports {
    static std::vector<RenderStatus>& list() {
        static std::vector<RenderStatus> v;
        return v;
    }
    static int& answer() {
        static int a = 0;
        return a;
    }
    static int callback(RenderStatus s, uint32_t) {
        list().push_back(s);
        return answer();
    }
};

struct ProcEnv {
    RenderContext* ctx = nullptr;
    ShadingView view{};
    ProcEnv() {
        (void)createRenderContext(&ctx);
        contextSetErrorCallback(ctx, Reports::callback);
        view.context = ctx;
        Reports::list().clear();
        Reports::answer() = 0;
    }
    ~ProcEnv() { destroyRenderContext(ctx); }
};

// A directory over copies of the texts (the directory owns them).
inline ProcDirectory* directory(const std::vector<const char*>& texts) {
    std::vector<char*> copies;
    for (const char* t : texts) copies.push_back(t ? copyString(t) : nullptr);
    ProcDirectory* d =
        procDirFromStrings(copies.data(), static_cast<int32_t>(copies.size()), nullptr, 0);
    libHold(&d->obj);
    return d;
}

}  // namespace vlr::test
