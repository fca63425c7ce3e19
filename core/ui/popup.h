// The popup icon control of the panels and its list pop-up; see popup.cpp.
#pragma once

#include <cstdint>

#include "core/ui/ctlbox.h"

[[nodiscard]] CtlPopup* ctlPopupCreate(ControlBox* box, int32_t x0, int32_t y0, int32_t x1,
                                       int32_t y1);
// A picture item (or, without the pictures flag, a text item); a 17th item
// is ignored.
void ctlPopupAddItem(CtlPopup* control, const char* picture, uint16_t value);
// A text item by string id.
void ctlPopupAddValueItem(CtlPopup* control, uint16_t textId, uint16_t value);
void ctlPopupDestroy(CtlPopup* control);
// Paints item index at (x, y) in the item size, framed when highlighted.
void ctlPopupPaint(HDC dc, CtlPopup* control, int32_t index, int32_t x, int32_t y,
                   int32_t highlighted);
void ctlPopupPaintFull(HDC dc, CtlPopup* control);
// Repaints only when the state store shows something else than was drawn.
void ctlPopupUpdate(HDC dc, CtlPopup* control);
// A press (button 2 left, 1 right) at a box point; always 1.
int32_t ctlPopupMouse(CtlPopup* control, int32_t x, int32_t y, uint32_t buttons);
// The help topic: the state and the current item's value.
void ctlPopupTopic(const CtlPopup* control, int16_t* state, uint16_t* value);
// Tutorial playback: the list opens with the pointer on the item of value
// (demonstration pointer, svGet(670) x 100 ms), then closes; nothing when
// no item has that value.
void ctlPopupShowValue(ControlBox* box, CtlPopup* control, uint16_t value);
