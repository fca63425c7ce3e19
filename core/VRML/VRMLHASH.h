// The 256-bucket string hash of the VRML reader: the global keyword index,
// the DEF-name table of each parse and the field declarations of an
// unknown node. Buckets are chosen by the exclusive or of a text's bytes.
#pragma once

#include <cstdint>

struct VRMLHashRecord {
    intptr_t value;  // a token code, or a node record for the DEF table
    const char* text;
    uint8_t owned;  // 1: the table frees the text and the record
    VRMLHashRecord* next;
};

struct VRMLHashTable {
    VRMLHashRecord* heads[256];
    uint8_t nodeValues;  // 1: values are node records, released with the table
};

// The keyword records, in table order, then an end record of code 13.
inline constexpr int32_t kVRMLKeywordCount = 257;
extern VRMLHashRecord VRMLKeywordTable[kVRMLKeywordCount + 1];

// Exclusive or of all bytes; 0 for the empty text.
[[nodiscard]] inline uint8_t VRMLHashString(const char* text) {
    uint8_t h = 0;
    while (*text) h ^= static_cast<uint8_t>(*text++);
    return h;
}

// 0, or -2 (no memory; *out null).
[[nodiscard]] int32_t VRMLHashCreate(VRMLHashTable** out);
// Head insertion: a later record with the same text hides the earlier one.
int32_t VRMLHashInsert(VRMLHashTable* table, VRMLHashRecord* record);
// On a hit writes the record's value into *value; a miss leaves it.
void VRMLHashLookup(const VRMLHashTable* table, const char* text, int32_t* value);
// 0 and the value on a hit, -1 on a miss (nothing written).
[[nodiscard]] int32_t VRMLHashFind(const VRMLHashTable* table, const char* text, intptr_t* value);
// Inserts an owned record for a copy of text. 0 or -2.
[[nodiscard]] int32_t VRMLHashAddOwned(VRMLHashTable* table, const char* text, intptr_t value);
// Frees the table, its owned records and (node tables) releases the values.
void VRMLHashFree(VRMLHashTable** table);
// Makes the global keyword index from VRMLKeywordTable. 0 or -2.
[[nodiscard]] int32_t VRMLKeywordHashInit(VRMLHashTable** table);
