// What the desktop tests of the real modeler share: the program started on
// a display with a home of its own, its top-level windows, the command
// probe's lines in and answers out (see command_probe.cpp), polling with a
// deadline, screenshots kept in the build folder (tests/artifacts) and
// read back, and the session of one test: a server, the probe's modeler on
// it with a scene, its view found.
// Include after GoogleTest: Xlib defines None and Bool as macros.
#pragma once

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/spawn.h"
#include "tests/common/testtemp.h"
#include "tests/common/xvfb.h"

using Clock = std::chrono::steady_clock;

struct Modeler {
    pid_t pid = -1;
    std::string errPath;
    int status = -1;
    // extraEnv: more "NAME=value" entries for the program's environment.
    bool start(const std::string& display, const std::string& home,
               const char* program = VLX_MODELER, const std::string& scene = "",
               const std::vector<std::string>& extraEnv = {}) {
        errPath = home + "/stderr.txt";
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The program's temporary folders go in the home, which the test
        // removes: a program killed at the end cannot remove them itself.
        (void)mkdir((home + "/tmp").c_str(), 0700);
        std::vector<std::string> env = {"DISPLAY=" + display, "HOME=" + home,
                                        "XDG_CONFIG_HOME=" + home + "/config",
                                        "TMPDIR=" + home + "/tmp", "PATH=/usr/bin:/bin"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<std::string> argv = {program};
        if (!scene.empty()) argv.push_back(scene);
        pid = testSpawn(argv, env, -1, err);
        close(err);
        return pid > 0;
    }
    bool waitExit(int ms) {
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Processor time used so far, in milliseconds (user and system).
    double cpuMs() const {
        std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
        std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        size_t close = s.rfind(')');
        if (close == std::string::npos) return -1;
        std::istringstream in(s.substr(close + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && in >> field; ++i) {
            if (i == 14) utime = std::stoull(field);
            if (i == 15) stime = std::stoull(field);
        }
        return 1000.0 * static_cast<double>(utime + stime) /
               static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    std::string err() const {
        std::ifstream f(errPath);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    ~Modeler() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// A window listed a moment ago may be gone when it is asked about (a popup
// list closing): the failed request is no failure of the test.
inline int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

// A top-level window by its name, waited for with a deadline.
inline Window waitForWindow(Display* d, const char* name, int ms) {
    XSetErrorHandler(ignoreXErrors);
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) {
                char* title = nullptr;
                XWindowAttributes a;
                if (XFetchName(d, kids[i], &title) && title && std::strcmp(title, name) == 0 &&
                    XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable)
                    found = kids[i];
                if (title) XFree(title);
            }
            if (kids) XFree(kids);
        }
        if (found) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// What a window manager sends when the user closes a window.
inline void askToClose(Display* d, Window w) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

inline std::string makeHome() {
    char t[] = "/tmp/vlx_desktop_XXXXXX";
    return testMkdtemp(t);
}

inline int run(const std::string& cmd) {
    return system(cmd.c_str());
}

// The command probe of one session: command lines in, answer lines out,
// and the panels' controls as the probe reports them.
struct Probe {
    std::string home;
    // Hands the lines over without waiting (a command that runs a modal
    // loop answers only when the loop ends).
    bool send(const std::string& lines) const {
        remove((home + "/commands.done").c_str());
        {
            std::ofstream cmd(home + "/commands.tmp");
            cmd << lines;
        }
        return std::rename((home + "/commands.tmp").c_str(), (home + "/commands").c_str()) == 0;
    }
    std::vector<std::string> ask(const std::string& lines) const {
        std::vector<std::string> out;
        if (!send(lines)) return out;
        auto end = Clock::now() + std::chrono::seconds(20);
        while (!testFileExists(home + "/commands.done") && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream a(home + "/answers");
        for (std::string l; std::getline(a, l);) out.push_back(l);
        return out;
    }
    long value(int state) const {
        std::vector<std::string> a = ask("? " + std::to_string(state) + "\n");
        return a.empty() ? -1 : std::stol(a[0]);
    }
    // The dock code of a panel (1 closed).
    int dock(const char* name) const {
        std::vector<std::string> a = ask(std::string("@ ") + name + "\n");
        long r[4];
        int code = 1;
        if (!a.empty())
            std::sscanf(a[0].c_str(), "%ld %ld %ld %ld %d", &r[0], &r[1], &r[2], &r[3], &code);
        return code;
    }
    struct Control {
        char kind = 0;
        unsigned state = 0, value = 0;
        long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int count = 0;
        long cx() const { return (x0 + x1) / 2; }
        long cy() const { return (y0 + y1) / 2; }
    };
    std::vector<Control> controls(const char* panel) const {
        std::vector<Control> out;
        for (const std::string& l : ask(std::string("# ") + panel + "\n")) {
            Control c;
            if (std::sscanf(l.c_str(), "%c %u %u %ld %ld %ld %ld %d", &c.kind, &c.state, &c.value,
                            &c.x0, &c.y0, &c.x1, &c.y1, &c.count) == 8)
                out.push_back(c);
        }
        return out;
    }
    // The first control of that kind and state.
    Control find(const char* panel, char kind, unsigned state) const {
        for (const Control& c : controls(panel))
            if (c.kind == kind && c.state == state) return c;
        return {};
    }
    std::string help() const {
        std::vector<std::string> a = ask("h\n");
        return a.empty() ? "" : a[0];
    }
};

// Polls until the check holds or the deadline passes; the check's last
// answer.
template <typename F>
bool waitUntil(F check, int ms = 10000) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (check()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

inline std::string pt(long x, long y) {
    return " " + std::to_string(x) + " " + std::to_string(y);
}

inline void screenshot(const std::string& display, const char* name) {
    if (!testFileExists("/usr/bin/xwd") || !testFileExists("/usr/bin/convert")) return;
    std::string dir = std::string(VLX_BINARY_DIR) + "/tests/artifacts";
    mkdir(dir.c_str(), 0755);
    (void)run("/usr/bin/xwd -root -silent -display " + display + " | /usr/bin/convert xwd:- " +
              dir + "/" + name);
}

// The viewable top-level windows, and one that was not among them.
inline std::vector<Window> topWindows(Display* d) {
    XSetErrorHandler(ignoreXErrors);
    std::vector<Window> out;
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable)
                out.push_back(kids[i]);
        }
        if (kids) XFree(kids);
    }
    return out;
}
inline Window newWindow(Display* d, const std::vector<Window>& before, XWindowAttributes* a,
                        int ms) {
    Window found = 0;
    (void)waitUntil(
        [&] {
            for (Window w : topWindows(d))
                if (std::find(before.begin(), before.end(), w) == before.end() &&
                    XGetWindowAttributes(d, w, a)) {
                    found = w;
                    return true;
                }
            return false;
        },
        ms);
    return found;
}

// A screenshot of the whole display, kept as tests/artifacts/name and read
// back as rows of red, green and blue bytes.
struct ScreenShot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool take(const std::string& display, const char* name) {
        rgb.clear();
        if (!testFileExists("/usr/bin/xwd") || !testFileExists("/usr/bin/convert")) return false;
        screenshot(display, name);
        const std::string path = std::string(VLX_BINARY_DIR) + "/tests/artifacts/" + name;
        FILE* p = popen(("/usr/bin/convert " + path + " -depth 8 ppm:-").c_str(), "r");
        if (!p) return false;
        // The header's three numbers after "P6", past any comment lines.
        long header[3] = {0, 0, 0};
        int c = std::fgetc(p) == 'P' && std::fgetc(p) == '6' ? ' ' : EOF;
        for (int n = 0; n < 3 && c != EOF;) {
            c = std::fgetc(p);
            if (c == '#') {
                while (c != EOF && c != '\n') c = std::fgetc(p);
            } else if (c >= '0' && c <= '9') {
                header[n] = header[n] * 10 + (c - '0');
                const int next = std::fgetc(p);
                if (next < '0' || next > '9') ++n;
                if (next != EOF) std::ungetc(next, p);
            }
        }
        width = int(header[0]), height = int(header[1]);
        // One blank ends the header.
        if (c != EOF && header[2] == 255 && std::fgetc(p) != EOF && width > 0 && height > 0) {
            rgb.resize(size_t(width) * size_t(height) * 3);
            if (std::fread(rgb.data(), 1, rgb.size(), p) != rgb.size()) rgb.clear();
        }
        pclose(p);
        return !rgb.empty();
    }
    // The pixel's three bytes; black outside the picture.
    const unsigned char* at(long x, long y) const {
        static const unsigned char kBlack[3] = {0, 0, 0};
        if (rgb.empty() || x < 0 || y < 0 || x >= width || y >= height) return kBlack;
        return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    }
};

// Whether the programs the session tests drive the desktop with are
// installed: the server, xdotool, xwd and ImageMagick.
inline bool sessionToolsInstalled() {
    return xvfbInstalled() && testFileExists("/usr/bin/xdotool") &&
           testFileExists("/usr/bin/xwd") && testFileExists("/usr/bin/convert");
}

// A window's rectangle on the screen; empty when the window is gone.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};
inline Rect onScreen(Display* d, Window w) {
    XWindowAttributes a;
    Rect r;
    Window child;
    if (!XGetWindowAttributes(d, w, &a) ||
        !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &r.x, &r.y, &child))
        return {};
    r.w = a.width;
    r.h = a.height;
    return r;
}

// Part of the screen, from (x0, y0) up to (x1, y1) left out.
struct Area {
    long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    long width() const { return x1 - x0; }
    long height() const { return y1 - y0; }
};
inline Area areaOf(const Rect& r) {
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}
// A view's inner part, clear of the icons along its edges.
inline Area innerPart(const Rect& r) {
    return {r.x + r.w / 8, r.y + r.h / 8, r.x + 7 * r.w / 8, r.y + 7 * r.h / 8};
}
// A view above the panels docked along its bottom.
inline Area aboveDock(const Rect& r) {
    return {r.x + r.w / 16, r.y + r.h / 16, r.x + 15 * r.w / 16, r.y + 3 * r.h / 4};
}

// Pixels of the area that differ between two shots.
inline long changedPixels(const ScreenShot& a, const ScreenShot& b, const Area& in) {
    long n = 0;
    for (long y = in.y0; y < in.y1; ++y)
        for (long x = in.x0; x < in.x1; ++x) {
            const unsigned char* p = a.at(x, y);
            const unsigned char* q = b.at(x, y);
            n += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
        }
    return n;
}

// The current object's wire: white.
inline bool whiteWire(const unsigned char* p) {
    return p[0] > 240 && p[1] > 240 && p[2] > 240;
}
// The wire of an object that is not current: blue well above red and green.
inline bool blueWire(const unsigned char* p) {
    return p[2] > p[0] + 40 && p[2] > p[1] + 40;
}

// Pixels of the area that pass the test: their count, box and mean place.
struct Pixels {
    long n = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, mx = 0, my = 0;
};
template <typename F>
Pixels pixelsOf(const ScreenShot& s, const Area& in, F test) {
    Pixels b;
    for (long y = in.y0; y < in.y1; ++y)
        for (long x = in.x0; x < in.x1; ++x) {
            if (!test(s.at(x, y))) continue;
            ++b.n, b.mx += x, b.my += y;
            b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
            b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
        }
    if (b.n) b.mx /= b.n, b.my /= b.n;
    return b;
}

// The box of the pixels of one colour inside the area.
inline Area colourBox(const ScreenShot& shot, const Area& in, const unsigned char* rgb) {
    Area box{in.x1, in.y1, in.x0, in.y0};
    for (long y = in.y0; y < in.y1; ++y)
        for (long x = in.x0; x < in.x1; ++x)
            if (std::memcmp(shot.at(x, y), rgb, 3) == 0) {
                box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1), box.y1 = std::max(box.y1, y + 1);
            }
    return box;
}

// A scene file's selection named in its scene chunk ("Selected name,1"
// for "Selected (None)"); the chunk's size grows by what the name adds.
inline bool selectInFile(const std::string& path, const std::string& name) {
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string none = "Selected (None)", selected = "Selected " + name + ",1";
    const size_t at = text.find(none);
    const size_t size = text.rfind("Size ", at);
    if (at == std::string::npos || size == std::string::npos) return false;
    char grown[16];
    std::snprintf(grown, sizeof grown, "%08ld",
                  std::stol(text.substr(size + 5, 8)) + long(selected.size() - none.size()));
    text.replace(at, none.size(), selected);
    text.replace(size + 5, 8, grown);
    std::ofstream(path, std::ios::binary) << text;
    return true;
}

inline off_t fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The scene saved by the program over its file (state 1 = 1024); read runs
// once the file has bytes, again until it finds the saved scene it waits
// for.
template <typename F>
bool saveScene(const Probe& p, const std::string& path, F read) {
    (void)p.ask("1 1024\n");
    return waitUntil([&] { return fileSize(path) > 0 && read(); }, 10000);
}

// One test's session: a server of its own, the command probe's modeler on
// it with a home and a scene, the program's frame and perspective view and
// where the view lies on the screen; xdo runs xdotool on that display. The
// program is stopped with stopSignal and the home removed when the record
// goes.
struct ModelerSession {
    Xvfb x;
    Probe p{makeHome()};
    Modeler m;
    Display* d = nullptr;
    Window frame = 0, view = 0;
    Rect r;
    std::string xdo;
    int stopSignal = SIGTERM;
    ModelerSession() = default;
    ModelerSession(const ModelerSession&) = delete;
    ModelerSession& operator=(const ModelerSession&) = delete;
    ~ModelerSession() {
        if (d) XCloseDisplay(d);
        if (m.pid > 0) testStop(m.pid, stopSignal);
        (void)run("rm -rf '" + p.home + "'");
    }
    // The server of that size, the program with the scene (none: an empty
    // one) and more environment; fails the test fatally (call it through
    // ASSERT_NO_FATAL_FAILURE) when the program's windows do not show.
    void open(const std::string& scene = "", int width = 1024, int height = 768,
              const std::vector<std::string>& extraEnv = {}) {
        ASSERT_TRUE(x.start(width, height));
        ASSERT_TRUE(m.start(x.display, p.home, VLX_COMMAND_PROBE, scene, extraEnv));
        d = XOpenDisplay(x.display.c_str());
        ASSERT_NE(d, nullptr);
        frame = waitForWindow(d, "Voxlane3", 20000);
        ASSERT_NE(frame, 0u) << m.err();
        view = waitForWindow(d, "Perspective", 5000);
        ASSERT_NE(view, 0u);
        // On a busy machine the frame may still be laying out its views when
        // the view first shows: take its place once it has held still.
        r = onScreen(d, view);
        int still = 0;
        (void)waitUntil(
            [&] {
                const Rect now = onScreen(d, view);
                still = now.x == r.x && now.y == r.y && now.w == r.w && now.h == r.h ? still + 1 : 0;
                r = now;
                return still >= 4;
            },
            5000);
        ASSERT_GT(r.w, 50);
        xdo = "DISPLAY=" + x.display + " /usr/bin/xdotool ";
    }
    int act(const std::string& what) const { return run(xdo + what); }
    // A click at (cx, cy) given again until check holds within a few
    // seconds of it: on a busy machine a click that comes before the view
    // takes input is lost.
    template <typename F>
    bool clickUntil(long cx, long cy, F check, int ms = 30000) const {
        return waitUntil(
            [&] {
                (void)act("mousemove" + pt(cx, cy) + " click 1");
                return waitUntil(check, 3000);
            },
            ms);
    }
};
