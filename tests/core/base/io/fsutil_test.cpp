/*
 * Checks the path helpers on plain strings, and the file search and deletion on a small tree of
 * temporary folders. fsLocate takes an atom holding a file name and, when it finds the file,
 * replaces it with the full path. It tries the recent directories and the tree below the program
 * directory, which state variable 30 names. The recent list and the working directory belong to
 * the whole process, so the fixture restores them after each test.
 */
#include "core/base/io/fsutil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/statevars.h"
#include "tests/core/base/io/iotest.h"

TEST(FsPaths, JoinSplitAndExtensions) {
    char out[kFsPathMax];
    // A separator on both sides is reduced to one, and a missing one is added.
    EXPECT_EQ(fsJoinPath("dir\\", "\\name.txt", out), 0);
    EXPECT_STREQ(out, "dir\\name.txt");
    EXPECT_EQ(fsJoinPath("a/b", "c", out), 0);
    EXPECT_STREQ(out, "a/b/c");
    std::copy_n("base", 5, out);
    EXPECT_EQ(fsJoinPath(out, "x", out), 0);  // out is the directory buffer
    EXPECT_STREQ(out, "base/x");
    // 250 + 1 + 9 makes 260 characters and is refused; with a name of 8 the path has 259, which
    // still fits with its terminating null.
    std::string dir(250, 'd');
    std::string name(9, 'n');
    EXPECT_EQ(fsJoinPath(dir.c_str(), name.c_str(), out), -163);  // 260 characters
    EXPECT_EQ(fsJoinPath(dir.c_str(), name.substr(1).c_str(), out), 0);

    // A dot in a directory name starts no extension. In a file name the last dot counts, and the
    // result points behind it.
    EXPECT_EQ(fsFindExtension("dir.d\\name"), nullptr);
    EXPECT_STREQ(fsFindExtension("a/b.tar.gz"), "gz");
    EXPECT_EQ(fsFindExtension(""), nullptr);
    EXPECT_STREQ(fsFileNamePart("c:\\x\\y.qob"), "y.qob");
    char drive[4], d[kFsPathMax], n[kFsPathMax], e[kFsPathMax];
    fsSplitPath("c:\\obj\\cube.qob", drive, d, n, e);
    EXPECT_STREQ(drive, "c:");
    EXPECT_STREQ(d, "\\obj\\");
    EXPECT_STREQ(n, "cube");
    // Unlike fsFindExtension, fsSplitPath keeps the dot with the extension.
    EXPECT_STREQ(e, ".qob");
}

class FsLocate : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(atomTableInit(), 0);
        // Noted before the chdir below, so that TearDown can return to it.
        ASSERT_EQ(fsGetCurrentDir(cwd_), 0);
        root_ = ioTempPath("locate");
        mkdir(root_.c_str(), 0755);
        // Parents stand before their children, because mkdir makes one level at a time. "/here"
        // stays empty and becomes the working directory, so no file is found there by chance.
        for (const char* sub :
             {"/prog", "/prog/tex", "/prog/tex/deep", "/r0", "/r1", "/r2", "/here"}) {
            mkdir((root_ + sub).c_str(), 0755);
        }
        ioWriteFile(root_ + "/r2/wood.bmp", "x");
        ioWriteFile(root_ + "/prog/tex/deep/stone.bmp", "x");
        svSet(30, atomIntern((root_ + "/prog").c_str()));
        ASSERT_EQ(chdir((root_ + "/here").c_str()), 0);
    }
    void TearDown() override {
        // Empties the recent list, whose entries would otherwise steer the searches of the next
        // test.
        for (int i = 0; i < 8; ++i) fsSetRecentDir(i, 0);
        ASSERT_EQ(chdir(cwd_), 0);
    }
    char cwd_[kFsPathMax];
    std::string root_;
};

TEST_F(FsLocate, RecentDirectoriesAreSearchedAndReordered) {
    AtomHandle r0 = atomIntern((root_ + "/r0").c_str());
    AtomHandle r1 = atomIntern((root_ + "/missing").c_str());
    AtomHandle r2 = atomIntern((root_ + "/r2").c_str());
    fsSetRecentDir(0, r0);
    fsSetRecentDir(1, r1);
    fsSetRecentDir(2, r2);
    // The folder in the name does not exist here; the file is found by its last part, wood.bmp.
    AtomHandle name = atomIntern("c:\\old\\wood.bmp");
    EXPECT_EQ(fsLocate(&name), 0);
    EXPECT_EQ(std::string(atomGetString(name)), root_ + "/r2/wood.bmp");
    // The folder with the hit trades places with the first entry: r0, missing, r2 becomes r2,
    // empty, r0.
    EXPECT_EQ(fsRecentDir(0), r2);
    EXPECT_EQ(fsRecentDir(2), r0);
    EXPECT_EQ(fsRecentDir(1), 0);  // a directory that no longer exists is dropped
}

TEST_F(FsLocate, TreeBelowTheProgramDirectoryAndNotFound) {
    char before[kFsPathMax];
    ASSERT_EQ(fsGetCurrentDir(before), 0);
    AtomHandle name = atomIntern("stone.bmp");
    EXPECT_EQ(fsLocate(&name), 0);
    EXPECT_EQ(std::string(atomGetString(name)), root_ + "/prog/tex/deep/stone.bmp");
    // A hit in the tree also enters its folder in the recent list, at the front.
    EXPECT_EQ(std::string(atomGetString(fsRecentDir(0))), root_ + "/prog/tex/deep");
    char after[kFsPathMax];
    ASSERT_EQ(fsGetCurrentDir(after), 0);
    // The search must leave the working directory as it was.
    EXPECT_STREQ(after, before);

    AtomHandle none = atomIntern("nowhere.bmp");
    EXPECT_EQ(fsLocate(&none), errFileNotFound);
    // A null atom counts as a file that was not found.
    AtomHandle zero = 0;
    EXPECT_EQ(fsLocate(&zero), errFileNotFound);
}

TEST(FsFiles, DeleteByExtensionAndExists) {
    std::string dir = ioTempPath("del");
    mkdir(dir.c_str(), 0755);
    ioWriteFile(dir + "/a.tmq", "1");
    ioWriteFile(dir + "/b.tmq", "1");
    ioWriteFile(dir + "/c.txt", "1");
    char cwd[kFsPathMax];
    ASSERT_EQ(fsGetCurrentDir(cwd), 0);
    EXPECT_EQ(fsDeleteByExtension(dir.c_str(), "tmq"), 0);
    EXPECT_EQ(fsExists((dir + "/a.tmq").c_str()), errFileNotFound);
    EXPECT_EQ(fsExists((dir + "/c.txt").c_str()), 0);
    // With no matching file left the call reports errDirNotFound, although the folder and c.txt
    // are still there.
    EXPECT_EQ(fsDeleteByExtension(dir.c_str(), "tmq"), errDirNotFound);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(fsExists(dir.c_str()), errFileNotFound);  // a directory is not a file
}
