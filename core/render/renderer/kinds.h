// Renderer kinds and the common set-up they share, for the library.
#pragma once

#include "core/render/renderer/renderer_internal.h"

namespace vlr {

// The bare code on failure; the kind frees its record and adds RENDER_ERROR.
[[nodiscard]] RenderStatus rendererInitCommon(RenderContext* ctx, Renderer* r, TableCache* cache);
RenderStatus rendererFreeCommon(Renderer* r);
// Copies the camera, derives the viewing matrix, the viewport and the root
// state's matrices; a viewing-matrix failure is returned as is.
[[nodiscard]] RenderStatus rendererSetCamera(Renderer* r, const RenderCamera* cam);

using KindCreateFn = RenderStatus (*)(RenderContext* ctx, int32_t kind, Renderer** out, AppWord app,
                                      ImageDesc* img, const RenderCamera* cam, TableCache* cache,
                                      const char* options);
[[nodiscard]] RenderStatus scanRendererCreate(RenderContext* ctx, int32_t kind, Renderer** out,
                                              AppWord app, ImageDesc* img, const RenderCamera* cam,
                                              TableCache* cache, const char* options);
[[nodiscard]] RenderStatus depthRendererCreate(RenderContext* ctx, int32_t kind, Renderer** out,
                                               AppWord app, ImageDesc* img, const RenderCamera* cam,
                                               TableCache* cache, const char* options);
[[nodiscard]] RenderStatus dumpRendererCreate(RenderContext* ctx, int32_t kind, Renderer** out,
                                              AppWord app, ImageDesc* img, const RenderCamera* cam,
                                              TableCache* cache, const char* options);

}  // namespace vlr
