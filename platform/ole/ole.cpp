// The OLE loader; see ole.h. The module handle, the CoInitialize result and
// the resolved entry points are program-wide and kept until oleUnload.
#include "platform/ole/ole.h"

#include "platform/win32/win32.h"

namespace {

using CoInitializeFn = int32_t (*)(void*);
using CoUninitializeFn = void (*)();
using CoCreateInstanceFn = int32_t (*)(const OleClassId*, void*, uint32_t, const OleClassId*, void**);

HMODULE gModule = nullptr;
// Starts, and returns after oleUnload, as a failure code, because 0 is what makes oleLoad return
// early without loading anything.
int32_t gInitResult = kOleFail;
CoInitializeFn gInit = nullptr;
CoUninitializeFn gUninit = nullptr;
CoCreateInstanceFn gCreate = nullptr;

template <class Fn>
Fn resolve(Fn* slot, const char* name) {
    // Only a found address is kept, so a failed look-up is tried again on the next call.
    if (!*slot && gModule) *slot = reinterpret_cast<Fn>(GetProcAddress(gModule, name));
    return *slot;
}

}  // namespace

int32_t oleLoad() {
    if (gInitResult == 0) return 0;
    if (!gModule) gModule = LoadLibrary("OLE32.DLL");
    if (!gModule) return -1;
    // If this fails the module stays loaded, and a later oleLoad retries only the initialisation.
    gInitResult = oleCoInitialize(nullptr);
    return gInitResult == 0 ? 0 : -1;
}

int32_t oleUnload() {
    if (!gModule) return -1;
    const bool initialised = gInitResult == 0;
    // Must run before FreeLibrary, since the function called lies in the module.
    if (initialised) oleCoUninitialize();
    gInitResult = kOleFail;
    // The slots point into the module about to be freed; resolve returns a filled slot without
    // checking gModule, so a stale one would be called.
    gInit = nullptr;
    gUninit = nullptr;
    gCreate = nullptr;
    (void)FreeLibrary(gModule);
    gModule = nullptr;
    return initialised ? 0 : -1;
}

int32_t oleCoInitialize(void* reserved) {
    CoInitializeFn fn = resolve(&gInit, "CoInitialize");
    return fn ? fn(reserved) : kOleFail;
}

void oleCoUninitialize() {
    if (CoUninitializeFn fn = resolve(&gUninit, "CoUninitialize")) fn();
}

int32_t oleCoCreateInstance(const OleClassId* clsid, void* outer, uint32_t context,
                            const OleClassId* iid, void** out) {
    CoCreateInstanceFn fn = resolve(&gCreate, "CoCreateInstance");
    if (!fn) {
        // Callers that test only the pointer see null here too.
        if (out) *out = nullptr;
        return kOleFail;
    }
    return fn(clsid, outer, context, iid, out);
}
