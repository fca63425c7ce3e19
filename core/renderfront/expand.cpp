// Primitive expansion (see expand.h). Per object the world positions, face
// normals and solid-texture coordinates are computed once and freed after
// the object. A face gives one polygon per loop (its holes follow it,
// marked reversed so the scan renderer cuts them out), or, in ray-traced
// renders, triangles when it has holes or five corners or more.
#include "core/renderfront/expand.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/render/camera.h"
#include "core/render/context.h"
#include "core/base/matrix.h"
#include "core/render/geom/vertex.h"
#include "core/render/prims/prim_data.h"
#include "core/renderfront/imgsession.h"
#include "core/renderfront/render.h"
#include "core/renderfront/walkctx.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {
constexpr uint16_t kClassMaterialRect = 33;
// Bits of the record layout. A vertex record holds position and normal first, then the optional
// parts in the order of these bits: two texture floats, three solid floats, four colour floats.
// layoutOf adds up the stride and vertexRecord writes the parts, so both must keep the same order.
constexpr uint16_t kLayoutUv = 2;
constexpr uint16_t kLayoutSolid = 4;
constexpr uint16_t kLayoutColour = 32;
constexpr uint32_t kLoopHole = 1;

// What one polyhedron's expansion shares between its faces.
struct Expansion {
    RenderWalkContext* c;
    vlr::Renderer* r;
    vlr::RenderContext* lib;
    // Null when the polygons go straight to the renderer instead of into a cluster's container.
    vlr::Primitive* container;
    Polyhedron* p;
    // The root node of the polyhedron. emit tags every polygon with it, so the polygons in a
    // cluster still tell which object they came from.
    void* root;
    const float* world;
    const float* normals;  // null: computed per face
    const float* solid;    // null: zeros
    bool solidFlag;        // a material rectangle's material has a solid texture
    bool hasRects;
    // Slot of this object's material 0 in the list renderSurfaceDescs wrote; each material takes
    // two slots from there.
    uint32_t firstSlot;
    bool selMask;
    // The faces round each vertex (faces of vertex v: ringFaces[ringStart[v]
    // .. ringStart[v + 1]]), when some material smooths; else null.
    const uint32_t* ringStart;
    // Face indices without repeats within one vertex. smoothNormal looks them up in normals
    // without a test, so the rings may be set only when normals is set as well.
    const int32_t* ringFaces;
};

const float* at(const float* v, uint32_t i) {
    return v + 3 * static_cast<size_t>(i);
}

// (b - a) x (c - a) of the normal corners taken second, third, first.
void rawNormal(const float* world, const PolyFace* f, float n[3]) {
    // Reads corners through normalCorners unchecked, so the face must have passed usable. The
    // result is not of unit length; degenerate corners give the zero vector.
    const float* a = at(world, f->corners[f->normalCorners[1]].vertex);
    const float* b = at(world, f->corners[f->normalCorners[2]].vertex);
    const float* c = at(world, f->corners[f->normalCorners[0]].vertex);
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    n[0] = u[1] * w[2] - u[2] * w[1];
    n[1] = u[2] * w[0] - u[0] * w[2];
    n[2] = u[0] * w[1] - u[1] * w[0];
}

void normalise(float n[3]) {
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A zero vector stays zero instead of becoming NaN, so a degenerate face adds nothing to a
    // smoothed sum.
    if (len > 0)
        for (int k = 0; k < 3; ++k) n[k] /= len;
}

float dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A face the expansion can read: three corners or more, every vertex and
// normal corner inside the object.
bool usable(const Polyhedron* p, const PolyFace* f) {
    if (!f || f->count < 3) return false;
    // normalCorners index the outer loop only, hence the comparison with its count and not with
    // the corners of the holes.
    for (int k = 0; k < 3; ++k)
        if (f->normalCorners[k] >= f->count) return false;
    for (int16_t i = 0; i < f->count; ++i)
        if (f->corners[i].vertex >= p->vertexCount) return false;
    for (uint8_t h = 0; h < f->holeCount; ++h)
        for (int16_t i = 0; i < f->holes[h]->count; ++i)
            if (f->holes[h]->corners[i].vertex >= p->vertexCount) return false;
    return true;
}

void faceNormalOf(const Expansion& e, int32_t face, float n[3]) {
    // The table exists in the normal render only. The shadow and mask passes leave it null, and
    // each normal is then worked out here on demand, neighbours included.
    if (e.normals) {
        std::memcpy(n, at(e.normals, static_cast<uint32_t>(face)), 3 * sizeof(float));
        return;
    }
    const PolyFace* f = e.p->faces[face];
    // A neighbour reached through smoothNormal's walk has not been tested by the caller, so the
    // test is repeated before its corners are read.
    if (!usable(e.p, f)) {
        n[0] = n[1] = n[2] = 0;
        return;
    }
    rawNormal(e.world, f, n);
    normalise(n);
}

// A non-zero alpha marks a corner that carries its own colour. One such corner, in the outer loop
// or in a hole, gives the whole face colour records and its material's first slot.
bool faceHasColours(const PolyFace* f) {
    for (int16_t i = 0; i < f->count; ++i)
        if (f->corners[i].alpha) return true;
    for (uint8_t h = 0; h < f->holeCount; ++h)
        for (int16_t i = 0; i < f->holes[h]->count; ++i)
            if (f->holes[h]->corners[i].alpha) return true;
    return false;
}

// The smoothed normal at one corner: the face's own normal plus those of the
// faces round the vertex that lie within the material's smoothing angle.
void smoothNormal(const Expansion& e, int32_t face, const float* own, const FaceCorner& k,
                  float threshold, float out[3]) {
    std::memcpy(out, own, 3 * sizeof(float));
    // The threshold is a cosine, and no two unit normals exceed 1, so a material at 1 or above is
    // flat and the neighbours need not be visited.
    if (threshold >= 1.0f) return;
    if (e.ringStart) {
        // The same faces as the walk below, from the table of the vertex.
        for (uint32_t i = e.ringStart[k.vertex]; i < e.ringStart[k.vertex + 1]; ++i) {
            const int32_t g = e.ringFaces[i];
            if (g == face) continue;
            const float* n = at(e.normals, static_cast<uint32_t>(g));
            // Compared with the face's own normal, not the running sum, so the order of the
            // neighbours does not decide who is let in. With a threshold of 0.5, a face turned by
            // 45 degrees (0.707) is added and one turned by 90 degrees (0) is not.
            if (dot(n, own) > threshold)
                for (int j = 0; j < 3; ++j) out[j] += n[j];
        }
        normalise(out);
        return;
    }
    const FaceCorner* corner = &k;
    // Goes from face to face round the vertex by the corners' nextFace links. It ends back at the
    // starting face or at an index that is no face, and the step limit of faceCount stops links
    // that form a loop without the starting face.
    for (int32_t steps = 0; steps < e.p->faceCount; ++steps) {
        const uint32_t g = corner->nextFace;
        if (g == static_cast<uint32_t>(face) || g >= static_cast<uint32_t>(e.p->faceCount)) break;
        float n[3];
        faceNormalOf(e, static_cast<int32_t>(g), n);
        if (dot(n, own) > threshold)
            for (int j = 0; j < 3; ++j) out[j] += n[j];
        // The next link has to come from this vertex's corner in the neighbour, since each corner
        // leads on round its own vertex.
        corner = primFindCorner(e.p->faces[g], k.vertex);
        if (!corner) break;
    }
    normalise(out);
}

struct Layout {
    uint16_t flags;
    // Floats per vertex record, not bytes: 6 with position and normal alone, 15 with every
    // optional part.
    int16_t stride;
    uint16_t slot;
    const MaterialNode* mat;
    // Cosine of the smoothing angle, as smoothNormal takes it; 1 means flat.
    float threshold;
};

Layout layoutOf(const Expansion& e, const PolyFace* f) {
    const FaceMaterialTable& t = e.p->materials;
    const MaterialNode* m = f->material < t.count
                                ? static_cast<MaterialNode*>(t.entries[f->material].material)
                                : nullptr;
    const bool colours = faceHasColours(f);
    // Any material rectangle on the object forces texture coordinates on all its faces, even where
    // the face's own material has no image. A procedural material needs solid coordinates in place
    // of its image's, but a bump image still asks for texture coordinates.
    const bool uv =
        !e.selMask && ((m && m->texFile && !m->procKind) || (m && m->bumpFile) || e.hasRects);
    const bool solid = !e.selMask && ((m && m->procKind) || e.solidFlag);
    const bool colour = !e.selMask && colours;
    Layout l;
    l.flags = static_cast<uint16_t>(vlr::kHasNormal | (uv ? kLayoutUv : 0) |
                                    (solid ? kLayoutSolid : 0) | (colour ? kLayoutColour : 0));
    l.stride = static_cast<int16_t>(6 + (uv ? 2 : 0) + (solid ? 3 : 0) + (colour ? 4 : 0));
    // Matches the order in which objectSurfaces writes slots: for each material first the one for
    // coloured corners, then the plain one. With firstSlot 4, material 3 and no coloured corner
    // this gives 4 + 6 + 1 = 11. The selection mask drops the colour floats but keeps this choice
    // of slot.
    l.slot = static_cast<uint16_t>(e.firstSlot + 2u * f->material + (colours ? 0 : 1));
    l.mat = m;
    l.threshold = m ? matFacetCosine(m) : 1.0f;
    return l;
}

// One vertex record of the layout at out.
void vertexRecord(const Expansion& e, int32_t face, const float* faceN, const Layout& l,
                  const FaceCorner& k, float* out) {
    const float* w = at(e.world, k.vertex);
    // The renderer's axes have y and z exchanged against the modeller's.
    out[0] = w[0];
    out[1] = w[2];
    out[2] = w[1];
    float n[3];
    smoothNormal(e, face, faceN, k, l.threshold, n);
    // Exchanging two axes is a reflection and flips a cross product, so the normal is exchanged
    // and negated to stay in step with the corner order. Edges x and y give the normal (0,0,1);
    // with the axes exchanged the edges are x and z, whose product is (0,-1,0), just what is
    // written here.
    out[3] = -n[0];
    out[4] = -n[2];
    out[5] = -n[1];
    float* o = out + 6;
    if (l.flags & kLayoutUv) {
        // A missing or out-of-range texture index writes zeros rather than skipping the floats,
        // because the parts after it are found by position.
        const bool ok = e.p->uvs && k.uv < e.p->uvCount;
        o[0] = ok ? e.p->uvs[2 * static_cast<size_t>(k.uv)] : 0;
        o[1] = ok ? e.p->uvs[2 * static_cast<size_t>(k.uv) + 1] : 0;
        o += 2;
    }
    if (l.flags & kLayoutSolid) {
        for (int j = 0; j < 3; ++j) o[j] = e.solid ? at(e.solid, k.vertex)[j] : 0;
        o += 3;
    }
    if (l.flags & kLayoutColour) {
        // Corners without a colour of their own still need four floats once any corner of the face
        // has one. They take the material's colour and its alpha as a percentage, so 50 becomes
        // 0.5; without a material they are opaque black.
        if (k.alpha) {
            o[0] = k.red / 255.0f;
            o[1] = k.green / 255.0f;
            o[2] = k.blue / 255.0f;
            o[3] = 1.0f;
        } else {
            uint8_t c[4] = {0, 0, 0, 100};
            if (l.mat) matGetColor(l.mat, c);
            o[0] = c[0] / 255.0f;
            o[1] = c[1] / 255.0f;
            o[2] = c[2] / 255.0f;
            o[3] = (l.mat ? l.mat->alpha : 100) * 0.01f;
        }
    }
}

// A polygon primitive of n records (filled by fill) handed on: 0 or -2.
template <class Fill>
int32_t emit(const Expansion& e, int16_t n, const Layout& l, uint32_t loop, bool hole, Fill fill) {
    vlr::PolygonDesc desc = {n, l.stride};
    void* data = nullptr;
    // The data block is this function's to free until primCreate succeeds; only the failure branch
    // below frees it directly.
    if (vlr::primNewData(e.lib, vlr::kPrimPolygon, &desc, &data) != 0) return -2;
    auto* pd = static_cast<vlr::PolygonData*>(data);
    pd->layout = l.flags;
    pd->attribute = l.slot;
    pd->flags = loop;
    fill(pd->vertices);
    vlr::Primitive* prim = nullptr;
    if (vlr::primCreate(e.lib, &prim, pd, vlr::kPrimPolygon) != 0) {
        (void)vlr::primFreeData(e.lib, vlr::kPrimPolygon, pd);
        return -2;
    }
    // The reversed flag comes from hole and not from the loop word: triangles carry the same word
    // as holes but must not be cut out.
    prim->flags |= vlr::kPrimMadeByLibrary | (hole ? vlr::kPrimReversed : 0);
    prim->ownerTag = reinterpret_cast<vlr::AppWord>(e.root);
    // The reference taken here keeps the primitive alive across the hand-over and is given back
    // whether or not the add succeeded.
    vlr::libHold(&prim->obj);
    const vlr::RenderStatus rc = e.container
                                     ? e.container->primClass->addChild(e.container, prim, nullptr)
                                     : vlr::rendererAddPrimitive(e.r, prim, nullptr);
    (void)vlr::libRelease(&prim->obj);
    return rc == 0 ? 0 : -2;
}

// The face must have passed usable. Holes share the outer loop's normal, layout and slot. After a
// failure the loops already handed on stay with the renderer; the caller stops the expansion.
int32_t primFacePolygons(const Expansion& e, int32_t face) {
    const PolyFace* f = e.p->faces[face];
    const Layout l = layoutOf(e, f);
    float n[3];
    faceNormalOf(e, face, n);
    auto loop = [&](const FaceCorner* corners, int16_t count, uint32_t word) {
        return emit(e, count, l, word, word == kLoopHole, [&](float* v) {
            for (int16_t i = 0; i < count; ++i)
                vertexRecord(e, face, n, l, corners[i], v + i * l.stride);
        });
    };
    // The outer loop goes first, since the holes that follow are cut out of it.
    if (int32_t rc = loop(f->corners, f->count, 0); rc < 0) return rc;
    for (uint8_t h = 0; h < f->holeCount; ++h)
        if (int32_t rc = loop(f->holes[h]->corners, f->holes[h]->count, kLoopHole); rc < 0)
            return rc;
    return 0;
}

// Needs a usable face, as primFacePolygons does. Each corner's record is built once and copied
// into every triangle that uses it, so smoothing is not repeated per triangle.
int32_t primTessellatedFace(const Expansion& e, int32_t face) {
    const PolyFace* f = e.p->faces[face];
    const Layout l = layoutOf(e, f);
    float n[3];
    faceNormalOf(e, face, n);
    int32_t corners = f->count;
    for (uint8_t h = 0; h < f->holeCount; ++h) corners += f->holes[h]->count;
    const int32_t triangles = faceTriangleCount(f);
    auto* records = static_cast<float*>(
        memAlloc(static_cast<size_t>(corners) * static_cast<size_t>(l.stride) * sizeof(float)));
    auto* index = static_cast<int32_t*>(
        memAlloc(static_cast<size_t>(triangles > 0 ? triangles : 1) * 3 * sizeof(int32_t)));
    int32_t rc = (records && index) ? 0 : -2;
    if (rc == 0) {
        // Records lie in the order of the corners: outer loop, then each hole in turn. The
        // triangle indices are read against this order; in a square with a square hole, index 5 is
        // the hole's second corner.
        int32_t at = 0;
        for (int16_t i = 0; i < f->count; ++i, ++at)
            vertexRecord(e, face, n, l, f->corners[i], records + at * l.stride);
        for (uint8_t h = 0; h < f->holeCount; ++h)
            for (int16_t i = 0; i < f->holes[h]->count; ++i, ++at)
                vertexRecord(e, face, n, l, f->holes[h]->corners[i], records + at * l.stride);
        // Triangulates the object's own vertices, not the world ones; only the indices are used,
        // and they pick from the world-space records above.
        const int32_t made = faceTriangulate(f, e.p->vertices, index, 3 * triangles);
        for (int32_t t = 0; t < made && rc == 0; ++t) {
            rc = emit(e, 3, l, kLoopHole, false, [&](float* v) {
                for (int j = 0; j < 3; ++j) {
                    const int32_t k = index[3 * t + j];
                    if (k >= 0 && k < corners)
                        std::memcpy(v + j * l.stride, records + k * l.stride,
                                    static_cast<size_t>(l.stride) * sizeof(float));
                }
            });
        }
    }
    memFree(records);
    memFree(index);
    return rc;
}

// The flag any is set by a rectangle even if it has no material, while the result needs one whose
// material is procedural.
bool rectsUseSolid(Polyhedron* p, bool* any) {
    bool solid = false;
    *any = false;
    for (void* r = nodeFindChild(p, kClassMaterialRect); r;
         r = nodeNextOfClass(r, kClassMaterialRect)) {
        *any = true;
        auto* m = static_cast<MaterialNode*>(nodeFindChild(r, kClassMaterial));
        if (m && m->procKind) solid = true;
    }
    return solid;
}

// The faces using each vertex, each face once per vertex (the table of
// Expansion::ringStart), when a material of the object smooths: true, or
// false when none does or memory ran out (the walk round the corners then
// finds the same faces).
bool buildRings(const Polyhedron* p, uint32_t** start, int32_t** faces) {
    *start = nullptr;
    *faces = nullptr;
    // Without a smoothing material smoothNormal returns before it looks at neighbours, so a table
    // would be wasted.
    bool smooths = false;
    for (int16_t m = 0; m < p->materials.count && !smooths; ++m) {
        const auto* mat = static_cast<const MaterialNode*>(p->materials.entries[m].material);
        smooths = mat && matFacetCosine(mat) < 1.0f;
    }
    if (!smooths) return false;
    const uint32_t V = p->vertexCount;
    // One entry more than there are vertices, so that the last vertex also has an end.
    auto* count =
        static_cast<uint32_t*>(memCalloc((static_cast<size_t>(V) + 1) * sizeof(uint32_t)));
    if (!count) return false;
    auto forCorners = [p](auto fn) {
        for (int32_t f = 0; f < p->faceCount; ++f) {
            const PolyFace* face = p->faces[f];
            // Both passes go through this one filter and so meet the same corners, which keeps the
            // filling within the counted total. It also keeps every vertex index inside last and
            // count.
            if (!usable(p, face)) continue;
            for (int16_t i = 0; i < face->count; ++i) fn(f, face->corners[i].vertex);
            for (uint8_t h = 0; h < face->holeCount; ++h)
                for (int16_t i = 0; i < face->holes[h]->count; ++i)
                    fn(f, face->holes[h]->corners[i].vertex);
        }
    };
    // Counting pass, then filling; a face meets a vertex it already holds as
    // the last entry of that vertex.
    std::vector<int32_t> last(V, -1);
    size_t total = 0;
    forCorners([&](int32_t f, uint32_t v) {
        if (last[v] == f) return;
        last[v] = f;
        // Counted one place up, so that the running sum below turns counts into starts in place.
        // Vertices with 2, 0 and 3 faces give {0,2,0,3} and then {0,2,2,5}; the second vertex has
        // the empty range 2 to 2.
        ++count[v + 1];
        ++total;
    });
    for (uint32_t v = 0; v < V; ++v) count[v + 1] += count[v];
    auto* list = static_cast<int32_t*>(memAlloc((total ? total : 1) * sizeof(int32_t)));
    if (!list) {
        memFree(count);
        return false;
    }
    // A separate write position per vertex, since count must keep the starts for the caller.
    std::vector<uint32_t> fill(count, count + V);
    std::fill(last.begin(), last.end(), -1);
    forCorners([&](int32_t f, uint32_t v) {
        if (last[v] == f) return;
        last[v] = f;
        list[fill[v]++] = f;
    });
    *start = count;
    *faces = list;
    // Both arrays now belong to the caller, who frees them; on false both pointers are null.
    return true;
}

// The eye point of the render in the modeller's axes: the camera's (a cube
// face is seen from the cube's centre, a lens sample from its shifted eye).
bool eyePoint(const RenderWalkContext* c, float out[3]) {
    // False turns culling off in the caller, so every usable face is then kept.
    if (!c->camera || c->cameraScale == 0) return false;
    const float* e = c->camera->eye;
    // Undoes the camera scale and the exchange of y and z. With scale 10 the eye (10,30,20)
    // becomes (1,2,3), comparable with the world vertices.
    out[0] = e[0] / c->cameraScale;
    out[1] = e[2] / c->cameraScale;
    out[2] = e[1] / c->cameraScale;
    return true;
}
}  // namespace

// Returns the first match, outer loop before holes, or null when the face does not use the vertex.
const FaceCorner* primFindCorner(const PolyFace* f, uint32_t vertex) {
    for (int16_t i = 0; i < f->count; ++i)
        if (f->corners[i].vertex == vertex) return &f->corners[i];
    for (uint8_t h = 0; h < f->holeCount; ++h)
        for (int16_t i = 0; i < f->holes[h]->count; ++i)
            if (f->holes[h]->corners[i].vertex == vertex) return &f->holes[h]->corners[i];
    return nullptr;
}

bool primFaceIsBackfacing(const float* world, const PolyFace* f, const float eye[3]) {
    float n[3];
    rawNormal(world, f, n);
    const float* a = at(world, f->corners[f->normalCorners[1]].vertex);
    const float d[3] = {eye[0] - a[0], eye[1] - a[1], eye[2] - a[2]};
    // The raw normal of a face seen from the front points away from the eye, which is why
    // vertexRecord negates it. Only the sign counts, so unit length is not needed. An edge-on or
    // degenerate face gives 0 and is kept.
    return dot(d, n) > 0;
}

// The caller frees the array; null means out of memory. An object without vertices still gets a
// block, so it is not mistaken for a failure.
float* primWorldVertices(const Polyhedron* p) {
    auto* w =
        static_cast<float*>(memAlloc((p->vertexCount ? p->vertexCount : 1) * 3 * sizeof(float)));
    if (w) mxTransformVecs3f(p->vertices, w, &p->head.xform, static_cast<int32_t>(p->vertexCount));
    return w;
}

float* primFaceNormals(const Polyhedron* p, const float* world) {
    const size_t n = p->faceCount > 0 ? static_cast<size_t>(p->faceCount) : 1;
    auto* out = static_cast<float*>(memAlloc(n * 3 * sizeof(float)));
    if (!out) return nullptr;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        float* v = out + 3 * static_cast<size_t>(i);
        // Unusable faces keep a zero entry, because the table is indexed by face number.
        if (!usable(p, p->faces[i])) {
            v[0] = v[1] = v[2] = 0;
            continue;
        }
        rawNormal(world, p->faces[i], v);
        normalise(v);
    }
    return out;
}

int32_t primExpandPolyhedron(vlr::Renderer* r, RenderWalkContext* c, Polyhedron* p,
                             vlr::Primitive* container, uint32_t firstSlot) {
    // Has to come before any face is expanded: smoothNormal's walk relies on the links between
    // neighbouring faces.
    if (polyhComputeAdjacency(p) < 0) return -2;
    Expansion e = {};
    e.c = c;
    e.r = r;
    e.lib = c->session->context;
    e.container = container;
    e.p = p;
    e.root = nodeGetRoot(p);
    e.selMask = c->selMaskMode != 0;
    e.solidFlag = rectsUseSolid(p, &e.hasRects);
    float origin[3];
    float* world = primWorldVertices(p);
    float* solid = renderSolidOrigin(p, origin);
    float* normals = nullptr;
    uint32_t* ringStart = nullptr;
    int32_t* ringFaces = nullptr;
    int32_t rc = (world && solid) ? 0 : -2;
    e.world = world;
    // The shadow pass takes every usable face, without culling or triangles. Solid coordinates
    // stay null and firstSlot 0, so the records hold zeros for the former.
    if (rc == 0 && c->shadowPass) {
        for (int32_t f = 0; f < p->faceCount && rc == 0; ++f)
            if (usable(p, p->faces[f])) rc = primFacePolygons(e, f);
    } else if (rc == 0 && c->maskMode) {
        e.solid = solid;
        e.firstSlot = firstSlot;
        // Only the faces marked in faceMask are drawn, and none is culled, so a marked face shows
        // from behind too.
        for (int32_t f = 0; f < p->faceCount && rc == 0; ++f)
            if (c->faceMask[f] && usable(p, p->faces[f])) rc = primFacePolygons(e, f);
    } else if (rc == 0) {
        e.solid = solid;
        e.firstSlot = firstSlot;
        normals = primFaceNormals(p, world);
        e.normals = normals;
        if (!normals) rc = -2;
        // A false result is no error: ringStart stays null and smoothNormal walks the corners
        // instead.
        if (rc == 0 && buildRings(p, &ringStart, &ringFaces)) {
            e.ringStart = ringStart;
            e.ringFaces = ringFaces;
        }
        float eye[3];
        const bool cull = eyePoint(c, eye);
        for (int32_t f = 0; f < p->faceCount && rc == 0; ++f) {
            const PolyFace* face = p->faces[f];
            if (!usable(p, face)) continue;
            // Only faces flagged as paired are dropped when seen from behind; all others are kept
            // whatever their side.
            if ((face->flags & kFacePaired) && cull && primFaceIsBackfacing(world, face, eye))
                continue;
            // A plain triangle or quadrilateral stays one polygon even in a clustered render.
            if (c->clusterOn && (face->holeCount > 0 || face->count >= 5))
                rc = primTessellatedFace(e, f);
            else
                rc = primFacePolygons(e, f);
        }
    }
    memFree(world);
    memFree(solid);
    memFree(normals);
    memFree(ringStart);
    memFree(ringFaces);
    return rc;
}

int primExpandObject(vlr::Renderer* r, vlr::AppWord object) {
    auto* c = reinterpret_cast<RenderWalkContext*>(vlr::rendererGetAppHandle(r));
    int32_t rc = 0;
    // This test decides what object points to: a cluster in a normal clustered render, otherwise a
    // scene node. It must agree with whoever registered the object, since the cast is not checked.
    if (c->clusterOn && !c->maskMode && !c->shadowPass) {
        auto* k = reinterpret_cast<ObjectCluster*>(object);
        vlr::RenderContext* lib = c->session->context;
        // The container of a cluster; where the library has no such class
        // the members' polygons go to the renderer one by one.
        vlr::Primitive* container = nullptr;
        void* data = nullptr;
        const vlr::RenderStatus made = vlr::primNewData(lib, vlr::kPrimSSObject, nullptr, &data);
        if (made == 0) {
            if (vlr::primCreate(lib, &container, data, vlr::kPrimSSObject) != 0) {
                (void)vlr::primFreeData(lib, vlr::kPrimSSObject, data);
                rc = -2;
            } else {
                container->flags |= vlr::kPrimMadeByLibrary;
                container->ownerTag = object;
                vlr::libHold(&container->obj);
            }
        } else if (vlr::statusCode(made) == vlr::rsNoMemory) {
            rc = -2;
        }
        // The members' firstSlot values are those renderSurfaceDescs stored, so that call has to
        // come before this one.
        for (int32_t i = 0; i < k->count && rc == 0; ++i)
            rc = primExpandPolyhedron(r, c, static_cast<Polyhedron*>(k->members[i].object),
                                      container, k->members[i].firstSlot);
        if (container) {
            // The container is added only after all its members are in. After a failure it is
            // released without being added.
            if (rc == 0 && vlr::rendererAddPrimitive(r, container, nullptr) != 0) rc = -2;
            (void)vlr::libRelease(&container->obj);
        }
    } else if (nodeGetClassId(reinterpret_cast<void*>(object)) == kClassPolyhedron) {
        // A lone object has its own description list, which starts at slot 0. Nodes of other
        // classes add nothing and count as success.
        rc = primExpandPolyhedron(r, c, reinterpret_cast<Polyhedron*>(object), nullptr, 0);
    }
    if (rc < 0) {
        // The renderer sees only -1; the walk finds the reason in the context's result.
        c->result = -2;
        return -1;
    }
    return 0;
}
