// The panel catalogue (panelcat.cpp): what each panel holds, as data, and
// the layout that turns it into a panel's layout script (panellayout.cpp).
#pragma once

#include <cstdint>

#include "core/ui/ctlbox.h"

struct CatControl {
    char kind;  // I icon, U popup, N numeric field, S slider, C list combo, B button
    uint16_t state;
    uint16_t value;     // icon and button value; 0xFFFF for the whole state
    uint8_t behaviour;  // button behaviour (layout op 15)
    uint8_t helpKind;   // 0 value, 2 choice among bits, 6 on-off toggle
    const char* label;  // panels
    const char* tiny;   // strips and view toolbars
};

struct CatRow {
    const CatControl* controls;
    int16_t count;
};

struct CatPopupItem {
    uint16_t state;
    uint16_t value;
    const char* label;
    const char* tiny;
};

inline constexpr int32_t kPanelCatalogueRows = 145;
extern const CatRow kPanelCatalogue[kPanelCatalogueRows];
extern const CatPopupItem kPopupItems[];
extern const int32_t kPopupItemCount;

// The layout script of a catalogue row (built once, kept for the run); the
// strip form lays its controls out in one row, a panel shows the title.
[[nodiscard]] PanelScript panelLayoutScript(int32_t row, int32_t strip, const char* title);
