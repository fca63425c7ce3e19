// Preset eyes, view types and new views. Each view keeps one saved eye per
// preset (Perspective, Top, Front, Left, Camera), so that leaving a preset
// and coming back finds the eye where the user left it. Holds: the live
// eye belongs to the view's current preset, and its slot is refreshed from
// it whenever the preset changes. The view-type buttons (states 37-40 for
// views 1-4) carry the preset bits and five eye commands; state 20 opens
// new views.
#include <cstring>

#include "core/anim/path.h"
#include "core/base/err.h"
#include "core/base/nodegeom.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/model/undo.h"
#include "core/model/selection.h"
#include "core/renderfront/aviplayer.h"
#include "core/view/display.h"
#include "core/view/nav.h"
#include "core/view/view.h"

namespace {
// Switches each view between five fixed eyes and carries out the view-type and new-view buttons. A
// button reaches cmdViewType or cmdNewView through the registered handlers. A preset bit goes on
// through switchPreset to viewSetPreset, which swaps the eye with the view's saved slots, while
// the other bits move or zoom the live eye. Each real switch from a button pushes an undo record,
// and viewPresetUndo replays it through viewSetPreset. The row order of kPresets is shared by
// v->preset, the savedEyes slots and the undo payload.
constexpr uint16_t kEyeCommands = 0x1F00;  // level, zoom, home, origin, object
constexpr uint16_t kLevel = 0x100;
constexpr uint16_t kResetZoom = 0x200;
constexpr uint16_t kHome = 0x400;
constexpr uint16_t kLookOrigin = 0x800;
constexpr uint16_t kLookObject = 0x1000;

struct PresetRow {
    uint16_t bit;
    uint32_t title;
    bool parallel;
    float position[3];
    float zoom;
};
// The row index is the preset number and does not follow the bit order: bit 0x8 is row 2 and bit
// 0x4 is row 3. The switch in cmdNewView spells out the same mapping, so both must change
// together.
constexpr PresetRow kPresets[5] = {
    {0x1, 8255, false, {10, 8, 8}, 1.0f},   // Perspective
    {0x2, 8252, true, {0, 0, 1}, 0.5f},     // Top
    {0x8, 8254, true, {0, 1, 0}, 0.5f},     // Front
    {0x4, 8253, true, {1, 0, 0}, 0.5f},     // Left
    {0x10, 8251, false, {10, 8, 8}, 1.0f},  // Camera
};

// Copied bytewise into the undo record by memcpy, so it has to stay plain data.
struct PresetUndo {
    View* view;
    uint16_t preset;
};

int16_t typeState(const View* v) {
    return static_cast<int16_t>((kStateViewType1 - 1) + v->id);
}

// Each view owns four bits of the eye-mode state: view 1 starts at 0x1, view 2 at 0x10, view 4 at
// 0x1000. Rotate and zoom are the next two bits up.
uint16_t moveBit(const View* v) {
    return static_cast<uint16_t>(1u << (4 * (v->id - 1)));
}

int32_t presetOfBit(uint16_t bit) {
    for (int32_t p = 0; p < 5; ++p)
        if (kPresets[p].bit == bit) return p;
    return -1;
}

// The centre of the current object's box (world), or the origin.
void currentCentre(float out[3]) {
    // Zeroed first, so having no current object or a failed extent leaves the origin as the
    // answer.
    out[0] = out[1] = out[2] = 0;
    void* obj = selGetCurrobj();
    if (!obj) return;
    float corners[24];
    BBox6 box;
    if (nodeGetExtent(obj, nullptr, corners, &box) < 0) return;
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k) out[k] += corners[3 * i + k] / 8;
}

void switchPreset(View* v, int32_t preset) {
    const int16_t old = v->preset;
    // A zero result means the preset was already current. Only Camera then does anything: it links
    // the eye to the object that is current now, and no undo record is pushed.
    if (!viewSetPreset(v, preset)) {
        if (old == 4) {
            (void)eyeLinkAttach(v, selGetCurrobj());
            viewRedrawSceneFlags(v, 3);
        }
        return;
    }
    if (old == 4) eyeLinkDetach(v);
    if (v->preset == 4) (void)eyeLinkAttach(v, selGetCurrobj());
    viewRedrawSceneFlags(v, 3);
    (void)viewPushPresetUndo(v, static_cast<uint16_t>(old));
}

// Home, look at the origin or look at the current object.
void aim(View* v, uint16_t bit) {
    // The Camera eye is linked to an object, so these commands leave it where it is.
    if (v->preset == 4) return;
    float target[3] = {0, 0, 0};
    if (bit == kLookObject) currentCentre(target);
    float position[3];
    std::memcpy(position, v->eye->head.axes, sizeof position);
    if (v->preset == 0) {
        if (bit == kHome) std::memcpy(position, kPresets[0].position, sizeof position);
    } else {
        // A parallel view keeps its viewing direction by placing the eye at a fixed offset from
        // the target. With Front and a centre of (4, 5, 6), the eye goes to (4, 6, 6). Home and
        // look-at-origin give the same result here, since both targets are the origin.
        for (int k = 0; k < 3; ++k) position[k] = target[k] + kPresets[v->preset].position[k];
    }
    eyeLookAt(v->eye, position, target, 0);
}

void newViewHandler(uint16_t, uint16_t value, uint16_t) {
    (void)cmdNewView(static_cast<int16_t>(value));
}

void viewTypeHandler(uint16_t index, uint16_t value, uint16_t) {
    cmdViewType(static_cast<int16_t>(index), static_cast<int16_t>(value));
}
}  // namespace

uint32_t viewInitPresets(View* v) {
    // One temporary eye is set up for each row in turn and saved into the matching slot, then
    // deleted. The final call with -1 loads the live eye from a slot without first saving it over
    // the fresh data.
    EyeNode* tmp = nullptr;
    if (eyeCreate(&tmp) < 0) return 0;
    const float origin[3] = {0, 0, 0};
    for (int p = 0; p < 5; ++p) {
        const PresetRow& row = kPresets[p];
        eyeInit(tmp, row.position, origin, row.zoom);
        if (row.parallel) tmp->eyeFlags |= kEyeParallel;
        eyeSaveState(tmp, &v->savedEyes[p]);
    }
    (void)nodeDeleteTree(tmp);
    return viewSetPreset(v, -1);
}

uint32_t viewSetPreset(View* v, int32_t preset) {
    // A negative preset skips this test and the save below, which forces a reload of the current
    // slot.
    if (preset >= 0 && preset == v->preset) return 0;
    if (preset >= 0) {
        // The live eye must be saved before v->preset changes; afterwards it would overwrite the
        // slot of the preset being entered.
        if (v->preset >= 0 && v->preset < 5) eyeSaveState(v->eye, &v->savedEyes[v->preset]);
        v->preset = static_cast<int16_t>(preset % 5);
    }
    if (v->preset < 0 || v->preset > 4) v->preset = 0;
    eyeRestoreState(v->eye, &v->savedEyes[v->preset]);
    if (v->driver) eyeUpdateProjection(v->driver, v->eye);
    viewSetPresetTitle(v);
    viewUpdateNavState(v);
    return 1;
}

void viewSetPresetTitle(View* v) {
    if (!v->window || v->preset < 0 || v->preset > 4) return;
    char title[64];
    (void)resLoadString(kPresets[v->preset].title, title, sizeof title);
    (void)SetWindowText(v->window, title);
}

void viewUpdateNavState(View* v) {
    // The button state and the mode bits are computed from the id, so an id outside 1-4 would
    // address the wrong state and bits.
    if (v->id < 1 || v->id > 4) return;
    const int16_t s = typeState(v);
    const uint16_t move = moveBit(v), rotate = static_cast<uint16_t>(move << 1),
                   zoom = static_cast<uint16_t>(move << 2);
    switch (v->preset) {
        case 0:
            svEnable(kStateEyeModes, move | rotate | zoom);
            svEnable(s, kEyeCommands);
            (void)svSet(s, 0x1);
            break;
        case 4:
            svEnable(kStateEyeModes, move | rotate | zoom);
            (void)svDisable(s, kEyeCommands);
            (void)svSet(s, 0x10);
            break;
        default:
            svEnable(kStateEyeModes, move | zoom);
            (void)svDisable(kStateEyeModes, rotate);
            // Parallel views cannot rotate. If this view's rotate mode is the active one, it falls
            // back to move; for view 2 that is 0x20 to 0x10.
            if (svGet(kStateEyeModes) == rotate) stateSet(kStateEyeModes, move);
            (void)svDisable(s, kLevel);
            svEnable(s, kEyeCommands & ~kLevel);
            (void)svSet(s, kPresets[v->preset].bit);
            break;
    }
}

void cmdViewType(int16_t state, int16_t bit) {
    // The view id comes from the state number: state 38 gives view 2.
    View* v = viewFindById(static_cast<uint16_t>(state - (kStateViewType1 - 1)));
    if (!v || !v->eye) return;
    // Taken before the eye moves, because navPreviewTree below needs the starting state.
    SavedEyeState saved;
    eyeSaveState(v->eye, &saved);
    const auto b = static_cast<uint16_t>(bit);
    if (int32_t p = presetOfBit(b); p >= 0) {
        switchPreset(v, p);
        return;
    }
    switch (b) {
        case kLevel:
            eyeLookAt(v->eye, nullptr, nullptr, 1);
            break;
        case kResetZoom:
            (void)eyeSetZoom(v->eye, (v->eye->eyeFlags & kEyeParallel) ? 0.5f : 1.0f);
            break;
        case kHome:
        case kLookOrigin:
        case kLookObject:
            aim(v, b);
            break;
        default:
            return;
    }
    navPreviewTree(v, &saved, nullptr);
    viewRedrawScene(v);
}

int32_t cmdNewView(int16_t bit) {
    switch (static_cast<uint16_t>(bit)) {
        case 0x1:
            return viewNewOfPreset(0);
        case 0x2:
            return viewNewOfPreset(1);
        case 0x4:
            return viewNewOfPreset(3);
        case 0x8:
            return viewNewOfPreset(2);
        case 0x20:
            (void)aviViewChooseFile();
            return 0;
        default:
            return bit - 1;
    }
}

int32_t viewNewOfPreset(uint16_t preset) {
    int32_t count = 0;
    // The limit of four matches the four view-type states and the four groups of mode bits.
    // Returns the new view's id, or 0 when refused or failed.
    for (View* v = viewFirst(); v; v = v->next) ++count;
    if (count >= 4) {
        (void)msgBoxInfo(kStrAlert, kStrTooManyViews);
        return 0;
    }
    const ViewSize size = {preset, 0, 0};
    View* v = nullptr;
    if (int32_t rc = viewCreate(&v, &size); rc < 0) {
        (void)errReport(rc);
        return 0;
    }
    viewRedrawSceneFlags(v, 3);
    return v->id;
}

int32_t viewPushPresetUndo(View* v, uint16_t oldPreset) {
    const PresetUndo payload = {v, oldPreset};
    return undoPush(v->eye, viewPresetUndo, &payload, static_cast<int32_t>(sizeof payload));
}

int32_t viewPresetUndo(UndoRecord* rec, int32_t op, void* payload) {
    auto* kept = static_cast<PresetUndo*>(undoPayload(rec));
    switch (op) {
        case kUndoQuery:
            return 4;
        case kUndoStore:
            std::memcpy(kept, payload, sizeof *kept);
            return 0;
        case kUndoUndo:
        case kUndoRedo: {
            View* v = kept->view;
            // The record swaps its preset with the view's, so it serves undo and redo alike. After
            // Top to Left it holds 1; undo sets 1 and keeps 3, and redo sets 3 and keeps 1.
            // Calling viewSetPreset rather than switchPreset avoids pushing another record.
            const auto now = static_cast<uint16_t>(v->preset);
            (void)viewSetPreset(v, kept->preset);
            kept->preset = now;
            (void)viewActivate(v);
            viewRedrawSceneFlags(v, 0);
            return 0;
        }
        default:
            return 0;
    }
}

void viewRegisterStateHandlers() {
    (void)stateRegisterHandler(kStateNewView, kStateNewView, newViewHandler);
    (void)stateRegisterHandler(37, 40, viewTypeHandler);
}
