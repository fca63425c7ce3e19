// Xvfb on a display of its own choosing. The wait for its number is long:
// on a machine loaded by parallel builds the server can take many seconds
// to start, and the number arrives the moment it is ready, so a long limit
// costs nothing when all is well.
#include "tests/common/xvfb.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "tests/common/spawn.h"

namespace {
constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr int kStartMs = 60000;
}  // namespace

bool Xvfb::start(int width, int height) {
    stop();
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = testSpawn(
        {kXvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0",
         std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
        {}, -1, -1, fds[1]);
    close(fds[1]);
    std::string number;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        pollfd p = {fds[0], POLLIN, 0};
        char c;
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0 || read(fds[0], &c, 1) != 1 ||
            c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty() || pid <= 0) {
        stop(SIGKILL);
        return false;
    }
    display = ":" + number;
    return true;
}

void Xvfb::stop(int sig) {
    testStop(pid, sig);
    display.clear();
}

bool xvfbInstalled() {
    return testFileExists(kXvfb);
}
