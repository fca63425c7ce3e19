// The physics panels and their commands: attaching, the handle being
// edited, pins and joints, erasing, runs, the panel fields of the selected
// attribute with their undo, material presets, winds and their strength;
// see physpanel.h.
#include "core/sim/physpanel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/model/erase.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/xformtree.h"
#include "core/sim/physrun.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"

namespace {
// physRegisterStateHandlers() registers some of these as ranges, 570 to 572, 579 to 582 and 654 to
// 655, so the fields of a range must keep neighbouring numbers.
constexpr int16_t kStatePanelMass = 570;
constexpr int16_t kStatePanelElasticity = 571;
constexpr int16_t kStatePanelResistance = 572;
constexpr int16_t kStatePanelSpeed = 579;
constexpr int16_t kStatePanelSpin = 580;
constexpr int16_t kStatePanelAccel = 581;
constexpr int16_t kStatePanelSpinAccel = 582;
constexpr int16_t kStatePanelOptions = 643;
constexpr int16_t kStatePanelPresets = 644;
constexpr int16_t kStateWindStrength = 651;
constexpr int16_t kStatePanelTurns = 654;
constexpr int16_t kStatePanelFriction = 655;
// This mask contains the kPanelPhysics bit, so clearing it from the sixth info group closes the
// physics panel too. The wind panel's bit is in the seventh group.
constexpr uint16_t kObjectPanels = 0xB000;
constexpr uint16_t kPanelPhysics = 0x1000;
constexpr uint16_t kPanelWind = 0x100;
// Fallback directions for a speed or spin typed in while the vector is still zero.
constexpr float kUnitX[3] = {1, 0, 0};
constexpr float kUnitY[3] = {0, 1, 0};

uint16_t get(int16_t i) {
    return svGet(i);
}
void store(int16_t i, uint16_t v) {
    (void)svSet(i, v);
}

// Text that does not start with a number gives 0, but "inf", "nan" or 1e999 give values that are
// not finite, so callers have to test for them.
float numberOf(uint16_t atom) {
    const char* text = atomGetString(atom);
    return text ? static_cast<float>(std::atof(text)) : 0.0f;
}

// A text field gets a new atom; the one it held is released.
void storeText(int16_t index, const char* text) {
    // The old atom goes before the new text is interned, so text must not point into the string
    // the field holds; the callers here pass local buffers.
    atomRelease(get(index));
    store(index, atomIntern(text));
}
void storeFormatted(int16_t index, const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    storeText(index, text);
}

void deselectPoint(PhysAnim* a) {
    if (FixationPoint* p = physPointSelected(physActivePoints(a))) p->type &= ~kPointSelected;
}

// The new pin comes out selected, and nothing here deselects another point; where pins exist
// already, pinCommand does that first.
FixationPoint* newPin(PhysAnim* a) {
    FixationPoint* p = physPointAdd(physActivePoints(a));
    if (!p) return nullptr;
    p->type = kPointFixation | kPointSelected;
    a->flags |= kPhysHasPoints;
    return p;
}

void makeCurrent(void* node) {
    if (selGetCurrobj() != node) selSetCurrobj(node, 1, 0);
}

// A joint dissolved from one of its ends: a point without partner only
// loses the far-end mark; otherwise both ends lose their links and the far
// end goes.
void unlinkJoint(FixationPoint* p) {
    // A joint counts as complete only with both partner members set; half a link is treated as
    // none.
    FixationPoint* q = p->partnerAttr ? p->partnerPoint : nullptr;
    if (!q) {
        p->type &= ~kPointFarEnd;
        p->partnerAttr = nullptr;
        p->partnerPoint = nullptr;
        return;
    }
    // All four links are cleared before the delete, so the surviving end keeps no pointer to the
    // deleted one. Either end may be the one that goes, so a caller must not use p afterwards.
    p->partnerAttr = nullptr;
    p->partnerPoint = nullptr;
    q->partnerAttr = nullptr;
    q->partnerPoint = nullptr;
    physPointDelete((q->type & kPointFarEnd) ? q : p);
}

// The pins button (1024: "Object fixation point 1", 16384: the second).
void pinCommand(PhysAnim* a, uint16_t value) {
    FixationPoint* pins[3] = {};
    const int32_t n = physCountPins(a, pins);
    if (n == 0) {
        (void)newPin(a);
        return;
    }
    // A count of three changes nothing, not even the selection.
    if (n == 3) return;
    deselectPoint(a);
    // With one pin, the second button adds another and the first button removes the one there is,
    // which also ends kPhysHasPoints.
    if (n == 1) {
        if (value == 16384) {
            (void)newPin(a);
        } else {
            physPointDelete(pins[0]);
            a->flags &= ~kPhysHasPoints;
        }
        return;
    }
    // With two pins, each button removes its own, and the one left over becomes selected.
    // kPhysHasPoints stays, since a point remains.
    if (value == 16384) {
        physPointDelete(pins[1]);
        pins[0]->type |= kPointSelected;
    } else {
        physPointDelete(pins[0]);
        pins[1]->type |= kPointSelected;
    }
}

// The handle buttons: a vector's flag and its edit mode toggle together.
uint16_t toggleHandle(PhysAnim* a, uint16_t value, uint16_t m) {
    // The starting values serve 8, the initial motion. The two rotation buttons of a pair share
    // one flag and one mode, so 16 and 32 act alike, as do 128 and 256.
    uint32_t flag = kPhysInitMotion;
    uint16_t mode = kPhysEditInitMotion;
    if (value == 16 || value == 32) {
        flag = kPhysInitRotation;
        mode = kPhysEditInitOrigin;
    } else if (value == 64) {
        flag = kPhysAccMotion;
        mode = kPhysEditAccMotion;
    } else if (value == 128 || value == 256) {
        flag = kPhysAccRotation;
        mode = kPhysEditAccOrigin;
    }
    // Switching on replaces the complete mode, so one handle is edited at a time while the flags
    // of the other vectors stay set. The pin bits lost here come back when physCommand refreshes
    // the panel from the attribute.
    if (m & mode) {
        a->flags &= ~flag;
        m = static_cast<uint16_t>(m & ~mode);
    } else {
        a->flags |= flag;
        m = mode;
    }
    fileMarkSceneChanged(1);
    return m;
}

void eraseAttribute(PhysAnim* a) {
    // selPushEraseUndo takes no argument, so the attribute is made current first. The selection
    // then moves to the owner before the delete, so that it does not rest on a deleted node.
    makeCurrent(a);
    selPushEraseUndo();
    void* owner = a->owner;
    selSetCurrobj(owner, 1, 0);
    (void)nodeDeleteTree(a);
    store(kStateInfogroups6, static_cast<uint16_t>(get(kStateInfogroups6) & ~kObjectPanels));
    fileMarkSceneChanged(1);
}

// ---- undo of attribute edits --------------------------------------------------

struct PhysUndoSource {
    const PhysAnim* source;
    uint8_t flag;
};
// The payload of one undo record: the attribute's editable values, without its points. The 18
// floats are six vectors of three.
struct PhysUndoFields {
    float centre[3];
    float vectors[18];
    float mass, elasticity, resistance, friction;
    uint32_t flags;
    uint8_t flag;
    float time;
};

void takeFields(const PhysAnim* a, PhysUndoFields* u) {
    std::memcpy(u->centre, a->centre, sizeof u->centre);
    // One copy takes six vectors starting at initMotion, so they must stay adjacent in PhysAnim.
    // giveFields relies on the same layout; a member put between them would corrupt both
    // directions.
    std::memcpy(u->vectors, a->initMotion, sizeof u->vectors);
    u->mass = a->mass;
    u->elasticity = a->elasticity;
    u->resistance = a->resistance;
    u->friction = a->friction;
    u->flags = a->flags;
}
void giveFields(const PhysUndoFields* u, PhysAnim* a) {
    std::memcpy(a->centre, u->centre, sizeof u->centre);
    std::memcpy(a->initMotion, u->vectors, sizeof u->vectors);
    a->mass = u->mass;
    a->elasticity = u->elasticity;
    a->resistance = u->resistance;
    a->friction = u->friction;
    a->flags = u->flags;
}

// Undo and redo run the same code: each swaps the record's values with the attribute's, so the
// record holds the other state after every step.
int32_t physUndoHandler(UndoRecord* rec, int32_t op, void* data) {
    auto* u = static_cast<PhysUndoFields*>(undoPayload(rec));
    switch (op) {
        case kUndoQuery:
            return u->flag ? 0 : kUndoRedoOnlyUnapplied;
        case kUndoStore: {
            const auto* s = static_cast<const PhysUndoSource*>(data);
            // Cleared first, so a push without a source leaves a record of zeros rather than
            // leftover memory.
            std::memset(u, 0, sizeof *u);
            if (s && s->source) takeFields(s->source, u);
            u->flag = s ? s->flag : 0;
            u->time = animGetActiveTime();
            return 0;
        }
        case kUndoUndo:
        case kUndoRedo:
            break;
        default:
            return 0;
    }
    void* node = nodeGetParentRaw(rec);
    // The record hangs below the node it belongs to; if that is not a physics attribute, nothing
    // is touched.
    if (nodeGetClassId(node) != kClassPhysAnim) return 0;
    auto* a = static_cast<PhysAnim*>(node);
    // The record keeps what the attribute had before, so that the step
    // it takes back can be taken again.
    PhysUndoFields now = *u;
    // now started as a copy of the record, so its flag and time survive; takeFields does not write
    // those two.
    takeFields(a, &now);
    giveFields(u, a);
    *u = now;
    // The owner's axes begin with its centre, which has to follow the restored centre of gravity
    // before the base is captured again.
    if (a->owner) {
        if (float* axes = static_cast<float*>(nodeGetAspect(a->owner, kAspectAxes)))
            std::memcpy(axes, a->centre, 3 * sizeof(float));
        (void)animCaptureBase(a->owner);
        if (selGetCurrobj() == a)
            viewsRedrawObject(a);
        else
            selSetCurrobj(a->owner, 1, 0);
    }
    // Any handle being edited is dropped first; the panel refresh below then sets just the pin
    // bits, from the points the attribute has.
    store(kStatePhysMode, 0);
    fileMarkSceneChanged(1);
    physPanelFromObject(a);
    return 0;
}

// ---- winds --------------------------------------------------------------------

PhysWind* currentWind() {
    void* cur = selGetCurrobj();
    return nodeGetClassId(cur) == kClassPhysWind ? static_cast<PhysWind*>(cur) : nullptr;
}

// Strength is a tenth of the wind vector's length: a length of 50 shows as 5.
float windStrength(const PhysWind* w) {
    float v[3];
    physWindVector(w, v);
    return mxMagnitude3f(v) * 0.1f;
}

void newWind(uint32_t flags) {
    void* obj = nullptr;
    if (physWindCreate(&obj) < 0 || !obj) return;
    auto* w = static_cast<PhysWind*>(obj);
    // A wind that could not be added to the scene is deleted here, as nothing else would hold it.
    if (sceneAddObject(w, kAddOnGround) < 0) {
        (void)nodeDeleteTree(w);
        return;
    }
    w->windFlags = flags;
    // The axes array holds the centre at 0 and the y and z directions at 6 and 9, three floats
    // each.
    float centre[3], yAxis[3], zAxis[3];
    std::memcpy(centre, w->axes, sizeof centre);
    std::memcpy(yAxis, w->axes + 6, sizeof yAxis);
    std::memcpy(zAxis, w->axes + 9, sizeof zAxis);
    TransformRecord r;
    xformInit(&r);
    // A new wind is turned by -90 degrees about its y axis, then by -45 degrees about the z axis
    // it had at the start; both turns go through its centre.
    xformRotate(&r, centre, yAxis, -1.570796326795f);
    xformRotate(&r, centre, zAxis, -0.785398163397f);
    (void)nodeApplyXformTree(w, &r, 3);
    (void)animCaptureBase(w);
    selSetCurrobj(w, 1, 0);
}

// One button with three outcomes: a current global wind that is on goes off and is deselected;
// otherwise the first wind in the scene not marked local is switched on and selected; failing
// that, a new one is made.
void globalWind() {
    if (PhysWind* w = currentWind(); w && (w->windFlags & kWindGlobal) && (w->windFlags & kWindOn)) {
        w->windFlags &= ~kWindOn;
        viewsRedrawObject(w);
        selSetCurrobj(nullptr, 3, 0);
        return;
    }
    void* scene = sceneGetCurrent();
    for (void* c = nodeFindChild(scene, kClassPhysWind); c; c = nodeNextOfClass(c, kClassPhysWind)) {
        auto* w = static_cast<PhysWind*>(c);
        if (w->windFlags & kWindLocal) continue;
        w->windFlags |= kWindOn;
        selSetCurrobj(w, 1, 0);
        viewsRedrawObject(w);
        return;
    }
    newWind(kWindOn | kWindGlobal);
}

// ---- state handlers -----------------------------------------------------------

void onMode(uint16_t, uint16_t v, uint16_t) {
    // The value arriving in the mode state is a command number. physCommand works out the real
    // mode bits and stores those in its place.
    physCommand(static_cast<int16_t>(v));
}
// One handler serves all the attribute fields, so the state index is passed on to tell them apart.
void onField(uint16_t i, uint16_t v, uint16_t) {
    physPanelApply(i, v);
}
void onScene(uint16_t, uint16_t v, uint16_t) {
    physPanelCommand(static_cast<int16_t>(v));
}
void onDensity(uint16_t, uint16_t v, uint16_t) {
    physSetAtmosphDensity(v);
}
void onPreset(uint16_t, uint16_t v, uint16_t) {
    physObjectCommand(static_cast<int16_t>(v));
}
void onWindStrength(uint16_t, uint16_t v, uint16_t) {
    physWindSetStrength(v);
}
}  // namespace

// Cuts off after three decimals without rounding up: 2.7189 becomes 2.718. Above a million a
// float's steps are 0.0625 or coarser, so the mass is left as it is.
float physRoundMass(float m) {
    if (m > 1e6f) return m;
    return static_cast<float>(std::trunc(double(m) * 1000.0) / 1000.0);
}

// The source may be another copy of the attribute, such as one taken before an edit. The size
// given is that of the stored payload, not of the small struct passed in.
void physUndoPush(PhysAnim* a, const PhysAnim* source, uint8_t flag) {
    const PhysUndoSource s = {source, flag};
    (void)undoPush(a, physUndoHandler, &s, static_cast<int32_t>(sizeof(PhysUndoFields)));
}

void physPanelFromObject(void* node) {
    if (!node || nodeGetClassId(node) != kClassPhysAnim) return;
    auto* a = static_cast<PhysAnim*>(node);
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", 8, double(physRoundMass(a->mass)));
    storeText(kStatePanelMass, text);
    // The field counts ten-thousandths. Rounding matters: 0.7 as a float is slightly below 0.7 and
    // would be cut to 6999 instead of 7000.
    store(kStatePanelElasticity, static_cast<uint16_t>(std::lround(double(a->elasticity) * 10000.0)));
    store(kStatePanelResistance, static_cast<uint16_t>(std::trunc(double(a->resistance) * 10.0)));
    store(kStatePanelFriction, static_cast<uint16_t>(std::trunc(double(a->friction) * 1000.0)));
    float w[3];
    storeFormatted(kStatePanelSpeed, "%.3g", double(mxMagnitude3f(a->initMotion)));
    // A spin is kept as an origin and a vector; the field shows the length of the angular vector
    // the pair stands for.
    physAngularFromPair(a->initRotOrigin, a->initRotVector, w);
    storeFormatted(kStatePanelSpin, "%.3g", double(mxMagnitude3f(w)));
    storeFormatted(kStatePanelAccel, "%.3g", double(mxMagnitude3f(a->accMotion)));
    physAngularFromPair(a->accRotOrigin, a->accRotVector, w);
    storeFormatted(kStatePanelSpinAccel, "%.3g", double(mxMagnitude3f(w)));
    store(kStatePanelOptions, static_cast<uint16_t>(((a->flags & kPhysBuoyancy) ? 0x1 : 0) |
                                                     ((a->flags & kPhysCollisions) ? 0x2 : 0)));
    store(kStatePanelTurns, static_cast<uint16_t>(((a->flags & kPhysInitTurns) ? 0x1 : 0) |
                                                   ((a->flags & kPhysAccTurns) ? 0x2 : 0)));
    FixationPoint* pins[3] = {};
    const int32_t n = physCountPins(a, pins);
    // The pin bits are derived from the points each time: one pin sets the first bit, two or more
    // set both. The other mode bits are kept.
    uint16_t m = static_cast<uint16_t>(get(kStatePhysMode) & ~(kPhysPin1 | kPhysPin2));
    if (n == 1) m |= kPhysPin1;
    if (n >= 2) m |= kPhysPin1 | kPhysPin2;
    store(kStatePhysMode, m);
    svFlush(1);
}

void physCommand(int16_t value16) {
    const auto value = static_cast<uint16_t>(value16);
    const bool run = value == 4096 || value == 8192;
    // The run commands work on the scene, not on an attribute; the null also skips the panel
    // refresh at the end.
    PhysAnim* a = run ? nullptr : physAttrForCurrobj();
    // All cases change this local copy, which is stored once after the switch.
    uint16_t m = get(kStatePhysMode);
    switch (value) {
        case 2:
            stateSet(kStateInfogroups6, static_cast<uint16_t>(get(kStateInfogroups6) | kPanelPhysics));
            m = 0;
            if (a) (void)physToolActivate(1);
            break;
        case 4:
            if (!a) break;
            deselectPoint(a);
            (void)physToolActivate(1);
            a->flags |= kPhysShowCentre;
            makeCurrent(a);
            // A second press ends centre editing; a first press replaces whatever handle was being
            // edited.
            m = (m & kPhysEditCentre) ? static_cast<uint16_t>(m & ~kPhysEditCentre) : kPhysEditCentre;
            break;
        case 8:
        case 16:
        case 32:
        case 64:
        case 128:
        case 256:
            if (!a) break;
            deselectPoint(a);
            (void)physToolActivate(1);
            makeCurrent(a);
            m = toggleHandle(a, value, m);
            break;
        case 512:
            // A joint starts from a pin, so without the first pin bit or a selected point the
            // button does nothing.
            if (!a || !(m & kPhysPin1)) break;
            makeCurrent(a);
            if (FixationPoint* p = physPointSelected(physActivePoints(a))) {
                if (m & kPhysEditJoint) {
                    m = static_cast<uint16_t>(m & ~kPhysEditJoint);
                    // This may delete p, so p is not used after it.
                    unlinkJoint(p);
                    (void)navActivateTool(1);
                } else {
                    m |= kPhysEditJoint;
                    (void)physJointToolActivate(1);
                }
            }
            break;
        case 1024:
        case 16384:
            if (!a) break;
            (void)physToolActivate(1);
            makeCurrent(a);
            pinCommand(a, value);
            fileMarkSceneChanged(1);
            // The pins have just changed; zero drops any edit mode, and the panel refresh below
            // counts the pins afresh.
            m = 0;
            break;
        case 2048:
            if (!a) break;
            eraseAttribute(a);
            // The attribute is gone, so the refresh after the switch must not see it.
            a = nullptr;
            break;
        case 4096:
            (void)physRun();
            // The scene goes back to its start after a run, except when the run was paused and
            // kPhysSceneBack is not set.
            if (!(physSimState()->runState == kRunPaused && !(get(kStatePhysScene) & kPhysSceneBack)))
                physRewind();
            break;
        case 8192:
            physRewind();
            break;
        default:
            break;
    }
    // Stored before the panel refresh, which reads the mode back to add the pin bits. The value
    // dates from before the switch, so a mode set by a function called in between is overwritten.
    store(kStatePhysMode, m);
    if (a) physPanelFromObject(a);
    viewsRedrawScene();
}

void physPanelApply(uint16_t index, uint16_t value) {
    PhysAnim* a = physAttrOf(selGetCurrobj());
    if (!a) return;
    // Pushed before the edit, because the attribute is its own source and the record must catch
    // the old values.
    physUndoPush(a, a, 1);
    switch (index) {
        case kStatePanelMass: {
            // The sign is dropped, and zero or a number that is not finite becomes 1, so the mass
            // stays above zero.
            float m = std::fabs(numberOf(value));
            if (m == 0.0f || !std::isfinite(m)) m = 1.0f;
            a->mass = m;
            char text[64];
            std::snprintf(text, sizeof text, "%.*g", 8, double(physRoundMass(m)));
            storeText(kStatePanelMass, text);
            break;
        }
        case kStatePanelElasticity:
            // The field's ten-thousandths go back to a fraction rounded to four decimals: 9200
            // gives 0.92.
            a->elasticity = static_cast<float>(std::round(double(value) * 0.0001 * 10000.0) / 10000.0);
            store(kStatePanelElasticity, value);
            break;
        case kStatePanelResistance:
            // Tenths: 300 gives 30. Friction below is in thousandths, so 750 gives 0.75.
            a->resistance = static_cast<float>(value) * 0.1f;
            store(kStatePanelResistance, value);
            break;
        case kStatePanelFriction:
            a->friction = static_cast<float>(value) * 0.001f;
            store(kStatePanelFriction, value);
            break;
        case kStatePanelSpeed:
        case kStatePanelAccel: {
            float s = numberOf(value);
            if (!std::isfinite(s)) s = 0.0f;
            float* v = index == kStatePanelSpeed ? a->initMotion : a->accMotion;
            // Typing a speed changes the length and keeps the direction; a zero vector has none
            // and starts along x. Typing 0 therefore loses the direction.
            if (mxMagnitude3f(v) == 0.0f) std::memcpy(v, kUnitX, sizeof kUnitX);
            const float len = mxNormalize3f(v);
            (void)len;
            // A negative number turns the vector round, while the field shows the size without the
            // sign.
            mxMulScalar3f(s, v);
            storeFormatted(static_cast<int16_t>(index), "%.3g", std::fabs(double(s)));
            viewsRedrawObject(selGetCurrobj());
            break;
        }
        case kStatePanelSpin:
        case kStatePanelSpinAccel: {
            float s = numberOf(value);
            if (!std::isfinite(s)) s = 0.0f;
            float* r = index == kStatePanelSpin ? a->initRotOrigin : a->accRotOrigin;
            float* v = index == kStatePanelSpin ? a->initRotVector : a->accRotVector;
            float w[3];
            physAngularFromPair(r, v, w);
            // Without a spin there is no axis to keep, so a unit pair along y and x supplies one.
            if (mxMagnitude3f(w) == 0.0f) {
                std::memcpy(r, kUnitY, sizeof kUnitY);
                std::memcpy(v, kUnitX, sizeof kUnitX);
                physAngularFromPair(r, v, w);
            }
            // The vector is rebuilt at right angles to both the axis and the origin, with length
            // radius times speed: an origin of length 2 and a spin of 3 give 6. Scaling by the
            // radius makes the typed number the angular speed.
            mxXProdVec3f(w, r, v);
            (void)mxNormalize3f(v);
            mxMulScalar3f(mxMagnitude3f(r) * s, v);
            storeFormatted(static_cast<int16_t>(index), "%.3g", std::fabs(double(s)));
            viewsRedrawObject(selGetCurrobj());
            break;
        }
        case kStatePanelOptions:
        case kStatePanelTurns: {
            // The value says which bits to flip, not the new state: a field at 1 that receives 2
            // becomes 3, and receiving 1 makes it 0. Both flags are then rewritten from the
            // result.
            const auto t = static_cast<uint16_t>(value ^ get(static_cast<int16_t>(index)));
            const uint32_t f1 = index == kStatePanelOptions ? kPhysBuoyancy : kPhysInitTurns;
            const uint32_t f2 = index == kStatePanelOptions ? kPhysCollisions : kPhysAccTurns;
            a->flags = (a->flags & ~(f1 | f2)) | ((t & 0x1) ? f1 : 0) | ((t & 0x2) ? f2 : 0);
            store(static_cast<int16_t>(index), t);
            break;
        }
        default:
            break;
    }
    fileMarkSceneChanged(1);
}

void physPanelCommand(int16_t value16) {
    const auto value = static_cast<uint16_t>(value16);
    // A reset leaves the scene's data alone, so it returns before the change mark.
    if (value == 1) {
        physSimReset();
        return;
    }
    if (value == 32)
        globalWind();
    else if (value == 64)
        newWind(kWindOn | kWindLocal);
    else
        store(kStatePhysScene, value);
    fileMarkSceneChanged(1);
}

void physSetAtmosphDensity(uint16_t atom) {
    // The sign is dropped and a number that is not finite becomes 0; the state keeps the density
    // as text.
    float d = std::fabs(numberOf(atom));
    if (!std::isfinite(d)) d = 0.0f;
    storeFormatted(kStatePhysDensity, "%4g", double(d));
    fileMarkSceneChanged(1);
}

void physObjectCommand(int16_t value) {
    PhysAnim* a = physAttrForCurrobj();
    if (!a) return;
    // Pushed before the reset, so one undo takes back both the reset and the preset.
    physUndoPush(a, a, 1);
    physResetFields(a, get(kStatePhysMode));
    const float volume = physVolume(a->owner, 10);
    // A preset gives a density, not a mass, so objects of different size get different weights: a
    // volume of 2 with preset 4 weighs 2 * 690 = 1380.
    struct Preset {
        int16_t value;
        float density, elasticity, resistance, friction;
    };
    static const Preset kPresets[] = {
        {1, 94.0f, 0.92f, 1.0f, 1.0f},   {2, 250.0f, 0.8f, 1.0f, 0.1f},   {4, 690.0f, 0.7f, 1.0f, 0.4f},
        {8, 25.4f, 0.5f, 30.0f, 0.9f},   {16, 435.0f, 0.3f, 100.0f, 0.75f},
    };
    // A value that matches no preset leaves the attribute with the reset fields.
    for (const Preset& p : kPresets) {
        if (p.value != value) continue;
        a->mass = volume * p.density;
        a->elasticity = p.elasticity;
        a->resistance = p.resistance;
        a->friction = p.friction;
    }
    (void)physToolActivate(1);
    physPanelFromObject(a);
    viewsRedrawObject(selGetCurrobj());
    store(kStatePhysMode, 0);
    fileMarkSceneChanged(1);
}

void physWindPanelFromObject(void* node) {
    // For a node that is not a wind, the panel's bit is cleared only if it is set, which spares a
    // needless state change.
    if (nodeGetClassId(node) != kClassPhysWind) {
        if (get(kStateInfogroups7) & kPanelWind)
            stateSet(kStateInfogroups7, static_cast<uint16_t>(get(kStateInfogroups7) & ~kPanelWind));
        return;
    }
    for (int16_t s : {int16_t(108), int16_t(100), kStateTool, int16_t(589), int16_t(67), int16_t(110)})
        (void)svDisable(s, 0xFFFF);
    (void)svDisable(97, 0x3);
    (void)svDisable(551, 0x40);
    (void)svDisable(75, 0x50C0);
    // Rounded to hundredths here, the same precision as the text.
    const double s = std::round(double(windStrength(static_cast<PhysWind*>(node))) * 100.0) / 100.0;
    storeFormatted(kStateWindStrength, "%.2f", s);
    if (get(kStateInfogroups7) & kPanelWind) svFlush(1);
}

void physWindSetStrength(uint16_t atom) {
    PhysWind* w = currentWind();
    if (!w) return;
    float s = std::fabs(numberOf(atom));
    // Written as a negated test so that a NaN also ends at 0.1; infinity is caught by the upper
    // limit, so s lies between 0.1 and 200.
    if (!(s >= 0.1f)) s = 0.1f;
    if (s > 200.0f) s = 200.0f;
    storeFormatted(kStateWindStrength, "%.2f", double(s));
    fileMarkSceneChanged(1);
    Mx34 inverse;
    if (mxInvertMx3f(&w->xform, &inverse) < 0) return;
    Mx34 step, unused, turn;
    // The step scales by s about the wind's centre, takes out the present transform and puts back
    // its turn without the old scale factors. The strength is thus set outright and not
    // multiplied: entering 5 twice gives 5, not 25.
    mxMakeScaleMx3f(w->axes, w->axes + 3, 7, s, &step, &unused);
    mxComposeInPlace3f(&step, &inverse);
    float factors[6];
    mxUnMatrix3f(&w->xform, &turn, factors);
    mxComposeInPlace3f(&step, &turn);
    TransformRecord r;
    xformInit(&r);
    xformSetMatrix(&r, &step);
    (void)nodeApplyXformTree(w, &r, 3);
    (void)animCaptureBase(w);
    viewsRedrawObject(w);
}

void physPanelOnSelect(void* node) {
    // While a simulation runs, a change of selection leaves the panels and tools as they are.
    if (get(kStatePhysMode) & kPhysModeRunning) return;
    physSyncCenterOfGravity();
    if (!node) {
        (void)svDisable(kStatePhysMode, 0x2);
        store(kStateInfogroups6, static_cast<uint16_t>(get(kStateInfogroups6) & ~kObjectPanels));
        return;
    }
    svEnable(kStatePhysMode, static_cast<uint16_t>(get(kStatePhysMode) | 0x2));
    if (PhysAnim* a = physAttrOf(node)) {
        // The physics tool takes over only from the navigation tool; another active tool stays.
        if (mtoolGetActiveId() == kNavToolId) (void)physToolActivate(1);
        physPanelFromObject(a);
        return;
    }
    const uint16_t cls = nodeGetClassId(node);
    // Axes and winds have no attribute of their own here but keep the object panels open; other
    // nodes without one close them.
    if (cls != kClassAxes && cls != kClassPhysWind)
        store(kStateInfogroups6, static_cast<uint16_t>(get(kStateInfogroups6) & ~kObjectPanels));
}

// Each call covers a range from first to last state, so the mass range also takes in elasticity,
// and the speed range takes in spin and acceleration.
void physRegisterStateHandlers() {
    (void)stateRegisterHandler(kStatePhysMode, kStatePhysMode, onMode);
    (void)stateRegisterHandler(kStatePanelMass, kStatePanelResistance, onField);
    (void)stateRegisterHandler(kStatePhysScene, kStatePhysScene, onScene);
    (void)stateRegisterHandler(kStatePhysDensity, kStatePhysDensity, onDensity);
    (void)stateRegisterHandler(kStatePanelSpeed, kStatePanelSpinAccel, onField);
    (void)stateRegisterHandler(kStatePanelOptions, kStatePanelOptions, onField);
    (void)stateRegisterHandler(kStatePanelPresets, kStatePanelPresets, onPreset);
    (void)stateRegisterHandler(kStateWindStrength, kStateWindStrength, onWindStrength);
    (void)stateRegisterHandler(kStatePanelTurns, kStatePanelFriction, onField);
}
