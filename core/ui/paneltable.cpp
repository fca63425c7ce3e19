// The table of the program's panels and the layout scripts written by
// hand; every other row takes the script its catalogue entry lays out
// (panellayout.cpp).
#include <cstring>

#include "core/base/io/config.h"
#include "core/ui/panelcat.h"
#include "core/ui/panels.h"

namespace {

// A script is handed on as a bare pointer to its first record, with no count beside it, so the
// closing psOp(21) has to stay the last record of each script here. Rows find their hand-written
// script by name: scriptOf pairs "TitlePage" with this array, and a row renamed without its pair
// would get its layout from panelLayoutScript instead. The 342 by 128 record and psOp(15, 24) are
// the same as in the about box; the picture differs, TERTITL1 here and TERTITL2 there.
const PanelRecord kTitlePageScript[] = {psOp(31), psOp(12, 342, 128), psText(14, "TERTITL1"),
                                        psOp(15, 24), psOp(21)};

// The about box: the program's picture with the version on its bottom line,
// and under it the line of the display modes in use.
const PanelRecord kAboutBoxScript[] = {
    psOp(14, 0, 8228), psOp(2, 4, 4),    psOp(12, 342, 128), psText(14, "TERTITL2"),
    psOp(15, 24),      psOp(4, 4, 134),  psOp(12, 342, 16),  psOp(15, 15),
    psOp(30, 2),       psOp(21)};

// The X, Y and Z labels are bound to state 312 with the values 1, 2 and 4, one bit for each axis,
// so one variable can hold any combination of the three: X and Z together are 5. The field after
// them is bound to state 313 as a whole and therefore carries no value in its psOp(13) record. The
// order of the records matters, since a binding belongs to the item laid down just before it.
const PanelRecord kHelpBarScript[] = {
    psOp(31),          psOp(9, 16, 16), psText(14, "X"),   psOp(15, 8),      psOp(13, 312, 1),
    psOp(9, 16, 16),   psText(14, "Y"), psOp(15, 8),       psOp(13, 312, 2), psOp(9, 16, 16),
    psText(14, "Z"),   psOp(15, 8),     psOp(13, 312, 4),  psOp(23, 28, 16), psOp(13, 313),
    psOp(12, 200, 18), psOp(15, 22),    psOp(20, 300, 18), psOp(21)};

// The object button is bound to the pair (536, 1). The two items after it are bound to states 314
// and 315 without a value, because their psText(18) records carry one per choice: 32, 16 and 8 for
// scaling, rotating and moving, then 1 and 2 for up and down. A choice added to either list needs
// a value that its own list does not use yet; the same number may appear in both, as they belong
// to different states.
const PanelRecord kNavStripScript[] = {psOp(31),
                                       psOp(9, 32, 24),
                                       psText(14, "object"),
                                       psOp(15, 224),
                                       psOp(13, 536, 1),
                                       psOp(3, 33, 0),
                                       psOp(23, 32, 24),
                                       psOp(13, 314),
                                       psOp(15, 241),
                                       psText(18, "scaleobj", 32),
                                       psText(18, "rotobj", 16),
                                       psText(18, "moveobj", 8),
                                       psOp(25, 2),
                                       psOp(3, 33, 0),
                                       psOp(23, 32, 24),
                                       psOp(13, 315),
                                       psOp(15, 369),
                                       psText(18, "objup", 1),
                                       psText(18, "objdown", 2),
                                       psOp(3, 33, 0),
                                       psOp(8, 1, 24),
                                       psOp(15, 256),
                                       psOp(21)};

// One axis row of the grid panel, with every number that differs between rows derived from i. For
// i = 2 the label is string 8002, the button is bound to bit 1 << 2 = 4 of state 307, and the
// number field is bound to state 310 with the limits 0 to 32000. The macro ends without a comma,
// so the place that uses it supplies one, as after any single record.
#define VLX_GRID_ROW(i)                                                                            \
    psOp(9, 28, 15), psOp(14, 0, 8000 + (i)), psOp(15, 8), psOp(13, 307, 1 << (i)), psOp(30, 8),   \
        psOp(3, 28, -2), psOp(26, 76, 18), psOp(27, 15, 18), psOp(17, 0, 32000), psOp(29, 1, 100), \
        psOp(13, 308 + (i)), psOp(30, 9)

// The rows are separated by psOp(5, 0, 0) and psOp(3, 0, 3), which stand between them and not
// inside the macro, so the last row is followed directly by the closing records. A fourth row
// would take string 8003, bit 8 of state 307 and state 311, and all three would have to be free
// for it.
const PanelRecord kGridPanelScript[] = {psOp(2, 2, 2),   psOp(14, 0, 8202), psOp(3, 0, 2),
                                        VLX_GRID_ROW(0), psOp(5, 0, 0),     psOp(3, 0, 3),
                                        VLX_GRID_ROW(1), psOp(5, 0, 0),     psOp(3, 0, 3),
                                        VLX_GRID_ROW(2), psOp(20, 108, 78), psOp(21)};
#undef VLX_GRID_ROW

// One colour component, shown by two items bound to the same state: the wide one that carries the
// strip's name and the 40 by 16 one beside it. Because they share the variable they show one
// value, and both have the limits 0 to 255, which must be kept equal so that neither item can hold
// a value the other refuses. Unlike the grid row, this macro contains its own step to the next
// row, psOp(5, 0, 4).
#define VLX_COLOUR_ROW(state, strip)                                                          \
    psOp(22, 100, 14), psText(14, strip), psOp(17, 0, 255), psOp(13, state), psOp(3, 104, 0), \
        psOp(26, 40, 16), psOp(17, 0, 255), psOp(13, state), psOp(5, 0, 4)

// Six items over three variables: states 231, 232 and 233 hold red, green and blue, each from 0 to
// 255. The strip names are given as text, so they must match the names the strips are known by,
// while the states decide which component a row changes.
const PanelRecord kColorPanelScript[] = {psOp(2, 4, 4),
                                         psText(14, "Color"),
                                         VLX_COLOUR_ROW(231, "RED"),
                                         VLX_COLOUR_ROW(232, "GREEN"),
                                         VLX_COLOUR_ROW(233, "BLUE"),
                                         psOp(21)};
#undef VLX_COLOUR_ROW

// The rows as shipped, kept const so that panelTableReset can copy them again at any time. Box,
// script and anchor start null. PolyPanel, for example, belongs to bit 0x1000 of state 9. The four
// Eye rows have state -1, which is no state variable, and their masks simply count 1 to 4.
// ImageUtilPanel alone starts floating, at (1000, 100). Rows 128 and 129 have the same name, so a
// name does not always single out one row. The row number goes to panelLayoutScript, so inserting
// or moving rows changes which number a panel is laid out by.
const PanelEntry kStartRows[kPanelRows] = {
    {nullptr, nullptr, nullptr, kDockCentred, 0, 10, 0x2, "TitlePage"},                      // 0
    {nullptr, nullptr, nullptr, kDockCentred, 0, 8, 0x80, "AboutBox"},                       // 1
    {nullptr, nullptr, nullptr, kDockPanel, 0, 10, 0x10, "DemoEscapePanel"},                 // 2
    {nullptr, nullptr, nullptr, kDockHelpBar, 0, 35, 0x80, "HelpBar"},                       // 3
    {nullptr, nullptr, nullptr, kDockStrip, 0, 35, 0x800, "URLStrip"},                       // 4
    {nullptr, nullptr, nullptr, kDockToolbar, 0, -1, 1, "Eye1"},                             // 5
    {nullptr, nullptr, nullptr, kDockToolbar, 0, -1, 2, "Eye2"},                             // 6
    {nullptr, nullptr, nullptr, kDockToolbar, 0, -1, 3, "Eye3"},                             // 7
    {nullptr, nullptr, nullptr, kDockToolbar, 0, -1, 4, "Eye4"},                             // 8
    {nullptr, nullptr, nullptr, kDockStrip, 0, 35, 0x40, "EditStrip"},                       // 9
    {nullptr, nullptr, nullptr, kDockStrip, 0, 35, 0x2, "NavStrip"},                         // 10
    {nullptr, nullptr, nullptr, kDockStrip, 0, 35, 0x4, "ModelStrip"},                       // 11
    {nullptr, nullptr, nullptr, kDockStrip, 0, 35, 0x8, "RenderStrip"},                      // 12
    {nullptr, nullptr, nullptr, kDockStrip, 0, 35, 0x10, "AnimStrip"},                       // 13
    {nullptr, nullptr, nullptr, kDockStrip, 0, 35, 0x20, "UtilStrip"},                       // 14
    {nullptr, nullptr, nullptr, kDockPanel, 0, 10, 0x1, "NavInfoPanel"},                     // 15
    {nullptr, nullptr, nullptr, kDockPanel, 0, 9, 0x1000, "PolyPanel"},                      // 16
    {nullptr, nullptr, nullptr, kDockPanel, 0, 9, 0x4000, "UVMapPanel"},                     // 17
    {nullptr, nullptr, nullptr, kDockPanel, 0, 8, 0x8000, "CoordsPanel"},                    // 18
    {nullptr, nullptr, nullptr, kDockPanel, 0, 5, 0x80, "SettingsPanel"},                    // 19
    {nullptr, nullptr, nullptr, kDockPanel, 0, 5, 0x100, "AnimPanel"},                       // 20
    {nullptr, nullptr, nullptr, kDockPanel, 0, 8, 0x4, "PlayPanel"},                         // 21
    {nullptr, nullptr, nullptr, kDockPanel, 0, 5, 0x10, "ColPickPanel"},                     // 22
    {nullptr, nullptr, nullptr, kDockPanel, 0, 5, 0x20, "MatEditPanel"},                     // 23
    {nullptr, nullptr, nullptr, kDockPanel, 0, 5, 0x400, "MatMapPanel"},                     // 24
    {nullptr, nullptr, nullptr, kDockPanel, 0, 8, 0x2000, "TxtrMapPanel"},                   // 25
    {nullptr, nullptr, nullptr, kDockPanel, 0, 8, 0x4000, "BumpMapPanel"},                   // 26
    {nullptr, nullptr, nullptr, kDockPanel, 0, 8, 0x1, "ColorPanel"},                        // 27
    {nullptr, nullptr, nullptr, kDockPanel, 0, 6, 0x2, "ShadAttrPanel"},                     // 28
    {nullptr, nullptr, nullptr, kDockPanel, 0, 8, 0x8, "PathPanel"},                         // 29
    {nullptr, nullptr, nullptr, kDockPanel, 0, 8, 0x10, "SplinePanel"},                      // 30
    {nullptr, nullptr, nullptr, kDockPanel, 0, 8, 0x20, "QDivPanel"},                        // 31
    {nullptr, nullptr, nullptr, kDockPanel, 0, 5, 0x4000, "PEditPanel"},                     // 32
    {nullptr, nullptr, nullptr, kDockPanel, 0, 5, 0x8000, "DeformPanel"},                    // 33
    {nullptr, nullptr, nullptr, kDockPanel, 0, 10, 0x40, "Deform2Panel"},                    // 34
    {nullptr, nullptr, nullptr, kDockPanel, 0, 8, 0x200, "MatRectPanel"},                    // 35
    {nullptr, nullptr, nullptr, kDockPanel, 0, 8, 0x800, "LookAheadPanel"},                  // 36
    {nullptr, nullptr, nullptr, kDockPanel, 0, 8, 0x1000, "PEditNavPanel"},                  // 37
    {nullptr, nullptr, nullptr, kDockPanel, 0, 6, 0x8, "MatLibPanel"},                       // 38
    {nullptr, nullptr, nullptr, kDockPanel, 0, 9, 0x8000, "LightPanel"},                     // 39
    {nullptr, nullptr, nullptr, kDockPanel, 0, 116, 0x8, "MacroPanel"},                      // 40
    {nullptr, nullptr, nullptr, kDockPanel, 0, 116, 0x4, "LathePanel"},                      // 41
    {nullptr, nullptr, nullptr, kDockPanel, 0, 116, 0x1, "SweepPanel"},                      // 42
    {nullptr, nullptr, nullptr, kDockPanel, 0, 116, 0x2, "BevelPanel"},                      // 43
    {nullptr, nullptr, nullptr, kDockPanel, 0, 6, 0x4, "PathLibPanel"},                      // 44
    {nullptr, nullptr, nullptr, kDockPanel, 0, 8, 0x2, "DeformNavPanel"},                    // 45
    {nullptr, nullptr, nullptr, kDockPanel, 0, 6, 0x1, "PrimPanel"},                         // 46
    {nullptr, nullptr, nullptr, kDockPanel, 0, 9, 0x2, "UVCoordPanel"},                      // 47
    {nullptr, nullptr, nullptr, kDockPanel, 0, 9, 0x1, "AutoFacetPanel"},                    // 48
    {nullptr, nullptr, nullptr, kDockPanel, 0, 9, 0x4, "ShadowPanel"},                       // 49
    {nullptr, nullptr, nullptr, kDockPanel, 0, 10, 0x4, "ShadAttrNumPanel"},                 // 50
    {nullptr, nullptr, nullptr, kDockPanel, 0, 10, 0x8, "LightNumPanel"},                    // 51
    {nullptr, nullptr, nullptr, kDockPanel, 0, 10, 0x80, "GranitePanel"},                    // 52
    {nullptr, nullptr, nullptr, kDockPanel, 0, 10, 0x200, "GraniteColor1Panel"},             // 53
    {nullptr, nullptr, nullptr, kDockPanel, 0, 10, 0x400, "GraniteColor2Panel"},             // 54
    {nullptr, nullptr, nullptr, kDockPanel, 0, 10, 0x800, "GraniteColor3Panel"},             // 55
    {nullptr, nullptr, nullptr, kDockPanel, 0, 10, 0x1000, "GraniteColor4Panel"},            // 56
    {nullptr, nullptr, nullptr, kDockPanel, 0, 10, 0x100, "MarblePanel"},                    // 57
    {nullptr, nullptr, nullptr, kDockPanel, 0, 10, 0x2000, "MarbleStoneColorPanel"},         // 58
    {nullptr, nullptr, nullptr, kDockPanel, 0, 10, 0x4000, "MarbleVeinColorPanel"},          // 59
    {nullptr, nullptr, nullptr, kDockPanel, 0, 11, 0x1, "WoodPanel"},                        // 60
    {nullptr, nullptr, nullptr, kDockPanel, 0, 11, 0x2, "SpringWoodColorPanel"},             // 61
    {nullptr, nullptr, nullptr, kDockPanel, 0, 11, 0x4, "SummerWoodColorPanel"},             // 62
    {nullptr, nullptr, nullptr, kDockPanel, 0, 11, 0x10, "GraniteRGBColor1Panel"},           // 63
    {nullptr, nullptr, nullptr, kDockPanel, 0, 11, 0x20, "GraniteRGBColor2Panel"},           // 64
    {nullptr, nullptr, nullptr, kDockPanel, 0, 11, 0x40, "GraniteRGBColor3Panel"},           // 65
    {nullptr, nullptr, nullptr, kDockPanel, 0, 11, 0x80, "GraniteRGBColor4Panel"},           // 66
    {nullptr, nullptr, nullptr, kDockPanel, 0, 11, 0x100, "MarbleStoneRGBColorPanel"},       // 67
    {nullptr, nullptr, nullptr, kDockPanel, 0, 11, 0x200, "MarbleVeinRGBColorPanel"},        // 68
    {nullptr, nullptr, nullptr, kDockPanel, 0, 11, 0x400, "SpringWoodRGBColorPanel"},        // 69
    {nullptr, nullptr, nullptr, kDockPanel, 0, 11, 0x800, "SummerWoodRGBColorPanel"},        // 70
    {nullptr, nullptr, nullptr, kDockPanel, 0, 5, 0x1, "GridPanel"},                         // 71
    {nullptr, nullptr, nullptr, kDockPanel, 0, 5, 0x4, "RenderPanel"},                       // 72
    {nullptr, nullptr, nullptr, kDockPanel, 0, 9, 0x10, "BackColorPanel"},                   // 73
    {nullptr, nullptr, nullptr, kDockPanel, 0, 9, 0x20, "GlobalEnvColorPanel"},              // 74
    {nullptr, nullptr, nullptr, kDockPanel, 0, 9, 0x40, "FogColorPanel"},                    // 75
    {nullptr, nullptr, nullptr, kDockPanel, 0, 9, 0x80, "PrimSpherePanel"},                  // 76
    {nullptr, nullptr, nullptr, kDockPanel, 0, 9, 0x100, "PrimCylinderPanel"},               // 77
    {nullptr, nullptr, nullptr, kDockPanel, 0, 9, 0x200, "PrimConePanel"},                   // 78
    {nullptr, nullptr, nullptr, kDockPanel, 0, 9, 0x400, "PrimCutConePanel"},                // 79
    {nullptr, nullptr, nullptr, kDockPanel, 0, 9, 0x800, "PrimTorusPanel"},                  // 80
    {nullptr, nullptr, nullptr, kDockPanel, 0, 11, 0x8, "PrimCubePanel"},                    // 81
    {nullptr, nullptr, nullptr, 1000, 100, 8, 0x40, "ImageUtilPanel"},                       // 82
    {nullptr, nullptr, nullptr, kDockPanel, 0, 8, 0x100, "EnvMapPanel"},                     // 83
    {nullptr, nullptr, nullptr, kDockPanel, 0, 9, 0x2000, "VisibilityPanel"},                // 84
    {nullptr, nullptr, nullptr, kDockPanel, 0, 8, 0x400, "SplineSettingsPanel"},             // 85
    {nullptr, nullptr, nullptr, kDockPanel, 0, 465, 0x1, "Reality1Panel"},                   // 86
    {nullptr, nullptr, nullptr, kDockPanel, 0, 465, 0x2, "Reality2Panel"},                   // 87
    {nullptr, nullptr, nullptr, kDockPanel, 0, 465, 0x4, "Reality3Panel"},                   // 88
    {nullptr, nullptr, nullptr, kDockPanel, 0, 465, 0x8, "Reality4Panel"},                   // 89
    {nullptr, nullptr, nullptr, kDockPanel, 0, 11, 0x1000, "PrimPlanePanel"},                // 90
    {nullptr, nullptr, nullptr, kDockPanel, 0, 319, 0x1, "PluginPanel"},                     // 91
    {nullptr, nullptr, nullptr, kDockPanel, 0, 11, 0x4000, "Plugin1ForeColorPanel"},         // 92
    {nullptr, nullptr, nullptr, kDockPanel, 0, 11, 0x8000, "Plugin1BackColorPanel"},         // 93
    {nullptr, nullptr, nullptr, kDockPanel, 0, 12, 0x1, "Plugin1ForeRGBColorPanel"},         // 94
    {nullptr, nullptr, nullptr, kDockPanel, 0, 12, 0x2, "Plugin1BackRGBColorPanel"},         // 95
    {nullptr, nullptr, nullptr, kDockPanel, 0, 12, 0x4, "Plugin2ForeColorPanel"},            // 96
    {nullptr, nullptr, nullptr, kDockPanel, 0, 12, 0x8, "Plugin2BackColorPanel"},            // 97
    {nullptr, nullptr, nullptr, kDockPanel, 0, 12, 0x10, "Plugin2ForeRGBColorPanel"},        // 98
    {nullptr, nullptr, nullptr, kDockPanel, 0, 12, 0x20, "Plugin2BackRGBColorPanel"},        // 99
    {nullptr, nullptr, nullptr, kDockPanel, 0, 12, 0x40, "Plugin3ForeColorPanel"},           // 100
    {nullptr, nullptr, nullptr, kDockPanel, 0, 12, 0x80, "Plugin3BackColorPanel"},           // 101
    {nullptr, nullptr, nullptr, kDockPanel, 0, 12, 0x100, "Plugin3ForeRGBColorPanel"},       // 102
    {nullptr, nullptr, nullptr, kDockPanel, 0, 12, 0x200, "Plugin3BackRGBColorPanel"},       // 103
    {nullptr, nullptr, nullptr, kDockPanel, 0, 12, 0x400, "Plugin4ForeColorPanel"},          // 104
    {nullptr, nullptr, nullptr, kDockPanel, 0, 12, 0x800, "Plugin4BackColorPanel"},          // 105
    {nullptr, nullptr, nullptr, kDockPanel, 0, 12, 0x1000, "Plugin4ForeRGBColorPanel"},      // 106
    {nullptr, nullptr, nullptr, kDockPanel, 0, 12, 0x2000, "Plugin4BackRGBColorPanel"},      // 107
    {nullptr, nullptr, nullptr, kDockPanel, 0, 12, 0x8000, "PluginSettings"},                // 108
    {nullptr, nullptr, nullptr, kDockPanel, 0, 12, 0x4000, "RecordPanel"},                   // 109
    {nullptr, nullptr, nullptr, kDockPanel, 0, 9, 0x8, "DimensionPanel"},                    // 110
    {nullptr, nullptr, nullptr, kDockPanel, 0, 10, 0x8000, "UndoPanel"},                     // 111
    {nullptr, nullptr, nullptr, kDockPanel, 0, 13, 0x1, "BooleansPanel"},                    // 112
    {nullptr, nullptr, nullptr, kDockPanel, 0, 13, 0x4, "RendererChoice"},                   // 113
    {nullptr, nullptr, nullptr, kDockPanel, 0, 13, 0x8, "URLInfo"},                          // 114
    {nullptr, nullptr, nullptr, kDockStrip, 0, 35, 0x400, "VRMLNavStrip"},                   // 115
    {nullptr, nullptr, nullptr, kDockPanel, 0, 13, 0x20, "MeshOptimization"},                // 116
    {nullptr, nullptr, nullptr, kDockPanel, 0, 13, 0x40, "AudioSettings"},                   // 117
    {nullptr, nullptr, nullptr, kDockPanel, 0, 13, 0x80, "Constant Frame Rate"},             // 118
    {nullptr, nullptr, nullptr, kDockPanel, 0, 13, 0x100, "MetaBallsPanel"},                 // 119
    {nullptr, nullptr, nullptr, kDockPanel, 0, 13, 0x800, "MB resolution"},                  // 120
    {nullptr, nullptr, nullptr, kDockPanel, 0, 13, 0x200, "Oriented particle deformation"},  // 121
    {nullptr, nullptr, nullptr, kDockPanel, 0, 13, 0x400, "OP resolution"},                  // 122
    {nullptr, nullptr, nullptr, kDockPanel, 0, 13, 0x1000, "PhysAnimPanel"},                 // 123
    {nullptr, nullptr, nullptr, kDockPanel, 0, 13, 0x2000, "PhysAnimNumPanel"},              // 124
    {nullptr, nullptr, nullptr, kDockPanel, 0, 13, 0x4000, "PlayPhysAnimPanel"},             // 125
    {nullptr, nullptr, nullptr, kDockPanel, 0, 13, 0x8000, "PhysAnimSpeedPanel"},            // 126
    {nullptr, nullptr, nullptr, kDockPanel, 0, 6, 0x20, "ThreedPaintPanel"},                 // 127
    {nullptr, nullptr, nullptr, kDockPanel, 0, 6, 0x40, "PaintTypePanel"},                   // 128
    {nullptr, nullptr, nullptr, kDockPanel, 0, 6, 0x400, "PaintTypePanel"},                  // 129
    {nullptr, nullptr, nullptr, kDockPanel, 0, 6, 0x100, "UsrplugPanel"},                    // 130
    {nullptr, nullptr, nullptr, kDockPanel, 0, 617, 0x1, "Sticky Tool Mode Panel"},          // 131
    {nullptr, nullptr, nullptr, kDockPanel, 0, 617, 0x80, "Sticky Tool Style Panel"},        // 132
    {nullptr, nullptr, nullptr, kDockPanel, 0, 6, 0x80, "BumpTypePanel"},                    // 133
    {nullptr, nullptr, nullptr, kDockPanel, 0, 6, 0x200, "InverseKinematicsPanel"},          // 134
    {nullptr, nullptr, nullptr, kDockPanel, 0, 617, 0x2, "JointPanel"},                      // 135
    {nullptr, nullptr, nullptr, kDockPanel, 0, 617, 0x4, "GlobPhysAnimPanel"},               // 136
    {nullptr, nullptr, nullptr, kDockPanel, 0, 617, 0x8, "PhysAtmosphPanel"},                // 137
    {nullptr, nullptr, nullptr, kDockPanel, 0, 617, 0x10, "PhysGravConstPanel"},             // 138
    {nullptr, nullptr, nullptr, kDockStrip, 0, 35, 0x1000, "ObjNavStrip"},                   // 139
    {nullptr, nullptr, nullptr, kDockStrip, 0, 35, 0x4000, "AniContStrip"},                  // 140
    {nullptr, nullptr, nullptr, kDockPanel, 0, 617, 0x100, "PhysWindConstPanel"},            // 141
    {nullptr, nullptr, nullptr, kDockPanel, 0, 617, 0x200, "DressSkeletonPanel"},            // 142
    {nullptr, nullptr, nullptr, kDockPanel, 0, 617, 0x400, "PreviewSettingsPanel"},          // 143
    {nullptr, nullptr, nullptr, kDockPanel, 0, 617, 0x800, "DemoWaitTimePanel"},             // 144
};

// The working rows, which take the boxes, anchors and positions of the running program. Static
// storage starts them zeroed, and panelTable relies on that: a null name in row 0 means that the
// table has not been filled yet.
PanelEntry gRows[kPanelRows];

// Chooses the layout script of a row: a hand-written one if the name is in the short list,
// otherwise the one laid out from the row's number. NavStrip is answered from the list; ModelStrip
// is not in it and goes to panelLayoutScript with the strip flag set; PolyPanel goes there with
// the flag clear. The name must not be null, as it is compared with strcmp.
PanelScript scriptOf(int32_t row, const char* name) {
    struct Named {
        const char* name;
        PanelScript script;
    };
    // Static and const, so the list is built once and the returned pointers refer to arrays that
    // live as long as the program. The names have to equal those in kStartRows exactly, capitals
    // included; a misspelt one matches no row and the script here is passed over without any
    // error.
    static const Named kScripts[] = {{"TitlePage", kTitlePageScript},
                                     {"AboutBox", kAboutBoxScript},
                                     {"HelpBar", kHelpBarScript},
                                     {"NavStrip", kNavStripScript},
                                     {"GridPanel", kGridPanelScript},
                                     {"ColorPanel", kColorPanelScript}};
    // A plain search in order is enough for six entries, and the first match wins. It runs once
    // per row whenever the table is reset.
    for (const Named& n : kScripts)
        if (strcmp(n.name, name) == 0) return n.script;
    // The position is read from the shipped row and not from gRows, so the kind of layout follows
    // from what the panel is and not from where it has been moved since. A strip that now floats
    // is still laid out as a strip.
    const int16_t x = kStartRows[row].x;
    // The flag is true for x = -65 and x = -67, the strips and the rows on a view's window bar.
    // The help bar's -64 would give false, but that row never gets here because its script is in
    // the list above.
    return panelLayoutScript(row, x == kDockStrip || x == kDockToolbar, name);
}

// This and the three functions below are the callbacks through which the code that keeps panel
// positions reaches the table. They are plain functions with a row number as the key, so that code
// needs to know nothing of PanelEntry. A row number must lie in 0 to 144; none of them tests it.
int32_t rowCount() {
    return kPanelRows;
}
// The string is the literal from kStartRows, so the caller neither frees it nor has to copy it.
const char* rowName(int32_t r) {
    return gRows[r].name;
}
// Gives x as it is stored, so the caller may receive a dock code such as -66 instead of a
// coordinate. Passing the same pair back to rowSet restores the row, except for the codes that
// rowSet does not take.
void rowGet(int32_t r, int16_t* x, int16_t* y) {
    *x = gRows[r].x;
    *y = gRows[r].y;
}
// Takes a position for a row, or leaves the row as it was when the position is not acceptable. All
// tests come before the first assignment, so a refused pair never changes half of a row. Box,
// state and mask are not touched, and an open panel is not moved by this; only the stored place
// changes.
void rowSet(int32_t r, int16_t x, int16_t y) {
    // The title page and the about box keep their centred place whatever position is offered for
    // them.
    if (gRows[r].x == kDockCentred) return;
    // Only a dock code or a position on the window is taken.
    if (x < 0 && (x < kDockAttached || x > kDockHelpBar || x == kDockToolbar)) return;
    // Of the negative values -64, -65, -66 and -68 get this far; -67, -69, anything lower and -63
    // to -1 have been turned away. A floating position above the window's top edge is brought down
    // to it, so (200, -15) is stored as (200, 0). With a dock code, y is not a window coordinate
    // and is kept as given, negative or not.
    if (x >= 0 && y < 0) y = 0;
    gRows[r].x = x;
    gRows[r].y = y;
}

}  // namespace

// Puts every row back to its shipped state and then offers the rows to the position keeper.
// Copying a whole row also sets its box and anchor to null without closing anything, so panels
// that are open must be closed first or the table loses track of them.
void panelTableReset() {
    for (int32_t i = 0; i < kPanelRows; ++i) {
        // The copy has to come before the script is looked up: it supplies the name that scriptOf
        // searches for, and it would overwrite a script set earlier with the null from the shipped
        // row.
        gRows[i] = kStartRows[i];
        gRows[i].script = scriptOf(i, gRows[i].name);
    }
    // Static, so that its address remains valid after this function has returned. The order of the
    // four functions is that of the structure's fields: count, name, get, set.
    static const PanelPositionRows kBinding = {rowCount, rowName, rowGet, rowSet};
    // Bound only after the loop, when each row has its name and start position, so a callback made
    // from here on never meets an empty row. Stored positions applied through rowSet then replace
    // start values and are not overwritten by them.
    panelPositionsBind(&kBinding);
}

// Gives the table and fills it on first use, so no caller depends on an earlier start-up step.
// Later calls return the rows as they stand, with the positions and boxes they have gathered. The
// pointer stays the same for the whole run.
PanelEntry* panelTable() {
    if (!gRows[0].name) panelTableReset();
    return gRows;
}

// The count is a constant, so it is right even before the table has been filled.
int32_t panelRowCount() {
    return kPanelRows;
}
