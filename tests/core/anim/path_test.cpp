// Motion paths: path nodes and their "Path" chunk, the motion copy, look
// at (checked against Eigen) and look ahead (against finite differences of
// the path), the Look keys that switch the link, and the path data built
// from the Move keys.
#include <Eigen/Dense>
#include <Eigen/Geometry>

#include <cmath>
#include <string>

#include "core/anim/path.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/stateids.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/model/selection.h"
#include "core/scene/files/objfile.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/camera.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/scene/xformtree.h"
#include "tests/common/testtemp.h"
#include "tests/core/anim/animtest.h"

namespace {
// The directory is made on the first call and kept in a static, so later calls in the same run
// share it and files are told apart by name alone. The template must be a writable array, since
// mkdtemp fills in its XXXXXX tail.
std::string tempPath(const char* name) {
    static std::string dir = [] {
        char t[] = "/tmp/vlxpathXXXXXX";
        return std::string(testMkdtemp(t));
    }();
    return dir + "/" + name;
}

// Twelve floats: the centre at 0..2, then the x, y and z axes at 3, 6 and 9. The tests read a
// node's height as [2], the height of its x axis as [5] and its forward axis from [9].
float* axesOf(void* n) {
    return static_cast<float*>(nodeGetAspect(n, kAspectAxes));
}
Eigen::Vector3d vec(const float* p) {
    return Eigen::Vector3d(p[0], p[1], p[2]);
}
// Stores the pointer and nothing more. Whoever deletes the scene has to clear or replace it here
// first, or the holder is left pointing at a freed tree.
void sceneSetCurrent(void* scene) {
    *sceneLiveHolder() = scene;
}
// Takes a target position but applies a relative translation: the present centre is subtracted
// first, so a node at (1, 0, 0) sent to (3, 1, 0) shifts by (2, 1, 0). The walk covers the
// subtree, so children are carried along and keep their offset.
void moveTo(void* n, float x, float y, float z) {
    const float* a = axesOf(n);
    const float v[3] = {x - a[0], y - a[1], z - a[2]};
    TransformRecord r;
    xformInit(&r);
    xformTranslate(&r, v, nullptr);
    (void)nodeApplyXformTree(n, &r, kWalkAll);
}

class PathTest : public AnimTest {
  protected:
    // TearDown deletes whatever this points to at that moment, so a test that replaces the live
    // scene must store the new one here.
    void* scene = nullptr;
    void SetUp() override {
        AnimTest::SetUp();
        (void)svSet(kStatePlayMode, 2);
        ASSERT_EQ(sceneCreate(&scene), 0);
        sceneSetCurrent(scene);
    }
    // The selection and the live scene are cleared before the tree goes, so neither refers to a
    // deleted node.
    void TearDown() override {
        selSetCurrobj(nullptr, 0, 0x80);
        sceneSetCurrent(nullptr);
        (void)nodeDeleteTree(scene);
    }
    // A null parent means the fixture's scene, so such a group is deleted with the scene unless
    // the test deletes it earlier.
    void* group(const char* name, void* parent) {
        void* g = nullptr;
        EXPECT_EQ(groupCreate(&g), 0);
        (void)nodeSetName(g, name, 0);
        EXPECT_EQ(nodeAttachChild(parent ? parent : scene, g), 0);
        return g;
    }
    // A group with the default tracks of its class.
    void* animated(const char* name) {
        void* g = group(name, nullptr);
        EXPECT_EQ(animCreateScript(g), 0);
        return g;
    }
    // A Move segment of the object with keys at the times and positions.
    static AnimSegment* moveKeys(void* obj, std::initializer_list<float> times,
                                 std::initializer_list<std::array<float, 3>> at) {
        AnimTrack* t = nullptr;
        EXPECT_GE(animAddTrack(obj, kFtMove, &t), 0);
        AnimSegment* s = animTrackCurrentSegment(t, obj);
        s->flags |= kSegSpline;
        // The positions are stepped once per time with no length check, so both lists must have
        // the same number of entries.
        auto p = at.begin();
        for (float time : times) {
            AnimFrame* k = animSegMoveKeyAt(s, time);
            std::memcpy(frameFloats(k), p++->data(), 12);
        }
        return s;
    }
    // Makes just the looker's half of the pair. Clearing linkFlags matters, as a link with
    // kLinkInactive set turns nothing; a test that needs the target to know its looker adds the
    // reverse link itself.
    static PathMotionLink* lookAt(void* looker, void* target) {
        PathMotionLink* l = nullptr;
        EXPECT_EQ(pathMotionCreate(looker, &l), 0);
        l->mode = kLookAt;
        l->other = target;
        l->linkFlags = 0;
        return l;
    }
};

TEST_F(PathTest, PathChunkHoldsNameAxesTransformAndTheTracksItsChansName) {
    void* p = nullptr;
    // Given the scene as parent, the path is saved as part of it. A path created with a null
    // parent belongs to the test, which must delete it.
    ASSERT_EQ(pathCreate(&p, scene), 0);
    EXPECT_EQ(nodeHeader(p)->flags & 3u, 3u);
    (void)nodeSetName(p, "Flight", 3);
    moveTo(p, 1, 2, 3);
    // Written straight into the header, leaving the axes alone, so the 2 read back below can't
    // have been worked out from the saved axes.
    nodeHeader(p)->xform.m[0] = 2;
    ASSERT_EQ(animCreateScript(p), 0);
    moveKeys(p, {0, 20}, {{0, 0, 0}, {4, 2, 1}});
    for (int32_t form : {0, 1}) {
        SCOPED_TRACE(form);
        const std::string path = tempPath(form ? "path.scn" : "pathb.scn");
        ASSERT_EQ(objfileSaveScene(scene, path.c_str(), form), 0);
        void* holder = nullptr;
        ASSERT_EQ(objfileLoadScene(path.c_str(), &holder, 0), 0);
        void* q = nodeFindChild(holder, kClassPathNode);
        ASSERT_NE(q, nullptr);
        char name[32] = {};
        (void)nodeGetName(q, name, sizeof name);
        // Name and number come back joined by a comma. With number 0, as in the motion copy test,
        // the name stands alone.
        EXPECT_STREQ(name, "Flight,3");
        EXPECT_FLOAT_EQ(axesOf(q)[1], 2);
        EXPECT_FLOAT_EQ(nodeHeader(q)->xform.m[0], 2);
        // Only the Move track has keys, so only it comes back.
        std::vector<uint16_t> types;
        // Type 0 ends the walk. Tracks without a segment are passed over, since they hold no keys.
        for (uint16_t t = animFirstTrackType(q); t; t = animNextTrackType(q, t))
            if (animTrackFirstSegment(animFindTrack(q, t))) types.push_back(t);
        EXPECT_EQ(types, std::vector<uint16_t>{kFtMove});
        AnimSegment* s = animTrackCurrentSegment(animFindTrack(q, kFtMove), q);
        ASSERT_NE(animSegLastFrame(s), nullptr);
        EXPECT_FLOAT_EQ(frameFloats(animSegLastFrame(s))[0], 4);
        (void)nodeDeleteTree(holder);
    }
}

TEST_F(PathTest, MotionCopyTurnsObjectsIntoPathsAndLeavesMaterialsOut) {
    void* g = group("G", nullptr);
    Polyhedron* box = nullptr;
    ASSERT_EQ(polyhCreate(&box), 0);
    ASSERT_EQ(primBuildCube(box, 1, 1, 1, 1, 1, 1), 0);
    (void)nodeSetName(box, "B", 0);
    ASSERT_EQ(nodeAttachChild(g, box), 0);
    MaterialNode* mat = nullptr;
    ASSERT_EQ(matCreate(nullptr, &mat), 0);
    ASSERT_EQ(nodeAttachChild(g, mat), 0);
    ASSERT_EQ(animCreateScriptTree(g), 0);
    // The base is captured again after the move, so the tracks' base placement and the present
    // axes agree at x = 5 when the copy is taken.
    moveTo(g, 5, 0, 0);
    (void)animCaptureBaseTree(g);
    // pathMakeMotionCopy is given no source object: it works on the current selection, which must
    // be set first.
    selSetCurrobj(g, 3, 0x80);
    void* copy = nullptr;
    ASSERT_EQ(pathMakeMotionCopy(&copy), 0);
    ASSERT_NE(copy, nullptr);
    char name[32] = {};
    (void)nodeGetName(copy, name, sizeof name);
    EXPECT_STREQ(name, "G");
    EXPECT_EQ(nodeGetClassId(copy), kClassPathNode);
    EXPECT_FLOAT_EQ(axesOf(copy)[0], 5);
    EXPECT_NE(animGetScript(copy), nullptr);
    int32_t paths = 0, materials = 0;
    for (void* c = nodeFirstSubobject(copy); c; c = nodeNextSubobject(c)) {
        EXPECT_NE(nodeGetClassId(c), kClassPolyhedron);
        // Each comparison adds 0 or 1. The box has to appear once as a path node and the material
        // not at all, so the totals are 1 and 0.
        paths += nodeGetClassId(c) == kClassPathNode;
        materials += nodeGetClassId(c) == kClassMaterial;
        if (nodeGetClassId(c) == kClassPathNode) {
            EXPECT_NE(animGetScript(c), nullptr);
        }
    }
    EXPECT_EQ(paths, 1);
    EXPECT_EQ(materials, 0);
    (void)nodeDeleteTree(copy);
}

TEST_F(PathTest, ApplyingAPathCopiesOnlyTheTracksTheTargetHas) {
    void* p = nullptr;
    ASSERT_EQ(pathCreate(&p, nullptr), 0);
    ASSERT_EQ(animCreateScript(p), 0);
    moveKeys(p, {0, 10}, {{0, 0, 0}, {1, 0, 0}});
    AnimTrack* rot = nullptr;
    // The path gets a real rotation key, so a missing Rotate track on the target below means it
    // was held back, not that there was nothing to copy.
    ASSERT_GE(animAddTrack(p, kFtRotate, &rot), 0);
    (void)animSegRotateKeyAt(animTrackCurrentSegment(rot, p), 5);
    void* target = group("T", nullptr);
    void* script = nullptr;
    // A bare script, not animCreateScript, which would add the default tracks of the class. The
    // target then has just the Move track added here.
    ASSERT_EQ(animScriptCreate(target, &script), 0);
    AnimTrack* mv = nullptr;
    ASSERT_GE(animAddTrack(target, kFtMove, &mv), 0);
    pathApplyToObject(p, target);
    EXPECT_EQ(animFindTrack(target, kFtRotate), nullptr);
    AnimSegment* s = animTrackCurrentSegment(animFindTrack(target, kFtMove), target);
    EXPECT_EQ(timesOf(s), (std::vector<float>{0, 10}));
    // Applying a path also builds the target's path data, without a separate pathDataCreate call.
    EXPECT_NE(pathDataOf(target), nullptr);
    EXPECT_EQ(svGet(kStateObjectModes), 64);
    (void)nodeDeleteTree(p);
}

// The axes after looking from the origin at each target: z points at it,
// x stays level, y upward; a child turns with its parent.
TEST_F(PathTest, LookAtAgreesWithEigen) {
    // The list mixes targets on an axis, in general position, and straight above and below. The
    // last two have no level direction of their own and need the fallback for x.
    const float targets[][3] = {{3, 0, 0}, {0, 4, 0},  {-2, -2, 1}, {1, 2, -3},
                                {0, 0, 5}, {0, 0, -2}, {0.5f, -4, 4}};
    for (const auto& at : targets) {
        SCOPED_TRACE(testing::Message() << at[0] << "," << at[1] << "," << at[2]);
        void* looker = group("L", nullptr);
        void* child = group("C", looker);
        moveTo(child, 1, 0.5f, 0);
        void* target = group("T", nullptr);
        moveTo(target, at[0], at[1], at[2]);
        const Eigen::Vector3d d = vec(at).normalized();
        PathMotionLink* l = lookAt(looker, target);
        ASSERT_EQ(pathMotionApply(l, nullptr), 0);
        const float* a = axesOf(looker);
        Eigen::Matrix3d r;
        // The axes go in as columns, so r maps the looker's local directions to the world and can
        // be compared with e entry by entry.
        r.col(0) = vec(a + 3), r.col(1) = vec(a + 6), r.col(2) = vec(a + 9);
        // The expected frame: the forward axis onto the target, then turned
        // about it until x is level and y points up (x = (0,1,0) when the
        // target lies straight above or below).
        Eigen::Matrix3d e = Eigen::Quaterniond::FromTwoVectors(Eigen::Vector3d::UnitZ(), d)
                                .toRotationMatrix();
        // The cross product with the vertical is level and at right angles to d. It vanishes when
        // d is vertical, and normalizing it would then give no usable direction, hence the test of
        // the length first.
        Eigen::Vector3d x = d.cross(Eigen::Vector3d::UnitZ());
        x = x.norm() < 1e-9 ? Eigen::Vector3d::UnitY() : x.normalized();
        // The signed angle about d from the present x to the wanted one: the cross product along d
        // gives the sine and the dot product the cosine. Both vectors are unit length and
        // perpendicular to d, so atan2 gets the right quadrant.
        const double twist = std::atan2(e.col(0).cross(x).dot(d), e.col(0).dot(x));
        e = Eigen::AngleAxisd(twist, d) * e;
        // For the target (3, 0, 0) the twist gives x = (0, -1, 0) and y = (0, 0, -1), upside down.
        // Half a turn about d makes them (0, 1, 0) and (0, 0, 1), with x still level and the
        // forward axis unmoved.
        if (e.col(1).z() < 0) e = Eigen::AngleAxisd(M_PI, d) * e;
        EXPECT_LT((r - e).norm(), 1e-5);
        EXPECT_NEAR(r.determinant(), 1, 1e-5);
        // The child's centre turned with the same rotation about the looker.
        const Eigen::Vector3d c = e * Eigen::Vector3d(1, 0.5, 0);
        EXPECT_LT((vec(axesOf(child)) - c).norm(), 1e-5);
        (void)nodeDeleteTree(looker);
        (void)nodeDeleteTree(target);
    }
}

TEST_F(PathTest, LookAtEdgeCases) {
    void* looker = group("L", nullptr);
    void* target = group("T", nullptr);
    PathMotionLink* l = lookAt(looker, target);
    // The target at the looker's centre: nothing turns.
    float before[12];
    // A copy is needed because axesOf reads the node's present values. The comparisons are by
    // byte, so even a turn by a tiny rounding angle would fail.
    std::memcpy(before, axesOf(looker), sizeof before);
    ASSERT_EQ(pathMotionApply(l, nullptr), 0);
    EXPECT_EQ(std::memcmp(before, axesOf(looker), sizeof before), 0);
    // An inactive link never turns its object, and the panel ignores it.
    moveTo(target, 3, 1, 0);
    // The target now lies off the centre, where an active link would turn the looker, so unchanged
    // axes are due to this flag.
    l->linkFlags = kLinkInactive;
    ASSERT_EQ(pathMotionApply(l, nullptr), 0);
    EXPECT_EQ(std::memcmp(before, axesOf(looker), sizeof before), 0);
    (void)svSet(kStatePath, 0x300);
    // The path state is set to 0x300 beforehand, so the 0 read below shows that the load wrote it
    // and did not merely find it empty.
    pathPanelLoad(looker);
    EXPECT_EQ(svGet(kStatePathLookAhead), 0);
    EXPECT_EQ(svGet(kStatePath), 0);
    // Straight above: x falls back to (0, 1, 0).
    l->linkFlags = 0;
    moveTo(target, 0, 0, 7);
    ASSERT_EQ(pathMotionApply(l, nullptr), 0);
    EXPECT_NEAR(axesOf(looker)[3], 0, 1e-6);
    EXPECT_NEAR(axesOf(looker)[4], 1, 1e-6);
    EXPECT_NEAR(axesOf(looker)[11], 1, 1e-6);
    pathPanelLoad(looker);
    // The same link, now active, gives 1 and 0x100, so the zeros above come from the inactive flag
    // and not from the look-at mode.
    EXPECT_EQ(svGet(kStatePathLookAhead), 1);
    EXPECT_EQ(svGet(kStatePath), 0x100);
}

TEST_F(PathTest, DeletingTheTargetReleasesTheLookerAndItsKeys) {
    void* looker = group("L", nullptr);
    void* target = group("T", nullptr);
    ASSERT_EQ(animCreateScriptTree(scene), 0);
    PathMotionLink* l = lookAt(looker, target);
    PathMotionLink* rev = nullptr;
    // The reverse half of the pair: a link on the target whose owner is the looker's link.
    // pathMotionFindForOwner searches the target by that owner.
    ASSERT_EQ(pathMotionCreate(target, &rev), 0);
    rev->owner = l;
    rev->mode = kLookAt;
    (void)svSet(kStateAnimOptions, 0x8);  // auto-key
    (void)animSetActiveTime(5, 0);
    // The auto-key option and the active time must be set before this call. The key it writes at 5
    // records the link's target, and that is what ties the key to the target's deletion at the end
    // of the test.
    ASSERT_GE(animAutoKey(looker, kFtLook), 0);
    AnimSegment* s = animTrackCurrentSegment(animFindTrack(looker, kFtLook), looker);
    ASSERT_NE(animSegFirstFrame(s), nullptr);
    // Duplicating the looker gives the copy its own reverse link on the
    // target; the target's own copy would carry none.
    void* copy = nullptr;
    ASSERT_EQ(nodeCopyTree(looker, &copy, nullptr, kWalkAll), 0);
    PathMotionLink* cl = pathMotionFirstFree(copy);
    ASSERT_NE(cl, nullptr);
    EXPECT_EQ(cl->other, target);
    EXPECT_NE(pathMotionFindForOwner(target, cl), nullptr);
    void* targetCopy = nullptr;
    // By now the target carries two reverse links, one for the looker and one for its copy.
    // Neither may be duplicated, as the looking links refer to the original target.
    ASSERT_EQ(nodeCopyTree(target, &targetCopy, nullptr, kWalkAll), 0);
    EXPECT_EQ(nodeFindChild(targetCopy, kClassPathMotion), nullptr);
    (void)nodeDeleteTree(targetCopy);
    (void)nodeDeleteTree(copy);
    // The copy is deleted, and its link with it, so cl is just a value to search by here and must
    // not be followed.
    EXPECT_EQ(pathMotionFindForOwner(target, cl), nullptr);
    (void)nodeDeleteTree(target);
    // The link and the segment belong to the looker, which outlives its target, so both can still
    // be read. The link stays but is emptied and made inactive, while the key that named the
    // target is gone.
    EXPECT_EQ(l->other, nullptr);
    EXPECT_TRUE(l->linkFlags & kLinkInactive);
    EXPECT_EQ(animSegFirstFrame(s), nullptr);
}

// Looking ahead along a circle of spline keys: the forward axis is the
// path's tangent.
TEST_F(PathTest, LookAheadFollowsTheTangentOfACircle) {
    void* obj = group("O", nullptr);
    ASSERT_EQ(animCreateScriptTree(obj), 0);
    std::vector<std::array<float, 3>> pts;
    const int n = 12;
    AnimTrack* t = nullptr;
    ASSERT_GE(animAddTrack(obj, kFtMove, &t), 0);
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    s->flags |= kSegSpline | kSegClosed;
    // Thirteen keys 30 degrees and 10 frames apart, the last at the same point as the first to
    // close the circle. Key 3, for example, is at frame 30 and (0, 10, 0).
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * M_PI * i / n;
        AnimFrame* k = animSegMoveKeyAt(s, float(10 * i));
        frameFloats(k)[0] = float(10 * std::cos(a));
        frameFloats(k)[1] = float(10 * std::sin(a));
        frameFloats(k)[2] = 0;
    }
    PathMotionLink* l = nullptr;
    ASSERT_EQ(pathMotionCreate(obj, &l), 0);
    l->linkFlags = 0;
    l->mode = kLookAhead;
    l->tension = 0.05f;
    animCopyName(l->segment, sizeof l->segment, "Global");
    // Three of the times fall between keys and 90 falls on one. All keep clear of the seam at 0
    // and 120, so the samples 0.01 to either side stay within the keys.
    for (float now : {3.0f, 17.5f, 44.0f, 90.0f}) {
        SCOPED_TRACE(now);
        // pathMotionApply takes no time argument, so the frame to look from is set on the segment
        // itself.
        s->localTime = now;
        ASSERT_EQ(pathMotionApply(l, nullptr), 0);
        float a[3], b[3];
        AnimFrame* hit = nullptr;
        ASSERT_GE(animSegPositionAndKeyAt(s, now - 0.01f, a, &hit), 0);
        ASSERT_GE(animSegPositionAndKeyAt(s, now + 0.01f, b, &hit), 0);
        // A central difference over 0.02 frames. It is normalized because only the direction is
        // compared, not the speed along the path.
        const Eigen::Vector3d tangent = (vec(b) - vec(a)).normalized();
        EXPECT_LT((vec(axesOf(obj) + 9) - tangent).norm(), 1e-3);
        EXPECT_NEAR(axesOf(obj)[5], 0, 1e-5);  // x stays level without banking
    }
}

TEST_F(PathTest, BankingRollsOppositeWaysInLeftAndRightTurns) {
    // Builds a path that runs along x and bends at frame 10, towards +y for sign 1 and -y for -1,
    // and returns the roll at the bend. Everything else is the same in both calls.
    auto rollAt = [&](float sign) {
        void* obj = animated("O");
        AnimSegment* s =
            moveKeys(obj, {0, 10, 20}, {{0, 0, 0}, {10, 0, 0}, {20, sign * 10, 0}});
        PathMotionLink* l = nullptr;
        EXPECT_EQ(pathMotionCreate(obj, &l), 0);
        l->linkFlags = 0;
        l->mode = kLookAhead | kLookBank;
        l->tension = 3;
        l->bank = 0.5f;
        animCopyName(l->segment, sizeof l->segment, "Global");
        s->localTime = 10;
        EXPECT_EQ(pathMotionApply(l, nullptr), 0);
        // Read before the object is deleted, as the axes go with it.
        const float z = axesOf(obj)[5];  // the x axis's height: the roll
        (void)nodeDeleteTree(obj);
        return z;
    };
    const float left = rollAt(1), right = rollAt(-1);
    // The size is checked as well as the signs: rounding noise of opposite signs would also give a
    // negative product.
    EXPECT_GT(std::fabs(left), 1e-3);
    EXPECT_LT(left * right, 0);
    // A straight stretch gives no roll.
    void* obj = animated("S");
    AnimSegment* s = moveKeys(obj, {0, 10, 20}, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    PathMotionLink* l = nullptr;
    ASSERT_EQ(pathMotionCreate(obj, &l), 0);
    l->linkFlags = 0;
    l->mode = kLookAhead | kLookBank;
    l->tension = 3;
    l->bank = 0.5f;
    animCopyName(l->segment, sizeof l->segment, "Global");
    // Same link settings and same frame as in the turns, so the missing roll is due to the
    // straight path alone.
    s->localTime = 10;
    ASSERT_EQ(pathMotionApply(l, nullptr), 0);
    EXPECT_NEAR(axesOf(obj)[5], 0, 1e-5);
}

TEST_F(PathTest, PanelValuesScaleIntoTheLink) {
    void* obj = group("O", nullptr);
    selSetCurrobj(obj, 3, 0x80);
    // The panel setters take neither an object nor a link. They reach the link through the
    // selection, so the object must be selected and have its link before they are called.
    ASSERT_EQ(pathMotionEnsure(obj), 0);
    PathMotionLink* l = pathMotionFirstFree(obj);
    pathSetTension(10);
    pathSetBias(50);
    // The cast makes -30 into 65506, which has to be read back as a signed value before scaling:
    // -30 / 100 = -0.3. Bias is in hundredths too, 50 giving 0.5, while tension is stored as
    // given.
    pathSetBank(static_cast<uint16_t>(-30));
    EXPECT_FLOAT_EQ(l->tension, 10);
    EXPECT_FLOAT_EQ(l->bias, 0.5f);
    EXPECT_FLOAT_EQ(l->bank, -0.3f);
}

// A Look key written with mode 1 and no target carries the placeholder
// path: both forms read it back, and it then names no object, so it goes
// without a load report; a key naming a missing object goes with one.
TEST_F(PathTest, LookKeysWithoutOrWithAMissingTargetAfterALoad) {
    void* looker = group("L", nullptr);
    ASSERT_EQ(animCreateScriptTree(scene), 0);
    // The object a key names, outside the scene that is saved.
    void* gone = nullptr;
    // Never attached to the scene, so it isn't saved and its name finds nothing after the load.
    // For the same reason the test deletes it itself.
    ASSERT_EQ(groupCreate(&gone), 0);
    (void)nodeSetName(gone, "Gone", 0);
    AnimTrack* t = animFindTrack(looker, kFtLook);
    ASSERT_NE(t, nullptr);
    for (int32_t form : {0, 1}) {
        for (bool named : {false, true}) {
            SCOPED_TRACE(testing::Message() << form << named);
            AnimSegment* s = animTrackCurrentSegment(t, looker);
            while (AnimFrame* k = animSegFirstFrame(s)) animFrameDelete(k);
            AnimFrame* k = animSegAddFrame(s, 4, kFtLook);
            // The mode is the second 16-bit field of the key's data, and the target pointer sits
            // at kLookKeyTarget.
            reinterpret_cast<uint16_t*>(frameData(k))[1] = kLookAt;
            *reinterpret_cast<void**>(frameData(k) + kLookKeyTarget) = named ? gone : nullptr;
            // A key after the one under test: if the first key's target were read back with the
            // wrong length, this one would come out damaged.
            AnimFrame* later = animSegAddFrame(s, 9, kFtLook);
            reinterpret_cast<uint16_t*>(frameData(later))[1] = kLookAhead;
            frameFloats(later)[3] = 6;
            const std::string path = tempPath(form ? "look.scn" : "lookb.scn");
            ASSERT_EQ(objfileSaveScene(scene, path.c_str(), form), 0);
            (void)svSet(kStateMissing, 0);
            // The missing-object state was cleared just before, so the bit tested below can come
            // from this pass alone and not from an earlier one.
            void* holder = nullptr;
            ASSERT_EQ(objfileLoadScene(path.c_str(), &holder, 0), 0);
            void* loaded = nullptr;
            ASSERT_EQ(nodeFindByPath(holder, &loaded, "L"), 0);
            // The loaded scene is current while its link is set up and its keys are checked. The
            // fixture's scene is put back before the loaded tree is deleted, so the live holder
            // does not keep a freed scene.
            sceneSetCurrent(holder);
            ASSERT_EQ(pathMotionEnsure(loaded), 0);
            AnimSegment* ls = animTrackCurrentSegment(animFindTrack(loaded, kFtLook), loaded);
            // The look-ahead key reads back whole after the target field.
            EXPECT_EQ(timesOf(ls), std::vector<float>{9});
            EXPECT_FLOAT_EQ(frameFloats(animSegFirstFrame(ls))[3], 6);
            EXPECT_EQ((svGet(kStateMissing) & 8) != 0, named);
            sceneSetCurrent(scene);
            (void)nodeDeleteTree(holder);
        }
    }
    (void)nodeDeleteTree(gone);
}

// A camera flying a path while it looks at an object: after a save and a
// load in either form it is placed the same at every frame, its Look key
// naming the loaded target.
TEST_F(PathTest, ACameraFlyingAPathEvaluatesTheSameAfterALoad) {
    void* cam = nullptr;
    ASSERT_EQ(cameraCreate(&cam), 0);
    ASSERT_EQ(nodeAttachChild(scene, cam), 0);
    (void)nodeSetName(cam, "Cam", 0);
    void* target = group("T", nullptr);
    moveTo(target, 1, 2, 0);
    moveTo(cam, 0, -10, 3);
    ASSERT_EQ(animCreateScriptTree(scene), 0);
    moveKeys(cam, {0, 50, 100}, {{0, 0, 0}, {8, 4, 2}, {-3, 9, 1}});
    ASSERT_EQ(pathMotionEnsure(cam), 0);
    PathMotionLink* l = pathMotionFirstFree(cam);
    l->mode = kLookAt;
    l->other = target;
    l->linkFlags = kLinkStart;
    PathMotionLink* rev = nullptr;
    ASSERT_EQ(pathMotionCreate(target, &rev), 0);
    rev->owner = l;
    rev->mode = kLookAt;
    rev->linkFlags = 0;
    (void)svSet(kStateAnimOptions, 0x8);
    // Auto-key is switched on for this one call and off again afterwards, so the evaluations that
    // follow run without it.
    ASSERT_GE(animAutoKey(cam, kFtLook), 0);
    (void)svSet(kStateAnimOptions, 0);
    // Restores the base before each evaluation, so a frame's result doesn't depend on the frames
    // sampled before it. Steps of 5 from 0 to 100 inclusive make 21 samples of 12 floats.
    auto sample = [](void* root) {
        std::vector<float> out;
        void* c = nullptr;
        (void)nodeFindByPath(root, &c, "Cam");
        for (float t = 0; t <= 100; t += 5) {
            (void)animRestoreBaseTree(root);
            (void)animEvaluate(root, t);
            const float* a = axesOf(c);
            out.insert(out.end(), a, a + 12);
        }
        return out;
    };
    const std::vector<float> before = sample(scene);
    // The camera turned to the target on the way.
    ASSERT_EQ(before.size(), 21u * 12u);
    for (int32_t form : {0, 1}) {
        SCOPED_TRACE(form);
        const std::string path = tempPath(form ? "fly.scn" : "flyb.scn");
        ASSERT_EQ(objfileSaveScene(scene, path.c_str(), form), 0);
        // Loads straight into the live holder and then moves the fixture's pointer to the result.
        // The second pass therefore saves a scene that was itself loaded, so it checks a round
        // trip on top of a round trip.
        ASSERT_EQ(objfileLoadScene(path.c_str(), sceneLiveHolder(), 0), 0);
        scene = *sceneLiveHolder();
        const std::vector<float> after = sample(scene);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-4) << i;
        void* c = nullptr;
        ASSERT_EQ(nodeFindByPath(scene, &c, "Cam"), 0);
        PathMotionLink* loaded = pathMotionFirstFree(c);
        ASSERT_NE(loaded, nullptr);
        void* t = nullptr;
        ASSERT_EQ(nodeFindByPath(scene, &t, "T"), 0);
        // Compared with the target found in the loaded scene, since the pointer held before the
        // save belongs to the earlier tree.
        EXPECT_EQ(loaded->other, t);
    }
}

// Path data of the Move keys: one point per frame between the first and
// the last key, a marker per key.
TEST_F(PathTest, PathDataSamplesOnePointPerFrame) {
    struct Case {
        std::initializer_list<float> times;
        int32_t points, first;
        std::vector<int32_t> markers;
    };
    // Keys at 10.4 and 20.6 are covered by the whole frames 10 to 21, which makes 12 points with
    // the last key's marker at index 11. A single key still gives one point. In the markers -2
    // separates entries and -1 ends the list.
    const Case cases[] = {
        {{10, 20}, 11, 10, {0, -2, 10, -1}},
        {{7}, 1, 7, {0, -1}},
        {{10.4f, 20.6f}, 12, 10, {0, -2, 11, -1}},
    };
    for (const Case& c : cases) {
        void* obj = animated("O");
        std::vector<std::array<float, 3>> at(c.times.size(), {1, 2, 3});
        AnimTrack* t = nullptr;
        ASSERT_GE(animAddTrack(obj, kFtMove, &t), 0);
        AnimSegment* s = animTrackCurrentSegment(t, obj);
        for (float time : c.times) (void)animSegMoveKeyAt(s, time);
        AnimPathData* pd = nullptr;
        ASSERT_EQ(pathDataCreate(obj, &pd), 0);
        ASSERT_NE(pd, nullptr);
        EXPECT_EQ(pd->pointCount, c.points);
        EXPECT_EQ(pd->firstFrame, c.first);
        // The curve lists the point indices in order and closes with -1, hence one entry more than
        // there are points.
        EXPECT_EQ(pd->curveCount, c.points + 1);
        for (int32_t i = 0; i < c.points; ++i) EXPECT_EQ(pd->curve[i], i);
        EXPECT_EQ(pd->curve[c.points], -1);
        std::vector<int32_t> markers;
        for (int32_t i = 0; pd->markers[i] != -1; ++i) markers.push_back(pd->markers[i]);
        // The loop stops at the end mark without storing it, so it is added back to match the
        // expected lists.
        markers.push_back(-1);
        EXPECT_EQ(markers, c.markers);
        // A failed rebuild leaves the path data empty.
        memFailAfter(1);
        // The rebuild runs with allocation set to fail, and the failure is switched off straight
        // afterwards so that it can't hit later calls. The record itself stays readable while its
        // points are gone and its count is back to 0.
        EXPECT_EQ(pathDataUpdate(obj), -1);
        memFailAfter(0);
        EXPECT_EQ(pd->points, nullptr);
        EXPECT_EQ(pd->pointCount, 0);
        (void)nodeDeleteTree(obj);
    }
}

TEST_F(PathTest, AllSplineHandlesAddTheTangentStrip) {
    void* obj = animated("O");
    moveKeys(obj, {0, 10, 20}, {{0, 0, 0}, {10, 5, 0}, {20, 0, 0}});
    (void)svSet(kStatePathHandles, 0x40);
    AnimPathData* pd = nullptr;
    ASSERT_EQ(pathDataCreate(obj, &pd), 0);
    // The middle key has both handles: in-handle, key, out-handle.
    std::vector<int32_t> m;
    for (int32_t i = 0; pd->markers[i] != -1; ++i) m.push_back(pd->markers[i]);
    bool found = false;
    // Looks for 10, -2, a, -2, a, 10, b, then one entry left unchecked, then b. Here 10 is the
    // middle key's point, and a and b are the points of its in-handle and out-handle. The bound i
    // + 8 keeps the furthest read inside the list.
    for (size_t i = 0; i + 8 < m.size(); ++i)
        if (m[i] == 10 && m[i + 1] == -2 && m[i + 3] == -2 && m[i + 4] == m[i + 2] &&
            m[i + 5] == 10 && m[i + 8] == m[i + 6])
            found = true;
    EXPECT_TRUE(found);
    EXPECT_GT(pd->pointCount, 21);
    // The in-handle lies half a tangent behind the key.
    float h[3];
    AnimSegment* s = animTrackCurrentSegment(animFindTrack(obj, kFtMove), obj);
    ASSERT_GE(animSegInHandle(s, 10, h), 0);
    bool handlePoint = false;
    // Points 0 to 20 are the curve, one per frame, so handle points can only follow from 21 on.
    // The match is by byte, so the stored point must equal the result of animSegInHandle exactly.
    for (int32_t i = 21; i < pd->pointCount; ++i)
        handlePoint |= std::memcmp(pd->points + 3 * i, h, 12) == 0;
    EXPECT_TRUE(handlePoint);
}
}  // namespace
