// A ray-traced scene of matte, mirror and glass spheres over a checker
// floor under one point light, given to the scanline renderer with ray
// tracing on and written as the same scene for POV-Ray 3.7 with the same
// camera (eye (0, 0, -eye) looking along +z, y up, vertical field of view
// `fov`). Shared by the image test and the benchmark.
//
// Glass: our refraction takes the surface's "ior" as the ratio of the
// indices on the two sides (outside over inside), so a glass of index 1.5
// is described with ior = 1 / 1.5; POV-Ray takes the index itself.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "pov_scene.h"

namespace vlr::tracescene {

// surfaceText and writePov each switch on this and send a value they don't name to the matte case,
// so a new kind needs a case in both or it comes out matte in both pictures.
enum Kind { kMatte, kMirror, kGlass };

// rgb is read for matte balls alone; mirror and glass get fixed colours.
struct Ball {
    float c[3], r;
    Kind kind;
    float rgb[3];
};

struct Scene {
    int32_t width = 320, height = 240;
    float eye = 2000, fov = 40;
    std::vector<Ball> balls;
    float floorY = -220;
    // The floor is centred on x = 0 but starts at floorZ0 in z: 8 squares of 500 span x from -2000
    // to 2000 and z from -1500 to 2500.
    int32_t squares = 8;  // per side
    float squareSize = 500;
    float floorZ0 = -1500;  // nearest edge of the floor
    float checkA[3] = {0.9f, 0.9f, 0.9f}, checkB[3] = {0.2f, 0.3f, 0.8f};
    float light[3] = {-700, 900, -1200};
    // Goes out as rayTreeDepth here and as max_trace_level plus one in the POV-Ray file, so 5
    // becomes 6 there.
    int32_t rayDepth = 5;
    float ior = 1.5f;
    // Changes how addFloor hands the squares over, not where they lie, so writePov ignores it.
    bool floorInGrid = false;  // the squares in one spatial-subdivision object
    int16_t bands = 48;        // of the spheres' polygons for the scan
};

inline std::string surfaceText(const Ball& b, float ior) {
    char buf[192];
    switch (b.kind) {
        case kMirror:
            // With ka, kd and ks at 0 and kr at 1, the reflected ray is the mirror's whole colour.
            std::snprintf(buf, sizeof buf, "phong color=0,0,0,1 ka=0 kd=0 ks=0 kr=1");
            break;
        case kGlass:
            // An index of 1.5 is written as 0.666666667; nine significant digits are enough to
            // carry a float without loss.
            std::snprintf(buf, sizeof buf, "phong color=1,1,1,0 ka=0 kd=0 ks=0 kt=1 ior=%.9g",
                          1.0 / ior);
            break;
        default:
            std::snprintf(buf, sizeof buf, "diffuse color=%g,%g,%g,1 ka=0.2 kd=0.7", b.rgb[0],
                          b.rgb[1], b.rgb[2]);
            break;
    }
    return buf;
}

// The ka and kd here equal those of the matte balls and the ambient 0.2 and diffuse 0.7 in
// writePov; change them together or the two pictures stop being comparable.
inline std::string floorText(const float rgb[3]) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "diffuse color=%g,%g,%g,1 ka=0.2 kd=0.7", rgb[0], rgb[1],
                  rgb[2]);
    return buf;
}

// The floor squares as polygons with an upward normal; attribute 0 or 1.
inline RenderStatus addFloor(Renderer* r, RenderContext* ctx, const Scene& s, uint16_t first) {
    const float x0 = -s.squares * s.squareSize / 2;
    Primitive* grid = nullptr;
    // The grid is made first so that the loop can add squares to it as children; the renderer gets
    // it once it is full.
    if (s.floorInGrid) {
        void* data = nullptr;
        if (RenderStatus rc = primNewData(ctx, kPrimSSObject, nullptr, &data); rc != 0) return rc;
        if (RenderStatus rc = primCreate(ctx, &grid, data, kPrimSSObject); rc != 0) return rc;
        grid->flags |= kPrimMadeByLibrary;
    }
    for (int32_t i = 0; i < s.squares; ++i)
        for (int32_t j = 0; j < s.squares; ++j) {
            const float ax = x0 + i * s.squareSize, az = s.floorZ0 + j * s.squareSize;
            // The corners run round the square, not across it: for i = j = 0 they are (-2000,
            // -1500), (-2000, -1000), (-1500, -1000) and (-1500, -1500) in x and z.
            const float xs[4] = {ax, ax, ax + s.squareSize, ax + s.squareSize};
            const float zs[4] = {az, az + s.squareSize, az + s.squareSize, az};
            // Four vertices of six floats, position then normal, which is the stride the vertex
            // loop below steps by.
            PolygonDesc desc = {4, 6};
            void* data = nullptr;
            if (RenderStatus rc = primNewData(ctx, kPrimPolygon, &desc, &data); rc != 0) return rc;
            auto* pd = static_cast<PolygonData*>(data);
            pd->layout = kHasNormal;
            for (int k = 0; k < 4; ++k) {
                float* v = pd->vertices + 6 * k;
                v[0] = xs[k], v[1] = s.floorY, v[2] = zs[k];
                v[3] = 0, v[4] = 1, v[5] = 0;
            }
            // An even i + j takes the text at first (checkA), an odd one the next (checkB). With
            // three balls first is 3, so the squares use attributes 3 and 4.
            pd->attribute = static_cast<uint16_t>(first + ((i + j) & 1));
            Primitive* p = nullptr;
            if (RenderStatus rc = primCreate(ctx, &p, pd, kPrimPolygon); rc != 0) return rc;
            p->flags |= kPrimMadeByLibrary;
            // The floor is flat, so the lower and upper y of the box are equal.
            const float box[6] = {ax, s.floorY, az, ax + s.squareSize, s.floorY, az + s.squareSize};
            if (grid) {
                if (RenderStatus rc = grid->primClass->addChild(grid, p, nullptr); rc != 0)
                    return rc;
            } else if (RenderStatus rc = rendererAddPrimitive(r, p, box); rc != 0) {
                return rc;
            }
        }
    if (grid) {
        // Centring makes -x0 the right edge, so this box encloses all the squares.
        const float box[6] = {x0,  s.floorY, s.floorZ0,
                              -x0, s.floorY, s.floorZ0 + s.squares * s.squareSize};
        return rendererAddPrimitive(r, grid, box);
    }
    return 0;
}

// A ball's index is its surface attribute, so the surface texts must be set in the order of
// s.balls, starting at 0.
inline RenderStatus addBalls(Renderer* r, RenderContext* ctx, const Scene& s) {
    for (size_t i = 0; i < s.balls.size(); ++i) {
        const Ball& b = s.balls[i];
        void* data = nullptr;
        if (RenderStatus rc = primNewData(ctx, kPrimSphere, nullptr, &data); rc != 0) return rc;
        auto* d = static_cast<SphereData*>(data);
        *d = SphereData{{b.c[0], b.c[1], b.c[2]}, b.r,        {0, 1, 0}, {1, 0, 0},
                        static_cast<uint16_t>(i), kHasNormal, s.bands};
        Primitive* p = nullptr;
        if (RenderStatus rc = primCreate(ctx, &p, d, kPrimSphere); rc != 0) return rc;
        p->flags |= kPrimMadeByLibrary;
        const float box[6] = {b.c[0] - b.r, b.c[1] - b.r, b.c[2] - b.r,
                              b.c[0] + b.r, b.c[1] + b.r, b.c[2] + b.r};
        if (RenderStatus rc = rendererAddPrimitive(r, p, box); rc != 0) return rc;
    }
    return 0;
}

// Renders the scene with ray tracing (flags 16) into `out`; returns the
// first failing status, or 0.
inline RenderStatus render(const Scene& s, povscene::Picture* out, const char* extra = "",
                           int16_t rayFilter = 1) {
    povscene::Scene frame;
    frame.width = s.width, frame.height = s.height, frame.eyeDistance = s.eye, frame.fov = s.fov;
    char options[256];
    // The text is cut at 255 characters, so a long extra would lose its tail; extra must not be
    // null.
    std::snprintf(options, sizeof options, "flags=16 rayTreeDepth=%d %s", s.rayDepth, extra);
    return povscene::renderWith(
        frame, 1, out,
        [&](Renderer* r, RenderContext* ctx) {
            std::vector<std::string> texts;
            for (const Ball& b : s.balls) texts.push_back(surfaceText(b, s.ior));
            // Taken before the floor texts are appended, so it equals the number of balls and is
            // the index of checkA.
            const uint16_t first = static_cast<uint16_t>(texts.size());
            texts.push_back(floorText(s.checkA));
            texts.push_back(floorText(s.checkB));
            RenderStatus rc = povscene::setSurfaces(r, texts);
            char light[96];
            std::snprintf(light, sizeof light, "local position=%g,%g,%g", s.light[0], s.light[1],
                          s.light[2]);
            // The light call takes writable char pointers, hence named strings that live until the
            // callback returns. The white ambient light matches ambient_light rgb 1 in writePov.
            std::string l0 = light, l1 = "ambient color=1,1,1";
            char* lights[2] = {l0.data(), l1.data()};
            if (rc == 0) rc = rendererLightProcs(r, lights, 2, nullptr, 0);
            if (rc == 0) rc = addBalls(r, ctx, s);
            if (rc == 0) rc = addFloor(r, ctx, s, first);
            return rc;
        },
        options, rayFilter);
}

inline bool writePov(const Scene& s, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    // Tangent of half the vertical field of view; dividing by 360 halves the angle while turning
    // it into radians. With up of length 1, a direction of length 0.5 / t gives that field: for 40
    // degrees t is about 0.364 and the length about 1.374.
    const double t = std::tan(s.fov * M_PI / 360.0);
    std::fprintf(f,
                 "global_settings { assumed_gamma 1.0 ambient_light rgb 1 max_trace_level %d }\n",
                 s.rayDepth + 1);
    std::fprintf(f, "background { rgb 0 }\n");
    // The cast keeps width / height from being an integer division, which would turn 320 / 240
    // into 1 instead of 1.333 and squeeze the picture.
    std::fprintf(f,
                 "camera { perspective location <0,0,%g> direction <0,0,%.9g> up <0,1,0> "
                 "right <%.9g,0,0> }\n",
                 -s.eye, 0.5 / t, static_cast<double>(s.width) / s.height);
    // POV-Ray lights cast shadows by default; shadowless turns that off, as the light in render is
    // described by its position alone.
    std::fprintf(f, "light_source { <%g,%g,%g> color rgb 1 shadowless }\n", s.light[0], s.light[1],
                 s.light[2]);
    for (const Ball& b : s.balls) {
        std::fprintf(f, "sphere { <%g,%g,%g>, %g ", b.c[0], b.c[1], b.c[2], b.r);
        switch (b.kind) {
            case kMirror:
                std::fprintf(f,
                             "pigment { rgb 0 } finish { ambient 0 diffuse 0 reflection 1 } }\n");
                break;
            case kGlass:
                // The fourth component of rgbf is the filter amount; at 1 with white the glass
                // passes light untinted.
                std::fprintf(f,
                             "pigment { rgbf <1,1,1,1> } finish { ambient 0 diffuse 0 } "
                             "interior { ior %g } }\n",
                             s.ior);
                break;
            default:
                std::fprintf(f, "pigment { rgb <%g,%g,%g> } finish { ambient 0.2 diffuse 0.7 } }\n",
                             b.rgb[0], b.rgb[1], b.rgb[2]);
                break;
        }
    }
    // Repeats the floor layout of addFloor, so a change to the position or size of the squares has
    // to be made in both.
    const float x0 = -s.squares * s.squareSize / 2;
    for (int32_t i = 0; i < s.squares; ++i)
        for (int32_t j = 0; j < s.squares; ++j) {
            const float ax = x0 + i * s.squareSize, az = s.floorZ0 + j * s.squareSize;
            // The same parity rule as the attribute choice in addFloor, so the colours fall on the
            // same squares.
            const float* c = ((i + j) & 1) ? s.checkB : s.checkA;
            // POV-Ray closes a polygon by repeating its first point, so four corners are written
            // as five points.
            std::fprintf(f,
                         "polygon { 5, <%g,%g,%g>, <%g,%g,%g>, <%g,%g,%g>, <%g,%g,%g>, "
                         "<%g,%g,%g> pigment { rgb <%g,%g,%g> } finish { ambient 0.2 diffuse 0.7 "
                         "} }\n",
                         ax, s.floorY, az, ax, s.floorY, az + s.squareSize, ax + s.squareSize,
                         s.floorY, az + s.squareSize, ax + s.squareSize, s.floorY, az, ax, s.floorY,
                         az, c[0], c[1], c[2]);
        }
    // Closing writes out what is still buffered, so a full disk may not show until here; its
    // result therefore decides the return value.
    return std::fclose(f) == 0;
}

}  // namespace vlr::tracescene
