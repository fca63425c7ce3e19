// Layout scripts made from the panel catalogue, all on one grid.
//
// Panels are one column 168 pixels wide inside a 4-pixel margin, one
// control per 18-pixel line (16 high, 2 apart): check boxes, radio buttons
// and command buttons span the column; numeric fields, sliders, popups and
// combos sit right of a label; a text field takes the line under its
// label across the column. Strips and view toolbars are one row of
// 54 x 22 cells, 2 apart. A command whose picture is known shows it: in
// strips and view toolbars as a cell of the picture's size, in panels in
// rows of picture buttons across the column (on-off options stay check
// boxes). The scripts are built once, on first use, and kept for the run
// (the panel table holds pointers into them).
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ext/plug.h"
#include "core/ui/panelcat.h"
#include "core/ui/panelpics.h"

namespace {

constexpr int32_t kMargin = 4, kColumn = 168, kLine = 16, kPitch = 18;
constexpr int32_t kLabelW = 100, kFieldX = kMargin + kLabelW + 4, kFieldW = kColumn - kLabelW - 4;
constexpr int32_t kCellW = 54, kCellH = 22, kCellGap = 2;
constexpr int32_t kLabelFont = 2, kStripFont = 7;

// Icon flag sets: command button with its on-state, toggle button, check
// box that toggles, radio button.
constexpr int32_t kIconButton = 0x8, kIconToggle = 0x18, kIconCheck = 0x118, kIconRadio = 0x208;
// Popup: the list of text items opens over the control as a column, with
// the corner mark; strips open it below.
constexpr int32_t kPopupPanel = 0xA4, kPopupStrip = 0xA3;
// A picture icon: its bitmap named as it stands, the on state darkened by
// the loader; a popup's items as pictures.
constexpr int32_t kIconPicture = 0x60, kPopupPictures = 0x10;
// View toolbars sit on a view's window bar, one caption (19) plus two
// high: small pictures only, text cells 18 high, the toolbar 20.
constexpr int32_t kToolbarPictureH = 16, kToolbarCellH = 18;
// The extension buttons and the picture each shows until a module is
// bound to it.
constexpr uint16_t kExtButtons = 597;
constexpr const char* kBlankPicture = "up_blank";

// States whose numeric field holds a text (an atom), and read-only ones.
bool isTextState(uint16_t s) {
    static const uint16_t kText[] = {85,  246, 287, 388, 389, 390, 391, 490,
                                     505, 509, 510, 529, 567, 658, 663};
    for (uint16_t t : kText)
        if (t == s) return true;
    return false;
}
bool isReadOnlyState(uint16_t s) {
    return s == 288 || s == 299 || s == 505;
}
// The polygon and vertex counts: a high word and the low word after it.
bool isWordPairState(uint16_t s) {
    return s == 288 || s == 299;
}
// Colour channels take 0-255; other sliders show percent.
bool isColourState(uint16_t s) {
    return (s >= 170 && s <= 222) || (s >= 231 && s <= 233) || (s >= 261 && s <= 274) ||
           (s >= 332 && s <= 386) || (s >= 408 && s <= 422);
}

// The room a text takes, in pixels: 7 a character, more than the label
// and strip fonts need (the catalogue test measures the real widths), so
// that a layout does not depend on whether the fonts exist yet when it is
// built.
int32_t textWidth(const char* text, int32_t font) {
    (void)font;
    return text ? 7 * static_cast<int32_t>(std::strlen(text)) : 0;
}

// The render commands' popup of a view toolbar lists that view's own
// commands: view 1 also renders a portion and previews from view 1, the
// others preview from the active view. Other popups list all their items.
bool itemInView(uint16_t state, uint16_t value, int32_t view) {
    if (state != 437 || view < 1) return true;
    const uint16_t own = static_cast<uint16_t>(0x7 << (3 * (view - 1)));
    if (value & own) return true;
    return view == 1 ? (value == 0x1000 || value == 0x2000) : value == 0x4000;
}

struct Builder {
    int32_t view = 0;  // the view toolbar's view, 0 elsewhere
    std::vector<PanelRecord> r;
    void op(int16_t o, int32_t a = 0, int32_t b = 0) { r.push_back(psOp(o, a, b)); }
    void text(int16_t o, const char* t, int32_t b = 0) { r.push_back(psText(o, t, b)); }
    void at(int32_t x, int32_t y) { op(4, x, y); }
    void label(int32_t x, int32_t y, int32_t w, const char* t) {
        at(x, y);
        op(8, w, kLine);
        text(14, t);
        op(30, kLabelFont);
    }
    // A row that holds several popups of one state shares its items out
    // among them in order, so each popup shows choices of its own; part
    // and parts say which share (0 of 1: all).
    int32_t part = 0, parts = 1;
    bool takes(uint16_t state, int32_t i) const {
        if (kPopupItems[i].state != state || !itemInView(state, kPopupItems[i].value, view))
            return false;
        int32_t index = 0, count = 0;
        for (int32_t k = 0; k < kPopupItemCount; ++k)
            if (kPopupItems[k].state == state && itemInView(state, kPopupItems[k].value, view)) {
                if (k < i) ++index;
                ++count;
            }
        return index * parts / count == part;
    }
    void popupItems(uint16_t state, int32_t strip) {
        for (int32_t i = 0; i < kPopupItemCount; ++i)
            if (takes(state, i))
                text(18, strip ? kPopupItems[i].tiny : kPopupItems[i].label, kPopupItems[i].value);
    }
    // The widest text of a popup's items in a font.
    int32_t popupWidth(uint16_t state, int32_t strip, int32_t font) const {
        int32_t w = 0;
        for (int32_t i = 0; i < kPopupItemCount; ++i)
            if (takes(state, i))
                w = std::max(w, textWidth(strip ? kPopupItems[i].tiny : kPopupItems[i].label, font));
        return w;
    }
    void popupPictures(uint16_t state) {
        for (int32_t i = 0; i < kPopupItemCount; ++i)
            if (takes(state, i))
                text(18, panelPictureOf(state, kPopupItems[i].value)->name, kPopupItems[i].value);
    }
    // A picture icon item of its picture's size (and the frame around it).
    void pictureIcon(const CatControl& c, const PanelPicture& p, int32_t flags) {
        int32_t w = 0, h = 0;
        panelPictureSize(p.group, &w, &h);
        op(9, w + 2, h + 2);
        text(14, p.name);
        op(15, flags | kIconPicture);
        op(13, c.state, c.value);
    }
};

// The picture of an icon item, or null (also when taller than maxH).
const PanelPicture* iconPicture(const CatControl& c, int32_t maxH) {
    const PanelPicture* p = panelPictureOf(c.state, c.value);
    int32_t w = 0, h = 0;
    if (p) panelPictureSize(p->group, &w, &h);
    return p && h <= maxH ? p : nullptr;
}

// The group of a popup's pictures when every item of its state has one and
// all are of one group; -1 otherwise (the popup keeps its texts).
int32_t popupPictureGroup(uint16_t state, int32_t maxH) {
    int32_t group = -1, items = 0;
    for (int32_t i = 0; i < kPopupItemCount; ++i) {
        if (kPopupItems[i].state != state) continue;
        const PanelPicture* p = panelPictureOf(state, kPopupItems[i].value);
        if (!p || (group >= 0 && p->group != group)) return -1;
        group = p->group;
        ++items;
    }
    int32_t w = 0, h = 0;
    if (group >= 0) panelPictureSize(static_cast<uint8_t>(group), &w, &h);
    return items && h <= maxH ? group : -1;
}

// Which share of its state's popup items the row's i-th control takes.
void sharePopup(Builder& b, const CatRow& row, int32_t i) {
    b.part = 0, b.parts = 0;
    for (int32_t k = 0; k < row.count; ++k) {
        if (row.controls[k].kind != 'U' || row.controls[k].state != row.controls[i].state) continue;
        if (k < i) ++b.part;
        ++b.parts;
    }
    if (!b.parts) b.part = 0, b.parts = 1;
}

int32_t iconFlags(const CatControl& c, int32_t strip) {
    if (c.helpKind == 6) return strip ? kIconToggle : kIconCheck;
    if (c.helpKind == 0 && !strip) return kIconRadio;
    return kIconButton;
}

// The state a file-name button's New/Load/Save/Save As menu sets: the
// library's file commands; 0xFFFF (none) for a button without the menu.
int32_t fileCommandState(uint16_t state) {
    if (state == 250) return 248;
    if (state == 31) return 86;
    return 0xFFFF;
}

// Height of a button with a behaviour; its width is the column's unless
// given.
void buttonSize(uint8_t behaviour, int32_t* w, int32_t* h) {
    *w = kColumn;
    *h = kLine;
    switch (behaviour) {
        case 11:
            *w = 64, *h = 64;
            return;
        case 13:
            *w = 72, *h = 64;
            return;
        case 14:
            *w = 16, *h = 64;
            return;
        case 15:
        case 16:
        case 19:
            *h = 48;
            return;
        case 17:
        case 20:
            *h = 10;
            return;
        case 23:
            *w = kFieldW;
            return;
        default:
            return;
    }
}

// The title of each panel row: a string of the table, or ours where the
// table has none (docs/decisions.md); never the row's internal name.
struct PanelTitle {
    int16_t row;
    uint16_t id;
    const char* text;
};
PanelTitle titleOf(int32_t row) {
    static const PanelTitle kTitles[] = {
        {15, 8245, nullptr},
        {16, 8203, nullptr},
        {17, 8204, nullptr},
        {18, 8201, nullptr},
        {19, 8205, nullptr},
        {20, 8211, nullptr},
        {21, 8212, nullptr},
        {22, 8221, nullptr},
        {23, 8222, nullptr},
        {24, 8384, nullptr},
        {25, 8224, nullptr},
        {26, 8225, nullptr},
        {28, 8223, nullptr},
        {29, 8213, nullptr},
        {30, 8214, nullptr},
        {31, 8217, nullptr},
        {32, 8208, nullptr},
        {33, 8209, nullptr},
        {34, 8209, nullptr},
        {35, 8230, nullptr},
        {36, 8216, nullptr},
        {37, 8206, nullptr},
        {38, 8231, nullptr},
        {39, 8233, nullptr},
        {40, 8218, nullptr},
        {41, 8219, nullptr},
        {42, 8220, nullptr},
        {43, 0, "bevel"},
        {44, 8232, nullptr},
        {45, 8207, nullptr},
        {46, 8235, nullptr},
        {47, 0, "uv coordinates"},
        {48, 0, "auto facet"},
        {49, 8234, nullptr},
        {50, 8223, nullptr},
        {51, 8233, nullptr},
        {52, 8321, nullptr},
        {53, 8317, nullptr},
        {54, 8318, nullptr},
        {55, 8319, nullptr},
        {56, 8320, nullptr},
        {57, 8337, nullptr},
        {58, 8335, nullptr},
        {59, 8336, nullptr},
        {60, 8346, nullptr},
        {61, 8344, nullptr},
        {62, 8345, nullptr},
        {63, 8317, nullptr},
        {64, 8318, nullptr},
        {65, 8319, nullptr},
        {66, 8320, nullptr},
        {67, 8335, nullptr},
        {68, 8336, nullptr},
        {69, 8344, nullptr},
        {70, 8345, nullptr},
        {72, 8304, nullptr},
        {73, 8236, nullptr},
        {74, 8237, nullptr},
        {75, 8238, nullptr},
        {76, 8239, nullptr},
        {77, 8240, nullptr},
        {78, 8241, nullptr},
        {79, 8242, nullptr},
        {80, 8243, nullptr},
        {81, 8247, nullptr},
        {82, 8227, nullptr},
        {83, 8226, nullptr},
        {84, 8244, nullptr},
        {85, 8215, nullptr},
        {86, 0, "view 1 display"},
        {87, 0, "view 2 display"},
        {88, 0, "view 3 display"},
        {89, 0, "view 4 display"},
        {90, 8267, nullptr},
        {91, 0, "plug-in filters"},
        {92, 8353, nullptr},
        {93, 8357, nullptr},
        {94, 8353, nullptr},
        {95, 8357, nullptr},
        {96, 8354, nullptr},
        {97, 8358, nullptr},
        {98, 8354, nullptr},
        {99, 8358, nullptr},
        {100, 8355, nullptr},
        {101, 8359, nullptr},
        {102, 8355, nullptr},
        {103, 8359, nullptr},
        {104, 8356, nullptr},
        {105, 8360, nullptr},
        {106, 8356, nullptr},
        {107, 8360, nullptr},
        {108, 8371, nullptr},
        {109, 0, "key recording"},
        {110, 8375, nullptr},
        {111, 8376, nullptr},
        {112, 8285, nullptr},
        {113, 8382, nullptr},
        {114, 0, "hyperlink"},
        {116, 8406, nullptr},
        {117, 8474, nullptr},
        {118, 8422, nullptr},
        {119, 0, "metaballs edit"},
        {120, 0, "metaballs options"},
        {121, 8463, nullptr},
        {122, 8464, nullptr},
        {123, 8443, nullptr},
        {124, 8444, nullptr},
        {125, 8445, nullptr},
        {126, 8458, nullptr},
        {127, 8457, nullptr},
        {128, 8486, nullptr},
        {129, 8476, nullptr},
        {130, 0, "Voxlane eXtensions"},
        {131, 0, "magnet mode"},
        {132, 0, "magnet style"},
        {133, 8477, nullptr},
        {134, 8478, nullptr},
        {135, 8496, nullptr},
        {136, 0, "global physics"},
        {137, 8482, nullptr},
        {138, 8481, nullptr},
        {141, 8491, nullptr},
        {142, 0, "dress skeleton"},
        {143, 8513, nullptr},
        {144, 8520, nullptr},
    };
    for (const PanelTitle& t : kTitles)
        if (t.row == row) return t;
    return {static_cast<int16_t>(row), 0, nullptr};
}

void layoutPanel(Builder& b, const CatRow& row, int32_t index, const char* name) {
    const PanelTitle title = titleOf(index);
    b.text(14, title.text ? title.text : name, title.id);
    b.op(2, kMargin, kMargin);
    int32_t y = kMargin;
    int32_t sliders = 0;
    // Picture buttons flow left to right across the column; the row ends
    // at the column's edge, at a button of another state or at the next
    // control that is not one.
    int32_t flowX = kMargin, flowH = 0;
    uint16_t flowState = 0;
    auto endFlow = [&] {
        if (flowH) y += flowH + 2;
        flowX = kMargin, flowH = 0;
    };
    // A label left of its control when it fits there; a longer one takes
    // its own line across the column, the control the line under it.
    auto labelFor = [&](const char* label) {
        if (textWidth(label, kLabelFont) <= kLabelW) {
            b.label(kMargin, y, kLabelW, label);
            return;
        }
        b.label(kMargin, y, kColumn, label);
        y += kPitch;
    };
    for (int32_t i = 0; i < row.count; ++i) {
        const CatControl& c = row.controls[i];
        const PanelPicture* pic = c.kind == 'I' && c.helpKind != 6 ? iconPicture(c, 30) : nullptr;
        if (pic) {
            int32_t w = 0, h = 0;
            panelPictureSize(pic->group, &w, &h);
            // The choices of one state share a row.
            if (flowX + w + 2 > kMargin + kColumn || (flowH && c.state != flowState)) endFlow();
            flowState = c.state;
            b.at(flowX, y);
            b.pictureIcon(c, *pic, kIconButton);
            flowX += w + 2 + 2;
            flowH = std::max(flowH, h + 2);
            continue;
        }
        endFlow();
        sharePopup(b, row, i);
        switch (c.kind) {
            case 'I':
                b.at(kMargin, y);
                b.op(9, kColumn, kLine);
                b.text(14, c.label);
                b.op(15, iconFlags(c, 0));
                b.op(13, c.state, c.value);
                b.op(30, kLabelFont);
                break;
            case 'N': {
                if (isTextState(c.state)) {
                    // A text: its label on one line, the field under it
                    // across the column.
                    b.label(kMargin, y, kColumn, c.label);
                    y += kPitch;
                    b.at(kMargin, y);
                    b.op(26, kColumn, kLine);
                    b.op(15, 4);
                } else {
                    labelFor(c.label);
                    b.at(kFieldX, y);
                    b.op(26, kFieldW, kLine);
                    b.op(27, 12, kLine);
                }
                if (isReadOnlyState(c.state)) b.op(15, 8);
                if (isWordPairState(c.state)) b.op(15, 16);
                b.op(13, c.state);
                b.op(30, kLabelFont);
                break;
            }
            case 'S': {
                const bool colour = isColourState(c.state);
                const bool pair = i + 1 < row.count && row.controls[i + 1].kind == 'N' &&
                                  row.controls[i + 1].state == c.state;
                if (pair) {
                    // A colour channel: its strip and its number on one line.
                    static const char* const kStrips[] = {"RED", "GREEN", "BLUE"};
                    b.at(kMargin, y + 1);
                    b.op(22, kLabelW, kLine - 2);
                    b.text(14, kStrips[sliders++ % 3]);
                    b.op(17, 0, 255);
                    b.op(13, c.state);
                    b.at(kFieldX, y);
                    b.op(26, kFieldW, kLine);
                    b.op(27, 12, kLine);
                    b.op(17, 0, 255);
                    b.op(13, c.state);
                    b.op(30, kLabelFont);
                    ++i;
                } else {
                    labelFor(c.label);
                    b.at(kFieldX, y + 1);
                    b.op(22, kFieldW, kLine - 2);
                    b.op(17, 0, colour ? 255 : 100);
                    b.op(13, c.state);
                }
                break;
            }
            case 'U': {
                // An extension button (the row's n-th of them is slot n's):
                // a picture button of the panel icons' size that starts with
                // the blank picture of its slot's plain bit; the extension
                // manager gives it the module's.
                if (c.state == kExtButtons) {
                    int32_t w = 0, h = 0;
                    panelPictureSize(kPicPanel, &w, &h);
                    b.label(kMargin, y + (h + 2 - kLine) / 2, kLabelW, c.label);
                    b.at(kFieldX, y);
                    b.op(23, w + 2, h + 2);
                    b.op(13, c.state);
                    b.op(15, kPopupPanel | kPopupPictures);
                    b.text(18, kBlankPicture, 1 << (b.part & 7));
                    y += h + 2 + 2;
                    continue;
                }
                // Choices that all have pictures of one group show them, on
                // a line as high as the picture.
                const int32_t group = popupPictureGroup(c.state, 30);
                if (group >= 0) {
                    int32_t w = 0, h = 0;
                    panelPictureSize(static_cast<uint8_t>(group), &w, &h);
                    b.label(kMargin, y + (h + 2 - kLine) / 2, kLabelW, c.label);
                    b.at(kFieldX, y);
                    b.op(23, w + 2, h + 2);
                    b.op(13, c.state);
                    b.op(15, kPopupPanel | kPopupPictures);
                    b.popupPictures(c.state);
                    y += h + 2 + 2;
                    continue;
                }
                // Choices wider than the field take the column's width,
                // on the line under their label.
                if (b.popupWidth(c.state, 0, kLabelFont) + 14 > kFieldW) {
                    b.label(kMargin, y, kColumn, c.label);
                    y += kPitch;
                    b.at(kMargin, y);
                    b.op(23, kColumn, kLine);
                } else {
                    labelFor(c.label);
                    b.at(kFieldX, y);
                    b.op(23, kFieldW, kLine);
                }
                b.op(13, c.state);
                b.op(15, kPopupPanel);
                b.popupItems(c.state, 0);
                b.op(30, kLabelFont);
                break;
            }
            case 'C':
                labelFor(c.label);
                b.at(kFieldX, y);
                b.op(10, kFieldW, kLine);
                b.op(35, c.state >= 320 && c.state <= 323 ? c.state - 319 : c.state);
                b.op(34, 10);
                b.op(13, c.state);
                if (c.state >= 320 && c.state <= 323) b.r.push_back(psFill(plugPanelFill));
                b.op(30, kLabelFont);
                break;
            case 'B': {
                int32_t w = 0, h = 0;
                buttonSize(c.behaviour, &w, &h);
                int32_t x = kMargin;
                if (c.behaviour == 23) {
                    labelFor(c.label);
                    x = kFieldX;
                }
                // The brightness bar stands right of its hexagon.
                const bool besideHexagon =
                    c.behaviour == 14 && i > 0 && row.controls[i - 1].behaviour == 13;
                if (besideHexagon) {
                    x = kMargin + 72 + 8;
                    y -= 64 + 2;
                }
                b.at(x, y);
                b.op(12, w, h);
                // The brightness bar is bound to the third of its three
                // states and takes the first as its argument; a file-name
                // button takes the state its menu's commands set.
                const int32_t arg = c.behaviour == 12 ? fileCommandState(c.state)
                                    : c.state == 0xFFFF
                                        ? 0
                                        : (c.behaviour == 14 ? c.state - 2 : c.state);
                b.op(15, c.behaviour, arg);
                if (c.state != 0xFFFF) b.op(13, c.state, c.value);
                b.op(30, kLabelFont);
                y += h + 2;
                continue;
            }
            default:
                continue;
        }
        y += kPitch;
    }
    endFlow();
    b.op(20, kColumn + 2 * kMargin, y + kMargin - 2);
    b.op(21);
}

void layoutStrip(Builder& b, const CatRow& row, int32_t toolbar) {
    // Pictures as tall as a strip may hold; every cell is as high as the
    // tallest and the others are centred in that height.
    const int32_t maxH = toolbar ? kToolbarPictureH : 30;
    struct Cell {
        const PanelPicture* pic;
        int32_t group, w, h;
    };
    const int32_t cellH = toolbar ? kToolbarCellH : kCellH;
    std::vector<Cell> cells(static_cast<size_t>(row.count));
    int32_t rowH = cellH;
    for (int32_t i = 0; i < row.count; ++i) {
        const CatControl& c = row.controls[i];
        Cell& cell = cells[static_cast<size_t>(i)];
        sharePopup(b, row, i);
        cell = {nullptr, -1, kCellW, cellH};
        if (c.kind == 'I') cell.pic = iconPicture(c, maxH);
        if (c.kind == 'U') cell.group = popupPictureGroup(c.state, maxH);
        if (cell.pic) cell.group = cell.pic->group;
        if (c.kind == 'N') cell.w = 240, cell.h = kLine + 2;
        // A text cell is as wide as its text needs (a popup's widest item
        // and its corner mark).
        if (c.kind == 'I' && !cell.pic) cell.w = std::max(kCellW, textWidth(c.tiny, kStripFont) + 8);
        if (c.kind == 'U' && cell.group < 0)
            cell.w = std::max(kCellW, b.popupWidth(c.state, 1, kStripFont) + 14);
        if (cell.group >= 0) {
            panelPictureSize(static_cast<uint8_t>(cell.group), &cell.w, &cell.h);
            cell.w += 2, cell.h += 2;
        }
        rowH = std::max(rowH, cell.h);
    }
    b.op(31);
    b.op(2, 1, 1);
    int32_t x = 1;
    for (int32_t i = 0; i < row.count; ++i) {
        const CatControl& c = row.controls[i];
        const Cell& cell = cells[static_cast<size_t>(i)];
        sharePopup(b, row, i);
        b.at(x, 1 + (rowH - cell.h) / 2);
        switch (c.kind) {
            case 'I':
                if (cell.pic) {
                    b.pictureIcon(c, *cell.pic, iconFlags(c, 1));
                } else {
                    b.op(9, cell.w, cell.h);
                    b.text(14, c.tiny);
                    b.op(15, iconFlags(c, 1));
                    b.op(13, c.state, c.value);
                    b.op(30, kStripFont);
                }
                break;
            case 'U':
                b.op(23, cell.w, cell.h);
                b.op(13, c.state);
                if (cell.group >= 0) {
                    b.op(15, kPopupStrip | kPopupPictures);
                    b.popupPictures(c.state);
                } else {
                    b.op(15, kPopupStrip);
                    b.popupItems(c.state, 1);
                    b.op(30, kStripFont);
                }
                break;
            case 'N':
                b.op(26, cell.w, cell.h);
                b.op(15, isTextState(c.state) ? 4 : 0);
                b.op(13, c.state);
                b.op(30, kLabelFont);
                break;
            default:
                continue;
        }
        x += cell.w + kCellGap;
    }
    b.op(20, x + 1, rowH + 2);
    b.op(21);
}

}  // namespace

PanelScript panelLayoutScript(int32_t row, int32_t strip, const char* title) {
    static std::vector<PanelRecord> scripts[kPanelCatalogueRows];
    static const PanelRecord kFramesOnly[] = {psOp(2, 2, 2), psOp(20, 80, 24), psOp(21)};
    if (row < 0 || row >= kPanelCatalogueRows) return kFramesOnly;
    const CatRow& cat = kPanelCatalogue[row];
    if (!cat.count) return kFramesOnly;
    std::vector<PanelRecord>& s = scripts[row];
    if (s.empty()) {
        Builder b;
        if (row >= 5 && row <= 8) b.view = row - 4;
        if (strip)
            layoutStrip(b, cat, row >= 5 && row <= 8);
        else
            layoutPanel(b, cat, row, title);
        s = std::move(b.r);
    }
    return s.data();
}
