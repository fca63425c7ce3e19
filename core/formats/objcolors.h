// Material-name colours: Wavefront files carry no colours, so a material's
// colour is guessed from its name through fixed tables of colour and
// material words; an entry may carry a set of modifiers ("dark", "light")
// that refine it when they too occur in the name.
#pragma once
#include <cstdint>

struct ColorTable;

struct ColorEntry {
    const char* name;
    uint8_t red, green, blue, alpha;
    const ColorTable* modifiers;  // null when the entry has none
};

struct ColorTable {
    const ColorEntry* entries;
    int32_t count;
};

extern const ColorTable kColorTableA;  // material words
extern const ColorTable kColorTableB;  // colour names
extern const ColorTable kColorTableC;  // abbreviations

// 0 when the name was recognised (colour stored), 1 when not (white).
int32_t fmtColorFromName(const char* name, uint8_t* rgbaOut);
// The entry whose name equals the word (case-insensitive), or null; its
// colour is stored when found.
const ColorEntry* fmtColorExact(const ColorTable* table, uint8_t* rgbaOut, const char* word);
// The first entry whose name occurs inside the word (case-insensitive),
// with the modifiers' other spellings when allowAliases; or null.
const ColorEntry* fmtColorSearch(const ColorTable* table, uint8_t* rgbaOut, const char* word,
                                 int32_t allowAliases);
