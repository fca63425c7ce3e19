// Path-motion links: an object turns to face another object (look at) or
// along its own Move path (look ahead, optionally banking into curves). A
// look-at target carries a reverse link whose owner is the looker's link,
// so that moving the target re-aims the looker during a scene evaluation
// and deleting the target releases the looker. Links are not saved: the
// Look keys carry their settings. Also the path panel's look commands and
// the look-at pick tool.
#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/path.h"
#include "core/anim/pathtool.h"
#include "core/anim/quat.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/model/selection.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/xformtree.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"

namespace {
constexpr uint16_t kToolLookAtPick = 126;
constexpr uint16_t kEvaluatingScene = 0x8000;
constexpr int16_t kStateLinkOptions = 52;
constexpr int16_t kStateLookTension = 54;
constexpr int16_t kStateLookBias = 55;
constexpr int16_t kStateLookBank = 56;
// Together with kPanelLookAhead this makes up the 0x300 that pathPanelLoad clears in kStatePath.
constexpr uint16_t kPanelLookAt = 0x100;
constexpr uint16_t kPanelLookAhead = 0x200;
constexpr uint32_t kStrPickLookAt = 2026;
constexpr uint16_t kObjectTool = 0x8000;
constexpr uint16_t kRecordKeyed = 0x40;
constexpr uint16_t kRecordPathMotion = 0x2000;
constexpr int32_t kCursorPick = 8;

NodeClassRecord gLinkClass = {};
// The base class's destroy, saved by ensureClass before linkDestroy takes its place; linkDestroy
// ends by calling it.
int32_t (*gNodeDestroy)(void*) = nullptr;

PathMotionLink* asLink(void* n) {
    return static_cast<PathMotionLink*>(n);
}
// The axes aspect starts with the position, which is what callers read here; the rotation rows
// follow from the fourth float on.
const float* centreOf(void* obj) {
    return static_cast<const float*>(nodeGetAspect(obj, kAspectAxes));
}
bool inCurrentScene(void* node) {
    void* scene = sceneGetCurrent();
    return scene && nodeTreeContains(scene, node);
}
// Deletes the keys of the current Look segment of the object whose target
// is the given one, or points them at the replacement.
void forLookKeysNaming(void* obj, void* target, void* replacement, bool erase) {
    AnimTrack* t = animFindTrack(obj, kFtLook);
    AnimSegment* s = t ? animTrackCurrentSegment(t, obj) : nullptr;
    if (!s) return;
    for (AnimFrame* k = animSegFirstFrame(s); k;) {
        // Fetched before the key can be deleted, as k cannot be followed afterwards.
        AnimFrame* next = keyNext(k);
        void** slot = reinterpret_cast<void**>(frameData(k) + kLookKeyTarget);
        if (*slot == target) {
            if (erase)
                animFrameDelete(k);
            else
                *slot = replacement;
        }
        k = next;
    }
}

void* linkAspect(void*, int16_t code) {
    if (code == kAspectKind || code == kAspectCopyable)
        return reinterpret_cast<void*>(kNodeKindHasChildren);
    return nullptr;
}

// An ownerless link is the object's own, so attaching it is the moment to turn the target names
// waiting in the object's Look keys into pointers.
void* linkSetParent(void* obj, void* parent) {
    PathMotionLink* l = asLink(obj);
    l->parent = parent;
    if (parent && !l->owner) pathMotionResolveLookKeys(parent, l);
    return parent;
}

// Every live link: a link may outlive neither its owner nor its reverse
// links, whatever order a tree is deleted in, so both sides are found here
// rather than through pointers that may already be stale.
std::vector<PathMotionLink*> gLive;
// Compares addresses without reading through l, so a pointer to a link that is already destroyed
// may be passed.
bool alive(PathMotionLink* l) {
    return std::find(gLive.begin(), gLive.end(), l) != gLive.end();
}

// Destroying an object's own link deletes the reverse links that name it as owner. Destroying a
// reverse link, as happens when the target goes, makes a living owner drop that target and go
// inactive, and deletes the Look keys that name it.
int32_t linkDestroy(void* obj) {
    PathMotionLink* l = asLink(obj);
    // Leaving the list comes first, so that the destroys started below no longer find this link
    // alive.
    gLive.erase(std::remove(gLive.begin(), gLive.end(), l), gLive.end());
    if (!l->owner) {
        // The reverse links of this one go with it.
        for (bool found = true; found;) {
            found = false;
            // Deleting r erases it from gLive and upsets this iteration, so the search starts over
            // after each deletion until no reverse link is left.
            for (PathMotionLink* r : gLive)
                if (r->owner == l) {
                    r->owner = nullptr;  // its own destroy must not come back
                    (void)nodeDeleteTree(r);
                    found = true;
                    break;
                }
        }
    } else if (alive(l->owner)) {
        PathMotionLink* o = l->owner;
        if (o->other == l->parent) {
            o->other = nullptr;
            o->linkFlags |= kLinkInactive;
        }
        // Keys are removed just for a looker in the current scene; elsewhere its track is left
        // alone.
        if (o->parent && inCurrentScene(o->parent)) forLookKeysNaming(o->parent, l->parent, nullptr, true);
    }
    // The base destroy comes last because the code above still reads the link's fields.
    return gNodeDestroy(obj);
}

// Puts a reverse link on the target. It leaves other unset, which is how pathMotionApply knows to
// go through the owner. pathMotionCreate hands out inactive links, so the flag is just cleared
// when an active one is wanted.
int32_t newReverse(void* target, PathMotionLink* owner, bool inactive) {
    PathMotionLink* rev = nullptr;
    int32_t rc = pathMotionCreate(target, &rev);
    if (rc < 0) return rc;
    rev->mode = kLookAt;
    rev->owner = owner;
    if (!inactive) rev->linkFlags &= static_cast<uint16_t>(~kLinkInactive);
    return 0;
}

// A reverse link is not copied: the result is 0 with a null copy. A copied link of an object keeps
// the same target and gets a reverse link of its own there, so the target then re-aims both
// lookers.
int32_t linkDuplicate(void* obj, void** out) {
    PathMotionLink* l = asLink(obj);
    *out = nullptr;
    if (l->owner) return 0;
    PathMotionLink* c = nullptr;
    int32_t rc = pathMotionCreate(nullptr, &c);
    if (rc < 0) return rc;
    c->linkFlags = l->linkFlags;
    c->mode = l->mode;
    c->tension = l->tension;
    c->bias = l->bias;
    c->bank = l->bank;
    std::memcpy(c->segment, l->segment, sizeof c->segment);
    c->other = l->other;
    if (l->other) {
        rc = newReverse(l->other, c, false);
        if (rc < 0) {
            // Cleared before the half-made copy is deleted; *out is still null, so the caller sees
            // just the error.
            c->other = nullptr;
            (void)nodeDeleteTree(c);
            return rc;
        }
    }
    *out = c;
    return 0;
}

int32_t linkApply(void* obj, TransformRecord* xf) {
    return pathMotionApply(obj, xf);
}

void ensureClass() {
    // A class id that is set means the table is already filled. nodeClassInit has to run before
    // the overrides, and the base destroy has to be saved before it is replaced, or linkDestroy
    // would call itself.
    if (gLinkClass.base.classId) return;
    nodeClassInit(&gLinkClass, kClassPathMotion);
    gNodeDestroy = gLinkClass.base.destroy;
    gLinkClass.base.aspect = linkAspect;
    gLinkClass.base.destroy = linkDestroy;
    gLinkClass.base.setParent = linkSetParent;
    gLinkClass.base.duplicate = linkDuplicate;
    gLinkClass.applyXform = linkApply;
}

bool normalized(float* v) {
    return mxNormalize3f(v) != 0;
}
void cross(const float* a, const float* b, float* out) {
    const float r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                        a[0] * b[1] - a[1] * b[0]};
    std::memcpy(out, r, sizeof r);
}
float dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The look-ahead direction and the positions behind and ahead; false when
// the path gives none.
bool lookAheadDirection(PathMotionLink* l, void* obj, float* d, AnimSegment** seg, float* p1,
                        float* p2, float* now) {
    AnimTrack* t = animFindTrack(obj, kFtMove);
    // The segment is looked up by the name stored in the link, so it need not be the object's
    // current one.
    AnimSegment* s = t ? animTrackFindSegment(t, l->segment) : nullptr;
    AnimFrame* last = s ? animSegLastFrame(s) : nullptr;
    if (!last) return false;
    const bool closed = s->flags & kSegClosed;
    const float end = last->time;
    *now = s->localTime;
    // Tension is half the length of the time window and bias shifts it: tension 10 and bias 0.2
    // look 12 back and 8 ahead, 20 in all.
    const float a = (1 + l->bias) * l->tension;
    const float b = (1 - l->bias) * l->tension;
    // Before the start, a closed path wraps to its end: now = 5, a = 12 and end = 100 give 93. An
    // open path stays at 0.
    float t1 = 0;
    if (*now >= a)
        t1 = *now - a;
    else if (closed)
        t1 = end - (a - *now);
    AnimFrame* hit = nullptr;
    if (animSegPositionAndKeyAt(s, t1, p1, &hit) < 0) return false;
    float t2 = *now + b;
    // The same wrap at the other end: 96 + 8 = 104 becomes 4 on a closed path of length 100.
    if (t2 > end && closed) t2 -= end;
    if (animSegPositionAndKeyAt(s, t2, p2, &hit) < 0) return false;
    for (int i = 0; i < 3; ++i) d[i] = p2[i] - p1[i];
    *seg = s;
    // When the two positions coincide there is no direction, and the caller leaves the object as
    // it is.
    return normalized(d);
}

// Rolls the frame about D by the turn of the path at the present time.
bool bank(PathMotionLink* l, AnimSegment* s, float now, const float* p1, const float* p2,
          float* frame) {
    float p0[3];
    AnimFrame* hit = nullptr;
    if (animSegPositionAndKeyAt(s, now, p0, &hit) < 0) return false;
    // The turn is measured in plan, so z is dropped. If either half of the window has no
    // horizontal length there is no turn to measure, and the frame stays level with a true result;
    // false is kept for a failed position lookup.
    float v1[3] = {p2[0] - p0[0], p2[1] - p0[1], 0};
    float w[3] = {p0[0] - p1[0], p0[1] - p1[1], 0};
    if (!normalized(v1) || !normalized(w)) return true;
    const float d = dot(v1, w);
    // bank scales the turn through its cosine. A 60 degree turn has d = 0.5: with k = 0 the roll
    // is half of it, 30 degrees; with k = 1, c = 1 - 2 * 0.5 = 0 and the roll is 45. A negative k
    // shrinks the roll, down to none.
    const float k = l->bank;
    float c = d;
    if (k > 0) c = std::fmax(-1.0f, 1 - (1 + k) * (1 - d));
    if (k < 0) c = std::fmin(1.0f, (1 - k) * (1 + d) - 1);
    // Rounding can push the dot product of two unit vectors just past 1, where std::acos gives
    // NaN, so c is clamped first.
    float r = static_cast<float>(std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))) * 0.5);
    float n[3];
    cross(w, v1, n);
    const float up[3] = {0, 0, 1};
    // The cross product points up for a left turn and down for a right one, which sets the side of
    // the roll.
    if (normalized(n) && dot(n, up) < 0) r = -r;
    Mx34 m, inv;
    mxMakeRotMx3f(nullptr, frame + 6, r, &m, &inv);
    float* x = frame;
    float* y = frame + 3;
    float* z = frame + 6;
    mxRotateVec3f(y, y, &m);
    mxRotateVec3f(z, z, &m);
    (void)normalized(y);
    (void)normalized(z);
    // x and then y are rebuilt from cross products, so the rotated rows stay at right angles.
    cross(y, z, x);
    cross(z, x, y);
    return true;
}

// The current object's ownerless link, made when missing.
PathMotionLink* freeLinkMade(void* obj) {
    if (pathMotionEnsure(obj) < 0) return nullptr;
    return pathMotionFirstFree(obj);
}

// The flag makes pathMotionApply also pass its result through navApplyToTree. It is cleared again
// here because that function can return early, before it reaches its own clearing.
void applyNow(PathMotionLink* l) {
    l->linkFlags |= kLinkApplyNow;
    (void)nodeApplyXform(l, nullptr);
    l->linkFlags &= static_cast<uint16_t>(~kLinkApplyNow);
}

int32_t lookAtPickEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    if (message == 1) {
        statusSetHelp(kStrPickLookAt);
        (void)svSet(kStatePathLookAhead, 1);
        (void)svSet(kStatePath, kPanelLookAt);
        cursorSetNamed(kCursorPick);
    } else if (message == 2) {
        statusSetHelp(0);
        // Reloads the panel from the link itself, so a pick that ends without a target shows the
        // link's true state again.
        pathPanelLoad(selGetCurrobj());
        cursorSetNamed(0);
    }
    return 1;
}

// Sets the link up, turns the object at once and then keys the Look track, so that the key is made
// from the new settings. The result is 0 when nothing is picked or there is no current object.
int32_t lookAtPickMouse(ModelingTool*, int32_t x, int32_t y, uint32_t) {
    const int32_t point[2] = {x, y};
    void* picked = viewPickTopObject(viewMain(), point, nullptr, nullptr);
    if (!picked) return 0;
    void* obj = selGetCurrobj();
    PathMotionLink* l = obj ? freeLinkMade(obj) : nullptr;
    if (!l) return 0;
    l->linkFlags &= static_cast<uint16_t>(~(kLinkStart | kLinkStop));
    l->mode = kLookAt;
    l->other = picked;
    l->linkFlags |= kLinkStart;
    l->linkFlags &= static_cast<uint16_t>(~kLinkInactive);
    applyNow(l);
    viewsRedrawCurrent();
    (void)animAutoKey(obj, kFtLook);
    stateSet(kStateTool, kObjectTool);
    // A reverse link from an earlier pick of the same target is used again, so the pair does not
    // collect duplicates.
    PathMotionLink* rev = pathMotionFindForOwner(picked, l);
    if (!rev && pathMotionCreate(picked, &rev) < 0) return 0;
    rev->mode = kLookAt;
    rev->owner = l;
    rev->linkFlags &= static_cast<uint16_t>(~kLinkInactive);
    return 1;
}

const ModelingToolDesc kLookAtPickTool = {kToolLookAtPick, lookAtPickMouse, lookAtPickEvent, 0};

// These handlers adapt the state callbacks, passing on the value where it is needed.
void lookHandler(uint16_t, uint16_t value, uint16_t) {
    pathLookCommand(value);
}
void tensionHandler(uint16_t, uint16_t value, uint16_t) {
    pathSetTension(value);
}
void biasHandler(uint16_t, uint16_t value, uint16_t) {
    pathSetBias(value);
}
void bankHandler(uint16_t, uint16_t value, uint16_t) {
    pathSetBank(value);
}
void commandHandler(uint16_t, uint16_t value, uint16_t) {
    pathCommand(value);
}
void handlesHandler(uint16_t, uint16_t value, uint16_t) {
    pathSetDisplayMode(value);
}
void optionHandler(uint16_t, uint16_t, uint16_t) {
    pathToggleLinkOption();
}

// The shared end of the three setters.
void setterEnd(PathMotionLink* l) {
    // pathToggleLinkOption ends here as well. The callers have found a link on the current object,
    // so obj is not null.
    void* obj = selGetCurrobj();
    (void)animAutoKey(obj, kFtLook);
    (void)nodeApplyXform(l, nullptr);
    viewsRedrawCurrent();
}
}  // namespace

// Makes an ownerless, inactive link and attaches it to obj; a null obj leaves it unattached, as
// linkDuplicate needs. On failure *out stays null and the error code is returned.
int32_t pathMotionCreate(void* obj, PathMotionLink** out) {
    ensureClass();
    *out = nullptr;
    void* p = nullptr;
    int32_t rc = nodeCreate(&p, &gLinkClass, sizeof(PathMotionLink));
    if (rc < 0) return rc;
    PathMotionLink* l = asLink(p);
    // Registered before it is attached, since attaching already runs linkSetParent and a failure
    // there destroys the link through linkDestroy.
    gLive.push_back(l);
    l->linkFlags = kLinkInactive;
    l->flags |= kNodeSelected | kNodeMember;
    if (obj) {
        rc = nodeAttachChild(obj, l);
        if (rc < 0) {
            (void)nodeDeleteTree(l);
            return rc;
        }
    }
    *out = l;
    return 0;
}

// An object can carry reverse links for others that look at it next to its own link; having no
// owner marks its own.
PathMotionLink* pathMotionFirstFree(void* obj) {
    for (void* c = nodeFindChild(obj, kClassPathMotion); c; c = nodeNextOfClass(c, kClassPathMotion))
        if (!asLink(c)->owner) return asLink(c);
    return nullptr;
}

PathMotionLink* pathMotionFindForOwner(void* obj, PathMotionLink* owner) {
    for (void* c = nodeFindChild(obj, kClassPathMotion); c; c = nodeNextOfClass(c, kClassPathMotion))
        if (asLink(c)->owner == owner) return asLink(c);
    return nullptr;
}

// A link made here is inactive, so the object does not turn until a command starts it.
int32_t pathMotionEnsure(void* obj) {
    if (!obj) return errNullPointer;
    if (pathMotionFirstFree(obj)) return 0;
    PathMotionLink* l = nullptr;
    return pathMotionCreate(obj, &l);
}

// Deleting the link takes its reverse links along through linkDestroy. Having no link counts as
// success.
int32_t pathMotionDeleteFree(void* obj) {
    PathMotionLink* l = obj ? pathMotionFirstFree(obj) : nullptr;
    return l ? nodeDeleteTree(l) : 0;
}

// Points the owner and its Look keys from the reverse link's parent to the new object. The reverse
// link itself is not moved here. An owner outside the current scene is refused with errGeneric,
// while a null or ownerless link is accepted as nothing to do.
int32_t pathMotionRetarget(PathMotionLink* reverse, void* newObject) {
    PathMotionLink* o = reverse ? reverse->owner : nullptr;
    if (!o) return 0;
    if (!inCurrentScene(o)) return errGeneric;
    if (o->other == reverse->parent) o->other = newObject;
    if (o->parent) forLookKeysNaming(o->parent, reverse->parent, newObject, false);
    return 0;
}

int32_t pathMotionStop(void* obj) {
    PathMotionLink* l = obj ? pathMotionFirstFree(obj) : nullptr;
    if (!l) return errGeneric;
    // Mode and target are kept. The flags change before animAutoKey, so the Look key is made from
    // the stopped state.
    l->linkFlags |= kLinkInactive | kLinkStop;
    l->linkFlags &= static_cast<uint16_t>(~kLinkStart);
    if ((l->mode & kLookAt) && l->other)
        if (PathMotionLink* rev = pathMotionFindForOwner(l->other, l))
            rev->linkFlags |= kLinkInactive;
    pathPanelLoad(obj);
    (void)animAutoKey(obj, kFtLook);
    return 0;
}

void pathMotionResolveLookKeys(void* obj, PathMotionLink* link) {
    // Names are looked up below the current scene: an object of a scene
    // that is not current yet (one being loaded) waits for its turn.
    void* top = obj;
    while (void* p = nodeGetParentRaw(top)) top = p;
    // Returning here leaves the pending names in the keys, so a later call can still resolve them.
    if (!top || top != sceneGetCurrent()) return;
    AnimTrack* t = animFindTrack(obj, kFtLook);
    AnimSegment* s = t ? animTrackCurrentSegment(t, obj) : nullptr;
    if (!s) return;
    for (AnimFrame* k = animSegFirstFrame(s); k;) {
        AnimFrame* next = keyNext(k);
        const char* pending = *reinterpret_cast<char**>(frameData(k) + kLookKeyPending);
        if (pending) {
            // A key written without a target names the placeholder: it
            // names no object, so it goes without a load report.
            const bool placeholder = std::strcmp(pending, kLookNoTarget) == 0;
            if (animLookKeyResolveTarget(k) < 0) {
                if (!placeholder)
                    (void)svSet(kStateMissing, static_cast<uint16_t>(svGet(kStateMissing) | 8));
                // A name that cannot be resolved costs the key, placeholder or not; the load
                // report bit above is set just for real names.
                animFrameDelete(k);
            } else {
                void* target = *reinterpret_cast<void**>(frameData(k) + kLookKeyTarget);
                // Several keys may name the same target; the search keeps them to one reverse
                // link, which starts out inactive.
                if (target && !pathMotionFindForOwner(target, link)) (void)newReverse(target, link, true);
            }
        }
        k = next;
    }
}

// Builds the frame the object should have, takes the rotation from its present axes to that frame,
// and applies it to the object with its subtree while keeping the animation's rotation sums in
// step. Whatever gives no direction ends quietly with 0.
int32_t pathMotionApply(void* obj, TransformRecord* xf) {
    PathMotionLink* l = asLink(obj);
    // The link is a child of the object it turns, so the tree walk below can come back to it. The
    // busy flag stops that inner call, which uses the flag up.
    if (l->linkFlags & (kLinkInactive | kLinkBusy)) {
        l->linkFlags &= static_cast<uint16_t>(~kLinkBusy);
        return 0;
    }
    void* o = l->parent;
    if (!o) return 0;
    float d[3], frame[9];
    AnimSegment* seg = nullptr;
    const uint16_t mode = l->mode;
    if (mode == kLookAt) {
        void* target = l->other;
        // A link without a target is a reverse link or has lost its target. A reverse link acts
        // just during a scene evaluation: its parent is the target, and the object to turn is its
        // owner's parent.
        if (!target) {
            if (!(svGet(kStateAnimOptions) & kEvaluatingScene) || !l->owner) return 0;
            target = o;
            o = l->owner->parent;
            if (!o) return 0;
        }
        const float* ct = centreOf(target);
        const float* co = centreOf(o);
        if (!ct || !co) return 0;
        for (int i = 0; i < 3; ++i) d[i] = ct[i] - co[i];
        // Coinciding centres give no direction, so the object keeps its rotation.
        if (!normalized(d)) return 0;
    } else if (mode == kLookAhead || mode == (kLookAhead | kLookBank)) {
        float p1[3], p2[3], now = 0;
        if (!lookAheadDirection(l, o, d, &seg, p1, p2, &now)) return 0;
        std::memcpy(frame + 6, d, 12);
        const float z[3] = {0, 0, 1};
        cross(d, z, frame);
        // Looking straight up or down, d and the vertical are parallel and the cross product
        // vanishes, so a fixed sideways axis steps in.
        if (!normalized(frame)) frame[0] = 0, frame[1] = 1, frame[2] = 0;
        cross(d, frame, frame + 3);
        // Turning both rows keeps the frame right-handed with its second row upward. For d =
        // (1,0,0) the products are (0,-1,0) and (0,0,-1), which become (0,1,0) and (0,0,1).
        if (frame[5] < 0)
            for (int i = 0; i < 6; ++i) frame[i] = -frame[i];
        // The roll goes on top of the level frame, so it has to come after the rows are finished.
        if ((mode & kLookBank) && !bank(l, seg, now, p1, p2, frame)) return 0;
    } else {
        return 0;
    }
    if (mode == kLookAt) {
        std::memcpy(frame + 6, d, 12);
        const float z[3] = {0, 0, 1};
        cross(d, z, frame);
        if (!normalized(frame)) frame[0] = 0, frame[1] = 1, frame[2] = 0;
        cross(d, frame, frame + 3);
        if (frame[5] < 0)
            for (int i = 0; i < 6; ++i) frame[i] = -frame[i];
    }
    float* axes = static_cast<float*>(nodeGetAspect(o, kAspectAxes));
    if (!axes) return 0;
    float q0[4], q1[4], h = 0, u[3];
    quatFromMatrix(axes + 3, q0);
    quatFromMatrix(frame, q1);
    if (quatRelativeAxisAngle(q0, q1, &h, u)) {
        TransformRecord r;
        xformInitFromNode(&r, o);
        // h is half the angle, hence the factor 2; the rotation is about the object's own
        // position.
        xformRotate(&r, axes, u, 2 * h);
        float q[4];
        quatConjMultiply(q0, q1, q);
        animPushRotationToDescendants(o, q, o);
        float *global = nullptr, *current = nullptr, *other = nullptr;
        if (animRotateSums(o, &global, &current, &other)) {
            const bool lookAt = mode == kLookAt;
            AnimSegment* cur = nullptr;
            // Look at belongs to no path segment and updates the current and global sums. For look
            // ahead, the segment decides between the current and the other sum, and whether the
            // global sum takes part.
            if (!lookAt) cur = seg;
            if (!lookAt && !animSegIsCurrent(cur, o))
                quatMultiply(other, q, other);
            else
                quatMultiply(current, q, current);
            if (lookAt || animSegIsGlobal(cur, o)) quatMultiply(global, q, global);
        }
        l->linkFlags |= kLinkBusy;
        (void)nodeApplyXformTree(o, &r, kWalkAll);
        l->linkFlags &= static_cast<uint16_t>(~kLinkBusy);
    }
    // Just after a start or stop the rotation is keyed as well. Look ahead does so only while its
    // segment is the object's current one. The caller's record is marked when a key was made.
    if ((l->linkFlags & (kLinkStart | kLinkStop)) &&
        (mode == kLookAt || (seg && animSegIsCurrent(seg, o))))
        if (animAutoKey(o, kFtRotate) > 0 && xf) xf->kind |= kRecordKeyed;
    if (l->linkFlags & kLinkApplyNow) {
        TransformRecord local;
        TransformRecord* rec = xf;
        // applyNow reaches this point without a record, so a fresh one taken from the object
        // stands in.
        if (!rec) {
            xformInitFromNode(&local, o);
            rec = &local;
        }
        rec->kind |= kRecordPathMotion;
        (void)navApplyToTree(o, rec, 1);
        l->linkFlags &= static_cast<uint16_t>(~kLinkApplyNow);
    }
    return 0;
}

// Wakes an existing link, aims it at once and keys it; an object without a link of its own gives
// errGeneric.
int32_t animPathTouch(void* node) {
    PathMotionLink* l = node ? pathMotionFirstFree(node) : nullptr;
    if (!l) return errGeneric;
    l->linkFlags &= static_cast<uint16_t>(~kLinkInactive);
    (void)nodeApplyXform(l, nullptr);
    (void)animAutoKey(node, kFtLook);
    return 0;
}

void pathPanelLoad(void* obj) {
    (void)svSet(kStatePathLookAhead, 0);
    (void)svSet(kStatePath, static_cast<uint16_t>(svGet(kStatePath) & ~0x300));
    PathMotionLink* l = obj ? pathMotionFirstFree(obj) : nullptr;
    // The panel was cleared above, so a missing or inactive link leaves both look buttons off. The
    // other bits of kStatePath, such as the edit mode, are kept.
    if (!l || (l->linkFlags & kLinkInactive)) return;
    if (l->mode == kLookAt) {
        (void)svSet(kStatePathLookAhead, 1);
        (void)svSet(kStatePath, static_cast<uint16_t>(svGet(kStatePath) | kPanelLookAt));
    } else if (l->mode == kLookAhead || l->mode == (kLookAhead | kLookBank)) {
        (void)svSet(kStateLookTension, static_cast<uint16_t>(static_cast<int32_t>(l->tension)));
        (void)svSet(kStateLookBias, static_cast<uint16_t>(static_cast<int32_t>(l->bias * 100)));
        (void)svSet(kStateLookBank, static_cast<uint16_t>(static_cast<int32_t>(l->bank * 100)));
        const uint16_t opt = svGet(kStateLinkOptions);
        (void)svSet(kStateLinkOptions, static_cast<uint16_t>((l->mode & kLookBank) ? opt | 1 : opt & ~1));
        (void)svSet(kStatePathLookAhead, 2);
        (void)svSet(kStatePath, static_cast<uint16_t>(svGet(kStatePath) | kPanelLookAhead));
    }
}

// Codes other than 1 and 2 do nothing.
void pathLookCommand(uint16_t code) {
    if (code == 1) (void)pathLookAtToggle(selGetCurrobj());
    if (code == 2) (void)pathLookAheadToggle(selGetCurrobj());
}

int32_t pathLookAtToggle(void* obj) {
    PathMotionLink* l = obj ? freeLinkMade(obj) : nullptr;
    if (!l) return errGeneric;
    l->linkFlags &= static_cast<uint16_t>(~(kLinkStart | kLinkStop));
    // Running already, so this is the switch-off: the link and its reverse go inactive but the
    // target is kept, and both tracks are keyed to record the stop.
    if (l->mode == kLookAt && !(l->linkFlags & kLinkInactive)) {
        if (l->other)
            if (PathMotionLink* rev = pathMotionFindForOwner(l->other, l))
                rev->linkFlags |= kLinkInactive;
        l->linkFlags |= kLinkInactive | kLinkStop;
        (void)animAutoKey(obj, kFtRotate);
        (void)animAutoKey(obj, kFtLook);
        pathPanelLoad(obj);
        return 0;
    }
    // Bit 0 is set by the pick tool when it starts, so a second press during a pick goes back to
    // the object tool instead of starting another pick.
    if (!(svGet(kStatePathLookAhead) & 1))
        (void)pathLookAtPickActivate(1);
    else
        stateSet(kStateTool, kObjectTool);
    return 0;
}

int32_t pathLookAheadToggle(void* obj) {
    PathMotionLink* l = obj ? freeLinkMade(obj) : nullptr;
    if (!l) return errGeneric;
    l->linkFlags &= static_cast<uint16_t>(~(kLinkStart | kLinkStop));
    // The bank bit is masked out, so a banking look ahead is recognised as running too.
    if ((l->mode & ~kLookBank) == kLookAhead && !(l->linkFlags & kLinkInactive)) {
        l->linkFlags |= kLinkInactive | kLinkStop;
        (void)animAutoKey(obj, kFtRotate);
        pathPanelLoad(obj);
        (void)animAutoKey(obj, kFtLook);
        return 0;
    }
    if (svGet(kStatePathLookAhead) & 1) stateSet(kStateTool, kObjectTool);
    // Changing over from look at: the old target's reverse link is put to sleep before the pointer
    // to the target is dropped, as it could not be found afterwards.
    if (l->other)
        if (PathMotionLink* rev = pathMotionFindForOwner(l->other, l))
            rev->linkFlags |= kLinkInactive;
    l->other = nullptr;
    l->mode = kLookAhead;
    l->linkFlags |= kLinkStart;
    l->linkFlags &= static_cast<uint16_t>(~kLinkInactive);
    l->tension = static_cast<int16_t>(svGet(kStateLookTension));
    // The state holds signed hundredths in 16 bits, so the cast must come first: 65486 is -50 and
    // gives -0.5.
    l->bias = static_cast<int16_t>(svGet(kStateLookBias)) * 0.01f;
    l->bank = static_cast<int16_t>(svGet(kStateLookBank)) * 0.01f;
    if (svGet(kStateLinkOptions) & 1) l->mode |= kLookBank;
    // The segment name that lookAheadDirection searches for in the Move track.
    animCopyName(l->segment, sizeof l->segment, "Global");
    applyNow(l);
    viewsRedrawCurrent();
    pathPanelLoad(obj);
    (void)animAutoKey(obj, kFtLook);
    return 0;
}

// The state is written even when there is no link, so that the next pathLookAheadToggle picks the
// value up. An existing link takes it at once; tension is in whole time units, not hundredths.
void pathSetTension(uint16_t value) {
    (void)svSet(kStateLookTension, value);
    void* obj = selGetCurrobj();
    PathMotionLink* l = obj ? pathMotionFirstFree(obj) : nullptr;
    if (!l) return;
    l->tension = static_cast<int16_t>(value);
    setterEnd(l);
}

void pathSetBias(uint16_t value) {
    (void)svSet(kStateLookBias, value);
    void* obj = selGetCurrobj();
    PathMotionLink* l = obj ? pathMotionFirstFree(obj) : nullptr;
    if (!l) return;
    l->bias = static_cast<int16_t>(value) * 0.01f;
    setterEnd(l);
}

void pathSetBank(uint16_t value) {
    (void)svSet(kStateLookBank, value);
    void* obj = selGetCurrobj();
    PathMotionLink* l = obj ? pathMotionFirstFree(obj) : nullptr;
    if (!l) return;
    l->bank = static_cast<int16_t>(value) * 0.01f;
    setterEnd(l);
}

// Flips bit 0 of the options and carries it over to the mode of an existing link; without one, the
// bit waits for the next pathLookAheadToggle.
void pathToggleLinkOption() {
    const uint16_t opt = static_cast<uint16_t>(svGet(kStateLinkOptions) ^ 1);
    (void)svSet(kStateLinkOptions, opt);
    void* obj = selGetCurrobj();
    PathMotionLink* l = obj ? pathMotionFirstFree(obj) : nullptr;
    if (!l) return;
    if (opt & 1)
        l->mode |= kLookBank;
    else
        l->mode &= static_cast<uint16_t>(~kLookBank);
    setterEnd(l);
}

// Returns 0 without a current object. When on is 0 it starts nothing and still returns 1.
int32_t pathLookAtPickActivate(int32_t on) {
    if (!selGetCurrobj()) return 0;
    if (on) (void)mtoolActivate(&kLookAtPickTool);
    return 1;
}

// Each range here covers a single state id, its first and last being the same.
void pathRegisterStateHandlers() {
    (void)stateRegisterHandler(kStateLinkOptions, kStateLinkOptions, optionHandler);
    (void)stateRegisterHandler(kStatePathLookAhead, kStatePathLookAhead, lookHandler);
    (void)stateRegisterHandler(kStateLookTension, kStateLookTension, tensionHandler);
    (void)stateRegisterHandler(kStateLookBias, kStateLookBias, biasHandler);
    (void)stateRegisterHandler(kStateLookBank, kStateLookBank, bankHandler);
    (void)stateRegisterHandler(kStatePath, kStatePath, commandHandler);
    (void)stateRegisterHandler(kStatePathHandles, kStatePathHandles, handlesHandler);
}
