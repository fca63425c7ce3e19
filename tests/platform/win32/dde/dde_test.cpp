// The DDE server on the message loop, against peers in forked processes: a
// request sent at once is answered, and one whose bytes trickle in is
// dropped when its time is up, without holding the loop longer than that.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/win32/dde/dde.h"
#include "platform/win32/win32.h"
#include "tests/common/testtemp.h"

namespace {
using Clock = std::chrono::steady_clock;

int gRequests = 0;

HDDEDATA CALLBACK answer(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    ++gRequests;
    if (type == XTYP_CONNECT) return reinterpret_cast<HDDEDATA>(1);
    if (type == XTYP_REQUEST) {  // an answer far larger than a socket holds
        const std::string big(1 << 20, 'd');
        return DdeCreateDataHandle(0, reinterpret_cast<const BYTE*>(big.data()),
                                   static_cast<DWORD>(big.size()), 0, nullptr, 1, 0);
    }
    return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(DDE_FACK));
}

// The socket folder is found once per process: one runtime folder for all.
std::string gRuntime;

struct DdeServer : ::testing::Test {
    DWORD inst = 0;
    HSZ service = nullptr;
    static void SetUpTestSuite() {
        const char* tmp = getenv("TMPDIR");
        std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vlxddeXXXXXX";
        if (testMkdtemp(dir.data())) gRuntime = dir;
        setenv("XDG_RUNTIME_DIR", gRuntime.c_str(), 1);
    }
    static void TearDownTestSuite() {
        rmdir(ddeSocketFolder());
        rmdir(gRuntime.c_str());
    }
    void SetUp() override {
        ASSERT_STRNE(ddeSocketFolder(), "");
        ASSERT_EQ(DdeInitialize(&inst, answer, 0, 0), DMLERR_NO_ERROR);
        service = DdeCreateStringHandle(inst, "VlxTest", 0);
        ASSERT_NE(DdeNameService(inst, service, nullptr, DNS_REGISTER), nullptr);
        gRequests = 0;
    }
    void TearDown() override {
        ddeSetRequestTimeLimit(0);
        (void)DdeFreeStringHandle(inst, service);
        (void)DdeUninitialize(inst);
    }
    std::string socketPath() const { return std::string(ddeSocketFolder()) + "/vlxtest"; }

    // Pumps the loop until the child exits; the longest single pump.
    long pumpUntilExit(pid_t child, int* status) {
        long longest = 0;
        const auto giveUp = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < giveUp) {
            const auto t0 = Clock::now();
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            }
            const long took =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
            if (took > longest) longest = took;
            if (waitpid(child, status, WNOHANG) == child) return longest;
            usleep(2000);
        }
        kill(child, SIGKILL);
        (void)waitpid(child, status, 0);
        return -1;
    }
};

// A request sent whole is answered through the loop.
TEST_F(DdeServer, AWholeRequestIsAnswered) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        DWORD me = 0;
        if (DdeInitialize(&me, answer, 0, 0) != DMLERR_NO_ERROR) _exit(2);
        HSZ s = DdeCreateStringHandle(me, "VlxTest", 0);
        HSZ t = DdeCreateStringHandle(me, "Topic", 0);
        HCONV c = DdeConnect(me, s, t, nullptr);
        if (!c) _exit(3);
        const char cmd[] = "[open]";
        DWORD result = 0;
        HDDEDATA d = DdeClientTransaction(reinterpret_cast<const BYTE*>(cmd), sizeof cmd, c,
                                          nullptr, 1, XTYP_EXECUTE, 5000, &result);
        _exit(d ? 0 : 4);
    }
    int status = 0;
    ASSERT_GE(pumpUntilExit(pid, &status), 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(gRequests, 2);  // the connect and the execute
}

// A connection of a peer to the test's service; -1 when refused.
int connectPeer(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    return fd;
}

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A peer announces a 1 MiB frame and sends a byte now and then: it is cut
// off at the time limit, and no pump of the loop waits much longer.
TEST_F(DdeServer, ATricklingRequestIsDroppedInTime) {
    ddeSetRequestTimeLimit(400);
    const std::string path = socketPath();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGPIPE, SIG_IGN);
        const int fd = connectPeer(path);
        if (fd < 0) _exit(2);
        const unsigned char head[4] = {0, 0, 0x10, 0};  // 1 MiB follows
        if (send(fd, head, 4, 0) != 4) _exit(3);
        // A byte every 150 ms for up to 3 s: far within any per-read wait.
        for (int i = 0; i < 20; ++i) {
            usleep(150000);
            if (send(fd, "x", 1, MSG_NOSIGNAL) != 1) _exit(0);  // dropped
        }
        _exit(1);  // still connected after 3 s
    }
    int status = 0;
    const long longest = pumpUntilExit(pid, &status);
    ASSERT_GE(longest, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the connection was dropped";
    EXPECT_LT(longest, 1000) << "the loop was held " << longest << " ms";
    EXPECT_EQ(gRequests, 0);
}

// A peer asks for data and never reads the answer: the server gives up on
// it instead of waiting for room in the socket.
TEST_F(DdeServer, AnAnswerNobodyReadsIsGivenUpInTime) {
    ddeSetRequestTimeLimit(400);
    const std::string path = socketPath();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = connectPeer(path);
        if (fd < 0) _exit(2);
        std::string body, frame;
        put32(body, 2);  // a transaction
        put32(body, 5), body += "Topic";
        put32(body, XTYP_REQUEST);
        put32(body, 1);
        put32(body, 4), body += "Item";
        put32(body, 0);
        put32(frame, static_cast<uint32_t>(body.size()));
        frame += body;
        if (send(fd, frame.data(), frame.size(), 0) != static_cast<ssize_t>(frame.size())) _exit(3);
        usleep(2500000);  // reads nothing
        _exit(0);
    }
    int status = 0;
    const long longest = pumpUntilExit(pid, &status);
    ASSERT_GE(longest, 0);
    EXPECT_EQ(gRequests, 1);
    EXPECT_LT(longest, 1500) << "the loop was held " << longest << " ms";
}

}  // namespace
