// The time ruler's window and the object tree's header: painting the
// numbers, the play range and the markers; dragging and clicking them.
#include <algorithm>
#include <cstdio>

#include "ruxeditor/ruxapp.h"
#include "ruxeditor/ruxcmds.h"
#include "ruxeditor/ruxmenus.h"

namespace {

// The timer runs while a marker is dragged, with a tick of 75 ms. kEdge is the width of the zone
// at both ends of the ruler in which a held marker scrolls the view.
constexpr UINT_PTR kDragTimer = 1;
constexpr UINT kDragTick = 75;
constexpr int kMaxX = 32767;
constexpr int kEdge = 10;
// The pictures of the markers by marker (current, end, start); each
// picture's mask is the next id.
constexpr int kMarkerIds[3] = {137, 193, 195};

// Returns the track view only when the frame, the view and its window exist, so callers can draw
// on its m_hWnd after a single null test.
CTrackView* trackView() {
    CRuxEditFrame* f = ruxApp()->frame();
    return f && f->m_trackView && f->m_trackView->m_hWnd ? f->m_trackView.get() : nullptr;
}

// The font is made on the first call and kept for later paints, so callers must not delete it. The
// positive lfHeight asks for a cell height of 8, and lfWidth 0 leaves the width to the font
// mapper.
HFONT rulerFont() {
    static HFONT font = [] {
        LOGFONT lf{};
        HGDIOBJ base = GetStockObject(DEFAULT_GUI_FONT);
        if (!base) base = GetStockObject(ANSI_VAR_FONT);
        GetObject(base, sizeof lf, &lf);
        lf.lfHeight = 8;
        lf.lfWidth = 0;
        return CreateFontIndirect(&lf);
    }();
    return font;
}

}  // namespace

// ---- markers

RECT CRulerBar::markerRect(int m) const {
    // ox is the window x at which the ruler's zero lies; sprite positions are relative to it and
    // do not change when the view scrolls.
    const int ox = CRuxEditDoc::kOrigin - doc()->hScroll;
    const int x = ox + m_sprites[m].x;
    // The size of the marker's picture; without it, the size the pictures have.
    SIZE size{m == kCurrent ? 9 : 7, m == kCurrent ? 8 : 10};
    BITMAP b{};
    if (HBITMAP image = ruxBitmap(kMarkerIds[m]); image && GetObject(image, sizeof b, &b))
        size = {b.bmWidth, b.bmHeight};
    const int w = int(size.cx), h = int(size.cy);
    // The current marker is centred on its frame: with a width of 9 it covers x - 4 up to, but not
    // including, x + 5. The end marker begins at its frame and the start marker stops just before
    // its own, so the two do not overlap when both stand on one frame. Both begin one pixel above
    // the window.
    switch (m) {
    case kCurrent: return RECT{x - w / 2, 9, x - w / 2 + w, 9 + h};
    case kEnd: return RECT{x, -1, x + w, h - 1};
    default: return RECT{x - w, -1, x, h - 1};
    }
}

int CRulerBar::markerAt(int x, int y) const {
    // The first match wins, so this order is the reverse of the one in which paint() draws the
    // markers: where pictures overlap, the one on top is picked.
    for (int m : {kCurrent, kEnd, kStart}) {
        const RECT r = markerRect(m);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return m;
    }
    return -1;
}

void CRulerBar::xorLine(int x) {
    CTrackView* view = trackView();
    // Works as a toggle: a second call with the same x erases the line, since XOR drawing undoes
    // itself, and sets m_rulerLine back to -1. A line must therefore be erased at its old x before
    // one is drawn at a new x, or the old one stays on the screen.
    if (!view) return;
    // The view paints the line again over what it repaints meanwhile.
    view->m_rulerLine = view->m_rulerLine == x ? -1 : x;
    RECT client{};
    GetClientRect(view->m_hWnd, &client);
    HDC dc = GetDC(view->m_hWnd);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    const int rop = SetROP2(dc, R2_XORPEN);
    MoveToEx(dc, x, 0, nullptr);
    LineTo(dc, x, client.bottom);
    SetROP2(dc, rop);
    SelectObject(dc, old);
    DeleteObject(pen);
    ReleaseDC(view->m_hWnd, dc);
}

// ---- painting

void CRulerBar::paint(HDC dc) {
    CRuxEditDoc* d = doc();
    RECT client{};
    GetClientRect(m_hWnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    const int z = int(d->zoom);
    const int ox = CRuxEditDoc::kOrigin - d->hScroll, oy = 1;
    const int length = std::min(d->rulerLength, kMaxX);
    // The flat band to the ruler's end, the play range raised on it.
    const RECT flat{ox, oy, ox + length, oy + 10};
    FillRect(dc, &flat, GetSysColorBrush(COLOR_BTNFACE));
    RECT range{ox + d->startFrame * z, oy, ox + d->endFrame * z, oy + 10};
    if (range.right > range.left) DrawEdge(dc, &range, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    const RECT strip{ox, oy + 10, ox + length, oy + 12};
    FillRect(dc, &strip, GetSysColorBrush(COLOR_WINDOW));
    // Numbers every step, ticks between them; only the frames on screen.
    const int step = labelStep(z);
    const int mid = oy + 5;
    // One step more than fits is taken on both sides, so that a number whose frame lies just
    // outside the window still shows its visible half. With 500 pixels scrolled past the origin, z
    // = 5 and a step of 10, the walk begins at 500 / 5 - 10 = frame 90.
    const int firstFrame = std::max(0, (d->hScroll - CRuxEditDoc::kOrigin) / z - step);
    const int lastFrame = std::min(d->lengthFrames, (d->hScroll + int(client.right)) / z + step);
    HGDIOBJ oldFont = SelectObject(dc, rulerFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    const int half = step >= 2 ? step / 2 : 0;
    // Starts on a multiple of the half step, so numbers stay on the same frames while scrolling.
    // With step 10 and firstFrame 93 it visits 90, 95 and 100, which gives a number, a tick and a
    // number. With step 1 there is no half step, and max() keeps the divisor from being zero.
    for (int f = firstFrame - firstFrame % std::max(1, half ? half : step); f <= lastFrame;
         f += half ? half : step) {
        // The start and end frames get neither a number nor a tick.
        if (f == d->startFrame || f == d->endFrame) continue;
        const int x = ox + f * z;
        if (f % step == 0) {
            char text[16];
            const int n = std::snprintf(text, sizeof text, "%d", f);
            RECT r{x - 20, oy, x + 20, oy + 11};
            DrawText(dc, text, n, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        } else {
            MoveToEx(dc, x, mid - 1, nullptr);
            LineTo(dc, x, mid + 1);
        }
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
    // The markers: the current frame below the band, the ends above it;
    // each picture's mask AND-ed, then its image XOR-ed.
    const COLORREF colours[3] = {RGB(255, 0, 0), RGB(0, 0, 160), RGB(0, 128, 0)};
    // The current marker comes last and so lies on top, matching the search order of markerAt().
    for (int m : {kStart, kEnd, kCurrent}) {
        const RECT r = markerRect(m);
        const int id = kMarkerIds[m];
        HBITMAP image = ruxBitmap(id), mask = ruxBitmap(id + 1);
        // Both bitmaps are needed; if one is missing, the marker is drawn as a filled triangle in
        // the same rectangle.
        if (image && mask) {
            const int w = int(r.right - r.left), h = int(r.bottom - r.top);
            ruxDrawBitmap(dc, mask, int(r.left), int(r.top), 0, 0, w, h, SRCAND);
            ruxDrawBitmap(dc, image, int(r.left), int(r.top), 0, 0, w, h, SRCINVERT);
            continue;
        }
        // The corners use right - 1 and bottom - 1 because a RECT excludes its right and bottom
        // edges, while Polygon draws its outline through the points. The current marker points up;
        // the other two have their upright side at their frame.
        POINT shape[3];
        if (m == kCurrent) {
            shape[0] = {r.left, r.bottom - 1};
            shape[1] = {r.right - 1, r.bottom - 1};
            shape[2] = {(r.left + r.right - 1) / 2, r.top};
        } else if (m == kEnd) {
            shape[0] = {r.left, r.top};
            shape[1] = {r.right - 1, r.top};
            shape[2] = {r.left, r.bottom - 1};
        } else {
            shape[0] = {r.left, r.top};
            shape[1] = {r.right - 1, r.top};
            shape[2] = {r.right - 1, r.bottom - 1};
        }
        HBRUSH brush = CreateSolidBrush(colours[m]);
        HGDIOBJ ob = SelectObject(dc, brush);
        HGDIOBJ op = SelectObject(dc, GetStockObject(BLACK_PEN));
        Polygon(dc, shape, 3);
        // The old objects go back into dc first, because a brush must not be deleted while it is
        // selected.
        SelectObject(dc, op);
        SelectObject(dc, ob);
        DeleteObject(brush);
    }
}

// ---- mouse

void CRulerBar::endDrag(int x) {
    // Takes a last step to x and then clears the drag state before the capture is released.
    // ReleaseCapture sends WM_CAPTURECHANGED, whose handler would end the drag a second time if
    // m_dragging were still set.
    const int m = m_dragging;
    dragTo(Marker(m), x);
    if (m_lineX >= 0) xorLine(m_lineX);
    m_lineX = -1;
    m_dragging = -1;
    KillTimer(m_hWnd, kDragTimer);
    // When the drag ends because another window took the capture, that window must keep it.
    if (GetCapture() == m_hWnd) ReleaseCapture();
    commit();
    Invalidate();
    if (CTrackView* view = trackView()) {
        // With the flag off, the view's next paint draws the time line again.
        view->m_rulerDragging = false;
        view->Invalidate();
    }
}

LRESULT CRulerBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    const int x = mouseX(lParam), y = mouseY(lParam);
    CRuxEditDoc* d = doc();
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        if (d) paint(dc);
        EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        if (!d) return 0;
        const int m = markerAt(x, y);
        // A press beside the markers is a click on the ruler itself, with Ctrl and Shift passed
        // on; no drag starts.
        if (m < 0) {
            clickAt(x, (wParam & MK_CONTROL) != 0, (wParam & MK_SHIFT) != 0);
            Invalidate();
            if (CTrackView* view = trackView()) view->Invalidate();
            return 0;
        }
        m_dragging = m;
        m_ticks = 0;
        SetTimer(m_hWnd, kDragTimer, kDragTick, nullptr);
        SetCapture(m_hWnd);
        // The limits are in sprite coordinates, from the ruler's zero to its full length, not in
        // window pixels.
        for (RuxSprite& s : m_sprites) {
            s.low = 0;
            s.high = d->rulerLength;
        }
        if (CTrackView* view = trackView()) {
            view->m_rulerDragging = true;
            // The time line gives way to the drag line.
            view->Invalidate();
            // Paints at once, so the time line is gone before the drag line is drawn. Both are
            // green XOR lines, and at the same x they would cancel each other.
            UpdateWindow(view->m_hWnd);
        }
        // The press counts as the first move, which draws the drag line before the mouse has
        // moved.
        [[fallthrough]];
    }
    case WM_MOUSEMOVE:
        if (!d) return 0;
        if (m_dragging >= 0) {
            dragTo(Marker(m_dragging), x);
            const int lx = CRuxEditDoc::kOrigin - d->hScroll + m_sprites[m_dragging].x;
            // The line is toggled only when its x changes; the old one is erased first, with -1
            // standing for none drawn.
            if (lx != m_lineX) {
                if (m_lineX >= 0) xorLine(m_lineX);
                xorLine(lx);
                m_lineX = lx;
                Invalidate();
            }
        } else {
            d->statusFromPoint(x);
        }
        return 0;
    case WM_LBUTTONUP:
        if (m_dragging >= 0) endDrag(x);
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture finishes the drag at the cursor's position and commits it.
        if (HWND(lParam) != m_hWnd && m_dragging >= 0) {
            POINT at{};
            GetCursorPos(&at);
            ScreenToClient(m_hWnd, &at);
            endDrag(int(at.x));
        }
        break;
    case WM_TIMER: {
        if (wParam != kDragTimer || m_dragging < 0 || !d) return 0;
        ++m_ticks;
        POINT at{};
        GetCursorPos(&at);
        ScreenToClient(m_hWnd, &at);
        RECT client{};
        GetClientRect(m_hWnd, &client);
        // Gives the number of ticks between two scrolls, fewer the further out the cursor is, and
        // at least 1, so the modulo is defined. With a right edge of 600, x = 595 gives (600 - 595
        // - 10) / 3 = -1, so 5 ticks or 375 ms; x = 620 gives -10, so it scrolls on each tick.
        auto every = [](int k) { return k > -6 ? k + 6 : 1; };
        int page = 0;
        if (at.x > client.right - kEdge) {
            if (m_ticks % every((int(client.right) - int(at.x) - kEdge) / 3) == 0) page = 50;
        } else if (at.x < kEdge) {
            if (m_ticks % every((int(at.x) - kEdge) / 3) == 0) page = -50;
        }
        CTrackView* view = trackView();
        if (page && view) {
            // The drag line is erased before the scroll, and the view is painted while no line is
            // recorded. The mouse move sent afterwards places the marker under the resting cursor
            // and draws the line anew.
            if (m_lineX >= 0) xorLine(m_lineX);
            m_lineX = -1;
            view->scrollTo(d->hScroll + page);
            UpdateWindow(view->m_hWnd);
            SendMessage(m_hWnd, WM_MOUSEMOVE, 0, LPARAM(MAKELONG(at.x, at.y)));
        }
        return 0;
    }
    case WM_RBUTTONDOWN: {
        HMENU menu = ruxRulerMenu();
        POINT at{x, y};
        ClientToScreen(m_hWnd, &at);
        // With TPM_RETURNCMD the chosen id is returned instead of being posted, and 0 means the
        // menu was dismissed. The menu can thus be destroyed before the command runs.
        const UINT id = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0,
                                            m_hWnd, nullptr));
        DestroyMenu(menu);
        if (id)
            if (CRuxEditFrame* f = ruxApp()->frame()) f->onCommand(id);
        return 0;
    }
    default: break;
    }
    return CView::WindowProc(msg, wParam, lParam);
}

// ---- the object tree's header

LRESULT CObjRuler::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Handles painting alone and leaves other messages to the base class. The text stands on a
    // baseline 4 pixels above the bottom edge.
    if (msg != WM_PAINT) return CView::WindowProc(msg, wParam, lParam);
    RuxBarPaint paint(m_hWnd, COLOR_BTNFACE, COLOR_WINDOWTEXT);
    const UINT align = SetTextAlign(paint.dc(), TA_BASELINE | TA_LEFT);
    TextOut(paint.dc(), 1, int(paint.client().bottom) - 4, "Object Tree", 11);
    SetTextAlign(paint.dc(), align);
    return 0;
}
