// Control operators. None loops inside its own routine: each builds a
// record on the execution stack that ends with a continuation entry (a copy
// of the operator's own object with the continuation bit, a marker bit and
// the record's size), and the execution loop calls the operator again at
// the end of every pass. So every body stays interruptible by exit, stop,
// errors and the host's step limit, and nothing recurses.
#include <cstring>

#include "core/postscript/ps_internal.h"
#include "core/postscript/ps_ops.h"

namespace {
// Runs the control operators in two phases told apart by this test on gPs.current. The first call
// checks the operands, copies them into a record on gPs.es and pops them; a later call finds the
// continuation entry on top, reads the record through record, and either pushes the body again or
// drops the record. opExit looks for the loop marker in those entries and uses their length to
// drop a whole record. Counts seen by programs start at gPs.ctx.execBase, the bottom of the
// current context.
bool continuing() {
    return (gPs.current->attr & psAttrCont) != 0;
}

// length goes into len, where opExit reads it as the number of entries in the record, this one
// included. opStopped stores the context depth there instead, so its len must not be used as a
// size.
PsObject continuation(uint8_t marker, int32_t length) {
    PsObject c = *gPs.current;
    c.attr = static_cast<uint8_t>((c.attr & 0x70) | psAttrCont | marker);
    c.len = static_cast<uint16_t>(length);
    return c;
}

// Called before entries are written directly. The loops ask for one entry more than their record,
// for the body that each pass pushes on top.
void esRoom(int32_t n) {
    if (gPs.esCount + n > kPsExecStackMax) psError(psErrExecStackOverflow);
}

// Counts down from the continuation entry, which is 0; in the loops 1 is the body. Right only
// while the continuation entry is on top.
PsObject* record(int32_t fromTop) {
    return &gPs.es[gPs.esCount - 1 - fromTop];
}
}  // namespace

void opExec() {
    psNeed(1);
    esRoom(1);
    gPs.es[gPs.esCount++] = *psTop(0);
    --gPs.osCount;
}

void opIf() {
    psNeed(2);
    if (psTop(1)->type != psTypeBoolean || !psIsProc(psTop(0))) psError(psErrTypeCheck);
    esRoom(1);
    // Only the push happens here; the body runs after the operator has returned. A false condition
    // pushes nothing.
    if (psTop(1)->val) gPs.es[gPs.esCount++] = *psTop(0);
    gPs.osCount -= 2;
}

void opIfelse() {
    psNeed(3);
    if (psTop(2)->type != psTypeBoolean || !psIsProc(psTop(1)) || !psIsProc(psTop(0)))
        psError(psErrTypeCheck);
    esRoom(1);
    gPs.es[gPs.esCount++] = psTop(2)->val ? *psTop(1) : *psTop(0);
    gPs.osCount -= 3;
}

void opFor() {
    if (continuing()) {
        // The record from the bottom: control value, increment, limit, body, continuation.
        PsObject* ctrl = record(4);
        const PsObject* incr = record(3);
        const PsObject* limit = record(2);
        bool done;
        if (ctrl->type == psTypeNull) {
            done = true;  // the integer control value would have wrapped
        } else if (ctrl->type == psTypeInteger) {
            const int32_t c = psIntValue(ctrl), i = psIntValue(incr), l = psIntValue(limit);
            // The sign of the increment decides which side of the limit ends the loop. An
            // increment of 0 counts as upward.
            done = i >= 0 ? c > l : c < l;
        } else {
            const float c = psRealValue(*ctrl), i = psRealValue(*incr), l = psRealValue(*limit);
            done = i >= 0 ? c > l : c < l;
        }
        if (done) {
            gPs.esCount -= 5;
            return;
        }
        // The body sees the value from before the step. "1 1 3" pushes 1, 2 and 3, and ends when
        // the control value is 4.
        psPush(*ctrl);
        if (ctrl->type == psTypeInteger) {
            // Added in 64 bits so that a step past the 32-bit range can be seen. The control value
            // then becomes null and the loop ends on the next call, after the body has run for the
            // last valid value.
            const int64_t next = static_cast<int64_t>(psIntValue(ctrl)) + psIntValue(incr);
            if (next > INT32_MAX || next < INT32_MIN)
                *ctrl = PsObject{};
            else
                ctrl->val = static_cast<uint32_t>(static_cast<int32_t>(next));
        } else {
            *ctrl = psMakeReal(psRealValue(*ctrl) + psRealValue(*incr));
        }
        psEsPush(*record(1));
        return;
    }
    psNeed(4);
    for (int32_t i = 3; i >= 1; --i)
        if (!psIsNumber(psTop(i))) psError(psErrTypeCheck);
    if (!psIsProc(psTop(0))) psError(psErrTypeCheck);
    esRoom(6);
    PsObject v[3] = {*psTop(3), *psTop(2), *psTop(1)};
    // One real operand makes all three real, so later passes need to look only at the type of the
    // control value.
    if (v[0].type == psTypeReal || v[1].type == psTypeReal || v[2].type == psTypeReal)
        for (PsObject& o : v) o = psMakeReal(static_cast<float>(psNumValue(&o)));
    // Clears the continuation bit along with the rest, so opExit cannot take these entries for a
    // continuation.
    for (PsObject& o : v) o.attr = 0;
    PsObject* es = &gPs.es[gPs.esCount];
    es[0] = v[0];
    es[1] = v[1];
    es[2] = v[2];
    es[3] = *psTop(0);
    es[4] = continuation(psAttrLoop, 5);
    gPs.esCount += 5;
    gPs.osCount -= 4;
}

void opRepeat() {
    if (continuing()) {
        PsObject* n = record(2);
        if (psIntValue(n) <= 0) {
            gPs.esCount -= 3;
            return;
        }
        // Lowered before the body runs, so the record holds the passes still to come: 3 gives 2,
        // 1, 0 and then the end.
        n->val = static_cast<uint32_t>(psIntValue(n) - 1);
        psEsPush(*record(1));
        return;
    }
    psNeed(2);
    if (psTop(1)->type != psTypeInteger || !psIsProc(psTop(0))) psError(psErrTypeCheck);
    esRoom(4);
    PsObject* es = &gPs.es[gPs.esCount];
    es[0] = *psTop(1);
    es[1] = *psTop(0);
    es[2] = continuation(psAttrLoop, 3);
    gPs.esCount += 3;
    gPs.osCount -= 2;
}

// Has no end condition of its own: each call pushes the body again until something else, such as
// opExit, removes the record.
void opLoop() {
    if (continuing()) {
        psEsPush(*record(1));
        return;
    }
    psNeed(1);
    if (!psIsProc(psTop(0))) psError(psErrTypeCheck);
    esRoom(3);
    gPs.es[gPs.esCount] = *psTop(0);
    gPs.es[gPs.esCount + 1] = continuation(psAttrLoop, 2);
    gPs.esCount += 2;
    gPs.osCount -= 1;
}

void opForall() {
    if (continuing()) {
        PsObject* it = record(2);
        if (it->type == psTypeDict) {
            const PsDict* h = psDictHead(it->val);
            const PsObject* slots = psDictSlots(it->val);
            // For a dictionary, len in the record is the next slot to look at, not a length. If
            // slot 0 is empty and slot 1 is used, this pass takes slot 1 and stores 2.
            uint32_t i = it->len;
            while (i < h->slots && slots[2 * i].type == psTypeNull) ++i;
            if (i >= h->slots) {
                gPs.esCount -= 3;
                return;
            }
            it->len = static_cast<uint16_t>(i + 1);
            psRoom(2);
            gPs.os[gPs.osCount++] = slots[2 * i];
            gPs.os[gPs.osCount++] = slots[2 * i + 1];
            psEsPush(*record(1));
            return;
        }
        if (it->len == 0) {
            gPs.esCount -= 3;
            return;
        }
        psRoom(1);
        // For the other types len is the number of elements left, and val moves forward to the
        // next one. Both change only in the record's copy, never in the program's object.
        --it->len;
        PsObject el;
        if (it->type == psTypeString) {
            el = psMakeInt(*psVmPtr(it->val));
            it->val += 1;
        } else if (it->type == psTypeArray) {
            el = *reinterpret_cast<const PsObject*>(psVmPtr(it->val));
            it->val += 8;
        } else {
            // Packed elements have no fixed step here; psUnpackObject returns how far to advance.
            it->val += static_cast<uint32_t>(psUnpackObject(&el, psVmPtr(it->val)));
        }
        gPs.os[gPs.osCount++] = el;
        psEsPush(*record(1));
        return;
    }
    psNeed(2);
    if (!psIsProc(psTop(0))) psError(psErrTypeCheck);
    PsObject it = *psTop(1);
    switch (it.type) {
        case psTypeString:
        case psTypeArray:
        case psTypePacked:
            if (it.attr & psAttrNoRead) psError(psErrInvalidAccess);
            break;
        case psTypeDict:
            if (psDictHead(it.val)->access & psAttrNoRead) psError(psErrInvalidAccess);
            // Starts the slot cursor that the continuation branch keeps in len.
            it.len = 0;
            break;
        default:
            psError(psErrTypeCheck);
    }
    esRoom(4);
    it.attr &= 0xF0;
    PsObject* es = &gPs.es[gPs.esCount];
    es[0] = it;
    es[1] = *psTop(0);
    es[2] = continuation(psAttrLoop, 3);
    gPs.esCount += 3;
    gPs.osCount -= 2;
}

void opExit() {
    for (int32_t i = gPs.esCount - 1; i >= gPs.ctx.execBase; --i) {
        const PsObject& e = gPs.es[i];
        if (!(e.attr & psAttrCont)) continue;
        // Tested before the loop marker: an exit must not pass through an enclosing run or
        // stopped.
        if (e.attr & (psAttrRun | psAttrStopped)) psError(psErrInvalidExit);
        if (e.attr & psAttrLoop) {
            // Drops the record together with all that lies above it. With the continuation at
            // index 9 and a length of 5, entries 5 to 9 go and esCount becomes 5.
            gPs.esCount = i + 1 - e.len;
            return;
        }
    }
    psError(psErrInvalidExit);
}

void opStop() {
    psStopUnwind();
    // Reached only if psStopUnwind returns.
    psError(psErrInvalidStop);
}

void opStopped() {
    if (continuing()) {
        // The body ended normally, so the result is false. Its own entry is gone by then, and the
        // two left are the saved object and the continuation.
        psPush(psMakeBool(false));
        gPs.esCount -= 2;
        return;
    }
    psRoom(1);
    psNeed(1);
    esRoom(3);
    PsObject* es = &gPs.es[gPs.esCount];
    es[0] = *psTop(0);
    es[1] = continuation(psAttrStopped, gPs.ctxDepth);
    es[2] = *psTop(0);
    gPs.esCount += 3;
    --gPs.osCount;
}

void opRun() {
    if (continuing()) {
        gPs.esCount -= 2;
        return;
    }
    psNeed(1);
    const PsObject* name = psTop(0);
    if (name->type != psTypeString) psError(psErrTypeCheck);
    if (name->attr & psAttrNoRead) psError(psErrInvalidAccess);
    // Asked for before the file is opened, so a full execution stack does not leave an open file
    // behind.
    esRoom(3);
    PsObject f;
    psFileOpen(&f, 1, reinterpret_cast<const char*>(psVmPtr(name->val)), name->len);
    f.attr |= psAttrExec;
    PsObject* es = &gPs.es[gPs.esCount];
    // The file is entered twice: this one stays in the record under the continuation, the one on
    // top is what gets executed.
    es[0] = f;
    es[1] = continuation(psAttrRun, 2);
    es[2] = f;
    gPs.esCount += 3;
    --gPs.osCount;
}

void opCountexecstack() {
    psRoom(1);
    gPs.os[gPs.osCount] = psMakeInt(gPs.esCount - gPs.ctx.execBase);
    ++gPs.osCount;
}

void opExecstack() {
    psNeed(1);
    PsObject* a = psTop(0);
    if (a->type != psTypeArray) psError(psErrTypeCheck);
    if (a->attr & psAttrNoWrite) psError(psErrInvalidAccess);
    const int32_t n = gPs.esCount - gPs.ctx.execBase;
    if (a->len < n) psError(psErrRangeCheck);
    if (gPs.osCount >= kPsOpStackMax) psError(psErrStackOverflow);
    psSaveBeforeWrite(a->val, a->len * 8u);
    PsObject* dst = reinterpret_cast<PsObject*>(psVmPtr(a->val));
    for (int32_t i = 0; i < n; ++i) {
        // Copied one by one, not as a block, since each entry is cleaned on the way and the stack
        // itself must stay as it is.
        PsObject e = gPs.es[gPs.ctx.execBase + i];
        e.attr &= 0xF0;
        // opForall uses len of a dictionary entry as its slot cursor; the program must not see
        // that value.
        if (e.type == psTypeDict) e.len = 0;
        dst[i] = e;
    }
    a->len = static_cast<uint16_t>(n);
}

void opQuit() {
    // Emptied before the unwind, so no entry is left to run.
    gPs.esCount = 0;
    psUnwind(0, 1);
}
