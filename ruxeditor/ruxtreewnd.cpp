// The object tree's window: painting the rows, scrolling, expanding,
// editing labels in place, dragging rows onto each other, the context
// menu and the commands on a row.
#include <algorithm>
#include <cstring>

#include "ruxeditor/ruxapp.h"
#include "ruxeditor/ruxcmds.h"
#include "ruxeditor/ruxmenus.h"

namespace {

constexpr UINT_PTR kDragTimer = 1;
// One tick is 75 ms. dragTimer counts these ticks and scrolls on every first to sixth of them, so
// changing this value changes the speed of every drag scroll.
constexpr UINT kDragTick = 75;
// The edge band of the tree in which a drag scrolls it.
constexpr int kScrollBand = 10;
// The mouse must move more than this many pixels on one axis, so 5 or more, before a press turns
// into a drag. Smaller jitter stays a plain click.
constexpr int kDragStart = 4;

// The colours of the row icons by image number.
constexpr COLORREF kIconColours[15] = {
    RGB(0, 128, 128),   RGB(128, 128, 128), RGB(255, 255, 0), RGB(255, 0, 255),
    RGB(0, 0, 255),     RGB(255, 200, 80),  RGB(0, 0, 0),     RGB(128, 0, 128),
    RGB(0, 128, 0),     RGB(128, 0, 0),     RGB(0, 255, 255), RGB(255, 128, 0),
    RGB(160, 80, 0),    RGB(255, 0, 0),     RGB(0, 200, 0)};

void beep() {
    MessageBeep(0);
}

vlxGNODE* gnode(vlxSOBJ* o) {
    return reinterpret_cast<vlxGNODE*>(o);
}

// The label being edited in place: one at a time.
CObjTreeView* gEditView = nullptr;
// The procedure the edit box had before labelEditProc took its place. Whatever labelEditProc does
// not handle itself must go on to it, or the box stops working as an edit control.
WNDPROC gEditProc = nullptr;

// Stands in front of the edit box's own procedure while a label is edited. Both globals are copied
// first because finishLabelEdit clears gEditView and destroys the box while this call is still
// running.
LRESULT CALLBACK labelEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CObjTreeView* view = gEditView;
    const WNDPROC proc = gEditProc;
    // Return keeps the text and Escape drops it. The box is destroyed by the time finishLabelEdit
    // returns, so the message must not be passed on to it.
    if (view && msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        view->finishLabelEdit(wParam == VK_RETURN);
        return 0;
    }
    // A single-line edit control beeps at these two characters, so they are swallowed here.
    if (view && msg == WM_CHAR && (wParam == '\r' || wParam == 27)) return 0;
    // Losing the focus counts as accepting the text. The old procedure runs first, while the
    // window still exists; after finishLabelEdit there is nothing left to pass the message to.
    if (view && msg == WM_KILLFOCUS) {
        const LRESULT r = CallWindowProc(proc, hwnd, msg, wParam, lParam);
        view->finishLabelEdit(true);
        return r;
    }
    return CallWindowProc(proc, hwnd, msg, wParam, lParam);
}

}  // namespace

// ---- rows

int CObjTreeView::depthOf(HTREEITEM row) const {
    // Counts the ancestors, so a top-level row has depth 0 and its children depth 1. The painting,
    // the hit test of the expand button and the edit box all derive their indent from this.
    int depth = 0;
    for (HTREEITEM p = m_tree.GetParentItem(row); p; p = m_tree.GetParentItem(p)) ++depth;
    return depth;
}

// Turns a client y into a row by counting visible rows from the first one shown: with m_firstRow
// 5, a y inside the third band asks for visible row 7.
HTREEITEM CObjTreeView::rowAt(int y) const {
    // Integer division rounds toward zero, so a y slightly above the window would otherwise land
    // on the first row shown. Such values do occur while the mouse is captured.
    if (y < 0) return 0;
    return m_tree.visibleAt(size_t(m_firstRow + y / kRowHeight));
}

// Fails for a row that is not among the visible ones, as under a closed parent. A row that is
// merely scrolled away succeeds, with a rectangle outside the client area.
bool CObjTreeView::rowRect(HTREEITEM row, RECT* out) const {
    const std::vector<HTREEITEM> rows = m_tree.visibleItems();
    const auto at = std::find(rows.begin(), rows.end(), row);
    if (at == rows.end()) return false;
    // Negative for a row above the first one shown: index 3 with m_firstRow 5 gives -2.
    const int n = int(at - rows.begin()) - m_firstRow;
    RECT client{};
    GetClientRect(m_hWnd, &client);
    *out = {0, n * kRowHeight, client.right, (n + 1) * kRowHeight};
    return true;
}

// Brings m_firstRow back into range and passes it to the scroll bar and the track view. It has to
// run after anything that changes the number of visible rows or the height of the window.
void CObjTreeView::layoutScroll() {
    if (!m_hWnd) return;
    RECT client{};
    GetClientRect(m_hWnd, &client);
    const int count = int(m_tree.visibleCount());
    const int page = std::max(1, int(client.bottom) / kRowHeight);
    // The last page stays full: 30 rows with 10 to a page allow 20 at most. When all the rows fit,
    // the only position is 0.
    m_firstRow = std::clamp(m_firstRow, 0, std::max(0, count - page));
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // Windows limits the position to nMax - nPage + 1. For 30 rows and a page of 10 that is 29 -
    // 10 + 1 = 20, the same limit as the clamp above.
    si.nMax = std::max(0, count - 1);
    si.nPage = UINT(page);
    si.nPos = m_firstRow;
    SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    // The track view takes over the first row and the row height so that its lines stay level with
    // the tree. Nothing is repainted here; that is left to the callers.
    if (CRuxEditFrame* f = ruxApp()->frame(); f && f->m_trackView) {
        f->m_trackView->m_firstRow = m_firstRow;
        f->m_trackView->m_rowHeight = kRowHeight;
    }
}

// Accepts a position beyond either end, since layoutScroll clamps it. Callers that need the real
// position must read m_firstRow again afterwards.
void CObjTreeView::scrollTo(int firstRow) {
    m_firstRow = std::max(0, firstRow);
    layoutScroll();
    Invalidate();
    if (CRuxEditFrame* f = ruxApp()->frame(); f && f->m_trackView && f->m_trackView->m_hWnd)
        f->m_trackView->Invalidate();
}

// Both arguments are ignored: any update lays out and repaints the whole tree, which is why the
// row commands can call this directly with null and 0.
void CObjTreeView::OnUpdate(CView*, LPARAM) {
    if (!m_hWnd) return;
    layoutScroll();
    Invalidate();
}

// Opening needs an object that still exists, since rowExpanded may have its lower levels built. If
// it has gone, the row stays closed and the tree is only refreshed. Closing asks for no such
// check.
void CObjTreeView::toggle(HTREEITEM row) {
    const bool open = !m_tree.IsExpanded(row);
    if (open && !doc()->objectExists(itemOf(m_tree, row))) {
        OnUpdate(nullptr, 0);
        return;
    }
    m_tree.Expand(row, open);
    // rowExpanded informs the other views through the document. Closing goes past the document, so
    // the track view has to be repainted here.
    if (open)
        rowExpanded(itemOf(m_tree, row));
    else if (CRuxEditFrame* f = ruxApp()->frame(); f && f->m_trackView)
        f->m_trackView->Invalidate();
    layoutScroll();
    Invalidate();
}

// ---- painting

void CObjTreeView::paint(HDC dc) {
    RECT client{};
    GetClientRect(m_hWnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    HPEN linePen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, linePen);
    // The extra 1 covers a row cut off by the bottom edge, and the minimum stops the loop at the
    // last visible row.
    const int last =
        std::min(int(m_tree.visibleCount()), m_firstRow + int(client.bottom) / kRowHeight + 1);
    for (int i = m_firstRow; i < last; ++i) {
        const HTREEITEM row = m_tree.visibleAt(size_t(i));
        const CRuxItem* item = itemOf(m_tree, row);
        const int top = (i - m_firstRow) * kRowHeight, mid = top + kRowHeight / 2;
        const int x = depthOf(row) * kIndent;
        // The line to the parent and the expand button.
        MoveToEx(dc, x + 8, top, nullptr);
        // With a sibling below, the line runs through the full row to meet it; for the last child
        // it ends at the middle and forms a corner.
        LineTo(dc, x + 8, m_tree.GetNextSiblingItem(row) ? top + kRowHeight : mid);
        MoveToEx(dc, x + 8, mid, nullptr);
        LineTo(dc, x + 16, mid);
        // A row built without its levels below may have some: it shows the
        // button until it is expanded. Painting asks the core nothing, so a
        // row whose object went meanwhile is drawn safely.
        const bool hasRows = m_tree.GetChildItem(row) != 0;
        const bool unbuilt = item && item->kind == kRuxObject && item->depth < 1;
        if (hasRows || unbuilt) {
            // A box of 9 by 9 pixels centred on the connecting line at x + 8. FillRect leaves out
            // the right and bottom edges, so x + 4 to x + 13 covers pixels 4 to 12.
            const RECT box{x + 4, mid - 4, x + 13, mid + 5};
            FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
            FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
            HGDIOBJ p = SelectObject(dc, GetStockObject(BLACK_PEN));
            MoveToEx(dc, x + 6, mid, nullptr);
            LineTo(dc, x + 11, mid);
            // The horizontal stroke alone is a minus for an open row; the vertical one makes it a
            // plus. LineTo leaves out its end point, so both strokes are 5 pixels long.
            if (!m_tree.IsExpanded(row)) {
                MoveToEx(dc, x + 8, mid - 2, nullptr);
                LineTo(dc, x + 8, mid + 3);
            }
            SelectObject(dc, p);
        }
        // The icon of the row's kind: its picture (white, the transparent
        // colour, is the tree's own background), else a square of its colour.
        const int image = std::clamp(m_tree.GetItemImage(row), 0, 14);
        if (HBITMAP picture = ruxBitmap(kRuxIconIds[image])) {
            ruxDrawBitmap(dc, picture, x + 17, top, 0, 0, 16, 16, SRCCOPY);
        } else {
            // This brush is created for each row drawn without a picture and must be deleted
            // below. The system colour brushes used around it belong to Windows and are not
            // deleted.
            HBRUSH iconBrush = CreateSolidBrush(kIconColours[image]);
            const RECT icon{x + 18, top + 2, x + 30, top + 14};
            FillRect(dc, &icon, iconBrush);
            FrameRect(dc, &icon, GetSysColorBrush(COLOR_WINDOWFRAME));
            DeleteObject(iconBrush);
        }
        // The label, highlighted when selected or under a drop.
        const std::string text = m_tree.GetItemText(row);
        SIZE size{};
        GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
        // Leaves 2 pixels on both sides of the text: it starts at x + 36 after the shift below and
        // ends 2 pixels before the right edge. The offset 34 is also used by editLabel to place
        // its box over the label.
        RECT label{x + 34, top, x + 38 + size.cx, top + kRowHeight};
        const bool lit = row == m_tree.GetSelectedItem() || (m_dragRow && row == m_dropRow);
        if (lit) FillRect(dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        label.left += 2;
        // DT_NOPREFIX draws an ampersand in a name as it is, instead of underlining the next
        // letter.
        DrawText(dc, text.c_str(), int(text.size()), &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE |
                                                                 DT_NOPREFIX);
    }
    // The old pen goes back first, because a pen still selected into a device context must not be
    // deleted.
    SelectObject(dc, oldPen);
    DeleteObject(linePen);
    SelectObject(dc, oldFont);
}

// ---- labels

void CObjTreeView::editLabel(CRuxItem* item) {
    // Only one label is edited at a time, and beginLabelEdit turns down rows that may not be
    // renamed.
    if (m_editBox || !item || !beginLabelEdit(item)) return;
    RECT r{};
    if (!rowRect(item->row, &r)) return;
    r.left = depthOf(item->row) * kIndent + 34;
    m_editBox = CreateWindowEx(0, "EDIT", item->name.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER |
                                                                  ES_AUTOHSCROLL,
                               r.left, r.top, std::max<int>(80, int(r.right - r.left)),
                               kRowHeight, m_hWnd, nullptr, nullptr, nullptr);
    if (!m_editBox) return;
    // The same limit as kMaxName, to which endLabelEdit cuts the text, so the user cannot type
    // characters that would be lost.
    SendMessage(m_editBox, EM_LIMITTEXT, 31, 0);
    m_editItem = item;
    // The view is set before the new procedure is installed, so labelEditProc knows it from its
    // first message. The focus comes last, so its later loss is seen by labelEditProc and ends the
    // edit.
    gEditView = this;
    gEditProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(m_editBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(labelEditProc)));
    SetFocus(m_editBox);
    SendMessage(m_editBox, EM_SETSEL, 0, -1);
}

// Closes the edit box and, with keep, hands its text to endLabelEdit, which ignores an empty text
// and checks the object again. Without an open box it does nothing, so a repeated call is
// harmless.
void CObjTreeView::finishLabelEdit(bool keep) {
    HWND box = m_editBox;
    CRuxItem* item = m_editItem;
    if (!box) return;
    // The fields and gEditView are cleared before DestroyWindow: destroying a focused box sends it
    // WM_KILLFOCUS, which would otherwise finish the same edit a second time.
    m_editBox = nullptr;
    m_editItem = nullptr;
    char text[64] = "";
    // The text has to be read while the window still exists.
    GetWindowText(box, text, sizeof text);
    gEditView = nullptr;
    DestroyWindow(box);
    if (keep && item) endLabelEdit(item, text);
    Invalidate();
}

// ---- drag and drop

void CObjTreeView::dragTimer() {
    if (!m_dragRow) return;
    ++m_dragTicks;
    // The cursor is asked for directly because a mouse held still sends no moves, yet the tree
    // must keep scrolling.
    POINT at{};
    GetCursorPos(&at);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    POINT topLeft{0, 0}, bottomRight{0, client.bottom};
    ClientToScreen(m_hWnd, &topLeft);
    ClientToScreen(m_hWnd, &bottomRight);
    const int top = int(topLeft.y), bottom = int(bottomRight.y), y = int(at.y);
    // Gives the number of ticks between scroll steps, from 6 near the edge down to 1 far outside.
    // At 5 pixels below the top, (5 - 10) / 20 is 0, so every 6th tick scrolls; at 50 above it,
    // -60 / 20 is -3, so every 3rd; from 90 above, every tick.
    auto every = [](int k) { return k > -6 ? k + 6 : 1; };
    const std::vector<HTREEITEM> rows = m_tree.visibleItems();
    if (y < top + kScrollBand) {
        const int k = every((y - top - kScrollBand) / 20);
        if (m_dragTicks % k == 0 && m_firstRow > 0) {
            scrollTo(m_firstRow - 1);
            // The rows moved under a resting mouse, so the drop row is set here to the new first
            // row rather than by WM_MOUSEMOVE.
            m_dropRow = rows[size_t(m_firstRow)];
        }
    } else if (y > bottom - kScrollBand) {
        const int k = every((bottom - y - kScrollBand) / 20);
        const int page = std::max(1, int(client.bottom) / kRowHeight);
        if (m_dragTicks % k == 0 && m_firstRow + page < int(rows.size())) {
            scrollTo(m_firstRow + 1);
            // The last whole row shown after the step: with m_firstRow now 3 and a page of 10 it
            // is index 12.
            const size_t lastShown = size_t(std::min<int>(int(rows.size()), m_firstRow + page) - 1);
            m_dropRow = rows[lastShown];
        }
    }
}

void CObjTreeView::endDrag(bool drop) {
    // The drag state is copied and cleared before the capture is released. ReleaseCapture sends
    // WM_CAPTURECHANGED, which would call endDrag(false) if m_dragRow were still set.
    const HTREEITEM dragged = m_dragRow, target = m_dropRow;
    m_dragRow = 0;
    m_dropRow = 0;
    m_pressRow = 0;
    KillTimer(m_hWnd, kDragTimer);
    if (GetCapture() == m_hWnd) ReleaseCapture();
    Invalidate();
    // Comes last because joinRows may rebuild the rows. It also does the full check of the pair,
    // such as a row dropped onto itself.
    if (drop && target) joinRows(itemOf(m_tree, dragged), itemOf(m_tree, target));
}

// ---- the context menu and the row commands

void CObjTreeView::contextMenu(HTREEITEM row, POINT client) {
    CRuxItem* item = itemOf(m_tree, row);
    if (!item || !doc()->objectExists(item)) return;
    HMENU menu = ruxObjTreeMenu();
    if (item->kind != kRuxObject) {
        // These five commands need an object row. Deleting, repeating and reversing stay enabled,
        // since rowCommand has a version of them for folders and tracks.
        for (UINT id : {kCmdRowCopy, kCmdRowRename, kCmdRowRender, kCmdRowUnglue, kCmdRowVisible})
            EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
    } else if (!vlxIsMNode(item->obj)) {
        EnableMenuItem(menu, kCmdRowVisible, MF_BYCOMMAND | MF_GRAYED);
    } else if (vlxMNodeIsVisible(reinterpret_cast<vlxMNODE*>(item->obj))) {
        CheckMenuItem(menu, kCmdRowVisible, MF_BYCOMMAND | MF_CHECKED);
    }
    ClientToScreen(m_hWnd, &client);
    // TPM_RETURNCMD returns the chosen id instead of sending WM_COMMAND, or 0 when the menu is
    // dismissed. That leaves room to check the row again before the command runs.
    const UINT id = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, client.x, client.y,
                                        0, m_hWnd, nullptr));
    DestroyMenu(menu);
    // The menu's own loop may have rebuilt the rows meanwhile.
    if (id && itemOf(m_tree, row) == item) rowCommand(id, item);
}

// The result tells whether the id is a row command, not whether it succeeded. Refusals and rows
// that have gone still return true. A new command must be listed in this first switch as well as
// in the second, or it is turned away here.
bool CObjTreeView::rowCommand(UINT id, CRuxItem* row) {
    CRuxEditDoc* d = doc();
    switch (id) {
    case kCmdRowCopy: case kCmdDuplicate: case kCmdCopy:
    case kCmdRowRender: case kCmdRender:
    case kCmdRowRename: case kCmdRename:
    case kCmdMenuDelete: case kCmdDelete: case kCmdClear:
    case kCmdRowRepeat: case kCmdRepeat: case kCmdRowReverse: case kCmdReverse:
    case kCmdRowReverseRepeat: case kCmdReverseRepeat:
    case kCmdRowUnglue: case kCmdRowVisible: case kCmdRowRefresh: case kCmdRowExpand: break;
    default: return false;
    }
    if (!row || !d->objectExists(row)) return true;
    const bool objectRow = row->kind == kRuxObject;
    CTrackView* track = ruxApp()->frame() ? ruxApp()->frame()->m_trackView.get() : nullptr;
    auto repaintTrack = [&] {
        if (track && track->m_hWnd) track->Invalidate();
    };
    switch (id) {
    case kCmdRowCopy:
    case kCmdDuplicate:
    case kCmdCopy:
        if (!objectRow) return beep(), true;
        // The vlxCurrobj calls take no object and work on the current selection, so the row's
        // object has to be selected first.
        selectInCore(row->obj);
        vlxCurrobjCopy();
        return true;
    case kCmdRowRender:
    case kCmdRender:
        if (!objectRow) return beep(), true;
        selectInCore(row->obj);
        vlxCurrobjPhrender();
        return true;
    case kCmdRowRename:
    case kCmdRename:
        if (objectRow) editLabel(row);
        return true;
    case kCmdMenuDelete:
    case kCmdDelete:
    case kCmdClear:
        if (objectRow && row != d->sceneItem() && vlxIsSelectable(row->obj)) {
            // The parent is fetched before the deletion, because the row should not be relied on
            // once its object is gone.
            CRuxItem* parent = row->parent;
            selectInCore(row->obj);
            // The core's refresh after the deletion must not rebuild the
            // rows under this command: the parent is updated below.
            ruxFlags().skipNextRebuild = false;
            vlxSobjDelete(row->obj);
            d->updateObjectOf(parent, 2);
            d->UpdateAllViews(nullptr);
        } else if (row->kind == kRuxFolder || row->kind == kRuxTrack) {
            // A track row cuts only its own type, while a folder passes 0 in place of a type.
            const int a = row->kind == kRuxTrack ? row->type : 0;
            vlxSobjCutAnim(row->keyObject(), a, row->spanStart, row->spanEnd, nullptr);
            d->refreshSpans(row, 7);
            d->updateObjectOf(row, 2);
            d->syncFromScene();
            d->UpdateAllViews(nullptr);
        } else {
            beep();
        }
        return true;
    case kCmdRowRepeat:
    case kCmdRepeat:
    case kCmdRowReverse:
    case kCmdReverse:
    case kCmdRowReverseRepeat:
    case kCmdReverseRepeat: {
        // The menu ids and their counterparts lead to the same operation: 0 repeats, 1 reverses, 2
        // does both.
        const int which = (id == kCmdRowRepeat || id == kCmdRepeat)     ? 0
                          : (id == kCmdRowReverse || id == kCmdReverse) ? 1
                                                                        : 2;
        if (objectRow) {
            auto* const ops = which == 0   ? vlxSobjTreeRepeatAnim
                              : which == 1 ? vlxSobjTreeReverseAnim
                                           : vlxSobjTreeReverseRepeatAnim;
            ops(row->obj, 0, row->spanStart, row->spanEnd);
        } else {
            auto* const ops = which == 0   ? vlxSobjRepeatAnim
                              : which == 1 ? vlxSobjReverseAnim
                                           : vlxSobjReverseRepeatAnim;
            // A track row uses the span of its parent row but its own type; a folder uses its own
            // span.
            const CRuxItem* span = row->kind == kRuxTrack ? row->parent : row;
            ops(row->keyObject(), row->kind == kRuxTrack ? row->type : 0, span->spanStart,
                span->spanEnd);
        }
        // The animation has changed, so the spans are refreshed and the rows updated before the
        // views are told to redraw.
        d->refreshSpans(row, 7);
        d->updateObjectOf(row, 2);
        d->syncFromScene();
        d->UpdateAllViews(nullptr);
        return true;
    }
    case kCmdRowUnglue:
        if (!objectRow) return beep(), true;
        // Ungluing is a join onto the scene's row, the same as dragging it there. joinRows refuses
        // with a beep if the row already sits directly under the scene.
        joinRows(row, d->sceneItem());
        return true;
    case kCmdRowVisible: {
        if (!objectRow || !vlxIsMNode(row->obj)) return true;
        auto* node = reinterpret_cast<vlxMNODE*>(row->obj);
        if (vlxMNodeIsVisible(node))
            vlxMNodeSetInvisible(node);
        else
            vlxMNodeSetVisible(node);
        selectInCore(row->obj);
        vlxGNodeDraw(gnode(row->obj));
        return true;
    }
    case kCmdRowRefresh:
        d->updateObjectOf(row, 2);
        OnUpdate(nullptr, 0);
        repaintTrack();
        return true;
    case kCmdRowExpand: {
        // Decided once from the chosen row and applied to all the rows below it. If that row is
        // closed and one child is open, everything ends up open rather than each row flipping.
        const bool open = !m_tree.IsExpanded(row->row);
        // The levels below are updated before the walk, so that newly built rows are expanded too.
        if (open) d->updateObjectOf(row, 2);
        // A std::function rather than auto, because the lambda has to call itself by name.
        std::function<void(HTREEITEM)> all = [&](HTREEITEM r) {
            m_tree.Expand(r, open);
            for (HTREEITEM c = m_tree.GetChildItem(r); c; c = m_tree.GetNextSiblingItem(c)) all(c);
        };
        all(row->row);
        OnUpdate(nullptr, 0);
        repaintTrack();
        return true;
    }
    default: return true;
    }
}

// ---- messages

LRESULT CObjTreeView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only meaningful for mouse messages; for others these are just the halves of lParam and are
    // not used.
    const int x = mouseX(lParam), y = mouseY(lParam);
    CRuxEditFrame* frame = ruxApp()->frame();
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        paint(dc);
        EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_SIZE: layoutScroll(); break;
    case WM_SETFOCUS:
        if (frame) frame->m_activeView = this;
        break;
    case WM_LBUTTONDOWN: {
        if (frame) frame->m_activeView = this;
        // Accepts an open edit before the press is handled, so the rename is finished before the
        // selection or the tree changes.
        if (m_editBox) finishLabelEdit(true);
        SetFocus(m_hWnd);
        const HTREEITEM row = rowAt(y);
        if (!row) return 0;
        const int left = depthOf(row) * kIndent;
        // The first 16 pixels of a row's indent belong to the expand button. A press there toggles
        // the row without selecting it or preparing a drag.
        if (x >= left && x < left + 16) {
            toggle(row);
            return 0;
        }
        m_tree.SelectItem(row);
        Invalidate();
        // The press is only remembered here; WM_MOUSEMOVE turns it into a drag. The capture keeps
        // moves and the release coming when the mouse leaves the window.
        m_pressRow = row;
        m_pressAt = {x, y};
        SetCapture(m_hWnd);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        // The first press of the pair has already been handled as WM_LBUTTONDOWN. On the label it
        // selected the row; on the button it toggled it, so the double click toggles it back.
        if (HTREEITEM row = rowAt(y)) toggle(row);
        return 0;
    case WM_MOUSEMOVE:
        if (m_dragRow) {
            const HTREEITEM over = rowAt(y);
            if (over != m_dropRow) {
                m_dropRow = over;
                Invalidate();
            }
        } else if (m_pressRow && (wParam & MK_LBUTTON) &&
                   (std::abs(x - int(m_pressAt.x)) > kDragStart ||
                    std::abs(y - int(m_pressAt.y)) > kDragStart)) {
            CRuxItem* item = itemOf(m_tree, m_pressRow);
            // The same conditions joinRows sets for the dragged row, checked early so that a drag
            // which must be refused does not begin.
            const bool movable = item && item->kind == kRuxObject && item != doc()->sceneItem() &&
                                 doc()->objectExists(item) && vlxIsSelectable(item->obj);
            if (movable) {
                m_dragRow = m_pressRow;
                // There is no drop row until the next move or scroll step, so releasing at once
                // joins nothing.
                m_dropRow = 0;
                m_dragTicks = 0;
                SetTimer(m_hWnd, kDragTimer, kDragTick, nullptr);
            } else {
                // Forgetting the press stops the test from being repeated on further moves until
                // the button is pressed again.
                m_pressRow = 0;
            }
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // During a drag, releasing either button drops the row. Without one, only the left button
        // has a press and a capture to clean up.
        if (m_dragRow) {
            endDrag(true);
        } else if (msg == WM_LBUTTONUP) {
            m_pressRow = 0;
            if (GetCapture() == m_hWnd) ReleaseCapture();
        }
        return 0;
    case WM_TIMER:
        if (wParam == kDragTimer) dragTimer();
        return 0;
    case WM_CAPTURECHANGED:
        // Another window taking the capture cancels the drag without joining. When endDrag
        // releases it itself, m_dragRow is already 0 and this does nothing.
        if (HWND(lParam) != m_hWnd && m_dragRow) endDrag(false);
        break;
    case WM_RBUTTONDOWN: {
        if (frame) frame->m_activeView = this;
        if (m_dragRow) return 0;
        if (HTREEITEM row = rowAt(y)) contextMenu(row, POINT{x, y});
        return 0;
    }
    case WM_KEYDOWN: {
        const std::vector<HTREEITEM> rows = m_tree.visibleItems();
        const HTREEITEM sel = m_tree.GetSelectedItem();
        // This is the end when nothing is selected or the selected row lies under a closed parent.
        // The iterators point into the local copy, so they stay valid whatever SelectItem does to
        // the tree.
        const auto at = std::find(rows.begin(), rows.end(), sel);
        switch (wParam) {
        case VK_DELETE:
            if (!m_editBox) rowCommand(kCmdMenuDelete, itemOf(m_tree, sel));
            return 0;
        case VK_UP:
            if (at != rows.end() && at != rows.begin()) m_tree.SelectItem(*(at - 1));
            Invalidate();
            return 0;
        case VK_DOWN:
            if (at != rows.end() && at + 1 != rows.end()) m_tree.SelectItem(*(at + 1));
            // Down with no visible selection starts at the first row; Up does nothing in that
            // case.
            if (at == rows.end() && !rows.empty()) m_tree.SelectItem(rows.front());
            Invalidate();
            return 0;
        case VK_LEFT:
        case VK_RIGHT:
            // Right only opens and Left only closes: a row already in the wanted state is left
            // alone.
            if (sel && m_tree.IsExpanded(sel) != (wParam == VK_RIGHT)) toggle(sel);
            return 0;
        default: break;
        }
        break;
    }
    case WM_VSCROLL: {
        RECT client{};
        GetClientRect(m_hWnd, &client);
        const int page = std::max(1, int(client.bottom) / kRowHeight);
        int first = m_firstRow;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: --first; break;
        case SB_LINEDOWN: ++first; break;
        case SB_PAGEUP: first -= page; break;
        case SB_PAGEDOWN: first += page; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: first = int(HIWORD(wParam)); break;
        case SB_TOP: first = 0; break;
        default: return 0;
        }
        // The position may be out of range here, for instance after a page up near the top;
        // scrollTo brings it back.
        scrollTo(first);
        return 0;
    }
    case WM_MOUSEWHEEL:
        // One wheel notch is 120 and moves three rows: +120 scrolls up by 3 and -120 down by 3.
        // The cast to short keeps the sign, which HIWORD alone would lose.
        scrollTo(m_firstRow - 3 * int(short(HIWORD(wParam))) / 120);
        return 0;
    default: break;
    }
    // The cases that leave the switch with break, such as WM_SIZE and WM_SETFOCUS, also get the
    // base class's handling.
    return CView::WindowProc(msg, wParam, lParam);
}
