// A scene of flat-coloured polygons, spheres and triangle meshes that can
// be given to the scanline renderer and written, as the same triangles, as
// a POV-Ray scene with the same camera. Also a Targa writer and reader for
// the images both sides make. Shared by the image test and the benchmark.
//
// Camera: eye (0, 0, -eyeDistance) looking along +z, y up, full vertical
// field of view `fov`; the image aspects make world units square pixels.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/render/camera.h"
#include "core/render/context.h"
#include "core/render/geom/vertex.h"
#include "core/render/image_desc.h"
#include "core/render/prims/prim_data.h"
#include "core/render/renderer/renderer.h"

namespace vlr::povscene {

struct Colour {
    float r, g, b;
};

// Corners in order around the outline. addScene passes them on as one polygon, while writePov cuts
// them into a fan from corner 0, which is sure to cover the same area only if the polygon is
// convex.
struct Poly {
    std::vector<float> xyz;     // convex, planar, n x 3
    std::vector<float> colour;  // optional n x 3 vertex colours (Gouraud)
    int32_t surface;            // index into the palette
};

struct Sphere {
    float centre[3];
    float radius;
    // Bands from pole to pole. The same step serves round the axis, so 24 bands give 7.5 degrees
    // and 48 slices.
    int16_t bands;
    int32_t surface;
};

struct Mesh {
    std::vector<float> xyz;
    std::vector<int32_t> tri;
    int32_t surface;
};

// Objects name their colour by palette index, and the renderer gets that index as the surface
// number, so the surface texts must be made in palette order.
struct Scene {
    int32_t width = 320, height = 240;
    float eyeDistance = 2000, fov = 40;
    std::vector<Colour> palette;
    std::vector<Poly> polys;
    std::vector<Sphere> spheres;
    std::vector<Mesh> meshes;
};

// Flushes values below 1.1e-19 in size to +0, negative zero included. The cosine of 90 degrees
// (about 6e-17 in double) passes, but the product of two such values, about 4e-33, becomes 0.
inline float cleanF(double v) {
    return std::fabs(v) < 1.1e-19 ? 0.0f : static_cast<float>(v);
}

// The triangles of a sphere as the sphere primitive expands it (pole +y,
// seam +x): caps of triangles, bands of quads split in two.
inline void sphereTriangles(const Sphere& s, std::vector<float>* out) {
    const float step = 180.0f / s.bands;
    // Turns latitude and longitude in degrees into a point on the sphere: latitude 90 is the pole
    // at +y, longitude 0 points to +x and longitude 90 to -z, towards the eye.
    auto vtx = [&](float lat, float lon, float* o) {
        const double p = lat * 3.14159265358979323846 / 180, q = lon * 3.14159265358979323846 / 180;
        const float c1 = cleanF(std::cos(p)), s1 = cleanF(std::sin(p)), c2 = cleanF(std::cos(q)),
                    s2 = cleanF(std::sin(q));
        const float d[3] = {cleanF(c2 * c1), s1, cleanF(-s2 * c1)};
        for (int k = 0; k < 3; ++k) o[k] = s.radius * d[k] + s.centre[k];
    };
    // Cuts the polygon into a fan from its first vertex: a quad gives (0, 1, 2) and (0, 2, 3).
    auto poly = [&](const float* lat, const float* lon, int n) {
        float v[4][3];
        for (int i = 0; i < n; ++i) vtx(lat[i], lon[i], v[i]);
        for (int i = 1; i + 1 < n; ++i)
            for (int k : {0, i, i + 1}) out->insert(out->end(), v[k], v[k] + 3);
    };
    // The top cap. With 24 bands it has 48 triangles, the middle has 22 bands of 48 quads and the
    // bottom cap another 48 triangles: 48 + 2112 + 48 = 2208 triangles.
    for (float a = 0; a < 360.0f; a += step) {
        const float lat[3] = {90, 90 - step, 90 - step}, lon[3] = {a, a, a + step};
        poly(lat, lon, 3);
    }
    // Runs from the lower edge of the top cap to the upper edge of the bottom one: with 24 bands u
    // goes from 82.5 down to -75, and the last l is -82.5.
    for (float u = 90 - step; u > -90 + step; u -= step) {
        const float l = u - step;
        for (float a = 0; a < 360.0f; a += step) {
            const float lat[4] = {u, u, l, l}, lon[4] = {a + step, a, a, a + step};
            poly(lat, lon, 4);
        }
    }
    for (float a = 0; a < 360.0f; a += step) {
        const float lat[3] = {-90 + step, -90 + step, -90}, lon[3] = {a + step, a, a};
        poly(lat, lon, 3);
    }
}

// Keeps the default camera apart from the eye and the field of view. The caller owns the result
// and gives it back with libRelease, as renderWith does.
inline RenderCamera* makeCamera(const Scene& s) {
    RenderCamera* cam = newDefaultCamera();
    cam->eye[0] = cam->eye[1] = 0;
    cam->eye[2] = -s.eyeDistance;
    cam->fieldOfView = s.fov;
    return cam;
}

// The surface descriptions, one per palette entry ("flat" or Gouraud).
inline std::vector<std::string> surfaceTexts(const Scene& s, bool gouraud) {
    std::vector<std::string> t;
    for (const Colour& c : s.palette) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "flat color=%g,%g,%g,1", c.r, c.g, c.b);
        // The Gouraud text carries no colour, but one is still made per palette entry so that the
        // surface numbers stay valid.
        t.push_back(gouraud ? std::string("trueGouraudR") : std::string(buf));
    }
    return t;
}

// Adds every object as a primitive; returns the first failure.
inline RenderStatus addScene(Renderer* r, RenderContext* ctx, const Scene& s) {
    for (const Poly& p : s.polys) {
        const int16_t n = static_cast<int16_t>(p.xyz.size() / 3);
        const bool col = !p.colour.empty();
        // Floats per vertex: 3 for the position, 6 with a colour after it. This is also the stride
        // of the copies below.
        const int16_t f = col ? 6 : 3;
        PolygonDesc desc = {n, f};
        void* data = nullptr;
        if (RenderStatus rc = primNewData(ctx, kPrimPolygon, &desc, &data); rc != 0) return rc;
        auto* pd = static_cast<PolygonData*>(data);
        for (int16_t i = 0; i < n; ++i) {
            std::memcpy(pd->vertices + i * f, &p.xyz[3 * i], 3 * sizeof(float));
            if (col) std::memcpy(pd->vertices + i * f + 3, &p.colour[3 * i], 3 * sizeof(float));
        }
        pd->attribute = static_cast<uint16_t>(p.surface);
        Primitive* prim = nullptr;
        if (RenderStatus rc = primCreate(ctx, &prim, pd, kPrimPolygon); rc != 0) return rc;
        prim->flags |= kPrimMadeByLibrary;
        if (RenderStatus rc = rendererAddPrimitive(r, prim, nullptr); rc != 0) return rc;
    }
    for (const Sphere& sp : s.spheres) {
        void* data = nullptr;
        if (RenderStatus rc = primNewData(ctx, kPrimSphere, nullptr, &data); rc != 0) return rc;
        auto* d = static_cast<SphereData*>(data);
        *d = SphereData{{sp.centre[0], sp.centre[1], sp.centre[2]}, sp.radius, {0, 1, 0}, {1, 0, 0},
                        static_cast<uint16_t>(sp.surface),          0,         sp.bands};
        Primitive* prim = nullptr;
        if (RenderStatus rc = primCreate(ctx, &prim, d, kPrimSphere); rc != 0) return rc;
        prim->flags |= kPrimMadeByLibrary;
        // With its box a sphere wholly in view is scan-converted unclipped.
        const float box[6] = {sp.centre[0] - sp.radius, sp.centre[1] - sp.radius,
                              sp.centre[2] - sp.radius, sp.centre[0] + sp.radius,
                              sp.centre[1] + sp.radius, sp.centre[2] + sp.radius};
        if (RenderStatus rc = rendererAddPrimitive(r, prim, box); rc != 0) return rc;
    }
    for (const Mesh& m : s.meshes) {
        // The mesh class asks for vertex normals; flat surfaces ignore them.
        const int32_t nv = static_cast<int32_t>(m.xyz.size() / 3);
        // Vertex count, triangle count, floats per vertex, a 0 and the index count: for an
        // octahedron 6, 8, 6, 0 and 24.
        MeshDesc desc = {nv, static_cast<int32_t>(m.tri.size() / 3), 6, 0,
                         static_cast<int32_t>(m.tri.size())};
        void* data = nullptr;
        if (RenderStatus rc = primNewData(ctx, kPrimMesh, &desc, &data); rc != 0) return rc;
        auto* d = static_cast<MeshData*>(data);
        for (int32_t i = 0; i < nv; ++i) {
            std::memcpy(d->vertices + 6 * i, &m.xyz[3 * i], 3 * sizeof(float));
            // The same normal, towards the eye, for every vertex, as Mesh holds none of its own.
            const float n[3] = {0, 0, -1};
            std::memcpy(d->vertices + 6 * i + 3, n, sizeof n);
        }
        d->layout = kHasNormal;
        std::memcpy(d->indices, m.tri.data(), m.tri.size() * sizeof(int32_t));
        d->attribute = static_cast<uint16_t>(m.surface);
        Primitive* prim = nullptr;
        if (RenderStatus rc = primCreate(ctx, &prim, d, kPrimMesh); rc != 0) return rc;
        prim->flags |= kPrimMadeByLibrary;
        if (RenderStatus rc = rendererAddPrimitive(r, prim, nullptr); rc != 0) return rc;
    }
    return 0;
}

// The same triangles as a POV-Ray scene: one mesh2 per object, emitting
// its colour (no lights), black background.
inline bool writePov(const Scene& s, const std::string& path, bool gouraud) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    // The tangent of half the field of view. The image plane is 1 high, so the distance 0.5 / t
    // below makes fov the full vertical angle.
    const double t = std::tan(s.fov * 3.14159265358979323846 / 360.0);
    std::fprintf(f, "global_settings { assumed_gamma 1.0 }\nbackground { rgb 0 }\n");
    std::fprintf(f,
                 "camera { perspective location <0,0,%.9g> direction <0,0,%.9g> up <0,1,0> right "
                 "<%.9g,0,0> }\n",
                 -s.eyeDistance, 0.5 / t, static_cast<double>(s.width) / s.height);
    // Writes one mesh2 from a plain list of 9 floats per triangle. Vertices are not shared, so
    // triangle i uses 3i, 3i + 1 and 3i + 2: triangle 1 has vertices 3, 4 and 5. Colours, if
    // given, run parallel to the vertices. An empty list writes nothing.
    auto mesh = [&](const std::vector<float>& tris, const std::vector<float>* colours,
                    int32_t surface) {
        const size_t n = tris.size() / 9;
        if (n == 0) return;
        std::fprintf(f, "mesh2 {\n vertex_vectors { %zu", n * 3);
        for (size_t i = 0; i < n * 3; ++i)
            std::fprintf(f, ",<%.9g,%.9g,%.9g>", tris[3 * i], tris[3 * i + 1], tris[3 * i + 2]);
        std::fprintf(f, " }\n");
        if (colours) {
            std::fprintf(f, " texture_list { %zu", n * 3);
            for (size_t i = 0; i < n * 3; ++i)
                std::fprintf(
                    f,
                    ", texture { pigment { rgb <%.6g,%.6g,%.6g> } finish { ambient 1 diffuse 0 } }",
                    (*colours)[3 * i], (*colours)[3 * i + 1], (*colours)[3 * i + 2]);
            std::fprintf(f, " }\n");
        }
        std::fprintf(f, " face_indices { %zu", n);
        for (size_t i = 0; i < n; ++i) {
            // The three numbers after a face pick a texture for each corner, which POV-Ray blends
            // across the triangle; without them the pigment written at the end colours the mesh.
            if (colours) {
                std::fprintf(f, ",<%zu,%zu,%zu>,%zu,%zu,%zu", 3 * i, 3 * i + 1, 3 * i + 2, 3 * i,
                             3 * i + 1, 3 * i + 2);
            } else {
                std::fprintf(f, ",<%zu,%zu,%zu>", 3 * i, 3 * i + 1, 3 * i + 2);
            }
        }
        const Colour& c = s.palette[surface];
        std::fprintf(f, " }\n pigment { rgb <%g,%g,%g> } finish { ambient 1 diffuse 0 }\n}\n", c.r,
                     c.g, c.b);
    };
    for (const Poly& p : s.polys) {
        std::vector<float> tris, cols;
        const size_t n = p.xyz.size() / 3;
        for (size_t i = 1; i + 1 < n; ++i)
            for (size_t k : {size_t{0}, i, i + 1}) {
                tris.insert(tris.end(), &p.xyz[3 * k], &p.xyz[3 * k] + 3);
                if (!p.colour.empty())
                    cols.insert(cols.end(), &p.colour[3 * k], &p.colour[3 * k] + 3);
            }
        // Vertex colours go out only when asked for and present; otherwise the polygon gets its
        // palette colour, like the renderer's flat text.
        mesh(tris, gouraud && !cols.empty() ? &cols : nullptr, p.surface);
    }
    for (const Sphere& sp : s.spheres) {
        std::vector<float> tris;
        // Facets rather than a round POV-Ray sphere, so that the outlines on both sides can agree.
        sphereTriangles(sp, &tris);
        mesh(tris, nullptr, sp.surface);
    }
    for (const Mesh& m : s.meshes) {
        std::vector<float> tris;
        for (int32_t v : m.tri) tris.insert(tris.end(), &m.xyz[3 * v], &m.xyz[3 * v] + 3);
        mesh(tris, nullptr, m.surface);
    }
    // fclose writes what is still buffered, so its result also tells of a failed last write, as on
    // a full disk.
    return std::fclose(f) == 0;
}

// --- Targa files ---------------------------------------------------------------

struct Picture {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> rgba;  // top row first
};

inline bool writeTarga(const std::string& path, const Picture& p) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    // Type 2 is uncompressed true colour. Sizes are stored low byte first: 640 gives 128 and 2. In
    // 0x28 the 8 is the number of alpha bits and 0x20 says that the top row comes first, as in
    // rgba.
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
                             static_cast<uint8_t>(p.w & 255),
                             static_cast<uint8_t>(p.w >> 8),
                             static_cast<uint8_t>(p.h & 255),
                             static_cast<uint8_t>(p.h >> 8),
                             32,
                             0x28};
    for (uint8_t b : hdr) std::fputc(b, f);
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        std::fputc(p.rgba[i + 2], f);
        std::fputc(p.rgba[i + 1], f);
        std::fputc(p.rgba[i], f);
        std::fputc(p.rgba[i + 3], f);
    }
    return std::fclose(f) == 0;
}

// Uncompressed or run-length true-colour Targa (24 or 32 bits).
inline bool readTarga(const std::string& path, Picture* p) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::vector<uint8_t> d;
    for (int c; (c = std::fgetc(f)) != EOF;) d.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    if (d.size() < 18) return false;
    const int type = d[2], bpp = d[16], desc = d[17];
    // Set before the type is checked, so a refused file may still change w and h; rgba is replaced
    // only on success.
    p->w = d[12] | d[13] << 8;
    p->h = d[14] | d[15] << 8;
    if ((type != 2 && type != 10) || (bpp != 24 && bpp != 32)) return false;
    const size_t bytes = bpp / 8, n = static_cast<size_t>(p->w) * p->h;
    // The pixels begin after the 18-byte header, an image ID of d[0] bytes and the colour map if
    // there is one: 256 entries of 24 bits take 256 * 3 = 768 bytes.
    size_t at = 18 + d[0] + (d[1] ? (d[5] | d[6] << 8) * ((d[7] + 7) / 8) : 0);
    std::vector<uint8_t> px;
    px.reserve(n * 4);
    // Appends one pixel, turned from Targa's blue-first order to RGBA; 24-bit files get alpha 255.
    // The caller must first check that the pixel lies inside d.
    auto take = [&](size_t i) {
        px.push_back(d[i + 2]);
        px.push_back(d[i + 1]);
        px.push_back(d[i]);
        px.push_back(bytes == 4 ? d[i + 3] : 255);
    };
    while (px.size() < n * 4) {
        if (type == 2) {
            if (at + bytes > d.size()) return false;
            take(at);
            at += bytes;
            continue;
        }
        if (at >= d.size()) return false;
        // The low seven bits are the count less one and the top bit marks a run: 0x83 repeats one
        // pixel 4 times, 0x03 is followed by 4 separate pixels.
        const int head = d[at++], count = (head & 127) + 1;
        if (head & 128) {
            if (at + bytes > d.size()) return false;
            for (int i = 0; i < count; ++i) take(at);
            at += bytes;
        } else {
            for (int i = 0; i < count; ++i) {
                if (at + bytes > d.size()) return false;
                take(at);
                at += bytes;
            }
        }
    }
    // The last packet may run past the end of the image; the surplus is cut off here.
    px.resize(n * 4);
    if (!(desc & 0x20)) {  // bottom row first
        std::vector<uint8_t> flipped(px.size());
        const size_t row = static_cast<size_t>(p->w) * 4;
        for (int32_t y = 0; y < p->h; ++y)
            std::memcpy(&flipped[y * row], &px[(p->h - 1 - y) * row], row);
        px.swap(flipped);
    }
    p->rgba.swap(px);
    return true;
}

// --- rendering with the scanline renderer ----------------------------------------

struct Gather {
    // The row callback has no parameter for the picture, so it is passed through a static. This
    // serves one render at a time.
    static Picture*& target() {
        static Picture* p = nullptr;
        return p;
    }
    static int row(ImageDesc* img, int32_t done, int32_t) {
        Picture* p = target();
        const size_t bytes = static_cast<size_t>(p->w) * 4;
        // done counts finished rows from 1, so the data goes to row done - 1; a call outside 1 to
        // h copies nothing.
        if (done >= 1 && done <= p->h)
            std::memcpy(&p->rgba[(done - 1) * bytes], *img->rowBuffer, bytes);
        // Cleared so that pixels of this row cannot show up again in the next.
        std::memset(*img->rowBuffer, 0, bytes);
        return 0;
    }
};

// Gives the renderer one surface proc a text; returns its status.
inline RenderStatus setSurfaces(Renderer* r, std::vector<std::string>& texts) {
    std::vector<char*> ptrs;
    for (std::string& t : texts) ptrs.push_back(t.data());
    return rendererSurfaceProcs(r, ptrs.data(), static_cast<int32_t>(ptrs.size()), nullptr, 0);
}

// Renders the scene at its size with filter type `filter` into `out`;
// `load(r, ctx)` gives the renderer its procs and primitives before the
// run. Returns the first failing status, or 0.
template <class Load>
RenderStatus renderWith(const Scene& s, int16_t filter, Picture* out, Load load,
                        const char* options = nullptr, int16_t rayFilter = 1) {
    RenderContext* ctx = nullptr;
    if (RenderStatus rc = createRenderContext(&ctx); rc != 0) return rc;
    RenderCamera* cam = makeCamera(s);
    ImageDesc img{};
    img.xRes = static_cast<int16_t>(s.width);
    img.yRes = static_cast<int16_t>(s.height);
    img.pixelAspectX = static_cast<float>(s.width);
    img.pixelAspectY = static_cast<float>(s.height);
    img.filterType = filter;
    img.rayTraceFilterType = rayFilter;
    // One row, used again for each line of the image. img holds the address of cell, so row and
    // cell must live until the run is over.
    std::vector<uint8_t> row(static_cast<size_t>(s.width) * 4, 0);
    void* cell = row.data();
    img.rowBuffer = &cell;
    out->w = s.width;
    out->h = s.height;
    // Zeroed, so rows the callback does not deliver stay black and transparent.
    out->rgba.assign(static_cast<size_t>(s.width) * s.height * 4, 0);
    Renderer* r = nullptr;
    RenderStatus rc = rendererCreate(ctx, kRendererScanline, &r, 0, &img, cam, nullptr, options);
    if (rc == 0) {
        rendererSetOutputCallbacks(r, nullptr, Gather::row, nullptr);
        rc = load(r, ctx);
        // Must come before rendererRun, whose row callback writes through this pointer into the
        // buffer sized above.
        Gather::target() = out;
        if (rc == 0) rc = rendererRun(r, 0);
        // Destroyed even if load or the run failed, and ahead of the camera and context it was
        // created with; rc keeps the failure.
        rendererDestroy(r);
    }
    libRelease(&cam->obj);
    destroyRenderContext(ctx);
    return rc;
}

// Renders the scene with filter type `filter`; returns the render status.
inline RenderStatus renderScene(const Scene& s, int16_t filter, bool gouraud, Picture* out) {
    return renderWith(s, filter, out, [&](Renderer* r, RenderContext* ctx) {
        std::vector<std::string> texts = surfaceTexts(s, gouraud);
        // The surfaces go in before the primitives that name them by number.
        RenderStatus rc = setSurfaces(r, texts);
        if (rc == 0) rc = addScene(r, ctx, s);
        return rc;
    });
}

}  // namespace vlr::povscene
