/*
 * Saves the state variables to a text config file and loads them back, checking the file's text as
 * well as the values. State variables, addressed by number, are global, and string values are held
 * in them as atoms, so the fixture sets up the atom table and resets the state before each test.
 * XDG_CONFIG_HOME and state variable 30 point the user's folder and the program directory at
 * temporary ones. Loading looks in the user's folder first and then in the program directory,
 * while saving writes to the user's folder.
 */
#include "core/base/io/config.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/statevars.h"
#include "tests/core/base/io/iotest.h"

namespace {
std::string userDir() {
    // Made on the first call and then shared by the tests of this process.
    static std::string d = [] {
        std::string p = ioTempPath("user");
        mkdir(p.c_str(), 0755);
        return p;
    }();
    return d;
}

std::string programDir() {
    static std::string d = [] {
        std::string p = ioTempPath("prog");
        mkdir(p.c_str(), 0755);
        return p;
    }();
    return d;
}

class Config : public ::testing::Test {
  protected:
    void SetUp() override {
        // The atom table comes first, because atomIntern below needs it. Variable 30 is set after
        // the reset, which would otherwise clear the program directory again.
        ASSERT_EQ(atomTableInit(), 0);
        svResetAll();
        svSet(30, atomIntern(programDir().c_str()));
        setenv("XDG_CONFIG_HOME", userDir().c_str(), 1);
        cfg_ = userDir() + "/voxlane/voxlane.cfg";
        shipped_ = programDir() + "/voxlane.cfg";
        // The files of an earlier test would change which copy is loaded, so each test starts with
        // neither.
        std::remove(cfg_.c_str());
        std::remove(shipped_.c_str());
    }
    std::string cfg_;
    std::string shipped_;
};

// The cfig size stays 0 whatever the body holds; the cases below still load, so the body is read
// by its words and its numstates count.
std::string cfigFile(const std::string& body) {
    std::string h = std::string("Brenmoor V00.01ALH") + std::string(13, ' ') + "\n";
    return h + "cfig V0.11 Id 0 Parent 0 Size " + "00000000" + body + "\n" +
           "cpos V0.05 Id 0 Parent 0 Size 00000010\nnumwins 0\nEND  V1.00 Id 0 Parent 0 Size       "
           " 0";
}
}  // namespace

TEST_F(Config, WritesEveryKeyAndReadsThemBackOverDefaults) {
    // Bit 0x100 makes configSave write the values; without it the file says only "nosavestate".
    // 0x0108 is written as four hex digits and comes back as 264.
    svSet(0, 0x0108);
    // Stored as the unsigned 65533 but written as -3, so the key has to be treated as signed in
    // both directions.
    svSet(305, static_cast<uint16_t>(-3));
    svSet(509, atomIntern("C:\\scenes\\100% done.scn"));  // a percent sign stays as it is
    svSet(510, 0);                                        // empty atom
    ASSERT_EQ(configSave(), 0);
    std::string text = ioReadFile(cfg_);
    EXPECT_NE(text.find("\nsavestate\nnumstates 149\nSettings 0108\nStrips 0000"),
              std::string::npos);
    EXPECT_NE(text.find("\nBCubeThreshold -3\n"), std::string::npos);
    EXPECT_NE(text.find("\nStartupFile C:\\scenes\\100% done.scn\n"), std::string::npos);
    EXPECT_NE(text.find("\nProxyServer (None)\n"), std::string::npos);
    EXPECT_NE(text.find("\nPreviewViewName (None)\n"), std::string::npos);
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 1u + 2 + 149 + 1 + 2);  // header, savestate+numstates, keys, cfig end, cpos

    svResetAll();
    svSet(30, atomIntern(programDir().c_str()));
    // A value other than the empty atom, so that reading "(None)" has to overwrite it with 0.
    svSet(510, atomIntern("proxy"));
    ASSERT_EQ(configLoad(), 0);
    EXPECT_EQ(svGet(0), 264);
    EXPECT_EQ(static_cast<int16_t>(svGet(305)), -3);
    EXPECT_STREQ(atomGetString(svGet(509)), "C:\\scenes\\100% done.scn");
    EXPECT_EQ(svGet(510), 0);
}

TEST_F(Config, NoSaveStateAndPartialFiles) {
    ASSERT_EQ(configSave(), 0);  // Settings bit 0x100 clear
    EXPECT_NE(ioReadFile(cfg_).find("\nnosavestate\n"), std::string::npos);
    // Bit 0x100 is set in memory while the file says "nosavestate". Loading clears just that bit:
    // 0x0101 becomes 0x0001.
    svSet(0, 0x0101);
    svSet(91, 5);
    ASSERT_EQ(configLoad(), 0);
    EXPECT_EQ(svGet(0), 0x0001);  // the setting is turned off, nothing else read
    EXPECT_EQ(svGet(91), 5);

    const struct {
        const char* what;
        std::string body;
        int32_t rc;
        // Expected values of PSphereLongDiv, PCubeResolution and PEdit. PEdit is read as hex, so
        // 00ff gives 255. In the "case counts" row the lower-case key is not recognized, and
        // neither line changes a value, yet the load returns 0.
        uint16_t v104, v91, v97;
    } kCases[] = {
        {"three keys", "\nsavestate\nnumstates 3\nPSphereLongDiv 24\nPCubeResolution 3\nPEdit 00ff",
         0, 24, 3, 255},
        {"case counts", "\nsavestate\nnumstates 2\npspherelongdiv 24\nPCubeResolution 3", 0, 16, 1,
         0},
        {"damaged line",
         "\nsavestate\nnumstates 3\nPSphereLongDiv 24\nPCubeResolution x\nPEdit 00ff", errBadFormat,
         16, 1, 0},
        {"value missing", "\nsavestate\nnumstates 2\nPSphereLongDiv 24\nPCubeResolution",
         errBadFormat, 16, 1, 0},
        {"bad word", "\nsomething", errBadInput, 16, 1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // The starting values 16, 1 and 0 differ from those in the files, so a value applied by
        // mistake shows.
        svSet(104, 16);
        svSet(91, 1);
        svSet(97, 0);
        ioWriteFile(cfg_, cfigFile(c.body));
        // A damaged file changes nothing: its values are applied only
        // when every line parsed.
        EXPECT_EQ(configLoad(), c.rc);
        EXPECT_EQ(svGet(104), c.v104);
        EXPECT_EQ(svGet(91), c.v91);
        EXPECT_EQ(svGet(97), c.v97);
    }

    // "Do Not Use Saved State": defaults stay.
    svSet(46, 1);
    svSet(104, 16);
    ioWriteFile(cfg_, cfigFile("\nsavestate\nnumstates 1\nPSphereLongDiv 24"));
    EXPECT_EQ(configLoad(), 0);
    EXPECT_EQ(svGet(104), 16);
    svSet(46, 0);

    std::remove(cfg_.c_str());
    // The shipped copy is missing too, as SetUp removed it, so there is nothing to fall back on.
    EXPECT_EQ(configLoad(), errFileNotFound);
}

// The user's copy wins; the program directory's copy is read while the user
// has none; writing always goes to the user's folder.
TEST_F(Config, UserFolderFirstThenTheShippedCopy) {
    svSet(104, 16);
    ioWriteFile(shipped_, cfigFile("\nsavestate\nnumstates 1\nPSphereLongDiv 20"));
    ASSERT_EQ(configLoad(), 0);
    EXPECT_EQ(svGet(104), 20);
    ioWriteFile(cfg_, cfigFile("\nsavestate\nnumstates 1\nPSphereLongDiv 30"));
    ASSERT_EQ(configLoad(), 0);
    EXPECT_EQ(svGet(104), 30);
    std::remove(cfg_.c_str());
    // Without this bit the save would leave out the keys looked for below. The 30 comes from
    // memory, since the file it was loaded from is gone.
    svSet(0, 0x100);
    ASSERT_EQ(configSave(), 0);
    EXPECT_NE(ioReadFile(cfg_).find("\nPSphereLongDiv 30\n"), std::string::npos);
    EXPECT_NE(ioReadFile(shipped_).find("PSphereLongDiv 20"), std::string::npos);
}
