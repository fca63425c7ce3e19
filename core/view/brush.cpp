// Pen-and-brush pairs of one colour. On a palette display a pair may take
// a free entry of the program palette for its colour (the entry is set
// with PC_NOCOLLAPSE so the system keeps it apart), else it uses the
// nearest entry; on other displays the colour is used as it is.
#include "core/base/mem.h"
#include "core/standins/views.h"
#include "core/view/display.h"

namespace {
// The palette entries reserved at the top: the upper half of the
// display's static colours, the same count as the cube's base below.
int32_t reservedAtTop() {
    return displaySettings.cubeBase;
}

uint16_t takePaletteIndex(COLORREF colour, int32_t ownEntry) {
    HPALETTE pal = displaySettings.palette;
    if (ownEntry && displaySettings.nextFree <= 255 - reservedAtTop()) {
        const uint16_t index = displaySettings.nextFree;
        PALETTEENTRY e = {GetRValue(colour), GetGValue(colour), GetBValue(colour), PC_NOCOLLAPSE};
        (void)SetPaletteEntries(pal, index, 1, &e);
        ++displaySettings.nextFree;
        return index;
    }
    return static_cast<uint16_t>(GetNearestPaletteIndex(pal, colour));
}
}  // namespace

GdiBrushPair* gdiBrushPairCreate(COLORREF colour, int32_t ownEntry) {
    auto* p = static_cast<GdiBrushPair*>(memCalloc(sizeof(GdiBrushPair)));
    if (!p) return nullptr;
    p->red = GetRValue(colour);
    p->green = GetGValue(colour);
    p->blue = GetBValue(colour);
    COLORREF use = PALETTERGB(p->red, p->green, p->blue);
    if (displaySettings.paletteSize > 0 && displaySettings.palette) {
        p->paletteIndex = takePaletteIndex(colour, ownEntry);
        use = PALETTEINDEX(p->paletteIndex);
    }
    p->pen = CreatePen(PS_SOLID, 1, use);
    p->brush = CreateSolidBrush(use);
    if (!p->pen || !p->brush) {
        gdiBrushPairFree(p);
        return nullptr;
    }
    return p;
}

void gdiBrushPairFree(GdiBrushPair* pair) {
    if (!pair) return;
    if (pair->pen) DeleteObject(pair->pen);
    if (pair->brush) DeleteObject(pair->brush);
    memFree(pair);
}
