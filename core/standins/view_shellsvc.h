// What the views ask of the shell's view frames and dock (core/ui), of the
// tutorial recorder, the animation's eye links and the render front end's
// preview player. The bodies in shellsvc.cpp are weak stand-ins, where
// those are not built yet, with the least behaviour the views rely on: no
// eye can be linked to an object and no preview opens.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

struct View;

// A new view frame inside the application window at the rectangle, with
// the client size; its view id (2-4) in *id. The window, or null.
[[nodiscard]] HWND viewFrameCreate(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                   int32_t width, int32_t height, uint16_t* id);
// Height of the window bar of a view's frame, 0 without one.
[[nodiscard]] int32_t viewWinBarHeight(HWND window);
// Repaints the popup icons of the docked strips.
void dockRepaintPopupIcons();
// The tutorial recorder's view events (core/ui/tutorial.h); -1 unless
// recording.
int32_t tutorialRecordViewClosed(uint16_t id);
int32_t tutorialRecordViewResized(uint16_t id, uint32_t size);
int32_t tutorialRecordViewInput(int16_t id, int16_t x, int16_t y, int16_t buttons);
int32_t tutorialRecordKey(uint16_t key);
// Makes the view look through the object; -1 for none or on failure.
int32_t eyeLinkAttach(View* view, void* object);
// Removes the eye link of the object the view looks through.
void eyeLinkDetach(View* view);
// Lets the user pick an AVI file and opens it in the preview player.
void aviViewChooseFile();
