// The AVI preview player (see aviplayer.h). Playback follows the clock: a
// timer of the frame period paints the frame due at the last tick and
// decodes the one due now, so a slow display skips frames instead of
// slowing down, and a frame is never shown before its time.
// Holds: a file whose rate, scale or length is 0 is refused before anything
// is divided by them; 8- and 16-bit frames convert row by row with the
// padding of both rows.
#include "core/renderfront/aviplayer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/renderfront/aviplayer_internal.h"
#include "core/renderfront/vfwbind.h"
#include "core/ui/bitmap.h"
#include "core/ui/statusbar.h"
#include "core/view/drivers/wire/surface.h"

namespace {

// The one state that drives the player. A button press reaches aviViewTransport through stateSet
// and the registered handler, and setButtons writes the resulting bits back: 1 while playing, 4
// added while paused, 0 when stopped. Bit 32 closes the player and has no button.
constexpr int16_t kStateTransport = 668;
constexpr uint32_t kStrUnsupportedAvi = 5166;
constexpr uint32_t kStrReloadAvi = 5169;
constexpr uint32_t kStrPreviewTitle = 8518;
constexpr int32_t kFileDlgOpenAvi = 19;
constexpr int32_t kErrFrame = errBadInput;
// layout places everything by these sizes, and aviViewOpen counts on the bar height when it sizes
// the window and the picture rectangle, so changing one means checking both.
constexpr int32_t kBarHeight = 20, kButtonWidth = 20, kButtonHeight = 24;
constexpr const char* kClassName = "BrenmoorAVIView";

// Set by aviViewOpen and cleared by aviViewClose. The timer callback and the state handler get no
// player passed in and find it here, so each checks it for null first.
AviPlayer* gPlayer = nullptr;

// One transport button. The bit is both the command sent on a click and the mask that setButtons
// tests to decide whether the button is drawn as on.
struct ButtonRow {
    const char* name;
    uint16_t id, bit;
};
// In list and layout order.
constexpr ButtonRow kButtons[] = {
    {"agplay", 0, 1},    {"prwstop", 1, 2},  {"agfrmbck", 3, 8},
    {"agfrmfwr", 4, 16}, {"prwpause", 2, 4},
};

// The record sits in the window's extra bytes. The result is null before createViewWindow stores
// it and after destroyViewWindow clears it, and viewWndProc then leaves the message to
// DefWindowProc.
AviViewWindow* windowOf(HWND hwnd) {
    return reinterpret_cast<AviViewWindow*>(GetWindowLongPtr(hwnd, 0));
}

// On a null path or a failed stat the result is false and the stamp is left as it was.
bool stampOf(const char* path, AviFileStamp* out) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return false;
    *out = {st.st_mtim, st.st_ctim, st.st_size};
    return true;
}

// Compares down to the nanosecond, so a file rewritten within the same second still counts as
// changed. The status change time is part of it, so a change of permissions alone makes the stamps
// differ too.
bool sameStamp(const AviFileStamp& a, const AviFileStamp& b) {
    return a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec && a.changed.tv_sec == b.changed.tv_sec &&
           a.changed.tv_nsec == b.changed.tv_nsec;
}

// ---- the player ----

void releasePlayer(AviPlayer* p) {
    if (!p) return;
    if (p->displayDib) {
        // Rows of the decoder are the decoder's to free.
        if (p->sharesFrameBits) p->displayDib->bits = nullptr;
        dibDestroy(p->displayDib);
    }
    if (p->frameGetter) (void)vfwAVIStreamGetFrameClose(p->frameGetter);
    if (p->stream) (void)vfwAVIStreamRelease(p->stream);
    if (p->file) (void)vfwAVIFileRelease(p->file);
    memFree(p);
    vfwAVIFileExit();
}

// Frees the player before the message box opens, so the file is not held while the user reads. The
// caller's pointer is dead afterwards.
int32_t refuse(AviPlayer* p) {
    releasePlayer(p);
    (void)msgBoxInfo(kStrError, kStrUnsupportedAvi);
    return errAviUnsupported;
}

// The pixels follow the header and its colour table of 4-byte entries. An 8-bit frame that states
// 0 colours has the full 256, so with a 40-byte header its pixels start at 40 + 4 * 256 = 1064; a
// 24-bit frame with 0 colours starts at 40.
const uint8_t* frameBitsOf(const BITMAPINFOHEADER* f) {
    int32_t table = int32_t(f->biClrUsed);
    if (f->biBitCount == 8 && table == 0) table = 256;
    if (f->biBitCount > 8) table = int32_t(f->biClrUsed);
    return reinterpret_cast<const uint8_t*>(f) + f->biSize + 4 * size_t(table);
}

// ---- the window ----

void drawButton(AviViewWindow* w, HDC dc, AviViewButton* b) {
    // Looks pushed only while the mouse is over the button that took the press; dragging off it
    // brings back the raised look, and letting go there sends no command.
    const bool pressing = w->pressKind == 2 && w->pressed == b && w->pressInside;
    const RECT& r = b->rect;
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    (void)Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // The white edge runs along the bottom and right for a button that is on, and along the left
    // and top for one that is off, which makes it look sunken or raised.
    if (!pressing) {
        SelectObject(dc, GetStockObject(WHITE_PEN));
        if (b->on) {
            (void)MoveToEx(dc, r.left + 1, r.bottom - 2, nullptr);
            (void)LineTo(dc, r.right - 2, r.bottom - 2);
            (void)LineTo(dc, r.right - 2, r.top);
        } else {
            (void)MoveToEx(dc, r.left + 1, r.bottom - 2, nullptr);
            (void)LineTo(dc, r.left + 1, r.top + 1);
            (void)LineTo(dc, r.right - 1, r.top + 1);
        }
    }
    // Loaded on the first paint because the loader needs a device context. Both pictures must load
    // for either to be used; otherwise the name is drawn as text. destroyViewWindow deletes them.
    if (!b->offBitmap && !b->onBitmap) {
        b->offBitmap = bmpLoadResource(dc, b->bitmapName, 0, 0, 0, 0);
        b->onBitmap = bmpLoadResource(dc, b->bitmapName, 0, 0, 1, 0);
        b->hasBitmap = b->offBitmap && b->onBitmap;
    }
    // A pushed button moves its picture 2 pixels right and down, and the copied size shrinks by
    // the same 2 so that it stays within the frame.
    const int32_t shift = pressing ? 2 : 0;
    if (b->hasBitmap) {
        HBITMAP bm = b->on ? b->onBitmap : b->offBitmap;
        BITMAP info{};
        (void)GetObject(bm, sizeof info, &info);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, bm);
        const int32_t bw = std::min<int32_t>(info.bmWidth, r.right - r.left - 2);
        const int32_t bh = std::min<int32_t>(info.bmHeight, r.bottom - r.top - 2);
        (void)BitBlt(dc, r.left + 1 + shift, r.top + 1 + shift, bw - shift, bh - shift, mem, 0, 0,
                     SRCCOPY);
        // The bitmap has to leave the memory context before that is deleted, as it is kept for
        // later paints.
        SelectObject(mem, old);
        DeleteDC(mem);
    } else {
        RECT t{r.left + shift, r.top + shift, r.right + shift, r.bottom + shift};
        (void)SetBkMode(dc, TRANSPARENT);
        (void)SetTextColor(dc, b->on ? RGB(255, 255, 255) : RGB(0, 0, 0));
        (void)DrawText(dc, b->bitmapName, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (pressing) {
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        SelectObject(dc, GetStockObject(BLACK_PEN));
        (void)Rectangle(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

void drawCloseBox(AviViewWindow* w, HDC dc, bool inverted) {
    HBITMAP close = LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_CLOSE));
    const RECT& r = w->closeBox;
    if (close) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, close);
        // The close bitmap is read from one title button's width in, so the source is its second
        // cell, stretched to the close box.
        const int32_t cw = GetSystemMetrics(SM_CXSIZE), ch = GetSystemMetrics(SM_CYSIZE);
        (void)StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, cw, 0, cw, ch,
                         SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(close);
    }
    if (inverted) (void)InvertRect(dc, &r);
}

void paintWindow(AviViewWindow* w) {
    // The picture goes through the paint's own context, after the erase,
    // so the background cannot wipe it.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w->window, &ps);
    if (w->paint) w->paint(w, dc, w->paintData);
    drawCloseBox(w, dc, w->pressKind == 1 && w->pressInside);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HBRUSH caption = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
    HGDIOBJ oldBrush = SelectObject(dc, caption);
    (void)Rectangle(dc, w->title.left, w->title.top, w->title.right, w->title.bottom);
    // The caption brush must be deselected before it is deleted, as GDI does not delete an object
    // still selected into a context.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(caption);
    char prefix[40] = "";
    (void)resLoadString(kStrPreviewTitle, prefix, sizeof prefix);
    char text[400];
    const size_t n = std::strlen(w->titleText);
    // A long path keeps its end, where the file name is: of a 30-character path the text from
    // index 9 on is shown, after the prefix and two dots.
    if (n >= 21)
        std::snprintf(text, sizeof text, "%s..%s", prefix, w->titleText + n - 21);
    else
        std::snprintf(text, sizeof text, "%s%s", prefix, w->titleText);
    (void)SetBkMode(dc, TRANSPARENT);
    (void)SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    RECT t = w->title;
    (void)DrawText(dc, text, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    for (AviViewButton* b = w->buttons; b; b = b->next) drawButton(w, dc, b);
    EndPaint(w->window, &ps);
}

// Buttons run from the left edge along the bottom with a 1-pixel gap, and the scroll bar takes the
// rest. With five buttons from 0 the rectangles are 0-20, 21-41, 42-62, 63-83 and 84-104, and the
// bar starts at 105. A window narrower than that gives the bar width 0, not a negative one.
void layout(AviViewWindow* w) {
    RECT c;
    GetClientRect(w->window, &c);
    w->closeBox = {c.left, c.top, c.left + kBarHeight, c.top + kBarHeight};
    w->title = {c.left + kBarHeight, c.top, c.right, c.top + kBarHeight};
    int32_t x = c.left, end = c.left;
    for (AviViewButton* b = w->buttons; b; b = b->next) {
        b->rect = {x, c.bottom - kButtonHeight, x + kButtonWidth, c.bottom};
        end = b->rect.right;
        x = end + 1;
    }
    const int32_t sx = std::max(end + 1, kBarHeight);
    if (w->scrollBar)
        MoveWindow(w->scrollBar, sx, c.bottom - kButtonHeight, std::max(0, int32_t(c.right) - sx),
                   kButtonHeight, TRUE);
}

// Also cleans up after a createViewWindow that failed halfway, so the context and the window may
// be absent. The record is freed here; no pointer to it or its buttons may be used afterwards.
void destroyViewWindow(AviViewWindow* w) {
    if (!w) return;
    for (AviViewButton* b = w->buttons; b;) {
        AviViewButton* next = b->next;
        if (b->offBitmap) DeleteObject(b->offBitmap);
        if (b->onBitmap) DeleteObject(b->onBitmap);
        memFree(b);
        b = next;
    }
    w->buttons = nullptr;
    if (w->window) {
        HWND h = w->window;
        // Cut the link first: DestroyWindow sends messages to viewWndProc, which would otherwise
        // work on a record whose buttons are already freed.
        SetWindowLongPtr(h, 0, 0);
        if (w->dc) ReleaseDC(h, w->dc);
        DestroyWindow(h);
    }
    memFree(w);
}

AviViewWindow* createViewWindow(const RECT& at, const char* title, AviViewPaintFn paint,
                                void* data) {
    auto* w = static_cast<AviViewWindow*>(memCalloc(sizeof(AviViewWindow)));
    if (!w) return nullptr;
    // No frame has this number, so the first paint decodes even frame 0.
    w->shownFrame = -1;
    w->windowRect = at;
    w->paint = paint;
    w->paintData = data;
    std::snprintf(w->titleText, sizeof w->titleText, "%s", title ? title : "");
    w->window = CreateWindow(kClassName, "", WS_CHILD | WS_CLIPSIBLINGS | WS_DLGFRAME, at.left,
                             at.top, at.right - at.left, at.bottom - at.top, appGetMainWindow(),
                             nullptr, resGetModule(), nullptr);
    if (!w->window) {
        memFree(w);
        return nullptr;
    }
    // Messages sent during CreateWindow came before this link and went to DefWindowProc. From here
    // on viewWndProc works on the record.
    SetWindowLongPtr(w->window, 0, reinterpret_cast<LONG_PTR>(w));
    w->dc = GetDC(w->window);
    w->scrollBar = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 0, 10,
                                kButtonHeight, w->window, nullptr, resGetModule(), nullptr);
    bool ok = w->dc && w->scrollBar;
    if (ok) {
        SetScrollRange(w->scrollBar, SB_CTL, 0, 10, FALSE);
        SetScrollPos(w->scrollBar, SB_CTL, 0, FALSE);
    }
    // Appending at the tail keeps the list in the order of kButtons, which layout follows from
    // left to right.
    AviViewButton** tail = &w->buttons;
    for (const ButtonRow& row : kButtons) {
        if (!ok) break;
        auto* b = static_cast<AviViewButton*>(memCalloc(sizeof(AviViewButton)));
        if (!b) {
            ok = false;
            break;
        }
        b->bitmapName = row.name;
        b->id = row.id;
        b->bit = row.bit;
        b->stateVar = kStateTransport;
        *tail = b;
        tail = &b->next;
    }
    if (!ok) {
        destroyViewWindow(w);
        return nullptr;
    }
    RECT c;
    GetClientRect(w->window, &c);
    // The size message of the creation came before the buttons and the link existed, so one is
    // sent by hand to run layout.
    SendMessage(w->window, WM_SIZE, SIZE_RESTORED, LPARAM(MAKELONG(c.right, c.bottom)));
    return w;
}

// The paint callback: the current frame into the picture rectangle.
void paintFrame(AviViewWindow* w, HDC dc, void* data) {
    auto* p = static_cast<AviPlayer*>(data);
    if (!p) return;
    // The one place where the frame number is bounded above. The scroll bar and setFrame may leave
    // it past the end, and it is brought back to the last frame here.
    w->currentFrame = std::clamp(w->currentFrame, 0, std::max(0, p->frameCount - 1));
    // A repaint of the same frame reuses the decoded picture. If decoding fails, shownFrame stays
    // as it was, so the next paint tries again.
    if (w->currentFrame != w->shownFrame) {
        if (aviPlayerShowFrame(p, w->currentFrame) < 0) return;
        w->shownFrame = w->currentFrame;
    }
    // With blit off the frame is only decoded, which is how timerTick prepares the next picture
    // without showing it.
    if (p->blit && dc)
        dibBlitToDC(dc, w->picture.left, w->picture.top, w->picture.right - w->picture.left,
                    w->picture.bottom - w->picture.top, p->displayDib, 0, 0);
    SetScrollPos(w->scrollBar, SB_CTL, w->currentFrame, TRUE);
}

// Brings the buttons and the state to the same value and paints at once. UpdateWindow also flushes
// what the caller invalidated before, so a frame change goes before this call. Without an open
// window nothing happens, not even the write to the state.
void setButtons(uint16_t value) {
    AviViewWindow* w = gPlayer ? gPlayer->window : nullptr;
    if (!w) return;
    for (AviViewButton* b = w->buttons; b; b = b->next) {
        if (b->stateVar != kStateTransport) continue;
        b->on = int16_t((b->bit & value) != 0);
        InvalidateRect(w->window, &b->rect, FALSE);
    }
    (void)svSet(kStateTransport, value);
    UpdateWindow(w->window);
}

// Needs the window handle to kill the timer, so it has to run before the window is destroyed.
// Calling it with no timer running does no harm.
void stopTimer(AviPlayer* p) {
    if (p->timer && p->window) KillTimer(p->window->window, kAviPlayerTimerId);
    p->timer = 0;
}

void CALLBACK timerTick(HWND, UINT, UINT_PTR id, DWORD time) {
    AviPlayer* p = gPlayer;
    // A tick that arrives while another is still being handled is dropped; the next one works out
    // its frame from the clock, so nothing is lost but that one picture.
    if (id != kAviPlayerTimerId || !p || !p->window || p->inTimer) return;
    p->inTimer = true;
    AviViewWindow* w = p->window;
    // The clock starts at the first tick, not at SetTimer. As 0 means not started, a tick time of
    // 0 is stored as 1.
    if (p->startTime == 0) p->startTime = time ? time : 1;
    p->blit = true;
    // Shows what the previous tick decoded; shownFrame already matches, so this is normally just a
    // copy to the screen.
    paintFrame(w, w->dc, p);
    // At 25 frames a second, a tick 100 ms after the start gives 100 * 25 * 0.001 = 2.5, so the
    // frame due is startFrame + 2. The unsigned subtraction stays right when the millisecond clock
    // wraps.
    const double due = double(time - p->startTime) * double(p->fileRate) * 0.001 + p->startFrame;
    w->currentFrame = int32_t(std::trunc(due));
    if (w->currentFrame < p->frameCount) {
        // Decoded now, shown at the next tick.
        p->blit = false;
        paintFrame(w, w->dc, p);
        p->blit = true;
    } else {
        // Past the last frame playback ends and rewinds. The window is invalidated first, so the
        // UpdateWindow in setButtons paints frame 0 along with the released buttons.
        stopTimer(p);
        w->currentFrame = 0;
        InvalidateRect(w->window, nullptr, FALSE);
        setButtons(0);
    }
    p->inTimer = false;
}

// Used by play and by resume alike: counting starts from the current frame with a fresh clock, so
// time spent paused is not played back as skipped frames.
void startTimer(AviPlayer* p) {
    p->startFrame = p->window->currentFrame;
    p->startTime = 0;
    // One tick a frame period.
    const auto interval = UINT(std::max(1.0, std::trunc(1000.0 / double(p->fileRate))));
    p->timer = SetTimer(p->window->window, kAviPlayerTimerId, interval, timerTick);
}

// The caller must have checked that the player and its window exist, as aviViewTransport does. The
// frame is decoded at the next paint, not here.
void setFrame(int32_t frame) {
    AviViewWindow* w = gPlayer->window;
    w->currentFrame = frame;
    InvalidateRect(w->window, nullptr, FALSE);
}

AviViewButton* buttonAt(AviViewWindow* w, POINT pt) {
    for (AviViewButton* b = w->buttons; b; b = b->next)
        if (PtInRect(&b->rect, pt)) return b;
    return nullptr;
}

// Inverts the pixels under both diagonals, so a second call erases the first. Calls must stay
// paired: pressInside records whether the cross is on screen at the moment.
void drawCross(AviViewWindow* w) {
    RECT c;
    GetClientRect(w->window, &c);
    const int old = SetROP2(w->dc, R2_NOT);
    (void)MoveToEx(w->dc, c.left, c.top, nullptr);
    (void)LineTo(w->dc, c.right, c.bottom);
    (void)MoveToEx(w->dc, c.right, c.top, nullptr);
    (void)LineTo(w->dc, c.left, c.bottom);
    SetROP2(w->dc, old);
}

bool insideWindow(AviViewWindow* w, POINT pt) {
    RECT c;
    GetClientRect(w->window, &c);
    return PtInRect(&c, pt) != 0;
}

LRESULT CALLBACK viewWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    AviViewWindow* w = windowOf(hwnd);
    if (!w) return DefWindowProc(hwnd, msg, wp, lp);
    // Signed on purpose: with the mouse captured, positions left of or above the window are
    // negative.
    const POINT pt{int16_t(LOWORD(lp)), int16_t(HIWORD(lp))};
    switch (msg) {
        case WM_SIZE:
            if (wp == SIZE_RESTORED) layout(w);
            return 0;
        case WM_PAINT:
            paintWindow(w);
            return 0;
        case WM_ACTIVATE:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_LBUTTONDOWN:
            if (PtInRect(&w->closeBox, pt)) {
                // When this returns true the player was closed and its window record freed, so the
                // handler must return without touching w again. The same holds for the other
                // reload checks below.
                if (aviViewCheckReload()) return 0;
                w->pressKind = 1;
            } else if (AviViewButton* b = buttonAt(w, pt)) {
                if (aviViewCheckReload()) return 0;
                w->pressKind = 2;
                w->pressed = b;
            } else {
                // Dragged like a caption.
                ReleaseCapture();
                SendMessage(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, lp);
                return 0;
            }
            w->pressInside = true;
            SetCapture(hwnd);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_RBUTTONDOWN:
            if (PtInRect(&w->closeBox, pt)) {
                if (!aviViewCheckReload()) stateSet(uint16_t(kStateTransport), 32);
                return 0;
            }
            if (buttonAt(w, pt)) return 0;
            // The right button closes the window by a drag: the cross shows while the pointer is
            // inside, and releasing outside closes.
            w->pressKind = 3;
            w->pressInside = true;
            SetCapture(hwnd);
            drawCross(w);
            return 0;
        case WM_MOUSEMOVE: {
            if (w->pressKind == 0) {
                AviViewButton* b = buttonAt(w, pt);
                statusSetTopic(b ? uint16_t(b->stateVar) : 0, b ? b->bit : 0);
                return 0;
            }
            const bool inside = w->pressKind == 1   ? PtInRect(&w->closeBox, pt) != 0
                                : w->pressKind == 2 ? PtInRect(&w->pressed->rect, pt) != 0
                                                    : insideWindow(w, pt);
            // Acts only when the pointer crosses the edge, so the cross is inverted once for each
            // crossing and buttons are not repainted at every move.
            if (inside != w->pressInside) {
                w->pressInside = inside;
                if (w->pressKind == 3)
                    drawCross(w);
                else
                    InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: {
            const int32_t kind = w->pressKind;
            // Only the mouse button that began the press can end it. If the right one is released
            // while a VCR button is held with the left, kind is 2 and the message is ignored.
            if (kind == 0 || (kind == 3) != (msg == WM_RBUTTONUP)) return 0;
            AviViewButton* b = w->pressed;
            // The press is cleared before any command runs, since a command can close the player
            // and free this record.
            w->pressKind = 0;
            w->pressed = nullptr;
            ReleaseCapture();
            if (kind == 1) {
                const bool over = PtInRect(&w->closeBox, pt) != 0;
                InvalidateRect(hwnd, nullptr, FALSE);
                if (over) stateSet(uint16_t(kStateTransport), 32);
            } else if (kind == 2) {
                if (!PtInRect(&b->rect, pt)) {
                    InvalidateRect(hwnd, nullptr, FALSE);
                    return 0;
                }
                b->on = int16_t(!b->on);
                InvalidateRect(hwnd, nullptr, FALSE);
                UpdateWindow(hwnd);
                // Copied out first, because the button may be gone once stateSet returns.
                const int16_t var = b->stateVar;
                const uint16_t bit = b->bit;
                stateSet(uint16_t(var), bit);
                // The command may have closed the player.
                if (gPlayer && gPlayer->window == w) b->on = int16_t((svGet(var) & bit) != 0);
            } else {
                // The last inversion takes the cross away if it is showing; outside the window it
                // has already been erased.
                if (w->pressInside) drawCross(w);
                if (!insideWindow(w, pt)) stateSet(uint16_t(kStateTransport), 32);
            }
            return 0;
        }
        case WM_HSCROLL: {
            if (aviViewCheckReload()) return 0;
            int32_t pos = w->currentFrame;
            switch (LOWORD(wp)) {
                case SB_LINELEFT:
                    --pos;
                    break;
                case SB_LINERIGHT:
                    ++pos;
                    break;
                case SB_PAGELEFT:
                    pos -= w->pageStep;
                    break;
                case SB_PAGERIGHT:
                    pos += w->pageStep;
                    break;
                case SB_THUMBPOSITION:
                case SB_THUMBTRACK:
                    pos = int16_t(HIWORD(wp));
                    break;
                default:
                    return 0;
            }
            // Only the lower bound is applied here; paintFrame limits the top when the invalidated
            // window is painted.
            w->currentFrame = std::max(0, pos);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        default:
            return DefWindowProc(hwnd, msg, wp, lp);
    }
}

void stateTransport(uint16_t index, uint16_t value, uint16_t) {
    (void)aviViewTransport(index, int16_t(value));
}

}  // namespace

AviPlayer* aviViewPlayer() {
    return gPlayer;
}

// The frame's rows are taken in their stored order and cut to the smaller of both sizes, so a
// smaller DIB is never written past its end.
int32_t aviPlayerConvertFrame(const BITMAPINFOHEADER* f, PixelSurface* dib) {
    const int32_t w = f->biWidth, h = std::abs(f->biHeight);
    const int bits = f->biBitCount;
    if (bits != 8 && bits != 16) return errAviUnsupported;
    const uint8_t* table = reinterpret_cast<const uint8_t*>(f) + f->biSize;
    const uint8_t* src = frameBitsOf(f);
    // Rows are padded to 4 bytes: 5 pixels of 16 bits take 10 bytes but a stride of (80 + 31) / 32
    // * 4 = 12.
    const size_t srcStride = (size_t(w) * size_t(bits) + 31) / 32 * 4;
    const int32_t rows = std::min<int32_t>(h, dib->height);
    const int32_t cols = std::min<int32_t>(w, dib->width);
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* s = src + srcStride * size_t(y);
        uint8_t* d = dib->bits + size_t(dib->stride) * size_t(y);
        for (int32_t x = 0; x < cols; ++x, d += 3) {
            if (bits == 16) {
                // Five bits a colour, blue lowest, each moved up to the top of its byte. The value
                // 0x7C00 is pure red and gives blue 0, green 0, red 31 << 3 = 248.
                const uint32_t v = uint32_t(s[2 * x]) | uint32_t(s[2 * x + 1]) << 8;
                d[0] = uint8_t((v & 31) << 3);
                d[1] = uint8_t(((v >> 5) & 31) << 3);
                d[2] = uint8_t(((v >> 10) & 31) << 3);
            } else {
                // Table entries are 4 bytes in blue, green, red order, the same as the target
                // pixel; the fourth byte is dropped.
                const uint8_t* q = table + 4 * size_t(s[x]);
                d[0] = q[0];
                d[1] = q[1];
                d[2] = q[2];
            }
        }
    }
    return 0;
}

int32_t aviPlayerShowFrame(AviPlayer* p, int32_t i) {
    auto* f = static_cast<BITMAPINFOHEADER*>(vfwAVIStreamGetFrame(p->frameGetter, i));
    // displayDib was made for the size of the first frame, so a frame of another size is refused
    // rather than read with the wrong row length.
    if (!f || f->biWidth != p->width || std::abs(f->biHeight) != p->height ||
        f->biCompression != BI_RGB)
        return kErrFrame;
    p->frameDib = f;
    switch (f->biBitCount) {
        case 24:
            // A decoder that did not accept the 24-bit request may still deliver 24 bits. The
            // DIB's own buffer is then freed once, and from here on it borrows the decoder's rows.
            if (!p->sharesFrameBits) {
                memFree(p->displayDib->bits);
                p->sharesFrameBits = true;
            }
            // Set again for every frame, as the decoder may return another address.
            p->displayDib->bits = const_cast<uint8_t*>(frameBitsOf(f));
            // Rounds the row up to 4 bytes: a width of 5 gives 15 bytes and a stride of 16.
            p->rowStride = (p->width * 3 + 3) & ~3;
            p->pixels = p->displayDib->bits;
            return 0;
        case 16:
        case 8:
            // Once rows are shared the DIB has no buffer of its own to convert into.
            if (p->sharesFrameBits) return errAviUnsupported;
            p->pixels = p->displayDib->bits;
            p->rowStride = p->displayDib->stride;
            return aviPlayerConvertFrame(f, p->displayDib);
        default:
            return errAviUnsupported;
    }
}

int32_t aviPlayerOpen(const char* fileName, AviPlayer** out) {
    *out = nullptr;
    if (!vfwBindAviFile()) return errGeneric;
    vfwAVIFileInit();
    auto* p = static_cast<AviPlayer*>(memCalloc(sizeof(AviPlayer)));
    if (!p) {
        // No player exists yet for releasePlayer to clean up, so the library is closed by hand.
        vfwAVIFileExit();
        return errNoMemory;
    }
    AVISTREAMINFO info{};
    if (vfwAVIFileOpen(&p->file, fileName, 0, nullptr) != 0 ||
        vfwAVIFileGetStream(p->file, &p->stream, streamtypeVIDEO, 0) != 0 ||
        vfwAVIStreamInfo(p->stream, &info, sizeof info) != 0) {
        releasePlayer(p);
        return errGeneric;
    }
    p->blit = true;
    p->width = info.rcFrame.right - info.rcFrame.left;
    p->height = info.rcFrame.bottom - info.rcFrame.top;
    // A file without frames or without a rate is refused, never divided by.
    if (info.dwScale == 0 || info.dwRate == 0 || info.dwLength == 0) return refuse(p);
    p->frameCount = int32_t(std::min<DWORD>(info.dwLength, 0x7FFFFFFF));
    p->fileRate = float(info.dwRate / info.dwScale);
    // startTimer divides by the rate, so it must not stay 0. A rate below one frame a second comes
    // out as 0 from the whole-number division and takes 30 or 25 by the base frame rate state.
    if (p->fileRate < 0.00001f) p->fileRate = svGet(kStateBaseFrameRate) == 2 ? 30.0f : 25.0f;

    BITMAPINFOHEADER wanted{40, p->width, p->height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Asks for 24-bit frames first, which can be shown from the decoder's memory without a copy.
    // If that fails, the decoder picks the format and aviPlayerShowFrame converts 8 or 16 bits.
    p->frameGetter = vfwAVIStreamGetFrameOpen(p->stream, &wanted);
    p->sharesFrameBits = p->frameGetter != nullptr;
    if (!p->frameGetter) p->frameGetter = vfwAVIStreamGetFrameOpen(p->stream, nullptr);
    if (!p->frameGetter) return refuse(p);

    auto* f = static_cast<BITMAPINFOHEADER*>(vfwAVIStreamGetFrame(p->frameGetter, 0));
    if (!f || f->biCompression != BI_RGB || f->biWidth < 1 || f->biHeight == 0) return refuse(p);
    // The decoded frame's size replaces the one in the stream header, since aviPlayerShowFrame
    // checks later frames against it.
    p->width = f->biWidth;
    p->height = std::abs(f->biHeight);
    p->frameDib = f;
    p->displayDib =
        dibCreate24(int16_t(std::min(p->width, 32767)), int16_t(std::min(p->height, 32767)));
    if (!p->displayDib) {
        releasePlayer(p);
        return errNoMemory;
    }
    if (p->sharesFrameBits) {
        // Only the DIB's description is needed when the rows are shared. Its bits stay null until
        // the first aviPlayerShowFrame points them at a frame.
        memFree(p->displayDib->bits);
        p->displayDib->bits = nullptr;
    }
    *out = p;
    return 0;
}

ATOM aviViewRegisterClass(HINSTANCE instance) {
    WNDCLASS wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = viewWndProc;
    // Room for the record pointer that windowOf reads at offset 0.
    wc.cbWndExtra = int(sizeof(LONG_PTR));
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = kClassName;
    return RegisterClass(&wc);
}

int32_t aviViewOpen(const char* fileName) {
    if (gPlayer) return 0;
    AviPlayer* p = nullptr;
    if (const int32_t rc = aviPlayerOpen(fileName, &p); rc != 0) return rc;
    gPlayer = p;
    (void)stampOf(fileName, &p->fileInfo);

    RECT client{0, 0, 0, 0};
    if (HWND app = appGetMainWindow()) GetClientRect(app, &client);
    const int32_t cw = client.right, ch = client.bottom;
    // Wide enough for the picture inside the dialog frame.
    const int32_t w = std::min(cw, p->width + 2 * GetSystemMetrics(SM_CXDLGFRAME));
    // The 52 extra pixels are the 20 of the title bar and 32 below the picture. With a client
    // height of 600, a picture 240 high gets a window of 292, and one 560 high is capped at 600 -
    // 20 = 580.
    const int32_t h = p->height + 72 > ch ? ch - 20 : p->height + 52;
    const int32_t x = (cw - w) / 3 * 2, y = (ch - h) / 3;
    // A window narrower than 15 pixels has no page of its own.
    const int32_t divisor = (w / 3 * 2) / 10;
    const int32_t pageStep = divisor > 0 ? std::max(2, p->frameCount / divisor) : 2;

    AviViewWindow* win = createViewWindow(RECT{x, y, x + w, y + h}, fileName, paintFrame, p);
    if (!win) {
        gPlayer = nullptr;
        releasePlayer(p);
        return errNoMemory;
    }
    p->window = win;
    win->pageStep = pageStep;
    // Must be set before ShowWindow, as the first paint draws into it. With h = 292 it spans 20 to
    // 260, exactly the 240 rows of the picture.
    win->picture = {0, kBarHeight, std::min(w, p->width), h - 32};
    SetScrollRange(win->scrollBar, SB_CTL, 0, std::max(0, p->frameCount - 1), FALSE);
    ShowWindow(win->window, SW_SHOW);
    BringWindowToTop(win->window);
    return 0;
}

void aviViewClose() {
    AviPlayer* p = gPlayer;
    if (!p) return;
    // Cleared first, so that anything running during the teardown finds no player. The timer then
    // stops while its window still exists, and the window goes before the player that its paint
    // callback reads.
    gPlayer = nullptr;
    stopTimer(p);
    destroyViewWindow(p->window);
    p->window = nullptr;
    releasePlayer(p);
}

int32_t aviViewChooseFile() {
    FileDialogRecord rec;
    fileDlgPrepare(&rec, kFileDlgOpenAvi, 1);
    if (fileDlgOpen(&rec) != 0 || !rec.chosen) return 0;
    // The state holds a name atom, so the old one is released before the chosen one replaces it.
    // On cancel the state and any open player stay as they are.
    atomRelease(svGet(kStatePreviewViewName));
    (void)svSet(kStatePreviewViewName, rec.chosen);
    // aviViewOpen does nothing while a player is open, so the current one has to go first.
    aviViewClose();
    return aviViewOpen(atomGetString(rec.chosen));
}

int32_t aviViewTransport(uint16_t, int16_t bit) {
    AviPlayer* p = gPlayer;
    if (!p || !p->window) return 0;
    // A command's own repaint must reach the screen, not just decode.
    p->blit = true;
    const uint16_t v = svGet(kStateTransport);
    const bool playing = (v & 1) != 0, paused = (v & 4) != 0;
    switch (bit) {
        case 1:
            // A paused player still has bit 1 set, so play does nothing then; the pause command
            // resumes it.
            if (!playing) {
                setButtons(1);
                startTimer(p);
            }
            break;
        case 2:
            stopTimer(p);
            setFrame(0);
            setButtons(0);
            break;
        case 4:
            if (playing && !paused) {
                stopTimer(p);
                // 5 is play plus pause: both buttons stay lit, and the next pause command sees a
                // player to resume.
                setButtons(5);
            } else if (playing) {
                setButtons(1);
                startTimer(p);
            }
            break;
        case 8:
            // The jumps to the first and last frame work only while stopped; during playback or
            // pause they are ignored.
            if (!playing) {
                setFrame(0);
                setButtons(0);
            }
            break;
        case 16:
            if (!playing) {
                setFrame(std::max(0, p->frameCount - 1));
                setButtons(0);
            }
            break;
        case 32:
            aviViewClose();
            (void)svSet(kStateTransport, 0);
            break;
        default:
            break;
    }
    return 0;
}

bool aviViewCheckReload() {
    AviPlayer* p = gPlayer;
    if (!p || !p->window) return false;
    AviFileStamp now{};
    // A file that can no longer be read counts as unchanged, and the player goes on with what it
    // has open.
    if (!stampOf(p->window->titleText, &now) || sameStamp(now, p->fileInfo)) return false;
    // On No the old stamp is kept, so the next click or scroll asks again.
    if (msgBoxYesNo(kStrAlert, kStrReloadAvi) != 1) return false;
    aviViewClose();
    (void)aviViewOpen(atomGetString(svGet(kStatePreviewViewName)));
    // True means the old window is gone even if reopening failed, so callers must not use their
    // pointers to it.
    return true;
}

void aviViewRegisterStateHandlers() {
    (void)stateRegisterHandler(uint16_t(kStateTransport), uint16_t(kStateTransport),
                               stateTransport);
}
