// What the hardware drivers' command handlers share: screen areas as
// rectangles, the detail flags of a full draw, and the redraw times a
// handler leaves in its view for the redraw-speed logic.
#pragma once

#include <cstdint>

#include "core/view/view.h"
#include "platform/win32/win32.h"

namespace hwcmd {

bool empty(const ScreenArea& a);
// The area as an inclusive rectangle; an empty area is the empty rectangle.
IRect rectOf(const ScreenArea& a);
// Grows area by kept; an empty area becomes kept.
void growArea(ScreenArea* area, const ScreenArea& kept);
// Draw flags from the detail option: 32 for level 4, 16 for 16, else 1.
uint16_t defaultFlags();
// The time since start, in the view's slot for its display mode, the
// slower modes' times cleared as a full redraw does.
void timed(View* view, DWORD start);
// The time since start in the view's slot for its display mode only.
void timedByMode(View* view, DWORD start);
// draw(view, drawArg, rect, flags) timed, its rectangle made the area.
void drawTimed(View* view, ViewRedrawRequest* req, ScreenArea* out);
void restOfScene(View* view, ViewRedrawRequest* req, IRect* area, uint16_t flags);
bool forThisView(View* view, ViewRedrawRequest* req);
// The layers of a selection redraw over the restored background: the
// request's background, the rest of the scene and the timed selection, the
// background's rectangle joined to the foreground area; the time of the
// selection is added to the view's last redraw time.
void selectionLayers(View* view, ViewRedrawRequest* req);
// The request's draw (when it has one) in display mode 2, its rectangle
// into r; the view's display mode as it was after.
void drawBoxes(View* view, ViewRedrawRequest* req, IRect* r);
// The active object over the rest of the scene (for a request with flag 2,
// over its background alone, the other object left out), its rectangle
// made the foreground area.
void activeLayers(View* view, ViewRedrawRequest* req);
// The edited object drawn again over the frame as it stands: the request's
// draw timed (the rest of the scene when it has none), the time before
// added to the view's last redraw time, the foreground area from before
// joined to the new one.
void editedLayers(View* view, ViewRedrawRequest* req);
// The request's draw (when it has one) over the frame, its rectangle not
// kept.
void drawOver(View* view, ViewRedrawRequest* req);

}  // namespace hwcmd
