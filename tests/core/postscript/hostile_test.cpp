// Hostile programs: endless loops stopped by the host's step limit or abort
// test, deep recursion, absurd sizes, and files a document may not touch.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/core/postscript/ps_fixture.h"

namespace {
int32_t gPolls = 0;
int32_t abortAfterPolls(void*) {
    return ++gPolls > 3 ? 1 : 0;
}

std::string makeTempDir() {
    char tmpl[] = "/tmp/vlxpsXXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? std::string(d) : std::string();
}

struct TextCase {
    std::string text;
    std::string stack;
    int32_t rc = 0;
    const char* out = nullptr;
};

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}
}  // namespace

TEST_F(PsTest, HostileTable) {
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
        if (c.stack != "*") {
            EXPECT_EQ(r.stack, c.stack);
        }
    }
    EXPECT_NE(access("/tmp/vlxps-should-not-exist", F_OK), 0);
}

TEST_F(PsTest, EndlessLoopStopsAtStepLimit) {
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
    EXPECT_EQ(r.stack, "500500");
}

TEST_F(PsTest, EndlessLoopStopsAtAbortTest) {
    gPolls = 0;
    psSetStepLimit(0, abortAfterPolls, nullptr);
    const PsRun r = run("{ } loop");
    EXPECT_EQ(r.rc, psErrKill);
    EXPECT_GT(gPolls, 3);
}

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
    symlink((outside + "/secret.ps").c_str(), (inside + "/link.ps").c_str());
    psAllowFolder(inside.c_str());
    const std::string q = "(" + inside;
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
