// The key-frame editor: there is no editor to tell, close or feed messages.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/keyframe.h"

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/statevars.h"
#include "core/standins/standin.h"

VLX_WEAK int32_t RuxEditor(int32_t) {
    return 0;
}
VLX_WEAK int32_t RuxEditorRefresh(void*) {
    return 0;
}
VLX_WEAK void RUXIdle() {}
VLX_WEAK int32_t RUXPreTranslateMessage(MSG*) {
    return 0;
}
