// Messages, timers, the descriptor wait and input: posted messages in
// order, WM_QUIT after them, timers with and without windows by due time,
// capture, double clicks, key codes and characters.
#include "fixture.h"

#include <unistd.h>

using namespace wtest;

namespace {

HWND makeFrame() {
    return CreateWindowEx(0, "TestFrame", "F", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300,
                          nullptr, nullptr, nullptr, nullptr);
}

// Empties the whole queue and dispatches what it finds, so the messages also reach recordProc. The
// argument filters the returned list, not what is removed: messages for other windows are gone as
// well. Characters made by TranslateMessage are picked up by later rounds of the loop.
std::vector<UINT> drain(HWND only = nullptr) {
    std::vector<UINT> out;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        // A paint stays pending until its window is validated, which dispatching it brings about;
        // merely skipping it would find it again on the next round. Paints are left out of the
        // result.
        if (m.message == WM_PAINT) {
            DispatchMessage(&m);
            continue;
        }
        if (!only || m.hwnd == only) out.push_back(m.message);
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return out;
}

// Global because a timer procedure gets no context pointer; the test clears it before it sets its
// timers.
std::vector<std::pair<HWND, UINT_PTR>> gTimerLog;
void CALLBACK timerProc(HWND h, UINT, UINT_PTR id, DWORD) {
    gTimerLog.push_back({h, id});
}

}  // namespace

using Messages = WindowTest;

TEST_F(Messages, PostedMessagesArriveInOrderAndQuitComesLast) {
    HWND f = makeFrame();
    // Takes out what creating the frame queued, so that the first GetMessage below returns 1077.
    drain();
    PostMessage(f, 1077, 1, 2);
    // Asked for between two posts, yet 1078 and 5024 are still expected before it: quitting waits
    // until the posted messages are used up.
    PostQuitMessage(3);
    PostMessage(f, 1078, 3, 4);
    PostMessage(nullptr, 5024, 5, 6);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, 1077u);
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_EQ(m.lParam, 2);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, 1078u);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, 5024u);
    EXPECT_EQ(m.hwnd, nullptr);
    // GetMessage returns zero for WM_QUIT, which is what ends an ordinary message loop; wParam
    // carries the exit code 3.
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
    // A range filter takes the matching message first and leaves the rest.
    PostMessage(f, WM_USER + 1, 0, 0);
    PostMessage(f, 5025, 0, 0);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 5025, 5025, PM_REMOVE));
    EXPECT_EQ(m.message, 5025u);
    // Looks without removing, so the message the filter passed over is still there for the drain
    // below.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    drain();
    EXPECT_EQ(SendMessage(f, WM_GETTEXTLENGTH, 0, 0), 1);
}

TEST_F(Messages, TimersFireByDueTimeWithAndWithoutAWindow) {
    HWND f = makeFrame();
    drain();
    gTimerLog.clear();
    EXPECT_EQ(SetTimer(f, 1, 300, nullptr), 1u);
    EXPECT_EQ(SetTimer(f, 2, 100, nullptr), 2u);
    // Without a window the id passed in does not count: the call hands out its own, which is
    // needed to recognise the timer and to kill it.
    UINT_PTR free = SetTimer(nullptr, 0, 200, timerProc);
    EXPECT_NE(free, 0u);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    // At 350 ms the 100 ms timer has been due at 100, 200 and 300, but missed periods do not pile
    // up: it comes once, then the free one (200), then timer 1 (300).
    headlessAdvanceClock(350);
    std::vector<UINT_PTR> ids;
    while (PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        ids.push_back(m.wParam);
        DispatchMessage(&m);
        // Ends the loop if timers kept coming, so the comparison below fails instead of the test
        // hanging.
        if (ids.size() > 10) break;
    }
    // Each due timer once, earliest first; the free timer ran its procedure.
    EXPECT_EQ(ids, (std::vector<UINT_PTR>{2, free, 1}));
    ASSERT_EQ(gTimerLog.size(), 1u);
    EXPECT_EQ(gTimerLog[0].first, nullptr);
    EXPECT_EQ(gTimerLog[0].second, free);
    // Intervals below 10 ms are raised to 10; a killed timer is silent.
    EXPECT_TRUE(KillTimer(nullptr, free));
    EXPECT_FALSE(KillTimer(nullptr, free));
    KillTimer(f, 1);
    // Setting an id again replaces its interval. The 1 ms asked for counts as 10: nothing is due
    // after 5 ms, and the timer is due at 5 + 10 = 15.
    SetTimer(f, 2, 1, nullptr);
    headlessAdvanceClock(5);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    headlessAdvanceClock(10);
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(m.hwnd, f);
    KillTimer(f, 2);
    // Timers of a destroyed window go with it.
    SetTimer(f, 9, 10, nullptr);
    DestroyWindow(f);
    // 20 ms is past the 10 ms interval, so silence here comes from the window's end and not from
    // the timer being early.
    headlessAdvanceClock(20);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
}

TEST_F(Messages, InputComesBeforeTimersAndCaptureKeepsTheMouse) {
    HWND f = makeFrame();
    HWND child = CreateWindowEx(0, "TestFrame", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 80, f,
                                nullptr, nullptr, nullptr);
    POINT p = {20, 20};
    ClientToScreen(child, &p);
    // The pointer is put in place before the drain, so that the press below is not preceded by a
    // move message.
    headlessMouseMove(p.x, p.y);
    drain();
    SetTimer(f, 5, 10, nullptr);
    // The timer is already due when the button goes down, yet the press must be fetched first and
    // WM_TIMER second.
    headlessAdvanceClock(20);
    headlessMouseButton(1, 1, p.x, p.y);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(m.hwnd, child);
    EXPECT_EQ(m.wParam & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    KillTimer(f, 5);
    // With capture, the mouse far outside still goes to the child, in its
    // client coordinates.
    SetCapture(child);
    // Client point (20 + 300, 20 - 15) = (320, 5), well past the child's width of 100. The
    // coordinates are packed as signed 16-bit halves, hence the casts to SHORT below, which also
    // keep negative values right.
    headlessMouseMove(p.x + 300, p.y - 15);
    headlessMouseButton(1, 0, p.x + 300, p.y - 15);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(m.hwnd, child);
    EXPECT_EQ(static_cast<SHORT>(LOWORD(m.lParam)), 20 + 300);
    EXPECT_EQ(static_cast<SHORT>(HIWORD(m.lParam)), 20 - 15);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(m.hwnd, child);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    // Without capture the same point belongs to nobody of ours.
    headlessMouseMove(p.x + 2000, p.y);
    EXPECT_TRUE(drain(child).empty());
}

TEST_F(Messages, DoubleClicksNeedTheClassStyleAndCarryModifierBits) {
    HWND f = makeFrame();
    // Same procedure as TestFrame but with no CS_DBLCLKS, so both classes record alike and differ
    // in how a second press arrives.
    WNDCLASS wc = {0, recordProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, "NoDblClk"};
    RegisterClass(&wc);
    HWND plain = CreateWindowEx(0, "NoDblClk", "", WS_CHILD | WS_VISIBLE, 200, 10, 100, 80, f,
                                nullptr, nullptr, nullptr);
    drain();
    headlessKey(VK_SHIFT, 1);
    headlessKey(VK_CONTROL, 1);
    headlessDoubleClickAt(f, 30, 30);
    // The modifiers are up again before a single message is fetched, so the bits checked below
    // must belong to the moment of the click.
    headlessKey(VK_CONTROL, 0);
    headlessKey(VK_SHIFT, 0);
    auto got = drain(f);
    std::vector<UINT> mouse;
    // The range covers left down, up and double click; moves, with a lower number, and key
    // messages fall out.
    for (UINT u : got)
        if (u >= WM_LBUTTONDOWN && u <= WM_LBUTTONDBLCLK) mouse.push_back(u);
    EXPECT_EQ(mouse,
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    // drain returns message numbers alone, so the wParam is read from the record its dispatching
    // filled.
    auto dbl = take(WM_LBUTTONDBLCLK, f);
    ASSERT_EQ(dbl.size(), 1u);
    EXPECT_EQ(dbl[0].wParam & (MK_SHIFT | MK_CONTROL), static_cast<WPARAM>(MK_SHIFT | MK_CONTROL));
    headlessDoubleClickAt(plain, 10, 10);
    mouse.clear();
    for (UINT u : drain(plain))
        if (u >= WM_LBUTTONDOWN && u <= WM_LBUTTONDBLCLK) mouse.push_back(u);
    EXPECT_EQ(mouse,
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(Messages, KeysArriveAsVirtualKeysWithCharactersAndAlt) {
    HWND f = makeFrame();
    SetFocus(f);
    drain();
    headlessKeyPress(VK_F5);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(m.wParam, 0x74u);
    EXPECT_FALSE(TranslateMessage(&m));
    char name[32];
    // The key's name is looked up from the scan code in bits 16 to 23 of lParam, so this also
    // checks that the code was packed there.
    EXPECT_GT(GetKeyNameText(static_cast<LONG>(m.lParam), name, sizeof name), 0);
    EXPECT_STREQ(name, "F5");
    EXPECT_EQ(MapVirtualKey(VK_F5, MAPVK_VK_TO_VSC), 0x3Fu);
    EXPECT_EQ(MapVirtualKey(0x1E, MAPVK_VSC_TO_VK), static_cast<UINT>('A'));
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYUP));
    // Shift+A gives the character 'A' right after its key-down.
    headlessKey(VK_SHIFT, 1);
    headlessKeyPress('A');
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(VK_SHIFT));
    EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_TRUE(TranslateMessage(&m));
    // Kept because the next GetMessage overwrites m; the character must carry the lParam of the
    // key-down it came from.
    LPARAM keyLp = m.lParam;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(m.lParam, keyLp);
    headlessKey(VK_SHIFT, 0);
    // GetKeyState follows the messages fetched so far, so the release of Shift has to be taken
    // from the queue before the check.
    drain();
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
    // Alt+F is a system key with bit 29 and gives a system character.
    headlessKey(VK_MENU, 1);
    headlessKeyPress('F');
    headlessKey(VK_MENU, 0);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_SYSKEYDOWN));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(VK_MENU));
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_SYSKEYDOWN));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>('F'));
    EXPECT_TRUE(m.lParam & (1 << 29));
    EXPECT_TRUE(TranslateMessage(&m));
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_SYSCHAR));
    // Lower case, since Shift is up: the key-down carries the virtual key 'F', the character what
    // the key types.
    EXPECT_EQ(m.wParam, static_cast<WPARAM>('f'));
    drain();
}

namespace {
// Runs when the watched descriptor is readable. It takes the byte out, as a full pipe would stay
// readable, and turns it into a posted message for the window passed as context; an empty or
// failed read posts nothing.
void onReadable(int fd, int, void* ctx) {
    char c;
    if (read(fd, &c, 1) == 1)
        PostMessage(static_cast<HWND>(ctx), WM_USER + 40, static_cast<WPARAM>(c), 0);
}
}  // namespace

TEST_F(Messages, TheWaitWakesForWatchedDescriptors) {
    HWND f = makeFrame();
    drain();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(userWatchDescriptor(fds[0], 1 /* POLLIN */, onReadable, f), 0);
    EXPECT_EQ(userWatchDescriptor(fds[0], 1, onReadable, f), -1);
    // Written while the loop is blocked: the hook writes once, the wait sees it.
    headlessSetIdleHook(
        [](void* ctx) {
            // The hook can run more than once while the loop waits; the flag keeps it to a single
            // byte and so to a single message.
            static bool once = false;
            if (!once) {
                once = true;
                ASSERT_EQ(write(*static_cast<int*>(ctx), "x", 1), 1);
            }
        },
        &fds[1]);
    MSG m;
    // The queue is empty, so this call blocks: the idle hook writes, the wait sees the pipe,
    // onReadable posts, and the posted message is returned.
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 40));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>('x'));
    headlessSetIdleHook(nullptr, nullptr);
    // Unwatched before it is closed, so the wait does not go on polling a number that the system
    // may give to another file.
    userUnwatchDescriptor(fds[0]);
    close(fds[0]);
    close(fds[1]);
}
