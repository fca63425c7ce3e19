// The draw slots of the polyhedron and of the standalone deformation object.
// A draw picks the display mode of the view, handles the box modes, sets the
// pen, classifies the box against the view, chooses the edge list and hands
// it to the driver, then reports in the request's status word: 0x1 drawn,
// 0x2 not drawn (or drawn while selected). A temporary metaball mode is put
// back to 0 before the draw returns.
#include <cstring>

#include "core/model/deform/deformtool.h"
#include "core/base/bbox.h"
#include "core/base/matrix.h"
#include "core/base/stateids.h"
#include "core/view/nodedraw.h"
#include "core/base/statevars.h"
#include "core/model/pedit/pedit.h"
#include "core/view/sceneview.h"
#include "core/view/timing.h"
#include "core/view/view.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/poly/polyh.h"
#include "core/special/metaball.h"
#include "core/view/redraw.h"

namespace {
// Below this many vertices the box test costs more than clipping does.
constexpr uint32_t kBoxTestMinVertices = 21;
constexpr int32_t kPenDeforming = 5;
constexpr int32_t kColourFaceSel = 18;

enum BoxClass : int32_t { kOutside = 0, kCrossing = 1, kInside = 2 };

bool hiddenFromDraw(const Polyhedron* p) {
    return p->head.flags & (kNodeHidden | kNodeClassFlag40);
}

// A member of a metaball group sitting under a group of its own is shown
// as a plain wire while the group is not refreshed live.
bool metaballWire(void* obj) {
    void* group = mbFindGroup(obj);
    if (!group || (svGet(kStateMetaballsRefresh) & 0x1)) return false;
    void* parent = nodeGetParentRaw(obj);
    return parent && parent != group && nodeGetClassId(parent) == kClassGroup;
}

// The bounds child draws the box; refresh it when missing or stale.
void refreshBounds(Polyhedron* p) {
    if (!nodeFindChild(p, kClassBounds) || (p->head.flags & kNodeGeometryChanged)) {
        (void)nodeUpdateDerived(p, 3);
    }
}

int32_t classify(Polyhedron* p, DrawContext* req) {
    if (p->vertexCount < kBoxTestMinVertices) return kCrossing;
    const BBox6* box = polyhGetBBox(p);
    if (!box) return kCrossing;
    Mx34 m;
    mxCompose3f(&p->head.xform, &req->viewMatrix, &m);
    View* view = viewOfRequest(req);
    if (std::strcmp(drvName(req->driver), "D3D") == 0) return viewClassifyBoxD3D(view, box, &m);
    return viewClassifyBox(view, box, &m);
}

// The edge list of the mode; pointEdit allows the point edit's partial list.
const int32_t* chooseEdges(Polyhedron* p, uint16_t mode, bool pointEdit) {
    if (mode == 4 && svGet(kStateDeformDraw) == 2) return deformGetDrawEdges(p);
    if (pointEdit && mode == 5 && svGet(kStatePEditDraw) == 2) return peditGetDrawEdges(p);
    if (mode == 8 || mode == 9) return nullptr;
    return p->edgeStrips;
}

// The outline of the selected faces, or null when there is none or it
// cannot be built.
const int32_t* faceSelOutline(Polyhedron* p) {
    auto* sel = static_cast<FaceSelection*>(nodeFindChild(p, kClassFaceSelection));
    if (!sel || faceSelBuildOutline(sel) < 0) return nullptr;
    return sel->outline;
}

void afterDrawn(Polyhedron* p, DrawContext* req, const int32_t* outline) {
    if (IRect* changed = drvChangedRect(req->driver)) {
        if (req->afterDraw) req->afterDraw(p, changed, req->afterDrawArgument);
        rectUnion(changed, &req->screenRect);
    }
    if (outline) {
        drvSetColour(req, kColourFaceSel);
        (void)drvDrawOutlines(req->driver, req, p->vertices, static_cast<int32_t>(p->vertexCount),
                              outline, &p->head.xform);
    }
}

// Classification, edge list and driver call, shared by both classes.
void drawEdges(Polyhedron* p, DrawContext* req, bool pointEdit) {
    int32_t where = classify(p, req);
    const int32_t* edges = chooseEdges(p, req->displayMode, pointEdit);
    if (!p->vertexCount || !edges) where = kOutside;
    const int32_t* outline = faceSelOutline(p);
    switch (where) {
        case kCrossing:
            drvBeginObject(req->driver, p);
            if (!drvDrawPolyhedron(req->driver, req, edges, p)) {
                req->status |= kRedrawRefused;
                return;
            }
            req->status |= kRedrawDrawn;
            if (req->selected) req->status |= kRedrawRefused;
            afterDrawn(p, req, outline);
            return;
        case kInside:
            drvBeginObject(req->driver, p);
            (void)drvDrawPolyhedronUnclipped(req->driver, req, edges, p);
            req->status |= kRedrawDrawn;
            afterDrawn(p, req, outline);
            return;
        default:
            req->status |= kRedrawRefused;
            return;
    }
}

// Modes 1, 2 and 8 end the draw at the box; 7 draws the box and the edges.
bool drawBoxMode(Polyhedron* p, DrawContext* req) {
    const uint16_t mode = req->displayMode;
    if (mode != 1 && mode != 2 && mode != 7 && mode != 8) return false;
    if (mode != 8) refreshBounds(p);
    drvDrawBox(req->driver, req, p);
    return mode != 7;
}
}  // namespace

// Always 0: the outcome is in the request's status word.
int32_t polyhDraw(void* obj, DrawContext* req) {
    Polyhedron* p = static_cast<Polyhedron*>(obj);
    if (hiddenFromDraw(p)) return 0;
    req->object = obj;
    // While the detail control balances, the object's render record names
    // its style; level 9 leaves it out of the frame.
    const uint16_t passStyle = req->displayMode;
    uint16_t level = 0;
    if (viewFindRenderRecord(viewOfRequest(req), obj, &level)) req->displayMode = level;
    if (req->displayMode == 9) {
        req->status |= kRedrawRefused;
        req->displayMode = passStyle;
        return 0;
    }
    const bool metaball = req->displayMode == 0 && metaballWire(obj);
    if (metaball) req->displayMode = 6;
    if (!drawBoxMode(p, req)) {
        if (req->highlight) {
            if (deformIsActiveOn(obj))
                drvSetPen(req->driver, kPenDeforming);
            else
                nodeDrawSetPen(req);
        }
        drawEdges(p, req, true);
    }
    req->displayMode = passStyle;
    return 0;
}

// Always 0, as polyhDraw.
int32_t standaloneDeformerDraw(void* obj, DrawContext* req) {
    Polyhedron* p = static_cast<Polyhedron*>(obj);
    if (hiddenFromDraw(p) || !(svGet(kStateVisible) & 0x4)) return 0;
    req->object = obj;
    (void)viewFindRenderRecord(viewOfRequest(req), obj, nullptr);
    if (req->highlight) {
        if (deformIsActiveOn(obj))
            drvSetPen(req->driver, kPenDeforming);
        else
            drvSetPen(req->driver, req->highlight == 1 ? 8 : 7);
    }
    drawEdges(p, req, false);
    return 0;
}
