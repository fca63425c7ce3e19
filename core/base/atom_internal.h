// The plain look-up of the atom table, kept beside the indexed one so that
// tests and the benchmark can compare the two.
#pragma once

#include "core/base/atom.h"

// The handle a walk of the blocks (newest first, entries 0-63) finds for
// the text with that hash, or 0 when there is none; no reference is taken.
[[nodiscard]] AtomHandle atomFindPlain(const char* text, uint16_t hash);
// The same through the index.
[[nodiscard]] AtomHandle atomFindIndexed(const char* text);
