// Small skeletons for the tests: boxes placed by their axes and transform,
// joints between them, nails on them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "core/base/node.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/sim/skeleton.h"

namespace skeltest {

// A unit box whose origin and vertex centre are at p.
inline void* box(float x, float y, float z) {
    Polyhedron* b = primCreateCube(1, 1, 1, 1);
    EXPECT_NE(b, nullptr);
    float* a = b->head.axes;
    std::memcpy(a, kDefaultAxes, sizeof kDefaultAxes);
    a[0] = x, a[1] = y, a[2] = z;
    b->head.xform = kMxIdentity;
    b->head.xform.m[3] = x, b->head.xform.m[7] = y, b->head.xform.m[11] = z;
    return b;
}

inline void* group() {
    void* g = nullptr;
    EXPECT_EQ(groupCreate(&g), 0);
    return g;
}

inline void setPoint(float* p, const float* c) {
    std::memcpy(p, c, 3 * sizeof(float));
}

// A joint from object1 to object2 about c, with the given degrees of
// freedom, its frame from the objects, attached under parent.
inline Joint* joint(void* parent, void* o1, void* o2, const float* c, uint16_t dofs) {
    void* n = nullptr;
    EXPECT_EQ(ikJointCreate(&n), 0);
    Joint* j = static_cast<Joint*>(n);
    j->object1 = o1;
    j->object2 = o2;
    j->dof = dofs;
    for (float* p : {j->centre, j->center1, j->center2, j->head.axes}) setPoint(p, c);
    ikJointFrameFromObjects(j);
    ikJointUpdateTransValues(j, 0);
    if (parent) {
        EXPECT_EQ(nodeAttachChild(parent, j), 0);
    }
    return j;
}

// A nail pinning the object at point p, attached under parent.
inline Joint* nail(void* parent, void* obj, const float* p) {
    void* n = nullptr;
    EXPECT_EQ(ikNailCreate(&n), 0);
    Joint* j = static_cast<Joint*>(n);
    j->object1 = obj;
    for (float* q : {j->centre, j->center1, j->center2, j->head.axes}) setPoint(q, p);
    ikJointUpdateFromObjects(j);
    if (parent) {
        EXPECT_EQ(nodeAttachChild(parent, j), 0);
    }
    return j;
}

inline int32_t linkCount(void* obj) {
    int32_t n = 0;
    for (JointLink* l = ikFirstLink(obj); l; l = ikNextLink(l)) ++n;
    return n;
}

}  // namespace skeltest
