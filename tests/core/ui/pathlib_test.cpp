// The path library: names, selection, panel toggling and the ".plb" file
// in both forms.
#include "core/ui/pathlib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/base/atom.h"
#include "core/base/io/chunkfile.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "core/scene/svc/foreignkinds.h"
#include "core/ui/stateset.h"

namespace {

class PathLib : public ::testing::Test {
  protected:
    void SetUp() override {
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        stateResetHandlers();
        char t[] = "/tmp/vlxpathlibXXXXXX";
        dir_ = mkdtemp(t);
        svSet(31, atomIntern((dir_ + "/none.plb").c_str()));
        ASSERT_EQ(pathLibOpen(), 0);
        ASSERT_NE(pathLibRoot(), nullptr);
        EXPECT_EQ(pathLibCount(), 0);
    }
    void TearDown() override { pathLibClose(); }
    std::string dir_;
};

// A library written by hand: a stray chunk before the root, the root's
// "Path" chunk and two paths below it, each with some data of its own.
void writeLibrary(const std::string& path, uint16_t form) {
    ChunkFile f;
    ASSERT_EQ(chunkOpenWrite(&f, path.c_str(), form), 0);
    const struct {
        uint32_t tag;
        uint32_t id, parent;
    } kChunks[] = {{chunkTag("cfig"), 0, 0},
                   {chunkTag("Path"), 16, 0},
                   {chunkTag("Path"), 32, 16},
                   {chunkTag("Path"), 48, 16}};
    for (const auto& c : kChunks) {
        f.tag = c.tag;
        f.major = 0;
        f.minor = 1;
        f.id = c.id;
        f.parentId = c.parent;
        f.size = 4;
        ASSERT_EQ(chunkWriteHeader(&f), 0);
        ASSERT_EQ(chunkPrintf(&f, "\nframes %u", c.id), 0);
        ASSERT_EQ(chunkEnd(&f), 0);
    }
    ASSERT_EQ(chunkWriteEndAndClose(&f), 0);
}

TEST_F(PathLib, FilesRoundTripInBothForms) {
    for (uint16_t form : {kChunkFormBinary, kChunkFormText}) {
        SCOPED_TRACE(form);
        std::string made = dir_ + "/made" + std::to_string(form) + ".plb";
        writeLibrary(made, form);
        ASSERT_EQ(pathLibReadFile(made.c_str()), 0);
        EXPECT_EQ(pathLibCount(), 2);
        EXPECT_EQ(svGet(87), 0);
        EXPECT_NE(pathLibGetSelected(), nullptr);
        std::string again = dir_ + "/again" + std::to_string(form) + ".plb";
        ASSERT_EQ(pathLibWriteFile(again.c_str(), form), 0);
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
    svSet(31, atomIntern((dir_ + "/made0.plb").c_str()));
    ASSERT_EQ(pathLibOpen(), 0);
    EXPECT_EQ(pathLibCount(), 2);
    EXPECT_STREQ(atomGetString(svGet(31)), (dir_ + "/made0.plb").c_str());
}

TEST_F(PathLib, RemoveAndPanel) {
    writeLibrary(dir_ + "/two.plb", kChunkFormBinary);
    ASSERT_EQ(pathLibReadFile((dir_ + "/two.plb").c_str()), 0);
    stateSet(87, 1);
    // Removing the last path keeps the index and greys the name field.
    stateSet(84, 2);
    EXPECT_EQ(pathLibCount(), 1);
    EXPECT_EQ(svGet(87), 1);
    EXPECT_EQ(svGet(85), 0);
    EXPECT_TRUE(svIsDisabled(85, 0xFFFF));
    EXPECT_EQ(pathLibGetSelected(), nullptr);
    // Panel value 4 opens, then closes the panel.
    stateSet(84, 4);
    EXPECT_TRUE(svGet(6) & 0x4);
    stateSet(84, 4);
    EXPECT_FALSE(svGet(6) & 0x4);
}

}  // namespace
