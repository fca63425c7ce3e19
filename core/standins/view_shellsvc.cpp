// Least forms of the shell and navigation calls the views make; see
// shellsvc.h. Weak, so the owners' definitions take their place.
#include "core/standins/view_shellsvc.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK int32_t eyeLinkAttach(View*, void*) {
    return -1;
}
VLX_WEAK void eyeLinkDetach(View*) {}
VLX_WEAK void aviViewChooseFile() {}
