// The help bar; see statusbar.h.
#include "core/ui/statusbar.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/base/arrayutil.h"
#include "core/ext/ext.h"
#include "core/ui/ctlbox.h"
#include "core/ui/resource.h"
#include "core/ui/shellres.h"

namespace {
constexpr int32_t kTextSize = 256;
constexpr uint32_t kIdMask = 0x1FFF;

// Not owned here. The setters work without a bar too: they store their text, and a later paint
// shows it.
CtlButton* gBar = nullptr;
char gMessage[kTextSize];
bool gHasMessage = false;
// The text, keys and the looked-up fields of t match the state and bit only while changed is
// false; refreshTopic brings them up to date.
struct {
    StatusTopic t;
    char text[kTextSize];
    uint16_t keys[3];
    bool changed;
} gTopic = {};
char gHelp[kTextSize];
bool gHasHelp = false;
uint32_t gHelpId = 0;
// Compared by address, not content. A new text written into the same buffer looks unchanged here,
// which is why the setters go through repaint instead of an unforced statusPaint.
const char* gPainted = nullptr;
// What the last whole paint left around the text field: while the bar,
// its key and the pen and font are the same, a new text repaints only the
// field (its frame, fill and text cover it; the text is clipped to it).
struct {
    const CtlButton* control;
    RECT rect;
    uint16_t key;
    HPEN grey;
    HFONT font;
} gWhole = {};

// The text of a masked id, false when it has none. A module's own string
// (an extension's help text) is named by its whole id.
bool loadMasked(uint32_t id, char* buffer, int32_t size, HMODULE module = nullptr) {
    // Emptied first, so a failed load leaves a valid empty string that callers may use without
    // checking the result. An id such as 0x2000 masks to 0 and counts as no text; 0x2005 loads
    // string 5.
    buffer[0] = 0;
    if (module) {
        if (id) (void)LoadString(module, id, buffer, size);
    } else if ((id & kIdMask) == 0) {
        return false;
    } else {
        (void)resLoadString(id & kIdMask, buffer, size);
    }
    return buffer[0] != 0;
}

// Grey runs up the left side and along the top, white down the right and back along the bottom.
// LineTo leaves out its end point, so the bottom-left pixel stays grey while the top-right one
// turns white.
void sunken(HDC dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, HPEN grey) {
    HGDIOBJ old = SelectObject(dc, grey);
    MoveToEx(dc, x0, y1, nullptr);
    LineTo(dc, x0, y0);
    LineTo(dc, x1, y0);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    LineTo(dc, x1, y1);
    LineTo(dc, x0, y1);
    SelectObject(dc, old);
}

RECT barRect(const CtlButton* control) {
    return RECT{control->x0, control->y0, control->x1, control->y1};
}

// The text field's frame and its text; the field inside the frame is
// the bar's fill until the text is drawn.
void paintTextField(HDC dc, const RECT& r, HPEN grey, const char* text) {
    // Despite its name this is an x coordinate, the right end of the key field: a bar at left 10
    // and 22 high gives 10 + 100 = 110.
    const int32_t keyWidth = r.left + statusKeyFieldWidth(r.bottom - r.top);
    sunken(dc, keyWidth + 1, r.top + 2, r.right - 3, r.bottom - 3, grey);
    if (text) {
        RECT t = {keyWidth + 4, r.top + 2, r.right - 4, r.bottom - 3};
        DrawText(dc, text, -1, &t, DT_SINGLELINE | DT_VCENTER);
    }
}

// Compares keys[0] as it stands, so the topic must be refreshed before the call; repaint does this
// through statusCurrentText.
bool fieldOnly(const CtlButton* control, HPEN grey, HFONT font) {
    const RECT r = barRect(control);
    const int32_t keyWidth = r.left + statusKeyFieldWidth(r.bottom - r.top);
    // A field with no room inside its frame always takes the whole paint. With left 0 and height
    // 20 the key field ends at 80, so the bar must be wider than 84; a height of 5 or less fails
    // too.
    if (r.right - 3 <= keyWidth + 1 || r.bottom - 3 <= r.top + 2) return false;
    return gWhole.control == control && EqualRect(&gWhole.rect, &r) &&
           gWhole.key == gTopic.keys[0] && gWhole.grey == grey && gWhole.font == font;
}

void repaint() {
    if (!gBar || !gBar->box || !gBar->box->window) return;
    HDC dc = ctlGetDc(gBar->box);
    if (!dc) return;
    const char* text = statusCurrentText();
    HPEN grey = appGetColourPairPen(11);
    HFONT font = appGetFont(0);
    if (fieldOnly(gBar, grey, font)) {
        const RECT r = barRect(gBar);
        const int32_t keyWidth = r.left + statusKeyFieldWidth(r.bottom - r.top);
        // FillRect leaves out the right and bottom edges, so the -2 here reaches the frame lines
        // that paintTextField draws at -3.
        const RECT field = {keyWidth + 1, r.top + 2, r.right - 2, r.bottom - 2};
        FillRect(dc, &field, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        // The pens as the whole paint leaves them before the field.
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
        SelectObject(dc, grey);
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, 0);
        paintTextField(dc, r, grey, text);
        SelectObject(dc, oldFont);
        SelectObject(dc, oldPen);
        gPainted = text;
    } else {
        // Forced, because the text may have changed inside the buffer gPainted already points to.
        statusPaint(gBar, dc, 1);
    }
    ctlReleaseDc(gBar->box, dc);
}

void barDestroy(CtlButton* control) {
    (void)statusDetach(control);
}

// The arguments must match the conversions in the loaded string, in order and type. When the
// string is missing, gMessage keeps its old content and only the cleared flag hides it. Longer
// results are cut to 255 characters.
void showFormatted(uint32_t id, ...) {
    char format[kTextSize];
    gHasMessage = loadMasked(id, format, kTextSize);
    if (gHasMessage) {
        va_list args;
        va_start(args, id);
        std::vsnprintf(gMessage, sizeof gMessage, format, args);
        va_end(args);
    }
    repaint();
}

// The pressed image of an extension button with a module bound: its help
// text is the module's own string (the command id stays the table's).
void extensionHelp(uint16_t state, uint16_t bit, uint32_t* textId, HMODULE* module) {
    // The button number is the position of the lowest set bit in the high byte: 0x0400 fails the
    // tests for 256 and 512 and stops at n = 3. Values below 256 name no button here.
    if (state != 597 || bit < 256) return;
    int32_t n = 1;
    while (n < 8 && !(bit & (256u << (n - 1)))) ++n;
    ExtButtonView v = {};
    if (!extButtonView(n, &v) || v.images != 2 || !v.helpId) return;
    if (auto* m = static_cast<HMODULE>(extButtonModule(597, v.bits[1]))) {
        *textId = v.helpId;
        *module = m;
    }
}

// The lookup is put off until something reads the topic, so changing it without a bar costs only
// the two stored numbers. Readers of gTopic must call this first.
void refreshTopic() {
    if (!gTopic.changed) return;
    StateHelpEntry e = {};
    if (stateHelpFind(gTopic.t.state, gTopic.t.bit, &e) == 0) {
        gTopic.t.stringId = e.stringId;
        gTopic.t.kind = e.kind;
        uint32_t textId = e.stringId;
        HMODULE module = e.module;
        // Works on copies, so an extension can replace the text shown while t.stringId keeps the
        // id from the help entry.
        extensionHelp(gTopic.t.state, gTopic.t.bit, &textId, &module);
        gTopic.t.module = module;
        (void)loadMasked(textId, gTopic.text, kTextSize, module);
        (void)shortcutsKeysOf(gTopic.t.state, gTopic.t.bit, gTopic.keys);
    } else {
        // Everything from the previous topic is cleared, otherwise its text and shortcut would
        // stay on the bar for a control without help.
        gTopic.text[0] = 0;
        gTopic.keys[0] = gTopic.keys[1] = gTopic.keys[2] = 0;
        gTopic.t.stringId = gTopic.t.kind = 0;
        gTopic.t.module = nullptr;
    }
    gTopic.changed = false;
}

}  // namespace

void statusAttach(CtlButton* control) {
    gBar = control;
    // Both records describe the previous bar. Dropping them makes the first paint of the new one a
    // whole paint, even if the text is the same.
    gPainted = nullptr;
    gWhole.control = nullptr;
    if (control) {
        control->paint = statusPaint;
        control->destroy = barDestroy;
    }
}

CtlButton* statusDetach(CtlButton* control) {
    CtlButton* previous = gBar;
    if (gBar == control) gBar = nullptr;
    // A later control could be created at the same address; a record left behind would then let
    // fieldOnly skip the whole paint it needs.
    if (gWhole.control == control) gWhole.control = nullptr;
    return previous;
}

// An id without text, such as 0, takes the message away, and the topic or help text shows again.
void uiStatusShowMessage(uint32_t id) {
    gHasMessage = loadMasked(id, gMessage, kTextSize);
    repaint();
}

void uiStatusShowMessageFloats(uint32_t id, float a, float b) {
    showFormatted(id, static_cast<double>(a), static_cast<double>(b));
}
// Null becomes an empty string because the text is formatted through a string conversion, which
// must not get a null pointer.
void uiStatusShowMessageString(uint32_t id, const char* text) {
    showFormatted(id, text ? text : "");
}
void statusShowMessageInts(uint32_t id, int32_t a, int32_t b) {
    showFormatted(id, a, b);
}
void statusShowMessageInts3(uint32_t id, int32_t a, int32_t b, int32_t c) {
    showFormatted(id, a, b, c);
}
void uiStatusShowMessageStrings(uint32_t id, const char* a, const char* b, const char* c) {
    showFormatted(id, a ? a : "", b ? b : "", c ? c : "");
}

void uiStatusSetHelp(uint32_t id) {
    bool had = gHasHelp;
    gHasHelp = loadMasked(id, gHelp, kTextSize);
    gHelpId = gHasHelp ? id : 0;
    // Clearing a help text that was not set changes nothing, so the repaint is skipped. A non-zero
    // id repaints even when it has no text.
    if (!had && id == 0) return;
    repaint();
}

// The template takes the two words in order as strings. A missing word is formatted as empty; a
// missing template removes the help text altogether.
void statusSetHelpComposed(uint32_t templateId, uint32_t wordId1, uint32_t wordId2) {
    char format[kTextSize], w1[kTextSize], w2[kTextSize];
    gHasHelp = loadMasked(templateId, format, kTextSize);
    if (gHasHelp) {
        (void)loadMasked(wordId1, w1, kTextSize);
        (void)loadMasked(wordId2, w2, kTextSize);
        std::snprintf(gHelp, sizeof gHelp, format, w1, w2);
    }
    gHelpId = gHasHelp ? templateId : 0;
    repaint();
}

void uiStatusSetHelpText(const char* text) {
    gHasHelp = text != nullptr;
    if (text) strCopyBounded(text, gHelp, kTextSize);
    gHelpId = 0;
    repaint();
}

void statusSetTopic(uint16_t state, uint16_t bit) {
    // Repeated calls for the same control end here, without a new lookup or repaint.
    if (gTopic.t.state == state && gTopic.t.bit == bit) return;
    gTopic.t.state = state;
    gTopic.t.bit = bit;
    gTopic.changed = true;
    repaint();
}

void statusGetTopic(StatusTopic* out) {
    // Needed because statusSetTopic stores only state and bit; without a bar to repaint, the other
    // fields would still belong to the previous topic.
    refreshTopic();
    *out = gTopic.t;
}

// The result points into one of the static buffers, so its content changes with the next setter
// call. An empty topic text falls through to the help text.
const char* statusCurrentText() {
    refreshTopic();
    if (gHasMessage) return gMessage;
    if (gTopic.text[0]) return gTopic.text;
    return gHasHelp ? gHelp : nullptr;
}

// Steps with the bar's height: 20 gives 80, 21 to 24 give 100, and 25 or more gives 130.
int32_t statusKeyFieldWidth(int32_t height) {
    return height < 21 ? 80 : height < 25 ? 100 : 130;
}

void statusPaint(CtlButton* control, HDC dc, int32_t force) {
    const char* text = statusCurrentText();
    // The text is fetched before this test, which also refreshes the key drawn below. Without
    // force, a bar whose text pointer is unchanged is left alone, even if the key differs.
    if (text == gPainted && !force) return;
    const RECT r = barRect(control);
    const int32_t keyWidth = r.left + statusKeyFieldWidth(r.bottom - r.top);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    // Fills the bar and outlines it in white; the grey lines that follow cover the bottom and
    // right edges, which lie at -1 because Rectangle leaves out its far edges.
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    HPEN grey = appGetColourPairPen(11);
    SelectObject(dc, grey);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.right - 1, r.top);
    HFONT font = appGetFont(0);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0);
    sunken(dc, r.left + 2, r.top + 2, keyWidth - 1, r.bottom - 3, grey);
    if (gTopic.keys[0]) {
        char name[40];
        shortcutKeyName(gTopic.keys[0], name, sizeof name);
        RECT k = {r.left + 4, r.top + 2, keyWidth - 2, r.bottom - 3};
        DrawText(dc, name, -1, &k, DT_SINGLELINE | DT_VCENTER);
    }
    paintTextField(dc, r, grey, text);
    // The earlier objects go back into dc so that it no longer holds the shared font and pen when
    // the caller gets it back.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    gPainted = text;
    // Recorded only after a whole paint, with the values actually used; fieldOnly compares against
    // these to decide whether the surroundings still stand.
    gWhole = {control, r, gTopic.keys[0], grey, font};
}
