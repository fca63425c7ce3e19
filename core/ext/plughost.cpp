// Binding the filter plug-in host library by name, and one wrapper per
// export that resolves its entry point on first use and does nothing while
// the host is not loaded.
#include <cfenv>

#include "bridges/filtbay32/filtbay32.h"
#include "core/base/shell.h"
#include "core/base/stringids.h"
#include "core/ext/plug_internal.h"

namespace {

using InitFn = void (*)(FilterRecord*);
using SetupFn = void (*)(FilterRecord*, void*, void*, void*, int32_t, int32_t, int32_t, uint32_t,
                         uint32_t);
using VersionFn = int16_t (*)();
using PlugsVarFn = int32_t (*)();
using CallFn = void (*)(FilterEntryFn, intptr_t*, void*, void*, void*, void*, int32_t,
                        FilterRecord*, int16_t*, PlugCoreProgressFn, PlugCoreAbortFn,
                        PlugCoreAdvanceFn, FilterGetPropertyFn, FilterColorServicesFn);
using FreeFn = void (*)(intptr_t*);

// The cached entry pointers are valid only for the module they were resolved from, so
// plugHostUnload clears them all in one assignment. A null pointer means not resolved yet.
struct HostBinding {
    HMODULE module;
    InitFn init;
    SetupFn setup;
    VersionFn version;
    PlugsVarFn plugsVar;
    CallFn call;
    FreeFn globalFree;
    UINT_PTR timer;
};
HostBinding gHost;

// A found export is looked up once per load, a missing one again at each call. A null result tells
// the wrapper to skip the call.
template <class Fn>
Fn resolve(Fn* slot, const char* name) {
    if (!gHost.module) return nullptr;
    if (!*slot) *slot = reinterpret_cast<Fn>(GetProcAddress(gHost.module, name));
    return *slot;
}

}  // namespace

const char* gPlugHostLibrary = "FILTBAY32.DLL";

// The procedures every plug-in call gets (plugfilter.cpp).
void plugProgressProc(int32_t done, int32_t total);
int32_t plugAbortProc();
int16_t plugAdvanceState();
FilterErr plugGetPropertyStub(uint32_t, uint32_t, int32_t, intptr_t*, FilterHandle*);
FilterErr plugColorServicesStub(void*);

// Returns 0 when the host is ready, -14 when the library cannot be loaded and -13 when its version
// is wrong. A repeated call keeps the module and the timer.
int32_t plugHostLoad() {
    if (!gHost.module) gHost.module = LoadLibrary(gPlugHostLibrary);
    if (!gHost.module) {
        (void)msgBoxInfo(kStrPlugErrorTitle, kStrPlugHostMissing);
        return -14;
    }
    // Only the low byte counts: 0x0103 passes and 0x0301 does not. A host without the version
    // export gives 0 and is refused here too.
    if ((plugHostGetVersion() & 0xFF) != 3) {
        (void)msgBoxInfo(kStrPlugErrorTitle, kStrPlugHostWrongVersion);
        plugHostUnload();
        return -13;
    }
    (void)plugHostInitPlugsVar();
    if (!gHost.timer) gHost.timer = SetTimer(nullptr, 0, kPlugIdleMs, plugIdleTimerProc);
    return 0;
}

void plugHostUnload() {
    if (gHost.module) {
        // Plug-ins are freed while the host is still bound, because plugHostGlobalFree does
        // nothing once the module handle is cleared.
        plugFreeLoaded();
        const HMODULE m = gHost.module;
        const UINT_PTR timer = gHost.timer;
        // The binding is cleared before FreeLibrary, so no cached pointer into the unloaded module
        // remains. The timer id is carried over for KillTimer below.
        gHost = HostBinding{};
        gHost.timer = timer;
        (void)FreeLibrary(m);
    }
    if (gHost.timer) {
        (void)KillTimer(nullptr, gHost.timer);
        gHost.timer = 0;
    }
}

int32_t plugHostLoaded() {
    return gHost.module ? 1 : 0;
}

UINT_PTR plugHostTimerId() {
    return gHost.timer;
}

void plugHostInitFilterRecord(FilterRecord* block) {
    if (InitFn f = resolve(&gHost.init, "_Plug_InitFilterRecord@4")) f(block);
}

void plugHostSetupFilterRec(FilterRecord* block, void* in, void* out, void* mask, int32_t width,
                            int32_t height, int32_t rowBytes, uint32_t foreground,
                            uint32_t background) {
    // The number after the @ counts the argument bytes of a 32-bit stdcall export: nine arguments
    // of four bytes make 36.
    if (SetupFn f = resolve(&gHost.setup, "_Plug_SetupFilterRec@36"))
        f(block, in, out, mask, width, height, rowBytes, foreground, background);
}

int32_t plugHostGetVersion() {
    VersionFn f = resolve(&gHost.version, "_Plug_GetVersion@0");
    return f ? f() : 0;
}

int32_t plugHostInitPlugsVar() {
    PlugsVarFn f = resolve(&gHost.plugsVar, "_Plug_InitPlugsVar@0");
    return f ? f() : 0;
}

int16_t plugHostCallPlugin(PluginRecord* r, void* inBase, void* outBase, void* maskBase,
                           HWND owner, int16_t selector) {
    // A result of -128 tells the caller that the plug-in was not called at all.
    int16_t result = -128;
    CallFn f = resolve(&gHost.call, "_Plug_CallPlugin@56");
    if (!f || !r || !r->entry) return result;
    // Starts from 0 so that a plug-in that leaves the result alone counts as successful.
    result = 0;
    f(r->entry, &r->data, inBase, outBase, maskBase, owner, selector, r->block, &result,
      plugProgressProc, plugAbortProc, plugAdvanceState, plugGetPropertyStub,
      plugColorServicesStub);
    // A plug-in may have changed the rounding mode or the exception masks.
    (void)std::fesetenv(FE_DFL_ENV);
    return result;
}

void plugHostGlobalFree(PluginRecord* r) {
    if (FreeFn f = resolve(&gHost.globalFree, "_Plug_GlobalFree@4")) f(&r->data);
}
