// Stand-ins for the depth and packet-dump renderer kinds until they exist:
// both answer STUBBED_OUT. The scanline renderer (kind 1) lives in scan/.
#include "core/render/renderer/kinds.h"

namespace vlr {

RenderStatus depthRendererCreate(RenderContext*, int32_t, Renderer**, AppWord, ImageDesc*,
                                 const RenderCamera*, TableCache*, const char*) {
    return rsStubbedOut;
}

RenderStatus pdRenderCreate(RenderContext*, int32_t, Renderer**, AppWord, ImageDesc*,
                            const RenderCamera*, TableCache*, const char*) {
    return rsStubbedOut;
}

}  // namespace vlr
