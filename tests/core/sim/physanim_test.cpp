// Physics attributes, winds and scene settings: the chunks in both forms
// and their older versions, joints relinked after a scene load and lost
// with a single object, attaching, the handle moves and the wind copy.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/statevars.h"
#include "core/base/stateids.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/model/selection.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/xformtree.h"
#include "core/sim/phys.h"
#include "tests/core/scene/scenetest.h"
#include "tests/core/sim/physfixture.h"

namespace {
// Checks physics data by pushing it through the real save, load, attach, transform and duplicate
// calls and reading the fields back. JoinedScene fills the live scene with values that differ from
// the defaults, and the chunk helpers edit saved text so that a load meets older or damaged input.
// The live scene holder, the state variables and the message box record are shared by the tests,
// so SetUp resets the last two and TearDown empties the holder. Where a test reloads settings, it
// first calls physSceneDefaults, so that leftovers cannot pass for loaded values.
class PhysAnimTest : public SceneTest {
  protected:
    // The settings are global state that JoinedScene changes, so they go back to defaults before
    // each test. Clearing the boxes lets boxesShown count from zero.
    void SetUp() override {
        SceneTest::SetUp();
        physSceneDefaults();
        headlessClearMessageBoxes();
    }
    void TearDown() override {
        (void)selSetCurrobj(nullptr, 3, 0);
        // The selection is dropped before this point, since it may refer to a node of the scene
        // about to be deleted.
        void** live = sceneLiveHolder();
        if (*live) (void)nodeDeleteAndClear(live);
    }
};

// The cast needs the list link to be the first member of FixationPoint. An empty list gives
// nullptr, so loops over the points can start here unchecked.
FixationPoint* firstPoint(PhysAnim* a) {
    return listIsEmpty(&a->editPoints) ? nullptr : reinterpret_cast<FixationPoint*>(a->editPoints.head);
}
FixationPoint* nextPoint(FixationPoint* p) {
    // The list ends in a marker node that has no successor of its own. A node without succ is
    // therefore the end and not a point, and must not be cast and read.
    ListNode* n = p->link.succ;
    return n && n->succ ? reinterpret_cast<FixationPoint*>(n) : nullptr;
}
Polyhedron* polyNamed(void* scene, const char* name) {
    for (void* c = nodeFindChild(scene, kClassPolyhedron); c; c = nodeNextOfClass(c, kClassPolyhedron)) {
        char text[32] = {};
        (void)nodeGetName(c, text, sizeof text);
        // Matches the start of the name, so "A" also accepts a longer name that begins with A; the
        // first match among the children wins.
        if (std::string(text).rfind(name, 0) == 0) return static_cast<Polyhedron*>(c);
    }
    return nullptr;
}

// Two cubes, A pinned once and joined to B, and a local wind, in the live
// scene; the settings away from their defaults.
struct JoinedScene {
    // These pointers belong to the scene built here. Once a test has loaded a file into the live
    // holder, it has to look the objects up again.
    void* scene = nullptr;
    PhysAnim* a = nullptr;
    PhysAnim* b = nullptr;
    PhysWind* wind = nullptr;
    JoinedScene() {
        if (*sceneLiveHolder()) (void)nodeDeleteAndClear(sceneLiveHolder());  // an earlier load's
        EXPECT_EQ(sceneCreate(sceneLiveHolder()), 0);
        scene = *sceneLiveHolder();
        Polyhedron* ca = physCube(0, 0, 3, 1, "A");
        Polyhedron* cb = physCube(5, 0, 3, 1, "B");
        EXPECT_EQ(nodeAttachChild(scene, ca), 0);
        EXPECT_EQ(nodeAttachChild(scene, cb), 0);
        a = physAttach(ca);
        b = physAttach(cb);
        // Differs from the creation value 10, so a mass that was not loaded shows up;
        // DamagedCountsAndValuesAreRefused also finds this number by its bytes.
        a->mass = 3.5f;
        a->elasticity = 0.8f;
        a->friction = 0.25f;
        a->resistance = 30.0f;
        const float motion[3] = {1, 2, 3};
        std::memcpy(a->initMotion, motion, sizeof motion);
        a->flags |= kPhysInitMotion | kPhysInitRotation | kPhysHasPoints;
        // Added before the joint end because the tests rely on the order: the first point of A is
        // the free pin, the second is joined to B.
        FixationPoint* pin = physPointAdd(&a->editPoints);
        pin->type = kPointFixation;
        pin->position[2] = -1;
        FixationPoint* end = physPointAdd(&a->editPoints);
        end->type = kPointFixation;
        // In A's own coordinates. A stands at x = 0 and B at x = 5, so the same place is x = -4
        // for B, which the round trip expects of the far end.
        end->position[0] = 1;
        (void)physJoin(a, end, b);
        void* w = nullptr;
        EXPECT_EQ(physWindCreate(&w), 0);
        wind = static_cast<PhysWind*>(w);
        wind->windFlags = kWindOn | kWindLocal;
        wind->xform.m[3] = 7;
        wind->axes[0] = 7;
        EXPECT_EQ(nodeAttachChild(scene, w), 0);
        (void)svSet(kStatePhysScene, 0x8A | 0x1);
        (void)svSet(kStatePhysDensity, atomIntern("2.5"));
        (void)svSet(kStatePhysGravity, 500);
        (void)svSet(kStatePhysThinning, 7);
        (void)svSet(kStatePhysDraw, 1);
        (void)svSet(kStatePhysStepsPerFrame, 4);
        (void)svSet(kStatePhysLength, 12);
        (void)svSet(kStateVisibleRes, 4);
    }
};

// Replaces the body of the first chunk with the tag in a text chunk file,
// fixing its size; the header's version becomes the one given.
std::string rewriteChunk(const std::string& file, const std::string& tag, const char* version,
                         const std::function<std::string(std::string)>& edit) {
    // A chunk reads as the tag, " V", a version of four characters, then "Size" and the body.
    // Without the tag the file comes back unchanged, so the edit is silently skipped.
    size_t at = file.find(tag + " V");
    if (at == std::string::npos) return file;
    size_t sizeAt = file.find("Size", at);
    int size = std::atoi(file.c_str() + sizeAt + 4);
    // Skips "Size" (4) and the blank with eight digits (9), the same width that is written back
    // below.
    size_t bodyAt = sizeAt + 4 + 9;
    std::string body = file.substr(bodyAt, size);
    std::string head = file.substr(at, sizeAt - at);
    // Tag and " V" are skipped, then exactly four characters are replaced: "PhAS V0.03" becomes
    // "PhAS V0.02".
    if (version) head.replace(tag.size() + 2, 4, version);
    std::string nb = edit(body);
    char sz[16];
    // Keeps the field's width, so a body of 57 bytes gives "Size 00000057". The size has to follow
    // the edit, or a reader going by it would miss the start of the next chunk.
    std::snprintf(sz, sizeof sz, "Size %8.8d", static_cast<int>(nb.size()));
    // The tail is found with the old size, since bodyAt and size refer to the unedited file.
    return file.substr(0, at) + head + sz + nb + file.substr(bodyAt + size);
}
// Searching with the newline in front finds the name only at the start of a line. The cut runs
// from that newline up to the next one, which stays, so "\nA 1\nB 2\nC 3" without B is "\nA 1\nC
// 3". A missing name changes nothing.
std::string dropLine(std::string body, const std::string& name) {
    size_t at = body.find("\n" + name);
    if (at == std::string::npos) return body;
    size_t end = body.find('\n', at + 1);
    return body.erase(at, end == std::string::npos ? std::string::npos : end - at);
}
// Replaces the whole line, name included. The name must be present and its line must be followed
// by a newline.
std::string setLine(std::string body, const std::string& name, const std::string& value) {
    size_t at = body.find("\n" + name);
    size_t end = body.find('\n', at + 1);
    return body.replace(at, end - at, "\n" + name + " " + value);
}

TEST_F(PhysAnimTest, ChunksRoundTripInBothFormsAndJointsRelink) {
    for (int form : {1, 0}) {
        SCOPED_TRACE(form ? "text" : "binary");
        JoinedScene js;
        const std::string path = sceneTempPath(form ? "phys.scn" : "physb.scn");
        ASSERT_EQ(objfileSaveScene(js.scene, path.c_str(), form), 0);
        if (form) {
            std::string bytes = sceneReadFile(path);
            ASSERT_NE(bytes.find("PhAS V0.03"), std::string::npos);
            EXPECT_LT(bytes.find("PhAS V0.03"), bytes.find("Scen V")) << "the settings come first";
            // The keyword is spelled this way in the file format, so the odd spelling has to stay.
            EXPECT_NE(bytes.find("\nInitRorationOrig 0 1 0"), std::string::npos);
        }
        // Wipes the settings that JoinedScene made, so the values checked below can only come from
        // the file.
        physSceneDefaults();
        (void)svSet(kStatePhysScene, 0x1);
        ASSERT_EQ(objfileLoadScene(path.c_str(), sceneLiveHolder(), 0), 0);
        void* scene = *sceneLiveHolder();
        PhysAnim* a = physAttrOf(polyNamed(scene, "A"));
        PhysAnim* b = physAttrOf(polyNamed(scene, "B"));
        ASSERT_TRUE(a && b);
        EXPECT_FLOAT_EQ(a->mass, 3.5f);
        EXPECT_FLOAT_EQ(a->elasticity, 0.8f);
        EXPECT_FLOAT_EQ(a->friction, 0.25f);
        EXPECT_FLOAT_EQ(a->resistance, 30.0f);
        EXPECT_FLOAT_EQ(a->initMotion[2], 3.0f);
        EXPECT_FLOAT_EQ(a->centre[2], 3.0f);
        // 0xD00 and kPhysShowCentre are what attaching sets; the other three were added by
        // JoinedScene.
        EXPECT_EQ(a->flags, 0xD00u | kPhysShowCentre | kPhysInitMotion | kPhysInitRotation | kPhysHasPoints);
        FixationPoint* pin = firstPoint(a);
        ASSERT_TRUE(pin);
        EXPECT_EQ(pin->type, kPointFixation);
        EXPECT_EQ(pin->partnerAttr, nullptr);
        EXPECT_EQ(pin->partnerPoint, nullptr);
        EXPECT_FLOAT_EQ(pin->position[2], -1.0f);
        FixationPoint* end = nextPoint(pin);
        FixationPoint* far = firstPoint(b);
        ASSERT_TRUE(end && far);
        // Links are checked from both ends and against the loaded attributes: each end must name
        // the other's attribute and point. Only B's end, made by physJoin, carries kPointFarEnd.
        EXPECT_EQ(end->partnerAttr, b);
        EXPECT_EQ(end->partnerPoint, far);
        EXPECT_EQ(far->partnerAttr, a);
        EXPECT_EQ(far->partnerPoint, end);
        EXPECT_EQ(far->type, kPointFixation | kPointFarEnd);
        EXPECT_FLOAT_EQ(far->position[0], -4.0f);
        auto* w = static_cast<PhysWind*>(nodeFindChild(scene, kClassPhysWind));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windFlags, kWindOn | kWindLocal);
        EXPECT_FLOAT_EQ(w->xform.m[3], 7.0f);
        EXPECT_FLOAT_EQ(w->axes[0], 7.0f);
        EXPECT_EQ(svGet(kStatePhysScene), 0x8A | 0x1) << "bit 0x1 is not the file's";
        // Set as "2.5", the density comes back with a blank in front in both forms.
        EXPECT_STREQ(atomGetString(svGet(kStatePhysDensity)), " 2.5");
        EXPECT_EQ(svGet(kStatePhysGravity), 500);
        EXPECT_EQ(svGet(kStatePhysThinning), 7);
        EXPECT_EQ(svGet(kStatePhysDraw), 1);
        EXPECT_EQ(svGet(kStatePhysStepsPerFrame), 4);
        EXPECT_EQ(svGet(kStatePhysLength), 12);
        EXPECT_EQ(svGet(kStateVisibleRes), 4);
    }
}

// "PhAn" 0.02 has no friction line and gets flags 0x400 and 0x800; "PhAS"
// 0.02 has its thinning in tenths and no length or handle drawing.
TEST_F(PhysAnimTest, OlderChunkVersions) {
    JoinedScene js;
    // Cleared before saving, so finding both flags set after the load proves that the old version
    // number put them back.
    js.a->flags &= ~(kPhysAccTurns | kPhysCollisions);
    // Unlike the 0.5 expected after the load, so the result cannot be the saved friction.
    js.a->friction = 0.125f;
    const std::string path = sceneTempPath("old.scn");
    ASSERT_EQ(objfileSaveScene(js.scene, path.c_str(), 1), 0);
    std::string bytes = sceneReadFile(path);
    bytes = rewriteChunk(bytes, "PhAn", "0.02", [](std::string b) { return dropLine(b, "Friction"); });
    // 100 tenths must load as 10. With its line gone, the length must come out as 60 and not as
    // the 12 that JoinedScene set.
    bytes = rewriteChunk(bytes, "PhAS", "0.02", [](std::string b) {
        return dropLine(dropLine(setLine(b, "AtmosphereThin", "100"), "SimulationTime"), "VisibleRes");
    });
    sceneWriteFile(path, bytes);
    physSceneDefaults();
    ASSERT_EQ(objfileLoadScene(path.c_str(), sceneLiveHolder(), 0), 0);
    PhysAnim* a = physAttrOf(polyNamed(*sceneLiveHolder(), "A"));
    ASSERT_TRUE(a);
    EXPECT_FLOAT_EQ(a->friction, 0.5f);
    EXPECT_EQ(a->flags & (kPhysAccTurns | kPhysCollisions), kPhysAccTurns | kPhysCollisions);
    EXPECT_FLOAT_EQ(a->mass, 3.5f);
    EXPECT_EQ(svGet(kStatePhysThinning), 10);
    EXPECT_EQ(svGet(kStatePhysLength), 60);
    EXPECT_EQ(svGet(kStateVisibleRes), 4);
}

// Damaged fields: a point count the chunk cannot hold stops the read; a
// mass or vector that is not a number leaves the field as it was.
TEST_F(PhysAnimTest, DamagedCountsAndValuesAreRefused) {
    JoinedScene js;
    const std::string path = sceneTempPath("bad.scn");
    ASSERT_EQ(objfileSaveScene(js.scene, path.c_str(), 1), 0);
    // The text form is kept for the damaged counts further down; the same path is then overwritten
    // with the binary form for the damaged floats.
    const std::string good = sceneReadFile(path);
    ASSERT_EQ(objfileSaveScene(js.scene, path.c_str(), 0), 0);
    std::string bin = sceneReadFile(path);
    // Gives the four bytes of a float as they lie in memory, which is how the binary file is
    // searched and patched. Replacing four bytes by four leaves the chunk sizes valid.
    auto word = [](float f) { return std::string(reinterpret_cast<const char*>(&f), 4); };
    const float nan = std::nanf(""), inf = INFINITY;
    size_t at = bin.find(word(3.5f));  // the mass of A
    ASSERT_NE(at, std::string::npos);
    bin.replace(at, 4, word(nan));
    // A single 1 could match elsewhere, so all three components are searched together; at + 4
    // below is then the second one.
    at = bin.find(word(1) + word(2) + word(3));  // A's initial motion
    ASSERT_NE(at, std::string::npos);
    bin.replace(at + 4, 4, word(inf));
    sceneWriteFile(path, bin);
    ASSERT_EQ(objfileLoadScene(path.c_str(), sceneLiveHolder(), 0), 0);
    PhysAnim* a = physAttrOf(polyNamed(*sceneLiveHolder(), "A"));
    ASSERT_TRUE(a);
    EXPECT_FLOAT_EQ(a->mass, 10.0f) << "the creation value stays";
    EXPECT_FLOAT_EQ(a->initMotion[0], 1.0f);
    // The refused vector keeps its creation value, which begins 1, 0. The file's own x is 1 as
    // well, so this 0, against the saved 2, is what shows the refusal.
    EXPECT_FLOAT_EQ(a->initMotion[1], 0.0f);
    EXPECT_FLOAT_EQ(a->elasticity, 0.8f) << "the fields after it are read";
    for (const char* count : {"1000000", "-1"}) {
        SCOPED_TRACE(count);
        // The null version leaves the header alone, so only the count is wrong.
        sceneWriteFile(path, rewriteChunk(good, "PhAn", nullptr,
                                          [&](std::string b) { return setLine(b, "NumFxPoints", count); }));
        // Loads beside the live scene, so the tree is the test's own to delete.
        void* holder = nullptr;
        (void)objfileLoadScene(path.c_str(), &holder, 0);
        ASSERT_TRUE(holder);
        PhysAnim* b = physAttrOf(polyNamed(holder, "A"));
        int n = 0;
        // Zero points is accepted too, even a missing attribute; the limit of 2 is the pin and the
        // joint end that A's chunk really holds.
        for (FixationPoint* p = b ? firstPoint(b) : nullptr; p; p = nextPoint(p)) ++n;
        EXPECT_LE(n, 2) << "no more points than the chunk holds";
        (void)nodeDeleteTree(holder);
    }
}

// Saved alone, each object keeps its joint end but not the link.
TEST_F(PhysAnimTest, SingleObjectFilesLoseTheJoint) {
    JoinedScene js;
    for (const char* name : {"A", "B"}) {
        SCOPED_TRACE(name);
        const std::string path = sceneTempPath(std::string(name) + ".qob");
        ASSERT_EQ(objfileSaveObject(polyNamed(js.scene, name), path.c_str(), 1), 0);
        void* obj = nullptr;
        ASSERT_EQ(objfileLoadObject(&obj, path.c_str()), 0);
        PhysAnim* a = physAttrOf(obj);
        ASSERT_TRUE(a);
        int n = 0;
        for (FixationPoint* p = firstPoint(a); p; p = nextPoint(p), ++n) {
            EXPECT_EQ(p->partnerAttr, nullptr);
            EXPECT_EQ(p->partnerPoint, nullptr);
            // The mark must be gone along with the partner pointers, so that no point is left
            // waiting for a partner that the file does not contain.
            EXPECT_EQ(p->type & kPointRelink, 0);
        }
        // A has its pin and its joint end, B only the far end that physJoin made.
        EXPECT_EQ(n, name[0] == 'A' ? 2 : 1);
        (void)nodeDeleteTree(obj);
    }
}

// Attaching puts the axes at the centroid of the geometry (each
// polyhedron weighing the same); objects that cannot carry physics say so.
TEST_F(PhysAnimTest, AttachingMovesTheAxesToTheCentroid) {
    ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
    void* scene = *sceneLiveHolder();
    Polyhedron* c = physCube(2, 0, 0);
    Polyhedron* small = physCube(0, 4, 0, 0.25f, "Small");
    // Put far off on purpose, so that the 1 expected below can only come from attaching.
    c->head.axes[0] = -9;
    ASSERT_EQ(nodeAttachChild(scene, c), 0);
    ASSERT_EQ(nodeAttachChild(c, small), 0);
    selSetCurrobj(c, 1, 0);
    PhysAnim* a = physAttrForCurrobj();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->owner, c);
    // The mean of the two centres (2, 0) and (0, 4) is (1, 2). Weighting by volume would pull it
    // almost wholly to the larger cube.
    EXPECT_NEAR(a->centre[0], 1.0f, 1e-6);
    EXPECT_NEAR(a->centre[1], 2.0f, 1e-6);
    EXPECT_NEAR(c->head.axes[0], 1.0f, 1e-6);
    EXPECT_EQ(a->flags, 0xD00u | kPhysShowCentre);
    EXPECT_EQ(physAttrForCurrobj(), a) << "a second call finds it";

    void* light = nullptr;
    ASSERT_EQ(lightCreate(&light, scene), 0);
    ASSERT_EQ(nodeAttachChild(scene, light), 0);
    selSetCurrobj(light, 1, 0);
    EXPECT_EQ(physAttrForCurrobj(), nullptr);
    // Nothing has been cleared since SetUp, so a count of one also shows that the calls on the
    // polyhedron raised no message.
    ASSERT_EQ(boxesShown(), 1);
    EXPECT_NE(lastBox()->text.find("Object can not have physical attributes."), std::string::npos);
    EXPECT_EQ(nodeFindChild(light, kClassPhysAnim), nullptr);
}

// Moves of the handles through the attribute's transform slot.
TEST_F(PhysAnimTest, HandleMoves) {
    Polyhedron* c = physCube(0, 0, 0);
    PhysAnim* a = physAttach(c);
    FixationPoint* p = physPointAdd(&a->editPoints);
    p->type = kPointFixation;
    p->position[2] = -1;
    a->flags |= kPhysHasPoints | kPhysInitRotation;
    // The state selects the handle that the transform acts on: 4 is the centre, 8 the initial
    // motion and 16 the rotation origin.
    auto move = [&](uint16_t mode, float x, float y, float z) {
        (void)svSet(kStatePhysMode, mode);
        TransformRecord r;
        xformInit(&r);
        const float t[3] = {x, y, z};
        xformTranslate(&r, t, nullptr);
        (void)nodeApplyXformTree(a, &r, 3);
    };
    // The centre moves, the axes with it; the point stays where it was.
    move(4, 1, 0, 0);
    EXPECT_FLOAT_EQ(a->centre[0], 1.0f);
    EXPECT_FLOAT_EQ(c->head.axes[0], 1.0f);
    // Points are stored relative to the centre. With the centre now at x = 1, a point that stays
    // at 0 has to read -1.
    EXPECT_FLOAT_EQ(p->position[0], -1.0f);
    EXPECT_FLOAT_EQ(p->position[2], -1.0f);
    // A rotation origin shorter than 1 is put to length 1; at length 0 the
    // move is taken back.
    const struct {
        float x, y;
        float ox, oy;
    } kOrigin[] = {{0.4f, -1.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 2.0f, 1.0f, 2.0f}};
    // The rows build on each other, starting from origin (0, 1). The first move gives (0.4, 0),
    // lengthened to (1, 0); the second would give (0, 0) and is undone; the third gives (1, 2),
    // longer than 1 and kept.
    for (const auto& k : kOrigin) {
        move(16, k.x, k.y, 0);
        EXPECT_NEAR(a->initRotOrigin[0], k.ox, 1e-6);
        EXPECT_NEAR(a->initRotOrigin[1], k.oy, 1e-6);
    }
    // With the flag off the handle does not move.
    a->flags &= ~kPhysInitMotion;
    move(8, 5, 0, 0);
    // Still the creation value; had the handle followed the move, it would be 6.
    EXPECT_FLOAT_EQ(a->initMotion[0], 1.0f);
    (void)nodeDeleteTree(c);
}

TEST_F(PhysAnimTest, GlobalWindIsNotCopied) {
    const struct {
        uint32_t flags;
        bool copied;
    } kCases[] = {{kWindOn | kWindGlobal, false}, {kWindOn | kWindLocal, true}};
    for (const auto& k : kCases) {
        void* w = nullptr;
        ASSERT_EQ(physWindCreate(&w), 0);
        static_cast<PhysWind*>(w)->windFlags = k.flags;
        // Each row counts its own boxes, so an earlier row's message must not remain.
        headlessClearMessageBoxes();
        void* copy = nullptr;
        // A refused copy is no error: the call returns 0 in both rows, and only the null copy and
        // the message tell them apart.
        EXPECT_EQ(nodeDuplicate(w, &copy), 0);
        EXPECT_EQ(copy != nullptr, k.copied);
        EXPECT_EQ(boxesShown(), k.copied ? 0 : 1);
        if (!k.copied) {
            EXPECT_NE(lastBox()->text.find("Global Wind cannot be copied!"), std::string::npos)
                << lastBox()->text << "|" << lastBox()->caption;
        }
        if (copy) {
            EXPECT_EQ(static_cast<PhysWind*>(copy)->windFlags, k.flags);
            (void)nodeDeleteTree(copy);
        }
        (void)nodeDeleteTree(w);
    }
}

// Rotation pairs and angular velocities: r x v / |r|^2, and back.
TEST_F(PhysAnimTest, RotationPairs) {
    const float r[3] = {0, 2, 0}, v[3] = {4, 0, 0};
    float w[3];
    physAngularFromPair(r, v, w);
    // r x v is (0, 0, -8), and divided by |r|^2 = 4 it gives -2 about z.
    EXPECT_FLOAT_EQ(w[2], -2.0f);
    const float zero[3] = {0, 0, 0};
    // A zero radius would divide by zero, so it has to give no rotation at all.
    physAngularFromPair(zero, v, w);
    EXPECT_FLOAT_EQ(mxMagnitude3f(w), 0.0f);
    const float spin[3] = {0, 0, 5};
    float o[3], t[3];
    physPairFromAngular(spin, o, t);
    EXPECT_FLOAT_EQ(o[0], 1.0f);
    // With o = (1, 0, 0) a velocity of (0, 5, 0) leads back to 5 about z, so the pair must lose
    // neither size nor sign.
    physAngularFromPair(o, t, w);
    EXPECT_FLOAT_EQ(w[2], 5.0f);
    // So slow a spin counts as none and must give a zero velocity.
    const float tiny[3] = {0, 0, 1e-6f};
    physPairFromAngular(tiny, o, t);
    EXPECT_FLOAT_EQ(mxMagnitude3f(t), 0.0f);
}
}  // namespace
