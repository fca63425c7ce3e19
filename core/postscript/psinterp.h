// The PostScript interpreter's host interface. One interpreter per process:
// psInit builds it from a parameter block, psInterpret runs text or a file
// in it under an error trap (any number of times), psTerminate frees it.
// The interpreter is headless: it paints nothing and reads only what the
// host allows.
#pragma once

#include <cstdint>

struct PsInitParams {
    uint8_t device[32];         // page description, copied as it is
    int32_t segmentSize;        // VM segment bytes; 0 = 50000, at least 5000, at most 16 MB
    int32_t fontCacheSize;      // 0 = 60000, at least 5000
    int32_t pathStep;           // 0 = 10000, at least 1000
    int32_t pageMemorySize;     // 0 = 20000, at least 1000
    int32_t hostFunctionCount;  // entries of hostFunctions; 0 = none
    const uint32_t* hostFunctions;
};

// psInterpret flags, applied in this order.
enum PsInterpretFlags : int32_t {
    psRunText = 1,          // run the text itself
    psRunFile = 2,          // run the file the text names
    psRunInteractive = 4,   // interactive: banner, errors discard the input line
    psRunResetStacks = 8,   // afterwards: operand stack empty, dictionary stack systemdict userdict
    psRunSaveRestore = 16,  // bracket the run with save and restore
    psRunErasePage = 32,    // afterwards: erase the page
};

// Returns -1 on success, 0 when memory runs out, or the error code 1-28 of
// a failed set-up (shown to the user as "<name>, during initialization").
[[nodiscard]] int32_t psInit(const PsInitParams* params);
// Returns 0, the code 1-28 of an error nothing caught, or -1 when an error
// arose outside execution (a file that cannot be opened, a bad restore).
// A negative length means zero-terminated text.
[[nodiscard]] int32_t psInterpret(const char* text, int32_t length, int32_t flags);
void psTerminate();

// Page-update holds: -1 begins a hold and returns the previous count; any
// other value sets the count (0 flushes the pending band range).
int32_t psFlushHold(int32_t n);
void psFlushRange(int32_t low, int32_t high);
// 1 asks for an interrupt error, any other non-zero value for kill.
void psSetInterrupt(int32_t kind);
// The host's guard against documents that never end: after `steps` objects
// (0 = no limit) in one psInterpret, or as soon as abortTest (polled every
// few thousand objects, may be null) answers non-zero, the run ends with the
// kill error, which no document can catch.
void psSetStepLimit(uint32_t steps, int32_t (*abortTest)(void* user), void* user);
// Folders whose files a document may read (the interpreter's resources);
// the folder of each file run by psRunFile is added on its own.
void psAllowFolder(const char* path);
// Milliseconds since start-up, in whole seconds.
int32_t psUsertime();
// Texts of the last reported error (name, offending command), 128 chars
// at most, zero-terminated; the host may clear them.
char* psReportErrorName();
char* psReportCommand();
