// "Preview Scene to File": the animation recorded as the view shows it,
// frame by frame from the view's display driver into an AVI file, without
// rendering. Its settings are states 662-667 and 671-672.
#pragma once

#include <cstdint>

struct View;

// The settings' start-up values: the preview file "Preview.avi" in the
// program folder (663, 672), all frames, range 0-0, step 1, grid shown.
void aviPreviewDefaults();
// The settings' state handler (662 asks for the file name; the range ends
// raise and lower each other; the step is at least 1).
void aviPreviewStateSet(uint16_t index, uint16_t value, uint16_t old);
// Records the preview of the view: 0 when done or cancelled, else an error
// code (-170 for a file type other than AVI or bitmap, asked twice).
int32_t aviPreviewCommand(View* view);
// Installs aviPreviewStateSet for its states.
void aviPreviewRegisterStateHandlers();
