// The pictures of the panels' commands: for an icon item or a popup item
// bound to (state, value), the bitmap resource that shows its command, and
// the bitmap group that gives its size.
#pragma once

#include <cstdint>

// Bitmap groups: panel icons 30 x 22, small icons 22 x 16, large icons
// 40 x 30.
enum : uint8_t { kPicPanel = 0, kPicSmall = 1, kPicLarge = 2 };

struct PanelPicture {
    uint16_t state;
    uint16_t value;
    const char* name;  // bitmap resource name, used unchanged
    uint8_t group;
};

extern const PanelPicture kPanelPictures[];
extern const int32_t kPanelPictureCount;

// The picture of the command (state, value), or null when it has none.
[[nodiscard]] const PanelPicture* panelPictureOf(uint16_t state, uint16_t value);
// Width and height of a group's pictures.
void panelPictureSize(uint8_t group, int32_t* width, int32_t* height);
