// The answer to a low-memory message: idle plug-in modules are unloaded and
// the heap gives its free blocks back to the system.
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/ext/plug.h"

void uiAppCompactMemory() {
    plugUnloadIdle(0);
    memCompact();
}
