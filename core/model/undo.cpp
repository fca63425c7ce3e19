// Undo and redo stacks; see undo.h.
#include "core/base/stateids.h"
#include "core/model/undo.h"

#include "core/base/err.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/view/infopanel.h"

namespace {
UndoRecord* gUndo = nullptr;
UndoRecord* gRedo = nullptr;
// Records on both stacks together. Moving a record between them leaves it unchanged; only a push
// and a destroy alter it.
int16_t gCount = 0;
ObjClassRecord gUndoClass = {};

// Works on the link cells, so removing the head needs no special case. The result tells whether
// the record was on this stack.
bool unlinkFrom(UndoRecord** head, UndoRecord* r) {
    for (UndoRecord** cell = head; *cell; cell = &(*cell)->stackNext) {
        if (*cell == r) {
            *cell = r->stackNext;
            r->stackNext = nullptr;
            return true;
        }
    }
    return false;
}

// Compares addresses without reading r, so it can be asked about a record that may already have
// been deleted.
bool onStack(UndoRecord* head, UndoRecord* r) {
    for (; head; head = head->stackNext)
        if (head == r) return true;
    return false;
}

void pushOn(UndoRecord** head, UndoRecord* r) {
    r->stackNext = *head;
    *head = r;
}

void reverse(UndoRecord** head) {
    UndoRecord* done = nullptr;
    while (UndoRecord* r = *head) {
        *head = r->stackNext;
        r->stackNext = done;
        done = r;
    }
    *head = done;
}

bool isViewAction(UndoRecord* r) {
    return nodeGetClassId(nodeGetParent(r)) == kClassEye;
}

// Types 2 and 4 restrict undo to object and view actions respectively. Type 8 follows the current
// mode: view actions while an eye mode is on, object actions otherwise. Other values accept every
// record.
bool accepted(UndoRecord* r) {
    switch (svGet(kStateUndoType)) {
        case 2:
            return !isViewAction(r);
        case 4:
            return isViewAction(r);
        case 8:
            return svGet(kStateEyeModes) != 0 ? isViewAction(r) : !isViewAction(r);
        default:
            return true;
    }
}

void greyUndo(bool grey) {
    if (grey) {
        (void)svDisable(kStateEditCommands, 0x1);
    } else {
        svEnable(kStateEditCommands, 0x1);
    }
}

void greyRedo(bool grey) {
    if (grey) {
        (void)svDisable(kStateEditCommands, 0x2);
    } else {
        svEnable(kStateEditCommands, 0x2);
    }
}
}  // namespace

// Redo records go first so that trimming sees the undo stack alone, and trimming comes before the
// new record so that the limit holds afterwards. A null handler returns before either stack is
// touched.
int32_t undoPush(void* owner, UndoHandler handler, const void* data, int32_t payloadSize) {
    if (!handler) return errNullPointer;
    undoDropRedo();
    undoTrim();
    if (gUndoClass.destroy != undoRecordDestroy) {
        objClassInit(&gUndoClass, kClassUndoRecord);
        gUndoClass.destroy = undoRecordDestroy;
    }
    void* obj = nullptr;
    // The payload lies directly behind the record, where undoPayload finds it; a negative size
    // counts as none.
    int32_t size = static_cast<int32_t>(sizeof(UndoRecord)) + (payloadSize > 0 ? payloadSize : 0);
    if (objNew(&obj, &gUndoClass, size) < 0) return errNoMemory;
    UndoRecord* r = static_cast<UndoRecord*>(obj);
    r->handler = handler;
    if (owner) (void)nodeAttachChild(owner, r);
    // The record is counted and linked before the handler stores, because deleting it after a
    // failed store unlinks and uncounts it. The handler therefore also gets kUndoFree after a
    // failed kUndoStore.
    gCount += 1;
    pushOn(&gUndo, r);
    int32_t rc = handler(r, kUndoStore, const_cast<void*>(data));
    if (rc < 0) {
        (void)objDelete(r);
        return rc;
    }
    r->steps = 1;
    greyUndo(false);
    return 0;
}

void undoDropRedo() {
    while (gRedo) (void)objDelete(gRedo);
    // The top record may be partly undone. Lowering its limit to the steps still applied discards
    // its redo steps as well.
    if (gUndo) gUndo->stepLimit = gUndo->steps;
    greyRedo(true);
}

void undoTrim() {
    if (gCount < kUndoHistoryLimit) return;
    // The stack is turned over so that the oldest records are deleted first, then turned back.
    // With 15 records one goes, leaving room for the next push.
    reverse(&gUndo);
    while (gUndo && gCount >= kUndoHistoryLimit) (void)objDelete(gUndo);
    reverse(&gUndo);
}

UndoRecord* undoTopRecord(UndoRecord* stack) {
    for (; stack; stack = stack->stackNext)
        if (accepted(stack)) return stack;
    return nullptr;
}

UndoRecord* undoStackHead() {
    return gUndo;
}
UndoRecord* redoStackHead() {
    return gRedo;
}
int32_t undoRecordCount() {
    return gCount;
}

void undoUpdateAvailability() {
    greyUndo(undoTopRecord(gUndo) == nullptr);
    greyRedo(undoTopRecord(gRedo) == nullptr);
}

// With doIt zero this only reports whether an undo is possible. The filter can pick a record below
// the top, which is why it is unlinked by search and not popped.
int32_t undoStep(int32_t doIt) {
    UndoRecord* r = undoTopRecord(gUndo);
    if (!r || (undoCallHandler(r, kUndoQuery) & kUndoNoUndo)) return 0;
    if (!doIt) return 1;
    (void)undoCallHandler(r, kUndoUndo);
    // The undo may have deleted the record, for instance along with its owner, so it is looked up
    // before its steps are touched.
    if (onStack(gUndo, r)) {
        r->steps -= 1;
        if (r->steps < 1) {
            unlinkFrom(&gUndo, r);
            pushOn(&gRedo, r);
            greyRedo(false);
        }
    }
    if (!undoTopRecord(gUndo)) greyUndo(true);
    infoRefreshObject(1);
    return 1;
}

int32_t redoStep(int32_t doIt) {
    UndoRecord* u = undoTopRecord(gUndo);
    UndoRecord* rr = undoTopRecord(gRedo);
    // A partly undone record comes before the redo stack. With a limit of 3 and all 3 steps
    // undone, the first redo moves the record back with steps 1; the next two then find it here,
    // as 1 and 2 are below 3.
    UndoRecord* r = (u && u->steps < u->stepLimit) ? u : rr ? rr : u;
    if (!r) return 0;
    int32_t q = undoCallHandler(r, kUndoQuery);
    if ((q & kUndoNoRedo) || ((q & kUndoRedoOnlyUnapplied) && r->steps != 0)) return 0;
    if (!doIt) return 1;
    (void)undoCallHandler(r, kUndoRedo);
    r->steps += 1;
    if (r != u) {
        if (unlinkFrom(&gRedo, r)) {
            pushOn(&gUndo, r);
            greyUndo(false);
        }
        if (!undoTopRecord(gRedo) && (q & kUndoRedoOnlyUnapplied)) greyRedo(true);
    } else if (r->steps > r->stepLimit) {
        r->stepLimit = r->steps;
    }
    return 1;
}

void undoClearAll() {
    while (gRedo) (void)objDelete(gRedo);
    while (gUndo) (void)objDelete(gUndo);
    gCount = 0;
    greyUndo(true);
    greyRedo(true);
}

void undoDropHandler(UndoHandler handler) {
    UndoRecord* r = gUndo;
    while (r) {
        // Read before the delete, which frees the record and its link.
        UndoRecord* next = r->stackNext;
        if (r->handler == handler) (void)objDelete(r);
        r = next;
    }
    if (!undoTopRecord(gUndo)) greyUndo(true);
}

int32_t undoCallHandler(UndoRecord* rec, int32_t op) {
    return rec->handler(rec, op, nullptr);
}

// The handler frees what its payload holds while the record is still whole. Unlinking comes before
// the availability update, which walks both stacks, and the default destroy comes last. Loops that
// delete a stack's head until it is empty rely on this unlinking.
int32_t undoRecordDestroy(void* obj) {
    if (!obj) return errNullPointer;
    UndoRecord* r = static_cast<UndoRecord*>(obj);
    (void)undoCallHandler(r, kUndoFree);
    if (!unlinkFrom(&gRedo, r)) unlinkFrom(&gUndo, r);
    gCount -= 1;
    undoUpdateAvailability();
    return nodeDestroyDefault(r);
}
