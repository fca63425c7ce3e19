// The Boolean engine's process-wide state; see boolstate.h.
#include "core/scene/boolean/boolstate.h"

#include "core/base/shell.h"

namespace {
// progressShown starts at -1 so that a first result of 0 percent counts as a change and is shown.
constexpr BoolEngineState initialState() {
    BoolEngineState s{};
    s.precision = 0.0005f;
    s.progressShown = -1;
    s.progressIncrement = 1;
    s.progressScale = 1.0f;
    return s;
}
}  // namespace

constinit BoolEngineState gBoolEngineState = initialState();

void boolProgressReset() {
    BoolEngineState& s = boolEngineState();
    s.progressBase = 0;
    s.progressShown = -1;
    s.progressIncrement = 1;
    s.progressTicks = 0;
    s.progressScale = 1.0f;
}

// Base 10, index 75 and scale 2.5 give 10 + 30 = 40 percent. An unchanged percentage leaves
// progressTicks alone, so the next tick asks again at once instead of after another 101.
void boolProgressShow(int32_t index) {
    BoolEngineState& s = boolEngineState();
    float scale = s.progressScale > 0 ? s.progressScale : 1.0f;
    auto pct = s.progressBase + static_cast<int32_t>(static_cast<float>(index) / scale);
    if (pct != s.progressShown) {
        if (s.progressText) statusShowMessageFloats(s.progressText, static_cast<float>(pct), 0.0f);
        s.progressShown = pct;
        s.progressTicks = 0;
    }
}
