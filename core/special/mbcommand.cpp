// The metaball commands (state 554), the handlers of the conversion mode
// (557) and of the sign and volume-tool buttons (645), the control update
// for a selection inside a group, the conversion into a plain polyhedron
// and the refresh after an edit. Everything runs on the program thread from
// the state setter, the selection code or a drag.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/anim/anim.h"
#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/scene/boolean/meshcompact.h"
#include "core/scene/boolean/meshsimplify.h"
#include "core/scene/boolean/meshsimplify.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/scene/xformtree.h"
#include "core/special/metaball.h"
#include "core/standins/objecttools.h"
#include "core/view/display.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "core/view/infopanel.h"
#include "core/view/selcontrols.h"

namespace {
constexpr uint32_t kStrAlert = 5002;
constexpr uint32_t kStrConvertMetaball = 5152;
// Set, this bit hides a node and its tree; cleared, it shows them. setDrawn passes 0 to draw for
// that reason.
constexpr uint32_t kNotDrawn = kNodeClassFlag40;

uint16_t refresh() {
    return svGet(kStateMetaballsRefresh);
}
// Mode bits 2 and 4 keep the surface current after edits. With neither set, edits leave the old
// surface alone and the primitives are what the user sees.
bool onDemand() {
    return !(refresh() & (2 | 4));
}

// A null tree is accepted, so the results of mbOutput and polygonize can be passed in without a
// test.
void setDrawn(void* tree, bool drawn) {
    if (tree) (void)nodeSetFlagsTree(tree, kWalkAll, drawn ? 0 : kNotDrawn, kNotDrawn);
}

// Every view whose driver has the name redraws the whole scene.
void redrawViewsOf(const char* driver) {
    for (View* v = viewFirst(); v; v = v->next)
        if (v->driver && std::strcmp(drvName(v->driver), driver) == 0) viewRedrawScene(v);
}

// The surface polyhedron hangs directly under the metaball group, whose class is not kClassGroup,
// so the parent test keeps it from passing as a primitive.
bool isPrimitive(void* node) {
    return nodeGetClassId(node) == kClassPolyhedron &&
           nodeGetClassId(nodeGetParentRaw(node)) == kClassGroup && mbFindGroup(node);
}

// The mesh of an add-command bit, with volume 2.
Polyhedron* primitiveMesh(uint16_t bit) {
    // Bit 128 and unlisted bits fall to the sphere. The mesh belongs to the caller until it is
    // attached, and it can be null.
    Polyhedron* p = nullptr;
    switch (bit) {
        case 256:
            p = primCreateCapsule(16, 8, 1.0f);
            break;
        case 512:
            p = primCreateRoundedCube(16, 8, 1.0f);
            break;
        case 1024:
            p = primCreateCube(1, 2, 2, 2);
            break;
        case 2048:
            p = primCreateCylinder(16, 2, 1, 1, 2, 7, 0);
            break;
        default:
            p = primCreateSphere(16, 8, 1.0f);
            break;
    }
    // Volume 2 matches a mesh of radius 1: the field of a lone sphere at distance 1 is g(1) / 72 =
    // 72 / 72 = 1, exactly the surface level. It fades to 0 at distance 2.
    if (p) p->second = 2.0f;
    return p;
}

// The primitive's own material takes the metaball colour and loses its maps.
void paintPrimitive(Polyhedron* p) {
    // Only the first material entry is painted; a mesh without one stays as it was made.
    if (!p->materials.entries || p->materials.count < 1) return;
    MaterialNode* m = static_cast<MaterialNode*>(p->materials.entries[0].material);
    if (!m) return;
    const uint8_t colour[4] = {255, 192, 65, 255};
    (void)matSetProp(m, kMatPropColor, colour, kMatPropTexKind, int32_t(0), kMatPropTexFile,
                     static_cast<const char*>(nullptr), kMatPropBumpFile,
                     static_cast<const char*>(nullptr), kMatPropEnd);
    MatPlacement place{};
    // The placement is read, one flag bit is cleared and the record is written back, so its other
    // fields survive. If the read fails nothing is written, since place would then hold just
    // zeros.
    if (matGetProp(m, kMatPropTexPlace, &place, kMatPropEnd) >= 0) {
        place.flags = uint16_t(place.flags & ~2u);
        (void)matSetProp(m, kMatPropTexPlace, &place, kMatPropEnd);
    }
}

Polyhedron* polygonize(void* group, int32_t mode, int32_t* built) {
    // Starts as null because mbPolygonize has exits that leave its output argument untouched. A
    // result with built 0 is a surface that was still current; null means there is none to show.
    void* out = nullptr;
    const int32_t rc = mbPolygonize(group, &out, mode);
    if (built) *built = rc;
    return static_cast<Polyhedron*>(out);
}

void selectMetaball() {
    void* cur = selGetCurrobj();
    void* group = mbFindGroup(cur);
    if (!group) return;
    if (cur != group) {
        // Remembered so that selectPrimitive can return to the same node after the group was
        // selected.
        static_cast<MetaballGroup*>(group)->rememberedPrimitive = cur;
        selSetCurrobj(group, kWalkAll, 0x4000);
    }
    // The primitives are hidden only once there is a surface to show in their place. If
    // polygonising fails they stay visible.
    if (Polyhedron* out = polygonize(group, kMbModeFull, nullptr)) {
        setDrawn(mbPrimitiveGroup(group), false);
        setDrawn(out, true);
        (void)nodeSetName(out, "MBpolyhedron", 0);
        viewsRedrawCurrent();
    }
    selUpdateControls();
}

void selectPrimitive() {
    void* cur = selGetCurrobj();
    void* group = mbFindGroup(cur);
    if (!group) return;
    void* prims = mbPrimitiveGroup(group);
    setDrawn(prims, true);
    const uint16_t id = nodeGetClassId(cur);
    // The selection already stands on a polyhedron or a group inside the metaball, so showing the
    // primitives was all there was to do.
    if (cur != group && (id == kClassPolyhedron || id == kClassGroup)) return;
    auto* g = static_cast<MetaballGroup*>(group);
    void* pick = nullptr;
    // The remembered pointer can outlive its node or its place in this group, so it counts only
    // while the group's tree still contains it. Otherwise the loop below takes the first
    // polyhedron or group among the primitives.
    if (g->rememberedPrimitive && g->rememberedPrimitive != group &&
        nodeTreeContains(group, g->rememberedPrimitive))
        pick = g->rememberedPrimitive;
    for (void* c = prims ? nodeFirstSubobject(prims) : nullptr; !pick && c; c = nodeNextSubobject(c)) {
        const uint16_t cid = nodeGetClassId(c);
        if (cid == kClassPolyhedron || cid == kClassGroup) pick = c;
    }
    if (pick) {
        selSetCurrobj(pick, kWalkAll, 0x4000);
        selUpdateControls();
    }
    if (onDemand()) {
        setDrawn(mbOutput(group), false);
        viewsRedrawScene();
        return;
    }
    int32_t built = 0;
    Polyhedron* out = polygonize(group, kMbModeIfStale, &built);
    // The surface is shown even when it was not rebuilt, as the on-demand branch may have hidden
    // it earlier. The scene is redrawn only after a rebuild.
    setDrawn(out, true);
    if (built) viewsRedrawScene();
}

void selectWholeGroup() {
    void* cur = selGetCurrobj();
    void* group = mbFindGroup(cur);
    if (!group) return;
    if (cur != group) {
        const uint16_t id = nodeGetClassId(cur);
        // Other classes are not remembered, because selectPrimitive goes back to polyhedra and
        // groups.
        if (id == kClassPolyhedron || id == kClassGroup)
            static_cast<MetaballGroup*>(group)->rememberedPrimitive = cur;
        if (!onDemand()) {
            selSetCurrobj(mbPrimitiveGroup(group), kWalkAll, 0x4000);
            setDrawn(mbPrimitiveGroup(group), false);
        }
        selSetCurrobj(group, kWalkAll, 0x4001);
    }
    mbPanelSetup();
}

// Makes the volume of the current primitive carry the sign; true when it
// was a primitive.
void setSign(bool negative) {
    void* cur = selGetCurrobj();
    if (isPrimitive(cur)) {
        Polyhedron* p = static_cast<Polyhedron*>(cur);
        int32_t bits = 0;
        std::memcpy(&bits, &p->second, sizeof bits);
        // The sign is read from the float's bits. 2.0 is 0x40000000, above 0, and flips for a
        // negative request; -2.0 is 0xC0000000, above 0x80000000, and flips for a positive one.
        // Both zeros fail both tests, so a volume of 0 is left alone.
        const bool flip = negative ? bits > 0 : uint32_t(bits) > 0x80000000u;
        if (flip) {
            p->second = -p->second;
            void* group = mbFindGroup(cur);
            // The changed volume no longer equals the cached one, so the stale check in
            // mbPolygonize leads to a rebuild. On demand the mesh stays as it is and is merely
            // redrawn.
            if (!onDemand()) {
                int32_t built = 0;
                (void)polygonize(group, kMbModeIfStale, &built);
                if (built) viewsRedrawScene();
            } else if (Polyhedron* out = mbOutput(group)) {
                viewsRedrawObject(out);
            }
        }
        viewsRedrawCurrent();
    }
}

void commandHandler(uint16_t, uint16_t value, uint16_t) {
    // The shift runs out of the 16 bits after 32768 and gives 0, which ends the loop. Several set
    // bits run in rising order: 130 selects the metaball (2) and then adds a sphere (128).
    for (uint16_t bit = 1; bit; bit = uint16_t(bit << 1))
        if (value & bit) (void)mbCommand(bit);
}
void showModeHandler(uint16_t, uint16_t value, uint16_t old) {
    mbPanelShowMode(value, old);
}
void toggleHandler(uint16_t, uint16_t value, uint16_t old) {
    mbPanelToggle(value, old);
}
}  // namespace

// Returns 0 only when the conversion was declined or failed. Unknown bits and an add that did not
// succeed also give 1, so the result does not prove that something was made.
int32_t mbCommand(uint16_t bit) {
    switch (bit) {
        case 1:
            (void)navActivateTool(1);
            (void)svSet(kStateInfogroups6, uint16_t(svGet(kStateInfogroups6) | 0x100));
            return 1;
        case 2:
            selectMetaball();
            return 1;
        case 4:
            selectPrimitive();
            return 1;
        case 8:
            return mbConvertToPolyhedron(nullptr) ? 1 : 0;
        case 16:
            selectWholeGroup();
            return 1;
        case 128:
        case 256:
        case 512:
        case 1024:
        case 2048:
            mbAddPrimitive(bit);
            return 1;
        default:
            return 1;
    }
}

// Finds or creates the group, makes the mesh, places it by a reference primitive, attaches and
// selects it, then brings the surface up to date unless the mode is on demand.
void mbAddPrimitive(uint16_t bit) {
    (void)navActivateTool(1);
    fileMarkSceneChanged(1);
    void* group = mbFindGroup(selGetCurrobj());
    if (!group) {
        if (mbGroupCreate(&group) < 0) return;
        // A group that cannot be completed and put in the scene is deleted whole, so no half-made
        // metaball stays behind.
        if (mbCreatePrimitiveGroup(group) < 0 || nodeSetName(group, "Metaball", 0) < 0 ||
            sceneAddObject(group, kAddSelect | kAddKeepMarks) < 0) {
            (void)nodeDeleteTree(group);
            return;
        }
        for (int16_t s : {kStateMetaballsRenderRes, kStateMetaballsResolution})
            if (svGet(s) < kMbResolutionMin) (void)svSet(s, kMbResolutionMin);
    }
    void* prims = mbPrimitiveGroup(group);
    Polyhedron* p = primitiveMesh(bit);
    if (!p || !prims) {
        // The mesh is not yet in a tree here, so nothing else would free it.
        if (p) (void)nodeDeleteTree(p);
        return;
    }
    void* cur = selGetCurrobj();
    // The new primitive is modelled on the current polyhedron of this group, else on the last one
    // among the primitives. In a fresh group there is none, and it keeps the transform it was
    // created with.
    void* ref = nodeGetClassId(cur) == kClassPolyhedron && mbFindGroup(cur) == group
                    ? cur
                    : nodeFindLastOfClass(prims, kClassPolyhedron);
    if (ref) {
        p->head.xform = nodeHeader(ref)->xform;
        std::memcpy(p->head.axes, nodeHeader(ref)->axes, sizeof p->head.axes);
        if (svGet(kStateMetaballsOffset) & 32) {
            Mx34 rot;
            float scale[6];
            mxUnMatrix3f(&p->head.xform, &rot, scale);
            TransformRecord xf;
            xformInit(&xf);
            // With a scale of 3 the shift is 6.15, slightly more than the 6 at which two spheres
            // of radius 3 would touch, so the new one does not cover its reference.
            const float by[3] = {2.05f * scale[0], 0, 0};
            xformTranslate(&xf, by, nullptr);
            (void)nodeApplyXformTree(p, &xf, kWalkAll);
        }
    }
    paintPrimitive(p);
    (void)nodeSetName(p, "MBprim", 0);
    (void)animCreateScriptTree(p);
    // Attaching hands the mesh to the group. Up to this point a failure must delete it here.
    if (nodeAttachChild(prims, p) < 0) {
        (void)nodeDeleteTree(p);
        return;
    }
    if (selGetCurrobj() != p) selSetCurrobj(p, kWalkAll, 0x4080);
    if (onDemand()) {
        redrawViewsOf("Wire");
    } else {
        // One more primitive than the cache holds makes the surface stale, so this call rebuilds
        // it.
        int32_t built = 0;
        (void)polygonize(group, kMbModeIfStale, &built);
        if (built) viewsRedrawScene();
    }
    viewsRedrawCurrent();
    stateSet(kStateBlobModes, 1);
    selUpdateControls();
}

// A null object stands for the current selection. Null comes back when there is no metaball, the
// user declines or no surface can be made; on success the group is gone and pointers into it are
// dead.
Polyhedron* mbConvertToPolyhedron(void* object) {
    void* group = mbFindGroup(object ? object : selGetCurrobj());
    if (!group) return nullptr;
    if (!msgBoxYesNo(kStrAlert, kStrConvertMetaball)) return nullptr;
    const bool wasCurrent = !object || object == selGetCurrobj();
    if (wasCurrent) {
        // The selection must leave the primitives, since they are deleted with the group at the
        // end.
        if (selGetCurrobj() != group) selSetCurrobj(group, kWalkAll, 0);
        setDrawn(mbPrimitiveGroup(group), false);
    }
    Polyhedron* out = polygonize(group, kMbModeFull, nullptr);
    if (!out) return nullptr;
    cursorBeginWait();
    meshFree(out);
    int32_t rc = meshBuild(out, 0);
    if (rc < 0) {
        // Not a closed manifold: once more a little finer.
        const uint16_t res = svGet(kStateMetaballsResolution);
        (void)svSet(kStateMetaballsResolution, uint16_t(res + 5));
        // Without this reset an unchanged surface could still count as fine enough and be returned
        // again. The resolution state is raised just for this call, say from 40 to 45, and then
        // put back.
        static_cast<MetaballGroup*>(group)->cachedResolution = 0;
        Polyhedron* again = polygonize(group, kMbModeFull, nullptr);
        (void)svSet(kStateMetaballsResolution, res);
        // A raised resolution above the maximum is refused before the output is touched, so the
        // first surface is still there to convert.
        if (again) {
            out = again;
            meshFree(out);
            rc = meshBuild(out, 0);
        }
    }
    // Merging and compacting need the mesh that meshBuild made. If both attempts failed, the
    // surface is converted with its plain triangles.
    if (rc >= 0) {
        const uint16_t s125 = svGet(125);
        (void)svSet(125, 1);
        meshMergeCoplanarFaces(out);
        (void)meshCompact(out);
        (void)meshRebuildFacesTree(out);
        (void)svSet(125, s125);
        polyhBuildEdges(out);
        out->head.flags |= kNodeGeometryChanged;
        // The box and adjacency are out of date after the merge; clearing their flags comes before
        // the calls that compute them anew.
        out->head.flags &= ~(kNodeBoxValid | kNodeAdjacencyValid);
        (void)polyhGetBBox(out);
        (void)polyhComputeAdjacency(out);
        (void)nodeUpdateDerived(out, 3);
    }
    (void)nodeAttachChild(nullptr, out);
    // From here the surface has to stand outside the group, because the whole tree of the group is
    // deleted below while this polyhedron is returned. It also takes over the group's animation
    // script before that.
    setDrawn(out, true);
    (void)sceneAddObject(out, wasCurrent ? uint16_t(kAddSelect | kAddKeepMarks) : uint16_t(0));
    (void)animDeleteScript(out);
    (void)animCopyScript(group, out);
    (void)nodeSetName(out, "MBconv", 0);
    // The selection moves on before the group is deleted, so it never points at a freed node.
    if (selGetCurrobj() == group) selSetCurrobj(out, kWalkAll, 0);
    (void)nodeAttachChild(nullptr, group);
    (void)nodeDeleteTree(group);
    fileMarkSceneChanged(1);
    infoRefreshObject(1);
    cursorEndWait();
    return out;
}

// Meant for an object inside a metaball: the group itself, an object outside and the on-demand
// mode give 0. The rebuild mode skips the stale check, so the surface is made anew even if the
// cache still matches.
int32_t mbRefreshGroupOf(void* object) {
    void* group = mbFindGroup(object);
    if (!group || group == object || onDemand()) return 0;
    (void)polygonize(group, kMbModeRebuild, nullptr);
    viewsRedrawScene();
    return 1;
}

void mbPanelShowMode(uint16_t value, uint16_t old) {
    void* cur = selGetCurrobj();
    void* group = mbFindGroup(cur);
    if (!group) return;
    if (value == 1) {
        setDrawn(mbPrimitiveGroup(group), true);
        setDrawn(mbOutput(group), false);
        viewsRedrawScene();
        return;
    }
    if (value != 2 && value != 4) return;
    setDrawn(mbOutput(group), true);
    int32_t built = 0;
    Polyhedron* out = polygonize(group, kMbModeIfStale, &built);
    setDrawn(out, true);
    // Coming from mode 1 the surface was hidden, so the views need a redraw even if nothing was
    // rebuilt.
    if (!built && old != 1) return;
    if (cur == group) selSetCurrobj(group, kWalkAll, 0x4080);
    viewsRedrawScene();
}

void mbPanelToggle(uint16_t value, uint16_t old) {
    const uint16_t changed = uint16_t(value ^ old);
    // Starts from the old value and handles one changed bit per call, in the order 32, 1, 2, 16;
    // further changes in the same call are dropped.
    uint16_t now = old;
    if (changed & 32) {
        now = uint16_t((old & 32) ? (old & ~32u) : (old | 32u));
    } else if (changed & 1) {
        setSign(true);
        // Bits 1 and 2 exclude each other. Old 2 with value 3 gives 1, and pressing the lit
        // button, old 1 with value 0, leaves it at 1.
        now = uint16_t((old & ~2u) | 1u);
    } else if (changed & 2) {
        setSign(false);
        now = uint16_t((old & ~1u) | 2u);
    } else if (changed & 16) {
        (void)mbVolumeToolToggle(1);
        now = uint16_t((old & 16) ? (old & ~16u) : (old | 16u));
    }
    (void)svSet(kStateMetaballsOffset, now);
}

void mbPanelSetup() {
    void* cur = selGetCurrobj();
    void* group = mbFindGroup(cur);
    // Outside a metaball the sign and volume buttons go dark, but bit 32 is kept, so the offset
    // choice lasts until the next primitive is added.
    if (!group) {
        if (svGet(kStateBlobModes) & 7) stateSet(kStateObjectModes, 8);
        (void)svDisable(kStateBlobModes, 7);
        (void)svSet(kStateMetaballsOffset, uint16_t(svGet(kStateMetaballsOffset) & 32));
        (void)svDisable(kStateMetaballsOffset, 1 | 2 | 16);
        (void)svSet(kStateInfogroups6, uint16_t(svGet(kStateInfogroups6) & ~0x100));
        return;
    }
    svEnable(kStateBlobModes, 7);
    (void)svDisable(108, 0xFFFF);
    (void)svDisable(97, 1 | 2);
    svEnable(57, 1024);
    svEnable(316, 32);
    (void)svDisable(76, 0xFFFF);
    svEnable(76, 1 | 2);
    if (cur != group) {
        (void)svDisable(kStateTool, 2);
        svEnable(76, 8 | 64);
        // A primitive directly in the primitive group has the metaball as its grandparent, and bit
        // 8 is taken away again. It stays enabled for nodes nested deeper.
        if (nodeGetParentRaw(nodeGetParentRaw(cur)) == group) (void)svDisable(76, 8);
    } else {
        svEnable(kStateTool, 2);
        if (selIsSubpart(cur)) svEnable(76, 8);
    }
    svEnable(kStateTool, 256);
    if (isPrimitive(cur)) {
        svEnable(kStateMetaballsOffset, 1 | 2 | 16);
        uint16_t v = svGet(kStateMetaballsOffset);
        // The lit button follows the stored volume: positive shows 2, otherwise 1. This keeps it
        // right when the selection moves between primitives of different sign.
        v = mbVolumeIsPositive(static_cast<Polyhedron*>(cur)->second) ? uint16_t((v & ~1u) | 2u)
                                                                       : uint16_t((v & ~2u) | 1u);
        (void)svSet(kStateMetaballsOffset, v);
    } else {
        (void)svSet(kStateMetaballsOffset, uint16_t(svGet(kStateMetaballsOffset) & 32));
        (void)svDisable(kStateMetaballsOffset, 1 | 2 | 16);
    }
}

void mbRegisterStateHandlers() {
    (void)stateRegisterHandler(kStateMetaballCommands, kStateMetaballCommands, commandHandler);
    (void)stateRegisterHandler(kStateMetaballsRefresh, kStateMetaballsRefresh, showModeHandler);
    (void)stateRegisterHandler(kStateMetaballsOffset, kStateMetaballsOffset, toggleHandler);
}
