// The download cache: slots, names, reuse and the safety of its files.
#include "core/net/cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/net/gunzip.h"
#include "core/net/privdir.h"
#include "tests/core/net/zref.h"
#include "tests/common/testtemp.h"

namespace {

// Tests the download cache by claiming file names for URLs and checking the slot numbers,
// reference counts and files on disk that result. The fixture gives each test a new temporary root
// and creates the cache in the private folder below it, so slot numbers start at 0 each time.
// Claims go through one helper that checks the return code, frees the returned name and hands back
// a copy. The tests then follow a slot through its life: claimed with one reference, marked
// complete, released, and claimed again for another URL. The last ones put foreign files in the
// way of the cache's names.
bool exists(const std::string& p) {
    return access(p.c_str(), F_OK) == 0;
}
// A file that can't be opened reads as an empty string, just like an empty file.
std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class Cache : public ::testing::Test {
  protected:
    // TMPDIR has to be set before the private folder is made, and a folder kept from an earlier
    // test has to go first; otherwise the cache would not land under this test's root.
    void SetUp() override {
        char tmpl[] = "/tmp/vlxcachXXXXXX";
        ASSERT_NE(testMkdtemp(tmpl), nullptr);
        tmp = tmpl;
        setenv("TMPDIR", tmp.c_str(), 1);
        netPrivateDirRemove();
        ASSERT_EQ(VRMLCacheCreate(0), 0);
        dir = netPrivateDir();
    }
    void TearDown() override {
        VRMLCacheDestroy();
        // Checked before the root is deleted, so that it is the cache's own cleanup that is seen
        // to remove the folder.
        EXPECT_FALSE(exists(dir));
        (void)system(("rm -rf " + tmp).c_str());
    }
    // Claims a file for the URL and expects the return code want. The name belongs to the caller
    // and is freed here after copying; a claim that yields no name returns an empty string. The
    // slot pointer may be null when the number doesn't matter.
    std::string claim(const char* url, int32_t kind, int32_t* slot = nullptr, int32_t want = 0) {
        char* local = nullptr;
        EXPECT_EQ(VRMLTempFileName(url, kind, &local, slot), want) << (url ? url : "(null)");
        std::string s = local ? local : "";
        memFree(local);
        return s;
    }
    std::string tmp, dir;
};

TEST_F(Cache, SlotsAreConsecutiveAndLimited) {
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type, leaving full access for the
    // owner and none for others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (int i = 0; i < 70; ++i) {
        char want[32];
        // Slot 7, for example, must give vxvrml07.tmp.
        snprintf(want, sizeof want, "vxvrml%02d.tmp", i);
        int32_t slot = -1;
        std::string f = claim(("http://h/w" + std::to_string(i) + ".wrl").c_str(), 0, &slot);
        EXPECT_EQ(f, dir + want);
        EXPECT_EQ(slot, i);
        EXPECT_TRUE(exists(f));
    }
    // All 70 slots still hold the reference from their claim, so none can be given up for this
    // URL.
    claim("http://h/one-too-many.wrl", 0, nullptr, -1);
    for (int i = 0; i < 70; ++i) EXPECT_EQ(VRMLCacheRefs(i), 1);
    EXPECT_NE(VRMLCacheFind("http://h/w69.wrl", nullptr), nullptr);
    // Released slots are claimed again, from the slot after the last one.
    VRMLCacheRelease(3);
    // The second release finds the count at 0 already and must leave it there.
    VRMLCacheRelease(3);
    EXPECT_EQ(VRMLCacheRefs(3), 0);
    int32_t slot = -1;
    claim("http://h/again.wrl", 0, &slot);
    EXPECT_EQ(slot, 3);
    // Claiming slot 3 for a new URL makes the cache forget the one it held before.
    EXPECT_EQ(VRMLCacheFind("http://h/w3.wrl", nullptr), nullptr);
}

TEST_F(Cache, CompleteDownloadsAreFoundAndInterruptedOnesForgotten) {
    int32_t a = -1, b = -1;
    std::string done = claim("http://h/done.wrl", 0, &a);
    std::string cut = claim("http://h/cut.wrl", 0, &b);
    std::ofstream(done) << "#VRML V1.0 ascii\n";
    EXPECT_EQ(VRMLCacheMarkComplete(done.c_str()), 0);
    // A name that the cache didn't hand out can't be marked.
    EXPECT_EQ(VRMLCacheMarkComplete((dir + "nothing").c_str()), -1);
    VRMLCacheReset();  // a reader starts
    // The entry is dropped although its claim was not released: being incomplete outweighs the
    // reference.
    EXPECT_EQ(VRMLCacheFind("http://h/cut.wrl", nullptr), nullptr);
    VRMLCacheClearRefs();  // the next world load
    int32_t slot = -1;
    const char* hit = VRMLCacheFind("http://h/done.wrl", &slot);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(std::string(hit), done);
    EXPECT_EQ(slot, a);
    EXPECT_EQ(VRMLCacheUse(hit), 0);
    // Exactly 1 after clearing, finding and using: the find takes no reference, the use takes one.
    EXPECT_EQ(VRMLCacheRefs(a), 1);
    EXPECT_EQ(VRMLCacheUse("no such file"), -1);
    // Claiming every free slot reuses the complete one's number only while
    // it is unreferenced; a reclaimed slot starts incomplete.
    VRMLCacheRelease(a);
    // All slots are free at this point, so 70 claims go through every number and one of them must
    // land on the slot of the finished download.
    std::string again;
    for (int i = 0; i < 70; ++i) {
        int32_t s = -1;
        std::string f = claim(("http://h/n" + std::to_string(i)).c_str(), 0, &s);
        if (s == a) again = f;
    }
    EXPECT_FALSE(again.empty());
    VRMLCacheDrop(nullptr, again.c_str());
    VRMLCacheReset();
    // The finished URL went when its slot was claimed again, and completeness doesn't carry over
    // to the new owner.
    EXPECT_EQ(VRMLCacheFind("http://h/done.wrl", nullptr), nullptr);
}

TEST_F(Cache, ImageNamesKeepTheirExtensionAndStayInTheFolder) {
    // Both parts are far too long for a file name, which tests the cutting of the base and of the
    // extension.
    const std::string longUrl = "http://h/" + std::string(5000, 'n') + "." + std::string(100, 'e');
    const struct {
        const char* url;
        const char* name;  // "%d" stands for the slot
    } kCases[] = {
        {"http://h/tex/wood.JPEG", "wood.jpg"},
        {"http://h/verylongname.gif", "verylong.gif"},
        {"http://h/a/b.tar.tga", "b.tga"},
        {"C:\\tex\\brick.bmp", "brick.bmp"},
        {nullptr, "vxtxtr%02d.cti"},
        {"/rooted.tga", "vxtxtr%02d.tga"},
        {"http://h/dir/", "vxtxtr%02d"},
        {"http://h/x.y/../../../../etc/passwd", "passwd"},
        {"http://h/..\\..\\..\\evil.jpg", "evil.jpg"},
        {"http://h/.hidden", "vxtxtr%02d.hidden"},
        {"http://h/odd.", "odd."},
        {longUrl.c_str(), nullptr},
    };
    for (const auto& c : kCases) {
        int32_t slot = -1;
        std::string f = claim(c.url, 1, &slot);
        ASSERT_FALSE(f.empty());
        EXPECT_EQ(f.rfind(dir, 0), 0u);
        EXPECT_EQ(f.find('/', dir.size()), std::string::npos) << f;
        EXPECT_EQ(f.find('\\', dir.size()), std::string::npos) << f;
        if (c.name) {
            // A name without a format directive comes out unchanged, as snprintf ignores the extra
            // slot argument.
            char want[64];
            snprintf(want, sizeof want, c.name, slot);
            EXPECT_EQ(f, dir + want);
        } else {
            // The base is cut to 8 characters, as verylongname becomes verylong above, which
            // leaves 39 for the dot and the extension.
            EXPECT_EQ(f.size(), dir.size() + 8 + 39);
        }
        EXPECT_TRUE(exists(f));
    }
}

TEST_F(Cache, SameImageNamesNeverShareAFile) {
    int32_t a = -1, b = -1, c = -1;
    std::string first = claim("http://one/wood.jpg", 1, &a);
    std::string second = claim("http://two/wood.jpg", 1, &b);  // the first is in use
    EXPECT_EQ(first, dir + "wood.jpg");
    EXPECT_NE(second, first);
    EXPECT_EQ(second.substr(second.size() - 4), ".jpg");
    // Gives the first file some content, so that the check for an empty file after the slot is
    // claimed again means something.
    std::ofstream(first) << "one";
    VRMLCacheRelease(a);
    std::string third = claim("http://three/wood.jpg", 1, &c);  // the first is forgotten
    EXPECT_EQ(third, first);
    EXPECT_EQ(VRMLCacheFind("http://one/wood.jpg", nullptr), nullptr);
    EXPECT_EQ(readFile(third), "");  // not the old content
    // The second image still holds its reference and is untouched by the reuse of the first.
    EXPECT_NE(VRMLCacheFind("http://two/wood.jpg", nullptr), nullptr);
}

TEST_F(Cache, FilesThatAreNotTheCachesAreNeverReplaced) {
    // This is the name the first world claim would take in a new cache.
    std::ofstream(dir + "vxvrml00.tmp") << "someone else's";
    char* local = nullptr;
    EXPECT_EQ(VRMLTempFileName("http://h/a.wrl", 0, &local, nullptr), errFileExists);
    EXPECT_EQ(local, nullptr);
    EXPECT_EQ(readFile(dir + "vxvrml00.tmp"), "someone else's");
    // An image whose name is taken falls back to its numbered name.
    std::ofstream(dir + "stone.jpg") << "planted";
    int32_t slot = -1;
    std::string f = claim("http://h/stone.jpg", 1, &slot);
    char want[32];
    snprintf(want, sizeof want, "vxtxtr%02d.jpg", slot);
    EXPECT_EQ(f, dir + want);
    EXPECT_EQ(readFile(dir + "stone.jpg"), "planted");
    // TearDown expects the whole folder to be gone, so the test takes away the files it put there
    // itself.
    unlink((dir + "vxvrml00.tmp").c_str());
    unlink((dir + "stone.jpg").c_str());
}

TEST_F(Cache, InflatedWorldsNeverTakeTheCachesNames) {
    // A compressed world that stores the name of the first download file.
    std::string gz = zrefGzip("#VRML V1.0 ascii\n", 6);
    // Bit 8 of the flags byte announces a stored name, which follows the fixed ten-byte header and
    // ends with a zero byte.
    gz[3] = static_cast<char>(gz[3] | 8);
    gz = gz.substr(0, 10) + "vxvrml00.tmp" + '\0' + gz.substr(10);
    std::string in = tmp + "/w.wrz";
    std::ofstream(in, std::ios::binary) << gz;
    const char* out = gunzipToTempFile(in.c_str());
    ASSERT_NE(out, nullptr);
    std::string inflated = out;
    // The slots must still start at 0: the inflated file lies elsewhere, so vxvrml00.tmp is free
    // for the first claim, and that claim must not empty the inflated file.
    for (int i = 0; i < 3; ++i) {
        int32_t slot = -1;
        claim(("http://h/d" + std::to_string(i) + ".wrl").c_str(), 0, &slot);
        EXPECT_EQ(slot, i);
    }
    EXPECT_EQ(readFile(inflated), "#VRML V1.0 ascii\n");
    // An image named like the inflater's folder takes its numbered name.
    int32_t slot = -1;
    std::string f = claim("http://h/inflated", 1, &slot);
    char want[32];
    snprintf(want, sizeof want, "vxtxtr%02d", slot);
    EXPECT_EQ(f, dir + want);
}

}  // namespace
