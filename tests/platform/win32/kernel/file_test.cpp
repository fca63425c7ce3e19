// Files, directories, paths, time and version as the core calls them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <set>
#include <string>

#include "platform/win32/win32.h"
#include "tests/common/testtemp.h"

namespace {

// Gives each test a fresh directory of its own and removes it with all its contents afterwards, so
// tests can reuse names and leave files behind.
class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array rather than a literal, since the X's are replaced in place. dir_ is
        // therefore copied only after the call.
        char tmpl[] = "/tmp/vlx_file_test.XXXXXX";
        ASSERT_NE(testMkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Returns a temporary, so a pointer from c_str() lasts only to the end of the full expression.
    // That is why the calls below use it inline.
    std::string at(const char* name) const { return dir_ + "/" + name; }
    // Creates the file or empties an existing one, then writes the text. True only if every byte
    // was written and the handle closed.
    bool make(const char* name, const std::string& text) {
        HANDLE h = CreateFile(at(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        DWORD n = 0;
        bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) &&
                  n == text.size();
        // CloseHandle stands first so that it runs even when the write failed.
        return CloseHandle(h) && ok;
    }
    std::string slurp(const char* name) {
        HANDLE h = CreateFile(at(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
        // The marker tells a file that cannot be opened from an empty one, which gives "".
        if (h == INVALID_HANDLE_VALUE) return "<none>";
        std::string s(GetFileSize(h, nullptr), '\0');
        DWORD n = 0;
        EXPECT_TRUE(ReadFile(h, s.data(), static_cast<DWORD>(s.size()), &n, nullptr));
        EXPECT_TRUE(CloseHandle(h));
        // Cut to the bytes actually read, so a short read shows as a difference instead of as
        // trailing zeros.
        return s.substr(0, n);
    }
    std::string dir_;
};

TEST_F(Files, WriteReadSeekAndDispositions) {
    // The length is given because the text starts with a zero byte, which would otherwise end it
    // at once: 3 control bytes and 5 letters make 8.
    ASSERT_TRUE(make("a.bin", std::string("\0\1\2hello", 8)));
    EXPECT_EQ(slurp("a.bin"), std::string("\0\1\2hello", 8));
    HANDLE h = CreateFile(at("a.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Five back from the end of 8 bytes is offset 3, the h. The write then covers offsets 3 and 4
    // and leaves the position at 5, so the read needs its own seek back to 3.
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 3u);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "HE", 2, &n, nullptr));
    char buf[16];
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // end of file: TRUE with fewer bytes
    EXPECT_EQ(std::string(buf, n), "HEllo");
    // At the end of the file a read still succeeds, and only the count of 0 tells the caller.
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(CloseHandle(h));
    // h is known to be valid here, so the value passed is INVALID_HANDLE_VALUE, which CloseHandle
    // must refuse.
    EXPECT_FALSE(CloseHandle(h == INVALID_HANDLE_VALUE ? nullptr : INVALID_HANDLE_VALUE));

    // The order counts, as the cases share one directory. none.bin comes twice to show that a
    // failed open did not create it, and a.bin is still there from above.
    const struct {
        const char* name;
        DWORD disposition;
        DWORD error;  // 0: opens
    } kCases[] = {
        {"a.bin", CREATE_NEW, ERROR_FILE_EXISTS},
        {"none.bin", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"none.bin", TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND},
        {"b.bin", CREATE_NEW, 0},
        {"c.bin", OPEN_ALWAYS, 0},
        {"a.bin", OPEN_ALWAYS, ERROR_ALREADY_EXISTS},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.disposition));
        HANDLE f =
            CreateFile(at(c.name).c_str(), GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
        // Only these two codes mean failure. ERROR_ALREADY_EXISTS comes with a valid handle:
        // OPEN_ALWAYS reports that way that the file was there before.
        if (c.error == ERROR_FILE_EXISTS || c.error == ERROR_FILE_NOT_FOUND) {
            EXPECT_EQ(f, INVALID_HANDLE_VALUE);
        } else {
            ASSERT_NE(f, INVALID_HANDLE_VALUE);
            CloseHandle(f);
        }
        // Also holds for 0: b.bin follows a failed case, so a successful CreateFile has to clear
        // the old error itself, and CloseHandle must not disturb it.
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(slurp("a.bin"), std::string("\0\1\2HEllo", 8));  // OPEN_ALWAYS keeps the contents
}

TEST_F(Files, MoveCopyDeleteAndAttributes) {
    ASSERT_TRUE(make("one.txt", "1"));
    ASSERT_TRUE(make("two.txt", "2"));
    // Backslashes are separators too.
    std::string back = dir_ + "\\one.txt";
    EXPECT_FALSE(MoveFile(back.c_str(), at("two.txt").c_str()));  // the target exists
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFile(back.c_str(), at("three.txt").c_str()));
    EXPECT_EQ(GetFileAttributes(at("one.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    // TRUE means fail if the target exists; the next call passes FALSE and overwrites.
    EXPECT_FALSE(CopyFile(at("three.txt").c_str(), at("two.txt").c_str(), TRUE));
    EXPECT_TRUE(CopyFile(at("three.txt").c_str(), at("two.txt").c_str(), FALSE));
    EXPECT_EQ(slurp("two.txt"), "1");
    EXPECT_FALSE(CopyFile(at("none.txt").c_str(), at("two.txt").c_str(), FALSE));
    EXPECT_EQ(slurp("two.txt"), "1");  // a failed copy leaves the target
    // A link planted at the name an earlier copy used is not written through.
    ASSERT_TRUE(make("victim.txt", "keep"));
    ASSERT_EQ(symlink(at("victim.txt").c_str(), at("two.txt.vlxcopy").c_str()), 0);
    ASSERT_TRUE(make("four.txt", "4"));
    EXPECT_TRUE(CopyFile(at("four.txt").c_str(), at("two.txt").c_str(), FALSE));
    EXPECT_EQ(slurp("two.txt"), "4");
    EXPECT_EQ(slurp("victim.txt"), "keep");
    // Removes the link itself, not the file it points to.
    unlink(at("two.txt.vlxcopy").c_str());

    ASSERT_TRUE(CreateDirectory(at("sub").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectory(at("sub").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileAttributes(at("sub").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributes(at("two.txt").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    // Directories are refused here and need RemoveDirectory.
    EXPECT_FALSE(DeleteFile(at("sub").c_str()));
    EXPECT_TRUE(RemoveDirectory(at("sub").c_str()));
    EXPECT_TRUE(DeleteFile(at("two.txt").c_str()));
    EXPECT_FALSE(DeleteFile(at("two.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, FindMatchesPatternsWithoutRegardToCase) {
    // Each file contains its own name, so c.tab is 5 bytes long, which the size check below relies
    // on.
    for (const char* n : {"a.txr", "B.TXR", "c.tab", "noext"}) ASSERT_TRUE(make(n, n));
    // Results are compared as sets because the order of a search is not fixed. The pattern *.*
    // also takes noext, which has no dot, and the entries . and .. as well.
    const struct {
        const char* pattern;
        std::set<std::string> want;
    } kCases[] = {
        {"*.txr", {"a.txr", "B.TXR"}},
        {"*.TAB", {"c.tab"}},
        {"?.txr", {"a.txr", "B.TXR"}},
        {"*.*", {".", "..", "a.txr", "B.TXR", "c.tab", "noext"}},
        {"*.jpg", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pattern);
        WIN32_FIND_DATA fd;
        std::string pattern = dir_ + "/" + c.pattern;
        HANDLE h = FindFirstFile(pattern.c_str(), &fd);
        std::set<std::string> got;
        if (h != INVALID_HANDLE_VALUE) {
            // FindFirstFile has already filled in the first match, so it is used before asking for
            // the next.
            do {
                got.insert(fd.cFileName);
                if (std::string(fd.cFileName) == "c.tab") {
                    EXPECT_EQ(fd.nFileSizeLow, 5u);
                }
            } while (FindNextFile(h, &fd));
            // Read before FindClose, which could change the last error. This code tells a finished
            // search from one that broke off.
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
            EXPECT_TRUE(FindClose(h));
        } else {
            // A search without matches yields no handle at all, so there is nothing to close.
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        }
        EXPECT_EQ(got, c.want);
    }
    WIN32_FIND_DATA fd;
    EXPECT_EQ(FindFirstFile((dir_ + "/nodir/*.*").c_str(), &fd), INVALID_HANDLE_VALUE);
    // A missing directory is reported differently from a directory in which nothing matches.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Files, TemporaryAndCurrentFolders) {
    char buf[MAX_PATH];
    DWORD n = GetTempPath(sizeof buf, buf);
    ASSERT_GT(n, 0u);
    // The returned length leaves out the terminating zero, so n - 1 is the last character.
    EXPECT_EQ(buf[n - 1], '/');
    // The size needed does count the terminating zero: for "/tmp/" the first call returns 5 and
    // this one 6.
    EXPECT_EQ(GetTempPath(1, buf), n + 1);  // too short: the size needed

    char name[MAX_PATH];
    UINT u = GetTempFileName(dir_.c_str(), "bool", 0, name);
    ASSERT_NE(u, 0u);
    EXPECT_NE(GetFileAttributes(name), INVALID_FILE_ATTRIBUTES);  // created empty
    // Only the first three characters of the prefix are used, so "bool" becomes "boo". rfind with
    // position 0 is a test for a prefix.
    EXPECT_EQ(std::string(name).rfind(dir_ + "/boo", 0), 0u);
    char again[MAX_PATH];
    ASSERT_NE(GetTempFileName(dir_.c_str(), "bool", 0, again), 0u);
    EXPECT_STRNE(again, name);  // the first is taken now

    char old[MAX_PATH];
    // The current directory belongs to the whole process, so it is saved here and restored at the
    // end, before TearDown removes the directory.
    ASSERT_GT(GetCurrentDirectory(sizeof old, old), 0u);
    ASSERT_TRUE(SetCurrentDirectory(dir_.c_str()));
    char cwd[MAX_PATH];
    GetCurrentDirectory(sizeof cwd, cwd);
    char real[PATH_MAX];
    // The links are resolved first, since the system reports the real path and the temporary
    // directory may lie behind a link.
    ASSERT_NE(realpath(dir_.c_str(), real), nullptr);
    EXPECT_STREQ(cwd, real);
    EXPECT_FALSE(SetCurrentDirectory((dir_ + "/none").c_str()));
    ASSERT_TRUE(SetCurrentDirectory(old));
}

TEST(Kernel, TicksAdvanceWithSleep) {
    DWORD t0 = GetTickCount();
    Sleep(30);
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ticks.
    DWORD dt = GetTickCount() - t0;
    EXPECT_GE(dt, 30u);
    // Wide enough for a busy machine, yet it would catch a counter in a finer unit such as
    // microseconds.
    EXPECT_LT(dt, 5000u);
}

TEST(Kernel, VersionHasANonZeroPlatform) {
    OSVERSIONINFO v{};
    // The caller states the structure's size before the call. The value 100 below is not that size
    // and must be refused.
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionEx(&v));
    EXPECT_NE(v.dwPlatformId, 0u);
    // The low byte of GetVersion is the major version, so both calls must tell the same story.
    EXPECT_EQ(v.dwMajorVersion, GetVersion() & 0xFF);
    v.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionEx(&v));
}

}  // namespace
