// The path library: names, selection, panel toggling and the ".plb" file
// in both forms.
#include "core/ui/pathlib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/path.h"
#include <cstring>
#include "core/base/atom.h"
#include "core/base/io/chunkfile.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/ui/stateset.h"
#include "tests/common/testtemp.h"

namespace {

// Gives each test an empty library in a fresh directory. SetUp clears the state variables, atoms
// and handlers before opening the library, and TearDown closes it. A derived fixture that
// overrides either method must call this one too.
class PathLib : public ::testing::Test {
  protected:
    void SetUp() override {
        svResetAll();
        // The old atom table is dropped before a new one is made, so every atom a test uses has to
        // be interned after this point.
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        stateResetHandlers();
        char t[] = "/tmp/vlxpathlibXXXXXX";
        dir_ = testMkdtemp(t);
        // State 31 holds the library's file name as an atom, and pathLibOpen reads it, so it is
        // set first. No such file exists in the new directory, which is why opening must succeed
        // with a root and no paths.
        svSet(31, atomIntern((dir_ + "/none.plb").c_str()));
        ASSERT_EQ(pathLibOpen(), 0);
        ASSERT_NE(pathLibRoot(), nullptr);
        EXPECT_EQ(pathLibCount(), 0);
    }
    void TearDown() override { pathLibClose(); }
    std::string dir_;
};

// A library written by hand: a stray chunk before the root, the root's
// "Path" chunk and two paths below it.
void writeLibrary(const std::string& path, uint16_t form) {
    // The fatal asserts need a void function, and a failing one returns from this helper only, not
    // from the test that called it.
    ChunkFile f;
    ASSERT_EQ(chunkOpenWrite(&f, path.c_str(), form), 0);
    f.tag = chunkTag("cfig");
    f.major = 0;
    f.minor = 1;
    f.id = 0;
    f.parentId = 0;
    f.size = 4;
    ASSERT_EQ(chunkWriteHeader(&f), 0);
    ASSERT_EQ(chunkPrintf(&f, "\nframes 0"), 0);
    ASSERT_EQ(chunkEnd(&f), 0);
    // These nodes exist just to be serialized. They hang under their own root, not the library's,
    // and are deleted at the end.
    void* root = nullptr;
    void* paths[2] = {};
    ASSERT_EQ(pathCreate(&root, nullptr), 0);
    for (void*& p : paths) ASSERT_EQ(pathCreate(&p, root), 0);
    (void)nodeSetName(paths[0], "Anim", 1);
    (void)nodeSetName(paths[1], "Anim", 2);
    // The root is handed to the file before anything is serialized. It is written first, and each
    // path follows by a call of its own, giving the reader two paths.
    f.root = root;
    ASSERT_EQ(nodeSerialize(root, &f), 0);
    for (void* p : paths) ASSERT_EQ(nodeSerialize(p, &f), 0);
    ASSERT_EQ(chunkWriteEndAndClose(&f), 0);
    (void)nodeDeleteTree(root);
}

TEST_F(PathLib, FilesRoundTripInBothForms) {
    for (uint16_t form : {kChunkFormBinary, kChunkFormText}) {
        SCOPED_TRACE(form);
        // The form's number becomes part of the name. Form 0 gives "made0.plb", which the end of
        // the test opens again.
        std::string made = dir_ + "/made" + std::to_string(form) + ".plb";
        writeLibrary(made, form);
        // In the second round the library still holds the two paths of the first. A count of 2 and
        // not 4 shows that reading replaces the contents.
        ASSERT_EQ(pathLibReadFile(made.c_str()), 0);
        EXPECT_EQ(pathLibCount(), 2);
        // State 87 is the index of the selected path, and reading a file selects the first one.
        EXPECT_EQ(svGet(87), 0);
        EXPECT_NE(pathLibGetSelected(), nullptr);
        std::string again = dir_ + "/again" + std::to_string(form) + ".plb";
        ASSERT_EQ(pathLibWriteFile(again.c_str(), form), 0);
        // Emptying the library here means the two paths counted below can only come from the file
        // just written.
        ASSERT_EQ(pathLibReset(), 0);
        EXPECT_EQ(pathLibCount(), 0);
        EXPECT_EQ(pathLibGetSelected(), nullptr);
        ASSERT_EQ(pathLibReadFile(again.c_str()), 0);
        EXPECT_EQ(pathLibCount(), 2);
    }
    // A file that is not a library leaves the old one.
    std::string bad = dir_ + "/bad.plb";
    FILE* f = fopen(bad.c_str(), "w");
    fputs("nothing here", f);
    fclose(f);
    EXPECT_LT(pathLibReadFile(bad.c_str()), 0);
    EXPECT_EQ(pathLibCount(), 2);
    // Opening with a named file reads it.
    pathLibClose();
    // The name has to change between the close and the open, since opening is what reads it.
    svSet(31, atomIntern((dir_ + "/made0.plb").c_str()));
    ASSERT_EQ(pathLibOpen(), 0);
    EXPECT_EQ(pathLibCount(), 2);
    EXPECT_STREQ(atomGetString(svGet(31)), (dir_ + "/made0.plb").c_str());
}

TEST_F(PathLib, RemoveAndPanel) {
    writeLibrary(dir_ + "/two.plb", kChunkFormBinary);
    ASSERT_EQ(pathLibReadFile((dir_ + "/two.plb").c_str()), 0);
    // Index 1 is the second and last of the two paths.
    stateSet(87, 1);
    // Removing the last path keeps the index and greys the name field.
    stateSet(84, 2);
    EXPECT_EQ(pathLibCount(), 1);
    // One path is left, at index 0, but the index stays 1. It now points past the end, so nothing
    // counts as selected.
    EXPECT_EQ(svGet(87), 1);
    EXPECT_EQ(svGet(85), 0);
    EXPECT_TRUE(svIsDisabled(85, 0xFFFF));
    EXPECT_EQ(pathLibGetSelected(), nullptr);
    // Panel value 4 opens, then closes the panel.
    stateSet(84, 4);
    // Bit 0x4 of state 6 tells whether the panel is open. State 84 acts as a command: sending 4
    // twice acts twice, although the value is the same.
    EXPECT_TRUE(svGet(6) & 0x4);
    stateSet(84, 4);
    EXPECT_FALSE(svGet(6) & 0x4);
}

// The current object: an animated cube in a live scene.
class PathLibAdd : public PathLib {
  protected:
    void SetUp() override {
        // The base goes first because it resets the state variables and atoms that the scene and
        // selection below are built on.
        PathLib::SetUp();
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        ASSERT_EQ(polyhCreate(&cube_), 0);
        ASSERT_EQ(primBuildCube(cube_, 1, 1, 1, 1, 1, 1), 0);
        ASSERT_EQ(nodeAttachChild(*sceneLiveHolder(), cube_), 0);
        // The script gives the cube the tracks that the tests expect to find in an added path.
        ASSERT_EQ(animCreateScript(cube_), 0);
        selSetCurrobj(cube_, 3, 0x80);
        ASSERT_EQ(selGetCurrobj(), cube_);
    }
    void TearDown() override {
        // The selection is cleared while the cube still exists, because the cube hangs below the
        // scene deleted next.
        selSetCurrobj(nullptr, 3, 0x80);
        (void)nodeDeleteAndClearRaw(sceneLiveHolder());
        PathLib::TearDown();
    }
    // A negative result from pathLibGetName becomes "(none)", so a bad index shows up as a
    // readable mismatch.
    static std::string name(int32_t index) {
        char text[33];
        return pathLibGetName(index, text) >= 0 ? text : "(none)";
    }
    static std::vector<uint16_t> tracks(void* path) {
        std::vector<uint16_t> types;
        // Type 0 marks the end of the walk.
        for (uint16_t t = animFirstTrackType(path); t; t = animNextTrackType(path, t))
            types.push_back(t);
        return types;
    }
    Polyhedron* cube_ = nullptr;
};

TEST_F(PathLibAdd, ThePathToolAddsTheCurrentMotionUnderNumberedNames) {
    svSet(36, 0x800);
    // Taken before anything is added, as the reference for every copy. It must not be empty, or
    // comparing with it would prove nothing.
    const std::vector<uint16_t> motion = tracks(cube_);
    ASSERT_FALSE(motion.empty());
    // The first name is bare and numbering starts at 1 with the second, so index i gets "Anim,i"
    // from 1 on.
    const char* kNames[] = {"Anim", "Anim,1", "Anim,2"};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        stateSet(84, 1);
        ASSERT_EQ(pathLibCount(), i + 1);
        EXPECT_EQ(name(i), kNames[i]);
        EXPECT_EQ(svGet(87), i);  // the newest is selected
        EXPECT_EQ(tracks(pathLibGetSelected()), motion);
    }
    // The list (four rows) scrolls so that the newest shows.
    for (int32_t i = 3; i < 7; ++i) stateSet(84, 1);
    // Seven paths exist now. The list is scrolled back to the top so that the eighth, at index 7,
    // is out of view and adding it has to scroll: rows 4 to 7 show, so the top row in state 88
    // becomes 4.
    stateSet(88, 0);
    stateSet(84, 1);
    EXPECT_EQ(pathLibCount(), 8);
    EXPECT_EQ(svGet(87), 7);
    EXPECT_EQ(svGet(88), 4);
    EXPECT_EQ(name(7), "Anim,7");
}

TEST_F(PathLibAdd, WhatIsAddedFollowsTheTool) {
    const struct {
        const char* what;
        // These go to states 36 and 100, which together with the current object decide what is
        // added.
        uint16_t tools, pointEdit;
        bool current;
        const char* name;  // null: nothing is added
    } kCases[] = {
        {"spline polygon", 0x1000, 0, true, "Path"},
        {"spline polygon, nothing current", 0x1000, 0, false, nullptr},
        {"sweep without an animated record", 0, 0x20, true, nullptr},
        {"another tool", 0x1, 0, true, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty library, so the count is 0 or 1 whatever ran before.
        ASSERT_EQ(pathLibReset(), 0);
        svSet(36, c.tools);
        svSet(100, c.pointEdit);
        selSetCurrobj(c.current ? cube_ : nullptr, 3, 0x80);
        stateSet(84, 1);
        if (!c.name) {
            EXPECT_EQ(pathLibCount(), 0);
            EXPECT_EQ(pathLibGetSelected(), nullptr);
            continue;
        }
        ASSERT_EQ(pathLibCount(), 1);
        EXPECT_EQ(name(0), c.name);
        EXPECT_EQ(svGet(87), 0);
        // Move, rotate and scale tracks, whatever the object had.
        const std::vector<uint16_t> types = tracks(pathLibGetSelected());
        // In the order of the comment above, 3 is move, 2 rotate and 4 scale. A missing type is
        // printed on failure.
        for (uint16_t t : {3, 2, 4})
            EXPECT_NE(std::find(types.begin(), types.end(), t), types.end()) << t;
    }
}

// Applying a library path: in path mode it becomes the current object's
// motion; without a drawing mode it becomes a flat polygon of its outline.
TEST_F(PathLibAdd, ApplyingAPathGivesItsMotionOrItsOutline) {
    void* p = nullptr;
    // Created directly below the library's root, the path belongs to the library without going
    // through the panel.
    ASSERT_EQ(pathCreate(&p, pathLibRoot()), 0);
    void* script = nullptr;
    ASSERT_EQ(animScriptCreate(p, &script), 0);
    AnimTrack* t = nullptr;
    ASSERT_GE(animAddTrack(p, 3, &t), 0);
    AnimSegment* s = animTrackCurrentSegment(t, p);
    // A square of side 4 in the plane z = 0, so the outline is flat.
    const float at[4][3] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    float time = 0;
    for (const auto& a : at) {
        AnimFrame* k = animSegMoveKeyAt(s, time);
        // A move key holds three floats, 12 bytes. The keys land at times 0, 10, 20 and 30.
        std::memcpy(frameFloats(k), a, 12);
        time += 10;
    }
    // No panel command ran, so the selection is set by hand.
    svSet(87, 0);
    ASSERT_EQ(pathLibGetSelected(), p);
    svSet(36, 0x800);
    pathLibApply();
    AnimTrack* mine = animFindTrack(cube_, 3);
    ASSERT_NE(mine, nullptr);
    AnimSegment* ms = animTrackCurrentSegment(mine, cube_);
    ASSERT_NE(animSegLastFrame(ms), nullptr);
    // The last of the four keys was at 30, so this time shows that the cube took over the path's
    // motion.
    EXPECT_FLOAT_EQ(animSegLastFrame(ms)->time, 30);
    EXPECT_NE(pathDataOf(cube_), nullptr);
    // The outline: one new polygon in the scene, the temporary path gone.
    svSet(36, 0);
    int32_t before = 0;
    for (void* o = nodeFirstSubobject(*sceneLiveHolder()); o; o = nodeNextSubobject(o)) ++before;
    pathLibApply();
    int32_t polys = 0, count = 0;
    for (void* o = nodeFirstSubobject(*sceneLiveHolder()); o; o = nodeNextSubobject(o)) {
        ++count;
        polys += nodeGetClassId(o) == kClassPolyhedron;
    }
    // Exactly one more object means that no helper path stayed in the scene. The two polyhedra are
    // the cube and the new polygon.
    EXPECT_EQ(count, before + 1);
    EXPECT_EQ(polys, 2);
}

}  // namespace
