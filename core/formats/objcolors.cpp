// The colour tables behind the material names of Wavefront files: table
// A of material words, table B of colour names, table C of abbreviations,
// and the modifier sets an entry may carry ("dark", "light", ...). Entry
// order matters: searches take the first entry that fits.
#include "core/formats/objcolors.h"

#include <strings.h>

#include <cstring>

namespace {

// Shared by the grey entries: metals, stone and exhaust in table A, gray in B and grey in C.
// "warm_metal" finds metal first, then warm here, and gives 128, 128, 105.
constexpr ColorEntry kAluminumEntries[] = {
    {"cold", 128, 138, 135, 255, nullptr},
    {"dim", 105, 105, 105, 255, nullptr},
    {"light", 211, 211, 211, 255, nullptr},
    {"warm", 128, 128, 105, 255, nullptr},
};
// The count is written by hand and has to equal the number of entries. The searches trust it: too
// large reads past the array, too small hides the last entries. The same holds for every table
// below.
constexpr ColorTable kAluminumSet = {kAluminumEntries, 4};
// Refines the black entries. In "ivoryblack" table B reaches black before its own ivory entry, so
// the base is black and ivory here turns it into 41, 36, 33.
constexpr ColorEntry kBakeliteEntries[] = {
    {"ivory", 41, 36, 33, 255, nullptr},
    {"lamp", 46, 71, 59, 255, nullptr},
};
constexpr ColorTable kBakeliteSet = {kBakeliteEntries, 2};
// Refines brass and the yellow entries: "marsyellow" becomes 227, 112, 26 instead of pure yellow.
constexpr ColorEntry kBrassEntries[] = {
    {"aureoline", 255, 168, 36, 255, nullptr},
    {"light", 255, 255, 224, 255, nullptr},
    {"mars", 227, 112, 26, 255, nullptr},
    {"ochre", 227, 130, 23, 255, nullptr},
};
constexpr ColorTable kBrassSet = {kBrassEntries, 4};
// Refines bronze, copper, dirt and the brown entries, so "saddlebrown" becomes 139, 69, 19.
constexpr ColorEntry kBronzeEntries[] = {
    {"madder", 219, 41, 41, 255, nullptr}, {"ochre", 135, 66, 31, 255, nullptr},
    {"rosy", 188, 143, 143, 255, nullptr}, {"saddle", 139, 69, 19, 255, nullptr},
    {"sandy", 244, 164, 96, 255, nullptr},
};
constexpr ColorTable kBronzeSet = {kBronzeEntries, 5};
// Serves olive as well as camouflage and their short forms: "olivedrab" finds olive, then drab,
// and gives 107, 142, 35.
constexpr ColorEntry kCamouflageEntries[] = {
    {"drab", 107, 142, 35, 255, nullptr},
};
constexpr ColorTable kCamouflageSet = {kCamouflageEntries, 1};
// Shared by the white entries, glass included. "smoke_glass" takes 245, 245, 245 from here but
// keeps the opacity 30 of glass, because fmtColorFromName restores it.
constexpr ColorEntry kChromeEntries[] = {
    {"antique", 250, 235, 215, 255, nullptr},  {"cyan", 224, 255, 255, 255, nullptr},
    {"floral", 255, 250, 240, 255, nullptr},   {"ghost", 248, 248, 255, 255, nullptr},
    {"navajo", 255, 222, 173, 255, nullptr},   {"smoke", 245, 245, 245, 255, nullptr},
    {"titanium", 252, 255, 240, 255, nullptr}, {"zinc", 253, 248, 255, 255, nullptr},
};
constexpr ColorTable kChromeSet = {kChromeEntries, 8};
// Order decides when two modifiers occur. "yellowgreen" gives 173, 255, 47, but in
// "darkyellowgreen" dark stands earlier and wins with 0, 100, 0.
constexpr ColorEntry kGrassEntries[] = {
    {"cinnabar", 97, 179, 41, 255, nullptr},  {"cobalt", 61, 145, 64, 255, nullptr},
    {"dark", 0, 100, 0, 255, nullptr},        {"emerald", 0, 201, 87, 255, nullptr},
    {"forest", 34, 139, 34, 255, nullptr},    {"lawn", 124, 252, 0, 255, nullptr},
    {"lime", 50, 205, 50, 255, nullptr},      {"pale", 152, 251, 152, 255, nullptr},
    {"permanent", 10, 201, 43, 255, nullptr}, {"sap", 48, 128, 20, 255, nullptr},
    {"yellow", 173, 255, 47, 255, nullptr},
};
constexpr ColorTable kGrassSet = {kGrassEntries, 11};
// Refines sky, water and the blue entries. "midnightblue" finds blue in table B before night in
// table A is tried, then midnight here, giving 25, 25, 112.
constexpr ColorEntry kSkyEntries[] = {
    {"alice", 240, 248, 255, 255, nullptr}, {"cadet", 95, 158, 160, 255, nullptr},
    {"cobalt", 61, 89, 171, 255, nullptr},  {"dodger", 30, 144, 255, 255, nullptr},
    {"light", 173, 216, 230, 255, nullptr}, {"manganese", 3, 168, 158, 255, nullptr},
    {"medium", 0, 0, 205, 255, nullptr},    {"midnight", 25, 25, 112, 255, nullptr},
    {"navy", 0, 0, 128, 255, nullptr},      {"powder", 176, 224, 230, 255, nullptr},
    {"royal", 65, 105, 225, 255, nullptr},  {"turquoise", 0, 199, 140, 255, nullptr},
};
constexpr ColorTable kSkySet = {kSkyEntries, 12};
// Also reached through the short form aqua: "medaqua" matches medium by its other spelling "med"
// and gives 102, 205, 170.
constexpr ColorEntry kAquamarineEntries[] = {
    {"medium", 102, 205, 170, 255, nullptr},
};
constexpr ColorTable kAquamarineSet = {kAquamarineEntries, 1};
// Much paler than its base: "lightbeige" goes from 163, 148, 128 to 245, 245, 220.
constexpr ColorEntry kBeigeEntries[] = {
    {"light", 245, 245, 220, 255, nullptr},
};
constexpr ColorTable kBeigeSet = {kBeigeEntries, 1};
// "lightcadmiumyellow" reaches this set and not the one of yellow, because cadmiumyellow stands
// earlier in table B. The result is 255, 176, 15.
constexpr ColorEntry kCadmiumyellowEntries[] = {
    {"light", 255, 176, 15, 255, nullptr},
};
constexpr ColorTable kCadmiumyellowSet = {kCadmiumyellowEntries, 1};
// "lightcoral" gives 240, 128, 128.
constexpr ColorEntry kCoralEntries[] = {
    {"light", 240, 128, 128, 255, nullptr},
};
constexpr ColorTable kCoralSet = {kCoralEntries, 1};
// A modifier may stand on either side of the base word: "fleshochre" and "ochreflesh" both give
// 255, 87, 33.
constexpr ColorEntry kFleshEntries[] = {
    {"ochre", 255, 87, 33, 255, nullptr},
};
constexpr ColorTable kFleshSet = {kFleshEntries, 1};
// "goldochre" gives 199, 120, 38. Ochre recurs in several sets with different values, as each set
// is relative to its own base.
constexpr ColorEntry kGoldEntries[] = {
    {"ochre", 199, 120, 38, 255, nullptr},
};
constexpr ColorTable kGoldSet = {kGoldEntries, 1};
constexpr ColorEntry kGoldenrodEntries[] = {
    {"dark", 184, 134, 11, 255, nullptr},
    {"light", 250, 250, 210, 255, nullptr},
    {"pale", 238, 232, 170, 255, nullptr},
};
constexpr ColorTable kGoldenrodSet = {kGoldenrodEntries, 3};
// "darkkhaki" gives 189, 183, 107, and so does "dkkhaki" through the other spellings of dark.
constexpr ColorEntry kKhakiEntries[] = {
    {"dark", 189, 183, 107, 255, nullptr},
};
constexpr ColorTable kKhakiSet = {kKhakiEntries, 1};
// The refinement is a whole replacement colour, not a factor: "lavenderblush" gives 255, 240, 245.
constexpr ColorEntry kLavenderEntries[] = {
    {"blush", 255, 240, 245, 255, nullptr},
};
constexpr ColorTable kLavenderSet = {kLavenderEntries, 1};
// "mintcream" gives 245, 255, 250.
constexpr ColorEntry kMintEntries[] = {
    {"cream", 245, 255, 250, 255, nullptr},
};
constexpr ColorTable kMintSet = {kMintEntries, 1};
// "cadmiumorange" gives 255, 97, 3. The cadmium colours of table B do not interfere, since their
// full names do not occur in that word.
constexpr ColorEntry kOrangeEntries[] = {
    {"cadmium", 255, 97, 3, 255, nullptr},
    {"dark", 255, 140, 0, 255, nullptr},
    {"mars", 150, 69, 20, 255, nullptr},
};
constexpr ColorTable kOrangeSet = {kOrangeEntries, 3};
// "darkorchid" gives 153, 50, 204 and "mediumorchid" 186, 85, 211.
constexpr ColorEntry kOrchidEntries[] = {
    {"dark", 153, 50, 204, 255, nullptr},
    {"medium", 186, 85, 211, 255, nullptr},
};
constexpr ColorTable kOrchidSet = {kOrchidEntries, 2};
// "hotpink" gives 255, 105, 180; "ltpink" reaches light through its other spelling and gives 255,
// 182, 193.
constexpr ColorEntry kPinkEntries[] = {
    {"deep", 255, 20, 147, 255, nullptr},
    {"hot", 255, 105, 180, 255, nullptr},
    {"light", 255, 182, 193, 255, nullptr},
};
constexpr ColorTable kPinkSet = {kPinkEntries, 3};
// "mediumpurple" gives 147, 112, 219, and "medpurple" the same.
constexpr ColorEntry kPurpleEntries[] = {
    {"medium", 147, 112, 219, 255, nullptr},
};
constexpr ColorTable kPurpleSet = {kPurpleEntries, 1};
// "indianred" gives 176, 23, 31. Dark and light have no entry here, so "darkred" stays at the
// plain 255, 0, 0 of its base.
constexpr ColorEntry kRedEntries[] = {
    {"english", 212, 61, 26, 255, nullptr},
    {"indian", 176, 23, 31, 255, nullptr},
    {"orange", 255, 69, 0, 255, nullptr},
    {"venetian", 212, 26, 31, 255, nullptr},
};
constexpr ColorTable kRedSet = {kRedEntries, 4};
// "lightsalmon" gives 255, 160, 122.
constexpr ColorEntry kSalmonEntries[] = {
    {"light", 255, 160, 122, 255, nullptr},
};
constexpr ColorTable kSalmonSet = {kSalmonEntries, 1};
constexpr ColorEntry kSeagreenEntries[] = {
    {"dark", 143, 188, 143, 255, nullptr},
    {"light", 32, 178, 170, 255, nullptr},
    {"medium", 60, 179, 113, 255, nullptr},
};
constexpr ColorTable kSeagreenSet = {kSeagreenEntries, 3};
// "burntsienna" gives 138, 54, 15 and "rawsienna" 199, 97, 20; neither word contains the full name
// of burntumber or rawumber in table B.
constexpr ColorEntry kSiennaEntries[] = {
    {"burnt", 138, 54, 15, 255, nullptr},
    {"raw", 199, 97, 20, 255, nullptr},
};
constexpr ColorTable kSiennaSet = {kSiennaEntries, 2};
constexpr ColorEntry kSkyblueEntries[] = {
    {"deep", 0, 191, 255, 255, nullptr},
    {"light", 135, 206, 250, 255, nullptr},
};
constexpr ColorTable kSkyblueSet = {kSkyblueEntries, 2};
constexpr ColorEntry kSlateblueEntries[] = {
    {"dark", 72, 61, 139, 255, nullptr},
    {"light", 132, 112, 255, 255, nullptr},
    {"medium", 123, 104, 238, 255, nullptr},
};
constexpr ColorTable kSlateblueSet = {kSlateblueEntries, 3};
constexpr ColorEntry kSlategrayEntries[] = {
    {"dark", 47, 79, 79, 255, nullptr},
    {"light", 119, 136, 153, 255, nullptr},
};
constexpr ColorTable kSlategraySet = {kSlategrayEntries, 2};
constexpr ColorEntry kSpringgreenEntries[] = {
    {"medium", 0, 250, 154, 255, nullptr},
};
constexpr ColorTable kSpringgreenSet = {kSpringgreenEntries, 1};
constexpr ColorEntry kSteelblueEntries[] = {
    {"light", 176, 196, 222, 255, nullptr},
};
constexpr ColorTable kSteelblueSet = {kSteelblueEntries, 1};
// "darkturquoise" gives 0, 206, 209. The short form turq of table C points here too.
constexpr ColorEntry kTurquoiseEntries[] = {
    {"dark", 0, 206, 209, 255, nullptr},
    {"medium", 72, 209, 204, 255, nullptr},
    {"pale", 175, 238, 238, 255, nullptr},
};
constexpr ColorTable kTurquoiseSet = {kTurquoiseEntries, 3};
// "darkviolet" gives 148, 0, 211.
constexpr ColorEntry kVioletEntries[] = {
    {"blue", 138, 43, 226, 255, nullptr},
    {"dark", 148, 0, 211, 255, nullptr},
    {"ultramarine", 92, 36, 110, 255, nullptr},
};
constexpr ColorTable kVioletSet = {kVioletEntries, 3};
constexpr ColorEntry kVioletredEntries[] = {
    {"medium", 199, 21, 133, 255, nullptr},
    {"pale", 219, 112, 147, 255, nullptr},
};
constexpr ColorTable kVioletredSet = {kVioletredEntries, 2};
// Entries of one shade share one modifier set, which has to be defined above because its address
// is taken here. Glass, at 30, and sky and water, at 20, are the only entries of the three main
// tables with an alpha below 255.
constexpr ColorEntry kTableAEntries[] = {
    {"aluminum", 192, 192, 192, 255, &kAluminumSet},
    {"bakelite", 0, 0, 0, 255, &kBakeliteSet},
    {"brass", 255, 255, 0, 255, &kBrassSet},
    {"bronze", 156, 102, 31, 255, &kBronzeSet},
    {"camouflage", 59, 94, 43, 255, &kCamouflageSet},
    {"chrome", 255, 255, 255, 255, &kChromeSet},
    {"clouds", 255, 255, 255, 255, &kChromeSet},
    {"copper", 156, 102, 31, 255, &kBronzeSet},
    {"dirt", 156, 102, 31, 255, &kBronzeSet},
    {"exhaust", 192, 192, 192, 255, &kAluminumSet},
    {"glass", 255, 255, 255, 30, &kChromeSet},
    {"grass", 0, 255, 0, 255, &kGrassSet},
    {"iron", 192, 192, 192, 255, &kAluminumSet},
    {"marble", 255, 255, 255, 255, &kChromeSet},
    {"metal", 192, 192, 192, 255, &kAluminumSet},
    {"metallic", 192, 192, 192, 255, &kAluminumSet},
    {"mirror", 255, 255, 255, 255, &kChromeSet},
    {"night", 0, 0, 0, 255, &kBakeliteSet},
    {"paper", 255, 255, 255, 255, &kChromeSet},
    {"silver", 192, 192, 192, 255, &kAluminumSet},
    {"sky", 0, 0, 255, 20, &kSkySet},
    {"steel", 192, 192, 192, 255, &kAluminumSet},
    {"stone", 192, 192, 192, 255, &kAluminumSet},
    {"water", 0, 0, 255, 20, &kSkySet},
    {"camo", 59, 94, 43, 255, &kCamouflageSet},
};
// The search goes by position in this list, not by position in the word: "redbrick" becomes brick,
// 128, 42, 42, because brick stands before red. Compound names such as skyblue, which contain an
// earlier entry, get their own colour through the exact lookup that runs first.
constexpr ColorEntry kTableBEntries[] = {
    {"alizarincrimson", 227, 38, 54, 255, nullptr},
    {"aquamarine", 127, 255, 212, 255, &kAquamarineSet},
    {"azure", 240, 255, 255, 255, nullptr},
    {"banana", 227, 207, 87, 255, nullptr},
    {"beige", 163, 148, 128, 255, &kBeigeSet},
    {"bisque", 255, 228, 196, 255, nullptr},
    {"black", 0, 0, 0, 255, &kBakeliteSet},
    {"blanchedalmond", 255, 235, 205, 255, nullptr},
    {"blue", 0, 0, 255, 255, &kSkySet},
    {"brick", 128, 42, 42, 255, nullptr},
    {"brown", 156, 102, 31, 255, &kBronzeSet},
    {"burlywood", 222, 184, 135, 255, nullptr},
    {"burntumber", 138, 51, 36, 255, nullptr},
    {"cadmiumlemon", 255, 227, 3, 255, nullptr},
    {"cadmiumyellow", 255, 153, 18, 255, &kCadmiumyellowSet},
    {"carrot", 237, 145, 33, 255, nullptr},
    {"cerulean", 5, 184, 204, 255, nullptr},
    {"chartreuse", 127, 255, 0, 255, nullptr},
    {"chocolate", 210, 105, 30, 255, nullptr},
    {"coral", 255, 127, 80, 255, &kCoralSet},
    {"cornflower", 100, 149, 237, 255, nullptr},
    {"cornsilk", 255, 248, 220, 255, nullptr},
    {"cyan", 0, 255, 255, 255, nullptr},
    {"deepochre", 115, 61, 26, 255, nullptr},
    {"deepmadderlake", 227, 46, 48, 255, nullptr},
    {"eggshell", 252, 230, 201, 255, nullptr},
    {"firebrick", 178, 34, 34, 255, nullptr},
    {"flesh", 255, 125, 64, 255, &kFleshSet},
    {"gainsboro", 220, 220, 220, 255, nullptr},
    {"geraniumlake", 227, 18, 48, 255, nullptr},
    {"gold", 255, 215, 0, 255, &kGoldSet},
    {"goldenrod", 218, 165, 32, 255, &kGoldenrodSet},
    {"gray", 192, 192, 192, 255, &kAluminumSet},
    {"green", 0, 255, 0, 255, &kGrassSet},
    {"greenishumber", 255, 61, 13, 255, nullptr},
    {"honeydew", 240, 255, 240, 255, nullptr},
    {"indigo", 8, 46, 84, 255, nullptr},
    {"ivory", 255, 255, 240, 255, nullptr},
    {"khaki", 240, 230, 140, 255, &kKhakiSet},
    {"lavender", 230, 230, 250, 255, &kLavenderSet},
    {"lemonchiffon", 255, 250, 205, 255, nullptr},
    {"lightviridian", 110, 255, 112, 255, nullptr},
    {"linen", 250, 240, 230, 255, nullptr},
    {"madderrose", 227, 54, 56, 255, nullptr},
    {"magenta", 255, 0, 255, 255, nullptr},
    {"maroon", 176, 48, 96, 255, nullptr},
    {"melon", 227, 168, 105, 255, nullptr},
    {"mint", 189, 252, 201, 255, &kMintSet},
    {"mistyrose", 255, 228, 225, 255, nullptr},
    {"moccasin", 255, 228, 181, 255, nullptr},
    {"olive", 59, 94, 43, 255, &kCamouflageSet},
    {"orange", 255, 128, 0, 255, &kOrangeSet},
    {"orchid", 218, 112, 214, 255, &kOrchidSet},
    {"papayawhip", 255, 239, 213, 255, nullptr},
    {"peachpuff", 255, 218, 185, 255, nullptr},
    {"peacock", 51, 161, 201, 255, nullptr},
    {"peru", 205, 133, 63, 255, nullptr},
    {"pink", 255, 192, 203, 255, &kPinkSet},
    {"plum", 221, 160, 221, 255, nullptr},
    {"purple", 160, 32, 240, 255, &kPurpleSet},
    {"raspberry", 135, 38, 87, 255, nullptr},
    {"rawumber", 115, 74, 18, 255, nullptr},
    {"red", 255, 0, 0, 255, &kRedSet},
    {"salmon", 250, 128, 114, 255, &kSalmonSet},
    {"seagreen", 46, 139, 87, 255, &kSeagreenSet},
    {"seashell", 255, 245, 238, 255, nullptr},
    {"sepia", 94, 38, 18, 255, nullptr},
    {"sienna", 160, 82, 45, 255, &kSiennaSet},
    {"skyblue", 135, 206, 235, 255, &kSkyblueSet},
    {"slateblue", 106, 90, 205, 255, &kSlateblueSet},
    {"slategray", 112, 128, 144, 255, &kSlategraySet},
    {"snow", 255, 250, 250, 255, nullptr},
    {"springgreen", 0, 255, 127, 255, &kSpringgreenSet},
    {"steelblue", 70, 130, 180, 255, &kSteelblueSet},
    {"tan", 210, 180, 140, 255, nullptr},
    {"thistle", 216, 191, 216, 255, nullptr},
    {"terreverte", 56, 94, 15, 255, nullptr},
    {"tomato", 255, 99, 71, 255, nullptr},
    {"turquoise", 64, 224, 208, 255, &kTurquoiseSet},
    {"ultramarine", 18, 10, 143, 255, nullptr},
    {"violet", 143, 94, 153, 255, &kVioletSet},
    {"violetred", 208, 32, 144, 255, &kVioletredSet},
    {"wheat", 245, 222, 179, 255, nullptr},
    {"white", 255, 255, 255, 255, &kChromeSet},
    {"yellow", 255, 255, 0, 255, &kBrassSet},
};
// Short names also occur inside unrelated words, so this table is tried last: "gardenwhite"
// contains "rd", but table B has already settled on white. Colours and sets repeat those of the
// full names in tables A and B and have to be changed together with them.
constexpr ColorEntry kTableCEntries[] = {
    {"aqua", 127, 255, 212, 255, &kAquamarineSet},
    {"blk", 0, 0, 0, 255, &kBakeliteSet},
    {"blck", 0, 0, 0, 255, &kBakeliteSet},
    {"blu", 0, 0, 255, 255, &kSkySet},
    {"brck", 128, 42, 42, 255, nullptr},
    {"brn", 156, 102, 31, 255, &kBronzeSet},
    {"choc", 210, 105, 30, 255, nullptr},
    {"cyn", 0, 255, 255, 255, nullptr},
    {"gld", 255, 215, 0, 255, &kGoldSet},
    {"grn", 0, 255, 0, 255, &kGrassSet},
    {"grey", 192, 192, 192, 255, &kAluminumSet},
    {"lavndr", 230, 230, 250, 255, &kLavenderSet},
    {"mag", 255, 0, 255, 255, nullptr},
    {"mgnta", 255, 0, 255, 255, nullptr},
    {"mrn", 176, 48, 96, 255, nullptr},
    {"olv", 59, 94, 43, 255, &kCamouflageSet},
    {"orn", 255, 128, 0, 255, &kOrangeSet},
    {"orng", 255, 128, 0, 255, &kOrangeSet},
    {"pnk", 255, 192, 203, 255, &kPinkSet},
    {"purp", 160, 32, 240, 255, &kPurpleSet},
    {"rd", 255, 0, 0, 255, &kRedSet},
    {"seagrn", 46, 139, 87, 255, &kSeagreenSet},
    {"skyblu", 135, 206, 235, 255, &kSkyblueSet},
    {"sltblue", 106, 90, 205, 255, &kSlateblueSet},
    {"slateblu", 106, 90, 205, 255, &kSlateblueSet},
    {"sltblu", 106, 90, 205, 255, &kSlateblueSet},
    {"slategrey", 112, 128, 144, 255, &kSlategraySet},
    {"sltgray", 112, 128, 144, 255, &kSlategraySet},
    {"sltgrey", 112, 128, 144, 255, &kSlategraySet},
    {"slategry", 112, 128, 144, 255, &kSlategraySet},
    {"sltgry", 112, 128, 144, 255, &kSlategraySet},
    {"sprnggreen", 0, 255, 127, 255, &kSpringgreenSet},
    {"springgrn", 0, 255, 127, 255, &kSpringgreenSet},
    {"sprnggrn", 0, 255, 127, 255, &kSpringgreenSet},
    {"steelblu", 70, 130, 180, 255, &kSteelblueSet},
    {"turq", 64, 224, 208, 255, &kTurquoiseSet},
    {"violetrd", 208, 32, 144, 255, &kVioletredSet},
    {"wht", 255, 255, 255, 255, &kChromeSet},
    {"yel", 255, 255, 0, 255, &kBrassSet},
};
}  // namespace

// A const object at namespace scope would be local to this source, but the extern declarations in
// the header give these external linkage. Their initialisers are constant, so they can be used
// before main begins.
const ColorTable kColorTableA = {kTableAEntries, 25};
const ColorTable kColorTableB = {kTableBEntries, 85};
const ColorTable kColorTableC = {kTableCEntries, 39};

namespace {
// Other spellings of the modifiers, tried after the modifier's own name.
constexpr struct {
    // Compared with the entry name by a case-sensitive strcmp, so it has to be spelt exactly as in
    // the modifier sets.
    const char* name;
    // Unused places are null and are skipped by the search; a fourth spelling needs a larger
    // array.
    const char* aliases[3];
} kAliases[] = {
    {"dark", {"dk", "drk", nullptr}},
    {"light", {"lt", "lgt", nullptr}},
    {"medium", {"md", "med", "mdm"}},
};

// Tries each start position at which the name still fits, ignoring case. For "green" in
// "darkgreen" these are 0 to 4, and 4 hits. The length has to be that of the word, as it keeps the
// comparison from starting beyond the end.
bool occursIn(const char* word, size_t wordLen, const char* name) {
    size_t n = std::strlen(name);
    if (n > wordLen) return false;
    for (size_t at = 0; at + n <= wordLen; ++at) {
        if (!strncasecmp(word + at, name, n)) return true;
    }
    return false;
}

// Writes four bytes in the order red, green, blue, alpha, so the buffer needs room for all four.
void store(const ColorEntry* e, uint8_t* rgba) {
    rgba[0] = e->red;
    rgba[1] = e->green;
    rgba[2] = e->blue;
    rgba[3] = e->alpha;
}
}  // namespace

// Leaves the colour untouched when nothing matches, which lets fmtColorFromName chain lookups over
// a default it stored earlier.
const ColorEntry* fmtColorExact(const ColorTable* table, uint8_t* rgbaOut, const char* word) {
    for (int32_t i = 0; i < table->count; ++i) {
        if (!strcasecmp(table->entries[i].name, word)) {
            store(&table->entries[i], rgbaOut);
            return &table->entries[i];
        }
    }
    return nullptr;
}

// Scans in table order and stops at the first hit, so an entry whose name contains an earlier
// entry's name is shadowed by it. As with the exact lookup, nothing is stored on a miss.
const ColorEntry* fmtColorSearch(const ColorTable* table, uint8_t* rgbaOut, const char* word,
                                 int32_t allowAliases) {
    const size_t len = std::strlen(word);
    for (int32_t i = 0; i < table->count; ++i) {
        const ColorEntry* e = &table->entries[i];
        bool hit = occursIn(word, len, e->name);
        for (const auto& a : kAliases) {
            // Only an entry named like one of the listed modifiers has other spellings; a hit on
            // the name itself makes them unnecessary.
            if (hit || !allowAliases || std::strcmp(a.name, e->name) != 0) continue;
            for (const char* alias : a.aliases) {
                // The word has to be longer than the spelling, so "lt" on its own is no modifier,
                // while "ltgray" matches light.
                if (alias && std::strlen(alias) < len && occursIn(word, len, alias)) hit = true;
            }
        }
        if (hit) {
            store(e, rgbaOut);
            return e;
        }
    }
    return nullptr;
}

// Squeezes the name into one word, then goes from strict to loose: whole-word lookup in tables A
// and B, then substring search in B, A and C. Whichever base entry is found first settles the
// result, and only then is its modifier set consulted. "dark green" becomes "darkgreen", finds
// green and is refined to 0, 100, 0.
int32_t fmtColorFromName(const char* name, uint8_t* rgbaOut) {
    char word[256];
    size_t n = 0;
    // At most 255 characters are kept, which leaves room for the terminator; the rest of a longer
    // name is ignored.
    for (const char* p = name; *p && n + 1 < sizeof word; ++p) {
        // Separators are dropped rather than ending the word, so "dark_red", "dark-red" and "dark
        // red" are looked up alike.
        if (std::strchr("-_., ", *p)) continue;
        if (*p == '\t' || *p == '\n' || *p == '\r') break;  // the first word only
        word[n++] = *p;
    }
    word[n] = 0;
    static const ColorEntry kWhite = {"", 255, 255, 255, 255, nullptr};
    // Stored before any lookup so that both failure returns leave opaque white behind.
    store(&kWhite, rgbaOut);
    if (n == 0) return 1;
    // Exact names come first because the substring search would split compounds: "steelblue" would
    // end at blue.
    if (fmtColorExact(&kColorTableA, rgbaOut, word) || fmtColorExact(&kColorTableB, rgbaOut, word))
        return 0;
    // Colour names go before material words, so "bluemetal" is blue and not the grey of metal.
    const ColorTable* order[3] = {&kColorTableB, &kColorTableA, &kColorTableC};
    for (const ColorTable* t : order) {
        const ColorEntry* e = fmtColorSearch(t, rgbaOut, word, 0);
        if (!e) continue;
        // A modifier changes the colour, not the entry's opacity.
        const uint8_t alpha = rgbaOut[3];
        // A missing modifier leaves the base colour as it was. Modifier entries carry alpha 255,
        // hence the restoring: "light_sky" becomes 173, 216, 230 and keeps the alpha 20 of sky.
        if (e->modifiers && fmtColorSearch(e->modifiers, rgbaOut, word, 1)) rgbaOut[3] = alpha;
        return 0;
    }
    return 1;
}
