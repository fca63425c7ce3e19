// The key-frame editor's windows driven by window messages and keys as
// the user gives them, and what they draw read back from the window's
// surface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/backend/headless.h"
#include "ruxeditor/ruxcmds.h"
#include "ruxeditor/ruxmenus.h"
#include "tests/ruxeditor/ruxfixture.h"

namespace {

class RuxWindowsTest : public RuxEditorTest {
  protected:
    // Opens the editor large enough for every row, all rows expanded, at
    // zoom 3 and scrolled to the start.
    void openAll(const RuxFilter& filter = {}) {
        open(filter);
        f = ruxApp()->frame();
        ASSERT_NE(f, nullptr);
        MoveWindow(f->m_hWnd, 0, 0, 900, 600, TRUE);
        for (int level = 0; level < 4; ++level)
            for (HTREEITEM r : tree()->visibleItems()) tree()->Expand(r, TRUE);
        doc()->setZoom(3);
        f->m_ruler->layout();
        f->m_trackView->scrollTo(0);
        f->m_treeView->scrollTo(0);
        SetActiveWindow(f->m_hWnd);
        headlessPump();
    }
    // The row of an item among the visible rows, or -1.
    static int rowOf(const CRuxItem* item) {
        const std::vector<HTREEITEM> rows = tree()->visibleItems();
        for (size_t n = 0; n < rows.size(); ++n)
            if (CObjTreeView::itemOf(*tree(), rows[n]) == item) return int(n);
        return -1;
    }
    static int rowY(const CRuxItem* item) { return rowOf(item) * 16 + 8; }
    static int frameX(float frame) { return doc()->frameToPixel(frame) - doc()->hScroll; }
    static CRuxItem* objectRow(void* o) {
        std::function<CRuxItem*(CRuxItem*)> find = [&](CRuxItem* i) -> CRuxItem* {
            if (i->kind == kRuxObject && i->obj == h<vlxSOBJ>(o)) return i;
            for (const auto& c : i->children)
                if (CRuxItem* r = find(c.get())) return r;
            return nullptr;
        };
        return find(doc()->sceneItem());
    }
    static CRuxItem* moveTrack(void* o) { return objectRow(o)->folder()->track(VLX_ATTR_MOVE); }
    static void mouse(HWND w, UINT msg, int x, int y, UINT keys = 0) {
        SendMessage(w, msg, keys, LPARAM(MAKELONG(x, y)));
    }
    static void click(HWND w, int x, int y, UINT keys = 0) {
        mouse(w, WM_LBUTTONDOWN, x, y, keys | MK_LBUTTON);
        mouse(w, WM_LBUTTONUP, x, y, keys);
    }
    static void drag(HWND w, int x0, int y0, int x1, int y1, UINT keys = 0) {
        mouse(w, WM_LBUTTONDOWN, x0, y0, keys | MK_LBUTTON);
        mouse(w, WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2, keys | MK_LBUTTON);
        mouse(w, WM_MOUSEMOVE, x1, y1, keys | MK_LBUTTON);
        mouse(w, WM_LBUTTONUP, x1, y1, keys);
    }
    void clickButton(UINT id) {
        const int x = f->m_toolBar->buttonLeft(id) + 5;
        ASSERT_GE(x, 5) << id;
        click(f->m_toolBar->m_hWnd, x, 10);
    }
    std::string boxText() const {
        char text[16] = "";
        GetWindowText(f->m_toolBar->m_frameBox, text, sizeof text);
        return text;
    }
    // A key as the user presses it with the accelerators of the editor
    // looked at first, as the core's message loop does.
    static bool accelerate(UINT vk, bool ctrl, bool shift) {
        if (ctrl) headlessKey(VK_CONTROL, 1);
        if (shift) headlessKey(VK_SHIFT, 1);
        headlessPump();
        MSG m{GetFocus(), WM_KEYDOWN, vk, 1, 0, {0, 0}};
        const bool taken = RUXPreTranslateMessage(&m) != 0;
        if (shift) headlessKey(VK_SHIFT, 0);
        if (ctrl) headlessKey(VK_CONTROL, 0);
        headlessPump();
        return taken;
    }
    CRuxEditFrame* f = nullptr;
};

TEST_F(RuxWindowsTest, FrameBoxToolBarAndAccelerators) {
    Polyhedron* a = animated(nullptr, "A");
    for (float t : {4.0f, 12.0f, 40.0f}) key(a, t);
    openAll();
    // Typed into the frame box and entered: relative to the current frame,
    // clamped at 0; letters never reach the box.
    HWND edit = GetWindow(f->m_toolBar->m_frameBox, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    (void)vlxAnimSetActiveTime(10);
    doc()->curFrame = 10;
    struct Typed {
        const char* text;
        int frame;
        const char* shown;
    };
    for (const Typed& c : {Typed{"+5", 15, "15"}, Typed{"-20", 0, "0"}, Typed{"1a2", 12, "12"}}) {
        SetWindowText(f->m_toolBar->m_frameBox, "");
        SetFocus(edit);
        headlessType(c.text);
        headlessKeyPress(VK_RETURN);
        headlessPump();
        EXPECT_EQ(vlxAnimGetActiveTime(), float(c.frame)) << c.text;
        EXPECT_EQ(doc()->curFrame, c.frame) << c.text;
        EXPECT_EQ(boxText(), c.shown) << c.text;
    }
    // The tool bar's buttons on the selected row: previous key at frame 0
    // goes to the last key.
    click(f->m_treeView->m_hWnd, 60, rowY(objectRow(a)));
    ASSERT_EQ(f->selectedRow(), objectRow(a));
    f->setFrameText("0");
    clickButton(kCmdPrevKey);
    EXPECT_EQ(vlxAnimGetActiveTime(), 40);
    EXPECT_EQ(boxText(), "40");
    clickButton(kCmdReturnToStart);
    EXPECT_EQ(boxText(), "4");
    // Ctrl+Right is the next key, Shift+Left the previous frame; a key
    // without an accelerator is left to the window.
    EXPECT_TRUE(accelerate(VK_RIGHT, true, false));
    EXPECT_EQ(boxText(), "12");
    EXPECT_TRUE(accelerate(VK_LEFT, false, true));
    EXPECT_EQ(boxText(), "11");
    EXPECT_FALSE(accelerate('Q', true, false));
    // The zoom stops at 30.
    doc()->setZoom(29);
    clickButton(kCmdIncreaseRuler);
    clickButton(kCmdIncreaseRuler);
    EXPECT_EQ(doc()->zoom, 30);
    clickButton(kCmdDecreaseRuler);
    EXPECT_EQ(doc()->zoom, 29);
    // Without a selected row the commands on it answer with the box.
    tree()->SelectItem(0);
    headlessClearMessageBoxes();
    clickButton(kCmdNextKey);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->text, "No object selected!");
    // The status bar shows the frame and its time when idle.
    doc()->status[0] = 45;
    doc()->status[1] = 0;
    doc()->baseRate = 30;
    RUXIdle();
    EXPECT_EQ(f->m_statusBar->m_time, "Time: 00:00:01.50");
    EXPECT_EQ(f->m_statusBar->m_first, "45");
}

TEST_F(RuxWindowsTest, TreeByMouseAndKeys) {
    void* g = group(nullptr, "G");
    Polyhedron* child = animated(g, "C");
    Polyhedron* other = animated(nullptr, "O");
    key(child, 3);
    key(other, 6);
    openAll();
    HWND tv = f->m_treeView->m_hWnd;
    auto labelX = [&](const CRuxItem* i) {
        int depth = 0;
        for (const CRuxItem* p = i->parent; p && p->parent; p = p->parent) ++depth;
        return depth * 16 + 40;
    };
    // A click on a row's label selects its object in the core.
    CRuxItem* oi = objectRow(other);
    click(tv, labelX(oi), rowY(oi));
    EXPECT_EQ(f->selectedRow(), oi);
    EXPECT_EQ(vlxGetCurrentSelection(), h<vlxSOBJ>(other));
    // F2 on a track row opens no editor; on an object row it does, and
    // Enter renames the object.
    CRuxItem* track = moveTrack(other);
    click(tv, labelX(track), rowY(track));
    EXPECT_TRUE(accelerate(VK_F2, false, false));
    EXPECT_EQ(f->m_treeView->m_editBox, nullptr);
    click(tv, labelX(oi), rowY(oi));
    EXPECT_TRUE(accelerate(VK_F2, false, false));
    ASSERT_NE(f->m_treeView->m_editBox, nullptr);
    SetWindowText(f->m_treeView->m_editBox, "");
    headlessType("Other");
    headlessKeyPress(VK_RETURN);
    headlessPump();
    EXPECT_EQ(f->m_treeView->m_editBox, nullptr);
    EXPECT_EQ(nameOf(other), "Other");
    // A group dragged onto its own child: refused with a beep.
    CRuxItem* gi = objectRow(g);
    CRuxItem* ci = objectRow(child);
    const size_t beeps = headlessBeepCount();
    drag(tv, labelX(gi), rowY(gi), labelX(ci), rowY(ci));
    EXPECT_EQ(headlessBeepCount(), beeps + 1);
    EXPECT_EQ(vlxGNodeGetParent(h<vlxGNODE>(child)), h<vlxSOBJ>(g));
    // The child dragged onto the scene row leaves its group.
    ci = objectRow(child);
    drag(tv, labelX(ci), rowY(ci), labelX(doc()->sceneItem()), rowY(doc()->sceneItem()));
    EXPECT_EQ(headlessBeepCount(), beeps + 1);
    EXPECT_EQ(vlxGNodeGetParent(h<vlxGNODE>(child)), h<vlxSOBJ>(scene));
    EXPECT_EQ(objectRow(child)->parent, doc()->sceneItem());
    // A click on a row's button collapses it; the track view's rows follow.
    CRuxItem* si = doc()->sceneItem();
    const size_t shown = tree()->visibleItems().size();
    click(tv, 4, rowY(si));
    EXPECT_FALSE(tree()->IsExpanded(si->row));
    EXPECT_EQ(tree()->visibleItems().size(), 1u);
    click(tv, 4, rowY(si));
    EXPECT_GT(tree()->visibleItems().size(), 1u);
    EXPECT_LE(tree()->visibleItems().size(), shown);
}

TEST_F(RuxWindowsTest, ADragScrollsTheTreeFasterFartherPastItsEdge) {
    std::vector<Polyhedron*> objects;
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        objects.push_back(animated(nullptr, name));
        key(objects.back(), 5);
    }
    openAll();
    MoveWindow(f->m_hWnd, 0, 0, 600, 220, TRUE);  // a few rows shown
    headlessPump();
    CObjTreeView* view = f->m_treeView.get();
    HWND tv = view->m_hWnd;
    view->scrollTo(7);
    ASSERT_EQ(view->m_firstRow, 7);
    EXPECT_EQ(f->m_trackView->m_firstRow, 7);  // the track view's rows follow
    // A drag picked up from the first row shown.
    const CRuxItem* first = CObjTreeView::itemOf(*tree(), view->rowAt(8));
    ASSERT_TRUE(first && first->kind == kRuxObject) << rows();
    mouse(tv, WM_LBUTTONDOWN, 56, 8, MK_LBUTTON);
    mouse(tv, WM_MOUSEMOVE, 70, 8, MK_LBUTTON);
    ASSERT_NE(view->m_dragRow, 0u);
    POINT top{0, 0};
    ClientToScreen(tv, &top);
    // 5 pixels above the top: every sixth tick scrolls a line up, and the
    // first row shown becomes the drop row.
    headlessMouseMove(int(top.x) + 60, int(top.y) - 5);
    for (int tick = 1; tick <= 5; ++tick) SendMessage(tv, WM_TIMER, 1, 0);
    EXPECT_EQ(view->m_firstRow, 7);
    SendMessage(tv, WM_TIMER, 1, 0);
    EXPECT_EQ(view->m_firstRow, 6);
    EXPECT_EQ(view->m_dropRow, view->rowAt(0));
    // 200 pixels above: every tick.
    headlessMouseMove(int(top.x) + 60, int(top.y) - 200);
    for (int tick = 1; tick <= 3; ++tick) SendMessage(tv, WM_TIMER, 1, 0);
    EXPECT_EQ(view->m_firstRow, 3);
    // Let go there: the drop row is the first row shown, A's track, so C
    // is glued beside A.
    EXPECT_EQ(CObjTreeView::itemOf(*tree(), view->m_dropRow), moveTrack(objects[0]));
    mouse(tv, WM_LBUTTONUP, 60, -200, 0);
    EXPECT_EQ(view->m_dragRow, 0u);
    EXPECT_EQ(vlxGNodeGetRoot(h<vlxGNODE>(objects[2])), vlxGNodeGetRoot(h<vlxGNODE>(objects[0])));
    EXPECT_EQ(objectRow(objects[1])->parent, doc()->sceneItem());
    MoveWindow(f->m_hWnd, 0, 0, 900, 600, TRUE);
}

TEST_F(RuxWindowsTest, ARowWhoseObjectWentIsDroppedWhenClicked) {
    Polyhedron* a = animated(nullptr, "A");
    Polyhedron* b = animated(nullptr, "B");
    key(a, 4);
    key(b, 8);
    openAll();
    HWND tv = f->m_treeView->m_hWnd;
    click(tv, 56, rowY(objectRow(a)));
    ASSERT_EQ(vlxGetCurrentSelection(), h<vlxSOBJ>(a));
    // B goes from the scene without the editor being told; its row is
    // still drawn, and a click on it drops it instead of selecting it.
    const int y = rowY(objectRow(b));
    ASSERT_EQ(nodeAttachChild(nullptr, b), 0);
    ASSERT_EQ(nodeDeleteTree(b), 0);
    RedrawWindow(f->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    click(tv, 56, y);
    EXPECT_EQ(objectRow(b), nullptr);
    EXPECT_EQ(vlxGetCurrentSelection(), h<vlxSOBJ>(a));
    EXPECT_EQ(rows().find("B"), std::string::npos);
    // Likewise a key of a track whose object went: a drag of it moves
    // nothing and drops the rows.
    Polyhedron* c = animated(nullptr, "C");
    key(c, 20);
    ASSERT_EQ(RuxEditorRefresh(nullptr), 1);
    for (HTREEITEM r : tree()->visibleItems()) tree()->Expand(r, TRUE);
    for (HTREEITEM r : tree()->visibleItems()) tree()->Expand(r, TRUE);
    const int ky = rowY(moveTrack(c));
    ASSERT_EQ(nodeAttachChild(nullptr, c), 0);
    ASSERT_EQ(nodeDeleteTree(c), 0);
    drag(f->m_trackView->m_hWnd, frameX(20), ky, frameX(40), ky);
    EXPECT_EQ(rows().find("C"), std::string::npos);
    EXPECT_EQ(moveKeys(a), (std::vector<float>{4}));
}

TEST_F(RuxWindowsTest, TrackViewByMouse) {
    Polyhedron* a = animated(nullptr, "A");
    Polyhedron* b = animated(nullptr, "B");
    Polyhedron* c = animated(nullptr, "C");
    for (float t : {2.0f, 5.0f}) key(a, t);
    key(b, 9995);
    for (float t : {30.0f, 40.0f}) key(c, t);
    openAll();
    HWND tv = f->m_trackView->m_hWnd;
    // A span dragged left stops when its start reaches frame 0.
    CRuxItem* cr = objectRow(c);
    drag(tv, frameX(35), rowY(cr), frameX(35) - 300, rowY(cr));
    EXPECT_EQ(moveKeys(c), (std::vector<float>{0, 10}));
    // Click a key, Ctrl-click another: both selected; a drag of them to
    // the left stops the whole selection when the earliest reaches 0.
    CRuxItem* at = moveTrack(a);
    CKeyMarker* k2 = at->keys[0].get();
    CKeyMarker* k5 = at->keys[1].get();
    click(tv, frameX(2), rowY(at));
    click(tv, frameX(5), rowY(at), MK_CONTROL);
    EXPECT_EQ(f->m_trackView->selection(), (std::vector<CKeyMarker*>{k2, k5}));
    drag(tv, frameX(5), rowY(at), -100, rowY(at));
    EXPECT_EQ(moveKeys(a), (std::vector<float>{0, 3}));
    // Ctrl-click on a selected key deselects it and drags nothing.
    drag(tv, frameX(0), rowY(at), frameX(20), rowY(at), MK_CONTROL);
    EXPECT_EQ(moveKeys(a), (std::vector<float>{0, 3}));
    EXPECT_EQ(f->m_trackView->selection(), (std::vector<CKeyMarker*>{k5}));
    // Scrolled to the far end, B's key added: dragged right, the whole
    // selection stops when the latest key reaches 10000.
    f->m_trackView->scrollTo(doc()->frameToPixel(9980) - CRuxEditDoc::kOrigin);
    CRuxItem* bt = moveTrack(b);
    click(tv, frameX(9995), rowY(bt), MK_CONTROL);
    ASSERT_EQ(f->m_trackView->selection().size(), 2u);
    drag(tv, frameX(9995), rowY(bt), frameX(9995) + 60, rowY(bt));
    EXPECT_EQ(moveKeys(b), (std::vector<float>{10000}));
    EXPECT_EQ(moveKeys(a), (std::vector<float>{0, 8}));
    // A rubber band from A's track to B's track takes the keys in between.
    f->m_trackView->scrollTo(0);
    click(tv, frameX(60), rowY(at));
    EXPECT_TRUE(f->m_trackView->selection().empty());
    drag(tv, frameX(14), rowY(at) - 6, frameX(0) - 6, rowY(moveTrack(c)) + 3);
    EXPECT_EQ(f->m_trackView->selection().size(), 4u);  // A's two, C's two; not B's
    // The context menu's New on an empty part of a track row adds a key at
    // the frame clicked; on a span it only beeps.
    headlessKeyPress('N');
    mouse(tv, WM_RBUTTONDOWN, frameX(50), rowY(at), MK_RBUTTON);
    EXPECT_EQ(moveKeys(a), (std::vector<float>{0, 8, 50}));
    const size_t beeps = headlessBeepCount();
    f->m_activeView = f->m_trackView.get();
    f->m_trackView->m_menuPoint = {frameX(25), rowY(objectRow(a))};
    SendMessage(f->m_hWnd, WM_COMMAND, kCmdNew, 0);
    EXPECT_EQ(headlessBeepCount(), beeps + 1);
}

TEST_F(RuxWindowsTest, CommandsOnRowsAndKeys) {
    Polyhedron* a = animated(nullptr, "A");
    Polyhedron* b = animated(nullptr, "B");
    for (float t : {10.0f, 20.0f, 30.0f}) key(a, t);
    key(b, 5);
    openAll();
    HWND tv = f->m_trackView->m_hWnd;
    // Delete from the track view's menu on the span bar of an object row:
    // every key of its tree within the span goes.
    CRuxItem* ar = objectRow(a);
    headlessKeyPress('D');
    mouse(tv, WM_RBUTTONDOWN, frameX(15), rowY(ar), MK_RBUTTON);
    EXPECT_EQ(moveKeys(a), std::vector<float>{});
    // Copy with no key selected leaves the clipboard as it was; a key
    // copied is pasted with Ctrl+V at the current frame into the selected
    // row.
    CRuxItem* bt = moveTrack(b);
    f->m_activeView = f->m_trackView.get();
    f->m_trackView->clearSelection();
    const vlxSOBJ* held = f->m_trackView->clipboard();
    SendMessage(f->m_hWnd, WM_COMMAND, kCmdCopy, 0);
    EXPECT_EQ(f->m_trackView->clipboard(), held);
    click(tv, frameX(5), rowY(bt));
    SendMessage(f->m_hWnd, WM_COMMAND, kCmdCopy, 0);
    EXPECT_FALSE(f->m_trackView->clipboardEmpty());
    EXPECT_NE(f->m_trackView->clipboard(), held);
    tree()->SelectItem(moveTrack(b)->row);
    doc()->curFrame = 40;
    SetFocus(tv);
    EXPECT_TRUE(accelerate('V', true, false));
    EXPECT_EQ(moveKeys(b), (std::vector<float>{5, 40}));
    // The Del key in the tree deletes the selected object; on the scene
    // row it only beeps.
    HWND tr = f->m_treeView->m_hWnd;
    CRuxItem* br = objectRow(b);
    click(tr, 16 + 40, rowY(br));
    SendMessage(tr, WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(objectRow(b), nullptr);
    EXPECT_FALSE(CRuxEditDoc::inScene(h<vlxSOBJ>(b)));
    const size_t beeps = headlessBeepCount();
    click(tr, 40, rowY(doc()->sceneItem()));
    SendMessage(tr, WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(headlessBeepCount(), beeps + 1);
    EXPECT_NE(doc()->sceneItem(), nullptr);
    // Expand/collapse all alternates: everything collapsed, then open.
    f->m_expandAll = false;
    clickButton(kCmdExpandAll);
    EXPECT_EQ(tree()->visibleItems().size(), 1u);
    clickButton(kCmdExpandAll);
    EXPECT_EQ(rows(), "Scene\n  A\n");  // A's keys went: no track is left to show
    EXPECT_EQ(tree()->visibleItems().size(), 2u);
}

TEST_F(RuxWindowsTest, TreeAndTrackViewDrawRowsAndKeys) {
    Polyhedron* a = animated(nullptr, "A");
    for (float t : {10.0f, 20.0f}) key(a, t);
    openAll();
    doc()->curFrame = 30;
    CRuxItem* ar = objectRow(a);
    CRuxItem* at = moveTrack(a);
    f->m_trackView->select(at->keys[1].get());
    tree()->SelectItem(ar->row);
    InvalidateRect(f->m_hWnd, nullptr, TRUE);
    RedrawWindow(f->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    headlessPump();
    HWND tv = f->m_trackView->m_hWnd;
    auto px = [&](HWND w, int x, int y) { return COLORREF(headlessPixel(w, x, y)); };
    // Keys: the unselected one in the shadow colour, the selected one in
    // the window colour, their outlines in the frame colour.
    EXPECT_EQ(px(tv, frameX(10), rowY(at)), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(px(tv, frameX(20), rowY(at)), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(px(tv, frameX(20), rowY(at) - 5), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(px(tv, frameX(15), rowY(at)), GetSysColor(COLOR_BTNFACE));
    // The object's span: the bar between the handles, the handles filled.
    EXPECT_EQ(px(tv, frameX(15), rowY(ar)), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(px(tv, frameX(10), rowY(ar)), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(px(tv, frameX(20) + 1, rowY(ar) + 1), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(px(tv, frameX(25), rowY(ar)), GetSysColor(COLOR_BTNFACE));
    // The current frame's line, XOR-ed in green over the band.
    EXPECT_EQ(px(tv, frameX(30), rowY(ar) + 3), GetSysColor(COLOR_BTNFACE) ^ RGB(0, 255, 0));
    // The tree: one row per item with its icon and label; the selected
    // row's label highlighted; nothing below the last row.
    HWND tr = f->m_treeView->m_hWnd;
    EXPECT_EQ(px(tr, 16 + 24, rowY(ar)), RGB(128, 128, 128));      // an object's icon
    EXPECT_EQ(px(tr, 32 + 24, rowY(ar->folder())), RGB(255, 200, 80));  // the folder's
    EXPECT_EQ(px(tr, 48 + 24, rowY(at)), RGB(255, 128, 0));            // the track's
    EXPECT_EQ(px(tr, 16 + 35, rowY(ar) - 7), GetSysColor(COLOR_HIGHLIGHT));
    int inked = 0;
    for (int x = 48 + 36; x < 48 + 80; ++x)
        for (int y = rowY(at) - 6; y < rowY(at) + 6; ++y)
            inked += px(tr, x, y) == GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_GT(inked, 5);  // the track's name
    for (int x = 0; x < 150; x += 5)
        EXPECT_EQ(px(tr, x, rowY(at) + 16), GetSysColor(COLOR_WINDOW)) << x;
    // The header writes its title; the ruler shows its numbers.
    int title = 0;
    for (int x = 1; x < 60; ++x)
        for (int y = 0; y < CRuxEditFrame::kRulerHeight; ++y)
            title += px(f->m_header->m_hWnd, x, y) == GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_GT(title, 10);
}

TEST_F(RuxWindowsTest, RulerByMouseAndFilterDialog) {
    Polyhedron* a = animated(nullptr, "A");
    for (float t : {10.0f, 60.0f}) key(a, t);
    (void)animated(nullptr, "Still");
    openAll();
    HWND ruler = f->m_ruler->m_hWnd;
    // A click away from the markers moves the current frame; the current
    // marker dragged far right stops at the ruler's end.
    click(ruler, frameX(42), 14);
    EXPECT_EQ(vlxAnimGetActiveTime(), 42);
    drag(ruler, frameX(42), 14, 32000, 14);
    EXPECT_EQ(f->m_ruler->m_sprites[CRulerBar::kCurrent].x, doc()->rulerLength);
    // Dragged against the right edge the view scrolls a page (50 pixels)
    // every fifth tick 5 pixels inside it, and every tick 40 beyond it.
    click(ruler, frameX(10), 14);
    mouse(ruler, WM_LBUTTONDOWN, frameX(10), 14, MK_LBUTTON);
    ASSERT_EQ(f->m_ruler->m_dragging, CRulerBar::kCurrent);
    RECT rc{};
    GetClientRect(ruler, &rc);
    POINT corner{rc.right, 0};
    ClientToScreen(ruler, &corner);
    headlessMouseMove(int(corner.x) - 5, int(corner.y) + 14);
    for (int tick = 1; tick <= 4; ++tick) SendMessage(ruler, WM_TIMER, 1, 0);
    EXPECT_EQ(doc()->hScroll, 0);
    SendMessage(ruler, WM_TIMER, 1, 0);
    EXPECT_EQ(doc()->hScroll, 50);
    headlessMouseMove(int(corner.x) + 40, int(corner.y) + 14);
    for (int tick = 1; tick <= 3; ++tick) SendMessage(ruler, WM_TIMER, 1, 0);
    EXPECT_EQ(doc()->hScroll, 200);
    mouse(ruler, WM_LBUTTONUP, int(rc.right) + 40, 14, 0);
    EXPECT_EQ(f->m_ruler->m_dragging, -1);
    EXPECT_GT(vlxAnimGetActiveTime(), 60);  // the marker followed the scrolled view
    f->m_trackView->scrollTo(0);
    // Shift-click after the end marker leaves the start marker.
    click(ruler, frameX(80), 4, MK_SHIFT);
    EXPECT_EQ(doc()->startFrame, 10);
    // The filter button's dialog: "animated objects only" taken on OK.
    headlessSetIdleHook(
        [](void*) {
            HWND dlg = GetActiveWindow();
            if (!GetDlgItem(dlg, kFilterAnimatedOnly)) return;
            CheckRadioButton(dlg, kFilterAllObjects, kFilterAnimatedOnly, kFilterAnimatedOnly);
            PostMessage(dlg, WM_COMMAND, IDOK, 0);
        },
        nullptr);
    clickButton(kCmdFilter);
    headlessSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(doc()->filter.objDisplay, 1);
    EXPECT_EQ(int(ruxApp()->GetProfileInt("Filter", "ObjDisplay", 0)), 1);
    EXPECT_EQ(objectRow(a) != nullptr, true);
    std::string names = rows();
    EXPECT_EQ(names.find("Still"), std::string::npos) << names;
    ruxApp()->WriteProfileInt("Filter", "ObjDisplay", 0);
}

}  // namespace
