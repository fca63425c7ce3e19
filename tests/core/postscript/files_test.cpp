// Files and character input: reading operators, line ends, the DOS EPS
// header, PFB segments, eexec in both forms, the file table's limits, and
// documents run by the host by their real (long) path.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/core/postscript/ps_fixture.h"
#include "tests/common/testtemp.h"

namespace {
class PsFileTest : public PsTest {
  protected:
    void SetUp() override {
        PsTest::SetUp();
        char tmpl[] = "/tmp/vlxpsfXXXXXX";
        dir_ = testMkdtemp(tmpl);
        psAllowFolder(dir_.c_str());
    }
    void TearDown() override {
        PsTest::TearDown();
        std::system(("rm -rf " + dir_).c_str());
    }
    std::string put(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        std::ofstream f(path, std::ios::binary);
        f << bytes;
        return path;
    }
    PsRun runHere(const std::string& text) {
        fresh();
        psAllowFolder(dir_.c_str());
        return run(text);
    }
    std::string dir_;
};

std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// The published Type 1 eexec encryption, key 55665.
std::string eexecEncrypt(const std::string& plain) {
    uint32_t r = 55665;
    std::string out;
    for (unsigned char p : plain) {
        const unsigned char c = static_cast<unsigned char>(p ^ (r >> 8));
        r = ((c + r) * 52845u + 22719u) & 0xFFFF;
        out += static_cast<char>(c);
    }
    return out;
}

std::string toHexLines(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += kHex[static_cast<unsigned char>(bytes[i]) >> 4];
        out += kHex[static_cast<unsigned char>(bytes[i]) & 15];
        if (i % 16 == 15) out += "\r\n";
    }
    return out;
}
}  // namespace

TEST_F(PsFileTest, ReadingOperators) {
    const std::string lines = put("lines.txt", "abc\r\ndef\rg\nabcd\n");
    const std::string hex = put("hex.txt", "4 1x42");
    const std::string four = put("four.txt", "4");
    const std::string ab = put("ab.txt", "abcd");
    const std::string f = "(" + lines + ") (r) file ";
    const struct {
        std::string text;
        std::string stack;
        int32_t rc;
    } cases[] = {
        {"/f " + f + "def f 3 string readline f 3 string readline f 3 string readline",
         "(abc) true (def) true (g) true", 0},
        {"/f " + f + "def 4 { f 3 string readline pop pop } repeat f 3 string readline",
         "-filetype- (abc)", psErrRangeCheck},
        {"/f " + f + "def f 3 string readline pop pop f read", "100 true", 0},
        {"/f " + f + "def f 5 string readstring", "(abc\\r\\n) true", 0},
        {"(" + hex + ") (r) file 2 string readhexstring", "(AB) true", 0},
        {"(" + four + ") (r) file 2 string readhexstring", "() false", 0},
        {"/f (" + ab + ") (r) file def 5 { f read } repeat f status",
         "97 true 98 true 99 true 100 true false false", 0},
        {"/f (" + ab + ") (r) file def 4 { f read pop pop } repeat f read pop f read", "-filetype-",
         psErrIoError},
        {"(" + ab + ") (r) file dup closefile status", "false", 0},
        {"(" + ab + ") (r) file dup closefile 1 string readstring", "-filetype- (\\000)",
         psErrIoError},
        {"(" + ab + ") (r) file token", "abcd true", 0},
        {"(" + ab + ") (r) file dup token pop pop token", "false", 0},
        {"(" + ab + ") (r) file bytesavailable", "-1", 0},
        {"(" + ab + ") (r) file dup flushfile read", "false", 0},
        {"(" + ab + ") (r) file 1 write", "-filetype- 1", psErrIoError},
        {"(%stdout) (w) file read", "-filetype-", psErrIoError},
        {"(%stdout) (w) file (%stdout) (w) file eq", "true", 0},
        {"(%stdin) (w) file", "(%stdin) (w)", psErrInvalidFileAccess},
        {"(%stdout) (r) file", "(%stdout) (r)", psErrInvalidFileAccess},
        {"(x) (rw) file", "(x) (rw)", psErrRangeCheck},
        {"(x) () file", "(x) ()", psErrRangeCheck},
        {"(" + dir_ + "/missing) (r) file", "(" + dir_ + "/missing) (r)", psErrUndefinedFileName},
        {"(a\\000b) (r) file", "(a\\000b) (r)", psErrRangeCheck},
        {"currentfile type", "filetype", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const PsRun r = runHere(c.text);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.stack, c.stack);
    }
}

TEST_F(PsFileTest, WritingOperators) {
    const PsRun r = runHere(
        "(%stdout) (w) file dup 65 write dup (bc) writestring <ab01> writehexstring "
        "(abc) (de) prompts flush");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, "Abcab01");
    EXPECT_STREQ(gPs.prompt1, "abc");
    EXPECT_STREQ(gPs.prompt2, "de");
    EXPECT_EQ(runHere("(abc) (" + std::string(21, 'x') + ") prompts").rc, psErrRangeCheck);
}

TEST_F(PsFileTest, FileTableLimit) {
    const std::string p = put("a.ps", "1");
    // 17 named slots; the host's text itself is being read through one.
    PsRun r = runHere("16 { (" + p + ") (r) file pop } repeat count");
    EXPECT_EQ(r.rc, 0);
    r = runHere("17 { (" + p + ") (r) file pop } repeat");
    EXPECT_EQ(r.rc, psErrLimitCheck);
    // A closed file stays stale after its slot is reused.
    r = runHere("/f (" + p + ") (r) file def f closefile (" + p + ") (r) file pop f read");
    EXPECT_EQ(r.rc, psErrIoError);
    // Files opened after a save close at the restore.
    r = runHere("save /f (" + p + ") (r) file def f exch restore status");
    EXPECT_EQ(r.stack, "false");
}

TEST_F(PsFileTest, RunAndStopCloseFiles) {
    const std::string inner = put("inner.ps", "(in) print stop (never) print");
    const std::string ok = put("ok.ps", "1 2 add");
    const std::string exits = put("exit.ps", "exit");
    PsRun r = runHere("(" + ok + ") run");
    EXPECT_EQ(r.stack, "3");
    r = runHere("{ (" + inner + ") run } stopped");
    EXPECT_EQ(r.stack, "true");
    EXPECT_EQ(r.out, "in");
    int32_t open = 0;
    for (int32_t i = 3; i < kPsFileSlots; ++i) open += gPsFiles[i].mode != 0;
    EXPECT_EQ(open, 0);
    r = runHere("{ (" + exits + ") run } loop");
    EXPECT_EQ(r.rc, psErrInvalidExit);
}

TEST_F(PsFileTest, DosEpsHeaderAndShortFiles) {
    const std::string ps = "(eps) print\n";
    std::string eps = "\xC5\xD0\xD3\xC6" + le32(32) + le32(static_cast<uint32_t>(ps.size()));
    eps += std::string(32 - eps.size(), '\0') + ps;
    const std::string path = put("doc.eps", eps);
    PsRun r = runHere("(" + path + ") run");
    EXPECT_EQ(r.out, "eps");
    // A file of fewer than four bytes reads as empty.
    const std::string tiny = put("tiny.ps", "1 2");
    r = runHere("(" + tiny + ") run count");
    EXPECT_EQ(r.stack, "0");
}

TEST_F(PsFileTest, PfbSegmentsReadBackToBack) {
    std::string pfb;
    const auto seg = [&](int type, const std::string& data) {
        pfb += '\x80';
        pfb += static_cast<char>(type);
        pfb += le32(static_cast<uint32_t>(data.size()));
        pfb += data;
    };
    seg(1, "(a) print ");
    seg(2, "(b) print ");
    seg(1, "(c) print");
    pfb += "\x80\x03";
    const std::string path = put("font.pfb", pfb);
    PsRun r = runHere("(" + path + ") fontfile cvx exec");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, "abc");
    std::string bad = pfb;
    bad[1] = 7;
    const std::string badPath = put("bad.pfb", bad);
    r = runHere("(" + badPath + ") fontfile cvx exec");
    EXPECT_EQ(r.rc, psErrIoError);
}

TEST_F(PsFileTest, EexecBinaryAndHexAgree) {
    const std::string secret = eexecEncrypt(
        "\x01\x02\x03\x04(secret) print currentdict systemdict eq = currentfile closefile ");
    for (bool hex : {false, true}) {
        SCOPED_TRACE(hex ? "hex" : "binary");
        const std::string body = hex ? toHexLines(secret) : secret;
        const std::string path =
            put("font.ps", "currentfile eexec\n" + body + "(after) print countdictstack =");
        const PsRun r = runHere("(" + path + ") run");
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.out, "secrettrue\nafter2\n");
    }
    EXPECT_EQ(runHere("1 eexec").rc, psErrTypeCheck);
    const std::string path = put("other.ps", "1");
    EXPECT_EQ(runHere("(" + path + ") (r) file eexec").rc, psErrUndefined);
}

TEST_F(PsFileTest, HostRunsDocumentsByLongPath) {
    std::string deep = dir_;
    while (deep.size() < 300) {
        deep += "/a_rather_long_folder_name";
        mkdir(deep.c_str(), 0700);
    }
    const std::string doc = deep + "/document.ps";
    {
        std::ofstream f(doc);
        f << "/x 42 def x 1 add =";
    }
    fresh();
    const int32_t rc = psInterpret(doc.c_str(), -1, psRunFile | psRunResetStacks);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(output(), "43\n");
    EXPECT_EQ(gPs.osCount, 0);
}

TEST_F(PsFileTest, SaveRestoreFlagBracketsTheRun) {
    const std::string doc = put("doc.ps", "/leak 1 def");
    fresh();
    EXPECT_EQ(psInterpret(doc.c_str(), -1, psRunFile | psRunSaveRestore), 0);
    EXPECT_EQ(run("/leak where").stack, "false");
}
