// The transform slots of the skeleton classes: how a joint's own points
// follow a move.
#include "core/base/xform.h"
#include "core/sim/skeleton.h"

int32_t ikJointApplyXform(void* joint, TransformRecord* r) {
    if (r->kind & kXformMoves) ikJointXformPoints(static_cast<Joint*>(joint), r, kIkSideAll);
    return 0;
}

int32_t ikEffectorApplyXform(void* effector, TransformRecord* r) {
    return ikJointApplyXform(effector, r);
}

int32_t ikLinkApplyXform(void*, TransformRecord*) {
    return 0;
}
