// OLE as the sound emitters use it: OLE32 is brought into the process by
// name only when the first sound needs it, and its three entry points are
// looked up by name on first use, so the program starts without OLE.
// Without the module (or an entry point) every call answers E_FAIL.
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

inline constexpr int32_t kOleFail = static_cast<int32_t>(0x80004005u);  // E_FAIL

// 0 once OLE is initialised (loading OLE32 and calling CoInitialize when it
// is not yet); -1 when the module is missing or CoInitialize failed.
[[nodiscard]] int32_t oleLoad();
// Uninitialises and frees OLE32; 0 when it uninitialised OLE, else -1.
int32_t oleUnload();
int32_t oleCoInitialize(void* reserved);
void oleCoUninitialize();
[[nodiscard]] int32_t oleCoCreateInstance(const OleClassId* clsid, void* outer, uint32_t context,
                                          const OleClassId* iid, void** out);
