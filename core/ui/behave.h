// Button behaviours (layout operation 15 on a button): the hue-saturation
// hexagon (13), the brightness bar (14) and the colour swatch (23) of the
// colour panels, the file-name button (12), the material preview (11) and
// the information (15) and version (24) texts. The library strips (16, 17,
// 19, 20) are libstrip.h; the help bar (22) is the status bar's.
#pragma once

#include <cstdint>

struct CtlButton;
struct MaterialNode;

// Installs the behaviour's routines and data in the button (whose box
// exists); argument is the operation's second word. 0, or -1 for a
// behaviour this file does not know or when its data cannot be made.
int32_t behaveInstall(CtlButton* button, uint16_t behaviour, uint16_t argument);

// The full-brightness colour of hue h (tenths of a degree, 0-3599) and
// saturation s (0-1000) as 8-bit red, green and blue.
void hsvToRgb(int32_t h, int32_t s, uint8_t* red, uint8_t* green, uint8_t* blue);
// The hue and saturation at (x, y) of a hexagon of this radius around
// (centreX, centreY); 1 when the point is inside (0 <= s <= 1000). At the
// centre the saturation becomes 0 and *hue stays.
int32_t hsHexPick(int32_t radius, int32_t centreX, int32_t centreY, int32_t x, int32_t y,
                  uint16_t* hue, uint16_t* saturation);

// The material preview's way to the preview queue of the render front end,
// which links above the panels: set at start-up.
using BehavePreviewRowFn = int32_t (*)(uintptr_t target, uint8_t* row, int32_t rowIndex,
                                       int32_t count);
using BehavePreviewStartFn = void (*)(uintptr_t target, MaterialNode** material);
using BehavePreviewAddFn = void (*)(BehavePreviewRowFn rowWriter, uintptr_t target, int32_t width,
                                    int32_t height, MaterialNode* material,
                                    BehavePreviewStartFn start);
using BehavePreviewInvalidateFn = void (*)(BehavePreviewRowFn rowWriter, uintptr_t target);
void behaveSetPreviewQueue(BehavePreviewAddFn add, BehavePreviewInvalidateFn invalidate);

// The longest text a file-name button or an information text shows.
inline constexpr int32_t kBehaveTextMax = 260;
