// String atoms: texts that many records share, or that must fit a 16-bit
// state variable, interned once with a reference count and handled as a
// 16-bit AtomHandle. Handle 0 is the empty string, never counted or freed.
// Every holder of a handle owns one reference and releases exactly the
// references it took.
//
// The table is a chain of blocks of 64 entries, newest first; block bases
// are 0, 64, 128, ... and a handle is its block's base plus the entry index.
// A new text takes the lowest free entry of the newest block that has one;
// blocks live until atomTableFree. Interning finds the entry that a walk
// from the newest block to the oldest, entries 0 to 63, would find first;
// an index beside the blocks makes that look-up constant time.
#pragma once

#include <cstdint>

using AtomHandle = uint16_t;

// 0, or errNoMemory when the first block cannot be made.
[[nodiscard]] int32_t atomTableInit();
void atomTableFree();
// Writes the 16-bit hash of the text and returns its length.
uint16_t atomHash(const char* text, uint16_t* hash);
// The handle of the text with one new reference; 0 for an empty text, and
// 0 (the empty string) when memory runs out.
[[nodiscard]] AtomHandle atomIntern(const char* text);
// Stores a new entry without looking for an equal one; 0 without memory.
[[nodiscard]] AtomHandle atomAdd(const char* text, uint16_t length, uint16_t hash);
[[nodiscard]] AtomHandle atomAddNew(const char* text);
// One more reference; returns the handle, or 0 for 0 or a handle in no block.
AtomHandle atomAddRef(AtomHandle h);
// One reference less; at 0 the text is freed and the entry reused later.
void atomRelease(AtomHandle h);
// The text ("" for 0); null for a handle in no block or a free entry.
[[nodiscard]] const char* atomGetString(AtomHandle h);
// The reference count of a live entry, 0 otherwise (diagnosis and tests).
[[nodiscard]] uint16_t atomRefCount(AtomHandle h);
