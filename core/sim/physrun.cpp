// The physics run: collects the bodies, steps them with an adapting time
// step, takes steps back on penetration, records Move and Rotate keys once
// per frame, spins the wind glyphs, pauses at the end or on Esc, continues
// and rewinds. See physrun.h.
#include "core/sim/physrun.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/vector.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/xformtree.h"
#include "core/sim/physpanel.h"
#include "core/view/sceneview.h"

namespace {
// The list headers in here are linked by the first call of physSimState, so code reaches the
// record through that call and not by name.
PhysSimState gSim = {};
bool gSimReady = false;

// Holds because link is the first member of PhysBody, so a node's address is its record's address.
PhysBody* bodyOf(ListNode* n) {
    return reinterpret_cast<PhysBody*>(n);
}
FixationPoint* pointOf(ListNode* n) {
    return reinterpret_cast<FixationPoint*>(n);
}

// Every body pass in list order; the first negative result.
int32_t forEachBody(PhysSimState* s, int32_t (*fn)(PhysBody*)) {
    for (ListNode* n = s->bodies.head; n->succ; n = n->succ) {
        int32_t rc = fn(bodyOf(n));
        if (rc < 0) return rc;
    }
    return 0;
}

// Frees the record alone; the attribute stays. Its back pointer is cleared first so that nothing
// follows it into freed memory, but one that names another record is left as it is.
void freeBodyRecord(PhysBody* b) {
    listRemoveIfLinked(&b->link);
    if (b->attr && b->attr->body == b) b->attr->body = nullptr;
    memFree(b);
}

int32_t belowGround(Polyhedron* p, void*) {
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        float w[3];
        mxTransformPoint3f(p->vertices + 3 * i, w, &p->head.xform);
        if (w[2] < 0.0f) return 1;
    }
    return 0;
}

int32_t prepareScripts(void* owner) {
    if (animGetScript(owner)) {
        if (!(svGet(kStatePhysScene) & kPhysSceneEraseScript)) return 0;
        (void)animDeleteScriptTree(owner);
    }
    int32_t rc = animCreateScriptTree(owner);
    return rc < 0 ? rc : 0;
}

// Copies 18 floats in one go from initMotion on, so the six vectors must lie one behind the other
// in PhysAnim. loadVectors writes them back the same way, and moving those members apart would
// spoil a rewind.
void storeVectors(PhysAnim* a, float* out) {
    std::memcpy(out, a->initMotion, 6 * 3 * sizeof(float));
}
void loadVectors(PhysAnim* a, const float* in) {
    std::memcpy(a->initMotion, in, 6 * 3 * sizeof(float));
}

struct Collect {
    PhysSimState* s;
    bool paused;
    int32_t rc;
};
// Called for the nodes of the scene walk. A continued run keeps the record an attribute already
// has and just clears its stale mark; an attribute without one, such as one added during the
// pause, gets a new record.
int32_t collectBody(void* node, void* arg) {
    if (nodeGetClassId(node) != kClassPhysAnim) return 0;
    Collect* c = static_cast<Collect*>(arg);
    PhysAnim* a = static_cast<PhysAnim*>(node);
    if (!a->owner) return 0;
    if (c->paused && a->body) {
        a->body->stale = 0;
        return 0;
    }
    if (!c->paused && c->s->ground && physForEachPoly(a->owner, belowGround, nullptr)) return 0;
    auto* b = static_cast<PhysBody*>(memCalloc(sizeof(PhysBody)));
    if (!b) return errNoMemory;
    b->attr = a;
    a->body = b;
    // The snapshot physRewind puts back. It has to be taken here, before the run writes velocities
    // and flags into the attribute.
    storeVectors(a, b->startVectors);
    b->startFlags = a->flags;
    if (const float* axes = static_cast<const float*>(nodeGetAspect(a->owner, kAspectAxes)))
        std::memcpy(b->startAxes, axes, sizeof b->startAxes);
    if (const Mx34* m = static_cast<const Mx34*>(nodeGetAspect(a->owner, kAspectXform))) b->startXform = *m;
    xformInit(&b->lastStep);
    // Linked before the scripts are made, so a record whose script fails is still found and freed
    // by the next fresh run or rewind.
    listAddTail(&c->s->bodies, &b->link);
    return prepareScripts(a->owner);
}

// Continuing works as mark and sweep: the old records are marked stale, the walk clears the mark
// where it still meets the attribute, and what stays marked is freed. A fresh run needs neither
// step, as physRun has emptied the list.
int32_t collectBodies(PhysSimState* s, bool paused) {
    if (paused)
        for (ListNode* n = s->bodies.head; n->succ; n = n->succ) bodyOf(n)->stale = 1;
    Collect c = {s, paused, 0};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = collectBody;
    req.argument = &c;
    req.mode = kWalkAll;
    int32_t rc = treeWalk(sceneGetCurrent(), &req);
    if (rc < 0) return rc;
    if (paused) {
        ListNode* n = s->bodies.head;
        while (n->succ) {
            ListNode* next = n->succ;
            if (bodyOf(n)->stale) freeBodyRecord(bodyOf(n));
            n = next;
        }
    }
    return 0;
}

// Goes further than freeBodyRecord: when the owner's physical aspect value is zero, the attribute
// node itself is deleted. The record is unlinked and the back pointer cleared before that.
void dropUnfitBodies(PhysSimState* s) {
    ListNode* n = s->bodies.head;
    while (n->succ) {
        ListNode* next = n->succ;
        PhysBody* b = bodyOf(n);
        if (!nodeGetAspectValue(b->attr->owner, kAspectPhysical)) {
            PhysAnim* a = b->attr;
            listRemove(&b->link);
            a->body = nullptr;
            (void)nodeDeleteTree(a);
            memFree(b);
        }
        n = next;
    }
}

int32_t collectWinds(PhysSimState* s) {
    void* scene = sceneGetCurrent();
    for (void* c = nodeFindChild(scene, kClassPhysWind); c; c = nodeNextOfClass(c, kClassPhysWind)) {
        auto* r = static_cast<PhysRef*>(memCalloc(sizeof(PhysRef)));
        if (!r) return errNoMemory;
        r->node = c;
        listAddTail(&s->winds, &r->link);
    }
    return 0;
}

// Run copies of the edit points, each behind the first copy of the same
// partner, relink-marked with the key its joint shares.
int32_t copyPointsForRun(PhysBody* b) {
    PhysAnim* a = b->attr;
    if (!(a->flags & kPhysHasPoints)) return 0;
    // A continued run still has its copies; they are kept, and their world positions are worked
    // out again from the centre.
    if (a->flags & kPhysRunListActive) {
        for (ListNode* n = a->runPoints.head; n->succ; n = n->succ)
            mxAddVecInto3f(a->centre, pointOf(n)->position, pointOf(n)->world);
        return 0;
    }
    for (ListNode* n = a->editPoints.head; n->succ; n = n->succ) {
        FixationPoint* e = pointOf(n);
        auto* c = static_cast<FixationPoint*>(memCalloc(sizeof(FixationPoint)));
        if (!c) return errNoMemory;
        std::memcpy(c->position, e->position, sizeof c->position);
        mxAddVecInto3f(a->centre, e->position, c->world);
        c->massShare = e->massShare;
        std::memcpy(c->normal, e->normal, sizeof c->normal);
        std::memcpy(c->planePoint, e->planePoint, sizeof c->planePoint);
        c->partnerAttr = e->partnerAttr;
        c->type = e->type | kPointRelink;
        // The field holds a key for now, not the partner's copy. For a joint of near point A and
        // far point B, A's copy stores B, its partner, and B's copy stores B, itself, so
        // physRelinkPoints can match the two. A plain pin stores its own address.
        c->partnerPoint = (e->partnerAttr && e->partnerPoint && !(e->type & kPointFarEnd)) ? e->partnerPoint : e;
        ListNode* after = nullptr;
        // Keeps the points of one partner together: partners X, Y, X are stored as X, X, Y. Plain
        // pins, with a null partner, form such a group too.
        for (ListNode* r = a->runPoints.head; r->succ && !after; r = r->succ)
            if (pointOf(r)->partnerAttr == c->partnerAttr) after = r;
        if (after)
            listInsertAfter(&c->link, after);
        else
            listAddTail(&a->runPoints, &c->link);
    }
    a->flags |= kPhysRunListActive;
    return 0;
}

// Turns the present velocities into the attribute's initial ones, which the panel shows for a live
// body and physRun leaves behind at a pause. Speeds up to 1e-5 count as rest. With a fixation the
// motion flag is cleared, though the vector is still stored.
void velocityToInitial(PhysBody* b) {
    PhysAnim* a = b->attr;
    std::memcpy(a->initMotion, a->velocity, sizeof a->initMotion);
    if (mxMagnitude3f(a->velocity) > 1e-5f && !physHasFixation(a))
        a->flags |= kPhysInitMotion;
    else
        a->flags &= ~kPhysInitMotion;
    if (mxMagnitude3f(a->angular) > 1e-5f) {
        a->flags |= kPhysInitRotation;
        physPairFromAngular(a->angular, a->initRotOrigin, a->initRotVector);
    } else {
        a->flags &= ~kPhysInitRotation;
    }
}

void spinWinds(PhysSimState* s, float frame) {
    for (ListNode* n = s->winds.head; n->succ; n = n->succ) {
        PhysWind* w = static_cast<PhysWind*>(reinterpret_cast<PhysRef*>(n)->node);
        float v[3];
        physWindVector(w, v);
        // Wind speed times the factor times the frame, reduced below a full turn: a speed of 10 at
        // frame 60 gives 6.366, which wraps to about 0.083 radians.
        const float angle = std::fmod(mxMagnitude3f(v) * 0.010610329539458991f * frame, 6.28318530718f);
        if (angle == 0.0f) continue;
        float centre[3], axis[3];
        std::memcpy(centre, w->axes, sizeof centre);
        std::memcpy(axis, w->axes + 9, sizeof axis);
        TransformRecord r;
        xformInit(&r);
        xformRotate(&r, centre, axis, angle);
        (void)nodeApplyXformTree(w, &r, 3);
    }
}

// Runs before recordFrame sets the new time, so the winds turn by the frame still active. For a
// live body the velocities go into the attribute first, because the panel is filled from it, and
// the current object alone is redrawn.
void frameRefresh(PhysSimState* s) {
    spinWinds(s, animGetActiveTime());
    if (s->liveBody && (svGet(kStateSolidRender1) & 0x1)) {
        velocityToInitial(s->liveBody);
        viewsRedrawObject(selGetCurrobj());
        if (svGet(kStateInfogroups6) & 0x8000)
            physPanelFromObject(s->liveBody->attr);
        else if (svGet(kStateInfogroups3) & 0x1)
            svFlush(1);
        return;
    }
    viewsRedrawScene();
}

void setFrame(float f) {
    if (f < 0.0f) f = 0.0f;
    (void)svSet(kStateCurrentFrame, static_cast<uint16_t>(std::lround(f)));
    (void)animSetActiveTime(f, 0);
}

void recordFrame(PhysSimState* s) {
    const float f = s->frameCounter;
    s->frameCounter = f + 1.0f;
    setFrame(f);
    // The controls are brought up to date once the frame's keys are set.
    animAutoKeyBatchBegin();
    for (ListNode* n = s->bodies.head; n->succ; n = n->succ) {
        void* owner = bodyOf(n)->attr->owner;
        if (animAutoKey(owner, 3) >= 0) (void)animAutoKey(owner, 2);
    }
    animAutoKeyBatchEnd();
}

// Uses what the passes of the last step left in stepRatio and stepGrowth, which loop zeroes before
// them. A ratio of 4 cuts a step of 0.02 to 0.005; a ratio of 1 or less makes the step at least
// twice as long.
void adaptStep(PhysSimState* s) {
    if (s->stepRatio > 1.0f) {
        s->step /= s->stepRatio;
        if (s->step < kPhysMinStep) {
            s->step = kPhysMinStep;
            for (ListNode* n = s->bodies.head; n->succ; n = n->succ) {
                PhysAnim* a = bodyOf(n)->attr;
                // When the step can't shrink further, the speeds give way: one step may move a
                // body at most 1 unit and turn it at most kPhysMaxTurn. At 2e-5 a speed of 100000
                // would cover 2 units, so it is halved.
                const float v = mxMagnitude3f(a->velocity) * s->step;
                if (v > 1.0f) mxMulScalar3f(1.0f / v, a->velocity);
                const float w = mxMagnitude3f(a->angular) * s->step;
                if (w > kPhysMaxTurn) mxMulScalar3f(kPhysMaxTurn / w, a->angular);
            }
        }
    } else {
        s->step *= s->stepGrowth > 2.0f ? s->stepGrowth : 2.0f;
    }
    // No step is longer than a frame, so loop has at most one frame to record per step.
    if (s->step > s->frameDuration) s->step = s->frameDuration;
}

void clearAllContacts(PhysSimState* s) {
    for (ListNode* n = s->bodies.head; n->succ; n = n->succ) physClearContacts(bodyOf(n));
}

float frameDurationOf(uint16_t mode) {
    if (mode == 1) return 0.04f;
    if (mode == 4) return 1.0f / 24.0f;
    return 1.0f / 30.0f;
}

// The stepping loop; 0 at the end or on Esc, else the failing pass's code.
int32_t loop(PhysSimState* s) {
    // The length of the step last taken. adaptStep changes s->step before the next contact pass,
    // which may have to take back exactly the old length.
    float prev = s->step;
    // adapt is 0 after a halving, because adaptStep could double the step again at once. It
    // returns to 1 when a contact pass reports contacts without penetration.
    int32_t adapt = 1, n = 0;
    while (s->time < s->length) {
        cursorBeginWait();
        if (appCheckAbort(0)) break;
        float remaining = s->length - s->time;
        if (remaining < 0.001f) remaining = 0.0f;
        statusShowMessageFloats(4062, static_cast<float>(n), remaining);
        ++n;
        // A step taken back that still penetrates is detected again at
        // once, accepting what it finds; so is the step after it.
        bool retry = false, retried = false;
        do {
            clearAllContacts(s);
            int32_t r = physDetectContacts(s);
            if (r < 0) return r;
            retry = false;
            // All bodies step back together, and the clock and the rest of the frame go back by
            // the same length; otherwise time would run ahead of the bodies.
            if (r == 1) {
                for (ListNode* b = s->bodies.head; b->succ; b = b->succ) physUndoStep(bodyOf(b));
                s->time -= prev;
                s->frameLeft += prev;
                clearAllContacts(s);
                int32_t r2 = physDetectContacts(s);
                if (r2 < 0) return r2;
                if (r2 == 1) {
                    s->retry = 1;
                    retry = retried = true;
                    continue;
                }
                s->retry = 0;
                // The place stepped back to is free of penetration, so the next try is half as
                // long, say 0.01 after 0.02. The contacts just detected stay in place for the
                // passes below.
                s->step = s->step * 0.5f < kPhysMinStep ? kPhysMinStep : s->step * 0.5f;
                adapt = 0;
            } else if (r == 2) {
                adapt = 1;
            }
        } while (retry);
        if (retried) s->retry = 1;
        // frameLeft is 0 at a fresh start, so the starting frame is recorded before the first
        // step. Adding the duration keeps the overshoot: with frames of 0.04 and steps of 0.03 it
        // goes 0.04, 0.01, -0.02, then 0.02.
        if (s->frameLeft <= 0.0f) {
            frameRefresh(s);
            s->frameLeft += s->frameDuration;
            recordFrame(s);
        }
        s->stepRatio = 0.0f;
        s->stepGrowth = 0.0f;
        s->time += s->step;
        s->frameLeft -= s->step;
        physGravitation(s, true);
        // Each pass ends for all bodies before the next begins, so the forces are summed before
        // any body has been integrated. The shared gravitation is switched off before rc is
        // tested, so an error can't leave it on.
        int32_t rc = forEachBody(s, physAccumulate);
        physGravitation(s, false);
        if (rc >= 0) rc = forEachBody(s, physApplyPins);
        if (rc >= 0) rc = forEachBody(s, physIntegrate);
        if (rc < 0) return rc;
        prev = s->step;
        if (adapt == 1 && !s->constStep) adaptStep(s);
    }
    return 0;
}

void freeRefs(ListHeader* l) {
    listFreeAll(l);
    listInit(l);
}

void relinkRunLists(PhysSimState* s) {
    int32_t count = 0;
    for (ListNode* n = s->bodies.head; n->succ; n = n->succ) ++count;
    if (!count) return;
    auto** attrs = static_cast<PhysAnim**>(memAlloc(count * sizeof(PhysAnim*)));
    if (!attrs) return;
    int32_t i = 0;
    for (ListNode* n = s->bodies.head; n->succ; n = n->succ) attrs[i++] = bodyOf(n)->attr;
    // The two ends of a joint lie in the lists of different bodies, so all attributes are handed
    // over at once.
    physRelinkPoints(attrs, count, true);
    memFree(attrs);
}
}  // namespace

PhysSimState* physSimState() {
    if (!gSimReady) {
        listInit(&gSim.bodies);
        listInit(&gSim.winds);
        listInit(&gSim.obstacles);
        gSim.runState = kRunRewound;
        gSim.frameCounter = -1.0f;
        gSimReady = true;
    }
    return &gSim;
}

// Drops the records without restoring anything: objects, vectors and flags stay as the run left
// them, unlike with physRewind.
void physSimReset() {
    PhysSimState* s = physSimState();
    s->runState = kRunRewound;
    s->frameCounter = -1.0f;
    s->time = 0.0f;
    s->frameLeft = 0.0f;
    while (!listIsEmpty(&s->bodies)) freeBodyRecord(bodyOf(s->bodies.head));
    freeRefs(&s->winds);
}

// Throughout, a negative rc is an error, while 1 ends the setup quietly: the stages that ask for
// rc == 0 are skipped, nothing is reported and the caller gets 0. The saved states and selection
// are put back on every path.
int32_t physRun() {
    PhysSimState* s = physSimState();
    if (svGet(kStateTool) & 0x1800) stateSet(kStateTool, 0x8000);
    appSetBusy(1);
    void* savedCur = selGetCurrobj();
    const uint16_t saved13 = svGet(kStateInfogroups6), saved48 = svGet(kStateAnimOptions),
                   saved59 = svGet(kStatePlayMode);
    (void)svSet(kStatePlayMode, 2);
    (void)svSet(kStateAnimOptions, 8);
    const uint16_t scene = svGet(kStatePhysScene);
    s->ground = scene & kPhysSceneGround;
    s->constStep = scene & kPhysSceneConstStep;
    s->gravity = static_cast<float>(svGet(kStatePhysGravity)) * 0.01f;
    s->thinning = static_cast<float>(svGet(kStatePhysThinning)) * 0.1f;
    const char* density = atomGetString(svGet(kStatePhysDensity));
    s->airDensity = (scene & kPhysSceneAtmosphere) && density ? static_cast<float>(std::atof(density)) : 0.0f;
    s->length = static_cast<float>(svGet(kStatePhysLength));
    s->frameDuration = frameDurationOf(svGet(kStateBaseFrameRate));
    const bool paused = s->runState == kRunPaused;
    if (!paused) {
        s->step = s->frameDuration;
        s->time = 0.0f;
        s->frameLeft = 0.0f;
        s->startFrame = s->frameCounter = static_cast<float>(svGet(kStateCurrentFrame));
        s->retry = 1;
        while (!listIsEmpty(&s->bodies)) freeBodyRecord(bodyOf(s->bodies.head));
    }
    if (s->constStep) {
        // A stored 0 counts as one step per frame; 4 steps in a frame of 0.04 give 0.01.
        const uint16_t steps = svGet(kStatePhysStepsPerFrame);
        s->step = s->frameDuration / static_cast<float>(steps ? steps : 1);
    }
    // Continuing, the bodies go on from where the run left them, not from
    // their last keys (the run went a step past the frame it recorded).
    const uint16_t mode = svGet(kStatePhysMode);
    if (paused) (void)svSet(kStatePhysMode, mode | kPhysModeRunning);
    (void)animSetActiveTime(animGetActiveTime(), 0);
    (void)svSet(kStatePhysMode, mode);
    int32_t rc = collectBodies(s, paused);
    if (rc >= 0) {
        dropUnfitBodies(s);
        if (listIsEmpty(&s->bodies)) rc = 1;  // nothing to run, nothing to report
    }
    physContactsForget();
    if (rc == 0) rc = physCollectObstacles(s);
    if (rc == 0) rc = collectWinds(s);
    s->liveBody = nullptr;
    if (rc == 0) {
        if ((svGet(kStatePhysDraw) & 0x1) && (svGet(kStateSolidRender1) & 0x1)) {
            void* cur = selGetCurrobj();
            PhysAnim* a = physAttrOf(cur);
            if (!a || !a->body) {
                rc = 1;
            } else {
                s->liveBody = a->body;
                // frameRefresh redraws the current object, so the selection moves from the
                // attribute to the object that carries it.
                if (cur == a) selSetCurrobj(a->owner, 1, 0);
            }
        } else {
            selSetCurrobj(nullptr, 3, 0);
        }
    }
    bool ran = false;
    if (rc == 0) {
        (void)svSet(kStatePhysMode, svGet(kStatePhysMode) | kPhysModeRunning);
        (void)animSetActiveTime(s->frameCounter, 0);
        for (ListNode* n = s->bodies.head; n->succ && rc >= 0; n = n->succ) rc = copyPointsForRun(bodyOf(n));
        if (rc >= 0) relinkRunLists(s);
        if (rc >= 0) rc = forEachBody(s, physInitVelocity);
        if (rc >= 0 && s->airDensity != 0.0f && s->ground) rc = forEachBody(s, physPrepareBuoyancy);
        s->stepRatio = 0.0f;
        s->stepGrowth = 0.0f;
        if (rc >= 0) rc = loop(s);
        ran = rc >= 0;
    }
    if (ran) {
        // Reached at the end of the length and on Esc alike. The body records stay allocated,
        // since continuing and rewinding both need them.
        s->runState = kRunPaused;
        for (ListNode* n = s->bodies.head; n->succ; n = n->succ) velocityToInitial(bodyOf(n));
        // The frame shown is the last one recorded: a continued run records
        // from the one after it.
        s->frameCounter = static_cast<float>(svGet(kStateCurrentFrame)) + 1.0f;
    } else {
        if (rc < 0) (void)errReport(rc);
        s->runState = kRunRewound;
        s->frameCounter = -1.0f;
    }
    s->liveBody = nullptr;
    (void)svSet(kStateInfogroups6, saved13);
    (void)svSet(kStateAnimOptions, saved48);
    (void)svSet(kStatePlayMode, saved59);
    clearAllContacts(s);
    freeRefs(&s->winds);
    freeRefs(&s->obstacles);
    physContactsForget();
    (void)svSet(kStatePhysMode, svGet(kStatePhysMode) & ~kPhysModeRunning);
    selSetCurrobj(savedCur, 1, 0);
    cursorEndWait();
    statusShowMessage(0);
    appSetBusy(0);
    return rc < 0 ? rc : 0;
}

void physRewind() {
    PhysSimState* s = physSimState();
    cursorBeginWait();
    s->runState = kRunRewound;
    s->frameCounter = -1.0f;
    const uint16_t mode = svGet(kStatePlayMode);
    (void)svSet(kStatePlayMode, (mode & ~0x1) | 0x2);
    // The time is set before the records are restored, so whatever it does to axes and transforms
    // is overwritten by the snapshots.
    setFrame(s->startFrame);
    (void)svSet(kStatePlayMode, mode);
    while (!listIsEmpty(&s->bodies)) {
        PhysBody* b = bodyOf(s->bodies.head);
        PhysAnim* a = b->attr;
        loadVectors(a, b->startVectors);
        a->flags = b->startFlags;
        if (float* axes = static_cast<float*>(nodeGetAspect(a->owner, kAspectAxes))) {
            std::memcpy(axes, b->startAxes, sizeof b->startAxes);
            std::memcpy(a->centre, b->startAxes, sizeof a->centre);
        }
        if (Mx34* m = static_cast<Mx34*>(nodeGetAspect(a->owner, kAspectXform))) *m = b->startXform;
        while (!listIsEmpty(&a->runPoints)) physPointDelete(pointOf(a->runPoints.head));
        // With the flag clear, the next run copies the edit points afresh.
        a->flags &= ~kPhysRunListActive;
        freeBodyRecord(b);
    }
    if (PhysAnim* a = physAttrOf(selGetCurrobj())) physPanelFromObject(a);
    cursorEndWait();
}
