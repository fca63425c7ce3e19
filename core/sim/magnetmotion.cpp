// The magnetic tool's motions: each mouse step of a drag with the move tool
// becomes one step of the moving object (0) that keeps its contact with the
// anchor (1): sliding over the anchor's faces, rolling over an edge of
// either contact face, spinning about the contact normal, or scaling in the
// contact frame. "World" is through an object's working matrix (its matrix
// without scale); the shape data hold the vertices with the scale applied.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/geoseg.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/topo.h"
#include "core/scene/xformtree.h"
#include "core/sim/magnet.h"
#include "core/view/infopanel.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/view/timing.h"
#include "core/view/view.h"

namespace {

constexpr uint16_t kNavToolMode = 8;
// Radians, about 7.2 degrees. It bounds the turn of one mouse step, so a fast drag cannot swing
// the object far past the next face before the flush test in magnetRollAboutEdge sees it.
constexpr float kMaxRollStep = 0.125f;

// The anchor face whose edge loop was last laid out for sliding.
struct SlideCache {
    // The key of the cache: layOutAnchorFace returns early while this matches. The world points
    // below go through the anchor's working matrix, so they hold only as long as the anchor stays
    // put; setting this to null forces a new layout.
    const AdjFace* face = nullptr;
    int axisI = 0, axisJ = 1;
    int8_t sign = 1;
    std::vector<AdjVertex*> loop;
    std::vector<float> world;  // 3 per loop vertex
};

// The contact the axis and pivot were worked out for. A change of either face, the edge or the
// kind makes spinBy fill it again. The axis is a world vector, while the pivot stays in shape
// coordinates and so follows the object as it moves.
struct SpinCache {
    const AdjFace* face[2] = {nullptr, nullptr};
    const AdjEdge* edge = nullptr;
    uint8_t kind = 0xFF;
    float axis[3] = {0, 0, 0};
    float pivot[3] = {0, 0, 0};  // object 0's shape coordinates
};

// The frame is built at the first scaling step and then kept, so successive steps scale about the
// same origin and along the same axes. In this code magnetClearCaches is what drops it.
struct ScaleCache {
    bool built = false;
    Mx34 frame = kMxIdentity, inverse = kMxIdentity;
};

SlideCache slideCache;
SpinCache spinCache;
ScaleCache scaleCache;

Polyhedron* polyOf(int i) {
    AdjFace* f = magnetState.face[i];
    return f ? f->poly : nullptr;
}

// The scale split off here is discarded: the shape vertices already carry it, and leaving it in
// the matrix would apply it twice. The motions call this for object 0 alone, since the anchor does
// not move during a drag.
void refreshWork(int i) {
    if (Polyhedron* p = polyOf(i)) {
        float scale[6];
        mxUnMatrix3f(&p->head.xform, &magnetState.work[i], scale);
    }
}

void worldPoint(int i, const float* local, float* out) {
    mxTransformPoint3f(local, out, &magnetState.work[i]);
}

void worldVec(int i, const float* local, float* out) {
    mxRotateVec3f(local, out, &magnetState.work[i]);
}

void faceNormalWorld(int i, const AdjFace* f, float* out) {
    magnetFaceNormal(f, &magnetState.work[i], out);
}

void copy3(const float* from, float* to) {
    std::memcpy(to, from, 3 * sizeof(float));
}

// The face's vertices in its own orientation (the list order).
std::vector<AdjVertex*> loopOf(const AdjFace* f) {
    std::vector<AdjVertex*> v;
    for (AdjRef* r = f->verts; r; r = r->next) v.push_back(static_cast<AdjVertex*>(r->item));
    return v;
}

// Edges come in list order. magnetFindTipEdge relies on that order running round the face, as it
// takes the entry after an edge a-b for the one that leaves b.
std::vector<AdjEdge*> edgesOf(const AdjFace* f) {
    std::vector<AdjEdge*> e;
    for (AdjRef* r = f->edges; r; r = r->next) e.push_back(static_cast<AdjEdge*>(r->item));
    return e;
}

// Null has two causes: the edge is open on that side, or f does not border the edge at all.
AdjFace* otherSide(const AdjEdge* e, const AdjFace* f) {
    if (e->f1 == f) return e->f2;
    if (e->f2 == f) return e->f1;
    return nullptr;
}

// orient(x, y, z): +1 when z lies to the left of x -> y, -1 to the right,
// 0 within 1e-5.
int8_t orient(const float* x, const float* y, const float* z) {
    return geoOrient2D(z, x, y);
}

// The axis may have any nonzero length. It is normalized in a copy because callers pass shared
// state such as edgeAxis.
void rotation(const float* centre, const float* axis, float angle, Mx34* out) {
    float u[3];
    copy3(axis, u);
    (void)mxNormalize3f(u);
    mxMakeRotMx3f(centre, u, angle, out, nullptr);
}

void translation(const float* v, Mx34* out) {
    *out = kMxIdentity;
    out->m[3] = v[0];
    out->m[7] = v[1];
    out->m[11] = v[2];
}

// step = next after step.
void then(Mx34* step, const Mx34& next) {
    mxComposeInPlace3f(step, &next);
}

// The edge frame's components of a world vector.
void inEdgeFrame(const float* v, float* out) {
    const MagnetState& m = magnetState;
    out[0] = mxDProdVec3f(v, m.edgeAxis);
    out[1] = mxDProdVec3f(v, m.edgeY);
    out[2] = mxDProdVec3f(v, m.edgeZ);
}

// ---- sliding ----------------------------------------------------------------

void layOutAnchorFace(const AdjFace* a) {
    SlideCache& c = slideCache;
    if (c.face == a) return;
    c.face = a;
    float n[3];
    faceNormalWorld(1, a, n);
    // The axis of the normal's largest component is dropped, so the projected face cannot collapse
    // to a line. A normal of (0.1, -0.9, 0.4) gives k = 1, axes 2 and 0, and sign -1, meaning the
    // loop appears clockwise in that projection.
    int k = 0;
    for (int q = 1; q < 3; ++q)
        if (std::fabs(n[q]) > std::fabs(n[k])) k = q;
    // The two other axes in cyclic order, so that the face's own
    // orientation shows counter-clockwise when its normal's largest
    // component is positive.
    c.axisI = (k + 1) % 3;
    c.axisJ = (k + 2) % 3;
    c.sign = n[k] >= 0 ? 1 : -1;
    c.loop = loopOf(a);
    c.world.resize(3 * c.loop.size());
    for (size_t q = 0; q < c.loop.size(); ++q) worldPoint(1, c.loop[q]->pos, &c.world[3 * q]);
}

// Either direction matches, because an edge is stored once for both of its faces and one of them
// runs through it backwards.
AdjEdge* edgeJoining(const AdjFace* f, const AdjVertex* a, const AdjVertex* b) {
    for (AdjEdge* e : edgesOf(f))
        if ((e->v1 == a && e->v2 == b) || (e->v1 == b && e->v2 == a)) return e;
    return nullptr;
}

// The edge of the anchor face A that the world point lies beyond: the
// first pair of consecutive loop vertices with the point on their outer
// side. Its index in the loop goes to *at.
AdjEdge* magnetFindCrossedEdge(const AdjFace* a, const float* point, size_t* at) {
    layOutAnchorFace(a);
    const SlideCache& c = slideCache;
    const size_t n = c.loop.size();
    // For a loop that shows counter-clockwise the inside is on the left, so the outer side is -1;
    // a negative sign mirrors the projection and swaps the two. A point exactly on an edge scores
    // 0 and does not count as beyond it.
    const int8_t outer = c.sign > 0 ? -1 : 1;
    for (size_t q = 0; q < n; ++q) {
        const size_t r = (q + 1) % n;
        if (geoOrientAxes(point, &c.world[3 * q], &c.world[3 * r], c.axisI, c.axisJ) != outer)
            continue;
        if (AdjEdge* e = edgeJoining(a, c.loop[q], c.loop[r])) {
            *at = q;
            return e;
        }
    }
    return nullptr;
}

// Where p0-p1 meets the loop segment from a to b on the projection axes:
// true with the point on the segment a-b.
bool segmentsMeet(const float* p0, const float* p1, const float* a, const float* b, int i, int j,
                  float* out) {
    const double rx = double(p1[i]) - p0[i], ry = double(p1[j]) - p0[j];
    const double sx = double(b[i]) - a[i], sy = double(b[j]) - a[j];
    const double den = rx * sy - ry * sx;
    if (std::fabs(den) < 1e-12) return false;
    const double qx = double(a[i]) - p0[i], qy = double(a[j]) - p0[j];
    // Example on the two axes: p0 (0,0), p1 (2,0), a (1,-1), b (1,3) give den = 8, t = 0.5 and u =
    // 0.25, so the meeting point is (1,0). Near-parallel segments were rejected above, which keeps
    // this division sound.
    const double t = (qx * sy - qy * sx) / den;  // along p0-p1
    const double u = (qx * ry - qy * rx) / den;  // along a-b
    if (t < -1e-6 || t > 1 + 1e-6 || u < -1e-6 || u > 1 + 1e-6) return false;
    const double uc = std::clamp(u, 0.0, 1.0);
    // The test is flat, but the point is interpolated along a-b in all three coordinates, so it
    // lies on the real edge and not on its projection.
    for (int k = 0; k < 3; ++k) out[k] = float(a[k] + uc * (double(b[k]) - a[k]));
    return true;
}

// The foot of p on the line a-b, or the nearer end when it falls outside.
void footOnSegment(const float* p, const float* a, const float* b, float* out) {
    double d[3], w[3], dd = 0, dw = 0;
    for (int k = 0; k < 3; ++k) {
        d[k] = double(b[k]) - a[k];
        w[k] = double(p[k]) - a[k];
        dd += d[k] * d[k];
        dw += d[k] * w[k];
    }
    // A segment of zero length gives t = 0, hence the point a, instead of a division by zero.
    double t = dd > 0 ? dw / dd : 0;
    if (t < 0 || t > 1) t = t < 0.5 ? 0 : 1;
    for (int k = 0; k < 3; ++k) out[k] = float(a[k] + t * d[k]);
}

// Ends a roll over an anchor edge when the user slides instead: the object is laid flat in one
// step on the face the drag points to. The side is chosen as in magnetRollAboutEdge, f2 for a
// positive component along edgeY and f1 otherwise. If that face is missing, 0 is returned and the
// contact is left as it was.
int32_t finishRoll(const float* v, Mx34* step) {
    MagnetState& m = magnetState;
    float u[3];
    inEdgeFrame(v, u);
    const float s = u[1] > 0 ? 1.0f : -1.0f;
    AdjFace* side = s > 0 ? m.edge->f2 : m.edge->f1;
    if (!side) return 0;
    // Faces in contact look at each other, so the moving face's normal has to end up opposite to
    // the normal of the new anchor face.
    float target[3], n0[3];
    faceNormalWorld(1, side, target);
    mxMulScalar3f(-1, target);
    faceNormalWorld(0, m.face[0], n0);
    float a[3], b[3];
    copy3(n0, a);
    copy3(target, b);
    const float angle = mxAngleBtwVecs3f(a, b, nullptr);
    // Of the two senses about the edge, the one that lays the face flat.
    Mx34 turn[2];
    // Lower than any dot product of two unit vectors, so the first candidate is accepted and
    // turn[pick] is a real choice.
    float best = -2;
    int pick = 0;
    for (int q = 0; q < 2; ++q) {
        rotation(m.edgePivot, m.edgeAxis, q ? -angle : angle, &turn[q]);
        float r[3];
        mxRotateVec3f(n0, r, &turn[q]);
        const float d = mxDProdVec3f(r, target);
        if (d > best) best = d, pick = q;
    }
    *step = turn[pick];
    // The contact is switched before the caller applies the step, so the step returned here must
    // be applied or state and placement disagree.
    m.face[1] = side;
    m.contactKind = 0;
    m.edge = nullptr;
    slideCache.face = nullptr;
    return 1;
}

int32_t magnetSlide(const float* v, Mx34* step, const float* reference) {
    MagnetState& m = magnetState;
    // This has to come first. For kind 1 the edge belongs to the anchor, so the midpoint passed as
    // reference is in the anchor's coordinates and must not go through object 0's matrix below.
    if (m.contactKind == 1) return finishRoll(v, step);
    // The drag in the plane of the face that slides.
    const AdjFace* plane = m.contactKind == 2 ? m.face[1] : m.face[0];
    const int planeOwner = m.contactKind == 2 ? 1 : 0;
    float n[3];
    faceNormalWorld(planeOwner, plane, n);
    float vp[3];
    // Removing the part of the drag along the normal keeps the contact. With n = (0,0,1) and v =
    // (3,4,5), along is 5 and vp becomes (3,4,0).
    const float along = mxDProdVec3f(n, v);
    for (int k = 0; k < 3; ++k) vp[k] = v[k] - along * n[k];

    float p0[3], p1[3];
    worldPoint(0, reference, p0);
    for (int k = 0; k < 3; ++k) p1[k] = p0[k] + vp[k];
    const AdjFace* a = m.face[1];
    size_t at = 0;
    AdjEdge* crossed = magnetFindCrossedEdge(a, p1, &at);
    if (!crossed) {
        translation(vp, step);
        return 1;
    }
    const SlideCache& c = slideCache;
    const size_t count = c.loop.size();
    AdjEdge* e = nullptr;
    float cross[3];
    // Beyond a corner the point can be outside two edges, and the first one found need not be the
    // one the path crosses. The search therefore starts at that edge and goes once round the loop
    // for a real intersection.
    for (size_t q = 0; q < count && !e; ++q) {
        const size_t i = (at + q) % count, j = (i + 1) % count;
        if (segmentsMeet(p0, p1, &c.world[3 * i], &c.world[3 * j], c.axisI, c.axisJ, cross))
            e = edgeJoining(a, c.loop[i], c.loop[j]);
    }
    // No intersection turns up, for instance, when the reference point was already outside the
    // face. The first edge found is then used, crossed at its point nearest to p0.
    if (!e) {
        e = crossed;
        footOnSegment(p0, &c.world[3 * at], &c.world[3 * ((at + 1) % count)], cross);
    }
    // An open edge has no face to go on to. The object stops there, and face[1] is still the old
    // face because it is replaced further down.
    if (!e->f1 || !e->f2) {
        *step = kMxIdentity;
        return 0;
    }
    AdjFace* b = otherSide(e, a);
    if (!b) {
        *step = kMxIdentity;
        return 0;
    }
    float na[3], nb[3], axis[3];
    faceNormalWorld(1, a, na);
    faceNormalWorld(1, b, nb);
    float ta[3], tb[3];
    copy3(na, ta);
    copy3(nb, tb);
    const float t = mxAngleBtwVecs3f(ta, tb, axis);
    // Coplanar or opposite normals leave no usable perpendicular, so the edge's own direction
    // serves as the axis.
    if (std::fabs(t) < 1e-5f || mxMagnitude3f(axis) == 0) worldVec(1, e->dir, axis);
    m.face[1] = b;

    // Turning about p0 leaves the reference point in place, and the move that follows carries it
    // exactly to the crossing point. What remains of the drag past the edge is dropped; the next
    // mouse step continues on the new face.
    rotation(p0, axis, t, step);
    float move[3];
    mxSubVecInto3f(cross, p0, move);
    Mx34 tr;
    translation(move, &tr);
    then(step, tr);
    // Just past the edge, into the new face: across the edge in B's plane.
    float u[3], side[3], w[3];
    copy3(v, u);
    (void)mxNormalize3f(u);
    // Carries the drag direction over the edge. On the top of a box, na = (0,0,1) and u = (1,0,0)
    // give side = (0,1,0); with nb = (1,0,0), w is (0,0,-1), straight down the side. The nudge of
    // 1e-4 along w takes the point off the shared edge, where the next side test would be
    // undecided.
    mxXProdVec3f(na, u, side);
    mxXProdVec3f(side, nb, w);
    if (mxNormalize3f(w) > 0) {
        mxMulScalar3f(1e-4f, w);
        translation(w, &tr);
        then(step, tr);
    }
    return 1;
}

// ---- rolling ----------------------------------------------------------------

// The face's edges with their outward scores along d (object i's space),
// best first; equal scores keep the list order.
struct ScoredEdge {
    AdjEdge* edge;
    float score;
};

// g holds four floats per edge, the ends a and b in the plane frame, running counter-clockwise. A
// point on the border counts as inside.
bool magnetPointInFace(const std::vector<float>& g, const float* p) {
    const size_t n = g.size() / 4;
    for (size_t q = 0; q < n; ++q)
        if (orient(&g[4 * q], &g[4 * q + 2], p) < 0) return false;
    return true;
}

// Finds the edge of contact face i that the object would tip over when dragged along d: the one
// facing d best among those that touch or overlap the other contact face. An edge hanging clear of
// that face cannot carry the roll. Null leaves the score at -1.
AdjEdge* magnetFindTipEdge(int i, const float* d, float* score) {
    MagnetState& m = magnetState;
    const int o = 1 - i;
    const AdjFace* f = m.face[i];
    const AdjFace* g = m.face[o];
    *score = -1.0f;
    // d in object i's space: the transposed rotation.
    const float* w = m.work[i].m;
    const float dl[3] = {w[0] * d[0] + w[4] * d[1] + w[8] * d[2],
                         w[1] * d[0] + w[5] * d[1] + w[9] * d[2],
                         w[2] * d[0] + w[6] * d[1] + w[10] * d[2]};
    std::vector<ScoredEdge> order;
    for (AdjEdge* e : edgesOf(f)) {
        float dir[3], out[3];
        copy3(e->dir, dir);
        // The stored direction runs the way f1 goes round, so it is reversed for f2. Direction
        // times normal then points out of the face: (1,0,0) x (0,0,1) = (0,-1,0) for the lower
        // edge of a counter-clockwise face.
        if (e->f1 != f) mxMulScalar3f(-1, dir);
        mxXProdVec3f(dir, f->plane, out);
        order.push_back({e, mxDProdVec3f(out, dl)});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const ScoredEdge& a, const ScoredEdge& b) { return a.score > b.score; });

    // G's plane frame, at the world origin.
    const std::vector<AdjEdge*> ge = edgesOf(g);
    if (ge.empty()) return nullptr;
    float x[3], z[3], y[3];
    worldVec(o, ge[0]->dir, x);
    faceNormalWorld(o, g, z);
    mxXProdVec3f(z, x, y);
    // Both faces are compared in the plane of G, and the height above it is dropped, so a small
    // gap between them has no effect on the overlap.
    auto toFrame = [&](int owner, const float* local, float* out) {
        float p[3];
        worldPoint(owner, local, p);
        out[0] = mxDProdVec3f(p, x);
        out[1] = mxDProdVec3f(p, y);
        out[2] = 0;
    };
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    // G's edges a -> b in its own orientation, two frame points each.
    std::vector<float> gab;
    for (AdjEdge* e : ge) {
        const bool first = e->f1 == g;
        float a[3], b[3];
        toFrame(o, (first ? e->v1 : e->v2)->pos, a);
        toFrame(o, (first ? e->v2 : e->v1)->pos, b);
        gab.insert(gab.end(), {a[0], a[1], b[0], b[1]});
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min({lo[k], a[k], b[k]});
            hi[k] = std::max({hi[k], a[k], b[k]});
        }
    }
    const size_t gn = ge.size();
    for (const ScoredEdge& s : order) {
        float p1[3], p2[3];
        toFrame(i, s.edge->v1->pos, p1);
        toFrame(i, s.edge->v2->pos, p2);
        bool apart = false;
        for (int k = 0; k < 2; ++k) {
            const float emin = std::min(p1[k], p2[k]), emax = std::max(p1[k], p2[k]);
            if (emin - 1e-5f > hi[k] || emax + 1e-5f < lo[k]) apart = true;
        }
        if (apart) continue;
        bool accepted = false;
        for (size_t q = 0; q < gn && !accepted; ++q) {
            const float a[3] = {gab[4 * q], gab[4 * q + 1], 0};
            const float b[3] = {gab[4 * q + 2], gab[4 * q + 3], 0};
            const size_t nq = (q + 1) % gn;
            const float c[3] = {gab[4 * nq + 2], gab[4 * nq + 3], 0};
            // o1 and o2 tell on which sides of G's edge the ends p1 and p2 lie, o3 and o4 on which
            // sides of the candidate a and b lie. Opposite signs in both pairs are a true
            // crossing; the later cases accept an end resting on G's edge, or G's corner b resting
            // on the candidate.
            const int o1 = orient(a, b, p1), o2 = orient(a, b, p2);
            const int o3 = orient(p1, p2, a), o4 = orient(p1, p2, b);
            // Decides for a candidate whose end touches G's edge. If b is in line with it, p2 must
            // not lie outside the next edge b-c; if only a is in line, the answer is no, which
            // leaves that corner to the preceding edge.
            const bool tail = o3 != 0 && o4 != 0 ? true : (o4 == 0 && orient(b, c, p2) >= 0);
            if (o1 * o2 < 0 && o3 * o4 < 0) accepted = true;
            else if (o1 == 0 && o2 >= 0 && geoBetween2D(a, b, p1) && (o2 == 0 || tail))
                accepted = true;
            else if (o2 == 0 && o1 >= 0 && geoBetween2D(a, b, p2) && (o1 == 0 || tail))
                accepted = true;
            else if (o1 != 0 && o2 != 0 && o4 == 0 && geoBetween2D(p1, p2, b))
                accepted = true;
        }
        // A candidate that crosses no edge of G is wholly inside or wholly outside, so testing one
        // end is enough.
        if (!accepted && !magnetPointInFace(gab, p2)) continue;
        *score = s.score;
        return s.edge;
    }
    return nullptr;
}

// Starts a roll from flat contact. It chooses the edge and sets up its frame, but does not turn
// anything yet: the step merely closes the gap between the faces, and the turning begins with the
// next mouse step in magnetRollAboutEdge.
int32_t magnetRollFromFace(const float* v, Mx34* step) {
    MagnetState& m = magnetState;
    const float len = mxMagnitude3f(v);
    if (len == 0) return 0;
    // The drag length is compared with an angle because magnetRollAboutEdge uses that same length
    // as the roll angle in radians.
    if ((svGet(619) & 1) && len < m.snapAngle) return 0;
    float d[3];
    copy3(v, d);
    (void)mxNormalize3f(d);
    float n0[3];
    faceNormalWorld(0, m.face[0], n0);
    // A drag straight along the contact normal has no direction within the face, so no edge could
    // be preferred.
    if (std::fabs(mxDProdVec3f(d, n0)) > 0.99999f) return 0;
    float s0 = -1, s1 = -1;
    AdjEdge* e0 = magnetFindTipEdge(0, d, &s0);
    AdjEdge* e1 = magnetFindTipEdge(1, d, &s1);
    if (!e0 && !e1) return 0;
    // On equal scores the anchor's edge wins.
    const bool own = s0 > s1;
    AdjEdge* e = own ? e0 : e1;
    if (!e || !e->f1 || !e->f2) return 0;
    // Kind and edge must be set before the two calls below, which read them.
    m.contactKind = own ? 2 : 1;
    m.edge = e;
    magnetEdgeMidpoint();
    magnetEdgeFrame();
    float c[3];
    mxXProdVec3f(m.edgeNormal1, m.edgeNormal2, c);
    // The edge direction may run with or against n1 x n2, and this sign evens that out for the
    // roll. It is inverted for an anchor edge, where the normals compared stay still while the
    // object turns.
    m.rollSign = (own ? 1.0f : -1.0f) * (mxDProdVec3f(c, m.edgeAxis) < 0 ? -1.0f : 1.0f);
    // The moving face's plane onto the anchor's.
    float q0[3], q1[3];
    worldPoint(0, static_cast<AdjVertex*>(m.face[0]->verts->item)->pos, q0);
    worldPoint(1, static_cast<AdjVertex*>(m.face[1]->verts->item)->pos, q1);
    float gap[3];
    mxSubVecInto3f(q1, q0, gap);
    // The faces are parallel, so one vertex of each gives the distance. With n0 = (0,0,-1) and gap
    // = (5,2,-0.01) the product is 0.01 and the move is (0,0,-0.01), with no sideways shift.
    float move[3];
    copy3(n0, move);
    mxMulScalar3f(mxDProdVec3f(n0, gap), move);
    translation(move, step);
    return 1;
}

// Turns the object about the contact edge by an angle equal to the drag length, and ends the roll
// when the next face comes flat. A drag almost parallel to the edge does nothing.
int32_t magnetRollAboutEdge(const float* v, Mx34* step) {
    MagnetState& m = magnetState;
    float u[3];
    inEdgeFrame(v, u);
    if (mxMagnitude3f(u) < 0.001f || std::fabs(u[1]) < 0.001f) return 0;
    const float s = u[1] > 0 ? -1.0f : 1.0f;
    float theta = mxMagnitude3f(v) * m.rollSign * s;
    if (std::fabs(theta) > kMaxRollStep) theta = m.rollSign * s * kMaxRollStep;
    float phiCos = std::cos(theta), phiSin = std::sin(theta);
    // Snapping widens only the flush test: it looks ahead by the snap angle, so a face that near
    // is laid flat. Otherwise the object still turns by the unsnapped theta.
    if ((svGet(619) & 1) && std::fabs(theta) < m.snapAngle) {
        phiCos = m.snapCos;
        phiSin = theta < 0 ? -m.snapSin : m.snapSin;
    }
    AdjFace* side = s > 0 ? m.edge->f1 : m.edge->f2;
    float a[3];
    if (m.contactKind == 2) {
        float n[3];
        faceNormalWorld(0, side, n);
        inEdgeFrame(n, a);
        // The neighbouring face's sideways component after the turn; a change of sign means it
        // would pass through flat. With a[1] = 0.05, a[2] = -0.9987 and theta = -0.1, r is about
        // -0.05, so theta is cut to -asin(0.05), about -0.05. The 0.0001 limit catches a face
        // already flat, as when the drag reverses right after leaving it.
        const float r = a[1] * phiCos - a[2] * phiSin;
        if (a[2] < 0 && (a[1] * r <= 0 || std::fabs(a[1]) < 0.0001f)) {
            theta = -std::asin(std::clamp(a[1], -1.0f, 1.0f));
            m.contactKind = 0;
            m.face[0] = side;
        }
    } else {
        // Here z is the moving face's normal, which turns with the object, so the frame is renewed
        // before the anchor's fixed normals are measured in it. For kind 2, z belongs to the
        // anchor and stays valid.
        faceNormalWorld(0, m.face[0], m.edgeZ);
        mxXProdVec3f(m.edgeZ, m.edgeAxis, m.edgeY);
        inEdgeFrame(s > 0 ? m.edgeNormal1 : m.edgeNormal2, a);
        const float r = a[1] * phiCos + a[2] * phiSin;
        if (a[2] < 0 && (a[1] * r <= 0 || std::fabs(a[1]) < 0.0001f)) {
            theta = std::asin(std::clamp(a[1], -1.0f, 1.0f));
            m.contactKind = 0;
            m.face[1] = side;
        }
    }
    if (m.contactKind == 0) {
        m.edge = nullptr;
        slideCache.face = nullptr;
    }
    rotation(m.edgePivot, m.edgeAxis, -theta, step);
    return 1;
}

// ---- spinning and scaling -----------------------------------------------------

int32_t spinBy(float dx, Mx34* step, bool edgeContact) {
    MagnetState& m = magnetState;
    SpinCache& c = spinCache;
    if (c.face[0] != m.face[0] || c.face[1] != m.face[1] || c.edge != m.edge ||
        c.kind != m.contactKind) {
        c.face[0] = m.face[0];
        c.face[1] = m.face[1];
        c.edge = m.edge;
        c.kind = m.contactKind;
        const int normalOf = edgeContact && m.contactKind == 2 ? 1 : 0;
        faceNormalWorld(normalOf, m.face[normalOf], c.axis);
        if (edgeContact && m.contactKind == 2)
            copy3(m.edgeMid, c.pivot);
        else
            copy3(m.face[0]->centroid, c.pivot);
    }
    float pivot[3];
    worldPoint(0, c.pivot, pivot);
    float axis[3];
    // An object standing on its own edge spins about the anchor's normal, which does not change as
    // it turns. In the other contacts its own face normal is read afresh at each step, as a roll
    // may have tilted it.
    if (edgeContact && m.contactKind == 2)
        copy3(c.axis, axis);
    else
        faceNormalWorld(0, m.face[0], axis);
    // 0.01 radians per unit of dx, so dx = 10 turns the object by 0.1.
    rotation(pivot, axis, dx * 0.01f, step);
    return 1;
}

int32_t magnetSpin(float dx, Mx34* step) {
    return spinBy(dx, step, false);
}

int32_t magnetSpinEdge(float dx, Mx34* step) {
    return spinBy(dx, step, true);
}

int32_t magnetScale(int32_t dx, int32_t, Mx34* step, const float* reference, uint32_t flags) {
    MagnetState& m = magnetState;
    float f;
    // A dx of -1, 0 or 1 is ignored. Shrinking uses the reciprocal so that equal drags cancel: 20
    // gives 1.01 and -20 gives 1/1.01.
    if (dx >= 2)
        f = 1.0f + 0.0005f * float(dx);
    else if (dx <= -2)
        f = 1.0f / (1.0f + 0.0005f * float(-dx));
    else
        return 0;
    const bool both = (flags & 3) == 3;
    const uint16_t axes = svGet(312);
    float fa[3];
    // Bits 0 to 2 of state 312 choose the axes of the contact frame; with both low bits of flags
    // set, all three scale together.
    for (int k = 0; k < 3; ++k) fa[k] = both || (axes & (1 << k)) ? f : 1.0f;
    ScaleCache& c = scaleCache;
    if (!c.built) {
        float x[3], z[3], origin[3];
        if (m.contactKind == 0) {
            const AdjEdge* first = static_cast<AdjEdge*>(m.face[0]->edges->item);
            worldVec(0, first->dir, x);
            faceNormalWorld(0, m.face[0], z);
        } else {
            copy3(m.edgeAxis, x);
            copy3(m.edgeZ, z);
        }
        worldPoint(0, reference, origin);
        (void)mxMakeMxFromXZO3f(x, z, origin, &c.frame, &c.inverse);
        c.built = true;
    }
    Mx34 diag = kMxIdentity, t;
    diag.m[0] = fa[0];
    diag.m[5] = fa[1];
    diag.m[10] = fa[2];
    // The step goes into the contact frame, scales there and comes back, so the reference point at
    // the frame's origin stays fixed.
    mxXProdMx3f(&diag, &c.inverse, &t);
    mxXProdMx3f(&c.frame, &t, step);
    m.scaled = true;
    return 1;
}

}  // namespace

// The caches hold plain pointers as keys and own nothing. They have to be dropped when the
// adjacency data are rebuilt or the anchor is moved, since an unchanged address would pass for an
// unchanged face.
void magnetClearCaches() {
    slideCache.face = nullptr;
    slideCache.loop.clear();
    slideCache.world.clear();
    spinCache = SpinCache{};
    scaleCache.built = false;
}

void magnetEdgeMidpoint() {
    MagnetState& m = magnetState;
    if (!m.edge) return;
    for (int k = 0; k < 3; ++k) m.edgeMid[k] = 0.5f * (m.edge->v1->pos[k] + m.edge->v2->pos[k]);
}

// Needs edge, kind and both faces set. The edge and its two normals come from the owner, z from
// the other object. The normal of a missing side keeps its previous value.
void magnetEdgeFrame() {
    MagnetState& m = magnetState;
    if (!m.edge || m.contactKind == 0) return;
    const int owner = m.contactKind == 1 ? 1 : 0;
    const int other = 1 - owner;
    refreshWork(0);
    worldVec(owner, m.edge->dir, m.edgeAxis);
    (void)mxNormalize3f(m.edgeAxis);
    worldPoint(owner, m.edge->v1->pos, m.edgePivot);
    faceNormalWorld(other, m.face[other], m.edgeZ);
    mxXProdVec3f(m.edgeZ, m.edgeAxis, m.edgeY);
    if (m.edge->f1) faceNormalWorld(owner, m.edge->f1, m.edgeNormal1);
    if (m.edge->f2) faceNormalWorld(owner, m.edge->f2, m.edgeNormal2);
    m.edgeOther = other;
}

int32_t magnetApplyMotion(NavContext* ctx, uint32_t flags, int32_t dx, int32_t dy) {
    MagnetState& m = magnetState;
    if (m.pickCount < 2 || !m.face[0] || !m.face[1]) return 0;
    // The free translation that navApplyDrag left in the step. It is copied out now because
    // xformInit below wipes the step, also when nothing moves.
    const float v[3] = {ctx->step.s.m[3], ctx->step.s.m[7], ctx->step.s.m[11]};
    refreshWork(0);
    Mx34 step = kMxIdentity;
    int32_t moved = 0;
    // The lowest set bit wins: 1 slides or rolls (bit 4 of state 619 chooses rolling), 2 spins, 4
    // scales.
    const uint16_t motion = svGet(587);
    if (motion & 1) {
        if (svGet(619) & 4) {
            moved = m.contactKind != 0 ? magnetRollAboutEdge(v, &step) : magnetRollFromFace(v, &step);
        } else {
            const float* reference = m.contactKind != 0 ? m.edgeMid : m.face[0]->centroid;
            moved = magnetSlide(v, &step, reference);
        }
    } else if (motion & 2) {
        moved = m.contactKind != 0 ? magnetSpinEdge(float(dx), &step) : magnetSpin(float(dx), &step);
    } else if (motion & 4) {
        // edgeMid serves only for kind 2, where the edge is object 0's own; for kind 1 it would be
        // in the anchor's coordinates.
        const float* reference = m.contactKind == 2 ? m.edgeMid : m.face[0]->centroid;
        moved = magnetScale(dx, dy, &step, reference, flags);
    }
    xformInit(&ctx->step);
    if (!moved) return 0;
    xformSetMatrix(&ctx->step, &step);
    ctx->step.kind |= kXformRotate;
    return 1;
}

// navApplyDrag must run first, as its translation is the drag vector of the magnetic step. Nothing
// is applied or redrawn when that step is empty.
int32_t magnetDragStep(void* context, int32_t dx, int32_t dy, uint32_t flags) {
    auto* ctx = static_cast<NavContext*>(context);
    xformInitFromNode(&ctx->step, ctx->object);
    ctx->mode = kNavToolMode;
    (void)navApplyDrag(ctx, dx, dy, uint16_t(flags));
    if (!magnetApplyMotion(ctx, flags, dx, dy)) return 0;
    (void)nodeApplyXformTree(ctx->object, &ctx->step, 1);
    viewsRedrawObject(ctx->object);
    infoRefreshObjectIfShown();
    return 0;
}

// Prepares the context once per drag. The undo record is pushed here, before the first step
// changes the object, so one record stands for the whole drag.
void magnetDragSetup(NavContext* ctx, void* object) {
    if (svGet(306) == 0) (void)svSet(306, 1);
    View* view = viewMain();
    ctx->view = view;
    navSetupContext(ctx, view, object);
    ctx->object = object;
    xformInitFromNode(&ctx->total, object);
    if (svGet(546) & 1) {
        (void)viewsEstimateRedrawTime(object, 0);
    } else {
        const uint16_t detail = svGet(473);
        if (detail == 2 || detail == 8) {
            ViewRedrawRequest r{};
            r.draw = drawObjectDisplayMode;
            r.drawArg = r.objectA = object;
            r.flags = detail == 2 ? 32 : 16;
            (void)viewsRedrawAll(LightChange, &r);
        }
    }
    (void)undoPush(object, magnetUndoHandler, nullptr, 0);
}

int32_t magnetMoveDrag(ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    // Both faces must have been picked before there is a contact to keep.
    if (magnetState.pickCount < 2) return 0;
    void* object = selGetCurrobj();
    if (!object || !viewMain()) return 0;
    NavContext ctx{};
    magnetDragSetup(&ctx, object);
    (void)mouseTrackDrag(x, y, flags, magnetDragStep, &ctx, 0);
    // Runs after the tracking has returned, so it sees the final placement.
    magnetRecordKeys(object);
    infoShowTransform();
    return 0;
}

int32_t magnetMoveEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    if (message == kToolDeactivate) statusSetHelpText("");
    return 0;
}
