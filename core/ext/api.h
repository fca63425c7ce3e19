// What the exports of the extension interface share inside the core: the
// conversion between handles and core objects, the type-code converters
// and the walk helpers. The exports themselves are declared in vlxapi.h.
#pragma once

#include <cstdint>

#include "vlxapi.h"

// A handle is the object's own address.
template <class H>
inline void* apiObj(H* handle) {
    return reinterpret_cast<void*>(handle);
}
template <class H>
inline H* apiHandle(void* obj) {
    return reinterpret_cast<H*>(obj);
}

// API object type of a node class (0: not an interface object).
[[nodiscard]] int32_t apiClassToApiType(uint16_t classId);
// API attribute type to internal frame type and back; 0 outside the ranges.
[[nodiscard]] int32_t apiAttrTypeToInternal(int32_t apiType);
[[nodiscard]] int32_t apiAttrTypeFromInternal(int32_t frameType);
// The API object type of any object (vlxSobjGetType without the handle).
[[nodiscard]] int32_t apiTypeOf(void* obj);
[[nodiscard]] bool apiIsInMballObject(void* obj);
[[nodiscard]] void* apiNextInMballChain(void* obj);
[[nodiscard]] void* apiPrevInMballChain(void* obj);
