// The context's chain of user procedures: lookup by name and release.
#include "core/render/procs/user_procs.h"

#include <cstring>

#include "core/render/base/context_internal.h"
#include "core/render/procs/procs.h"

namespace vlr {

void freeUserProcList(RenderContext* ctx) {
    UserProcRecord* rec = ctx->userProcs;
    ctx->userProcs = nullptr;  // detached first: nothing can reach a freed record
    while (rec != nullptr) {
        UserProcRecord* next = rec->next;
        procFree(rec);
        rec = next;
    }
}

RenderStatus findUserProc(RenderContext* ctx, const char* name, UserProcRecord** out) {
    *out = nullptr;
    // A record's name holds at most 63 bytes: a longer name matches none, and
    // the comparison never reads past the record's name field.
    if (name == nullptr || std::strlen(name) >= kUserProcNameBytes) return rsNullDescriptor;
    for (UserProcRecord* rec = ctx->userProcs; rec != nullptr; rec = rec->next) {
        if (std::strncmp(rec->name, name, kUserProcNameBytes) == 0) {
            *out = rec;
            return 0;
        }
    }
    return rsNullDescriptor;
}

}  // namespace vlr
