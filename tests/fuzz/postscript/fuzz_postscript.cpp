// Runs arbitrary bytes through the scanner (token by token over a string)
// and then through the interpreter, under a step limit, in a fresh
// interpreter each time. Nothing may crash, hang or touch a file.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/postscript/ps_internal.h"
#include "core/base/node.h"
#include "core/postscript/psimport.h"
#include "core/postscript/psinterp.h"

namespace {
constexpr uint32_t kSteps = 200000;

FILE* nullOutput() {
    static FILE* f = std::fopen("/dev/null", "w");
    return f;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200000) return 0;
    gPsStdout = nullOutput();
    PsInitParams params{};
    if (psInit(&params) != -1) {
        psTerminate();
        return 0;
    }
    psSetStepLimit(kSteps, nullptr, nullptr);
    const char* text = reinterpret_cast<const char*>(data);
    // The scanner alone: `token` over the bytes as one string, to the end.
    // (A string this size always fits the VM: nothing here can raise.)
    if (size <= 65535) {
        PsObject s{psTypeString, 0, static_cast<uint16_t>(size), 0};
        uint8_t* copy =
            size ? static_cast<uint8_t*>(psVmScratch(0, static_cast<uint32_t>(size))) : nullptr;
        for (size_t i = 0; i < size; ++i) copy[i] = data[i];
        s.val = psVmAlloc(static_cast<uint32_t>(size));
        psPush(s);
        (void)psInterpret(
            "{ dup length 0 eq { exit } if token { pop } { exit } ifelse } loop clear", -1,
            psRunText);
    }
    (void)psInterpret(text, static_cast<int32_t>(size), psRunText | psRunResetStacks);
    (void)psInterpret("clear (ok) print", -1, psRunText);
    psTerminate();
    // What the pages built (no import owns them here).
    if (gPsImport.result != nullptr) (void)nodeDeleteTree(gPsImport.result);
    psImportDeviceFree();
    return 0;
}
