// The point-edit mode command and the face-group check of the face
// operations.
#include "core/model/pedit/peditops.h"

#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/pedit/pedit.h"
#include "core/model/pedit/pedittool.h"
#include "core/model/selection.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/view/selcontrols.h"

namespace {

constexpr uint32_t kStrSelectionError = 5009;
constexpr uint32_t kStrFacesTouchAtVertex = 5068;
constexpr uint32_t kStrEdgesOrVertices = 5069;
constexpr uint32_t kHelpPickFaceFirst = 2005;
constexpr uint16_t kOperationModes = 0x3E0;
constexpr uint16_t kPointDragBits = 0x1C0;
constexpr uint16_t kPointMove = 0x40;
constexpr uint16_t kModeDeleteFace = 0x800;
constexpr uint16_t kModeFlipFaces = 0x1000;
constexpr uint32_t kRingKinds = kVgroupFace | kVgroupFaceSet | kVgroupCutRegion | kVgroupRegionGrown;

struct Check {
    int32_t result;  // 0 or the first error
    bool anyGroup;
};

int32_t checkVisit(void* node, void* arg) {
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    PeditRecord* rec = peditFindRecord(node);
    if (!rec) return 0;
    auto* c = static_cast<Check*>(arg);
    if (peditFirstGroup(rec)) c->anyGroup = true;
    const int32_t rc = peditCollectFaceGroups(rec);
    if (rc == -4) {
        c->result = rc;
        return rc;  // ends the walk
    }
    return 0;
}

}  // namespace

int32_t peditCollectFaceGroups(PeditRecord* rec) {
    Polyhedron* p = rec ? rec->polyh : nullptr;
    if (!p || !meshHasTables(p)) return -1;
    if (!peditFirstGroup(rec)) return -1;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        if ((g->kind & kVgroupFaceSet) && (g->kind & kVgroupTouchesItself)) {
            (void)msgBoxInfo(kStrSelectionError, kStrFacesTouchAtVertex);
            return -4;
        }
        if (!(g->kind & kRingKinds)) {
            (void)msgBoxInfo(kStrSelectionError, kStrEdgesOrVertices);
            return -4;
        }
        if (g->edgeCount == 0) return -4;
    }
    return 0;
}

void peditModeCommand(uint16_t mode, uint16_t old) {
    if (mode & (kModeDeleteFace | kModeFlipFaces)) return;
    (void)peditActivateTool(1);
    if (!(svGet(kStateObjectModes) & kPointDragBits)) (void)svSet(kStateObjectModes, kPointMove);
    if (mode & kOperationModes) {
        Check c{0, false};
        TreeWalkRequest req;
        treeWalkInit(&req);
        req.callback = checkVisit;
        req.argument = &c;
        req.mode = kWalkAll;
        (void)treeWalk(selGetCurrobj(), &req);
        // The stages of the operations are not made here: the mode stays.
        (void)svSet(kStatePEditMode, old ? old : kPeditModeContext);
        selUpdateControls();
        statusSetHelp(kHelpPickFaceFirst);
        return;
    }
    (void)svSet(kStatePEditMode, mode);
    peditHelpLine();
    selUpdateControls();
}

void peditModeSet(uint16_t, uint16_t value, uint16_t old) {
    peditModeCommand(value, old);
}
