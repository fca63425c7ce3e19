// Menus: a menu row drawn by the system, opened by Alt + letter and by the
// mouse; pop-ups from TrackPopupMenu; check and enable states.
#include "fixture.h"

#include <cstring>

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

namespace {

// A menu row shown alone: a pop-up window whose only visible part is its
// menu row (File, View, Tools), as the program's own menu bar is.
struct Row {
    HWND window;
    // The screen centre of title i.
    POINT title(int i) const {
        static const char* kTitles[] = {"File", "View", "Tools"};
        HDC dc = GetDC(nullptr);
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        RECT wr;
        GetWindowRect(window, &wr);
        int x = wr.left;
        for (int k = 0; k < i; ++k) {
            SIZE sz;
            GetTextExtentPoint32(dc, kTitles[k], static_cast<int>(strlen(kTitles[k])), &sz);
            x += sz.cx + 12;
        }
        SIZE sz;
        GetTextExtentPoint32(dc, kTitles[i], static_cast<int>(strlen(kTitles[i])), &sz);
        ReleaseDC(nullptr, dc);
        return {x + (sz.cx + 12) / 2, wr.top + GetSystemMetrics(SM_CYMENU) / 2};
    }
    // The colour shown above the text of title i.
    uint32_t ink(int i) const {
        POINT t = title(i);
        RECT wr;
        GetWindowRect(window, &wr);
        POINT c = {t.x, wr.top + 1};
        ScreenToClient(window, &c);
        return headlessPixel(window, c.x, c.y);
    }
};

Row makeRow(int y) {
    HMENU bar = makeBar();
    HMENU tools = CreatePopupMenu();
    AppendMenu(tools, MF_STRING, 301, "&Options");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(tools), "&Tools");
    HWND w = CreateWindowEx(0, "TestFrame", "", WS_POPUP | WS_VISIBLE, 40, y, 300, 20, nullptr, bar,
                            nullptr, nullptr);
    return {w};
}

// One step of a user with the menu row: a click on or a move onto a title,
// a click on an item of the open pop-up, a key, or a click far away.
struct Step {
    char kind;  // 'c' click title, 'm' move onto title, 'i' click item, 'k' key, 'a' away
    int arg;
};

// Plays the steps: the first before the pump, the others whenever the
// open menu waits for the user; Escape when the steps run out.
struct Player {
    Player(Row r, const std::vector<Step>* s, int watch = 0) : row(r), steps(s), watched(watch) {}
    Row row;
    const std::vector<Step>* steps;
    size_t next = 1;                 // the first step is played by the test
    std::vector<RECT> popups;        // each pop-up as it waited
    std::vector<uint32_t> titleInk;  // the open title's colour at each wait
    int watched = 0;                 // the title whose colour is read

    void play(const Step& s) {
        switch (s.kind) {
            case 'c':
            case 'm': {
                POINT p = row.title(s.arg);
                headlessMouseMove(p.x, p.y);
                if (s.kind == 'c') {
                    headlessMouseButton(1, 1, p.x, p.y);
                    headlessMouseButton(1, 0, p.x, p.y);
                }
                break;
            }
            case 'i': {
                POINT o = {0, 0};
                ClientToScreen(GetCapture(), &o);
                int x = o.x + 20, y = o.y + 2 + 18 * s.arg + 9;
                headlessMouseMove(x, y);
                headlessMouseButton(1, 1, x, y);
                headlessMouseButton(1, 0, x, y);
                break;
            }
            case 'k':
                headlessKeyPress(static_cast<uint32_t>(s.arg));
                break;
            default:
                headlessMouseButton(1, 1, 1000, 900);
                headlessMouseButton(1, 0, 1000, 900);
                break;
        }
    }
    static void idle(void* self) {
        auto* p = static_cast<Player*>(self);
        HWND pop = GetCapture();
        if (!pop) return;
        RECT r;
        GetWindowRect(pop, &r);
        p->popups.push_back(r);
        p->titleInk.push_back(p->row.ink(p->watched));
        if (p->next < p->steps->size())
            p->play((*p->steps)[p->next++]);
        else
            headlessKeyPress(VK_ESCAPE);
    }
};

}  // namespace

TEST_F(Menus, ARowOpensItsTitlesAndPassesAlongThemWhileOpen) {
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::vector<WPARAM> commands;
    } kCases[] = {
        {"a title, then its first item", {{'c', 0}, {'i', 0}}, {101}},
        {"moved on to the next title", {{'c', 0}, {'m', 1}, {'i', 0}}, {201}},
        {"a click on another title", {{'c', 0}, {'c', 2}, {'i', 0}}, {301}},
        {"Right, then Down and Return",
         {{'c', 0}, {'k', VK_RIGHT}, {'k', VK_DOWN}, {'k', VK_RETURN}},
         {201}},
        {"Left goes round to the last",
         {{'c', 0}, {'k', VK_LEFT}, {'k', VK_DOWN}, {'k', VK_RETURN}},
         {301}},
        {"a click on the open title closes", {{'c', 0}, {'c', 0}}, {}},
        {"a greyed item chooses nothing", {{'c', 0}, {'i', 1}, {'k', VK_ESCAPE}}, {}},
        {"Escape", {{'c', 1}, {'k', VK_ESCAPE}}, {}},
        {"a click outside", {{'c', 1}, {'a', 0}}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Row row = makeRow(100);
        headlessPump();
        seen().clear();
        RECT item;  // the row's own account of where its titles are
        ASSERT_TRUE(GetMenuItemRect(row.window, GetMenu(row.window), 2, &item));
        EXPECT_EQ((item.left + item.right) / 2, row.title(2).x);
        EXPECT_FALSE(GetMenuItemRect(row.window, GetMenu(row.window), 3, &item));
        Player p(row, &c.steps);
        headlessSetIdleHook(Player::idle, &p);
        p.play(c.steps[0]);
        headlessPump();
        headlessSetIdleHook(nullptr, nullptr);
        EXPECT_EQ(commands(row.window), c.commands);
        EXPECT_EQ(p.next, c.steps.size()) << "every step found a menu open";
        EXPECT_EQ(GetCapture(), nullptr);
        DestroyWindow(row.window);
    }
}

// The open title shows highlighted, and not after; a row at the foot of the
// screen opens its menus above itself.
TEST_F(Menus, TheOpenTitleIsHighlightedAndMenusFitOnTheScreen) {
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    for (int y : {100, screenH - 20}) {
        SCOPED_TRACE(y);
        Row row = makeRow(y);
        headlessPump();
        const std::vector<Step> steps = {{'c', 1}};
        Player p(row, &steps, 1);
        headlessSetIdleHook(Player::idle, &p);
        p.play(steps[0]);
        headlessPump();
        headlessSetIdleHook(nullptr, nullptr);
        ASSERT_EQ(p.popups.size(), 1u);
        EXPECT_EQ(p.titleInk[0], GetSysColor(COLOR_HIGHLIGHT));
        EXPECT_EQ(row.ink(1), GetSysColor(COLOR_MENU)) << "closed";
        RECT wr;
        GetWindowRect(row.window, &wr);
        const RECT& m = p.popups[0];
        if (y == 100)
            EXPECT_EQ(m.top, wr.top + GetSystemMetrics(SM_CYMENU)) << "below the row";
        else
            EXPECT_EQ(m.bottom, wr.top) << "above the row";
        EXPECT_LE(m.bottom, screenH);
        DestroyWindow(row.window);
    }
}
