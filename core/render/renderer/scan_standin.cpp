// Stand-in for the packet-dump renderer kind until it exists: it answers
// STUBBED_OUT. The scanline renderer (kind 1) lives in scan/.
#include "core/render/renderer/kinds.h"

namespace vlr {

RenderStatus pdRenderCreate(RenderContext*, int32_t, Renderer**, AppWord, ImageDesc*,
                            const RenderCamera*, TableCache*, const char*) {
    return rsStubbedOut;
}

}  // namespace vlr
