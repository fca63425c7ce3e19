// Body dynamics of a physics run: the forces of one step (gravity, mutual
// attraction, air and wind, buoyancy, the body's own accelerations), the
// pins, the midpoint integration and taking a step back; see physrun.h.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/scratch.h"
#include "core/base/shell.h"
#include "core/base/treewalk.h"
#include "core/base/vector.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/xformtree.h"
#include "core/sim/physrun.h"

namespace {
constexpr float kHalfPi = 1.570796326795f;

// The mutual gravitation of a pass, made by physGravitation.
struct Pulls {
    // Set last by physGravitation, once the pull of each listed body is written, and tested by
    // physAccumulate. While it is false, physAccumulate works the attraction out with its own loop
    // over the bodies.
    bool ready = false;
    std::vector<PhysBody*> bodies;
    std::vector<float> values;
};
Pulls gPulls;

void zero3(float* v) {
    v[0] = v[1] = v[2] = 0.0f;
}
bool isZero(const float* v) {
    return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}
void scaled(const float* v, float s, float* out) {
    for (int i = 0; i < 3; ++i) out[i] = v[i] * s;
}
void addScaled(const float* v, float s, float* out) {
    for (int i = 0; i < 3; ++i) out[i] += v[i] * s;
}
// The cast holds only while the list link is the first member of FixationPoint.
FixationPoint* pointOf(ListNode* n) {
    return reinterpret_cast<FixationPoint*>(n);
}

// ((a . h) / |h|^2) h in place; nothing when h is shorter than 1e-5.
void projectOnAxis(float* a, const float* h) {
    if (mxMagnitude3f(h) <= 1e-5f) return;
    // With a = (1, 2, 3) and h = (0, 0, 2) the factor is 6 / 4 = 1.5, and a becomes (0, 0, 3). The
    // length of h cancels out.
    float s = mxDProdVec3f(a, h) / mxDProdVec3f(h, h);
    scaled(h, s, a);
}

// What airFaceForces needs for one body, and the two sums it adds to. lin and ang gather velocity
// changes, not accelerations; airForces turns them into rates.
struct AirPass {
    PhysBody* body;
    PhysSimState* s;
    FixationPoint* pin;
    float rho;
    float lin[3];
    float ang[3];
    int32_t rc;
};

// Sums the triangles between the last corner and each edge not touching it, which gives the true
// area of a convex loop. For a unit square the triangles (0, 1, 3) and (1, 2, 3) give 0.5 + 0.5 =
// 1. Fewer than three corners give zero.
float fanArea(const float* verts, const FaceCorner* c, int32_t n) {
    float area = 0.0f;
    if (n < 3) return 0.0f;
    const float* last = verts + 3 * c[n - 1].vertex;
    for (int32_t i = 0; i + 2 < n; ++i) {
        float e1[3], e2[3], x[3];
        mxSubVecInto3f(verts + 3 * c[i].vertex, last, e1);
        mxSubVecInto3f(verts + 3 * c[i + 1].vertex, last, e2);
        mxXProdVec3f(e1, e2, x);
        area += 0.5f * mxMagnitude3f(x);
    }
    return area;
}

int32_t airFaceForces(Polyhedron* p, void* arg) {
    AirPass* ap = static_cast<AirPass*>(arg);
    PhysAnim* a = ap->body->attr;
    if (!p->vertexCount || p->faceCount <= 0) return 0;
    float wind[3] = {0, 0, 0};
    // The list ends in a node whose succ is null, so an empty list runs the loop zero times. The
    // walks over the other lists here rely on the same marker.
    for (ListNode* n = ap->s->winds.head; n->succ; n = n->succ) {
        const PhysWind* w = static_cast<const PhysWind*>(reinterpret_cast<PhysRef*>(n)->node);
        if (!(w->windFlags & kWindOn)) continue;
        float wv[3];
        physWindVector(w, wv);
        // A local wind fades with the distance between its origin and the polyhedron's, so one
        // factor serves the whole polyhedron. At distance 5 it is exp(-2), about 0.14.
        if (w->windFlags & kWindLocal)
            mxMulScalar3f(std::exp(-0.4f * mxDistanceToPoint3f(w->axes, p->head.axes)), wv);
        mxAddVec3f(wv, wind);
    }
    // World copies of the vertices, three floats each. The face loop below leaves a face with
    // continue and never returns, so that scratchFree is always reached.
    float* verts = static_cast<float*>(scratchAlloc(p->vertexCount * 3 * sizeof(float)));
    if (!verts) return errNoMemory;
    mxTransformVecs3f(p->vertices, verts, &p->head.xform, static_cast<int32_t>(p->vertexCount));
    for (int32_t fi = 0; fi < p->faceCount; ++fi) {
        const PolyFace* f = p->faces[fi];
        if (!f || f->count < 3) continue;
        const float* v0 = verts + 3 * f->corners[f->normalCorners[0]].vertex;
        const float* v1 = verts + 3 * f->corners[f->normalCorners[1]].vertex;
        const float* v2 = verts + 3 * f->corners[f->normalCorners[2]].vertex;
        float e1[3], e2[3], normal[3], mid[3] = {0, 0, 0};
        // The normal keeps the length of the cross product here; it is divided out where the
        // change is scaled.
        mxSubVecInto3f(v2, v1, e1);
        mxSubVecInto3f(v0, v1, e2);
        mxXProdVec3f(e1, e2, normal);
        for (int16_t i = 0; i < f->count; ++i) mxAddVec3f(verts + 3 * f->corners[i].vertex, mid);
        mxDivScalar3f(static_cast<float>(f->count), mid);
        float u[3];
        physPointVelocity(a->centre, ap->pin, a->velocity, a->angular, mid, u);
        mxAddVec3f(wind, u);
        if (mxMagnitude3f(u) <= 1e-5f) continue;
        float uc[3], nc[3], axis[3];
        // The angle is taken from copies, because the lengths of u and normal are still needed
        // below.
        std::memcpy(uc, u, sizeof uc);
        std::memcpy(nc, normal, sizeof nc);
        const float phi = mxAngleBtwVecs3f(uc, nc, axis);
        // Only a face whose normal leans along u takes force. Written as a negated test, it also
        // drops a face whose angle is not a number.
        if (!(phi < kHalfPi)) continue;
        float area = fanArea(verts, f->corners, f->count);
        // Holes come off the area one by one; the loop stops as soon as nothing is left, and such
        // a face is skipped.
        for (uint8_t h = 0; h < f->holeCount && area > 0.0f; ++h)
            area -= fanArea(verts, f->holes[h]->corners, f->holes[h]->count);
        if (area <= 0.0f) continue;
        // The part of the speed along the normal: with u = (3, 0, 4) and a normal along z, the
        // length 5 times the cosine 0.8 gives 4.
        const float sp = std::fabs(std::cos(phi)) * mxMagnitude3f(u);
        if (sp <= 1e-5f) continue;
        const float k = a->resistance * ap->rho * sp * sp * area * 0.5f / a->mass;
        // This equals sp * k / (k + 1): k = 1 gives half of sp, k = 3 three quarters. However
        // strong the air, the result stays below sp, so the drag cannot throw the face back.
        const float force = sp * (1.0f - 1.0f / (k + 1.0f));
        float change[3];
        // The divisor takes out the normal's length and shares the change over the face count,
        // which includes skipped faces. The changes of one polyhedron therefore never add up to
        // more than its largest sp.
        scaled(normal, -(force / (mxMagnitude3f(normal) * static_cast<float>(p->faceCount))), change);
        float l[3], an[3];
        physSplitImpulse(a, mid, change, a->centre, l, an);
        mxAddVec3f(l, ap->lin);
        mxAddVec3f(an, ap->ang);
    }
    scratchFree(verts);
    return 0;
}

// Leaves both results at zero when there is no resistance or no density, and also when the walk
// fails, so a failed pass means a step without air. The density is taken once, at the height of
// the body's centre.
void airForces(PhysBody* b, PhysSimState* s, FixationPoint* pin, float* lin, float* ang) {
    PhysAnim* a = b->attr;
    zero3(lin);
    zero3(ang);
    if (a->resistance * s->airDensity == 0.0f) return;
    AirPass ap = {b, s, pin, physAirDensity(s->airDensity, s->thinning, a->centre[2]) * 0.001f,
                  {0, 0, 0}, {0, 0, 0}, 0};
    int32_t rc = physForEachPoly(a->owner, airFaceForces, &ap);
    if (rc < 0) return;
    // The sums are velocity changes for the step. Dividing by the step makes them rates like the
    // other accelerations, since physAccumulate multiplies its whole sum by the step again. The
    // step must not be zero.
    scaled(ap.lin, 1.0f / s->step, lin);
    scaled(ap.ang, 1.0f / s->step, ang);
}

struct PolyWalk {
    int32_t (*fn)(Polyhedron*, void*);
    void* arg;
};
// Adapts the walker's untyped callback: nodes that are not meshes are passed over with 0, so the
// cast to Polyhedron is made for meshes alone.
int32_t polyVisit(void* node, void* arg) {
    if (!polyhIsMesh(node)) return 0;
    PolyWalk* w = static_cast<PolyWalk*>(arg);
    return w->fn(static_cast<Polyhedron*>(node), w->arg);
}

}  // namespace

// The walk's result is handed back unchanged, and the callers here take a negative one as failure.
// The request and its argument live on this stack frame, so they serve only for the duration of
// the walk.
int32_t physForEachPoly(void* tree, int32_t (*fn)(Polyhedron* p, void* arg), void* arg) {
    PolyWalk w = {fn, arg};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = polyVisit;
    req.argument = &w;
    req.mode = kWalkAll;
    return treeWalk(tree, &req);
}

// Falls off exponentially with height: k = 1 and z = 1000 leave exp(-1), about 0.37, of d. With k
// = 0 the density is the same everywhere, and a negative z raises it when k is positive.
float physAirDensity(float d, float k, float z) {
    return d * std::exp(-0.001f * k * z);
}

// Counts the pins at the head of the active points, three at most, and stops at the first point
// that is not a fixation or has a partner. Pins must therefore come before other points; contacts
// are added at the tail. Slots past the count are left untouched, which is why callers start with
// null pointers.
int32_t physCountPins(PhysAnim* a, FixationPoint** pins) {
    if (!(a->flags & kPhysHasPoints)) return 0;
    int32_t n = 0;
    ListHeader* l = physActivePoints(a);
    for (ListNode* node = l->head; node->succ && n < 3; node = node->succ) {
        FixationPoint* p = pointOf(node);
        if (!(p->type & kPointFixation) || p->partnerAttr) break;
        if (pins) pins[n] = p;
        ++n;
    }
    return n;
}

// A free body's point moves with v plus the turn about the centre c. A pinned body turns about its
// pin instead, and v is ignored; without any turn its points stand still.
void physPointVelocity(const float* c, const FixationPoint* pin, const float* v, const float* w,
                       const float* p, float* out) {
    if (isZero(w)) {
        if (pin)
            zero3(out);
        else
            std::memcpy(out, v, 3 * sizeof(float));
        return;
    }
    float arm[3];
    mxSubVecInto3f(p, c, arm);
    // A pin's position is an offset from the centre, so this makes the arm run from the pin to p.
    if (pin) mxSubVec3f(pin->position, arm);
    mxXProdVec3f(w, arm, out);
    if (!pin) mxAddVec3f(v, out);
}

// Splits a velocity change f at point p into a linear part and a turn. Three pins take up
// everything. A free body gets both parts, chosen so that together they give p exactly f. With one
// or two pins the body can only turn, so lin stays zero.
void physSplitImpulse(PhysAnim* a, const float* p, const float* f, const float* c, float* lin,
                      float* ang) {
    FixationPoint* pins[3] = {};
    const int32_t n = physCountPins(a, pins);
    zero3(lin);
    zero3(ang);
    if (n == 3) return;
    if (n == 0) {
        float r[3];
        mxSubVecInto3f(c, p, r);
        const float d = mxMagnitude3f(r);
        float fs[3], fr[3];
        // The further p lies from the centre, the less goes straight into the motion: at distance
        // 1 half of f, at distance 3 a quarter. The rest, fr, turns the body, apart from its
        // component along the line to the centre, which is added back to lin. An f pointing at the
        // centre thus ends up wholly linear.
        scaled(f, 1.0f / (d + 1.0f), fs);
        mxSubVecInto3f(f, fs, fr);
        // Close to the centre the arm is too short to divide by, so f is taken as purely linear.
        if (d > 0.001f && mxMagnitude3f(fr) > 1e-5f) {
            float rn[3], fd[3];
            scaled(r, 1.0f / d, rn);
            scaled(fr, 1.0f / d, fd);
            mxXProdVec3f(fd, rn, ang);
            std::memcpy(lin, fs, sizeof fs);
            addScaled(rn, mxDProdVec3f(fr, rn), lin);
        } else {
            std::memcpy(lin, f, 3 * sizeof(float));
        }
        return;
    }
    float arm[3];
    mxSubVecInto3f(p, c, arm);
    mxSubVec3f(pins[0]->position, arm);
    const float len = mxMagnitude3f(arm);
    if (len > 1e-5f) {
        // Dividing arm x f by the squared length gives the turn that moves p by the part of f
        // square to the arm.
        mxXProdVec3f(arm, f, ang);
        mxDivScalar3f(len * len, ang);
    }
    // Two pins leave only the line through them as an axis, so the rest of the turn is dropped.
    // The offsets share the same centre, and their difference is that line's direction.
    if (n == 2 && mxMagnitude3f(ang) > 1e-5f) {
        float h[3];
        mxSubVecInto3f(pins[1]->position, pins[0]->position, h);
        projectOnAxis(ang, h);
    }
}

// Mode 1 gathers a free body's change in stepDv and stepDw for physIntegrate; another mode changes
// the velocities at once. With one or two pins the change becomes a turn added to a->angular in
// either mode, and with three it is dropped.
void physApplyIncrement(PhysAnim* a, const float* dl, const float* da, int32_t mode) {
    FixationPoint* pins[3] = {};
    const int32_t n = physCountPins(a, pins);
    if (n == 3) return;
    if (n == 0) {
        mxAddVec3f(dl, mode == 1 ? a->stepDv : a->velocity);
        mxAddVec3f(da, mode == 1 ? a->stepDw : a->angular);
        return;
    }
    const float* r = pins[0]->position;
    const float len = mxMagnitude3f(r);
    float t[3] = {0, 0, 0};
    // The centre can only circle the first pin, so dl becomes a turn about it: with the pin at (0,
    // 0, 2) from the centre, dl = (1, 0, 0) gives (0, -0.5, 0). A pin at the centre itself gives
    // no arm, and only da counts.
    if (len > 1e-5f) {
        float dn[3], rn[3];
        scaled(dl, 1.0f / len, dn);
        scaled(r, 1.0f / len, rn);
        mxXProdVec3f(dn, rn, t);
    }
    mxAddVec3f(da, t);
    if (n == 2 && mxMagnitude3f(t) > 0.0f) {
        float h[3];
        mxSubVecInto3f(pins[1]->position, pins[0]->position, h);
        if (mxMagnitude3f(h) > 0.0f) {
            const float s = mxDProdVec3f(t, h) / mxDProdVec3f(h, h);
            scaled(h, s, t);
        }
    }
    mxAddVec3f(t, a->angular);
}

int32_t physInitVelocity(PhysBody* b) {
    PhysAnim* a = b->attr;
    float vs[3] = {0, 0, 0}, ws[3] = {0, 0, 0};
    if (a->flags & kPhysInitMotion) std::memcpy(vs, a->initMotion, sizeof vs);
    if (a->flags & kPhysInitRotation) physAngularFromPair(a->initRotOrigin, a->initRotVector, ws);
    zero3(a->velocity);
    zero3(a->angular);
    zero3(a->stepDv);
    zero3(a->stepDw);
    // The velocities are cleared first because this call adds to them. Going through it makes the
    // starting motion obey the pins: a body with three pins starts at rest.
    physApplyIncrement(a, vs, ws, 0);
    return 0;
}

// Keeps the centroid in the owner's local coordinates, so that physAccumulate can place it again
// through the current transform after the body has moved. On an error the volume is left unset.
int32_t physPrepareBuoyancy(PhysBody* b) {
    PhysAnim* a = b->attr;
    float c[3];
    physComputeCentroid(a->owner, c);
    const Mx34* m = static_cast<const Mx34*>(nodeGetAspect(a->owner, kAspectXform));
    if (!m) return errNullPointer;
    Mx34 inv;
    int32_t rc = mxInvertMx3f(m, &inv);
    if (rc < 0) return rc;
    mxTransformPoint3f(c, b->localCentre, &inv);
    // Five samples along each axis, 125 inside tests for each polyhedron.
    b->volume = physVolume(a->owner, 5);
    return 0;
}

// Estimates the volume by testing the midpoints of n * n * n box cells: a side from 0 to 4 with n
// = 2 is sampled at 1 and 3. The box and the test use the polyhedron's own coordinates, so the
// transform's scale is multiplied in at the end. Without a box or with n below 1 it returns 1.
float physPolyhedronVolume(Polyhedron* p, int32_t n) {
    const BBox6* box = polyhGetBBox(p);
    if (!box || n < 1) return 1.0f;
    float cell[3];
    for (int i = 0; i < 3; ++i) {
        cell[i] = (box->max[i] - box->min[i]) / static_cast<float>(n);
    }
    int64_t count = 0;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            for (int32_t k = 0; k < n; ++k) {
                const float q[3] = {box->min[0] + (static_cast<float>(i) + 0.5f) * cell[0],
                                    box->min[1] + (static_cast<float>(j) + 0.5f) * cell[1],
                                    box->min[2] + (static_cast<float>(k) + 0.5f) * cell[2]};
                count += physPointInPolyhedron(q, p);
            }
    // A flat box has a cell side of zero; a tiny side stands in for it.
    for (float& c : cell)
        if (c < 1e-6f) c = 1e-7f;
    Mx34 rot;
    float scale[6] = {1, 1, 1, 0, 0, 0};  // sx, sy, sz and the three shears
    mxUnMatrix3f(&p->head.xform, &rot, scale);
    const float v = static_cast<float>(count) * cell[0] * cell[1] * cell[2] * scale[0] * scale[1] * scale[2];
    // The result stays positive even when no sample falls inside.
    return v < 1e-6f ? 1e-6f : v;
}

// Adds up the polyhedra in double. A failed walk gives 1 and a tree without meshes 1e-6. The wait
// cursor is ended before the result is looked at, so both outcomes restore it.
float physVolume(void* tree, int32_t n) {
    cursorBeginWait();
    struct Sum {
        double total;
        int32_t n;
    } sum = {0.0, n};
    int32_t rc = physForEachPoly(
        tree,
        [](Polyhedron* p, void* arg) {
            Sum* s = static_cast<Sum*>(arg);
            s->total += physPolyhedronVolume(p, s->n);
            return 0;
        },
        &sum);
    cursorEndWait();
    if (rc < 0) return 1.0f;
    return sum.total < 1e-6 ? 1e-6f : static_cast<float>(sum.total);
}

// Works out the mutual attraction of a pass in advance and stores it in each body's pull. It must
// run with the centres that physAccumulate is to use, and again once they move. With on false it
// merely drops the earlier result.
void physGravitation(PhysSimState* s, bool on) {
    gPulls.ready = false;
    if (!on) return;
    std::vector<PhysBody*>& bodies = gPulls.bodies;
    bodies.clear();
    for (ListNode* n = s->bodies.head; n->succ; n = n->succ) {
        PhysBody* b = reinterpret_cast<PhysBody*>(n);
        // Massless bodies neither pull nor receive a pull here; their stored pull is stale, but
        // physAccumulate returns before reading it.
        if (b->attr->mass != 0.0f) bodies.push_back(b);
    }
    const size_t k = bodies.size();
    std::vector<float>& v = gPulls.values;
    // One block holds seven arrays of k floats: centres, scaled masses and pulls. The pointers
    // into it stay valid because the vector is not resized afterwards.
    v.assign(7 * k, 0.0f);
    float *cx = v.data(), *cy = cx + k, *cz = cy + k, *pm = cz + k, *lx = pm + k, *ly = lx + k, *lz = ly + k;
    for (size_t i = 0; i < k; ++i) {
        const PhysAnim* a = bodies[i]->attr;
        cx[i] = a->centre[0];
        cy[i] = a->centre[1];
        cz[i] = a->centre[2];
        pm[i] = a->mass * 6.7e-11f;
    }
    // Each pair once: the same difference, length and cube, so the pull
    // on the other body is the pull on the one with the sign turned and
    // the one's mass. Pair (i, j) comes in row i, after every row before
    // it: each body takes its pulls in list order, as its own loop over
    // the others would (the arithmetic is the vector routines').
    for (size_t i = 0; i < k; ++i) {
        // Starts from what the earlier rows left for this body: with three bodies, body 1 already
        // has the pull of body 0 and adds that of body 2.
        float li[3] = {lx[i], ly[i], lz[i]};
        const double xi = cx[i], yi = cy[i], zi = cz[i];
        for (size_t j = i + 1; j < k; ++j) {
            const float dx = static_cast<float>(cx[j] - xi), dy = static_cast<float>(cy[j] - yi),
                        dz = static_cast<float>(cz[j] - zi);
            const double x = dx, y = dy, z = dz;
            const float len = static_cast<float>(std::sqrt(x * x + y * y + z * z));
            // Bodies at practically the same place do not pull each other; the cube below would be
            // zero or close to it.
            if (len < 1e-5f) continue;
            const float cube = len * len * len;
            const float fi = pm[j] / cube;
            const float tx = dx * fi, ty = dy * fi, tz = dz * fi;
            li[0] += tx;
            li[1] += ty;
            li[2] += tz;
            // With equal masses fj would equal fi, so the products are reused with the sign
            // turned.
            if (pm[j] == pm[i]) {
                lx[j] += -tx;
                ly[j] += -ty;
                lz[j] += -tz;
            } else {
                const float fj = pm[i] / cube;
                lx[j] += -(dx * fj);
                ly[j] += -(dy * fj);
                lz[j] += -(dz * fj);
            }
        }
        // Final at this point, as later rows only add to bodies after them.
        bodies[i]->pull[0] = li[0];
        bodies[i]->pull[1] = li[1];
        bodies[i]->pull[2] = li[2];
    }
    gPulls.ready = true;
}

// Sums the accelerations of a step, turns them into velocity changes and then answers the
// contacts. A body without mass is left alone, which also keeps the divisions by mass below from
// meeting zero.
int32_t physAccumulate(PhysBody* b) {
    PhysAnim* a = b->attr;
    PhysSimState* s = physSimState();
    if (a->mass == 0.0f) return 0;
    float lin[3] = {0, 0, 0}, ang[3] = {0, 0, 0};
    // Must come before physRespondContacts, which reads the shares of the mass this sets on the
    // contacts.
    physShareMass(a);
    if (gPulls.ready) {
        std::memcpy(lin, b->pull, sizeof lin);
    } else {
        for (ListNode* n = s->bodies.head; n->succ; n = n->succ) {
            PhysBody* o = reinterpret_cast<PhysBody*>(n);
            if (o == b || o->attr->mass == 0.0f) continue;
            float d[3];
            mxSubVecInto3f(o->attr->centre, a->centre, d);
            const float len = mxMagnitude3f(d);
            if (len < 1e-5f) continue;
            // d still has its length, so the cube leaves an inverse square: at distance 2, 2 / 8
            // is 1 / 4.
            addScaled(d, o->attr->mass * 6.7e-11f / (len * len * len), lin);
        }
    }
    if (s->ground) lin[2] -= s->gravity;
    FixationPoint* pins[3] = {};
    physCountPins(a, pins);
    float al[3], aa[3];
    airForces(b, s, pins[0], al, aa);
    mxAddVec3f(al, lin);
    mxAddVec3f(aa, ang);
    if ((a->flags & kPhysBuoyancy) && s->airDensity != 0.0f && s->ground) {
        const Mx34* m = static_cast<const Mx34*>(nodeGetAspect(a->owner, kAspectXform));
        float at[3], up[3] = {0, 0, 0}, bl[3], ba[3];
        mxTransformPoint3f(b->localCentre, at, m ? m : &kMxIdentity);
        // The lift acts at the stored centroid rather than at the mass centre, so physSplitImpulse
        // may give the body a turn as well.
        up[2] = physAirDensity(s->airDensity, s->thinning, a->centre[2]) * b->volume * 0.01f / a->mass;
        physSplitImpulse(a, at, up, a->centre, bl, ba);
        mxAddVec3f(bl, lin);
        mxAddVec3f(ba, ang);
    }
    if (a->flags & kPhysAccMotion) mxAddVec3f(a->accMotion, lin);
    if (a->flags & kPhysAccRotation) {
        float w[3];
        physAngularFromPair(a->accRotOrigin, a->accRotVector, w);
        mxAddVec3f(w, ang);
    }
    mxMulScalar3f(s->step, lin);
    mxMulScalar3f(s->step, ang);
    physApplyIncrement(a, lin, ang, 1);
    return physRespondContacts(b, s);
}

int32_t physApplyPins(PhysBody* b) {
    PhysAnim* a = b->attr;
    PhysSimState* s = physSimState();
    // Contact changes also come from partners: physRespondContacts of one body adds to the other's
    // contactDv. The bodies' responses must therefore be complete before this runs, or a late
    // share misses the step.
    mxAddVec3f(a->contactDv, a->velocity);
    mxAddVec3f(a->contactDw, a->angular);
    FixationPoint* pins[3] = {};
    const int32_t n = physCountPins(a, pins);
    if (n == 3) {
        zero3(a->velocity);
        zero3(a->angular);
        zero3(a->stepDv);
        zero3(a->stepDw);
        return 0;
    }
    if (n == 0) return 0;
    float lin[3], ang[3];
    // A pinned body cannot be pushed out of a contact bodily. The push becomes a turn about the
    // pin, of which half is kept, and the push itself is cleared.
    physSplitImpulse(a, a->centre, b->posCorr, a->centre, lin, ang);
    scaled(ang, 0.5f, b->rotCorr);
    zero3(b->posCorr);
    const float dt = s->step;
    float theta[3];
    std::memcpy(theta, a->angular, sizeof theta);
    addScaled(a->stepDw, dt * 0.5f, theta);
    mxMulScalar3f(dt, theta);
    const float len = mxMagnitude3f(theta);
    if (len == 0.0f) return 0;
    float axis[3];
    scaled(theta, 1.0f / len, axis);
    Mx34 r;
    mxMakeRotMx3f(nullptr, axis, -len, &r, nullptr);
    float q[3];
    mxRotateVec3f(pins[0]->position, q, &r);
    mxAddVec3f(a->centre, q);
    // q is where the turn alone would carry the pin. The centre gets the velocity that closes the
    // gap to the pin's world place within the step: a gap of 0.2 with dt = 0.1 needs a speed of 2.
    mxSubVecInto3f(pins[0]->world, q, a->velocity);
    mxDivScalar3f(dt, a->velocity);
    return 0;
}

int32_t physIntegrate(PhysBody* b) {
    PhysAnim* a = b->attr;
    PhysSimState* s = physSimState();
    const float dt = s->step;
    // Kept before anything changes, for physUndoStep.
    std::memcpy(b->savedV, a->velocity, sizeof b->savedV);
    std::memcpy(b->savedW, a->angular, sizeof b->savedW);
    float d[3], theta[3];
    std::memcpy(d, a->velocity, sizeof d);
    // The move uses the velocity halfway through the step, while the velocity itself then takes
    // the whole change. With v = 2, a change of 1 and dt = 0.1 the body moves 0.25 and leaves with
    // v = 3.
    addScaled(a->stepDv, 0.5f, d);
    mxMulScalar3f(dt, d);
    // Added after the scaling by dt, as the correction is already a distance.
    mxAddVec3f(b->posCorr, d);
    mxAddVec3f(a->stepDv, a->velocity);
    const float dl = mxMagnitude3f(d);
    // stepRatio rises to the largest excess met, by a move longer than 1 here or a turn beyond
    // kPhysMaxTurn below; nothing here lowers it.
    if (dl > 1.0f && dl > s->stepRatio) s->stepRatio = dl;
    std::memcpy(theta, a->angular, sizeof theta);
    addScaled(a->stepDw, 0.5f, theta);
    mxMulScalar3f(dt, theta);
    mxAddVec3f(b->rotCorr, theta);
    mxAddVec3f(a->stepDw, a->angular);
    const float tl = mxMagnitude3f(theta);
    if (tl > kPhysMaxTurn && tl / kPhysMaxTurn > s->stepRatio) s->stepRatio = tl / kPhysMaxTurn;
    // The step has used these up; left standing, they would count again in the next one.
    zero3(a->stepDv);
    zero3(a->stepDw);
    zero3(b->posCorr);
    zero3(b->rotCorr);
    TransformRecord* r = &b->lastStep;
    xformInit(r);
    xformTranslate(r, d, nullptr);
    if (tl != 0.0f) {
        // About the centre where the move puts it, so the turn and the
        // move are those the pins were held by.
        float axis[3], c[3];
        mxAddVecInto3f(a->centre, d, c);
        scaled(theta, 1.0f / tl, axis);
        xformRotate(r, c, axis, -tl);
    }
    (void)nodeApplyXformTree(a->owner, r, 3);
    return 0;
}

// Takes back the last physIntegrate: pending changes and corrections are dropped, the saved
// velocities return and the inverse of lastStep moves the tree back.
void physUndoStep(PhysBody* b) {
    PhysAnim* a = b->attr;
    zero3(a->stepDv);
    zero3(a->stepDw);
    zero3(b->posCorr);
    zero3(b->rotCorr);
    std::memcpy(a->velocity, b->savedV, sizeof b->savedV);
    std::memcpy(a->angular, b->savedW, sizeof b->savedW);
    (void)nodeApplyXformInverseTree(a->owner, &b->lastStep, 3);
    // Reset only after its inverse has been applied, so that the same move is not taken back
    // twice.
    xformInit(&b->lastStep);
}
