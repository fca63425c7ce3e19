// Driving the headless display from tests: inject mouse and keys as a user
// would, read the pixels of a window, and run code when a modal loop would
// otherwise wait for the user.
#pragma once

#include <vector>

#include "platform/win32/types.h"

// Mouse at a screen point; button 0 moves only, 1 left, 2 right, 3 middle.
void headlessMouseMove(int32_t x, int32_t y);
void headlessMouseButton(int32_t button, int32_t down, int32_t x, int32_t y);
// A full click (down and up) at the centre of a window, or at a point of
// its client area.
void headlessClick(HWND hwnd);
void headlessClickAt(HWND hwnd, int32_t clientX, int32_t clientY, int32_t button);
void headlessDoubleClickAt(HWND hwnd, int32_t clientX, int32_t clientY);
// A key by Windows virtual-key code, pressed and/or released.
void headlessKey(uint32_t vk, int32_t down);
void headlessKeyPress(uint32_t vk);
// Types text as key presses (letters, digits, blanks and common punctuation).
void headlessType(const char* text);
// The shown top-level windows as the display stacks them, top first.
std::vector<HWND> headlessDisplayStack();
// The colour (0x00BBGGRR) of a pixel of a window's client area, as shown.
uint32_t headlessPixel(HWND hwnd, int32_t clientX, int32_t clientY);
// Called whenever a message loop finds nothing to do and would wait; a test
// uses it to act inside a modal dialog. Null removes it.
using HeadlessIdleHook = void (*)(void* context);
void headlessSetIdleHook(HeadlessIdleHook hook, void* context);
// Delivers everything pending (posted messages, paints, due timers) through
// the normal dispatch, as a message loop would.
void headlessPump();
// Moves the clock used by timers and message times forward, so tests of
// timers need not sleep. Real time still passes as well.
void headlessAdvanceClock(uint32_t ms);

// Message boxes: every box shown is counted, and the most recent ones are
// recorded (text, caption, style and the answer), so that long runs stay
// flat. A queued answer is taken by the next box without showing it.
// Without a queued answer and without an idle hook, a headless box answers
// with its default button at once, so no test can hang on one.
#include <string>
struct HeadlessMessageBox {
    std::string text;
    std::string caption;
    uint32_t type;
    int32_t result;
};
// How many of the most recent boxes are kept.
constexpr size_t kHeadlessKeptMessageBoxes = 256;
void headlessQueueMessageBoxAnswer(int32_t answer);
// Boxes shown since the last clear.
size_t headlessMessageBoxCount();
// The box shown as number index (from 0) since the last clear; null when
// there was none or it is no longer kept.
const HeadlessMessageBox* headlessMessageBoxAt(size_t index);
void headlessClearMessageBoxes();
bool headlessActive();
// How many times MessageBeep was called since the program started.
size_t headlessBeepCount();

// File dialogs: a queued answer is taken by the next GetOpenFileName or
// GetSaveFileName without showing it (an empty path cancels). Without one
// and without an idle hook, a headless file dialog is cancelled at once.
void headlessQueueFileDialogAnswer(const char* path, int32_t filterIndex);
// The font dialog likewise: face, point size, bold, italic (empty face cancels).
void headlessQueueFontDialogAnswer(const char* face, int32_t points, bool bold, bool italic);
