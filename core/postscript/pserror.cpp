// Errors: psError records the error, hands it to errordict while execution
// is under way, and unwinds to a context's trap; it never returns. States:
// mode 0 (no execution) unwinds straight to the entry point's trap; mode 2
// records the stacks (mode 1 meanwhile) and pushes the errordict handler;
// an error while recording, kill, or a full execution stack is reset and
// reported at once.
#include <cstring>

#include "core/postscript/ps_internal.h"

namespace {
// Indexed by error code, so the order has to follow the psErr values.
constexpr const char* kErrorNames[29] = {"handleerror",
                                         "dictfull",
                                         "dictstackoverflow",
                                         "dictstackunderflow",
                                         "execstackoverflow",
                                         "interrupt",
                                         "invalidaccess",
                                         "invalidexit",
                                         "invalidfileaccess",
                                         "invalidfont",
                                         "invalidrestore",
                                         "invalidstop",
                                         "ioerror",
                                         "limitcheck",
                                         "nocurrentpoint",
                                         "rangecheck",
                                         "stackoverflow",
                                         "stackunderflow",
                                         "syntaxerror",
                                         "timeout",
                                         "typecheck",
                                         "undefined",
                                         "undefinedfilename",
                                         "undefinedresult",
                                         "unmatchedmark",
                                         "unregistered",
                                         "VMerror",
                                         "memoryallocation",
                                         "kill"};

// dst needs room for kPsNameMax characters and the closing zero.
void keepText(char* dst, const PsObject* obj) {
    const char* text = nullptr;
    char buf[kPsNameMax + 1];
    int32_t n = psCvsText(obj, buf, kPsNameMax, &text);
    if (n > kPsNameMax) n = kPsNameMax;  // a longer text is cut for the host
    std::memcpy(dst, text, static_cast<size_t>(n));
    dst[n] = 0;
}

}  // namespace

const char* psErrorName(int32_t code) {
    // Code 0 is a valid table index but not an error, so it gives null here. psErrorNameAt does no
    // check and needs a code from 0 to 28.
    return code >= 1 && code <= 28 ? kErrorNames[code] : nullptr;
}

const char* psErrorNameAt(int32_t code) {
    return kErrorNames[code];
}

PsObject psStackSnapshot(const PsObject* base, int32_t count) {
    const uint64_t need = static_cast<uint64_t>(count) * 8u;
    // When VM has no room, an empty object is returned instead of raising another error while one
    // is being recorded.
    if (gPsVm.used + need > gPsVm.limit) return PsObject{};
    const VmRef r = psVmAlloc(static_cast<uint32_t>(need));
    PsObject* dst = reinterpret_cast<PsObject*>(psVmPtr(r));
    for (int32_t i = 0; i < count; ++i) {
        dst[i] = base[i];
        dst[i].attr &= 0xF0;  // execution-stack markers never leave the stack
    }
    return PsObject{psTypeArray, 0, static_cast<uint16_t>(count), r};
}

void psErrorReset() {
    if (gPs.interactive) {
        // Keeps the bottom entry of the execution stack, so an interactive session can go on
        // reading.
        if (gPs.esCount > 1) gPs.esCount = 1;
        PsFileEntry& in = gPsFiles[0];
        in.eexec = 0;
        // Drops the rest of the faulty input line. If its newline has already been read, nothing
        // is skipped, or the next line would be lost.
        if (in.last != '\n' && in.last != -1) {
            PsObject f{psTypeFile, 0, 0, in.generation};
            for (int32_t c = psGetc(&f, -1); c != -1 && c != '\n';) c = psGetc(&f, -1);
        }
    } else {
        gPs.esCount = 0;
        gPs.unhandled = 1;
    }
}

void psErrorReport() {
    FILE* out = psStdout();
    const bool quiet = gPs.quietWrites;
    gPs.quietWrites = true;
    psPuts(out, "PostScript: error: ");
    // Both values must have been filled in by psError before the report is made.
    const PsObject& name = gPs.errValues[1];
    const PsObject& command = gPs.errValues[2];
    if (name.type == psTypeName) {
        uint32_t n;
        const char* t = psNameText(&name, &n);
        psWrite(out, t, n);
    } else {
        psPrint(out, &name);
    }
    psPuts(out, ", command ");
    (void)psPrintSyntax(out, &command, 0, 0);  // a cut text is still a report
    psPutc(out, '\n');
    std::fflush(out);
    gPs.quietWrites = quiet;
    keepText(gPs.reportName, &name);
    keepText(gPs.reportCommand, &command);
}

void psError(int32_t code) {
    gPs.errCode = code;
    gPs.errName = psErrorName(code);
    // psUnwind throws, so in idle mode nothing below runs and errValues keeps its old contents.
    if (gPs.mode == kPsModeIdle) psUnwind(0, 1);
    psFlushHold(0);
    PsObject& errorname = gPs.errValues[1];
    errorname = gPs.errNames[code];
    // The name is stored as a literal, so using it does not execute it.
    errorname.attr &= static_cast<uint8_t>(~psAttrExec);
    gPs.errValues[2] = gPs.current ? *gPs.current : PsObject{};
    gPs.errValues[2].attr &= 0xF0;
    if (gPs.mode == kPsModeRunning) {
        // An error raised by the snapshots comes back into psError in this mode, skips the block
        // and goes straight to the report, which prevents endless recursion.
        gPs.mode = kPsModeRecording;
        gPs.errValues[3] = psStackSnapshot(gPs.os, gPs.osCount);
        gPs.errValues[4] = psStackSnapshot(gPs.es, gPs.esCount);
        gPs.errValues[5] = psStackSnapshot(gPs.ds, gPs.dsCount);
        if (code != psErrKill && gPs.esCount < kPsExecStackMax) {
            PsObject handler;
            if (psDictGet(gPs.errordict.val, &gPs.errNames[code], &handler, 0)) {
                // The handler is only pushed here. It runs once the unwind reaches the psExecute
                // of the current context, which re-enters its loop. A missing handler leaves the
                // mode at recording and leads to the report.
                gPs.es[gPs.esCount++] = handler;
                gPs.mode = kPsModeRunning;
            }
        }
    }
    int32_t target = gPs.ctxDepth;
    if (gPs.mode != kPsModeRunning) {
        gPs.mode = kPsModeRunning;
        psErrorReset();
        psErrorReport();
        // Depth 0 drops the nested contexts. In a non-interactive run psErrorReset has emptied the
        // execution stack, so the outermost psExecute then finds nothing to do and returns.
        target = 0;
    }
    psUnwind(target, 1);
}
