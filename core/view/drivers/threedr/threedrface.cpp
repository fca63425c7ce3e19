// The ThreeDR face emitters: colour, texture and lighting of a face's
// corners, near-plane clipping of faces that reach behind the eye, and the
// polygon and triangle entries they become. Faces of at most four corners
// take the simple emitter (no allocation); the general one triangulates.
#include "core/view/drivers/threedr/threedr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/vector.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/view/drivers/hardware/faceparts.h"
#include "core/view/drivers/hardware/light.h"

namespace {

// The index stays beside the finished vertex because clipping does not work from the projected
// position: clipPoint goes back to p->vertices through it.
struct Corner {
    uint32_t vertex;
    ThreeDRVertex v;
    bool behind;
};

// Everything one face needs while it is emitted. job() fills the inputs, the draw functions then
// set textured, preScaled and smooth, and prepare() reads the material into the rest. The pointers
// are borrowed, so a job must not outlive the draw call that made it.
struct FaceJob {
    ThreeDRDriver* t;
    Polyhedron* p;
    const PolyFace* face;
    MaterialNode* material;
    const float* projected;
    // The face normal. It is compared with vertex normals that normalMatrix has already turned, so
    // it has to be in that same turned space.
    const float* normal;
    const Mx34* normalMatrix;
    // Null for the textured-faces display. Those faces are drawn with behind = 0, so clipPoint,
    // the one reader, is not reached for them.
    const Mx34* eyeMatrix;
    bool textured;
    bool smooth;
    bool preScaled;  // textured-faces display: z already x 65536
    float surface[3];
    // Cosine limit between face and vertex normal: a vertex normal whose dot product with the face
    // normal falls below it is replaced by the face normal.
    float facet;
    uint16_t alpha;  // the material's opacity as a 16-bit fraction
    MatPlacement place;
    uint32_t texture;
    // The last corner lit when the position does not count: corners of one
    // face with its normal and colour take its colour.
    mutable bool memo;
    mutable float memoNormal[3];
    mutable uint16_t memoIn[3], memoOut[3];
};

// Per-vertex values of the polyhedron being drawn (see
// threeDRVertexCacheBegin). A lit colour is kept with the material it was lit
// for; only colours lit with the vertex's own normal are kept.
struct VertexCache {
    // Null means that the cache holds nothing usable, whatever the vectors still contain.
    const Polyhedron* p = nullptr;
    const Mx34* normalMatrix = nullptr;
    std::vector<float> world, normals;
    std::vector<const MaterialNode*> litFor;
    std::vector<uint8_t> litValid;
    std::vector<uint16_t> lit;
    bool positionFree = false;  // no light depends on the position
    // The surface values last read, and the material they are of (faces of
    // one material follow each other).
    const MaterialNode* surfaceOf = nullptr;
    float surface[3] = {};
    float facet = 1.0f;
    // The scene's lights for this draw, made at the first lit corner.
    DrvLightTable lights;
    bool lightsMade = false;
};
// One cache for the whole file, valid between threeDRVertexCacheBegin and threeDRVertexCacheEnd.
// It is matched by address alone, so the polyhedron's vertices, normals and placement and the
// normal matrix must not change between the two calls.
VertexCache gCache;

// Compares pointers, not contents. A null result is no error: the callers then transform and light
// the corner on their own.
const VertexCache* cacheFor(const Polyhedron* p, const Mx34* normalMatrix) {
    return gCache.p && gCache.p == p && gCache.normalMatrix == normalMatrix ? &gCache : nullptr;
}

// The draw's light table, made at its first lit corner (null when there is
// no room for it).
[[gnu::noinline]] const DrvLightTable* makeLights(const VertexCache* k, const EyeNode* eye) {
    auto* w = const_cast<VertexCache*>(k);
    try {
        drvLightTableBuild(&w->lights, eye);
    } catch (const std::bad_alloc&) {
        w->lights.lights.clear();
        return nullptr;
    }
    w->lightsMade = true;
    return &w->lights;
}

// Lights colour in place. The memo is keyed on normal and incoming colour only: the position is
// left out, which holds only while no light depends on it, and the surface values are left out
// because a job has a single material.
void light(const FaceJob& j, const VertexCache* k, uint16_t colour[3], const float n[3],
           const float world[3]) {
    const bool memo = k && k->positionFree;
    if (memo && j.memo && std::memcmp(j.memoNormal, n, sizeof j.memoNormal) == 0 &&
        std::memcmp(j.memoIn, colour, sizeof j.memoIn) == 0) {
        std::memcpy(colour, j.memoOut, sizeof j.memoOut);
        return;
    }
    // The key is saved before lighting because colour is overwritten with the result.
    if (memo) {
        std::memcpy(j.memoNormal, n, sizeof j.memoNormal);
        std::memcpy(j.memoIn, colour, sizeof j.memoIn);
    }
    const EyeNode* eye = j.t->base.view->eye;
    const DrvLightTable* lights = k ? (k->lightsMade ? &k->lights : makeLights(k, eye)) : nullptr;
    // The table belongs to the eye it was built for. If the view has another eye by now, the
    // corner is lit directly from that eye instead.
    if (lights && lights->eye == eye)
        drvLightVertexFrom(lights, colour, n, world, j.surface);
    else
        drvLightVertex(colour, eye, n, world, j.surface);
    if (memo) {
        std::memcpy(j.memoOut, colour, sizeof j.memoOut);
        j.memo = true;
    }
}

// Converting a float outside the int32 range is undefined, so such values saturate and NaN becomes
// 0. 2147483520 is the largest float below 2^31; from there on the result is INT32_MAX.
int32_t raw(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}

// Whether the face is drawn textured, after the texture lookup when the
// material asks for one.
bool chooseTexture(FaceJob& j, bool lookup, bool anyFrame) {
    MaterialNode* m = j.material;
    if (!m || !j.t->base.textured || drvTextureKind(m) != 4) return false;
    const uint32_t slot = threeDRTextureSlot(&j.t->base);
    // A face with this flag does not start a lookup itself: it stays untextured until the slot has
    // been filled by other means.
    if ((j.face->flags & kFaceFlag04) && m->viewTextures[slot] == 0) return false;
    float frame = 0;
    (void)matGetProp(m, kMatPropTexFrame, &frame, 0);
    // An empty slot leads to a lookup in either mode. For a filled slot the frame decides: frame 0
    // is looked up again with anyFrame set, but not without it.
    if (lookup && (m->viewTextures[slot] == 0 || (anyFrame ? frame >= 0 : frame > 0)))
        (void)threeDRLookupTexture(m, &j.t->base);
    // Read again after the lookup, which may have put a new handle in the slot. A handle of 0
    // makes the face untextured.
    j.texture = m->viewTextures[slot];
    return j.texture != 0;
}

// Must run after j.textured is settled, since only textured faces read the texture placement. The
// defaults are written first so that a face without a material still has defined values.
void prepare(FaceJob& j) {
    j.material = drvFaceMaterial(j.p, j.face);
    j.surface[0] = j.surface[1] = j.surface[2] = 0;
    j.facet = 1.0f;
    j.place = MatPlacement{0, 0, 1, 1, 0, 0};
    const uint32_t alpha = j.material ? j.material->alpha : 100;
    // Opacity is a percentage: 50 gives 50 x 655.35 = 32767.5, stored as 32767. A face without a
    // material counts as 100.
    j.alpha = uint16_t(std::min<uint32_t>(65535, uint32_t(alpha * 655.35)));
    if (j.material) {
        VertexCache* k = const_cast<VertexCache*>(cacheFor(j.p, j.normalMatrix));
        // Begin clears surfaceOf, so a material edited between two draws is read afresh in the
        // next one.
        if (k && k->surfaceOf == j.material) {
            std::memcpy(j.surface, k->surface, sizeof j.surface);
            j.facet = k->facet;
        } else {
            (void)matGetProp(j.material, kMatPropSurface, j.surface, 0);
            j.facet = matFacetCosine(j.material);
            if (k) {
                k->surfaceOf = j.material;
                std::memcpy(k->surface, j.surface, sizeof k->surface);
                k->facet = j.facet;
            }
        }
        if (j.textured) (void)matGetProp(j.material, kMatPropTexPlace, &j.place, 0);
    }
}

// True when the corner takes the vertex's own (turned) normal.
bool cornerNormal(const FaceJob& j, uint32_t vertex, float out[3]) {
    if (j.p->normals && vertex < j.p->normalCount) {
        if (const VertexCache* k = cacheFor(j.p, j.normalMatrix); k && !k->normals.empty())
            std::memcpy(out, k->normals.data() + 3 * size_t(vertex), 3 * sizeof(float));
        else
            mxRotateVec3f(j.p->normals + 3 * vertex, out, j.normalMatrix);
        if (out[0] * j.normal[0] + out[1] * j.normal[1] + out[2] * j.normal[2] >= j.facet)
            return true;
    }
    std::memcpy(out, j.normal, 3 * sizeof(float));
    return false;
}

// Lights one corner into c.v (colour and alpha); flat uses the face normal
// and the material colour.
void lightCorner(const FaceJob& j, const FaceCorner& fc, Corner& c, bool flat) {
    float n[3], world[3];
    bool own = false;
    if (flat)
        std::memcpy(n, j.normal, sizeof n);
    else
        own = cornerNormal(j, fc.vertex, n);
    VertexCache* k = const_cast<VertexCache*>(cacheFor(j.p, j.normalMatrix));
    if (k && k->world.empty()) k = nullptr;
    const MaterialNode* m = j.material;
    // The same vertex, normal and material light to the same colour.
    const bool keep = k && own && !j.textured && fc.alpha == 0;
    if (keep && k->litValid[fc.vertex] && k->litFor[fc.vertex] == m) {
        std::memcpy(c.v.rgba, k->lit.data() + 3 * size_t(fc.vertex), 3 * sizeof(uint16_t));
        // Opacity is not part of the kept colour; it comes from the current job each time.
        c.v.rgba[3] = j.alpha;
        return;
    }
    if (k)
        std::memcpy(world, k->world.data() + 3 * size_t(fc.vertex), sizeof world);
    else
        mxTransformPoint3f(j.p->vertices + 3 * fc.vertex, world, &j.p->head.xform);
    uint16_t colour[3];
    if (j.textured) {
        // A textured corner is lit as white and reduced to a grey that carries brightness alone.
        // Lit values of 60000, 30000 and 30000 give 120000 / 3 = 40000; the sum needs more than 16
        // bits.
        colour[0] = colour[1] = colour[2] = 255;
        light(j, k, colour, n, world);
        const uint16_t avg = uint16_t((uint32_t(colour[0]) + colour[1] + colour[2]) / 3);
        c.v.rgba[0] = c.v.rgba[1] = c.v.rgba[2] = avg;
        c.v.rgba[3] = 0xFFFF;
        return;
    }
    // A nonzero alpha marks a corner that has its own colour. It is used only with smooth shading,
    // and then drawn fully opaque whatever the material's opacity is.
    const bool ownColour = !flat && fc.alpha != 0;
    if (ownColour) {
        colour[0] = fc.red, colour[1] = fc.green, colour[2] = fc.blue;
    } else {
        colour[0] = m ? m->red : 255, colour[1] = m ? m->green : 255, colour[2] = m ? m->blue : 255;
    }
    light(j, k, colour, n, world);
    std::memcpy(c.v.rgba, colour, sizeof colour);
    if (keep) {
        k->litFor[fc.vertex] = m;
        k->litValid[fc.vertex] = 1;
        std::memcpy(k->lit.data() + 3 * size_t(fc.vertex), colour, sizeof colour);
    }
    c.v.rgba[3] = ownColour ? 0xFFFF : j.alpha;
}

// x and y arrive already scaled and are only converted to integers. z is scaled here unless the
// caller did it, and only an unscaled z can be compared with NearPlaneZ.
void cornerPosition(const FaceJob& j, const FaceCorner& fc, Corner& c) {
    const float* q = j.projected + 3 * fc.vertex;
    c.vertex = fc.vertex;
    c.v.x = raw(q[0]);
    c.v.y = raw(q[1]);
    c.v.z = j.preScaled ? raw(q[2]) : threeDRFixed(q[2]);
    c.behind = !j.preScaled && q[2] < NearPlaneZ;
    if (j.textured) {
        // A missing or out-of-range texture index counts as u = v = 0.
        const float* uv = (j.p->uvs && fc.uv < j.p->uvCount) ? j.p->uvs + 2 * fc.uv : nullptr;
        const double u = uv ? uv[0] : 0, v = uv ? uv[1] : 0;
        // With repeat 1 and offset 0, u = 0.25 becomes 1.25 and v = 0.25 becomes 99.75. The
        // fractions are 0.25 and 0.75, so v is flipped while u is only moved by a whole repeat.
        c.v.u = threeDRFixed(u * j.place.repeatU + (1.0 - j.place.offsetU));
        c.v.v = threeDRFixed((100.0 - v) * j.place.repeatV + j.place.offsetV);
    }
}

uint16_t format(const FaceJob& j) {
    return j.textured ? 6 : 2;
}

// The textured-faces display (pre-scaled z) writes its states itself,
// around all faces: its faces write none.
void before(FaceJob& j) {
    if (!j.preScaled) threeDRFaceStatesBegin(j.t, j.textured, j.texture, j.material);
}

void after(FaceJob& j) {
    if (!j.preScaled) threeDRFaceStatesEnd(j.t, j.textured, j.material);
}

// Room is reserved for exactly n vertices of the job's format, so the same format and count must
// be used for writing them.
void emit(FaceJob& j, uint16_t code, const ThreeDRVertex* v, uint16_t n) {
    uint8_t* out = threeDRBeginPrimitive(j.t, code, format(j), n);
    for (uint16_t i = 0; i < n; ++i) out = threeDRPutVertex(out, format(j), v[i]);
}

// The clip point of the edge from the corner in front to the one behind,
// with colour and texture coordinates taken along the edge.
ThreeDRVertex clipPoint(const FaceJob& j, const Corner& front, const Corner& behind) {
    float out[3], f = 0;
    threeDRClipNearPoint(&j.t->base, j.t->base.view->eye, j.eyeMatrix,
                         j.p->vertices + 3 * front.vertex, j.p->vertices + 3 * behind.vertex, out,
                         &f);
    ThreeDRVertex v = front.v;
    v.x = raw(out[0]);
    v.y = raw(out[1]);
    v.z = threeDRFixed(out[2]);
    for (int k = 0; k < 3; ++k)
        v.rgba[k] = uint16_t(float(front.v.rgba[k]) +
                             f * (float(behind.v.rgba[k]) - float(front.v.rgba[k])));
    v.u = raw(float(front.v.u) + f * float(behind.v.u - front.v.u));
    v.v = raw(float(front.v.v) + f * float(behind.v.v - front.v.v));
    return v;
}

// A triangle whose corners may lie behind the near plane: code 7 with two
// corners behind, code 9 of four vertices with one. flat: only the first
// vertex carries colour and alpha, those of corner 0.
void emitClippedTriangle(FaceJob& j, const Corner* c, bool flat) {
    const int32_t behind = int32_t(c[0].behind) + c[1].behind + c[2].behind;
    ThreeDRVertex out[4];
    uint16_t n = 0;
    if (behind == 3) return;
    if (behind == 0) {
        for (int i = 0; i < 3; ++i) out[n++] = c[i].v;
    } else if (behind == 2) {
        // Each hidden corner slides along an edge to the visible one, so the corner order
        // survives. With only corner 0 in front, corner 1 finds it as prev and corner 2 as next.
        for (int i = 0; i < 3; ++i) {
            if (!c[i].behind) {
                out[n++] = c[i].v;
                continue;
            }
            const int next = (i + 1) % 3, prev = (i + 2) % 3;
            const Corner& front = !c[next].behind ? c[next] : c[prev];
            out[n] = clipPoint(j, front, c[i]);
            out[n++].rgba[3] = c[i].v.rgba[3];
        }
    } else {
        // The hidden corner is replaced by two points, first on the edge from the previous corner,
        // then on the edge to the next. With corner 1 hidden the output is 0, the point on 0-1,
        // the point on 1-2, then 2, which keeps the winding.
        for (int i = 0; i < 3; ++i) {
            if (!c[i].behind) {
                out[n++] = c[i].v;
                continue;
            }
            const int next = (i + 1) % 3, prev = (i + 2) % 3;
            out[n] = clipPoint(j, c[prev], c[i]);
            out[n++].rgba[3] = c[i].v.rgba[3];
            out[n] = clipPoint(j, c[next], c[i]);
            out[n++].rgba[3] = c[next].v.rgba[3];
        }
    }
    // In flat mode only corner 0 was lit, and a clip point may have blended its colour with zeros.
    // Its full colour is therefore put on the first vertex again, even when that vertex is a clip
    // point.
    if (flat) {
        for (uint16_t i = 0; i < n; ++i)
            if (i == 0) {
                std::memcpy(out[0].rgba, c[0].v.rgba, sizeof out[0].rgba);
            } else {
                std::memset(out[i].rgba, 0, sizeof out[i].rgba);
            }
    }
    emit(j, n == 4 ? 9 : 7, out, n);
}

int32_t simple(FaceJob& j, int32_t behind) {
    prepare(j);
    const int32_t n = std::min<int32_t>(j.face->count, 4);
    Corner c[4] = {};
    const bool flat = !j.smooth;
    for (int32_t i = 0; i < n; ++i) {
        cornerPosition(j, j.face->corners[i], c[i]);
        // With flat shading the remaining corners keep the zero colour they were initialised with.
        if (!flat || i == 0) lightCorner(j, j.face->corners[i], c[i], flat);
    }
    before(j);
    if (behind == 0 || n != 3) {
        ThreeDRVertex v[4];
        // An unclipped face goes out whole as one entry of code 9, whether it has three corners or
        // four.
        for (int32_t i = 0; i < n; ++i) v[i] = c[i].v;
        emit(j, 9, v, uint16_t(n));
    } else {
        emitClippedTriangle(j, c, flat);
    }
    after(j);
    return 0;
}

// Each corner is lit once into a table, and the triangles then refer to it by index. Returns 0, or
// -2 when memory runs out, in which case nothing has been emitted.
int32_t general(FaceJob& j, int32_t behind) {
    prepare(j);
    const PolyFace* f = j.face;
    const int32_t total = drvFaceCornerTotal(f);
    // A polygon with holes splits into corners + 2 x holes - 2 triangles. A square with a square
    // hole has 8 corners and gives 8 + 2 - 2 = 8.
    const int32_t room = total - 2 + 2 * f->holeCount;
    if (room <= 0) return 0;
    auto* corners = static_cast<Corner*>(memAlloc(sizeof(Corner) * size_t(total)));
    auto* tris =
        corners ? static_cast<int32_t*>(memAlloc(sizeof(int32_t) * 3 * size_t(room))) : nullptr;
    if (!tris) {
        memFree(corners);
        return -2;
    }
    int32_t k = 0;
    // k runs on across the calls. The outer corners must come first and the holes after them in
    // order, because the triangle indices refer to that numbering.
    auto gather = [&](const FaceCorner* list, int32_t count) {
        for (int32_t i = 0; i < count; ++i, ++k) {
            corners[k] = Corner{};
            cornerPosition(j, list[i], corners[k]);
            lightCorner(j, list[i], corners[k], false);
        }
    };
    gather(f->corners, f->count);
    for (int h = 0; h < f->holeCount; ++h) gather(f->holes[h]->corners, f->holes[h]->count);
    const int32_t count = faceTriangulate(f, j.p->vertices, tris, 3 * room);
    before(j);
    for (int32_t i = 0; i < count; ++i) {
        Corner c[3];
        bool ok = true;
        for (int e = 0; e < 3; ++e) {
            const int32_t n = tris[3 * i + e];
            // One bad index drops its triangle only; the rest of the face is still drawn.
            if (n < 0 || n >= total) ok = false;
            if (ok) c[e] = corners[n];
        }
        if (!ok) continue;
        if (behind == 0) {
            const ThreeDRVertex v[3] = {c[0].v, c[1].v, c[2].v};
            emit(j, 7, v, 3);
        } else {
            emitClippedTriangle(j, c, false);
        }
    }
    after(j);
    memFree(tris);
    memFree(corners);
    return 0;
}

FaceJob job(int32_t face, Polyhedron* p, const float* projected, const float* normal,
            const Mx34* normalMatrix, DriverInstance* d, const Mx34* eyeMatrix) {
    FaceJob j{};
    j.t = threeDR(d);
    j.p = p;
    j.face = p->faces[face];
    j.projected = projected;
    j.normal = normal;
    j.normalMatrix = normalMatrix;
    j.eyeMatrix = eyeMatrix;
    j.smooth = d->smoothShading != 0;
    // Set here already because chooseTexture runs before prepare.
    j.material = drvFaceMaterial(p, j.face);
    return j;
}
}  // namespace

// Transforms all vertices and normals once, so that faces sharing a vertex need not repeat it.
// Returns the placed positions, or null when there is nothing to cache or no memory; faces can
// still be drawn then, only with more work per corner.
const float* threeDRVertexCacheBegin(const Polyhedron* p, const Mx34* normalMatrix) {
    // Invalidated before anything else, so that an early return cannot leave the previous
    // polyhedron's cache in force.
    gCache.p = nullptr;
    if (!p || !p->vertices || !normalMatrix) return nullptr;
    const size_t n = p->vertexCount;
    try {
        gCache.world.resize(3 * n);
        gCache.normals.resize(p->normals ? 3 * size_t(p->normalCount) : 0);
        gCache.litFor.resize(n);
        // The flags must all go back to 0, since colours from the previous draw may belong to
        // other lights. litFor and lit need no clearing: they are read only where the flag is set.
        gCache.litValid.assign(n, 0);
        gCache.lit.resize(3 * n);
    } catch (const std::bad_alloc&) {
        gCache = VertexCache{};
        return nullptr;
    }
    // The transforms inline, on copies of the matrices, so that the loops
    // keep them in registers.
    const Mx34 place = p->head.xform;
    for (size_t i = 0; i < n; ++i)
        mxApplyPoint3f(p->vertices + 3 * i, gCache.world.data() + 3 * i, &place);
    const Mx34 turn = *normalMatrix;
    for (size_t i = 0; p->normals && i < p->normalCount; ++i)
        mxRotateVec3f(p->normals + 3 * i, gCache.normals.data() + 3 * i, &turn);
    gCache.positionFree = !drvLightsUsePosition();
    gCache.lightsMade = false;
    gCache.surfaceOf = nullptr;
    // Set last, when the contents are complete.
    gCache.p = p;
    gCache.normalMatrix = normalMatrix;
    return gCache.world.data();
}

// Only the match is cleared. The vectors keep their memory for the next draw.
void threeDRVertexCacheEnd() {
    gCache.p = nullptr;
    gCache.normalMatrix = nullptr;
}

int32_t threeDRDrawFaceSimple(int32_t face, Polyhedron* p, const float* projected,
                              const float* normal, const Mx34* normalMatrix, DriverInstance* d,
                              const Mx34* eyeMatrix, int32_t behind) {
    FaceJob j = job(face, p, projected, normal, normalMatrix, d, eyeMatrix);
    j.textured = chooseTexture(j, true, true);
    return simple(j, behind);
}

int32_t threeDRDrawFaceGeneral(int32_t face, Polyhedron* p, const float* projected,
                               const float* normal, const Mx34* normalMatrix, DriverInstance* d,
                               const Mx34* eyeMatrix, int32_t behind) {
    FaceJob j = job(face, p, projected, normal, normalMatrix, d, eyeMatrix);
    j.textured = chooseTexture(j, true, true);
    j.smooth = true;
    return general(j, behind);
}

int32_t threeDRDrawTexturedFaceSimple(int32_t face, Polyhedron* p, const float* projected,
                                      const float* normal, const Mx34* normalMatrix,
                                      DriverInstance* d) {
    FaceJob j = job(face, p, projected, normal, normalMatrix, d, nullptr);
    j.preScaled = true;
    j.textured = true;
    return simple(j, 0);
}

// The lookup serves to fill the material's slot. The handle is not copied into the job, because
// faces with pre-scaled z write no texture state.
int32_t threeDRDrawTexturedFaceGeneral(int32_t face, Polyhedron* p, const float* projected,
                                       const float* normal, const Mx34* normalMatrix,
                                       DriverInstance* d) {
    FaceJob j = job(face, p, projected, normal, normalMatrix, d, nullptr);
    j.preScaled = true;
    j.textured = true;
    if (j.material) {
        float frame = 0;
        (void)matGetProp(j.material, kMatPropTexFrame, &frame, 0);
        if (j.material->viewTextures[threeDRTextureSlot(&j.t->base)] == 0 || frame >= 0)
            (void)threeDRLookupTexture(j.material, d);
    }
    j.smooth = true;
    return general(j, 0);
}

// Takes both ends to eye space, cuts the edge at z = NearPlaneZ and projects the cut point.
// fraction is measured from the end in front, or from a when both ends are: 3 units along an edge
// of 12 gives 0.25.
void threeDRClipNearPoint(DriverInstance* d, EyeNode* eye, const Mx34* eyeMatrix, const float* a,
                          const float* b, float out[3], float* fraction) {
    float A[3], B[3];
    mxTransformPoint3f(a, A, eyeMatrix);
    mxTransformPoint3f(b, B, eyeMatrix);
    const float dx = A[0] - B[0], dy = A[1] - B[1], dz = A[2] - B[2];
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The small addend keeps an edge parallel to the near plane from dividing by zero.
    const float t = (NearPlaneZ - A[2]) / (B[2] - A[2] + 1e-7f);
    const float C[3] = {A[0] + t * (B[0] - A[0]), A[1] + t * (B[1] - A[1]), NearPlaneZ};
    const float* P = A[2] >= NearPlaneZ ? A : B;
    const float px = P[0] - C[0], py = P[1] - C[1], pz = P[2] - C[2];
    *fraction = std::sqrt(px * px + py * py + pz * pz) / (len + 1e-7f);
    const float sx = d->halfWidth * eye->scaleX * 65536.0f;
    const float sy = d->halfHeight * eye->scaleY * 65536.0f;
    const float ox = d->centreX * 65536.0f, oy = d->centreY * 65536.0f;
    // Clip points share one depth, so a constant factor for each kind of projection replaces the
    // division by z.
    const float k = (eye->eyeFlags & kEyeParallel) ? 1.0f : 200.0f;
    // 32767 x 65536, the largest whole pixel position that fits a signed 16.16 number.
    constexpr float kLimit = 2147418112.0f;
    out[0] = std::clamp(C[0] * k * sx + ox, -kLimit, kLimit);
    out[1] = std::clamp(C[1] * k * sy + oy, -kLimit, kLimit);
    // Left unscaled, unlike x and y; clipPoint converts it.
    out[2] = NearPlaneZ;
}

// Texturing takes precedence over translucency, and an opaque untextured face writes no state.
// threeDRFaceStatesEnd tests the same conditions, so both calls need the same flag and material.
void threeDRFaceStatesBegin(ThreeDRDriver* t, bool textured, uint32_t texture,
                            const MaterialNode* m) {
    if (textured) {
        threeDRState(t, 1, 6);
        threeDRState(t, 55, texture);
        threeDRState(t, 8, 2);
    } else if (m && m->alpha < 100) {
        threeDRState(t, 1, 0x400);
        threeDRState(t, 5, 4);
        threeDRState(t, 6, 5);
    }
}

void threeDRFaceStatesEnd(ThreeDRDriver* t, bool textured, const MaterialNode* m) {
    if (textured)
        threeDRState(t, 2, 2);
    else if (m && m->alpha < 100)
        threeDRState(t, 2, 0x400);
}

// Draws the outline of the square around a pixel: for (10, 20) it runs through x 9 to 11 and y 19
// to 21. The dirty rectangle grows by the same one pixel on each side.
void threeDRDrawPointSquare(DriverInstance* d, int32_t x, int32_t y, int32_t z) {
    IRect& r = d->dirtyRect;
    r.x0 = int16_t(std::min<int32_t>(r.x0, x - 1));
    r.y0 = int16_t(std::min<int32_t>(r.y0, y - 1));
    r.x1 = int16_t(std::max<int32_t>(r.x1, x + 1));
    r.y1 = int16_t(std::max<int32_t>(r.y1, y + 1));
    ThreeDRDriver* t = threeDR(d);
    ThreeDRVertex v{};
    threeDRPenColour(t, v.rgba);
    v.z = z;
    // The first corner is repeated at the end to close the outline.
    const int32_t pts[5][2] = {
        {x - 1, y - 1}, {x + 1, y - 1}, {x + 1, y + 1}, {x - 1, y + 1}, {x - 1, y - 1}};
    uint8_t* out = threeDRBeginPrimitive(t, 5, 2, 5);
    for (const auto& p : pts) {
        // Shifted as unsigned so that negative coordinates are well defined: -1 becomes -65536.
        v.x = int32_t(uint32_t(p[0]) << 16);
        v.y = int32_t(uint32_t(p[1]) << 16);
        out = threeDRPutVertex(out, 2, v);
    }
}
