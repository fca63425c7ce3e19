// Navigation modes: exactly one of states 306 (eye modes per view), 314
// (object tool modes) and 588 (metaball, PlastiForm and joint modes) is
// non-zero. Each mode keeps its enabled axes, coordinate system, step
// values and snap axes; the panel shows them through states 307-313.
// Holds: the settings records and the two tables are reset on the first
// mode change of a run and on every forced one; until then no record is
// current and the functions that need one do nothing.
#include <cstring>

#include "core/anim/anim.h"
#include "core/base/mtool.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/undo.h"
#include "core/model/selection.h"
#include "core/standins/objecttools.h"
#include "core/special/plasti.h"
#include "core/view/nav.h"
#include "core/view/infopanel.h"

namespace {

// One default per mode kind, copied to all three axes: entries 0-2 serve the eye modes, 3-5 the
// object modes. Entries 1 and 4 are angles in radians, 22.5 and 45 degrees.
constexpr float kDefaultSteps[6] = {0.5f, 0.39269906f, 0.1f, 1.0f, 0.78539813f, 0.2f};

// The four eye records must stay first and in view order, because navUpdateMode adds the view
// number less one to kEye1.
enum Record { kEye1 = 0, kObjectRec = 4, kPointRec = 5, kDeformRec = 6, kRecordCount = 7 };

NavModeSettings records[kRecordCount];
// Points into records and owns nothing. It stays null until the first navUpdateMode call.
NavModeSettings* current = nullptr;
bool started = false;
// Steps and snap axes are kept per mode kind, so the four views share them, while axes and
// coordinate systems are kept per record.
float stepTable[6][3];
uint16_t snapTable[6];

// Eye records end up with coordinate systems 2, 2, 4 for kinds 0-2, the object and deform records
// with 2, 1, 1, and the point record with 1, 1, 1.
void resetAll() {
    for (int r = 0; r < kRecordCount; ++r) {
        NavModeSettings& s = records[r];
        s = NavModeSettings{};
        for (int k = 0; k < 3; ++k) s.axes[k] = 7;
        const bool eye = r < kObjectRec;
        s.coordSystem[0] = 2;
        s.coordSystem[1] = eye ? 2 : 1;
        s.coordSystem[2] = eye ? 4 : 1;
    }
    records[kPointRec].coordSystem[0] = 1;
    // Kind 2 of the deform record starts with the two low axis bits only.
    records[kDeformRec].axes[2] = 3;
    for (int m = 0; m < 6; ++m) {
        for (float& v : stepTable[m]) v = kDefaultSteps[m];
        snapTable[m] = 7;
    }
}

uint16_t kindOf314(uint16_t v) {
    // Kind 2 is tested first, so it wins if bits of both kinds are set. Mode 256 gives 2, mode 128
    // gives 1, and modes 8 and 64 give 0.
    if (v & 0x8120) return 2;
    if (v & 0x4090) return 1;
    return 0;
}

uint16_t kindOf588(uint16_t v) {
    if (v & 36) return 2;
    if (v & 18) return 1;
    return 0;
}

// Kind of an eye mode by the bit within its view group.
uint16_t kindOf306(uint16_t v) {
    // The masks repeat per group of four bits, so 4 and 64 are both kind 2 though they belong to
    // different views.
    if (v & 0x4444) return 2;
    if (v & 0x2222) return 1;
    return 0;
}

// The table index (0-5) of a mode, or -1 for none.
int32_t modeTableIndex(uint16_t state, uint16_t value) {
    // Zero must be caught here, since the kind functions would also answer 0 for it and so name a
    // real row. Eye mode 32 gives row 1, object mode 256 gives row 5.
    if (!value) return -1;
    if (state == kStateEyeModes) return kindOf306(value);
    if (state == kStateObjectModes) return 3 + kindOf314(value);
    return 3 + kindOf588(value);
}

int32_t currentTableIndex() {
    if (uint16_t v = svGet(kStateEyeModes)) return modeTableIndex(kStateEyeModes, v);
    if (uint16_t v = svGet(kStateObjectModes)) return modeTableIndex(kStateObjectModes, v);
    if (uint16_t v = svGet(kStateBlobModes)) return modeTableIndex(kStateBlobModes, v);
    return -1;
}

// Adding a half before the cut rounds to nearest for values that are not negative.
uint16_t roundShown(float v) {
    return static_cast<uint16_t>(static_cast<int32_t>(v + 0.5f));
}

void stateHandler(uint16_t index, uint16_t value, uint16_t) {
    switch (index) {
        case 307:
            navToggleAxisLock(value);
            break;
        case 308:
        case 309:
        case 310:
            // The signed cast turns shown values above 32767 negative, and navSetStepValue then
            // stores them as 0.
            navSetStepValue(index, static_cast<int16_t>(value));
            break;
        case 312:
        case 313:
            // The value is not passed on: both the axes and the coordinate system are read back
            // from their states.
            navStoreModeLocks();
            break;
        case 315:
            navHierarchyStep(static_cast<int16_t>(value));
            break;
        case 588:
            navUpdateMode(588, value, 0);
            break;
        default:
            break;
    }
}
}  // namespace

// Matches whole values, not masks: 32 gives view 2, but 48 or the unused bit 8 gives 0.
uint16_t navModeIndex(int16_t v) {
    switch (static_cast<uint16_t>(v)) {
        case 1:
        case 2:
        case 4:
            return 1;
        case 16:
        case 32:
        case 64:
            return 2;
        case 256:
        case 512:
        case 1024:
            return 3;
        case 4096:
        case 8192:
        case 16384:
            return 4;
        default:
            return 0;
    }
}

// Returns 0xFFFF for no mode because 0 is a valid kind. Test for it before using the result as an
// index.
uint16_t navCurrentModeIndex() {
    if (uint16_t v = svGet(kStateEyeModes)) return kindOf306(v);
    if (uint16_t v = svGet(kStateObjectModes)) return kindOf314(v);
    if (uint16_t v = svGet(kStateBlobModes)) return kindOf588(v);
    return 0xFFFF;
}

// The pointer leads straight into the step table, so writing through it changes the setting for
// every mode of that kind.
float* navCurrentRecord() {
    const int32_t m = currentTableIndex();
    return m < 0 ? nullptr : stepTable[m];
}

uint16_t* navCurrentLockWord() {
    const int32_t m = currentTableIndex();
    return m < 0 ? nullptr : &snapTable[m];
}

// Without a current record the output is left as it was, so the caller must fill it beforehand.
void navGetSettings(NavModeSettings* out) {
    if (current) *out = *current;
}

// Replaces the record only; the panel states follow at the next navApplyModeAxes.
void navSetSettings(const NavModeSettings* in) {
    if (current) *current = *in;
}

// The first or a forced call ignores the requested mode and always ends in eye mode 1. Otherwise
// the record is chosen first, then the three mode states are cleared and the new one written,
// which keeps at most one of them non-zero.
void navUpdateMode(uint16_t state, uint16_t value, int32_t force) {
    if (!started || force) {
        started = true;
        resetAll();
        // Must precede navApplyModeAxes, which returns at once while there is no current record.
        current = &records[kEye1];
        (void)svSet(kStateEyeModes, 1);
        navApplyModeAxes(kStateEyeModes, 1);
        stateSet(kStateTool, kToolObject);
        return;
    }
    // The record of the mode.
    NavModeSettings* rec = nullptr;
    int16_t panelState = 35;
    uint16_t panelBit = 2;
    if (state == kStateEyeModes) {
        // A value that names no single view leaves rec null, and the object record is used below.
        if (uint16_t id = navModeIndex(static_cast<int16_t>(value))) {
            rec = &records[kEye1 + id - 1];
            panelState = -1;
            panelBit = id;
        }
    } else if (state == kStateObjectModes) {
        // Modes 64, 128 and 256 use the point record; of the rest, 0x2000 and above use the deform
        // record.
        if (value & 0x1C0) {
            rec = &records[kPointRec];
            panelState = 8;
            panelBit = 0x1000;
        } else if (value >= 0x2000) {
            rec = &records[kDeformRec];
            panelState = 8;
            panelBit = 2;
        } else {
            rec = &records[kObjectRec];
        }
    } else if (state == kStateBlobModes) {
        rec = &records[kObjectRec];
    }
    if (!rec) rec = &records[kObjectRec];
    current = rec;
    // The mask leaves out bits 1, 2, 4 and 0x400, so object mode 16 selects the object tool while
    // mode 2 leaves the tool state alone.
    if ((state == kStateObjectModes && (value & 0xFBF8)) ||
        (state == kStateBlobModes && (value & 63))) {
        (void)svSet(kStateNavTools, kNavToolObject);
        (void)svSet(kStateDragTimer, 0);
    }
    if (state == kStateObjectModes && (value & 56)) {
        void* cur = selGetCurrobj();
        if (cur && plastiFindObject(cur)) stateSet(kStatePlasti, 2);
    }
    panelCloseUnlessIn(8, 0x8000, panelState, panelBit);
    (void)svSet(kStateObjectModes, 0);
    (void)svSet(kStateBlobModes, 0);
    (void)svSet(kStateEyeModes, 0);
    (void)svSet(static_cast<int16_t>(state), value);
    navApplyModeAxes(state, value);
    animUpdateKeyIndicator();
    undoUpdateAvailability();
    if (state == kStateObjectModes) mtoolNotifyMode(value);
}

void navApplyModeAxes(uint16_t state, uint16_t value) {
    if (!current) return;
    uint16_t k = 0;
    if (state == kStateEyeModes)
        k = kindOf306(value);
    else if (state == kStateObjectModes)
        k = kindOf314(value);
    else
        k = kindOf588(value);
    (void)svSet(kStateAxes, current->axes[k]);
    (void)svSet(kStateCoords, current->coordSystem[k]);
    // Everything is enabled first, so that bits disabled for the previous mode do not linger.
    svEnable(kStateAxes, 0xFFFF);
    svEnable(kStateCoords, 0xFFFF);
    (void)svDisable(kStateAxes, current->axesDisabled[k]);
    (void)svDisable(kStateCoords, current->coordDisabled[k]);
    const int32_t m = modeTableIndex(state, value);
    // A zero mode still gets the axes of kind 0, but the shown steps and snap axes stay as they
    // were.
    if (m < 0) return;
    // Angles are shown in hundredths of a degree, other steps in hundredths of a unit: 0.7853981
    // becomes 4500 and 0.5 becomes 50.
    const float scale = k == 1 ? 5729.578f : 100.0f;
    for (int i = 0; i < 3; ++i)
        (void)svSet(static_cast<int16_t>(kStateNavStep1 + i), roundShown(stepTable[m][i] * scale));
    (void)svSet(kStateSnapAxes, snapTable[m]);
}

void navStoreModeLocks() {
    const uint16_t k = navCurrentModeIndex();
    // The kind indexes arrays of three, so the no-mode value has to be turned away here.
    if (!current || k == 0xFFFF) return;
    current->axes[k] = svGet(kStateAxes);
    current->coordSystem[k] = svGet(kStateCoords);
}

void navSetStepValue(uint16_t state, int32_t value) {
    float* steps = navCurrentRecord();
    if (!steps || state < 308 || state > 310) return;
    if (value < 0) value = 0;
    // Undoes the scale of navApplyModeAxes: 4500 times pi/18000 is 0.7854 radians.
    const float unit = navCurrentModeIndex() == 1 ? 0.00017453292f : 0.01f;
    steps[state - 308] = static_cast<float>(value) * unit;
    (void)svSet(static_cast<int16_t>(state), static_cast<uint16_t>(value));
}

// Flips the given bits: 7 with bit 2 becomes 5, and the same call again restores 7.
void navToggleAxisLock(int32_t bits) {
    const auto v = static_cast<uint16_t>(svGet(kStateSnapAxes) ^ bits);
    (void)svSet(kStateSnapAxes, v);
    // With no mode on, only the state changes, and the next mode applied overwrites it from the
    // table.
    if (uint16_t* word = navCurrentLockWord()) *word = v;
}

void navHierarchyStep(int16_t bit) {
    int32_t done = 0;
    switch (bit) {
        case 1:
            done = selUp(1);
            break;
        case 2:
            done = selDown(1);
            break;
        case 4:
            done = selNext(1);
            break;
        case 8:
            done = selPrev(1);
            break;
        default:
            return;
    }
    // The info panel is refreshed only if the selection reports a move.
    if (done) infoRefreshObjectIfShown();
}

// The ranges match the cases in stateHandler, which has none for 306, 311 or 314. A new case there
// needs its state registered here too.
void navRegisterStateHandlers() {
    (void)stateRegisterHandler(307, 310, stateHandler);
    (void)stateRegisterHandler(312, 313, stateHandler);
    (void)stateRegisterHandler(315, 315, stateHandler);
    (void)stateRegisterHandler(588, 588, stateHandler);
}
