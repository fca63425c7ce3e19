// Brush reach, the face frame, tile size and placement, and the paint UV
// block; see paint3d.h. Holds: a face's corner assignment keeps its
// orientation flags, so its tile keeps its orientation from stroke to
// stroke; the flood fill never expands a face the brush does not reach.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/scene/material/material.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/topo.h"
#include "core/special/paint3d.h"

namespace {
// Bit of PolyFace::flags. paint3dFaceTileSize relies on it only while the material can supply a
// tile size, and clears it otherwise.
constexpr uint8_t kFaceHasTile = 4;

// A mesh without UVs, or a corner whose index is not below uvCount, reads as (0, 0), so callers
// need no bounds check of their own.
void uvOf(const Polyhedron* p, const FaceCorner& c, float* out) {
    if (p->uvs && c.uv < p->uvCount) {
        out[0] = p->uvs[2 * size_t(c.uv)];
        out[1] = p->uvs[2 * size_t(c.uv) + 1];
    } else {
        out[0] = out[1] = 0;
    }
}

void sub(const float* a, const float* b, float* out) {
    for (int k = 0; k < 3; ++k) out[k] = a[k] - b[k];
}
float dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
void cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
// Written as !(l > 0) so that a NaN length is refused along with a zero one; v is left undivided
// in that case.
bool normalise(float* v) {
    float l = std::sqrt(dot(v, v));
    if (!(l > 0)) return false;
    for (int k = 0; k < 3; ++k) v[k] /= l;
    return true;
}

// Rounded with fractions of one half and above going up; a negative value
// loses its fraction.
int32_t roundTexel(double v) {
    // For example 2.5 gives 3 and 2.4 gives 2, while -6.4 and -6.9 both give -6, because the cast
    // cuts toward zero.
    return v >= 0 ? int32_t(std::floor(v + 0.5)) : int32_t(v);
}

PaintAttribute* attrOf(const Polyhedron* p) {
    return paint3dFindAttr(const_cast<Polyhedron*>(p));
}

// Needs a frame already built for this face. The corners and the brush centre are moved into it,
// so the overlap test works on components 0 and 2 alone. The clearing leaves point 3 of a triangle
// at zero, and the rectangle test does not read it because it gets the real corner count.
bool footprint(const Polyhedron* p, PaintAttribute* a, const PolyFace* f, const PaintFrame& fr,
               PaintFaceGroup* g) {
    std::memset(g->points, 0, sizeof g->points);
    for (int16_t c = 0; c < f->count && c < 4; ++c) {
        float w[3];
        paint3dWorldVertex(p, f->corners[c].vertex, w);
        paint3dToFrame(fr, w, g->points[c]);
    }
    float h[3];
    paint3dToFrame(fr, a->hit, h);
    const float R = a->brushRadius;
    // The brush is a sphere and h[1] is its centre's height over the face plane, so r is the
    // radius of the circle cut out of that plane. With R = 0.05 and a height of 0.03, r is 0.04. A
    // plane out of reach gives r = 0, and paint3dFootprintRect refuses such an empty square.
    const float d = R * R - h[1] * h[1];
    const float r = d > 0 ? std::sqrt(d) : 0.0f;
    paint3dBrushSquare(h, r, g->square);
    return paint3dFootprintRect(g->points, f->count, g->square, g->rect);
}
}  // namespace

void paint3dWorldVertex(const Polyhedron* p, uint32_t v, float* out) {
    mxTransformPoint3f(p->vertices + 3 * size_t(v), out, &p->head.xform);
}

// Component 0 runs along e, component 1 is the signed height over the face plane and component 2
// runs along b.
void paint3dToFrame(const PaintFrame& fr, const float* world, float* out) {
    float d[3];
    sub(world, fr.o, d);
    out[0] = dot(fr.e, d);
    out[1] = dot(fr.n, d);
    out[2] = dot(fr.b, d);
}

// Reads back what paint3dAssignQuadUvs and paint3dAssignTriUvs wrote: the flags compare corners 0
// and 2 of a quad, while order starts at the triangle corner with the lowest v and, among equals,
// the largest u. Both results are filled for any face; the corner count decides which one the
// other methods use.
void paint3dUvOrientation(const Polyhedron* p, const PolyFace* f, PaintOrientation* flags,
                          int16_t order[3]) {
    float uv[4][2] = {};
    for (int16_t c = 0; c < f->count && c < 4; ++c) uvOf(p, f->corners[c], uv[c]);
    flags->u = uv[2][0] < uv[0][0] ? 1 : 0;
    flags->v = uv[0][1] < uv[2][1] ? 1 : 0;
    int k = 0;
    // The <= lets the later corner win a tie in v; the next loop then goes back to an earlier
    // corner if that one has the larger u. With UVs (1,0), (0,0), (0.5,1), k becomes 1 here and 0
    // afterwards, so order is 0, 1, 2.
    for (int c = 1; c < 3; ++c)
        if (uv[c][1] <= uv[k][1]) k = c;
    for (int c = 0; c < k; ++c)
        if (uv[c][1] == uv[k][1] && uv[c][0] > uv[k][0]) {
            int last = c;
            for (int j = c + 1; j < k; ++j)
                if (uv[j][1] == uv[k][1] && uv[j][0] > uv[k][0]) last = j;
            k = last;
            break;
        }
    // A rotation and not a sort, so the winding of the triangle is kept.
    for (int i = 0; i < 3; ++i) order[i] = int16_t((k + i) % 3);
}

// Builds an orthonormal frame from three corners: origin, the corner that e points to, and a third
// one on the side b points to. Returns false for other corner counts, and for a zero-length edge
// or three corners in a line; out may be partly written by then.
bool paint3dFaceFrame(const Polyhedron* p, const PolyFace* f, PaintOrientation flags,
                      const int16_t order[3], PaintFrame* out) {
    int oi, ai, ti;
    if (f->count == 4) {
        // Once paint3dAssignQuadUvs has run, each row names the corners with UV (1,0), (0,0) and
        // (1,1), in that order. The frame therefore sits the same way on the tile for all four
        // flag pairs.
        static const int kCorners[2][2][3] = {{{2, 3, 1}, {3, 0, 2}}, {{1, 2, 0}, {0, 1, 3}}};
        const int* c = kCorners[flags.u ? 1 : 0][flags.v ? 1 : 0];
        oi = c[0], ai = c[1], ti = c[2];
    } else if (f->count == 3) {
        oi = order[0], ai = order[1], ti = order[2];
    } else {
        return false;
    }
    float O[3], A[3], T[3], toT[3];
    paint3dWorldVertex(p, f->corners[oi].vertex, O);
    paint3dWorldVertex(p, f->corners[ai].vertex, A);
    paint3dWorldVertex(p, f->corners[ti].vertex, T);
    std::memcpy(out->o, O, sizeof O);
    sub(A, O, out->e);
    sub(T, O, toT);
    // The order of the factors matters: with n = toT x e, the later e x n is the part of toT
    // perpendicular to e, so b points toward the third corner and not away from it.
    cross(toT, out->e, out->n);
    if (!normalise(out->e) || !normalise(out->n)) return false;
    cross(out->e, out->n, out->b);
    return normalise(out->b);
}

// Rows 0 and 2 are opposite corners, largest and smallest; paint3dFootprintRect takes its limits
// from them, so the row order must stay. For h = (1, 0, 2) and r = 0.5 they hold x and z of 1.5,
// 2.5 and 0.5, 1.5.
void paint3dBrushSquare(const float* h, float r, float out[4][3]) {
    const float s[4][3] = {{h[0] + r, h[1] + r, h[2] + r},
                           {h[0] + r, h[1] - r, h[2] - r},
                           {h[0] - r, h[1] - r, h[2] - r},
                           {h[0] - r, h[1] + r, h[2] + r}};
    std::memcpy(out, s, sizeof s);
}

// Compares the brush square with the bounding box of the face, not with its outline. The result
// lies in the face plane, its rows ordered like the brush square. On false, out is untouched.
bool paint3dFootprintRect(const float points[4][3], int32_t count, const float square[4][3],
                          float out[4][3]) {
    const float sx0 = square[2][0], sx1 = square[0][0], sz0 = square[2][2], sz1 = square[0][2];
    if (!(sx1 - sx0 > 0) || !(sz1 - sz0 > 0)) return false;
    float fx0 = points[0][0], fx1 = fx0, fz0 = points[0][2], fz1 = fz0;
    for (int32_t i = 1; i < count; ++i) {
        fx0 = std::fmin(fx0, points[i][0]), fx1 = std::fmax(fx1, points[i][0]);
        fz0 = std::fmin(fz0, points[i][2]), fz1 = std::fmax(fz1, points[i][2]);
    }
    float x0, x1, z0, z1;
    // Strict comparisons: a square that shares a side with the box goes on to the corner test
    // below.
    if (sx0 > fx0 && sx1 < fx1 && sz0 > fz0 && sz1 < fz1) {
        x0 = sx0, x1 = sx1, z0 = sz0, z1 = sz1;
    } else if (fx0 > sx0 && fx1 < sx1 && fz0 > sz0 && fz1 < sz1) {
        x0 = fx0, x1 = fx1, z0 = fz0, z1 = fz1;
    } else {
        // Neither lies inside the other, so a corner of one has to be in or on the other. The
        // whole square is then the result, and it may reach past the face.
        bool touch = false;
        for (int i = 0; i < 4 && !touch; ++i)
            touch = square[i][0] >= fx0 && square[i][0] <= fx1 && square[i][2] >= fz0 &&
                    square[i][2] <= fz1;
        for (int32_t i = 0; i < count && !touch; ++i)
            touch = points[i][0] >= sx0 && points[i][0] <= sx1 && points[i][2] >= sz0 &&
                    points[i][2] <= sz1;
        if (!touch) return false;
        x0 = sx0, x1 = sx1, z0 = sz0, z1 = sz1;
    }
    const float r[4][3] = {{x1, 0, z1}, {x1, 0, z0}, {x0, 0, z0}, {x0, 0, z1}};
    std::memcpy(out, r, sizeof r);
    return true;
}

bool paint3dFootprintQuad(const Polyhedron* p, PaintAttribute* a, const PolyFace* f,
                          PaintOrientation flags, PaintFaceGroup* g) {
    PaintFrame fr;
    // The frame of a quad comes from the flags; order is read for triangles only.
    const int16_t unused[3] = {0, 1, 2};
    return f->count == 4 && paint3dFaceFrame(p, f, flags, unused, &fr) && footprint(p, a, f, fr, g);
}

bool paint3dFootprintTri(const Polyhedron* p, PaintAttribute* a, const PolyFace* f,
                         const int16_t order[3], PaintFaceGroup* g) {
    PaintFrame fr;
    return f->count == 3 && paint3dFaceFrame(p, f, {0, 0}, order, &fr) && footprint(p, a, f, fr, g);
}

// Walks outward from the seed face over shared edges and returns one group for each face the brush
// reaches, in visiting order. The caller frees the list with paint3dFreeFaceGroups. Null means no
// attribute, no seed, no reach or no memory for the first group. flags and order describe the seed
// face alone.
PaintFaceGroup* paint3dCollectFaceGroups(Polyhedron* p, int32_t, int32_t, PaintOrientation* flags,
                                         int16_t order[3]) {
    PaintAttribute* a = attrOf(p);
    if (!a || !a->seedFace) return nullptr;
    std::vector<AdjFace*> visit{static_cast<AdjFace*>(a->seedFace)};
    std::unordered_set<AdjFace*> queued{visit[0]};
    PaintFaceGroup* head = nullptr;
    PaintFaceGroup** tail = &head;
    // visit grows inside the loop, so it is indexed; an iterator would not survive push_back.
    for (size_t i = 0; i < visit.size(); ++i) {
        AdjFace* face = visit[i];
        const int32_t index = face->sourceIndex;
        if (index < 0 || index >= p->faceCount || !p->faces[index]) continue;
        const PolyFace* f = p->faces[index];
        PaintOrientation fl{};
        int16_t ord[3] = {0, 1, 2};
        paint3dUvOrientation(p, f, &fl, ord);
        if (i == 0) {
            if (flags) *flags = fl;
            if (order) std::memcpy(order, ord, sizeof ord);
        }
        PaintFaceGroup g{};
        g.face = face;
        bool hit = f->count == 4   ? paint3dFootprintQuad(p, a, f, fl, &g)
                   : f->count == 3 ? paint3dFootprintTri(p, a, f, ord, &g)
                                   : false;
        // Leaving here also skips the neighbours, which keeps the fill within reach of the brush.
        if (!hit) continue;
        auto* made = static_cast<PaintFaceGroup*>(memAlloc(sizeof(PaintFaceGroup)));
        if (!made) break;  // the faces found so far are painted
        *made = g;
        *tail = made;
        tail = &made->next;
        for (AdjRef* e = face->edges; e; e = e->next) {
            auto* edge = static_cast<AdjEdge*>(e->item);
            // Null on an open border. Inserting into queued before the push keeps a face that is
            // met over several edges from being listed twice.
            AdjFace* other = edge->f1 == face ? edge->f2 : edge->f1;
            if (other && queued.insert(other).second) visit.push_back(other);
        }
    }
    return head;
}

void paint3dFreeFaceGroups(PaintFaceGroup* list) {
    while (list) {
        // Read before the node is freed.
        PaintFaceGroup* next = list->next;
        memFree(list);
        list = next;
    }
}

// A tiled face takes its values from its material; any other face gets a square tile chosen by its
// longest edge in world space, so scaling the object can change the choice.
void paint3dFaceTileSize(Polyhedron* p, int32_t face, PaintTileSize* size, int16_t* repeatU,
                         int16_t* repeatV, int16_t* offsetU, int16_t* offsetV) {
    PolyFace* f = p->faces[face];
    if (f->flags & kFaceHasTile) {
        auto* m = f->material < p->materials.count
                      ? static_cast<MaterialNode*>(p->materials.entries[f->material].material)
                      : nullptr;
        PaintTileSize got{};
        if (m && m->tileWidth > 0 && m->tileHeight > 0) {
            got = {uint32_t(m->tileWidth), uint32_t(m->tileHeight)};
        } else if (m && m->texFile) {
            char path[260];
            std::snprintf(path, sizeof path, "%s", atomGetString(m->texFile) ? atomGetString(m->texFile) : "");
            paint3dTextureSize(path, &got);
            // Stored in the material so that the next call need not look at the file again.
            if (got.width > 0) m->tileWidth = int32_t(got.width), m->tileHeight = int32_t(got.height);
        }
        if (m && got.width > 0) {
            *size = got;
            *repeatU = m->texRepeatU, *repeatV = m->texRepeatV;
            *offsetU = m->texOffsetU, *offsetV = m->texOffsetV;
            return;
        }
        // No size could be found, so the face counts as untiled from now on and gets a default
        // below.
        f->flags &= uint8_t(~kFaceHasTile);
    }
    float longest = 0;
    for (int16_t c = 0; c < f->count; ++c) {
        float a[3], b[3], d[3];
        paint3dWorldVertex(p, f->corners[c].vertex, a);
        paint3dWorldVertex(p, f->corners[(c + 1) % f->count].vertex, b);
        sub(b, a, d);
        longest = std::fmax(longest, std::sqrt(dot(d, d)));
    }
    struct Row {
        uint32_t side;
        int16_t ru, rv, ou, ov;
    };
    static const Row kRows[5] = {{16, 90, 90, 0, -40},
                                 {32, 94, 97, 0, -20},
                                 {64, 98, 98, 0, -15},
                                 {128, 98, 98, 0, -15},
                                 {256, 98, 98, 0, -15}};
    const double L = longest;
    // The first two limits are doubles: 0.2f widened is slightly above 0.2 and so falls in the 32
    // row. An edge of 0.25 gives a 32 by 32 tile with repeats 94 and 97 and offsets 0 and -20.
    const Row& r = L <= 0.2 ? kRows[0] : L <= 0.3 ? kRows[1] : longest <= 1.0f ? kRows[2]
                   : longest <= 2.0f ? kRows[3] : kRows[4];
    *size = {r.side, r.side};
    *repeatU = r.ru, *repeatV = r.rv, *offsetU = r.ou, *offsetV = r.ov;
}

// Turns the UV bounds of the face into texels. With a width of 64 and u from 0.25 to 0.75, extentW
// is 32 and offset[0] is 16. The face needs at least one corner.
void paint3dFaceUvExtent(const Polyhedron* p, int32_t face, int32_t offset[2], PaintOrientation* flags,
                         int32_t* extentW, int32_t* extentH, int16_t order[3], PaintTileSize size) {
    const PolyFace* f = p->faces[face];
    paint3dUvOrientation(p, f, flags, order);
    float uv[2];
    uvOf(p, f->corners[0], uv);
    float u0 = uv[0], u1 = uv[0], v0 = uv[1], v1 = uv[1];
    for (int16_t c = 1; c < f->count; ++c) {
        uvOf(p, f->corners[c], uv);
        u0 = std::fmin(u0, uv[0]), u1 = std::fmax(u1, uv[0]);
        v0 = std::fmin(v0, uv[1]), v1 = std::fmax(v1, uv[1]);
    }
    *extentW = roundTexel(double(u1 - u0) * size.width);
    *extentH = roundTexel(double(v1 - v0) * size.height);
    offset[0] = roundTexel(double(size.width) * u0);
    offset[1] = roundTexel(double(size.height) * v0);
}

// Adds five UV pairs at the end of the array, and does so again on every call. Nothing in the
// object changes when the attribute is missing or memory runs out.
int32_t paint3dAppendUvBlock(Polyhedron* p) {
    PaintAttribute* a = attrOf(p);
    if (!a) return -1;
    const size_t n = size_t(p->uvCount) + 5;
    auto* uvs = static_cast<float*>(memRealloc(p->uvs, n * 2 * sizeof(float)));
    if (!uvs) return errNoMemory;
    // Pair 0 is the top of a triangle, pairs 1 to 4 are the corners of the full tile; triangles
    // share pairs 1 and 2 with quads.
    static const float kBlock[10] = {0.5f, 1, 0, 0, 1, 0, 1, 1, 0, 1};
    std::memcpy(uvs + 2 * size_t(p->uvCount), kBlock, sizeof kBlock);
    p->uvs = uvs;
    p->uvCount = uint32_t(n);
    a->paintInit = 1;
    // One past the block, as the assign methods count backwards from it. With 10 pairs before, the
    // block is 10 to 14 and paintUv is 15.
    a->paintUv = p->uvCount;
    // paint3dRefusal compares this with the current count to notice changed geometry.
    a->faceCount = p->faceCount;
    return 0;
}

void paint3dAssignQuadUvs(Polyhedron* p, int32_t face, PaintOrientation flags) {
    PaintAttribute* a = attrOf(p);
    PolyFace* f = p->faces[face];
    // paintUv is unsigned, so a value under 5 would wrap around when an offset is subtracted.
    if (!a || f->count != 4 || a->paintUv < 5) return;
    // Offsets below the block's end, corners 0 to 3.
    static const uint32_t kBack[2][2][4] = {{{1, 2, 3, 4}, {4, 1, 2, 3}}, {{2, 3, 4, 1}, {3, 4, 1, 2}}};
    const uint32_t* back = kBack[flags.u ? 1 : 0][flags.v ? 1 : 0];
    for (int c = 0; c < 4; ++c) f->corners[c].uv = a->paintUv - back[c];
}

void paint3dAssignTriUvs(Polyhedron* p, int32_t face, const int16_t order[3]) {
    PaintAttribute* a = attrOf(p);
    PolyFace* f = p->faces[face];
    if (!a || f->count != 3 || a->paintUv < 5) return;
    // In the sequence of order the corners get (1,0), (0,0) and (0.5,1), so the next call of
    // paint3dUvOrientation finds the same first corner.
    static const uint32_t kBack[3] = {3, 4, 5};
    for (int i = 0; i < 3; ++i) f->corners[order[i]].uv = a->paintUv - kBack[i];
}
