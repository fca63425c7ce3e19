// The execution loop and contexts. psExecute pushes an object and runs the
// execution stack down to the current context's base. A context is the
// state a nested run returns to; its trap is the catch of the psExecute
// that runs in it. Holds: the last element of a procedure runs with the
// procedure already popped (tail calls do not grow the stack); loops,
// stopped and run keep their records on the execution stack, so nothing
// here recurses except a nested run through a new context.
#include "core/postscript/ps_graphics.h"
#include "core/postscript/ps_internal.h"

namespace {
constexpr uint32_t kPollBatch = 4096;

[[noreturn]] void takeInterrupt() {
    const int32_t kind = gPs.interrupt;
    // Cleared before the error is raised, otherwise the handler would be interrupted at its first
    // object.
    gPs.interrupt = 0;
    psError(kind == 1 ? psErrInterrupt : psErrKill);
}

// The host's step limit and abort test, consulted every few thousand objects.
void hostPoll() {
    uint32_t batch = kPollBatch;
    // A limit of 0 means none. With 10000 steps left the batches are 4096, 4096 and 1808; the
    // following poll finds none left and requests a kill.
    if (gPs.stepLimit != 0) {
        if (gPs.stepsLeft == 0) {
            gPs.interrupt = 2;
            batch = 1;
        } else {
            if (gPs.stepsLeft < batch) batch = gPs.stepsLeft;
            gPs.stepsLeft -= batch;
        }
    }
    if (gPs.abortTest != nullptr && gPs.abortTest(gPs.abortUser) != 0) gPs.interrupt = 2;
    gPs.abortPoll = batch;
}

inline void callOperator(uint32_t index) {
    gPs.ops[index].fn();
}

// Dispatch key of an executable object of a type: type and executable bit.
constexpr int32_t exec(PsType t) {
    // The constant has to equal psAttrExec, because the switches below combine the type with that
    // bit of attr.
    return static_cast<int32_t>(t) | 0x80;
}

void endOfFile(PsObject* top) {
    PsFileEntry* e = psFileEntry(top, 1);
    // The end of an eexec section takes one dictionary off the stack and leaves the file open;
    // otherwise the file is closed. The depth test keeps the two lowest dictionaries in place.
    if (e != nullptr && e->eexec != 0) {
        e->eexec = 0;
        if (gPs.dsCount < 3) psError(psErrDictStackUnderflow);
        --gPs.dsCount;
        psLookupInvalidate();
    } else {
        psFileClose(top);
    }
    --gPs.esCount;
}

void run(PsObject& cur) {
    PsInterp& g = gPs;
    for (;;) {
        // Entries below execBase belong to the caller of a nested run and are left untouched.
        if (g.esCount <= g.ctx.execBase) return;
        if (g.interrupt) takeInterrupt();
        if (--g.abortPoll == 0) {
            hostPoll();
            if (g.interrupt) takeInterrupt();
        }
        PsObject* top = &g.es[g.esCount - 1];
        if (top->attr & psAttrExec) {
            if (top->attr & psAttrNoExec) psError(psErrInvalidAccess);
            switch (top->type) {
                case psTypeArray:
                    if (top->len == 0) {
                        --g.esCount;
                        continue;
                    }
                    cur = *reinterpret_cast<const PsObject*>(psVmPtr(top->val));
                    // The stack entry itself is the cursor: it moves 8 bytes and loses one from
                    // len for each element. For {1 2 add} the entry is already gone when add runs.
                    top->val += 8;
                    if (--top->len == 0) --g.esCount;
                    goto fromProcedure;
                case psTypePacked:
                    if (top->len == 0) {
                        --g.esCount;
                        continue;
                    }
                    top->val += static_cast<uint32_t>(psUnpackObject(&cur, psVmPtr(top->val)));
                    if (--top->len == 0) --g.esCount;
                    goto fromProcedure;
                case psTypeFile:
                    if (psScanToken(&cur, top, 0)) goto fromProcedure;
                    endOfFile(&g.es[g.esCount - 1]);
                    continue;
                case psTypeString:
                    if (psScanToken(&cur, top, 0)) goto fromProcedure;
                    --g.esCount;
                    continue;
                default:
                    break;
            }
        }
        cur = *top;
        // A continuation record stays on the stack while its operator runs; removing it is up to
        // that operator.
        if (cur.attr & psAttrCont) {
            callOperator(cur.val);
            continue;
        }
        --g.esCount;
        goto direct;

    fromProcedure:
        // One dispatch on type and executable bit together.
        switch (cur.type | (cur.attr & psAttrExec)) {
            case exec(psTypeOperator):
                callOperator(cur.val);
                continue;
            case exec(psTypeName): {
                PsObject v;
                if (psLookupName(&cur, &v) < 0) psError(psErrUndefined);
                cur = v;
                // A procedure found through a name is run, so its value goes to direct. One met as
                // an element of a procedure is pushed as an operand by the case below.
                goto direct;
            }
            case exec(psTypeArray):
            case exec(psTypePacked):
                psPush(cur);
                continue;
            case exec(psTypeNull):
                continue;
            case exec(psTypeMark):
            case exec(psTypeSave):
            case exec(psTypeFile):
            case exec(psTypeInteger):
            case exec(psTypeReal):
            case exec(psTypeBoolean):
            case exec(psTypeString):
            case exec(psTypeDict):
            case exec(psTypeFont):
                psEsPush(cur);
                continue;
            default:
                psPush(cur);
                continue;
        }

    direct:
        for (;;) {
            switch (cur.type | (cur.attr & psAttrExec)) {
                case exec(psTypeOperator):
                    callOperator(cur.val);
                    break;
                case exec(psTypeName): {
                    PsObject v;
                    if (psLookupName(&cur, &v) < 0) psError(psErrUndefined);
                    cur = v;
                    // The value of a name can be another executable name, so it is dispatched
                    // again until something else turns up.
                    continue;
                }
                case exec(psTypeNull):
                    break;
                case exec(psTypeMark):
                case exec(psTypeSave):
                case exec(psTypeFile):
                case exec(psTypeInteger):
                case exec(psTypeReal):
                case exec(psTypeBoolean):
                case exec(psTypeArray):
                case exec(psTypePacked):
                case exec(psTypeString):
                case exec(psTypeDict):
                case exec(psTypeFont):
                    psEsPush(cur);
                    break;
                default:
                    psPush(cur);
                    break;
            }
            break;
        }
    }
}
}  // namespace

void psPollHost() {
    if (gPs.abortPoll == 0) hostPoll();
    if (gPs.interrupt) takeInterrupt();
}

void psExecute(const PsObject* obj) {
    // Pushed outside the try block, so a failure here goes to an enclosing trap.
    psEsPush(*obj);
    PsObject* caller = gPs.current;
    PsObject cur{};
    const int32_t depth = gPs.ctxDepth;
    // The loop decrements before it tests for zero, so a start at 0 would miss the poll.
    if (gPs.abortPoll == 0) gPs.abortPoll = 1;
    for (;;) {
        try {
            // Points at the object being executed, which psError records as the failing command.
            // Both ways out put the caller's pointer back.
            gPs.current = &cur;
            run(cur);
            gPs.current = caller;
            return;
        } catch (const PsUnwind& u) {
            // An unwind aimed at an outer context is passed on. One aimed at this depth goes round
            // the loop again, which runs an error handler that psError pushed or returns if the
            // stack is already down to the base.
            if (u.depth < depth) {
                gPs.current = caller;
                throw;
            }
        }
    }
}

void psPushContext() {
    if (gPs.ctxDepth >= kPsContextMax) psError(psErrLimitCheck);
    gPs.ctxStack[gPs.ctxDepth++] = gPs.ctx;
    const int32_t allowance = gPs.ctx.fontAllowance;
    // The present execution depth becomes the base of the new context, so it must be pushed before
    // psExecute adds the object to run.
    gPs.ctx = PsContext{0, -1, gPsVm.level, gPs.gDepth, gPs.esCount, allowance, nullptr, 0};
}

void psPopContext() {
    // Undoes saves and graphics states that the nested run left open, using the levels noted at
    // the push, before the outer context comes back.
    if (gPsVm.level != gPs.ctx.saveLevel) psRestore(gPs.ctx.saveLevel, -1);
    if (gPs.gDepth > gPs.ctx.gDepth) psGstatePopTo(gPs.ctx.gDepth);
    gPs.ctx = gPs.ctxStack[--gPs.ctxDepth];
}

void psUnwind(int32_t depth, int32_t) {
    while (gPs.ctxDepth > depth) gPs.ctx = gPs.ctxStack[--gPs.ctxDepth];
    // The outer context is in place before the throw, so the catching psExecute continues with its
    // own base.
    throw PsUnwind{depth};
}

void psStopUnwind() {
    for (int32_t i = gPs.esCount - 1; i >= 0; --i) {
        const PsObject e = gPs.es[i];
        if (!(e.attr & psAttrCont)) continue;
        // A run record has its file in the entry below; it is closed as the search passes it on
        // the way down.
        if ((e.attr & psAttrRun) && i > 0) psFileClose(&gPs.es[i - 1]);
        if (e.attr & psAttrStopped) {
            psPush(psMakeBool(true));
            // Removes the record together with the entry beneath it: a record at index 5 leaves
            // four entries.
            gPs.esCount = i - 1;
            // The record's len holds the context depth to return to.
            psUnwind(e.len, 1);
        }
    }
}
