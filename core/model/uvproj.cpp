// UV projection; see uvproj.h.
//
// The frame matrix P maps the object's parent space into projection
// space, where the planar and cubic modes see the box as [-0.5, 0.5] on
// each axis, the cylindrical mode a cylinder of radius at most 1 about z
// with height [-0.5, 0.5], and the spherical mode the unit ball. Texture
// vertices: one per vertex (except the cubic mode), then copies added
// where a face crosses the seam of the cylinder or sphere, for the poles
// and for the cube's sides; equal added pairs are shared.
//
// Everything is computed aside first: the polyhedron keeps its texture
// vertices and corner indices until the new ones are whole.
#include "core/model/uvproj.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/base/bbox.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/nodegeom.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/model/selection.h"
#include "core/scene/poly/polyh.h"
#include "core/special/metaball.h"
#include "core/special/paint3d.h"
#include "core/special/plasti.h"
#include "core/scene/xformtree.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/view/redraw.h"
#include "core/view/view.h"

namespace {
constexpr double kInvTwoPi = 0.15915494309188485;
constexpr double kInvPi = 0.3183098861837697;
// Stands for "no direction" in u. Real values lie between 0 and 1, so it cannot be mistaken for
// one, and 2 is exact in a float, which allows comparison with ==.
constexpr float kMarker = 2.0f;
// Extents below this are replaced before dividing, so a flat object does not get a huge scale.
constexpr float kMinExtent = 0.001f;
// Neighbouring corners whose u differs by more than this are taken to lie on either side of the
// seam: 0.9 to 0.1 is a crossing, 0.2 to 0.6 is not.
constexpr float kSeamJump = 0.55f;

float dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The uvs being built: the vertex part, then the added pairs with an index
// of each pair's position.
struct Build {
    UvProjectionRecord* r;
    // Pairs for the vertices, at the vertices' own indices; empty in cubic mode.
    std::vector<float> base;
    std::vector<float> added;
    // Keyed by the bits of both floats, so only exactly equal pairs are shared.
    std::unordered_map<uint64_t, int32_t> index;
    bool failed = false;
};

// Returns the texture vertex index of an added pair, reusing an equal one. Added pairs are
// numbered after the vertex part: with 8 base pairs, the third added pair has index 10.
uint32_t addUv(Build* b, float u, float v) {
    uint32_t bu, bv;
    std::memcpy(&bu, &u, 4);
    std::memcpy(&bv, &v, 4);
    const uint64_t key = uint64_t(bu) << 32 | bv;
    if (auto it = b->index.find(key); it != b->index.end())
        return uint32_t(b->r->baseCount + it->second);
    const int32_t at = int32_t(b->added.size() / 2);
    try {
        b->added.push_back(u);
        b->added.push_back(v);
        b->index.emplace(key, at);
    } catch (...) {
        b->failed = true;
        return 0;
    }
    b->r->addedCount = at + 1;
    return uint32_t(b->r->baseCount + at);
}

// Turns a point in projection space into its uv. Modes other than the planar, cylindrical and
// spherical ones leave uv untouched.
void vertexUv(int16_t mode, const float* q, float* uv) {
    if (mode == kUvPlanar || mode == kUvPlanarSquare) {
        uv[0] = q[0] + 0.5f;
        uv[1] = q[1] + 0.5f;
        return;
    }
    if (mode != kUvCylindrical && mode != kUvSpherical) return;
    // The angle about z as a fraction of a turn. The point (0, -1) gives -0.25, which becomes
    // 0.75, so the seam lies along the positive x axis.
    double u = std::atan2(double(q[1]), double(q[0])) * kInvTwoPi;
    if (u < 0) u += 1;
    // Close to the axis the angle means nothing, so u is marked and loopUvs fills it in for each
    // face.
    if (std::fabs(q[0]) < 0.01f && std::fabs(q[1]) < 0.01f) u = kMarker;
    uv[0] = float(u);
    if (mode == kUvCylindrical) {
        uv[1] = q[2] + 0.5f;
    } else {
        const double len = std::sqrt(double(dot(q, q)));
        // v runs from 0 at z = -1 to 1 at z = 1. The clamp keeps rounding from pushing the cosine
        // outside the range of acos, and a point at the centre gets 0.5.
        const double c = len > 0 ? std::clamp(-double(q[2]) / len, -1.0, 1.0) : 0.0;
        uv[1] = float(std::acos(c) * kInvPi);
    }
}

// The corner indices of one loop (out: one per corner, in corner order).
void loopUvs(Build* b, const FaceCorner* c, int16_t n, uint32_t* out) {
    const int16_t mode = b->r->mode;
    const float* uv = b->base.data();
    auto uOf = [&](int16_t k) { return uv[2 * c[k].vertex]; };
    auto vOf = [&](int16_t k) { return uv[2 * c[k].vertex + 1]; };
    // Planar projections have no seam, so each corner uses the pair of its own vertex.
    if (mode < kUvCylindrical) {
        for (int16_t k = 0; k < n; ++k) out[k] = c[k].vertex;
        return;
    }
    // The walk begins at the smallest u, which then needs no shift. The marker is larger than real
    // values, so it is chosen only if every corner is a pole.
    int16_t start = 0;
    for (int16_t k = 1; k < n; ++k)
        if (uOf(k) < uOf(start)) start = k;
    // Whole turns to add to u. For corners 0.9, 0.1, 0.1, 0.9 the walk starts at the first 0.1;
    // the jump to 0.9 sets this to -1, so both 0.9 corners become -0.1 and the face spans -0.1 to
    // 0.1 instead of nearly the whole texture.
    int32_t wraps = 0;
    bool havePrev = false;
    float prevU = 0;
    for (int16_t i = 0; i < n; ++i) {
        const int16_t k = int16_t((start + i) % n);
        const float u = uOf(k);
        if (u == kMarker) continue;
        if (havePrev) {
            const float d = prevU - u;
            if (std::fabs(d) > kSeamJump) wraps += d > 0 ? 1 : -1;
        }
        havePrev = true;
        prevU = u;
        // An unshifted corner shares its vertex's pair; a shifted one needs a pair of its own,
        // since other faces may use the vertex without the shift.
        out[k] = wraps == 0 ? c[k].vertex : addUv(b, u + float(wraps), vOf(k));
    }
    // A pole takes the u of its neighbours' texture vertices.
    auto texU = [&](int16_t k) {
        // Reads the u already chosen for this face, seam shift included. The neighbours therefore
        // have to be finished, which is why poles wait for a second pass.
        const uint32_t t = out[k];
        const int32_t base = b->r->baseCount;
        return int32_t(t) < base ? uv[2 * t] : b->added[2 * (t - uint32_t(base))];
    };
    for (int16_t i = 0; i < n; ++i) {
        const int16_t k = int16_t((start + i) % n);
        if (uOf(k) != kMarker) continue;
        const int16_t p = int16_t((k + n - 1) % n), q = int16_t((k + 1) % n);
        const bool pm = uOf(p) == kMarker, qm = uOf(q) == kMarker;
        // Two real neighbours give their mean, such as 0 for -0.1 and 0.1; one gives its own u,
        // and none leaves 0.5. A pole is always given an added pair, so the marker does not reach
        // a corner.
        float u = 0.5f;
        if (!pm && !qm) {
            u = (texU(p) + texU(q)) / 2;
        } else if (!pm) {
            u = texU(p);
        } else if (!qm) {
            u = texU(q);
        }
        out[k] = addUv(b, u, vOf(k));
    }
}

// The cube side whose direction is nearest the face normal, -1 for none.
int32_t cubeSide(const float* normal) {
    static const float kDirs[6][3] = {{0, 1, 0}, {-1, 0, 0}, {0, -1, 0},
                                      {1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
    int32_t side = -1;
    // Larger than any angle between two vectors, so the first side measured is taken. On an exact
    // tie the earlier side stays, because the comparison is strict.
    float best = float(2 * M_PI);
    for (int32_t s = 0; s < 6; ++s) {
        float n[3] = {normal[0], normal[1], normal[2]};
        float d[3] = {kDirs[s][0], kDirs[s][1], kDirs[s][2]};
        float axis[3];
        const float a = mxAngleBtwVecs3f(n, d, axis);
        if (a < best) best = a, side = s;
    }
    return side;
}

// Each side is laid out so that it covers one whole texture tile, though some lie in the tile from
// -1 to 0: on side 0 the point x = 0.5, z = 0.5 gives (0, 1) and x = -0.5 gives u = -1. A face
// without a side puts every corner at the texture centre.
void cubeUv(int32_t side, const float* q, float* u, float* v) {
    switch (side) {
        case 0: *u = q[0] - 0.5f, *v = q[2] + 0.5f; break;
        case 1: *u = q[1] - 0.5f, *v = q[2] + 0.5f; break;
        case 2: *u = -q[0] + 0.5f, *v = q[2] + 0.5f; break;
        case 3: *u = -q[1] + 0.5f, *v = q[2] + 0.5f; break;
        case 4: *u = -q[0] + 0.5f, *v = -q[1] + 0.5f; break;
        case 5: *u = -q[0] + 0.5f, *v = q[1] - 0.5f; break;
        default: *u = 0.5f, *v = 0.5f; break;
    }
}

// Every corner gets an added pair because a vertex needs different uvs on the sides that meet
// there. Sharing keeps the number small: the 24 corners of an exact box come down to 8 distinct
// pairs.
void cubeLoop(Build* b, const Polyhedron* p, const Mx34* l, int32_t side, const FaceCorner* c,
              int16_t n, uint32_t* out) {
    for (int16_t k = 0; k < n; ++k) {
        float q[3];
        mxTransformPoint3f(p->vertices + 3 * c[k].vertex, q, l);
        float u, v;
        cubeUv(side, q, &u, &v);
        out[k] = addUv(b, u, v);
    }
}

// The side is chosen once per face from its normal in projection space, so the outline and holes
// agree. Fewer than three corners or a normal of zero length give -1.
int32_t cubeFaceSide(const Polyhedron* p, const PolyFace* f, const Mx34* l) {
    if (f->count < 3) return -1;
    // The modulo keeps the stored normal corners inside the outline.
    const float* a = p->vertices + 3 * f->corners[f->normalCorners[0] % f->count].vertex;
    const float* bb = p->vertices + 3 * f->corners[f->normalCorners[1] % f->count].vertex;
    const float* c = p->vertices + 3 * f->corners[f->normalCorners[2] % f->count].vertex;
    const float e1[3] = {bb[0] - a[0], bb[1] - a[1], bb[2] - a[2]};
    const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3], m[3];
    mxXProdVec3f(e1, e2, n);
    mxRotateVec3f(n, m, l);
    if (mxNormalize3f(m) == 0) return -1;
    return cubeSide(m);
}
}  // namespace

// The axes hold the origin in floats 0 to 2 and the three directions in 3 to 11. With the
// directions as rows, the first matrix takes p to its coordinates along them, measured from the
// origin.
void uvprojComputeFrame(UvProjectionRecord* r, const float* axes, const BBox6* box) {
    const float* c = axes;
    Mx34 m = {};
    for (int row = 0; row < 3; ++row) {
        const float* a = axes + 3 + 3 * row;
        m.m[4 * row] = a[0];
        m.m[4 * row + 1] = a[1];
        m.m[4 * row + 2] = a[2];
        m.m[4 * row + 3] = -dot(a, c);
    }
    r->matrix = m;
    (void)mxInvertMx3f(&m, &r->inverse);
    const int16_t mode = r->mode;
    // The box is not read in this mode, and the frame stays unscaled.
    if (mode == kUvFrameOnly) return;
    const float* lo = box->min;
    const float* hi = box->max;
    float e[3], t[3], s[3];
    for (int k = 0; k < 3; ++k) {
        // A radial axis is measured from the frame's origin and not centred, because the cylinder
        // or sphere must stay about that origin. Other axes use the full width and are centred: 2
        // to 6 gives extent 4 and shift -4, so 6 lands on 0.5.
        const bool radial = (k < 2 && mode >= kUvCylindrical) || (k == 2 && mode >= kUvSpherical);
        const bool whole = mode == kUvCubic || !radial;
        e[k] = whole ? std::fabs(hi[k] - lo[k]) : std::fmax(std::fabs(lo[k]), std::fabs(hi[k]));
        t[k] = whole ? -(lo[k] + hi[k]) / 2 : 0.0f;
        if (e[k] < kMinExtent) e[k] = 0.5f;
    }
    if (mode == kUvPlanarSquare) {
        // One scale for both directions keeps the texture's proportions. A 4 by 2 box gets 1/4 for
        // both, so u covers 0 to 1 and v only 0.25 to 0.75.
        s[0] = s[1] = 1 / std::fmax(e[0], e[1]);
        s[2] = 1 / e[2];
    } else if (mode == kUvCylindrical) {
        // The radius reaches the corners of the box, not just its sides: extents 3 and 4 give a
        // scale of 1/5, so the whole box fits within radius 1.
        s[0] = s[1] = float(1 / std::sqrt(double(e[0]) * e[0] + double(e[1]) * e[1]));
        s[2] = 1 / e[2];
    } else if (mode == kUvSpherical) {
        s[0] = s[1] = s[2] =
            float(1 / std::sqrt(double(e[0]) * e[0] + double(e[1]) * e[1] + double(e[2]) * e[2]));
    } else {
        for (int k = 0; k < 3; ++k) s[k] = 1 / e[k];
    }
    // P = S (M p + t).
    for (int row = 0; row < 3; ++row) {
        // The shift is added before the row is multiplied, so it is scaled along with the rest, as
        // the formula needs.
        m.m[4 * row + 3] += t[row];
        for (int k = 0; k < 4; ++k) m.m[4 * row + k] *= s[row];
    }
    r->matrix = m;
    (void)mxInvertMx3f(&m, &r->inverse);
}

void uvprojApply(UvProjectionRecord* r, Polyhedron* p) {
    // The record borrows these pointers from the polyhedron, so they are good only while it lives
    // and keeps its arrays.
    r->vertices = p->vertices;
    r->objectMatrix = &p->head.xform;
    // Cubic mode has no pairs per vertex, so its added pairs start at index 0.
    r->baseCount = r->mode == kUvCubic ? 0 : int32_t(p->vertexCount);
    r->addedCount = 0;
    r->added = nullptr;
    r->uvs = nullptr;
    Mx34 l;
    // Takes vertices from the object's own space through its parent space into projection space in
    // one step.
    mxCompose3f(&p->head.xform, &r->matrix, &l);
    Build b;
    b.r = r;
    // Corner indices, face by face: the outline, then the holes.
    size_t corners = 0;
    for (int32_t f = 0; f < p->faceCount; ++f) {
        corners += size_t(p->faces[f]->count);
        for (uint8_t h = 0; h < p->faces[f]->holeCount; ++h) corners += size_t(p->faces[f]->holes[h]->count);
    }
    std::vector<uint32_t> index;
    try {
        b.base.assign(size_t(r->baseCount) * 2, 0.0f);
        index.assign(corners, 0);
    } catch (...) {
        // Nothing in the polyhedron has been changed yet, so running out of memory here leaves its
        // old mapping intact.
        return;
    }
    for (int32_t i = 0; i < r->baseCount; ++i) {
        float q[3];
        mxTransformPoint3f(p->vertices + 3 * i, q, &l);
        vertexUv(r->mode, q, b.base.data() + 2 * i);
    }
    size_t at = 0;
    for (int32_t f = 0; f < p->faceCount; ++f) {
        PolyFace* face = p->faces[f];
        const int32_t side = r->mode == kUvCubic ? cubeFaceSide(p, face, &l) : 0;
        auto loop = [&](const FaceCorner* c, int16_t n) {
            if (r->mode == kUvCubic) {
                cubeLoop(&b, p, &l, side, c, n, index.data() + at);
            } else {
                loopUvs(&b, c, n, index.data() + at);
            }
            // Moves past this loop's corners. The pass that stores the indices must visit outlines
            // and holes in the same order, or corners would receive another loop's indices.
            at += size_t(n);
        };
        loop(face->corners, face->count);
        for (uint8_t h = 0; h < face->holeCount; ++h) loop(face->holes[h]->corners, face->holes[h]->count);
    }
    // A polyhedron without any pairs ends up with a null array and a count of 0.
    const size_t total = size_t(r->baseCount) + b.added.size() / 2;
    float* uvs = nullptr;
    if (total > 0) {
        uvs = static_cast<float*>(memAlloc(total * 2 * sizeof(float)));
        if (!uvs) return;  // the old coordinates stay whole
        if (!b.base.empty()) std::memcpy(uvs, b.base.data(), b.base.size() * sizeof(float));
        if (!b.added.empty())
            std::memcpy(uvs + b.base.size(), b.added.data(), b.added.size() * sizeof(float));
    }
    // From here on nothing can fail for lack of memory in this function, so indices and array are
    // replaced together.
    at = 0;
    for (int32_t f = 0; f < p->faceCount; ++f) {
        PolyFace* face = p->faces[f];
        for (int16_t k = 0; k < face->count; ++k) face->corners[k].uv = index[at++];
        for (uint8_t h = 0; h < face->holeCount; ++h)
            for (int16_t k = 0; k < face->holes[h]->count; ++k) face->holes[h]->corners[k].uv = index[at++];
    }
    memFree(p->uvs);
    p->uvs = uvs;
    p->uvCount = uint32_t(total);
    // The same array as the polyhedron's, not a copy; the next projection of that polyhedron frees
    // it.
    r->uvs = uvs;
    r->addedCount = int32_t(b.added.size() / 2);
    p->head.flags |= kNodeMaterialsChanged;
    // Runs last, when the new array and corner indices are both in place.
    paint3dInitFaceUvs(p);
}

namespace {
// Declared ahead because uvprojApplyTree calls them, while their bodies need frameInOwnSpace
// further down.
void projectGroup(UvProjectionRecord* r, void* group);
void projectPlasti(UvProjectionRecord* r, void* node);
constexpr uint16_t kClassMetaballGroupId = 44;
constexpr uint16_t kClassPlastiFormId = 46;
}  // namespace

void uvprojApplyTree(UvProjectionRecord* r, void* node) {
    const uint16_t id = nodeGetClassId(node);
    // Metaball groups and PlastiForm objects project their own output.
    if (id == kClassMetaballGroupId) {
        projectGroup(r, node);
        return;
    }
    if (id == kClassPlastiFormId) {
        projectPlasti(r, node);
        return;
    }
    // The same record serves each mesh in turn, so afterwards its pointers and counts describe the
    // last one. A node that is not a mesh still has its children visited.
    if (polyhIsMesh(node)) uvprojApply(r, static_cast<Polyhedron*>(node));
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) uvprojApplyTree(r, c);
}

// Gives a mesh a planar mapping along the default axes, fitted to its own box, without needing a
// projection node or the tool.
void uvprojApplyDefault(Polyhedron* p) {
    UvProjectionRecord r = {};
    r.mode = kUvPlanar;
    BBox6 box;
    (void)nodeGetExtent(p, kDefaultAxes, nullptr, &box);
    uvprojComputeFrame(&r, kDefaultAxes, &box);
    uvprojApply(&r, p);
}

// --- the projection node and the tool ----------------------------------

namespace {
constexpr uint16_t kToolUvProjection = 123;
constexpr uint16_t kBitUvTool = 2;
constexpr int16_t kStateUvMode = 455;
constexpr int16_t kStateInfoPanels2 = 9;
constexpr uint16_t kPanelUvMap = 0x4000;
constexpr uint16_t kObjectRotate = 16;
constexpr uint16_t kPointModes = 64;
constexpr int32_t kPenSeam = 5;
constexpr int32_t kPenGlyph = 8;
constexpr int16_t kStateObjectCoords = 313;
constexpr uint16_t kXformObjectCoords = 16;

struct UvProjection {
    NodeHeader head;
    int32_t glyphCount;
    // Points into the static glyph tables, as do the two index lists, so the node must not free
    // them.
    const float* glyph;
    const int16_t* first;
    const int16_t* second;
    UvProjectionRecord rec;
};

NodeClassRecord gClass = {};

// Outline points with two lists of point indices, in which -2 ends a line and -1 ends the list.
// The first list is drawn with the seam pen, the second with the ordinary glyph pen.
struct Glyph {
    std::vector<float> points;
    std::vector<int16_t> first, second;
};

void point(Glyph* g, float x, float y, float z) {
    g->points.push_back(x);
    g->points.push_back(y);
    g->points.push_back(z);
}

const Glyph& planeGlyph() {
    static const Glyph g = [] {
        Glyph p;
        // At 0.51 the sheet stands just outside the box, which ends at 0.5, so it does not
        // coincide with a face of the object.
        point(&p, 0.5f, -0.5f, 0.51f);
        point(&p, -0.5f, -0.5f, 0.51f);
        point(&p, -0.5f, 0.5f, 0.51f);
        point(&p, 0.5f, 0.5f, 0.51f);
        point(&p, -0.5f, -0.5f, -0.51f);
        // The seam pen draws the edges where v = 0 (points 0 to 1) and u = 0 (points 1 to 2), and
        // a line from their common corner through the depth of the box.
        p.first = {0, 1, 2, -2, 1, 4, -2, -1};
        p.second = {2, 3, 0, -2, -1};
        return p;
    }();
    return g;
}

const Glyph& cylinderGlyph() {
    static const Glyph g = [] {
        Glyph c;
        // Each ring has 24 points at 15 degree steps: 0 to 23 above, 24 to 47 below.
        for (float z : {0.51f, -0.51f})
            for (int i = 0; i < 24; ++i) {
                const double a = i * M_PI / 12;
                point(&c, float(std::cos(a)), float(std::sin(a)), z);
            }
        point(&c, 0, 0, 0.51f);   // 48: top centre
        point(&c, 0, 0, -0.51f);  // 49: bottom centre
        // A closed rectangle from the axis out to angle 0, which is where u jumps from 1 back to
        // 0.
        c.first = {48, 0, 24, 49, 48, -2, -1};
        for (int ring = 0; ring < 2; ++ring) {
            // Runs to 24 inclusive, and the modulo returns to the first point, which closes the
            // ring.
            for (int i = 0; i <= 24; ++i) c.second.push_back(int16_t(ring * 24 + i % 24));
            c.second.push_back(-2);
        }
        // Uprights at 90, 180 and 270 degrees; the one at 0 belongs to the seam.
        for (int i : {6, 12, 18}) c.second.insert(c.second.end(), {int16_t(i), int16_t(24 + i), -2});
        c.second.push_back(-1);
        return c;
    }();
    return g;
}

const Glyph& sphereGlyph() {
    static const Glyph g = [] {
        Glyph s;
        // Rings at latitudes 45, 0 and -45: points 0-71.
        for (double lat : {45.0, 0.0, -45.0})
            for (int i = 0; i < 24; ++i) {
                const double a = i * M_PI / 12, r = std::cos(lat * M_PI / 180);
                point(&s, float(r * std::cos(a)), float(r * std::sin(a)),
                      float(std::sin(lat * M_PI / 180)));
            }
        point(&s, 0, 0, 1);   // 72: north pole
        point(&s, 0, 0, -1);  // 73: south pole
        // Meridians at longitudes 0, 90, 180, 270: the points every 15
        // degrees of latitude between the poles (74-105).
        for (int lon = 0; lon < 4; ++lon)
            for (int k = 1; k <= 11; ++k) {
                if (k % 3 == 0) continue;  // 45, 0, -45 are ring points
                const double lat = (90 - 15 * k) * M_PI / 180, a = lon * M_PI / 2;
                point(&s, float(std::cos(lat) * std::cos(a)), float(std::cos(lat) * std::sin(a)),
                      float(std::sin(lat)));
            }
        point(&s, 0, 0, 0);  // 106: centre
        // Appends one line from pole to pole. Every third step is a ring point, the other eight
        // come from the meridian's own block: for lon 1, step 6 gives (2 - 1) * 24 + 6 = 30, the
        // equator at 90 degrees.
        auto meridian = [&](int lon, std::vector<int16_t>* out) {
            out->push_back(72);
            int m = 0;
            for (int k = 1; k <= 11; ++k) {
                if (k % 3 == 0) {
                    out->push_back(int16_t((k / 3 - 1) * 24 + lon * 6));
                } else {
                    out->push_back(int16_t(74 + lon * 8 + m++));
                }
            }
            out->push_back(73);
            out->push_back(-2);
        };
        // Longitude 0 is the seam; the line from the centre to point 24 marks the same direction
        // on the equator.
        meridian(0, &s.first);
        s.first.insert(s.first.end(), {106, 24, -2, -1});
        for (int ring = 0; ring < 3; ++ring) {
            for (int i = 0; i <= 24; ++i) s.second.push_back(int16_t(ring * 24 + i % 24));
            s.second.push_back(-2);
        }
        for (int lon = 1; lon < 4; ++lon) meridian(lon, &s.second);
        s.second.push_back(-1);
        return s;
    }();
    return g;
}

const Glyph& cubeGlyph() {
    static const Glyph g = [] {
        Glyph c;
        // The bits of the index choose the corner: bit 0 for x, bit 1 for y, bit 2 for z, so 5 is
        // (0.5, -0.5, 0.5).
        for (int i = 0; i < 8; ++i)
            point(&c, (i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        // One line goes round the bottom, up an edge and round the top; three short ones add the
        // remaining uprights, making 12 edges. The second list stays empty, and setGlyph then
        // stores null for it.
        c.first = {0, 1, 3, 2, 0, 4, 5, 7, 6, 4, -2, 1, 5, -2, 3, 7, -2, 2, 6, -2, -1};
        return c;
    }();
    return g;
}

UvProjection* asNode(void* n) {
    return static_cast<UvProjection*>(n);
}

void setGlyph(UvProjection* n, int16_t mode) {
    const Glyph* g = nullptr;
    if (mode == kUvPlanar || mode == kUvPlanarSquare) g = &planeGlyph();
    else if (mode == kUvCylindrical) g = &cylinderGlyph();
    else if (mode == kUvSpherical) g = &sphereGlyph();
    else if (mode == kUvCubic) g = &cubeGlyph();
    if (!g) return;  // another value keeps the old glyph
    // The pointers stay valid because each glyph is a static object, built on first use and not
    // changed afterwards.
    n->glyphCount = int32_t(g->points.size() / 3);
    n->glyph = g->points.data();
    n->first = g->first.empty() ? nullptr : g->first.data();
    n->second = g->second.empty() ? nullptr : g->second.data();
}

// The frame fitted to the parent's box in the node's axes; the transform
// follows the inverse so the glyph is drawn around the object.
void fit(UvProjection* n) {
    // Without a parent there is no box to fit, so frame and transform keep their values until the
    // node is attached.
    void* parent = n->head.parent;
    if (!parent) return;
    BBox6 box;
    (void)nodeGetExtent(parent, n->head.axes, nullptr, &box);
    uvprojComputeFrame(&n->rec, n->head.axes, &box);
    n->head.xform = n->rec.inverse;
}

void* uvprojAspect(void* obj, int16_t code) {
    UvProjection* n = asNode(obj);
    switch (code) {
        case kAspectAxes: return n->head.axes;
        case kAspectXform: return &n->head.xform;
        case kAspectUnits: return &n->head.units;
        default: return nullptr;
    }
}

// Attaching takes over the parent's selected flag and axes and then fits, which needs both the
// parent pointer and the axes in place. Attaching again therefore resets any turn or move made by
// dragging. A null parent just detaches.
void* uvprojSetParent(void* obj, void* parent) {
    UvProjection* n = asNode(obj);
    n->head.parent = parent;
    if (!parent) return parent;
    n->head.flags |= kNodeMember;
    n->head.flags = (n->head.flags & ~kNodeSelected) | (nodeHeader(parent)->flags & kNodeSelected);
    if (const float* axes = static_cast<const float*>(nodeGetAspect(parent, kAspectAxes)))
        std::memcpy(n->head.axes, axes, sizeof n->head.axes);
    fit(n);
    return parent;
}

int32_t uvprojDraw(void* obj, DrawContext* req) {
    UvProjection* n = asNode(obj);
    if (n->glyphCount <= 0 || !req->driver) return 0;
    drvBeginObject(req->driver, obj);
    // The seam list is drawn second so that its lines come out on top where both meet.
    if (n->second) {
        drvSetPen(req->driver, kPenGlyph);
        (void)drvDrawOutlines(req->driver, req, n->glyph, n->glyphCount, n->second, &n->head.xform);
    }
    if (n->first) {
        drvSetPen(req->driver, kPenSeam);
        (void)drvDrawOutlines(req->driver, req, n->glyph, n->glyphCount, n->first, &n->head.xform);
    }
    if (IRect* changed = drvChangedRect(req->driver)) rectUnion(changed, &req->screenRect);
    return 0;
}

// Changes the axes and not the transform, because fit computes the transform from them and would
// overwrite a direct change.
int32_t uvprojApplyXform(void* obj, TransformRecord* xf) {
    UvProjection* n = asNode(obj);
    if (xf->kind & (kXformRotate | kXformScale)) {
        // The result is collected aside, since the old origin and directions are still being read.
        float out[12];
        mxTransformPoint3f(n->head.axes, out, &xf->s);
        mxRotateAxes3f(&xf->s, n->head.axes + 3, out + 3);
        std::memcpy(n->head.axes, out, sizeof out);
    } else if (xf->kind & kXformTranslate) {
        float t[3];
        mxGetMxTranslation3f(&xf->s, t);
        for (int k = 0; k < 3; ++k) n->head.axes[k] += t[k];
    }
    fit(n);
    return 0;
}

void* projectionOf(void* obj) {
    return obj ? nodeFindChild(obj, kClassUvProjection) : nullptr;
}

// The node is detached before it is deleted, so the object no longer refers to it.
void deleteProjection(void* obj) {
    if (void* n = projectionOf(obj)) {
        (void)nodeAttachChild(nullptr, n);
        (void)nodeDeleteTree(n);
    }
}

// A drag of the projection body: each step turned into a move, turn or
// scale of the node (which fits the frame again) and added up.
struct UvDrag {
    NavContext nav;
    void* node;
    TransformRecord total;
    bool moved;
};

// Steps that neither move, turn nor scale are ignored. Redraws during the drag use quality 0, and
// moved tells the mouse handler to finish with one at quality 1.
int32_t uvprojDragStep(void* context, int32_t dx, int32_t dy, uint32_t keys) {
    auto* d = static_cast<UvDrag*>(context);
    (void)navApplyDrag(&d->nav, dx, dy, static_cast<uint16_t>(keys));
    TransformRecord step = d->nav.step;
    if (!(step.kind & (kXformTranslate | kXformRotate | kXformScale))) return 0;
    xformCompose(&d->total, &step);
    if (svGet(kStateObjectCoords) & 1) step.kind |= kXformObjectCoords;
    (void)nodeApplyXformTree(d->node, &step, 1);
    d->moved = true;
    viewsRedrawCurrentQuality(0);
    return 0;
}

// Drags the projection when the current object has one and an object or blob mode is on. Otherwise
// an eye mode makes the drag move the view.
int32_t uvprojToolMouse(ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    void* cur = selGetCurrobj();
    void* n = projectionOf(cur);
    if (cur && n && (svGet(kStateObjectModes) >= 8 || svGet(kStateBlobModes))) {
        UvDrag d{};
        navSetupContext(&d.nav, viewMain(), n);
        xformInit(&d.total);
        d.node = n;
        (void)mouseTrackDrag(x, y, flags, uvprojDragStep, &d, 0);
        if (d.moved) viewsRedrawCurrentQuality(1);
        return 0;
    }
    if (const uint16_t eyeModes = svGet(kStateEyeModes)) {
        NavContext ctx{};
        ctx.view = viewFindById(navModeIndex(static_cast<int16_t>(eyeModes)));
        // A refused start returns without navEnd, which is paired only with a successful navBegin.
        if (navBegin(cur, &ctx) != 0) return 1;
        (void)mouseTrackDrag(x, y, flags, navEyeDragStep, &ctx, 0);
        navEnd(cur, &ctx);
    }
    return 0;
}

// Activation and a new current object: the object gets a projection node.
int32_t attachNode() {
    void* cur = selGetCurrobj();
    if (!cur || projectionOf(cur)) return 1;
    void* n = nullptr;
    if (uvprojCreate(&n) < 0) return 0;
    if (nodeAttachChild(cur, n) < 0) {
        (void)nodeDeleteTree(n);
        return 0;
    }
    viewsRedrawCurrentQuality(1);
    return 1;
}

// Keeps a projection node on the current object while the tool is active and removes it
// afterwards. The tool and panel states are changed bit by bit, so their other bits survive.
int32_t uvprojToolEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    switch (message) {
        case kToolActivate:
            (void)svSet(kStateTool, static_cast<uint16_t>(svGet(kStateTool) | kBitUvTool));
            (void)svSet(kStateInfoPanels2, static_cast<uint16_t>(svGet(kStateInfoPanels2) | kPanelUvMap));
            // Point modes are left for rotation on activation; lower object modes stay as they
            // are.
            if (svGet(kStateObjectModes) >= kPointModes) (void)svSet(kStateObjectModes, kObjectRotate);
            return attachNode();
        case kToolCurrentChanged:
            return attachNode();
        case kToolDeactivate:
            deleteProjection(selGetCurrobj());
            (void)svSet(kStateTool, static_cast<uint16_t>(svGet(kStateTool) & ~kBitUvTool));
            viewsRedrawCurrentQuality(1);
            (void)svSet(kStateInfoPanels2, static_cast<uint16_t>(svGet(kStateInfoPanels2) & ~kPanelUvMap));
            return 1;
        case kToolNoCurrent:
            deleteProjection(selGetCurrobj());
            return 1;
        default:
            return 1;
    }
}

const ModelingToolDesc kTool = {kToolUvProjection, uvprojToolMouse, uvprojToolEvent, 0};

// The projection frame (origin and unit axes) seen in an object's own
// space, for metaball groups and PlastiForm objects, which project their
// output themselves.
void frameInOwnSpace(const UvProjectionRecord* r, const Mx34* objectXform, float* out) {
    Mx34 toOwn;
    (void)mxInvertMx3f(objectXform, &toOwn);
    float frame[12];
    const float zero[3] = {0, 0, 0};
    // The inverse leads from projection space back to the parent's space, so the image of zero is
    // the frame's origin there.
    mxTransformPoint3f(zero, frame, &r->inverse);
    for (int a = 0; a < 3; ++a) {
        const float* m = r->inverse.m;
        // Column a of the inverse is the direction of projection axis a. Normalizing removes the
        // scale that fitting put in, leaving only orientation.
        float col[3] = {m[a], m[4 + a], m[8 + a]};
        (void)mxNormalize3f(col);
        std::memcpy(frame + 3 + 3 * a, col, sizeof col);
    }
    mxTransformPoint3f(frame, out, &toOwn);
    for (int a = 1; a < 4; ++a) {
        // Normalized once more because the object's own transform may contain a scale.
        mxRotateVec3f(frame + 3 * a, out + 3 * a, &toOwn);
        (void)mxNormalize3f(out + 3 * a);
    }
}

void projectGroup(UvProjectionRecord* r, void* group) {
    auto* g = static_cast<MetaballGroup*>(group);
    // The axes and the kind are stored first, because the rebuild that follows is what applies
    // them to the output.
    frameInOwnSpace(r, &g->head.xform, g->uvAxes);
    g->uvProjectionKind = uint16_t(r->mode);
    mbRebuildOutput(group, mbOutput(group), 1);
}

void projectPlasti(UvProjectionRecord* r, void* node) {
    auto* o = static_cast<PlastiFormObject*>(node);
    frameInOwnSpace(r, &o->head.xform, o->uvAxes);
    o->uvProjectionKind = uint32_t(r->mode);
    // Without a body there is no mesh to rebuild; the stored axes and kind remain on the object.
    if (o->body) plastiBuildOutputMesh(o, o->body);
}
}  // namespace

UvProjectionRecord* uvprojRecord(void* node) {
    return nodeGetClassId(node) == kClassUvProjection ? &asNode(node)->rec : nullptr;
}

// The class record is filled in on first use, with a zero class id meaning that this has not
// happened yet. A failed creation returns its error code.
int32_t uvprojCreate(void** out) {
    if (!gClass.base.classId) {
        nodeClassInit(&gClass, kClassUvProjection);
        gClass.base.aspect = uvprojAspect;
        gClass.base.setParent = uvprojSetParent;
        gClass.draw = uvprojDraw;
        gClass.applyXform = uvprojApplyXform;
    }
    int32_t rc = nodeCreate(out, &gClass, sizeof(UvProjection));
    if (rc < 0) return rc;
    UvProjection* n = asNode(*out);
    std::memcpy(n->head.axes, kDefaultAxes, sizeof n->head.axes);
    n->head.xform = kMxIdentity;
    // With no parent yet this sets just the mode and glyph. The mode has to be known before
    // attaching, since the fit done then depends on it.
    uvprojRefit(n);
    return 0;
}

// Takes the mode from the state, then changes the glyph and the frame to match. A mode without a
// glyph keeps the previous one.
void uvprojRefit(void* node) {
    UvProjection* n = asNode(node);
    n->rec.mode = int16_t(svGet(kStateUvMode));
    setGlyph(n, n->rec.mode);
    if (!n->head.parent) return;
    fit(n);
    viewsRedrawCurrentQuality(0);
}

void uvprojSetMode() {
    if (void* n = projectionOf(selGetCurrobj())) uvprojRefit(n);
}

// Writes the projection shown by the node into the current object and its children. Without a
// projection node nothing is changed or marked.
void uvprojApplyCurrobj() {
    void* cur = selGetCurrobj();
    void* n = projectionOf(cur);
    if (!n) return;
    uvprojApplyTree(&asNode(n)->rec, cur);
    fileMarkSceneChanged(1);
    (void)svSet(kStateTool, 0x8000);
}

int32_t uvprojSelectTool(int32_t flag) {
    if (flag) (void)mtoolActivate(&kTool);
    return 1;
}
