// Grid drawing of the hardware drivers, ThreeDR form: the construction
// grid as wire lines, or in solid views as a lit checkerboard of cells,
// each cell that reaches behind the eye cut at the near plane.
#include "core/base/stateids.h"

#include <algorithm>
#include <cstring>

#include "core/base/matrix.h"
#include "core/scene/poly/polyh.h"
#include "core/view/drivers/hardware/light.h"
#include "core/view/drivers/threedr/threedr.h"
#include "core/view/timing.h"

namespace {
constexpr uint8_t kColourA[3] = {110, 110, 132};
constexpr uint8_t kColourB[3] = {255, 255, 255};
constexpr float kGridNormal[3] = {0, 0, -1};
// Ambient, specular and exponent values. drvLightVertex gives diffuse light the remaining 0.6, and
// 0.2 becomes int(17.3) = 17, which its squaring rounds down to a 16th power.
constexpr float kGridSurface[3] = {0.05f, 0.4f, 0.2f};
constexpr uint16_t kGridAlpha = 16000;

// vertex indexes both the grid's world points and the projected ones. near marks a corner in front
// of the near plane: its position in v is never emitted, but its colour is blended into the cut
// points.
struct CellCorner {
    uint32_t vertex;
    ThreeDRVertex v;
    bool near;
};

int32_t wireGrid(DriverInstance* d, EyeNode* eye, Polyhedron* grid) {
    LineContext lc{};
    viewSelectLineRoutines(&lc, d, eye);
    d->slots.setColor(d, 1);
    (void)d->slots.drawIndexedLines(&lc, grid->vertices, grid->vertexCount, grid->edgeStrips,
                                    nullptr, &eye->projection);
    return 1;
}

bool cellIsB(int32_t f, int32_t cellsX) {
    // With an even row length the index alone would colour whole columns alike, so row and column
    // are added: of 4 cells a row, face 0 is B and face 4, below it, is A. With an odd length the
    // index already alternates from row to row. cellsX must not be 0.
    if (cellsX % 2 == 0) return ((f / cellsX) + (f % cellsX)) % 2 == 0;
    return f % 2 != 0;
}

// The point where the edge from far to near meets the near plane. f runs from the far corner, so
// 40000 far and 20000 near at f 0.25 give 35000. Alpha is taken from far, as all corners share it.
ThreeDRVertex crossing(DriverInstance* d, EyeNode* eye, const float* world,
                       const CellCorner& far, const CellCorner& near) {
    float out[3], f = 0;
    threeDRClipNearPoint(d, eye, &eye->viewBasis, world + 3 * far.vertex,
                         world + 3 * near.vertex, out, &f);
    ThreeDRVertex v = far.v;
    v.x = int32_t(out[0]);
    v.y = int32_t(out[1]);
    v.z = threeDRFixed(out[2]);
    for (int k = 0; k < 3; ++k)
        v.rgba[k] = uint16_t(float(far.v.rgba[k]) + f * (float(near.v.rgba[k]) - float(far.v.rgba[k])));
    return v;
}

void emit(ThreeDRDriver* t, uint16_t code, const ThreeDRVertex* v, uint16_t n) {
    uint8_t* out = threeDRBeginPrimitive(t, code, 2, n);
    for (uint16_t i = 0; i < n; ++i) out = threeDRPutVertex(out, 2, v[i]);
}

void shadedCell(DriverInstance* d, EyeNode* eye, const float* world, CellCorner* c) {
    ThreeDRDriver* t = threeDR(d);
    int32_t nears = 0;
    for (int k = 0; k < 4; ++k) nears += c[k].near;
    // Five is the most a cut yields: three whole corners and two crossings for the one cut off.
    ThreeDRVertex out[5];
    uint16_t n = 0;
    auto prev = [](int k) { return (k + 3) % 4; };
    auto next = [](int k) { return (k + 1) % 4; };
    switch (nears) {
        case 0:
            for (int k = 0; k < 4; ++k) out[n++] = c[k].v;
            emit(t, 10, out, n);
            return;
        case 1:
            for (int k = 0; k < 4; ++k) {
                if (!c[k].near) {
                    out[n++] = c[k].v;
                    continue;
                }
                // The crossing towards the previous corner comes first, which keeps the outline in
                // order. With corner 2 near, the points are 0, 1, the cut on 1-2, the cut on 3-2,
                // and 3.
                out[n++] = crossing(d, eye, world, c[prev(k)], c[k]);
                out[n++] = crossing(d, eye, world, c[next(k)], c[k]);
            }
            emit(t, 9, out, n);
            return;
        case 2:
            for (int k = 0; k < 4; ++k) {
                if (!c[k].near) {
                    out[n++] = c[k].v;
                    continue;
                }
                // The two near corners are taken to be neighbours, so each has one far neighbour
                // to be cut towards.
                const int far = !c[prev(k)].near ? prev(k) : next(k);
                out[n++] = crossing(d, eye, world, c[far], c[k]);
            }
            emit(t, 10, out, n);
            return;
        case 3: {
            int far = 0;
            while (c[far].near) ++far;
            out[n++] = crossing(d, eye, world, c[far], c[prev(far)]);
            out[n++] = c[far].v;
            out[n++] = crossing(d, eye, world, c[far], c[next(far)]);
            emit(t, 7, out, n);
            return;
        }
        default:
            return;
    }
}
}  // namespace

// Returns 1 on every path, also when nothing is drawn. The grid's own render record, when the view
// has one, overrides solidGrid: level 8 hides the grid, level 0 shades it and other levels draw
// wire.
int32_t threeDRDrawGrid(DriverInstance* d, EyeNode* eye, GridSettings* g, IRect* limit) {
    auto* grid = static_cast<Polyhedron*>(d->gridMesh);
    if (!g || (g->flags & 1) || !grid || !eye) return 1;
    bool shaded = d->solidGrid != 0;
    uint16_t level = 0;
    if (d->view && viewFindRenderRecord(d->view, grid, &level)) {
        if (level == 8) return 1;
        shaded = level == 0;
    }
    if (!shaded) return wireGrid(d, eye, grid);
    ThreeDRDriver* t = threeDR(d);
    float* pv = t->gridVertices;
    if (!pv || !grid->vertices) return 1;
    const bool parallel = (eye->eyeFlags & kEyeParallel) != 0;
    for (uint32_t i = 0; i < grid->vertexCount; ++i) {
        float e[3];
        mxTransformPoint3f(grid->vertices + 3 * i, e, &eye->viewBasis);
        float x = e[0] * eye->scaleX, y = e[1] * eye->scaleY;
        const float z = e[2];
        // Points behind the eye are divided by the size of z, so x 4 at z -2 becomes 2 and keeps
        // its side. Points close to the eye plane are left undivided, which avoids dividing by
        // almost nothing.
        if (!parallel && z >= NearPlaneZ) {
            x /= z;
            y /= z;
        } else if (!parallel && z <= -NearPlaneZ) {
            x = -x / z;
            y = -y / z;
        }
        // Pixels become 16.16 fixed point, 100.5 being 6586368. The clamp comes before the scaling
        // because 32767 x 65536 still fits the int32_t these values are cast to later. The depth
        // stays unscaled for the near-plane test.
        pv[3 * i] = std::clamp(x * d->halfWidth + d->centreX, -32767.0f, 32767.0f) * 65536.0f;
        pv[3 * i + 1] = std::clamp(y * d->halfHeight + d->centreY, -32767.0f, 32767.0f) * 65536.0f;
        pv[3 * i + 2] = z;
    }
    // A count of 0 becomes 1, since cellIsB divides by it.
    const int32_t cellsX = g->cellsX ? g->cellsX : 1;
    for (int32_t f = 0; f < grid->faceCount; ++f) {
        const PolyFace* face = grid->faces[f];
        // A skipped face still uses up its index, so the checkerboard does not shift.
        if (!face || face->count != 4) continue;
        CellCorner c[4];
        float minX = 3e38f, minY = 3e38f, maxX = -3e38f, maxY = -3e38f;
        int32_t nears = 0;
        for (int k = 0; k < 4; ++k) {
            c[k].vertex = face->corners[k].vertex;
            const float* q = pv + 3 * c[k].vertex;
            c[k].near = q[2] < NearPlaneZ;
            nears += c[k].near;
            minX = std::min(minX, q[0]), maxX = std::max(maxX, q[0]);
            minY = std::min(minY, q[1]), maxY = std::max(maxY, q[1]);
        }
        if (limit) {
            const float x0 = limit->x0 * 65536.0f, y0 = limit->y0 * 65536.0f;
            const float x1 = limit->x1 * 65536.0f, y1 = limit->y1 * 65536.0f;
            // The limit is scaled to the same fixed point as the corners. A cell that only touches
            // an edge is left out: one starting at pixel 200 is skipped for an x1 of 200.
            if (x1 <= minX || maxX <= x0 || y1 <= minY || maxY <= y0 || nears == 4) continue;
        }
        if (nears == 4) continue;
        const uint8_t* base = cellIsB(f, cellsX) ? kColourB : kColourA;
        for (int k = 0; k < 4; ++k) {
            const float* q = pv + 3 * c[k].vertex;
            uint16_t colour[3] = {base[0], base[1], base[2]};
            // Near corners are lit too, because crossing blends their colours. The light is worked
            // out from the world position, and the array goes in as 0-255 and comes out as
            // 0-65535.
            drvLightVertex(colour, eye, kGridNormal, grid->vertices + 3 * c[k].vertex,
                           kGridSurface);
            c[k].v = ThreeDRVertex{int32_t(q[0]), int32_t(q[1]), threeDRFixed(q[2]), 0, 0,
                                   {colour[0], colour[1], colour[2], kGridAlpha}};
        }
        shadedCell(d, eye, grid->vertices, c);
    }
    return 1;
}
