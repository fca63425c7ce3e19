// Button behaviours; see behave.h. Each behaviour keeps what it drew in its
// data, so a refresh repaints only when its states moved. Hue is in tenths
// of a degree (0-3599), saturation and brightness in thousandths (0-1000).
// Pictures are rows of colour words (0x00BBGGRR) written through
// gdiWriteRows; the preview's rows come from the preview queue one at a
// time while it renders.
#include "core/base/stringids.h"
#include "core/ui/behave.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/base/arrayutil.h"
#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/material/material.h"
#include "core/ui/bitmap.h"
#include "core/ui/controls.h"
#include "core/ui/ctlbox.h"
#include "core/ui/dispres.h"
#include "core/ui/filedlg.h"
#include "core/ui/mouse.h"
#include "core/ui/resource.h"
#include "core/ui/stateset.h"
#include "core/standins/views.h"
#include "core/ui/tutorial.h"

namespace {

// Both hooks stay null until behaveSetPreviewQueue is called. Without an add function
// previewRefresh queues nothing, and without an invalidate function a running render is not told
// to stop.
BehavePreviewAddFn gPreviewAdd = nullptr;
BehavePreviewInvalidateFn gPreviewInvalidate = nullptr;

// Light grey that fills a fresh Picture and the corners of the hexagon's picture that lie outside
// the pickable area.
constexpr COLORREF kGround = RGB(192, 192, 192);

// State numbers are kept unsigned here but svGet takes a signed one, so a stored 0xFFFF arrives
// there as -1.
uint16_t sv(uint16_t i) {
    return svGet(static_cast<int16_t>(i));
}

int32_t widthOf(const CtlButton* b) {
    return b->x1 - b->x0;
}
int32_t heightOf(const CtlButton* b) {
    return b->y1 - b->y0;
}
// Both x1 and y1 count as inside, so a control from 10 to 20 accepts eleven columns although
// widthOf gives 10.
bool inside(const CtlButton* b, POINT p) {
    return p.x >= b->x0 && p.x <= b->x1 && p.y >= b->y0 && p.y <= b->y1;
}

// A picture of colour words, drawn row by row.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> px;
    void resize(int32_t w, int32_t h) {
        width = std::max(w, 0);
        height = std::max(h, 0);
        // Every pixel is reset to the ground colour, so a resize discards what was drawn before.
        // Negative sizes have become 0 by now and give an empty picture.
        px.assign(size_t(width) * size_t(height), kGround);
    }
    // There is no bounds check: y must lie in 0 to height - 1. The pointer is good until the next
    // resize.
    uint32_t* row(int32_t y) { return px.data() + size_t(y) * size_t(width); }
    // Rows y0..y1 (inclusive) at (x, y) of the device context.
    void draw(HDC dc, int32_t x, int32_t y, int32_t fromRow = 0, int32_t toRow = -1) {
        // The default of -1, or a row past the end, means the last row. In an empty picture this
        // gives -1, so the loop below does not run.
        if (toRow < 0 || toRow >= height) toRow = height - 1;
        for (int32_t r = std::max(fromRow, 0); width > 0 && r <= toRow; ++r)
            gdiWriteRows(dc, x, y + r, row(r), nullptr, width, 0);
    }
    // Part of a row: columns from..to (inclusive).
    void drawSpan(HDC dc, int32_t x, int32_t y, int32_t r, int32_t from, int32_t to) {
        if (r < 0 || r >= height) return;
        from = std::max(from, 0);
        to = std::min(to, width - 1);
        // A span that lies wholly outside the picture ends with from above to and draws nothing.
        // This lets hexEraseMarker ask for columns beyond the edge.
        if (from <= to) gdiWriteRows(dc, x + from, y + r, row(r) + from, nullptr, to - from + 1, 0);
    }
};

// LineTo leaves out the end pixel but moves the pen position there, so callers can go on with a
// bare LineTo to draw the next edge.
void line(HDC dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// Black frame around (x0, y0)-(x1, y1) with white left and top edges just
// inside it.
void frame(HDC dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // Rectangle leaves out its right and bottom edges, hence the + 1 that puts the border on x1
    // and y1 themselves. The null brush keeps the inside as it was.
    Rectangle(dc, x0, y0, x1 + 1, y1 + 1);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    line(dc, x0 + 1, y1 - 1, x0 + 1, y0 + 1);
    LineTo(dc, x1, y0 + 1);
    SelectObject(dc, oldBrush);
    SelectObject(dc, old);
}

// Follows the pressed button until released; true when the release was
// inside the control.
bool trackRelease(CtlButton* b, uint32_t button) {
    // Capture brings mouse events here even when the pointer is off the window. Each path out of
    // the loop must reach mouseCaptureEnd with the old cursor.
    HCURSOR was = mouseCaptureBegin(b->box->window, 0, 0);
    bool over = true;
    for (;;) {
        uint32_t keys = 0;
        POINT p = mouseWaitEvent(&keys, 0);
        boxScreenToPoint(b->box, &p);
        over = inside(b, p);
        // Leaving the control ends the wait at once, with over false. Coming back before the
        // release does not revive the click.
        if (!over || !(keys & button)) break;
    }
    mouseCaptureEnd(was);
    return over;
}

// Scales each channel by v/255, with 127 added for rounding: channel 200 at v 128 gives (25600 +
// 127) / 255 = 100.
uint32_t scaled(uint8_t r, uint8_t g, uint8_t bl, int32_t v) {
    auto s = [v](uint8_t c) { return uint32_t((c * v + 127) / 255); };
    return RGB(s(r), s(g), s(bl));
}

// Turns thousandths into a byte with rounding: 1000 gives 255 and 400 gives 102. The clamp holds
// state values above 1000 at 255.
int32_t brightnessByte(uint16_t v) {
    return std::clamp(int32_t(v * 0.255 + 0.5), 0, 255);
}

// ---- hue-saturation hexagon (13) ---------------------------------------------

struct HexData {
    Picture pic;
    uint16_t hueState, satState, valState;
    // The hue and saturation the marker was last drawn for; hexPaint compares them with the states
    // to see whether it must move.
    uint16_t hue, sat;
    uint16_t value;  // as drawn
    int16_t radius;
    int16_t cx, cy;
    int16_t mx, my;
    bool built;
};

HexData* hexOf(CtlButton* b) {
    return static_cast<HexData*>(b->data);
}
int32_t hexLeft(const HexData* d) {
    return d->cx - d->pic.width / 2;
}
int32_t hexTop(const HexData* d) {
    return d->cy - d->pic.height / 2;
}

// Every pixel takes the colour of the hue and saturation it picks, so the
// picture and the picking agree exactly; the sunken edge frames it.
void hexBuild(HexData* d) {
    const int32_t v = brightnessByte(sv(d->valState));
    const int32_t x0 = hexLeft(d), y0 = hexTop(d);
    for (int32_t y = 0; y < d->pic.height; ++y) {
        uint32_t* row = d->pic.row(y);
        for (int32_t x = 0; x < d->pic.width; ++x) {
            uint16_t h = 0, s = 0;
            // Picks in box coordinates, hence the x0 and y0 offsets. A zero result means the pixel
            // is outside the hexagon.
            if (!hsHexPick(d->radius, d->cx, d->cy, x0 + x, y0 + y, &h, &s)) {
                row[x] = kGround;
                continue;
            }
            uint8_t r, g, bl;
            hsvToRgb(h, s, &r, &g, &bl);
            row[x] = scaled(r, g, bl, v);
        }
    }
    const int32_t w = d->pic.width, h = d->pic.height;
    // The edge is written into the picture itself, grey at top and left, white at bottom and
    // right. Erasing the marker near the border therefore brings the edge back too. The indexing
    // needs at least one row and column, which installHex ensures with a radius of 2 or more.
    for (int32_t x = 0; x < w; ++x) {
        d->pic.row(0)[x] = RGB(128, 128, 128);
        d->pic.row(h - 1)[x] = RGB(255, 255, 255);
    }
    for (int32_t y = 0; y < h; ++y) {
        d->pic.row(y)[0] = RGB(128, 128, 128);
        d->pic.row(y)[w - 1] = RGB(255, 255, 255);
    }
    d->value = sv(d->valState);
    d->built = true;
}

// Finds the marker's place from hue and saturation. The hue walks along one side of the hexagon
// per 600 units, and saturation scales the distance from the centre. With radius 100, hue 900 and
// saturation 500, dist is 50, the sector is 1 and f is 0.5, so dx is 0 and dy 43.3: the marker
// sits 43 pixels above the centre.
void hexMarkerAt(const HexData* d, uint16_t h, uint16_t s, int16_t* x, int16_t* y) {
    const double dist = s * 0.001 * d->radius;
    const int32_t sector = (h / 600) % 6;
    const double f = (h % 600) / 600.0;
    double dx, dy;
    switch (sector % 3) {
        case 0:
            dx = dist * (1 - f / 2), dy = dist * f * 0.866;
            break;
        case 1:
            dx = dist * (0.5 - f), dy = dist * 0.866;
            break;
        default:
            dx = -dist * (0.5 + f / 2), dy = dist * (1 - f) * 0.866;
            break;
    }
    // Sectors 3 to 5 are sectors 0 to 2 turned by half a circle, so only the signs change. Hue
    // 2700 lands as far below the centre as hue 900 lands above it.
    if (sector >= 3) dx = -dx, dy = -dy;
    *x = int16_t(d->cx + int32_t(dx));
    *y = int16_t(d->cy - int32_t(dy));
}

// The black outline covers x - 3 to x + 4, and the white strokes reach x - 4 and x + 5; the same
// holds for y. hexEraseMarker restores exactly this extent, so a change of shape here needs the
// same change there.
void hexDrawMarker(HexData* d, HDC dc) {
    const int32_t x = d->mx, y = d->my;
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, x - 3, y - 3, x + 5, y + 5);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    line(dc, x - 1, y - 4, x + 3, y - 4);
    line(dc, x - 1, y + 5, x + 3, y + 5);
    line(dc, x - 4, y - 1, x - 4, y + 3);
    line(dc, x + 5, y - 1, x + 5, y + 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, old);
}

// Copies the picture back under the marker (its outline and white lines).
void hexEraseMarker(HexData* d, HDC dc) {
    const int32_t px0 = hexLeft(d), py0 = hexTop(d);
    for (int32_t y = d->my - 4; y <= d->my + 5; ++y)
        d->pic.drawSpan(dc, px0, py0, y - py0, d->mx - 4 - px0, d->mx + 5 - px0);
}

void hexPaint(CtlButton* b, HDC dc, int32_t full) {
    HexData* d = hexOf(b);
    // Brightness is mixed into every pixel, so a change of it needs a new picture. Hue and
    // saturation only move the marker.
    const bool rebuild = !d->built || sv(d->valState) != d->value;
    const uint16_t h = sv(d->hueState), s = sv(d->satState);
    if (!full && !rebuild && h == d->hue && s == d->sat) return;
    if (rebuild) hexBuild(d);
    // A full paint or a new picture covers the old marker. Otherwise it is erased by its stored
    // position, which must happen before hexMarkerAt overwrites mx and my.
    if (full || rebuild)
        d->pic.draw(dc, hexLeft(d), hexTop(d));
    else
        hexEraseMarker(d, dc);
    d->hue = h, d->sat = s;
    hexMarkerAt(d, h, s, &d->mx, &d->my);
    hexDrawMarker(d, dc);
}

POINT boxPoint(CtlButton* b, uint32_t* keys, int32_t timeout) {
    POINT p = mouseWaitEvent(keys, timeout);
    boxScreenToPoint(b->box, &p);
    return p;
}

// A left drag moves the marker and sets both states while the button is held. The right button
// hands the hue state to stateControlClick once it is released inside. Returns 0 for a cancelled
// press or another button.
int32_t hsHexMouse(CtlButton* b, int32_t x, int32_t y, uint32_t button) {
    HexData* d = hexOf(b);
    if (button == kMouseRight) {
        if (!trackRelease(b, kMouseRight)) return 0;
        stateControlClick(d->hueState, sv(d->hueState), b->box);
        return 1;
    }
    if (button != kMouseLeft) return 0;
    HCURSOR was = mouseCaptureBegin(b->box->window, 0, 0);
    // The last position starts off the pressed point, so a press held still also gets its refresh
    // of the box.
    POINT p = {x, y}, last = {x - 1, y - 1};
    uint32_t keys = kMouseLeft;
    int32_t result = 1;
    HDC dc = ctlGetDc(b->box);
    while (keys & kMouseLeft) {
        // Starts from the present hue because hsHexPick leaves the hue alone at the exact centre,
        // where saturation is 0 and the angle has no meaning.
        uint16_t h = d->hue, s = 0;
        if (hsHexPick(d->radius, d->cx, d->cy, p.x, p.y, &h, &s)) {
            hexEraseMarker(d, dc);
            // The drawn values are stored before the states are set. A later partial hexPaint then
            // finds them equal and does not draw the marker again.
            d->hue = h, d->sat = s;
            hexMarkerAt(d, h, s, &d->mx, &d->my);
            hexDrawMarker(d, dc);
            if (!stateSetFromControl(d->hueState, h)) break;  // the tool guide took it
            stateSet(d->satState, s);
        } else if (p.x < b->x0 - 8 || p.x > b->x1 + 8 || p.y < b->y0 - 8 || p.y > b->y1 + 8) {
            result = 0;
            break;
        }
        POINT next = boxPoint(b, &keys, 50);
        // The box's other controls are refreshed only when the pointer rested for one wait, and
        // once per resting place, so that a quick drag is not slowed by redrawing them.
        if (next.x == p.x && next.y == p.y && (last.x != p.x || last.y != p.y)) {
            boxRedrawControls(b->box);
            last = p;
        }
        p = next;
    }
    ctlReleaseDc(b->box, dc);
    mouseCaptureEnd(was);
    return result;
}

void hexDestroy(CtlButton* b) {
    delete hexOf(b);
    b->data = nullptr;
}

// ---- brightness bar (14) -----------------------------------------------------

struct BarData {
    Picture pic;
    uint16_t hueState, satState, valState;
    uint16_t hue, sat;  // as drawn
    uint16_t value;
    int16_t offset;
    bool built;
};

BarData* barOf(CtlButton* b) {
    return static_cast<BarData*>(b->data);
}

void barBuild(CtlButton* b, BarData* d) {
    d->pic.resize(widthOf(b) - 2, heightOf(b) - 2);
    uint8_t r, g, bl;
    hsvToRgb(sv(d->hueState), sv(d->satState), &r, &g, &bl);
    // The marker's travel, the same height - 4 that barOffsetOf and barMouse use. The three must
    // agree for the shade under the marker to match the value.
    const int32_t n = heightOf(b) - 4;
    for (int32_t y = 0; y < d->pic.height; ++y) {
        const int32_t k = std::clamp(y, 1, std::max(n, 1));
        uint32_t c = RGB(r, g, bl);
        if (y >= 1 && n > 0) {
            // Darkens the colour evenly down the bar. With n 100, row 1 has the factor 100/100,
            // row 51 has 50/100 and row 100 has 1/100; rows below that repeat the last shade.
            auto m = [&](uint8_t v) { return uint8_t(int32_t(v * double(n - k + 1) / n + 0.5)); };
            c = RGB(m(r), m(g), m(bl));
        }
        std::fill(d->pic.row(y), d->pic.row(y) + d->pic.width, c);
    }
    d->hue = sv(d->hueState);
    d->sat = sv(d->satState);
    d->built = true;
}

// Full brightness is at the top. In a bar 104 high, 1000 gives offset 0, 250 gives 75 and 0 gives
// 100; values above 1000 count as 1000.
int16_t barOffsetOf(const CtlButton* b, uint16_t v) {
    return int16_t(int32_t((1000 - std::min<int32_t>(v, 1000)) * 0.001 * (heightOf(b) - 4) + 0.5));
}

void barDrawAll(CtlButton* b, HDC dc) {
    BarData* d = barOf(b);
    // The whole picture is drawn again each time, which also wipes the marker from its old place.
    d->pic.draw(dc, b->x0 + 1, b->y0 + 1);
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, b->x0, b->y0, b->x1 + 1, b->y1 + 1);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    // The white left and top edges go over the black rectangle, so they must be drawn after it.
    line(dc, b->x0, b->y1, b->x0, b->y0);
    LineTo(dc, b->x1 + 1, b->y0);
    // The marker: a black bar with a white line under it.
    const int32_t y = b->y0 + 2 + d->offset;
    SelectObject(dc, GetStockObject(BLACK_PEN));
    line(dc, b->x0 + 1, y, b->x1, y);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    line(dc, b->x0 + 1, y + 1, b->x1, y + 1);
    SelectObject(dc, oldBrush);
    SelectObject(dc, old);
}

void barPaint(CtlButton* b, HDC dc, int32_t full) {
    BarData* d = barOf(b);
    // The brightness state is left out here on purpose of the picture: only hue and saturation
    // colour the rows.
    const bool rebuild = !d->built || sv(d->hueState) != d->hue || sv(d->satState) != d->sat;
    const uint16_t v = sv(d->valState);
    if (!full && !rebuild && v == d->value) return;
    if (rebuild) barBuild(b, d);
    d->value = v;
    d->offset = barOffsetOf(b, v);
    barDrawAll(b, dc);
}

int32_t barMouse(CtlButton* b, int32_t, int32_t y, uint32_t button) {
    BarData* d = barOf(b);
    if (button == kMouseRight) {
        if (!trackRelease(b, kMouseRight)) return 0;
        stateControlClick(d->valState, sv(d->valState), b->box);
        return 1;
    }
    if (button != kMouseLeft) return 0;
    // At least 1, because the loop divides by it.
    const int32_t span = std::max(heightOf(b) - 4, 1);
    HCURSOR was = mouseCaptureBegin(b->box->window, 0, 0);
    HDC dc = ctlGetDc(b->box);
    uint32_t keys = kMouseLeft;
    while (keys & kMouseLeft) {
        // Off the bar's ends the pointer is held to the nearest end, so unlike the hexagon this
        // drag is not cancelled by moving away.
        const int32_t off = std::clamp(y - b->y0 - 2, 0, heightOf(b) - 4);
        d->offset = int16_t(off);
        // The inverse of barOffsetOf: offset 75 of a span of 100 gives 1000 - 750 = 250.
        const auto v = uint16_t(1000 - int32_t(double(off) / span * 1000 + 0.5));
        d->value = v;
        barDrawAll(b, dc);
        // A zero answer ends the drag at once. The device context and the capture are still given
        // back below.
        if (!stateSetFromControl(d->valState, v)) break;
        y = boxPoint(b, &keys, 0).y;
    }
    ctlReleaseDc(b->box, dc);
    mouseCaptureEnd(was);
    return 1;
}

void barDestroy(CtlButton* b) {
    delete barOf(b);
    b->data = nullptr;
}

// ---- colour swatch (23) ------------------------------------------------------

struct SwatchData {
    uint16_t redState;
    uint16_t red, green, blue;  // as drawn
    bool drawn;
};

SwatchData* swatchOf(CtlButton* b) {
    return static_cast<SwatchData*>(b->data);
}

void swatchPaint(CtlButton* b, HDC dc, int32_t full) {
    SwatchData* d = swatchOf(b);
    const uint16_t r = sv(d->redState), g = sv(uint16_t(d->redState + 1)),
                   bl = sv(uint16_t(d->redState + 2));
    if (!full && d->drawn && r == d->red && g == d->green && bl == d->blue) return;
    d->red = r, d->green = g, d->blue = bl, d->drawn = true;
    HBRUSH brush = CreateSolidBrush(RGB(r & 0xFF, g & 0xFF, bl & 0xFF));
    RECT inner = {b->x0 + 1, b->y0 + 1, b->x1, b->y1};
    FillRect(dc, &inner, brush);
    DeleteObject(brush);
    // Drawn after the fill, because the frame's white inner edges lie on pixels that the fill
    // covers.
    frame(dc, b->x0, b->y0, b->x1, b->y1);
}

int32_t swatchMouse(CtlButton* b, int32_t, int32_t, uint32_t button) {
    if (button != kMouseLeft && button != kMouseRight) return 0;
    bool over = true;
    if (button == kMouseRight) {
        over = trackRelease(b, kMouseRight);
    } else {
        HCURSOR was = mouseCaptureBegin(b->box->window, 0, 0);
        uint32_t keys = 0;
        // For the left button the first mouse event after the press decides; there is no wait for
        // the release as with the right button.
        over = inside(b, boxPoint(b, &keys, 0));
        mouseCaptureEnd(was);
    }
    if (!over) return 0;
    SwatchData* d = swatchOf(b);
    stateControlClick(d->redState, d->red, b->box);
    return 1;
}

void swatchDestroy(CtlButton* b) {
    delete swatchOf(b);
    b->data = nullptr;
}

// ---- file-name button (12) ---------------------------------------------------

struct FileNameData {
    uint16_t commandState;
    uint16_t menuOpen;
    AtomHandle shown;  // holds a reference
};

FileNameData* fileOf(CtlButton* b) {
    return static_cast<FileNameData*>(b->data);
}

constexpr uint16_t kFileMenuBit = 0x200;
constexpr uint16_t kBaseNameOnly = 0x100;

// The file name part of path (no directory), bounded by the buffer; with
// baseOnly only the part before its first '.'.
void fileLabel(const char* path, int32_t baseOnly, char* out, int32_t capacity) {
    // A null path counts as empty, and a path that ends in a separator gives an empty label. With
    // baseOnly, "scenes/lamp.old.scn" becomes "lamp", since the cut is at the first dot.
    const char* name = path ? path : "";
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    (void)strCopyBounded(name, out, capacity);
    if (baseOnly)
        if (char* dot = std::strchr(out, '.')) *dot = 0;
}

void fileNamePaint(CtlButton* b, HDC dc, int32_t) {
    FileNameData* d = fileOf(b);
    const AtomHandle now = sv(b->state);
    if (now != d->shown) {
        (void)atomAddRef(now);
        atomRelease(d->shown);
        d->shown = now;
    }
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    Rectangle(dc, b->x0, b->y0, b->x1, b->y1);
    SelectObject(dc, appGetColourPairPen(11));
    line(dc, b->x0, b->y1, b->x1, b->y1);
    // LineTo leaves out its end point, so aiming one pixel above y0 makes the right edge reach y0.
    LineTo(dc, b->x1, b->y0 - 1);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    char text[kBehaveTextMax];
    fileLabel(d->shown ? atomGetString(d->shown) : "", b->parameter & kBaseNameOnly, text,
              kBehaveTextMax);
    HGDIOBJ oldFont = nullptr;
    if (HFONT f = appGetFont(b->font)) oldFont = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT r = {b->x0 + 2, b->y0, b->x1 - 1, b->y1};
    DrawText(dc, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (oldFont) SelectObject(dc, oldFont);
}

// Offers four commands at the pressed point. The choice is not returned here: TrackPopupMenu sends
// it to the box's window as WM_COMMAND, and fileNameNotify stores the command number in the
// command state.
void fileMenu(CtlButton* b, int32_t x, int32_t y) {
    static constexpr struct {
        uint16_t text, command;
    } kItems[] = {{6000, 16384}, {6001, 1}, {6002, 2}, {6003, 4}};
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    for (const auto& it : kItems) {
        char text[64] = "";
        (void)resLoadString(it.text, text, sizeof text);
        AppendMenu(menu, MF_STRING, it.command, text);
    }
    POINT p = {x, y};
    boxPointToScreen(b->box, &p);
    // The menu runs its own message loop inside TrackPopupMenu, so other handlers can run
    // meanwhile. Both marks must be set before it and undone after it.
    fileOf(b)->menuOpen = 1;
    b->box->closable = 0;
    TrackPopupMenu(menu, TPM_LEFTALIGN, p.x, p.y, 0, b->box->window, nullptr);
    b->box->closable = 1;
    fileOf(b)->menuOpen = 0;
    DestroyMenu(menu);
}

int32_t fileNameMouse(CtlButton* b, int32_t x, int32_t y, uint32_t button) {
    if (button != kMouseLeft) return 0;
    // The button's value holds its options: bit 0x200 asks for the menu, and without it the low
    // four bits go to fileDlgPrepare.
    if (b->value & kFileMenuBit) {
        fileMenu(b, x, y);
        return 1;
    }
    FileDialogRecord rec = {};
    fileDlgPrepare(&rec, b->value & 15, 1);
    rec.preselected = sv(b->state);
    // The text is recorded first, while the dialog record still holds the reference. After
    // stateSet the reference belongs to the state and must not be released here.
    if (fileDlgOpen(&rec) == 0 && rec.chosen) {
        (void)tutorialRecordControlText(b->state, atomGetString(rec.chosen));
        stateSet(b->state, rec.chosen);  // the state takes the dialog's reference
    }
    return 1;
}

int32_t fileNameNotify(CtlButton* b, UINT message, WPARAM wParam, LPARAM lParam) {
    // Menu commands only (no control window), and only for a button that
    // has the menu.
    if (message != WM_COMMAND || lParam != 0 || HIWORD(wParam) != 0) return 0;
    if (!(b->value & kFileMenuBit)) return 0;
    // A negative command state means that none is bound: the message still counts as handled, but
    // nothing is stored.
    const auto cmd = int16_t(fileOf(b)->commandState);
    if (cmd >= 0) stateSet(uint16_t(cmd), LOWORD(wParam));
    return 1;
}

void fileNameDestroy(CtlButton* b) {
    atomRelease(fileOf(b)->shown);
    delete fileOf(b);
    b->data = nullptr;
}

// ---- material preview (11) ---------------------------------------------------

enum : uint16_t { kIdle = 0, kQueued = 1, kRendering = 2 };

// State of one preview. It goes from idle to queued in previewRefresh, to rendering in
// previewStart, and back to idle when previewRow gets the last row. The button owns the material
// and deletes it in previewDestroy.
struct PreviewData {
    Picture pic;
    uint16_t state;
    uint16_t lastValue;  // the bound value at the last render
    MaterialNode* material;
};

PreviewData* previewOf(CtlButton* b) {
    return static_cast<PreviewData*>(b->data);
}

// Squares of 8 pixels, light where bit 3 of x + row is set: x 0 on row 0 is dark, x 8 on row 0 is
// light.
uint32_t checker(int32_t x, int32_t row) {
    return ((x + row) & 8) ? RGB(0xC0, 0xC0, 0xC0) : RGB(0x40, 0x40, 0x40);
}

// Pixels the swatch leaves uncovered show the checkerboard, as its alpha
// says, whether or not the renderer kept what the buffer held.
int32_t previewRow(uintptr_t target, uint8_t* row, int32_t rowIndex, int32_t) {
    auto* b = reinterpret_cast<CtlButton*>(target);
    PreviewData* d = previewOf(b);
    if (rowIndex < 0) return 0;
    if (rowIndex < d->pic.height) {
        uint32_t* out = d->pic.row(rowIndex);
        for (int32_t x = 0; x < d->pic.width; ++x) {
            const uint8_t* px = row + 4 * x;
            const uint32_t g = checker(x, rowIndex);
            const int32_t a = px[3];
            // Blends by alpha with rounding: colour 200 at alpha 128 over 64 gives (25600 + 8128 +
            // 127) / 255 = 132.
            auto mix = [&](int32_t c, int32_t bg) { return (c * a + bg * (255 - a) + 127) / 255; };
            out[x] =
                RGB(mix(px[0], GetRValue(g)), mix(px[1], GetGValue(g)), mix(px[2], GetBValue(g)));
        }
        // The finished row goes straight to the window if there is one. Without a window it is
        // still kept in the picture for the next full paint.
        if (b->box && b->box->window) {
            HDC dc = ctlGetDc(b->box);
            d->pic.draw(dc, b->x0, b->y0, rowIndex, rowIndex);
            ctlReleaseDc(b->box, dc);
        }
    }
    // Fills the buffer with the next row's checkerboard at alpha 0, hence rowIndex + 1. Pixels
    // that are then left untouched blend to pure background.
    for (int32_t x = 0; x < d->pic.width; ++x) {
        const uint32_t g = checker(x, rowIndex + 1);
        row[4 * x] = uint8_t(GetRValue(g)), row[4 * x + 1] = uint8_t(GetGValue(g));
        row[4 * x + 2] = uint8_t(GetBValue(g)), row[4 * x + 3] = 0;
    }
    // For a picture 64 high, row 63 makes the preview idle again; earlier rows keep it rendering.
    d->state = rowIndex + 1 >= d->pic.height ? kIdle : kRendering;
    return 0;
}

void previewStart(uintptr_t target, MaterialNode** material) {
    PreviewData* d = previewOf(reinterpret_cast<CtlButton*>(target));
    d->state = kRendering;
    *material = d->material;
}

// Starts a new render when the editor's material or the bound bits have changed. It runs on every
// paint, so the early returns keep an unchanged preview from being rendered again.
void previewRefresh(CtlButton* b) {
    PreviewData* d = previewOf(b);
    const uint16_t bound = uint16_t(sv(b->state) & b->value);
    if (!d->material) {
        d->material = matNewFromEditor();
        if (!d->material) return;
    } else if (!matFromEditor(d->material) && bound == d->lastValue) {
        return;
    }
    // A render under way shows old settings and is dropped. Its state is still rendering, not
    // queued, so the code below goes on to ask for a new one.
    if (d->state == kRendering && gPreviewInvalidate) gPreviewInvalidate(previewRow, uintptr_t(b));
    // A request still waiting is not doubled. lastValue is left as it was, so changed bits are
    // noticed again at a later refresh.
    if (d->state == kQueued || !gPreviewAdd) return;
    d->lastValue = bound;
    d->state = kQueued;
    gPreviewAdd(previewRow, uintptr_t(b), d->pic.width, d->pic.height, nullptr, previewStart);
}

void previewPaint(CtlButton* b, HDC dc, int32_t full) {
    // Shows the rows received so far, which may mix an older render with a newer one until the
    // last row is in.
    if (full) previewOf(b)->pic.draw(dc, b->x0, b->y0);
    previewRefresh(b);
}

int32_t previewMouse(CtlButton* b, int32_t, int32_t, uint32_t button) {
    HCURSOR was = mouseCaptureBegin(b->box->window, 0, 0);
    bool over = true;
    uint32_t keys = button;
    while (keys & (kMouseLeft | kMouseRight)) {
        over = inside(b, boxPoint(b, &keys, 0));
        if (!over) break;
    }
    mouseCaptureEnd(was);
    if (!over) return 0;
    // A click flips the button's value bits in the bound state: value 4 turns state 1 into 5 and
    // back. The next refresh sees the changed bits and renders anew.
    if (b->value && int16_t(b->state) >= 0) stateSet(b->state, uint16_t(sv(b->state) ^ b->value));
    return 1;
}

void previewDestroy(CtlButton* b) {
    PreviewData* d = previewOf(b);
    // The queue knows the button by its address, so the request must be withdrawn before the data
    // is deleted; a later previewRow would read freed memory.
    if (d->state != kIdle && gPreviewInvalidate) gPreviewInvalidate(previewRow, uintptr_t(b));
    if (d->material) matDelete(d->material);
    delete d;
    b->data = nullptr;
}

// ---- information and version texts (15, 24) ----------------------------------

// The display mode and the Direct3D driver's kind, bounded by the buffer.
void infoText(char* out, int32_t capacity) {
    const int32_t mode = displaySettings.mode;
    // Modes 1 to 4 use strings 9034 to 9037, so mode 3 gives 9036; any other mode uses 9038.
    const uint32_t id = (mode >= 1 && mode <= 4) ? uint32_t(9033 + mode) : 9038u;
    (void)resLoadString(id, out, capacity);  // empty when missing
    const char* d3d = displaySettings.d3dHardware ? "     D3D - hardware" : "     D3D - software";
    const size_t used = std::strlen(out);
    (void)strCopyBounded(d3d, out + used, capacity - int32_t(used));
}

// Writes one line at the bottom of the button. The caller sets the text colour first, and the
// background is not cleared, so callers draw only on a full paint.
void bottomLine(CtlButton* b, HDC dc, const char* text, int32_t inset) {
    HGDIOBJ oldFont = nullptr;
    if (HFONT f = appGetFont(b->font)) oldFont = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    RECT r = {b->x0 + inset, b->y0, b->x1 - inset, b->y1};
    DrawText(dc, text, -1, &r, DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
    if (oldFont) SelectObject(dc, oldFont);
}

void infoPaint(CtlButton* b, HDC dc, int32_t full) {
    if (!full) return;
    char text[kBehaveTextMax];
    infoText(text, kBehaveTextMax);
    SetTextColor(dc, RGB(0, 0, 0));
    bottomLine(b, dc, text, 0);
}

// The button's picture (layout op 14) at its top left corner, cut to the
// button; loaded for each full paint, which comes seldom.
void pictureOf(CtlButton* b, HDC dc) {
    if (!b->picture) return;
    HBITMAP bitmap = bmpLoadResource(dc, b->picture, 0, 0, 0, 0);
    if (!bitmap) return;
    BITMAP bm = {};
    GetObject(bitmap, sizeof bm, &bm);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BitBlt(dc, b->x0, b->y0, std::min<int32_t>(bm.bmWidth, b->x1 - b->x0),
           std::min<int32_t>(bm.bmHeight, b->y1 - b->y0), mem, 0, 0, SRCCOPY);
    // The bitmap must be out of the memory device context before it is deleted, since GDI does not
    // delete a selected bitmap.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bitmap);
}

void versionPaint(CtlButton* b, HDC dc, int32_t full) {
    if (!full) return;
    pictureOf(b, dc);
    char text[kBehaveTextMax];
    (void)resLoadString(kStrVersion, text, kBehaveTextMax - 4);  // empty when missing
    const size_t used = std::strlen(text);
    (void)strCopyBounded("3.1", text + used, kBehaveTextMax - int32_t(used));
    // The colour word is 0x00BBGGRR, so this is red 0xE0 with green and blue 0xF4.
    SetTextColor(dc, 0xF4F4E0);
    bottomLine(b, dc, text, 6);
    SetTextColor(dc, 0xE0E0E0);
}

// ---- installation ------------------------------------------------------------

int32_t installHex(CtlButton* b, uint16_t first) {
    auto* d = new (std::nothrow) HexData{};
    if (!d) return -1;
    d->hueState = first, d->satState = uint16_t(first + 1), d->valState = uint16_t(first + 2);
    d->cx = int16_t((b->x0 + b->x1) / 2);
    d->cy = int16_t((b->y0 + b->y1) / 2);
    // The largest radius that leaves 3 pixels free each way; the hexagon's half height is 0.866 of
    // its radius, and 1.1547 is the inverse of that. A button 106 by 92 at the origin has its
    // centre at (53, 46): min(49, 50) gives radius 49 and a picture of 104 by 90.
    const int32_t r =
        std::min(int32_t((d->cy - b->y0 - 3) * 1.1547344110854503), d->cx - b->x0 - 3);
    d->radius = int16_t(std::max(r, 2));
    d->pic.resize(2 * d->radius + 6, int32_t(d->radius * 1.732 + 6));
    b->data = d;
    b->paint = hexPaint;
    b->mouse = hsHexMouse;
    b->destroy = hexDestroy;
    return 0;
}

int32_t installBar(CtlButton* b, uint16_t first) {
    auto* d = new (std::nothrow) BarData{};
    if (!d) return -1;
    d->hueState = first, d->satState = uint16_t(first + 1), d->valState = uint16_t(first + 2);
    b->data = d;
    b->paint = barPaint;
    b->mouse = barMouse;
    b->destroy = barDestroy;
    return 0;
}

}  // namespace

// Gives the colour at full brightness; callers darken it themselves. One channel is 255, one is
// the low value a, and one moves between them as the hue crosses its sector. Hue 900 at saturation
// 1000 is sector 1 with f 0.5: a is 0 and bb 127, so the result is (127, 255, 0).
void hsvToRgb(int32_t h, int32_t s, uint8_t* red, uint8_t* green, uint8_t* blue) {
    h = std::clamp(h, 0, 3599);
    const int32_t sector = h / 600;
    const double f = (h % 600) / 600.0, s1 = s * 0.001;
    const bool even = sector % 2 == 0;
    auto byte = [](double v) { return uint8_t(std::clamp(int32_t(v), 0, 255)); };
    const uint8_t a = byte((1 - s1) * 255);
    const uint8_t bb = byte(even ? (1 - (1 - f) * s1) * 255 : (1 - f * s1) * 255);
    // In even sectors the moving channel rises, in odd ones it falls, so p and q trade places.
    // Sectors 5 and 0 then share the red case, 1 and 2 the green, 3 and 4 the blue.
    const uint8_t p = even ? a : bb, q = even ? bb : a;
    switch (((sector + 1) % 6) / 2) {
        case 0:
            *red = 255, *green = q, *blue = p;
            return;
        case 1:
            *red = p, *green = 255, *blue = q;
            return;
        default:
            *red = q, *green = p, *blue = 255;
            return;
    }
}

// Returns 1 and the picked hue and saturation, or 0 with both outputs untouched when the point is
// outside. Hue is the angle in tenths of a degree; saturation is the distance measured towards the
// sector's side. With radius 101, a point 30 right and 40 up gives hue 531 and saturation 530.
int32_t hsHexPick(int32_t radius, int32_t centreX, int32_t centreY, int32_t x, int32_t y,
                  uint16_t* hue, uint16_t* saturation) {
    double dx = x - centreX, dy = centreY - y;
    if (dx == 0 && dy == 0) {
        *saturation = 0;
        // At the centre only the saturation is written, so the caller must give hue a value
        // beforehand.
        return 1;
    }
    int32_t h = int32_t(std::atan2(dy, dx) * 572.9577951307855);
    if (h < 0) h += 3600;
    h = std::clamp(h, 0, 3599);
    const int32_t sector = h / 600;
    if (sector >= 3) dx = -dx, dy = -dy;
    // Kept at 1 or more because each case below divides by it.
    const double r1 = std::max(radius - 1, 1);
    double s;
    switch (sector % 3) {
        case 0:
            s = (dy * 0.5773672055427251 + dx) * 1000 / r1;
            break;
        case 1:
            s = dy / r1 * 1154.7344110854503;
            break;
        default:
            s = (dy * 0.5773672055427251 - dx) * 1000 / r1;
            break;
    }
    const auto si = int32_t(s);
    if (si < 0 || si > 1000) return 0;
    *hue = uint16_t(h);
    *saturation = uint16_t(si);
    return 1;
}

void behaveSetPreviewQueue(BehavePreviewAddFn add, BehavePreviewInvalidateFn invalidate) {
    gPreviewAdd = add;
    gPreviewInvalidate = invalidate;
}

// Fills in the button's handlers and data for one behaviour. Returns -1 for an unknown number or
// without memory, before the button is touched. Behaviours 13, 14 and 23 take argument as the
// first of three neighbouring states; 12 takes it as the state for menu commands.
int32_t behaveInstall(CtlButton* b, uint16_t behaviour, uint16_t argument) {
    switch (behaviour) {
        case 11: {
            auto* d = new (std::nothrow) PreviewData{};
            if (!d) return -1;
            d->pic.resize(widthOf(b), heightOf(b));
            // resize has filled the picture with grey, so it is blackened here for the time before
            // the first rows arrive.
            std::fill(d->pic.px.begin(), d->pic.px.end(), RGB(0, 0, 0));  // cleared
            b->data = d;
            b->paint = previewPaint;
            b->mouse = previewMouse;
            b->destroy = previewDestroy;
            return 0;
        }
        case 12: {
            auto* d = new (std::nothrow) FileNameData{argument, 0, 0};
            if (!d) return -1;
            b->data = d;
            b->paint = fileNamePaint;
            b->mouse = fileNameMouse;
            b->notify = fileNameNotify;
            b->destroy = fileNameDestroy;
            return 0;
        }
        case 13:
            return installHex(b, argument);
        case 14:
            return installBar(b, argument);
        case 15:
            // The two text behaviours, 15 and 24, set only a paint handler: they keep no data, so
            // there is nothing to destroy.
            b->paint = infoPaint;
            return 0;
        case 23: {
            auto* d = new (std::nothrow) SwatchData{argument, 0, 0, 0, false};
            if (!d) return -1;
            b->data = d;
            b->paint = swatchPaint;
            b->mouse = swatchMouse;
            b->destroy = swatchDestroy;
            return 0;
        }
        case 24:
            b->paint = versionPaint;
            return 0;
        default:
            return -1;
    }
}
