// Rendered tests of the shading procedures: the scan test scene (an
// orthographic camera whose world units are output pixels) with lights,
// quads that carry a normal, texture and solid coordinates, and small image
// files written byte by byte.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/render/geom/vertex.h"
#include "tests/core/render/scan/scan_fixture.h"

namespace vlr::test {

// The renderer keeps copies of the texts it is given.
inline void setLights(ScanScene& s, std::vector<const char*> texts) {
    std::vector<char*> t;
    for (const char* x : texts) t.push_back(copyString(x));
    (void)rendererLightProcs(s.r, t.data(), static_cast<int32_t>(t.size()), nullptr, 0);
    for (char* x : t) freeBytes(x);
}

// A rectangle of the image (pixels from the top left) at depth z facing the
// eye, with normal (0, 0, -1), texture coordinates (u0, v0) at its top left
// to (u1, v1) at its bottom right and solid coordinates equal to its pixel
// position over `solidScale`; with `colours` also a vertex colour (red at the
// left, blue at the right).
inline Primitive* texRect(ScanScene& s, float x0, float y0, float x1, float y1, float u0 = 0,
                          float v0 = 0, float u1 = 1, float v1 = 1, uint16_t attribute = 0,
                          float solidScale = 1, float z = 1000, bool colours = false) {
    const float cx = s.img.xRes / 2.0f, cy = s.img.yRes / 2.0f;
    const float xs[4] = {x0, x0, x1, x1}, ys[4] = {y1, y0, y0, y1};
    const float us[4] = {u0, u0, u1, u1}, vs[4] = {v1, v0, v0, v1};
    const int16_t f = colours ? 15 : 11;
    PolygonDesc desc = {4, f};
    void* data = nullptr;
    if (primNewData(s.ctx, kPrimPolygon, &desc, &data) != 0) return nullptr;
    auto* pd = static_cast<PolygonData*>(data);
    pd->layout = kHasNormal | kHasUV | kHasSolid | (colours ? kHasColor : 0);
    for (int i = 0; i < 4; ++i) {
        float* v = pd->vertices + f * i;
        v[0] = xs[i] - cx;
        v[1] = cy - ys[i];
        v[2] = z;
        v[3] = 0, v[4] = 0, v[5] = -1;
        v[6] = us[i], v[7] = vs[i];
        v[8] = xs[i] / solidScale, v[9] = ys[i] / solidScale, v[10] = 0;
        if (colours) v[11] = i < 2 ? 1 : 0, v[12] = 0, v[13] = i < 2 ? 0 : 1, v[14] = 1;
    }
    pd->attribute = attribute;
    Primitive* p = nullptr;
    if (primCreate(s.ctx, &p, pd, kPrimPolygon) != 0) return nullptr;
    p->flags |= kPrimMadeByLibrary;
    return p;
}

// An uncompressed 24-bit Targa, rows bottom first, pixels (r, g, b) top row
// first.
inline bool writeTarga(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const uint8_t hdr[18] = {0,
                             0,
                             2,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             static_cast<uint8_t>(w),
                             static_cast<uint8_t>(w >> 8),
                             static_cast<uint8_t>(h),
                             static_cast<uint8_t>(h >> 8),
                             24,
                             0};
    std::fwrite(hdr, 1, sizeof hdr, f);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            const uint8_t bgr[3] = {p[2], p[1], p[0]};
            std::fwrite(bgr, 1, 3, f);
        }
    return std::fclose(f) == 0;
}

}  // namespace vlr::test
