// Texture registry, file location and image sequences.
#include "core/scene/material/texreg.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/base/mem.h"
#include "core/scene/material/material.h"
#include "core/scene/material/texfind.h"
#include "tests/core/scene/scenetest.h"

namespace {
class TextureTest : public SceneTest {
  protected:
    void TearDown() override { texRegFree(); }
    std::string dir(const std::string& name) {
        std::string d = sceneTempPath(name);
        mkdir(d.c_str(), 0755);
        return d;
    }
};

TEST_F(TextureTest, RegistryHandlesAndCounts) {
    ASSERT_EQ(texRegInit(), 0);
    EXPECT_EQ(texRegLookup(""), 0);
    int16_t h = texRegLookup("a.tga");
    EXPECT_LT(h, 0);
    EXPECT_EQ(texRegLookup("a.tga"), -h);
    EXPECT_EQ(texRegCount(static_cast<uint16_t>(-h)), 2);
    EXPECT_LT(texRegLookup("A.tga"), 0);  // letter case counts
    // Fill the first block: handles 1-63, then the next block starts at 64.
    texRegFree();
    ASSERT_EQ(texRegInit(), 0);
    for (int i = 1; i <= 63; ++i) EXPECT_EQ(texRegLookup(("n" + std::to_string(i)).c_str()), -i);
    EXPECT_EQ(texRegLookup("n64"), -64);
    texRegSetResolved(64, 77);
    EXPECT_EQ(texRegGetResolved(64), 77);
    EXPECT_EQ(texRegGetResolved(500), 0);
}

TEST_F(TextureTest, ArchiveCopiesEachFileOnce) {
    std::string src = dir("src"), dst = dir("dst");
    sceneWriteFile(src + "/a.tga", "AAA");
    sceneWriteFile(dst + "/b.tga", "BBB");
    ASSERT_EQ(texRegInit(), 0);
    (void)texRegLookup((src + "/a.tga").c_str());
    (void)texRegLookup((dst + "/b.tga").c_str());  // already there: not copied onto itself
    EXPECT_EQ(texRegCopyFiles((dst + "/").c_str()), 0);
    EXPECT_EQ(sceneReadFile(dst + "/a.tga"), "AAA");
    EXPECT_EQ(sceneReadFile(dst + "/b.tga"), "BBB");
}

TEST_F(TextureTest, SequenceFrames) {
    std::string d = dir("seq");
    for (const char* n : {"f0010.tga", "f0011.tga", "f0012.tga", "0001.tga", "seq7.avi"})
        sceneWriteFile(d + "/" + n, "");
    const struct {
        int32_t frame;
        const char* name;
        const char* out;
        int32_t rc;
    } kCases[] = {
        {5, "f0010.tga", "f0012.tga", 0},  // steps down to the last file, then cycles: 5 mod 3 = 2
        {1, "f0010.tga", "f0011.tga", 0}, {0, "f0010.tga", "f0010.tga", -1},
        {3, "0001.tga", "0001.tga", -1},  // only digits: not a sequence
        {3, "seq7.avi", "seq7.avi", -1},  {1, "none9.tga", "none9.tga", -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        char out[300];
        EXPECT_EQ(seqFrameFileName(c.frame, (d + "/" + c.name).c_str(), out), c.rc);
        EXPECT_EQ(std::string(out), d + "/" + c.out);
    }
}

TEST_F(TextureTest, MissingListHoldsElevenNames) {
    char* text = nullptr;
    for (int i = 0; i < 12; ++i) msgAppendLine(("name" + std::to_string(i)).c_str(), &text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(strCountLines(text), 13);
    std::string s = text;
    EXPECT_EQ(s.find("name11"), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 6), "\n.\n.\n.");
    msgAppendLine("more", &text);
    EXPECT_EQ(std::string(text), s);
    memFree(text);
}

TEST_F(TextureTest, PathListEntriesAreCleaned) {
    char list[64] = "c:\\\\tex\\\\;\x01rel;last";
    char entry[260];
    EXPECT_EQ(texPathListNext(list, entry), 7);
    EXPECT_STREQ(entry, "c:\\tex\\");
    EXPECT_EQ(texPathListNext(list, entry), 3);
    EXPECT_STREQ(entry, "rel");
    EXPECT_EQ(texPathListNext(list, entry), 4);
    EXPECT_EQ(texPathListNext(list, entry), -1);
}

TEST_F(TextureTest, SearchOrderAndForeignNames) {
    std::string one = dir("one"), two = dir("two");
    dir("one/Textures");
    sceneWriteFile(one + "/Textures/wood.tga", "1");
    sceneWriteFile(two + "/wood.tga", "2");
    sceneWriteFile(two + "/Stone.TGA", "3");
    (void)svSet(567, atomIntern((one + ";" + two).c_str()));
    char out[300];
    // The first directory's standard subdirectory before the second directory.
    EXPECT_EQ(texFindFile("C:\\maps\\wood.tga", out, 0), 1);
    EXPECT_EQ(std::string(out), one + "/Textures/wood.tga");
    // A name of another machine in another letter case.
    EXPECT_EQ(texFindFile("D:\\X\\stone.tga", out, 0), 1);
    EXPECT_EQ(std::string(out), two + "/Stone.TGA");
    // A stored backslash path resolves to the Linux file.
    std::string stored = two + "/stone.tga";
    for (char& ch : stored) {
        if (ch == '/') ch = '\\';
    }
    EXPECT_EQ(texLocalPath(stored.c_str(), out), 0);
    EXPECT_EQ(std::string(out), two + "/Stone.TGA");
    // Not found anywhere, no question while state 669 is not 1.
    EXPECT_EQ(texFindFile("gone.tga", out, 0), 0);
}

TEST_F(TextureTest, ResolvingAMaterialAsksOncePerName) {
    std::string d = dir("res");
    sceneWriteFile(d + "/brick.tga", "x");
    (void)svSet(567, atomIntern(d.c_str()));
    (void)svSet(669, 1);
    ASSERT_EQ(texRegInit(), 0);
    char* missing = nullptr;
    headlessClearMessageBoxes();
    headlessQueueMessageBoxAnswer(7);  // IDNO: the user does not look for it
    MaterialNode* a = matNewPlain();
    MaterialNode* b = matNewPlain();
    a->texFile = atomIntern("C:\\old\\brick.tga");
    a->bumpFile = atomIntern("C:\\old\\gone.tga");
    b->bumpFile = atomIntern("C:\\old\\gone.tga");
    matResolveTextureFiles(a, &missing);
    matResolveTextureFiles(b, &missing);
    EXPECT_EQ(std::string(atomGetString(a->texFile)), d + "/brick.tga");
    EXPECT_TRUE(a->texFlags & kMapInUse);
    EXPECT_EQ(a->bumpFile, 0);
    EXPECT_EQ(b->bumpFile, 0);
    EXPECT_EQ(boxesShown(), 1);  // asked once for the name both materials use
    // The question named it: neither the list nor the summary repeats it.
    EXPECT_EQ(svGet(148), 0);
    EXPECT_EQ(missing, nullptr);
    memFree(missing);
    matDelete(a);
    matDelete(b);
}
}  // namespace
