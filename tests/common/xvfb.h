// An X server of a test's own. Xvfb picks a free display number itself and
// writes it to a pipe once it accepts clients (-displayfd), so tests that
// run at once never share a display, never race for a number, and never
// guess how long the server takes to come up. The server stops when the
// record goes.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

struct Xvfb {
    pid_t pid = -1;
    std::string display;  // ":N" once started

    Xvfb() = default;
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb() { stop(); }

    // Starts a server with one screen of width x height at 24 bits and no
    // TCP listener. False when Xvfb is missing or did not come up within a
    // minute (it is stopped then).
    [[nodiscard]] bool start(int width = 1024, int height = 768);
    // Ends the server with sig (SIGKILL makes a display that goes away).
    void stop(int sig = SIGTERM);
};

// Whether the server program is installed.
bool xvfbInstalled();
