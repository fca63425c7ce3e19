// Menus: a menu row drawn by the system, opened by Alt + letter and by the
// mouse; pop-ups from TrackPopupMenu; check and enable states.
#include "fixture.h"

using namespace wtest;

namespace {

HMENU makeBar() {
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 101, "&Open...");
    AppendMenu(file, MF_STRING | MF_GRAYED, 102, "&Save");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, 103, "E&xit");
    HMENU view = CreatePopupMenu();
    AppendMenu(view, MF_STRING | MF_CHECKED, 201, "&Grid");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
    return bar;
}

std::vector<WPARAM> commands(HWND h) {
    std::vector<WPARAM> out;
    for (const Seen& s : take(WM_COMMAND, h)) out.push_back(s.wParam);
    return out;
}

}  // namespace

using Menus = WindowTest;

TEST_F(Menus, TheMenuRowTakesItsRoomAndAltLettersOpenIt) {
    HWND f = CreateWindowEx(0, "TestFrame", "M", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 400, 300,
                            nullptr, nullptr, nullptr, nullptr);
    RECT before;
    GetClientRect(f, &before);
    HMENU bar = makeBar();
    ASSERT_TRUE(SetMenu(f, bar));
    EXPECT_EQ(GetMenu(f), bar);
    RECT after;
    GetClientRect(f, &after);
    EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
    headlessPump();
    // The row is drawn in the menu colour just above the client area.
    EXPECT_EQ(headlessPixel(f, after.right - 3, -3), GetSysColor(COLOR_MENU));
    SetFocus(f);
    seen().clear();
    // Alt+F opens File; X picks Exit. A grayed item's letter does nothing.
    headlessKey(VK_MENU, 1);
    headlessKeyPress('F');
    headlessKey(VK_MENU, 0);
    headlessKeyPress('S');
    headlessKeyPress('X');
    headlessPump();
    EXPECT_EQ(commands(f), (std::vector<WPARAM>{103}));
    EXPECT_FALSE(take(WM_INITMENUPOPUP, f).empty());
    // A click on View and on its first item.
    seen().clear();
    RECT wr;
    GetWindowRect(f, &wr);
    POINT o = {0, 0};
    ClientToScreen(f, &o);
    int barY = o.y - GetSystemMetrics(SM_CYMENU) / 2;
    // "View" sits after "File", whose item is its text and 12 pixels wide.
    EXPECT_EQ(SendMessage(f, WM_NCHITTEST, 0, MAKELONG(o.x + 5, barY)), HTMENU);
    HDC dc = GetDC(nullptr);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE sz;
    GetTextExtentPoint32(dc, "File", 4, &sz);
    ReleaseDC(nullptr, dc);
    int viewX = o.x + sz.cx + 12 + 10;
    (void)wr;
    headlessMouseMove(viewX, barY);
    headlessMouseButton(1, 1, viewX, barY);
    headlessMouseButton(1, 0, viewX, barY);
    int itemY = o.y + 2 + 9 + 3;  // below the row: the pop-up's first item
    headlessMouseMove(viewX + 10, itemY);
    headlessMouseButton(1, 1, viewX + 10, itemY);
    headlessMouseButton(1, 0, viewX + 10, itemY);
    headlessPump();
    EXPECT_EQ(commands(f), (std::vector<WPARAM>{201}));
}

TEST_F(Menus, PopUpsReturnTheChosenItemOrNothing) {
    HWND f = CreateWindowEx(0, "TestFrame", "P", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 400, 300,
                            nullptr, nullptr, nullptr, nullptr);
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, 11, "&Copy");
    AppendMenu(m, MF_STRING, 12, "&Paste");
    EXPECT_EQ(CheckMenuItem(m, 12, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_TRUE(GetMenuState(m, 12, MF_BYCOMMAND) & MF_CHECKED);
    EnableMenuItem(m, 11, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_TRUE(GetMenuState(m, 0, MF_BYPOSITION) & MF_GRAYED);
    char text[16];
    EXPECT_EQ(GetMenuString(m, 12, text, sizeof text, MF_BYCOMMAND), 6);
    EXPECT_STREQ(text, "&Paste");
    SetFocus(f);
    // Down twice passes over nothing grayed; Enter picks Paste.
    headlessKeyPress(VK_DOWN);
    headlessKeyPress(VK_DOWN);
    headlessKeyPress(VK_RETURN);
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 100, 100, 0, f, nullptr), 12);
    // Escape gives 0; a click outside too.
    headlessKeyPress(VK_ESCAPE);
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 100, 100, 0, f, nullptr), 0);
    // The click comes while the pop-up is open (it has the mouse captured).
    headlessSetIdleHook(
        [](void*) {
            if (GetCapture()) {
                headlessMouseButton(1, 1, 600, 600);
                headlessMouseButton(1, 0, 600, 600);
            }
        },
        nullptr);
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 100, 100, 0, f, nullptr), 0);
    headlessSetIdleHook(nullptr, nullptr);
    // Without TPM_RETURNCMD the choice comes as WM_COMMAND.
    seen().clear();
    headlessKeyPress('P');
    EXPECT_TRUE(TrackPopupMenu(m, 0, 100, 100, 0, f, nullptr));
    headlessPump();
    EXPECT_EQ(commands(f), (std::vector<WPARAM>{12}));
    DestroyMenu(m);
    EXPECT_EQ(GetMenuItemCount(m), -1);
}
