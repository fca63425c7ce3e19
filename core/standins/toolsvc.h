// What the world builder asks of the object tools and the drawing tools.
// Until those exist: a face-material table is kept with plain copies of
// equal-by-value materials, and glyph outlines become flat two-sided
// polyhedra straight from the platform's outline records.
#pragma once
#include <cstdint>

#include "platform/win32/win32.h"

struct MaterialNode;
struct Polyhedron;

// Deletes every material child of the polyhedron and frees its table.
void polyhClearMaterials(Polyhedron* p);
// The table slot of a material equal to the given one (its use count
// raised by uses); else a copy is attached as the new last slot. -1
// without memory.
[[nodiscard]] int16_t polyhMaterialIndex(Polyhedron* p, MaterialNode* m, int32_t uses);
// The glyph of a character of the font selected into dc as a flat
// polyhedron at scale (null for a glyph without outline), and its advances
// times the scale. 0; -1 when the outline cannot be read; -2.
[[nodiscard]] int32_t drawtoolGlyphOutline(Polyhedron** out, HDC dc, uint8_t ch, float scale,
                                           float* advanceX, float* advanceY);
