// The scene flags word of the file commands; see filecmd.h.
#include "core/ui/filecmd.h"

namespace {
uint16_t gSceneFlags = 0;
}  // namespace

void uiFileMarkSceneChanged(int32_t changed) {
    if (changed) {
        gSceneFlags |= kSceneChanged;
    } else {
        gSceneFlags &= static_cast<uint16_t>(~kSceneChanged);
    }
}

uint16_t fileGetSceneFlags() {
    return gSceneFlags;
}
