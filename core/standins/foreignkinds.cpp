// Least classes of other subsystems' node kinds; see foreignkinds.h. Weak,
// so the subsystems' own definitions take their place.
#include "core/standins/foreignkinds.h"

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/files/keptchunk.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK int32_t dimsCreate(void** out) {
    return keptNodeCreate(out, 30);
}
VLX_WEAK int32_t deformFlagsCreate(void* owner, void** out) {
    int32_t rc = keptNodeCreate(out, 29);
    if (rc >= 0) rc = nodeAttachChild(owner, *out);
    if (rc < 0 && *out) (void)nodeDeleteAndClear(out);
    return rc;
}
VLX_WEAK int32_t mrecCreate(void** out) {
    return keptNodeCreate(out, 33);
}
namespace {
// A path answers its name, axes and transform as every node does, so the
// path library can name its paths and give them tracks; the rest is the
// kept node's.
void* (*gKeptAspect)(void*, int16_t) = nullptr;
void* pathAspect(void* obj, int16_t code) {
    if (code == kAspectName || code == kAspectAxes || code == kAspectXform)
        return nodeAspectStandard(obj, code);
    return gKeptAspect(obj, code);
}
}  // namespace

VLX_WEAK int32_t pathCreate(void** out, void* parent) {
    int32_t rc = keptNodeCreate(out, 34);
    if (rc >= 0 && objClass(*out)->aspect != pathAspect) {
        gKeptAspect = objClass(*out)->aspect;
        objClass(*out)->aspect = pathAspect;
    }
    if (rc >= 0 && parent) rc = nodeAttachChild(parent, *out);
    if (rc < 0 && *out) (void)nodeDeleteAndClear(out);
    return rc;
}
VLX_WEAK int32_t eyeLinkCreate(void** out) {
    return keptNodeCreate(out, 20);
}
VLX_WEAK int32_t ikJointCreate(void** out) {
    return keptNodeCreate(out, 51);
}
VLX_WEAK int32_t ikNailCreate(void** out) {
    return keptNodeCreate(out, 53);
}
VLX_WEAK int32_t ikBoneCreate(void** out) {
    return keptNodeCreate(out, 50);
}
VLX_WEAK int32_t physAnimCreate(void** out) {
    return keptNodeCreate(out, 47);
}
VLX_WEAK int32_t physWindCreate(void** out) {
    return keptNodeCreate(out, 55);
}
VLX_WEAK int32_t mbGroupCreate(void** out) {
    return keptNodeCreate(out, 44);
}
VLX_WEAK int32_t plastiCreate(void** out) {
    return keptNodeCreate(out, 46);
}
VLX_WEAK int32_t plastiBodyTagCreate(void** out) {
    return keptNodeCreate(out, 56);
}
VLX_WEAK int32_t plastiToolTagCreate(void** out) {
    return keptNodeCreate(out, 57);
}
VLX_WEAK int32_t paint3dAttrCreate(void** out) {
    return keptNodeCreate(out, 49);
}
