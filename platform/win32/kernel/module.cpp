// Module handles over the dynamic loader: a module handle is the handle
// dlopen gives, so symbols and resources of that module can be found again.
#include "platform/win32/kernel/kernel.h"

#include <dlfcn.h>

HMODULE GetModuleHandle(LPCSTR moduleName) {
    void* h = dlopen(moduleName, RTLD_LAZY | RTLD_NOLOAD);
    return static_cast<HMODULE>(h);
}
