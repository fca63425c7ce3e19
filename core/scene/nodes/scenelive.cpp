// Letting the live scene go; see scenelive.h.
#include "core/scene/nodes/scenelive.h"

#include <cassert>
#include <cstddef>

#include "core/base/node.h"

namespace {
// Keeps a small fixed table of hooks in the order they were registered and picks the running order
// at release time, by searching for the next higher rank on each pass. The table is shared by the
// whole program.
constexpr size_t kMaxHooks = 16;
SceneLetGoHook gHooks[kMaxHooks];
size_t gHookCount = 0;
}  // namespace

int32_t sceneRegisterLetGo(const SceneLetGoHook* h) {
    assert(h && h->run);
    for (size_t i = 0; i < gHookCount; ++i) {
        if (gHooks[i].rank != h->rank) continue;
        // The same start-up run again registers the same hook: a no-op.
        assert(gHooks[i].run == h->run && "one let-go hook per rank");
        return 0;
    }
    assert(gHookCount < kMaxHooks);
    if (gHookCount < kMaxHooks) gHooks[gHookCount++] = *h;
    return 0;
}

void sceneLetLiveGo(void** holder, uint16_t currentFlags) {
    int32_t last = -1;
    for (;;) {
        const SceneLetGoHook* next = nullptr;
        for (size_t i = 0; i < gHookCount; ++i) {
            const SceneLetGoHook& h = gHooks[i];
            // Hooks registered with ranks 300 and 100 run as 100, then 300; the third pass finds
            // none and ends the loop.
            if (static_cast<int32_t>(h.rank) <= last) continue;
            if (!next || h.rank < next->rank) next = &h;
        }
        if (!next) break;
        last = next->rank;
        next->run(currentFlags);
    }
    (void)nodeDeleteAndClearRaw(holder);
}

void sceneLetGoReset() {
    gHookCount = 0;
}
