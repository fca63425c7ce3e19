// Inline records and the inline queue. Holds: a record lives while a
// reference remains (its group, the queue entry, the reader filling it);
// its content is owned by the record until placed; the queue loads one
// record at a time, and a step or finish of the timer is never entered
// twice. A queued inline that must wait for the network goes onto the
// reader stack, where the download's end finds it; the queue waits until
// it is done there.
#include "core/VRML/VRMLINLN.h"

#include <cstring>

#include "core/VRML/VRMLFILE.h"
#include "core/VRML/VRMLLOAD.h"
#include "core/VRML/VRMLPARS.h"
#include "core/view/sceneview.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/nodes/scenelink.h"
#include "core/model/sceneadd.h"
#include "core/base/statevars.h"
#include "core/scene/nodes/nodemove.h"
#include "core/VRML/VRMLBILD.h"
#include "platform/win32/win32.h"

namespace {

struct QueueEntry {
    VRMLInlineRecord* record;
    QueueEntry* next;
};

struct Queue {
    QueueEntry* head;
    QueueEntry* tail;
    uint16_t currentLoad;
    uint16_t stepGuard;
    uint16_t finishGuard;
    VRMLReader* current;
    UINT_PTR timer;
};
Queue gQueue;

void tickProc(HWND, UINT, UINT_PTR, DWORD) {
    VRMLInlineQueueTick();
}

void releaseEntry(QueueEntry* e) {
    void* rec = e->record;
    VRMLInlineRelease(&rec, 0);
    memFree(e);
}

void VRMLInlineQueueFinish() {
    VRMLReaderFree(&gQueue.current);
    gQueue.currentLoad = 0;
}

int32_t VRMLInlineQueueNext() {
    while (QueueEntry* e = gQueue.head) {
        gQueue.head = e->next;
        if (!gQueue.head) gQueue.tail = nullptr;
        VRMLInlineRecord* r = e->record;
        if (r->flags & (kInlinePlaced | kInlineCancelled | kInlineLoading)) {
            releaseEntry(e);
            continue;
        }
        gQueue.currentLoad = 1;
        int32_t rc = VRMLReaderCreate(&gQueue.current, r->url, nullptr, r->state, r, 0, 0);
        if (rc < 0) gQueue.currentLoad = 0;
        releaseEntry(e);  // the reader holds its own reference
        return rc;
    }
    return 0;
}

// The placement of content read in VRML's frame: the conversion back to
// it, then the group's transform.
void placementMatrix(void* target, Mx34* out) {
    *out = Mx34{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
    if (!target) return;
    Mx34 back;
    (void)mxInvertMx3f(VRMLAxisConversion(), &back);
    mxCompose3f(&back, &nodeHeader(target)->xform, out);
}

void axesOf(const Mx34* m, float* axes) {
    static const float kUnit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Mx34 rot;
    float scale[6];
    mxUnMatrix3f(m, &rot, scale);
    mxGetMxTranslation3f(m, axes);
    mxRotateAxes3f(&rot, kUnit, axes + 3);
}

// Node flags from the group and the placement after each transform, groups
// first; the axes follow the transform.
void placeTree(void* node, uint32_t flags, const Mx34* m) {
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) {
        uint16_t id = nodeGetClassId(c);
        if (id != kClassPolyhedron && id != kClassGroup) continue;
        if (id == kClassGroup) placeTree(c, flags, m);
        NodeHeader* h = nodeHeader(c);
        h->flags = (h->flags & ~0x4Bu) | flags;
        Mx34 x;
        mxCompose3f(&h->xform, m, &x);
        h->xform = x;
        axesOf(&x, h->axes);
    }
}

// A world on the reader stack that will replace the scene: lights read
// meanwhile go to that scene, not to the one shown.
bool installPending() {
    for (int32_t i = 0; i <= gVRMLReaderStack.top; ++i)
        if (VRMLReader* r = gVRMLReaderStack.entries[i].reader; r && r->install) return true;
    return false;
}

}  // namespace

// ---- records

int32_t VRMLInlineCreate(VRMLParseState* enclosing, void* group, const char* url,
                         VRMLInlineRecord** out) {
    *out = nullptr;
    auto* r = static_cast<VRMLInlineRecord*>(memCalloc(sizeof(VRMLInlineRecord)));
    if (!r) return errNoMemory;
    r->references = 1;
    r->group = r->target = group;
    void* copy = nullptr;
    int32_t rc = memDup(url ? url : "", &copy, strlen(url ? url : "") + 1);
    r->url = static_cast<char*>(copy);
    if (rc >= 0) {
        r->state = static_cast<VRMLParseState*>(memCalloc(sizeof(VRMLParseState)));
        rc = r->state ? VRMLParseStateCopy(enclosing, group, r->state) : errNoMemory;
    }
    if (rc < 0) {
        VRMLParseStateFree(&r->state);
        memFree(r->url);
        memFree(r);
        return errNoMemory;
    }
    *out = r;
    return 0;
}

void VRMLInlineAddRef(VRMLInlineRecord* record) {
    if (record) record->references++;
}

void VRMLInlineRelease(void** var, int32_t cancel) {
    if (!var || !*var) return;
    auto* r = static_cast<VRMLInlineRecord*>(*var);
    *var = nullptr;
    if (cancel) r->flags |= kInlineCancelled;
    if (--r->references >= 1) return;
    VRMLParseStateFree(&r->state);
    (void)nodeDeleteAndClear(&r->content);
    memFree(r->url);
    memFree(r->rootUrl);
    void* parent = r->parent;
    memFree(r);
    VRMLInlineRelease(&parent, 0);
}

int32_t VRMLInlineIsLoaded(void* record) {
    auto* r = static_cast<VRMLInlineRecord*>(record);
    return r && (r->flags & (kInlineLoaded | kInlinePlaced)) ? 1 : 0;
}

int32_t VRMLInlinePlace(void* record, void* target) {
    auto* r = static_cast<VRMLInlineRecord*>(record);
    if (!r) return 0;
    r->flags |= kInlinePlaced;
    if (!r->content) return 0;
    Mx34 m;
    placementMatrix(target, &m);
    uint32_t flags = nodeHeader(r->group)->flags & 0x4B;
    placeTree(r->content, flags, &m);
    int32_t rc = 0;
    while (void* c = nodeFirstSubobject(r->content)) {
        (void)nodeAttachChild(nullptr, c);
        rc = target ? nodeAttachChild(target, c) : sceneAddObject(c, kAddKeepMarks);
        if (rc < 0) {
            (void)nodeDeleteTree(c);
            break;
        }
    }
    (void)nodeDeleteAndClear(&r->content);
    if (!installPending()) VRMLPendingLightsHandOver(sceneGetCurrent());
    return rc;
}

int32_t VRMLInlineLoadNow(void* record, void* caller) {
    auto* r = static_cast<VRMLInlineRecord*>(record);
    if (!r || (r->flags & (kInlineLoaded | kInlinePlaced | kInlineCancelled))) return 0;
    // A draw (a caller) while a document is being read waits for a later
    // draw: a load started inside another's finish would take its level.
    if (caller && gVRMLReaderStack.top >= 0) return 0;
    if (r->flags & kInlineLoading) {
        // Only the background reader is run here; a reader that waits on
        // the stack finishes by itself.
        if (!gQueue.current || gQueue.current->inlineRecord != r) return 0;
        int32_t rc = VRMLReaderRunSteps(gQueue.current);
        if (rc < 0) VRMLInlineReportFailure(gQueue.current);
        VRMLInlineQueueFinish();
        return rc;
    }
    VRMLReader* reader = nullptr;
    int32_t rc = VRMLReaderCreate(&reader, r->url, nullptr, r->state, r, 0, 0);
    if (rc < 0) return rc;
    if (VRMLReaderStackPush(reader, 1) < 0) {
        VRMLReaderFree(&reader);
        return -1;
    }
    int32_t level = gVRMLReaderStack.top;
    rc = VRMLReaderRunSteps(reader);
    if (rc >= 0 && gVRMLReaderStack.top >= level) return 0;  // waits for the network
    if (rc < 0) {
        // Only this inline's levels go: the builder below still runs.
        VRMLInlineReaderFailed(reader, level);
        return rc;
    }
    VRMLReaderFree(&reader);
    return 0;
}

// ---- the queue

int32_t VRMLInlineQueueAdd(VRMLInlineRecord* record) {
    auto* e = static_cast<QueueEntry*>(memCalloc(sizeof(QueueEntry)));
    if (!e) return errNoMemory;
    e->record = record;
    VRMLInlineAddRef(record);
    if (gQueue.tail)
        gQueue.tail->next = e;
    else
        gQueue.head = e;
    gQueue.tail = e;
    if (!gQueue.timer) gQueue.timer = SetTimer(nullptr, 0, 100, tickProc);
    return 0;
}

void VRMLInlineQueueStart() {
    if (!gQueue.timer) gQueue.timer = SetTimer(nullptr, 0, 100, tickProc);
    UINT_PTR timer = gQueue.timer;
    gQueue = Queue{};
    gQueue.timer = timer;
}

void VRMLInlineQueueStop() {
    if (gQueue.timer) KillTimer(nullptr, gQueue.timer);
    gQueue.timer = 0;
    if (VRMLLoadMode() & (2 | 4)) VRMLBrowse()->stop = VRMLBrowse()->loading = 0;
}

void VRMLInlineQueueFree() {
    if (gQueue.timer) KillTimer(nullptr, gQueue.timer);
    gQueue.timer = 0;
    while (QueueEntry* e = gQueue.head) {
        gQueue.head = e->next;
        releaseEntry(e);
    }
    gQueue.tail = nullptr;
    VRMLReaderFree(&gQueue.current);
    gQueue.currentLoad = 0;
}

void VRMLInlineQueueTick() {
    if (!gQueue.currentLoad) {
        if (gVRMLReaderStack.top >= 0) return;  // a load of the stack goes first
        if (!gQueue.head) {
            VRMLInlineQueueStop();
            return;
        }
        if (!(VRMLLoadMode() & 4)) {
            // Only In Background reads the queue; the others load at once or
            // when drawn, and the entries just go.
            while (QueueEntry* e = gQueue.head) {
                gQueue.head = e->next;
                releaseEntry(e);
            }
            gQueue.tail = nullptr;
            return;
        }
        if (VRMLInlineQueueNext() < 0) return;
        return;
    }
    VRMLReader* r = gQueue.current;
    if (!r) return;  // it waits on the reader stack
    if (!r->nextStep) {
        if (!gQueue.stepGuard && !gQueue.finishGuard) {
            gQueue.finishGuard = 1;
            VRMLInlineQueueFinish();
            gQueue.finishGuard = 0;
        }
        return;
    }
    if (gQueue.stepGuard) return;
    gQueue.stepGuard = 1;
    int32_t rc = r->nextStep(r);
    bool onStack = gQueue.current == nullptr;  // handed to the reader stack
    if (!onStack && rc < 0) VRMLInlineReportFailure(r);
    if (!onStack &&
        (rc < 0 || !r->nextStep ||
         (r->inlineRecord && (r->inlineRecord->flags & (kInlinePlaced | kInlineCancelled)))))
        VRMLInlineQueueFinish();
    gQueue.stepGuard = 0;
}

int32_t VRMLInlineQueueBusy() {
    return gQueue.head || gQueue.currentLoad ? 1 : 0;
}

void VRMLInlineQueueBackgroundDone() {
    gQueue.currentLoad = 0;
}

void VRMLInlineQueueHandOff(VRMLReader* reader) {
    if (gQueue.current == reader) gQueue.current = nullptr;
}

VRMLInlineRecord* VRMLInlineOfState(const VRMLParseState* s) {
    VRMLReader* r = gQueue.current;
    return r && r->state == s ? r->inlineRecord : nullptr;
}

// ---- redraws and look-ups

void VRMLRedrawObject(void* object) {
    if (object) viewsRedrawObject(object);
}

namespace {
void* firstAnchor(void* obj, uint32_t inlineBit) {
    for (void* c = nodeFindChild(obj, kClassUrlAnchor); c; c = nodeNextOfClass(c, kClassUrlAnchor))
        if ((static_cast<UrlAnchor*>(c)->urlFlags & kUrlInline) == inlineBit) return c;
    return nullptr;
}
}  // namespace

void* VRMLObjectFirstInline(void* obj) {
    return obj ? firstAnchor(obj, kUrlInline) : nullptr;
}

void* VRMLObjectFirstAnchor(void* obj) {
    return obj ? firstAnchor(obj, 0) : nullptr;
}
