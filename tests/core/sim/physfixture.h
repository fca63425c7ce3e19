// Objects with physics attributes, built as the attach command builds them,
// for the physics tests.
#pragma once

#include <cstring>
#include <string>

#include "core/anim/anim.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/sim/phys.h"

// A cube of edge 2*half centred at (x, y, z), its axes at the centre.
inline Polyhedron* physCube(float x, float y, float z, float half = 1.0f, const char* name = "Cube") {
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0) return nullptr;
    if (primBuildCube(p, 1, 1, 1, 2 * half, 2 * half, 2 * half) < 0) return nullptr;
    p->head.xform = kMxIdentity;
    p->head.xform.m[3] = x;
    p->head.xform.m[7] = y;
    p->head.xform.m[11] = z;
    p->head.axes[0] = x;
    p->head.axes[1] = y;
    p->head.axes[2] = z;
    (void)nodeSetName(p, name, 0);
    return p;
}

// Attaches a physics attribute with the full defaults (the centre at the
// centroid).
inline PhysAnim* physAttach(void* owner) {
    void* a = nullptr;
    if (physAnimCreate(&a) < 0) return nullptr;
    if (nodeAttachChild(owner, a) < 0) return nullptr;
    physResetFields(static_cast<PhysAnim*>(a), 0);
    return static_cast<PhysAnim*>(a);
}

// Joins point p of a to a new point of b at the same world place.
inline FixationPoint* physJoin(PhysAnim* a, FixationPoint* p, PhysAnim* b) {
    FixationPoint* q = physPointAdd(&b->editPoints);
    p->partnerPoint = q;
    p->partnerAttr = b;
    q->partnerPoint = p;
    q->partnerAttr = a;
    q->type = p->type | kPointFarEnd;
    for (int i = 0; i < 3; ++i) q->position[i] = p->position[i] + a->centre[i] - b->centre[i];
    b->flags |= kPhysHasPoints;
    return q;
}

// The owner's placement its keys give at frame k, the whole scene playing
// (the frame shown as the time ruler shows it: base values restored, then
// the keys applied).
inline Mx34 physReplayed(void* owner, int k) {
    (void)svSet(kStatePlayMode, 2);
    (void)animSetActiveTime(float(k), 0);
    return static_cast<Polyhedron*>(owner)->head.xform;
}
