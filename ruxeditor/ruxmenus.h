// The editor's context menus (the three parts of its menu 101) and the
// display filter's dialog.
#pragma once

#include "platform/win32/win32.h"
#include "ruxeditor/ruxdoc.h"

// The pop-ups are new on every call; the caller destroys them.
HMENU ruxObjTreeMenu();
HMENU ruxTrackViewMenu();
HMENU ruxRulerMenu();

// The dialog "RUX Filter": filled from the profile; on OK the values go to
// the profile and the document, and the document is rebuilt. True on OK.
bool ruxFilterDialog(HWND owner, CRuxEditDoc* doc);
// The dialog's control ids.
enum RuxFilterControl : int {
    kFilterAllObjects = 1001,
    kFilterAnimatedOnly = 1002,
    kFilterAllTracks = 1003,
    kFilterKeyedTracks = 1004,
    kFilterNoTracks = 1005,
    kFilterLights = 1006,
    kFilterCameras = 1007,
    kFilterPlugins = 1008,
    kFilterAxes = 1009,
};

// Client coordinates of a mouse message.
inline int mouseX(LPARAM lParam) {
    return int(short(LOWORD(lParam)));
}
inline int mouseY(LPARAM lParam) {
    return int(short(HIWORD(lParam)));
}
