// The animation engine's entry points for the object system (least form):
// see anim.h.
#include "core/anim/anim.h"

int32_t animAutoKey(void*, int32_t) {
    return 0;
}
int32_t animCreateScriptTree(void*) {
    return 0;
}
void animRestoreBaseTree(void*) {}
int32_t animEvaluate(void*, float) {
    return 0;
}
void animReparent(void*, void*) {}
void animSyncTimeToObject(void*, uint32_t) {}
void animTreeMarkKeysAtTime(void*) {}
int32_t animRuxEditorRefresh(void*) {
    return 0;
}
