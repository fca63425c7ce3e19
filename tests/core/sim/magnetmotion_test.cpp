// The magnetic tool's motions: a box placed on a larger box is slid, rolled,
// spun and scaled step by step; after every motion CGAL confirms that the
// meshes touch without overlapping.
#include <functional>
#include <string>

#include <algorithm>

#include "core/model/facetool.h"
#include "core/model/undo.h"
#include "core/view/nav.h"
#include "tests/core/sim/magnetfixture.h"

namespace {
using namespace magnettest;

// Runs the tool's motions from a table: the single test walks kCases, and for each entry place
// builds a fresh contact between two new boxes, then the entry's lambda drives it. Each step hands
// one mouse move to magnetApplyMotion and applies the resulting record to the dragged object. The
// lambdas compare matrices and contact data, and most end with touching. All of them share
// magnetState, the fixture's ctx and states 587 and 619, so the order place, states, run,
// magnetEnd matters.
constexpr float kUp[3] = {0, 0, 1}, kDown[3] = {0, 0, -1}, kPlusX[3] = {1, 0, 0};

// A unit box on the top face of a box of size 4 round the origin (its top
// at z = 2), the moving face's centroid on the top face's centre.
class MagnetMotion : public Magnet {
  public:
    Polyhedron* moving = nullptr;
    Polyhedron* anchor = nullptr;
    NavContext ctx{};

    // Ends the session that SetUp or the previous case left, then starts a new one once the moving
    // box is selected. The moving face is picked first and the anchor face second, which makes
    // them magnetState.face[0] and face[1], as contactNow expects.
    void place(Polyhedron* anchorBox, bool openSide) {
        magnetEnd();
        // Starts clear of the anchor, spanning -5.5 to -4.5 against -2 to 2, so the contact can
        // only come from the two picks.
        moving = box(-5, -5, 0, 1, nullptr, 0);
        anchor = anchorBox;
        if (openSide) ASSERT_EQ(facetoolDeleteFace(anchor, faceToward(anchor, kPlusX)), 0);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), moving, 1), 0);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), anchor, 1), 0);
        selSetCurrobj(moving, 3, 0);
        magnetStart();
        ASSERT_EQ(magnetPickPolyFace(moving, faceToward(moving, kDown)), 0);
        ASSERT_EQ(magnetPickPolyFace(anchor, faceToward(anchor, kUp)), 0);
        ASSERT_EQ(magnetState.pickCount, 2);
        magnetDragSetup(&ctx, selGetCurrobj());
    }
    // One mouse step whose navigation translation is v: 1 when it moved.
    int32_t step(const float* v, int32_t dx = 0, uint32_t flags = 2) {
        // The record still holds the previous step's result, so it is reset before the new
        // translation goes in.
        xformInit(&ctx.step);
        xformTranslate(&ctx.step, v, nullptr);
        // On 0 the object is left alone; the cases use this to tell a refused motion from a motion
        // by nothing.
        if (!magnetApplyMotion(&ctx, flags, dx, 0)) return 0;
        (void)nodeApplyXformTree(ctx.object, &ctx.step, 1);
        return 1;
    }
    // Faces in contact look at each other, so their normals have the dot product -1. The faces are
    // read from magnetState afresh, so the check also holds after a motion has changed to another
    // face.
    void touching() {
        const Contact c = contactNow();
        EXPECT_NEAR(mxDProdVec3f(c.nm, c.na), -1.0, 1e-5);
        expectTouching(moving, anchor, c.na);
    }
};

// The angle of the rotation from matrix a to matrix b.
float turnBetween(const Mx34& a, const Mx34& b) {
    // The sum of the products of matching entries is the trace of a-transposed times b, which is 1
    // + 2 cos(angle) for pure rotations. A quarter turn gives 1, then acos(0) = 1.5708. The clamp
    // keeps rounding from pushing acos out of its domain. The result has no sign, and scale must
    // be removed first, as rotationOf does.
    double tr = 0;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) tr += double(a.m[4 * k + i]) * b.m[4 * k + i];
    return float(std::acos(std::clamp((tr - 1) / 2, -1.0, 1.0)));
}

Mx34 rotationOf(const Polyhedron* p) {
    Mx34 r;
    float s[6];
    mxUnMatrix3f(&p->head.xform, &r, s);
    return r;
}

void centre(const Polyhedron* p, float* out) {
    const float o[3] = {0, 0, 0};
    mxTransformPoint3f(o, out, &p->head.xform);
}

struct MotionCase {
    const char* name;
    // In the table motion 1 slides in mode 2 and rolls in modes 4 and 5, the latter with snapping;
    // motion 2 spins and motion 4 scales.
    uint16_t motion, mode;  // states 587 and 619
    std::function<void(MagnetMotion&)> run;
    bool openSide = false;  // the anchor without its +x face
    // At 0.5 the anchor reaches only 0.25 from the centre while the unit box reaches 0.5, so a
    // roll meets the anchor's edge first.
    float anchorSize = 4;
};

const MotionCase kCases[] = {
    {"a slide within the face moves parallel to it, the normal part dropped", 1, 2,
     [](MagnetMotion& t) {
         float before[3], after[3];
         centre(t.moving, before);
         const float v[3] = {0.3f, 0.2f, 0.5f};
         ASSERT_EQ(t.step(v), 1);
         centre(t.moving, after);
         EXPECT_NEAR(after[0] - before[0], 0.3, 1e-5);
         EXPECT_NEAR(after[1] - before[1], 0.2, 1e-5);
         EXPECT_NEAR(after[2] - before[2], 0.0, 1e-5);
         t.touching();
     }},
    {"a slide over a right-angled edge turns the box onto the side face, 1e-4 past the edge", 1,
     2,
     [](MagnetMotion& t) {
         const AdjFace* top = magnetState.face[1];
         const float topZ = contactNow().ca[2];
         // From the centre the edge is 2 away, so 2.5 overshoots by 0.5. The overshoot is not
         // carried down the side: the centroid ends 1e-4 below the edge, at z = 1.9999.
         const float v[3] = {2.5f, 0, 0};
         ASSERT_EQ(t.step(v), 1);
         EXPECT_NE(magnetState.face[1], top);
         EXPECT_EQ(magnetState.face[1]->sourceIndex, faceToward(t.anchor, kPlusX));
         const Contact c = contactNow();
         EXPECT_NEAR(c.nm[0], -1.0, 1e-5);
         EXPECT_NEAR(turnBetween(kMxIdentity, rotationOf(t.moving)), 1.5707963, 1e-4);
         EXPECT_NEAR(c.cm[0], 2.0, 1e-5);        // on the side face's plane
         EXPECT_NEAR(c.cm[2], topZ - 1e-4, 2e-6);  // just below the edge
         EXPECT_NEAR(c.cm[1], 0.0, 1e-5);
         t.touching();
     }},
    {"a slide towards a border edge with no face beyond leaves the box where it is", 1, 2,
     [](MagnetMotion& t) {
         const float v[3] = {2.5f, 0, 0};
         const Mx34 before = t.moving->head.xform;
         EXPECT_EQ(t.step(v), 0);
         // Compared exactly, without a tolerance: a refused slide must not write the matrix at
         // all.
         for (int k = 0; k < 12; ++k) EXPECT_EQ(t.moving->head.xform.m[k], before.m[k]);
         t.touching();
     },
     true},
    {"rolling with a drag along the contact normal does nothing", 1, 4,
     [](MagnetMotion& t) {
         const Mx34 before = t.moving->head.xform;
         EXPECT_EQ(t.step(kUp), 0);
         // Kind 0 is flat contact of face on face; 1 and 2 are rolls over the anchor's edge and
         // over the box's own.
         EXPECT_EQ(magnetState.contactKind, 0);
         for (int k = 0; k < 12; ++k) EXPECT_EQ(t.moving->head.xform.m[k], before.m[k]);
     }},
    {"a roll turns at most 0.125 a step and ends flat on the box's next face", 1, 4,
     [](MagnetMotion& t) {
         const AdjFace* first = magnetState.face[0];
         const float v[3] = {0.4f, 0, 0};
         ASSERT_EQ(t.step(v), 1);
         ASSERT_EQ(magnetState.contactKind, 2);  // over the box's own edge
         int32_t steps = 0;
         // The limit of 40 ends the loop if the box never comes to lie flat.
         while (magnetState.contactKind != 0 && steps < 40) {
             const Mx34 was = rotationOf(t.moving);
             ASSERT_EQ(t.step(v), 1);
             EXPECT_LE(turnBetween(was, rotationOf(t.moving)), 0.125f + 1e-5f);
             ++steps;
             if (magnetState.contactKind != 0) {
                 // Resting on its edge: 1e-4 up it is clear of the anchor.
                 const float zero[3] = {0, 0, 0}, lift[3] = {0, 0, 1e-4f};
                 // Only the lifted half of the check fits here, since in mid-roll the contact
                 // faces are not parallel and touching would fail on the normals.
                 EXPECT_FALSE(CGAL::Polygon_mesh_processing::do_intersect(
                     worldMesh(t.moving, lift), worldMesh(t.anchor, zero)))
                     << "step " << steps;
             }
         }
         // Twelve steps of 0.125 make 1.5 and the thirteenth turns the remaining 0.0708. The step
         // that started the roll is not counted.
         EXPECT_EQ(steps, 13);  // a quarter turn in steps of 0.125
         EXPECT_NE(magnetState.face[0], first);
         EXPECT_NEAR(turnBetween(kMxIdentity, rotationOf(t.moving)), 1.5707963, 1e-4);
         t.touching();
     }},
    {"on a smaller anchor the box rolls over the anchor's edge onto its side face", 1, 4,
     [](MagnetMotion& t) {
         const float v[3] = {0.4f, 0, 0};
         ASSERT_EQ(t.step(v), 1);
         ASSERT_EQ(magnetState.contactKind, 1);  // over the anchor's edge
         int32_t steps = 0;
         while (magnetState.contactKind != 0 && steps < 40) {
             const Mx34 was = rotationOf(t.moving);
             ASSERT_EQ(t.step(v), 1);
             EXPECT_LE(turnBetween(was, rotationOf(t.moving)), 0.125f + 1e-5f);
             ++steps;
         }
         EXPECT_EQ(magnetState.contactKind, 0);
         // Here the anchor's face changes, whereas a roll over the box's own edge changes face[0].
         EXPECT_EQ(magnetState.face[1]->sourceIndex, faceToward(t.anchor, kPlusX));
         EXPECT_NEAR(turnBetween(kMxIdentity, rotationOf(t.moving)), 1.5707963, 1e-4);
         t.touching();
     },
     false, 0.5f},
    {"a slide during a roll over the anchor's edge first lays the box flat", 1, 4,
     [](MagnetMotion& t) {
         const float v[3] = {0.3f, 0, 0};
         ASSERT_EQ(t.step(v), 1);
         ASSERT_EQ(magnetState.contactKind, 1);
         ASSERT_EQ(t.step(v), 1);
         ASSERT_EQ(t.step(v), 1);
         // Taken while the roll is under way: two turning steps make at most 0.25, far from a
         // quarter turn. The flat step may settle on either face of this edge.
         const AdjEdge* edge = magnetState.edge;
         ASSERT_NE(edge, nullptr);
         (void)svSet(619, 2);
         ASSERT_EQ(t.step(v), 1);
         EXPECT_EQ(magnetState.contactKind, 0);
         EXPECT_TRUE(magnetState.face[1] == edge->f1 || magnetState.face[1] == edge->f2);
         t.touching();
     },
     false, 0.5f},
    {"with snapping on the box drops flat once the next face is within the snap angle", 1, 5,
     [](MagnetMotion& t) {
         magnetPanelCommand(618, 9);  // 9 degrees
         (void)svSet(619, 5);
         const float tiny[3] = {0.1f, 0, 0};
         // 9 degrees are 0.157 radians, so the drag of 0.1 falls short and the 0.2 below starts
         // the roll.
         EXPECT_EQ(t.step(tiny), 0);  // below the snap angle: no roll starts
         const float v[3] = {0.2f, 0, 0}, slow[3] = {0.05f, 0, 0};
         ASSERT_EQ(t.step(v), 1);
         ASSERT_EQ(magnetState.contactKind, 2);
         float last = 0;
         int32_t steps = 0;
         while (magnetState.contactKind != 0 && steps < 60) {
             const Mx34 was = rotationOf(t.moving);
             ASSERT_EQ(t.step(slow), 1);
             last = turnBetween(was, rotationOf(t.moving));
             ++steps;
         }
         // A last turn larger than the slow drag's 0.05 shows that the snap closed the gap, and
         // the gap may not exceed the snap angle.
         EXPECT_GT(last, 0.05f + 1e-4f);
         EXPECT_LE(last, magnetState.snapAngle + 1e-4f);
         t.touching();
     }},
    {"a scale drag of 1 pixel does nothing, 10 scale by 1.005 and -10 by 1 / 1.005", 4, 2,
     [](MagnetMotion& t) {
         const float zero[3] = {0, 0, 0};
         auto width = [&] {
             float s[6];
             Mx34 r;
             mxUnMatrix3f(&t.moving->head.xform, &r, s);
             return s[0];
         };
         EXPECT_EQ(t.step(zero, 1), 0);
         EXPECT_NEAR(width(), 1.0, 1e-6);
         ASSERT_EQ(t.step(zero, 10), 1);
         EXPECT_NEAR(width(), 1.005, 1e-5);
         t.touching();
         ASSERT_EQ(t.step(zero, -10), 1);
         // The first drag of -10 only undoes the earlier 10 and brings the width back to 1; the
         // second takes it to 0.995.
         ASSERT_EQ(t.step(zero, -10), 1);
         EXPECT_NEAR(width(), 1.0 / 1.005, 1e-5);
         t.touching();
     }},
    {"a spin drag of 100 pixels turns the box by 1 radian about the contact normal", 2, 2,
     [](MagnetMotion& t) {
         const float zero[3] = {0, 0, 0};
         const Contact before = contactNow();
         ASSERT_EQ(t.step(zero, 100), 1);
         EXPECT_NEAR(turnBetween(kMxIdentity, rotationOf(t.moving)), 1.0, 1e-4);
         const Contact after = contactNow();
         // The centroid has to stay put as well as the normal, so the axis must run through the
         // contact point.
         for (int k = 0; k < 3; ++k) {
             EXPECT_NEAR(after.cm[k], before.cm[k], 1e-5);
             EXPECT_NEAR(after.nm[k], before.nm[k], 1e-5);
         }
         t.touching();
     }},
};

TEST_F(MagnetMotion, TheMotionsKeepTheContact) {
    for (const MotionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Comes before the states are set, because it restarts the tool; the case's motion and
        // mode are then in force when run begins.
        place(box(0, 0, 0, c.anchorSize, nullptr, 0), c.openSide);
        (void)svSet(587, c.motion);
        (void)svSet(619, c.mode);
        c.run(*this);
        // The next place, or TearDown, calls magnetEnd again with no start between, so ending
        // twice must stay harmless.
        magnetEnd();
        undoClearAll();
    }
}

}  // namespace
