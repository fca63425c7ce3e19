// The X11 back end under Xvfb: starts Xvfb on a free display, runs a small
// windowed program, sends a click and keys with xdotool, and checks that
// they arrived as the right messages and virtual-key codes; a screenshot
// is kept as a test artefact. Skips when Xvfb is not installed (CI
// installs it with tools/setup.sh).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/spawn.h"
#include "tests/common/xvfb.h"

namespace {

// Lines from the probe, read with a deadline.
struct Lines {
    int fd;
    std::string buf;
    bool next(std::string* line, int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            size_t nl = buf.find('\n');
            if (nl != std::string::npos) {
                *line = buf.substr(0, nl);
                buf.erase(0, nl + 1);
                return true;
            }
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            end - std::chrono::steady_clock::now())
                                            .count());
            if (left <= 0) return false;
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) return false;
            char tmp[512];
            ssize_t n = read(fd, tmp, sizeof tmp);
            if (n <= 0) return false;
            buf.append(tmp, static_cast<size_t>(n));
        }
    }
    // Reads until a line equal to want; everything read is kept in seen.
    bool until(const std::string& want, std::vector<std::string>* seen, int ms = 30000) {
        std::string l;
        while (next(&l, ms)) {
            seen->push_back(l);
            if (l == want) return true;
        }
        return false;
    }
};

int run(const std::string& cmd) {
    return system(cmd.c_str());
}

}  // namespace

TEST(X11Backend, InputUnderXvfbArrivesAsWindowsMessages) {
    if (!xvfbInstalled() || !testFileExists("/usr/bin/xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed (tools/setup.sh installs them)";
    Xvfb x;
    ASSERT_TRUE(x.start());
    const std::string display = x.display;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // The probe gets a display and no headless switch.
    std::vector<std::string> env = {"DISPLAY=" + display, "PATH=/usr/bin:/bin"};
    if (const char* home = getenv("HOME")) env.push_back(std::string("HOME=") + home);
    pid_t probe = testSpawn({VLX_X11_PROBE}, env, pipeFds[1]);
    close(pipeFds[1]);
    Lines lines{pipeFds[0], {}};
    std::string ready;
    ASSERT_TRUE(lines.next(&ready, 60000)) << "the probe did not start";
    int cx, cy, bx, by;
    ASSERT_EQ(sscanf(ready.c_str(), "READY child %d %d button %d %d", &cx, &cy, &bx, &by), 4)
        << ready;
    std::string xd = "DISPLAY=" + display + " /usr/bin/xdotool ";
    std::vector<std::string> seen;
    ASSERT_EQ(run(xd + "mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " click 1"),
              0);
    EXPECT_TRUE(lines.until("LBUTTONDOWN child 20 20", &seen)) << seen.size();
    ASSERT_EQ(run(xd + "key F5"), 0);
    EXPECT_TRUE(lines.until("KEYDOWN child 0x74", &seen));
    ASSERT_EQ(run(xd + "key shift+a"), 0);
    EXPECT_TRUE(lines.until("KEYDOWN child 0x10", &seen));
    EXPECT_TRUE(lines.until("KEYDOWN child 0x41", &seen));
    EXPECT_TRUE(lines.until("CHAR child A", &seen));
    ASSERT_EQ(run(xd + "key alt+f"), 0);
    EXPECT_TRUE(lines.until("SYSKEYDOWN child 0x46", &seen));
    EXPECT_TRUE(lines.until("SYSCHAR child f", &seen));
    ASSERT_EQ(run(xd + "mousemove " + std::to_string(bx) + " " + std::to_string(by) + " click 1"),
              0);
    const size_t beforeClick = seen.size();
    EXPECT_TRUE(lines.until("COMMAND dialog 1", &seen)) << [&] {
        std::string got;
        for (size_t i = beforeClick; i < seen.size(); ++i) got += seen[i] + "; ";
        return "after the click: " + got;
    }();
    // The screenshot, kept next to the test programs.
    std::string dir = std::string(VLX_BINARY_DIR) + "/tests/artifacts";
    mkdir(dir.c_str(), 0755);
    const std::string kept = dir + "/x11_probe.png";
    // Read from a file of this run's own, then put in place whole.
    const std::string shot = kept + "." + std::to_string(getpid()) + ".png";
    if (testFileExists("/usr/bin/xwd") && testFileExists("/usr/bin/convert")) {
        EXPECT_EQ(run("/usr/bin/xwd -root -silent -display " + display +
                      " | /usr/bin/convert xwd:- " + shot),
                  0);
        EXPECT_TRUE(testFileExists(shot));
        // The child's client area shows the window colour at its top left.
        std::string px = "/usr/bin/convert " + shot + " -format '%[pixel:p{" +
                         std::to_string(cx + 2) + "," + std::to_string(cy - 10) + "}]' info:";
        FILE* p = popen(px.c_str(), "r");
        char buf[64] = {};
        if (p) {
            size_t n = fread(buf, 1, sizeof buf - 1, p);
            buf[n] = 0;
            pclose(p);
        }
        EXPECT_TRUE(strstr(buf, "white") || strstr(buf, "255,255,255")) << buf;
        EXPECT_EQ(rename(shot.c_str(), kept.c_str()), 0);
    }
    ASSERT_EQ(run(xd + "key F12"), 0);
    EXPECT_TRUE(lines.until("STRIP 150 20", &seen)) << (seen.empty() ? "" : seen.back());
    EXPECT_TRUE(lines.until("END", &seen));
    // The display's answers to raises did not size the pop-up back.
    for (const std::string& l : seen) EXPECT_NE(l, "STRIP SIZE 300");
    int status = 0;
    waitpid(probe, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(pipeFds[0]);
}

// Run with neither a display nor the headless back end, a message box and
// a modal dialog fail at once (they waited for input that could never come).
TEST(NoDisplay, ModalBoxesFailAtOnce) {
    FILE* p = popen(("/usr/bin/env -u DISPLAY -u VOXLANE_HEADLESS /usr/bin/timeout 20 " +
                     std::string(VLX_X11_PROBE) + " --box")
                        .c_str(),
                    "r");
    ASSERT_NE(p, nullptr);
    char buf[64] = {};
    const size_t n = fread(buf, 1, sizeof buf - 1, p);
    buf[n] = 0;
    EXPECT_EQ(pclose(p), 0) << "the probe ended by itself";
    EXPECT_STREQ(buf, "0 -1\n");
}
