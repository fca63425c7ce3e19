// Physics attributes and wind objects: classes, points, attaching, the
// centre of gravity, joints and their relinking; see phys.h.
#include "core/sim/phys.h"

#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/special/metaball.h"
#include "core/sim/physpanel.h"
#include "core/special/plasti.h"
#include "core/view/sceneview.h"

namespace {
NodeClassRecord gAnimClass = {};
NodeClassRecord gWindClass = {};
constexpr char kAnimName[] = "(PhysAnim)";
constexpr char kWindName[] = "(PhysWind)";
constexpr float kUnitX[3] = {1, 0, 0};
constexpr float kUnitY[3] = {0, 1, 0};

PhysAnim* asAnim(void* o) {
    return static_cast<PhysAnim*>(o);
}
PhysWind* asWind(void* o) {
    return static_cast<PhysWind*>(o);
}
// The cast holds because link is the first member of FixationPoint, so a node and its point share
// one address. Moving link would break each list walk here.
FixationPoint* pointOf(ListNode* n) {
    return reinterpret_cast<FixationPoint*>(n);
}
// Gives null without an owner, and also when the owner has no axes, so callers test the result
// before they read or write through it.
float* ownerAxes(PhysAnim* a) {
    return a->owner ? static_cast<float*>(nodeGetAspect(a->owner, kAspectAxes)) : nullptr;
}
bool running() {
    return svGet(kStatePhysMode) & kPhysModeRunning;
}

// An attribute has no place of its own: axes and transform are those of the owner, and null while
// it is unattached. The units are returned as a pointer to the field, so a caller can write them.
void* animAspect(void* obj, int16_t code) {
    PhysAnim* a = asAnim(obj);
    switch (code) {
        case kAspectKind:
            return reinterpret_cast<void*>(uintptr_t{1});
        case kAspectAxes:
            return a->owner ? nodeGetAspect(a->owner, kAspectAxes) : nullptr;
        case kAspectXform:
            return a->owner ? nodeGetAspect(a->owner, kAspectXform) : nullptr;
        case kAspectClassConst:
            return reinterpret_cast<void*>(uintptr_t{48});
        case kAspectUnits:
            return &a->units;
        default:
            return nullptr;
    }
}

void* animGetParent(void* obj) {
    return asAnim(obj)->owner;
}
void* animSetParent(void* obj, void* parent) {
    PhysAnim* a = asAnim(obj);
    a->owner = parent;
    // The member flag records whether the new owner has axes. It is worked out again at each
    // change of parent, and a null parent clears it.
    if (parent && nodeGetAspect(parent, kAspectAxes))
        a->nodeFlags |= kNodeMember;
    else
        a->nodeFlags &= ~kNodeMember;
    return parent;
}

void freeBody(PhysAnim* a) {
    if (!a->body) return;
    // The cast relies on the run record starting with its list node. The record must leave its
    // list before it is freed, or the list would keep a dangling entry.
    listRemoveIfLinked(reinterpret_cast<ListNode*>(a->body));
    memFree(a->body);
    a->body = nullptr;
}

// Takes the head afresh each time instead of keeping a next pointer, because deleting a joint end
// also frees its partner, which could be the next node.
void deleteAll(ListHeader* list) {
    while (!listIsEmpty(list)) physPointDelete(pointOf(list->head));
}

int32_t animDestroy(void* obj) {
    PhysAnim* a = asAnim(obj);
    // Points go through physPointDelete, so the joint ends tied to them in other objects'
    // attributes go too and no partner is left pointing at freed memory.
    deleteAll(&a->editPoints);
    deleteAll(&a->runPoints);
    freeBody(a);
    return nodeDestroyDefault(obj);
}

void copyFields(const PhysAnim* s, PhysAnim* d) {
    // Copies seven vectors in one block, from centre through accRotVector: 7 * 3 floats, 84 bytes.
    // These fields must stay adjacent and in this order in PhysAnim; a field put between them
    // would be copied in part or shift the rest out.
    std::memcpy(d->centre, s->centre, 7 * 3 * sizeof(float));
    d->mass = s->mass;
    d->elasticity = s->elasticity;
    d->resistance = s->resistance;
    d->friction = s->friction;
}

int32_t animDuplicate(void* obj, void** out) {
    PhysAnim* s = asAnim(obj);
    int32_t rc = physAnimCreate(out);
    if (rc < 0) return rc;
    PhysAnim* d = asAnim(*out);
    d->nameNumber = s->nameNumber;
    // The copy has no owner yet, so the member flag is taken from the source instead of being
    // worked out by animSetParent.
    d->nodeFlags = (d->nodeFlags & ~kNodeMember) | (s->nodeFlags & kNodeMember);
    d->flags = s->flags;
    copyFields(s, d);
    // The points in use become the copy's edit points, whichever list the source has active. Joint
    // links are not copied, so the new points start without partners.
    rc = physPointsCopy(physActivePoints(s), &d->editPoints);
    // The copied flags still say that the run list is active, so a source with a run record needs
    // its points in the copy's run list as well; otherwise physActivePoints would give an empty
    // list for the copy.
    if (rc >= 0 && (s->flags & kPhysRunListActive) && s->body)
        rc = physPointsCopy(physActivePoints(s), &d->runPoints);
    if (rc < 0) {
        (void)nodeDeleteAndClearRaw(out);
        return rc;
    }
    return 0;
}

// The fixed name with a number; the other operations as for any node.
int32_t fixedNameOp(void* obj, int16_t op, NodeNameRef* ref, const char* text, int16_t* number) {
    // Get returns 1 and lends the constant text, which must not be written to despite the cast.
    // Set stores the number and ignores the text.
    switch (op) {
        case kNameOpGet:
            ref->text = const_cast<char*>(text);
            ref->number = static_cast<uint16_t>(*number);
            ref->second = 0;
            return 1;
        case kNameOpSet:
            *number = static_cast<int16_t>(ref->number);
            return 0;
        case kNameOpCompare: {
            // A different number, or a nonzero second part, gives -1 at once, so the result tells
            // equal from unequal but is no sort order across numbers. A null text compares as an
            // empty one.
            if (ref->second != 0 || ref->number != static_cast<uint16_t>(*number)) return -1;
            int c = std::strcmp(ref->text ? ref->text : "", text);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        default:
            return nodeNameOpDefault(obj, op, ref);
    }
}
int32_t animNameOp(void* obj, int16_t op, NodeNameRef* ref) {
    return fixedNameOp(obj, op, ref, kAnimName, &asAnim(obj)->nameNumber);
}
int32_t windNameOp(void* obj, int16_t op, NodeNameRef* ref) {
    return fixedNameOp(obj, op, ref, kWindName, &asWind(obj)->nameNumber);
}

// A joint end's partner goes to the same world place as the end.
void partnerFollows(PhysAnim* a, FixationPoint* p) {
    FixationPoint* q = p->partnerPoint;
    if (!p->partnerAttr || !q) return;
    // Positions are relative to each attribute's own centre, so the shared world place is rebuilt
    // and the partner's centre taken off. With position 2, centre 5 and partner centre 10 the
    // place is 7 and the partner's position becomes -3.
    for (int i = 0; i < 3; ++i) q->position[i] = p->position[i] + a->centre[i] - p->partnerAttr->centre[i];
    if (p->type & kPointFarEnd) viewsRedrawObject(p->partnerAttr->owner);
}
void partnersFollow(PhysAnim* a) {
    ListHeader* l = physActivePoints(a);
    for (ListNode* n = l->head; n->succ; n = n->succ) partnerFollows(a, pointOf(n));
}

void turn(const Mx34* m, float* v) {
    mxRotateVec3f(v, v, m);
}

// Moves an origin of a rotation pair; below length 1 it is put to length 1,
// and a zero length takes the move back.
void moveOrigin(float* r, const float* t) {
    // The origin is kept at least 1 long because physAngularFromPair divides by its squared
    // length. From (0, 1, 0) a move of (0, -0.5, 0) leaves length 0.5, which is scaled by 2 back
    // to (0, 1, 0); a move of (0, -1, 0) would leave no direction to scale, so it is undone.
    mxAddVec3f(t, r);
    float len = mxMagnitude3f(r);
    if (len >= 1.0f) return;
    if (len == 0.0f)
        mxSubVec3f(t, r);
    else
        mxMulScalar3f(1.0f / len, r);
}

// Called with a transform record for the attribute. A rotation turns vectors and points; a
// translation moves whatever the edit mode in state 569 selects, or brings the joint partners
// along. Scaling changes nothing beyond the centre.
int32_t animApplyXform(void* obj, TransformRecord* rec) {
    PhysAnim* a = asAnim(obj);
    // Bits 0x4000 and 0x400 are masked out so that they don't disturb the switch below: 0x4008
    // still matches case 8. The running bit stays in, so during a run no numbered case matches and
    // default is reached.
    const uint16_t m = svGet(kStatePhysMode) & ~0x4400;
    float* axes = ownerAxes(a);
    if (!axes) return errNullPointer;
    // The centre is read back from the owner's axes before anything else, even when the rest is
    // skipped, since the partner positions worked out below depend on it.
    std::memcpy(a->centre, axes, sizeof a->centre);
    if (svGet(kStateAnimOptions) & 0xC000) return 0;
    if (rec->kind & kXformRotate) {
        // Acceleration turns with the object only when flagged, and does so during a run as well.
        // The starting motion further down is left alone while running.
        if (a->flags & kPhysAccTurns) {
            turn(&rec->s, a->accMotion);
            turn(&rec->s, a->accRotOrigin);
            turn(&rec->s, a->accRotVector);
        }
        // During a run just the run points turn. Joint partners are not moved and the scene is not
        // marked as changed, so a run doesn't count as an edit.
        if (running()) {
            for (ListNode* n = a->runPoints.head; n->succ; n = n->succ) turn(&rec->s, pointOf(n)->position);
            return 0;
        }
        if (a->flags & kPhysInitTurns) {
            turn(&rec->s, a->initMotion);
            turn(&rec->s, a->initRotOrigin);
            turn(&rec->s, a->initRotVector);
        }
        ListHeader* l = physActivePoints(a);
        for (ListNode* n = l->head; n->succ; n = n->succ) {
            turn(&rec->s, pointOf(n)->position);
            // The partner is placed after this point has been turned, because its position is
            // derived from the new one.
            partnerFollows(a, pointOf(n));
        }
        fileMarkSceneChanged(1);
        return 0;
    }
    // A record with the scale bit stops here even if it also carries a translation.
    if ((rec->kind & kXformScale) || !(rec->kind & kXformTranslate)) return 0;
    // The matrix is stored by rows of four, so the translation is in elements 3, 7 and 11.
    const float t[3] = {rec->s.m[3], rec->s.m[7], rec->s.m[11]};
    bool changed = true;
    switch (m) {
        case 8:
            if (a->flags & kPhysInitMotion) mxAddVec3f(t, a->initMotion);
            break;
        case 4:
            // Moving the centre must not move the object's points. The centre and the owner's axes
            // go by t, then t is taken off each point: centre 5 and point 2 moved by 3 give 8 and
            // -1, still 7 in the world.
            if (a->flags & kPhysShowCentre) {
                mxAddVec3f(t, a->centre);
                std::memcpy(axes, a->centre, sizeof a->centre);
                (void)animCaptureBase(a->owner);
                ListHeader* l = physActivePoints(a);
                for (ListNode* n = l->head; n->succ; n = n->succ) mxSubVec3f(t, pointOf(n)->position);
                partnersFollow(a);
            }
            break;
        case 64:
            if (a->flags & kPhysAccMotion) mxAddVec3f(t, a->accMotion);
            break;
        case 16:
            if (a->flags & kPhysInitRotation) moveOrigin(a->initRotOrigin, t);
            break;
        case 32:
        // The vector is edited with its own bit alone or together with the origin's bit: 48 is 16
        // + 32, and 384 below is 128 + 256. Unlike an origin, a vector may shrink to zero.
        case 48:
            if (a->flags & kPhysInitRotation) mxAddVec3f(t, a->initRotVector);
            break;
        case 128:
            if (a->flags & kPhysAccRotation) moveOrigin(a->accRotOrigin, t);
            break;
        case 256:
        case 384:
            if (a->flags & kPhysAccRotation) mxAddVec3f(t, a->accRotVector);
            break;
        default: {
            const uint16_t all = svGet(kStatePhysMode);
            FixationPoint* p = physPointSelected(physActivePoints(a));
            // With no edit mode set and the attribute itself selected, the move applies to the
            // selected point. The running bit in the state also rules this out.
            if ((a->nodeFlags & kNodeSelected) && !(all & ~0x4400) && p) {
                mxAddVec3f(t, p->position);
                partnerFollows(a, p);
            } else if (!running()) {
                // Here the object itself has moved. Its points are relative to the centre and came
                // along, so just the joint partners in other attributes need new positions.
                partnersFollow(a);
            } else {
                changed = false;
            }
        }
    }
    if (changed) fileMarkSceneChanged(1);
    return 0;
}

void* windAspect(void* obj, int16_t code) {
    PhysWind* w = asWind(obj);
    switch (code) {
        case kAspectKind:
        case kAspectCopyable:
            return reinterpret_cast<void*>(uintptr_t{1});
        case kAspectAxes:
            return w->axes;
        case kAspectXform:
            return &w->xform;
        case kAspectClassConst:
            return reinterpret_cast<void*>(uintptr_t{48});
        case kAspectUnits:
            return &w->units;
        default:
            return nullptr;
    }
}
void* windSetParent(void* obj, void* parent) {
    PhysWind* w = asWind(obj);
    w->parent = parent;
    // As for an attribute, the flag follows whether the parent has axes.
    if (parent && nodeGetAspect(parent, kAspectAxes))
        w->nodeFlags |= kNodeMember;
    else
        w->nodeFlags &= ~kNodeMember;
    return parent;
}

int32_t windDuplicate(void* obj, void** out) {
    PhysWind* s = asWind(obj);
    *out = nullptr;
    // A global wind is not duplicated. The user gets a message and the result is 0 with a null
    // object, so a caller has to test the object as well as the return value.
    if (s->windFlags & kWindGlobal) {
        (void)msgBoxInfo(5088, 5156);
        return 0;
    }
    int32_t rc = physWindCreate(out);
    if (rc < 0) return rc;
    PhysWind* d = asWind(*out);
    d->nameNumber = s->nameNumber;
    std::memcpy(d->axes, s->axes, sizeof d->axes);
    d->xform = s->xform;
    d->windFlags = s->windFlags;
    return 0;
}

int32_t windApplyXform(void* obj, TransformRecord* rec) {
    PhysWind* w = asWind(obj);
    if (rec->kind & kXformRotate) {
        // The first three floats of axes are the origin and the rest are directions. Directions
        // are turned without translation, while the origin goes through the full matrix, so a
        // rotation about a distant point also carries the wind there.
        mxRotateAxes3f(&rec->s, w->axes + 3, w->axes + 3);
        mxTransformPoint3f(w->axes, w->axes, &rec->s);
        mxComposeInPlace3f(&w->xform, &rec->s);
    } else if (rec->kind & kXformScale) {
        Mx34 s, inv;
        // Scales about the wind's own origin by the one factor in m[0], so the wind stays in place
        // and its axes need no change.
        mxMakeScaleMx3f(w->axes, w->axes + 3, 7, rec->s.m[0], &s, &inv);
        mxComposeInPlace3f(&w->xform, &s);
    } else if (rec->kind & kXformTranslate) {
        const float t[3] = {rec->s.m[3], rec->s.m[7], rec->s.m[11]};
        mxAddVec3f(t, w->axes);
        mxAddMxTranslation3f(&w->xform, t);
    }
    // Changes made during a run don't mark the scene as changed.
    if (!running()) fileMarkSceneChanged(1);
    return 0;
}

// The glyph's box corners through the wind's transform (and m).
int32_t windBBox(void* obj, const Mx34* m, BBox6* box) {
    PhysWind* w = asWind(obj);
    Mx34 total = w->xform;
    if (m) mxCompose3f(&w->xform, m, &total);
    float lo[3], hi[3];
    physWindGlyphBox(w, lo, hi);
    for (int k = 0; k < 8; ++k) {
        // The low three bits of k pick high or low for x, y and z, so k = 5 gives high x, low y,
        // high z. All eight corners are needed because a rotated box can reach its extremes at any
        // of them.
        const float c[3] = {(k & 1) ? hi[0] : lo[0], (k & 2) ? hi[1] : lo[1], (k & 4) ? hi[2] : lo[2]};
        float p[3];
        mxTransformPoint3f(c, p, &total);
        for (int i = 0; i < 3; ++i) {
            // The box is only ever grown, so the caller must have given it starting limits, and
            // several objects can be gathered into one box.
            if (p[i] < box->min[i]) box->min[i] = p[i];
            if (p[i] > box->max[i]) box->max[i] = p[i];
        }
    }
    return 0;
}

void ensureAnimClass() {
    // A nonzero class id means the record is already filled, which makes repeated calls cheap. The
    // overrides must follow nodeClassInit, as it sets up the record they replace entries in.
    if (gAnimClass.base.classId) return;
    nodeClassInit(&gAnimClass, kClassPhysAnim);
    gAnimClass.base.destroy = animDestroy;
    gAnimClass.base.aspect = animAspect;
    gAnimClass.base.getParent = animGetParent;
    gAnimClass.base.setParent = animSetParent;
    gAnimClass.base.duplicate = animDuplicate;
    gAnimClass.base.nameOp = animNameOp;
    gAnimClass.base.serialize = physAnimSerialize;
    gAnimClass.draw = physAnimDraw;
    gAnimClass.applyXform = animApplyXform;
}
void ensureWindClass() {
    if (gWindClass.base.classId) return;
    nodeClassInit(&gWindClass, kClassPhysWind);
    gWindClass.base.aspect = windAspect;
    gWindClass.base.setParent = windSetParent;
    gWindClass.base.duplicate = windDuplicate;
    gWindClass.base.nameOp = windNameOp;
    gWindClass.base.serialize = physWindSerialize;
    gWindClass.draw = physWindDraw;
    gWindClass.getBBox = windBBox;
    gWindClass.applyXform = windApplyXform;
}

// Running total of mesh means and the number of meshes counted; doubles limit the rounding over
// many vertices.
struct CentroidSum {
    double sum[3];
    int32_t count;
};
int32_t addPolyMean(void* node, void* arg) {
    if (!polyhIsMesh(node)) return 0;
    Polyhedron* p = static_cast<Polyhedron*>(node);
    // An empty mesh is left out, which avoids a division by zero and keeps it from pulling the
    // mean towards the origin.
    if (!p->vertexCount) return 0;
    double m[3] = {0, 0, 0};
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        float w[3];
        mxTransformPoint3f(p->vertices + 3 * i, w, &p->head.xform);
        for (int k = 0; k < 3; ++k) m[k] += w[k];
    }
    CentroidSum* s = static_cast<CentroidSum*>(arg);
    // Each mesh adds its mean, not its vertices, so dense meshes weigh no more than coarse ones.
    // Eight vertices around x = 0 and a hundred around x = 10 give 5, not about 9.3.
    for (int k = 0; k < 3; ++k) s->sum[k] += m[k] / p->vertexCount;
    ++s->count;
    return 0;
}

bool hasIkChild(void* root) {
    for (uint16_t c = 51; c <= 54; ++c)
        if (nodeFindChild(root, c)) return true;
    return false;
}

// Tree walk callback. The pair holds the address of the caller's array pointer and the count so
// far; a negative return is passed on by physCollectAttrs as an error.
int32_t collectAttr(void* node, void* arg) {
    if (nodeGetClassId(node) != kClassPhysAnim) return 0;
    auto* v = static_cast<std::pair<PhysAnim***, int32_t>*>(arg);
    // Room is added in steps of 16 whenever the count is a multiple of 16: the first attribute
    // makes 16 slots, the 17th makes 32. If growing fails, the old array stays in the caller's
    // pointer for it to free.
    if ((v->second & 15) == 0) {
        void* grown = memRealloc(*v->first, (v->second + 16) * sizeof(PhysAnim*));
        if (!grown) return errNoMemory;
        *v->first = static_cast<PhysAnim**>(grown);
    }
    (*v->first)[v->second++] = asAnim(node);
    return 0;
}

// Reads partnerPoint as a number. This is meaningful just while the point has its relink mark;
// afterwards the field is a real pointer.
uintptr_t keyOf(const FixationPoint* p) {
    return reinterpret_cast<uintptr_t>(p->partnerPoint);
}
}  // namespace

int32_t physAnimCreate(void** out) {
    ensureAnimClass();
    int32_t rc = nodeCreate(out, &gAnimClass, sizeof(PhysAnim));
    if (rc < 0) return rc;
    PhysAnim* a = asAnim(*out);
    std::memset(a->centre, 0, sizeof a->centre);
    std::memcpy(a->initMotion, kUnitX, sizeof kUnitX);
    std::memcpy(a->initRotOrigin, kUnitY, sizeof kUnitY);
    std::memcpy(a->initRotVector, kUnitX, sizeof kUnitX);
    std::memcpy(a->accMotion, kUnitX, sizeof kUnitX);
    std::memcpy(a->accRotOrigin, kUnitY, sizeof kUnitY);
    std::memcpy(a->accRotVector, kUnitX, sizeof kUnitX);
    // Both lists must be initialised even if no run ever happens, since destroying the attribute
    // walks both.
    listInit(&a->editPoints);
    listInit(&a->runPoints);
    a->mass = 10.0f;
    a->elasticity = 0.65f;
    a->resistance = 1.0f;
    a->friction = 0.5f;
    // 0x900 is buoyancy (0x100) plus collisions (0x800). A full physResetFields sets 0xD00
    // instead, which adds turning the acceleration with the object (0x400).
    a->flags = 0x900;
    return 0;
}

int32_t physWindCreate(void** out) {
    ensureWindClass();
    int32_t rc = nodeCreate(out, &gWindClass, sizeof(PhysWind));
    if (rc < 0) return rc;
    asWind(*out)->windFlags = kWindOn | kWindGlobal;
    return 0;
}

// The point comes zeroed, so it has type 0 and no partner until the caller fills it in. The list
// owns it from here on.
FixationPoint* physPointAdd(ListHeader* list) {
    auto* p = static_cast<FixationPoint*>(memCalloc(sizeof(FixationPoint)));
    if (p) listAddTail(list, &p->link);
    return p;
}

// Deletes both ends of a joint, so the caller must not hold on to the partner either. The partner
// is followed only if both links are set; a joint key stored without a partner attribute is
// therefore not taken for a pointer.
void physPointDelete(FixationPoint* p) {
    listRemoveIfLinked(&p->link);
    if (p->partnerAttr && p->partnerPoint) {
        FixationPoint* q = p->partnerPoint;
        q->partnerPoint = nullptr;
        q->partnerAttr = nullptr;
        q->otherPoly = nullptr;
        listRemoveIfLinked(&q->link);
        memFree(q);
    }
    memFree(p);
}

void physPointsDeleteByType(ListHeader* list, uint16_t mask) {
    ListNode* n = list->head;
    while (n->succ) {
        // The next node is fetched before the deletion frees this one. Points of type 0 are
        // deleted whatever the mask.
        ListNode* next = n->succ;
        FixationPoint* p = pointOf(n);
        if ((p->type & mask) || p->type == 0) {
            // A partner deleted with p may be the next node.
            if (p->partnerAttr && p->partnerPoint && &p->partnerPoint->link == next) next = next->succ;
            physPointDelete(p);
        }
        n = next;
    }
}

FixationPoint* physPointSelected(ListHeader* list) {
    for (ListNode* n = list->head; n->succ; n = n->succ)
        if (pointOf(n)->type & kPointSelected) return pointOf(n);
    return nullptr;
}

ListHeader* physActivePoints(PhysAnim* a) {
    return (a->flags & kPhysRunListActive) ? &a->runPoints : &a->editPoints;
}

// The new points are added behind those already in the target list. On failure the ones made so
// far stay there for the caller to delete.
int32_t physPointsCopy(ListHeader* from, ListHeader* to) {
    for (ListNode* n = from->head; n->succ; n = n->succ) {
        const FixationPoint* s = pointOf(n);
        if (s->type & kPointFarEnd) continue;
        FixationPoint* d = physPointAdd(to);
        if (!d) return errGeneric;
        std::memcpy(d->position, s->position, sizeof d->position);
        d->type = s->type;
        d->massShare = s->massShare;
        std::memcpy(d->normal, s->normal, sizeof d->normal);
        std::memcpy(d->planePoint, s->planePoint, sizeof d->planePoint);
    }
    return 0;
}

bool physHasFixation(PhysAnim* a) {
    // The flag comes first: without it the points are ignored even if the list still holds a
    // fixation.
    if (!(a->flags & kPhysHasPoints)) return false;
    ListHeader* l = physActivePoints(a);
    for (ListNode* n = l->head; n->succ; n = n->succ)
        if (pointOf(n)->type & kPointFixation) return true;
    return false;
}

// Computes w = (r x v) / |r|^2. The default pair r = (0, 1, 0), v = (1, 0, 0) gives (0, 0, -1). A
// zero origin gives no rotation instead of a division by zero.
void physAngularFromPair(const float* r, const float* v, float* w) {
    float r2 = mxDProdVec3f(r, r);
    if (r2 == 0.0f) {
        w[0] = w[1] = w[2] = 0.0f;
        return;
    }
    mxXProdVec3f(r, v, w);
    mxDivScalar3f(r2, w);
}

void physPairFromAngular(const float* w, float* r, float* v) {
    // A zero x component would make the quotient below divide by zero, so a fixed origin is used.
    // For w = (0, 0, -1) that gives r = (1, 0, 0) and v = w x r = (0, -1, 0), which
    // physAngularFromPair turns back into w.
    if (w[0] == 0.0f) {
        r[0] = 1.0f;
        r[1] = 0.0f;
    } else {
        const float t = w[1] / w[0];
        const float y = std::sqrt(1.0f / (t * t + 1.0f));
        r[0] = std::sqrt(1.0f - y * y);
        r[1] = y;
    }
    r[2] = 0.0f;
    if (mxMagnitude3f(w) < 1e-5f)
        v[0] = v[1] = v[2] = 0.0f;
    else
        mxXProdVec3f(w, r, v);
}

PhysAnim* physAttrOf(void* obj) {
    if (!obj) return nullptr;
    if (nodeGetClassId(obj) == kClassPhysAnim) return asAnim(obj);
    return static_cast<PhysAnim*>(nodeFindChild(obj, kClassPhysAnim));
}

void physComputeCentroid(void* tree, float* out) {
    CentroidSum s = {{0, 0, 0}, 0};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = addPolyMean;
    req.argument = &s;
    req.mode = kWalkAll;
    (void)treeWalk(tree, &req);
    // A tree without any mesh vertices gives the origin.
    for (int k = 0; k < 3; ++k) out[k] = s.count ? static_cast<float>(s.sum[k] / s.count) : 0.0f;
}

void physResetFields(PhysAnim* a, uint16_t mask) {
    mask &= 0x7FC;
    // A mask without bits in 0x7FC counts as 0 and so asks for the full reset: 0x1000 does the
    // same as 0.
    if (mask == 0) {
        a->mass = 10.0f;
        a->elasticity = 0.65f;
        a->resistance = 1.0f;
        a->friction = 0.5f;
        // Setting the flags outright also clears the run list bit, so the point branch at the end
        // works on the edit list. The mask is then widened so that the vectors below are reset
        // too.
        a->flags = 0xD00;
        deleteAll(&a->editPoints);
        mask = 0x7FC;
    }
    if (mask & 0x4) {
        // Needs the owner, so a new attribute has to be attached before it is reset. The owner's
        // axes are moved to the same place because animApplyXform reads the centre back from them.
        physComputeCentroid(a->owner, a->centre);
        if (float* axes = ownerAxes(a)) std::memcpy(axes, a->centre, sizeof a->centre);
        if (svGet(kStatePhysScene) & kPhysSceneEraseScript) (void)animCaptureBase(a->owner);
        a->flags |= kPhysShowCentre;
    }
    if (mask & 0x8) {
        std::memcpy(a->initMotion, kUnitX, sizeof kUnitX);
        a->flags &= ~kPhysInitMotion;
    }
    if (mask & 0x10) {
        std::memcpy(a->initRotOrigin, kUnitY, sizeof kUnitY);
        std::memcpy(a->initRotVector, kUnitX, sizeof kUnitX);
        a->flags &= ~kPhysInitRotation;
    }
    if (mask & 0x40) {
        std::memcpy(a->accMotion, kUnitX, sizeof kUnitX);
        a->flags &= ~kPhysAccMotion;
    }
    if (mask & 0x80) {
        std::memcpy(a->accRotOrigin, kUnitY, sizeof kUnitY);
        std::memcpy(a->accRotVector, kUnitX, sizeof kUnitX);
        a->flags &= ~kPhysAccRotation;
    }
    if (mask & 0x600) {
        ListHeader* l = physActivePoints(a);
        // Deletes at most one point, the selected one, together with its joint partner. The flag
        // for having points goes once the list is empty.
        if (FixationPoint* p = physPointSelected(l)) physPointDelete(p);
        if (listIsEmpty(l)) {
            listInit(l);
            a->flags &= ~kPhysHasPoints;
        }
    }
    physSyncCenterOfGravity();
}

// Finds the attribute for the current object and creates one if there is none. It can change the
// selection, replace the root object and show messages, so it is more than a lookup; null means
// that there is nothing to edit.
PhysAnim* physAttrForCurrobj() {
    void* cur = selGetCurrobj();
    if (!cur) return nullptr;
    if (nodeGetClassId(cur) == kClassPhysAnim) return asAnim(cur);
    if (nodeGetClassId(cur) == kClassAxes) return physAttrOf(nodeGetRoot(nodeGetParentRaw(cur)));
    void* root = nodeGetRoot(cur);
    if (PhysAnim* a = static_cast<PhysAnim*>(nodeFindChild(root, kClassPhysAnim))) {
        // The attribute belongs to the whole hierarchy, so the selection moves up from the part to
        // the root that carries it.
        selSetCurrobj(root, 1, 0);
        return a;
    }
    void* holder = root;
    if (void* group = mbFindGroup(cur)) {
        // Inside a metaball group the attribute goes on the member, not on the group or the root.
        // With the group itself selected no single member is meant, so nothing is created.
        holder = selFindMetaballMember(cur);
        if (!holder || holder == group) return nullptr;
        if (PhysAnim* a = static_cast<PhysAnim*>(nodeFindChild(holder, kClassPhysAnim))) return a;
    }
    void* plain = plastiRemove(root);
    if (!plain) return nullptr;
    // plastiRemove may return a different root, so the old pointer must not be used after it. A
    // holder that was the old root is replaced as well; a metaball member is kept.
    if (holder == root) holder = plain;
    root = plain;
    if (!nodeGetAspectValue(root, kAspectPhysical)) {
        (void)msgBoxInfoFmt("Physical Simulation", "%s",
                            hasIkChild(root) ? "IK object can not have physical atrributes."
                                             : "Object can not have physical attributes.");
        return nullptr;
    }
    void* obj = nullptr;
    int32_t rc = physAnimCreate(&obj);
    if (rc >= 0) {
        rc = nodeAttachChild(holder, obj);
        // Until the attachment succeeds the new attribute has no owner to free it, so it is
        // deleted here on failure.
        if (rc < 0) (void)nodeDeleteTree(obj);
    }
    if (rc < 0) {
        (void)errReport(rc);
        return nullptr;
    }
    // Done after attaching, because the reset computes the centre from the owner's meshes.
    physResetFields(asAnim(obj), 0);
    fileMarkSceneChanged(1);
    return asAnim(obj);
}

void physSyncCenterOfGravity() {
    void* cur = selGetCurrobj();
    PhysAnim* a = nullptr;
    if (nodeGetClassId(cur) == kClassAxes)
        a = physAttrOf(nodeGetParentRaw(cur));
    else
        a = physAttrOf(cur);
    // Works from the current object, not from an attribute passed in. Without an attribute the
    // centre bit of the edit mode is still switched on.
    if (!a) {
        svEnable(kStatePhysMode, 0x4);
        return;
    }
    // When the owner has an axes node among its children, the centre bit and the show flag go off;
    // otherwise both go on. This can undo the show flag that physResetFields has just set.
    if (a->owner && nodeFindChild(a->owner, kClassAxes)) {
        (void)svDisable(kStatePhysMode, 0x4);
        a->flags &= ~kPhysShowCentre;
        viewsRedrawObject(cur);
    } else {
        svEnable(kStatePhysMode, 0x4);
        a->flags |= kPhysShowCentre;
    }
}

void physSetCenterOfGravity(void* physAttr, const float* centre) {
    if (nodeGetClassId(physAttr) != kClassPhysAnim) return;
    PhysAnim* a = asAnim(physAttr);
    float t[3];
    // The shift must be taken before the centre is overwritten. Going from 2 to 5 gives 3, and a
    // point at 4 becomes 1, so its world place stays 6.
    mxSubVecInto3f(centre, a->centre, t);
    std::memcpy(a->centre, centre, sizeof a->centre);
    ListHeader* l = physActivePoints(a);
    for (ListNode* n = l->head; n->succ; n = n->succ) mxSubVec3f(t, pointOf(n)->position);
    partnersFollow(a);
}

int32_t physIsSimulated(void* obj) {
    if (!obj || !running()) return 0;
    if (void* group = mbFindGroup(obj)) {
        // A group counts as simulated when at least one attribute is found in it. The array is
        // just a list of pointers, so freeing it leaves the attributes alone; an error from the
        // collection reads as not simulated.
        if (obj == group) {
            PhysAnim** all = nullptr;
            int32_t n = physCollectAttrs(group, &all);
            memFree(all);
            return n > 0;
        }
        return physAttrOf(selFindMetaballMember(obj)) != nullptr;
    }
    return physAttrOf(nodeGetRoot(obj)) != nullptr;
}

// Despite the name, no force is touched: it drops the joint links and relink marks of the edit
// points. Partners are neither freed nor told, and the run list is left as it is.
void physClearForces(void* root) {
    PhysAnim* a = physAttrOf(root);
    if (!a) return;
    for (ListNode* n = a->editPoints.head; n->succ; n = n->succ) {
        FixationPoint* p = pointOf(n);
        p->partnerAttr = nullptr;
        p->otherPoly = nullptr;
        p->partnerPoint = nullptr;
        p->type &= ~kPointRelink;
    }
}

int32_t physCollectAttrs(void* root, PhysAnim*** out) {
    // Counting starts at 0 in each call, so the caller passes a null pointer and frees the array
    // afterwards, also when an error is returned.
    std::pair<PhysAnim***, int32_t> v = {out, 0};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = collectAttr;
    req.argument = &v;
    req.mode = kWalkAll;
    int32_t rc = treeWalk(root, &req);
    return rc < 0 ? rc : v.second;
}

void physRelinkPoints(PhysAnim** attrs, int32_t count, bool runLists) {
    for (int32_t i = 0; i < count; ++i) {
        ListHeader* l = runLists ? &attrs[i]->runPoints : &attrs[i]->editPoints;
        for (ListNode* n = l->head; n->succ; n = n->succ) {
            FixationPoint* p = pointOf(n);
            if (!(p->type & kPointRelink)) continue;
            // In a run list a point needs its partner attribute before its key is even looked at;
            // without one it becomes a plain unlinked point.
            if (runLists && !p->partnerAttr) {
                p->partnerPoint = nullptr;
                p->type &= ~kPointRelink;
                continue;
            }
            const uintptr_t key = keyOf(p);
            if (key == 0) {
                p->partnerAttr = nullptr;
                p->partnerPoint = nullptr;
                p->type &= ~kPointRelink;
                continue;
            }
            FixationPoint* match = nullptr;
            PhysAnim* matchAttr = nullptr;
            for (int32_t j = 0; j < count && !match; ++j) {
                // A joint ties two different attributes, so points with the same key in the same
                // attribute are not matched.
                if (j == i) continue;
                ListHeader* o = runLists ? &attrs[j]->runPoints : &attrs[j]->editPoints;
                for (ListNode* m = o->head; m->succ; m = m->succ) {
                    FixationPoint* q = pointOf(m);
                    // The mark is tested before the key, because an unmarked point may already
                    // hold a real pointer that must not be compared as a key.
                    if ((q->type & kPointRelink) && keyOf(q) == key) {
                        match = q;
                        matchAttr = attrs[j];
                        break;
                    }
                }
            }
            if (match) {
                p->partnerPoint = match;
                p->partnerAttr = matchAttr;
                match->partnerPoint = p;
                match->partnerAttr = attrs[i];
                // Clearing the match's mark takes it out of later searches and keeps the outer
                // loop from reading its new pointer as a key. If three points share key 7, the
                // first two are linked and the third ends up without a partner.
                match->type &= ~kPointRelink;
            } else {
                p->partnerPoint = nullptr;
                p->partnerAttr = nullptr;
            }
            p->type &= ~kPointRelink;
        }
    }
}

int32_t physRelinkAfterLoad() {
    PhysAnim** all = nullptr;
    int32_t n = physCollectAttrs(sceneGetCurrent(), &all);
    if (n > 0) physRelinkPoints(all, n, false);
    // Freed on the error path too, since a walk that failed midway may have left an array behind.
    memFree(all);
    return n < 0 ? n : 0;
}

void physWindVector(const PhysWind* w, float* out) {
    const float down[3] = {0, 0, -10};
    // The transform's translation is not applied, so the vector depends on how the wind is turned
    // and scaled, not on where it stands. An unturned, unscaled wind gives (0, 0, -10).
    mxRotateVec3f(down, out, &w->xform);
}
