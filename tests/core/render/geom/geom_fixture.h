// A default camera and a 640 x 480 image for the geometry tests.
#pragma once

#include "core/render/camera.h"
#include "core/render/geom/vertex.h"
#include "core/render/image_desc.h"

namespace vlr::test {

inline ImageDesc image(int16_t w = 640, int16_t h = 480) {
    ImageDesc img{};
    img.xRes = w;
    img.yRes = h;
    img.pixelAspectX = img.pixelAspectY = 1.0f;
    img.filterType = 1;
    img.rayTraceFilterType = 1;
    return img;
}

struct View {
    RenderCamera* cam = newDefaultCamera();
    ImageDesc img = image();
    Viewport vp{};
    View() { viewportInit(&vp, &img, cam); }
    ~View() { cam->obj.destroy(&cam->obj); }
};

}  // namespace vlr::test
