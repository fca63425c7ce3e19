// The state setter and the catalogue of state indices; see stateset.h.
//
// Holds: the nesting counter is raised on entry and lowered on every exit;
// the kind of every index 0-671 comes from the rows below (indices no row
// names are plain stores); a registered handler replaces only the least
// behaviour of its kind, never the setter's own rules around it.
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/ui/stateset.h"

#include <array>

#include "core/anim/anim.h"
#include "core/ext/ext.h"
#include "core/sim/magnet.h"
#include "core/standins/views.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/undo.h"
#include "core/model/selection.h"
#include "core/ui/cmds.h"
#include "core/ui/cursor.h"
#include "core/ui/filecmd.h"
#include "core/ui/mainwin.h"
#include "core/ui/msgbox.h"
#include "core/ui/resource.h"
#include "core/ui/tutorial.h"
#include "core/view/infopanel.h"

namespace {

constexpr uint16_t kCatalogueSize = 672;  // 672 and 673 are only stored
constexpr uint16_t kStoreSize = 674;

struct KindRow {
    uint16_t first, last;
    StateKind kind;
};

using K = StateKind;
// Rows by handler group; the owner of a handler is the subsystem named.
constexpr KindRow kRows[] = {
    {0, 0, K::own},        // Settings
    {1, 1, K::command},    // file commands
    {2, 4, K::own},        // open panel groups
    {7, 7, K::own},        // help contents
    {14, 14, K::command},  // shortcut-key commands
    {15, 15, K::atom},        {17, 19, K::atom},
    {20, 20, K::command},                              // new view
    {21, 31, K::atom},        {32, 32, K::own},        // tutorial commands
    {33, 34, K::atom},        {36, 36, K::selfStore},  // tool groups
    {37, 40, K::command},                              // view types
    {41, 41, K::own},                                  // Visible
    {43, 45, K::command},                              // object information fields
    {47, 48, K::command},                              // current frame, animation panel
    {49, 49, K::own},                                  // BaseFrameRate
    {50, 50, K::command},                              // play range
    {52, 60, K::command},                              // path and play options
    {61, 61, K::atom},        {62, 62, K::command},
    {67, 68, K::command},                              // object commands, bevel lift
    {70, 71, K::command},                              // edit commands, deformation
    {73, 75, K::command},     {76, 76, K::own},        // group commands
    {77, 82, K::command},                              // lathe
    {84, 88, K::command},                              // path library
    {97, 97, K::command},                              // point editing
    {99, 100, K::command},    {102, 102, K::command},  // primitives
    {109, 109, K::own},                                // RegpolySides
    {110, 110, K::command},                            // Boolean operation
    {112, 115, K::command},                            // spline keys
    {117, 119, K::storeThen},                          // point-edit numeric entry
    {121, 121, K::command},                            // drawing tools
    {123, 123, K::command},                            // dimensions
    {126, 126, K::atom},      {128, 128, K::atom},
    {149, 158, K::command},    // cameras and lights, light panel
    {159, 159, K::selfStore},  // material editor
    {160, 160, K::atom},      {167, 168, K::selfStore},
    {170, 184, K::selfStore}, {187, 189, K::selfStore},
    {192, 194, K::selfStore}, {197, 199, K::selfStore},
    {207, 212, K::selfStore}, {214, 219, K::selfStore},
    {231, 233, K::selfStore}, {235, 235, K::selfStore},
    {239, 241, K::selfStore}, {244, 246, K::command},  // material library
    {248, 249, K::command},   {250, 250, K::atom},
    {252, 252, K::selfStore}, {253, 253, K::atom},
    {259, 259, K::selfStore}, {261, 266, K::selfStore},
    {268, 273, K::selfStore}, {287, 287, K::command},    // object information fields
    {290, 298, K::command},   {305, 305, K::own},        // BCubeThreshold
    {306, 306, K::storeThen},                            // navigation modes
    {307, 310, K::command},                              // axis lock, step values
    {311, 311, K::own},       {312, 313, K::storeThen},  // navigation mode locks
    {314, 314, K::storeThen}, {315, 316, K::command},    // navigation and object-axes commands
    {317, 317, K::own},                                  // UndoType
    {319, 319, K::own},                                  // PluginGroup
    {320, 327, K::storeThen},                            // filter plug-in slots
    {328, 337, K::selfStore},                            // filter plug-in settings
    {339, 344, K::selfStore}, {346, 351, K::selfStore},
    {353, 358, K::selfStore}, {360, 365, K::selfStore},
    {367, 372, K::selfStore}, {374, 379, K::selfStore},
    {381, 386, K::selfStore}, {392, 403, K::selfStore},
    {406, 406, K::selfStore}, {408, 422, K::selfStore},  // render settings
    {424, 424, K::selfStore},                            // texture conversion
    {425, 425, K::atom},      {429, 429, K::selfStore},  // material rectangles
    {433, 434, K::atom},      {435, 435, K::selfStore},
    {437, 442, K::selfStore},  // render commands and drivers
    {445, 445, K::atom},      {446, 446, K::selfStore},
    {447, 448, K::atom},      {449, 451, K::selfStore},
    {452, 452, K::atom},      {454, 454, K::own},  // UV projection applied
    {455, 455, K::storeThen},                      // UV projection mode
    {459, 459, K::selfStore},                      // view display settings
    {461, 464, K::selfStore}, {466, 471, K::selfStore},
    {473, 473, K::own},                                  // DetailOptions
    {474, 474, K::selfStore},                            // DefaultLight
    {475, 478, K::selfStore}, {485, 486, K::storeThen},  // scene settings
    {488, 488, K::command},                              // bevel angle
    {489, 492, K::own},        // URL dialog, URL, URL commands, world mode
    {494, 494, K::own},        // inline anchor
    {500, 501, K::storeThen},  // world history
    {506, 506, K::storeThen},  // level-of-detail value
    {522, 529, K::selfStore},  // sound panel
    {532, 533, K::own},        // neighbourhood
    {534, 534, K::command},   {536, 536, K::selfStore},  // world navigation tools
    {549, 549, K::command},                              // publishing tool
    {551, 551, K::own},                                  // attribute commands
    {553, 553, K::own},                                  // task tutorials
    {554, 554, K::command},                              // metaballs
    {557, 557, K::storeThen}, {558, 558, K::selfStore},  // PlastiForm
    {560, 561, K::selfStore}, {565, 565, K::selfStore},
    {566, 566, K::own},                                  // hide the current object
    {568, 568, K::selfStore},                            // texture folder
    {569, 569, K::own},                                  // physics
    {570, 576, K::selfStore},                            // physics panels
    {579, 582, K::selfStore}, {587, 587, K::selfStore},  // magnet panel
    {588, 588, K::storeThen},                            // metaball, PlastiForm and joint modes
    {589, 589, K::own},                                  // 3D paint mode
    {594, 594, K::storeThen},                            // brush size
    {597, 597, K::selfStore},                            // extension buttons
    {618, 641, K::selfStore},                            // magnet, inverse kinematics
    {643, 644, K::selfStore}, {645, 645, K::selfStore},  // metaball fields
    {648, 648, K::selfStore}, {650, 650, K::own},
    {651, 652, K::selfStore}, {654, 656, K::selfStore},
    {657, 657, K::own},       {661, 661, K::selfStore},
    {662, 668, K::selfStore},  // video preview and player
    {671, 671, K::selfStore},
};

constexpr std::array<StateKind, kCatalogueSize> buildKinds() {
    std::array<StateKind, kCatalogueSize> k{};
    for (auto& e : k) e = K::plain;
    for (const KindRow& r : kRows)
        for (uint32_t i = r.first; i <= r.last; ++i) k[i] = r.kind;
    // Physics settings that only mark the scene changed and are stored.
    k[575] = k[576] = k[648] = k[656] = K::own;
    return k;
}
constexpr std::array<StateKind, kCatalogueSize> kKinds = buildKinds();
static_assert(kKinds[109] == K::own && kKinds[5] == K::plain && kKinds[34] == K::atom);

std::array<StateHandler, kCatalogueSize> gHandlers{};
uint16_t gDepth = 0;
uint16_t gToolGuide = 0;

void store(uint16_t i, uint16_t v) {
    (void)svSet(static_cast<int16_t>(i), v);
}
uint16_t get(uint16_t i) {
    return svGet(static_cast<int16_t>(i));
}

// Runs a registered handler; with none, the kind's least behaviour.
void runKind(uint16_t i, uint16_t v, uint16_t old) {
    StateHandler h = gHandlers[i];
    switch (kKinds[i]) {
        case K::plain:
            store(i, v);
            return;
        case K::atom:
            if (old && old != v) atomRelease(old);
            store(i, v);
            return;
        case K::command:
            if (h) h(i, v, old);
            return;
        case K::selfStore:
            if (h)
                h(i, v, old);
            else
                store(i, v);
            return;
        case K::storeThen:
            store(i, v);
            if (h) h(i, v, old);
            return;
        case K::own:
            return;
    }
}

bool isSingleBitOrAll(uint16_t v) {
    return cmdIsSingleBit(v) || v == 0xFFFF;
}

void tutorialCommand(uint16_t v) {
    if (v & 0x3) return;  // start and stop recording: nothing
    if (v & 0x4) {
        (void)tutorialPlayChosen();
        return;
    }
    if (v & 0x20) return;
    if (v & 0x80) {
        tutorialRecordText();
        return;
    }
    if (v & 0x100) return;
    if (v & 0x40) {
        gToolGuide = 1;
        cursorSetNamed(15);
        return;
    }
    store(32, v);
}

// The current polyhedron or group is hidden (bit 0x2) or shown again.
void hideCurrent(uint16_t v) {
    void* obj = selGetCurrobj();
    if (obj) {
        uint16_t cls = objClass(obj)->classId;
        if (cls == kClassPolyhedron || cls == kClassGroup) {
            (void)nodeSetFlagsTree(obj, 3, (v & 0x2) ? 0x48u : 0u, 0x48u);
            infoRefreshObject(1);
            (void)animAutoKey(obj, 27);
            viewsRedrawObject(obj);
        }
    }
    store(566, v);
}

// The setter's own rules; a rule that hands part of its work to another
// subsystem runs that subsystem's registered handler for the index.
void runOwn(uint16_t i, uint16_t v, uint16_t old) {
    switch (i) {
        case 0:
            if ((old ^ v) & 0x8000) stateSet(kStateMatEditorChanged, 1);
            store(0, v);
            return;
        case 2:
        case 3:
        case 4: {
            static constexpr uint16_t kGroupState[] = {5, 6, 8};
            uint16_t g = kGroupState[i - 2];
            store(g, static_cast<uint16_t>(get(g) | v));
            return;
        }
        case 7:
            appShowHelp();
            return;
        case 32:
            tutorialCommand(v);
            return;
        case 41:
        case 473:
        case 657:
            store(i, v);
            viewsRedrawScene();
            return;
        case 49:
            store(49, v);
            animRuxEditorReset();
            return;
        case 109:
            if (v >= 3) store(109, v);
            return;
        case 305: {
            auto s = static_cast<int16_t>(v);
            uint16_t c = s < 0 ? 0 : (s > 10000 ? 10000 : static_cast<uint16_t>(s));
            store(305, c);
            redrawBoxThreshold = c;
            return;
        }
        case 311:
            store(311, static_cast<uint16_t>(get(311) ^ v));
            if (get(314)) navUpdateMode(314, get(314), 0);
            return;
        case 317:
            store(317, v);
            undoUpdateAvailability();
            return;
        case 319:
            if ((v & 0x1) && !(old & 0x1)) store(5, static_cast<uint16_t>(get(5) | 0x20));
            store(319, v);
            return;
        case 490:
            if (get(492) == 1) return;
            store(490, v);
            stateSet(kStateUrlCommands, kUrlOpen);
            return;
        case 492:
            store(492, v);
            navActivateTool(1);
            cmdWorldMode(old, v, 1);
            return;
        case 553:
            appShowTutorialHelp();
            return;
        case 566:
            hideCurrent(v);
            return;
        case 569:
            if (v == 1)
                stateSet(kStateInfogroups7, static_cast<uint16_t>(get(617) | 0x4));
            else
                (void)stateRunHandler(569, 569, v);
            return;
        case 575:
        case 576:
        case 648:
        case 656:
            fileMarkSceneChanged(1);
            store(i, v);
            return;
        case 589:
            if (get(536) != 1) stateSet(kStateNavTools, kNavToolObject);
            (void)stateRunHandler(589, 589, v);
            return;
        case 650:
            store(650, static_cast<uint16_t>(get(650) ^ v));
            return;
        default:
            // The rules that reach the scene and the world browser (76, 454,
            // 489, 491, 494, 532, 533, 551) are registered at start-up.
            (void)stateRunHandler(i, i, v);
            return;
    }
}

}  // namespace

int32_t uiStateRegisterHandler(uint16_t first, uint16_t last, StateHandler fn) {
    if (first > last || last >= kCatalogueSize) return errBadInput;
    for (uint32_t i = first; i <= last; ++i) gHandlers[i] = fn;
    return 0;
}

StateHandler stateHandlerOf(uint16_t index) {
    return index < kCatalogueSize ? gHandlers[index] : nullptr;
}

int32_t stateRunHandler(uint16_t handlerIndex, uint16_t index, uint16_t value) {
    StateHandler h = stateHandlerOf(handlerIndex);
    if (!h) return errNotFound;
    h(index, value, index < kStoreSize ? get(index) : 0);
    return 0;
}

StateKind stateKindOf(uint16_t index) {
    return index < kCatalogueSize ? kKinds[index] : K::plain;
}

int32_t stateSetDepth() {
    return gDepth;
}

int32_t stateToolGuideArmed() {
    return gToolGuide;
}

void stateResetHandlers() {
    gHandlers.fill(nullptr);
    gToolGuide = 0;
}

void uiStateSet(uint16_t i, uint16_t v) {
    if (i >= kStoreSize) return;  // outside the store: refused
    gDepth += 1;
    if (get(551) == 0x40) magnetOnUiChange(i, v);
    extOnStateChange(gDepth, i, v);
    if (gDepth == 1 && !(i == 569 && v == 0x1000)) tutorialRecordState(i, v);
    if (gToolGuide) {
        gToolGuide = 0;
        cursorSetNamed(0);
        if (isSingleBitOrAll(v)) {
            tutorialToolGuide(i, v);
        } else {
            char title[80];
            char text[256];
            (void)resLoadString(5090, title, sizeof title);
            (void)resLoadString(kStrNoHelpForTool, text, sizeof text);
            (void)msgBoxInfoFmt(title, "%s", text);
        }
        gDepth -= 1;
        return;
    }
    uint16_t old = get(i);
    if (i >= kCatalogueSize) {
        store(i, v);
    } else if (kKinds[i] == K::own) {
        runOwn(i, v, old);
    } else {
        runKind(i, v, old);
    }
    gDepth -= 1;
}

int32_t stateSetFromControl(uint16_t index, uint16_t value) {
    if (gToolGuide) {
        stateSet(index, 0xFFFF);
        return 0;
    }
    stateSet(index, value);
    return 1;
}
