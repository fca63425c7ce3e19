// The panel catalogue: for every row of the panel table, the controls its
// layout gives it, in creation order: kind (I icon item, U popup icon, N
// numeric field, S slider, C list combo, B button), the (state, value) it is
// bound to, a button's behaviour, how the help table classes the pair (0
// value, 2 choice, 6 toggle) and the labels a panel and a strip show. The popup
// items of each popup state follow. panellayout.cpp turns both into layout
// scripts on one grid.
#include "core/ui/panelcat.h"

namespace {

// Across these rows, numeric fields, sliders, combos and popups carry value 0xFFFF, so they stand
// for their state as a whole. An icon carries one value within its state, nearly always a single
// bit. State 65535 appears only on buttons with value 0x0 and blank labels, as here. Such a button
// has no state variable to identify it, so its behaviour number (24 in this row) is all that sets
// it apart.
const CatControl kRow0[] = {
    // TitlePage
    {'B', 65535, 0x0, 24, 0, "", ""},
};
// Both buttons share the pair (65535, 0x0), so only the behaviours 24 and 15 tell them apart. A
// lookup by pair alone could not separate them.
const CatControl kRow1[] = {
    // AboutBox
    {'B', 65535, 0x0, 24, 0, "", ""},
    {'B', 65535, 0x0, 15, 0, "", ""},
};
// The three axis icons are separate bits of state 312 and are classed as toggles (6), so X and Y
// can be on together as 0x3. The popup covers state 313, whose three choices kRow18 lays out as
// icons instead. Both rows act on the same two states.
const CatControl kRow3[] = {
    // HelpBar
    {'I', 312, 0x1, 0, 6, "Navigate along X", "Navigati"},
    {'I', 312, 0x2, 0, 6, "Navigate along Y", "Navigati"},
    {'I', 312, 0x4, 0, 6, "Navigate along Z", "Navigati"},
    {'U', 313, 0xFFFF, 0, 2, "Object", "coordina"},
    {'B', 65535, 0x0, 22, 0, "", ""},
};
// Uses the same state 490 as the URL field of kRow114, so the strip and that panel edit one value.
const CatControl kRow4[] = {
    // URLStrip
    {'N', 490, 0xFFFF, 0, 0, "URL", "URL"},
};
// First of four view rows (kRow5 to kRow8) that follow one numbering. State 306 gives each view
// its own hex digit: 0x1, 0x2 and 0x4 here, then 0x10, 0x100 and 0x1000 upwards for the later
// views. The display popup is state 466 plus the view number and the "View From" popup is 36 plus
// it, so view 1 has 467 and 37. This row also holds popups and an icon that the other three views
// lack.
const CatControl kRow5[] = {
    // Eye1
    {'U', 492, 0xFFFF, 0, 2, "Switch to World", "Switch"},
    {'U', 536, 0xFFFF, 0, 2, "Object Tool", "Tool"},
    {'I', 306, 0x1, 0, 2, "Eye Move", "Move"},
    {'I', 306, 0x2, 0, 2, "Eye Rotate", "Rotate"},
    {'I', 306, 0x4, 0, 2, "Zoom", "Zoom"},
    {'U', 467, 0xFFFF, 0, 0, "Wireframe", "Wirefram"},
    {'U', 437, 0xFFFF, 0, 2, "Render Current", "Current"},
    {'U', 37, 0xFFFF, 0, 2, "View From", "View"},
    {'U', 20, 0xFFFF, 0, 2, "New Top View", "New Top"},
    {'U', 70, 0xFFFF, 0, 2, "Undo", "Undo"},
    {'I', 32, 0x40, 0, 0, "3D Tool Guide", "3D Tool"},
};
// View 2 of the pattern in kRow5: display popup 468, view popup 38, and move, rotate and zoom in
// the second hex digit of state 306. Move is 0x1 shifted left by four bits, giving 0x10. The
// render popup keeps state 437, which all four views share.
const CatControl kRow6[] = {
    // Eye2
    {'U', 468, 0xFFFF, 0, 0, "Wireframe", "Wirefram"},
    {'U', 437, 0xFFFF, 0, 2, "Render Current", "Current"},
    {'U', 38, 0xFFFF, 0, 2, "View From", "View"},
    {'I', 306, 0x10, 0, 2, "Eye Move", "Move"},
    {'I', 306, 0x20, 0, 2, "Eye Rotate", "Rotate"},
    {'I', 306, 0x40, 0, 2, "Zoom", "Zoom"},
};
// View 3: popups 469 and 39, and the third hex digit of state 306. Zoom is 0x4 shifted left by
// eight bits, giving 0x400.
const CatControl kRow7[] = {
    // Eye3
    {'U', 469, 0xFFFF, 0, 0, "Wireframe", "Wirefram"},
    {'U', 437, 0xFFFF, 0, 2, "Render Current", "Current"},
    {'U', 39, 0xFFFF, 0, 2, "View From", "View"},
    {'I', 306, 0x100, 0, 2, "Eye Move", "Move"},
    {'I', 306, 0x200, 0, 2, "Eye Rotate", "Rotate"},
    {'I', 306, 0x400, 0, 2, "Zoom", "Zoom"},
};
// View 4: popups 470 and 40, and the top hex digit of state 306 (0x1000, 0x2000, 0x4000). Bit 0x8
// of each digit is left unused by the four views, and a fifth view would not fit in 16 bits.
const CatControl kRow8[] = {
    // Eye4
    {'U', 470, 0xFFFF, 0, 0, "Wireframe", "Wirefram"},
    {'U', 437, 0xFFFF, 0, 2, "Render Current", "Current"},
    {'U', 40, 0xFFFF, 0, 2, "View From", "View"},
    {'I', 306, 0x1000, 0, 2, "Eye Move", "Move"},
    {'I', 306, 0x2000, 0, 2, "Eye Rotate", "Rotate"},
    {'I', 306, 0x4000, 0, 2, "Zoom", "Zoom"},
};
// Four popups and nothing else. Each takes its label from the first item listed for its state in
// kPopupItems: "Undo" for 70, "Glue as Sibling" for 76, "Add Sphere" for 102 and "Add Camera" for
// 149. Reordering those items would leave the labels here out of step.
const CatControl kRow9[] = {
    // EditStrip
    {'U', 70, 0xFFFF, 0, 2, "Undo", "Undo"},
    {'U', 76, 0xFFFF, 0, 2, "Glue as Sibling", "Glue as"},
    {'U', 102, 0xFFFF, 0, 2, "Add Sphere", "Add"},
    {'U', 149, 0xFFFF, 0, 2, "Add Camera", "Add"},
};
// State 536 is a plain icon here, fixed to bit 0x1, while kRow5 and kRow115 show the same state as
// a popup with all its modes. The kind letter decides this, not the state.
const CatControl kRow10[] = {
    // NavStrip
    {'I', 536, 0x1, 0, 2, "Object Tool", "Tool"},
    {'U', 314, 0xFFFF, 0, 2, "Object Move", "Move"},
    {'U', 315, 0xFFFF, 0, 2, "Move up in", "Move up"},
};
// The first two entries are identical, down to the labels, so only their place in creation order
// separates them. Both count towards the 7 in the catalogue, and dropping one moves each later
// control up by one place. State 121 is a popup here, while kRow46 offers two of its choices as
// icons.
const CatControl kRow11[] = {
    // ModelStrip
    {'U', 100, 0xFFFF, 0, 2, "Point Edit", "Edit"},
    {'U', 100, 0xFFFF, 0, 2, "Point Edit", "Edit"},
    {'U', 75, 0xFFFF, 0, 2, "Deform Object", "Object"},
    {'U', 110, 0xFFFF, 0, 2, "Object Union", "Union"},
    {'I', 554, 0x1, 0, 2, "Metaball tool", "tool"},
    {'I', 558, 0x1, 0, 2, "PlastiForm", "PlastiFo"},
    {'U', 121, 0xFFFF, 0, 2, "Add Vertical", "Add"},
};
// State 36 stands both first and last with equal entries, so a search by state finds the first one
// only. The order, with state 589 between them, is part of the layout.
const CatControl kRow12[] = {
    // RenderStrip
    {'U', 36, 0xFFFF, 0, 2, "Object Tool", "Tool"},
    {'U', 589, 0xFFFF, 0, 2, "3D paint tool", "3D paint"},
    {'U', 36, 0xFFFF, 0, 2, "Object Tool", "Tool"},
};
// The icon picks bit 0x20 of state 551, which the popup of that state in kRow14 also lists as
// "Keyframe Editor". The two are routes to the same bit and must keep the same value.
const CatControl kRow13[] = {
    // AnimStrip
    {'I', 551, 0x20, 0, 2, "Keyframe Editor", "Keyframe"},
    {'U', 57, 0xFFFF, 0, 0, "Display", "Display"},
    {'U', 641, 0xFFFF, 0, 2, "Add custom", "Add"},
};
// The popups for 316 and 551 carry a general label that is not one of their items, unlike the one
// for 67, which shows its first item. State 67 is listed twice with equal entries, and both are
// counted.
const CatControl kRow14[] = {
    // UtilStrip
    {'U', 316, 0xFFFF, 0, 2, "Normalize", "Normaliz"},
    {'U', 551, 0xFFFF, 0, 2, "Attach/Remove", "Attach/R"},
    {'U', 67, 0xFFFF, 0, 2, "Dimensioning", "Dimensio"},
    {'U', 67, 0xFFFF, 0, 2, "Dimensioning", "Dimensio"},
};
// The nine transform fields use consecutive states 290 to 298 in the order position, rotation,
// scale, each as X, Y, Z. Scale Y, for example, is 290 + 3 * 2 + 1 = 297. After them the states no
// longer follow the layout order (287, 299, 288), so a state cannot be worked out from the row
// position. Popups 44 and 45 list the same nine units but are two independent settings, one for
// the world and one for the object.
const CatControl kRow15[] = {
    // NavInfoPanel
    {'N', 290, 0xFFFF, 0, 0, "Position X", "Position"},
    {'N', 291, 0xFFFF, 0, 0, "Position Y", "Position"},
    {'N', 292, 0xFFFF, 0, 0, "Position Z", "Position"},
    {'N', 293, 0xFFFF, 0, 0, "Rotate X", "Rotate X"},
    {'N', 294, 0xFFFF, 0, 0, "Rotate Y", "Rotate Y"},
    {'N', 295, 0xFFFF, 0, 0, "Rotate Z", "Rotate Z"},
    {'N', 296, 0xFFFF, 0, 0, "Scale X", "Scale X"},
    {'N', 297, 0xFFFF, 0, 0, "Scale Y", "Scale Y"},
    {'N', 298, 0xFFFF, 0, 0, "Scale Z", "Scale Z"},
    {'N', 287, 0xFFFF, 0, 0, "Name", "Name"},
    {'N', 299, 0xFFFF, 0, 0, "Vertices", "Vertices"},
    {'N', 288, 0xFFFF, 0, 0, "Polygons", "Polygons"},
    {'I', 43, 0x1, 0, 0, "Dynamic units", "Dynamic"},
    {'U', 44, 0xFFFF, 0, 0, "World Units", "World"},
    {'U', 45, 0xFFFF, 0, 0, "Object Units", "Units"},
    {'N', 505, 0xFFFF, 0, 0, "Object type", "Object type"},
    {'I', 494, 0x1, 0, 0, "Make object inlined", "Make the"},
    {'N', 506, 0xFFFF, 0, 0, "Level of Detail", "Level of"},
    {'I', 566, 0x2, 0, 0, "Hide object", "Hide object"},
};
// The four drawing modes are single bits of state 101 and are classed as choices (2). The side
// count is a separate numeric state, 109.
const CatControl kRow16[] = {
    // PolyPanel
    {'I', 101, 0x1, 0, 2, "Draw new polygon", "Draw new"},
    {'I', 101, 0x2, 0, 2, "Union with selected", "Union"},
    {'I', 101, 0x4, 0, 2, "Subtract new polygon", "Subtract"},
    {'I', 101, 0x8, 0, 2, "Intersect new polygon", "Intersec"},
    {'N', 109, 0xFFFF, 0, 0, "Polygon sides", "Regular"},
};
// Four projection shapes of state 455 skip bit 0x2. The "Object Tool" icon is bit 0x8000 of state
// 36, the same pair as the first popup item of that state. Applying the map has its own state,
// 454, so choosing a shape and applying it are different pairs.
const CatControl kRow17[] = {
    // UVMapPanel
    {'I', 455, 0x1, 0, 2, "Planar UV Projection", "Planar"},
    {'I', 455, 0x4, 0, 2, "Cylindrical UV map", "Cylindri"},
    {'I', 455, 0x8, 0, 2, "Spherical UV map", "Spherica"},
    {'I', 455, 0x10, 0, 2, "Cubic UV Projection", "Cubic UV"},
    {'I', 36, 0x8000, 0, 2, "Object Tool", "Tool"},
    {'I', 454, 0x1, 0, 2, "Apply to selection", "Apply UV"},
};
// Lays out as icons what kRow3 packs into a popup and three toggles. State 313 is classed as a
// choice (2), state 312 as toggles (6), although both use the bits 0x1, 0x2 and 0x4. The class has
// to come from this table, since the values cannot show it.
const CatControl kRow18[] = {
    // CoordsPanel
    {'I', 313, 0x1, 0, 2, "Object coordinates", "coordina"},
    {'I', 313, 0x2, 0, 2, "World coordinates", "World"},
    {'I', 313, 0x4, 0, 2, "Screen coordinates", "Screen"},
    {'I', 312, 0x1, 0, 6, "Navigate along X", "Navigati"},
    {'I', 312, 0x2, 0, 6, "Navigate along Y", "Navigati"},
    {'I', 312, 0x4, 0, 6, "Navigate along Z", "Navigati"},
};
// The first nine icons are separate bits of state 0, which is shared with other rows: kRow72 has
// 0x80, kRow111 has 0x40 and kRow108 has 0x8000. A new flag in state 0 must avoid the bits of all
// four rows. The icon on state 568 has value 0x0, so it names no bit, and testing the state
// against its value gives nothing.
const CatControl kRow19[] = {
    // SettingsPanel
    {'I', 0, 0x1, 0, 6, "Dynamic Pick", "Dynamic"},
    {'I', 0, 0x4, 0, 6, "Menubar at top", "Menubar"},
    {'I', 0, 0x2000, 0, 6, "Smaller window size", "Smaller"},
    {'I', 0, 0x4000, 0, 6, "Reverse pitching", "Reverse"},
    {'I', 0, 0x400, 0, 6, "Show panel titlebars", "Show"},
    {'I', 0, 0x20, 0, 6, "Tablet compatibility", "Tablet"},
    {'I', 0, 0x1000, 0, 6, "Screen space in views", "Screen"},
    {'I', 0, 0x8, 0, 6, "Reload current scene", "Reload"},
    {'I', 0, 0x100, 0, 6, "Save state on exit", "Save"},
    {'I', 649, 0x1, 0, 0, "Search subfolders", "Will"},
    {'I', 568, 0x0, 0, 0, "New texture directory", "New"},
    {'N', 567, 0xFFFF, 0, 0, "New texture", "New"},
    {'N', 509, 0xFFFF, 0, 0, "URL or filename", "URL or"},
    {'N', 510, 0xFFFF, 0, 0, "Proxy to use", "Proxy to"},
    {'N', 511, 0xFFFF, 0, 0, "Proxy port", "Proxy port"},
};
// Every icon here is one bit of state 48, whose other bits are spread over kRow21 (0x200, 0x2000)
// and kRow109 (0x8). The strip labels repeat: "Reverse" stands for two icons and "Advance" for
// three, so the (state, value) pair must identify a control, not its label.
const CatControl kRow20[] = {
    // AnimPanel
    {'I', 48, 0x1, 0, 2, "Record Key", "Record"},
    {'I', 48, 0x2, 0, 2, "Unset Key", "Unset"},
    {'I', 48, 0x4, 0, 2, "Play", "Play"},
    {'I', 48, 0x10, 0, 2, "Return to Start", "Return"},
    {'I', 48, 0x20, 0, 2, "Previous key frame", "Reverse"},
    {'I', 48, 0x40, 0, 2, "Next Key Frame", "Advance"},
    {'I', 48, 0x80, 0, 2, "Advance to End", "Advance"},
    {'I', 48, 0x100, 0, 2, "Previous frame", "Reverse"},
    {'N', 47, 0xFFFF, 0, 0, "Current Frame", "Current"},
    {'I', 48, 0x400, 0, 2, "Advance to Next Frame", "Advance"},
};
// The three frame-rate modes are bits of state 49 listed out of numeric order: NTSC 0x2, PAL 0x1,
// Film 0x4. The range runs from state 62 to state 50, so start and end are not neighbours. The two
// bits of state 48 are classed 0 here, while the bits in kRow20 are classed 2. Strip labels of the
// form "Opt n" give the 1-based place in the row, so "Opt 7" is the seventh entry and moving it
// means renaming it.
const CatControl kRow21[] = {
    // PlayPanel
    {'I', 59, 0x1, 0, 0, "Animate only selected", "Animate"},
    {'I', 59, 0x2, 0, 0, "Animate whole scene", "Animate"},
    {'I', 49, 0x2, 0, 0, "NTSC Mode", "NTSC"},
    {'I', 49, 0x1, 0, 0, "PAL Mode", "PAL Mode"},
    {'I', 49, 0x4, 0, 0, "Film Mode", "Film"},
    {'N', 62, 0xFFFF, 0, 0, "Play from frame", "Start"},
    {'I', 48, 0x2000, 0, 0, "Loop playback", "Opt 7"},
    {'N', 50, 0xFFFF, 0, 0, "Play to frame", "End"},
    {'I', 48, 0x200, 0, 0, "Play every frame", "Opt 9"},
};
// A pattern that many colour rows repeat: a button with behaviour 13 on one state, then a button
// with behaviour 14 on the state two above it, here 239 and 241. Both labels are equal, so the
// behaviour and the state tell the buttons apart.
const CatControl kRow22[] = {
    // ColPickPanel
    {'B', 239, 0xFFFF, 13, 0, "Material color", "color"},
    {'B', 241, 0xFFFF, 14, 0, "Material color", "color"},
};
// The only button with behaviour 11. It is bound to bit 0x1 of state 251 and has no labels.
const CatControl kRow23[] = {
    // MatEditPanel
    {'B', 251, 0x1, 11, 0, "", ""},
};
// Shading comes as two choice groups, states 230 and 235. Bit 0x2 switches a map on in each of
// three states: 252 for texture, 159 for bump and 167 for environment. State 252 also holds the
// procedural kinds in bits 0x400, 0x800 and 0x1000, so code that changes the texture toggle must
// leave those bits as they are.
const CatControl kRow24[] = {
    // MatMapPanel
    {'I', 230, 0x1, 0, 2, "Faceted", "Faceted"},
    {'I', 230, 0x2, 0, 2, "AutoFacet", "AutoFace"},
    {'I', 230, 0x4, 0, 2, "Smooth", "Smooth"},
    {'I', 235, 0x1, 0, 2, "Flat shaded", "Flat"},
    {'I', 235, 0x2, 0, 2, "Phong shaded", "Phong"},
    {'I', 235, 0x4, 0, 2, "Metal shaded", "Metal"},
    {'I', 252, 0x2, 0, 6, "Texture Map", "Texture"},
    {'I', 159, 0x2, 0, 6, "Bump Map", "Bump Map"},
    {'I', 167, 0x2, 0, 6, "Environment Map", "Environm"},
    {'I', 252, 0x1000, 0, 0, "Procedural Granite", "Procedur"},
    {'I', 252, 0x400, 0, 0, "Procedural Marble", "Procedur"},
    {'I', 252, 0x800, 0, 0, "Procedural Wood", "Procedur"},
};
// For buttons with behaviour 12 the value is a parameter, not a bit to test: 0x3 here, 0x4 for the
// bump map in kRow26 and 0x5 for the environment maps. The fields are grouped by axis, with repeat
// and offset for U and then for V, so the states run 257, 254, 258, 255.
const CatControl kRow25[] = {
    // TxtrMapPanel
    {'B', 253, 0x3, 12, 0, "Get Texture Map", "Get"},
    {'I', 259, 0x1, 0, 6, "Transparency overlay", "Transpar"},
    {'I', 259, 0x4, 0, 6, "Motion Picture", "Motion"},
    {'N', 257, 0xFFFF, 0, 0, "Repeat U", "Repeat U"},
    {'N', 254, 0xFFFF, 0, 0, "Offset U", "Offset U"},
    {'N', 258, 0xFFFF, 0, 0, "Repeat V", "Repeat V"},
    {'N', 255, 0xFFFF, 0, 0, "Offset V", "Offset V"},
};
// Same job as kRow25 for the bump map, but the fields are grouped by quantity, repeat U and V and
// then offset U and V. The two rows cannot share one position table. The motion toggle is bit 0x4
// of state 159, next to the on/off bit 0x2 that kRow24 sets.
const CatControl kRow26[] = {
    // BumpMapPanel
    {'B', 160, 0x4, 12, 0, "Get Bump Map", "Get Bump"},
    {'N', 164, 0xFFFF, 0, 0, "Amplitude", "Amplitude"},
    {'I', 159, 0x4, 0, 6, "Motion Picture", "Motion"},
    {'N', 165, 0xFFFF, 0, 0, "Repeat U", "Repeat U"},
    {'N', 166, 0xFFFF, 0, 0, "Repeat V", "Repeat V"},
    {'N', 162, 0xFFFF, 0, 0, "Offset U", "Offset U"},
    {'N', 163, 0xFFFF, 0, 0, "Offset V", "Offset V"},
};
// Each of the three states 231 to 233 appears twice, first as a slider and then as a numeric
// field. Both carry the same pair, so they show one value, and only the kind letter separates
// them. The other RGB rows repeat this order of slider, then field.
const CatControl kRow27[] = {
    // ColorPanel
    {'S', 231, 0xFFFF, 0, 0, "", ""}, {'N', 231, 0xFFFF, 0, 0, "", ""},
    {'S', 232, 0xFFFF, 0, 0, "", ""}, {'N', 232, 0xFFFF, 0, 0, "", ""},
    {'S', 233, 0xFFFF, 0, 0, "", ""}, {'N', 233, 0xFFFF, 0, 0, "", ""},
};
// The five material attributes as sliders. kRow50 lists the same states in the same order with the
// same labels, but as numeric fields, so a change to one row belongs in the other too.
const CatControl kRow28[] = {
    // ShadAttrPanel
    {'S', 236, 0xFFFF, 0, 0, "Ambient Glow", "Ambient"},
    {'S', 237, 0xFFFF, 0, 0, "Shininess", "Shinines"},
    {'S', 238, 0xFFFF, 0, 0, "Roughness", "Roughnes"},
    {'S', 234, 0xFFFF, 0, 0, "Transparency", "Transpar"},
    {'S', 242, 0xFFFF, 0, 0, "Refraction index", "Index of"},
};
// Bits 0x1, 0x10, 0x20 and 0x40 of state 57 are icons here and also items of the popup for 57 in
// kRow13, so their meaning has to stay the same in both. State 58 uses 0x40 as well, but for
// handles. The same number in another state is unrelated.
const CatControl kRow29[] = {
    // PathPanel
    {'I', 314, 0x40, 0, 2, "Point Move", "Move"},
    {'I', 314, 0x200, 0, 0, "Draw new spline point", "Draw new"},
    {'I', 57, 0x1, 0, 0, "Start new spline", "Start"},
    {'I', 57, 0x10, 0, 0, "Display interpolated", "Display"},
    {'I', 58, 0x40, 0, 0, "All spline handles", "All"},
    {'N', 51, 0xFFFF, 0, 0, "Spline vertices", "Number"},
    {'I', 57, 0x20, 0, 0, "Add new spline point", "Add new"},
    {'I', 57, 0x40, 0, 0, "Delete spline point", "Delete"},
};
// All eight icons live in state 112, which carries three groups: corner type (0x2, 0x40, 0x10),
// transform (0x100, 0x200, 0x400) and scope (0x1, 0x20). The groups are not in neighbouring bits,
// so none can be cut out with a simple shift.
const CatControl kRow30[] = {
    // SplinePanel
    {'I', 112, 0x2, 0, 2, "Sharp corner", "Sharp"},
    {'I', 112, 0x40, 0, 2, "Smooth corner", "Smooth"},
    {'I', 112, 0x10, 0, 2, "Very smooth corner", "Very"},
    {'I', 112, 0x100, 0, 2, "Move spline parameters", "Move"},
    {'I', 112, 0x200, 0, 2, "Rotate spline", "Rotate"},
    {'I', 112, 0x400, 0, 2, "Scale spline", "Scale"},
    {'I', 112, 0x1, 0, 2, "Selected point only", "paramete"},
    {'I', 112, 0x20, 0, 2, "All points", "All points"},
};
// This facet angle is state 111. The one in kRow48 is state 229, a separate value despite the
// similar label.
const CatControl kRow31[] = {
    // QDivPanel
    {'N', 111, 0xFFFF, 0, 0, "Auto facet angle", "Facet angle"},
};
// The three subdivision modes are bits of state 99, listed as 0x4, 0x2, 0x1 with numeric fields
// between them. Smoothness, state 69, is shared with kRow34 and kRow45, so changing it here
// changes what those panels show. Bit 0x10 of state 97 belongs with the editing bits in kRow37.
// The subdivision level has an empty strip label.
const CatControl kRow32[] = {
    // PEditPanel
    {'U', 98, 0xFFFF, 0, 0, "Draw", "Draw"},
    {'I', 99, 0x4, 0, 0, "Subdivide to quads", "Dynamic"},
    {'N', 69, 0xFFFF, 0, 0, "Smoothness", "Smoothness"},
    {'I', 99, 0x2, 0, 0, "Subdivide to triangles", "Dynamic"},
    {'N', 487, 0xFFFF, 0, 0, "Subdivision level", ""},
    {'I', 99, 0x1, 0, 0, "No dynamic subdivision", "No"},
    {'I', 97, 0x10, 0, 0, "Animate point edits", "Opt 7"},
};
// The value 0x70 is the one icon value made of several bits: 0x10 | 0x20 | 0x40, the three
// "Sections" items in the popup of state 73. A test for any bit set and a test for equality give
// different results when only one section is on. The popup after it is bound to the same state.
const CatControl kRow33[] = {
    // DeformPanel
    {'I', 71, 0x200, 0, 0, "Real-time deformation", "Real"},
    {'I', 71, 0x1, 0, 0, "Show control handles", "Show"},
    {'I', 73, 0x70, 0, 0, "Show cross sections", "Show"},
    {'U', 73, 0xFFFF, 0, 0, "Draw", "Draw"},
};
// Continues state 71 from kRow33, which holds bits 0x1 and 0x200. Bit 0x400 is offered again in
// kRow45, together with the shared smoothness state 69. The last two strip labels are both "Show",
// so the values 0x1000 and 0x800 are needed to tell them apart.
const CatControl kRow34[] = {
    // Deform2Panel
    {'I', 71, 0x2000, 0, 0, "Erase deformation", "Erase"},
    {'I', 71, 0x4000, 0, 0, "Copy deformation", "Copy"},
    {'I', 71, 0x8, 0, 0, "New surface", "New"},
    {'I', 71, 0x400, 0, 0, "Dynamic Quadrangle", "Dynamic"},
    {'N', 69, 0xFFFF, 0, 0, "Smoothness", "Smoothness"},
    {'I', 71, 0x1000, 0, 0, "Scope handles", "Show"},
    {'I', 71, 0x800, 0, 0, "Sharpness handles", "Show"},
};
// Moving and scaling are modes of the navigation state 314 (0x800 and 0x1000), where the popup
// calls them "Move Material" and "Scale Material". The other seven icons are the bits 0x1 to 0x40
// of state 429, listed in layout order: "Previous" is 0x8 and stands before "Next", which is 0x4.
const CatControl kRow35[] = {
    // MatRectPanel
    {'I', 314, 0x800, 0, 2, "Move Rectangle", "Move"},
    {'I', 314, 0x1000, 0, 2, "Scale Rectangle", "Scale"},
    {'I', 429, 0x1, 0, 2, "Create Rectangle", "Create"},
    {'I', 429, 0x2, 0, 2, "Delete Rectangle", "Delete"},
    {'I', 429, 0x8, 0, 2, "Previous Rectangle", "Previous"},
    {'I', 429, 0x4, 0, 2, "Next Rectangle", "Next"},
    {'I', 429, 0x10, 0, 2, "Paint Rectangle", "Paint"},
    {'I', 429, 0x20, 0, 2, "Get rectangle material", "Get"},
    {'I', 429, 0x40, 0, 2, "Rectangle to Top", "Bring"},
};
// The roll switch is bit 0x1 of state 52, and the bank amount is its own numeric state, 56.
// Turning the switch and editing the amount therefore touch different variables.
const CatControl kRow36[] = {
    // LookAheadPanel
    {'N', 54, 0xFFFF, 0, 0, "Look Ahead", "Look"},
    {'N', 55, 0xFFFF, 0, 0, "Look Ahead Bias", "Look"},
    {'I', 52, 0x1, 0, 0, "Roll Object in Curves", "Roll"},
    {'N', 56, 0xFFFF, 0, 0, "Bank value", "Bank"},
};
// The point modes 0x40, 0x80 and 0x100 follow the object modes 0x8, 0x10 and 0x20 of state 314 in
// kRow139, each shifted left by three bits. Rotate, for example, goes from 0x10 to 0x80. State 97
// supplies five editing bits, and its remaining bit 0x10 is in kRow32.
const CatControl kRow37[] = {
    // PEditNavPanel
    {'I', 314, 0x40, 0, 2, "Point Move", "Move"},
    {'I', 314, 0x80, 0, 2, "Point Rotate", "Rotate"},
    {'I', 314, 0x100, 0, 2, "Point Scale", "Scale"},
    {'I', 97, 0x1, 0, 2, "Slice by line/plane", "Slice"},
    {'I', 97, 0x2, 0, 2, "Separate selected part", "Separate"},
    {'I', 97, 0x20, 0, 2, "Flip Face", "Flip"},
    {'I', 97, 0x4, 0, 2, "Weld Vertices", "Weld"},
    {'I', 97, 0x8, 0, 2, "Erase Vertices", "Erase"},
};
// Two unlabelled buttons on state 65535 differ by behaviour, 16 and 17. Between them come the add
// and remove bits of state 244 and a load/save button whose value 0x208 is a parameter of
// behaviour 12. kRow44 is the counterpart for paths.
const CatControl kRow38[] = {
    // MatLibPanel
    {'B', 65535, 0x0, 16, 0, "", ""},
    {'I', 244, 0x1, 0, 0, "Add to library", "Add"},
    {'I', 244, 0x2, 0, 0, "Remove from library", "Remove"},
    {'B', 250, 0x208, 12, 0, "Load/Save", "Load/Sav"},
    {'B', 65535, 0x0, 17, 0, "", ""},
    {'N', 246, 0xFFFF, 0, 0, "Material name", ""},
};
// The colour button is bound to state 151 with value 0x0, while the numeric field in kRow51 uses
// 0xFFFF for the same state. A lookup by state and value therefore sees two different controls. It
// is also the one button with behaviour 13 that has no partner with behaviour 14 in its row.
// Falloff (154) and shadow casting (150) are two separate choice groups.
const CatControl kRow39[] = {
    // LightPanel
    {'B', 151, 0x0, 13, 0, "Color of", "Color of"},
    {'S', 155, 0xFFFF, 0, 0, "Intensity", "Intensity"},
    {'I', 154, 0x1, 0, 2, "No falloff", "No falloff"},
    {'I', 154, 0x2, 0, 2, "Linear falloff", "Linear"},
    {'I', 154, 0x4, 0, 2, "Squared falloff", "Squared"},
    {'I', 150, 0x2, 0, 2, "Do not cast shadows", "Do not"},
    {'I', 150, 0x1, 0, 2, "Cast shadows", "Cast shadows"},
};
// Bit 0x4 of state 82 is shared with kRow42, so following the path is one setting for both panels.
// The strip label "Opt 2" gives its place here, and the same pair reads "Opt 5" there.
const CatControl kRow40[] = {
    // MacroPanel
    {'N', 83, 0xFFFF, 0, 0, "Macro steps", "Macro steps"},
    {'I', 82, 0x4, 0, 0, "Follow path direction", "Opt 2"},
};
// The five lathe values use the consecutive states 77 to 81 in row order, so the state is 76 plus
// the 1-based place in the row.
const CatControl kRow41[] = {
    // LathePanel
    {'N', 77, 0xFFFF, 0, 0, "Segments", "Segments"}, {'N', 78, 0xFFFF, 0, 0, "Angle", "Angle"},
    {'N', 79, 0xFFFF, 0, 0, "Scale", "Scale"}, {'N', 80, 0xFFFF, 0, 0, "Axis turn", "Axis turn"},
    {'N', 81, 0xFFFF, 0, 0, "Ratio", "Ratio"},
};
// The segment count comes first although its state, 120, is the highest. Length, scale and twist
// follow as 117 to 119. The last entry is the path setting that kRow40 also shows.
const CatControl kRow42[] = {
    // SweepPanel
    {'N', 120, 0xFFFF, 0, 0, "Sweep segments", "Segments"},          {'N', 117, 0xFFFF, 0, 0, "Sweep length", "Length"},
    {'N', 118, 0xFFFF, 0, 0, "Sweep scale", "Sweep scale"},          {'N', 119, 0xFFFF, 0, 0, "Sweep twist", "Sweep twist"},
    {'I', 82, 0x4, 0, 0, "Follow path direction", "Opt 5"},
};
// The two bevel values are far apart, states 68 and 488, so neither can be derived from the other.
const CatControl kRow43[] = {
    // BevelPanel
    {'N', 68, 0xFFFF, 0, 0, "Bevel lift", "Bevel"},
    {'N', 488, 0xFFFF, 0, 0, "Bevel size", "Bevel size"},
};
// Counterpart of kRow38 for paths: add and remove are bits 0x1 and 0x2 of state 84, and the
// load/save value is 0x209 where materials have 0x208. The two unlabelled buttons come last here,
// with behaviours 19 and 20.
const CatControl kRow44[] = {
    // PathLibPanel
    {'N', 85, 0xFFFF, 0, 0, "Path name", "Path name"},
    {'B', 31, 0x209, 12, 0, "Load/Save Path", "Load/Sav"},
    {'I', 84, 0x1, 0, 0, "Add Path to Library", "Add Path"},
    {'I', 84, 0x2, 0, 0, "Remove from library", "Remove"},
    {'B', 65535, 0x0, 19, 0, "", ""},
    {'B', 65535, 0x0, 20, 0, "", ""},
};
// Pull, twist and stretch take the top three bits of state 314, and 0x8000 is the highest bit a
// 16-bit state can hold. The three plane icons of state 74 share one strip label, so 0x10, 0x20
// and 0x40 identify X, Y and Z. The last two entries repeat controls of kRow34.
const CatControl kRow45[] = {
    // DeformNavPanel
    {'I', 314, 0x2000, 0, 2, "Pull / Push", "Pull /"},
    {'I', 314, 0x4000, 0, 2, "Twist", "Twist"},
    {'I', 314, 0x8000, 0, 2, "Stretch", "Stretch"},
    {'I', 74, 0x10, 0, 0, "Along X plane", "Deformat"},
    {'I', 74, 0x20, 0, 0, "Along Y plane", "Deformat"},
    {'I', 74, 0x40, 0, 0, "Along Z plane", "Deformat"},
    {'I', 74, 0x8, 0, 0, "Local deformation", "Local"},
    {'I', 71, 0x400, 0, 0, "Dynamic Quadrangle", "Dynamic"},
    {'N', 69, 0xFFFF, 0, 0, "Smoothness", "Smoothness"},
};
// Spreads four popups out as icons, but not completely. State 102 gives six of its seven shapes,
// leaving "Add Cut Cone" (0x10) to the popup. State 149 gives all four of its items, state 121
// only the two text items and state 75 only the three standalone ones. The camera is placed before
// the text icons, apart from the lights of the same state.
const CatControl kRow46[] = {
    // PrimPanel
    {'I', 102, 0x40, 0, 2, "Add Plane", "Add"},
    {'I', 102, 0x4, 0, 2, "Add Cone", "Add Cone"},
    {'I', 102, 0x8, 0, 2, "Add Cube", "Add Cube"},
    {'I', 102, 0x1, 0, 2, "Add Sphere", "Add"},
    {'I', 102, 0x2, 0, 2, "Add Cylinder", "Add"},
    {'I', 102, 0x20, 0, 2, "Add Torus", "Add"},
    {'I', 149, 0x8, 0, 2, "Add Camera", "Add"},
    {'I', 121, 0x2, 0, 2, "Add Vertical Text", "Add"},
    {'I', 121, 0x4, 0, 2, "Add Horizontal Text", "Add"},
    {'I', 149, 0x1, 0, 2, "Add Infinite Light", "Add"},
    {'I', 149, 0x2, 0, 2, "Add Local Light", "Add"},
    {'I', 149, 0x4, 0, 2, "Add Spotlight", "Add"},
    {'I', 75, 0x400, 0, 2, "Add Standalone Plane", "Add"},
    {'I', 75, 0x200, 0, 2, "Add Standalone Pipe", "Add"},
    {'I', 75, 0x100, 0, 2, "Add Standalone Object", "Add"},
};
// U and V are separate bits of state 453, so a value of 0x3 would mean both directions.
const CatControl kRow47[] = {
    // UVCoordPanel
    {'I', 453, 0x1, 0, 0, "Move along U", "Move along U"},
    {'I', 453, 0x2, 0, 0, "Move along V", "Move along V"},
};
// The material facet angle, state 229. Polygon division uses state 111 in kRow31.
const CatControl kRow48[] = {
    // AutoFacetPanel
    {'N', 229, 0xFFFF, 0, 0, "Facet angle", "Facet angle"},
};
// In state 156 the size bits equal the map size itself: 0x80 is 128, 0x100 is 256 and 0x200 is
// 512. Bit 0x1 of that state is a flag, so the size must be masked before it is used as a number.
// State 158 counts in bits instead, where sharpness 3 is 0x4 and not 3.
const CatControl kRow49[] = {
    // ShadowPanel
    {'I', 157, 0x4, 0, 2, "Ray Traced shadows", "Ray"},
    {'I', 157, 0x8, 0, 2, "Shadow map shadows", "Memory"},
    {'I', 156, 0x80, 0, 0, "Map 128", "Map 128"},
    {'I', 156, 0x100, 0, 0, "Map 256", "Map 256"},
    {'I', 156, 0x200, 0, 0, "Map 512", "Map 512"},
    {'I', 156, 0x1, 0, 0, "Keep map size", "Opt 6"},
    {'I', 158, 0x1, 0, 0, "Sharpness 1", "Sharpness 1"},
    {'I', 158, 0x2, 0, 0, "Sharpness 2", "Sharpness 2"},
    {'I', 158, 0x4, 0, 0, "Sharpness 3", "Sharpness 3"},
};
// Numeric twin of kRow28: the same five states in the same order, with kind 'N' in place of 'S'.
const CatControl kRow50[] = {
    // ShadAttrNumPanel
    {'N', 236, 0xFFFF, 0, 0, "Ambient Glow", "Ambient"},
    {'N', 237, 0xFFFF, 0, 0, "Shininess", "Shinines"},
    {'N', 238, 0xFFFF, 0, 0, "Roughness", "Roughnes"},
    {'N', 234, 0xFFFF, 0, 0, "Transparency", "Transpar"},
    {'N', 242, 0xFFFF, 0, 0, "Refraction index", "Index of"},
};
// Intensity, state 155, is the value that the slider in kRow39 shows, and state 151 is also the
// state of that row's colour button. Saturation is state 152.
const CatControl kRow51[] = {
    // LightNumPanel
    {'N', 151, 0xFFFF, 0, 0, "Light hue", "Light color"},
    {'N', 152, 0xFFFF, 0, 0, "Saturation", "Light hue"},
    {'N', 155, 0xFFFF, 0, 0, "Intensity", "Intensity"},
};
// Four groups of colour button, amount and one more field. The colour states step by five, so
// colour n is 182 + 5 * (n - 1), and its amount is four above that: colour 3 is 192 and amount 3
// is 196. The third field is scale X, Y and Z (203 to 205), then the overall sharpness, 202. The
// colour buttons have behaviour 23 and carry the first of the three states that kRow63 to kRow66
// edit.
const CatControl kRow52[] = {
    // GranitePanel
    {'B', 182, 0xFFFF, 23, 0, "Color 1", "Granite"},
    {'N', 186, 0xFFFF, 0, 0, "Amount 1", "Amount 1"},
    {'N', 203, 0xFFFF, 0, 0, "Scale X", "Scale X"},
    {'B', 187, 0xFFFF, 23, 0, "Color 2", "Granite"},
    {'N', 191, 0xFFFF, 0, 0, "Amount 2", "Amount 2"},
    {'N', 204, 0xFFFF, 0, 0, "Scale Y", "Scale Y"},
    {'B', 192, 0xFFFF, 23, 0, "Color 3", "Granite"},
    {'N', 196, 0xFFFF, 0, 0, "Amount 3", "Amount 3"},
    {'N', 205, 0xFFFF, 0, 0, "Scale Z", "Scale Z"},
    {'B', 197, 0xFFFF, 23, 0, "Color 4", "Granite"},
    {'N', 201, 0xFFFF, 0, 0, "Amount 4", "Amount 4"},
    {'N', 202, 0xFFFF, 0, 0, "Sharpness", "Overall"},
};
// Buttons 13 and 14 sit on states 170 and 172, and the next colours move up by three each. Alpha
// is state 185, directly after the RGB states 182 to 184 of the first granite colour, so it
// follows the step of five and not the step of three.
const CatControl kRow53[] = {
    // GraniteColor1Panel
    {'B', 170, 0xFFFF, 13, 0, "", ""},
    {'B', 172, 0xFFFF, 14, 0, "", ""},
    {'S', 185, 0xFFFF, 0, 0, "Alpha", "Alpha"},
};
// Second granite colour: the button pair moves up by three to 173 and 175, and alpha moves up by
// five to 190.
const CatControl kRow54[] = {
    // GraniteColor2Panel
    {'B', 173, 0xFFFF, 13, 0, "", ""},
    {'B', 175, 0xFFFF, 14, 0, "", ""},
    {'S', 190, 0xFFFF, 0, 0, "Alpha", "Alpha"},
};
// Third granite colour, with the button pair 176 and 178. Alpha is 185 + 2 * 5 = 195.
const CatControl kRow55[] = {
    // GraniteColor3Panel
    {'B', 176, 0xFFFF, 13, 0, "", ""},
    {'B', 178, 0xFFFF, 14, 0, "", ""},
    {'S', 195, 0xFFFF, 0, 0, "Alpha", "Alpha"},
};
// Fourth granite colour, with the button pair 179 and 181. Alpha is 185 + 3 * 5 = 200, and the
// amount in state 201 follows it.
const CatControl kRow56[] = {
    // GraniteColor4Panel
    {'B', 179, 0xFFFF, 13, 0, "", ""},
    {'B', 181, 0xFFFF, 14, 0, "", ""},
    {'S', 200, 0xFFFF, 0, 0, "Alpha", "Alpha"},
};
// The three vein axes are bits of state 223 and share the strip label "Overall", so the values
// 0x1, 0x2 and 0x4 identify X, Y and Z. The scales 224 to 226 alternate with turbulence and
// sharpness, so their places in the row are not consecutive. The colour buttons point at 210 and
// 217, the first states of kRow67 and kRow68.
const CatControl kRow57[] = {
    // MarblePanel
    {'B', 210, 0xFFFF, 23, 0, "Stone color", "Stone color"},
    {'I', 223, 0x1, 0, 0, "Veins along X", "Overall"},
    {'I', 223, 0x2, 0, 0, "Veins along Y", "Overall"},
    {'I', 223, 0x4, 0, 0, "Veins along Z", "Overall"},
    {'B', 217, 0xFFFF, 23, 0, "Color of veins", "Color of"},
    {'N', 224, 0xFFFF, 0, 0, "Marble scale X", "Scale of"},
    {'N', 221, 0xFFFF, 0, 0, "Vein turbulence", "Vein"},
    {'N', 225, 0xFFFF, 0, 0, "Marble scale Y", "Scale of"},
    {'N', 222, 0xFFFF, 0, 0, "Vein sharpness", "Vein"},
    {'N', 226, 0xFFFF, 0, 0, "Marble scale Z", "Scale of"},
};
// The stone colour takes seven consecutive states from 207: the button pair uses the first and
// third, RGB is 210 to 212 and alpha is 213. The vein colour and both wood colours use the same
// block layout.
const CatControl kRow58[] = {
    // MarbleStoneColorPanel
    {'B', 207, 0xFFFF, 13, 0, "", ""},
    {'B', 209, 0xFFFF, 14, 0, "", ""},
    {'S', 213, 0xFFFF, 0, 0, "Alpha", "Alpha"},
};
// The block of kRow58 moved up by seven: buttons 214 and 216, RGB 217 to 219 and alpha 220.
const CatControl kRow59[] = {
    // MarbleVeinColorPanel
    {'B', 214, 0xFFFF, 13, 0, "", ""},
    {'B', 216, 0xFFFF, 14, 0, "", ""},
    {'S', 220, 0xFFFF, 0, 0, "Alpha", "Alpha"},
};
// Built like the marble row: two colour buttons, an axis in bits 0x1, 0x2 and 0x4 of state 282,
// and then scales 283 to 285 alternating with other fields. Several strip labels repeat, such as
// "Variatio" for states 277 and 278, so a strip label cannot serve as a key.
const CatControl kRow60[] = {
    // WoodPanel
    {'B', 264, 0xFFFF, 23, 0, "Spring color", "Color of"},
    {'B', 271, 0xFFFF, 23, 0, "Summer color", "Color of"},
    {'I', 282, 0x1, 0, 0, "Grain along X", "Axis of"},
    {'I', 282, 0x2, 0, 0, "Grain along Y", "Axis of"},
    {'I', 282, 0x4, 0, 0, "Grain along Z", "Axis of"},
    {'N', 275, 0xFFFF, 0, 0, "Spring ratio", "Ratio of"},
    {'N', 286, 0xFFFF, 0, 0, "Base value", "Base"},
    {'N', 276, 0xFFFF, 0, 0, "Ring density", "Density"},
    {'N', 283, 0xFFFF, 0, 0, "Wood scale X", "Wood scale X"},
    {'N', 277, 0xFFFF, 0, 0, "Width variation", "Variatio"},
    {'N', 284, 0xFFFF, 0, 0, "Wood scale Y", "Wood scale Y"},
    {'N', 278, 0xFFFF, 0, 0, "Shape variation", "Variatio"},
    {'N', 285, 0xFFFF, 0, 0, "Wood scale Z", "Wood scale Z"},
};
// Seven-state block starting at 261, as in kRow58: buttons 261 and 263, RGB from 264 and alpha
// 267.
const CatControl kRow61[] = {
    // SpringWoodColorPanel
    {'B', 261, 0xFFFF, 13, 0, "", ""},
    {'B', 263, 0xFFFF, 14, 0, "", ""},
    {'S', 267, 0xFFFF, 0, 0, "Alpha", "Alpha"},
};
// Seven-state block starting at 268: buttons 268 and 270, RGB from 271 and alpha 274.
const CatControl kRow62[] = {
    // SummerWoodColorPanel
    {'B', 268, 0xFFFF, 13, 0, "", ""},
    {'B', 270, 0xFFFF, 14, 0, "", ""},
    {'S', 274, 0xFFFF, 0, 0, "Alpha", "Alpha"},
};
// States 182 to 184, each as a slider and then a field. Only the first pair has labels, and the
// other four controls have empty strings for both the panel and the strip. The first state is also
// the one carried by the "Color 1" button in kRow52.
const CatControl kRow63[] = {
    // GraniteRGBColor1Panel
    {'S', 182, 0xFFFF, 0, 0, "Granite color", "Granite"},
    {'N', 182, 0xFFFF, 0, 0, "Granite color", "Granite"},
    {'S', 183, 0xFFFF, 0, 0, "", ""},
    {'N', 183, 0xFFFF, 0, 0, "", ""},
    {'S', 184, 0xFFFF, 0, 0, "", ""},
    {'N', 184, 0xFFFF, 0, 0, "", ""},
};
// Second granite colour, states 187 to 189, five above kRow63. State 187 is also on the "Color 2"
// button of kRow52.
const CatControl kRow64[] = {
    // GraniteRGBColor2Panel
    {'S', 187, 0xFFFF, 0, 0, "Granite color", "Granite"},
    {'N', 187, 0xFFFF, 0, 0, "Granite color", "Granite"},
    {'S', 188, 0xFFFF, 0, 0, "", ""},
    {'N', 188, 0xFFFF, 0, 0, "", ""},
    {'S', 189, 0xFFFF, 0, 0, "", ""},
    {'N', 189, 0xFFFF, 0, 0, "", ""},
};
// Third granite colour, states 192 to 194, matching the "Color 3" button on state 192.
const CatControl kRow65[] = {
    // GraniteRGBColor3Panel
    {'S', 192, 0xFFFF, 0, 0, "Granite color", "Granite"},
    {'N', 192, 0xFFFF, 0, 0, "Granite color", "Granite"},
    {'S', 193, 0xFFFF, 0, 0, "", ""},
    {'N', 193, 0xFFFF, 0, 0, "", ""},
    {'S', 194, 0xFFFF, 0, 0, "", ""},
    {'N', 194, 0xFFFF, 0, 0, "", ""},
};
// Fourth granite colour, states 197 to 199. Its labels are the same as those of the other three
// granite rows, so only the states show which colour is being edited.
const CatControl kRow66[] = {
    // GraniteRGBColor4Panel
    {'S', 197, 0xFFFF, 0, 0, "Granite color", "Granite"},
    {'N', 197, 0xFFFF, 0, 0, "Granite color", "Granite"},
    {'S', 198, 0xFFFF, 0, 0, "", ""},
    {'N', 198, 0xFFFF, 0, 0, "", ""},
    {'S', 199, 0xFFFF, 0, 0, "", ""},
    {'N', 199, 0xFFFF, 0, 0, "", ""},
};
// Stone colour, states 210 to 212. The stone button in kRow57 carries 210, and alpha follows at
// 213 in kRow58.
const CatControl kRow67[] = {
    // MarbleStoneRGBColorPanel
    {'S', 210, 0xFFFF, 0, 0, "Stone color", "Stone color"},
    {'N', 210, 0xFFFF, 0, 0, "Stone color", "Stone color"},
    {'S', 211, 0xFFFF, 0, 0, "", ""},
    {'N', 211, 0xFFFF, 0, 0, "", ""},
    {'S', 212, 0xFFFF, 0, 0, "", ""},
    {'N', 212, 0xFFFF, 0, 0, "", ""},
};
// Vein colour, states 217 to 219, seven above the stone colour. The panel label is longer than the
// one on the button in kRow57, although both name state 217.
const CatControl kRow68[] = {
    // MarbleVeinRGBColorPanel
    {'S', 217, 0xFFFF, 0, 0, "Color of veins in marble", "Color of"},
    {'N', 217, 0xFFFF, 0, 0, "Color of veins in marble", "Color of"},
    {'S', 218, 0xFFFF, 0, 0, "", ""},
    {'N', 218, 0xFFFF, 0, 0, "", ""},
    {'S', 219, 0xFFFF, 0, 0, "", ""},
    {'N', 219, 0xFFFF, 0, 0, "", ""},
};
// Spring wood colour, states 264 to 266, reached by the same first state as the button in kRow60.
const CatControl kRow69[] = {
    // SpringWoodRGBColorPanel
    {'S', 264, 0xFFFF, 0, 0, "Spring color", "Color of"},
    {'N', 264, 0xFFFF, 0, 0, "Spring color", "Color of"},
    {'S', 265, 0xFFFF, 0, 0, "", ""},
    {'N', 265, 0xFFFF, 0, 0, "", ""},
    {'S', 266, 0xFFFF, 0, 0, "", ""},
    {'N', 266, 0xFFFF, 0, 0, "", ""},
};
// Summer wood colour, states 271 to 273. It shares the strip label "Color of" with the spring row,
// so the state is what separates them.
const CatControl kRow70[] = {
    // SummerWoodRGBColorPanel
    {'S', 271, 0xFFFF, 0, 0, "Summer color", "Color of"},
    {'N', 271, 0xFFFF, 0, 0, "Summer color", "Color of"},
    {'S', 272, 0xFFFF, 0, 0, "", ""},
    {'N', 272, 0xFFFF, 0, 0, "", ""},
    {'S', 273, 0xFFFF, 0, 0, "", ""},
    {'N', 273, 0xFFFF, 0, 0, "", ""},
};
// Three pairs of switch and number: bit 0x1 of state 307 goes with state 308, 0x2 with 309 and 0x4
// with 310. The numeric fields have no labels of their own, so each depends on standing right
// after its switch.
const CatControl kRow71[] = {
    // GridPanel
    {'I', 307, 0x1, 0, 0, "Option 1", "Opt 1"}, {'N', 308, 0xFFFF, 0, 0, "", ""},
    {'I', 307, 0x2, 0, 0, "Option 3", "Opt 3"}, {'N', 309, 0xFFFF, 0, 0, "", ""},
    {'I', 307, 0x4, 0, 0, "Option 5", "Opt 5"}, {'N', 310, 0xFFFF, 0, 0, "", ""},
};
// State 446 gathers the render switches, and its bits are scattered through the row: 0x100, 0x10,
// 0x2, 0x1, 0x40, 0x4 and 0x80, with 0x400 in kRow86. Draft mode is an exception, being bit 0x80
// of state 0, so it must not be confused with bit 0x80 of 446 at the end. Background and
// environment have the same shape: colour button, switch, file button with behaviour 12, then
// movie switch. Fog has three numeric fields after its switch.
const CatControl kRow72[] = {
    // RenderPanel
    {'I', 446, 0x100, 0, 6, "Enable raytracing", "Enable"},
    {'N', 435, 0xFFFF, 0, 0, "Min. reflectivity", "Minimum"},
    {'I', 0, 0x80, 0, 6, "Draft rendering mode", "Draft"},
    {'I', 446, 0x10, 0, 0, "Antialiasing", "Antialiasing"},
    {'U', 441, 0xFFFF, 0, 0, "Anti-Alias", "Anti-Ali"},
    {'N', 485, 0xFFFF, 0, 0, "Ray cut-off", "Ray cut-off"},
    {'N', 486, 0xFFFF, 0, 0, "Max. reflections", "Absolute"},
    {'B', 413, 0xFFFF, 23, 0, "Fog Color", "Fog"},
    {'I', 446, 0x2, 0, 6, "Enable Fog", "Enable"},
    {'N', 416, 0xFFFF, 0, 0, "Fog start", "Fog start"},
    {'N', 417, 0xFFFF, 0, 0, "Fog end", "Fog total at"},
    {'N', 418, 0xFFFF, 0, 0, "Total fog", "Total"},
    {'B', 408, 0xFFFF, 23, 0, "Background color", "Backgrou"},
    {'I', 446, 0x1, 0, 6, "Background Image", "Backgrou"},
    {'B', 412, 0x0, 12, 0, "Background", "Backgrou"},
    {'I', 446, 0x40, 0, 6, "Background movie", "Motion"},
    {'B', 420, 0xFFFF, 23, 0, "Environment color", "Global"},
    {'I', 446, 0x4, 0, 6, "Global Environment Map", "Global"},
    {'B', 419, 0x5, 12, 0, "Global", "Global"},
    {'I', 446, 0x80, 0, 6, "Environment movie", "Motion"},
};
// Background colour, states 408 to 410. Both kRow72 and kRow86 have a button on state 408, so the
// render settings and the first view's settings change one colour.
const CatControl kRow73[] = {
    // BackColorPanel
    {'S', 408, 0xFFFF, 0, 0, "Background color", "Backgrou"},
    {'N', 408, 0xFFFF, 0, 0, "Background color", "Backgrou"},
    {'S', 409, 0xFFFF, 0, 0, "", ""},
    {'N', 409, 0xFFFF, 0, 0, "", ""},
    {'S', 410, 0xFFFF, 0, 0, "", ""},
    {'N', 410, 0xFFFF, 0, 0, "", ""},
};
// Environment colour, states 420 to 422, with 420 also on the button in kRow72. State 419 just
// below is the environment map's file button, not part of the colour.
const CatControl kRow74[] = {
    // GlobalEnvColorPanel
    {'S', 420, 0xFFFF, 0, 0, "Environment color", "Global"},
    {'N', 420, 0xFFFF, 0, 0, "Environment color", "Global"},
    {'S', 421, 0xFFFF, 0, 0, "", ""},
    {'N', 421, 0xFFFF, 0, 0, "", ""},
    {'S', 422, 0xFFFF, 0, 0, "", ""},
    {'N', 422, 0xFFFF, 0, 0, "", ""},
};
// Fog colour, states 413 to 415. The next three states, 416 to 418, are the fog distances and
// total in kRow72, so this block cannot grow upwards.
const CatControl kRow75[] = {
    // FogColorPanel
    {'S', 413, 0xFFFF, 0, 0, "Fog Color", "Fog"},
    {'N', 413, 0xFFFF, 0, 0, "Fog Color", "Fog"},
    {'S', 414, 0xFFFF, 0, 0, "", ""},
    {'N', 414, 0xFFFF, 0, 0, "", ""},
    {'S', 415, 0xFFFF, 0, 0, "", ""},
    {'N', 415, 0xFFFF, 0, 0, "", ""},
};
// Step counts for the sphere. Each primitive keeps its own latitude and longitude states, so
// changing them here leaves the cylinder and the cones alone. The strip labels are empty.
const CatControl kRow76[] = {
    // PrimSpherePanel
    {'N', 103, 0xFFFF, 0, 0, "Latitude steps", ""},
    {'N', 104, 0xFFFF, 0, 0, "Longitude steps", ""},
};
// The steps are states 95 and 96, but the top radius, state 94, is shared with the cut cone in
// kRow79. Changing it for one shape changes it for the other.
const CatControl kRow77[] = {
    // PrimCylinderPanel
    {'N', 95, 0xFFFF, 0, 0, "Latitude steps", ""},
    {'N', 96, 0xFFFF, 0, 0, "Longitude steps", ""},
    {'N', 94, 0xFFFF, 0, 0, "Top radius %", "Top radius %"},
};
// The plain cone has steps only, states 89 and 90, and does not use the top radius state.
const CatControl kRow78[] = {
    // PrimConePanel
    {'N', 89, 0xFFFF, 0, 0, "Latitude steps", ""},
    {'N', 90, 0xFFFF, 0, 0, "Longitude steps", ""},
};
// Steps 92 and 93 belong to the cut cone, and state 94 is the radius that the cylinder in kRow77
// also shows.
const CatControl kRow79[] = {
    // PrimCutConePanel
    {'N', 92, 0xFFFF, 0, 0, "Latitude steps", ""},
    {'N', 93, 0xFFFF, 0, 0, "Longitude steps", ""},
    {'N', 94, 0xFFFF, 0, 0, "Top radius %", "Top radius %"},
};
// Steps 105 and 106 and the inner radius 107 are consecutive. The inner radius is a value of its
// own, unrelated to the top radius in state 94.
const CatControl kRow80[] = {
    // PrimTorusPanel
    {'N', 105, 0xFFFF, 0, 0, "Latitude steps", ""},
    {'N', 106, 0xFFFF, 0, 0, "Longitude steps", ""},
    {'N', 107, 0xFFFF, 0, 0, "Inner radius %", ""},
};
// The cube has a single resolution, state 91. The plane has its own in kRow90, state 122.
const CatControl kRow81[] = {
    // PrimCubePanel
    {'N', 91, 0xFFFF, 0, 0, "Resolution", "Resolution"},
};
// Actions and their options alternate: bits 0x1, 0x2 and 0x4 of state 424 start a conversion, and
// popups 426, 428 and 427 stand beside them. The popup states are not in numeric order. The file
// button has behaviour 12 with value 0x0, the same parameter that the background image button uses
// on state 412.
const CatControl kRow82[] = {
    // ImageUtilPanel
    {'B', 425, 0x0, 12, 0, "Input Image for", "Input"},      {'U', 426, 0xFFFF, 0, 0, "Alpha conversion", "Alpha"},
    {'I', 424, 0x1, 0, 0, "Convert Image", "Convert"},       {'U', 428, 0xFFFF, 0, 0, "Column", "Column"},
    {'I', 424, 0x2, 0, 0, "1D Environment Map", "Make 1D"}, {'U', 427, 0xFFFF, 0, 0, "Cubic layout", "Layout"},
    {'I', 424, 0x4, 0, 0, "Cubic Environment Map", "Make"},
};
// The file value 0x5 is also used by the global environment button in kRow72, though the states
// differ, 168 here and 419 there. Bit 0x4 of state 167 is the movie flag, beside the on/off bit
// 0x2 in kRow24.
const CatControl kRow83[] = {
    // EnvMapPanel
    {'B', 168, 0x5, 12, 0, "Get Environment", "Get"},
    {'I', 167, 0x4, 0, 6, "Motion Picture", "Motion"},
};
// The first two icons are repeated in kRow86 with the same bits of state 41, so both panels show
// one setting. Lights are 0x2 and come before cameras, 0x1. The deformer bit is classed 0 while
// the other two are classed 2.
const CatControl kRow84[] = {
    // VisibilityPanel
    {'I', 41, 0x2, 0, 2, "Make lights visible", "Make"},
    {'I', 41, 0x1, 0, 2, "Make cameras visible", "Make"},
    {'I', 41, 0x4, 0, 0, "Show deformers", "Opt 3"},
};
// Tension, continuity and bias are three consecutive numeric states, 113 to 115.
const CatControl kRow85[] = {
    // SplineSettingsPanel
    {'N', 113, 0xFFFF, 0, 0, "Tension value", "Tension"},
    {'N', 114, 0xFFFF, 0, 0, "Continuity", "Continui"},
    {'N', 115, 0xFFFF, 0, 0, "Bias value", "Bias"},
};
// First of four view-settings rows. For view v the shading state is 460 + v, the texture popup is
// 474 + v, and states 471, 466 and 459 each hold one bit per view, 1 << (v - 1). The rest is found
// only here: scene detail, light setups, frame rate and background. Bit 0x1 of state 546 goes with
// the bits in kRow118. The background colour, switch and file button repeat entries of kRow72.
const CatControl kRow86[] = {
    // Reality1Panel
    {'I', 461, 0x1, 0, 0, "Faceted", "Faceted"},
    {'I', 461, 0x4, 0, 0, "Smooth", "Smooth"},
    {'I', 471, 0x1, 0, 0, "Textures in solid view", "Use of"},
    {'I', 466, 0x1, 0, 0, "Shaded grid in solid", "Shaded"},
    {'I', 41, 0x2, 0, 2, "Make lights visible", "Make"},
    {'I', 41, 0x1, 0, 2, "Make cameras visible", "Make"},
    {'U', 475, 0xFFFF, 0, 0, "Texture resolution", "Resoluti"},
    {'U', 473, 0xFFFF, 0, 0, "Scene detail", "Scene detail"},
    {'I', 474, 0x2, 0, 0, "Colored light setup", "Colored"},
    {'I', 474, 0x10, 0, 0, "Daylight light setup", "Daylight"},
    {'I', 474, 0x1, 0, 0, "White light setup", "White"},
    {'I', 474, 0x8, 0, 0, "VRML light setup", "VRML"},
    {'I', 474, 0x4, 0, 0, "Erase scene lights", "Erase"},
    {'I', 546, 0x1, 0, 0, "Constant frame rate", "Maintain"},
    {'N', 548, 0xFFFF, 0, 0, "Frames per second", "Frames"},
    {'N', 539, 0xFFFF, 0, 0, "Keep simple levels", "Keep"},
    {'B', 408, 0xFFFF, 23, 0, "Background color", "Backgrou"},
    {'I', 446, 0x1, 0, 6, "Background Image", "Backgrou"},
    {'B', 412, 0x0, 12, 0, "Background", "Backgrou"},
    {'I', 459, 0x1, 0, 0, "Show Background Image", "Show"},
    {'I', 446, 0x400, 0, 6, "Bilinear filtering", "Bilinear"},
};
// View 2 of the pattern in kRow86: shading state 462, bit 0x2 in states 471, 466 and 459, and
// texture popup 476. Faceted and smooth are 0x1 and 0x4, as in the material state 230, and the
// value 0x2 has no icon.
const CatControl kRow87[] = {
    // Reality2Panel
    {'I', 462, 0x1, 0, 0, "Faceted", "Faceted"},
    {'I', 462, 0x4, 0, 0, "Smooth", "Smooth"},
    {'I', 471, 0x2, 0, 0, "Textures in solid view", "Use of"},
    {'I', 466, 0x2, 0, 0, "Shaded grid in solid", "Shaded"},
    {'U', 476, 0xFFFF, 0, 0, "Texture resolution", "Resoluti"},
    {'I', 459, 0x2, 0, 0, "Show Background Image", "Show"},
};
// View 3: shading state 463 and texture popup 477. Its bit in the shared states is 1 << 2 = 0x4,
// not 0x3.
const CatControl kRow88[] = {
    // Reality3Panel
    {'I', 463, 0x1, 0, 0, "Faceted", "Faceted"},
    {'I', 463, 0x4, 0, 0, "Smooth", "Smooth"},
    {'I', 471, 0x4, 0, 0, "Textures in solid view", "Use of"},
    {'I', 466, 0x4, 0, 0, "Shaded grid in solid", "Shaded"},
    {'U', 477, 0xFFFF, 0, 0, "Texture resolution", "Resoluti"},
    {'I', 459, 0x4, 0, 0, "Show Background Image", "Show"},
};
// View 4: shading state 464, texture popup 478 and bit 0x8 in the three shared states.
const CatControl kRow89[] = {
    // Reality4Panel
    {'I', 464, 0x1, 0, 0, "Faceted", "Faceted"},
    {'I', 464, 0x4, 0, 0, "Smooth", "Smooth"},
    {'I', 471, 0x8, 0, 0, "Textures in solid view", "Use of"},
    {'I', 466, 0x8, 0, 0, "Shaded grid in solid", "Shaded"},
    {'U', 478, 0xFFFF, 0, 0, "Texture resolution", "Resoluti"},
    {'I', 459, 0x8, 0, 0, "Show Background Image", "Show"},
};
// Resolution of the plane in state 122, separate from the cube's state 91.
const CatControl kRow90[] = {
    // PrimPlanePanel
    {'N', 122, 0xFFFF, 0, 0, "Resolution", "Resolution"},
};
// Four equal blocks of seven controls, one for each filter slot, and the only row with list
// combos. For slot n the states are 319 + n, 323 + n, 395 + n, 387 + n and 399 + n. The fore
// colour is 335 + 14 * (n - 1) and the back colour is seven above it. Slot 4 gives 323, 327, 399,
// 391, 403, 377 and 384. A control at 0-based place p belongs to slot p / 7 + 1, so each block
// must keep all seven.
const CatControl kRow91[] = {
    // PluginPanel
    {'C', 320, 0xFFFF, 0, 0, "Filter 1", "Filter 1"},
    {'I', 324, 0x1, 0, 0, "About filter 1", "See"},
    {'U', 396, 0xFFFF, 0, 0, "Mask type 1", "Mask type 1"},
    {'N', 388, 0xFFFF, 0, 0, "Mask object 1", "The name"},
    {'U', 400, 0xFFFF, 0, 0, "Filter area 1", "Area"},
    {'B', 335, 0xFFFF, 23, 0, "Fore color 1", "Fore 1"},
    {'B', 342, 0xFFFF, 23, 0, "Back color 1", "Back 1"},
    {'C', 321, 0xFFFF, 0, 0, "Filter 2", "Filter 2"},
    {'I', 325, 0x1, 0, 0, "About filter 2", "See"},
    {'U', 397, 0xFFFF, 0, 0, "Mask type 2", "Mask type 2"},
    {'N', 389, 0xFFFF, 0, 0, "Mask object 2", "The name"},
    {'U', 401, 0xFFFF, 0, 0, "Filter area 2", "Area"},
    {'B', 349, 0xFFFF, 23, 0, "Fore color 2", "Fore 2"},
    {'B', 356, 0xFFFF, 23, 0, "Back color 2", "Back 2"},
    {'C', 322, 0xFFFF, 0, 0, "Filter 3", "Filter 3"},
    {'I', 326, 0x1, 0, 0, "About filter 3", "See"},
    {'U', 398, 0xFFFF, 0, 0, "Mask type 3", "Mask type 3"},
    {'N', 390, 0xFFFF, 0, 0, "Mask object 3", "The name"},
    {'U', 402, 0xFFFF, 0, 0, "Filter area 3", "Area"},
    {'B', 363, 0xFFFF, 23, 0, "Fore color 3", "Fore 3"},
    {'B', 370, 0xFFFF, 23, 0, "Back color 3", "Back 3"},
    {'C', 323, 0xFFFF, 0, 0, "Filter 4", "Filter 4"},
    {'I', 327, 0x1, 0, 0, "About filter 4", "See"},
    {'U', 399, 0xFFFF, 0, 0, "Mask type 4", "Mask type 4"},
    {'N', 391, 0xFFFF, 0, 0, "Mask object 4", "The name"},
    {'U', 403, 0xFFFF, 0, 0, "Filter area 4", "Area"},
    {'B', 377, 0xFFFF, 23, 0, "Fore color 4", "Fore 4"},
    {'B', 384, 0xFFFF, 23, 0, "Back color 4", "Back 4"},
};
// Starts the plug-in colour blocks. Slot n has its fore block at 332 + 14 * (n - 1) and its back
// block seven above it. Within a block the buttons take the first and third states and RGB starts
// at the fourth. Here that gives 332, 334 and then 335 in kRow94.
const CatControl kRow92[] = {
    // Plugin1ForeColorPanel
    {'B', 332, 0xFFFF, 13, 0, "", ""},
    {'B', 334, 0xFFFF, 14, 0, "", ""},
};
// Back colour of slot 1: the block starts at 332 + 7 = 339, with its RGB states from 342.
const CatControl kRow93[] = {
    // Plugin1BackColorPanel
    {'B', 339, 0xFFFF, 13, 0, "", ""},
    {'B', 341, 0xFFFF, 14, 0, "", ""},
};
// States 335 to 337, the first of which is on the "Fore color 1" button in kRow91. All four fore
// rows have the same labels, so the slot shows only in the states.
const CatControl kRow94[] = {
    // Plugin1ForeRGBColorPanel
    {'S', 335, 0xFFFF, 0, 0, "Plug-in's Foreground color", "Plug-in'"},
    {'N', 335, 0xFFFF, 0, 0, "Plug-in's Foreground color", "Plug-in'"},
    {'S', 336, 0xFFFF, 0, 0, "", ""},
    {'N', 336, 0xFFFF, 0, 0, "", ""},
    {'S', 337, 0xFFFF, 0, 0, "", ""},
    {'N', 337, 0xFFFF, 0, 0, "", ""},
};
// States 342 to 344, matching the "Back color 1" button. Foreground and background share the strip
// label "Plug-in'".
const CatControl kRow95[] = {
    // Plugin1BackRGBColorPanel
    {'S', 342, 0xFFFF, 0, 0, "Plug-in's Background color", "Plug-in'"},
    {'N', 342, 0xFFFF, 0, 0, "Plug-in's Background color", "Plug-in'"},
    {'S', 343, 0xFFFF, 0, 0, "", ""},
    {'N', 343, 0xFFFF, 0, 0, "", ""},
    {'S', 344, 0xFFFF, 0, 0, "", ""},
    {'N', 344, 0xFFFF, 0, 0, "", ""},
};
// Fore colour of slot 2: the block starts at 332 + 14 = 346.
const CatControl kRow96[] = {
    // Plugin2ForeColorPanel
    {'B', 346, 0xFFFF, 13, 0, "", ""},
    {'B', 348, 0xFFFF, 14, 0, "", ""},
};
// Back colour of slot 2: the block starts at 346 + 7 = 353.
const CatControl kRow97[] = {
    // Plugin2BackColorPanel
    {'B', 353, 0xFFFF, 13, 0, "", ""},
    {'B', 355, 0xFFFF, 14, 0, "", ""},
};
// States 349 to 351, with 349 also on the "Fore color 2" button.
const CatControl kRow98[] = {
    // Plugin2ForeRGBColorPanel
    {'S', 349, 0xFFFF, 0, 0, "Plug-in's Foreground color", "Plug-in'"},
    {'N', 349, 0xFFFF, 0, 0, "Plug-in's Foreground color", "Plug-in'"},
    {'S', 350, 0xFFFF, 0, 0, "", ""},
    {'N', 350, 0xFFFF, 0, 0, "", ""},
    {'S', 351, 0xFFFF, 0, 0, "", ""},
    {'N', 351, 0xFFFF, 0, 0, "", ""},
};
// States 356 to 358, with 356 also on the "Back color 2" button.
const CatControl kRow99[] = {
    // Plugin2BackRGBColorPanel
    {'S', 356, 0xFFFF, 0, 0, "Plug-in's Background color", "Plug-in'"},
    {'N', 356, 0xFFFF, 0, 0, "Plug-in's Background color", "Plug-in'"},
    {'S', 357, 0xFFFF, 0, 0, "", ""},
    {'N', 357, 0xFFFF, 0, 0, "", ""},
    {'S', 358, 0xFFFF, 0, 0, "", ""},
    {'N', 358, 0xFFFF, 0, 0, "", ""},
};
// Fore colour of slot 3: the block starts at 332 + 28 = 360.
const CatControl kRow100[] = {
    // Plugin3ForeColorPanel
    {'B', 360, 0xFFFF, 13, 0, "", ""},
    {'B', 362, 0xFFFF, 14, 0, "", ""},
};
// Back colour of slot 3: the block starts at 360 + 7 = 367.
const CatControl kRow101[] = {
    // Plugin3BackColorPanel
    {'B', 367, 0xFFFF, 13, 0, "", ""},
    {'B', 369, 0xFFFF, 14, 0, "", ""},
};
// States 363 to 365, with 363 also on the "Fore color 3" button.
const CatControl kRow102[] = {
    // Plugin3ForeRGBColorPanel
    {'S', 363, 0xFFFF, 0, 0, "Plug-in's Foreground color", "Plug-in'"},
    {'N', 363, 0xFFFF, 0, 0, "Plug-in's Foreground color", "Plug-in'"},
    {'S', 364, 0xFFFF, 0, 0, "", ""},
    {'N', 364, 0xFFFF, 0, 0, "", ""},
    {'S', 365, 0xFFFF, 0, 0, "", ""},
    {'N', 365, 0xFFFF, 0, 0, "", ""},
};
// States 370 to 372, with 370 also on the "Back color 3" button.
const CatControl kRow103[] = {
    // Plugin3BackRGBColorPanel
    {'S', 370, 0xFFFF, 0, 0, "Plug-in's Background color", "Plug-in'"},
    {'N', 370, 0xFFFF, 0, 0, "Plug-in's Background color", "Plug-in'"},
    {'S', 371, 0xFFFF, 0, 0, "", ""},
    {'N', 371, 0xFFFF, 0, 0, "", ""},
    {'S', 372, 0xFFFF, 0, 0, "", ""},
    {'N', 372, 0xFFFF, 0, 0, "", ""},
};
// Fore colour of slot 4: the block starts at 332 + 42 = 374.
const CatControl kRow104[] = {
    // Plugin4ForeColorPanel
    {'B', 374, 0xFFFF, 13, 0, "", ""},
    {'B', 376, 0xFFFF, 14, 0, "", ""},
};
// Back colour of slot 4: the block starts at 374 + 7 = 381.
const CatControl kRow105[] = {
    // Plugin4BackColorPanel
    {'B', 381, 0xFFFF, 13, 0, "", ""},
    {'B', 383, 0xFFFF, 14, 0, "", ""},
};
// States 377 to 379, with 377 also on the "Fore color 4" button.
const CatControl kRow106[] = {
    // Plugin4ForeRGBColorPanel
    {'S', 377, 0xFFFF, 0, 0, "Plug-in's Foreground color", "Plug-in'"},
    {'N', 377, 0xFFFF, 0, 0, "Plug-in's Foreground color", "Plug-in'"},
    {'S', 378, 0xFFFF, 0, 0, "", ""},
    {'N', 378, 0xFFFF, 0, 0, "", ""},
    {'S', 379, 0xFFFF, 0, 0, "", ""},
    {'N', 379, 0xFFFF, 0, 0, "", ""},
};
// States 384 to 386, with 384 also on the "Back color 4" button. The mask object fields of kRow91
// begin shortly above, at 388, so a fifth slot could not follow the same step.
const CatControl kRow107[] = {
    // Plugin4BackRGBColorPanel
    {'S', 384, 0xFFFF, 0, 0, "Plug-in's Background color", "Plug-in'"},
    {'N', 384, 0xFFFF, 0, 0, "Plug-in's Background color", "Plug-in'"},
    {'S', 385, 0xFFFF, 0, 0, "", ""},
    {'N', 385, 0xFFFF, 0, 0, "", ""},
    {'S', 386, 0xFFFF, 0, 0, "", ""},
    {'N', 386, 0xFFFF, 0, 0, "", ""},
};
// The middle switch is bit 0x8000 of the general settings state 0, shared with kRow19, while the
// first is in its own state, 405. The folder icon has value 0x0 and so names no bit, like the
// texture directory icon in kRow19.
const CatControl kRow108[] = {
    // PluginSettings
    {'I', 405, 0x1, 0, 0, "Show each pass", "Show"},
    {'I', 0, 0x8000, 0, 0, "Show plug-in passes", "Opt 2"},
    {'I', 406, 0x0, 0, 0, "New plug-in folder", "New"},
};
// Bit 0x8 of the playback state 48, which fills the gap between the 0x4 and 0x10 that kRow20 uses.
const CatControl kRow109[] = {
    // RecordPanel
    {'I', 48, 0x8, 0, 0, "Create keyframes", "Automati"},
};
// The strip labels come in equal pairs, "Delete" twice and "Make" twice, so bits 0x1 to 0x8 of
// state 123 are needed to tell the actions apart.
const CatControl kRow110[] = {
    // DimensionPanel
    {'I', 123, 0x1, 0, 0, "Delete active dimension", "Delete"},
    {'I', 123, 0x2, 0, 0, "Delete all dimensions", "Delete"},
    {'I', 123, 0x4, 0, 0, "Previous dimension", "Make"},
    {'I', 123, 0x8, 0, 0, "Next dimension", "Make"},
};
// The popup for state 317 chooses what undo covers, while the popup for state 70 in the edit strip
// performs it. The second entry is bit 0x40 of the shared settings state 0.
const CatControl kRow111[] = {
    // UndoPanel
    {'U', 317, 0xFFFF, 0, 0, "Undo", "Un/Redo"},
    {'I', 0, 0x40, 0, 6, "Undo Delete and 3D", "Undo of"},
};
// The identity distance is a numeric state, 124, and the two options are independent bits of state
// 125.
const CatControl kRow112[] = {
    // BooleansPanel
    {'N', 124, 0xFFFF, 0, 0, "Identity distance", "Identity"},
    {'I', 125, 0x1, 0, 0, "Union first", "Union first"},
    {'I', 125, 0x2, 0, 0, "Delete edges", "Delete edges"},
};
// The renderer popup, state 479, uses 0x8 for Direct 3D, while the view popups 467 to 470 use 0x10
// for it. Values must not be copied from one to the other, although wireframe (0x1) and 3DR (0x2)
// agree.
const CatControl kRow113[] = {
    // RendererChoice
    {'U', 479, 0xFFFF, 0, 0, "Wireframe", "Wirefram"},
};
// The field is the state 490 of the strip in kRow4. Attach is 0x4 and follow is 0x1 in state 491,
// so the layout order is not the bit order.
const CatControl kRow114[] = {
    // URLInfo
    {'N', 490, 0xFFFF, 0, 0, "URL", "URL"},
    {'I', 491, 0x4, 0, 0, "Attach URL", "Attach URL"},
    {'I', 491, 0x1, 0, 0, "Follow URL", "Follow URL"},
};
// The history icons are bits of state 501 in layout order: previous 0x2, next 0x1, home 0x8 and
// stop 0x4. Three of them share the strip label "Go to". The popups for 70 and 536 are the same
// ones that kRow5 shows.
const CatControl kRow115[] = {
    // VRMLNavStrip
    {'U', 70, 0xFFFF, 0, 2, "Undo", "Undo"},
    {'I', 501, 0x2, 0, 2, "Go to Previous World", "Go to"},
    {'I', 501, 0x1, 0, 2, "Go to Next World in History", "Go to"},
    {'I', 501, 0x8, 0, 2, "Go to Home World", "Go to"},
    {'I', 501, 0x4, 0, 2, "Stop Receipt of Current World", "Stop"},
    {'U', 532, 0xFFFF, 0, 0, "Add to", "Add to"},
    {'I', 549, 0x1, 0, 2, "Publish", "Publish"},
    {'U', 536, 0xFFFF, 0, 2, "Object Tool", "Tool"},
};
// The three numbers come before the options, with states 520, 519 and 521. The options are bits
// 0x8, 0x1 and 0x4 of state 512.
const CatControl kRow116[] = {
    // MeshOptimization
    {'N', 520, 0xFFFF, 0, 0, "Detail levels", "Number"},
    {'N', 519, 0xFFFF, 0, 0, "Simplest size %", "Percent"},
    {'N', 521, 0xFFFF, 0, 0, "Edge weight", "Higher"},
    {'I', 512, 0x8, 0, 0, "Cavity detection", "Opt 4"},
    {'I', 512, 0x1, 0, 0, "Union subobjects first", "To union"},
    {'I', 512, 0x4, 0, 0, "Prefer long edges", "To give"},
};
// The sound is chosen with a file button (behaviour 12, parameter 0xE) or typed into state 529.
// These are different states, 523 and 529. Playing uses two bits of state 524, while attaching and
// removing are bits of state 528, so the volume and range fields between them belong to neither
// group.
const CatControl kRow117[] = {
    // AudioSettings
    {'B', 523, 0xE, 12, 0, "Choose sound", "Choose"},
    {'I', 524, 0x1, 0, 0, "Enable/Disable playing", "Enable/D"},
    {'I', 524, 0x2, 0, 0, "Sound playing", "Turn"},
    {'N', 529, 0xFFFF, 0, 0, "Sound file", "Type"},
    {'N', 525, 0xFFFF, 0, 0, "Volume", "Increase"},
    {'N', 526, 0xFFFF, 0, 0, "Constant range", "Range at"},
    {'N', 527, 0xFFFF, 0, 0, "Fade-out range", "Range at"},
    {'I', 528, 0x1, 0, 2, "Attach sound", "Attach sound"},
    {'I', 528, 0x2, 0, 2, "Remove sound", "Remove sound"},
};
// Completes state 546, whose bit 0x1 is the "Constant frame rate" icon in kRow86. Bits 0x2, 0x4
// and 0x8 are here. The weights and the hysteresis take consecutive states 540 to 545, and the
// wait count is 547, just below the frame rate field 548 of kRow86.
const CatControl kRow118[] = {
    // Constant Frame Rate
    {'I', 546, 0x2, 0, 0, "Keep frame rate", "Generate"},
    {'N', 547, 0xFFFF, 0, 0, "Wait frames", "Specify"},
    {'I', 546, 0x4, 0, 0, "Adapt to scene", "Learn"},
    {'I', 546, 0x8, 0, 0, "Simplify subobjects", "Simplify"},
    {'N', 540, 0xFFFF, 0, 0, "Size importance", "More"},
    {'N', 541, 0xFFFF, 0, 0, "Accuracy importance", "More"},
    {'N', 542, 0xFFFF, 0, 0, "Focus importance", "Importan"},
    {'N', 543, 0xFFFF, 0, 0, "Centre importance", "More"},
    {'N', 544, 0xFFFF, 0, 0, "Motion importance", "Less"},
    {'N', 545, 0xFFFF, 0, 0, "Hysteresis", "Hysteresis"},
};
// State 588 is shared with kRow121: metaballs use 0x1, 0x2 and 0x4 for move, rotate and scale, and
// Plastiform uses the same three shifted left by three bits. The primitives are bits 0x80 to 0x800
// of state 554, whose bit 0x1 is the tool icon in kRow11. In state 645 positive is 0x2 and
// negative is 0x1.
const CatControl kRow119[] = {
    // MetaBallsPanel
    {'I', 588, 0x1, 0, 2, "Move metaball", "Move"},
    {'I', 588, 0x2, 0, 2, "Rotate metaball", "Rotate"},
    {'I', 588, 0x4, 0, 2, "Scale metaball", "Scale"},
    {'I', 554, 0x80, 0, 2, "Add sphere as a metaball primitive", "Add"},
    {'I', 554, 0x100, 0, 2, "Add rounded cylinder", "Add"},
    {'I', 554, 0x200, 0, 2, "Add rounded cube as a metaball primitive", "Add"},
    {'I', 554, 0x400, 0, 2, "Add metaball cube", "Add cube"},
    {'I', 554, 0x800, 0, 2, "Add cylinder as a metaball primitive", "Add"},
    {'I', 645, 0x2, 0, 2, "Positive field", "Make"},
    {'I', 645, 0x1, 0, 2, "Negative field", "Make"},
    {'I', 645, 0x10, 0, 2, "Edit influence", "Edit the"},
};
// The help class does not follow from the kind: the navigation resolution is a numeric field
// classed 2, while the render resolution next to it is classed 0. Bit 0x20 of state 645 belongs
// with the field bits in kRow119.
const CatControl kRow120[] = {
    // MB resolution
    {'U', 557, 0xFFFF, 0, 2, "Conversion", "conversi"},
    {'N', 555, 0xFFFF, 0, 2, "Navigation res.", "Resoluti"},
    {'N', 556, 0xFFFF, 0, 0, "Render res.", "Render res."},
    {'I', 645, 0x20, 0, 0, "Use X offset", "Use X offset"},
};
// Uses the upper three bits of state 588, so rotate is 0x2 << 3 = 0x10. The lower three belong to
// kRow119. The tool shape (561), the on/off switch (560) and the face scope (565) are three
// separate states, each starting again at 0x1.
const CatControl kRow121[] = {
    // Oriented particle deformation
    {'I', 588, 0x8, 0, 2, "Move Plastiform tool", "Move"},
    {'I', 588, 0x10, 0, 2, "Rotate Plastiform tool", "Rotate"},
    {'I', 588, 0x20, 0, 2, "Scale Plastiform tool", "Scale"},
    {'I', 561, 0x1, 0, 2, "Sphere tool", "Sphere"},
    {'I', 561, 0x2, 0, 2, "Cylinder tool", "Cylinder"},
    {'I', 560, 0x1, 0, 2, "Tool on/off", "Activate"},
    {'I', 565, 0x1, 0, 2, "Face", "Face"},
    {'I', 565, 0x2, 0, 2, "Select all faces", "All"},
};
// The popup for state 559 lists four numbered choices, 0 to 3. Density and weight are numeric
// states, 564 and 562, in the opposite of numeric order.
const CatControl kRow122[] = {
    // OP resolution
    {'U', 559, 0xFFFF, 0, 2, "Deform mode", "on lines"},
    {'N', 564, 0xFFFF, 0, 0, "Particle density", "Density"},
    {'N', 562, 0xFFFF, 0, 0, "Weight", "Weight"},
};
// The materials are bits 0x1 to 0x10 of state 644, but "Erase physics", a bit of state 569, stands
// in the middle of them. Code that treats the first five icons as one group would include it by
// mistake. State 569 also holds the start and rewind bits in kRow136 and kRow140, so those bits
// must keep their values here.
const CatControl kRow123[] = {
    // PhysAnimPanel
    {'I', 644, 0x1, 0, 2, "Rubber", "Rubber"},
    {'I', 644, 0x2, 0, 2, "Glass", "Glass"},
    {'I', 644, 0x4, 0, 2, "Iron", "Iron"},
    {'I', 569, 0x800, 0, 2, "Erase physics", "Erase"},
    {'I', 644, 0x8, 0, 2, "Styrofoam", "Styrofoam"},
    {'I', 644, 0x10, 0, 2, "Paper", "Paper"},
    {'I', 569, 0x4, 0, 2, "Centre of gravity", "Center"},
    {'I', 569, 0x400, 0, 2, "Fixation point 1", "fixation"},
    {'I', 569, 0x4000, 0, 2, "Fixation point 2", "fixation"},
    {'I', 569, 0x8, 0, 2, "Initial motion vector", "Initial"},
    {'I', 569, 0x10, 0, 2, "Initial rotation", "Initial"},
    {'I', 569, 0x40, 0, 2, "Acceleration vector", "Accelera"},
    {'I', 569, 0x80, 0, 2, "Acceleration rotation", "Accelera"},
};
// The switches for Archimedes' law and collisions are bits 0x1 and 0x2 of state 643, placed
// between the numbers. The friction field is state 655, away from 570 to 572.
const CatControl kRow124[] = {
    // PhysAnimNumPanel
    {'N', 570, 0xFFFF, 0, 0, "Mass", "Mass"},
    {'N', 571, 0xFFFF, 0, 0, "Elasticity", "Elasticity"},
    {'I', 643, 0x1, 0, 2, "Archimedes Law", "Archimed"},
    {'N', 572, 0xFFFF, 0, 0, "Resistance", "Resistance"},
    {'I', 643, 0x2, 0, 2, "Collisions", "Allow/Di"},
    {'N', 655, 0xFFFF, 0, 0, "Surface friction", "Surface"},
};
// Bits 0x4, 0x8 and 0x10 of state 573 are here, and 0x2, 0x20, 0x40 and 0x80 are in kRow136, with
// no overlap. The two scope icons of state 578, selected object and whole scene, are split by the
// popup, so they are one choice without being neighbours.
const CatControl kRow125[] = {
    // PlayPhysAnimPanel
    {'N', 656, 0xFFFF, 0, 0, "Simulation length", "Length"},
    {'I', 573, 0x4, 0, 6, "Back objects to origin", "Back"},
    {'I', 573, 0x8, 0, 6, "Constant frame time", "Frame"},
    {'N', 648, 0xFFFF, 0, 0, "Steps per frame", "Number"},
    {'I', 573, 0x10, 0, 6, "Erase object script", "Erase"},
    {'I', 578, 0x1, 0, 2, "Selected object only", "In"},
    {'U', 657, 0xFFFF, 0, 2, "Physics display", "Do not"},
    {'I', 578, 0x2, 0, 2, "Whole scene", "Whole scene"},
};
// Speeds are states 579 and 580, and accelerations are 581 and 582. Bit 0x1 of state 654 concerns
// the starting speeds and bit 0x2 the accelerations. Each switch is placed among the fields, so
// the order of the states is not the order of the row.
const CatControl kRow126[] = {
    // PhysAnimSpeedPanel
    {'N', 579, 0xFFFF, 0, 0, "Direction speed", "Directio"},
    {'N', 580, 0xFFFF, 0, 0, "Rotation speed", "Rotation"},
    {'I', 654, 0x1, 0, 2, "Start speeds turn", "Initiali"},
    {'N', 581, 0xFFFF, 0, 0, "Direction accel.", "Directio"},
    {'I', 654, 0x2, 0, 2, "Accelerations turn", "Accelera"},
    {'N', 582, 0xFFFF, 0, 0, "Rotation accel.", "Rotation"},
};
// Three paint tools in state 583, listed as 0x4, 0x1, 0x2. These are not the bits of state 585 in
// kRow128, although the names are much alike.
const CatControl kRow127[] = {
    // ThreedPaintPanel
    {'I', 583, 0x4, 0, 0, "Brush", "Brush"},
    {'I', 583, 0x1, 0, 0, "Air brush", "Air brush"},
    {'I', 583, 0x2, 0, 0, "Line", "Line"},
};
// Brush types are bits 0x1, 0x2 and 0x8 of state 585, with 0x4 unused. The sliders are classed 2,
// unlike the sliders of the colour rows, which are classed 0. The brush size, state 594, is shared
// with kRow133, so both brushes have one size.
const CatControl kRow128[] = {
    // PaintTypePanel
    {'I', 585, 0x1, 0, 2, "Fill brush", "Fill"},
    {'I', 585, 0x2, 0, 2, "Air Brush", "Air"},
    {'I', 585, 0x8, 0, 2, "Erase brush", "Erase"},
    {'S', 586, 0xFFFF, 0, 2, "Air brush", "Air"},
    {'S', 594, 0xFFFF, 0, 2, "Brush size", "Brush"},
    {'S', 595, 0xFFFF, 0, 2, "Transparency", "Transpar"},
};
// Carries the same panel name as kRow128 but has different controls, so the two must be told apart
// by their row index, 128 and 129. The numeric kind also covers text here: the file name prefix is
// an 'N' entry.
const CatControl kRow129[] = {
    // PaintTypePanel
    {'I', 647, 0x1, 0, 2, "Free hand drawing", "Free"},
    {'I', 647, 0x2, 0, 2, "Line drawing", "Line"},
    {'I', 650, 0x1, 0, 2, "Connect the points", "Connect"},
    {'N', 658, 0xFFFF, 0, 2, "File name prefix", "Prefix"},
};
// Eight popups on the same state, 597, which differ only in their labels. The item list for 597
// has sixteen entries, so each popup refers to the same sixteen items. Which popup was used can be
// known only from its place in the row.
const CatControl kRow130[] = {
    // UsrplugPanel
    {'U', 597, 0xFFFF, 0, 0, "Extensions 1", "Ext. 1"}, {'U', 597, 0xFFFF, 0, 0, "Extensions 2", "Ext. 2"},
    {'U', 597, 0xFFFF, 0, 0, "Extensions 3", "Ext. 3"}, {'U', 597, 0xFFFF, 0, 0, "Extensions 4", "Ext. 4"},
    {'U', 597, 0xFFFF, 0, 0, "Extensions 5", "Ext. 5"}, {'U', 597, 0xFFFF, 0, 0, "Extensions 6", "Ext. 6"},
    {'U', 597, 0xFFFF, 0, 0, "Extensions 7", "Ext. 7"}, {'U', 597, 0xFFFF, 0, 0, "Extensions 8", "Ext. 8"},
};
// State 587 holds the transform of the magnetic object and state 619 the way it behaves on the
// anchor, so one choice from each can be active together. In 619 the order is 0x2, 0x4, 0x1.
const CatControl kRow131[] = {
    // Sticky Tool Mode Panel
    {'I', 587, 0x1, 0, 2, "Move Magnetic object", "Move"},
    {'I', 587, 0x2, 0, 2, "Spin Magnetic object", "Spin"},
    {'I', 587, 0x4, 0, 2, "Scale Magnetic object", "Scale"},
    {'I', 619, 0x2, 0, 2, "Slide on Anchor", "Slide on"},
    {'I', 619, 0x4, 0, 2, "Roll on Anchor", "Roll on"},
    {'I', 619, 0x1, 0, 2, "Snap to faces", "Snap to"},
};
// The snap angle in state 618 is a numeric field classed 2, as in a few other tool rows.
const CatControl kRow132[] = {
    // Sticky Tool Style Panel
    {'N', 618, 0xFFFF, 0, 2, "Snap Angle", "Snap"},
};
// The brush shapes of state 590 start with 0x10 and then go on with 0x1 and 0x2. The amplitude is
// its own state, 591, while the brush size is the state 594 that kRow128 shows as well.
const CatControl kRow133[] = {
    // BumpTypePanel
    {'I', 590, 0x10, 0, 2, "Cylinder brush", "Cylinder"},
    {'I', 590, 0x1, 0, 2, "Cube brush", "Cube"},
    {'I', 590, 0x2, 0, 2, "Sphere brush", "Sphere"},
    {'S', 591, 0xFFFF, 0, 2, "Bump Amplitude", "Bump"},
    {'S', 594, 0xFFFF, 0, 2, "Brush size", "Brush"},
};
// Four independent drawing and torque options in bits 0x800, 0x1000, 0x8 and 0x4 of state 620,
// then a display popup on state 652. "Opt 3" and "Opt 4" on the strip are the places of the third
// and fourth entries.
const CatControl kRow134[] = {
    // InverseKinematicsPanel
    {'I', 620, 0x800, 0, 0, "Draw joints", "Draw joints"},
    {'I', 620, 0x1000, 0, 0, "Use torques", "Use torques"},
    {'I', 620, 0x8, 0, 0, "Draw effector", "Opt 3"},
    {'I', 620, 0x4, 0, 0, "Draw connectors", "Opt 4"},
    {'U', 652, 0xFFFF, 0, 0, "Display", "Display"},
};
// The axes are bits of state 621, with translation in the second hex digit (0x10 to 0x40) and
// rotation in the first (0x1 to 0x4). The limits are stored by axis but shown by kind. With i from
// 0 to 5 for X, Y, Z, pitch, yaw and roll, stiffness is 623 + 3 * i, maximum 624 + 3 * i and
// minimum 625 + 3 * i. For yaw, i is 4, which gives 635, 636 and 637.
const CatControl kRow135[] = {
    // JointPanel
    {'I', 621, 0x10, 0, 0, "Trans X", "Trans X"},
    {'I', 621, 0x20, 0, 0, "Trans Y", "Trans Y"},
    {'I', 621, 0x40, 0, 0, "Trans Z", "Trans Z"},
    {'I', 621, 0x1, 0, 0, "Pitch", "Pitch"},
    {'I', 621, 0x2, 0, 0, "Yaw", "Yaw"},
    {'I', 621, 0x4, 0, 0, "Roll", "Roll"},
    {'I', 622, 0x1, 0, 0, "Trans min", "Trans min"},
    {'N', 625, 0xFFFF, 0, 0, "Min X", "Min X"},
    {'N', 628, 0xFFFF, 0, 0, "Min Y", "Min Y"},
    {'N', 631, 0xFFFF, 0, 0, "Min Z", "Min Z"},
    {'I', 622, 0x10, 0, 0, "Rot min", "Rot min"},
    {'N', 634, 0xFFFF, 0, 0, "Min pitch", "Min pitch"},
    {'N', 637, 0xFFFF, 0, 0, "Min yaw", "Min yaw"},
    {'N', 640, 0xFFFF, 0, 0, "Min roll", "Min roll"},
    {'I', 622, 0x1, 0, 0, "Trans max", "Trans max"},
    {'N', 624, 0xFFFF, 0, 0, "Max X", "Max X"},
    {'N', 627, 0xFFFF, 0, 0, "Max Y", "Max Y"},
    {'N', 630, 0xFFFF, 0, 0, "Max Z", "Max Z"},
    {'I', 622, 0x10, 0, 0, "Rot max", "Rot max"},
    {'N', 633, 0xFFFF, 0, 0, "Max pitch", "Max pitch"},
    {'N', 636, 0xFFFF, 0, 0, "Max yaw", "Max yaw"},
    {'N', 639, 0xFFFF, 0, 0, "Max roll", "Max roll"},
    {'N', 623, 0xFFFF, 0, 0, "Stiff X", "Stiff X"},
    {'N', 626, 0xFFFF, 0, 0, "Stiff Y", "Stiff Y"},
    {'N', 629, 0xFFFF, 0, 0, "Stiff Z", "Stiff Z"},
    {'N', 632, 0xFFFF, 0, 0, "Stiff pitch", "Stiff pitch"},
    {'N', 635, 0xFFFF, 0, 0, "Stiff yaw", "Stiff yaw"},
    {'N', 638, 0xFFFF, 0, 0, "Stiff roll", "Stiff roll"},
};
// Start and rewind are bits 0x1000 and 0x2000 of state 569 and are repeated in kRow140. The four
// environment bits complete state 573, the rest of which is in kRow125. Floor and atmosphere are
// classed as toggles (6), the two winds as choices (2).
const CatControl kRow136[] = {
    // GlobPhysAnimPanel
    {'I', 569, 0x1000, 0, 2, "Start", "Start"},
    {'I', 569, 0x2000, 0, 2, "Rewind Simulation", "Rewind"},
    {'I', 573, 0x2, 0, 6, "Grid as floor", "Voxlane"},
    {'I', 573, 0x80, 0, 6, "Atmosphere", "Atmosphere"},
    {'I', 573, 0x20, 0, 2, "Global physical wind", "Global"},
    {'I', 573, 0x40, 0, 2, "Add local wind", "Add"},
};
// Density and thinning are states 574 and 576. State 575 between them is the gravitation constant
// in kRow138, so the two fields are not a continuous range.
const CatControl kRow137[] = {
    // PhysAtmosphPanel
    {'N', 574, 0xFFFF, 0, 0, "Atmosphere density", "Atmosphe"},
    {'N', 576, 0xFFFF, 0, 0, "Thinning", "Thinning"},
};
// Fills the gap between the two atmosphere states of kRow137.
const CatControl kRow138[] = {
    // PhysGravConstPanel
    {'N', 575, 0xFFFF, 0, 0, "Gravitation constant", "Gravitat"},
};
// The object modes of state 314, bits 0x8, 0x10 and 0x20. They begin a series that the point modes
// 0x40 to 0x100 in kRow37 continue.
const CatControl kRow139[] = {
    // ObjNavStrip
    {'I', 314, 0x8, 0, 2, "Object Move", "Move"},
    {'I', 314, 0x10, 0, 2, "Object Rotate", "Rotate"},
    {'I', 314, 0x20, 0, 2, "Object Scale", "Scale"},
};
// A short set of controls taken from other panels: five bits of state 48 and the frame field 47
// from kRow20, and start and rewind from kRow136. It adds no state of its own, so a changed value
// in those rows must be changed here as well.
const CatControl kRow140[] = {
    // AniContStrip
    {'I', 48, 0x10, 0, 2, "Return to Start", "Return"},
    {'I', 48, 0x20, 0, 2, "Previous Key Frame", "Reverse"},
    {'I', 48, 0x4, 0, 2, "Play", "Play"},
    {'I', 48, 0x40, 0, 2, "Next Key Frame", "Advance"},
    {'I', 48, 0x1, 0, 2, "Record Key", "Record"},
    {'I', 569, 0x1000, 0, 2, "Start", "Start"},
    {'I', 569, 0x2000, 0, 2, "Rewind Simulation", "Rewind"},
    {'N', 47, 0xFFFF, 0, 0, "Current Frame", "Current"},
};
// One wind strength in state 651. The icons that turn on global and local wind are bits 0x20 and
// 0x40 of state 573 in kRow136.
const CatControl kRow141[] = {
    // PhysWindConstPanel
    {'N', 651, 0xFFFF, 0, 0, "Wind strength", "Strength"},
};
// Drawing options and skin axes alternate, two to a line. Both are in state 661, where the drawing
// bits are 0x10, 0x20 and 0x40 and the axes are 0x1, 0x2 and 0x4, so each drawing bit is the axis
// bit beside it shifted left by four.
const CatControl kRow142[] = {
    // DressSkeletonPanel
    {'I', 661, 0x10, 0, 0, "Draw bones", "Draw bones"}, {'I', 661, 0x1, 0, 0, "Skin X", "Skin X"},
    {'I', 661, 0x20, 0, 0, "Draw skin", "Draw skin"}, {'I', 661, 0x2, 0, 0, "Skin Y", "Skin Y"},
    {'I', 661, 0x40, 0, 0, "Draw joints", "Draw joints"}, {'I', 661, 0x4, 0, 0, "Skin Z", "Skin Z"},
};
// The first icon has value 0x0 and names no bit. "All frames" and "Render selected range" are one
// choice in state 664, and the range itself is the consecutive states 665 to 667 for start, end
// and step. The last two icons are separate bits of state 671.
const CatControl kRow143[] = {
    // PreviewSettingsPanel
    {'I', 662, 0x0, 0, 0, "Preview file", "Preview file"},
    {'N', 663, 0xFFFF, 0, 0, "Name of preview", "Name of"},
    {'I', 664, 0x1, 0, 2, "All frames", "All frames"},
    {'I', 664, 0x2, 0, 2, "Render selected range", "selected"},
    {'N', 665, 0xFFFF, 0, 0, "From frame", "From frame"},
    {'N', 666, 0xFFFF, 0, 0, "To frame", "To frame"},
    {'N', 667, 0xFFFF, 0, 0, "Frame step", "Frame step"},
    {'I', 671, 0x1, 0, 2, "Grid in preview", "Turn"},
    {'I', 671, 0x2, 0, 2, "D3D in wireframe", "Draw D3D"},
};
// Bit 0x200 of state 32 is the switch, and the time is the numeric state 670. The tool guide icon
// in kRow5 uses bit 0x40 of the same state 32.
const CatControl kRow144[] = {
    // DemoWaitTimePanel
    {'I', 32, 0x200, 0, 0, "Wait for a key", "Opt 1"},
    {'N', 670, 0xFFFF, 0, 0, "Wait time", "Wait time"},
};

}  // namespace

// The index is the panel table's row, so entry 91 describes the plug-in panel. Row 2 has no
// controls but keeps its place with a null pointer and a count of 0, and dropping it would shift
// each later panel by one. A loop over the count never touches that null pointer. The counts are
// written by hand and must equal the array lengths: too large reads past the array, too small
// loses the last controls. Adding a twelfth entry to kRow5, for instance, means changing its 11 to
// 12 here.
const CatRow kPanelCatalogue[kPanelCatalogueRows] = {
    {kRow0, 1},    {kRow1, 2},    {nullptr, 0},  // DemoEscapePanel: frame items only
    {kRow3, 5},    {kRow4, 1},    {kRow5, 11},   {kRow6, 6},   {kRow7, 6},   {kRow8, 6},
    {kRow9, 4},    {kRow10, 3},   {kRow11, 7},   {kRow12, 3},  {kRow13, 3},  {kRow14, 4},
    {kRow15, 19},  {kRow16, 5},   {kRow17, 6},   {kRow18, 6},  {kRow19, 15}, {kRow20, 10},
    {kRow21, 9},   {kRow22, 2},   {kRow23, 1},   {kRow24, 12}, {kRow25, 7},  {kRow26, 7},
    {kRow27, 6},   {kRow28, 5},   {kRow29, 8},   {kRow30, 8},  {kRow31, 1},  {kRow32, 7},
    {kRow33, 4},   {kRow34, 7},   {kRow35, 9},   {kRow36, 4},  {kRow37, 8},  {kRow38, 6},
    {kRow39, 7},   {kRow40, 2},   {kRow41, 5},   {kRow42, 5},  {kRow43, 2},  {kRow44, 6},
    {kRow45, 9},   {kRow46, 15},  {kRow47, 2},   {kRow48, 1},  {kRow49, 9},  {kRow50, 5},
    {kRow51, 3},   {kRow52, 12},  {kRow53, 3},   {kRow54, 3},  {kRow55, 3},  {kRow56, 3},
    {kRow57, 10},  {kRow58, 3},   {kRow59, 3},   {kRow60, 13}, {kRow61, 3},  {kRow62, 3},
    {kRow63, 6},   {kRow64, 6},   {kRow65, 6},   {kRow66, 6},  {kRow67, 6},  {kRow68, 6},
    {kRow69, 6},   {kRow70, 6},   {kRow71, 6},   {kRow72, 20}, {kRow73, 6},  {kRow74, 6},
    {kRow75, 6},   {kRow76, 2},   {kRow77, 3},   {kRow78, 2},  {kRow79, 3},  {kRow80, 3},
    {kRow81, 1},   {kRow82, 7},   {kRow83, 2},   {kRow84, 3},  {kRow85, 3},  {kRow86, 21},
    {kRow87, 6},   {kRow88, 6},   {kRow89, 6},   {kRow90, 1},  {kRow91, 28}, {kRow92, 2},
    {kRow93, 2},   {kRow94, 6},   {kRow95, 6},   {kRow96, 2},  {kRow97, 2},  {kRow98, 6},
    {kRow99, 6},   {kRow100, 2},  {kRow101, 2},  {kRow102, 6}, {kRow103, 6}, {kRow104, 2},
    {kRow105, 2},  {kRow106, 6},  {kRow107, 6},  {kRow108, 3}, {kRow109, 1}, {kRow110, 4},
    {kRow111, 2},  {kRow112, 3},  {kRow113, 1},  {kRow114, 3}, {kRow115, 8}, {kRow116, 6},
    {kRow117, 9},  {kRow118, 10}, {kRow119, 11}, {kRow120, 4}, {kRow121, 8}, {kRow122, 3},
    {kRow123, 13}, {kRow124, 6},  {kRow125, 8},  {kRow126, 6}, {kRow127, 3}, {kRow128, 6},
    {kRow129, 4},  {kRow130, 8},  {kRow131, 6},  {kRow132, 1}, {kRow133, 5}, {kRow134, 5},
    {kRow135, 28}, {kRow136, 6},  {kRow137, 2},  {kRow138, 1}, {kRow139, 3}, {kRow140, 8},
    {kRow141, 1},  {kRow142, 6},  {kRow143, 9},  {kRow144, 2},
};

// Items of one state stand together and the states ascend, while inside a state the order is free
// and need not follow the values. Two codings occur. Most states use single bits, but the units
// (44, 45) and the lists labelled 0 to 3 use plain numbers, so km is 0x3 and not cm plus m. In
// state 437 the values form four triples of object, scene and file: 0x1, 0x2, 0x4, then each
// triple shifted left by three bits. Each state shown as a popup in the rows above has its items
// here.
const CatPopupItem kPopupItems[] = {
    {20, 0x2, "New Top View", "New Top"},
    {20, 0x4, "New Left View", "New Left"},
    {20, 0x8, "New Front View", "New Front"},
    {20, 0x1, "New Perspective", "New Persp."},
    {20, 0x20, "Preview window", "Preview"},
    {36, 0x8000, "Object Tool", "Tool"},
    {36, 0x40, "Face Select Tool", "Face"},
    {36, 0x2, "UV Projection", "UV"},
    {36, 0x4, "Material Rectangle", "Rectangle"},
    {36, 0x100, "Paint Object", "Paint Obj."},
    {36, 0x200, "Paint Face", "Paint Face"},
    {36, 0x400, "Inspect", "Inspect"},
    {36, 0x1, "Paint Over", "Paint Over"},
    {36, 0x800, "Path", "Path"},
    {36, 0x1000, "Spline Polygon", "Spline"},
    {36, 0x10, "Paint Vertices", "Paint Vert."},
    {36, 0x2000, "Material Library", "Mat. Library"},
    {37, 0x10, "View From Object", "From Object"},
    {37, 0x2, "Top View", "Top View"},
    {37, 0x4, "Left View", "Left"},
    {37, 0x8, "Front View", "Front"},
    {37, 0x1, "Perspective View", "Perspective"},
    {38, 0x10, "View From Object", "From Object"},
    {38, 0x2, "Top View", "Top View"},
    {38, 0x4, "Left View", "Left"},
    {38, 0x8, "Front View", "Front"},
    {38, 0x1, "Perspective View", "Perspective"},
    {39, 0x10, "View From Object", "View"},
    {39, 0x2, "Top View", "Top View"},
    {39, 0x4, "Left View", "Left"},
    {39, 0x8, "Front View", "Front"},
    {39, 0x1, "Perspective View", "Perspect"},
    {40, 0x10, "View From Object", "View"},
    {40, 0x2, "Top View", "Top View"},
    {40, 0x4, "Left View", "Left"},
    {40, 0x8, "Front View", "Front"},
    {40, 0x1, "Perspective View", "Perspect"},
    {44, 0x0, "mm", "mm"},
    {44, 0x1, "cm", "cm"},
    {44, 0x2, "m", "m"},
    {44, 0x3, "km", "km"},
    {44, 0x4, "inch", "inch"},
    {44, 0x5, "foot", "foot"},
    {44, 0x6, "yard", "yard"},
    {44, 0x7, "mile", "mile"},
    {44, 0x8, "point", "point"},
    {45, 0x0, "mm", "mm"},
    {45, 0x1, "cm", "cm"},
    {45, 0x2, "m", "m"},
    {45, 0x3, "km", "km"},
    {45, 0x4, "inch", "inch"},
    {45, 0x5, "foot", "foot"},
    {45, 0x6, "yard", "yard"},
    {45, 0x7, "mile", "mile"},
    {45, 0x8, "point", "point"},
    {57, 0x10, "Interpolated", "Interp."},
    {57, 0x1, "New spline", "New"},
    {57, 0x20, "Add point", "Add pt."},
    {57, 0x40, "Delete point", "Delete"},
    {57, 0x100, "Look At Target", "Target"},
    {57, 0x200, "Look Ahead", "Ahead"},
    {57, 0x400, "Path", "Path"},
    {57, 0x800, "Path Library", "Path Lib."},
    {57, 0x1000, "Local physics", "Local"},
    {57, 0x2000, "Global physics", "Global"},
    {67, 0x800, "Dimensioning", "Dimension"},
    {67, 0x1, "Mirror", "Mirror"},
    {67, 0x200, "Axes", "Axes"},
    {67, 0x100, "Fix bad geometry", "Fix"},
    {67, 0x8, "Decompose", "Decompose"},
    {67, 0x10, "Triangulate", "Triangulate"},
    {67, 0x80, "Quad Divide", "Quad"},
    {67, 0x40, "Smooth Quad Divide", "Smooth Quad"},
    {67, 0x400, "Flip normals", "Flip"},
    {67, 0x2000, "Plug-in interface", "Plug-ins"},
    {67, 0x4000, "Voxlane eXtensions", "eXtensions"},
    {67, 0x1000, "Polygon Reduction", "Reduce"},
    {70, 0x1, "Undo", "Undo"},
    {70, 0x2, "Redo", "Redo"},
    {70, 0x4, "Copy", "Copy"},
    {70, 0x8, "Erase", "Erase"},
    {70, 0x20, "Dock All Panels", "Dock All"},
    {70, 0x10, "Close All Panels", "Close All"},
    {70, 0x80, "Look at Object", "Look at Obj."},
    {70, 0x40, "Reset View", "Reset"},
    {73, 0x1, "Whole", "Whole"},
    {73, 0x2, "Affected", "Affected"},
    {73, 0x10, "Sections X", "Sect. X"},
    {73, 0x20, "Sections Y", "Sect. Y"},
    {73, 0x40, "Sections Z", "Sect. Z"},
    {75, 0x1000, "Deform Object", "Object"},
    {75, 0x4000, "Sculpt Surface", "Sculpt"},
    {75, 0x100, "Add Standalone Object", "Add"},
    {75, 0x200, "Add Standalone Pipe", "Add"},
    {75, 0x400, "Add Standalone Plane", "Add"},
    {75, 0x40, "Start Deforming by Stand-Alone Deformation object", "Start"},
    {75, 0x80, "Stop Deforming by Stand-Alone Deformation object", "Stop"},
    {76, 0x1, "Glue as Sibling", "Glue as"},
    {76, 0x2, "Glue as Child", "Glue as"},
    {76, 0x4, "Glue to One Level", "Glue to"},
    {76, 0x8, "Unglue", "Unglue"},
    {76, 0x20, "Group several objects", "Group"},
    {76, 0x10, "Ungroup Level of Detail objects as regular scene objects", "Ungroup"},
    {76, 0x40, "Split hierarchy into polyhedra and IK linked branches", "Split"},
    {98, 0x1, "Whole", "Whole"},
    {98, 0x2, "Affected", "Affected"},
    {100, 0x1, "Point Edit", "Edit"},
    {100, 0x2, "Point Edit", "Edit"},
    {100, 0x4, "Point Edit", "Edit"},
    {100, 0x8, "Point Edit", "Edit"},
    {100, 0x20, "Sweep", "Sweep"},
    {100, 0x40, "Tip", "Tip"},
    {100, 0x80, "Lathe", "Lathe"},
    {100, 0x100, "Macro/Sweep", "Macro/Sweep"},
    {100, 0x200, "Bevel", "Bevel"},
    {100, 0x800, "Delete Face", "Delete"},
    {100, 0x1000, "Flip Face", "Flip"},
    {102, 0x1, "Add Sphere", "Add"},
    {102, 0x2, "Add Cylinder", "Add"},
    {102, 0x8, "Add Cube", "Add Cube"},
    {102, 0x40, "Add Plane", "Add"},
    {102, 0x4, "Add Cone", "Add Cone"},
    {102, 0x10, "Add Cut Cone", "Add Cut"},
    {102, 0x20, "Add Torus", "Add"},
    {110, 0x1, "Object Union", "Union"},
    {110, 0x2, "Object Intersection", "Intersec"},
    {110, 0x4, "Object Subtraction", "Subtract"},
    {121, 0x2, "Add Vertical Text", "Add"},
    {121, 0x4, "Add Horizontal Text", "Add"},
    {121, 0x10, "Polygon", "Polygon"},
    {121, 0x8, "Regular Polygon", "Regular"},
    {121, 0x20, "Spline polygon", "polygon"},
    {149, 0x8, "Add Camera", "Add"},
    {149, 0x1, "Add Infinite Light", "Add"},
    {149, 0x2, "Add Local Light", "Add"},
    {149, 0x4, "Add Spotlight", "Add"},
    {313, 0x1, "Object coordinate", "coordina"},
    {313, 0x2, "World coordinate", "World"},
    {313, 0x4, "Screen coordinate", "Screen"},
    {314, 0x8, "Object Move", "Move"},
    {314, 0x10, "Object Rotate", "Rotate"},
    {314, 0x20, "Object Scale", "Scale"},
    {314, 0x40, "Point Move", "Move"},
    {314, 0x80, "Point Rotate", "Rotate"},
    {314, 0x100, "Point Scale", "Scale"},
    {314, 0x2000, "Pull / Push", "Pull /"},
    {314, 0x4000, "Twist", "Twist"},
    {314, 0x8000, "Stretch", "Stretch"},
    {314, 0x200, "Draw new spline point", "Draw new"},
    {314, 0x800, "Move Material", "Move"},
    {314, 0x1000, "Scale Material", "Scale"},
    {315, 0x1, "Move up in hierarchy", "Move up"},
    {315, 0x2, "Move down in hierarchy", "Move"},
    {315, 0x4, "Next Object", "Next"},
    {315, 0x8, "Prev Object", "Prev"},
    {316, 0x2, "Rotation", "Rotation"},
    {316, 0x4, "Location", "Location"},
    {316, 0x8, "Scale", "Scale"},
    {316, 0x10, "Axes to centre", "To centre"},
    {316, 0x20, "Axes", "Axes"},
    {316, 0x40, "Grid mode", "Grid"},
    {317, 0x1, "Any action", "Any"},
    {317, 0x2, "Object only", "Object"},
    {396, 0x0, "0", "0"},
    {396, 0x1, "1", "1"},
    {396, 0x2, "2", "2"},
    {396, 0x3, "3", "3"},
    {397, 0x0, "0", "0"},
    {397, 0x1, "1", "1"},
    {397, 0x2, "2", "2"},
    {397, 0x3, "3", "3"},
    {398, 0x0, "0", "0"},
    {398, 0x1, "1", "1"},
    {398, 0x2, "2", "2"},
    {398, 0x3, "3", "3"},
    {399, 0x0, "0", "0"},
    {399, 0x1, "1", "1"},
    {399, 0x2, "2", "2"},
    {399, 0x3, "3", "3"},
    {400, 0x0, "0", "0"},
    {400, 0x1, "1", "1"},
    {400, 0x2, "2", "2"},
    {400, 0x3, "3", "3"},
    {401, 0x0, "0", "0"},
    {401, 0x1, "1", "1"},
    {401, 0x2, "2", "2"},
    {401, 0x3, "3", "3"},
    {402, 0x0, "0", "0"},
    {402, 0x1, "1", "1"},
    {402, 0x2, "2", "2"},
    {402, 0x3, "3", "3"},
    {403, 0x0, "0", "0"},
    {403, 0x1, "1", "1"},
    {403, 0x2, "2", "2"},
    {403, 0x3, "3", "3"},
    {426, 0x0, "0", "0"},
    {426, 0x1, "1", "1"},
    {426, 0x2, "2", "2"},
    {426, 0x3, "3", "3"},
    {427, 0x0, "0", "0"},
    {427, 0x1, "1", "1"},
    {427, 0x2, "2", "2"},
    {427, 0x3, "3", "3"},
    {428, 0x0, "0", "0"},
    {428, 0x1, "1", "1"},
    {428, 0x2, "2", "2"},
    {428, 0x3, "3", "3"},
    {437, 0x1, "Render Current Object", "Object"},
    {437, 0x8, "Render Current Object", "Object"},
    {437, 0x40, "Render Current Object", "Object"},
    {437, 0x200, "Render Current Object", "Object"},
    {437, 0x1000, "Render a Portion", "Portion"},
    {437, 0x2, "Render Scene", "Scene"},
    {437, 0x10, "Render Scene", "Scene"},
    {437, 0x80, "Render Scene", "Scene"},
    {437, 0x400, "Render Scene", "Scene"},
    {437, 0x4, "Render Scene to File", "To File"},
    {437, 0x20, "Render Scene to File", "To File"},
    {437, 0x100, "Render Scene to File", "To File"},
    {437, 0x800, "Render Scene to File", "To File"},
    {437, 0x2000, "Preview Scene to File", "Preview"},
    {437, 0x4000, "Preview Active View", "Preview"},
    {441, 0x0, "0", "0"},
    {441, 0x1, "1", "1"},
    {441, 0x2, "2", "2"},
    {441, 0x3, "3", "3"},
    {467, 0x1, "Wireframe", "Wireframe"},
    {467, 0x2, "3DR Solid", "3DR"},
    {467, 0x10, "Direct 3D Solid", "Direct 3D"},
    {468, 0x1, "Wireframe", "Wireframe"},
    {468, 0x2, "3DR Solid", "3DR"},
    {468, 0x10, "Direct 3D Solid", "Direct 3D"},
    {469, 0x1, "Wireframe", "Wireframe"},
    {469, 0x2, "3DR Solid", "3DR"},
    {469, 0x10, "Direct 3D Solid", "Direct 3D"},
    {470, 0x1, "Wireframe", "Wireframe"},
    {470, 0x2, "3DR Solid", "3DR"},
    {470, 0x10, "Direct 3D Solid", "Direct 3D"},
    {473, 0x0, "0", "0"},
    {473, 0x1, "1", "1"},
    {473, 0x2, "2", "2"},
    {473, 0x3, "3", "3"},
    {475, 0x0, "0", "0"},
    {475, 0x1, "1", "1"},
    {475, 0x2, "2", "2"},
    {475, 0x3, "3", "3"},
    {476, 0x0, "0", "0"},
    {476, 0x1, "1", "1"},
    {476, 0x2, "2", "2"},
    {476, 0x3, "3", "3"},
    {477, 0x0, "0", "0"},
    {477, 0x1, "1", "1"},
    {477, 0x2, "2", "2"},
    {477, 0x3, "3", "3"},
    {478, 0x0, "0", "0"},
    {478, 0x1, "1", "1"},
    {478, 0x2, "2", "2"},
    {478, 0x3, "3", "3"},
    {479, 0x1, "Wireframe Display", "Wirefram"},
    {479, 0x2, "3DR Solid Render", "3DR"},
    {479, 0x8, "Direct 3D Solid Render", "Direct"},
    {492, 0x1, "World Building", "Build"},
    {492, 0x2, "World Browsing", "Browse"},
    {532, 0x1, "Add to Neighborhood", "Add to"},
    {532, 0x2, "Show Neighborhood", "Show"},
    {536, 0x1, "Object Tool", "Tool"},
    {536, 0x2, "Walk through World", "Walk"},
    {536, 0x8, "Fly through World", "Fly"},
    {536, 0x20, "Encircle", "Encircle"},
    {536, 0x40, "Move to Selected", "To Selected"},
    {551, 0x2, "3D Sound", "Sound"},
    {551, 0x1, "Hyperlink URL", "URL"},
    {551, 0x4, "Dimensioning", "Dimension"},
    {551, 0x8, "Mirror", "Mirror"},
    {551, 0x10, "Animation tool", "Animation"},
    {551, 0x20, "Keyframe Editor", "Keyframes"},
    {551, 0x40, "Magnetic Tool", "Magnetic"},
    {557, 0x1, "On Demand", "On Demand"},
    {557, 0x4, "On Move", "On Move"},
    {557, 0x2, "On Release", "On Release"},
    {559, 0x0, "0", "0"},
    {559, 0x1, "1", "1"},
    {559, 0x2, "2", "2"},
    {559, 0x3, "3", "3"},
    {589, 0x2, "3D paint tool", "3D paint"},
    {589, 0x4, "3D bump tool", "3D bump"},
    {597, 0x1, "Extension 1", "Ext. 1"},
    {597, 0x2, "Extension 2", "Ext. 2"},
    {597, 0x4, "Extension 3", "Ext. 3"},
    {597, 0x8, "Extension 4", "Ext. 4"},
    {597, 0x10, "Extension 5", "Ext. 5"},
    {597, 0x20, "Extension 6", "Ext. 6"},
    {597, 0x40, "Extension 7", "Ext. 7"},
    {597, 0x80, "Extension 8", "Ext. 8"},
    {597, 0x100, "Extension 9", "Ext. 9"},
    {597, 0x200, "Extension 10", "Ext. 10"},
    {597, 0x400, "Extension 11", "Ext. 11"},
    {597, 0x800, "Extension 12", "Ext. 12"},
    {597, 0x1000, "Extension 13", "Ext. 13"},
    {597, 0x2000, "Extension 14", "Ext. 14"},
    {597, 0x4000, "Extension 15", "Ext. 15"},
    {597, 0x8000, "Extension 16", "Ext. 16"},
    {641, 0x1, "Custom joint", "Custom"},
    {641, 0x2, "1D slide joint", "1D slide"},
    {641, 0x4, "1D hinge joint", "1D hinge"},
    {641, 0x8, "2D slide joint", "2D slide"},
    {641, 0x10, "2D spherical joint", "Spherical"},
    {641, 0x20, "Shaft joint", "Shaft"},
    {641, 0x40, "0D fixed joint", "Fixed"},
    {641, 0x100, "Nail", "Nail"},
    {641, 0x200, "Edit joints", "Edit"},
    {641, 0x400, "Disconnect joint", "Disconnect"},
    {652, 0x0, "0", "0"},
    {652, 0x1, "1", "1"},
    {652, 0x2, "2", "2"},
    {652, 0x3, "3", "3"},
    {657, 0x1, "No resources", "None"},
    {657, 0x2, "Selected only", "Selected"},
    {657, 0x4, "All objects", "All"},
};
// Written by hand and equal to the number of entries in kPopupItems, so it must change with each
// item added or removed. If it is too large, a reader runs past the array. If it is too small, the
// items of state 657 at the end are the first to be lost.
const int32_t kPopupItemCount = 319;
