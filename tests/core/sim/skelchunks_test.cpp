/*
 * Checks that joints and nails survive saving and loading in text and binary form, how older,
 * damaged or looping joint chunks are read, and how linking, unlinking and splitting hierarchies
 * move nails and groups. The chunk cases either save a small skeleton or compose a text file, load
 * it, and inspect the object pointers, limits and nails of the new tree. They hand their trees to
 * a fixture that clears the current object before freeing them; the hierarchy cases do both by
 * hand. That order matters because loading and unlinking can make a node current.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/io/chunkfile.h"
#include "core/base/nodename.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/sim/skelchunks.h"
#include "core/sim/skelhier.h"
#include "core/model/selection.h"
#include "core/special/metaball.h"
#include "tests/core/scene/scenetest.h"
#include "tests/core/sim/skelfixture.h"

namespace {
using namespace skeltest;

// The three-argument std::hypot gives the straight-line distance, so one tolerance covers a whole
// vector instead of each component.
float dist(const float* a, const float* b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// A negative find result becomes null, so a caller can assert on the pointer alone.
void* named(void* root, const char* path) {
    void* out = nullptr;
    return nodeFindByPath(root, &out, path) >= 0 ? out : nullptr;
}

// The count includes the starting node itself, then recurses through its subobjects. A group that
// holds no other group therefore counts as 1 for the group class, not 0.
int32_t countClass(void* node, uint16_t id) {
    int32_t n = nodeGetClassId(node) == id;
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) n += countClass(c, id);
    return n;
}

// A group G holding boxes A and B joined by a RotX and TransZ joint with
// its own limits, stiffness and flags, and a nail on A.
void* skeleton(Joint** out) {
    void* g = group();
    (void)nodeSetName(g, "G", 0);
    void* a = box(0, 0, 0);
    void* b = box(0.5f, 0, 2);
    (void)nodeSetName(a, "A", 0);
    (void)nodeSetName(b, "B", 0);
    EXPECT_EQ(nodeAttachChild(g, a), 0);
    EXPECT_EQ(nodeAttachChild(g, b), 0);
    const float c[3] = {0, 0, 1};
    Joint* j = joint(g, a, b, c, kIkRotX | kIkTransZ);
    // The edits touch stiffness, low and high across two different records, so a reader that swaps
    // fields or mixes up the RotX and TransZ records fails the round trip.
    j->dofs[kIkDofRotX].stiffness = 2.5f;
    j->dofs[kIkDofRotX].low = -0.75f;
    j->dofs[kIkDofTransZ].high = 0.25f;
    const float at[3] = {0, 0, -0.5f};
    (void)nail(g, a, at);
    *out = j;
    return g;
}

class SkeletonChunks : public ::testing::Test {
protected:
    void TearDown() override {
        selSetCurrobj(nullptr, 0, 0);  // a load may have made its tree current
        // Entries may be null, because tests store the result of a load before checking it.
        // Storing first also means that a fatal assertion, which leaves the test at once, still
        // gets its trees freed here.
        for (void* t : trees)
            if (t) (void)nodeDeleteTree(t);
    }
    std::vector<void*> trees;
};

TEST_F(SkeletonChunks, JointsAndNailsRoundTripInBothForms) {
    Joint* j = nullptr;
    void* g = skeleton(&j);
    trees.push_back(g);
    // The same source skeleton is saved twice, so the second pass also relies on the first save
    // leaving it unchanged.
    for (int32_t form : {1, 0}) {
        SCOPED_TRACE(form ? "text" : "binary");
        const std::string path = sceneTempPath(form ? "skel.qob" : "skelb.qob");
        ASSERT_EQ(objfileSaveObject(g, path.c_str(), form), 0);
        if (form) {
            const std::string saved = sceneReadFile(path);
            EXPECT_NE(saved.find("Join V0.05"), std::string::npos);
            EXPECT_NE(saved.find("\nobject1 A"), std::string::npos) << saved;
            EXPECT_NE(saved.find("\nobject2 B"), std::string::npos);
            // The flags are written in hexadecimal, so 11 here is 0x11. The line goes from flags
            // straight to stiffness with no value, unlike the version 0.01 lines used further
            // down.
            EXPECT_NE(saved.find("\nRotX Flags 11 Stiffness 2.500000 Limits -0.750000"), std::string::npos);
            EXPECT_NE(saved.find("Nail V0.01"), std::string::npos);
            EXPECT_NE(saved.find("\nobject A"), std::string::npos);
        }
        void* back = nullptr;
        ASSERT_EQ(objfileLoadObject(&back, path.c_str()), 0);
        trees.push_back(back);
        void* a = named(back, "A");
        void* b = named(back, "B");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        Joint* j2 = static_cast<Joint*>(nodeFindChild(back, kClassJoint));
        ASSERT_NE(j2, nullptr);
        // The pointers must lead to the boxes of the loaded tree. The file stores only names, so
        // this shows that they were resolved among the new nodes.
        EXPECT_EQ(j2->object1, a);
        EXPECT_EQ(j2->object2, b);
        EXPECT_EQ(j2->dof, j->dof);
        for (int32_t i = 0; i < kIkDofCount; ++i) {
            // A joint has a line in the file just for the freedoms whose bit is set, so RotX and
            // TransZ are compared here and the other records are skipped.
            if (!(j->dof & ikDofBit(i))) continue;
            EXPECT_FLOAT_EQ(j2->dofs[i].low, j->dofs[i].low) << i;
            EXPECT_FLOAT_EQ(j2->dofs[i].high, j->dofs[i].high) << i;
            EXPECT_FLOAT_EQ(j2->dofs[i].stiffness, j->dofs[i].stiffness) << i;
            // The value is worked out again from the joint's frames on loading, so it gets an
            // absolute tolerance, while limits and stiffness are compared as stored.
            EXPECT_NEAR(j2->dofs[i].value, j->dofs[i].value, 1e-5) << i;
        }
        // Naming std::pair in the first element fixes the type of the list, which lets the
        // remaining pairs be plain braces.
        for (const auto& [mine, theirs] : {std::pair{j->center1, j2->center1}, {j->center2, j2->center2},
                                           {j->z2, j2->z2}, {j->up, j2->up}})
            EXPECT_LT(dist(mine, theirs), 1e-5f);
        EXPECT_NE(ikFindLink(a, j2), nullptr);
        EXPECT_NE(ikFindLink(b, j2), nullptr);
        // Exactly one nail shows that the saved one came back and that relinking did not add a
        // second to a component that already had one.
        EXPECT_EQ(countClass(back, kClassNail), 1);
        // The search starts at B although the nail sits on A, so it succeeds only if the loaded
        // joint really links the two.
        Joint* n = ikFindNail(nullptr, b);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->object1, a);
    }
}

// A "Join" chunk of the given version and body under G, beside A and B.
std::string fileWith(const char* version, const std::string& body, bool withNail = false) {
    // The two numbers of a chunk are its own id and its parent's: G is 16 under 0, and everything
    // else names 16 as parent and so lands under G. A new chunk needs an id not yet used here.
    std::string chunks = chunk("Grou", "0.01", 16, 0, sceneGroupBody("G")) +
                         chunk("Grou", "0.01", 32, 16, sceneGroupBody("A")) +
                         chunk("Grou", "0.01", 48, 16, sceneGroupBody("B")) +
                         chunk("Join", version, 64, 16, sceneGroupBody("J") + body);
    // No chunk is named Q, so this nail refers to an object that cannot be found.
    if (withNail) chunks += chunk("Nail", "0.01", 80, 16, sceneGroupBody("N") + "\nobject Q");
    return textFile(chunks);
}

// The return code and the tree are handed back separately because a file with a refused joint can
// still yield its group. The bad-joint cases look at the tree alone, and null means that nothing
// was loaded.
void* load(const std::string& name, const std::string& file, int32_t* rc) {
    const std::string path = sceneTempPath(name);
    sceneWriteFile(path, file);
    void* out = nullptr;
    *rc = objfileLoadObject(&out, path.c_str());
    return out;
}

TEST_F(SkeletonChunks, OlderJointsAndTheSharedLimitFlags) {
    // Version 0.01: no center1, x axis, y axis or up lines, values stored.
    const std::string v1 =
        "\ncenter2 0 0 1\nz1 axis 0 0 1\nz2 axis 0 0 -1\nDoF 7"
        "\nRotX Flags 11 Value 0.1 Stiffness 0 Limits -1 1"
        "\nRotY Flags 0 Value 0 Stiffness 1 Limits -1 1"
        "\nRotZ Flags 11 Value 0 Stiffness 0 Limits -1 1\nobject1 A\nobject2 B";
    int32_t rc = 0;
    void* g = load("v1.qob", fileWith("0.01", v1), &rc);
    trees.push_back(g);
    ASSERT_EQ(rc, 0);
    // DoF 7 sets the lowest three bits, which is why exactly three rotation lines follow it in the
    // text and the loops below run over records 0 to 2.
    Joint* j = static_cast<Joint*>(nodeFindChild(g, kClassJoint));
    ASSERT_NE(j, nullptr);
    const float zero[3] = {0, 0, 0}, down[3] = {0, 0, -1}, up[3] = {0, 0, 1}, y[3] = {0, 1, 0};
    EXPECT_LT(dist(j->center1, zero), 1e-6f);  // the node position
    EXPECT_LT(dist(j->centre, zero), 1e-6f);
    // The file gives z1 as 0 0 1 and z2 as 0 0 -1; after loading they have changed places. The
    // 0.05 text further down already stores them in the loaded order.
    EXPECT_LT(dist(j->z1, down), 1e-6f);  // exchanged
    EXPECT_LT(dist(j->z2, up), 1e-6f);
    EXPECT_LT(dist(j->up, y), 1e-6f);  // the y axis
    // The last rotation record (0x11) gives all three their limits.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(j->dofs[i].flags, 0x11) << i;
    // Only the flags are shared among the rotations. RotY keeps its own stiffness of 1, although
    // its flags were replaced by those of RotZ.
    EXPECT_EQ(j->dofs[1].stiffness, 1);
    EXPECT_NE(j->object1, nullptr);

    // Holds the flags of RotX, RotY and RotZ in file order, and the value all three must end up
    // with.
    struct Case {
        const char* flags[3];
        uint16_t want;
    };
    // Together the cases single out the last record as the one that decides. With 11, 0, 11 the
    // result is 0x11, which rules out combining by AND; with 11, 11, 0 it is 0, which rules out
    // both OR and taking the first record.
    for (const Case& c : {Case{{"11", "0", "11"}, 0x11}, Case{{"11", "11", "0"}, 0}}) {
        std::string body = "\ncenter1 0 0 0\ncenter2 0 0 0\nx axis 1 0 0\ny axis 0 1 0\nz1 axis 0 0 -1"
                           "\nz2 axis 0 0 1\nup 0 1 0\nDoF 7";
        const char* names[3] = {"RotX", "RotY", "RotZ"};
        for (int i = 0; i < 3; ++i)
            body += std::string("\n") + names[i] + " Flags " + c.flags[i] + " Stiffness 0 Limits -1 1";
        body += "\nobject1 A\nobject2 <None>";
        void* h = load("flags.qob", fileWith("0.05", body), &rc);
        trees.push_back(h);
        ASSERT_EQ(rc, 0);
        Joint* k = static_cast<Joint*>(nodeFindChild(h, kClassJoint));
        ASSERT_NE(k, nullptr);
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(k->dofs[i].flags, c.want) << i;
        EXPECT_NE(k->object1, nullptr);  // "<None>" on one side keeps the other
        EXPECT_EQ(k->object2, nullptr);
        // Values come from the frame; the stored limits are not shifted.
        EXPECT_FLOAT_EQ(k->dofs[0].low, std::fmin(-1.0f, k->dofs[0].value));
    }
}

TEST_F(SkeletonChunks, BadJointsAndNailsAreRefusedOrKeptUnconnected) {
    const std::string good = "\ncenter1 0 0 0\ncenter2 0 0 0\nx axis 1 0 0\ny axis 0 1 0"
                             "\nz1 axis 0 0 -1\nz2 axis 0 0 1\nup 0 1 0\nDoF 1";
    struct Case {
        const char* what;
        std::string body;
        // True when the joint node must stay in the tree without its objects, false when the whole
        // chunk must be refused.
        bool kept;
    };
    // Malformed or non-finite numbers cost the joint its place in the tree, whereas well-formed
    // data with unknown object names keeps it. The first case breaks off before the DoF line, so
    // it fails on the vector itself; the next three share a valid frame and differ only in the
    // RotX line.
    const Case cases[] = {
        {"short vector line", "\ncenter1 0 0\ncenter2 0 0 0", false},
        {"short DoF line", good + "\nRotX Flags 11 Stiffness 0\nobject1 A\nobject2 B", false},
        {"NaN limit", good + "\nRotX Flags 11 Stiffness 0 Limits nan 1\nobject1 A\nobject2 B", false},
        {"infinite stiffness", good + "\nRotX Flags 11 Stiffness inf Limits -1 1\nobject1 A\nobject2 B",
         false},
        {"objects not found", good + "\nRotX Flags 11 Stiffness 0 Limits -1 1\nobject1 X\nobject2 Y",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t rc = 0;
        void* g = load("bad.qob", fileWith("0.05", c.body), &rc);
        trees.push_back(g);
        // Refusing a joint must not lose the rest of the file: the group G still has to load in
        // every case.
        ASSERT_NE(g, nullptr);
        Joint* j = static_cast<Joint*>(nodeFindChild(g, kClassJoint));
        EXPECT_EQ(j != nullptr, c.kept);
        if (j) {
            EXPECT_EQ(j->object1, nullptr);
            EXPECT_EQ(j->object2, nullptr);
        }
    }
    // A nail whose object is not in the file is not kept.
    int32_t rc = 0;
    void* g = load("badnail.qob",
                   fileWith("0.05", good + "\nRotX Flags 11 Stiffness 0 Limits -1 1\nobject1 A\nobject2 B", true),
                   &rc);
    trees.push_back(g);
    ASSERT_NE(g, nullptr);
    // The file's own nail names Q and is dropped, which leaves the A-B component without one until
    // relinking supplies it. A count of 2 would mean that the unusable nail had been kept as well.
    EXPECT_EQ(countClass(g, kClassNail), 1);  // the one the relink made
    EXPECT_EQ(ikFindNail(nullptr, named(g, "B"))->object1 != nullptr, true);
}

TEST_F(SkeletonChunks, ABinaryJointOlderThan003IsRefused) {
    Joint* j = nullptr;
    void* g = skeleton(&j);
    trees.push_back(g);
    const std::string path = sceneTempPath("old.qob");
    ASSERT_EQ(objfileSaveObject(g, path.c_str(), 0), 0);
    std::string bytes = sceneReadFile(path);
    // The tag takes four bytes and the major word the next two, so the minor word starts at offset
    // 6, low byte first. Writing 2 and 0 there turns the chunk into version 0.02 while the file
    // keeps its length.
    const size_t at = bytes.find("Join");
    ASSERT_NE(at, std::string::npos);
    // The binary header: tag, then the major and minor words.
    bytes[at + 6] = 2, bytes[at + 7] = 0;
    sceneWriteFile(path, bytes);
    void* back = nullptr;
    (void)objfileLoadObject(&back, path.c_str());
    trees.push_back(back);
    // Only the joint is turned away; the group around it must still load.
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(nodeFindChild(back, kClassJoint), nullptr);
}

TEST_F(SkeletonChunks, LoopsAreRefusedAndRelinkingGivesEachComponentOneNail) {
    // B and C already joined; a second joint between them is read with no
    // objects.
    const std::string frame = "\ncenter1 0 0 0\ncenter2 0 0 0\nx axis 1 0 0\ny axis 0 1 0"
                              "\nz1 axis 0 0 -1\nz2 axis 0 0 1\nup 0 1 0\nDoF 1"
                              "\nRotX Flags 11 Stiffness 0 Limits -1 1";
    std::string chunks = chunk("Grou", "0.01", 16, 0, sceneGroupBody("G")) +
                         chunk("Grou", "0.01", 32, 16, sceneGroupBody("B")) +
                         chunk("Grou", "0.01", 48, 16, sceneGroupBody("C")) +
                         chunk("Join", "0.05", 64, 16, sceneGroupBody("J1") + frame + "\nobject1 B\nobject2 C") +
                         chunk("Join", "0.05", 80, 16, sceneGroupBody("J2") + frame + "\nobject1 C\nobject2 B");
    int32_t rc = 0;
    void* g = load("loop.qob", textFile(chunks), &rc);
    trees.push_back(g);
    ASSERT_EQ(rc, 0);
    // J1 comes first in the file and takes B and C. J2 would close a second path between the same
    // two objects, so it stays in the tree but with both object pointers null.
    Joint* j1 = static_cast<Joint*>(nodeFindChild(g, kClassJoint));
    ASSERT_NE(j1, nullptr);
    Joint* j2 = static_cast<Joint*>(nodeNextOfClass(j1, kClassJoint));
    ASSERT_NE(j2, nullptr);
    EXPECT_NE(j1->object1, nullptr);
    EXPECT_EQ(j2->object1, nullptr);
    EXPECT_EQ(j2->object2, nullptr);
    // The file contains no nail at all, so this one was made by relinking for the single component
    // B-C.
    EXPECT_EQ(countClass(g, kClassNail), 1);
}

// ---- hierarchy maintenance ------------------------------------------------

TEST(SkeletonHierarchy, ErasingAJointNailsTheBranchesThatNeedOne) {
    // A - J1 - B - J2 - C - J3 - D, nailed on A; erasing J2 leaves C-D
    // without a nail: it gets one at J2's centre. Erasing J1 then leaves A
    // alone: its nail goes.
    void* g = group();
    void* o[4];
    for (int i = 0; i < 4; ++i) {
        // Boxes stand at z = 0, 1, 2 and 3 and the joints halfway between them, so J2 has its
        // centre at 1.5, the height checked for the new nail.
        o[i] = box(0, 0, float(i));
        ASSERT_EQ(nodeAttachChild(g, o[i]), 0);
    }
    Joint* j[3];
    for (int i = 0; i < 3; ++i) {
        const float c[3] = {0, 0, float(i) + 0.5f};
        j[i] = joint(g, o[i], o[i + 1], c, kIkRotX);
    }
    Joint* n = nail(g, o[0], nodeHeader(o[0])->axes);
    // A return of 0 tells the caller to carry on with the erase. Unlinking only detaches the joint
    // and repairs the nails, so deleting the node remains a separate step that comes after it.
    EXPECT_EQ(ikUnlinkObject(j[1], 0), 0);
    (void)nodeDeleteTree(j[1]);
    Joint* n2 = ikFindNail(nullptr, o[3]);
    ASSERT_NE(n2, nullptr);
    EXPECT_NE(n2, n);
    // The new nail goes on C, the object that was next to the erased joint, and not on D from
    // which the search started.
    EXPECT_EQ(n2->object1, o[2]);
    const float at[3] = {0, 0, 1.5f};
    EXPECT_LT(dist(n2->centre, at), 1e-6f);
    // The side that already had a nail keeps the very same node.
    EXPECT_EQ(ikFindNail(nullptr, o[1]), n);
    EXPECT_EQ(ikUnlinkObject(j[0], 0), 0);
    (void)nodeDeleteTree(j[0]);
    // With J1 gone both A and B stand alone. The nail n was on A and is removed with the link, so
    // n must not be used from here on.
    EXPECT_EQ(ikFindNail(nullptr, o[0]), nullptr);  // a lone object keeps no nail
    EXPECT_EQ(ikFindNail(nullptr, o[1]), nullptr);
    EXPECT_EQ(ikUnlinkObject(n2, 0), 1);  // nails are not erased this way
    // C and D are still joined by J3. The result of 2 counts those objects, not the joint or the
    // nail between and on them.
    int32_t count = 0;
    ikCountComponent(nullptr, o[2], &count);
    EXPECT_EQ(count, 2);
    selSetCurrobj(nullptr, 0, 0);
    (void)nodeDeleteTree(g);
}

// Inside a metaball group a linked member R (a group holding A - J - B,
// nailed on A) sits in the primitive list. Taking B out splits A off at J,
// B follows it into the primitive list, and R, left without geometry, goes;
// erasing J splits both sides off and J itself moves up beside them.
TEST(SkeletonHierarchy, InAMetaballGroupTheObjectOrJointLeavesItsMemberForThePrimitiveList) {
    for (const bool erasingJoint : {false, true}) {
        SCOPED_TRACE(erasingJoint ? "the joint" : "the object");
        void* mb = nullptr;
        ASSERT_EQ(mbGroupCreate(&mb), 0);
        // The primitive group has to be created before it can be fetched, and R goes under it
        // rather than directly under the metaball group.
        ASSERT_EQ(mbCreatePrimitiveGroup(mb), 0);
        void* prims = mbPrimitiveGroup(mb);
        ASSERT_NE(prims, nullptr);
        void* r = group();
        ASSERT_EQ(nodeAttachChild(prims, r), 0);
        void* a = box(0, 0, 0);
        void* b = box(0, 0, 1);
        ASSERT_EQ(nodeAttachChild(r, a), 0);
        ASSERT_EQ(nodeAttachChild(r, b), 0);
        const float c[3] = {0, 0, 0.5f};
        Joint* j = joint(r, a, b, c, kIkRotX);
        (void)nail(r, a, nodeHeader(a)->axes);
        // These two checks confirm the starting position: B is seen as belonging to the metaball
        // group through its member R. Without that, the unlink below would not exercise the case
        // under test.
        ASSERT_EQ(mbFindGroup(b), mb);
        ASSERT_EQ(selFindMetaballMember(b), r);
        if (erasingJoint) {
            EXPECT_EQ(ikUnlinkObject(j, 1), 0);
            // J is still alive after the unlink: it has been moved and made current, and only its
            // links to A and B are gone. Here it is freed together with the whole metaball tree.
            EXPECT_EQ(nodeGetParentRaw(j), prims);
            EXPECT_EQ(selGetCurrobj(), j);
            EXPECT_EQ(ikFindLink(a, j), nullptr);
            EXPECT_EQ(ikFindLink(b, j), nullptr);
        } else {
            // The opposite answer to the joint case: 1 means the caller must not go on to delete
            // B, which now lives in the primitive list and is the current object.
            EXPECT_EQ(ikUnlinkObject(b, 1), 1) << "stop set: the caller stops";
            EXPECT_EQ(selGetCurrobj(), b);
            EXPECT_EQ(linkCount(b), 0) << "the joint went with its member";
        }
        EXPECT_EQ(nodeGetParentRaw(a), prims);
        EXPECT_EQ(nodeGetParentRaw(b), prims);
        EXPECT_EQ(linkCount(a), 0) << "a lone object keeps no nail";
        // The primitive group counts itself, so 1 means that R is gone. R must not be touched
        // after this point.
        EXPECT_EQ(countClass(prims, kClassGroup), 1) << "the emptied member is deleted";
        selSetCurrobj(nullptr, 0, 0);
        (void)nodeDeleteTree(mb);
    }
    // The member itself is unlinked as a whole subtree and the erase goes
    // on; an unlinked object in it leaves it just the same, stop unset.
    void* mb = nullptr;
    ASSERT_EQ(mbGroupCreate(&mb), 0);
    ASSERT_EQ(mbCreatePrimitiveGroup(mb), 0);
    void* prims = mbPrimitiveGroup(mb);
    void* r = group();
    ASSERT_EQ(nodeAttachChild(prims, r), 0);
    void* a = box(0, 0, 0);
    ASSERT_EQ(nodeAttachChild(r, a), 0);
    // Unlinking the member itself moves nothing: it returns 0 and R stays where it was, ready for
    // the next step that takes A out of it.
    EXPECT_EQ(ikUnlinkObject(r, 1), 0);
    EXPECT_EQ(nodeGetParentRaw(r), prims);
    EXPECT_EQ(ikUnlinkObject(a, 0), 0);
    EXPECT_EQ(nodeGetParentRaw(a), prims);
    EXPECT_EQ(selGetCurrobj(), a);
    EXPECT_EQ(countClass(prims, kClassGroup), 1) << "the emptied member is deleted";
    selSetCurrobj(nullptr, 0, 0);
    (void)nodeDeleteTree(mb);
}

TEST(SkeletonHierarchy, LinkingAJointBetweenTwoTreesMergesThemUnderOneGroupWithOneNail) {
    void* a = box(0, 0, 0);
    void* b = box(0, 0, 2);
    void** live = sceneLiveHolder();
    ASSERT_EQ(sceneCreate(live), 0);
    void* scene = sceneGetCurrent();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(nodeAttachChild(scene, a), 0);
    ASSERT_EQ(nodeAttachChild(scene, b), 0);
    const float c[3] = {0, 0, 1};
    // The joint is created without a parent and the boxes are separate children of the scene, so
    // it is the link call that has to build the common group and put all three under it.
    Joint* j = joint(nullptr, a, b, c, kIkRotX);
    void* root = ikLinkJoint(j);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(nodeGetRoot(a), root);
    EXPECT_EQ(nodeGetRoot(b), root);
    EXPECT_EQ(nodeGetParentRaw(j), root);
    // Neither box had a nail before, so linking must create exactly one, and it must be reachable
    // from B as well.
    EXPECT_EQ(countClass(root, kClassNail), 1);
    EXPECT_NE(ikFindNail(nullptr, b), nullptr);
    void* anc = nullptr;
    // The common ancestor of everything linked to A is the new group, not the scene above it.
    ikCommonAncestor(nullptr, a, &anc);
    EXPECT_EQ(anc, root);
    selSetCurrobj(nullptr, 0, 0);
    (void)nodeDeleteAndClear(live);
}

}  // namespace

namespace {
TEST(SkeletonHierarchy, SplittingAGroupLeavesOneGroupPerLinkedBranchAndFreeObjectsOnTop) {
    void** live = sceneLiveHolder();
    ASSERT_EQ(sceneCreate(live), 0);
    void* scene = sceneGetCurrent();
    void* g = group();
    void* a = box(0, 0, 0);
    void* b = box(0, 0, 2);
    void* c = box(3, 0, 0);
    for (void* o : {a, b, c}) ASSERT_EQ(nodeAttachChild(g, o), 0);
    const float at[3] = {0, 0, 1};
    Joint* j = joint(g, a, b, at, kIkRotX);
    Joint* n = nail(g, a, nodeHeader(a)->axes);
    ASSERT_EQ(sceneInsert(scene, g, 0), 0);
    // The split command takes no node and works on the current object, so G has to be selected
    // first.
    selSetCurrobj(g, 3, 0);
    EXPECT_EQ(ikSplitHierarchyCommand(0), 1);
    EXPECT_EQ(ikSplitHierarchyCommand(1), 1);
    // The root of A is expected to be a new group of its own, neither G nor the scene. B, the
    // joint and the nail must all have moved into it together.
    void* ga = nodeGetRoot(a);
    EXPECT_NE(ga, g);
    EXPECT_EQ(nodeGetClassId(ga), kClassGroup);
    EXPECT_EQ(nodeGetRoot(b), ga);
    EXPECT_EQ(nodeGetParentRaw(j), ga);
    EXPECT_EQ(nodeGetParentRaw(n), ga);
    EXPECT_EQ(nodeGetParentRaw(c), scene);  // the free object is top-level
    EXPECT_EQ(countClass(ga, kClassNail), 1);
    bool groupLeft = false;
    // G is only compared by address and never read, since the split may have deleted it.
    for (void* x = nodeFirstSubobject(scene); x; x = nodeNextSubobject(x)) groupLeft = groupLeft || x == g;
    EXPECT_FALSE(groupLeft);
    selSetCurrobj(nullptr, 0, 0);
    (void)nodeDeleteAndClear(live);
}
}  // namespace

namespace {
// A skeleton whose joint is keyed to bend by frame 50 while its group is
// keyed to move plays the same at every fifth frame from 0 to 50 after a
// save and load, in both forms.
TEST_F(SkeletonChunks, AKeyedSkeletonPlaysTheSameAfterSaveAndLoad) {
    // The play mode is shared state, so it is remembered here and put back at the end for later
    // tests.
    const uint16_t playMode = svGet(kStatePlayMode);
    (void)svSet(kStatePlayMode, 2);  // animate the whole scene
    for (int32_t form : {1, 0}) {
        SCOPED_TRACE(form ? "text" : "binary");
        Joint* j = nullptr;
        void* g = skeleton(&j);
        trees.push_back(g);
        // The script tree comes first: the group's move track, whose segment is edited below, is
        // looked up in it. The joint has to be given its own track.
        ASSERT_EQ(animCreateScriptTree(g), 0);
        AnimTrack* jt = nullptr;
        ASSERT_EQ(animAddTrack(j, kFtJoint, &jt), 0);
        // The key stores the joint's values as they are when it is set, so they are changed first.
        // The keyed bend is thus 0.5 at frame 50, and halfway, at frame 25, a delta of 0.25 is
        // expected.
        j->dofs[kIkDofRotX].value += 0.5f;
        j->dofs[kIkDofTransZ].value -= 0.125f;
        ASSERT_GT(animTrackSetKey(jt, j, 50), 0);
        AnimSegment* mv = animTrackCurrentSegment(animFindTrack(g, kFtMove), g);
        ASSERT_NE(mv, nullptr);
        frameFloats(animSegMoveKeyAt(mv, 0))[1] = 0;
        frameFloats(animSegMoveKeyAt(mv, 50))[1] = 2;
        // B's placement (its transform and axes position) and the joint's
        // pending deltas at each frame.
        auto play = [](void* root) {
            std::vector<std::vector<float>> frames;
            auto* b = static_cast<Polyhedron*>(named(root, "B"));
            auto* joint = static_cast<Joint*>(nodeFindChild(root, kClassJoint));
            EXPECT_TRUE(b && joint);
            // A fatal assertion cannot be used in a lambda that returns a value, so a missing node
            // gives an empty list, which the size check on the result then catches.
            if (!b || !joint) return frames;
            // The base placement is restored before each evaluation so that a frame does not build
            // on the one before it. Frames 0 to 50 in steps of 5 give 11 entries.
            for (int t = 0; t <= 50; t += 5) {
                (void)animRestoreBaseTree(root);
                (void)animEvaluate(root, float(t));
                // Each entry holds 12 transform values, then 3 axes values, then the two deltas.
                // Index 15 is therefore the RotX delta and 16 the TransZ delta.
                std::vector<float> v(b->head.xform.m, b->head.xform.m + 12);
                v.insert(v.end(), b->head.axes, b->head.axes + 3);
                v.push_back(joint->dofs[kIkDofRotX].delta);
                v.push_back(joint->dofs[kIkDofTransZ].delta);
                frames.push_back(v);
            }
            (void)animRestoreBaseTree(root);
            (void)animEvaluate(root, 0);
            // The tree is left evaluated at frame 0, so the save that follows starts from there
            // and not from the bent pose of frame 50.
            return frames;
        };
        const auto before = play(g);
        ASSERT_EQ(before.size(), 11u);
        // The keys move B (the group's move) and bend the joint.
        EXPECT_NE(before.front(), before.back());
        EXPECT_NEAR(before.back()[15], 0.5f, 1e-5f);
        EXPECT_NEAR(before[5][15], 0.25f, 1e-5f);
        const std::string path = sceneTempPath(form ? "keyedskel.qob" : "keyedskelb.qob");
        ASSERT_EQ(objfileSaveObject(g, path.c_str(), form), 0);
        void* back = nullptr;
        ASSERT_EQ(objfileLoadObject(&back, path.c_str()), 0);
        trees.push_back(back);
        // The loaded tree goes through the same playback as the original, so any key lost or
        // altered in the file shows up as a differing frame.
        const auto after = play(back);
        ASSERT_EQ(after.size(), before.size());
        for (size_t f = 0; f < before.size(); ++f)
            for (size_t i = 0; i < before[f].size(); ++i)
                ASSERT_NEAR(after[f][i], before[f][i], 1e-4f) << "frame " << 5 * f << " value " << i;
    }
    (void)svSet(kStatePlayMode, playMode);
}
}  // namespace
