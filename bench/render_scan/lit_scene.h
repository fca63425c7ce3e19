// The lit variant of the scan benchmarks' scene: the grid carries one
// 256 x 256 Targa image through its texture coordinates, every surface is
// "phong" under a local and an infinite light (no shadows).
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/render/geom/vertex.h"

#include "bench/render_scan/scan_scene.h"

namespace scanbench {

// Writes a checkered image, then renders a scene whose grid wears that image and whose spheres
// keep plain palette colours. writeLitTexture must have written the file before renderLit names it
// in a surface text; renderLit sets surfaces and lights, then hands the geometry to addLitScene.
// Both light vectors point from the scene towards the light, on the negative z side where the eye
// is.
inline constexpr float kLocal[3] = {-1500, 1800, -2500}, kInfinite[3] = {0.4f, 0.6f, -1};

// The grid's image: a 16-pixel checker over smooth ramps.
inline bool writeLitTexture(const std::string& path) {
    vlr::povscene::Picture p;
    p.w = p.h = 256;
    p.rgba.resize(256 * 256 * 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uint8_t* o = &p.rgba[(y * 256 + x) * 4];
            // Integer division gives the cell, and the parity of the cell sum alternates it: pixel
            // (0, 0) is even and takes the ramp (40, 60, 160), pixel (16, 0) is odd and takes
            // (230, 200, 90).
            const bool check = ((x / 16) + (y / 16)) & 1;
            o[0] = static_cast<uint8_t>(check ? 230 : 40 + x / 2);
            o[1] = static_cast<uint8_t>(check ? 200 : 60 + y / 2);
            o[2] = static_cast<uint8_t>(check ? 90 : 160);
            o[3] = 255;
        }
    return vlr::povscene::writeTarga(path, p);
}

// The grid with normals and texture coordinates (the whole grid is one
// image), spheres as sphere primitives (they carry their own normals).
inline vlr::RenderStatus addLitScene(vlr::Renderer* r, vlr::RenderContext* ctx,
                                     const vlr::povscene::Scene& s) {
    using namespace vlr;
    // Opposite corners of the grid: the first quad's first vertex and the last quad's third. This
    // needs a flat scene with at least one quad; in a Gouraud one the last polygon is a sphere's
    // triangle.
    const float gx0 = s.polys.front().xyz[0], gy0 = s.polys.front().xyz[1];
    const float gx1 = s.polys.back().xyz[6], gy1 = s.polys.back().xyz[7];
    for (const vlr::povscene::Poly& p : s.polys) {
        // Four vertices of eight floats: position, normal, then u and v.
        PolygonDesc desc = {4, 8};
        void* data = nullptr;
        if (RenderStatus rc = primNewData(ctx, kPrimPolygon, &desc, &data); rc != 0) return rc;
        auto* pd = static_cast<PolygonData*>(data);
        pd->layout = kHasNormal | kHasUV;
        for (int i = 0; i < 4; ++i) {
            float* v = pd->vertices + 8 * i;
            std::memcpy(v, &p.xyz[3 * i], 3 * sizeof(float));
            v[3] = 0, v[4] = 0, v[5] = -1;
            // Maps the grid's extent to 0..1, so with x from -1866.67 to 1866.67 a vertex at x = 0
            // gets u = 0.5.
            v[6] = (v[0] - gx0) / (gx1 - gx0);
            v[7] = (v[1] - gy0) / (gy1 - gy0);
        }
        pd->attribute = static_cast<uint16_t>(p.surface);
        Primitive* prim = nullptr;
        if (RenderStatus rc = primCreate(ctx, &prim, pd, kPrimPolygon); rc != 0) return rc;
        prim->flags |= kPrimMadeByLibrary;
        if (RenderStatus rc = rendererAddPrimitive(r, prim, nullptr); rc != 0) return rc;
    }
    // The quads are already added, so a copy without them keeps addScene from adding the grid
    // twice.
    vlr::povscene::Scene spheres = s;
    spheres.polys.clear();
    return vlr::povscene::addScene(r, ctx, spheres);
}

// Renders the lit scene with the image at texturePath (writeLitTexture).
inline vlr::RenderStatus renderLit(const vlr::povscene::Scene& s, int16_t filter,
                                   const std::string& texturePath, vlr::povscene::Picture* out) {
    using namespace vlr;
    return vlr::povscene::renderWith(s, filter, out, [&](Renderer* r, RenderContext* ctx) {
        std::vector<std::string> texts;
        char buf[256];
        for (size_t i = 0; i < s.palette.size(); ++i) {
            const auto& c = s.palette[i];
            // Surface 20 is the grid's. Its colour refers to the text at index palette.size(), 21
            // here, which is the texture entry, so that entry must directly follow the palette's.
            if (i == 20) {
                std::snprintf(buf, sizeof buf, "phong color@%zu ka=0.2 kd=0.6 ks=0.4 sp=0.4",
                              s.palette.size());
            } else {
                std::snprintf(buf, sizeof buf, "phong color=%g,%g,%g,1 ka=0.2 kd=0.6 ks=0.4 sp=0.4",
                              c.r, c.g, c.b);
            }
            texts.push_back(buf);
        }
        texts.push_back("texture sampletype=2 name=" + texturePath);
        RenderStatus rc = vlr::povscene::setSurfaces(r, texts);
        std::snprintf(buf, sizeof buf, "local position=%g,%g,%g color=0.7,0.7,0.7,1", kLocal[0],
                      kLocal[1], kLocal[2]);
        std::string l0 = buf;
        // Negated because this text takes the direction the light travels, here (-0.4, -0.6, 1).
        std::snprintf(buf, sizeof buf, "infinite direction=%g,%g,%g color=0.5,0.5,0.5,1",
                      -kInfinite[0], -kInfinite[1], -kInfinite[2]);
        std::string l1 = buf, l2 = "ambient color=1,1,1,1";
        // These pointers refer into the strings' own buffers, so l0 to l2 must stay alive and
        // unchanged through the call below.
        char* lights[3] = {l0.data(), l1.data(), l2.data()};
        if (rc == 0) rc = rendererLightProcs(r, lights, 3, nullptr, 0);
        if (rc == 0) rc = addLitScene(r, ctx, s);
        return rc;
    });
}

}  // namespace scanbench
