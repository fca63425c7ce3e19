// gunzipToTempFile: the output's place and name in the private folder.
#include "core/net/gunzip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/net/privdir.h"
#include "tests/core/net/zref.h"
#include "tests/common/testtemp.h"

namespace {

// Tests inflating a gzip file into the private folder: where the output lands, what it is called
// and when it is removed. The fixture points TMPDIR at a new root and has the private folder made
// again below it. Inputs are written to the root under numbered names, with a chosen name stored
// in the gzip header. The inflater remembers its last output, last result and output limit between
// calls, so the order of calls within a test matters.
std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// A gzip file whose header stores the given name (none for null).
std::string gzipNamed(const std::string& data, const char* name) {
    std::string gz = zrefGzip(data, 6);
    if (!name) return gz;
    // Bit 8 of the flags byte announces a stored name. It goes right after the fixed ten-byte
    // header, zero-terminated, and the deflate data moves back behind it.
    gz[3] = static_cast<char>(gz[3] | 8);
    return gz.substr(0, 10) + name + '\0' + gz.substr(10);
}

class Gunzip : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vlxgunzXXXXXX";
        ASSERT_NE(testMkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("TMPDIR", dir.c_str(), 1);
        // Forgets the folder of an earlier test, so that the next call makes one under the new
        // TMPDIR.
        netPrivateDirRemove();
        priv = netPrivateDir();
        ASSERT_FALSE(priv.empty());
        inflated = priv + "inflated/";
    }
    void TearDown() override {
        netPrivateDirRemove();
        (void)system(("rm -rf " + dir).c_str());
    }
    // The counter gives every input its own file, so no call reads the bytes of an earlier one.
    std::string input(const std::string& bytes) {
        std::string p = dir + "/in" + std::to_string(n++) + ".wrz";
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string dir, priv, inflated;
    int n = 0;
};

TEST_F(Gunzip, OutputIsNamedInThePrivateFolder) {
    struct stat st;
    ASSERT_EQ(stat(priv.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Nothing has been inflated yet, so the subfolder must come with the private folder itself.
    ASSERT_EQ(stat(inflated.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(priv.rfind(dir + "/voxlane-", 0), 0u);

    const struct {
        const char* stored;
        const char* file;
    } kCases[] = {
        {nullptr, "uc.out"},
        {"room.wrl", "room.wrl"},
        {"../../etc/passwd", "passwd"},
        {"/abs/path/x.wrl", "x.wrl"},
        {"C:\\worlds\\dos.wrl", "dos.wrl"},
        {"..", "uc.out"},
        {"sub/", "uc.out"},
    };
    // Several rows expect uc.out, which works because each call first deletes the output of the
    // one before. Directories are cut off at either kind of slash: sub/ leaves nothing and ..
    // names no file, so both fall back.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        const char* out = gunzipToTempFile(input(gzipNamed("hello world", c.stored)).c_str());
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(out), inflated + c.file);
        EXPECT_EQ(readFile(out), "hello world");
    }
    // A name of 600 characters is cut to 255, the usual limit for one file name.
    std::string longName(600, 'n');
    const char* out = gunzipToTempFile(input(gzipNamed("x", longName.c_str())).c_str());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out), inflated + std::string(255, 'n'));
}

TEST_F(Gunzip, PreviousOutputIsDeletedAndOthersAreNeverReplaced) {
    std::string first = gunzipToTempFile(input(gzipNamed("one", "a.wrl")).c_str());
    EXPECT_TRUE(exists(first));
    std::string second = gunzipToTempFile(input(gzipNamed("two", "b.wrl")).c_str());
    EXPECT_FALSE(exists(first));
    EXPECT_EQ(readFile(second), "two");
    // A file of the folder that is not the inflater's keeps its content;
    // the output takes the fallback name.
    std::ofstream(inflated + "other.wrl") << "not ours";
    const char* out = gunzipToTempFile(input(gzipNamed("three", "other.wrl")).c_str());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out), inflated + "uc.out");
    EXPECT_EQ(readFile(inflated + "other.wrl"), "not ours");
    // The previous output is deleted even when the new one has to take the fallback name.
    EXPECT_FALSE(exists(second));
}

TEST_F(Gunzip, OutputBeyondTheLimitIsRefusedAndRemoved) {
    std::string big = gzipNamed(std::string(300000, 'b'), "big.wrl");
    // One byte less than the data. The limit counts inflated bytes; the compressed input is far
    // smaller.
    gzSetOutputLimit(299999);
    EXPECT_EQ(gunzipToTempFile(input(big).c_str()), nullptr);
    EXPECT_EQ(gunzipLastResult(), gzErrTooLarge);
    // Output written before the limit was hit must not stay behind.
    EXPECT_FALSE(exists(inflated + "big.wrl"));
    gzSetOutputLimit(300000);  // exactly the limit is allowed
    const char* out = gunzipToTempFile(input(big).c_str());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(gunzipLastResult(), 0);
    EXPECT_EQ(readFile(out).size(), 300000u);
    // Zero brings back the default. The limit outlives the test, so later ones depend on this
    // reset.
    gzSetOutputLimit(0);
    EXPECT_EQ(gzOutputLimit(), kGzDefaultOutputLimit);
}

TEST_F(Gunzip, DamagedFilesAreRefusedAndLeaveNoOutput) {
    std::string good = gzipNamed(std::string(5000, 'z'), "w.wrl");
    std::string badCrc = good;
    // The last eight bytes are the CRC and then the length, four bytes each, so the sixth from the
    // end belongs to the CRC. The data still inflates in full and fails at the final check.
    badCrc[badCrc.size() - 6] ^= 1;
    for (const std::string& bytes :
         {badCrc, good.substr(0, good.size() - 3), std::string("#VRML V1.0 ascii")}) {
        EXPECT_EQ(gunzipToTempFile(input(bytes).c_str()), nullptr);
        EXPECT_LT(gunzipLastResult(), 0);
        EXPECT_FALSE(exists(inflated + "w.wrl"));
    }
    // An input that can't be opened gives null as well.
    EXPECT_EQ(gunzipToTempFile((dir + "/missing.wrz").c_str()), nullptr);
}

}  // namespace
