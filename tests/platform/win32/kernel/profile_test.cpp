// Profile files read and written as Win32 does: defaults for what is
// missing, sections and keys without regard to case, files created on the
// first write in the user's configuration folder, values with blanks and
// quotes, and files written by Windows tools (CRLF, comments) kept intact.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32/win32.h"
#include "tests/common/testtemp.h"

namespace {

// Gives each test a fresh configuration root through XDG_CONFIG_HOME, so profiles named without a
// folder land in folder_ and the user's own files stay untouched.
class Profiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because the X's are replaced in place; root_ may be copied from it
        // only after the call.
        char tmpl[] = "/tmp/vlx_profile_test.XXXXXX";
        ASSERT_NE(testMkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // Must be set before the first profile call of a test. The folder below it is deliberately
        // not made here, since the first test needs it to be missing.
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        folder_ = root_ + "/voxlane/";
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + root_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        unsetenv("XDG_CONFIG_HOME");
    }
    // Returns the raw bytes, so line ends can be compared exactly. A file that does not exist
    // reads as an empty string.
    std::string read(const std::string& name) {
        std::ifstream f(folder_ + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    // The result of mkdir is ignored because the folder may exist from an earlier put. Opening the
    // stream replaces old contents, and the temporary stream is closed at the end of the
    // statement, so the text is on disk before the next call.
    void put(const std::string& name, const std::string& text) {
        mkdir(folder_.c_str(), 0700);
        std::ofstream(folder_ + name, std::ios::binary) << text;
    }
    std::string get(const char* section, const char* key, const char* def = "dflt",
                    const char* file = "BRENMOOR.INI", DWORD size = 256) {
        // Filled with a byte that no expected value contains, so a character that is counted in
        // the result but was not written shows up in the comparison.
        std::string buf(size, '\x7f');
        DWORD n = GetPrivateProfileString(section, key, def, buf.data(), size, file);
        return buf.substr(0, n);
    }
    std::string root_, folder_;
};

TEST_F(Profiles, FirstWriteCreatesFolderAndFile) {
    EXPECT_EQ(get("Brenmoor", "mode"), "dflt");  // no folder, no file yet
    ASSERT_TRUE(WritePrivateProfileString("Brenmoor", "mode", "2", "BRENMOOR.INI"));
    EXPECT_EQ(read("BRENMOOR.INI"), "[Brenmoor]\nmode=2\n");
    // The default of 1 differs from the stored 2, so a read that fell back to the default would be
    // noticed.
    EXPECT_EQ(GetPrivateProfileInt("Brenmoor", "mode", 1, "BRENMOOR.INI"), 2u);
}

TEST_F(Profiles, ReadsAsWin32Does) {
    // As a Windows editor leaves it: CRLF, comments, blanks, quotes.
    put("BRENMOOR.INI",
        "; display settings\r\n"
        "[Brenmoor]\r\n"
        "mode = 3 \r\n"
        "setpixel=1\r\n"
        "state=-1\r\n"
        "path=C:\\Program Files\\Voxlane\\x y\r\n"
        "quoted=\"  kept blanks  \"\r\n"
        "single='one'\r\n"
        "half=\"open\r\n"
        "number=12abc\r\n"
        "empty=\r\n"
        ";mode=9\r\n"
        "\r\n"
        "[ Browsers ]\r\n"
        "html_browser=firefox %s\r\n");
    // Besides case, the table pins down trimming. Blanks around "=" and inside "[ Browsers ]" are
    // dropped, while a matching pair of quotes is removed and protects the blanks within it. A
    // lone opening quote stays part of the value. The commented ";mode=9" must not replace the 3.
    const struct {
        const char *section, *key, *want;
    } kCases[] = {
        {"Brenmoor", "mode", "3"},
        {"BRENMOOR", "MODE", "3"},
        {"brenmoor", "SetPixel", "1"},
        {"Brenmoor", "path", "C:\\Program Files\\Voxlane\\x y"},
        {"Brenmoor", "quoted", "  kept blanks  "},
        {"Brenmoor", "single", "one"},
        {"Brenmoor", "half", "\"open"},
        {"Brenmoor", "empty", ""},
        {"Brenmoor", "missing", "dflt"},
        {"Browsers", "html_browser", "firefox %s"},
        {"browsers", "HTML_BROWSER", "firefox %s"},
        {"Nosection", "mode", "dflt"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.section) + "." + c.key);
        EXPECT_EQ(get(c.section, c.key), c.want);
    }
    // The default serves a missing key alone. A key that is present is parsed from its leading
    // digits: "12abc" gives 12, while a path, an empty value and "-1" all give 0 although the
    // default is 5.
    const struct {
        const char* key;
        INT def;
        UINT want;
    } kInts[] = {{"mode", 1, 3}, {"setpixel", 0, 1}, {"missing", 5, 5}, {"number", 5, 12},
                 {"path", 5, 0}, {"empty", 5, 0},    {"state", 5, 0}};
    for (const auto& c : kInts) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(GetPrivateProfileInt("Brenmoor", c.key, c.def, "BRENMOOR.INI"), c.want);
    }
    // A negative default comes back converted to unsigned, 4294967295 for a 32-bit UINT, unlike a
    // stored "-1", which reads as 0.
    EXPECT_EQ(GetPrivateProfileInt("Brenmoor", "missing", -1, "BRENMOOR.INI"),
              static_cast<UINT>(-1));
    // The default loses its trailing blanks; a null default is "".
    EXPECT_EQ(get("Brenmoor", "missing", "def  "), "def");
    EXPECT_EQ(get("Brenmoor", "missing", nullptr), "");
    // The file's name is matched without regard to case.
    EXPECT_EQ(get("Brenmoor", "mode", "dflt", "brenmoor.ini"), "3");
}

TEST_F(Profiles, WritesKeepOtherLinesAndValuesWithBlanks) {
    // The text goes in with CRLF and is expected back with plain LF, so a write rewrites the line
    // ends of the whole file while keeping comments and blank lines.
    put("BRENMOOR.INI", "; keep me\r\n[Brenmoor]\r\nmode=1\r\n\r\n[Other]\r\nx=1\r\n");
    // Section and key are found without regard to case, and the spelling already in the file
    // stays: the result has "mode=4" under "[Brenmoor]".
    ASSERT_TRUE(WritePrivateProfileString("brenmoor", "MODE", "4", "BRENMOOR.INI"));
    // A new key goes after the section's last key and before the blank line that separates it from
    // "[Other]".
    ASSERT_TRUE(
        WritePrivateProfileString("Brenmoor", "title", "a value with blanks", "BRENMOOR.INI"));
    // A section that is not there yet is added at the end of the file, with a blank line before
    // it.
    ASSERT_TRUE(WritePrivateProfileString("New", "k", "v", "BRENMOOR.INI"));
    EXPECT_EQ(
        read("BRENMOOR.INI"),
        "; keep me\n[Brenmoor]\nmode=4\ntitle=a value with blanks\n\n[Other]\nx=1\n\n[New]\nk=v\n");
    EXPECT_EQ(get("Brenmoor", "title"), "a value with blanks");
    // A null value deletes the key, a null key the section.
    ASSERT_TRUE(WritePrivateProfileString("Brenmoor", "mode", nullptr, "BRENMOOR.INI"));
    // The blank line that followed the section goes with it, so a single one remains between
    // "title" and "[New]".
    ASSERT_TRUE(WritePrivateProfileString("Other", nullptr, nullptr, "BRENMOOR.INI"));
    EXPECT_EQ(get("Brenmoor", "mode"), "dflt");
    EXPECT_EQ(get("Other", "x"), "dflt");
    EXPECT_EQ(read("BRENMOOR.INI"),
              "; keep me\n[Brenmoor]\ntitle=a value with blanks\n\n[New]\nk=v\n");
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "v", "BRENMOOR.INI"));
}

TEST_F(Profiles, ListsAndShortBuffers) {
    put("T.INI", "[A]\nk1=v\nK2=w\nk3=x\n[B]\n[C]\n");
    // One byte has room for the terminator alone, so the result is empty although the key has a
    // value.
    EXPECT_EQ(get("A", "k1", "", "T.INI", 1), "");
    // A cut value keeps size - 1 characters.
    EXPECT_EQ(get("Missing", "k", "abcdefgh", "T.INI", 5), "abcd");
    // A list ends in two nulls, also when cut; a cut list gives size - 2.
    using namespace std::string_literals;
    // The s suffix keeps the nulls inside the literals, which a plain C string would end at. rc
    // leaves out the final null: "A", "B" and "C" with their own nulls make 6. With size 6 the
    // keys are cut to "k1", a null and "K", which is 4 characters, and two nulls fill the rest.
    // Size 7 fits both names whole and gives 5.
    const struct {
        const char* what;
        const char* section;
        DWORD size;
        std::string want;
        DWORD rc;
    } kLists[] = {
        {"all sections", nullptr, 256, "A\0B\0C\0\0"s, 6},
        {"all keys", "a", 256, "k1\0K2\0k3\0\0"s, 9},
        {"keys cut in a name", "A", 6, "k1\0K\0\0"s, 4},
        {"keys filling size - 1", "A", 7, "k1\0K2\0\0"s, 5},
        {"sections filling size - 1", nullptr, 5, "A\0B\0\0"s, 3},
        {"room for the nulls only", nullptr, 2, "\0\0"s, 0},
    };
    for (const auto& c : kLists) {
        SCOPED_TRACE(c.what);
        // The filler is not zero, so the closing nulls are found only if the call wrote them.
        std::string buf(c.size, '\x7f');
        EXPECT_EQ(GetPrivateProfileString(c.section, nullptr, "", buf.data(), c.size, "T.INI"),
                  c.rc);
        // Compares the expected bytes alone; what lies behind the list in a larger buffer is left
        // open.
        EXPECT_EQ(buf.substr(0, c.want.size()), c.want);
    }
}

TEST_F(Profiles, WriteNeverGoesThroughItsTemporaryName) {
    // A link planted at a name a write once used is not followed, a file
    // left by a save that was killed is not taken, and the write leaves no
    // file of its own beside the profile.
    const struct {
        const char* what;
        const char* link;  // null: a plain stale file
    } kCases[] = {
        {"link to a file", "victim"}, {"link to no file", "nothing"}, {"stale file", nullptr}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        put("T.INI", "[A]\nk=1\n");
        put("victim", "keep me\n");
        std::string tmp = folder_ + "T.INI.new";
        // symlink() fails when the name is taken, so the name has to be free before the next case
        // is set up.
        unlink(tmp.c_str());
        if (c.link)
            ASSERT_EQ(symlink((folder_ + c.link).c_str(), tmp.c_str()), 0);
        else
            put("T.INI.new", "[half a save");
        // Has to succeed although the ".new" name is already occupied in all three cases.
        ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", "T.INI"));
        EXPECT_EQ(read("T.INI"), "[A]\nk=2\n");
        // A write that opened the planted link would have replaced this text.
        EXPECT_EQ(read("victim"), "keep me\n");
        struct stat st {};
        // lstat looks at the entry itself. Renaming the planted link over the profile would leave
        // a link here, which stat would follow and not show.
        ASSERT_EQ(lstat((folder_ + "T.INI").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // Creating a file through a link that points nowhere would have made this one.
        EXPECT_NE(lstat((folder_ + "nothing").c_str(), &st), 0);
        // Takes away what the test itself planted, so the count that follows sees only files the
        // write left behind.
        unlink(tmp.c_str());
        int left = 0;
        if (DIR* d = opendir(folder_.c_str())) {
            while (dirent* e = readdir(d))
                left += std::string(e->d_name).find(".new") != std::string::npos;
            closedir(d);
        }
        EXPECT_EQ(left, 0);
    }
}

TEST_F(Profiles, WinIniHoldsTheProfileCalls) {
    // Carries no file name; the entry lands in WIN.INI in the same folder as the other profiles.
    ASSERT_TRUE(WriteProfileString("Extensions", "vxn", "/opt/voxlane/modeler ^.vxn"));
    EXPECT_EQ(read("WIN.INI"), "[Extensions]\nvxn=/opt/voxlane/modeler ^.vxn\n");
    char buf[64];
    // The count is that of the 26 characters of the value, without its terminator.
    EXPECT_EQ(GetProfileString("extensions", "VXN", "", buf, sizeof buf), 26u);
    EXPECT_STREQ(buf, "/opt/voxlane/modeler ^.vxn");
    EXPECT_EQ(GetProfileInt("Extensions", "none", 9), 9u);
}

TEST_F(Profiles, PathsWithFoldersAreUsedAsTheyStand) {
    // Lies in the root, next to folder_ and not in it, so the last check can tell whether the name
    // was redirected.
    std::string file = root_ + "/elsewhere.ini";
    ASSERT_TRUE(WritePrivateProfileString("3DR", "Gamma", "1.0", file.c_str()));
    EXPECT_EQ(get("3DR", "Gamma", "", file.c_str()), "1.0");
    struct stat st {};
    EXPECT_NE(stat((folder_ + "elsewhere.ini").c_str(), &st), 0);
}

}  // namespace
