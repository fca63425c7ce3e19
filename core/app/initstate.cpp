// The defaults of the state variables, set once at start-up after the
// settings node exists and before the settings file is read over them.
// "raw" values are only stored; "set" values go through the state setter so
// that their handlers run once; "grey" disables bound controls.
#include <cstring>
#include <initializer_list>

#include "core/app/appmain.h"
#include "core/base/atom.h"
#include "core/base/io/fsutil.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/ui/resource.h"
#include "core/ui/stateset.h"
#include "core/anim/anim.h"
#include "core/sim/phys.h"
#include "core/model/pedit/peditnum.h"
#include "core/renderfront/avipreview.h"
#include "core/sim/ikpanel.h"
#include "core/ui/tutorial.h"

namespace {

struct Value {
    uint16_t index;
    uint16_t value;
};

void raw(std::initializer_list<Value> values) {
    for (const Value& v : values) (void)svSet(static_cast<int16_t>(v.index), v.value);
}
void set(std::initializer_list<Value> values) {
    for (const Value& v : values) stateSet(v.index, v.value);
}
void rawRange(uint16_t first, uint16_t last, uint16_t value) {
    for (uint32_t i = first; i <= last; ++i) (void)svSet(static_cast<int16_t>(i), value);
}
void setRange(uint16_t first, uint16_t last, uint16_t value) {
    for (uint32_t i = first; i <= last; ++i) stateSet(static_cast<uint16_t>(i), value);
}
void grey(uint16_t index, uint16_t mask) {
    (void)svDisable(static_cast<int16_t>(index), mask);
}

// A default file by string id: located, then set into each index (the
// first keeps the located atom, the others take a reference); released
// when it is nowhere to be found.
void defaultFile(uint32_t stringId, std::initializer_list<uint16_t> indices) {
    char name[21];
    (void)resLoadString(stringId, name, sizeof name);
    AtomHandle h = atomIntern(name);
    if (fsLocate(&h) != 0) {
        atomRelease(h);
        return;
    }
    bool first = true;
    for (uint16_t i : indices) {
        stateSet(i, first ? h : atomAddRef(h));
        first = false;
    }
}

}  // namespace

void InitState() {
    // 1: units; greyed material-rectangle commands and tutorial recording.
    raw({{43, 1}, {44, 2}, {45, 2}});
    grey(429, 0xFFFF);
    grey(32, 0x2 | 0x80);
    // 2: material editor.
    set({{235, 2}});
    raw({{230, 2}});
    set({{231, 210}, {232, 210}, {233, 210}, {234, 100}});
    raw({{242, 50}, {236, 10}, {237, 10}, {229, 32}});
    // 3: polygons, bounding boxes, UV projection.
    raw({{109, 6}, {101, 1}});
    set({{305, 1000}});
    raw({{455, 1}, {256, 100}, {164, 20}, {257, 100}, {258, 100}, {165, 100}, {166, 100}});
    // 4: the object tool, brushes, strips.
    set({{36, 0x8000}});
    raw({{586, 50}, {594, 30}, {591, 140}, {35, 0x40FE}});
    // 5: Settings.
    set({{0, 0xB540}});
    // 6: animation, paths, point editing, deformation.
    set({{649, 0},  {47, 0},   {113, 0},  {114, 0}, {115, 0}, {112, 1},  {57, 4},
         {57, 16},  {58, 128}, {51, 10},  {59, 1},  {60, 4},  {111, 80}, {98, 1},
         {73, 113}, {74, 8},   {71, 512}, {71, 1},  {99, 1},  {426, 1},  {120, 1}});
    // 7.
    peditResetNumericEntry();
    // 8: look-ahead, lathe, bevel, undo, eye move, render anti-aliasing.
    set({{54, 2},
         {55, 0},
         {453, 3},
         {77, 16},
         {78, 270},
         {80, 0},
         {81, 0},
         {79, 200},
         {68, 10},
         {488, 45},
         {317, 1},
         {306, 1},
         {112, 256},
         {441, 2}});
    // 9: Visible, the pixel aspect.
    raw({{41, 7}, {427, 128}});
    stateSet(kStateRenderPixelAspect, atomIntern("1.0"));
    // 10: default texture, bump, environment, background and scene files.
    defaultFile(9043, {253});
    defaultFile(9044, {160});
    defaultFile(9045, {434, 168});
    defaultFile(9046, {433});
    defaultFile(9047, {34});
    // 11: "<same as main file>" three times, and the render file options.
    {
        char same[64];
        (void)resLoadString(kStrSameAsMainFile, same, sizeof same);
        for (uint16_t i : {497, 498, 499}) stateSet(i, atomIntern(same));
        stateSet(kStateRenderFileStep, atomIntern("3"));
        stateSet(kStateRenderFileFlags, 151);
    }
    // 12: world inlines, primitive resolutions, frame rate.
    raw({{502, 1},
         {122, 1},
         {91, 1},
         {103, 8},
         {104, 16},
         {96, 16},
         {95, 2},
         {90, 16},
         {89, 2},
         {93, 16},
         {92, 2},
         {94, 100},
         {105, 16},
         {106, 16},
         {107, 500},
         {49, 2}});
    // 13: DXF, motion blur, fields, depth of field.
    set({{127, 2}, {129, 20}, {430, 9}, {432, 6}});
    stateSet(kStateMotionBlurLength, atomIntern("1.0"));
    set({{423, 0}});
    stateSet(kStateDepthFocalDist, atomIntern("15.0"));
    set({{456, 4}, {139, 8}, {137, 27}, {138, 40}});
    // 14: shading and texture resolution per view.
    rawRange(461, 464, 4);
    rawRange(475, 478, 2);
    raw({{471, 15}});
    // 15: procedural textures.
    setRange(182, 184, 210);
    set({{185, 100}});
    raw({{186, 100}});
    setRange(187, 189, 164);
    set({{190, 100}});
    raw({{191, 100}});
    setRange(192, 194, 117);
    set({{195, 100}});
    raw({{196, 100}});
    setRange(197, 199, 73);
    set({{200, 100}});
    raw({{201, 100}, {202, 100}});
    rawRange(203, 205, 300);
    raw({{206, 1}});
    set({{210, 178},
         {211, 94},
         {212, 119},
         {213, 100},
         {217, 222},
         {218, 190},
         {219, 204},
         {220, 100}});
    raw({{221, 5}, {222, 80}, {223, 2}});
    rawRange(224, 226, 200);
    raw({{227, 1}});
    set({{264, 182},
         {265, 148},
         {266, 110},
         {267, 100},
         {271, 124},
         {272, 93},
         {273, 75},
         {274, 100}});
    raw({{275, 50}, {276, 600}, {277, 40}, {278, 20}});
    rawRange(279, 281, 0);
    raw({{282, 4}});
    rawRange(283, 285, 100);
    raw({{286, 1}});
    // 16.
    raw({{260, 0xFFFF},
         {161, 0xFFFF},
         {169, 0xFFFF},
         {472, 1},
         {473, 1},
         {474, 2},
         {141, 0},
         {142, 0}});
    // 17: filter plug-in slots.
    for (uint16_t k = 0; k < 4; ++k) {
        auto b = static_cast<uint16_t>(14 * k);
        set({{static_cast<uint16_t>(335 + b), 255},
             {static_cast<uint16_t>(336 + b), 255},
             {static_cast<uint16_t>(337 + b), 255},
             {static_cast<uint16_t>(338 + b), 100}});
    }
    setRange(392, 395, 1);
    raw({{405, 1}});
    rawRange(400, 403, 1);
    rawRange(396, 399, 1);
    // 18.
    raw({{69, 100}, {487, 100}, {48, 8}});
    rawRange(467, 470, 1);
    raw({{145, 75},
         {146, 9},
         {124, 50},
         {147, 1},
         {143, 1},
         {446, 0x600},
         {318, 100},
         {125, 1},
         {479, 1},
         {480, 1}});
    // 19: world building mode.
    set({{492, 1}, {536, 1}, {537, 1}});
    // 20: level of detail, sound.
    raw({{460, 40},
         {514, 0xFFFE},
         {515, 0xFFF8},
         {516, 10},
         {517, 1},
         {518, 1},
         {520, 1},
         {519, 100},
         {512, 3},
         {521, 0},
         {538, 1},
         {539, 0},
         {546, 14},
         {547, 5},
         {548, 50},
         {540, 5}});
    rawRange(541, 544, 10);
    raw({{545, 0}, {525, 100}, {526, 40}, {527, 500}, {524, 3}});
    // 21.
    if (!tutorialIsPlaying()) stateSet(kStateTutorialCommands, 512);
    // 22: proxy port; world history back and forward greyed.
    raw({{511, 8080}});
    grey(501, 0x2 | 0x1);
    // 23: PlastiForm and metaballs.
    raw({{559, 2}, {562, 0}, {564, 5}, {555, 25}, {556, 50}, {557, 4}, {645, 32}});
    // 24.
    physSceneDefaults();
    set({{573, 1}});
    // 25.
    raw({{661, 52}, {620, 0x1808}, {652, 128}});
    ikInitJointPresets();
    grey(589, 0x6);
    animResetSegmentName();
    raw({{618, 9}, {670, 20}});
    aviPreviewDefaults();
    raw({{669, 1}});
}
