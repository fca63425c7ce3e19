// The frame of the extension interface: type codes, kind queries and the
// walks over a live scene, the metaball chain included.
#include <vector>

#include "core/ext/api.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/group.h"
#include "core/special/metaball.h"
#include "tests/core/ext/apitest.h"
#include "tests/core/sim/skelfixture.h"

namespace {

// The object tests build a small scene with the core's own creators and the fixture's helpers,
// then ask the vlx interface about the same objects. h<> passes a core pointer as an interface
// handle, and apiObj turns a returned handle back so that it can be compared with the core
// pointer. Flags set directly on a node let a test change one condition and ask the same question
// again. The remaining tests need no scene content: they compare the two attribute numberings and
// try the version and heap functions.
class ApiFrameTest : public ApiTest {};

TEST_F(ApiFrameTest, ObjectTypesByKind) {
    Polyhedron* p = poly(nullptr, "P");
    void* g = group(nullptr, "G");
    void* lod = nullptr;
    ASSERT_EQ(lodGroupCreate(&lod), 0);
    add(nullptr, lod, "L");
    MaterialNode* m = nullptr;
    ASSERT_EQ(matCreate(p, &m), 0);
    // The three kind columns nest: each row that is an mnode is also a gnode, and each gnode is
    // also an sobj. The material and the scene stop at sobj, and null answers 0 throughout.
    const struct {
        void* obj;
        int type, sobj, gnode, mnode;
    } kCases[] = {
        {nullptr, 0, 0, 0, 0}, {p, 201, 1, 1, 1}, {g, 202, 1, 1, 1}, {lod, 203, 1, 1, 1},
        {m, 1, 1, 0, 0},       {scene, 2, 1, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(nameOf(c.obj));
        EXPECT_EQ(vlxSobjGetType(h<vlxSOBJ>(c.obj)), c.type);
        EXPECT_EQ(vlxIsSobj(h<vlxSOBJ>(c.obj)), c.sobj);
        EXPECT_EQ(vlxIsGNode(h<vlxSOBJ>(c.obj)), c.gnode);
        EXPECT_EQ(vlxIsMNode(h<vlxSOBJ>(c.obj)), c.mnode);
    }
    EXPECT_EQ(vlxIsSelectable(h<vlxSOBJ>(p)), 1);
    // Setting the flag by hand changes nothing else, so the same polyhedron turning from 1 to 0
    // shows that its type alone does not make it selectable.
    nodeHeader(p)->flags |= kNodeMember;
    EXPECT_EQ(vlxIsSelectable(h<vlxSOBJ>(p)), 0);
    EXPECT_EQ(vlxIsSelectable(h<vlxSOBJ>(m)), 0);
}

TEST_F(ApiFrameTest, SkeletonKinds) {
    void* g = skeltest::group();
    add(nullptr, g, "G");
    void* a = skeltest::box(0, 0, 0);
    void* b = skeltest::box(0, 0, 2);
    ASSERT_EQ(nodeAttachChild(g, a), 0);
    ASSERT_EQ(nodeAttachChild(g, b), 0);
    const float c[3] = {0, 0, 1};
    Joint* j = skeltest::joint(g, a, b, c, kIkRotX);
    const float at[3] = {0, 0, -0.5f};
    Joint* n = skeltest::nail(g, a, at);
    EXPECT_EQ(vlxSobjGetType(h<vlxSOBJ>(g)), VLX_TYPE_IKGROUP);
    EXPECT_EQ(vlxSobjGetType(h<vlxSOBJ>(j)), VLX_TYPE_JOINT);
    EXPECT_EQ(vlxSobjGetType(h<vlxSOBJ>(n)), VLX_TYPE_NAIL);
    // The level-of-detail flag wins over the chain.
    static_cast<GroupNode*>(g)->groupFlags |= kGroupLod;
    // The joint and the nail are still in place, so the flag alone moves the answer from
    // VLX_TYPE_IKGROUP. The type query therefore has to test the flag before it looks for a chain.
    EXPECT_EQ(vlxSobjGetType(h<vlxSOBJ>(g)), VLX_TYPE_LODGROUP);
}

TEST_F(ApiFrameTest, AttributeTypeCodesBothWays) {
    // The numberings agree at 1 and 5 and then drift apart, and 15 and 16 even cross over to 19
    // and 18, so no fixed offset can convert them. 40 still maps, while 41 and -1 fall outside and
    // give 0.
    const struct {
        int api, internal;
    } kCases[] = {{0, 0}, {1, 1}, {5, 5}, {6, 8}, {15, 19}, {16, 18}, {23, 25},
                  {24, 27}, {25, 28}, {40, 43}, {41, 0}, {-1, 0}};
    for (const auto& c : kCases) EXPECT_EQ(apiAttrTypeToInternal(c.api), c.internal) << c.api;
    // Time, Floor and Sweep have no API type.
    for (int t : {6, 7, 26, 44}) EXPECT_EQ(apiAttrTypeFromInternal(t), 0) << t;
    // The trip starts at the core number and must come back to it: 18 can go out as 16, which the
    // table above turns into 18 again. A change to one direction needs the same change in the
    // other.
    for (int t : {1, 8, 18, 19, 25, 27, 28, 43})
        EXPECT_EQ(apiAttrTypeToInternal(apiAttrTypeFromInternal(t)), t) << t;
}

TEST_F(ApiFrameTest, WalksSkipWhatIsNotAnInterfaceObject) {
    Polyhedron* a = poly(nullptr, "A");
    void* g = group(nullptr, "G");
    Polyhedron* b = poly(g, "B");
    MaterialNode* m = nullptr;
    ASSERT_EQ(matCreate(a, &m), 0);
    // The scene holds filters (Sobj only) and a sound listener, whose class
    // has no API type: no walk returns it.
    std::vector<std::string> sobjs;
    for (vlxSOBJ* o = vlxSobjGetFirstChild(h<vlxSOBJ>(scene)); o; o = vlxSobjGetNext(o)) {
        EXPECT_GT(vlxSobjGetType(o), 0);
        if (vlxIsGNode(o)) sobjs.push_back(nameOf(o));
    }
    std::vector<std::string> back;
    // The walk runs from the end, and inserting at the front turns it round again, so both
    // directions can be held against the same list.
    for (vlxSOBJ* o = vlxSobjGetLastChild(h<vlxSOBJ>(scene)); o; o = vlxSobjGetPrev(o)) {
        EXPECT_GT(vlxSobjGetType(o), 0);
        if (vlxIsGNode(o)) back.insert(back.begin(), nameOf(o));
    }
    std::vector<std::string> gnodes;
    for (vlxGNODE* n = vlxSceneGetFirstNode(vlxGetScene()); n; n = vlxGNodeGetNext(n))
        gnodes.push_back(nameOf(n));
    // B is missing because it is a child of G: these walks stay on one level and do not descend.
    const std::vector<std::string> want = {"A", "G"};
    EXPECT_EQ(sobjs, want);
    EXPECT_EQ(back, want);
    EXPECT_EQ(gnodes, want);
    // A polyhedron's children are Sobjs but not GNode children.
    EXPECT_EQ(vlxGNodeGetFirstChild(h<vlxGNODE>(a)), nullptr);
    EXPECT_EQ(apiObj(vlxSobjGetFirstChild(h<vlxSOBJ>(a))), m);
    EXPECT_EQ(apiObj(vlxGNodeGetFirstChild(h<vlxGNODE>(g))), b);
    EXPECT_EQ(apiObj(vlxGNodeGetPrev(h<vlxGNODE>(g))), a);
    // Roots and containment.
    EXPECT_EQ(apiObj(vlxGNodeGetRoot(h<vlxGNODE>(a))), a);
    // The climb stops at the topmost node below the scene, so B gives G and a top-level node gives
    // itself. The parent query goes one step further and does return the scene.
    EXPECT_EQ(apiObj(vlxGNodeGetRoot(h<vlxGNODE>(b))), g);
    EXPECT_EQ(vlxGNodeGetRoot(h<vlxGNODE>(scene)), nullptr);
    EXPECT_EQ(vlxGNodeGetRoot(nullptr), nullptr);
    EXPECT_EQ(apiObj(vlxGNodeGetParent(h<vlxGNODE>(a))), scene);
    EXPECT_EQ(vlxIsGNodeInScene(h<vlxGNODE>(scene)), 1);
    EXPECT_EQ(vlxIsGNodeInScene(h<vlxGNODE>(b)), 1);
    EXPECT_EQ(vlxIsGNodeInScene(nullptr), 0);
    EXPECT_EQ(vlxIsGNodeSubobj(h<vlxGNODE>(g), h<vlxGNODE>(b)), 1);
    // A node counts as its own subobject, so a caller that wants a true descendant has to compare
    // the two handles first.
    EXPECT_EQ(vlxIsGNodeSubobj(h<vlxGNODE>(g), h<vlxGNODE>(g)), 1);
    EXPECT_EQ(vlxIsGNodeSubobj(h<vlxGNODE>(a), h<vlxGNODE>(b)), 0);
    // An object kept in the scene's store is not in the scene.
    Polyhedron* kept = nullptr;
    ASSERT_EQ(polyhCreate(&kept), 0);
    ASSERT_EQ(sceneInsert(scene, kept, 0), 0);
    EXPECT_EQ(vlxIsGNodeInScene(h<vlxGNODE>(kept)), 0);
}

TEST_F(ApiFrameTest, MetaballMembersWalkAsOneChain) {
    void* mb = nullptr;
    ASSERT_EQ(mbGroupCreate(&mb), 0);
    add(nullptr, mb, "MB");
    Polyhedron* p1 = poly(mb, "P1");
    MaterialNode* m = nullptr;
    ASSERT_EQ(matCreate(p1, &m), 0);
    void* g = group(mb, "G");
    poly(g, "P2");
    poly(g, "P3");
    std::vector<std::string> forward, backward;
    for (vlxSOBJ* o = vlxSobjGetFirstChild(h<vlxSOBJ>(mb)); o; o = vlxSobjGetNext(o))
        forward.push_back(nameOf(o));
    // Going back from P2, the walk has to leave G and enter P1 to reach the material, so stepping
    // back must cross parents just as stepping forward does.
    for (vlxSOBJ* o = vlxSobjGetLastChild(h<vlxSOBJ>(mb)); o; o = vlxSobjGetPrev(o))
        backward.insert(backward.begin(), nameOf(o));
    // Neither P1 nor G is listed. P1 gives way to its material m and G to its members, while P2
    // and P3, which were given no material, appear themselves.
    const std::vector<std::string> want = {nameOf(m), "P2", "P3"};
    EXPECT_EQ(forward, want);
    EXPECT_EQ(backward, want);
}

TEST_F(ApiFrameTest, VersionNumbersAndHeap) {
    // The result is the second argument itself, so a null there comes back as null, and the pair
    // below comes back as &b.
    EXPECT_EQ(vlxGetVxVersionNbrs(nullptr, nullptr), nullptr);
    uint16_t v = 0, b = 0;
    EXPECT_EQ(vlxGetVxVersionNbrs(&v, &b), &b);
    EXPECT_EQ(v, 310);
    EXPECT_EQ(b, 65532);
    auto* z = static_cast<unsigned char*>(vlxCalloc(4, 8));
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(z[i], 0);
    // The old block is given up to the call, so only the returned pointer may be used and freed
    // from here on.
    z = static_cast<unsigned char*>(vlxRealloc(z, 64));
    ASSERT_NE(z, nullptr);
    vlxFree(z);
    vlxFree(nullptr);
    EXPECT_EQ(vlxCalloc(SIZE_MAX / 2, 4), nullptr);  // the product overflows
}

}  // namespace
