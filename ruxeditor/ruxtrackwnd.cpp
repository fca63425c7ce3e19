// The track view's window: painting the rows' spans and keys, the mouse,
// the context menu and the commands at the clicked point.
#include <algorithm>
#include <cmath>

#include "ruxeditor/ruxapp.h"
#include "ruxeditor/ruxcmds.h"
#include "ruxeditor/ruxmenus.h"

namespace {

// Bars are cut off at this x, and keys at or beyond it are not drawn.
constexpr int kMaxX = 32767;
// A key diamond and a span handle reach this far from their point.
constexpr int kReachX = 4;
// hitTest() and bandSelect() use the same reach as plain numbers, 4 and 5, so a change here must
// be made there too.
constexpr int kReachY = 5;

// Can be null, and the callers test for it.
CRuxEditFrame* frameOf() {
    return ruxApp()->frame();
}

void beep() {
    MessageBeep(0);
}

}  // namespace

// ---- drawing tools

void CTrackView::makeTools() {
    // Runs on WM_CREATE. The system colours are read here once, and paint() takes a null m_barPen
    // as the sign that the tools do not exist.
    m_barPen = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_WINDOWTEXT));
    m_framePen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
    m_greenPen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    m_faceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    m_textBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
    m_shadowBrush = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    m_windowBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
}

// Called on WM_DESTROY and again by the destructor. Setting the handles to null makes the second
// call do nothing instead of deleting them twice.
void CTrackView::dropTools() {
    for (HGDIOBJ o : {HGDIOBJ(m_barPen), HGDIOBJ(m_framePen), HGDIOBJ(m_greenPen),
                      HGDIOBJ(m_faceBrush), HGDIOBJ(m_textBrush), HGDIOBJ(m_shadowBrush),
                      HGDIOBJ(m_windowBrush)})
        if (o) DeleteObject(o);
    m_barPen = m_framePen = m_greenPen = nullptr;
    m_faceBrush = m_textBrush = m_shadowBrush = m_windowBrush = nullptr;
}

// ---- painting

void CTrackView::paint(HDC dc) {
    CRuxEditDoc* d = doc();
    if (!d || !d->tree || !m_barPen) return;
    RECT client{};
    GetClientRect(m_hWnd, &client);
    // RestoreDC() puts back the pens and brushes that were selected before, so none of the view's
    // tools stays selected in dc after the rows are painted.
    const int saved = SaveDC(dc);
    POINT oldOrg{};
    // Moves the origin left by the scroll position, so the rows can be drawn at the pixels
    // frameToPixel() returns without subtracting hScroll each time.
    SetViewportOrgEx(dc, -d->hScroll, 0, &oldOrg);
    const int h = m_rowHeight;
    const int right = std::min(d->rulerLength, kMaxX);
    // Only the rows on the screen and, on them, only the keys within the
    // scrolled width are walked.
    const int shown = int(client.bottom) / h + 1;
    // The extra row in shown covers one that is cut off at the bottom: a height of 100 with rows
    // of 16 gives 6 + 1 = 7. The last index is also limited to the number of rows in the tree.
    const int last = std::min(int(d->tree->visibleCount()), m_firstRow + shown);
    const float zoom = d->zoom;
    // Both limits are widened by kReachX, so a diamond whose centre is just outside still shows
    // its visible part. With 400 pixels scrolled past the origin and a zoom of 8, the first frame
    // is floor(396 / 8) = 49.
    const float firstFrame = std::floor(float(d->hScroll - CRuxEditDoc::kOrigin - kReachX) / zoom);
    const float lastFrame =
        std::ceil(float(d->hScroll + int(client.right) - CRuxEditDoc::kOrigin + kReachX) / zoom) + 1;
    for (int i = std::max(0, m_firstRow); i < last; ++i) {
        auto* item = reinterpret_cast<CRuxItem*>(d->tree->GetItemData(d->tree->visibleAt(size_t(i))));
        if (!item) continue;
        const int n = i - m_firstRow;
        // One pixel stays free above and below the band, which keeps neighbouring rows apart.
        const RECT band{0, n * h + 1, right, n * h + h - 1};
        FillRect(dc, &band, m_faceBrush);
        const int y = n * h + h / 2;
        // The centre line is stored while painting, for the row here and for its keys below,
        // because repaintRow() and repaintKey() work out their rectangles from it.
        item->y = y;
        if (item->kind == kRuxTrack) {
            // The binary search needs the row's keys sorted by time; the loop then stops at the
            // first key past the right edge.
            auto from = std::lower_bound(item->keys.begin(), item->keys.end(), firstFrame,
                                         [](const auto& k, float t) { return k->time < t; });
            SelectObject(dc, m_framePen);
            for (auto it = from; it != item->keys.end() && (*it)->time <= lastFrame; ++it) {
                CKeyMarker* k = it->get();
                k->y = y;
                const int x = d->frameToPixel(k->time);
                if (x >= kMaxX) continue;
                // Selected keys are filled with the window colour, the others with the shadow
                // colour.
                SelectObject(dc, isSelected(k) ? m_windowBrush : m_shadowBrush);
                const POINT diamond[4] = {{x, y + kReachY}, {x + kReachX, y}, {x, y - kReachY},
                                          {x - kReachX, y}};
                Polygon(dc, diamond, 4);
            }
            continue;
        }
        // The same rule as in hitTest(): a span from 0 to 0 is no span, so there is neither a bar
        // nor a handle.
        if (item->spanStart == 0 && item->spanEnd == 0) continue;
        const int xs = d->frameToPixel(item->spanStart);
        // A bar that runs past the limit is cut at kMaxX, and its end handle is then left out
        // below, since the real end is not at that place.
        const int xe = std::min(d->frameToPixel(item->spanEnd), kMaxX);
        SelectObject(dc, m_barPen);
        MoveToEx(dc, xs, y, nullptr);
        LineTo(dc, xe, y);
        SelectObject(dc, m_framePen);
        SelectObject(dc, m_shadowBrush);
        Rectangle(dc, xs - kReachX, y - kReachY, xs + kReachX, y + kReachY);
        if (xe <= kMaxX - 1) Rectangle(dc, xe - kReachX, y - kReachY, xe + kReachX, y + kReachY);
    }
    // The lines that follow are in view coordinates, so the shifted origin must be undone before
    // they are drawn.
    SetViewportOrgEx(dc, oldOrg.x, oldOrg.y, nullptr);
    RestoreDC(dc, saved);
    // Done with each paint, so the scroll bar follows a changed ruler length.
    setScrollSizes();
    // While a marker is dragged, the ruler's own line takes the place of the time line.
    if (!m_rulerDragging) drawTimeLine(dc);
    // XOR lines drawn over the view stay drawn where it was painted again.
    std::vector<int> lines = m_lines;
    if (m_rulerDragging && m_rulerLine >= 0) lines.push_back(m_rulerLine);
    if (!lines.empty()) {
        // The fresh background has erased these lines, so drawing them once brings them back. The
        // next XOR call at the same x then removes them as expected; without this step it would
        // draw a stray line instead.
        const int oldRop = SetROP2(dc, R2_XORPEN);
        HGDIOBJ oldPen = SelectObject(dc, m_greenPen);
        for (int x : lines) {
            if (x < 0) continue;
            MoveToEx(dc, x, 0, nullptr);
            LineTo(dc, x, client.bottom);
        }
        SelectObject(dc, oldPen);
        SetROP2(dc, oldRop);
    }
}

void CTrackView::drawTimeLine(HDC dc) {
    CRuxEditDoc* d = doc();
    RECT client{};
    GetClientRect(m_hWnd, &client);
    // The scroll is subtracted here, so dc must have its normal origin when this is called. The
    // line is XOR-ed: a second call at the same place erases it.
    const int x = d->frameToPixel(float(d->curFrame)) - d->hScroll;
    const int oldRop = SetROP2(dc, R2_XORPEN);
    HGDIOBJ oldPen = SelectObject(dc, m_greenPen);
    MoveToEx(dc, x, 0, nullptr);
    LineTo(dc, x, client.bottom);
    SelectObject(dc, oldPen);
    SetROP2(dc, oldRop);
}

void CTrackView::setScrollSizes() {
    CRuxEditDoc* d = doc();
    // The range is at least two screen widths, so a short ruler can still be scrolled. scrollTo()
    // uses the same total and must stay in step with it.
    const int total = std::max(2 * GetSystemMetrics(SM_CXSCREEN), d->rulerLength);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = total;
    si.nPage = 50;
    si.nPos = d->hScroll;
    SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
}

void CTrackView::scrollTo(int pos) {
    CRuxEditDoc* d = doc();
    const int total = std::max(2 * GetSystemMetrics(SM_CXSCREEN), d->rulerLength);
    // The largest position leaves one page of 50: a total of 3840 stops at 3790. The inner max()
    // keeps the upper limit from falling below the lower one, which clamp() requires.
    d->hScroll = std::clamp(pos, 0, std::max(0, total - 50));
    // The position is stored even without a window; only the repainting is skipped.
    if (!m_hWnd) return;
    setScrollSizes();
    Invalidate();
    // The ruler draws its numbers from the same hScroll, so it has to be repainted with the view.
    if (CRuxEditFrame* f = frameOf(); f && f->m_ruler && f->m_ruler->m_hWnd) f->m_ruler->Invalidate();
}

void CTrackView::repaintKey(const CKeyMarker* k) {
    if (!m_hWnd) return;
    const CRuxEditDoc* d = doc();
    // Relies on k->y from the last paint or placeRows(). The extra pixel takes in the outline,
    // since the diamond includes its outermost points while the rectangle leaves out its right and
    // bottom edges.
    const int x = d->frameToPixel(k->time) - d->hScroll;
    const RECT r{x - kReachX - 1, k->y - kReachY - 1, x + kReachX + 1, k->y + kReachY + 1};
    InvalidateRect(m_hWnd, &r, TRUE);
}

void CTrackView::repaintRow(const CRuxItem* item) {
    if (!m_hWnd || !item) return;
    RECT client{};
    GetClientRect(m_hWnd, &client);
    // Like repaintKey(), this uses the stored centre line, so a row that has moved must be given
    // its new y first.
    const RECT r{0, item->y - m_rowHeight / 2, client.right, item->y + m_rowHeight / 2};
    InvalidateRect(m_hWnd, &r, TRUE);
}

// ---- mouse

void CTrackView::dragLines(bool draw) {
    if (!m_hWnd) return;
    const CRuxEditDoc* d = doc();
    // Calls must alternate: true works out the positions and draws, false draws again at the
    // stored positions, which erases the lines, and then forgets them. Because the old positions
    // are kept, erasing works even after the dragged key has moved.
    if (draw) {
        m_lines.clear();
        if (m_dragKey) {
            m_lines.push_back(d->frameToPixel(m_dragKey->time));
        } else if (m_dragRow) {
            // A drag of the whole span shows a line at both ends, a drag of a handle only the line
            // at that handle.
            if (m_dragKind != kHitEnd) m_lines.push_back(d->frameToPixel(m_dragRow->spanStart));
            if (m_dragKind != kHitStart) m_lines.push_back(d->frameToPixel(m_dragRow->spanEnd));
        }
        // The stored values are view positions; a line that falls to the left of the view becomes
        // negative and is skipped when drawing.
        for (int& x : m_lines) x -= d->hScroll;
    }
    RECT client{};
    GetClientRect(m_hWnd, &client);
    HDC dc = GetDC(m_hWnd);
    const int oldRop = SetROP2(dc, R2_XORPEN);
    HGDIOBJ oldPen = SelectObject(dc, m_greenPen);
    for (int x : m_lines) {
        if (x < 0) continue;
        MoveToEx(dc, x, 0, nullptr);
        LineTo(dc, x, client.bottom);
    }
    SelectObject(dc, oldPen);
    SetROP2(dc, oldRop);
    ReleaseDC(m_hWnd, dc);
    if (!draw) m_lines.clear();
}

void CTrackView::dragStep(int x, UINT keys) {
    CRuxEditDoc* d = doc();
    // The previous x is saved before it is overwritten, because a span drag moves by the
    // difference between the two.
    const int prev = m_last.x;
    m_last.x = x;
    // The lines are erased before the step, which can scroll the view and move the keys, and are
    // drawn again at the end from the new times.
    dragLines(false);
    if (m_dragKey) {
        CKeyMarker* k = m_dragKey;
        keyDragStep(k, x, (keys & MK_SHIFT) == 0);
        // The step may have renewed the markers: the dragged one is the
        // drag object while it lives.
        if (m_dragKey) {
            d->status[0] = int(m_dragKey->time);
            d->status[1] = 0;
        }
    } else if (m_dragRow) {
        // The row's spans can change in this step, so its status and its band are renewed after
        // it.
        spanDragStep(m_dragRow, m_dragKind, prev, x);
        d->statusFromItem(m_dragRow);
        repaintRow(m_dragRow);
    }
    dragLines(true);
}

void CTrackView::buttonDown(int x, int y, UINT keys) {
    CRuxEditDoc* d = doc();
    if (!d || !d->root()) return;
    SetFocus(m_hWnd);
    const bool ctrl = (keys & MK_CONTROL) != 0;
    // The hit test and the drag use the snapped x, while the rubber band further down starts at
    // the real mouse position.
    const int sx = d->snapPixel(x);
    const RuxHitResult hit = hitTest(sx, y);
    m_pressKey = nullptr;
    // A span or key of a row whose object went meanwhile: the row goes.
    if (hit.kind != kHitNone && hit.kind != kHitRow && !d->objectExists(hit.item)) {
        // After this update hit.item may no longer exist, so the press ends here.
        d->UpdateAllViews(nullptr);
        return;
    }
    // A press on empty space clears the selection even with Ctrl held. A press on a span or handle
    // leaves it alone.
    if (hit.kind == kHitNone || hit.kind == kHitRow ||
        (hit.kind == kHitKey && !ctrl && !isSelected(hit.key)))
        clearSelection();
    switch (hit.kind) {
    case kHitNone:
    case kHitRow:
        // Banding begins with a rectangle of no size. The capture keeps the moves and the release
        // coming when the mouse leaves the view.
        m_banding = true;
        m_bandFrom = {x, y};
        m_band = {x, y, x, y};
        SetCapture(m_hWnd);
        return;
    case kHitSpan:
    case kHitStart:
    case kHitEnd:
        m_dragRow = hit.item;
        m_dragKind = hit.kind;
        repaintRow(hit.item);
        break;
    case kHitKey:
        // False means that Ctrl has just taken the key out of the selection; then no drag starts
        // and the function returns below.
        if (keyButtonDown(hit.key, ctrl)) {
            m_dragKey = hit.key;
            m_dragKind = kHitKey;
            // Remembered for buttonUp(), which selects the key again if its marker was replaced
            // during the drag. With Ctrl this is not done.
            if (!ctrl) m_pressKey = hit.key;
        }
        repaintKey(hit.key);
        break;
    }
    if (!m_dragKey && !m_dragRow) return;
    SetCapture(m_hWnd);
    // dragStep() begins by erasing the lines, so they must be there already. With m_last set to
    // the pressed x, the first step has no mouse distance of its own.
    dragLines(true);
    m_last = {sx, y};
    dragStep(sx, keys);
}

void CTrackView::mouseMove(int x, int y, UINT keys) {
    CRuxEditDoc* d = doc();
    if (!d) return;
    if (m_banding) {
        HDC dc = GetDC(m_hWnd);
        // DrawFocusRect is an XOR drawing, so repeating it with the old rectangle erases that one
        // before the new one appears.
        DrawFocusRect(dc, &m_band);
        // The corners are sorted, so the band can be pulled in any direction from where it began.
        m_band = {std::min<LONG>(m_bandFrom.x, x), std::min<LONG>(m_bandFrom.y, y),
                  std::max<LONG>(m_bandFrom.x, x), std::max<LONG>(m_bandFrom.y, y)};
        DrawFocusRect(dc, &m_band);
        ReleaseDC(m_hWnd, dc);
        return;
    }
    if (m_dragKey || m_dragRow) {
        dragStep(d->snapPixel(x), keys);
        return;
    }
    const RuxHitResult hit = hitTest(x, y);
    d->statusFromPoint(x);
    static const LPCSTR shapes[] = {IDC_ARROW, IDC_SIZEALL, IDC_SIZEWE, IDC_SIZEWE, IDC_UPARROW};
    // The table is indexed by the kinds 0 to 4 in the order of RuxHit. kHitRow is 10 and lies
    // outside it, so it gets the arrow by the test.
    SetCursor(LoadCursor(nullptr, hit.kind <= kHitKey ? shapes[hit.kind] : IDC_ARROW));
}

void CTrackView::buttonUp(int x, int y, UINT keys) {
    CRuxEditDoc* d = doc();
    if (m_banding) {
        // Cleared before the capture is released, so that the WM_CAPTURECHANGED this causes does
        // not treat the band as cancelled.
        m_banding = false;
        HDC dc = GetDC(m_hWnd);
        DrawFocusRect(dc, &m_band);
        ReleaseDC(m_hWnd, dc);
        ReleaseCapture();
        RECT r{std::min<LONG>(m_bandFrom.x, x), std::min<LONG>(m_bandFrom.y, y),
               std::max<LONG>(m_bandFrom.x, x), std::max<LONG>(m_bandFrom.y, y)};
        // A click without any movement has an empty rectangle and selects nothing.
        if (r.right > r.left || r.bottom > r.top) bandSelect(r);
        // A selected key can have its centre 4 pixels beside the band and reach 4 further, and
        // vertically 5 and 5. Growing the area by 8 and 10 therefore covers every diamond whose
        // colour may have changed.
        InflateRect(&r, 8, 10);
        InvalidateRect(m_hWnd, &r, TRUE);
        return;
    }
    if (!m_dragKey && !m_dragRow) return;
    // The release counts as a last step, so the result matches the final mouse position and not
    // that of the last move.
    dragStep(d->snapPixel(x), keys);
    dragLines(false);
    // The drag is over before the capture goes: losing the capture
    // otherwise cancels a drag.
    CKeyMarker* key = m_dragKey;
    CRuxItem* row = m_dragRow;
    // markerGone() sets m_pressKey to null when the marker is deleted on the way, so this is true
    // only if the pressed marker is still alive.
    const bool added = m_pressKey != nullptr;
    m_dragKey = nullptr;
    m_dragRow = nullptr;
    m_pressKey = nullptr;
    m_dragKind = kHitNone;
    ReleaseCapture();
    if (key) {
        // The end's refresh may renew the markers: the key is looked up
        // again by its track and time.
        CRuxItem* track = key->track;
        // Track and time are read before keyDragEnd(), after which key may point to a deleted
        // marker.
        const float time = key->time;
        keyDragEnd(key);
        auto at = std::find_if(track->keys.begin(), track->keys.end(),
                               [&](const auto& k) { return k->time == time; });
        // Selects the renewed marker, so that a key dragged without Ctrl stays selected.
        if (added && at != track->keys.end() && !isSelected(at->get())) select(at->get());
        d->statusFromItem(track);
    } else if (row) {
        spanDragEnd(row);
        repaintRow(row);
        if (CRuxEditFrame* f = frameOf(); f && f->m_ruler) f->m_ruler->layout();
    }
    (void)y;
}

void CTrackView::rightDown(int x, int y) {
    CRuxEditDoc* d = doc();
    if (!d || !d->root()) return;
    // Stored before the menu opens, because onCommand() repeats the hit test at this point to find
    // out what was clicked.
    m_menuPoint = {d->snapPixel(x), y};
    const RuxHitResult hit = hitTest(int(m_menuPoint.x), y);
    if (!hit.item || !d->objectExists(hit.item)) return;
    HMENU menu = ruxTrackViewMenu();
    // New adds a key and needs a track, so it is greyed on object and folder rows.
    if (hit.item->kind != kRuxTrack) EnableMenuItem(menu, kCmdNew, MF_BYCOMMAND | MF_GRAYED);
    POINT at{x, y};
    ClientToScreen(m_hWnd, &at);
    const UINT id = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0,
                                        m_hWnd, nullptr));
    DestroyMenu(menu);
    if (id) (void)onCommand(id);
}

// ---- commands

void CTrackView::afterEdit(CRuxItem* row) {
    // The row is repainted before updateObjectOf(), which can delete items of the tree; row is not
    // used after that call.
    CRuxEditDoc* d = doc();
    d->refreshSpans(row, 7);
    repaintRow(row);
    d->updateObjectOf(row, 2);
    d->syncFromScene();
    d->UpdateAllViews(nullptr);
}

void CTrackView::wholeSpan(CRuxItem* row, bool cut) {
    CRuxEditDoc* d = doc();
    vlxSOBJ* holder = nullptr;
    // The span is read before the cut changes it. The caller passes only object and folder rows:
    // an object row takes its whole tree along, a folder row the single object.
    const float from = row->spanStart, to = row->spanEnd;
    if (row->kind == kRuxObject) {
        if (cut)
            vlxSobjTreeCutAnim(row->obj, 0, from, to, &holder);
        else
            vlxSobjTreeCopyAnim(row->obj, 0, from, to, &holder);
    } else {
        if (cut)
            vlxSobjCutAnim(row->obj, 0, from, to, &holder);
        else
            vlxSobjCopyAnim(row->obj, 0, from, to, &holder);
    }
    // Replaces the clipboard contents for a copy and a cut alike; a copy ends here because the
    // scene is unchanged.
    storeHolder(holder);
    if (!cut) return;
    d->refreshSpans(row, 7);
    repaintRow(row);
    d->updateObjectOf(row, 2);
    d->syncFromScene();
    d->UpdateAllViews(nullptr);
}

void CTrackView::deleteAt(const RuxHitResult& hit) {
    CRuxItem* row = hit.item;
    // Decides by what lies under the clicked point. Beside spans and keys the command applies to
    // the selected keys instead, and deleteSelected() does its own refreshing, so afterEdit() is
    // passed over.
    switch (hit.kind) {
    case kHitNone:
    case kHitRow: deleteSelected(); return;
    case kHitSpan:
    case kHitStart:
    case kHitEnd:
        if (row->kind == kRuxObject)
            vlxSobjTreeCutAnim(row->obj, 0, row->spanStart, row->spanEnd, nullptr);
        else if (row->kind == kRuxFolder)
            vlxSobjCutAnim(row->obj, 0, row->spanStart, row->spanEnd, nullptr);
        else
            return beep();
        break;
    case kHitKey:
        // Deletes the clicked key alone, whether or not it is selected, and keeps nothing for the
        // clipboard.
        vlxSobjCutAnim(row->keyObject(), row->type, hit.key->time, hit.key->time, nullptr);
        break;
    }
    afterEdit(row);
}

bool CTrackView::onCommand(UINT id) {
    CRuxEditDoc* d = doc();
    if (!d || !d->root()) return false;
    // The point is tested anew for each command instead of keeping an earlier result, whose item
    // and key pointers could have been deleted since.
    auto atPoint = [&] { return hitTest(int(m_menuPoint.x), int(m_menuPoint.y)); };
    auto onSpan = [](RuxHit k) { return k == kHitSpan || k == kHitStart || k == kHitEnd; };
    switch (id) {
    case kCmdNew: {
        const RuxHitResult hit = atPoint();
        if (!hit.item || !d->objectExists(hit.item)) return true;
        // A new key needs a free place on a track row. If a key is already under the point, the
        // kind is kHitKey and the command only beeps; it still returns true, so the frame does not
        // try it as well.
        if (hit.kind != kHitRow || hit.item->kind != kRuxTrack) {
            beep();
            return true;
        }
        const float frame = float(d->pixelToFrame(int(m_menuPoint.x)));
        vlxSobjAddFrame(hit.item->keyObject(), hit.item->type, frame);
        afterEdit(hit.item);
        return true;
    }
    case kCmdMenuDelete: {
        const RuxHitResult hit = atPoint();
        if (hit.item && d->objectExists(hit.item)) deleteAt(hit);
        return true;
    }
    case kCmdClear: deleteSelected(); return true;
    case kCmdDelete:
        // With no keys selected the command is left to the frame, unlike kCmdClear, which the view
        // always takes for itself.
        if (selection().empty()) return false;
        deleteSelected();
        return true;
    case kCmdCopy:
    case kCmdDuplicate: copySelected(false); return true;
    case kCmdCut: copySelected(true); return true;
    case kCmdTrackCopy:
    case kCmdTrackCut: {
        const RuxHitResult hit = atPoint();
        const bool cut = id == kCmdTrackCut;
        // On the span of an object or folder, the whole span is copied or cut; anywhere else the
        // command works on the selected keys.
        if (hit.item && onSpan(hit.kind) && hit.item->kind != kRuxTrack) {
            if (d->objectExists(hit.item)) wholeSpan(hit.item, cut);
        } else {
            copySelected(cut);
        }
        return true;
    }
    case kCmdTrackPaste: {
        const RuxHitResult hit = atPoint();
        // Pastes into the clicked row at the frame under the stored point, not at the current
        // frame.
        if (hit.item) paste(hit.item, float(d->pixelToFrame(int(m_menuPoint.x))));
        return true;
    }
    default: return false;
    }
}

LRESULT CTrackView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    const int x = mouseX(lParam), y = mouseY(lParam);
    switch (msg) {
    case WM_CREATE: makeTools(); break;
    case WM_DESTROY: dropTools(); break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        paint(dc);
        EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // The view becomes the frame's active one on either mouse button and on receiving the
        // focus.
        if (CRuxEditFrame* f = frameOf()) f->m_activeView = this;
        buttonDown(x, y, UINT(wParam));
        return 0;
    case WM_MOUSEMOVE: mouseMove(x, y, UINT(wParam)); return 0;
    case WM_LBUTTONUP: buttonUp(x, y, UINT(wParam)); return 0;
    case WM_RBUTTONDOWN:
        if (CRuxEditFrame* f = frameOf()) f->m_activeView = this;
        rightDown(x, y);
        return 0;
    case WM_SETFOCUS:
        if (CRuxEditFrame* f = frameOf()) f->m_activeView = this;
        break;
    case WM_CAPTURECHANGED:
        // When another window takes the capture, the drag is dropped, but the steps already made
        // stay. buttonUp() clears this state before it releases the capture, so a normal end does
        // not come in here. Repainting removes the lines and the band from the screen.
        if (HWND(lParam) != m_hWnd && (m_dragKey || m_dragRow || m_banding)) {
            m_dragKey = nullptr;
            m_dragRow = nullptr;
            m_banding = false;
            m_lines.clear();
            Invalidate();
        }
        break;
    case WM_KEYDOWN:
        if (wParam == VK_DELETE) {
            deleteSelected();
            return 0;
        }
        break;
    case WM_HSCROLL: {
        const CRuxEditDoc* d = doc();
        int pos = d->hScroll;
        // Line and page steps start from the current position and may leave the range; scrollTo()
        // limits them. Other codes, such as the end of scrolling, change nothing.
        switch (LOWORD(wParam)) {
        case SB_LINELEFT: pos -= 1; break;
        case SB_LINERIGHT: pos += 1; break;
        case SB_PAGELEFT: pos -= 50; break;
        case SB_PAGERIGHT: pos += 50; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: pos = int(HIWORD(wParam)); break;
        case SB_LEFT: pos = 0; break;
        default: return 0;
        }
        scrollTo(pos);
        return 0;
    }
    case WM_SIZE: Invalidate(); break;
    default: break;
    }
    return CView::WindowProc(msg, wParam, lParam);
}
