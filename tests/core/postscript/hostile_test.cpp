// Hostile programs: endless loops stopped by the host's step limit or abort
// test, deep recursion, absurd sizes, and files a document may not touch.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "tests/core/postscript/ps_fixture.h"
#include "tests/common/testtemp.h"

namespace {
// Counts the calls of abortAfterPolls. It is shared by the tests, so each one that installs the
// callback sets it to 0 first.
int32_t gPolls = 0;
// Lets three polls pass and asks for the abort from the fourth on: ++gPolls gives 1, 2, 3, then 4
// > 3.
int32_t abortAfterPolls(void*) {
    return ++gPolls > 3 ? 1 : 0;
}

// An empty string means the folder could not be made, which a test can assert on before it builds
// paths from the name.
std::string makeTempDir() {
    char tmpl[] = "/tmp/vlxpsXXXXXX";
    const char* d = testMkdtemp(tmpl);
    return d ? std::string(d) : std::string();
}

// One table row. A row that leaves out rc expects success, and a null out means that the output is
// not compared.
struct TextCase {
    std::string text;
    std::string stack;
    int32_t rc = 0;
    const char* out = nullptr;
};

// The stream closes on return, so the file is complete before the interpreter opens it. An
// existing file is replaced, which lets a test reuse one name for several bodies.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}
}  // namespace

TEST_F(PsTest, HostileTable) {
    // In q the 1 still follows the inner call, so each level stays on the execution stack; r calls
    // itself last, so its 1s fill the operand stack instead. A refused operator leaves its
    // operands: -1 array ends with -1. Of the sixteen saves fifteen leave an object, so it is the
    // sixteenth that fails. The VMerror row catches its error with stopped and therefore ends with
    // rc 0.
    const TextCase cases[] = {
        {"/q { q 1 } def q", "", psErrExecStackOverflow},
        {"/r { 1 r } def r count", "*", psErrStackOverflow},
        {"-1 array", "-1", psErrRangeCheck},
        {"65536 array", "65536", psErrRangeCheck},
        {"100000 string", "100000", psErrRangeCheck},
        {"-5 string", "-5", psErrRangeCheck},
        {"65536 dict", "65536", psErrLimitCheck},
        {"2147483647 dict", "2147483647", psErrLimitCheck},
        {"{ 1000 { 60000 array pop } repeat } stopped $error /errorname get",
         "60000 true /VMerror"},
        {"16 { save } repeat",
         "-savetype- -savetype- -savetype- -savetype- -savetype- -savetype- -savetype- "
         "-savetype- -savetype- -savetype- -savetype- -savetype- -savetype- -savetype- "
         "-savetype-",
         psErrLimitCheck},
        {"(%stdin) (r) file read (%stdin) (r) file 10 string readline", "false () false"},
        {"(/etc/passwd) (r) file", "(/etc/passwd) (r)", psErrInvalidFileAccess},
        {"(/etc/passwd) run", "(/etc/passwd)", psErrInvalidFileAccess},
        {"(/etc/passwd) fontfile", "(/etc/passwd)", psErrInvalidFileAccess},
        {"(NoSuchFont-Bold) fontfile", "(NoSuchFont-Bold)", psErrUndefinedFileName},
        {"(/tmp/vlxps-should-not-exist) (w) file", "(/tmp/vlxps-should-not-exist) (w)",
         psErrInvalidFileAccess},
        {"(" + std::string(129, 'a') + ") (r) file", "(" + std::string(129, 'a') + ") (r)",
         psErrLimitCheck},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        fresh();
        const PsRun r = run(c.text);
        EXPECT_EQ(r.rc, c.rc);
        // The row marked * overflows the operand stack, so its long contents are not spelled out
        // and the code alone decides.
        if (c.stack != "*") {
            EXPECT_EQ(r.stack, c.stack);
        }
    }
    // The refused open for writing must not have created the file either, which the return code
    // alone would not show.
    EXPECT_NE(access("/tmp/vlxps-should-not-exist", F_OK), 0);
}

// Index and count operands at the ends of the integer range: each is a
// rangecheck (operands kept), never an interval past its storage.
TEST_F(PsTest, IndexAndCountExtremes) {
    // Index plus count can pass the 32-bit range: 2 + 2147483646 is 2147483648, one more than an
    // int32_t holds, so a wrapped sum would look like a small end. The rows that succeed mark the
    // edges: an empty interval or an empty string at index 3 of (abc) is allowed. Roll counts work
    // modulo the group size: 2147483647 is odd and swaps two operands, -2147483648 is even and
    // leaves them as they were.
    const TextCase cases[] = {
        {"(abc) 1 2147483647 getinterval", "(abc) 1 2147483647", psErrRangeCheck},
        {"(abc) 2147483647 1 getinterval", "(abc) 2147483647 1", psErrRangeCheck},
        {"(abc) -2147483648 1 getinterval", "(abc) -2147483648 1", psErrRangeCheck},
        {"(abc) 1 -2147483648 getinterval", "(abc) 1 -2147483648", psErrRangeCheck},
        {"(abc) 3 0 getinterval length", "0"},
        {"[1 2 3] 2 2147483646 getinterval", "[ 1 2 3 ] 2 2147483646", psErrRangeCheck},
        {"true setpacking {1 2 3} false setpacking 1 2147483647 getinterval", "{ 1 2 3 } 1 2147483647",
         psErrRangeCheck},
        {"(abc) 2147483647 (x) putinterval", "(abc) 2147483647 (x)", psErrRangeCheck},
        {"(abc) 3 (x) putinterval", "(abc) 3 (x)", psErrRangeCheck},
        {"(abc) dup 3 () putinterval", "(abc)"},
        {"3 array 2147483647 [1] putinterval", "[ -nulltype- -nulltype- -nulltype- ] 2147483647 [ 1 ]",
         psErrRangeCheck},
        {"3 array -2147483648 [1] putinterval", "[ -nulltype- -nulltype- -nulltype- ] -2147483648 [ 1 ]",
         psErrRangeCheck},
        {"1 2 2147483647 copy", "1 2 2147483647", psErrRangeCheck},
        {"1 2 -2147483648 copy", "1 2 -2147483648", psErrRangeCheck},
        {"(ab) 2147483647 string copy", "(ab) 2147483647", psErrRangeCheck},
        {"1 2 2147483647 index", "1 2 2147483647", psErrRangeCheck},
        {"1 2 -2147483648 index", "1 2 -2147483648", psErrRangeCheck},
        {"1 2 2147483647 1 roll", "1 2 2147483647 1", psErrRangeCheck},
        {"1 2 -2147483648 1 roll", "1 2 -2147483648 1", psErrRangeCheck},
        {"1 2 2 2147483647 roll", "2 1"},
        {"1 2 2 -2147483648 roll", "1 2"},
        {"2147483647 string", "2147483647", psErrRangeCheck},
        {"-2147483648 string", "-2147483648", psErrRangeCheck},
        {"2147483647 array", "2147483647", psErrRangeCheck},
        {"-2147483648 array", "-2147483648", psErrRangeCheck},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        fresh();
        const PsRun r = run(c.text);
        EXPECT_EQ(r.rc, c.rc);
        // Compared in each row, since a refused operator must also leave its operands untouched.
        EXPECT_EQ(r.stack, c.stack);
    }
}

TEST_F(PsTest, EndlessLoopStopsAtStepLimit) {
    // No callback is given, so the step count alone has to end the loop.
    psSetStepLimit(200000, nullptr, nullptr);
    PsRun r = run("{ 1 pop } loop");
    EXPECT_EQ(r.rc, psErrKill);
    EXPECT_NE(r.out.find("PostScript: error: kill"), std::string::npos);
    // stopped cannot swallow the kill.
    r = run("{ { 1 pop } loop } stopped { { } loop } if");
    EXPECT_EQ(r.rc, psErrKill);
    // Each run gets the full limit again; a short program is untouched.
    r = run("clear 0 1 1 1000 { add } for");
    EXPECT_EQ(r.rc, 0);
    // 1 + 2 + ... + 1000 = 1000 * 1001 / 2 = 500500, so the loop ran to its end although the two
    // runs before it used up their limits.
    EXPECT_EQ(r.stack, "500500");
}

TEST_F(PsTest, EndlessLoopStopsAtAbortTest) {
    gPolls = 0;
    // A step limit of 0 means no limit, so the callback alone can end this loop.
    psSetStepLimit(0, abortAfterPolls, nullptr);
    const PsRun r = run("{ } loop");
    EXPECT_EQ(r.rc, psErrKill);
    // The callback first answers 1 on its fourth call, so a lower count would mean that something
    // else ended the run.
    EXPECT_GT(gPolls, 3);
}

// A request of 1 stops the next run before its first token, so the stack is empty and not 1 2 3.
// That run uses the request up: the program 4 then runs normally with no call in between. A
// request of 2 ends the run as a kill instead.
TEST_F(PsTest, InterruptRequest) {
    psSetInterrupt(1);
    PsRun r = run("1 2 3");
    EXPECT_EQ(r.rc, psErrInterrupt);
    EXPECT_EQ(r.stack, "");
    r = run("4");
    EXPECT_EQ(r.stack, "4");
    psSetInterrupt(2);
    r = run("clear 1 2 3");
    EXPECT_EQ(r.rc, psErrKill);
}

TEST_F(PsTest, FilesOnlyInsideAllowedFolders) {
    const std::string dir = makeTempDir();
    ASSERT_FALSE(dir.empty());
    const std::string inside = dir + "/inside";
    const std::string outside = makeTempDir();
    mkdir(inside.c_str(), 0700);
    writeFile(inside + "/ok.ps", "(ok) print");
    writeFile(outside + "/secret.ps", "(secret) print");
    // The link's own path lies inside the allowed folder and its target outside, so a check of the
    // path text alone would let it through.
    symlink((outside + "/secret.ps").c_str(), (inside + "/link.ps").c_str());
    psAllowFolder(inside.c_str());
    const std::string q = "(" + inside;
    // What counts is where a path ends up: one with .. that comes back inside is allowed.
    // substr(5) drops "/tmp/" from the other folder's name, so that row climbs two levels from
    // inside to /tmp and down again into the other folder. Writing is refused even inside, and a
    // missing file inside is reported as undefined, not as forbidden.
    const TextCase cases[] = {
        {q + "/ok.ps) run", "", 0, "ok"},
        {q + "/../inside/ok.ps) run", "", 0, "ok"},
        {q + "/../../" + outside.substr(5) + "/secret.ps) run", "", psErrInvalidFileAccess},
        {q + "/link.ps) run", "", psErrInvalidFileAccess},
        {q + "/new.ps) (w) file", "", psErrInvalidFileAccess},
        {q + "/ok.ps) (w) file", "", psErrInvalidFileAccess},
        {q + "/missing.ps) run", "", psErrUndefinedFileName},
        {q + ") (r) file", "", psErrInvalidFileAccess},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        fresh();
        // Given again after fresh(), so that no row depends on an allowance outliving the reset.
        psAllowFolder(inside.c_str());
        const PsRun r = run(c.text);
        EXPECT_EQ(r.rc, c.rc);
        if (c.out) {
            EXPECT_EQ(r.out, c.out);
        }
    }
    std::ifstream ok(inside + "/ok.ps");
    std::string content((std::istreambuf_iterator<char>(ok)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "(ok) print");  // never truncated
    EXPECT_NE(access((inside + "/new.ps").c_str(), F_OK), 0);
}

// An array that holds itself twice has 2^320 nodes in its "==" form: the
// text stops at its length bound, and the step limit and the abort test
// reach inside the printing operator.
TEST_F(PsTest, TextFormsOfSelfReferenceAreBounded) {
    // The array is defined before the puts, because each put looks a up by name to store it in
    // itself. Both elements lead back to a, so each level of printing doubles the work.
    const std::string twin = "/a 2 array def a 0 a put a 1 a put ";
    const struct {
        const char* what;
        std::string text;
        int32_t rc;
    } cases[] = {
        {"==", twin + "a ==", psErrLimitCheck},
        {"pstack", twin + "a pstack", psErrLimitCheck},
        {"in the error report", twin + "a cvx /p exch def 499 { 0 } repeat p", psErrStackOverflow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        const PsRun r = run(c.text);
        EXPECT_EQ(r.rc, c.rc);
        // 4u << 20 is 4194304 bytes, a ceiling far above any sensible report but far below the
        // full text form.
        EXPECT_LT(r.out.size(), 4u << 20);
    }
    fresh();
    // Without this limit the same program ends in a limitcheck, as in the table above; a kill
    // shows that steps are counted while the one == operator is still printing.
    psSetStepLimit(20000, nullptr, nullptr);
    PsRun r = run(twin + "a ==");
    EXPECT_EQ(r.rc, psErrKill);
    EXPECT_LT(r.out.size(), 1u << 20);
    gPolls = 0;
    psSetStepLimit(0, abortAfterPolls, nullptr);
    r = run(twin + "a pstack");
    EXPECT_EQ(r.rc, psErrKill);
    EXPECT_LT(r.out.size(), 1u << 20);
}

// A FIFO or a device never blocks an open: only regular files are read.
TEST_F(PsTest, OnlyRegularFilesOpen) {
    const std::string dir = makeTempDir();
    ASSERT_FALSE(dir.empty());
    const std::string fifo = dir + "/pipe";
    // Nothing opens the other end of this FIFO, so a plain blocking open for reading would hang
    // the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    psAllowFolder(dir.c_str());
    // Both folders are allowed, so the refusals below come from the kind of file and not from its
    // place.
    psAllowFolder("/dev");
    const TextCase cases[] = {
        {"(" + fifo + ") (r) file", "", psErrInvalidFileAccess},
        {"(" + fifo + ") run", "", psErrInvalidFileAccess},
        {"(/dev/zero) (r) file", "", psErrInvalidFileAccess},
        {"(" + dir + ") (r) file", "", psErrInvalidFileAccess},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The rows share one interpreter state, so clear drops the operands that the refused row
        // before left behind.
        const PsRun r = run("clear " + c.text);
        EXPECT_EQ(r.rc, c.rc);
    }
    // A FIFO is refused as the document itself too, here with -1 from psInterpret.
    EXPECT_EQ(psInterpret(fifo.c_str(), -1, psRunFile), -1);
    std::system(("rm -rf " + dir).c_str());
}

// A document may read beside itself while it runs, but not hidden files or
// folders there, and a later run has no allowance left from an earlier one.
TEST_F(PsTest, DocumentFolderAllowance) {
    const std::string dir = makeTempDir();
    ASSERT_FALSE(dir.empty());
    mkdir((dir + "/sub").c_str(), 0700);
    mkdir((dir + "/.ssh").c_str(), 0700);
    writeFile(dir + "/sub/ok.ps", "(ok) print");
    writeFile(dir + "/.ssh/id", "(key) print");
    writeFile(dir + "/.hidden", "(hidden) print");
    // Each body is a printf format whose %s takes the temporary folder, as its name is known only
    // at run time.
    const struct {
        const char* body;
        const char* out;
        int32_t rc;
    } cases[] = {
        {"(%s/sub/ok.ps) run", "ok", 0},
        {"(%s/sub/../sub/ok.ps) run", "ok", 0},
        {"(%s/.ssh/id) run", "", psErrInvalidFileAccess},
        {"(%s/.hidden) run", "", psErrInvalidFileAccess},
        {"(%s/sub/../.ssh/id) (r) file", "", psErrInvalidFileAccess},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        char body[512];
        std::snprintf(body, sizeof body, c.body, dir.c_str());
        writeFile(dir + "/doc.ps", body);
        fresh();
        // No psAllowFolder call comes before this: the right to read sub/ok.ps comes from running
        // a document that lies in the same folder.
        EXPECT_EQ(psInterpret((dir + "/doc.ps").c_str(), -1, psRunFile), c.rc);
        // Only as many characters as the row expects are compared. For a refused row that is none,
        // so its return code decides.
        EXPECT_EQ(output().substr(0, std::strlen(c.out)), c.out);
    }
    // After the document ended its folder is closed again.
    fresh();
    writeFile(dir + "/doc.ps", "1");
    EXPECT_EQ(psInterpret((dir + "/doc.ps").c_str(), -1, psRunFile), 0);
    // This program is a string and has no folder of its own, so the file that the first row could
    // read is now refused.
    EXPECT_EQ(run("(" + dir + "/sub/ok.ps) run").rc, psErrInvalidFileAccess);
    std::system(("rm -rf " + dir).c_str());
}

// An empty, blank or comment-only document runs as an empty program.
TEST_F(PsTest, EmptyDocumentsRun) {
    const std::string dir = makeTempDir();
    ASSERT_FALSE(dir.empty());
    for (const char* body :
         {"", " ", "\n\n", "   \n\t  \n", "%!PS\n", "%!PS-Adobe-3.0\n% nothing\n"}) {
        // PrintToString shows line breaks and tabs as escapes, so the blank bodies can be told
        // apart in a failure message.
        SCOPED_TRACE(testing::PrintToString(std::string(body)));
        writeFile(dir + "/doc.ps", body);
        fresh();
        EXPECT_EQ(psInterpret((dir + "/doc.ps").c_str(), -1, psRunFile | psRunResetStacks), 0);
        EXPECT_EQ(output(), "");
    }
    std::system(("rm -rf " + dir).c_str());
}
