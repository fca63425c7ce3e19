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

VLX_WEAK void peditTreeBeforeTransform(void*) {}
VLX_WEAK void peditTreeAfterTransform(void*, const TransformRecord*) {}
// Without point editing no record carries a sweep's animation.
VLX_WEAK void* peditFindAnimatedRecord(void*) {
    return nullptr;
}
VLX_WEAK float peditRecordCurrentFrame(void*) {
    return 0;
}
VLX_WEAK void peditRebuildAnimatedTree(void*) {}
// Nothing is animated yet, so there is nothing to tidy or finish.
VLX_WEAK void peditAfterSelect(PeditRecord*) {}
VLX_WEAK void peditEndAnimatedEditTree(void*) {}
// No bevel, keys or subdivision stages are kept yet: nothing to re-apply.
VLX_WEAK int32_t peditReapplyBevel(void*) {
    return -1;
}
VLX_WEAK void peditSetKeysAtStep(PeditRecord*, int32_t) {}
VLX_WEAK void peditUnsetKeysAtStep(PeditRecord*, int32_t) {}
VLX_WEAK int32_t peditStepTrackType() {
    return 0;
}
VLX_WEAK int32_t peditReapplyStage(PeditRecord*) {
    return 1;
}
VLX_WEAK void peditRestoreStepTree(void*, float) {}
VLX_WEAK void meshMoveVertexRing(Polyhedron*, uint32_t, uint32_t) {}
// Without point editing no polyhedron has a vertex-animation track.
VLX_WEAK void peditRemapVertexTrack(Polyhedron*, const uint32_t*) {}
VLX_WEAK int32_t peditSliceAllowed() {
    return 0;
}
VLX_WEAK int32_t peditSelectionSeparable(void*) {
    return 0;
}
VLX_WEAK int32_t peditHasVertexGroups() {
    return 0;
}
VLX_WEAK int32_t peditHasFaceFlipGroup() {
    return 0;
}
VLX_WEAK int32_t peditTreeHasVertexTrack(void*) {
    return 0;
}
VLX_WEAK void peditTreeDropVertexTracks(void*) {}
// A track of its own per polyhedron, made with the script it needs.
VLX_WEAK void peditTreeAddVertexTracks(void* root) {
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.mode = kWalkAll;
    req.callback = [](void* node, void*) -> int32_t {
        if (nodeGetClassId(node) != kClassPolyhedron) return 0;
        if (!animGetScript(node) && animCreateScript(node) < 0) return 0;
        (void)animAddTrack(node, 25, nullptr);
        return 0;
    };
    (void)treeWalk(root, &req);
}
// No lathe or macro path is shown yet, so no handle takes a press.
VLX_WEAK bool latheHandleDrag(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags) {
    return standinHooks.latheHandleDrag && standinHooks.latheHandleDrag(tool, x, y, flags) != 0;
}
VLX_WEAK bool macroHandleDrag(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags) {
    return standinHooks.macroHandleDrag && standinHooks.macroHandleDrag(tool, x, y, flags) != 0;
}
VLX_WEAK void peditDropLathe(void*) {}
