// Interpreter-wide state and the routines the interpreter's files share.
// There is one interpreter per process; its whole state is module-level.
// Errors leave a routine by psError, which records the error and throws
// PsUnwind to the trap of a context; only the entry points of psinterp.cpp
// and the execution loop catch it, so no exception leaves the library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/postscript/psinterp.h"
#include "core/postscript/psobject.h"

// The interpreter's globals stay inside the library: hidden, they are
// reached directly rather than through the global offset table, which the
// execution loop notices.
#define PS_HIDDEN __attribute__((visibility("hidden")))

constexpr int32_t kPsOpStackMax = 500;
constexpr int32_t kPsExecStackMax = 250;
constexpr int32_t kPsDictStackMax = 20;
constexpr int32_t kPsNameMax = 128;
constexpr int32_t kPsDepthMax = 320;
constexpr int32_t kPsOperatorMax = 250;
constexpr int32_t kPsFileSlots = 20;
constexpr int32_t kPsContextMax = 9;
constexpr int32_t kPsSaveLevels = 16;
constexpr int32_t kPsGStateMax = 31;
constexpr int32_t kPsSegments = 64;
constexpr uint32_t kPsSegmentMax = 0x1000000;
constexpr uint32_t kPsTextMax = 1u << 20;  // bytes of one "==" text

// Mode word: what the error machinery may do.
constexpr int32_t kPsModeIdle = 0;
constexpr int32_t kPsModeRecording = 1;
constexpr int32_t kPsModeRunning = 2;

// Thrown by psUnwind; caught by the loop of the context it names, or by the
// trap of an entry point when it names depth 0 and no loop runs there.
struct PsUnwind {
    int32_t depth;
};

// ---- virtual memory ------------------------------------------------------
struct PsSegment {
    uint8_t* base;
    uint32_t top;
    uint32_t end;
};

struct PsSaveRecord {
    uint32_t serial;
    int32_t gDepth;
    int32_t packing;
    int32_t segment;
    uint32_t top;
    uint32_t used;
    VmRef buckets[32];
};

struct PsVm {
    PsSegment seg[kPsSegments];
    int32_t current;
    int32_t first;
    uint32_t segSize;
    uint32_t used;
    uint32_t hwm;
    uint32_t limit;
    int32_t packing;
    int32_t level;
    PsSaveRecord rec[kPsSaveLevels];
};
extern PS_HIDDEN PsVm gPsVm;

void psVmInit(int32_t first);
VmRef psVmAlloc(uint32_t n);
void* psVmAllocPtr(uint32_t n);
inline uint8_t* psVmPtr(VmRef r) {
    return gPsVm.seg[r >> 24].base + (r & 0xFFFFFFu);
}
uint8_t* psVmScratch(uint32_t i, uint32_t n);
// Zeroes the first n bytes of the scratch space again: a builder that stops
// before it allocates must leave fresh VM zero, as every reader of new VM
// (arrays of nulls, empty dictionary slots) relies on it.
void psVmScrubScratch(uint32_t n);
struct PsScratchGuard {
    const uint32_t* written;
    bool done = false;
    ~PsScratchGuard() {
        if (!done) psVmScrubScratch(*written);
    }
};
void psVmGrow(uint32_t need, uint32_t keep);
void psVmSetSegment(int32_t index, uint8_t* base, uint32_t length);
void psVmFreeAll();
void psSave(PsObject* out);
void psSaveBeforeWrite(VmRef ref, uint32_t size);
void psRestore(int32_t level, int64_t serial);
void psSaveDictBlock(VmRef dict, uint32_t size);
inline uint32_t psVmPosition(const PsSaveRecord& r) {
    return (static_cast<uint32_t>(r.segment) << 24) | r.top;
}

// ---- names and dictionaries -----------------------------------------------
struct PsDict {
    uint8_t tag;
    uint8_t access;
    uint16_t slots;
    uint16_t maxlength;
    uint16_t count;
    uint16_t saveLevel;
    uint16_t pad0;
    uint32_t blockSize;
    uint32_t pad1;
};
static_assert(sizeof(PsDict) == 20);

inline PsDict* psDictHead(VmRef r) {
    return reinterpret_cast<PsDict*>(psVmPtr(r));
}
inline PsObject* psDictSlots(VmRef r) {
    return reinterpret_cast<PsObject*>(psVmPtr(r) + 20);
}
inline PsObject psMakeDictObj(VmRef r) {
    return PsObject{psTypeDict, 0, 0, r};
}

void psNamesInit();
void psMakeName(PsObject* out, const char* text, int32_t length, uint8_t attr);
const char* psNameText(const PsObject* name, uint32_t* length);
void psTrimNames(uint32_t position);
void psDictCreate(PsObject* out, int32_t maxlength);
void psDictPut(VmRef dict, const PsObject* key, const PsObject* value);
int32_t psDictGet(VmRef dict, const PsObject* key, PsObject* out, uint8_t forbidden);
int32_t psLookup(const PsObject* key, PsObject* out);
// Forgets the cached results of name look-ups; called whenever a look-up
// could find something else: a key added to any dictionary, the dictionary
// stack changed, a dictionary's access changed, a restore, a new VM.
void psLookupInvalidate();

// The cache behind psLookup, by name: the slot found (its value is read at
// each hit, so a changed value is seen) and the dictionary-stack index.
// Entries of an older generation are void.
struct PsLookupEntry {
    VmRef name;
    uint32_t generation;
    const PsObject* slot;
    int32_t index;
};
constexpr uint32_t kPsLookupEntries = 1024;
extern PS_HIDDEN PsLookupEntry gPsLookup[kPsLookupEntries];
extern PS_HIDDEN uint32_t gPsLookupGeneration;

// The execution loop's look-up of an executable name: the cache first.
inline int32_t psLookupName(const PsObject* name, PsObject* out) {
    const PsLookupEntry& e = gPsLookup[(name->val >> 2) & (kPsLookupEntries - 1)];
    if (e.name == name->val && e.generation == gPsLookupGeneration) {
        *out = e.slot[1];
        return e.index;
    }
    return psLookup(name, out);
}
void psBind(PsObject* proc, int32_t depth);

// ---- execution ------------------------------------------------------------
struct PsContext {
    uint32_t flags;  // 1 restricted, 2 inside BuildChar
    int32_t charCode;
    int32_t saveLevel;
    int32_t gDepth;
    int32_t execBase;
    int32_t fontAllowance;
    void* fontEntry;  // the glyph record of a glyph description
    int32_t showMode;
};

using PsOpFn = void (*)();
struct PsOperatorEntry {
    PsOpFn fn;
    const char* name;
};

struct PsInterp {
    PsObject* os;
    int32_t osCount;
    PsObject* es;
    int32_t esCount;
    PsObject* ds;
    int32_t dsCount;
    PsContext ctx;
    PsContext ctxStack[kPsContextMax];
    int32_t ctxDepth;
    PsObject* current;
    PsObject nullCurrent;

    PsOperatorEntry ops[kPsOperatorMax];
    int32_t opCount;

    int32_t mode;
    int32_t interactive;
    int32_t unhandled;
    int32_t errCode;
    const char* errName;
    PsObject errValues[6];
    PsObject errNames[29];
    PsObject errKeys[6];
    PsObject errordict;
    PsObject dollarError;
    PsObject copiesName;
    char reportName[129];
    char reportCommand[129];
    bool quietWrites;  // the report never fails on a write

    char nameBuf[kPsNameMax + 2];
    char prompt1[21];
    char prompt2[21];
    uint32_t randSeed;
    time_t startTime;
    int32_t gDepth;  // graphics-state depth: the number of saved states

    volatile int32_t interrupt;
    uint32_t stepsLeft;  // host step limit; 0 = none
    uint32_t stepLimit;
    int32_t (*abortTest)(void*);
    void* abortUser;
    uint32_t abortPoll;

    int32_t holdCount;
    int32_t pendingBand;
    int32_t bandLow;
    int32_t bandHigh;

    int32_t hostFnCount;
    const uint32_t* hostFns;
};
extern PS_HIDDEN PsInterp gPs;

void psExecute(const PsObject* obj);
// One step of an operator's inner loop, counted against the host's step
// limit and abort test as the execution loop counts objects: raises kill
// (or a pending interrupt) when the host asks.
void psPollHost();
inline void psStep() {
    if (gPs.interrupt || --gPs.abortPoll == 0) psPollHost();
}
void psPushContext();
void psPopContext();
[[noreturn]] void psUnwind(int32_t depth, int32_t value);
void psStopUnwind();

// ---- errors -----------------------------------------------------------------
[[noreturn]] void psError(int32_t code);
const char* psErrorName(int32_t code);
const char* psErrorNameAt(int32_t code);  // 0-28, 0 is "handleerror"
PsObject psStackSnapshot(const PsObject* base, int32_t count);
void psErrorReset();
void psErrorReport();

// ---- scanner ------------------------------------------------------------------
int32_t psScanToken(PsObject* out, PsObject* source, int32_t depth);
int32_t psParseNumber(PsObject* out, const char* text);
int32_t psDigitValue(int32_t c);

// ---- files ----------------------------------------------------------------------
enum PsStreamKind : int32_t { psStreamFile = 0, psStreamEmpty = 1, psStreamStdout = 2 };

struct PsFileEntry {
    uint32_t generation;
    int32_t saveLevel;
    int32_t mode;
    int32_t last;
    int32_t unread;
    int32_t segType;
    int32_t bytesLeft;
    int32_t eexec;
    int32_t key;
    FILE* fp;
    int32_t kind;
};
extern PS_HIDDEN PsFileEntry gPsFiles[kPsFileSlots];

void psFilesInit();
void psFileOpen(PsObject* out, int32_t mode, const char* name, int32_t length);
void psFileOpenHost(PsObject* out, const char* path, int32_t length);
void psFileClose(const PsObject* file);
PsFileEntry* psFileEntry(const PsObject* file, int32_t modes);
int32_t psGetc(PsObject* source, int32_t prompt);
// psGetc(source, -2) into out until n bytes or the end; the count read.
uint32_t psGetBytes(PsObject* source, uint8_t* out, uint32_t n);
void psUngetc(PsObject* source, int32_t c);
int32_t psPfbGetc(PsFileEntry* e);
void psEexecBegin(const PsObject* file);
// The process's standard output, unless a test points gPsStdout elsewhere.
extern FILE* gPsStdout;
FILE* psStdout();
void psPutc(FILE* s, int32_t c);
void psPuts(FILE* s, const char* text);
void psWrite(FILE* s, const void* bytes, size_t n);
void psCloseAllFiles();
void psCloseFilesAbove(int32_t level);
void psForgetFolders();
// Ends the allowance of the document the host ran (its folder).
void psEndDocument();

// ---- text forms -------------------------------------------------------------------
int32_t psCvs(const PsObject* obj, char* buffer, int32_t max);
int32_t psCvsText(const PsObject* obj, char* buffer, int32_t max, const char** text);
void psPrint(FILE* s, const PsObject* obj);
// Returns false when the text was cut at kPsTextMax bytes.
bool psPrintSyntax(FILE* s, const PsObject* obj, int32_t depth, int32_t separate);
void psWriteEscaped(FILE* s, const uint8_t* bytes, int32_t n);
extern const char* const kPsTypeNames[14];

// ---- operator table and start-up ------------------------------------------------------
void psRegisterOperator(PsOpFn fn, const char* name);
void psSystemDef(const PsObject* obj, const char* name, uint8_t attr);
void psSystemSetup(int32_t firstSegment);
void psRegisterGeneralOps();
void psRegisterGraphicsStateOps();
void psRegisterPathOps();
void psRegisterE();
void psRegisterCallextfunc();
const char* psBanner();

// ---- operand helpers ----------------------------------------------------------------------
inline PsObject* psTop(int32_t i) {
    return &gPs.os[gPs.osCount - 1 - i];
}
inline void psNeed(int32_t n) {
    if (gPs.osCount < n) psError(psErrStackUnderflow);
}
inline void psRoom(int32_t n) {
    if (gPs.osCount + n > kPsOpStackMax) psError(psErrStackOverflow);
}
inline void psPush(const PsObject& o) {
    if (gPs.osCount >= kPsOpStackMax) psError(psErrStackOverflow);
    gPs.os[gPs.osCount++] = o;
}
inline void psEsPush(const PsObject& o) {
    if (gPs.esCount >= kPsExecStackMax) psError(psErrExecStackOverflow);
    gPs.es[gPs.esCount++] = o;
}
inline bool psIsNumber(const PsObject* o) {
    return o->type == psTypeInteger || o->type == psTypeReal;
}
inline bool psIsProc(const PsObject* o) {
    return o->type == psTypeArray || o->type == psTypePacked;
}
inline double psNumValue(const PsObject* o) {
    return o->type == psTypeInteger ? static_cast<double>(static_cast<int32_t>(o->val))
                                    : static_cast<double>(psRealValue(*o));
}
inline int32_t psIntValue(const PsObject* o) {
    return static_cast<int32_t>(o->val);
}
// Bytes of a packed-array body before element `index`.
uint32_t psPackedOffset(VmRef body, int32_t index);
