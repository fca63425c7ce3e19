// The type-manager bridge and its binding: the real bridge finds the
// standard fonts through fontconfig, so that a document can name a font it
// does not contain; a missing bridge or an old type manager is told once
// and disables only those fonts.
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/postscript/ps_graphics.h"
#include "core/postscript/psatm.h"
#include "core/ui/msgbox_internal.h"
#include "tests/core/postscript/gs_peer.h"
#include "tests/core/postscript/path_words.h"
#include "tests/core/postscript/ps_fixture.h"

namespace {
const std::string kBridge = std::string(VLX_PROGRAM_DIR) + "/breatm32.so";
const std::string kFake = std::string(VLX_BINARY_DIR) + "/tests/fake_atm.so";

class PsAtmTest : public PsTest {
  protected:
    void SetUp() override {
        PsDevice d{};  // a page whose default matrix is the identity
        d.width = d.bandHeight = d.pageHeight = 1000;
        d.xRes = d.yRes = 72;
        d.yDir = 1;
        std::memcpy(params_.device, &d, sizeof d);
        PsTest::SetUp();
    }
    void TearDown() override {
        psAtmUnbind();
        gPsAtmLibrary = "BREATM32.DLL";
        unsetenv("VLX_FAKE_ATM_VERSION");
        unsetenv("VLX_FAKE_ATM_ABSENT");
        PsTest::TearDown();
    }
    void bind(const std::string& library) {
        library_ = library;
        gPsAtmLibrary = library_.c_str();
    }
    std::string library_;
};

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

TEST_F(PsAtmTest, BridgeFindsTheStandardFonts) {
    bind(kBridge);
    ASSERT_EQ(psAtmBind(), 0);
    EXPECT_EQ(psAtmUsable(), 1);
    char path[4096];
    ASSERT_EQ(psFindFontFile("NimbusSans-Regular", path, sizeof path), 1);
    EXPECT_TRUE(endsWith(path, "/NimbusSans-Regular.t1")) << path;
    EXPECT_EQ(psFindFontFile("NoSuchFont-Regular", path, sizeof path), 0);
    // A name the menu record cannot hold is not found.
    EXPECT_EQ(psFindFontFile(std::string(40, 'X').c_str(), path, sizeof path), 0);
    // A document that names the font loads it by that name alone.
    const PsRun r =
        run("(NimbusSans-Bold) fontfile cvx exec /NimbusSans-Bold findfont 12 scalefont setfont "
            "(A) stringwidth pop");
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(r.stack, "8.664");
}

TEST_F(PsAtmTest, MissingBridgeIsToldOnceAndTheRestWorks) {
    bind("/nonexistent/breatm32.so");
    const MsgBoxShown* shown = msgBoxLastShown();
    const int32_t before = shown->count;
    EXPECT_EQ(psAtmBind(), -14);
    EXPECT_EQ(shown->count, before + 1);
    EXPECT_EQ(psAtmUsable(), 0);
    char path[64];
    EXPECT_EQ(psFindFontFile("NimbusSans-Regular", path, sizeof path), 0);
    EXPECT_EQ(run("(NimbusSans-Regular) fontfile").rc, psErrUndefinedFileName);
    EXPECT_EQ(run("clear 1 2 add").stack, "3");
    EXPECT_EQ(shown->count, before + 1);
}

TEST_F(PsAtmTest, VersionAndPresenceOfTheTypeManager) {
    struct Case {
        const char* version;
        bool absent;
        int32_t result;
    };
    const Case cases[] = {
        {"0602", false, 0},   {"0502", false, -13}, {"0003", false, 0},
        {"0001", false, -13}, {"0602", true, -18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        setenv("VLX_FAKE_ATM_VERSION", c.version, 1);
        if (c.absent) setenv("VLX_FAKE_ATM_ABSENT", "1", 1);
        bind(kFake);
        const int32_t before = msgBoxLastShown()->count;
        EXPECT_EQ(psAtmBind(), c.result);
        EXPECT_EQ(msgBoxLastShown()->count, before + (c.result != 0 ? 1 : 0));
        EXPECT_EQ(psAtmUsable(), c.result == 0 ? 1 : 0);
        // The stand-in exports no font look-up: the binding says so, no crash.
        char path[64];
        EXPECT_EQ(psFindFontFile("NimbusSans-Regular", path, sizeof path), 0);
        EXPECT_EQ(psAtmGetMenuName("x", path), atmEntryMissing);
        psAtmUnbind();
        unsetenv("VLX_FAKE_ATM_ABSENT");
    }
}

TEST_F(PsAtmTest, EntriesAreResolvedOnce) {
    bind(kBridge);
    ASSERT_EQ(psAtmBind(), 0);
    const int32_t n = psAtmResolveCount();
    (void)psAtmGetVersion();
    (void)psAtmProperlyLoaded();
    EXPECT_EQ(psAtmResolveCount(), n);
    char menu[kAtmMenuNameSize];
    (void)psAtmGetMenuName("NimbusSans-Regular", menu);
    (void)psAtmGetMenuName("NimbusSans-Regular", menu);
    EXPECT_EQ(psAtmResolveCount(), n + 1);
}

namespace {
struct Listing {
    int32_t count = 0;
    bool sawNimbus = false;
    int32_t nested = 0;
    int32_t stopAfter = -1;
};

int32_t listFont(const AtmFontRecord*, const char* name, uint32_t, void* user) {
    Listing* l = static_cast<Listing*>(user);
    ++l->count;
    if (std::strcmp(name, "NimbusSans-Regular") == 0) l->sawNimbus = true;
    if (l->count == 1) l->nested = psAtmEnumFonts(listFont, user);
    return l->count != l->stopAfter;
}
}  // namespace

TEST_F(PsAtmTest, BridgeEnumeratesItsFonts) {
    bind(kBridge);
    ASSERT_EQ(psAtmBind(), 0);
    Listing all;
    EXPECT_EQ(psAtmEnumFonts(listFont, &all), 0);
    EXPECT_GE(all.count, 35);
    EXPECT_TRUE(all.sawNimbus);
    EXPECT_EQ(all.nested, atmBusy);
    Listing two;
    two.stopAfter = 2;
    EXPECT_EQ(psAtmEnumFonts(listFont, &two), atmStopped);
    EXPECT_EQ(two.count, 2);
    EXPECT_EQ(psAtmEnumFonts(nullptr, nullptr), atmNullProcedure);
    EXPECT_EQ(psAtmGetOutline(0, 65, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              atmEntryMissing);
}

// Widths, the show variants and charpath in the standard fonts, found
// through the bridge, beside Ghostscript's answers for the same programs
// (points within the grid fitting's reach at 1000 pixels to the em).
TEST_F(PsAtmTest, TextAgreesWithGhostscript) {
    if (!haveGhostscript()) GTEST_SKIP() << "gs is not installed (tools/setup.sh installs it)";
    bind(kBridge);
    ASSERT_EQ(psAtmBind(), 0);
    const char* const kPath =
        " {(m) = exch = =} {(l) = exch = =} {(c) = 6 {=} repeat} {(z) =} pathforall";
    struct Case {
        const char* font;
        std::string body;
    };
    const Case cases[] = {
        {"NimbusSans-Regular", "12 scalefont setfont (Hello, world!) stringwidth exch = ="},
        {"NimbusRoman-Bold", "31 scalefont setfont (AVAWAY fi) stringwidth exch = ="},
        {"C059-Italic", "[10 3 -2 12 0 0] makefont setfont (Quick) stringwidth exch = ="},
        {"NimbusMonoPS-Regular",
         "10 scalefont setfont 5 5 moveto (abc) show currentpoint exch = ="},
        {"URWBookman-Light",
         "20 scalefont setfont 0 0 moveto 1.5 -2 (a b c) ashow currentpoint exch = ="},
        {"P052-Roman",
         "14 scalefont setfont 0 0 moveto 3 0 32 (to be or) widthshow currentpoint exch = ="},
        {"URWGothic-Book",
         "9 scalefont setfont 0 0 moveto 1 1 32 0.5 0 (x y z) awidthshow currentpoint exch = ="},
        {"NimbusSansNarrow-Regular",
         "16 scalefont setfont 0 0 moveto {exch = =} (kern) kshow currentpoint exch = ="},
        {"StandardSymbolsPS", "12 scalefont setfont (abg) stringwidth exch = ="},
        {"Z003-MediumItalic", "1000 scalefont setfont 0 0 moveto (Z) false charpath"},
        {"NimbusSans-Bold", "1000 scalefont setfont 100 200 moveto (gA) false charpath"},
        {"NimbusRoman-Italic", "1000 scalefont setfont 0 0 moveto (&) false charpath"},
    };
    for (const Case& c : cases) {
        std::string body = "/" + std::string(c.font) + " findfont " + c.body;
        if (body.find("charpath") != std::string::npos) body += kPath;
        SCOPED_TRACE(body);
        fresh();
        const PsRun ours =
            run("(" + std::string(c.font) + ") fontfile cvx exec [1 0 0 1 0 0] setmatrix " + body);
        ASSERT_EQ(ours.rc, 0) << ours.out;
        const std::string theirs = gsOutput("[1 0 0 1 0 0] setmatrix " + body);
        std::vector<double> a, b;
        std::string wa, wb;
        splitPath(ours.out, &a, &wa);
        splitPath(theirs, &b, &wb);
        EXPECT_EQ(wa, wb);
        ASSERT_EQ(a.size(), b.size()) << ours.out << "\n---\n" << theirs;
        for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 2.1) << i;
    }
}
