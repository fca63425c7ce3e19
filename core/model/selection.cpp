// The current object (least form): see selection.h. Selection markers and
// the object panels join here with the object tools.
#include "core/model/selection.h"

#include "core/base/err.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/treewalk.h"

namespace {
void* gCurrobj = nullptr;
}  // namespace

int32_t selSetCurrobj(void* node, uint32_t walkMode, uint16_t modeValue) {
    (void)modeValue;
    if (gCurrobj && gCurrobj != node) (void)nodeSetFlagsTree(gCurrobj, kWalkAll, 0, kNodeSelected);
    gCurrobj = node;
    if (node) (void)nodeSetFlagsTree(node, walkMode, kNodeSelected, kNodeSelected);
    mtoolNotifySelection(node ? 1 : 0);
    return 0;
}

void* selGetCurrobj() {
    return gCurrobj;
}

void infoRefreshObject(int32_t) {}

int32_t lodGroupComputeCentre(void* node) {
    (void)node;
    return errBadInput;
}
