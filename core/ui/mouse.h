// Mouse capture for the program's own drag loops: the capture with an
// optional hidden cursor, the drag timer (id 666 every 55 ms on the
// application window) and the wait for the next mouse event.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

inline constexpr UINT_PTR kDragTimerId = 666;
inline constexpr UINT kDragTimerMs = 55;

// Key bits of a mouse event: 2 left, 1 right, 4 Shift, 8 Ctrl.
inline constexpr uint32_t kMouseLeft = 2, kMouseRight = 1, kMouseShift = 4, kMouseCtrl = 8;

// Captures the mouse for window; gives the cursor that was showing.
HCURSOR mouseCaptureBegin(HWND window, int32_t hide, int32_t timer);
void mouseCaptureEnd(HCURSOR cursor);
void mouseDragTimerStart();
void mouseDragTimerStop();
[[nodiscard]] int32_t mouseDragTimerRunning();
// Waits for the next mouse event (or a drag-timer tick, or timeout ms when
// timeout >= 1) and gives its screen position; keys gets its key bits.
POINT mouseWaitEvent(uint32_t* keys, int32_t timeout);
