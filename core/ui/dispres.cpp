// Fonts and colour pairs; see dispres.h. The table of length units
// (unitsPerMeter) lives with the file formats that share it. Rows are made in
// table order: that order fixes which palette entries the own-entry colour
// pairs take.
#include "core/base/err.h"
#include "core/ui/dispres.h"

#include <cstring>
#include <iterator>

#include "core/base/arrayutil.h"
#include "core/view/display.h"

namespace {

struct FontRow {
    uint8_t slot;
    const char* face;
    int16_t height;
};
// The slot number decides where a font is stored, so slot 4 may stand before slot 3.
constexpr FontRow kFonts[] = {
    {0, "", 0},
    {1, "Arial", 22},
    {2, "Arial", 14},
    {4, "Arial", 18},
    {3, "Arial bold", 14},
    {5, "Arial bold", 20},
    {6, "Arial bold", 8},
    {7, "Small Fonts", 12},
    {8, "Arial", 16},
    {9, "Arial bold", 16},
};

struct PairRow {
    uint8_t slot, red, green, blue, ownEntry;
};
// Each slot from 0 to 21 appears once, though not in rising order. Sorting the rows would change
// the order of the gdiBrushPairCreate calls.
constexpr PairRow kPairs[] = {
    {0, 153, 153, 153, 1},  {3, 51, 51, 102, 1},   {2, 255, 255, 255, 0},  {1, 102, 102, 102, 1},
    {5, 255, 204, 153, 1},  {4, 255, 255, 255, 0}, {7, 153, 51, 0, 1},     {6, 51, 255, 102, 0},
    {8, 0, 204, 204, 1},    {9, 102, 255, 153, 0}, {10, 255, 153, 51, 0},  {11, 102, 102, 102, 0},
    {12, 255, 255, 255, 0}, {13, 0, 102, 0, 0},    {14, 102, 102, 102, 0}, {15, 204, 51, 51, 0},
    {16, 233, 224, 46, 1},  {17, 255, 255, 0, 0},  {19, 49, 63, 247, 0},   {20, 105, 239, 39, 0},
    {21, 225, 37, 37, 0},   {18, 210, 25, 210, 0},
};
// Checks the number of rows only; a slot given twice would pass and leave another slot null.
static_assert(std::size(kPairs) == kAppColourPairs);

HFONT gFonts[kAppFontSlots] = {};
GdiBrushPair* gPairs[kAppColourPairs] = {};

}  // namespace

// Stops at the first font that fails. Later slots stay null, which appGetFont hands on to its
// caller. Run appDeleteFonts before a second call, since the slots are overwritten without freeing
// what they held.
int32_t appCreateFonts() {
    for (const FontRow& row : kFonts) {
        LOGFONT lf = {};
        // A positive height asks GDI for a cell height, internal leading included; a negative one
        // would mean character height.
        lf.lfHeight = row.height;
        lf.lfQuality = 2;  // proof quality
        (void)strCopyBounded(row.face, lf.lfFaceName, static_cast<int32_t>(sizeof lf.lfFaceName));
        gFonts[row.slot] = CreateFontIndirect(&lf);
        if (!gFonts[row.slot]) return errWindows;
    }
    return 0;
}

// Clearing each slot makes a second call harmless and lets the getter return null afterwards.
int32_t appDeleteFonts() {
    for (HFONT& f : gFonts) {
        if (f) DeleteObject(f);
        f = nullptr;
    }
    return 0;
}

int32_t appCreatePens() {
    for (const PairRow& row : kPairs) {
        gPairs[row.slot] = gdiBrushPairCreate(RGB(row.red, row.green, row.blue), row.ownEntry);
        if (!gPairs[row.slot]) return errWindows;
    }
    return 0;
}

// Also fits a partly filled table left by a failed appCreatePens, as empty slots are skipped.
int32_t appDeletePens() {
    for (GdiBrushPair*& p : gPairs) {
        if (p) gdiBrushPairFree(p);
        p = nullptr;
    }
    return 0;
}

HFONT appGetFont(int32_t slot) {
    return slot >= 0 && slot < kAppFontSlots ? gFonts[slot] : nullptr;
}

GdiBrushPair* appGetColourPair(int32_t slot) {
    return slot >= 0 && slot < kAppColourPairs ? gPairs[slot] : nullptr;
}

// Goes through appGetColourPair, so a slot out of range and a pair not made both end as null.
HPEN appGetColourPairPen(int32_t slot) {
    GdiBrushPair* p = appGetColourPair(slot);
    return p ? p->pen : nullptr;
}

