// What the scene's node kinds ask of the world reader and of OLE. The
// world reader gives its own bodies; until OLE exists it cannot be loaded,
// so sound emitters stay silent.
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
// The inline records the world reader keeps (VRMLINLN.h).
int32_t VRMLInlineLoadNow(void* record, void* group);
[[nodiscard]] int32_t VRMLInlineIsLoaded(void* record);
int32_t VRMLInlinePlace(void* record, void* group);
void VRMLInlineRelease(void** holder, int32_t cancel);
