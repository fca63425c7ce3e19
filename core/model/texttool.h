// Text from TrueType outlines: each typed character becomes a flat,
// two-sided polyhedron shaped like its glyph, placed at the text cursor on
// the ground plane (horizontal text) or standing on it (vertical text);
// the characters of one text are glued into a group. Outlines are read in
// the font's design units and scaled so that one em is the point size
// divided by 16 world units.
#pragma once
#include <cstdint>

#include "platform/win32/win32.h"

struct Contour;
struct ModelingTool;
struct Polyhedron;

// The glyph of the character in the font selected into dc, as a flat
// polyhedron in its own coordinates (origin on the baseline at the pen
// position) scaled by scale, or null for a glyph without outline; the
// advances are the glyph's cell increments times the scale. 0; -1 when the
// outline cannot be read; -2 without memory; or the building's failure.
[[nodiscard]] int32_t drawtoolGlyphOutline(Polyhedron** out, HDC dc, uint8_t ch, float scale,
                                           float* advanceX, float* advanceY);
// The contours of a native outline buffer, coordinates times the scale;
// 0 or -2 (the list freed).
int32_t glyphOutlineToContours(const uint8_t* buffer, uint32_t size, float scale, Contour** out);

// Makes the text tool (113) current; 1.
int32_t texttoolSelect(int32_t flag);
int32_t texttoolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t texttoolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y, intptr_t argument);
