// Contacts of a physics run: vertices sunk into the ground plane, into
// other bodies or into static obstacles become contact points at the tail
// of a body's run list; the response pushes a body out, bounces it with its
// elasticity, slows it by friction and hands a share of the motion to the
// other body. See physrun.h.
#include <cmath>
#include <cstring>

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

// ---- ground -----------------------------------------------------------------

struct Lowest {
    float z;
};
int32_t lowestZ(Polyhedron* p, void* arg) {
    Lowest* l = static_cast<Lowest*>(arg);
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        float w[3];
        mxTransformPoint3f(p->vertices + 3 * i, w, &p->head.xform);
        if (w[2] < l->z) l->z = w[2];
    }
    return 0;
}

struct GroundPass {
    PhysBody* body;
};
int32_t groundVertices(Polyhedron* p, void* arg) {
    PhysBody* b = static_cast<GroundPass*>(arg)->body;
    static const float up[3] = {0, 0, 1}, origin[3] = {0, 0, 0};
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        float w[3];
        mxTransformPoint3f(p->vertices + 3 * i, w, &p->head.xform);
        if (w[2] <= 0.0f && !addContact(b, w, kPointGround, up, origin, nullptr)) return errNoMemory;
    }
    return 0;
}

int32_t groundContacts(PhysSimState* s) {
    bool below = false, penetration = false;
    for (ListNode* n = s->bodies.head; n->succ && !penetration; n = n->succ) {
        Lowest l = {0.0f};
        (void)physForEachPoly(bodyOf(n)->attr->owner, lowestZ, &l);
        if (l.z < 0.0f) below = true;
        if (l.z < -0.0001f) penetration = true;
    }
    if (penetration && s->step > kPhysMinStep && !s->retry && !s->constStep) return 1;
    if (!below) return 3;
    for (ListNode* n = s->bodies.head; n->succ; n = n->succ) {
        GroundPass g = {bodyOf(n)};
        int32_t rc = physForEachPoly(g.body->attr->owner, groundVertices, &g);
        if (rc < 0) return rc;
    }
    return 2;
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
                    const float t = (p[2] - prev[2]) / (v[2] - prev[2]);
                    counts = prev[1] + t * (v[1] - prev[1]) >= p[1];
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

// Whether p lies on the face: on its plane, within or on its outline and
// not strictly inside one of its holes.
bool onFace(const float* p, const Polyhedron* q, const PolyFace* f, float tol) {
    const float* v0 = vertexOf(q, &f->corners[f->normalCorners[0]]);
    const float* v1 = vertexOf(q, &f->corners[f->normalCorners[1]]);
    const float* v2 = vertexOf(q, &f->corners[f->normalCorners[2]]);
    double n[3], e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
        e1[i] = double(v2[i]) - v1[i];
        e2[i] = double(v0[i]) - v1[i];
    }
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len < 1e-12) return false;
    const double dist = (n[0] * (p[0] - v1[0]) + n[1] * (p[1] - v1[1]) + n[2] * (p[2] - v1[2])) / len;
    if (std::fabs(dist) > tol) return false;
    int drop = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(n[i]) > std::fabs(n[drop])) drop = i;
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

// The depth of l below the face it most likely came through (direction d);
// that face's normal and a point of its plane.
float nearestFace(const float* l, const float* d, const Polyhedron* q, float* normal, float* plane) {
    int32_t fallback = -1, preferred = -1;
    float fbDist = 0.0f, prDist = 0.0f;
    float fbN[3] = {0, 0, 0}, prN[3] = {0, 0, 0};
    for (int32_t i = 0; i < q->faceCount; ++i) {
        const PolyFace* f = q->faces[i];
        if (!f || f->count < 3) continue;
        float nn[3], rel[3];
        faceNormalRaw(q, f, nn);
        mxSubVecInto3f(l, vertexOf(q, &f->corners[0]), rel);
        const float dist = mxDProdVec3f(nn, rel);
        if (fallback < 0 || (dist >= 0.0f && dist < fbDist)) {
            fallback = i;
            fbDist = dist;
            std::memcpy(fbN, nn, sizeof fbN);
        }
        if (preferred < 0 || (dist >= 0.0f && dist < prDist)) {
            float a[3], b[3], axis[3];
            std::memcpy(a, nn, sizeof a);
            std::memcpy(b, d, sizeof b);
            if (mxAngleBtwVecs3f(a, b, axis) < kHalfPi) {
                preferred = i;
                prDist = dist;
                std::memcpy(prN, nn, sizeof prN);
            }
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
};

int32_t vertexContacts(ContactPass* cp, Polyhedron* p, Polyhedron* q, PhysBody* bp, PhysBody* bq,
                       const BBox6& qBox) {
    PhysSimState* s = cp->s;
    Mx34 inv;
    if (mxInvertMx3f(&q->head.xform, &inv) < 0) return 0;
    float pc[3];
    mxTransformPoint3f(p->head.axes, pc, &inv);
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        float w[3], l[3], d[3], n[3], plane[3];
        mxTransformPoint3f(p->vertices + 3 * i, w, &p->head.xform);
        if (!inBox(w, qBox)) continue;
        mxTransformPoint3f(w, l, &inv);
        if (!physPointInPolyhedron(l, q)) continue;
        mxSubVecInto3f(l, pc, d);
        const float depth = nearestFace(l, d, q, n, plane);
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
    physWorldBox(q, &qBox);
    if (!boxesOverlap(pa->pBox, qBox)) return 0;
    int32_t rc = vertexContacts(pa->cp, pa->p, q, pa->bp, pa->bq, qBox);
    if (rc >= 0) rc = vertexContacts(pa->cp, q, pa->p, pa->bq, pa->bp, pa->pBox);
    return rc;
}

// P (of body bp, or of no body) against every polyhedron of body bq.
int32_t polyAgainstBody(ContactPass* cp, Polyhedron* p, PhysBody* bp, PhysBody* bq) {
    if (!collides(bp) || !collides(bq)) return 0;
    PolyAgainst pa = {cp, p, bp, bq, {}};
    physWorldBox(p, &pa.pBox);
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
        if (!boxesOverlap(bp->a->passBox, bodyOf(n)->passBox)) continue;
        int32_t rc = polyAgainstBody(bp->cp, p, bp->a, bodyOf(n));
        if (rc < 0) return rc;
    }
    return 0;
}

int32_t unionBox(Polyhedron* p, void* arg) {
    BBox6* all = static_cast<BBox6*>(arg);
    BBox6 b;
    physWorldBox(p, &b);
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
        physWorldBox(static_cast<Polyhedron*>(r->node), &r->box);
    }
}

int32_t bodyContacts(PhysSimState* s) {
    ContactPass cp = {s, 0};
    int32_t rc = 0;
    passBoxes(s);
    for (ListNode* n = s->bodies.head; n->succ && rc >= 0; n = n->succ) {
        PhysBody* a = bodyOf(n);
        if (!(a->attr->flags & kPhysCollisions)) continue;
        BodyPass bp = {&cp, a, n->succ};
        rc = physForEachPoly(a->attr->owner, polyAgainstLater, &bp);
        for (ListNode* o = s->obstacles.head; o->succ && rc >= 0; o = o->succ) {
            PhysRef* r = reinterpret_cast<PhysRef*>(o);
            if (!boxesOverlap(r->box, a->passBox)) continue;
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

void physWorldBox(Polyhedron* p, BBox6* out) {
    const BBox6* b = polyhGetBBox(p);
    for (int i = 0; i < 3; ++i) {
        out->min[i] = 8e18f;
        out->max[i] = -8e18f;
    }
    if (!b) return;
    for (int k = 0; k < 8; ++k) {
        const float c[3] = {(k & 1) ? b->max[0] : b->min[0], (k & 2) ? b->max[1] : b->min[1],
                            (k & 4) ? b->max[2] : b->min[2]};
        float w[3];
        mxTransformPoint3f(c, w, &p->head.xform);
        for (int i = 0; i < 3; ++i) {
            if (w[i] < out->min[i]) out->min[i] = w[i];
            if (w[i] > out->max[i]) out->max[i] = w[i];
        }
    }
}

int32_t physPointInPolyhedron(const float* p, const Polyhedron* q) {
    // The body is closed: a point on its surface is in it. Two bodies
    // meeting squarely have their vertices on each other's edges and faces.
    const float tol = surfaceTolerance(p);
    // Outside the polyhedron's own box (when it is known) nothing can hold
    // the point.
    if (q->head.flags & kNodeBoxValid)
        for (int i = 0; i < 3; ++i)
            if (p[i] < q->box.min[i] - tol || p[i] > q->box.max[i] + tol) return 0;
    for (int32_t i = 0; i < q->faceCount; ++i) {
        const PolyFace* f = q->faces[i];
        if (f && f->count >= 3 && onFace(p, q, f, tol)) return 1;
    }
    int32_t crossings = 0;
    for (int32_t i = 0; i < q->faceCount; ++i) {
        const PolyFace* f = q->faces[i];
        if (!f || f->count < 3) continue;
        bool cancelled = false;
        for (uint8_t h = 0; h < f->holeCount; ++h) {
            bool allRight = false;
            int32_t c = loopCrossed(p, q, f->holes[h]->corners, f->holes[h]->count, &allRight);
            if (c < 0) return windingInside(p, q);
            if (c && (allRight || meetsRight(p, q, f))) cancelled = true;
        }
        bool allRight = false;
        int32_t c = loopCrossed(p, q, f->corners, f->count, &allRight);
        if (c < 0) return windingInside(p, q);
        if (c && !cancelled && (allRight || meetsRight(p, q, f))) ++crossings;
    }
    return crossings & 1;
}

int32_t physDetectContacts(PhysSimState* s) {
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
