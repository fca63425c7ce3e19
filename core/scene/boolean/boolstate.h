// The Boolean engine's process-wide state, in one record: the tolerance,
// the progress line, the two face box trees of a run and the scratch of
// their queries. A run resets everything but the tolerance when it starts,
// so a failed run leaves nothing behind for the next.
#pragma once
#include <cstdint>

#include "core/scene/boolean/boolbox.h"

struct BoolEngineState {
    float precision;  // the tolerance of every Boolean test and of the mesh clean-up
    // Progress line.
    int32_t progressBase;
    int32_t progressShown;
    int32_t progressIncrement;
    int32_t progressTicks;
    float progressScale;
    uint32_t progressText;
    // Face box trees of A and B over their common box, and query scratch.
    BoolBoxNode treeA;
    BoolBoxNode treeB;
    int32_t insertDepth;
    BoolBoxNode* queryResult;
};

[[nodiscard]] BoolEngineState& boolEngineState();

// The tolerance, set by the Boolean tool before each run (initially 0.0005).
inline float& BoolPrecision = boolEngineState().precision;

// One tick of the current stage: percent = base + trunc(index / scale);
// shown (with the current progress text) when it changed and 101 ticks
// have passed since the last showing.
void boolProgressTick(int32_t index);
// Progress back to its start: base 0, nothing shown, increment 1.
void boolProgressReset();
