#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/special/metaball.h"
#include "tests/core/sim/skelfixture.h"

namespace {
using namespace skeltest;

float dist(const float* a, const float* b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

TEST(SkeletonNodes, NewNodesAndTheirDefaults) {
    void* n = nullptr;
    ASSERT_EQ(ikJointCreate(&n), 0);
    Joint* j = static_cast<Joint*>(n);
    char name[32];
    (void)nodeGetName(j, name, sizeof name);
    EXPECT_STREQ(name, "Joint");
    EXPECT_EQ(j->dof, 0);
    EXPECT_FLOAT_EQ(j->size, 1.0f);
    for (int32_t i = 0; i < kIkDofCount; ++i) {
        const float lim = i < 3 ? 2.0943952f : 0.5f;
        EXPECT_FLOAT_EQ(j->dofs[i].low, -lim);
        EXPECT_FLOAT_EQ(j->dofs[i].high, lim);
        EXPECT_EQ(j->dofs[i].flags, 0x11);
        EXPECT_EQ(j->dofs[i].gain, 0);
    }
    EXPECT_EQ(nodeGetAspectValue(j, kAspectKind), 4097u);
    EXPECT_EQ(nodeGetAspectValue(j, kAspectClassConst), 56u);
    EXPECT_EQ(nodeGetAspectValue(j, kAspectPlaces), 1u);
    (void)nodeDeleteTree(j);
    struct Case {
        int32_t (*create)(void**);
        const char* name;
        uintptr_t classConst;
    };
    for (const Case& c : {Case{ikNailCreate, "Nail", 56}, Case{ikEffectorCreate, "Effector", 0},
                          Case{ikBoneCreate, "Bone", 56}}) {
        ASSERT_EQ(c.create(&n), 0);
        (void)nodeGetName(n, name, sizeof name);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(nodeGetAspectValue(n, kAspectClassConst), c.classConst) << c.name;
        if (nodeGetClassId(n) != kClassBone) {
            EXPECT_EQ(static_cast<Joint*>(n)->dofs[0].flags, 0) << "no DoF defaults on a " << c.name;
        }
        (void)nodeDeleteTree(n);
    }
    ASSERT_EQ(ikLinkCreate(&n), 0);
    EXPECT_EQ(nodeGetAspect(n, kAspectName), nullptr);
    EXPECT_EQ(nodeGetAspect(n, kAspectAxes), nullptr);
    EXPECT_EQ(nodeGetAspectValue(n, kAspectKind), 1u);
    (void)nodeDeleteTree(n);
}

TEST(SkeletonNodes, SettingAValueWithAndWithoutShiftingTheLimits) {
    struct Case {
        float value, low, high;  // before
        float set;
        int32_t shift;
        float wantLow, wantHigh;
    };
    const Case cases[] = {
        {0, -2.0943952f, 2.0943952f, 0.3f, 1, -1.7943952f, 2.3943952f},
        {0, -2.0943952f, 2.0943952f, 3.0f, 0, -2.0943952f, 3.0f},
        {0, -2.0943952f, 2.0943952f, -3.0f, 0, -3.0f, 2.0943952f},
        {0, -0.5f, 0.5f, 0.2f, 0, -0.5f, 0.5f},
        // Shifted limits still widen to hold the value.
        {1, 1, 1, 2, 1, 2, 2},
    };
    for (const Case& c : cases) {
        IkDof d = {};
        d.value = c.value, d.low = c.low, d.high = c.high;
        ikDofSetValue(&d, c.set, c.shift);
        EXPECT_FLOAT_EQ(d.value, c.set);
        EXPECT_FLOAT_EQ(d.low, c.wantLow) << c.set << " shift " << c.shift;
        EXPECT_FLOAT_EQ(d.high, c.wantHigh) << c.set << " shift " << c.shift;
    }
}

TEST(SkeletonNodes, ConnectorsAndFrameFromTheObjects) {
    void* g = group();
    void* a = box(0, 0, 2);
    void* b = box(2, 0, 0);
    ASSERT_EQ(nodeAttachChild(g, a), 0);
    ASSERT_EQ(nodeAttachChild(g, b), 0);
    const float c[3] = {0, 0, 0};
    Joint* j = joint(g, a, b, c, kIkRotX | kIkRotY | kIkRotZ);
    const float z1[3] = {0, 0, 1}, z2[3] = {1, 0, 0};
    EXPECT_LT(dist(j->z1, z1), 1e-6f);
    EXPECT_LT(dist(j->z2, z2), 1e-6f);
    // x is normal to both connectors, y = z1 x x, and the node frame is
    // (x, y, z1).
    float yy[3];
    mxXProdVec3f(j->z1, j->x, yy);
    EXPECT_NEAR(mxDProdVec3f(j->x, j->z1), 0, 1e-6);
    EXPECT_NEAR(mxDProdVec3f(j->x, j->z2), 0, 1e-6);
    EXPECT_LT(dist(yy, j->y), 1e-6f);
    EXPECT_LT(dist(j->head.axes + 9, j->z1), 1e-6f);
    // Perpendicular connectors: RotX turns z2 a quarter turn off the plane
    // normal to x.
    EXPECT_NEAR(std::fabs(j->dofs[kIkDofRotX].value), float(M_PI / 2), 1e-5);
    // A connector whose object's origin is the connector point takes the
    // object's z axis.
    nodeHeader(b)->axes[9] = 0, nodeHeader(b)->axes[10] = 1, nodeHeader(b)->axes[11] = 0;
    setPoint(j->center2, nodeHeader(b)->axes);
    ikJointUpdateFromObjects(j);
    const float by[3] = {0, 1, 0};
    EXPECT_LT(dist(j->z2, by), 1e-6f);
    (void)nodeDeleteTree(g);
}

TEST(SkeletonNodes, FrameFromTheNearerObjectsAxes) {
    void* g = group();
    void* a = box(0, 0, 3);
    void* b = box(0.2f, 0, -0.5f);  // nearer the centre
    ASSERT_EQ(nodeAttachChild(g, a), 0);
    ASSERT_EQ(nodeAttachChild(g, b), 0);
    void* n = nullptr;
    ASSERT_EQ(ikJointCreate(&n), 0);
    Joint* j = static_cast<Joint*>(n);
    j->object1 = a, j->object2 = b;
    ikJointFrameFromAxes(j);
    // b lies mostly along -z of its own axes: z2 is b's z axis, and the
    // joint's x and up are b's other two axes.
    const float z[3] = {0, 0, 1};
    EXPECT_LT(dist(j->z2, z), 1e-6f);
    EXPECT_NEAR(std::fabs(mxDProdVec3f(j->x, j->up)), 0, 1e-6);
    EXPECT_NEAR(std::fabs(j->x[2]) + std::fabs(j->up[2]), 0, 1e-6);
    (void)nodeDeleteTree(j);
    (void)nodeDeleteTree(g);
}

TEST(SkeletonNodes, LimitShapesFollowLimitsStiffnessAndSize) {
    void* g = group();
    void* a = box(0, 0, 2);
    void* b = box(0, 0, -2);
    ASSERT_EQ(nodeAttachChild(g, a), 0);
    ASSERT_EQ(nodeAttachChild(g, b), 0);
    const float c[3] = {0, 0, 0};
    Joint* j = joint(g, a, b, c, kIkRotX | kIkTransZ);
    ASSERT_NE(j->dofs[kIkDofRotX].limitShape, nullptr);
    ASSERT_NE(j->dofs[kIkDofTransZ].limitShape, nullptr);
    EXPECT_EQ(j->dofs[kIkDofRotY].limitShape, nullptr);
    // The arc: radius a third of the size at stiffness 0, from the low to
    // the high limit in sixteen equal steps.
    const float* arc = j->dofs[kIkDofRotX].limitShape;
    EXPECT_NEAR(dist(arc + 3, j->centre), 1.0f / 3, 1e-6);
    EXPECT_NEAR(dist(arc + 51, j->centre), 1.0f / 3, 1e-6);
    float u[3], v[3];
    mxSubVecInto3f(arc + 3, j->centre, u);
    mxSubVecInto3f(arc + 51, j->centre, v);
    const float sweep = j->dofs[kIkDofRotX].high - j->dofs[kIkDofRotX].low;
    EXPECT_NEAR(mxAngleBtwVecs3f(u, v, nullptr), float(2 * M_PI) - sweep, 1e-4);
    // The bar: offset a sixth of the size, from low to high along z2.
    const float* bar = j->dofs[kIkDofTransZ].limitShape;
    EXPECT_NEAR(dist(bar, bar + 3), 1.0f / 6, 1e-6);
    EXPECT_NEAR(dist(bar, bar + 9), j->dofs[kIkDofTransZ].high - j->dofs[kIkDofTransZ].low, 1e-6);
    // Stiffer and larger: rebuilt on demand.
    j->dofs[kIkDofTransZ].stiffness = 9;
    j->size = 2;
    ASSERT_EQ(ikJointBuildLimitShapes(j, 1), 0);
    bar = j->dofs[kIkDofTransZ].limitShape;
    EXPECT_NEAR(dist(bar, bar + 3), (0.5f - 1.0f / 12) * 2, 1e-6);
    // Limits off: a translation bar runs 0 to 1, an arc all round.
    j->dofs[kIkDofTransZ].flags = 0;
    j->dofs[kIkDofRotX].flags = 0;
    ASSERT_EQ(ikJointBuildLimitShapes(j, 1), 0);
    bar = j->dofs[kIkDofTransZ].limitShape;
    EXPECT_NEAR(dist(bar, bar + 9), 2.0f, 1e-6);
    arc = j->dofs[kIkDofRotX].limitShape;
    EXPECT_LT(dist(arc + 3, arc + 51), 1e-5f);
    // A degree of freedom leaving the word loses its shape.
    j->dof = kIkRotX;
    ASSERT_EQ(ikJointBuildLimitShapes(j, 0), 0);
    EXPECT_EQ(j->dofs[kIkDofTransZ].limitShape, nullptr);
    (void)nodeDeleteTree(g);
}

TEST(SkeletonNodes, SizeFromTheRootsScale) {
    void* g = group();
    Joint* j = nullptr;
    ASSERT_EQ(ikJointCreate(reinterpret_cast<void**>(&j)), 0);
    ikJointSizeFromRoot(j, g);
    EXPECT_FLOAT_EQ(j->size, 1.0f);
    Mx34& m = nodeHeader(g)->xform;
    m.m[0] = 2, m.m[5] = 3, m.m[10] = 4;
    ikJointSizeFromRoot(j, g);
    EXPECT_NEAR(j->size, 3.0f, 1e-5);
    ikJointSizeFromRoot(j, nullptr);
    EXPECT_FLOAT_EQ(j->size, 1.0f);
    (void)nodeDeleteTree(j);
    (void)nodeDeleteTree(g);
}

TEST(SkeletonNodes, MirrorReflectsTheLimitsOfRotXRotZAndTransXAboutTheirValues) {
    void* g = group();
    void* a = box(0, 0, 2);
    void* b = box(2, 0, 0.5f);
    ASSERT_EQ(nodeAttachChild(g, a), 0);
    ASSERT_EQ(nodeAttachChild(g, b), 0);
    const float c[3] = {0, 0, 0};
    Joint* j = joint(g, a, b, c, 0x77);
    // Limits around each value, lopsided: 0.2 below and 0.8 above.
    float before[kIkDofCount];
    for (int32_t i = 0; i < kIkDofCount; ++i) {
        IkDof& d = j->dofs[i];
        before[i] = d.value;
        d.low = d.value - 0.2f;
        d.high = d.value + 0.8f;
    }
    // A frame unchanged by the matrix shows the reflection alone: RotX
    // limits 0 and 1 around a value of 0.2 become -0.6 and 0.4.
    ASSERT_EQ(ikJointTransform(j, &kMxIdentity), 0);
    for (int32_t i = 0; i < kIkDofCount; ++i) {
        const IkDof& d = j->dofs[i];
        const bool reflected = i == kIkDofRotX || i == kIkDofRotZ || i == kIkDofTransX;
        EXPECT_NEAR(d.value, before[i], 1e-5) << i;
        EXPECT_NEAR(d.low - d.value, reflected ? -0.8f : -0.2f, 1e-5) << i;
        EXPECT_NEAR(d.high - d.value, reflected ? 0.2f : 0.8f, 1e-5) << i;
    }
    // A real mirror (x to -x) moves the points and keeps every limit at the
    // same distance from its re-derived value.
    Mx34 mirror = kMxIdentity;
    mirror.m[0] = -1;
    float spans[kIkDofCount][2];
    for (int32_t i = 0; i < kIkDofCount; ++i) {
        const IkDof& d = j->dofs[i];
        const bool reflected = i == kIkDofRotX || i == kIkDofRotZ || i == kIkDofTransX;
        spans[i][0] = reflected ? d.value - d.high : d.low - d.value;
        spans[i][1] = reflected ? d.value - d.low : d.high - d.value;
    }
    ASSERT_EQ(ikJointTransform(j, &mirror), 0);
    EXPECT_NEAR(j->center2[0], 0, 1e-6);
    for (int32_t i = 0; i < kIkDofCount; ++i) {
        const IkDof& d = j->dofs[i];
        EXPECT_NEAR(d.low - d.value, spans[i][0], 1e-4) << i;
        EXPECT_NEAR(d.high - d.value, spans[i][1], 1e-4) << i;
    }
    (void)nodeDeleteTree(g);
}

// A group G holding A and B joined by J (object1 A, object2 B) and a nail
// on A.
struct Pair {
    void* g;
    void* a;
    void* b;
    Joint* j;
    Joint* n;
};
Pair makePair() {
    Pair p = {};
    p.g = group();
    p.a = box(0, 0, 0);
    p.b = box(0, 0, 2);
    EXPECT_EQ(nodeAttachChild(p.g, p.a), 0);
    EXPECT_EQ(nodeAttachChild(p.g, p.b), 0);
    const float c[3] = {0, 0, 1};
    p.j = joint(p.g, p.a, p.b, c, kIkRotX);
    const float at[3] = {0, 0, -0.5f};
    p.n = nail(p.g, p.a, at);
    return p;
}

TEST(SkeletonLinks, EveryConnectionHasItsLinksAndTheNailIsFoundFromAnyMember) {
    Pair p = makePair();
    JointLink* la = ikFindLink(p.a, p.j);
    JointLink* lb = ikFindLink(p.b, p.j);
    JointLink* ln = ikFindLink(p.a, p.n);
    ASSERT_NE(la, nullptr);
    ASSERT_NE(lb, nullptr);
    ASSERT_NE(ln, nullptr);
    EXPECT_EQ(la->other, p.b);
    EXPECT_EQ(lb->other, p.a);
    EXPECT_EQ(ln->other, nullptr);
    EXPECT_TRUE(la->flags & kNodeMember);
    EXPECT_EQ(linkCount(p.a), 2);
    EXPECT_EQ(linkCount(p.b), 1);
    // Attaching again does not double a link.
    ASSERT_EQ(nodeAttachChild(p.g, p.j), 0);
    EXPECT_EQ(linkCount(p.b), 1);
    EXPECT_EQ(ikFindNail(nullptr, p.b), p.n);
    EXPECT_EQ(ikFindNail(p.j, p.b), nullptr);  // not through the joint itself
    EXPECT_EQ(ikFindNail(nullptr, nullptr), nullptr);
    EXPECT_EQ(ikGetNailedObject(p.n), p.a);
    EXPECT_EQ(ikGetNailedObject(p.j), p.a);
    EXPECT_EQ(ikGetNailedObject(p.b), p.a);
    EXPECT_EQ(ikFindNailBelow(p.g), p.n);
    EXPECT_EQ(ikGetRootObject(p.g), p.a);
    EXPECT_EQ(ikGetRootObject(nullptr), nullptr);
    void* mb = nullptr;
    ASSERT_EQ(mbGroupCreate(&mb), 0);
    ASSERT_EQ(nodeAttachChild(mb, p.g), 0);
    EXPECT_EQ(ikGetRootObject(mb), nullptr);  // a metaball group roots no chain
    EXPECT_EQ(ikGetRootObject(p.g), p.a);
    (void)nodeDeleteTree(mb);
}

TEST(SkeletonLinks, DeletingAnObjectClearsItOutOfItsJointsAndDeletingAJointItsLinks) {
    Pair p = makePair();
    (void)nodeDeleteTree(p.b);
    EXPECT_EQ(p.j->object2, nullptr);
    EXPECT_EQ(p.j->object1, p.a);
    EXPECT_EQ(ikFindLink(p.a, p.j)->other, nullptr);
    (void)nodeDeleteTree(p.j);
    EXPECT_EQ(linkCount(p.a), 1);  // the nail's
    (void)nodeDeleteTree(p.n);
    EXPECT_EQ(linkCount(p.a), 0);
    (void)nodeDeleteTree(p.g);
}

TEST(SkeletonLinks, ALoopOfJointsEndsEveryWalk) {
    void* g = group();
    void* a = box(0, 0, 0);
    void* b = box(0, 0, 2);
    void* c = box(2, 0, 1);
    for (void* o : {a, b, c}) ASSERT_EQ(nodeAttachChild(g, o), 0);
    const float p[3] = {0, 0, 1};
    joint(g, a, b, p, kIkRotX);
    joint(g, b, c, p, kIkRotX);
    joint(g, c, a, p, kIkRotX);
    EXPECT_EQ(ikFindNail(nullptr, a), nullptr);
    EXPECT_EQ(ikGetNailedObject(b), nullptr);
    Joint* n = nail(g, c, p);
    for (void* o : {a, b, c}) EXPECT_EQ(ikFindNail(nullptr, o), n);
    // The walks leave no mark behind.
    for (void* o : {a, b, c})
        for (JointLink* l = ikFirstLink(o); l; l = ikNextLink(l)) EXPECT_EQ(l->linkFlags, 0u);
    (void)nodeDeleteTree(g);
}

TEST(SkeletonLinks, TreeCopiesKeepConnectionsInsideAndDropThoseOutside) {
    Pair p = makePair();
    // A copy of one member first: its link names the old joint, and a later
    // copy of the whole group must not pick that stray link up.
    void* aOnly = nullptr;
    ASSERT_EQ(nodeCopyTree(p.a, &aOnly, nullptr, 3), 0);
    void* copy = nullptr;
    ASSERT_EQ(nodeCopyTree(p.g, &copy, nullptr, 3), 0);
    ASSERT_NE(copy, nullptr);
    void* a2 = nodeFirstSubobject(copy);
    void* b2 = nodeNextSubobject(a2);
    Joint* j2 = static_cast<Joint*>(nodeFindChild(copy, kClassJoint));
    Joint* n2 = static_cast<Joint*>(nodeFindChild(copy, kClassNail));
    ASSERT_NE(j2, nullptr);
    ASSERT_NE(n2, nullptr);
    EXPECT_NE(j2, p.j);
    EXPECT_EQ(j2->object1, a2);
    EXPECT_EQ(j2->object2, b2);
    EXPECT_EQ(n2->object1, a2);
    EXPECT_EQ(ikFindLink(a2, j2)->other, b2);
    EXPECT_EQ(ikFindLink(b2, j2)->other, a2);
    EXPECT_EQ(linkCount(a2), 2);
    EXPECT_EQ(linkCount(b2), 1);
    EXPECT_EQ(ikFindNail(nullptr, b2), n2);
    EXPECT_NE(j2->dofs[kIkDofRotX].limitShape, nullptr);
    EXPECT_NE(j2->dofs[kIkDofRotX].limitShape, p.j->dofs[kIkDofRotX].limitShape);
    (void)nodeDeleteTree(copy);
    (void)nodeDeleteTree(aOnly);
    // A copy holding the joint but only one of its objects: the other side
    // is null.
    void* sub = group();
    ASSERT_EQ(nodeAttachChild(p.g, sub), 0);
    ASSERT_EQ(nodeAttachChild(sub, p.a), 0);
    ASSERT_EQ(nodeAttachChild(sub, p.j), 0);
    ASSERT_EQ(nodeCopyTree(sub, &copy, nullptr, 3), 0);
    Joint* j3 = static_cast<Joint*>(nodeFindChild(copy, kClassJoint));
    ASSERT_NE(j3, nullptr);
    EXPECT_NE(j3->object1, nullptr);
    EXPECT_EQ(j3->object2, nullptr);
    EXPECT_EQ(ikFindLink(j3->object1, j3)->other, nullptr);
    (void)nodeDeleteTree(copy);
    (void)nodeDeleteTree(p.g);
}

TEST(SkeletonGeometry, PointsFollowARotationAndATranslationBySide) {
    Pair p = makePair();
    Joint* j = p.j;
    float c2[3], up[3], z2[3], c1[3];
    setPoint(c2, j->center2);
    setPoint(c1, j->center1);
    setPoint(up, j->up);
    setPoint(z2, j->z2);
    // A quarter turn about the world z axis through the centre, toward
    // object2 only (RotX side): center2, z2 and up turn, center1 stays.
    TransformRecord r;
    xformInit(&r);
    const float axis[3] = {1, 0, 0};
    xformRotate(&r, j->centre, axis, float(M_PI / 2));
    ikJointXformPoints(j, &r, 0x1);
    float want[3];
    mxTransformPoint3f(c2, want, &r.s);
    EXPECT_LT(dist(j->center2, want), 1e-5f);
    mxRotateVec3f(z2, want, &r.s);
    EXPECT_LT(dist(j->z2, want), 1e-5f);
    EXPECT_LT(dist(j->center1, c1), 1e-6f);
    // A translation toward object1 (TransX backward) moves center1 only.
    TransformRecord t;
    xformInit(&t);
    const float by[3] = {0.5f, 0, 0};
    xformTranslate(&t, by, nullptr);
    float centre[3];
    setPoint(centre, j->centre);
    ikJointXformPoints(j, &t, 0x1000);
    EXPECT_NEAR(j->center1[0], c1[0] + 0.5f, 1e-6);
    EXPECT_LT(dist(j->centre, centre), 1e-6f);
    (void)nodeDeleteTree(p.g);
}

}  // namespace
