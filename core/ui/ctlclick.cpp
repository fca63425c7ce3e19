// Right clicks on controls: the control-click map from a (state, bit) pair
// to the option panels it opens. The first line of the clicked state whose
// bit test holds runs, and the call ends there.
//
// Opening a panel "beside" closes it when open and attaches it under the
// clicked control's box; "open" runs the panel's state command with its bit
// added, so it opens in its dock place; "store" adds the bit without the
// command (the panel opens at the next flush).
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/ui/controls.h"
#include "core/ui/panels.h"
#include "core/ui/stateset.h"
#include "core/anim/anim.h"
#include "core/ext/ext.h"
#include "core/standins/objecttools.h"
#include "core/ui/cmds.h"
#include "core/view/nav.h"
#include "core/ui/tutorial.h"

namespace {

enum Test : uint8_t {
    kAny,      // every value
    kAnyOf,    // value shares a bit with bits
    kNoneOf,   // value shares no bit with bits
    kExactly,  // value equals bits
};

enum Action : uint8_t {
    kOpen,          // row: open in its dock place
    kOpenBeside,    // row: attach under the clicked box
    kBesideIfShut,  // row: attach under the clicked box while it is closed
    kStorePanel,    // row: the bit added without the command
    kStoreClicked,  // arg: state arg |= the clicked bits
    kSetState,      // arg, arg2: stateSet(arg, arg2)
    kPlayAlone,     // stateSet(8, 4), then the automatic play range
    kPlayBeside,    // row beside, then the automatic play range
    kDrawTool,      // the drawing tool's command 1
    kNavThenOpen,   // the navigation tool, then open row
    kExtension,     // the extension button's right click
    kNothing,
};

struct ClickRule {
    uint16_t first, last;  // clicked states
    Test test;
    uint16_t bits;
    Action action;
    int16_t row;   // panel row, or the state of kStoreClicked / kSetState
    uint16_t arg;  // value of kSetState
};

// Panel rows (see paneltable.cpp): the rules name panels by their row, since
// two rows share the name "PaintTypePanel".
enum Row : int16_t {
    rPlay = 21,
    rColPick = 22,
    rMatEdit = 23,
    rMatMap = 24,
    rTxtrMap = 25,
    rBumpMap = 26,
    rColor = 27,
    rShadAttr = 28,
    rSpline = 30,
    rQDiv = 31,
    rPEdit = 32,
    rDeform = 33,
    rLookAhead = 36,
    rMatLib = 38,
    rPrimSphere = 76,
    rPrimCylinder = 77,
    rPrimCone = 78,
    rPrimCutCone = 79,
    rPrimTorus = 80,
    rPrimCube = 81,
    rPrimPlane = 90,
    rNavInfo = 15,
    rCoords = 18,
    rUVCoord = 47,
    rAutoFacet = 48,
    rShadow = 49,
    rShadAttrNum = 50,
    rLightNum = 51,
    rGranite = 52,
    rGraniteColor1 = 53,
    rMarble = 57,
    rMarbleStoneColor = 58,
    rMarbleVeinColor = 59,
    rWood = 60,
    rSpringWoodColor = 61,
    rSummerWoodColor = 62,
    rGraniteRGB1 = 63,
    rMarbleStoneRGB = 67,
    rMarbleVeinRGB = 68,
    rSpringWoodRGB = 69,
    rSummerWoodRGB = 70,
    rGrid = 71,
    rRender = 72,
    rBackColor = 73,
    rGlobalEnvColor = 74,
    rFogColor = 75,
    rEnvMap = 83,
    rVisibility = 84,
    rSplineSettings = 85,
    rReality1 = 86,
    rPlugin1ForeColor = 92,
    rPlugin1ForeRGB = 94,
    rPluginSettings = 108,
    rRecord = 109,
    rUndo = 111,
    rBooleans = 112,
    rRendererChoice = 113,
    rMeshOpt = 116,
    rConstFrameRate = 118,
    rMBResolution = 120,
    rOPResolution = 122,
    rPhysAnimNum = 124,
    rPlayPhysAnim = 125,
    rPhysAnimSpeed = 126,
    rPaintType2 = 129,
    rStickyStyle = 132,
    rIK = 134,
    rJoint = 135,
    rPhysAtmosph = 137,
    rPhysGravConst = 138,
    rPhysWindConst = 141,
    rDressSkeleton = 142,
    rPreviewSettings = 143,
};

// The four material panels that a paint tool opens together.
constexpr int16_t kMaterialPanels[] = {rColPick, rMatEdit, rMatMap, rShadAttr};

constexpr ClickRule R(uint16_t s, Test t, uint16_t bits, Action a, int16_t row = 0,
                      uint16_t arg = 0) {
    return {s, s, t, bits, a, row, arg};
}
constexpr ClickRule Rs(uint16_t s0, uint16_t s1, Test t, uint16_t bits, Action a, int16_t row,
                       uint16_t arg = 0) {
    return {s0, s1, t, bits, a, row, arg};
}

// kOpen with row -1 opens the four material panels.
const ClickRule kRules[] = {
    R(0, kAnyOf, 2, kOpen, rGrid),
    R(2, kAnyOf, 256, kPlayAlone),
    R(2, kAny, 0, kStoreClicked, 5),
    R(3, kAny, 0, kStoreClicked, 6),
    R(4, kAny, 0, kStoreClicked, 8),
    R(20, kAny, 0, kOpenBeside, rRendererChoice),
    R(36, kAnyOf, 0x711, kOpen, -1),
    R(36, kAnyOf, 0x8000, kOpen, rNavInfo),
    R(36, kAnyOf, 0x1800, kOpen, rSpline),
    R(36, kAnyOf, 0x2000, kStorePanel, rMatLib),
    R(48, kAnyOf, 4, kPlayBeside, rPlay),
    R(48, kAnyOf, 1, kOpenBeside, rRecord),
    R(53, kAnyOf, 2, kOpen, rLookAhead),
    R(57, kAnyOf, 0x200, kOpen, rLookAhead),
    R(57, kAnyOf, 0x2000, kNavThenOpen, rPlayPhysAnim),
    R(57, kAnyOf, 0x400, kOpen, rSpline),
    R(58, kAny, 0, kOpen, rSpline),
    R(67, kAnyOf, 64, kOpen, rQDiv),
    R(67, kAnyOf, 0x1000, kOpen, rMeshOpt),
    R(67, kAnyOf, 0x2000, kOpen, rPluginSettings),
    R(70, kAnyOf, 3, kOpen, rUndo),
    R(75, kAnyOf, 0x1000, kOpen, rDeform),
    R(75, kAnyOf, 0x700, kOpen, rVisibility),
    R(100, kAnyOf, 128, kSetState, 116, 4),
    R(100, kAnyOf, 256, kSetState, 116, 8),
    R(100, kAnyOf, 96, kSetState, 116, 1),
    R(100, kAnyOf, 0x200, kSetState, 116, 2),
    R(100, kAny, 0, kOpen, rPEdit),
    R(102, kExactly, 1, kOpen, rPrimSphere),
    R(102, kExactly, 2, kOpen, rPrimCylinder),
    R(102, kExactly, 4, kOpen, rPrimCone),
    R(102, kExactly, 16, kOpen, rPrimCutCone),
    R(102, kExactly, 32, kOpen, rPrimTorus),
    R(102, kExactly, 8, kOpen, rPrimCube),
    R(102, kExactly, 64, kOpen, rPrimPlane),
    R(110, kAny, 0, kOpen, rBooleans),
    R(112, kAnyOf, 0x52, kOpenBeside, rSplineSettings),
    R(121, kExactly, 2, kDrawTool),
    R(121, kExactly, 4, kDrawTool),
    R(121, kAnyOf, 32, kOpen, rSpline),
    R(149, kAny, 0, kOpen, rVisibility),
    R(150, kAnyOf, 1, kOpenBeside, rShadow),
    Rs(151, 151, kAny, 0, kOpenBeside, rLightNum),
    Rs(155, 155, kAny, 0, kOpenBeside, rLightNum),
    R(159, kAny, 0, kOpenBeside, rBumpMap),
    R(167, kAny, 0, kOpenBeside, rEnvMap),
    Rs(170, 172, kAny, 0, kOpenBeside, rGraniteRGB1),
    R(185, kAny, 0, kOpenBeside, rGraniteRGB1),
    Rs(173, 175, kAny, 0, kOpenBeside, rGraniteRGB1 + 1),
    R(190, kAny, 0, kOpenBeside, rGraniteRGB1 + 1),
    Rs(176, 178, kAny, 0, kOpenBeside, rGraniteRGB1 + 2),
    R(195, kAny, 0, kOpenBeside, rGraniteRGB1 + 2),
    Rs(179, 181, kAny, 0, kOpenBeside, rGraniteRGB1 + 3),
    R(200, kAny, 0, kOpenBeside, rGraniteRGB1 + 3),
    R(182, kAny, 0, kBesideIfShut, rGraniteColor1),
    R(187, kAny, 0, kBesideIfShut, rGraniteColor1 + 1),
    R(192, kAny, 0, kBesideIfShut, rGraniteColor1 + 2),
    R(197, kAny, 0, kBesideIfShut, rGraniteColor1 + 3),
    Rs(207, 209, kAny, 0, kOpenBeside, rMarbleStoneRGB),
    R(213, kAny, 0, kOpenBeside, rMarbleStoneRGB),
    R(210, kAny, 0, kBesideIfShut, rMarbleStoneColor),
    Rs(214, 216, kAny, 0, kOpenBeside, rMarbleVeinRGB),
    R(220, kAny, 0, kOpenBeside, rMarbleVeinRGB),
    R(217, kAny, 0, kBesideIfShut, rMarbleVeinColor),
    R(230, kAnyOf, 2, kOpenBeside, rAutoFacet),
    R(234, kAny, 0, kOpenBeside, rShadAttrNum),
    Rs(236, 238, kAny, 0, kOpenBeside, rShadAttrNum),
    R(242, kAny, 0, kOpenBeside, rShadAttrNum),
    Rs(239, 241, kAny, 0, kOpenBeside, rColor),
    R(252, kAnyOf, 0x1000, kOpenBeside, rGranite),
    R(252, kAnyOf, 0x400, kOpenBeside, rMarble),
    R(252, kAnyOf, 0x800, kOpenBeside, rWood),
    R(252, kAny, 0, kOpenBeside, rTxtrMap),
    Rs(261, 263, kAny, 0, kOpenBeside, rSpringWoodRGB),
    R(267, kAny, 0, kOpenBeside, rSpringWoodRGB),
    R(264, kAny, 0, kBesideIfShut, rSpringWoodColor),
    Rs(268, 270, kAny, 0, kOpenBeside, rSummerWoodRGB),
    R(274, kAny, 0, kOpenBeside, rSummerWoodRGB),
    R(271, kAny, 0, kBesideIfShut, rSummerWoodColor),
    R(306, kNoneOf, 0x4444, kOpenBeside, rCoords),
    R(314, kAnyOf, 0x1800, kOpenBeside, rUVCoord),
    R(314, kNoneOf, 56, kOpenBeside, rCoords),
    R(314, kAny, 0, kOpen, rCoords),
    R(316, kAnyOf, 64, kOpen, rGrid),
    R(319, kAnyOf, 1, kOpen, rPluginSettings),
    // Colour panels of the four plug-ins: the hexagon and bar of each
    // colour open its RGB panel, its swatch the hexagon panel.
    Rs(332, 334, kAny, 0, kOpenBeside, rPlugin1ForeRGB),
    Rs(339, 341, kAny, 0, kOpenBeside, rPlugin1ForeRGB + 1),
    Rs(346, 348, kAny, 0, kOpenBeside, rPlugin1ForeRGB + 4),
    Rs(353, 355, kAny, 0, kOpenBeside, rPlugin1ForeRGB + 5),
    Rs(360, 362, kAny, 0, kOpenBeside, rPlugin1ForeRGB + 8),
    Rs(367, 369, kAny, 0, kOpenBeside, rPlugin1ForeRGB + 9),
    Rs(374, 376, kAny, 0, kOpenBeside, rPlugin1ForeRGB + 12),
    Rs(381, 383, kAny, 0, kOpenBeside, rPlugin1ForeRGB + 13),
    R(335, kAny, 0, kBesideIfShut, rPlugin1ForeColor),
    R(342, kAny, 0, kBesideIfShut, rPlugin1ForeColor + 1),
    R(349, kAny, 0, kBesideIfShut, rPlugin1ForeColor + 4),
    R(356, kAny, 0, kBesideIfShut, rPlugin1ForeColor + 5),
    R(363, kAny, 0, kBesideIfShut, rPlugin1ForeColor + 8),
    R(370, kAny, 0, kBesideIfShut, rPlugin1ForeColor + 9),
    R(377, kAny, 0, kBesideIfShut, rPlugin1ForeColor + 12),
    R(384, kAny, 0, kBesideIfShut, rPlugin1ForeColor + 13),
    R(408, kAny, 0, kBesideIfShut, rBackColor),
    R(413, kAny, 0, kBesideIfShut, rFogColor),
    R(420, kAny, 0, kBesideIfShut, rGlobalEnvColor),
    R(429, kAnyOf, 48, kOpen, -1),
    R(437, kAnyOf, 0x6000, kOpen, rPreviewSettings),
    R(437, kAny, 0, kOpen, rRender),
    Rs(467, 467, kAny, 0, kOpenBeside, rReality1),
    Rs(468, 468, kAny, 0, kOpenBeside, rReality1 + 1),
    Rs(469, 469, kAny, 0, kOpenBeside, rReality1 + 2),
    Rs(470, 470, kAny, 0, kOpenBeside, rReality1 + 3),
    R(536, kExactly, 1, kOpen, rNavInfo),
    R(546, kAnyOf, 1, kOpenBeside, rConstFrameRate),
    R(551, kExactly, 16, kPlayAlone),
    R(551, kExactly, 64, kOpen, rStickyStyle),
    R(554, kExactly, 1, kOpen, rMBResolution),
    R(558, kExactly, 1, kOpen, rOPResolution),
    R(569, kExactly, 1, kNavThenOpen, rPlayPhysAnim),
    R(569, kExactly, 4096, kNavThenOpen, rPlayPhysAnim),
    R(569, kExactly, 8192, kNavThenOpen, rPlayPhysAnim),
    R(569, kExactly, 2, kNothing),
    R(569, kExactly, 4, kOpen, rPhysAnimNum),
    R(569, kExactly, 512, kOpen, rPhysAnimNum),
    R(569, kExactly, 1024, kOpen, rPhysAnimNum),
    R(569, kExactly, 2048, kOpen, rPhysAnimNum),
    R(569, kExactly, 16384, kOpen, rPhysAnimNum),
    R(569, kExactly, 8, kOpen, rPhysAnimSpeed),
    R(569, kExactly, 16, kOpen, rPhysAnimSpeed),
    R(569, kExactly, 64, kOpen, rPhysAnimSpeed),
    R(569, kExactly, 128, kOpen, rPhysAnimSpeed),
    R(569, kAny, 0, kStoreClicked, 569),
    R(573, kExactly, 2, kNavThenOpen, rPhysGravConst),
    R(573, kExactly, 32, kNavThenOpen, rPhysWindConst),
    R(573, kExactly, 64, kNavThenOpen, rPhysWindConst),
    R(573, kExactly, 128, kNavThenOpen, rPhysAtmosph),
    Rs(587, 588, kAny, 0, kOpenBeside, rCoords),
    R(589, kAny, 0, kOpen, rPaintType2),
    R(597, kAny, 0, kExtension),
    R(644, kAny, 0, kOpen, rPhysAnimNum),
};

bool holds(const ClickRule& r, uint16_t v) {
    switch (r.test) {
        case kAny:
            return true;
        case kAnyOf:
            return (v & r.bits) != 0;
        case kNoneOf:
            return (v & r.bits) == 0;
        case kExactly:
            return v == r.bits;
    }
    return false;
}

void openRow(int16_t row) {
    if (row < 0) {
        for (int16_t r : kMaterialPanels) openRow(r);
        return;
    }
    const PanelEntry& p = panelTable()[row];
    stateSet(static_cast<uint16_t>(p.state), static_cast<uint16_t>(svGet(p.state) | p.mask));
}

void openBeside(int16_t row, ControlBox* box) {
    const PanelEntry& p = panelTable()[row];
    (void)panelOpenAt(p.state, p.mask, box);
}

void storeBits(int16_t state, uint16_t bits) {
    (void)svSet(state, static_cast<uint16_t>(svGet(state) | bits));
}

void run(const ClickRule& r, uint16_t v, ControlBox* box) {
    switch (r.action) {
        case kOpen:
            openRow(r.row);
            return;
        case kOpenBeside:
            openBeside(r.row, box);
            return;
        case kBesideIfShut: {
            const PanelEntry& p = panelTable()[r.row];
            if (!(svGet(p.state) & p.mask)) openBeside(r.row, box);
            return;
        }
        case kStorePanel: {
            const PanelEntry& p = panelTable()[r.row];
            storeBits(p.state, p.mask);
            return;
        }
        case kStoreClicked:
            storeBits(r.row, v);
            return;
        case kSetState:
            stateSet(static_cast<uint16_t>(r.row), r.arg);
            return;
        case kPlayAlone:
            stateSet(kStateInfogroups1, 4);
            animAutoPlayRange();
            return;
        case kPlayBeside:
            openBeside(r.row, box);
            animAutoPlayRange();
            return;
        case kDrawTool:
            drawtoolCommand(1);
            return;
        case kNavThenOpen:
            navActivateTool(1);
            openRow(r.row);
            return;
        case kExtension:
            extOnButtonRightClick(597, v);
            return;
        case kNothing:
            return;
    }
}

// The skeleton state (641) runs three tests in turn, each one acting.
void jointClick(uint16_t value) {
    if (value & 0x27F) openRow(rJoint);
    if (value & 0x200) {
        const PanelEntry& p = panelTable()[rIK];
        storeBits(p.state, p.mask);
    }
    if (value & 0x2000) openRow(rDressSkeleton);
}

}  // namespace

void stateControlClick(uint16_t state, uint16_t value, ControlBox* box) {
    (void)tutorialRecordClick(state, value);
    if (state == 641) {
        jointClick(value);
        return;
    }
    for (const ClickRule& r : kRules) {
        if (state < r.first || state > r.last || !holds(r, value)) continue;
        run(r, value, box);
        return;
    }
}
