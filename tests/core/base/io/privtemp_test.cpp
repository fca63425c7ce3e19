// The private temporary folder: made once under the directory of state 28
// with mode 0700, a fresh one when state 28 moves or the folder stops being
// ours, emptied and removed on request, and left alone by a forked child's
// exit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "core/base/atom.h"
#include "core/base/io/privtemp.h"
#include "core/base/statevars.h"
#include "tests/core/base/io/iotest.h"

namespace {

// Each test runs with a live atom table and an empty base directory named by state 28. A test that
// makes a folder anywhere else has to clear it up itself, because TearDown looks at this base
// alone.
struct PrivTemp : ::testing::Test {
    std::string base;
    void SetUp() override {
        ASSERT_EQ(atomTableInit(), 0);
        base = ioTempPath("privbase");
        ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
        (void)svSet(28, atomIntern(base.c_str()));
    }
    void TearDown() override {
        // The folder has to go before the rmdir below, which refuses a directory that still has
        // entries. The state is cleared before the atom table is freed, so it does not keep a
        // handle into a table that is gone.
        privtempRemove();
        (void)svSet(28, 0);
        atomTableFree();
        EXPECT_EQ(rmdir(base.c_str()), 0) << "nothing is left under the base";
    }
};

// lstat does not follow links, so a symbolic link to a directory counts as no directory. The mode
// is cut to the permission bits and written only when the answer is true.
bool isDir(const std::string& p, mode_t* mode = nullptr) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (mode) *mode = st.st_mode & 07777;
    return true;
}

TEST_F(PrivTemp, MadeOncePrivatelyUnderTheTemporaryDirectory) {
    const char* dir = privtempDir();
    ASSERT_NE(dir, nullptr);
    const std::string first = dir;
    // rfind with start position 0 can match only at the front, so this is a prefix test.
    EXPECT_EQ(first.rfind(base + "/voxlane-", 0), 0u) << first;
    EXPECT_EQ(first.back(), '/');
    mode_t mode = 0;
    ASSERT_TRUE(isDir(first, &mode));
    EXPECT_EQ(mode, 0700u);
    EXPECT_EQ(std::string(privtempDir()), first) << "the same folder for the whole run";

    char path[300];
    ASSERT_EQ(privtempPath("vxfrend.tmp", path, sizeof path), 0);
    EXPECT_EQ(std::string(path), first + "vxfrend.tmp");
    char small[8];
    // Eight bytes cannot hold the folder and the 11 letters of the name, so the call answers with
    // an error code instead of a shortened path.
    EXPECT_EQ(privtempPath("vxfrend.tmp", small, sizeof small), -163);

    // What the folder holds goes with it, subfolders included.
    ASSERT_TRUE(ioWriteFile(first + "brentemp.tga", "x"));
    ASSERT_EQ(mkdir((first + "tiles").c_str(), 0700), 0);
    ASSERT_TRUE(ioWriteFile(first + "tiles/a.pxt", "y"));
    // The link points at the folder's own parent. A removal that followed it would empty the base
    // directory.
    ASSERT_EQ(symlink(base.c_str(), (first + "link").c_str()), 0);
    privtempRemove();
    EXPECT_FALSE(isDir(first));
    EXPECT_TRUE(isDir(base)) << "a link in the folder is removed, not followed";
}

TEST_F(PrivTemp, MadeAgainWhenTheDirectoryMovesOrTheFolderIsNotOurs) {
    const std::string first = privtempDir();
    // Mode 0755 lets other users in. The next privtempDir call has to notice this by looking at
    // the folder again, not by trusting the path it remembers.
    ASSERT_EQ(chmod(first.c_str(), 0755), 0);
    const std::string second = privtempDir();
    EXPECT_NE(second, first) << "a folder others may enter is given up";
    EXPECT_FALSE(isDir(first));

    const std::string other = ioTempPath("privother");
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    (void)svSet(28, atomIntern(other.c_str()));
    const std::string third = privtempDir();
    EXPECT_EQ(third.rfind(other + "/voxlane-", 0), 0u) << third;
    EXPECT_FALSE(isDir(second)) << "the folder under the old directory is removed";
    // The third folder lies under the other directory, so it must be gone before that directory
    // can be removed here.
    privtempRemove();
    EXPECT_EQ(rmdir(other.c_str()), 0);
}

TEST_F(PrivTemp, AForkedChildLeavesTheFolderAlone) {
    const std::string dir = privtempDir();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) std::exit(0);  // runs the exit handlers
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The wait above has ended, so the child's exit handlers have already run and any removal by
    // them would show here.
    EXPECT_TRUE(isDir(dir));
}

}  // namespace
