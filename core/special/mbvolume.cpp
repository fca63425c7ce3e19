// The metaball volume tool (modelling tool 142): while it is active the
// current primitive carries an influence glyph sized |R| times the
// primitive; the user scales the glyph with the object drag and its x scale
// becomes the primitive's volume, sign kept, never below 1.25. Holds: a
// glyph exists only under the current primitive while the tool is active;
// its size is committed before it is deleted.
#include <cmath>
#include <cstring>

#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/model/selection.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/xformtree.h"
#include "core/special/metaball.h"
#include "core/standins/objecttools.h"
#include "core/view/display.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "core/view/infopanel.h"

namespace {
constexpr uint16_t kVolumeToolId = 142;
// This bounds the magnitude of the volume. commit raises a smaller glyph scale to it, while
// dragStep refuses the step that would go below it.
constexpr float kSmallestVolume = 1.25f;

const ModelingToolDesc kVolumeTool = {kVolumeToolId, mbVolumeToolDrag, mbVolumeToolEvent, 0};

// The current primitive: a polyhedron in a group, not the group's own child.
Polyhedron* currentPrimitive() {
    void* cur = selGetCurrobj();
    void* group = mbFindGroup(cur);
    // The group's direct polyhedron child is its polygonised output, while primitives sit one
    // level lower, under the primitive group. The parent test therefore keeps the output from
    // being taken for a primitive.
    if (nodeGetClassId(cur) != kClassPolyhedron || !group || nodeGetParentRaw(cur) == group)
        return nullptr;
    return static_cast<Polyhedron*>(cur);
}

// Null is accepted, so callers can pass the result of currentPrimitive straight in.
MetaballPrimitive* glyphOf(Polyhedron* p) {
    return p ? static_cast<MetaballPrimitive*>(nodeFindChild(p, kClassMetaballGlyph)) : nullptr;
}

// The glyph's x scale relative to its primitive.
float glyphScale(Polyhedron* p, MetaballPrimitive* g) {
    Mx34 inv, rel, rot;
    (void)mxInvertMx3f(&p->head.xform, &inv);
    // Both placements are in the same frame, because attachGlyph copies the primitive's, so
    // composing with the inverse leaves what the glyph has on top of its primitive. A freshly
    // attached glyph for volume -3 gives 3.
    mxCompose3f(&g->head.xform, &inv, &rel);
    float scale[6];
    mxUnMatrix3f(&rel, &rot, scale);
    return scale[0];
}

// Does nothing for a null primitive or one without a glyph. The clamp applies even when nothing
// was dragged: a volume of -0.8 is committed as -1.25.
void commit(Polyhedron* p) {
    MetaballPrimitive* g = glyphOf(p);
    if (!g) return;
    const float r = std::max(glyphScale(p, g), kSmallestVolume);
    p->second = mbVolumeIsPositive(p->second) ? r : -r;
}

// Call commit first, since the glyph's matrix is where commit reads the size from.
void dropGlyph(Polyhedron* p) {
    if (MetaballPrimitive* g = glyphOf(p)) (void)nodeDeleteTree(g);
}

// Gives the current primitive its glyph when it has none.
void attachGlyph() {
    Polyhedron* p = currentPrimitive();
    // Without a primitive there is nothing to edit, so tool 1 is activated in place of this one.
    if (!p) {
        (void)navActivateTool(1);
        stateSet(kStateObjectModes, 8);
        return;
    }
    // A glyph already there is kept, so a repeated message does not reset its scale.
    if (!glyphOf(p)) {
        void* glyph = nullptr;
        if (mbGlyphCreate(&glyph, mbKindOf(p)) < 0) return;
        // A zero volume would scale the glyph down to a point, whose matrix has no usable scale to
        // drag. It becomes 2 before the glyph is sized.
        if (p->second == 0.0f) p->second = 2.0f;  // +0 or -0
        MetaballPrimitive* g = static_cast<MetaballPrimitive*>(glyph);
        g->head.xform = p->head.xform;
        std::memcpy(g->head.axes, p->head.axes, sizeof g->head.axes);
        // The glyph shows the magnitude alone; the sign stays in the primitive's volume and is put
        // back by commit and dragStep.
        const float r = std::fabs(p->second);
        Mx34 scale, inv;
        mxMakeScaleMx3f(g->head.axes, g->head.axes + 3, 7, r, &scale, &inv);
        mxComposeInPlace3f(&g->head.xform, &scale);
        // Until it is attached the glyph belongs to this function, so a failed attach has to
        // delete it here.
        if (nodeAttachChild(p, glyph) < 0) {
            (void)nodeDeleteTree(glyph);
            return;
        }
    }
    viewsRedrawCurrent();
}

void redrawWireViews() {
    for (View* v = viewFirst(); v; v = v->next)
        if (v->driver && std::strcmp(drvName(v->driver), "Wire") == 0) viewRedrawScene(v);
}

// The context handed through mouseTrackDrag to dragStep. It lives on the stack of
// mbVolumeToolDrag, and the flag tells that function whether a step was accepted.
struct Drag {
    NavContext nav;
    Polyhedron* prim;
    MetaballPrimitive* glyph;
    bool changed;
};

int32_t dragStep(void* context, int32_t dx, int32_t dy, uint32_t keys) {
    auto* d = static_cast<Drag*>(context);
    xformInitFromNode(&d->nav.step, d->glyph);
    (void)navApplyDrag(&d->nav, dx, dy, static_cast<uint16_t>(keys));
    if (!(d->nav.step.kind & kXformMoves)) return 0;
    if (svGet(kStateCoords) & 1) d->nav.step.kind |= kXformRefAxes;
    // The placement and the axes are saved together, because both must go back if the step makes
    // the glyph too small.
    const Mx34 before = d->glyph->head.xform;
    float axesBefore[12];
    std::memcpy(axesBefore, d->glyph->head.axes, sizeof axesBefore);
    (void)nodeApplyXformTree(d->glyph, &d->nav.step, kWalkAll);
    // The limit is tested on the resulting scale, not on the step. A glyph at 1.5 scaled by 0.8
    // would reach 1.2, so it returns to 1.5 and the volume stays as it was.
    const float s = glyphScale(d->prim, d->glyph);
    if (s < kSmallestVolume) {
        d->glyph->head.xform = before;  // the step is taken back
        std::memcpy(d->glyph->head.axes, axesBefore, sizeof axesBefore);
        return 0;
    }
    d->changed = true;
    // The volume follows the glyph during the drag: with volume -2 and a new scale of 2.5 it
    // becomes -2.5.
    d->prim->second = mbVolumeIsPositive(d->prim->second) ? s : -s;
    void* group = mbFindGroup(d->prim);
    // With bit 4 the surface is updated while dragging. The primitives are flagged before the
    // region update, and mbVolumeToolDrag clears that flag once the drag ends.
    if (svGet(kStateMetaballsRefresh) & 4) {
        void* prims = mbPrimitiveGroup(group);
        (void)nodeSetFlagsTree(prims, kWalkAll, kNodeClassFlag40, kNodeClassFlag40);
        void* out = nullptr;
        (void)mbPolygonizeForRender(group, &out);
        viewsRedrawObject(group);
    } else {
        viewsRedrawObject(d->prim);
    }
    infoRefreshObjectIfShown();
    return 0;
}
}  // namespace

// When the tool is active it is switched off whatever enter says. When it is not, a zero enter
// merely reports whether the current object is a primitive.
int32_t mbVolumeToolToggle(int32_t enter) {
    if (mtoolGetActiveIf(kVolumeToolId)) {
        (void)navActivateTool(1);
        stateSet(kStateBlobModes, 1);
        return 1;
    }
    if (!currentPrimitive()) return 0;
    if (enter) (void)mtoolActivate(&kVolumeTool);
    return 1;
}

int32_t mbVolumeToolEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    switch (message) {
        case kToolActivate:
            if (svGet(kStateObjectModes) >= 64) stateSet(kStateObjectModes, 16);
            attachGlyph();
            return 1;
        case kToolCurrentChanged:
            attachGlyph();
            return 1;
        case kToolDeactivate: {
            Polyhedron* p = currentPrimitive();
            // The size must be committed before the glyph is dropped; in the other order commit
            // finds no glyph and the last size is lost.
            commit(p);
            dropGlyph(p);
            (void)svSet(kStateMetaballsOffset, uint16_t(svGet(kStateMetaballsOffset) & ~16u));
            redrawWireViews();
            viewsRedrawCurrent();
            return 1;
        }
        case kToolNoCurrent: {
            // currentPrimitive reads the selection, so this works while the object being left is
            // still the current one.
            Polyhedron* p = currentPrimitive();
            commit(p);
            dropGlyph(p);
            return 1;
        }
        default:
            return 1;
    }
}

int32_t mbVolumeToolDrag(ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    Polyhedron* p = currentPrimitive();
    MetaballPrimitive* g = glyphOf(p);
    View* view = viewActive();
    if (!g || !view) return 0;
    // The two states are saved because the drag runs with fixed values of its own. The early
    // return above comes before they are changed, so it has nothing to restore.
    const uint16_t s313 = svGet(kStateCoords), s312 = svGet(kStateAxes);
    (void)svSet(kStateCoords, 1);
    (void)svSet(kStateAxes, 7);
    Drag d{};
    d.nav.view = view;
    navSetupContext(&d.nav, view, g);
    xformInitFromNode(&d.nav.total, g);
    d.prim = p;
    d.glyph = g;
    (void)mouseTrackDrag(x, y, flags, dragStep, &d, 0);
    void* group = mbFindGroup(p);
    const uint16_t refresh = svGet(kStateMetaballsRefresh);
    if (refresh & 4)
        (void)nodeSetFlagsTree(mbPrimitiveGroup(group), kWalkAll, 0, kNodeClassFlag40);
    // Bit 2 rebuilds the surface once, on release. Bit 4 also ends with this full rebuild, after
    // the region updates made by dragStep. With neither bit the surface is left alone here.
    if (refresh & (2 | 4)) {
        void* out = nullptr;
        (void)mbPolygonize(group, &out, kMbModeRebuild);
        redrawWireViews();
    }
    if (d.changed) viewsRedrawCurrent();
    (void)svSet(kStateCoords, s313);
    (void)svSet(kStateAxes, s312);
    infoShowTransform();
    return 1;
}
