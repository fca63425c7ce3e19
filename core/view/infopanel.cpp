// The object information panel; see infopanel.h. Shown values are model
// values times the display factor of the unit in use (the object's units
// with state 43 bit 1, else the world units of state 44); typed values are
// divided by it.
//
// Holds: every text field written here releases its previous atom; a typed
// text is copied into a bounded, terminated buffer before it is evaluated.
#include "core/model/deform/deformtool.h"
#include "core/base/stateids.h"
#include "core/view/infopanel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/VRML/VRMLINLN.h"
#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/expr.h"
#include "core/base/node.h"
#include "core/base/nodegeom.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/formats/normalise.h"
#include "core/model/deform/deformlink.h"
#include "core/model/deform/deformstep.h"
#include "core/model/pedit/peditundo.h"
#include "core/model/selection.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/xformtree.h"
#include "core/special/metaball.h"
#include "core/standins/objecttools.h"
#include "core/special/paint3d.h"
#include "core/model/pedit/peditnum.h"
#include "core/sim/skeleton.h"
#include "core/VRML/soundpanel.h"
#include "core/view/lightpanel.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"

namespace {

constexpr uint16_t kInfoPanelOpen = 0x1;  // state 10
constexpr uint16_t kObjectUnitsOn = 0x1;  // state 43
constexpr uint16_t kClassVertexGroup = 15;
constexpr uint16_t kClassDimension = 30;
constexpr uint16_t kXformKindPedit = 0x100;
constexpr uint16_t kXformKindKeys = 0x40;
constexpr int32_t kFieldTextSize = 256;
// Frame types of the edits' auto-keys.
constexpr int32_t kKeysRotate = 2;
constexpr int32_t kKeysMove = 3;
constexpr int32_t kKeysScale = 4;
constexpr int32_t kKeysDeform = 5;
constexpr float kRadPerDegree = 0.017453292519944444f;
constexpr float kDegreePerRad = 57.29578f;

bool panelOpen() {
    return (svGet(kStateInfogroups3) & kInfoPanelOpen) != 0;
}

// The old handle is read before svSet replaces it, since afterwards nothing here could release it.
// A handle of 0 means the field held no text.
void setText(int16_t state, const char* text) {
    const AtomHandle old = svGet(state);
    if (old) atomRelease(old);
    (void)svSet(state, atomIntern(text));
}

void setFloat(int16_t state, const char* format, float value) {
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(value));
    setText(state, text);
}

// Reads the states on each call, so a unit written just before takes effect at once. With a factor
// of 100, a model value of 1.5 shows as 150.000 and a typed 150 becomes 1.5 again.
float displayFactor() {
    const uint16_t unit =
        (svGet(kStateUnitFlags) & kObjectUnitsOn) ? svGet(kStateObjectUnits) : svGet(kStateWorldUnits);
    return unitsPerMeter(unit);
}

uint16_t* unitsOf(void* node) {
    return static_cast<uint16_t*>(nodeGetAspect(node, kAspectUnits));
}

// The vertex group of the tree when there is exactly one.
void* onlyVertexGroup(void* root) {
    // The count tells exactly one group from none or several. In the last two cases the result is
    // null and infoTarget falls back to the object itself.
    struct Found {
        void* group;
        int32_t count;
    } found{nullptr, 0};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.mode = kWalkAll;
    req.argument = &found;
    req.callback = [](void* node, void* arg) -> int32_t {
        auto* f = static_cast<Found*>(arg);
        if (nodeGetClassId(node) == kClassVertexGroup) {
            f->group = node;
            f->count += 1;
        }
        return 0;
    };
    (void)treeWalk(root, &req);
    return found.count == 1 ? found.group : nullptr;
}

// What the transform fields show and edit.
void* infoTarget() {
    // The deform record of an active lattice comes first, so typed values then act on the lattice
    // and not on the object. Next comes a single vertex group, and last the current object. Null
    // means that nothing is selected.
    void* cur = selGetCurrobj();
    if (void* lattice = deformGetActive(selGetCurrobj()))
        if (void* rec = nodeFindChild(lattice, kClassDeformRecord)) return rec;
    if (!cur) return nullptr;
    if (void* group = onlyVertexGroup(cur)) return group;
    return cur;
}

float* axesOf(void* node) {
    return static_cast<float*>(nodeGetAspect(node, kAspectAxes));
}

// Adds to the caller's totals, which must therefore start at zero. A polyhedron hidden by level of
// detail is left out, but its children are still visited.
void countTree(void* node, uint32_t* polygons, uint32_t* vertices) {
    if (nodeGetClassId(node) == kClassPolyhedron && !(nodeHeader(node)->flags & kNodeLodHidden)) {
        auto* p = static_cast<Polyhedron*>(node);
        *polygons += static_cast<uint32_t>(p->faceCount);
        *vertices += p->vertexCount;
    }
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
        countTree(c, polygons, vertices);
}

// A state holds 16 bits, so each count takes two fields, the high word first. For example, 70000
// polygons give 1 in state 288 and 4464 in state 289. States 301 to 304 are set to zero.
void writeCounts(uint32_t polygons, uint32_t vertices) {
    static constexpr int16_t kCountFields[] = {288, 289, 299, 300, 301, 302, 303, 304};
    for (int16_t s : kCountFields) svEnable(s, 0xFFFF);
    (void)svSet(288, static_cast<uint16_t>(polygons >> 16));
    (void)svSet(289, static_cast<uint16_t>(polygons));
    (void)svSet(299, static_cast<uint16_t>(vertices >> 16));
    (void)svSet(300, static_cast<uint16_t>(vertices));
    for (int16_t s : {301, 302, 303, 304}) (void)svSet(s, 0);
}

void enableTransformFields(bool on) {
    // Relies on position, rotation and size having consecutive state numbers in that order, nine
    // fields in all. The handler's range tests and the per-axis offsets rely on the same order.
    for (int16_t s = kStateInfoPositionX; s <= kStateInfoSizeZ; ++s) {
        if (on)
            svEnable(s, 0xFFFF);
        else
            (void)svDisable(s, 0xFFFF);
    }
}

// The text of a typed field, terminated; false (and nothing evaluated) for
// a text longer than a field holds.
bool fieldText(uint16_t atom, char* out) {
    // Atom 0 counts as an empty text here and does not fail.
    const char* text = atom ? atomGetString(atom) : nullptr;
    const size_t n = text ? std::strlen(text) : 0;
    // At most 255 characters pass, which leaves the last byte of the caller's buffer for the
    // terminator. out must hold kFieldTextSize bytes.
    if (n >= static_cast<size_t>(kFieldTextSize)) return false;
    std::memcpy(out, text ? text : "", n);
    out[n] = 0;
    return true;
}

// 1 with the value of the expression, 0 when it failed (its box shown).
int32_t infoEvalField(uint16_t atom, float* value) {
    char text[kFieldTextSize];
    if (!fieldText(atom, text)) return 0;
    ExprContext ctx;
    if (exprPrepare(&ctx, text) < 0) return 0;
    // Infinity and NaN count as failures too, so they can't reach a node's transform. On a result
    // of 0 the content of value must not be used.
    return exprEvaluate(&ctx, value) == 1 && ctx.error == 0 && std::isfinite(*value);
}

// The new axes from the three angle fields, the changed one from value.
int32_t infoRotationFromFields(const float* axes, uint16_t state, uint16_t value, float* out) {
    // One bad field cancels the whole rotation, and out is written after all three angles have
    // been read.
    float deg[3];
    for (int32_t i = 0; i < 3; ++i) {
        const auto s = static_cast<uint16_t>(kStateInfoRotationX + i);
        // The text just typed is not yet in its state, so svGet would return the old one. The
        // changed field is therefore read from value and the other two from their states.
        if (!infoEvalField(s == state ? value : svGet(static_cast<int16_t>(s)), &deg[i])) return 0;
    }
    const float sx = std::sin(deg[0] * kRadPerDegree), cx = std::cos(deg[0] * kRadPerDegree);
    const float sy = std::sin(deg[1] * kRadPerDegree), cy = std::cos(deg[1] * kRadPerDegree);
    const float sz = std::sin(deg[2] * kRadPerDegree), cz = std::cos(deg[2] * kRadPerDegree);
    // The first three numbers keep the present origin, so the object turns in place. The other
    // nine are the x, y and z axes for a turn about X, then Y, then Z. With Z at 90 and the others
    // at 0 they are (0, -1, 0), (1, 0, 0) and (0, 0, 1). infoShowTransform takes the angles back
    // out of this same layout, so the two must change together.
    const float r[12] = {axes[0],
                         axes[1],
                         axes[2],
                         cz * cy,
                         sy * sx * cz - sz * cx,
                         sy * cz * cx + sz * sx,
                         sz * cy,
                         sz * sy * sx + cz * cx,
                         sz * sy * cx - cz * sx,
                         -sy,
                         sx * cy,
                         cx * cy};
    std::memcpy(out, r, sizeof r);
    return 1;
}

void redrawDimension() {
    if (void* dim = nodeFindChild(selGetCurrobj(), kClassDimension)) viewsRedrawObject(dim);
}

// Takes the place of the auto-key and navApplyToTree steps that applyEdit runs for other nodes.
// The record receives the transform, while the deform key and the undo entry are made for the
// active lattice that holds it.
void infoApplyToDeformRecord(void* record, TransformRecord* r) {
    void* cur = selGetCurrobj();
    void* lattice = deformGetActive(selGetCurrobj());
    (void)subdivUndivideTree(cur, 16, 0);
    (void)deformRecApplyXform(record, r);
    deformMarkLinksDirty(cur, lattice);
    deformSuspendTree(cur);
    deformResumeTree(cur);
    (void)animAutoKey(lattice, kKeysDeform);
    (void)deformPushLatticeXformUndo(static_cast<Lattice*>(lattice), r, nullptr);
}

// The common end of the three edits.
void applyEdit(void* node, TransformRecord* r, int32_t frameType) {
    // The kind flag must be in the record before the calls below, which all receive this record.
    if (nodeGetClassId(node) == kClassPeditRecord) r->kind |= kXformKindPedit;
    (void)nodeApplyXformTree(node, r, 3);
    if (nodeGetClassId(node) == kClassDeformRecord) {
        infoApplyToDeformRecord(node, r);
    } else {
        // The keys flag is set when at least one key was made, and before navApplyToTree gets the
        // record. The frame type tells which kind of edit is keyed.
        if (animAutoKey(node, frameType) > 0) r->kind |= kXformKindKeys;
        (void)navApplyToTree(node, r, 1);
    }
    void* cur = selGetCurrobj();
    // The group refresh is tried only when the object has a metaball group. If there is none, or
    // the refresh reports zero, the current view is redrawn instead.
    if (!(mbFindGroup(cur) && mbRefreshGroupOf(cur))) viewsRedrawCurrent();
}

void unitsChanged(uint16_t state, uint16_t value, bool redrawDim) {
    (void)svSet(static_cast<int16_t>(state), value);
    // The state is already stored at this point. That order matters because infoShowTransform
    // converts with the factor displayFactor reads from the states.
    if (redrawDim) redrawDimension();
    infoShowTransform();
    peditShowNumericEntry();
}

void fieldHandler(uint16_t state, uint16_t value, uint16_t old) {
    infoFieldChanged(state, value, old);
}

}  // namespace

void infoRefreshObject(int32_t full) {
    // Name, counts and type describe the target, which may be a deform record or vertex group
    // below the current object. A null target leads to the scene branch.
    void* target = full ? infoTarget() : nullptr;
    uint32_t polygons = 0, vertices = 0;
    if (target) {
        countTree(target, &polygons, &vertices);
        char name[kFieldTextSize] = "";
        // A failed lookup may leave anything in the buffer, so it is cut to an empty name.
        if (nodeGetName(target, name, sizeof name) < 0) name[0] = 0;
        svEnable(kStateInfoName, 0xFFFF);
        setText(kStateInfoName, name);
        writeCounts(polygons, vertices);
        enableTransformFields(true);
        infoShowTransform();
        soundPanelFromObject();
        objTypeField(target);
        return;
    }
    svEnable(kStateInfoName, 0xFFFF);
    // Without a scene both counts stay 0. The transform fields are disabled below because a whole
    // scene has no single position, rotation or size to edit here.
    if (void* scene = sceneGetCurrent()) countTree(scene, &polygons, &vertices);
    setText(kStateInfoName, "Scene");
    writeCounts(polygons, vertices);
    enableTransformFields(false);
}

void infoRefreshObjectIfShown() {
    if (!panelOpen()) return;
    infoRefreshObject(1);
    svFlush(1);
}

void infoRefreshTransformIfShown() {
    if (!panelOpen()) return;
    infoShowTransform();
    svFlush(1);
}

// Numbers come from the target, but units, inline mark and hidden mark come from the current
// object. Without a current object, or when the target has no axes, the fields keep what they
// show.
void infoShowTransform() {
    void* cur = selGetCurrobj();
    void* target = infoTarget();
    float* axes = target ? axesOf(target) : nullptr;
    if (!cur || !axes) return;
    // The object's unit must be in its state before displayFactor runs, or the numbers would be
    // scaled with the unit of the object shown before.
    if (uint16_t* u = unitsOf(cur)) (void)svSet(kStateObjectUnits, *u);
    const float f = displayFactor();
    for (int32_t i = 0; i < 3; ++i)
        setFloat(static_cast<int16_t>(kStateInfoPositionX + i), "%.3f", axes[i] * f);
    const float* x = axes + 3;
    const float* y = axes + 6;
    const float* z = axes + 9;
    // Inverts the matrix of infoRotationFromFields, where z[0] is minus the sine of the Y angle.
    // asin gives -90 to 90 degrees, so a typed Y of 120 comes back as an equal turn with other X
    // and Z angles.
    const float ry = std::asin(-z[0]);
    const float c = std::cos(ry);
    float rx, rz;
    // Near 90 degrees of Y the four elements used here shrink to almost nothing and would give
    // random angles. Z is then fixed at 0 and X is read from x[1] and y[1].
    if (std::fabs(c) >= 1e-6f) {
        rz = std::atan2(y[0] / c, x[0] / c);
        rx = std::atan2(z[1] / c, z[2] / c);
    } else {
        rz = 0;
        rx = std::atan2(x[1], y[1]);
    }
    const float angles[3] = {rx, ry, rz};
    // Adding 0.0f turns a negative zero into a plain one. An unturned object has z[0] = 0, so
    // asin(-z[0]) is -0 and would print as -0.00.
    for (int32_t i = 0; i < 3; ++i)
        setFloat(static_cast<int16_t>(kStateInfoRotationX + i), "%.2f", angles[i] * kDegreePerRad + 0.0f);
    // infoFieldChanged asks for the extent with the same arguments, so a typed size is compared
    // with the very size shown here.
    BBox6 box{};
    (void)nodeGetExtent(target, axes, nullptr, &box);
    for (int32_t i = 0; i < 3; ++i) {
        const auto s = static_cast<int16_t>(kStateInfoSizeX + i);
        svEnable(s, 0xFFFF);
        setFloat(s, "%.3f", (box.max[i] - box.min[i]) * f);
    }
    if (uint16_t* u = unitsOf(cur)) (void)svSet(kStateObjectUnits, *u);
    // Only bit 0 is changed, and the other bits of the state are kept.
    const uint16_t inl = svGet(kStateInlineAnchor);
    (void)svSet(kStateInlineAnchor, VRMLObjectFirstInline(cur) ? (inl | 1) : (inl & 0xFFFE));
    (void)svSet(kStateHideObject, (nodeHeader(cur)->flags & kNodeHidden) ? 2 : 0);
}

void infoFieldChanged(uint16_t state, uint16_t value, uint16_t old) {
    if (state == kStateInfoName) {
        // When both handles are the same, releasing the old one would drop the atom that is stored
        // below.
        if (old && old != value) atomRelease(old);
        if (void* target = infoTarget()) (void)nodeSetNameText(target, value);
        (void)animRuxEditorRefreshAll();
        (void)svSet(kStateInfoName, value);
        return;
    }
    if (state == kStateUnitFlags || state == kStateWorldUnits) {
        const bool world = !(svGet(kStateUnitFlags) & kObjectUnitsOn);
        // A new world unit redraws the dimension only while object units are off, because
        // displayFactor uses the world unit just then. A change of the flag itself redraws it in
        // either case.
        unitsChanged(state, value, state == kStateUnitFlags || world);
        return;
    }
    if (state == kStateObjectUnits) {
        // The unit is written to the object as well as to the state. infoShowTransform copies the
        // object's unit into the state, so a change made to the state alone would be undone at
        // once.
        uint16_t* u = unitsOf(selGetCurrobj());
        if (!u) return;
        *u = value;
        unitsChanged(state, value, true);
        return;
    }
    // Other states are stored as they come. The code below can then rely on one of the nine
    // transform fields.
    if (state < kStateInfoPositionX || state > kStateInfoSizeZ) {
        (void)svSet(static_cast<int16_t>(state), value);
        return;
    }
    void* target = infoTarget();
    float* axes = target ? axesOf(target) : nullptr;
    if (!axes) return;
    const float f = displayFactor();
    // Position and size need one expression. A rotation takes the else branch, since its matrix
    // depends on all three angle fields.
    if (state <= kStateInfoPositionZ || state >= kStateInfoSizeX) {
        float v = 0;
        if (infoEvalField(value, &v)) {
            if (state <= kStateInfoPositionZ) {
                // The typed position is absolute, but infoMoveBy wants a difference in model
                // units. With a factor of 100, a present value of 2 and a typed 250, the move is
                // 250 / 100 - 2 = 0.5.
                const int32_t axis = state - kStateInfoPositionX;
                float d[3] = {0, 0, 0};
                d[axis] = v / f - axes[axis];
                infoMoveBy(target, d[0], d[1], d[2]);
            } else {
                const int32_t axis = state - kStateInfoSizeX;
                // One bit stands for each axis: 1, 2 and 4 for X, Y and Z. Lights and cameras
                // scale on all axes together (7), except that Z of a spot light or a camera scales
                // alone (4).
                int16_t mask = static_cast<int16_t>(1 << axis);
                const uint16_t cls = nodeGetClassId(target);
                if (cls == kClassLight)
                    mask = (static_cast<LightNode*>(target)->kind == kLightSpot && axis == 2) ? 4 : 7;
                else if (cls == kClassCamera)
                    mask = axis == 2 ? 4 : 7;
                BBox6 box{};
                (void)nodeGetExtent(target, axes, nullptr, &box);
                const float extent = box.max[axis] - box.min[axis];
                // A flat extent can't be divided by, and a size of 0 would flatten the object so
                // that no later factor could restore it; both are ignored. With a factor of 100,
                // an extent of 2 and a typed 300, the scale is 3 / 2 = 1.5.
                if (extent != 0 && v != 0) infoScaleBy(target, mask, (v / f) / extent);
            }
        }
    } else {
        float next[12];
        if (infoRotationFromFields(axes, state, value, next)) {
            // axes points at the node's own data, which the edit changes, so the present axes are
            // passed as a copy.
            float present[12];
            std::memcpy(present, axes, sizeof present);
            infoRotateTo(target, present, next);
        }
    }
    // The typed atom was not stored in the state, so it is released here. The state still holds
    // the old atom, which setText releases as infoShowTransform writes the new number. After a
    // failed expression this puts the present value back.
    if (value) atomRelease(value);
    infoShowTransform();
}

void objTypeField(void* node) {
    paint3dShowTextureName(node);
    const char* type = "";
    float* lod = nullptr;
    switch (nodeGetClassId(node)) {
        case kClassPolyhedron:
            // A polyhedron without a parent gets an empty type text.
            if (void* parent = nodeGetParentRaw(node)) {
                const bool level = nodeGetClassId(parent) == kClassGroup &&
                                   (static_cast<GroupNode*>(parent)->groupFlags & kGroupLod);
                type = level ? "LOD Child" : "Object";
                if (level) lod = static_cast<float*>(nodeGetAspect(node, kAspectLodSwitch));
            }
            break;
        case kClassGroup: {
            auto* g = static_cast<GroupNode*>(node);
            // The level-of-detail flag is tested first, so a group that also has the inline flag
            // shows as "LOD Group".
            if (g->groupFlags & kGroupLod) {
                type = "LOD Group";
                // The value shown is that of the first child not hidden, which is the level in
                // view.
                for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
                    if (!(nodeHeader(c)->flags & kNodeLodHidden)) {
                        lod = static_cast<float*>(nodeGetAspect(c, kAspectLodSwitch));
                        break;
                    }
            } else if (g->groupFlags & kGroupInline) {
                type = "Inline Group";
            } else {
                type = ikGetRootObject(node) ? "IK Group" : "Group";
            }
            break;
        }
        case kClassLight:
            type = "Light";
            break;
        case kClassCamera:
            type = "Camera";
            break;
        case kClassJoint:
            type = "Joint";
            break;
        default:
            break;
    }
    setText(kStateInfoType, type);
    // Without a level-of-detail value the field is left as it was.
    if (lod) setFloat(kStateLodValue, "%f", *lod);
}

// The offsets are in model units; a caller with display values divides them first, as
// infoFieldChanged does.
void infoMoveBy(void* node, float dx, float dy, float dz) {
    TransformRecord r;
    xformInitFromNode(&r, node);
    const float v[3] = {dx, dy, dz};
    xformTranslate(&r, v, nullptr);
    applyEdit(node, &r, kKeysMove);
}

void infoRotateTo(void* node, const float* presentAxes, const float* newAxes) {
    // From the present axes back to the world's, then from the world's to
    // the new ones.
    TransformRecord next, r;
    xformInit(&next);
    // Both arrays hold the origin in their first three numbers and the axes from the fourth on.
    xformFromAxes(&next, newAxes, newAxes + 3, 0);
    xformInitFromNode(&r, node);
    xformFromAxes(&r, presentAxes, presentAxes + 3, 0);
    // If the present transform can't be inverted, the node stays untouched and nothing is keyed.
    if (xformComposeInverse(&r, &next) < 0) return;
    applyEdit(node, &r, kKeysRotate);
}

// The factor multiplies the present size, so 1 changes nothing. The node's own origin and axes are
// handed to xformScale as the frame to scale in.
void infoScaleBy(void* node, int16_t axisMask, float factor) {
    float* axes = axesOf(node);
    if (!axes) return;
    TransformRecord r;
    xformInitFromNode(&r, node);
    xformScale(&r, axes, axes + 3, axisMask, factor);
    applyEdit(node, &r, kKeysScale);
}

void infoRegisterStateHandlers() {
    (void)stateRegisterHandler(kStateUnitFlags, kStateObjectUnits, fieldHandler);
    (void)stateRegisterHandler(kStateInfoName, kStateInfoName, fieldHandler);
    (void)stateRegisterHandler(kStateInfoPositionX, kStateInfoSizeZ, fieldHandler);
    lightRegisterStateHandlers();
}
