// The panel manager: the fixed table of the program's panels, each open
// exactly while its bits are set in its state variable, and the dock that
// places the open ones (help bar, strips, docked rows, floating, attached
// under another panel, or on a view's window bar). dock.h holds what the
// main windows and the state store call.
#pragma once

#include <cstdint>

#include "core/base/shell.h"
#include "core/ui/ctlbox.h"
#include "core/ui/dock.h"

struct PanelEntry {
    ControlBox* box;
    PanelScript script;
    ControlBox* anchor;
    int16_t x, y;
    int16_t state;
    uint16_t mask;
    const char* name;
};

// Dock codes kept in a row's x (any x >= 0 is a floating position).
inline constexpr int16_t kDockHelpBar = -64, kDockStrip = -65, kDockPanel = -66, kDockToolbar = -67,
                         kDockAttached = -68, kDockCentred = -69;
inline constexpr int32_t kPanelRows = 145;

// The table (built in) and its row count.
[[nodiscard]] PanelEntry* panelTable();
[[nodiscard]] int32_t panelRowCount();
// The start values of the rows (the table as the program ships it).
void panelTableReset();

int32_t panelOpen(PanelEntry* entry, int32_t defer);
void panelClose(PanelEntry* entry, int32_t defer);
int32_t panelOpenAt(int16_t state, uint16_t mask, ControlBox* anchorBox);
void panelOnBoxClosed(ControlBox* box, int32_t x, int32_t y);
[[nodiscard]] ControlBox* panelCreateForView(HWND parentWindow, uint16_t viewId);
[[nodiscard]] PanelEntry* panelFindByName(const char* name);

void dockPlace(ControlBox* box, int32_t x, int32_t y, int32_t defer);
void dockAttach(ControlBox* box, ControlBox* anchorBox, int32_t defer);
int32_t dockRemoveBox(ControlBox* box, int32_t defer);
[[nodiscard]] ControlBox* dockParentBox(const ControlBox* box);
void dockBandRect(int32_t* edges);
[[nodiscard]] void* dockFindViewFrame(uint16_t id);
void dockTidyPanels();
// Tiles the extra view windows (four tilings, the next one when pressed
// again within 3 seconds) and docks the floating panels.
void dockTileViews();
// Tutorial playback shows the control bound to (state, value): popup lists
// open on the item, the pointer goes to icon items; 0.
int32_t panelFindControlAt(uint16_t state, uint16_t value);
// A press on a box's background that no control took (button 2 left, 1 right).
void dockPanelMouse(ControlBox* box, uint32_t button);
// The dock code of the box's entry (0 floating), or 1 when not placed.
[[nodiscard]] int32_t dockCodeOf(const ControlBox* box);
// The rectangle of the box's entry; 0 when not placed.
int32_t dockEntryRect(const ControlBox* box, RECT* rect);
// Drops a dragged box at (x, y) in the application window.
void dockDropPanel(ControlBox* box, int32_t x, int32_t y);
// The help-bar height for a window width.
[[nodiscard]] int32_t dockHelpBarHeight(int32_t width);
