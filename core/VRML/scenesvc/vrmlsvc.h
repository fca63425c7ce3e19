// What the scene's node kinds ask of the world reader and of OLE. Until
// those exist inline records are never loaded, hyperlink anchors are found
// among an object's children, and OLE cannot be loaded, so sound emitters
// stay silent.
#pragma once
#include <cstdint>

struct OleClassId {
    uint32_t d1;
    uint16_t d2, d3;
    uint8_t d4[8];
};

// A COM object: a pointer to its interface's slot table.
struct OleObject {
    void** vtbl;
};

[[nodiscard]] int32_t oleLoad();
[[nodiscard]] int32_t oleCoCreateInstance(const OleClassId* clsid, void* outer, uint32_t context,
                                          const OleClassId* iid, void** out);
void oleUnload();

// The first URL anchor child that marks an inline (flag bit 0 set) or a
// hyperlink (bit 0 clear), or null.
[[nodiscard]] void* VRMLObjectFirstInline(void* obj);
[[nodiscard]] void* VRMLObjectFirstAnchor(void* obj);
void VRMLInlineLoadNow(void* record, void* group);
[[nodiscard]] int32_t VRMLInlineIsLoaded(void* record);
void VRMLInlinePlace(void* record, void* group);
void VRMLInlineRelease(void** holder, int32_t cancel);
