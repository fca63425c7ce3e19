// The state-variable store; see statevars.h.
#include "core/base/statevars.h"

#include "core/base/shell.h"

namespace {
// The words of one index share its slot in the arrays, while gDirty covers the whole store: it
// tells that something was written, not which index.
uint16_t gValue[kStateVarCount];
uint16_t gDisabled[kStateVarCount];
uint16_t gReserved[kStateVarCount];
int32_t gDirty = 0;

bool valid(int16_t index) {
    return index >= 0 && index < kStateVarCount;
}
}  // namespace

// Leaves the store clean, so a reset alone gives a later svFlush nothing to do.
void svResetAll() {
    for (int32_t i = 0; i < kStateVarCount; ++i) gValue[i] = gDisabled[i] = gReserved[i] = 0;
    gDirty = 0;
}

uint16_t svGet(int16_t index) {
    return valid(index) ? gValue[index] : 0;
}

uint16_t svSet(int16_t index, uint16_t value) {
    if (!valid(index)) return 0;
    gValue[index] = value;
    gDirty = 1;
    // Disabled bits do not block the store: with 0x4 disabled, writing 0x5 stores 0x5 and returns
    // 0x4.
    return value & gDisabled[index];
}

uint16_t svDisable(int16_t index, uint16_t mask) {
    if (!valid(index)) return 0;
    gDisabled[index] |= mask;
    gDirty = 1;
    return mask;
}

void svEnable(int16_t index, uint16_t mask) {
    if (!valid(index)) return;
    gDisabled[index] &= static_cast<uint16_t>(~mask);
    gDirty = 1;
}

uint16_t svGetDisabled(int16_t index) {
    return valid(index) ? gDisabled[index] : 0;
}

uint16_t svIsDisabled(int16_t index, uint16_t mask) {
    return valid(index) ? gDisabled[index] & mask : 0;
}

uint16_t svTestAux(int16_t index, uint16_t mask) {
    return valid(index) ? gReserved[index] & mask : 0;
}

void svFlush(int32_t updateNow) {
    if (!gDirty) return;
    // The flag is still set while this runs, so a nested svFlush would run the steps again.
    svFlushShell(updateNow);
    gDirty = 0;  // after the steps, so their own writes cause no second flush
}

int32_t svIsDirty() {
    return gDirty;
}
