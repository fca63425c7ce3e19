// Standard controls outside dialogs: edit fields (multi-line, right
// aligned, read-only, selections), owner-drawn combo boxes that drop down,
// scroll bars that tell their parent, and the resources they show.
#include "fixture.h"

#include <cstdio>
#include <unistd.h>

using namespace wtest;

namespace {

// The top-level window that receives the notifications of the controls. The tests read them back
// with take(), passing this handle.
HWND parentFrame() {
    return CreateWindowEx(0, "TestFrame", "C", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 500, 400,
                          nullptr, nullptr, nullptr, nullptr);
}

// For a child window the menu argument carries the control's id, which comes back in the low word
// of WM_COMMAND's wParam. The id is widened to pointer size before the cast.
HWND control(HWND parent, const char* cls, DWORD style, int x, int y, int w, int h, int id,
             const char* text = "") {
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

std::string textOf(HWND h) {
    char buf[256] = {};
    GetWindowText(h, buf, sizeof buf);
    return buf;
}

}  // namespace

using Controls = WindowTest;

TEST_F(Controls, EditFieldsTypeSelectAndNotify) {
    HWND f = parentFrame();
    HWND e = control(f, "EDIT", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 120, 20, 30);
    HWND m = control(f, "EDIT", WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 10, 40,
                     200, 80, 31);
    HWND r = control(f, "EDIT", WS_BORDER | ES_RIGHT | ES_READONLY, 10, 130, 120, 20, 32, "12.5");
    headlessPump();
    SetFocus(e);
    headlessType("cube");
    // Two steps left move the caret from 4 to 2 in "cube", so the X lands between "u" and "b".
    headlessKeyPress(VK_LEFT);
    headlessKeyPress(VK_LEFT);
    headlessType("X");
    headlessPump();
    EXPECT_EQ(textOf(e), "cuXbe");
    // The end of a selection is exclusive: 1 to 3 covers "uX", and deleting it turns "cuXbe" into
    // "cbe".
    SendMessage(e, EM_SETSEL, 1, 3);
    DWORD a = 0, b = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 3u);
    headlessKeyPress(VK_DELETE);
    headlessPump();
    EXPECT_EQ(textOf(e), "cbe");
    // The limit counts the whole text. Three characters are there already, so only the "1" of
    // "123" gets in.
    SendMessage(e, EM_LIMITTEXT, 4, 0);
    // Equal ends select nothing and put the caret behind the third character, where the typing
    // should go.
    SendMessage(e, EM_SETSEL, 3, 3);
    headlessType("123");
    headlessPump();
    EXPECT_EQ(textOf(e), "cbe1");
    // Changes and the loss of focus are told to the parent.
    seen().clear();
    // Moving the focus here takes it from the first field, which is what sends EN_KILLFOCUS for id
    // 30.
    SetFocus(m);
    headlessType("one");
    headlessKeyPress(VK_RETURN);
    headlessType("two");
    headlessPump();
    // The return key is stored as two characters, so "one" and its line end take up 0 to 4 and the
    // second line starts at index 5.
    EXPECT_EQ(textOf(m), "one\r\ntwo");
    EXPECT_EQ(SendMessage(m, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessage(m, EM_LINEINDEX, 1, 0), 5);
    bool killed = false, changed = false;
    // The low word names the control and the high word the event. Both are checked, because the
    // fields share one parent.
    for (const Seen& s : take(WM_COMMAND, f)) {
        if (LOWORD(s.wParam) == 30 && HIWORD(s.wParam) == EN_KILLFOCUS) killed = true;
        if (LOWORD(s.wParam) == 31 && HIWORD(s.wParam) == EN_CHANGE) changed = true;
    }
    EXPECT_TRUE(killed);
    EXPECT_TRUE(changed);
    // A read-only field ignores typing; right alignment puts the text at the right.
    SetFocus(r);
    headlessType("9");
    headlessPump();
    EXPECT_EQ(textOf(r), "12.5");
    RECT cr;
    GetClientRect(r, &cr);
    // Looks for black text pixels in the first 20 and the last 25 columns. The field's border lies
    // outside the client area, so it does not count as ink.
    bool inkRight = false, inkLeft = false;
    for (int y = 0; y < cr.bottom; ++y) {
        for (int x = 0; x < 20; ++x) inkLeft |= headlessPixel(r, x, y) == RGB(0, 0, 0);
        for (int x = cr.right - 25; x < cr.right; ++x)
            inkRight |= headlessPixel(r, x, y) == RGB(0, 0, 0);
    }
    EXPECT_TRUE(inkRight);
    EXPECT_FALSE(inkLeft);
}

namespace {
// Kept global because the window procedure has no other link to the test. They are reset before
// the combo box is created.
int gMeasured = 0, gDrawn = 0;
// Answers the two owner-draw messages itself and passes the rest to recordProc, so that WM_COMMAND
// can still be found with take().
LRESULT CALLBACK ownerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_MEASUREITEM) {
        // The later sizes build on this height: the closed field is 18 + 6 pixels high and the
        // list rows are 18 apart.
        reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = 18;
        ++gMeasured;
        return TRUE;
    }
    if (msg == WM_DRAWITEM) {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        EXPECT_EQ(d->CtlType, static_cast<UINT>(ODT_COMBOBOX));
        FillRect(d->hDC, &d->rcItem,
                 static_cast<HBRUSH>(
                     GetStockObject((d->itemState & ODS_SELECTED) ? BLACK_BRUSH : GRAY_BRUSH)));
        ++gDrawn;
        return TRUE;
    }
    return recordProc(h, msg, w, l);
}
}  // namespace

TEST_F(Controls, OwnerDrawnComboBoxesDropDownAndChange) {
    WNDCLASS wc = {0, ownerProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, "OwnerFrame"};
    (void)RegisterClass(&wc);
    HWND f = CreateWindowEx(0, "OwnerFrame", "O", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 400,
                            300, nullptr, nullptr, nullptr, nullptr);
    gMeasured = gDrawn = 0;
    // The item height is asked for while the control is being created, so the counter is checked
    // straight afterwards, before there are items.
    HWND c = control(f, "COMBOBOX", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL, 10, 10, 150,
                     120, 40);
    EXPECT_GT(gMeasured, 0);
    // Without CBS_HASSTRINGS an owner-drawn box keeps lParam as the item's data, so item 3 gives
    // back 100 + 3.
    for (int i = 0; i < 5; ++i)
        SendMessage(c, CB_ADDSTRING, 0, static_cast<LPARAM>(100 + i));  // data, not strings
    EXPECT_EQ(SendMessage(c, CB_GETITEMDATA, 3, 0), 103);
    SendMessage(c, CB_SETCURSEL, 0, 0);
    headlessPump();
    EXPECT_GT(gDrawn, 0);
    RECT wr;
    // The height of 120 given at creation includes the list that drops down; the closed window is
    // smaller. This rectangle is in screen coordinates, as the mouse calls below need.
    GetWindowRect(c, &wr);
    EXPECT_EQ(wr.bottom - wr.top, 18 + 6);  // the field, not the list
    seen().clear();
    // Click opens the list; a click on its third item chooses it.
    headlessClick(c);
    // The list starts one pixel below the field. Two rows of 18 are skipped and 9 more reach the
    // middle of the third, 46 pixels below the field's bottom edge.
    int itemY = wr.bottom + 1 + 2 * 18 + 9;
    headlessMouseMove(wr.left + 20, itemY);
    headlessMouseButton(1, 1, wr.left + 20, itemY);
    headlessMouseButton(1, 0, wr.left + 20, itemY);
    headlessPump();
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
    std::vector<WORD> codes;
    for (const Seen& s : take(WM_COMMAND, f))
        if (LOWORD(s.wParam) == 40) codes.push_back(HIWORD(s.wParam));
    // The order is part of the check: the opening click brings focus and drop-down, the second
    // click brings the change and its acceptance before the list closes.
    EXPECT_EQ(codes, (std::vector<WORD>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK,
                                        CBN_CLOSEUP}));
    // A drop-down combo has an edit field for its text.
    HWND d = control(f, "COMBOBOX", CBS_DROPDOWN, 10, 60, 150, 100, 41);
    SendMessage(d, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Sphere"));
    SendMessage(d, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Cone"));
    SendMessage(d, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(textOf(d), "Cone");
    // A start of -1 searches from the first item. The match ignores case, so "sphere" finds
    // "Sphere" at index 0.
    EXPECT_EQ(SendMessage(d, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>("sphere")),
              0);
}

TEST_F(Controls, ScrollBarsTellTheirParent) {
    HWND f = parentFrame();
    HWND s = control(f, "SCROLLBAR", SBS_VERT, 300, 10, 16, 200, 50);
    // In order after the mask: lowest value 0, highest 100, page 10, position 40 and a tracking
    // position that is not set.
    SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_POS | SIF_PAGE, 0, 100, 10, 40, 0};
    SetScrollInfo(s, SB_CTL, &si, TRUE);
    EXPECT_EQ(GetScrollPos(s, SB_CTL), 40);
    SetScrollPos(s, SB_CTL, 500, TRUE);
    EXPECT_EQ(GetScrollPos(s, SB_CTL), 91);  // the last page starts at max - page + 1
    seen().clear();
    // The bar is 16 wide and 200 high, so x = 8 is its middle, and y = 4 and y = 195 fall on the
    // arrows at its two ends.
    headlessClickAt(s, 8, 4, 1);    // the up arrow
    headlessClickAt(s, 8, 195, 1);  // the down arrow
    headlessPump();
    std::vector<WORD> codes;
    for (const Seen& m : take(WM_VSCROLL, f)) {
        // A scroll bar control names itself in lParam, whereas a window's built-in bar sends null
        // there.
        EXPECT_EQ(reinterpret_cast<HWND>(m.lParam), s);
        codes.push_back(LOWORD(m.wParam));
    }
    // Each click gives two messages, the line step and then the end of scrolling.
    EXPECT_EQ(codes, (std::vector<WORD>{SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL}));
}

TEST_F(Controls, ResourcesGiveBitmapsCursorsAndIcons) {
    HINSTANCE self = GetModuleHandle(nullptr);
    HBITMAP bm = LoadBitmap(self, "agplay");
    ASSERT_NE(bm, nullptr);
    BITMAP info;
    GetObject(bm, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 22);
    EXPECT_EQ(info.bmHeight, 16);
    // ImageMagick reads the picture file the resource was made from.
    std::string file = std::string(VLX_SOURCE_DIR) + "/launcher/resources/bitmaps/agplay.bmp";
    // Without this program the pixels go unchecked and only the size of the bitmap is tested.
    if (access("/usr/bin/convert", X_OK) == 0) {
        // Raw output, three bytes a pixel from the top row down, 22 * 16 * 3 = 1056 bytes in all.
        FILE* p = popen(("/usr/bin/convert " + file + " -depth 8 rgb:-").c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::vector<uint8_t> rgb(22 * 16 * 3);
        size_t n = fread(rgb.data(), 1, rgb.size(), p);
        pclose(p);
        ASSERT_EQ(n, rgb.size());
        HDC mem = CreateCompatibleDC(nullptr);
        SelectObject(mem, bm);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 22; ++x) {
                // Pixel (1, 2) starts at byte (2 * 22 + 1) * 3 = 135. GetPixel also counts rows
                // from the top, so a bitmap loaded upside down would fail here.
                const uint8_t* q = rgb.data() + (y * 22 + x) * 3;
                ASSERT_EQ(GetPixel(mem, x, y), RGB(q[0], q[1], q[2])) << x << "," << y;
            }
        // The DC goes first, because a bitmap cannot be deleted while it is selected into one.
        DeleteDC(mem);
    }
    DeleteObject(bm);
    EXPECT_EQ(LoadBitmap(self, "nosuchbitmap"), nullptr);
    EXPECT_NE(LoadCursor(self, "gluecursor"), nullptr);
    EXPECT_NE(LoadCursor(nullptr, IDC_WAIT), nullptr);
    // System cursors are shared, so loading one twice gives the same handle. The check of
    // GetCursor below depends on that.
    EXPECT_EQ(LoadCursor(nullptr, IDC_WAIT), LoadCursor(nullptr, IDC_WAIT));
    EXPECT_NE(LoadIcon(self, "BrenmoorIcon"), nullptr);
    EXPECT_EQ(LoadCursor(self, "nosuchcursor"), nullptr);
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_CROSS));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_CROSS));
    SetCursor(old);
    SetCursorPos(33, 44);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 33);
    EXPECT_EQ(p.y, 44);
}

TEST_F(Controls, TheSystemCloseBitmapHasTwoCells) {
    // A null instance asks for the system's own bitmaps, which are known by number and not by
    // name.
    HBITMAP bm = LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_CLOSE));
    ASSERT_NE(bm, nullptr);
    BITMAP info;
    GetObject(bm, sizeof info, &info);
    // The cells stand side by side, so the width doubles and the height does not. The second cell
    // starts at x = cw.
    EXPECT_EQ(info.bmWidth, 2 * GetSystemMetrics(SM_CXSIZE));
    EXPECT_EQ(info.bmHeight, GetSystemMetrics(SM_CYSIZE));
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bm);
    int cw = GetSystemMetrics(SM_CXSIZE), ch = GetSystemMetrics(SM_CYSIZE);
    // The second cell holds the cross: its centre is black, its face grey.
    EXPECT_EQ(GetPixel(dc, cw + cw / 2, ch / 2), RGB(0, 0, 0));
    // Three pixels into the cell, level with the centre but clear of the cross, so the plain
    // button colour shows.
    EXPECT_EQ(GetPixel(dc, cw + 3, ch / 2), GetSysColor(COLOR_BTNFACE));
    DeleteDC(dc);
    DeleteObject(bm);
    EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(1)), nullptr);
}
