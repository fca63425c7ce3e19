// User procedures: shading procedures the application registers by name in
// the render context, which the "userDef" procedure hands a surface to.
// The context holds them as a chain; each record comes from procedure
// memory (procAlloc) and belongs to the chain until freeUserProcList.
#pragma once

#include <cstdint>

#include "core/render/status.h"

namespace vlr {

struct RenderContext;
struct UserShadeRecord;

inline constexpr int kUserProcNameBytes = 64;

struct UserProcRecord {
    char name[kUserProcNameBytes];  // matched byte for byte
    RenderStatus (*init)(const char* description, void** handle);
    RenderStatus (*shade)(void* handle, UserShadeRecord* sample);
    RenderStatus (*release)(void* handle);
    uint32_t flags;  // fields the procedure reads or changes
    UserProcRecord* next;
};

// Detaches the context's chain and frees every record.
void freeUserProcList(RenderContext* ctx);
// 0 and the first record named exactly `name`; NULL_DESCRIPTOR and null
// when there is none.
[[nodiscard]] RenderStatus findUserProc(RenderContext* ctx, const char* name, UserProcRecord** out);

}  // namespace vlr
