// Control boxes: the windows of the panels. A panel's contents come from its
// layout script, a table of records that a small interpreter runs when the
// panel opens; it moves a cursor, creates controls at it, binds them to
// state variables and gives them texts, pictures, flags, ranges and fonts.
// Operands that name a text, a picture or a function are typed fields of
// the record, never numbers.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

struct ControlBox;
struct PanelEntry;

// Fills a list combo (op 36) by its control id.
using PanelFillFn = void (*)(uint16_t controlId);

struct PanelRecord {
    int16_t op;
    int32_t a;
    int32_t b;
    const char* text;  // op 14 and 18: the text or picture name
    PanelFillFn fill;  // op 36
};
using PanelScript = const PanelRecord*;

constexpr PanelRecord psOp(int16_t op, int32_t a = 0, int32_t b = 0) {
    return {op, a, b, nullptr, nullptr};
}
constexpr PanelRecord psText(int16_t op, const char* text, int32_t b = 0) {
    return {op, 0, b, text, nullptr};
}
constexpr PanelRecord psFill(PanelFillFn fn) {
    return {36, 0, 0, nullptr, fn};
}

// The head every kind-tagged control begins with; frame and icon items
// have the same rectangle.
struct CtlHead {
    CtlHead* next;
    int32_t x0, y0, x1, y1;
    uint16_t kind;  // 0 combo, 1 field with scroll bar, 2 button, 4 slider, 5 popup, 6 numeric
};

struct FrameItem {
    FrameItem* next;
    int32_t x0, y0, x1, y1;
    const char* label;
    uint16_t stringId;
    uint16_t flags;
    int16_t font;
    HBITMAP bitmap;
};

struct IconItem {
    IconItem* next;
    int32_t x0, y0, x1, y1;
    const char* label;
    uint16_t stringId;
    uint16_t flags;
    uint16_t state, value;
    int16_t font;
    uint16_t aux;
    uint8_t disabled, on;
    uint8_t drawn;
    HBITMAP normalBitmap, onBitmap;
};

struct CtlButton;
using ButtonPaintFn = void (*)(CtlButton* b, HDC dc, int32_t full);
using ButtonDestroyFn = void (*)(CtlButton* b);
using ButtonMouseFn = int32_t (*)(CtlButton* b, int32_t x, int32_t y, uint32_t buttons);
using ButtonNotifyFn = int32_t (*)(CtlButton* b, UINT message, WPARAM wParam, LPARAM lParam);

struct CtlButton : CtlHead {
    uint16_t parameter;
    ControlBox* box;
    const char* picture;
    void* data;
    uint16_t state, value;
    int16_t font;
    ButtonPaintFn paint;
    ButtonDestroyFn destroy;
    ButtonMouseFn mouse;
    ButtonNotifyFn notify;
};

// List combo and labelled value field with scroll bar (combo.cpp); their
// child windows are made on the first refresh (combo) or at creation.
struct CtlCombo : CtlHead {
    uint16_t id;
    ControlBox* box;
    HWND window;
    char** strings;  // owned, ended by null
    int32_t count;
    int16_t shown;  // the value last selected
    uint16_t state;
    int16_t font;
    uint16_t visible;
    int16_t firstValue;
};
struct CtlScrollField : CtlHead {
    ControlBox* box;
    int32_t labelWidth, lineHeight;
    HWND edit, scroll;
    const char* label;
    uint16_t labelId;
    int16_t minimum, maximum;
    int16_t shown;
    uint16_t state;
    uint16_t disabledShown;
};

// Popup icon (popup.h): its binding, up to 16 items and the current one,
// and what its last full paint showed.
inline constexpr int32_t kPopupMaxItems = 16;
struct CtlPopup : CtlHead {
    ControlBox* box;
    uint16_t state;
    uint16_t flags;
    int16_t font;
    int16_t current;
    int16_t count;
    struct Item {
        const char* picture;  // bitmap name, or the text of a text item
        uint16_t stringId;    // text items: 0 uses the text
        uint16_t value;
        HBITMAP bitmap;  // loaded on first paint
        HMODULE module;  // the module the picture is loaded from; null: the program
    } items[kPopupMaxItems];
    uint16_t lastValue;
    uint8_t drawn, shownDisabled, shownSelected;
    HBITMAP highlight;  // the selected look of item highlightIndex
    int16_t highlightIndex;
    uint32_t extSerial;  // an extension button: the images last taken from the manager
};

struct NumField : CtlHead {
    uint8_t flags;  // 1 arrow, 2 range, 4 text, 8 read-only, 16 two words, 32 Enter commits, 64
                    // Enter seen
    ControlBox* box;
    uint16_t state;
    int32_t shown;
    uint8_t disabled;
    uint8_t drawnOnce;
    HWND edit;
    int32_t arrowWidth, arrowHeight;
    int16_t scaleNum, scaleDen;
    int16_t pixelsPerStep;
    int16_t minimum, maximum;
    int16_t font;
    WNDPROC editProc;
};

struct Slider : CtlHead {
    uint8_t flags;  // 1 reversed
    uint8_t vertical;
    uint16_t state;
    int16_t shown;
    HBITMAP background;
    const char* bitmapName;
    int16_t minimum, maximum;
    int16_t position;
    uint16_t disabled, aux;
    uint8_t drawnOnce;
    ControlBox* box;
};

struct ControlBox {
    HWND window;
    uint16_t flags;  // 2 help bar, 4 title strip shown, 8 follows the title setting, 0x80 keeps
                     // dock code
    int32_t width, height;
    FrameItem* frames;
    IconItem* icons;
    CtlHead* controls;
    const char* title;
    uint16_t titleId;
    uint16_t closable;
    PanelEntry* entry;
};

inline constexpr int32_t kTitleStrip = 12;

// The box of a panel in parentWindow, built from its script; null when
// something cannot be made (nothing is left behind).
[[nodiscard]] ControlBox* panelCreateBox(PanelEntry* entry, HWND parentWindow, PanelScript script);
// 0, or -1 when a control cannot be allocated.
int32_t panelBuildFromScript(ControlBox* box, PanelScript script);
void panelDestroyBox(ControlBox* box);
// Width and height for the dock (the title strip adds 12 when shown).
void boxLayoutSize(const ControlBox* box, int32_t* width, int32_t* height);
[[nodiscard]] HDC ctlGetDc(const ControlBox* box);
void ctlReleaseDc(const ControlBox* box, HDC dc);
void boxScreenToPoint(const ControlBox* box, POINT* p);
void boxPointToScreen(const ControlBox* box, POINT* p);
void boxInvalidate(const ControlBox* box, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void boxMoveChild(const ControlBox* box, HWND child, int32_t x, int32_t y, int32_t w, int32_t h);
void boxRedrawControls(ControlBox* box);
[[nodiscard]] NumField* boxFindNumField(const ControlBox* box, HWND window);
void boxFocusPrevNumField(const ControlBox* box, const CtlHead* control);
void boxFocusNextNumField(const ControlBox* box, const CtlHead* control);
// A button-down in the box (button 2 left, 1 right).
void cntlBoxMouseDown(ControlBox* box, int32_t x, int32_t y, uint32_t button);
[[nodiscard]] ControlBox* boxOfWindow(HWND window);
