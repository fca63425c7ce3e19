// Scan engine tests: a scanline renderer over an orthographic camera whose
// world units are output pixels (x right, y up, the image centre at the
// origin), an RGBA image gathered row by row through the progress
// callback, and builders for flat-shaded polygons.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/render/camera.h"
#include "core/render/context.h"
#include "core/render/image_desc.h"
#include "core/render/prims/prim_data.h"
#include "core/render/renderer/renderer.h"
#include "core/render/scan/scan_internal.h"

namespace vlr::test {

struct Image {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px;  // RGBA, top row first
    std::vector<std::pair<int32_t, int32_t>> reports;
    const uint8_t* at(int32_t x, int32_t y) const {
        return &px[(static_cast<size_t>(y) * w + x) * 4];
    }
};

struct Current {
    static Image*& image() {
        static Image* i = nullptr;
        return i;
    }
    static void*& row() {
        static void* r = nullptr;
        return r;
    }
};

inline int gatherRow(ImageDesc* img, int32_t done, int32_t total) {
    Image* im = Current::image();
    im->reports.emplace_back(done, total);
    if (done >= 1 && done <= im->h)
        std::memcpy(&im->px[static_cast<size_t>(done - 1) * im->w * 4], *img->rowBuffer,
                    static_cast<size_t>(im->w) * 4);
    std::memset(*img->rowBuffer, 0, static_cast<size_t>(im->w) * 4);
    return 0;
}

inline int recordError(RenderStatus, uint32_t) {
    return 0;
}

struct ScanScene {
    RenderContext* ctx = nullptr;
    RenderCamera* cam = nullptr;
    ImageDesc img{};
    Renderer* r = nullptr;
    RenderStatus created = 0;
    Image image;
    std::vector<uint8_t> row;
    void* rowCell = nullptr;
    ScanScene(int16_t w, int16_t h, int16_t filter, const char* options = nullptr,
              bool perspective = false, uint16_t imageFlags = 0, const int16_t* crop = nullptr) {
        (void)createRenderContext(&ctx);
        contextSetErrorCallback(ctx, recordError);
        cam = newDefaultCamera();
        if (!perspective) {
            cam->projection = kCameraOrthographic;
            cam->viewSize = h;
        }
        img.xRes = w;
        img.yRes = h;
        // The screen mapping fills the image with the view in both
        // directions; these aspects make world units square pixels.
        img.pixelAspectX = w;
        img.pixelAspectY = h;
        img.filterType = filter;
        img.rayTraceFilterType = 1;
        img.imageFlags = imageFlags;
        if (crop) {
            img.cropX = crop[0];
            img.cropY = crop[1];
            img.cropWidth = crop[2];
            img.cropHeight = crop[3];
        }
        row.assign(static_cast<size_t>(w) * 4, 0);
        rowCell = row.data();
        img.rowBuffer = &rowCell;
        image.w = w;
        image.h = h;
        image.px.assign(static_cast<size_t>(w) * h * 4, 0);
        created = rendererCreate(ctx, kRendererScanline, &r, 0, &img, cam, nullptr, options);
        if (created == 0) rendererSetOutputCallbacks(r, nullptr, gatherRow, nullptr);
    }
    ~ScanScene() {
        if (r) rendererDestroy(r);
        libRelease(&cam->obj);
        destroyRenderContext(ctx);
    }
    // Surfaces by attribute index.
    void surfaces(std::vector<const char*> texts) {
        std::vector<char*> t;
        for (const char* s : texts) t.push_back(const_cast<char*>(s));
        (void)rendererSurfaceProcs(r, t.data(), static_cast<int32_t>(t.size()), nullptr, 0);
    }
    RenderStatus run() {
        Current::image() = &image;
        return rendererRun(r, 0);
    }
    Skeleton* skeleton() const { return scanOf(r)->skeleton; }
};

// A polygon of (x, y, z) triples with a surface attribute.
inline Primitive* polygon(RenderContext* ctx, const std::vector<float>& xyz,
                          uint16_t attribute = 0) {
    int16_t n = static_cast<int16_t>(xyz.size() / 3);
    PolygonDesc desc = {n, 3};
    void* data = nullptr;
    if (primNewData(ctx, kPrimPolygon, &desc, &data) != 0) return nullptr;
    auto* pd = static_cast<PolygonData*>(data);
    std::memcpy(pd->vertices, xyz.data(), xyz.size() * sizeof(float));
    pd->attribute = attribute;
    Primitive* p = nullptr;
    if (primCreate(ctx, &p, pd, kPrimPolygon) != 0) return nullptr;
    p->flags |= kPrimMadeByLibrary;
    return p;
}

// An axis-aligned rectangle in pixels of the image (x0, y0 from the top
// left corner), facing the eye, at depth z.
inline Primitive* rect(ScanScene& s, float x0, float y0, float x1, float y1, float z = 1000,
                       uint16_t attribute = 0) {
    const float cx = s.img.xRes / 2.0f, cy = s.img.yRes / 2.0f;
    const float l = x0 - cx, r = x1 - cx, t = cy - y0, b = cy - y1;
    return polygon(s.ctx, {l, b, z, l, t, z, r, t, z, r, b, z}, attribute);
}

}  // namespace vlr::test
