// Stand-in until the primitive classes exist: a context gets no class
// copies, and there is nothing to free.
#include "core/render/base/context_internal.h"

namespace vlr {

RenderStatus primContextCopyClasses(RenderContext* ctx) {
    ctx->classes = nullptr;
    return 0;
}

void primContextFreeClasses(RenderContext* ctx) {
    ctx->classes = nullptr;
    ctx->userClasses = nullptr;
}

}  // namespace vlr
