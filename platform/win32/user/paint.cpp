// Invalidation and painting: update areas (one rectangle a window, in
// client coordinates), WM_NCPAINT and WM_ERASEBKGND from BeginPaint, window
// and screen DCs, and the changed parts of the top-level surfaces that the
// back end is asked to show before the loop next waits.
#include "platform/win32/user/user_internal.h"
#include "platform/win32/backend/backend.h"
#include "platform/win32/gdi/gdi_internal.h"

#include <algorithm>
#include <map>

namespace {

// Changed area of each top-level window, in the coordinates of its surface. One rectangle a
// window, so distant changes merge into a box around both.
std::map<Window*, RECT> gDirty;
// Made by the first GetDC(nullptr) and then shared by all later screen DCs.
Surface* gScreen = nullptr;

RECT clientRectOf(const Window* w) {
    // client is stored relative to the window's corner, so the result is moved to start at 0, 0.
    return {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

void addUpdate(Window* w, const RECT& r, UINT flags) {
    RECT c = clientRectOf(w), i;
    // Set before the overlap test, so the frame is repainted even when r misses the client area.
    if (flags & RDW_FRAME) w->ncDirty = true;
    if (!IntersectRect(&i, &r, &c)) return;
    // The union can cover more than was asked for: 0,0,10,10 and 50,50,60,60 become 0,0,60,60.
    if (w->hasUpdate)
        UnionRect(&w->update, &w->update, &i);
    else
        w->update = i;
    w->hasUpdate = true;
    if (flags & RDW_ERASE) w->erase = true;
}

// r in w's client coordinates.
void invalidateTree(Window* w, const RECT& r, UINT flags) {
    addUpdate(w, r, flags);
    // Without an explicit flag, WS_CLIPCHILDREN decides: a parent that clips its children leaves
    // them alone, while other parents will paint over them, so they must be redrawn too.
    bool kids =
        (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
    if (!kids) return;
    for (Window* c : w->children) {
        if (!(c->style & WS_VISIBLE)) continue;
        RECT i;
        if (!IntersectRect(&i, &r, &c->rect)) continue;
        RECT inChild = i;
        // rect is in the parent's client coordinates and client is relative to the child's window.
        // For a child at 10,10 with a 2 pixel frame, the parent's point 30,30 becomes 18,18. Parts
        // on the frame turn negative and addUpdate clips them.
        OffsetRect(&inChild, -(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
        UINT f = flags;
        RECT cl = {c->rect.left + c->client.left, c->rect.top + c->client.top,
                   c->rect.left + c->client.right, c->rect.top + c->client.bottom};
        // Only a child whose window is larger than its client area has a frame to paint.
        if (!EqualRect(&cl, &c->rect)) f |= RDW_FRAME;
        invalidateTree(c, inChild, f | RDW_ALLCHILDREN);
    }
}

void validateTree(Window* w, bool kids) {
    // A pending frame repaint, ncDirty, is left standing.
    w->hasUpdate = false;
    w->erase = false;
    if (kids)
        for (Window* c : w->children) validateTree(c, true);
}

void updateTree(Window* w, bool kids) {
    HWND h = hwndOf(w);
    if ((w->hasUpdate || w->ncDirty) && userReallyVisible(w)) {
        SendMessage(h, WM_PAINT, 0, 0);
        // The WM_PAINT handler may destroy the window, so the pointer is looked up again before
        // use.
        if ((w = winFromHandle(h)) == nullptr) return;
        // A handler that never called BeginPaint would leave the area pending; it is dropped here
        // so the same paint is not asked for again.
        if (w->hasUpdate || w->ncDirty) ValidateRect(h, nullptr);
        w->ncDirty = false;
    }
    if (!kids) return;
    // Children are stored topmost first, so the reversed copy paints from the bottom up and the
    // upper ones land on top. It must be a copy, since paint handlers can change the list; each
    // child is checked again before its turn.
    std::vector<Window*> cs(w->children.rbegin(), w->children.rend());
    for (Window* c : cs)
        if (winFromHandle(hwndOf(c))) updateTree(c, true);
}

}  // namespace

// A null rectangle means the whole surface. The area is clipped to the surface, and an empty one
// is not recorded.
void userMarkDirty(Window* top, const RECT* rectInTop) {
    if (!top || !top->surface) return;
    RECT full = {0, 0, top->surface->width, top->surface->height};
    RECT r = rectInTop ? *rectInTop : full;
    IntersectRect(&r, &r, &full);
    if (IsRectEmpty(&r)) return;
    auto it = gDirty.find(top);
    if (it == gDirty.end())
        gDirty[top] = r;
    else
        UnionRect(&it->second, &it->second, &r);
}

void userFlushPresent() {
    if (gDirty.empty()) return;
    std::map<Window*, RECT> d;
    // Swapping first means that marks made during present go into a fresh map for the next flush
    // instead of changing the one being walked. A window that is gone, hidden or without a back
    // end window is skipped, and its mark is lost.
    d.swap(gDirty);
    const DisplayBackend* be = backendCurrent();
    for (auto& [w, r] : d) {
        Window* live = winFromHandle(hwndOf(w));
        if (!live || !live->backendWindow || !be || !userReallyVisible(live)) continue;
        be->present(hwndOf(live), &r);
    }
}

// The steps run in a fixed order: invalidate, internal paint, validate, then paint at once. The
// last step therefore sees the result of the others.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
    userInit();
    Window* w = hwnd ? winFromHandle(hwnd) : nullptr;
    if (!w) return FALSE;
    RECT r = clientRectOf(w);
    if (rect) r = *rect;
    // A region overrides rect and counts only by its bounding box.
    if (region) GetRgnBox(region, &r);
    if (flags & RDW_INVALIDATE) {
        invalidateTree(w, r, flags);
        // Siblings above that overlap are drawn again after this one.
        Window* cur = w;
        RECT inParent = r;
        OffsetRect(&inParent, w->rect.left + w->client.left, w->rect.top + w->client.top);
        // With no area given, the frame is included, so siblings that overlap only the frame are
        // found as well.
        if (rect == nullptr && !region) inParent = w->rect;
        // Climbs to the top-level window, because siblings above an ancestor also cover w. At each
        // level the walk over the children stops at cur, as those after it lie below.
        while (cur->parent && cur->parent != gDesktop) {
            for (Window* s : cur->parent->children) {
                if (s == cur) break;
                RECT i;
                if (!(s->style & WS_VISIBLE) || !IntersectRect(&i, &inParent, &s->rect)) continue;
                OffsetRect(&i, -(s->rect.left + s->client.left), -(s->rect.top + s->client.top));
                // Only the overlapping part is marked, but with frame, background and all
                // children, since w's painting may run over any of these.
                invalidateTree(s, i, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            }
            Window* p = cur->parent;
            IntersectRect(&inParent, &inParent, &p->client);
            RECT pc = {0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
            IntersectRect(&inParent, &inParent, &pc);
            // Moves the area into the client coordinates of p's parent for the next round.
            OffsetRect(&inParent, p->rect.left + p->client.left, p->rect.top + p->client.top);
            cur = p;
        }
    }
    if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
    if (flags & RDW_VALIDATE) validateTree(w, (flags & RDW_ALLCHILDREN) != 0);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) updateTree(w, (flags & RDW_ALLCHILDREN) != 0);
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    // A null window is refused here; it does not stand for all windows.
    if (!hwnd) return FALSE;
    return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = winFromHandle(hwnd);
    if (!w) return FALSE;
    if (!rect) {
        w->hasUpdate = false;
        w->erase = false;
        w->internalPaint = false;
        return TRUE;
    }
    if (w->hasUpdate) {
        RECT left;
        // What remains must be one rectangle. Taking 0,0,40,50 from 0,0,100,50 leaves 40,0,100,50,
        // but a hole in the middle cannot be expressed and leaves the area as it was.
        if (!SubtractRect(&left, &w->update, rect)) {
            w->hasUpdate = false;
            w->erase = false;
        } else {
            w->update = left;
        }
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT out, BOOL erase) {
    Window* w = winFromHandle(hwnd);
    if (!w) return FALSE;
    if (out) *out = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
    if (erase && w->hasUpdate && w->erase) {
        HDC dc = GetDC(hwnd);
        // A handler that returns 0 keeps the erase pending, so BeginPaint will ask again.
        w->erase = !SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseDC(hwnd, dc);
    }
    return w->hasUpdate;
}

BOOL UpdateWindow(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    if (!w) return FALSE;
    // Children are not painted here; their update areas stay pending.
    updateTree(w, false);
    return TRUE;
}

namespace {
// Makes a DC on the surface of the top-level window, so origin and clip are both in that surface's
// coordinates. limitClient is in client coordinates, which fits only together with clientOnly, as
// BeginPaint uses it.
HDC windowDc(Window* w, bool clientOnly, const RECT* limitClient) {
    Window* top = userTopLevel(w);
    if (!top || !top->surface) return nullptr;
    POINT off = userOffsetInTop(w);
    POINT origin = clientOnly ? POINT{off.x + w->client.left, off.y + w->client.top} : off;
    RECT vis = userVisibleRect(w, clientOnly);
    if ((w->cls->style & CS_PARENTDC) && w->parent && w->parent != gDesktop)
        vis = userVisibleRect(w->parent, true);
    if (limitClient) {
        RECT l = *limitClient;
        OffsetRect(&l, origin.x, origin.y);
        IntersectRect(&vis, &vis, &l);
    }
    // A hidden window still gets a DC, but with an empty clip, so callers can draw as usual
    // without effect.
    if (!userReallyVisible(w)) vis = {0, 0, 0, 0};
    // The whole clip counts as changed as soon as the DC is made, whatever is then drawn.
    userMarkDirty(top, &vis);
    return gdiCreateSurfaceDc(top->surface, hwndOf(w), origin, &vis);
}
}  // namespace

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    Window* w = winFromHandle(hwnd);
    if (!w || !ps) return nullptr;
    *ps = {};
    if (w->ncDirty) {
        // Cleared before the message, so a frame invalidated again by the handler is not
        // forgotten.
        w->ncDirty = false;
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
        if (!(w = winFromHandle(hwnd))) return nullptr;
    }
    RECT upd = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
    bool erase = w->erase;
    // The pending state is taken and cleared before WM_ERASEBKGND is sent; an area the handler
    // invalidates then survives for the next paint.
    w->hasUpdate = false;
    w->erase = false;
    w->internalPaint = false;
    HDC dc = windowDc(w, true, &upd);
    if (!dc) return nullptr;
    ps->hdc = dc;
    ps->rcPaint = upd;
    ps->fErase = TRUE;
    if (erase && !IsRectEmpty(&upd))
        ps->fErase =
            SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

namespace {
void redrawCovered(Window* w);
}  // namespace

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) gdiReleaseSurfaceDc(ps->hdc);
    // The paint covered the children and the siblings above as a window DC
    // does: they are drawn again after it.
    if (Window* w = hwnd ? winFromHandle(hwnd) : nullptr) redrawCovered(w);
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    userInit();
    if (!hwnd) {
        if (!gScreen)
            gScreen = surfaceCreate(gDesktop->rect.right, gDesktop->rect.bottom, 32, true);
        RECT all = {0, 0, gScreen->width, gScreen->height};
        // The screen DC has no window, so WindowFromDC gives null for it, and no window is marked
        // for presenting.
        return gdiCreateSurfaceDc(gScreen, nullptr, {0, 0}, &all);
    }
    Window* w = winFromHandle(hwnd);
    if (!w) return nullptr;
    if (w == gDesktop) return GetDC(nullptr);
    return windowDc(w, true, nullptr);
}

HDC GetWindowDC(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    if (!w) return nullptr;
    if (w == gDesktop) return GetDC(nullptr);
    return windowDc(w, false, nullptr);
}

namespace {
// A window DC draws over the whole visible rectangle, children and
// overlapping siblings included (clips are single rectangles). What the
// clip styles promise is kept by drawing those again afterwards.
void redrawCovered(Window* w) {
    // Only children and siblings above are marked, never w itself, so a paint does not set off its
    // own repeat. Nothing is sent from here, as RDW_UPDATENOW is absent, so the child lists cannot
    // change during the loops.
    if (!userReallyVisible(w)) return;
    if (w->style & WS_CLIPCHILDREN)
        for (Window* c : w->children)
            if (c->style & WS_VISIBLE)
                RedrawWindow(hwndOf(c), nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    if ((w->style & WS_CHILD) && w->parent) {
        for (Window* s : w->parent->children) {
            if (s == w) break;  // only those above
            RECT i;
            if (!(s->style & WS_VISIBLE) || !(s->style & WS_CLIPSIBLINGS) ||
                !IntersectRect(&i, &s->rect, &w->rect))
                continue;
            RedrawWindow(hwndOf(s), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
    }
}
}  // namespace

int ReleaseDC(HWND hwnd, HDC dc) {
    if (!dc) return 0;
    gdiReleaseSurfaceDc(dc);
    // Needs the same window that GetDC was given, as the redraw of what was covered starts from
    // it.
    if (Window* w = hwnd ? winFromHandle(hwnd) : nullptr) redrawCovered(w);
    return 1;
}

HWND WindowFromDC(HDC dc) {
    Dc* d = dcFromHandle(dc);
    return d ? d->hwnd : nullptr;
}

// No pixels are moved: the area is invalidated with erase, and the next WM_PAINT draws it at the
// new position. Children move along only when the whole client area scrolls.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT*) {
    Window* w = winFromHandle(hwnd);
    if (!w) return FALSE;
    if (!scroll)
        for (Window* c : w->children) OffsetRect(&c->rect, dx, dy);
    InvalidateRect(hwnd, scroll, TRUE);
    return TRUE;
}

BOOL LockWindowUpdate(HWND) {
    return TRUE;
}
