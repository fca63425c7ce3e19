// The resource compiler refuses scripts that would give a wrong module:
// a duplicate id or name, a bad escape, a broken image; it accepts the
// dialect the launcher's script is written in.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include "tests/common/testtemp.h"

namespace {

// Each test gets a fresh folder holding one good and one broken image; compile() writes its script
// there too. The scripts name images without a path, so the accepted cases need the compiler to
// look beside the script.
class ResourceCompiler : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vlx_rc_test.XXXXXX";
        ASSERT_NE(testMkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // A valid 2 x 1 24-bit bitmap file: rows padded to 8 bytes.
        std::string bmp = "BM";
        // Appends the low n bytes of v, lowest first as BMP fields are stored: put(62, 4) adds 3E
        // 00 00 00.
        auto put = [&bmp](uint32_t v, int n) {
            for (int i = 0; i < n; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        // File size 62, a reserved zero, then the pixel offset 54, which is 14 + 40.
        put(14 + 40 + 8, 4), put(0, 4), put(54, 4);
        // Two pixels of 3 bytes make 6, padded to a multiple of 4, hence the image size 8.
        put(40, 4), put(2, 4), put(1, 4), put(1, 2), put(24, 2), put(0, 4), put(8, 4);
        put(0, 4), put(0, 4), put(0, 4), put(0, 4);
        bmp += std::string(8, '\x40');
        write("ok.bmp", bmp);
        // Keeps the BM signature, so checking the first two bytes alone would not refuse it.
        write("bad.bmp", "BMnot really a bitmap");
    }
    void TearDown() override {
        // GoogleTest runs this even when SetUp failed; dir_ is then empty and nothing is removed.
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the compiler starts.
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    // Exit code of the compiler on a script.
    int compile(const std::string& script) {
        write("t.rc", script);
        std::string cmd = std::string("'") + VLX_RC_TOOL + "' '" + dir_ + "/t.rc' '" + dir_ +
                          "/t.cpp' 2>/dev/null";
        int st = std::system(cmd.c_str());
        // system() returns a wait status, not the exit code: on Linux an exit with 1 arrives as
        // 256. The -1 matches no expected code, so an abnormal end fails the test.
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    std::string dir_;
};

TEST_F(ResourceCompiler, RefusesFaultyScripts) {
    // The accepted script comes first and shows that the later refusals are not caused by the
    // setup.
    const struct {
        const char* what;
        const char* script;
        int rc;
    } kCases[] = {
        {"strings, a dialog and a bitmap",
         "STRINGTABLE\nBEGIN\n 1, \"a\\nb \\\\ \"\"q\"\"\"\n 17 \"x\"\nEND\n"
         "/* block */ D1 DIALOG 1, 2, 3, 4\nCAPTION \"c\"\nFONT 8, \"f\"\nBEGIN\n"
         " LTEXT \"t\", -1, 1, 2, 3, 4\n EDITTEXT 5, 1, 2, 3, 4, ES_MULTILINE | WS_VSCROLL\n"
         " CONTROL \"\", 6, \"Cls\", WS_CHILD, 1, 2, 3, 4\nEND\n1DB BITMAP \"ok.bmp\" // tail\n",
         0},
        {"duplicate string id", "STRINGTABLE\nBEGIN\n 1, \"a\"\n 1, \"b\"\nEND\n", 1},
        {"names equal but for case", "abc BITMAP \"ok.bmp\"\nABC BITMAP \"ok.bmp\"\n", 1},
        {"unknown escape", "STRINGTABLE\nBEGIN\n 1, \"a\\q\"\nEND\n", 1},
        {"unterminated string", "STRINGTABLE\nBEGIN\n 1, \"a\nEND\n", 1},
        {"missing image", "X BITMAP \"none.bmp\"\n", 1},
        {"broken image", "X BITMAP \"bad.bmp\"\n", 1},
        {"unknown style", "D DIALOG 1, 2, 3, 4\nBEGIN\n EDITTEXT 5, 1, 2, 3, 4, ES_NOSUCH\nEND\n",
         1},
        {"unknown control", "D DIALOG 1, 2, 3, 4\nBEGIN\n SLIDER 5, 1, 2, 3, 4\nEND\n", 1},
        {"control id out of range",
         "D DIALOG 1, 2, 3, 4\nBEGIN\n EDITTEXT 70000, 1, 2, 3, 4\nEND\n", 1},
        {"missing END", "STRINGTABLE\nBEGIN\n 1, \"a\"\n", 1},
        {"unknown kind", "X MENU \"m\"\n", 1},
        {"unterminated comment", "X BITMAP \"ok.bmp\"\n/* to the end", 1},
        {"duplicate bitmap id", "7001 BITMAP \"ok.bmp\"\n7001 BITMAP \"ok.bmp\"\n", 1},
        {"bitmap id out of range", "70000 BITMAP \"ok.bmp\"\n", 1},
    };
    for (const auto& c : kCases) {
        // Names the case in a failure message; EXPECT_EQ lets the remaining cases run.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(compile(c.script), c.rc);
    }
}

TEST_F(ResourceCompiler, WritesTheDirectoryWithUpperCaseNames) {
    // Must stop the test on failure, since the checks below read the t.cpp this run writes.
    ASSERT_EQ(compile("mixedCase BITMAP \"ok.bmp\"\n"), 0);
    std::ifstream f(dir_ + "/t.cpp");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The quotes are part of the search, so a longer name containing MIXEDCASE does not match.
    EXPECT_NE(text.find("\"MIXEDCASE\""), std::string::npos);
    EXPECT_NE(text.find("vlxResourceDirectory"), std::string::npos);
}

// A bitmap named by a number is found by that id (a module names its
// button picture so); a name that only holds digits stays a name.
TEST_F(ResourceCompiler, NumberedBitmapsTakeTheirId) {
    ASSERT_EQ(compile("7001 BITMAP \"ok.bmp\"\nB7001 BITMAP \"ok.bmp\"\n"), 0);
    std::ifstream f(dir_ + "/t.cpp");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Matches the generated text exactly, spaces included: an id goes with a null name, a name
    // with id 0.
    EXPECT_NE(text.find("{2, 7001, nullptr,"), std::string::npos);
    EXPECT_NE(text.find("{2, 0, \"B7001\","), std::string::npos);
}

}  // namespace
