// The panel manager and the dock layout; see dock.h and panels.h.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/ui/controls.h"
#include "core/ui/mainwin.h"
#include "core/ui/cursor.h"
#include "core/ui/mouse.h"
#include "core/ui/popup.h"
#include "core/ui/panels.h"
#include "core/ui/shell_internal.h"
#include "core/ui/viewframe.h"
#include "core/ui/windbar.h"
#include "core/view/view.h"

namespace {

// One placed box. Siblings are linked by next and prev, and child is the first panel attached
// under this one. A top-level entry has no parent. In a floating entry x may hold kDockCentred
// instead of a coordinate.
struct DockEntry {
    int32_t x, y, width, height;
    ControlBox* box;
    DockEntry* parent;
    DockEntry* next;
    DockEntry* prev;
    DockEntry* child;
    int16_t code;
};

// One view frame and the toolbar shown on its window bar. Toolbar entries hang here and are in
// none of the four lists.
struct DockViewSlot {
    void* frame;
    DockEntry* toolbar;
    DockViewSlot* next;
    uint16_t id;
};

struct DockList {
    DockEntry* head;
    DockEntry* tail;
};

// client is the window's client area at the last layout, as left, top, right, bottom. band starts
// as a copy of it; then the edge left by the help bar and strips goes into band[3] when the bars
// are at the top, or band[1] when they are at the bottom.
struct DockLayout {
    HWND appWindow;
    DockViewSlot* slots;
    DockList help, strips, docked, floating;
    int32_t band[4];
    int32_t client[4];
    WindBar* windowBar;
    // The title bit 0x400 of the settings as last seen; dockUpdateLayout compares against it to
    // notice a change.
    uint16_t titleSeen;
};

ShellCallCounts gCounts = {};
DockLayout* gDock = nullptr;
// While set, closing a panel leaves its state bit alone. panelsCloseAll sets it; panelsOpenInitial
// and dockCreate clear it.
int32_t gClosingAll = 0;

// Code 0 means floating and takes the default branch. kDockToolbar must not come here, because
// toolbars hang on their view slots; unlinkEntry handles them before calling this.
DockList* listOf(int16_t code) {
    switch (code) {
        case kDockHelpBar:
            return &gDock->help;
        case kDockStrip:
            return &gDock->strips;
        case kDockPanel:
            return &gDock->docked;
        default:
            return &gDock->floating;
    }
}

void append(DockList* l, DockEntry* e) {
    e->prev = l->tail;
    e->next = nullptr;
    if (l->tail)
        l->tail->next = e;
    else
        l->head = e;
    l->tail = e;
}

// Head and tail change only when they point at the entry, so an entry with null links that is not
// in the list does no damage.
void unlinkFromList(DockList* l, DockEntry* e) {
    if (e->prev)
        e->prev->next = e->next;
    else if (l->head == e)
        l->head = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else if (l->tail == e)
        l->tail = e->prev;
    e->next = e->prev = nullptr;
}

// Depth first: an entry's attached panels are searched before its next sibling, so attachments of
// any depth are found.
DockEntry* findIn(DockEntry* e, const ControlBox* box) {
    for (; e; e = e->next) {
        if (e->box == box) return e;
        if (DockEntry* c = findIn(e->child, box)) return c;
    }
    return nullptr;
}

DockEntry* findEntry(const ControlBox* box) {
    if (!gDock || !box) return nullptr;
    for (DockList* l : {&gDock->help, &gDock->strips, &gDock->docked, &gDock->floating})
        if (DockEntry* e = findIn(l->head, box)) return e;
    for (DockViewSlot* s = gDock->slots; s; s = s->next)
        if (DockEntry* e = findIn(s->toolbar, box)) return e;
    return nullptr;
}

// Raises and shows the window without activating it, so the keyboard focus stays where it was.
void showBox(ControlBox* box) {
    SetWindowPos(box->window, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

// Bit 8 lets a box follow the title setting, and bit 4 is the result. Without bit 8, bit 4 is
// cleared whatever the setting.
void titleFlags(ControlBox* box) {
    if (box->flags & 8) {
        if (svGet(kStateSettings) & 0x400)
            box->flags |= 4;
        else
            box->flags = static_cast<uint16_t>(box->flags & ~4);
    } else {
        box->flags = static_cast<uint16_t>(box->flags & ~4);
    }
}

void placeAt(DockEntry* e, int32_t x, int32_t y) {
    e->x = x;
    e->y = y;
    MoveWindow(e->box->window, x, y, e->width, e->height, TRUE);
}

// The title flag is brought up to date first, so that boxLayoutSize works from the current flags.
void measure(DockEntry* e) {
    titleFlags(e->box);
    boxLayoutSize(e->box, &e->width, &e->height);
}

// Sets attached panels out from the anchor's left edge, below it for top bars and above it for
// bottom bars, then does the same for their own children. The anchor must already have its final
// place and size.
void layoutChildren(DockEntry* anchor, int32_t top) {
    const int32_t* c = gDock->client;
    int32_t x = anchor->x;
    for (DockEntry* ch = anchor->child; ch; ch = ch->next) {
        measure(ch);
        int32_t y = top ? anchor->y + anchor->height : anchor->y - ch->height;
        // A panel that passes the client bottom flips above its anchor, and one that then passes
        // the top goes below again. With a bottom of 600, an anchor at 500 with height 60 and a
        // child of height 80, 560 + 80 is too far, so y becomes 420.
        if (y + ch->height > c[3]) y = anchor->y - ch->height;
        if (y < c[1]) y = anchor->y + anchor->height;
        int32_t cx = x;
        // Pushed left to fit. With c[2] = 800, a panel 150 wide wanted at 700 goes to 801 - 150 =
        // 651.
        if (cx + ch->width > c[2] + 1) cx = c[2] + 1 - ch->width;
        placeAt(ch, cx, y);
        x = cx + ch->width;
        layoutChildren(ch, top);
    }
}

// Without a window bar the layout is that of bars at the top.
int32_t barTop() {
    return gDock->windowBar ? windBarIsTop(gDock->windowBar) : 1;
}

// Fills the bar from the right: icons first, then the popup, and the text button takes what is
// left. It sets box and item sizes directly and does not go through measure.
void layoutHelpBar(DockEntry* e, int32_t width) {
    ControlBox* box = e->box;
    box->flags = static_cast<uint16_t>((box->flags | 2) & ~(4 | 8));
    const int32_t h = dockHelpBarHeight(width);
    box->width = width;
    box->height = h;
    // The width limits are those of dockHelpBarHeight; change them together so that the font suits
    // the height.
    const int16_t font = width < 701 ? 2 : width <= 1000 ? 4 : 1;
    int32_t x = width;
    for (IconItem* it = box->icons; it; it = it->next) {
        // For a width of 800 the height is 22, so the first icon runs from 781 to 799 and the next
        // from 762 to 780. The first icon in the list is thus the rightmost.
        x -= h - 3;
        it->x0 = x, it->x1 = x + h - 4, it->y0 = 2, it->y1 = h - 2;
        it->font = font;
    }
    // The controls list is newest first: the text button, then the popup.
    CtlHead* text = box->controls;
    CtlHead* popup = text ? text->next : nullptr;
    if (popup) {
        x -= 2 * (h - 4) + 1;
        popup->x0 = x, popup->x1 = x + 2 * (h - 4), popup->y0 = 2, popup->y1 = h - 2;
    }
    if (text) text->x0 = 0, text->x1 = x, text->y0 = 0, text->y1 = h;
    e->width = width;
    e->height = h;
}

// Places a list from left to right in rows, starting at *edge, and hands back the farthest edge
// reached. Attached panels are laid out too but do not count towards that edge.
void rows(DockList* l, int32_t gap, int32_t top, int32_t limitRight, int32_t* edge) {
    int32_t x = 0, rowStart = *edge, far = *edge;
    for (DockEntry* e = l->head; e; e = e->next) {
        measure(e);
        // Wraps only when something already stands in the row, so a panel wider than the window
        // still gets a place. With a limit of 801 and a gap of 2, three panels 300 wide go to 0
        // and 302, and the third wraps because 604 + 300 is too much.
        if (x > 0 && x + e->width > limitRight) {
            x = 0;
            rowStart = far + (gap ? gap : 0);
        }
        int32_t y = top ? rowStart : rowStart - e->height;
        placeAt(e, x, y);
        far = top ? std::max(far, y + e->height) : std::min(far, y);
        x += e->width + gap;
        layoutChildren(e, top);
    }
    *edge = far;
}

void dockFreeEntry(DockEntry* e);

// The next pointer is read first, since dockFreeEntry clears the links and deletes the entry.
void freeChain(DockEntry* first) {
    while (first) {
        DockEntry* n = first->next;
        dockFreeEntry(first);
        first = n;
    }
}

void unlinkEntry(DockEntry* e) {
    // Tested before the code, because an attached entry carries its anchor's code without being in
    // that list. e->parent stays set; dockFreeEntry still reads it.
    if (e->parent) {
        if (e->parent->child == e) e->parent->child = e->next;
        if (e->prev) e->prev->next = e->next;
        if (e->next) e->next->prev = e->prev;
        e->next = e->prev = nullptr;
        return;
    }
    if (e->code == kDockToolbar) {
        for (DockViewSlot* s = gDock->slots; s; s = s->next)
            if (s->toolbar == e) s->toolbar = e->next;
        return;
    }
    unlinkFromList(listOf(e->code), e);
}

// Unlinks the entry from its siblings and frees it with its children,
// each closing its panel.
void dockFreeEntry(DockEntry* e) {
    unlinkEntry(e);
    // The children go while this entry still exists, because unlinking them reads and writes it
    // through their parent pointer.
    freeChain(e->child);
    e->child = nullptr;
    ShowWindow(e->box->window, SW_HIDE);
    // Works out the place the panel row remembers: a marker for an attached or docked panel, real
    // coordinates for a floating one. panelOpen later passes it to dockPlace.
    int32_t x = e->x, y = e->y;
    if (e->parent)
        x = kDockAttached, y = 0;
    else if (e->code != 0)
        x = e->code, y = 0;
    ControlBox* box = e->box;
    delete e;
    // Comes last, because it destroys the box. The entry is already gone by then, so the dock
    // holds no pointer to a dead box.
    panelOnBoxClosed(box, x, y);
}

void enableChain(DockEntry* e, int32_t enable) {
    for (; e; e = e->next) {
        EnableWindow(e->box->window, enable ? TRUE : FALSE);
        enableChain(e->child, enable);
    }
}

void redrawChain(DockEntry* e, int32_t now) {
    for (; e; e = e->next) {
        boxRedrawControls(e->box);
        // UpdateWindow paints what is pending at once instead of waiting for the next paint
        // message.
        if (now) UpdateWindow(e->box->window);
        redrawChain(e->child, now);
    }
}

// The last test on each axis wins when the box does not fit: one too wide starts at x = 0, and one
// too tall keeps its bottom edge at the client bottom.
void clampFloating(int32_t* x, int32_t* y, int32_t w, int32_t h) {
    const int32_t* c = gDock->client;
    *x = std::min(*x, c[2] - w);
    *x = std::max(*x, 0);
    *y = std::max(*y, c[1]);
    *y = std::min(*y, c[3] - h);
}

}  // namespace

const ShellCallCounts* shellCallCounts() {
    return &gCounts;
}
ShellCallCounts* shellCallCountsMutable() {
    return &gCounts;
}

// The height in three steps: 18 up to a width of 700, 22 up to 1000, 26 beyond.
int32_t dockHelpBarHeight(int32_t width) {
    return width < 701 ? 18 : width <= 1000 ? 22 : 26;
}

// ---- panels ----

int32_t panelsOpenInitial() {
    (void)panelTable();
    // From here on, closing a panel clears its state bit again.
    gClosingAll = 0;
    PanelEntry* title = &panelTable()[0];
    // Row 0 is laid out and painted at once, before this returns.
    if (panelOpen(title, 0) == 0 && title->box) UpdateWindow(title->box->window);
    return 1;
}

// Attaches the box when panelOpenAt left an anchor in the row, otherwise places it where the row
// last stood. Gives -1 when there is no dock or the box cannot be made.
int32_t panelOpen(PanelEntry* entry, int32_t defer) {
    if (!gDock) return -1;
    ControlBox* box = panelCreateBox(entry, gDock->appWindow, entry->script);
    entry->box = box;
    if (!box) return -1;
    if (entry->anchor)
        dockAttach(box, entry->anchor, defer);
    else
        dockPlace(box, entry->x, entry->y, defer);
    return 0;
}

// The row's box, anchor and state bit are cleared by panelOnBoxClosed at the end of the removal,
// not here.
void panelClose(PanelEntry* entry, int32_t defer) {
    if (entry->box) dockRemoveBox(entry->box, defer);
}

// Makes the open panels match the state bits. Changes are deferred so that one relayout at the end
// serves them all.
void panelsSyncWithState() {
    gCounts.panelsSync += 1;
    if (!gDock) return;
    PanelEntry* t = panelTable();
    for (int32_t i = 0; i < kPanelRows; ++i) {
        PanelEntry* e = &t[i];
        // Rows with a negative state have no bit to follow, such as the view toolbars that
        // panelCreateForView makes.
        if (e->state < 0) continue;
        const bool on = (svGet(e->state) & e->mask) != 0;
        if (on && !e->box) {
            if (panelOpen(e, 1) < 0) return;
        } else if (!on && e->box) {
            // Panels attached to this one close with it and lose their bits and boxes, so their
            // own rows need no further work.
            panelClose(e, 1);
        }
    }
    dockRelayout();
}

void panelsCloseAll(int32_t defer) {
    // Stays set on return, so the state bits still tell which panels were open.
    gClosingAll = 1;
    PanelEntry* t = panelTable();
    // The box is read afresh for each row, because closing an anchor also closes the panels
    // attached to it and clears their rows.
    for (int32_t i = 0; i < kPanelRows; ++i)
        if (t[i].box && t[i].state >= 0) dockRemoveBox(t[i].box, defer);
}

// Only prepares the opening: it sets the bit and the anchor, and panelsSyncWithState makes the box
// when it next finds the bit set. Gives svSet's result, or kPanelRows when no row has this state
// and mask.
int32_t panelOpenAt(int16_t state, uint16_t mask, ControlBox* anchorBox) {
    PanelEntry* t = panelTable();
    for (int32_t i = 0; i < kPanelRows; ++i) {
        if (t[i].state != state || t[i].mask != mask) continue;
        // Must come before the bit and the anchor are set, since closing clears both.
        if (t[i].box) panelClose(&t[i], 0);
        int32_t rc = svSet(state, static_cast<uint16_t>(svGet(state) | mask));
        t[i].anchor = anchorBox;
        return rc;
    }
    return kPanelRows;
}

// Closes panel A unless it is attached directly to an open panel B. Being attached further down
// B's chain does not spare it.
void uiPanelCloseUnlessIn(int16_t stateA, uint16_t maskA, int16_t stateB, uint16_t maskB) {
    PanelEntry *a = nullptr, *b = nullptr;
    PanelEntry* t = panelTable();
    for (int32_t i = 0; i < kPanelRows; ++i) {
        if (t[i].state == stateA && t[i].mask == maskA) a = &t[i];
        if (t[i].state == stateB && t[i].mask == maskB) b = &t[i];
    }
    if (!a || !a->box) return;
    if (b && b->box && dockParentBox(a->box) == b->box) return;
    panelClose(a, 0);
}

// The common end of every closing: takes the bit out of the state, stores the place for the next
// opening, empties the row and destroys the box. A box without a row is only destroyed.
void panelOnBoxClosed(ControlBox* box, int32_t x, int32_t y) {
    PanelEntry* e = box->entry;
    if (e) {
        if (!gClosingAll && e->state >= 0)
            (void)svSet(e->state, static_cast<uint16_t>(svGet(e->state) & ~e->mask));
        e->x = static_cast<int16_t>(x);
        e->y = static_cast<int16_t>(y);
        e->box = nullptr;
        e->anchor = nullptr;
    }
    panelDestroyBox(box);
}

// Rows with state -1 hold a view id in mask. The box is made on the given window and recorded in
// its row, but the caller must enter it in the dock. Null when the row already has a box or none
// matches.
ControlBox* panelCreateForView(HWND parentWindow, uint16_t viewId) {
    PanelEntry* t = panelTable();
    for (int32_t i = 0; i < kPanelRows; ++i) {
        if (t[i].state != -1 || t[i].mask != viewId) continue;
        if (t[i].box) return nullptr;
        t[i].box = panelCreateBox(&t[i], parentWindow, t[i].script);
        return t[i].box;
    }
    return nullptr;
}

PanelEntry* panelFindByName(const char* name) {
    PanelEntry* t = panelTable();
    for (int32_t i = 0; i < kPanelRows; ++i)
        if (strcmp(t[i].name, name) == 0) return &t[i];
    return nullptr;
}

// ---- dock ----

int32_t dockCreate(HWND appWindow, WindBar* windowBar) {
    // Any earlier layout goes first. The new one starts with empty lists.
    dockDestroy();
    gDock = new (std::nothrow) DockLayout{};
    if (!gDock) return 0;
    gDock->appWindow = appWindow;
    gDock->windowBar = windowBar;
    // Taken now, so that the first dockUpdateLayout does not see a change where there was none.
    gDock->titleSeen = static_cast<uint16_t>(svGet(kStateSettings) & 0x400);
    gClosingAll = 0;
    return 1;
}

// Frees the view slots and the layout but no entries, so panels and toolbars must be removed
// before this call.
void dockDestroy() {
    if (!gDock) return;
    while (gDock->slots) {
        DockViewSlot* s = gDock->slots;
        gDock->slots = s->next;
        delete s;
    }
    delete gDock;
    gDock = nullptr;
}

// x is either a dock marker or a coordinate; y counts only for a floating panel.
void dockPlace(ControlBox* box, int32_t x, int32_t y, int32_t defer) {
    if (!gDock) return;
    auto* e = new (std::nothrow) DockEntry{};
    if (!e) return;
    e->box = box;
    int16_t code = 0;
    if (x == kDockHelpBar || x == kDockStrip || x == kDockPanel) code = static_cast<int16_t>(x);
    // A panel that was attached when it closed, and now opens without an anchor, goes to the
    // docked panels.
    if (x == kDockAttached) code = kDockPanel;
    e->code = code;
    if (code == 0) {
        // Other negative values become 0, but kDockCentred is kept for dockRelayout to resolve.
        e->x = x < 0 && x != kDockCentred ? 0 : x;
        e->y = y;
    }
    measure(e);
    append(listOf(code), e);
    showBox(box);
    if (!defer) dockRelayout();
}

// An anchor holds one attached panel at a time, so attaching closes the earlier one with
// everything under it. When the anchor is not in the dock, the box becomes a docked panel and is
// laid out at once.
void dockAttach(ControlBox* box, ControlBox* anchorBox, int32_t defer) {
    DockEntry* a = findEntry(anchorBox);
    if (!a) {
        dockPlace(box, kDockPanel, 0, 0);
        return;
    }
    DockEntry* old = a->child;
    // The old chain is detached before it is freed, so the anchor never points at a deleted entry.
    a->child = nullptr;
    freeChain(old);
    auto* e = new (std::nothrow) DockEntry{};
    if (!e) return;
    e->box = box;
    e->parent = a;
    e->code = a->code;
    a->child = e;
    measure(e);
    showBox(box);
    if (defer == 1) dockRelayout();
}

// Closes the panel and its attachments. Gives 0 and changes nothing when the box is not in the
// dock.
int32_t dockRemoveBox(ControlBox* box, int32_t defer) {
    DockEntry* e = findEntry(box);
    if (!e) return 0;
    ShowWindow(box->window, SW_HIDE);
    dockFreeEntry(e);
    if (!defer) dockRelayout();
    return 1;
}

ControlBox* dockParentBox(const ControlBox* box) {
    DockEntry* e = findEntry(box);
    return e && e->parent ? e->parent->box : nullptr;
}

// An attached box reports kDockAttached, although its entry holds the anchor's code. A box not in
// the dock gives 1.
int32_t dockCodeOf(const ControlBox* box) {
    DockEntry* e = findEntry(box);
    if (!e) return 1;
    return e->parent ? kDockAttached : e->code;
}

int32_t dockEntryRect(const ControlBox* box, RECT* rect) {
    DockEntry* e = findEntry(box);
    if (!e) return 0;
    *rect = RECT{e->x, e->y, e->x + e->width, e->y + e->height};
    return 1;
}

void dockBandRect(int32_t* edges) {
    for (int32_t i = 0; i < 4; ++i) edges[i] = gDock ? gDock->band[i] : 0;
}

// Places everything from the window edge inwards: view toolbars, help bar, strips, docked panels,
// then floating ones. The client area is refreshed first because the child layout and the clamping
// read it.
void dockRelayout() {
    if (!gDock || !gDock->appWindow) return;
    RECT cr;
    GetClientRect(gDock->appWindow, &cr);
    int32_t* c = gDock->client;
    c[0] = cr.left, c[1] = cr.top, c[2] = cr.right, c[3] = cr.bottom;
    int32_t* band = gDock->band;
    for (int32_t i = 0; i < 4; ++i) band[i] = c[i];
    const int32_t top = barTop();
    const int32_t titleH = gDock->windowBar ? windBarTitleHeight(gDock->windowBar) : 0;

    // View toolbars, right-aligned on their frames' window bars left of the
    // minimise-maximise-close group; the bar keeps what they take free.
    for (DockViewSlot* s = gDock->slots; s; s = s->next) {
        // Width taken so far on this bar, so each further toolbar goes to the left of the last.
        // With a bar 500 wide, a button group of 60 and toolbars of 100 and 80, they start at 340
        // and 260.
        int32_t used = 0;
        WindBar* owner = nullptr;
        for (DockEntry* e = s->toolbar; e; e = e->next) {
            measure(e);
            RECT bar = {0, 0, 0, 0};
            HWND p = GetParent(e->box->window);
            if (p) GetClientRect(p, &bar);
            if (!owner) owner = windBarOfWindow(p);
            const int32_t group = windBarButtonsWidth(owner);
            int32_t y = bar.top + 1;
            if (!top && y + e->height > bar.bottom) y = bar.bottom - e->height;
            placeAt(e, bar.right - e->width - group - used, y);
            used += e->width;
        }
        if (owner) windBarSetReserved(owner, windBarButtonsWidth(owner) + used);
    }
    // Help bar.
    int32_t edge = top ? c[1] + titleH : c[3] - titleH;
    for (DockEntry* e = gDock->help.head; e; e = e->next) {
        layoutHelpBar(e, c[2] - c[0]);
        MoveWindow(e->box->window, 0, top ? edge : edge - e->height, e->width, e->height, TRUE);
        e->x = 0;
        e->y = top ? edge : edge - e->height;
        // The edge moves inwards by the bar's height, so the strips start where the help bar ends.
        edge += top ? e->height : -e->height;
    }
    // Strips, then docked panels (which do not move the band edge).
    rows(&gDock->strips, 0, top, c[2] + 1, &edge);
    if (top)
        band[3] = edge;
    else
        band[1] = edge;
    int32_t panelEdge = edge;
    rows(&gDock->docked, 2, top, c[2] + 1, &panelEdge);
    // Floating panels.
    for (DockEntry* e = gDock->floating.head; e; e = e->next) {
        measure(e);
        int32_t x = e->x, y = e->y;
        // The marker is resolved at each layout, so the panel stays centred when the window
        // changes size.
        if (x == kDockCentred) {
            x = (c[2] - c[0] - e->width) / 2;
            y = (c[3] - c[1] - e->height) / 2;
        }
        // Works on copies of the place, so a panel pushed inwards by a small window returns to its
        // own place once there is room.
        clampFloating(&x, &y, e->width, e->height);
        MoveWindow(e->box->window, x, y, e->width, e->height, TRUE);
        // The children follow the shown place; the entry keeps its own.
        int32_t keepX = e->x, keepY = e->y;
        e->x = x, e->y = y;
        layoutChildren(e, top);
        e->x = keepX, e->y = keepY;
    }
}

// Redraws the controls of every box in the dock. The boxes are measured and placed again only when
// the title setting has changed since the last call, as that changes their flags.
void dockUpdateLayout(int32_t updateNow) {
    gCounts.dockLayout += 1;
    if (!gDock) return;
    bool relayout = false;
    const auto seen = static_cast<uint16_t>(svGet(kStateSettings) & 0x400);
    if (seen != gDock->titleSeen) {
        gDock->titleSeen = seen;
        relayout = true;
    }
    for (DockList* l : {&gDock->help, &gDock->strips, &gDock->docked, &gDock->floating})
        redrawChain(l->head, updateNow);
    for (DockViewSlot* s = gDock->slots; s; s = s->next) redrawChain(s->toolbar, updateNow);
    if (relayout) dockRelayout();
}

// Walks all open panels, shows the value in matching popups and moves the real mouse pointer onto
// each matching icon for a while. The result is always 0.
int32_t panelFindControlAt(uint16_t state, uint16_t value) {
    PanelEntry* t = panelTable();
    for (int32_t i = 0; i < kPanelRows; ++i) {
        ControlBox* box = t[i].box;
        if (!box || !box->window) continue;
        for (CtlHead* c = box->controls; c; c = c->next)
            if (c->kind == 5 && static_cast<CtlPopup*>(c)->state == state)
                ctlPopupShowValue(box, static_cast<CtlPopup*>(c), value);
        // The bits in which the wanted value differs from the present one. With a state of 5 and a
        // wanted value of 7 this is 2, so an icon with flag 0x10 and value 2 matches as the one
        // that makes the change.
        const uint16_t toggled = static_cast<uint16_t>(svGet(static_cast<int16_t>(state)) ^ value);
        for (IconItem* it = box->icons; it; it = it->next) {
            if (it->state != state) continue;
            if (it->value != value && !((it->flags & 0x10) && it->value == toggled)) continue;
            POINT p = {(it->x0 + it->x1) / 2, (it->y0 + it->y1) / 2};
            boxPointToScreen(box, &p);
            SetCursorPos(p.x, p.y);
            HCURSOR was = GetCursor();
            cursorShowDemo();
            // The state counts tenths of a second, so 15 holds the demonstration cursor for 1.5
            // seconds. The thread sleeps meanwhile.
            Sleep(static_cast<DWORD>(svGet(kStateDemoPointerTime)) * 100);
            SetCursor(was);
        }
    }
    return 0;
}

// Covers the top-level strips only. The kind must be tested before the cast, since only kind 5 is
// a CtlPopup and static_cast does not check.
void uiDockRepaintPopupIcons() {
    if (!gDock) return;
    for (DockEntry* e = gDock->strips.head; e; e = e->next) {
        if (!e->box) continue;
        for (CtlHead* c = e->box->controls; c; c = c->next)
            if (c->kind == 5) static_cast<CtlPopup*>(c)->drawn = 0;
        boxRedrawControls(e->box);
    }
}

int32_t dockAddViewFrame(void* frame) {
    if (!gDock) return 0;
    uint16_t id = 1;
    // Finds the lowest free id from 1 up; the break leaves before the increment. With 1 and 3 in
    // use the result is 2.
    for (bool used = true; used; ++id) {
        used = false;
        for (DockViewSlot* s = gDock->slots; s; s = s->next)
            if (s->id == id) used = true;
        if (!used) break;
    }
    auto* s = new (std::nothrow) DockViewSlot{};
    if (!s) return 0;
    s->frame = frame;
    s->id = id;
    s->next = gDock->slots;
    gDock->slots = s;
    // The frame must be a MainWindowRecord or null. One without a window bar still gets its slot
    // and id, but no toolbar.
    auto* rec = static_cast<MainWindowRecord*>(frame);
    HWND barWindow = rec && rec->windowBar ? windBarWindow(rec->windowBar) : nullptr;
    if (barWindow) {
        if (ControlBox* box = panelCreateForView(barWindow, id)) {
            auto* e = new (std::nothrow) DockEntry{};
            if (e) {
                e->box = box;
                e->code = kDockToolbar;
                s->toolbar = e;
                measure(e);
                showBox(box);
            } else {
                // With no entry to hold the box, this destroys it and empties its row, so the
                // toolbar can be made again later.
                panelOnBoxClosed(box, kDockToolbar, 0);
            }
        }
    }
    dockRelayout();
    return id;
}

void dockRemoveViewFrame(void* frame) {
    if (!gDock) return;
    for (DockViewSlot** p = &gDock->slots; *p; p = &(*p)->next) {
        if ((*p)->frame != frame) continue;
        DockViewSlot* s = *p;
        *p = s->next;
        // The head moves on before the entry is deleted, while the attached panels are freed first
        // because they still refer to it.
        while (DockEntry* e = s->toolbar) {
            s->toolbar = e->next;
            freeChain(e->child);
            ControlBox* box = e->box;
            delete e;
            panelOnBoxClosed(box, kDockToolbar, 0);
        }
        delete s;
        return;
    }
}

void* dockFindViewFrame(uint16_t id) {
    for (DockViewSlot* s = gDock ? gDock->slots : nullptr; s; s = s->next)
        if (s->id == id) return s->frame;
    return nullptr;
}

// Does nothing unless apply is set. Attached panels and view toolbars are switched along with the
// rest.
void dockEnableAll(int32_t enable, int32_t apply) {
    if (!gDock || !apply) return;
    for (DockList* l : {&gDock->help, &gDock->strips, &gDock->docked, &gDock->floating})
        enableChain(l->head, enable);
    for (DockViewSlot* s = gDock->slots; s; s = s->next) enableChain(s->toolbar, enable);
}

// Moves floating panels into the docked row, apart from centred ones, then closes every docked
// panel that is closable.
void dockTidyPanels() {
    if (!gDock) return;
    for (DockEntry* e = gDock->floating.head; e;) {
        // Read before the move, because append clears the entry's next pointer.
        DockEntry* n = e->next;
        if (e->x != kDockCentred) {
            unlinkFromList(&gDock->floating, e);
            e->code = kDockPanel;
            append(&gDock->docked, e);
        }
        e = n;
    }
    // Closing deletes the entry, so the walk starts again from the head each time. It ends because
    // every round but the last removes one.
    for (bool again = true; again;) {
        again = false;
        for (DockEntry* e = gDock->docked.head; e; e = e->next)
            if (e->box->closable) {
                dockFreeEntry(e);
                again = true;
                break;
            }
    }
    dockRelayout();
}

void dockTileViews() {
    if (!gDock) return;
    // Pressed again within 3 seconds: the next of the four tilings.
    static int32_t mode = 0;
    static DWORD last = 0;
    const DWORD now = GetTickCount() / 1000;
    // A press after a longer pause repeats the last tiling instead of going back to the first.
    if (last && now - last <= 3) mode = (mode + 1) % 4;
    last = now;
    View* views[3] = {};
    int32_t n = 0;
    // The views found are packed to the front, so a missing id leaves no hole in the tiling.
    for (uint16_t id = 2; id <= 4; ++id)
        if (View* v = viewFindById(id)) views[n++] = v;
    if (n) {
        RECT c;
        GetClientRect(gDock->appWindow, &c);
        const bool top = barTop() != 0;
        const int32_t W = (c.right - c.left) - 5;
        // The height the bars leave free: below band[3] when they are at the top, above band[1]
        // when at the bottom. A client height of 600 with band[3] at 60 gives 540.
        const int32_t H = top ? (c.bottom - c.top) - gDock->band[3] : gDock->band[1];
        const int32_t y0 = top ? gDock->band[3] : 0;
        int32_t x = 0, y = (mode == 1) ? y0 : 0;
        for (int32_t i = 0; i < n; ++i) {
            HWND w = views[i]->window;
            ViewFrameRecord* r = viewWinRecord(w);
            int32_t fw = W / n, fh = H / n;
            if (r) {
                // The view takes its own size first, which is then capped to its share: a part of
                // the width in modes 0 and 2, a part of the height in 1 and 3. With W = 900 and
                // three views, a row gives each at most 300.
                viewWinSetSize(r);
                RECT wr;
                GetWindowRect(w, &wr);
                fw = wr.right - wr.left;
                fh = wr.bottom - wr.top;
                if (mode == 0 || mode == 2) {
                    fw = std::min(fw, W / n);
                    fh = std::min(fh, H);
                } else {
                    fw = std::min(fw, W);
                    fh = std::min(fh, H / n);
                }
            }
            int32_t px = x, py = y;
            // Mode 0 makes a row from the left, 1 a column down the left, 2 a row with aligned
            // bottom edges, 3 a column aligned on the right.
            switch (mode) {
                case 0:
                    x += fw;
                    break;
                case 1:
                    y += fh;
                    break;
                case 2:
                    py = H + (top ? gDock->band[3] : 0) - fh;
                    x += fw;
                    break;
                default:
                    px = W - fw;
                    py = y;
                    y += fh;
                    break;
            }
            if (w) SetWindowPos(w, nullptr, px, py, fw, fh, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // Floating panels join the docked row as in dockTidyPanels, but closable ones stay open.
    for (DockEntry* e = gDock->floating.head; e;) {
        DockEntry* next = e->next;
        if (e->x != kDockCentred) {
            unlinkFromList(&gDock->floating, e);
            e->code = kDockPanel;
            append(&gDock->docked, e);
        }
        e = next;
    }
    dockRelayout();
}

// Decides what a panel becomes where it was let go: still attached, docked or floating. Its own
// attached panels stay linked to it and follow.
void dockDropPanel(ControlBox* box, int32_t x, int32_t y) {
    DockEntry* e = findEntry(box);
    if (!e) return;
    const int32_t top = barTop();
    // A move of less than 10 pixels on both axes counts as a click and does not detach the panel.
    if (e->parent && std::abs(x - e->x) < 10 && std::abs(y - e->y) < 10) return;
    // A box with this flag only gets new coordinates; it never changes list.
    if (box->flags & 0x80) {
        e->x = x;
        e->y = y;
        dockRelayout();
        return;
    }
    const int32_t* band = gDock->band;
    // Within 10 pixels of the bars counts as docked. With band[3] at 60, a drop at y = 70 docks
    // and one at 71 floats.
    const bool near = top ? y <= band[3] + 10 : y + e->height >= band[1] - 10;
    const int32_t oldX = e->x, oldW = e->width;
    const bool wasDocked = !e->parent && e->code == kDockPanel;
    if (!near) {
        unlinkEntry(e);
        e->parent = nullptr;
        e->code = 0;
        e->x = x, e->y = y;
        append(&gDock->floating, e);
    } else if (!(wasDocked && x < oldX + oldW && x + e->width > oldX)) {
        // A docked panel that still overlaps its old place sideways keeps its turn in the row.
        // With an old x of 200 and a width of 100, a drop at 250 changes nothing, while one at 300
        // moves it.
        unlinkEntry(e);
        e->parent = nullptr;
        e->code = kDockPanel;
        // The new turn is before the first docked panel whose left edge is at or beyond the drop
        // point, or at the end when there is none.
        DockEntry* before = gDock->docked.head;
        while (before && before->x < x) before = before->next;
        if (!before) {
            append(&gDock->docked, e);
        } else {
            e->next = before;
            e->prev = before->prev;
            if (before->prev)
                before->prev->next = e;
            else
                gDock->docked.head = e;
            before->prev = e;
        }
        e->x = x;
    }
    dockRelayout();
}

void dockPanelMouse(ControlBox* box, uint32_t button) {
    DockEntry* e = findEntry(box);
    // The help bar, strips and view toolbars cannot be dragged or closed here. Panels attached to
    // them can, which is why the parent is tested before the inherited code.
    if (!e || (!e->parent &&
               (e->code == kDockHelpBar || e->code == kDockStrip || e->code == kDockToolbar)))
        return;
    HWND app = gDock->appWindow;
    if (button == kMouseRight) {
        if (!box->closable) return;
        HCURSOR was = mouseCaptureBegin(box->window, 0, 0);
        bool crossed = false, outside = false;
        for (;;) {
            uint32_t keys = 0;
            POINT p = mouseWaitEvent(&keys, 0);
            ScreenToClient(box->window, &p);
            RECT r;
            GetClientRect(box->window, &r);
            outside = !PtInRect(&r, p);
            // Called only when the pointer passes the box's edge, so that the cross is there while
            // a release would close the panel.
            if (outside != crossed) {
                ctlDrawCross(box->window);
                crossed = outside;
            }
            if (!(keys & kMouseRight)) break;
        }
        mouseCaptureEnd(was);
        if (crossed) ctlDrawCross(box->window);
        // Must be the last use of the box, as the removal destroys it.
        if (outside) dockRemoveBox(box, 0);
        return;
    }
    // Where the press was, not where the pointer is now.
    const DWORD pos = GetMessagePos();
    // The signed casts keep negative coordinates, which occur on a monitor to the left of or above
    // the main one.
    POINT start = {static_cast<int16_t>(LOWORD(pos)), static_cast<int16_t>(HIWORD(pos))};
    ScreenToClient(app, &start);
    // The distance from the panel's corner to the press, kept through the drag so that the panel
    // does not jump to the pointer.
    const int32_t offX = start.x - e->x, offY = start.y - e->y;
    // Starts outside the client area, so no outline shows until the first move.
    RECT r = {-10, -10, -5, -5};
    DragRect* drag = dragRectBegin(app, &r);
    const int32_t* c = gDock->client;
    const int32_t top = barTop();
    int32_t x = e->x, y = e->y;
    for (;;) {
        uint32_t keys = 0;
        POINT p = mouseWaitEvent(&keys, 0);
        ScreenToClient(app, &p);
        // The inner max keeps the upper limit from falling below 0 for a panel wider than the
        // window; std::clamp needs ordered limits.
        x = std::clamp<int32_t>(p.x - offX, 0, std::max(0, c[2] - e->width));
        if (top)
            y = std::clamp<int32_t>(p.y - offY, gDock->band[3],
                                    std::max(gDock->band[3], c[3] - e->height));
        else
            y = std::clamp<int32_t>(p.y - offY, 0, std::max(0, gDock->band[1] - e->height));
        r = RECT{x, y, x + e->width, y + e->height};
        dragRectMove(drag, &r);
        // Tested after the move, so the place at the release is the one that counts.
        if (!(keys & kMouseLeft)) break;
    }
    dragRectEnd(drag);
    dockDropPanel(box, x, y);
}
