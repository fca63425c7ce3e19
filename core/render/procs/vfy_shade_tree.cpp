// The check of a procedure against what its caller can supply.
#include "core/render/procs/procs.h"

namespace vlr {

// RETURN_TYPE_MISMATCH when the result type differs, INFO_MISSING when the
// procedure needs a variable outside `allowed`, else 0; the result type is
// checked first.
RenderStatus vfyShadeTree(const ProcInstance* p, uint32_t allowed, uint16_t resultType) {
    if (p->resultType != resultType) return rsReturnTypeMismatch;
    if (p->requirementMask & ~allowed) return rsInfoMissing;
    return 0;
}

}  // namespace vlr
