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
// Colour channels take 0-255; other sliders show percent.
bool isColourState(uint16_t s) {
    return (s >= 170 && s <= 222) || (s >= 231 && s <= 233) || (s >= 261 && s <= 274) ||
           (s >= 332 && s <= 386) || (s >= 408 && s <= 422);
}

struct Builder {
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
    void popupItems(uint16_t state, int32_t strip) {
        for (int32_t i = 0; i < kPopupItemCount; ++i)
            if (kPopupItems[i].state == state)
                text(18, strip ? kPopupItems[i].tiny : kPopupItems[i].label, kPopupItems[i].value);
    }
    void popupPictures(uint16_t state) {
        for (int32_t i = 0; i < kPopupItemCount; ++i)
            if (kPopupItems[i].state == state)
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

// The title strings of the material editor's and the libraries' panels;
// other panels show their name.
uint16_t titleIdOf(const char* name) {
    static const struct {
        const char* name;
        uint16_t id;
    } kTitles[] = {
        {"ColPickPanel", 8221},
        {"MatEditPanel", 8222},
        {"MatMapPanel", 8384},
        {"ShadAttrPanel", 8223},
        {"ShadAttrNumPanel", 8223},
        {"TxtrMapPanel", 8224},
        {"BumpMapPanel", 8225},
        {"EnvMapPanel", 8226},
        {"GranitePanel", 8321},
        {"GraniteColor1Panel", 8317},
        {"GraniteColor2Panel", 8318},
        {"GraniteColor3Panel", 8319},
        {"GraniteColor4Panel", 8320},
        {"MarblePanel", 8337},
        {"MarbleStoneColorPanel", 8335},
        {"MarbleVeinColorPanel", 8336},
        {"WoodPanel", 8346},
        {"SpringWoodColorPanel", 8344},
        {"SummerWoodColorPanel", 8345},
        {"MatLibPanel", 8231},
        {"PathLibPanel", 8232},
    };
    for (const auto& t : kTitles)
        if (name && std::strcmp(t.name, name) == 0) return t.id;
    return 0;
}

void layoutPanel(Builder& b, const CatRow& row, const char* title) {
    b.text(14, title, titleIdOf(title));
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
                    b.label(kMargin, y, kLabelW, c.label);
                    b.at(kFieldX, y);
                    b.op(26, kFieldW, kLine);
                    b.op(27, 12, kLine);
                }
                if (isReadOnlyState(c.state)) b.op(15, 8);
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
                    b.label(kMargin, y, kLabelW, c.label);
                    b.at(kFieldX, y + 1);
                    b.op(22, kFieldW, kLine - 2);
                    b.op(17, 0, colour ? 255 : 100);
                    b.op(13, c.state);
                }
                break;
            }
            case 'U': {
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
                b.label(kMargin, y, kLabelW, c.label);
                b.at(kFieldX, y);
                b.op(23, kFieldW, kLine);
                b.op(13, c.state);
                b.op(15, kPopupPanel);
                b.popupItems(c.state, 0);
                b.op(30, kLabelFont);
                break;
            }
            case 'C':
                b.label(kMargin, y, kLabelW, c.label);
                b.at(kFieldX, y);
                b.op(10, kFieldW, kLine);
                b.op(35, c.state >= 320 && c.state <= 323 ? c.state - 319 : c.state);
                b.op(34, 10);
                b.op(13, c.state);
                b.op(30, kLabelFont);
                break;
            case 'B': {
                int32_t w = 0, h = 0;
                buttonSize(c.behaviour, &w, &h);
                int32_t x = kMargin;
                if (c.behaviour == 23) {
                    b.label(kMargin, y, kLabelW, c.label);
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
        cell = {nullptr, -1, kCellW, cellH};
        if (c.kind == 'I') cell.pic = iconPicture(c, maxH);
        if (c.kind == 'U') cell.group = popupPictureGroup(c.state, maxH);
        if (cell.pic) cell.group = cell.pic->group;
        if (c.kind == 'N') cell.w = 240, cell.h = kLine + 2;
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
        if (strip)
            layoutStrip(b, cat, row >= 5 && row <= 8);
        else
            layoutPanel(b, cat, title);
        s = std::move(b.r);
    }
    return s.data();
}
