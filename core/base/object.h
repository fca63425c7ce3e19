// Objects: hand-made classes. A class is a static ObjClassRecord of
// operation slots, zero until the first create fills it with the defaults
// (objClassInit) and then the class's own slots. An instance is a zeroed
// tracked block whose leading word points at its class record; handles
// point at the body, one word in, so the class of any object is the word
// just before its body. Objects are freed through their destroy slot.
// Slot order is the record layout; a record whose flags have
// kObjClassHeapOwned is a heap block of one instance, freed with it.
#pragma once

#include <cstdint>

struct ChunkFile;
struct NodeNameRef;

inline constexpr uint16_t kObjClassHeapOwned = 0x8000;

struct ObjClassRecord {
    uint16_t flags;
    uint16_t size;
    uint16_t classId;
    int32_t (*destroy)(void* obj);
    // Pointer or value by code (kAspect... in node.h).
    void* (*aspect)(void* obj, int16_t code);
    void* (*firstChild)(void* obj);
    void* (*lastChild)(void* obj);
    int32_t (*addChild)(void* obj, void* child);
    void* (*getParent)(void* obj);
    void* (*setParent)(void* obj, void* parent);
    int32_t (*duplicate)(void* obj, void** out);
    int32_t (*nameOp)(void* obj, int16_t op, NodeNameRef* ref);
    int32_t (*serialize)(void* obj, ChunkFile* file);
};
static_assert(sizeof(ObjClassRecord) == 8 + 10 * sizeof(void*));

// The class record of an object (the word before its body).
inline ObjClassRecord* objClass(const void* obj) {
    return static_cast<ObjClassRecord* const*>(obj)[-1];
}

// Allocates a zeroed body of bodySize bytes behind the class-record word,
// fills an empty destroy slot with objFreeDefault, stores the body in *out;
// 0, or errNoMemory with *out null (also for a body size below 1, without
// a box).
[[nodiscard]] int32_t objNew(void** out, ObjClassRecord* cls, int32_t bodySize);
// The destroy slot's result; errNullPointer for null.
int32_t objDelete(void* obj);
// objDelete on the object a variable holds; the variable is cleared only on
// success. errNullPointer when the variable or the object is null.
int32_t objDeleteAndClearRaw(void** var);
template <class T>
int32_t objDeleteAndClear(T** var) {
    if (!var) return objDeleteAndClearRaw(nullptr);
    void* p = *var;
    int32_t rc = objDeleteAndClearRaw(&p);
    *var = static_cast<T*>(p);
    return rc;
}
// Frees the object (and a heap-owned class record); errNullPointer for null.
int32_t objFreeDefault(void* obj);

// Sets the record size when 0, fills the ten slots with the defaults,
// stores the class id and clears the flags.
void objClassInit(ObjClassRecord* cls, uint16_t classId);

// The base defaults, for classes that call them from their own slots.
int32_t nodeDestroyDefault(void* obj);
void* objAspectNone(void* obj, int16_t code);
void* objGetParentFromList(void* obj);
