// Contacts of a physics run: vertices sunk into the ground plane, into
// other bodies or into static obstacles become contact points at the tail
// of a body's run list; the response pushes a body out, bounces it with its
// elasticity, slows it by friction and hands a share of the motion to the
// other body. See physrun.h.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/treewalk.h"
#include "core/base/vector.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/sim/physrun.h"
#include "core/special/metaball.h"
#include "core/model/selection.h"

namespace {
constexpr float kHalfPi = 1.570796326795f;
constexpr float kPi = 3.14159265359f;
constexpr uint16_t kContactTypes = kPointGround | kPointObject;
constexpr uint16_t kClassMetaballGroup = 44;

FixationPoint* pointOf(ListNode* n) {
    return reinterpret_cast<FixationPoint*>(n);
}
PhysBody* bodyOf(ListNode* n) {
    return reinterpret_cast<PhysBody*>(n);
}
bool isContact(const FixationPoint* p) {
    return p->type & kContactTypes;
}
const float* vertexOf(const Polyhedron* p, const FaceCorner* c) {
    return p->vertices + 3 * c->vertex;
}

FixationPoint* addContact(PhysBody* b, const float* w, uint16_t type, const float* n, const float* plane,
                          void* other) {
    FixationPoint* c = physPointAdd(&b->attr->runPoints);
    if (!c) return nullptr;
    mxSubVecInto3f(w, b->attr->centre, c->position);
    c->type = type;
    std::memcpy(c->normal, n, sizeof c->normal);
    std::memcpy(c->planePoint, plane, sizeof c->planePoint);
    c->otherPoly = other;
    return c;
}

// ---- bodies and obstacles ---------------------------------------------------

bool boxesOverlap(const BBox6& a, const BBox6& b) {
    for (int i = 0; i < 3; ++i)
        if (a.max[i] < b.min[i] || b.max[i] < a.min[i]) return false;
    return true;
}
bool inBox(const float* w, const BBox6& b) {
    for (int i = 0; i < 3; ++i)
        if (w[i] < b.min[i] || w[i] > b.max[i]) return false;
    return true;
}
bool collides(const PhysBody* b) {
    return !b || (b->attr->flags & kPhysCollisions);
}

// Whether (p.y, p.z) lies inside the loop seen along x (ray towards +y).
int32_t pointInFaceYZ(const float* p, const Polyhedron* q, const FaceCorner* c, int32_t n) {
    auto off = [&](int32_t i) { return vertexOf(q, &c[i])[2] != p[2]; };
    int32_t anchor = -1, first = 0, last = n - 1;
    if (n < 1) return 0;
    if (off(n - 1)) {
        anchor = n - 1;
    } else {
        for (int32_t i = 0; i < n && anchor < 0; ++i)
            if (off(i)) anchor = i;
        if (anchor < 0) return 0;
        first = anchor + 1;
        last = n - 2;
    }
    if (first > last) return 0;
    int32_t count = 0;
    const float* prev = vertexOf(q, &c[anchor]);
    for (int32_t i = first; i <= last; ++i) {
        const float* v = vertexOf(q, &c[i]);
        if (off(i)) {
            const float* a = vertexOf(q, &c[anchor]);
            const bool sides = (a[2] < p[2] && v[2] > p[2]) || (a[2] > p[2] && v[2] < p[2]);
            if (sides) {
                bool counts = a[1] >= p[1] && v[1] >= p[1];
                if (!counts && !(prev[1] < p[1] && v[1] < p[1]) && v[2] != prev[2]) {
                    // From the lower end, so that two faces sharing the
                    // edge (and going along it in turn) meet the same
                    // crossing: the one counts it, the other does not.
                    const float* lo = prev[2] < v[2] ? prev : v;
                    const float* hi = prev[2] < v[2] ? v : prev;
                    const float t = (p[2] - lo[2]) / (hi[2] - lo[2]);
                    counts = (t == 1.0f ? hi[1] : lo[1] + t * (hi[1] - lo[1])) >= p[1];
                }
                if (counts) ++count;
            }
            anchor = i;
        }
        prev = v;
    }
    return count & 1;
}

// Corner statistics of a loop against the point; -1 when a corner lies on
// the ray's line, 1 when the loop is crossed, else 0. allRight: every
// corner has x at least p.x.
int32_t loopCrossed(const float* p, const Polyhedron* q, const FaceCorner* c, int32_t n, bool* allRight) {
    int32_t xr = 0, yHi = 0, yLo = 0, zHi = 0, zLo = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float* v = vertexOf(q, &c[i]);
        if (v[1] == p[1] && v[2] == p[2]) return -1;
        xr += v[0] >= p[0];
        (v[1] >= p[1] ? yHi : yLo) += 1;
        (v[2] >= p[2] ? zHi : zLo) += 1;
    }
    *allRight = xr == n;
    if (!yHi || !yLo || !zHi || !zLo || !xr) return 0;
    return pointInFaceYZ(p, q, c, n);
}

// Where the line y = p.y, z = p.z meets the face's plane lies at x >= p.x.
bool meetsRight(const float* p, const Polyhedron* q, const PolyFace* f) {
    const float* v0 = vertexOf(q, &f->corners[f->normalCorners[0]]);
    const float* v1 = vertexOf(q, &f->corners[f->normalCorners[1]]);
    const float* v2 = vertexOf(q, &f->corners[f->normalCorners[2]]);
    float e1[3], e2[3], nn[3];
    mxSubVecInto3f(v2, v1, e1);
    mxSubVecInto3f(v0, v1, e2);
    mxXProdVec3f(e1, e2, nn);
    if (std::fabs(nn[0]) < 1e-5f) return false;
    const float x = v1[0] - (nn[1] * (p[1] - v1[1]) + nn[2] * (p[2] - v1[2])) / nn[0];
    return x >= p[0];
}

// ---- points on the surface, and the winding number ---------------------------

float surfaceTolerance(const float* p) {
    float m = 1.0f;
    for (int i = 0; i < 3; ++i) m = std::fmax(m, std::fabs(p[i]));
    return 1e-5f * m;
}

// 1 inside the loop (projected by dropping axis drop), 2 on its outline
// (within tol), 0 outside.
int32_t loopHas2d(const float* p, const Polyhedron* q, const FaceCorner* c, int32_t n, int drop, float tol) {
    const int u = drop == 0 ? 1 : 0, v = drop == 2 ? 1 : 2;
    const double pu = p[u], pv = p[v];
    bool in = false;
    for (int32_t i = 0, j = n - 1; i < n; j = i++) {
        const float* a = vertexOf(q, &c[j]);
        const float* b = vertexOf(q, &c[i]);
        const double au = a[u], av = a[v], bu = b[u], bv = b[v];
        const double eu = bu - au, ev = bv - av, len2 = eu * eu + ev * ev;
        double t = len2 > 0 ? ((pu - au) * eu + (pv - av) * ev) / len2 : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const double du = au + t * eu - pu, dv = av + t * ev - pv;
        if (du * du + dv * dv <= double(tol) * tol) return 2;
        if ((av > pv) != (bv > pv) && pu < au + (pv - av) * eu / ev) in = !in;
    }
    return in ? 1 : 0;
}

// The face's plane normal (unnormalised, in double) and its length.
void facePlane(const Polyhedron* q, const PolyFace* f, double* n, double* len) {
    const float* v0 = vertexOf(q, &f->corners[f->normalCorners[0]]);
    const float* v1 = vertexOf(q, &f->corners[f->normalCorners[1]]);
    const float* v2 = vertexOf(q, &f->corners[f->normalCorners[2]]);
    double e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
        e1[i] = double(v2[i]) - v1[i];
        e2[i] = double(v0[i]) - v1[i];
    }
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
    *len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

// The axis the face's outline is projected along: its normal's largest.
int dropAxis(const double* n) {
    int drop = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(n[i]) > std::fabs(n[drop])) drop = i;
    return drop;
}

// Whether p lies on the face (plane n, len): on its plane, within or on its
// outline and not strictly inside one of its holes.
bool onFace(const float* p, const Polyhedron* q, const PolyFace* f, const double* n, double len, float tol) {
    if (len < 1e-12) return false;
    const float* v1 = vertexOf(q, &f->corners[f->normalCorners[1]]);
    const double dist = (n[0] * (p[0] - v1[0]) + n[1] * (p[1] - v1[1]) + n[2] * (p[2] - v1[2])) / len;
    if (std::fabs(dist) > tol) return false;
    const int drop = dropAxis(n);
    const int32_t outer = loopHas2d(p, q, f->corners, f->count, drop, tol);
    if (outer == 0) return false;
    if (outer == 2) return true;
    for (uint8_t h = 0; h < f->holeCount; ++h)
        if (loopHas2d(p, q, f->holes[h]->corners, f->holes[h]->count, drop, tol) == 1) return false;
    return true;
}

// The solid angle the loop's fan spans from p, signed by its turning sense.
double loopSolidAngle(const float* p, const Polyhedron* q, const FaceCorner* c, int32_t n) {
    double sum = 0;
    double a[3];
    for (int k = 0; k < 3; ++k) a[k] = double(vertexOf(q, &c[0])[k]) - p[k];
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    for (int32_t i = 1; i + 1 < n; ++i) {
        double b[3], d[3];
        for (int k = 0; k < 3; ++k) {
            b[k] = double(vertexOf(q, &c[i])[k]) - p[k];
            d[k] = double(vertexOf(q, &c[i + 1])[k]) - p[k];
        }
        const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        const double ld = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const double triple = a[0] * (b[1] * d[2] - b[2] * d[1]) - a[1] * (b[0] * d[2] - b[2] * d[0]) +
                              a[2] * (b[0] * d[1] - b[1] * d[0]);
        const double ab = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        const double ad = a[0] * d[0] + a[1] * d[1] + a[2] * d[2];
        const double bd = b[0] * d[0] + b[1] * d[1] + b[2] * d[2];
        sum += 2 * std::atan2(triple, la * lb * ld + ab * ld + ad * lb + bd * la);
    }
    return sum;
}

// The loop's turning sense (Newell's normal).
void loopNormal(const Polyhedron* q, const FaceCorner* c, int32_t n, double* out) {
    out[0] = out[1] = out[2] = 0;
    for (int32_t i = 0, j = n - 1; i < n; j = i++) {
        const float* a = vertexOf(q, &c[j]);
        const float* b = vertexOf(q, &c[i]);
        out[0] += (double(a[1]) - b[1]) * (double(a[2]) + b[2]);
        out[1] += (double(a[2]) - b[2]) * (double(a[0]) + b[0]);
        out[2] += (double(a[0]) - b[0]) * (double(a[1]) + b[1]);
    }
}

// Inside by the winding number of the surface round p (for a point whose
// ray along x grazes a corner): the faces' solid angles, less their holes'.
int32_t windingInside(const float* p, const Polyhedron* q) {
    double total = 0;
    for (int32_t i = 0; i < q->faceCount; ++i) {
        const PolyFace* f = q->faces[i];
        if (!f || f->count < 3) continue;
        double face = loopSolidAngle(p, q, f->corners, f->count);
        double fn[3];
        loopNormal(q, f->corners, f->count, fn);
        for (uint8_t h = 0; h < f->holeCount; ++h) {
            const PolyHole* hole = f->holes[h];
            if (hole->count < 3) continue;
            double hn[3];
            loopNormal(q, hole->corners, hole->count, hn);
            const double same = fn[0] * hn[0] + fn[1] * hn[1] + fn[2] * hn[2];
            const double angle = loopSolidAngle(p, q, hole->corners, hole->count);
            face += same > 0 ? -angle : angle;
        }
        total += face;
    }
    return std::fabs(total) > 2 * 3.14159265358979 ? 1 : 0;
}

void faceNormalRaw(const Polyhedron* q, const PolyFace* f, float* out) {
    const float* v0 = vertexOf(q, &f->corners[f->normalCorners[0]]);
    const float* v1 = vertexOf(q, &f->corners[f->normalCorners[1]]);
    const float* v2 = vertexOf(q, &f->corners[f->normalCorners[2]]);
    float e1[3], e2[3];
    mxSubVecInto3f(v2, v1, e1);
    mxSubVecInto3f(v0, v1, e2);
    mxXProdVec3f(e1, e2, out);
    mxNormalize3f(out);
}

// The ray along x from p and face f: adds 1 to crossings when it crosses
// the face (and no hole of it cancels that); -1 when a corner lies on the
// ray's line, else 0.
int32_t faceCrossing(const float* p, const Polyhedron* q, const PolyFace* f, int32_t* crossings) {
    bool cancelled = false;
    for (uint8_t h = 0; h < f->holeCount; ++h) {
        bool allRight = false;
        const int32_t c = loopCrossed(p, q, f->holes[h]->corners, f->holes[h]->count, &allRight);
        if (c < 0) return -1;
        if (c && (allRight || meetsRight(p, q, f))) cancelled = true;
    }
    bool allRight = false;
    const int32_t c = loopCrossed(p, q, f->corners, f->count, &allRight);
    if (c < 0) return -1;
    if (c && !cancelled && (allRight || meetsRight(p, q, f))) ++*crossings;
    return 0;
}

bool usableFace(const PolyFace* f) {
    return f && f->count >= 3;
}

// ---- the face data of a run -------------------------------------------------
//
// A body's polyhedra keep their own coordinates through a run, so what the
// inside test needs of each face is worked out once, the first time a point
// is tested against it: the plane as onFace takes it, the unit normal of
// nearestFace, and two boxes. A ray along x from a point outside the y-z
// box of a face's corners cannot cross the face; a point outside the near
// box cannot be on it (within the surface tolerance). The faces sit in a
// grid over y and z by those boxes, so a point meets only the faces of its
// cell. Beyond every near box, or beyond a ball round the vertices, a point
// of a closed body is outside it; so the polyhedron's world box is the
// smaller of those two boxes' through its transform, and a ball of vertices
// that misses another's world box or ball has no vertex in it. Each test
// only leaves out work whose answer is known: contacts and keys stay those
// of the full test, bit for bit.

struct FaceData {
    double n[3];
    double len;
    float unit[3];
    float aim[3];     // the unit normal once more normalised, as an angle takes it
    float first[3];   // the first corner
    float ray[4];     // y min, y max, z min, z max of the corners and holes
    double near[6];   // min x y z, max x y z; empty without a plane
};

// A ball round vertices near one another: a leaf's few, or an inner
// ball's two halves, split at the median of the longest axis of their box.
struct VertexBall {
    double centre[3], radius;
    uint32_t first, count;  // its vertices: order[first, first + count)
    int32_t left, right;    // its halves; -1 in a leaf
};
constexpr uint32_t kLeafVertices = 8;

// A node of the faces' tree for the nearest plane of a point: its faces'
// unit normals lie within an angle of axis (all round when one is not of
// unit length; their aims within aimSpread of aimMean), their first
// corners within reach of origin, and no normal reaches further than lift
// along its corner's offset from origin. A leaf's faces are in index
// order.
struct FaceBall {
    double origin[3], axis[3], aimMean[3];
    double cosAngle, sinAngle;  // the normals lie within this angle of axis
    double aimSpread, lift, reach;
    uint32_t first, count;  // its faces: faceOrder[first, first + count)
    int32_t left, right;    // -1 in a leaf
};
constexpr uint32_t kLeafFaces = 6;
// The faces in runs of consecutive indices, each with the cone of its
// usable faces' aims, for the first face turned towards a direction.
struct FaceBlock {
    double aimMean[3], aimSpread;
    int32_t usable;  // how many
};
constexpr int32_t kBlockFaces = 16;

// The faces whose plane distance from a point of a cell of the face grid
// can be least: the lowest bounds over the cell, in rising order, of at
// most kCellFaces faces; next, the bound of the first face left out.
struct CellFace {
    double least;
    int32_t face;
};
struct CellList {
    int32_t first, count;  // cellFaces[first, first + count)
    double next;           // infinite when none is left out
};
constexpr int32_t kCellFaces = 64;
// The grid has about four cells a face; a polyhedron of more faces than
// this has none (a cell's list looks at every face once).
constexpr size_t kCellGridFaces = 2048;

struct PolyRun {
    const float* vertices;
    PolyFace** faces;
    uint32_t vertexCount;
    int32_t faceCount;
    std::vector<FaceData> data;
    double reach[6];  // every near box and the polyhedron's box, grown
    double lo[2], scale[2];
    int32_t cells[2];
    std::vector<int32_t> start;  // each cell's first entry in list, and the end
    std::vector<int32_t> list;
    // A ball about the box's centre holding every point the full test
    // finds in the body (a closed body lies within its vertices' hull).
    double centre[3], radius;
    // The vertices in balls, the whole set first.
    std::vector<VertexBall> balls;
    std::vector<uint32_t> order;
    // The faces' unit normals and first corners, axis by axis, for the
    // plane distances of a contact point.
    std::vector<float> normalX, normalY, normalZ, firstX, firstY, firstZ, aimX, aimY, aimZ;
    std::vector<uint8_t> usable;
    int32_t firstUsable;
    std::vector<FaceBall> faceBalls;
    std::vector<int32_t> faceOrder;
    std::vector<FaceBlock> blocks;
    // A grid over the reach box, and the list of each cell's faces, made
    // the first time a point of the cell needs its nearest plane (an index
    // into cellLists, -1 before; empty until the first such point).
    double cellLo[3], cellStep[3], cellScale[3];
    int32_t cellCounts[3];
    std::vector<int32_t> cellOf3;
    std::vector<CellList> cellLists;
    std::vector<CellFace> cellFaces;
    // This pass's vertices at or below the ground, found looking for the
    // lowest.
    std::vector<uint32_t> below;
    uint64_t belowPass;
    // This pass's world box.
    BBox6 box;
    uint64_t boxPass;
};

std::unordered_map<const Polyhedron*, PolyRun> gRuns;
std::vector<uint32_t> gKept;  // the vertices a pass over the balls keeps
uint64_t gPass = 1;  // the contact pass; each one places the bodies anew

void growBox(double* box, const double* by) {
    for (int k = 0; k < 3; ++k) {
        box[k] = std::fmin(box[k], by[k]);
        box[3 + k] = std::fmax(box[3 + k], by[3 + k]);
    }
}

int32_t cellOf(const PolyRun& g, int axis, double v) {
    const double t = std::floor((v - g.lo[axis]) * g.scale[axis]);
    if (!(t > 0)) return 0;
    return t >= g.cells[axis] ? g.cells[axis] - 1 : int32_t(t);
}

// The y-z cell span of face i: its ray box and its near box.
void faceSpan(const PolyRun& g, int32_t i, int32_t* span) {
    const FaceData& d = g.data[i];
    double ylo = d.ray[0], yhi = d.ray[1], zlo = d.ray[2], zhi = d.ray[3];
    if (d.near[0] <= d.near[3]) {
        ylo = std::fmin(ylo, d.near[1]);
        yhi = std::fmax(yhi, d.near[4]);
        zlo = std::fmin(zlo, d.near[2]);
        zhi = std::fmax(zhi, d.near[5]);
    }
    span[0] = cellOf(g, 0, ylo);
    span[1] = cellOf(g, 0, yhi);
    span[2] = cellOf(g, 1, zlo);
    span[3] = cellOf(g, 1, zhi);
}

// How far the face's corners lie off its plane, along the axis its outline
// is projected along.
double offPlane(const Polyhedron* q, const PolyFace* f, const double* n) {
    const int drop = dropAxis(n), u = drop == 0 ? 1 : 0, v = drop == 2 ? 1 : 2;
    const float* v1 = vertexOf(q, &f->corners[f->normalCorners[1]]);
    double most = 0;
    auto take = [&](const FaceCorner* c, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            const float* w = vertexOf(q, &c[i]);
            const double onPlane = v1[drop] - (n[u] * (double(w[u]) - v1[u]) + n[v] * (double(w[v]) - v1[v])) / n[drop];
            most = std::fmax(most, std::fabs(w[drop] - onPlane));
        }
    };
    take(f->corners, f->count);
    for (uint8_t h = 0; h < f->holeCount; ++h) take(f->holes[h]->corners, f->holes[h]->count);
    return most;
}

// The face's boxes. tolMax bounds the surface tolerance of every point in
// them; off: how far its corners lie off its plane.
void faceBoxes(const Polyhedron* q, const PolyFace* f, double tolMax, double off, FaceData* d) {
    float lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = vertexOf(q, &f->corners[0])[k];
        hi[k] = lo[k];
    }
    auto take = [&](const FaceCorner* c, int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::fmin(lo[k], vertexOf(q, &c[i])[k]);
                hi[k] = std::fmax(hi[k], vertexOf(q, &c[i])[k]);
            }
    };
    take(f->corners, f->count);
    for (uint8_t h = 0; h < f->holeCount; ++h) take(f->holes[h]->corners, f->holes[h]->count);
    d->ray[0] = lo[1];
    d->ray[1] = hi[1];
    d->ray[2] = lo[2];
    d->ray[3] = hi[2];
    for (int k = 0; k < 3; ++k) {
        d->near[k] = 8e18;
        d->near[3 + k] = -8e18;
    }
    if (d->len < 1e-12) return;
    // On the face, p lies over the outline (projected) or within the
    // tolerance of it, and within the tolerance of the plane. Over the
    // outline the plane keeps within the corners' range along the dropped
    // axis, give or take how far they lie off it; the tolerance adds at
    // most its slope, one in each axis.
    const int drop = dropAxis(d->n);
    for (int k = 0; k < 3; ++k) {
        const double grow = (k == drop ? off * 1.001 + 6 * tolMax : 2 * tolMax) + 1e-6 * std::fmax(std::fabs(lo[k]), std::fabs(hi[k]));
        d->near[k] = lo[k] - grow;
        d->near[3 + k] = hi[k] + grow;
    }
}

// The ball of vertices order[first, first + count) and, beyond a leaf's
// count, the balls of its halves; its index.
int32_t buildBalls(PolyRun* g, const float* v, uint32_t first, uint32_t count) {
    const int32_t at = int32_t(g->balls.size());
    g->balls.push_back({});
    VertexBall b = {{0, 0, 0}, 0, first, count, -1, -1};
    uint32_t* order = g->order.data() + first;
    double lo[3], hi[3];
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = v[3 * order[0] + k];
    for (uint32_t i = 1; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::fmin(lo[k], v[3 * order[i] + k]);
            hi[k] = std::fmax(hi[k], v[3 * order[i] + k]);
        }
    for (int k = 0; k < 3; ++k) b.centre[k] = 0.5 * (lo[k] + hi[k]);
    double far = 0;
    for (uint32_t i = 0; i < count; ++i) {
        double d2 = 0;
        for (int k = 0; k < 3; ++k) d2 += (v[3 * order[i] + k] - b.centre[k]) * (v[3 * order[i] + k] - b.centre[k]);
        far = std::fmax(far, d2);
    }
    b.radius = std::sqrt(far) * (1 + 1e-9);
    if (count > kLeafVertices) {
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (hi[k] - lo[k] > hi[axis] - lo[axis]) axis = k;
        const uint32_t half = count / 2;
        std::nth_element(order, order + half, order + count, [&](uint32_t x, uint32_t y) {
            const float vx = v[3 * x + axis], vy = v[3 * y + axis];
            return vx < vy || (vx == vy && x < y);
        });
        b.left = buildBalls(g, v, first, half);
        b.right = buildBalls(g, v, first + half, count - half);
    }
    g->balls[size_t(at)] = b;
    return at;
}

// The vertices of the leaves whose balls, and whose every enclosing ball,
// apart does not reject, in index order (into out, through a bit map of
// the polyhedron's vertices).
template <class Apart>
void keptVertices(const PolyRun& g, Apart apart, std::vector<uint32_t>* out) {
    out->clear();
    if (g.balls.empty()) return;
    static std::vector<uint64_t> bits;
    if (bits.size() < (g.order.size() + 63) / 64) bits.resize((g.order.size() + 63) / 64, 0);
    size_t lo = bits.size(), hi = 0;
    int32_t stack[80];
    int32_t top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const VertexBall& b = g.balls[size_t(stack[--top])];
        if (apart(b)) continue;
        if (b.left < 0 || top + 2 > 80) {
            for (uint32_t k = b.first; k < b.first + b.count; ++k) {
                const uint32_t i = g.order[k];
                bits[i >> 6] |= uint64_t(1) << (i & 63);
                lo = std::min(lo, size_t(i >> 6));
                hi = std::max(hi, size_t(i >> 6));
            }
            continue;
        }
        stack[top++] = b.right;
        stack[top++] = b.left;
    }
    for (size_t w = lo; w <= hi && w < bits.size(); ++w) {
        for (uint64_t m = bits[w]; m; m &= m - 1) out->push_back(uint32_t(w * 64 + size_t(std::countr_zero(m))));
        bits[w] = 0;
    }
}

// The cone of unit vectors v(i) for the faces in [begin, end): their mean
// and, a little grown for rounding, the most one lies from it.
template <class It, class Vec>
double coneOf(It begin, It end, Vec v, double* mean) {
    mean[0] = mean[1] = mean[2] = 0;
    double n = 0;
    for (It i = begin; i != end; ++i, ++n)
        for (int k = 0; k < 3; ++k) mean[k] += v(*i)[k];
    if (n > 0)
        for (int k = 0; k < 3; ++k) mean[k] /= n;
    double most = 0;
    for (It i = begin; i != end; ++i) {
        double d2 = 0;
        for (int k = 0; k < 3; ++k) d2 += (v(*i)[k] - mean[k]) * (v(*i)[k] - mean[k]);
        most = std::fmax(most, d2);
    }
    return std::sqrt(most) * (1 + 1e-9) + 1e-12;
}

// The node of faces faceOrder[first, first + count) and, beyond a leaf's
// count, its halves, split at the median of the widest of the corners'
// coordinates and the normals' (these scaled by size); its index.
int32_t buildFaceBalls(PolyRun* g, uint32_t first, uint32_t count, double size) {
    const int32_t at = int32_t(g->faceBalls.size());
    g->faceBalls.push_back({});
    FaceBall b = {};
    b.first = first;
    b.count = count;
    b.left = b.right = -1;
    int32_t* f = g->faceOrder.data() + first;
    auto unit = [&](int32_t i) { return g->data[size_t(i)].unit; };
    auto aim = [&](int32_t i) { return g->data[size_t(i)].aim; };
    auto corner = [&](int32_t i) { return g->data[size_t(i)].first; };
    auto feature = [&](int32_t i, int k) { return k < 3 ? double(corner(i)[k]) : size * unit(i)[k - 3]; };
    double lo[6], hi[6];
    for (int k = 0; k < 6; ++k) lo[k] = hi[k] = feature(f[0], k);
    for (uint32_t i = 1; i < count; ++i)
        for (int k = 0; k < 6; ++k) {
            lo[k] = std::fmin(lo[k], feature(f[i], k));
            hi[k] = std::fmax(hi[k], feature(f[i], k));
        }
    for (int k = 0; k < 3; ++k) b.origin[k] = 0.5 * (lo[k] + hi[k]);
    double mean[3];
    (void)coneOf(f, f + count, unit, mean);
    const double ml = std::sqrt(mean[0] * mean[0] + mean[1] * mean[1] + mean[2] * mean[2]);
    double angle = ml > 1e-9 ? 0.0 : 4.0;
    for (int k = 0; k < 3; ++k) b.axis[k] = ml > 1e-9 ? mean[k] / ml : 0.0;
    for (uint32_t i = 0; i < count && angle < 4.0; ++i) {
        const float* n = unit(f[i]);
        const double nl = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
        if (!(std::fabs(nl - 1.0) <= 1e-6)) {
            angle = 4.0;
            break;
        }
        const double c = (b.axis[0] * n[0] + b.axis[1] * n[1] + b.axis[2] * n[2]) / nl;
        angle = std::fmax(angle, std::acos(std::fmax(-1.0, std::fmin(1.0, c))) + 1e-7);
    }
    b.cosAngle = angle >= 3.14159265358979 ? -1.0 : std::cos(angle);
    b.sinAngle = angle >= 3.14159265358979 ? 0.0 : std::sin(angle);
    b.aimSpread = coneOf(f, f + count, aim, b.aimMean);
    double lift = -8e18, reach = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const float* n = unit(f[i]);
        const float* v = corner(f[i]);
        double e[3], d2 = 0;
        for (int k = 0; k < 3; ++k) {
            e[k] = v[k] - b.origin[k];
            d2 += e[k] * e[k];
        }
        lift = std::fmax(lift, n[0] * e[0] + n[1] * e[1] + n[2] * e[2]);
        reach = std::fmax(reach, std::sqrt(d2));
    }
    b.reach = reach * (1 + 1e-9);
    b.lift = lift + 1e-12 * (reach + 1);
    if (count > kLeafFaces) {
        int axis = 0;
        for (int k = 1; k < 6; ++k)
            if (hi[k] - lo[k] > hi[axis] - lo[axis]) axis = k;
        const uint32_t half = count / 2;
        std::nth_element(f, f + half, f + count, [&](int32_t x, int32_t y) {
            const double fx = feature(x, axis), fy = feature(y, axis);
            return fx < fy || (fx == fy && x < y);
        });
        b.left = buildFaceBalls(g, first, half, size);
        b.right = buildFaceBalls(g, first + half, count - half, size);
    } else {
        std::sort(f, f + count);
    }
    g->faceBalls[size_t(at)] = b;
    return at;
}

void buildFaceTree(PolyRun* g, double size) {
    g->faceOrder.clear();
    g->firstUsable = -1;
    for (size_t i = 0; i < g->usable.size(); ++i)
        if (g->usable[i]) {
            g->faceOrder.push_back(int32_t(i));
            if (g->firstUsable < 0) g->firstUsable = int32_t(i);
        }
    g->faceBalls.clear();
    if (!g->faceOrder.empty()) (void)buildFaceBalls(g, 0, uint32_t(g->faceOrder.size()), size);
    g->blocks.clear();
    std::vector<int32_t> in;
    for (size_t b = 0; b < g->usable.size(); b += kBlockFaces) {
        in.clear();
        for (size_t i = b; i < std::min(g->usable.size(), b + kBlockFaces); ++i)
            if (g->usable[i]) in.push_back(int32_t(i));
        FaceBlock k = {};
        k.usable = int32_t(in.size());
        k.aimSpread = coneOf(in.begin(), in.end(), [&](int32_t i) { return g->data[size_t(i)].aim; }, k.aimMean);
        g->blocks.push_back(k);
    }
}

bool buildGrid(Polyhedron* q, PolyRun* g) {
    const BBox6* box = polyhGetBBox(q);
    if (!box) return false;
    g->vertices = q->vertices;
    g->faces = q->faces;
    g->vertexCount = q->vertexCount;
    g->faceCount = q->faceCount;
    g->data.assign(q->faceCount > 0 ? size_t(q->faceCount) : 0, FaceData{});
    std::vector<double> off(g->data.size(), 0.0);
    double size = 1.0, most = 0.0;
    for (int k = 0; k < 3; ++k) size = std::fmax(size, std::fmax(std::fabs(box->min[k]), std::fabs(box->max[k])));
    for (int32_t i = 0; i < q->faceCount; ++i) {
        const PolyFace* f = q->faces[i];
        if (!usableFace(f)) continue;
        FaceData& d = g->data[size_t(i)];
        facePlane(q, f, d.n, &d.len);
        faceNormalRaw(q, f, d.unit);
        std::memcpy(d.aim, d.unit, sizeof d.aim);
        mxNormalize3f(d.aim);
        std::memcpy(d.first, vertexOf(q, &f->corners[0]), sizeof d.first);
        if (d.len >= 1e-12) off[size_t(i)] = offPlane(q, f, d.n);
        most = std::fmax(most, off[size_t(i)]);
    }
    // Every near box lies within the polyhedron's box grown by the most a
    // face's corners lie off its plane and a little: the surface tolerance
    // of its points is at most 1e-5 of that.
    const double tolMax = 2e-5 * (size + most);
    for (int k = 0; k < 3; ++k) {
        g->reach[k] = box->min[k] - 2 * tolMax;
        g->reach[3 + k] = box->max[k] + 2 * tolMax;
    }
    for (int32_t i = 0; i < q->faceCount; ++i) {
        const PolyFace* f = q->faces[i];
        if (!usableFace(f)) continue;
        faceBoxes(q, f, tolMax, off[size_t(i)], &g->data[size_t(i)]);
        if (g->data[size_t(i)].len >= 1e-12) growBox(g->reach, g->data[size_t(i)].near);
    }
    int32_t n = int32_t(2 * std::sqrt(double(q->faceCount)));
    n = n < 1 ? 1 : (n > 96 ? 96 : n);
    for (int a = 0; a < 2; ++a) {
        g->lo[a] = g->reach[1 + a];
        const double extent = g->reach[4 + a] - g->lo[a];
        g->cells[a] = n;
        g->scale[a] = extent > 0 ? n / extent : 0.0;
    }
    g->start.assign(size_t(n) * n + 1, 0);
    int32_t span[4];
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; i < q->faceCount; ++i) {
            if (!usableFace(q->faces[i])) continue;
            faceSpan(*g, i, span);
            for (int32_t z = span[2]; z <= span[3]; ++z)
                for (int32_t y = span[0]; y <= span[1]; ++y) {
                    int32_t& at = g->start[size_t(z) * n + y + (pass == 0 ? 1 : 0)];
                    if (pass == 0)
                        ++at;
                    else
                        g->list[size_t(at++)] = i;
                }
        }
        if (pass == 0) {
            for (size_t c = 1; c < g->start.size(); ++c) g->start[c] += g->start[c - 1];
            g->list.assign(size_t(g->start.back()), 0);
        }
    }
    // The fill moved each cell's start to its end: back by one cell.
    for (size_t c = g->start.size() - 1; c > 0; --c) g->start[c] = g->start[c - 1];
    g->start[0] = 0;
    // The ball: the farthest vertex, and a point on a face lies within the
    // tolerance of the face's outline moved onto its plane.
    double far = 0;
    for (int k = 0; k < 3; ++k) g->centre[k] = 0.5 * (double(box->min[k]) + box->max[k]);
    for (uint32_t i = 0; i < q->vertexCount; ++i) {
        const float* v = q->vertices + 3 * i;
        double d2 = 0;
        for (int k = 0; k < 3; ++k) d2 += (v[k] - g->centre[k]) * (v[k] - g->centre[k]);
        far = std::fmax(far, std::sqrt(d2));
    }
    g->radius = (far + 1.001 * most + 6 * tolMax) * (1 + 1e-6);
    for (auto* v : {&g->normalX, &g->normalY, &g->normalZ, &g->firstX, &g->firstY, &g->firstZ, &g->aimX, &g->aimY,
                    &g->aimZ})
        v->assign(g->data.size(), 0.0f);
    g->usable.assign(g->data.size(), 0);
    for (int32_t i = 0; i < q->faceCount; ++i) g->usable[size_t(i)] = usableFace(q->faces[i]);
    g->belowPass = 0;
    for (size_t i = 0; i < g->data.size(); ++i) {
        g->normalX[i] = g->data[i].unit[0];
        g->normalY[i] = g->data[i].unit[1];
        g->normalZ[i] = g->data[i].unit[2];
        g->firstX[i] = g->data[i].first[0];
        g->firstY[i] = g->data[i].first[1];
        g->firstZ[i] = g->data[i].first[2];
        g->aimX[i] = g->data[i].aim[0];
        g->aimY[i] = g->data[i].aim[1];
        g->aimZ[i] = g->data[i].aim[2];
    }
    double half = 0;
    for (int k = 0; k < 3; ++k) half += (double(box->max[k]) - box->min[k]) * (double(box->max[k]) - box->min[k]);
    buildFaceTree(g, 0.5 * std::sqrt(half));
    // Cells as near a cube as the box allows.
    double volume = 1;
    for (int k = 0; k < 3; ++k) volume *= g->reach[3 + k] - g->reach[k];
    const double side = std::cbrt(volume / (4.0 * std::fmax(1.0, double(g->faceOrder.size()))));
    for (int k = 0; k < 3; ++k) {
        const double extent = g->reach[3 + k] - g->reach[k];
        const double count = side > 0 ? std::ceil(extent / side) : 1.0;
        g->cellCounts[k] = !(count >= 1) ? 1 : (count > 32 ? 32 : int32_t(count));
        g->cellLo[k] = g->reach[k];
        g->cellStep[k] = extent / g->cellCounts[k];
        g->cellScale[k] = extent > 0 ? g->cellCounts[k] / extent : 0.0;
    }
    g->cellOf3.clear();
    g->cellLists.clear();
    g->cellFaces.clear();
    g->order.resize(q->vertexCount);
    for (uint32_t i = 0; i < q->vertexCount; ++i) g->order[i] = i;
    g->balls.clear();
    if (q->vertexCount) (void)buildBalls(g, q->vertices, 0, q->vertexCount);
    return true;
}

// The polyhedron's face data for this run, made on first use; null when it
// has no box.
PolyRun* runOf(Polyhedron* q) {
    auto it = gRuns.find(q);
    if (it != gRuns.end()) {
        PolyRun& g = it->second;
        if (g.vertices == q->vertices && g.faces == q->faces && g.vertexCount == q->vertexCount &&
            g.faceCount == q->faceCount)
            return &g;
        gRuns.erase(it);
    }
    PolyRun& g = gRuns[q];
    if (!buildGrid(q, &g)) {
        gRuns.erase(q);
        return nullptr;
    }
    return &g;
}

void worldBoxInto(Polyhedron* p, const PolyRun* g, BBox6* out);

const BBox6& worldBoxOf(PolyRun* r, Polyhedron* p) {
    if (r->boxPass != gPass) {
        worldBoxInto(p, r, &r->box);
        r->boxPass = gPass;
    }
    return r->box;
}

// A point through the transform, as mxTransformPoint3f gives it.
inline void transformAt(const float* v, float* out, const Mx34* m) {
    const double x = v[0], y = v[1], z = v[2];
    const float* a = m->m;
    out[0] = static_cast<float>(a[0] * x + a[1] * y + a[2] * z + a[3]);
    out[1] = static_cast<float>(a[4] * x + a[5] * y + a[6] * z + a[7]);
    out[2] = static_cast<float>(a[8] * x + a[9] * y + a[10] * z + a[11]);
}

// The world z of a vertex, as mxTransformPoint3f gives it.
float worldZ(const float* v, const Mx34* m) {
    const double x = v[0], y = v[1], z = v[2];
    const float* a = m->m;
    return static_cast<float>(a[8] * x + a[9] * y + a[10] * z + a[11]);
}

// The lengths of the rows of the transform's linear part: a ball of
// radius r goes to a box of half-widths r times these.
void rowLengths(const Mx34* xf, double* out) {
    const float* m = xf->m;
    for (int i = 0; i < 3; ++i)
        out[i] = std::sqrt(double(m[4 * i]) * m[4 * i] + double(m[4 * i + 1]) * m[4 * i + 1] +
                           double(m[4 * i + 2]) * m[4 * i + 2]);
}

// At most how much the transform's linear part stretches a vector: the
// square root of the largest row sum of its Gram matrix.
double stretchOf(const Mx34* xf) {
    const float* m = xf->m;
    double most = 0;
    for (int a = 0; a < 3; ++a) {
        double row = 0;
        for (int b = 0; b < 3; ++b)
            row += std::fabs(double(m[a]) * m[b] + double(m[4 + a]) * m[4 + b] + double(m[8 + a]) * m[8 + b]);
        most = std::fmax(most, row);
    }
    return std::sqrt(most) * (1 + 1e-6);
}

// Where a ball of vertices can lie along world axis i: its extent, grown
// for the rounding of the transform.
[[gnu::always_inline]] inline void runWorldSpan(const VertexBall& r, const Mx34* xf, const double* rows, int i, double* lo, double* hi) {
    const float* m = xf->m;
    const double c = m[4 * i] * r.centre[0] + m[4 * i + 1] * r.centre[1] + m[4 * i + 2] * r.centre[2] + m[4 * i + 3];
    const double half = r.radius * rows[i];
    const double slack = 1e-6 * (std::fabs(c) + half + std::fabs(m[4 * i + 3]) + 1);
    *lo = c - half - slack;
    *hi = c + half + slack;
}

// The polyhedron's world box this pass (empty without vertices).
void passBoxOf(Polyhedron* p, BBox6* out) {
    if (PolyRun* r = runOf(p)) {
        *out = worldBoxOf(r, p);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        out->min[i] = 8e18f;
        out->max[i] = -8e18f;
    }
}

// ---- ground -----------------------------------------------------------------

// Whether a ball of vertices lies wholly above the ground.
bool runAbove(const VertexBall& r, const Mx34* m, const double* rows) {
    double lo, hi;
    runWorldSpan(r, m, rows, 2, &lo, &hi);
    return lo > 0;
}

struct Lowest {
    float z;
    bool boxes;
};
int32_t lowestZ(Polyhedron* p, void* arg) {
    Lowest* l = static_cast<Lowest*>(arg);
    if (l->boxes) {
        // Only a vertex below the ground counts.
        PolyRun* r = runOf(p);
        if (!r) return 0;
        double rows[3];
        rowLengths(&p->head.xform, rows);
        r->below.clear();
        keptVertices(
            *r, [&](const VertexBall& b) { return runAbove(b, &p->head.xform, rows); }, &gKept);
        for (uint32_t i : gKept) {
            const float z = worldZ(p->vertices + 3 * i, &p->head.xform);
            if (z < l->z) l->z = z;
            if (z <= 0.0f) r->below.push_back(i);
        }
        r->belowPass = gPass;
        return 0;
    }
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        float w[3];
        mxTransformPoint3f(p->vertices + 3 * i, w, &p->head.xform);
        if (w[2] < l->z) l->z = w[2];
    }
    return 0;
}

struct GroundPass {
    PhysBody* body;
    bool boxes;
};
int32_t groundVertex(const GroundPass* g, Polyhedron* p, uint32_t i) {
    static const float up[3] = {0, 0, 1}, origin[3] = {0, 0, 0};
    float w[3];
    mxTransformPoint3f(p->vertices + 3 * i, w, &p->head.xform);
    if (w[2] <= 0.0f && !addContact(g->body, w, kPointGround, up, origin, nullptr)) return errNoMemory;
    return 0;
}
int32_t groundVertices(Polyhedron* p, void* arg) {
    const GroundPass* g = static_cast<GroundPass*>(arg);
    if (g->boxes) {
        const PolyRun* r = runOf(p);
        if (!r) return 0;
        if (r->belowPass == gPass) {
            for (uint32_t i : r->below)
                if (groundVertex(g, p, i) < 0) return errNoMemory;
            return 0;
        }
        double rows[3];
        rowLengths(&p->head.xform, rows);
        keptVertices(
            *r, [&](const VertexBall& b) { return runAbove(b, &p->head.xform, rows); }, &gKept);
        for (uint32_t i : gKept)
            if (worldZ(p->vertices + 3 * i, &p->head.xform) <= 0.0f && groundVertex(g, p, i) < 0)
                return errNoMemory;
        return 0;
    }
    for (uint32_t i = 0; i < p->vertexCount; ++i)
        if (groundVertex(g, p, i) < 0) return errNoMemory;
    return 0;
}

int32_t groundContacts(PhysSimState* s) {
    const bool boxes = !s->fullContactTest;
    // A penetration takes the step back unless the step cannot be taken
    // back: then every body's vertices below the ground are wanted.
    const bool takesBack = s->step > kPhysMinStep && !s->retry && !s->constStep;
    bool below = false, penetration = false;
    for (ListNode* n = s->bodies.head; n->succ && !(penetration && takesBack); n = n->succ) {
        Lowest l = {0.0f, boxes};
        (void)physForEachPoly(bodyOf(n)->attr->owner, lowestZ, &l);
        if (l.z < 0.0f) below = true;
        if (l.z < -0.0001f) penetration = true;
    }
    if (penetration && takesBack) return 1;
    if (!below) return 3;
    for (ListNode* n = s->bodies.head; n->succ; n = n->succ) {
        GroundPass g = {bodyOf(n), boxes};
        int32_t rc = physForEachPoly(g.body->attr->owner, groundVertices, &g);
        if (rc < 0) return rc;
    }
    return 2;
}

bool inNear(const float* p, const FaceData& d) {
    for (int k = 0; k < 3; ++k)
        if (p[k] < d.near[k] || p[k] > d.near[3 + k]) return false;
    return true;
}

// The full inside test: every face for the surface, then the crossings of
// the ray along x.
int32_t insideFull(const float* p, const Polyhedron* q) {
    const float tol = surfaceTolerance(p);
    int32_t crossings = 0;
    bool grazed = false;
    for (int32_t i = 0; i < q->faceCount; ++i) {
        const PolyFace* f = q->faces[i];
        if (!usableFace(f)) continue;
        double n[3], len;
        facePlane(q, f, n, &len);
        if (onFace(p, q, f, n, len, tol)) return 1;
        if (!grazed && faceCrossing(p, q, f, &crossings) < 0) grazed = true;
    }
    return grazed ? windingInside(p, q) : crossings & 1;
}

// The same answer through the face data: only the faces of p's cell whose
// boxes hold it.
int32_t insideByGrid(const float* p, const Polyhedron* q, const PolyRun& g) {
    for (int k = 0; k < 3; ++k)
        if (!(p[k] >= g.reach[k] && p[k] <= g.reach[3 + k])) return 0;
    double d2 = 0;
    for (int k = 0; k < 3; ++k) d2 += (p[k] - g.centre[k]) * (p[k] - g.centre[k]);
    if (d2 > g.radius * g.radius) return 0;
    const float tol = surfaceTolerance(p);
    const size_t cell = size_t(cellOf(g, 1, p[2])) * g.cells[0] + cellOf(g, 0, p[1]);
    int32_t crossings = 0;
    bool grazed = false;
    for (int32_t k = g.start[cell]; k < g.start[cell + 1]; ++k) {
        const int32_t i = g.list[size_t(k)];
        const FaceData& d = g.data[size_t(i)];
        const PolyFace* f = q->faces[i];
        if (inNear(p, d) && onFace(p, q, f, d.n, d.len, tol)) return 1;
        if (grazed || p[1] < d.ray[0] || p[1] > d.ray[1] || p[2] < d.ray[2] || p[2] > d.ray[3]) continue;
        if (faceCrossing(p, q, f, &crossings) < 0) grazed = true;
    }
    return grazed ? windingInside(p, q) : crossings & 1;
}

// The signed distance of l from the plane of normal nn through v, in
// single precision as the vector routines give it.
float planeDistance(const float* nn, const float* l, const float* v) {
    float rel[3];
    for (int i = 0; i < 3; ++i) rel[i] = static_cast<float>(double(l[i]) - v[i]);
    return static_cast<float>(double(nn[0]) * rel[0] + double(nn[1]) * rel[1] + double(nn[2]) * rel[2]);
}

// Whether the angle between nn and d is below a right angle, by the angle
// routine.
bool facesAlong(const float* nn, const float* d) {
    float a[3], b[3], axis[3];
    std::memcpy(a, nn, sizeof a);
    std::memcpy(b, d, sizeof b);
    return mxAngleBtwVecs3f(a, b, axis) < kHalfPi;
}

// facesAlong for face i of the face data; dn: d as the angle routine
// normalises it. Away from a right angle the cosine's sign decides (the
// routine's angle is then well on its side); near it the routine does.
[[gnu::noinline]] bool facesAlongNear(const PolyRun* faces, int32_t i, const float* d) {
    return facesAlong(faces->data[size_t(i)].unit, d);
}
inline bool facesAlongAt(const PolyRun* faces, int32_t i, const float* d, const float* dn) {
    const double c = double(faces->aimX[size_t(i)]) * dn[0] + double(faces->aimY[size_t(i)]) * dn[1] +
                     double(faces->aimZ[size_t(i)]) * dn[2];
    if (c >= 0.01) return true;
    if (c <= -0.01) return false;
    return facesAlongNear(faces, i, d);
}

// The plane distance of l from face i of the face data, in single
// precision as the vector routines give it.
inline float planeDistanceAt(const PolyRun* g, size_t i, double l0, double l1, double l2) {
    const float r0 = static_cast<float>(l0 - g->firstX[i]), r1 = static_cast<float>(l1 - g->firstY[i]),
                r2 = static_cast<float>(l2 - g->firstZ[i]);
    return static_cast<float>(double(g->normalX[i]) * r0 + double(g->normalY[i]) * r1 + double(g->normalZ[i]) * r2);
}

// The first usable face turned towards d (facesAlongAt), or -1: block by
// block, passing over a block whose aims all lie well away from dn.
int32_t firstAlong(const PolyRun* g, const float* d, const float* dn) {
    const double dl = std::sqrt(double(dn[0]) * dn[0] + double(dn[1]) * dn[1] + double(dn[2]) * dn[2]);
    for (size_t b = 0; b < g->blocks.size(); ++b) {
        const FaceBlock& k = g->blocks[b];
        if (!k.usable) continue;
        const double most = k.aimMean[0] * dn[0] + k.aimMean[1] * dn[1] + k.aimMean[2] * dn[2] + k.aimSpread * dl;
        if (most + 1e-9 < -0.01) continue;
        const size_t end = std::min(g->usable.size(), (b + 1) * kBlockFaces);
        for (size_t i = b * kBlockFaces; i < end; ++i)
            if (g->usable[i] && facesAlongAt(g, int32_t(i), d, dn)) return int32_t(i);
    }
    return -1;
}

struct Nearest {
    float dist;
    int32_t face;
    bool open;  // still looking for a nearer face
    bool nearer(float x, int32_t i) const { return x < dist || (x == dist && i < face); }
};

// The list of the grid cell holding l, made on first use; null when l lies
// outside the grid (or is not a number).
const CellList* cellListAt(PolyRun* g, const float* l) {
    if (g->faceOrder.size() > kCellGridFaces) return nullptr;
    int32_t at[3];
    for (int k = 0; k < 3; ++k) {
        const double t = std::floor((double(l[k]) - g->cellLo[k]) * g->cellScale[k]);
        if (!(t >= 0 && t < g->cellCounts[k])) return nullptr;
        at[k] = int32_t(t);
    }
    if (g->cellOf3.empty()) g->cellOf3.assign(size_t(g->cellCounts[0]) * g->cellCounts[1] * g->cellCounts[2], -1);
    const size_t cell = (size_t(at[2]) * g->cellCounts[1] + at[1]) * g->cellCounts[0] + at[0];
    if (g->cellOf3[cell] >= 0) return &g->cellLists[size_t(g->cellOf3[cell])];
    // The cell, grown for the rounding of the place found for l; over it a
    // face's plane distance n . (l - f) is at least n . (c - f) less the
    // normal's reach over the half sides, less the rounding of the
    // distance as worked out (a few units of the last place of the offsets
    // from f, well within 2e-6 of their sum).
    double c[3], h[3], hSum = 0;
    for (int k = 0; k < 3; ++k) {
        const double grow = 1e-6 * (std::fabs(g->cellLo[k]) + g->cellStep[k] * g->cellCounts[k]) + 1e-30;
        const double lo = g->cellLo[k] + at[k] * g->cellStep[k] - grow;
        const double hi = g->cellLo[k] + (at[k] + 1) * g->cellStep[k] + grow;
        c[k] = 0.5 * (lo + hi);
        h[k] = 0.5 * (hi - lo);
        hSum += h[k];
    }
    // A face whose distance is not below zero anywhere in the cell bounds
    // the nearest of all from above: a face whose bound lies beyond the
    // least such is left out (only a preferred face turned towards d may
    // then want the tree).
    static std::vector<CellFace> all;
    all.clear();
    double most = 8e18;
    for (int32_t i : g->faceOrder) {
        const size_t f = size_t(i);
        const double n0 = g->normalX[f], n1 = g->normalY[f], n2 = g->normalZ[f];
        const double e0 = c[0] - g->firstX[f], e1 = c[1] - g->firstY[f], e2 = c[2] - g->firstZ[f];
        const double mid = n0 * e0 + n1 * e1 + n2 * e2;
        const double reach = std::fabs(n0) * h[0] + std::fabs(n1) * h[1] + std::fabs(n2) * h[2] +
                             2e-6 * (std::fabs(e0) + std::fabs(e1) + std::fabs(e2) + hSum) + 1e-30;
        const double least = mid - reach;
        if (least >= 0 && mid + reach < most) most = mid + reach;
        all.push_back({least >= -8e18 ? least : -8e18, i});
    }
    const auto before = [](const CellFace& a, const CellFace& b) {
        return a.least < b.least || (a.least == b.least && a.face < b.face);
    };
    CellList list = {int32_t(g->cellFaces.size()), 0, 8e18};
    const auto keep = std::partition(all.begin(), all.end(), [most](const CellFace& e) { return !(e.least > most); });
    for (auto e = keep; e != all.end(); ++e) list.next = std::fmin(list.next, e->least);
    size_t kept = size_t(keep - all.begin());
    if (kept > size_t(kCellFaces)) {
        std::nth_element(all.begin(), all.begin() + kCellFaces, keep, before);
        for (auto e = all.begin() + kCellFaces; e != keep; ++e) list.next = std::fmin(list.next, e->least);
        kept = size_t(kCellFaces);
    }
    std::sort(all.begin(), all.begin() + ptrdiff_t(kept), before);
    list.count = int32_t(kept);
    g->cellFaces.insert(g->cellFaces.end(), all.begin(), all.begin() + list.count);
    g->cellOf3[cell] = int32_t(g->cellLists.size());
    g->cellLists.push_back(list);
    return &g->cellLists.back();
}

// The faces of l's cell in rising order of their bounds, until no bound is
// below the nearest found; false when a face the cell's list left out may
// still be nearer (or l has no cell). negative: whether a face looked at
// lies below zero (or not a number); when the list answers, every face it
// passed over lies above the nearest found.
bool nearestByCell(const float* l, const float* d, const float* dn, PolyRun* g, Nearest* fb, Nearest* pr,
                   bool* negative) {
    const CellList* list = cellListAt(g, l);
    if (!list) return false;
    const double l0 = l[0], l1 = l[1], l2 = l[2];
    for (int32_t k = list->first; k < list->first + list->count; ++k) {
        const CellFace& e = g->cellFaces[size_t(k)];
        const bool fbNeeds = fb->open && !(e.least > fb->dist);
        const bool prNeeds = pr->open && !(e.least > pr->dist);
        if (!fbNeeds && !prNeeds) return true;
        const float x = planeDistanceAt(g, size_t(e.face), l0, l1, l2);
        if (!(x >= 0.0f)) {
            *negative = true;
            continue;
        }
        if (fbNeeds && fb->nearer(x, e.face)) {
            fb->dist = x;
            fb->face = e.face;
        }
        if (prNeeds && pr->nearer(x, e.face) && facesAlongAt(g, e.face, d, dn)) {
            pr->dist = x;
            pr->face = e.face;
        }
    }
    return !(fb->open && !(list->next > fb->dist)) && !(pr->open && !(list->next > pr->dist));
}

bool nearestWalk(const float* l, const float* d, const float* dn, PolyRun* g, Nearest* fb, Nearest* pr);

// The fallback and preferred faces of nearestFace through the face tree.
// A walk over the faces in index order keeps the first face, or the first
// face turned towards d, when l lies behind its plane (or its distance is
// not a number); else the first face of the least distance that is not
// below zero. The tree gives the same faces: a node is passed over when no
// plane distance of its faces, as rounded, can be below the nearest found
// (or none of its faces is turned towards d); so does the list of l's grid
// cell, when the faces it leaves out cannot be nearer.
void nearestByTree(const float* l, const float* d, const float* dn, PolyRun* g, Nearest* fb, Nearest* pr) {
    const double l0 = l[0], l1 = l[1], l2 = l[2];
    fb->face = g->firstUsable;
    fb->open = false;
    pr->face = -1;
    pr->open = false;
    if (fb->face < 0) return;
    fb->dist = planeDistanceAt(g, size_t(fb->face), l0, l1, l2);
    fb->open = fb->dist >= 0.0f;
    // The nearest face of all, when it is turned towards d, is the nearest
    // of those turned towards d as well; and when no face lies below zero,
    // the first face turned towards d does not, whichever it is.
    Nearest none = {0.0f, -1, false};
    bool allAbove = false;
    if (fb->open) {
        allAbove = nearestWalk(l, d, dn, g, fb, &none);
        if (allAbove && facesAlongAt(g, fb->face, d, dn)) {
            *pr = *fb;
            return;
        }
    }
    pr->face = firstAlong(g, d, dn);
    if (pr->face >= 0) {
        pr->dist = planeDistanceAt(g, size_t(pr->face), l0, l1, l2);
        pr->open = pr->dist >= 0.0f;
    }
    if (!pr->open) return;
    if (fb->open && facesAlongAt(g, fb->face, d, dn)) {
        if (pr->nearer(fb->dist, fb->face)) *pr = *fb;
        return;
    }
    (void)nearestWalk(l, d, dn, g, &none, pr);
}

// nearestByTree's walk for the open ones of fb and pr, from what they hold;
// true when the grid cell's list answered and found no face below zero.
bool nearestWalk(const float* l, const float* d, const float* dn, PolyRun* g, Nearest* fb, Nearest* pr) {
    // Most points find their faces in the list of their grid cell; the
    // tree goes on from what the list found.
    bool negative = false;
    if (nearestByCell(l, d, dn, g, fb, pr, &negative)) return !negative;
    const double l0 = l[0], l1 = l[1], l2 = l[2];
    const double dl = std::sqrt(double(dn[0]) * dn[0] + double(dn[1]) * dn[1] + double(dn[2]) * dn[2]);
    // The least distance any face of node b can have: the least its
    // normals' cone gives along l's offset from its origin, less the lift,
    // less the rounding of the distances (three units of the last place of
    // the offsets from the corners at most) and of the unit normals' length.
    auto least = [&](const FaceBall& b) {
        const double e0 = l0 - b.origin[0], e1 = l1 - b.origin[1], e2 = l2 - b.origin[2];
        const double len2 = e0 * e0 + e1 * e1 + e2 * e2, len = std::sqrt(len2);
        const double along = b.axis[0] * e0 + b.axis[1] * e1 + b.axis[2] * e2;
        // The least n . e over the cone: at the angle from e the cone
        // comes closest to its opposite.
        const double most = along < -len * b.cosAngle
                                ? -len
                                : along * b.cosAngle - std::sqrt(std::fmax(0.0, len2 - along * along)) * b.sinAngle;
        return most - b.lift - 2e-6 * (len + b.reach) - 1e-30;
    };
    auto noneAlong = [&](const FaceBall& b) {
        return b.aimMean[0] * dn[0] + b.aimMean[1] * dn[1] + b.aimMean[2] * dn[2] + b.aimSpread * dl + 1e-9 < -0.01;
    };
    auto passOver = [&](const FaceBall& b, double lb, bool* fbNeeds, bool* prNeeds) {
        *fbNeeds = fb->open && !(lb > fb->dist);
        *prNeeds = pr->open && !(lb > pr->dist) && !noneAlong(b);
        return !*fbNeeds && !*prNeeds;
    };
    // Depth first, the half of the lower bound first.
    struct Entry {
        int32_t node;
        double lb;
    };
    Entry stack[80];
    int32_t top = 0;
    stack[top++] = {0, least(g->faceBalls[0])};
    while (top > 0) {
        const Entry e = stack[--top];
        const FaceBall& b = g->faceBalls[size_t(e.node)];
        bool fbNeeds = false, prNeeds = false;
        if (passOver(b, e.lb, &fbNeeds, &prNeeds)) continue;
        if (b.left < 0 || top + 2 > 80) {
            for (uint32_t k = b.first; k < b.first + b.count; ++k) {
                const int32_t i = g->faceOrder[k];
                const float x = planeDistanceAt(g, size_t(i), l0, l1, l2);
                if (!(x >= 0.0f)) continue;
                if (fbNeeds && fb->nearer(x, i)) {
                    fb->dist = x;
                    fb->face = i;
                }
                if (prNeeds && pr->nearer(x, i) && facesAlongAt(g, i, d, dn)) {
                    pr->dist = x;
                    pr->face = i;
                }
            }
            continue;
        }
        const double lbL = least(g->faceBalls[size_t(b.left)]), lbR = least(g->faceBalls[size_t(b.right)]);
        if (lbL <= lbR) {
            stack[top++] = {b.right, lbR};
            stack[top++] = {b.left, lbL};
        } else {
            stack[top++] = {b.left, lbL};
            stack[top++] = {b.right, lbR};
        }
    }
    return false;
}

// The depth of l below the face it most likely came through (direction d);
// that face's normal and a point of its plane. faces: the face data, or
// null to work the normals out here.
float nearestFace(const float* l, const float* d, const Polyhedron* q, PolyRun* faces, float* normal,
                  float* plane) {
    int32_t fallback = -1, preferred = -1;
    float fbDist = 0.0f, prDist = 0.0f;
    float fbN[3] = {0, 0, 0}, prN[3] = {0, 0, 0};
    float dn[3] = {d[0], d[1], d[2]};
    mxNormalize3f(dn);
    if (faces) {
        Nearest fb = {}, pr = {};
        nearestByTree(l, d, dn, faces, &fb, &pr);
        fallback = fb.face;
        fbDist = fb.dist;
        preferred = pr.face;
        prDist = pr.dist;
        if (fallback >= 0) std::memcpy(fbN, faces->data[size_t(fallback)].unit, sizeof fbN);
        if (preferred >= 0) std::memcpy(prN, faces->data[size_t(preferred)].unit, sizeof prN);
    }
    for (int32_t i = 0; i < q->faceCount && !faces; ++i) {
        const PolyFace* f = q->faces[i];
        if (!usableFace(f)) continue;
        float nn[3];
        faceNormalRaw(q, f, nn);
        const float dist = planeDistance(nn, l, vertexOf(q, &f->corners[0]));
        if (fallback < 0 || (dist >= 0.0f && dist < fbDist)) {
            fallback = i;
            fbDist = dist;
            std::memcpy(fbN, nn, sizeof fbN);
        }
        if ((preferred < 0 || (dist >= 0.0f && dist < prDist)) && facesAlong(nn, d)) {
            preferred = i;
            prDist = dist;
            std::memcpy(prN, nn, sizeof prN);
        }
    }
    if (fallback < 0) {
        normal[0] = normal[1] = 0.0f;
        normal[2] = 1.0f;
        std::memcpy(plane, l, 3 * sizeof(float));
        return 0.0f;
    }
    const bool usePreferred = preferred >= 0 && (fbDist == 0.0f || prDist / fbDist <= 1.5f);
    const int32_t k = usePreferred ? preferred : fallback;
    const PolyFace* f = q->faces[k];
    std::memcpy(normal, usePreferred ? prN : fbN, 3 * sizeof(float));
    std::memcpy(plane, vertexOf(q, &f->corners[f->normalCorners[1]]), 3 * sizeof(float));
    return usePreferred ? prDist : fbDist;
}

struct ContactPass {
    PhysSimState* s;
    int32_t counter;
    bool boxes;  // the box and face pre-tests (off: every vertex through the full test)
};

int32_t vertexContacts(ContactPass* cp, Polyhedron* p, Polyhedron* q, PhysBody* bp, PhysBody* bq,
                       const BBox6& qBox) {
    PhysSimState* s = cp->s;
    Mx34 inv;
    if (mxInvertMx3f(&q->head.xform, &inv) < 0) return 0;
    PolyRun* grid = nullptr;
    const PolyRun* own = nullptr;
    if (cp->boxes) {
        grid = runOf(q);
        own = runOf(p);
        if (!grid || !own) return 0;
    }
    float pc[3];
    mxTransformPoint3f(p->head.axes, pc, &inv);
    double rows[3], qCentre[3] = {0, 0, 0}, reach = 0;
    rowLengths(&p->head.xform, rows);
    const double pStretch = stretchOf(&p->head.xform);
    if (grid) {
        // q's ball in the world, grown for the rounding of the transforms.
        const float* m = q->head.xform.m;
        double far = 1;
        for (int i = 0; i < 3; ++i) {
            qCentre[i] = m[4 * i] * grid->centre[0] + m[4 * i + 1] * grid->centre[1] + m[4 * i + 2] * grid->centre[2] +
                         m[4 * i + 3];
            far = std::fmax(far, std::fabs(qCentre[i]) + std::fabs(m[4 * i + 3]));
        }
        const double r = grid->radius * stretchOf(&q->head.xform);
        reach = r + 4e-5 * (far + r);
    }
    // In index order, passing over the balls of vertices that lie apart
    // from q's box or ball, then over each vertex that does.
    const double vertexReach = reach * (1 + 1e-6) + 1e-6;
    if (own)
        keptVertices(
            *own,
            [&](const VertexBall& r) {
                double gap = 0;
                for (int k = 0; k < 3; ++k) {
                    double lo, hi;
                    runWorldSpan(r, &p->head.xform, rows, k, &lo, &hi);
                    if (hi < qBox.min[k] || lo > qBox.max[k]) return true;
                    const double c = 0.5 * (lo + hi) - qCentre[k];
                    gap += c * c;
                }
                const double r2 = reach + r.radius * pStretch * (1 + 1e-6) + 1e-6;
                return gap > r2 * r2;
            },
            &gKept);
    const size_t count = own ? gKept.size() : p->vertexCount;
    for (size_t at = 0; at < count; ++at) {
        const uint32_t i = own ? gKept[at] : uint32_t(at);
        float w[3], l[3], d[3], n[3], plane[3];
        transformAt(p->vertices + 3 * i, w, &p->head.xform);
        if (own) {
            if (!inBox(w, qBox)) continue;
            double gap = 0;
            for (int k = 0; k < 3; ++k) gap += (w[k] - qCentre[k]) * (w[k] - qCentre[k]);
            if (gap > vertexReach * vertexReach) continue;
        }
        transformAt(w, l, &inv);
        if (!(grid ? insideByGrid(l, q, *grid) : insideFull(l, q))) continue;
        mxSubVecInto3f(l, pc, d);
        const float depth = nearestFace(l, d, q, grid, n, plane);
        if (depth > 0.0001f && !s->constStep && !s->retry &&
            (!bq || bq->contactStreak == 0 || !bp || bp->contactsMade == 0) && s->step > kPhysMinStep)
            return errCancelled;
        float wn[3], wp[3], neg[3];
        mxRotateVec3f(n, wn, &q->head.xform);
        mxNormalize3f(wn);
        mxTransformPoint3f(plane, wp, &q->head.xform);
        FixationPoint* cq = nullptr;
        FixationPoint* cpnt = nullptr;
        if (bq) {
            cq = addContact(bq, w, kPointObject, wn, wp, p);
            if (!cq) return errNoMemory;
            ++bq->contactsMade;
        }
        if (bp) {
            neg[0] = -wn[0];
            neg[1] = -wn[1];
            neg[2] = -wn[2];
            cpnt = addContact(bp, w, kPointObject, neg, wp, q);
            if (!cpnt) return errNoMemory;
            ++bp->contactsMade;
        }
        if (cq && cpnt) {
            cq->partnerAttr = bp->attr;
            cq->partnerPoint = cpnt;
            cpnt->partnerAttr = bq->attr;
            cpnt->partnerPoint = cq;
        }
        ++cp->counter;
    }
    return 0;
}

struct PolyAgainst {
    ContactPass* cp;
    Polyhedron* p;
    PhysBody* bp;
    PhysBody* bq;
    BBox6 pBox;
};
int32_t againstPoly(Polyhedron* q, void* arg) {
    PolyAgainst* pa = static_cast<PolyAgainst*>(arg);
    BBox6 qBox;
    passBoxOf(q, &qBox);
    if (pa->cp->boxes && !boxesOverlap(pa->pBox, qBox)) return 0;
    int32_t rc = vertexContacts(pa->cp, pa->p, q, pa->bp, pa->bq, qBox);
    if (rc >= 0) rc = vertexContacts(pa->cp, q, pa->p, pa->bq, pa->bp, pa->pBox);
    return rc;
}

// P (of body bp, or of no body) against every polyhedron of body bq.
int32_t polyAgainstBody(ContactPass* cp, Polyhedron* p, PhysBody* bp, PhysBody* bq) {
    if (!collides(bp) || !collides(bq)) return 0;
    PolyAgainst pa = {cp, p, bp, bq, {}};
    passBoxOf(p, &pa.pBox);
    return physForEachPoly(bq->attr->owner, againstPoly, &pa);
}

struct BodyPass {
    ContactPass* cp;
    PhysBody* a;
    ListNode* from;
};
int32_t polyAgainstLater(Polyhedron* p, void* arg) {
    BodyPass* bp = static_cast<BodyPass*>(arg);
    for (ListNode* n = bp->from; n->succ; n = n->succ) {
        if (bp->cp->boxes && !boxesOverlap(bp->a->passBox, bodyOf(n)->passBox)) continue;
        int32_t rc = polyAgainstBody(bp->cp, p, bp->a, bodyOf(n));
        if (rc < 0) return rc;
    }
    return 0;
}

int32_t unionBox(Polyhedron* p, void* arg) {
    BBox6* all = static_cast<BBox6*>(arg);
    BBox6 b;
    passBoxOf(p, &b);
    for (int i = 0; i < 3; ++i) {
        all->min[i] = std::fmin(all->min[i], b.min[i]);
        all->max[i] = std::fmax(all->max[i], b.max[i]);
    }
    return 0;
}

// Each body's and obstacle's world box, once a pass: a pair whose boxes
// are apart has no polyhedra that meet.
void passBoxes(PhysSimState* s) {
    for (ListNode* n = s->bodies.head; n->succ; n = n->succ) {
        BBox6* b = &bodyOf(n)->passBox;
        for (int i = 0; i < 3; ++i) {
            b->min[i] = 8e18f;
            b->max[i] = -8e18f;
        }
        (void)physForEachPoly(bodyOf(n)->attr->owner, unionBox, b);
    }
    for (ListNode* o = s->obstacles.head; o->succ; o = o->succ) {
        PhysRef* r = reinterpret_cast<PhysRef*>(o);
        passBoxOf(static_cast<Polyhedron*>(r->node), &r->box);
    }
}

int32_t bodyContacts(PhysSimState* s) {
    ContactPass cp = {s, 0, !s->fullContactTest};
    int32_t rc = 0;
    passBoxes(s);
    for (ListNode* n = s->bodies.head; n->succ && rc >= 0; n = n->succ) {
        PhysBody* a = bodyOf(n);
        if (!(a->attr->flags & kPhysCollisions)) continue;
        BodyPass bp = {&cp, a, n->succ};
        rc = physForEachPoly(a->attr->owner, polyAgainstLater, &bp);
        for (ListNode* o = s->obstacles.head; o->succ && rc >= 0; o = o->succ) {
            PhysRef* r = reinterpret_cast<PhysRef*>(o);
            if (cp.boxes && !boxesOverlap(r->box, a->passBox)) continue;
            rc = polyAgainstBody(&cp, static_cast<Polyhedron*>(r->node), nullptr, a);
        }
    }
    if (rc == errCancelled) return 1;
    if (rc < 0) return 3;
    return cp.counter ? 2 : 3;
}

int32_t collectObstacle(void* node, void* arg) {
    if (!polyhIsMesh(node)) return 0;
    if (nodeGetClassId(nodeGetParentRaw(node)) == kClassMetaballGroup) return 0;
    PhysAnim* a = nullptr;
    if (mbFindGroup(node))
        a = physAttrOf(selFindMetaballMember(node));
    else
        a = physAttrOf(nodeGetRoot(node));
    if (!a) a = physAttrOf(node);
    if (a && a->body) return 0;
    auto* r = static_cast<PhysRef*>(memCalloc(sizeof(PhysRef)));
    if (!r) return errNoMemory;
    r->node = node;
    listAddTail(static_cast<ListHeader*>(arg), &r->link);
    return 0;
}
}  // namespace

namespace {
void worldBoxInto(Polyhedron* p, const PolyRun* g, BBox6* out) {
    const float* m = p->head.xform.m;
    double reach = 1.0, move = 0.0;
    for (int k = 0; k < 3; ++k) reach = std::fmax(reach, std::fmax(std::fabs(g->reach[k]), std::fabs(g->reach[3 + k])));
    for (int i = 0; i < 3; ++i)
        move = std::fmax(move, std::fabs(m[4 * i]) + std::fabs(m[4 * i + 1]) + std::fabs(m[4 * i + 2]));
    // The reach box through the transform: its centre's place, and its
    // half sides along each row.
    double lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        double c = m[4 * i + 3], half = 0;
        for (int j = 0; j < 3; ++j) {
            c += m[4 * i + j] * (0.5 * (g->reach[j] + g->reach[3 + j]));
            half += std::fabs(double(m[4 * i + j])) * (0.5 * (g->reach[3 + j] - g->reach[j]));
        }
        lo[i] = c - half;
        hi[i] = c + half;
    }
    // Grown for the rounding of the vertices' and the points' transforms;
    // the ball's box may be the closer.
    double far = std::fmax(std::fabs(m[3]), std::fmax(std::fabs(m[7]), std::fabs(m[11])));
    for (int i = 0; i < 3; ++i) far = std::fmax(far, std::fmax(std::fabs(lo[i]), std::fabs(hi[i])));
    const double grow = 2e-5 * (2 * far + move * reach + 1);
    for (int i = 0; i < 3; ++i) {
        const double c = m[4 * i] * g->centre[0] + m[4 * i + 1] * g->centre[1] + m[4 * i + 2] * g->centre[2] + m[4 * i + 3];
        const double half = g->radius * std::sqrt(double(m[4 * i]) * m[4 * i] + double(m[4 * i + 1]) * m[4 * i + 1] +
                                                  double(m[4 * i + 2]) * m[4 * i + 2]);
        out->min[i] = float(std::fmax(lo[i], c - half) - grow);
        out->max[i] = float(std::fmin(hi[i], c + half) + grow);
    }
}
}  // namespace

void physWorldBox(Polyhedron* p, BBox6* out) {
    for (int i = 0; i < 3; ++i) {
        out->min[i] = 8e18f;
        out->max[i] = -8e18f;
    }
    if (const PolyRun* g = runOf(p)) worldBoxInto(p, g, out);
}

int32_t physPointInPolyhedron(const float* p, const Polyhedron* q) {
    // The body is closed: a point on its surface is in it. Two bodies
    // meeting squarely have their vertices on each other's edges and faces.
    return insideFull(p, q);
}

float physNearestFace(const float* p, const float* d, Polyhedron* q, bool faceData, float* normal, float* plane) {
    return nearestFace(p, d, q, faceData ? runOf(q) : nullptr, normal, plane);
}

int32_t physPointInBody(const float* p, Polyhedron* q) {
    const PolyRun* g = runOf(q);
    return g ? insideByGrid(p, q, *g) : insideFull(p, q);
}

void physContactsForget() {
    gRuns.clear();
}

int32_t physDetectContacts(PhysSimState* s) {
    ++gPass;
    int32_t r = 0;
    if (s->ground) {
        r = groundContacts(s);
        if (r >= 0 && r != 1) {
            int32_t o = bodyContacts(s);
            if (o == 1 || o == 2) r = o;
        }
    } else {
        r = bodyContacts(s);
    }
    s->retry = 0;
    return r;
}

void physClearContacts(PhysBody* b) {
    PhysAnim* a = b->attr;
    std::memset(a->contactDv, 0, sizeof a->contactDv);
    std::memset(a->contactDw, 0, sizeof a->contactDw);
    while (!listIsEmpty(&a->runPoints)) {
        FixationPoint* p = pointOf(a->runPoints.tailpred);
        if (!isContact(p)) break;
        physPointDelete(p);
    }
}

void physShareMass(PhysAnim* a) {
    float sum = 0.0f;
    for (ListNode* n = a->runPoints.tailpred; n->pred && isContact(pointOf(n)); n = n->pred) {
        FixationPoint* c = pointOf(n);
        const float len = mxMagnitude3f(c->position);
        c->massShare = len > 1e-5f ? 1.0f / len : 1.0f;
        sum += c->massShare;
    }
    if (sum <= 0.0f) return;
    for (ListNode* n = a->runPoints.tailpred; n->pred && isContact(pointOf(n)); n = n->pred)
        pointOf(n)->massShare = pointOf(n)->massShare * a->mass / sum;
}

int32_t physRespondContacts(PhysBody* b, PhysSimState* s) {
    PhysAnim* a = b->attr;
    const float m = a->mass;
    FixationPoint* pins[3] = {};
    physCountPins(a, pins);
    float x[3] = {0, 0, 0}, dsum[3] = {0, 0, 0}, q[3] = {0, 0, 0};
    int32_t k1 = 0, k2 = 0;
    for (ListNode* n = a->runPoints.tailpred; n->pred && isContact(pointOf(n)); n = n->pred) {
        FixationPoint* c = pointOf(n);
        PhysAnim* other = c->partnerAttr;
        float p[3], u[3], u0[3];
        mxAddVecInto3f(a->centre, c->position, p);
        physPointVelocity(a->centre, pins[0], a->velocity, a->angular, p, u);
        std::memcpy(u0, u, sizeof u0);
        mxMulScalar3f(c->massShare / m, u);
        mxNormalize3f(c->normal);
        float px[3], rel[3];
        mxAddVecInto3f(p, x, px);
        mxSubVecInto3f(px, c->planePoint, rel);
        float depth = -mxDProdVec3f(rel, c->normal);
        if (depth > 1e-5f) {
            ++k2;
            if (other) depth *= other->mass / (other->mass + m);
            for (int i = 0; i < 3; ++i) x[i] += depth * c->normal[i];
            if (depth < 0.0001f) {
                const float g = 0.0001f / (depth * 0.5f);
                if (g < s->stepGrowth || s->stepGrowth == 0.0f) s->stepGrowth = g;
            }
        }
        const float ul = mxMagnitude3f(u);
        if (ul <= 1e-5f) continue;
        float slide = 0.0f;
        if (other) {
            if (!c->partnerPoint) return errGeneric;
            const float share = c->massShare;
            float e = 2.0f * ul * share / (other->mass + share);
            const float r = ul - e;
            if (b->contactStreak > 0) e *= 0.5f;
            float t[3], lin[3], ang[3];
            std::memcpy(t, u, sizeof t);
            mxMulScalar3f(e / ul, t);
            mxMulScalar3f(-r / ul, u);
            physSplitImpulse(other, p, t, other->centre, lin, ang);
            mxAddVec3f(lin, other->contactDv);
            mxAddVec3f(ang, other->contactDw);
            slide = 1.0f - (other->friction + a->friction) * 0.5f;
        } else {
            mxMulScalar3f(-1.0f, u);
            slide = 1.0f - a->friction;
        }
        if (slide > 1e-5f) {
            float nc[3], uc[3], axis[3];
            std::memcpy(nc, c->normal, sizeof nc);
            std::memcpy(uc, u, sizeof uc);
            float phi = mxAngleBtwVecs3f(nc, uc, axis);
            mxXProdVec3f(u, c->normal, axis);
            if (phi > kHalfPi) phi = kPi - phi;
            const float alpha = phi * slide * 2.0f;
            if (mxNormalize3f(axis) > 0.0f && alpha != 0.0f) {
                Mx34 rot;
                mxMakeRotMx3f(nullptr, axis, -alpha, &rot, nullptr);
                mxRotateVec3f(u, u, &rot);
            }
        }
        mxMulScalar3f(a->elasticity, u);
        if (!other) {
            const float dn = mxDProdVec3f(c->normal, u);
            if (dn < 0.0f) {
                for (int i = 0; i < 3; ++i) u[i] -= 2.0f * dn * c->normal[i];
                mxMulScalar3f(a->friction, u);
            }
        }
        float delta[3];
        for (int i = 0; i < 3; ++i) delta[i] = u[i] - u0[i] * c->massShare / m;
        const float dl = mxMagnitude3f(delta), sl = mxMagnitude3f(dsum);
        if (sl <= 1e-5f) {
            std::memcpy(dsum, delta, sizeof dsum);
            std::memcpy(q, p, sizeof q);
        } else {
            for (int i = 0; i < 3; ++i) q[i] += (p[i] - q[i]) * dl / (dl + sl);
            mxAddVec3f(delta, dsum);
        }
        ++k1;
    }
    for (ListNode* n = a->runPoints.tailpred; n->pred && isContact(pointOf(n)); n = n->pred) {
        const float* nn = pointOf(n)->normal;
        const float xn = mxDProdVec3f(x, nn);
        if (xn < 0.0f)
            for (int i = 0; i < 3; ++i) x[i] -= xn * nn[i];
    }
    std::memcpy(b->posCorr, x, sizeof x);
    if (k1 > 0) {
        float lin[3], ang[3];
        physSplitImpulse(a, q, dsum, a->centre, lin, ang);
        mxAddVec3f(lin, a->contactDv);
        mxAddVec3f(ang, a->contactDw);
    }
    if (k2 == 0) {
        b->contactsMade = 0;
        b->contactStreak = 0;
    } else {
        ++b->contactStreak;
    }
    return 0;
}

int32_t physCollectObstacles(PhysSimState* s) {
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = collectObstacle;
    req.argument = &s->obstacles;
    req.mode = kWalkAll;
    int32_t rc = treeWalk(sceneGetCurrent(), &req);
    return rc < 0 ? rc : 0;
}
