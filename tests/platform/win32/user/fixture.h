// A small fixture for window tests: one frame class whose procedure
// records every message it gets, so tests can check what arrived in which
// order.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/win32.h"
#include "platform/win32/backend/headless.h"

namespace wtest {

// One message as recordProc received it. Sent messages appear here as well as dispatched ones; a
// posted message shows up after it is dispatched, not when it is posted.
struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Seen>& seen() {
    static std::vector<Seen> s;
    return s;
}

inline LRESULT CALLBACK recordProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Recorded before the default handling, so messages that DefWindowProc sends in turn stand
    // after the one that caused them.
    seen().push_back({h, m, w, l});
    return DefWindowProc(h, m, w, l);
}

inline void registerClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    // The 16 extra bytes hold the window words that the window tests use at offsets 0 and 8.
    WNDCLASS wc = {CS_DBLCLKS,
                   recordProc,
                   0,
                   16,
                   nullptr,
                   nullptr,
                   LoadCursor(nullptr, IDC_ARROW),
                   reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1),
                   nullptr,
                   "TestFrame"};
    ASSERT_NE(RegisterClass(&wc), 0);
}

// Copies the matches in order of arrival and leaves the record as it is; a null window matches all
// windows.
inline std::vector<Seen> take(UINT msg, HWND h = nullptr) {
    std::vector<Seen> out;
    for (const Seen& s : seen())
        if (s.msg == msg && (!h || s.hwnd == h)) out.push_back(s);
    return out;
}

inline void pump() {
    headlessPump();
}

// Drops every window and pending message a test left behind.
struct WindowTest : ::testing::Test {
    void SetUp() override {
        registerClasses();
        headlessSetIdleHook(nullptr, nullptr);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        seen().clear();
    }
    void TearDown() override {
        // The top window is asked for anew each round, as destroying one can take its owned
        // windows with it.
        for (HWND h = GetTopWindow(nullptr); h; h = GetTopWindow(nullptr)) DestroyWindow(h);
        headlessSetIdleHook(nullptr, nullptr);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        // Key and button state would outlast the test. The releases may queue messages, hence the
        // drain after them.
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON, VK_RBUTTON})
            headlessKey(static_cast<uint32_t>(vk), 0);
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
};

}  // namespace wtest
