// The window tree: frames with child caption windows and sizable children
// answer hit tests, moves and sizes by the mouse, z-order changes, window
// words and subclassing, and paint through WM_PAINT.
#include "fixture.h"

#include <algorithm>

using namespace wtest;

namespace {

constexpr DWORD kChildCaption = WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                WS_MAXIMIZEBOX | WS_CLIPSIBLINGS;

struct Tree {
    HWND frame, view, panel;
};

// In the frame's client area the view covers 10..210 by 10..160 and the panel 150..350 by
// 100..250, so they overlap in 150..210 by 100..160; the z-order and drawing tests rely on that.
// For a child the menu argument is its id, here 7 and 8.
Tree makeTree() {
    Tree t;
    t.frame = CreateWindowEx(0, "TestFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                             640, 480, nullptr, nullptr, nullptr, nullptr);
    t.view = CreateWindowEx(0, "TestFrame", "View", kChildCaption, 10, 10, 200, 150, t.frame,
                            reinterpret_cast<HMENU>(7), nullptr, nullptr);
    t.panel =
        CreateWindowEx(0, "TestFrame", "", WS_CHILD | WS_VISIBLE | WS_THICKFRAME | WS_CLIPSIBLINGS,
                       150, 100, 200, 150, t.frame, reinterpret_cast<HMENU>(8), nullptr, nullptr);
    return t;
}

// Counts from the window's outer corner, frame and caption included, not from its client area: (0,
// 0) is the top left corner of the border.
POINT screen(HWND h, int x, int y) {
    RECT r;
    GetWindowRect(h, &r);
    return {r.left + x, r.top + y};
}

// Feeds in the whole gesture first and lets the closing pump handle it, so the window has its
// final place when this returns. The stop halfway gives the drag more than one move to follow.
void drag(POINT from, POINT to) {
    headlessMouseMove(from.x, from.y);
    headlessMouseButton(1, 1, from.x, from.y);
    headlessMouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
    headlessMouseMove(to.x, to.y);
    headlessMouseButton(1, 0, to.x, to.y);
    headlessPump();
}

}  // namespace

using WindowTree = WindowTest;

TEST_F(WindowTree, FramesAndClientAreasFollowTheStyles) {
    Tree t = makeTree();
    RECT c, w;
    GetClientRect(t.frame, &c);
    // The sizable frame takes 4 pixels on each side: 640 - 8 = 632 across. The height loses the
    // caption as well.
    EXPECT_EQ(c.right, 640 - 2 * 4);
    EXPECT_EQ(c.bottom, 480 - 2 * 4 - GetSystemMetrics(SM_CYCAPTION));
    GetWindowRect(t.view, &w);
    POINT o = {0, 0};
    ClientToScreen(t.frame, &o);
    EXPECT_EQ(w.left, o.x + 10);
    EXPECT_EQ(w.top, o.y + 10);
    GetClientRect(t.view, &c);
    EXPECT_EQ(c.right, 200 - 8);
    EXPECT_EQ(c.bottom, 150 - 8 - GetSystemMetrics(SM_CYCAPTION));
    RECT adj = {0, 0, 100, 50};
    AdjustWindowRectEx(&adj, WS_OVERLAPPEDWINDOW, FALSE, 0);
    EXPECT_EQ(adj.right - adj.left, 108);
    // The reverse way, from client to window: 50 plus 8 of frame plus 19 of caption is 77.
    EXPECT_EQ(adj.bottom - adj.top, 50 + 8 + 19);
    EXPECT_TRUE(IsChild(t.frame, t.view));
    EXPECT_FALSE(IsChild(t.view, t.frame));
    EXPECT_EQ(GetParent(t.view), t.frame);
    EXPECT_EQ(GetDlgItem(t.frame, 8), t.panel);
    // Child windows enumerate in z-order, first created on top.
    std::vector<HWND> kids;
    // The callback cannot capture, so the list travels through the LPARAM; returning TRUE keeps
    // the enumeration going.
    EnumChildWindows(
        t.frame,
        [](HWND h, LPARAM l) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&kids));
    EXPECT_EQ(kids, (std::vector<HWND>{t.view, t.panel}));
}

TEST_F(WindowTree, HitTestsNameEveryPartOfTheFrame) {
    Tree t = makeTree();
    int cap = GetSystemMetrics(SM_CYCAPTION);
    // Points count from each window's outer corner. The boxes are reached from the right: the
    // frame's minimise box is past the border (4), a gap (2), the close box (16), a gap (2), the
    // maximise box (16) and half its own width (8), so 640 - 48 = 592. In the view, 186 and 168
    // hit the close and maximise boxes.
    const struct {
        const char* what;
        HWND h;
        int x, y;
        LRESULT hit;
    } kCases[] = {
        {"caption", t.view, 60, 4 + cap / 2, HTCAPTION},
        {"close box", t.view, 200 - 4 - 10, 4 + cap / 2, HTCLOSE},
        {"maximise box", t.view, 200 - 4 - 28, 4 + cap / 2, HTMAXBUTTON},
        {"left edge", t.view, 1, 75, HTLEFT},
        {"right edge", t.view, 198, 75, HTRIGHT},
        {"bottom edge", t.view, 100, 148, HTBOTTOM},
        {"bottom right corner", t.view, 199, 149, HTBOTTOMRIGHT},
        {"top left corner", t.view, 0, 0, HTTOPLEFT},
        {"client", t.view, 100, 80, HTCLIENT},
        {"outside", t.view, 250, 80, HTNOWHERE},
        {"sizable panel edge", t.panel, 2, 60, HTLEFT},
        {"panel client", t.panel, 100, 60, HTCLIENT},
        {"frame system menu", t.frame, 8, 4 + cap / 2, HTSYSMENU},
        {"frame minimise box", t.frame, 640 - 4 - 2 - 16 - 2 - 16 - 8, 4 + cap / 2, HTMINBUTTON},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // WM_NCHITTEST takes screen coordinates, packed into the two halves of lParam.
        POINT p = screen(c.h, c.x, c.y);
        EXPECT_EQ(SendMessage(c.h, WM_NCHITTEST, 0, MAKELONG(p.x, p.y)), c.hit);
    }
}

TEST_F(WindowTree, DraggingTheCaptionMovesAndTheEdgeSizes) {
    Tree t = makeTree();
    RECT before, after;
    GetWindowRect(t.view, &before);
    // Row 12 lies in the caption, which starts below the 4-pixel border; going from (60, 12) to
    // (90, 32) must move the view by (30, 20) and leave its width alone.
    drag(screen(t.view, 60, 12), screen(t.view, 90, 32));
    GetWindowRect(t.view, &after);
    EXPECT_EQ(after.left - before.left, 30);
    EXPECT_EQ(after.top - before.top, 20);
    EXPECT_EQ(after.right - after.left, 200);
    EXPECT_FALSE(take(WM_MOVE, t.view).empty());
    ASSERT_FALSE(take(WM_ENTERSIZEMOVE, t.view).empty());
    ASSERT_FALSE(take(WM_EXITSIZEMOVE, t.view).empty());
    // The move loop captures the mouse; a capture left behind would send later input to the view.
    EXPECT_EQ(GetCapture(), nullptr);

    seen().clear();
    // (199, 149) is the last pixel of the 200 by 150 window, in its sizing corner. Pulling it by
    // (40, 25) gives 240 by 175.
    drag(screen(t.view, 199, 149), screen(t.view, 199 + 40, 149 + 25));
    GetWindowRect(t.view, &after);
    EXPECT_EQ(after.right - after.left, 240);
    EXPECT_EQ(after.bottom - after.top, 175);
    auto sizes = take(WM_SIZE, t.view);
    ASSERT_FALSE(sizes.empty());
    // WM_SIZE reports the client area, so the frame's 8 pixels come off the 240. The last of the
    // messages holds the final size.
    EXPECT_EQ(LOWORD(sizes.back().lParam), 240 - 8);
    // Sizing stops at the smallest track size.
    drag(screen(t.view, 239, 174), screen(t.view, 20, 20));
    // The pointer's way of (-219, -154) would leave 21 by 21, below the minimum, so the size is
    // held at the system's limits.
    GetWindowRect(t.view, &after);
    EXPECT_EQ(after.right - after.left, GetSystemMetrics(SM_CXMIN));
    EXPECT_EQ(after.bottom - after.top, GetSystemMetrics(SM_CYMIN));
    // A thick-framed child without a caption sizes from its left edge.
    RECT p0, p1;
    GetWindowRect(t.panel, &p0);
    // From x = 1 to x = -19 the left edge goes out by 20 while the right one must stay: the panel
    // grows and does not move.
    drag(screen(t.panel, 1, 60), screen(t.panel, -19, 60));
    GetWindowRect(t.panel, &p1);
    EXPECT_EQ(p1.left, p0.left - 20);
    EXPECT_EQ(p1.right, p0.right);
}

TEST_F(WindowTree, ZOrderDecidesWhichWindowTakesThePoint) {
    Tree t = makeTree();
    POINT overlap = screen(t.panel, 20, 20);  // inside both children
    EXPECT_EQ(WindowFromPoint(overlap), t.view);
    // The two flags make the call ignore the position and size given as zeros; it changes the
    // order alone.
    SetWindowPos(t.panel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(t.frame, GW_CHILD), t.panel);
    EXPECT_EQ(WindowFromPoint(overlap), t.panel);
    SetWindowPos(t.panel, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(t.frame, GW_CHILD), t.view);
    EXPECT_EQ(GetWindow(t.view, GW_HWNDNEXT), t.panel);
    // Top-level windows: a top-most pop-up stays above a frame brought up.
    HWND pop = CreateWindowEx(WS_EX_TOPMOST, "TestFrame", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                              nullptr, nullptr, nullptr, nullptr);
    HWND frame2 = CreateWindowEx(0, "TestFrame", "Two", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                 200, nullptr, nullptr, nullptr, nullptr);
    // HWND_TOP raises a plain window to the top of the plain ones, which is still below the
    // top-most group.
    SetWindowPos(frame2, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetTopWindow(nullptr), pop);
    EXPECT_EQ(GetWindow(pop, GW_HWNDNEXT), frame2);
    EXPECT_EQ(WindowFromPoint({10, 10}), pop);
    // A disabled child passes the point to its parent.
    EnableWindow(t.view, FALSE);
    // This point is about (214, 213) on the screen: clear of the panel, and below frame2, which
    // ends at 200. Otherwise one of those would take it instead of the frame.
    EXPECT_EQ(WindowFromPoint(screen(t.view, 100, 80)), t.frame);
}

// A pop-up shown before its owner stays above it on the display too (a
// display puts the window it shows on top of the others), and so does one
// owned by an owned window when the first owner comes up: frame, the
// window it owns, and that one's pop-up, as the program's are.
TEST_F(WindowTree, TheDisplayStacksWindowsAsTheWindowOrderDoes) {
    // None of the three has WS_VISIBLE, so the ShowWindow calls below decide the order in which
    // the display gets them: the pop-up first, though it belongs on top.
    HWND frame = CreateWindowEx(0, "TestFrame", "Frame", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                nullptr, nullptr, nullptr, nullptr);
    HWND owned = CreateWindowEx(0, "TestFrame", "Owned", WS_POPUP, 0, 0, 300, 200, frame, nullptr,
                                nullptr, nullptr);
    HWND pop = CreateWindowEx(0, "TestFrame", "", WS_POPUP, 10, 10, 90, 20, owned, nullptr, nullptr,
                              nullptr);
    ShowWindow(pop, SW_SHOWNOACTIVATE);
    ShowWindow(frame, SW_SHOW);
    ShowWindow(owned, SW_SHOW);
    EXPECT_EQ(GetTopWindow(nullptr), pop);
    std::vector<HWND> stack = headlessDisplayStack();
    // Position in the display's stack, 0 being the top. A window that is missing gives the stack's
    // size, 3 here.
    auto at = [&](HWND h) { return std::find(stack.begin(), stack.end(), h) - stack.begin(); };
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(at(pop), 0);
    EXPECT_LT(at(owned), at(frame));
}

TEST_F(WindowTree, CaptionButtonsAndTheSystemMenuRunSystemCommands) {
    Tree t = makeTree();
    // Double click on the caption maximises the child within the parent.
    POINT p = screen(t.view, 60, 12);
    headlessMouseMove(p.x, p.y);
    // Two presses at one point with no clock step between them make a double click, which the
    // caption takes as a maximise command.
    for (int i = 0; i < 2; ++i) {
        headlessMouseButton(1, 1, p.x, p.y);
        headlessMouseButton(1, 0, p.x, p.y);
    }
    headlessPump();
    EXPECT_TRUE(IsZoomed(t.view));
    RECT c, v;
    GetClientRect(t.frame, &c);
    GetWindowRect(t.view, &v);
    // A maximised child lets its 4-pixel border hang over on both sides so that its client area
    // fills the parent's: 632 + 8 = 640.
    EXPECT_EQ(v.right - v.left, c.right + 8);
    ShowWindow(t.view, SW_RESTORE);
    GetWindowRect(t.view, &v);
    EXPECT_EQ(v.right - v.left, 200);
    // Items added to the system menu come back as WM_SYSCOMMAND.
    HMENU sys = GetSystemMenu(t.view, FALSE);
    ASSERT_NE(sys, nullptr);
    int n = GetMenuItemCount(sys);
    // The id has its low four bits clear, as WM_SYSCOMMAND keeps those bits for the system's own
    // use.
    EXPECT_TRUE(AppendMenu(sys, MF_STRING, 0x0110, "&Float"));
    EXPECT_EQ(GetMenuItemCount(sys), n + 1);
    seen().clear();
    // The icon at the caption's left opens it; the new item's letter picks it.
    POINT icon = screen(t.view, 12, 4 + GetSystemMetrics(SM_CYCAPTION) / 2);
    EXPECT_EQ(SendMessage(t.view, WM_NCHITTEST, 0, MAKELONG(icon.x, icon.y)), HTSYSMENU);
    headlessMouseMove(icon.x, icon.y);
    headlessMouseButton(1, 1, icon.x, icon.y);
    headlessMouseButton(1, 0, icon.x, icon.y);
    // Fed in before the pump, so the letter is already waiting when the click opens the menu.
    headlessKeyPress('F');  // the new item's letter
    headlessPump();
    auto cmds = take(WM_SYSCOMMAND, t.view);
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.back().wParam, 0x0110u);
    // The close box sends WM_CLOSE, which destroys the child.
    seen().clear();
    int cap = GetSystemMetrics(SM_CYCAPTION);
    // The press alone, with no release: the view is expected to be gone after it. Both coordinates
    // are worked out before the call, while the window still exists.
    headlessMouseButton(1, 1, screen(t.view, 200 - 14, 4 + cap / 2).x,
                        screen(t.view, 200 - 14, 4 + cap / 2).y);
    headlessPump();
    EXPECT_FALSE(IsWindow(t.view));
    EXPECT_FALSE(take(WM_CLOSE).empty());
}

TEST_F(WindowTree, NonClientActivationRedrawsTheCaption) {
    Tree t = makeTree();
    headlessPump();
    int cap = GetSystemMetrics(SM_CYCAPTION);
    // A pixel of the view's caption, in its client coordinates.
    int x = 40, y = -cap / 2;
    COLORREF inactive = headlessPixel(t.view, x, y);
    EXPECT_EQ(inactive, GetSysColor(COLOR_INACTIVECAPTION));
    SendMessage(t.view, WM_NCACTIVATE, TRUE, 0);
    // Read with no pump in between, so the caption must be redrawn while WM_NCACTIVATE is being
    // handled.
    EXPECT_EQ(headlessPixel(t.view, x, y), GetSysColor(COLOR_ACTIVECAPTION));
    SendMessage(t.view, WM_NCACTIVATE, FALSE, 0);
    EXPECT_EQ(headlessPixel(t.view, x, y), GetSysColor(COLOR_INACTIVECAPTION));
}

namespace {
// Global because a window procedure has no context argument. It must hold the former procedure
// before subclassProc passes a message on.
WNDPROC gOld = nullptr;
int gSubclassed = 0;
LRESULT CALLBACK subclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Answered here and not passed on, so recordProc does not see 5024; the other messages go
    // through to it.
    if (m == 5024) {
        ++gSubclassed;
        return 77;
    }
    return CallWindowProc(gOld, h, m, w, l);
}
}  // namespace

TEST_F(WindowTree, WindowWordsHoldPointersAndSubclassing) {
    Tree t = makeTree();
    int value = 0;
    // TestFrame has 16 extra bytes: this pointer fills 8 to 15, the int below lies at 0 to 3, so
    // neither overwrites the other, and offset 16 is the first one outside.
    SetWindowLongPtr(t.view, 8, reinterpret_cast<LONG_PTR>(&value));
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtr(t.view, 8)), &value);
    SetWindowLong(t.view, 0, -5);
    EXPECT_EQ(GetWindowLong(t.view, 0), -5);
    EXPECT_EQ(GetWindowLongPtr(t.view, 16), 0);  // past the extra words
    EXPECT_EQ(GetWindowLong(t.view, GWL_ID), 7);
    EXPECT_TRUE(GetWindowLong(t.view, GWL_STYLE) & WS_CHILD);
    gOld = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(t.view, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProc)));
    EXPECT_EQ(gOld, recordProc);
    EXPECT_EQ(SendMessage(t.view, 5024, 0, 0), 77);
    seen().clear();
    // Not the number the subclass handles, so its counter stays at 1 and the message turns up once
    // in the record.
    SendMessage(t.view, 5025, 1, 2);
    EXPECT_EQ(gSubclassed, 1);
    EXPECT_EQ(take(5025, t.view).size(), 1u);
    char buf[32];
    SetWindowText(t.view, "Front view");
    EXPECT_EQ(GetWindowText(t.view, buf, sizeof buf), 10);
    EXPECT_STREQ(buf, "Front view");
    // The size counts the terminating zero: a buffer of 6 has room for 5 characters.
    EXPECT_EQ(GetWindowText(t.view, buf, 6), 5);
    EXPECT_STREQ(buf, "Front");
}

TEST_F(WindowTree, InvalidationPaintsParentsBeforeChildren) {
    Tree t = makeTree();
    // Gets the first paints after creation out of the way, so the three counted below come from
    // the InvalidateRect call.
    headlessPump();
    seen().clear();
    InvalidateRect(t.frame, nullptr, TRUE);
    headlessPump();
    std::vector<HWND> order;
    for (const Seen& s : seen())
        if (s.msg == WM_PAINT) order.push_back(s.hwnd);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], t.frame);
    // The lower sibling paints before the one above it.
    EXPECT_EQ(order[1], t.panel);
    EXPECT_EQ(order[2], t.view);
    // The class background was erased: the frame's client is the window colour.
    EXPECT_EQ(headlessPixel(t.frame, 630, 440), GetSysColor(COLOR_WINDOW));
    // A validated window gets no WM_PAINT.
    InvalidateRect(t.panel, nullptr, FALSE);
    ValidateRect(t.panel, nullptr);
    seen().clear();
    headlessPump();
    EXPECT_TRUE(take(WM_PAINT, t.panel).empty());
    // Points map between windows.
    POINT p = {0, 0};
    // The view's client origin lies 10 + 4 across in the frame's client area: its position plus
    // its border. Downwards its caption is added.
    MapWindowPoints(t.view, t.frame, &p, 1);
    EXPECT_EQ(p.x, 10 + 4);
    EXPECT_EQ(p.y, 10 + 4 + GetSystemMetrics(SM_CYCAPTION));
}

TEST_F(WindowTree, ClassesRegisterOnceAndUnregisterWhenUnused) {
    WNDCLASS wc = {0,       DefWindowProc, 0,       0,       nullptr,
                   nullptr, nullptr,       nullptr, nullptr, "OnceClass"};
    EXPECT_NE(RegisterClass(&wc), 0);
    EXPECT_EQ(RegisterClass(&wc), 0);
    // Spelled in lower case on purpose: class names are looked up without regard to case.
    HWND h = CreateWindowEx(0, "onceclass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(h, nullptr);
    // Refused while a window of the class exists; the same call succeeds once that window is
    // destroyed.
    EXPECT_FALSE(UnregisterClass("OnceClass", nullptr));
    DestroyWindow(h);
    EXPECT_TRUE(UnregisterClass("OnceClass", nullptr));
    EXPECT_EQ(CreateWindowEx(0, "OnceClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr),
              nullptr);
    // System classes such as BUTTON cannot be unregistered by the program.
    EXPECT_FALSE(UnregisterClass("BUTTON", nullptr));
}

TEST_F(WindowTree, DrawingUnderASiblingLeavesTheSiblingOnTop) {
    Tree t = makeTree();
    headlessPump();
    POINT overlap = screen(t.panel, 20, 20);  // covered by the view
    // The second point is (300, 220) in the frame's client area, past the view's right edge at
    // 210, so there the panel itself shows.
    POINT inView = overlap, inPanel = screen(t.panel, 150, 120);
    ScreenToClient(t.view, &inView);
    ScreenToClient(t.panel, &inPanel);
    POINT pp = overlap;
    ScreenToClient(t.panel, &pp);
    // Draws outside WM_PAINT, over the whole panel including the part under the view. The black
    // must stay on the free part and must not show through where the view lies on top.
    HDC dc = GetDC(t.panel);
    RECT all;
    GetClientRect(t.panel, &all);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(t.panel, dc);
    headlessPump();
    EXPECT_EQ(headlessPixel(t.view, inView.x, inView.y), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(headlessPixel(t.panel, inPanel.x, inPanel.y), RGB(0, 0, 0));
}

namespace {
// Paints its whole client black, over whatever lies in it.
LRESULT CALLBACK blackPaintProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Goes straight to DefWindowProc and not through recordProc, so messages of this class do not
    // appear in seen().
    if (m != WM_PAINT) return DefWindowProc(h, m, w, l);
    PAINTSTRUCT ps;
    // BeginPaint validates the window; without that its WM_PAINT would keep coming back.
    HDC dc = BeginPaint(h, &ps);
    RECT all;
    GetClientRect(h, &all);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(h, &ps);
    return 0;
}
}  // namespace

TEST_F(WindowTree, PaintingAParentThatClipsChildrenLeavesTheChildrenOnTop) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = blackPaintProc;
    wc.lpszClassName = "BlackPaint";
    // Static, so the class is registered once in the process: a second registration under the same
    // name returns 0, which would read as a failure here.
    static const bool kClass = RegisterClass(&wc) != 0;
    ASSERT_TRUE(kClass);
    HWND parent = CreateWindowEx(0, "BlackPaint", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, "TestFrame", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 20, 20,
                                100, 50, parent, nullptr, nullptr, nullptr);
    headlessPump();
    // Makes sure the child has its own colour to begin with; otherwise the same check after the
    // parent's paint would prove nothing.
    ASSERT_EQ(headlessPixel(child, 50, 25), GetSysColor(COLOR_WINDOW));
    // Only the parent is invalid; its paint covers the child, which is
    // drawn again after it.
    InvalidateRect(parent, nullptr, TRUE);
    headlessPump();
    // (5, 5) is outside the child, which covers 20..120 by 20..70. Black here shows that the
    // parent did paint, so the child's colour below is not just left over from a paint that did
    // not happen.
    EXPECT_EQ(headlessPixel(parent, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(headlessPixel(child, 50, 25), GetSysColor(COLOR_WINDOW));
    DestroyWindow(parent);
}
