// The attach and detach tools; see attachtool.h.
#include "core/model/deform/attachtool.h"

#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/deform/deformlink.h"
#include "core/model/deform/lattice.h"
#include "core/model/selection.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/poly/polyh.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
constexpr uint16_t kToolAttach = 0x7F;
constexpr uint16_t kToolDetach = 0x84;
constexpr uint16_t kAttachActive = 0x40;
constexpr uint16_t kDetachActive = 0x80;
constexpr int32_t kCursorGlue = 8;
constexpr uint16_t kObjectTool = 0x8000;
constexpr uint16_t kClassMetaballGroup = 44;
constexpr uint32_t kHelpAttachTarget = 2001, kHelpAttachDeformer = 2002;
constexpr uint32_t kHelpDetachTarget = 2003, kHelpDetachDeformer = 2004;
constexpr uint32_t kMsgDeforming = 4002, kMsgUndeforming = 4003;

// An exact class test, so a group or polyhedron that merely carries a lattice does not count as a
// deformer here.
bool isDeformer(const void* node) {
    return nodeGetClassId(node) == kClassStandaloneDeformer;
}

// Decides from the current object alone whether a tool may start. Attach admits one class more
// than detach: with a metaball group current, fits(true) holds and fits(false) does not.
bool fits(bool attach) {
    const uint16_t c = nodeGetClassId(selGetCurrobj());
    return c == kClassPolyhedron || c == kClassGroup || c == kClassStandaloneDeformer ||
           (attach && c == kClassMetaballGroup);
}

// With apply 0 this is a pure availability test that changes nothing. The result reports whether
// the current object fits; a failed activation still gives 1.
int32_t select(bool attach, int32_t apply) {
    if (!fits(attach)) return 0;
    if (apply) (void)mtoolActivate(attach ? &deformAttachToolDesc : &deformDetachToolDesc);
    return 1;
}

void deformAttachToolHelp(uint32_t targetText, uint32_t deformerText) {
    statusSetHelp(isDeformer(selGetCurrobj()) ? targetText : deformerText);
}

// Both tools share one state word, and each passes its own bit. Setting with | and clearing with &
// ~bit leaves the other tool's bit alone: 0xC0 becomes 0x80 when attach ends.
int32_t toolEvent(int32_t message, uint16_t bit, uint32_t targetText, uint32_t deformerText) {
    if (message == kToolActivate) {
        (void)svSet(kStateDeformTool, uint16_t(svGet(kStateDeformTool) | bit));
        cursorSetNamed(kCursorGlue);
        deformAttachToolHelp(targetText, deformerText);
    } else if (message == kToolDeactivate) {
        (void)svSet(kStateDeformTool, uint16_t(svGet(kStateDeformTool) & ~bit));
        cursorSetNamed(0);
        statusSetHelp(0);
    }
    return 1;
}

// The lattice and the object of a pick: one of the current object and the
// picked one must be a standalone deformer, the other not.
bool resolve(int32_t x, int32_t y, Lattice** lat, void** target) {
    // The user may start from either side, so the roles are sorted out here instead of being fixed
    // by the order of picking.
    const int32_t point[2] = {x, y};
    void* picked = viewPickTopObject(viewMain(), point, nullptr, nullptr);
    void* cur = selGetCurrobj();
    if (!picked || !cur) return false;
    // If the current object is no deformer, the picked one is only assumed to be. The test below
    // settles it: two deformers fail on the target, two ordinary objects fail on the deformer.
    void* deformer = isDeformer(cur) ? cur : picked;
    *target = isDeformer(cur) ? picked : cur;
    if (!isDeformer(deformer) || isDeformer(*target)) return false;
    *lat = static_cast<Lattice*>(nodeFindChild(deformer, kClassLattice));
    // *target is already written when this yields false, as for a deformer without a lattice
    // child, so callers may use the outputs only after true.
    return *lat != nullptr;
}

// Common end of a successful pick. If the target is not the current object, the deformer is, and
// the changed shape lies outside what a redraw of the current object covers.
void finish(void* target) {
    if (target != selGetCurrobj()) viewsRedrawScene();
    else viewsRedrawCurrent();
    statusShowMessage(0);
    cursorEndWait();
    // Going back to the object tool is what makes these tools serve one pick at a time.
    stateSet(kStateTool, kObjectTool);
}
}  // namespace

const ModelingToolDesc deformAttachToolDesc = {kToolAttach, deformAttachToolMouse,
                                               deformAttachToolEvent, 0};
const ModelingToolDesc deformDetachToolDesc = {kToolDetach, deformDetachToolMouse,
                                               deformDetachToolEvent, 0};

int32_t deformSelectAttachTool(int32_t apply) {
    return select(true, apply);
}

int32_t deformSelectDetachTool(int32_t apply) {
    return select(false, apply);
}

int32_t deformAttachToolEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    return toolEvent(message, kAttachActive, kHelpAttachTarget, kHelpAttachDeformer);
}

int32_t deformDetachToolEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    return toolEvent(message, kDetachActive, kHelpDetachTarget, kHelpDetachDeformer);
}

int32_t deformAttachToolMouse(ModelingTool*, int32_t x, int32_t y, uint32_t) {
    Lattice* lat = nullptr;
    void* target = nullptr;
    if (!resolve(x, y, &lat, &target)) return 0;
    cursorBeginWait();
    statusShowMessage(kMsgDeforming);
    // A target already linked, itself or through an ancestor, is left as it is, but the pick still
    // counts and ends the tool.
    if (!deformFindObjectLink(target, lat)) {
        // The rest shape has to be in place before linking, because a new vertex store copies the
        // vertices it finds. Linking deforms nothing by itself; the resume afterwards does.
        deformSuspendTree(target);
        (void)deformAttach(target, lat);
        deformResumeTree(target);
    }
    finish(target);
    return 1;
}

int32_t deformDetachToolMouse(ModelingTool*, int32_t x, int32_t y, uint32_t) {
    Lattice* lat = nullptr;
    void* target = nullptr;
    if (!resolve(x, y, &lat, &target)) return 0;
    LatticeObjectLink* link = deformFindObjectLink(target, lat);
    // Leaves before the wait cursor and message are set, since only finish() takes them down. The
    // tool stays active for another pick.
    if (!link) return 0;
    cursorBeginWait();
    statusShowMessage(kMsgUndeforming);
    // Deleting the link runs its destroy handler, which unlinks the target's polyhedra. When the
    // last lattice goes they keep their present vertices, so the rest shape must be back by then.
    deformSuspendTree(target);
    (void)nodeDeleteTree(link);
    deformResumeTree(target);
    finish(target);
    return 1;
}
