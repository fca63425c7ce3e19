// Entry points for the host: psInit, psInterpret, psTerminate, and the small
// host-facing pieces (callextfunc, page-update holds, interrupt requests,
// the step limit, usertime, report texts). States: uninitialised -> psInit
// -> any number of psInterpret calls, each leaving the interpreter reusable
// (the execution stack is always empty afterwards) -> psTerminate.
//
// Text given with psRunText runs as a read-only memory file rather than as
// a string mapped over the host's buffer: no object can then keep a
// reference into the host's text after the call (the file goes stale when
// it closes), and a text longer than a string's 65535 bytes still runs.
#include <cstdio>
#include <cstring>

#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/postscript/ps_graphics.h"
#include "core/postscript/ps_internal.h"
#include "core/postscript/psinterp.h"
#include "core/standins/extensions.h"

namespace {
struct Areas {
    uint8_t device[32];
    int32_t fontCacheSize;
    int32_t pathThird;
    int32_t pathRest;
    int32_t pageMemorySize;
    void* fontCache;
    void* pageMemory;
    bool initialised;
};
Areas gAreas;

int32_t sized(int32_t v, int32_t dflt, int32_t minimum) {
    if (v == 0) v = dflt;
    return v < minimum ? minimum : v;
}

const char* errorText() {
    return gPs.errName ? gPs.errName : "unknown";
}

void runObject(const PsObject& obj) {
    gPs.mode = kPsModeRunning;
    psExecute(&obj);
    gPs.mode = kPsModeIdle;
}

// Opens host text as a memory file in a free slot.
void openText(PsObject* out, const char* text, size_t len) {
    int32_t slot = -1;
    for (int32_t i = 3; i < kPsFileSlots && slot < 0; ++i)
        if (gPsFiles[i].mode == 0) slot = i;
    if (slot < 0) psError(psErrLimitCheck);
    static const char kEmpty[1] = {0};
    FILE* fp = fmemopen(const_cast<char*>(len ? text : kEmpty), len ? len : 1, "rb");
    if (fp == nullptr) psError(psErrMemoryAllocation);
    if (len == 0) std::fgetc(fp);  // an empty text reads as end of input
    PsFileEntry* e = &gPsFiles[slot];
    e->saveLevel = gPsVm.level;
    e->mode = 1;
    e->last = -1;
    e->unread = 0;
    e->segType = 0;
    e->bytesLeft = 0;
    e->eexec = 0;
    e->key = 0;
    e->fp = fp;
    e->kind = psStreamFile;
    *out = PsObject{psTypeFile, psAttrExec, static_cast<uint16_t>(slot), e->generation};
}
}  // namespace

const char* psBanner() {
    return "Voxlane PostScript interpreter 1.0";
}

int32_t psInit(const PsInitParams* params) {
    std::memcpy(gAreas.device, params->device, sizeof gAreas.device);
    gPs.hostFnCount = params->hostFunctionCount;
    gPs.hostFns = params->hostFunctions;
    gPsVm.segSize = static_cast<uint32_t>(sized(params->segmentSize, 50000, 5000));
    if (gPsVm.segSize > kPsSegmentMax) gPsVm.segSize = kPsSegmentMax;
    gAreas.fontCacheSize = sized(params->fontCacheSize, 60000, 5000);
    const int32_t step = sized(params->pathStep, 10000, 1000);
    gAreas.pathThird = step / 3;
    gAreas.pathRest = step - step / 3;
    psDeviceInit(gAreas.device, step);
    gAreas.pageMemorySize = sized(params->pageMemorySize, 20000, 1000);
    gAreas.fontCache = memCalloc(static_cast<uint32_t>(gAreas.fontCacheSize));
    if (gAreas.fontCache == nullptr) return 0;
    gAreas.pageMemory = memCalloc(static_cast<uint32_t>(gAreas.pageMemorySize));
    if (gAreas.pageMemory == nullptr) return 0;
    gAreas.initialised = true;
    psFontCacheArea(gAreas.fontCache, gAreas.fontCacheSize);
    gPs.mode = kPsModeIdle;
    gPs.interrupt = 0;
    gPs.holdCount = 0;
    gPs.pendingBand = 0;
    try {
        psSystemSetup(1);
        if (gPs.hostFnCount != 0) psRegisterCallextfunc();
    } catch (const PsUnwind&) {
        msgBoxInfoFmt("PostScript Error", "%s, during initialization", errorText());
        return gPs.errCode;
    }
    return -1;
}

int32_t psInterpret(const char* text, int32_t length, int32_t flags) {
    if (!gAreas.initialised || text == nullptr) return -1;
    gPs.unhandled = 0;
    gPs.mode = kPsModeIdle;
    // The report texts speak of this run only: a run that succeeds has none.
    gPs.reportName[0] = 0;
    gPs.reportCommand[0] = 0;
    gPs.stepsLeft = gPs.stepLimit;
    gPs.abortPoll = 1;
    const size_t len = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    try {
        if (flags & psRunInteractive) {
            gPs.interactive = 1;
            psPuts(psStdout(), psBanner());
            psPutc(psStdout(), '\n');
        } else {
            gPs.interactive = 0;
        }
        PsObject save{};
        if (flags & psRunSaveRestore) psSave(&save);
        if (flags & psRunText) {
            PsObject f;
            openText(&f, text, len);
            runObject(f);
            psFileClose(&f);
        }
        if (flags & psRunFile) {
            psVmSetSegment(0, nullptr, 0);
            PsObject f;
            psFileOpenHost(&f, text, static_cast<int32_t>(len));
            f.attr |= psAttrExec;
            runObject(f);
            psFileClose(&f);
            psEndDocument();
        }
        gPs.esCount = 0;
        if (flags & psRunResetStacks) {
            gPs.dsCount = 2;
            psLookupInvalidate();
            gPs.osCount = 0;
        }
        if (flags & psRunSaveRestore) psRestore(save.len, save.val);
        if (flags & psRunErasePage) psErasePage();
    } catch (const PsUnwind&) {
        gPs.mode = kPsModeIdle;
        gPs.esCount = 0;
        psEndDocument();
        if (flags & psRunFile) {
            // The name is shown as text, never used as a format; a very long
            // name is cut to fit the 200-byte message.
            char msg[200];
            std::snprintf(msg, sizeof msg, "%s, file %.*s", errorText(),
                          static_cast<int>(len > 150 ? 150 : len), text);
            msgBoxInfoFmt("PostScript Error", "%s", msg);
        } else {
            msgBoxInfoFmt("PostScript Error", "%s", errorText());
        }
        std::fflush(psStdout());
        return -1;
    }
    std::fflush(psStdout());
    return gPs.unhandled ? gPs.errCode : 0;
}

void psTerminate() {
    if (!gAreas.initialised) return;
    psCloseAllFiles();
    memFree(gAreas.fontCache);
    memFree(gAreas.pageMemory);
    psDeviceFree();
    gAreas = Areas{};
    psForgetFolders();
    gPs.opCount = 0;
    gPs.osCount = gPs.esCount = gPs.dsCount = 0;
}

int32_t psFlushHold(int32_t n) {
    if (n == -1) return gPs.holdCount++;
    gPs.holdCount = n;
    if (n == 0 && gPs.pendingBand) {
        gPs.pendingBand = 0;
        if (gPs.bandLow != gPs.bandHigh) psHostFlush(gPs.bandLow, gPs.bandHigh);
    }
    return n;
}

void psFlushRange(int32_t low, int32_t high) {
    if (gPs.holdCount == 0) {
        if (low != high) psHostFlush(low, high);
        return;
    }
    if (!gPs.pendingBand) {
        gPs.pendingBand = 1;
        gPs.bandLow = low;
        gPs.bandHigh = high;
        return;
    }
    if (low < gPs.bandLow) gPs.bandLow = low;
    if (high > gPs.bandHigh) gPs.bandHigh = high;
}

void psSetInterrupt(int32_t kind) {
    gPs.interrupt = kind;
}

void psSetStepLimit(uint32_t steps, int32_t (*abortTest)(void*), void* user) {
    gPs.stepLimit = steps;
    gPs.stepsLeft = steps;
    gPs.abortTest = abortTest;
    gPs.abortUser = user;
    gPs.abortPoll = 1;
}

int32_t psUsertime() {
    return static_cast<int32_t>((std::time(nullptr) - gPs.startTime) * 1000);
}

char* psReportErrorName() {
    return gPs.reportName;
}
char* psReportCommand() {
    return gPs.reportCommand;
}

namespace {
// result-slot arg1 .. argN N index callextfunc
void psCallextfunc() {
    psNeed(2);
    PsObject* index = psTop(0);
    PsObject* count = psTop(1);
    if (index->type != psTypeInteger || count->type != psTypeInteger) psError(psErrTypeCheck);
    const int32_t n = psIntValue(count);
    if (n < 0) psError(psErrRangeCheck);
    if (n > 20) psError(psErrLimitCheck);
    if (gPs.osCount < n + 3) psError(psErrStackUnderflow);
    const int32_t i = psIntValue(index);
    if (i < 0 || i >= gPs.hostFnCount) psError(psErrRangeCheck);
    uintptr_t words[20];
    for (int32_t k = 0; k < n; ++k) {
        const PsObject* a = psTop(1 + n - k);
        switch (a->type) {
            case psTypeInteger:
            case psTypeReal:
            case psTypeBoolean:
                words[k] = a->val;
                break;
            case psTypeString:
            case psTypeArray:
                words[k] = reinterpret_cast<uintptr_t>(psVmPtr(a->val));  // words are pointer-sized
                break;
            default:
                psError(psErrTypeCheck);
        }
    }
    PsObject* slot = psTop(2 + n);
    if (slot->type != psTypeNull && slot->type != psTypeInteger && slot->type != psTypeReal &&
        slot->type != psTypeBoolean)
        psError(psErrTypeCheck);
    const uint32_t r = psHostCallFunction(gPs.hostFns[i], words, n);
    if (slot->type == psTypeNull) {
        gPs.osCount -= n + 3;
    } else {
        slot->val = r;
        gPs.osCount -= n + 2;
    }
}
}  // namespace

void psRegisterCallextfunc() {
    psRegisterOperator(psCallextfunc, "callextfunc");
}
