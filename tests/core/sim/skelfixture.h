// Small skeletons for the tests: boxes placed by their axes and transform,
// joints between them, nails on them.
#pragma once

// The benchmarks include this without GoogleTest: they define SKEL_CHECK.
#ifndef SKEL_CHECK
#include <gtest/gtest.h>
#define SKEL_CHECK(cond) EXPECT_TRUE(cond)
#endif

#include <cstring>
#include <vector>

#include "core/base/node.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/sim/skeleton.h"

namespace skeltest {

// A unit box whose origin and vertex centre are at p.
inline void* box(float x, float y, float z) {
    Polyhedron* b = primCreateCube(1, 1, 1, 1);
    SKEL_CHECK((b) != nullptr);
    float* a = b->head.axes;
    std::memcpy(a, kDefaultAxes, sizeof kDefaultAxes);
    a[0] = x, a[1] = y, a[2] = z;
    b->head.xform = kMxIdentity;
    b->head.xform.m[3] = x, b->head.xform.m[7] = y, b->head.xform.m[11] = z;
    return b;
}

inline void* group() {
    void* g = nullptr;
    SKEL_CHECK((groupCreate(&g)) == 0);
    return g;
}

inline void setPoint(float* p, const float* c) {
    std::memcpy(p, c, 3 * sizeof(float));
}

// A joint from object1 to object2 about c, with the given degrees of
// freedom, its frame from the objects, attached under parent.
inline Joint* joint(void* parent, void* o1, void* o2, const float* c, uint16_t dofs) {
    void* n = nullptr;
    SKEL_CHECK((ikJointCreate(&n)) == 0);
    Joint* j = static_cast<Joint*>(n);
    j->object1 = o1;
    j->object2 = o2;
    j->dof = dofs;
    for (float* p : {j->centre, j->center1, j->center2, j->head.axes}) setPoint(p, c);
    ikJointFrameFromObjects(j);
    ikJointUpdateTransValues(j, 0);
    if (parent) {
        SKEL_CHECK((nodeAttachChild(parent, j)) == 0);
    }
    return j;
}

// A nail pinning the object at point p, attached under parent.
inline Joint* nail(void* parent, void* obj, const float* p) {
    void* n = nullptr;
    SKEL_CHECK((ikNailCreate(&n)) == 0);
    Joint* j = static_cast<Joint*>(n);
    j->object1 = obj;
    for (float* q : {j->centre, j->center1, j->center2, j->head.axes}) setPoint(q, p);
    ikJointUpdateFromObjects(j);
    if (parent) {
        SKEL_CHECK((nodeAttachChild(parent, j)) == 0);
    }
    return j;
}

inline int32_t linkCount(void* obj) {
    int32_t n = 0;
    for (JointLink* l = ikFirstLink(obj); l; l = ikNextLink(l)) ++n;
    return n;
}

}  // namespace skeltest

namespace skeltest {

// A straight chain along +z: boxes B0..Bn at z = 0..n under one group,
// joint i (RotX about axes[i - 1]) between B(i-1) (object1) and B(i) at
// z = i - 0.5, and a nail on B0 at its origin.
struct Chain {
    void* g = nullptr;
    std::vector<void*> objs;
    std::vector<Joint*> joints;
    Joint* nail = nullptr;
    float tip[3] = {0, 0, 0};  // the far end of Bn
};

inline Chain makeChain(int32_t n, const float (*axes)[3], void* nailOn = nullptr) {
    Chain c;
    c.g = group();
    for (int32_t i = 0; i <= n; ++i) {
        c.objs.push_back(box(0, 0, float(i)));
        SKEL_CHECK((nodeAttachChild(c.g, c.objs.back())) == 0);
    }
    for (int32_t i = 1; i <= n; ++i) {
        const float at[3] = {0, 0, float(i) - 0.5f};
        Joint* j = joint(c.g, c.objs[size_t(i - 1)], c.objs[size_t(i)], at, kIkRotX);
        setPoint(j->x, axes[i - 1]);
        setPoint(j->head.axes + 3, axes[i - 1]);
        mxXProdVec3f(j->z1, j->x, j->y);
        setPoint(j->head.axes + 6, j->y);
        ikJointUpdateRotValues(j, 1);
        SKEL_CHECK((ikJointBuildLimitShapes(j, 1)) == 0);
        c.joints.push_back(j);
    }
    void* pinned = nailOn ? nailOn : c.objs[0];
    c.nail = nail(c.g, pinned, nodeHeader(pinned)->axes);
    c.tip[2] = float(n) + 0.5f;
    return c;
}

// One step of a drag: the group moved by m, as the object tool moves it.
inline void dragStep(void* root, const float* m) {
    TransformRecord r;
    xformInit(&r);
    xformTranslate(&r, m, nullptr);
    (void)nodeApplyXform(root, &r);
}

}  // namespace skeltest
