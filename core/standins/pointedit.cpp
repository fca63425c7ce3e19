// Point editing, the parts still to come: animated point edits, the sweep
// stages and their floor keys, the numeric entry.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/pointedit.h"

#include "core/base/err.h"
#include "core/anim/anim.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/treewalk.h"
#include "core/standins/standin.h"
#include "core/model/pedit/pedit.h"

// No keys or subdivision stages are kept yet: nothing to re-apply.
VLX_WEAK int32_t peditStepTrackType() {
    return 0;
}
VLX_WEAK int32_t peditReapplyStage(PeditRecord*) {
    return 1;
}
VLX_WEAK int32_t peditSliceAllowed() {
    return 0;
}
VLX_WEAK int32_t peditSelectionSeparable(void*) {
    return 0;
}
