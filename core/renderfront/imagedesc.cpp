// The image description of a render: the size of the options or the view's
// driver, the crop window of a rectangle, and the filter types of the
// anti-aliasing level.
#include <cstring>

#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/render.h"
#include "core/renderfront/walkctx.h"
#include "core/view/view.h"

namespace {
constexpr uint16_t kOptAntiAlias = 16;
constexpr uint16_t kOptRayTrace = 0x100;

// Filter and ray-trace filter types of an anti-aliasing level.
void filterTypes(int32_t level, bool withOptions, int16_t* filter, int16_t* rayFilter) {
    const bool traced = (svGet(kStateRenderOptions) & kOptRayTrace) != 0;
    const struct {
        int32_t level;
        int16_t traced[2], plain[2];
    } kLevels[] = {{8, {8, 3}, {5, 3}}, {4, {7, 2}, {4, 2}}, {2, {6, 2}, {3, 2}}};
    for (const auto& k : kLevels) {
        if (k.level != level) continue;
        const int16_t* t = traced ? k.traced : k.plain;
        *filter = t[0];
        *rayFilter = t[1];
        return;
    }
    *filter = withOptions ? 1 : 2;
    *rayFilter = 1;
}
}  // namespace

void renderImageDescInit(View* view, RenderImageDesc* d, const IRect* rect,
                         const RenderOutputOptions* options, int32_t fitFlag, int32_t sceneRegion) {
    vlr::ImageDesc& img = d->desc;
    int32_t w = 0, h = 0;
    if (options) {
        w = options->width;
        h = options->height;
    } else if (view && view->driver) {
        w = view->driver->width;
        h = view->driver->height;
    }
    img.xRes = static_cast<int16_t>(w);
    img.yRes = static_cast<int16_t>(h);
    // An options record that leaves the pixel aspect unset (0) means square
    // pixels; a zero width would collapse the picture.
    const float aspect = options && options->pixelAspect > 0 ? options->pixelAspect : 1.0f;
    img.pixelAspectX = static_cast<float>(w) * aspect;
    img.pixelAspectY = static_cast<float>(h);
    if (rect) {
        img.cropX = rect->x0;
        img.cropY = rect->y0;
        img.cropWidth = static_cast<int16_t>(rect->x1 - rect->x0);
        img.cropHeight = static_cast<int16_t>(rect->y1 - rect->y0);
        img.imageFlags = vlr::kImageCrop;
        img.filterType = fitFlag ? 2 : 1;
        img.rayTraceFilterType = 1;
        if (!sceneRegion) return;
    } else {
        img.cropX = img.cropY = 0;
        img.cropWidth = img.xRes;
        img.cropHeight = img.yRes;
        img.imageFlags = 0;
    }
    int32_t level = 1;
    if (options)
        level = options->antiAlias;
    else if (svGet(kStateRenderOptions) & kOptAntiAlias)
        level = static_cast<int16_t>(svGet(kStateRenderAA));
    filterTypes(level, options != nullptr, &img.filterType, &img.rayTraceFilterType);
}
