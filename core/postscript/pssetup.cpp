// The operator table and the start-up state. Registration order fixes the
// operator indexes: ".error" must be 0 and ".handleerror" 1, because
// errordict is filled with operator objects of exactly those indexes.
#include <cstring>

#include "core/postscript/ps_graphics.h"
#include "core/postscript/ps_internal.h"

// Holds the interpreter's one global state and builds it from nothing at start-up. psSystemSetup
// readies memory, names and stacks, then makes the dictionaries, and only then registers
// operators, because every registration goes through psSystemDef into the dictionary at the bottom
// of the dictionary stack. The error dictionaries come after the operators, since they hold
// operator objects and a bound procedure.
PsInterp gPs;

void psRegisterOperator(PsOpFn fn, const char* name) {
    if (gPs.opCount >= kPsOperatorMax) psError(psErrLimitCheck);
    const int32_t index = gPs.opCount;
    gPs.ops[index] = PsOperatorEntry{fn, name};
    // An operator object carries only its index in the table, so entries must keep their place
    // once registered.
    const PsObject op{psTypeOperator, psAttrExec, 0, static_cast<uint32_t>(index)};
    psSystemDef(&op, name, psAttrExec);
    ++gPs.opCount;
}

void psSystemDef(const PsObject* obj, const char* name, uint8_t attr) {
    // The attribute goes on the key, not on the value: the object is stored with whatever
    // attributes it already has.
    PsObject key;
    psMakeName(&key, name, -1, attr);
    psDictPut(gPs.ds[0].val, &key, obj);
}

namespace {
PsObject* stackStorage(int32_t n) {
    return static_cast<PsObject*>(psVmAllocPtr(static_cast<uint32_t>(n) * sizeof(PsObject)));
}

}  // namespace

void psSystemSetup(int32_t firstSegment) {
    psVmInit(firstSegment);
    psLookupInvalidate();
    gPs.ctxDepth = 0;
    gPs.ctx = PsContext{0, -1, 0, 0, 0, 0, nullptr, 0};
    gPs.current = nullptr;
    std::strcpy(gPs.prompt1, "> ");
    std::strcpy(gPs.prompt2, "- ");
    gPs.startTime = std::time(nullptr);
    gPs.randSeed = 1;
    gPs.gDepth = 0;
    psNamesInit();
    gPs.os = stackStorage(kPsOpStackMax);
    gPs.es = stackStorage(kPsExecStackMax);
    gPs.ds = stackStorage(kPsDictStackMax);
    gPs.osCount = gPs.esCount = gPs.dsCount = 0;
    psFilesInit();
    gPs.opCount = 0;

    // systemdict is created straight in the bottom stack slot, because psSystemDef writes to
    // ds[0]; the next definition makes the dictionary an entry of itself.
    psDictCreate(&gPs.ds[0], 300);
    gPs.dsCount = 1;
    psSystemDef(&gPs.ds[0], "systemdict", 0);
    psDictCreate(&gPs.ds[1], 200);
    gPs.dsCount = 2;
    psSystemDef(&gPs.ds[1], "userdict", 0);

    const char* banner = psBanner();
    const uint32_t blen = static_cast<uint32_t>(std::strlen(banner));
    const VmRef vr = psVmAlloc(blen);
    std::memcpy(psVmPtr(vr), banner, blen);
    const PsObject version{psTypeString, psAttrNoWrite, static_cast<uint16_t>(blen), vr};
    psSystemDef(&version, "version", 0);
    const PsObject f = psMakeBool(false), t = psMakeBool(true);
    psSystemDef(&f, "false", 0);
    psSystemDef(&t, "true", 0);
    psMakeName(&gPs.copiesName, "#copies", -1, 0);
    const PsObject one = psMakeInt(1);
    // This goes into userdict (ds[1]), unlike the definitions around it, which go into systemdict.
    psDictPut(gPs.ds[1].val, &gPs.copiesName, &one);

    psRegisterGeneralOps();
    psRegisterGraphicsStateOps();
    psRegisterPathOps();
    psRegisterE();

    psDictCreate(&gPs.errordict, 40);
    psSystemDef(&gPs.errordict, "errordict", 0);
    for (int32_t code = 0; code <= 28; ++code) {
        psMakeName(&gPs.errNames[code], psErrorNameAt(code), -1, psAttrExec);
        // Code 0 gets operator 1 (.handleerror); codes 1 to 28 get operator 0 (.error).
        const PsObject op{psTypeOperator, psAttrExec, 0, code == 0 ? 1u : 0u};
        psDictPut(gPs.errordict.val, &gPs.errNames[code], &op);
    }

    // Builds the procedure { errordict /handleerror get exec }. The handler is looked up when the
    // procedure runs, so a replacement put into errordict takes effect. The second element is a
    // literal name, so it is pushed as the key and not executed.
    const VmRef hr = psVmAlloc(4 * sizeof(PsObject));
    PsObject* h = reinterpret_cast<PsObject*>(psVmPtr(hr));
    h[0] = gPs.errordict;
    psMakeName(&h[1], "handleerror", -1, 0);
    psMakeName(&h[2], "get", -1, psAttrExec);
    psMakeName(&h[3], "exec", -1, psAttrExec);
    PsObject handle{psTypeArray, psAttrExec, 4, hr};
    // Binding needs get and exec to be registered already, so this cannot move above the
    // registration calls.
    psBind(&handle, 0);
    psSystemDef(&handle, "handleerror", 0);

    psDictCreate(&gPs.dollarError, 10);
    psSystemDef(&gPs.dollarError, "$error", 0);
    static const char* const kKeys[6] = {"newerror", "errorname", "command",
                                         "ostack",   "estack",    "dstack"};
    for (int32_t i = 0; i < 6; ++i) {
        psMakeName(&gPs.errKeys[i], kKeys[i], -1, 0);
        // Only newerror starts with a value, false; the other five start as default objects.
        gPs.errValues[i] = i == 0 ? psMakeBool(false) : PsObject{};
        psDictPut(gPs.dollarError.val, &gPs.errKeys[i], &gPs.errValues[i]);
    }
    psGraphicsStartup();
    psFontStartup();
}
