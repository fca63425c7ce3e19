// Material previews: swatches of one material on a unit sphere (or a flat
// square when state 251 has bit 0), seen by a fixed camera under four fixed
// lights, rendered by the same library as scenes but without a scene.
// Requests from controls are queued and rendered one per idle turn of the
// message loop; a swatch can also be rendered at once. Rows go back to the
// requester through its row writer.
#pragma once

#include <cstdint>

struct MaterialNode;

// rowWriter(target, RGBA row, row index, 1): row index -1 announces the
// start; a non-zero answer stops the swatch.
using PreviewRowWriter = int32_t (*)(uintptr_t target, uint8_t* row, int32_t rowIndex,
                                     int32_t count);
// Fills *material when the request was queued without one.
using PreviewFetchMaterial = void (*)(uintptr_t target, MaterialNode** material);

// The largest side of a swatch.
inline constexpr int32_t kPreviewMaxSide = 1024;

// Queues a swatch and posts its render to an idle turn. Nothing happens
// when memory runs out or the size is out of range (1 to kPreviewMaxSide).
void previewQueueAdd(PreviewRowWriter rowWriter, uintptr_t target, int32_t width, int32_t height,
                     MaterialNode* material, PreviewFetchMaterial fetchMaterial);
// Cancels every queued request of this writer and target, the one being
// rendered included; its writer is not called again for them.
void previewQueueInvalidate(PreviewRowWriter rowWriter, uintptr_t target);
// Renders a swatch at once (not abortable); `reserved` is ignored. 1 when
// the swatch was rendered, 0 when it failed.
int32_t previewRenderNow(PreviewRowWriter rowWriter, uintptr_t target, uint32_t reserved,
                         int32_t width, int32_t height, MaterialNode* material);
// Requests still in the queue.
[[nodiscard]] int32_t previewQueueLength();
