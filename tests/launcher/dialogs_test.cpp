// Dialog templates as the dialog manager reads them: each of the 23
// templates parses in the classic DLGTEMPLATE layout, with its caption,
// frame, font and controls in tab order; names match without regard to case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/win32.h"

namespace {

// Reads dialog resources out of the running executable and compares them with tables of expected
// values. loadTemplate finds a resource by name and hands its bytes to parseTemplate, which walks
// them once through a Reader and fills a Template with its Items. The tests then check frames and
// control order, details of chosen controls, the starts of radio groups, and the equality of two
// dialogs. The last test looks up names and types directly, without parsing, and checks the error
// codes of failed lookups. The tests share no mutable fixture, so they can run in any order.
struct Item {
    uint32_t style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;
    uint16_t atom = 0;  // 0 when the class is named
    std::string className, text;
};

// Starts out as a dialog without a font: points stays 0 and face stays empty unless the style
// announces font fields. Items keep the order in which they stand in the bytes, and the tests
// compare that order.
struct Template {
    uint32_t style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption, face;
    int points = 0;
    std::vector<Item> items;
};

// A reader of the template bytes that never reads past their end.
struct Reader {
    const uint8_t* p;
    size_t size, at = 0;
    // Sticky: once set, nothing in Reader clears it. The parser can therefore read several fields
    // in a row and test for truncation later.
    bool bad = false;
    uint16_t word() {
        // The check comes before both byte accesses. A failed read returns 0 and leaves the
        // position where it was, so a caller can't tell it from a stored zero without looking at
        // bad.
        if (at + 2 > size) {
            bad = true;
            return 0;
        }
        // Low byte first: the bytes 34 12 (hex) give 0x1234, whatever the byte order of the host.
        uint16_t v = static_cast<uint16_t>(p[at] | (p[at + 1] << 8));
        at += 2;
        return v;
    }
    uint32_t dword() {
        // The low half is read in its own statement because the operands of | have no fixed
        // evaluation order; two calls to word() in one expression could swap the halves.
        uint32_t lo = word();
        return lo | (static_cast<uint32_t>(word()) << 16);
    }
    std::string text() {  // UTF-16 to single byte; the table is ASCII
        std::string s;
        // Ends at the terminating zero, which is consumed, or as soon as bad is set. Since a read
        // past the end also returns 0, an unterminated string stops here too. A character above
        // 0xFF sets bad, and the next test of the condition leaves the loop.
        for (uint16_t c; (c = word()) != 0 && !bad;) {
            if (c > 0xFF) bad = true;
            s += static_cast<char>(c);
        }
        return s;
    }
};

// Fills t field by field, so after a false return it may hold part of a dialog. Items are appended
// and the font fields are written only when present, hence t has to be freshly constructed. The
// caller gets true only for a template that is well formed and fully consumed.
bool parseTemplate(const uint8_t* p, size_t size, Template* t) {
    Reader r{p, size};
    t->style = r.dword();
    r.dword();  // extended style
    int count = r.word();
    // Coordinates are signed 16-bit values; the cast restores the sign before widening, so 0xFFFF
    // becomes -1 and not 65535.
    t->x = static_cast<int16_t>(r.word());
    t->y = static_cast<int16_t>(r.word());
    t->cx = static_cast<int16_t>(r.word());
    t->cy = static_cast<int16_t>(r.word());
    // Both words must be zero to continue, and then both have been consumed, which leaves the
    // reader at the caption. A non-zero word would begin a menu or class name or ordinal, which
    // this parser does not decode.
    if (r.word() != 0 || r.word() != 0) return false;  // no menu, standard class
    t->caption = r.text();
    // The point size and face name exist in the bytes only when this bit is set. Reading them
    // unconditionally would take the first control's bytes for a font in a dialog such as
    // VRMLEXPDLG.
    if (t->style & 0x40) {  // DS_SETFONT
        t->points = r.word();
        t->face = r.text();
    }
    // The count comes from the data, so the test of bad stops the loop early when the bytes run
    // out before that many controls were read.
    for (int i = 0; i < count && !r.bad; ++i) {
        // Controls begin on a 4-byte boundary counted from the start of the template: offset 50
        // moves to 52, while 52 stays. Strings of varying length before it make this rounding
        // necessary.
        r.at = (r.at + 3) & ~size_t{3};
        Item it;
        it.style = r.dword();
        r.dword();
        it.x = static_cast<int16_t>(r.word());
        it.y = static_cast<int16_t>(r.word());
        it.cx = static_cast<int16_t>(r.word());
        it.cy = static_cast<int16_t>(r.word());
        // The sign matters here as well: the directory label in FILEDLG stores 0xFFFF and is
        // expected as -1.
        it.id = static_cast<int16_t>(r.word());
        // A first word of 0xFFFF announces a predefined class whose atom follows. Otherwise that
        // word is already the first character of the class name, so the reader steps back and
        // reads it again as text.
        if (r.word() == 0xFFFF) {
            it.atom = r.word();
        } else {
            r.at -= 2;
            it.className = r.text();
        }
        // Another look ahead by one word. An empty title is a lone zero: it is read here, given
        // back, and read again by text() as an empty string.
        if (r.word() == 0xFFFF) return false;  // no ordinal titles in this program
        r.at -= 2;
        it.text = r.text();
        if (r.word() != 0) return false;  // no creation data
        t->items.push_back(it);
    }
    // Requiring the position to equal the size catches a control count that is too small, as well
    // as stray bytes or padding after the last control.
    return !r.bad && r.at == size;
}

// Returns false when the name is unknown, the data can't be locked, or parsing fails. The
// resource's own size bounds the Reader. Pass a fresh Template, because parseTemplate appends to
// its items.
bool loadTemplate(const char* name, Template* t) {
    HMODULE m = GetModuleHandle(nullptr);
    HRSRC res = FindResource(m, name, RT_DIALOG);
    if (!res) return false;
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(m, res)));
    return p && parseTemplate(p, SizeofResource(m, res), t);
}

struct Expected {
    const char* name;
    const char* caption;
    const char* face;  // null: the system font
    int points;
    // In the order x, y, cx, cy, in the template's dialog units, not pixels.
    int frame[4];
    std::vector<int> ids;  // in tab order
};

// A position in ids is also the control index used by the detail test below: in FILEDLG, id 1
// stands at index 10, counting from 0. When controls are reordered, both tables have to follow.
const Expected kDialogs[] = {
    {"BMPDLG", "Windows Bitmap Settings", "MS Sans Serif", 8, {30, 37, 138, 55}, {401, 1, 2}},
    {"CONFIGUREDLG",
     "Configure Voxlane",
     "MS Sans Serif",
     8,
     {130, 100, 163, 102},
     {101, 102, 103, 104, 105, 106, 108, 1, 2, 107}},
    {"CONFIGUREHELPDLG",
     "Voxlane Configure Help",
     "MS Sans Serif",
     8,
     {76, 18, 268, 192},
     {105, 108, 111, 112, 113, 114, 115, 1, 117}},
    {"DEMORFILEDLG",
     "Render to File",
     "MS Sans Serif",
     8,
     {16, 25, 260, 255},
     {1090, 1152, 1120, -1,  1088, 1121, 1089, 1136, 1091, 1137, 120, 112, 121, 113,
      118,  114,  115,  116, 117,  132,  123,  131,  127,  133,  128, 129, 130, 135,
      136,  137,  902,  150, 1,    2,    1038, 1040, 109,  119,  141, 142, 143, 301,
      302,  148,  147,  157, 146,  149,  151,  152,  153,  154,  155, 156, 144}},
    {"DEMOTEXTDLG", "Demo text", "MS Sans Serif", 8, {1, 1, 180, 77}, {102, 101}},
    {"DXEXPDLG", "DirectX Export Settings", "MS Sans Serif", 8, {66, 56, 160, 63}, {601, 1, 2}},
    {"DXFDLG",
     "DXF Import Settings",
     "MS Sans Serif",
     8,
     {140, 68, 212, 98},
     {101, 102, 103, 104, 105, 106, 1, 2, 108, 110, 112, 111, 701, 702, 703}},
    {"DXFEXPDLG", "DXF Export Settings", "MS Sans Serif", 8, {66, 56, 160, 63}, {702, 1, 2}},
    {"FILEDLG",
     "Open",
     "Helv",
     8,
     {19, 53, 264, 134},
     {1090, 1152, 1120, -1, 1088, 1121, 1089, 1136, 1091, 1137, 1, 2, 1038, 1040, 801}},
    {"FLICDLG",
     "FLIC Settings",
     "MS Sans Serif",
     8,
     {34, 31, 134, 104},
     {301, 302, 303, 307, 1, 2, 304}},
    {"JPEGDLG", "JPEG Settings", "MS Sans Serif", 8, {30, 50, 134, 75}, {101, 102, 103, 1, 2, 104}},
    {"KEYDLG",
     "Key Shortcuts",
     "MS Sans Serif",
     8,
     {86, 54, 154, 120},
     {101, 220, 206, 230, 201, 204, 207, 203, 202, 205, 213, 212, 211, 209, 217, 208, 215, 218,
      219}},
    {"OBJIMPDLG",
     "Object Import Settings",
     "MS Sans Serif",
     8,
     {106, 65, 140, 101},
     {601, 602, 2, 1, 115, 603}},
    {"PSDLG",
     "PostScript Settings",
     "MS Sans Serif",
     8,
     {108, 52, 174, 150},
     {1, 2, 102, 103, 104, 105, 106, 107, 108, 109, 111, 112, 113, 114, 115, 119, 117}},
    {"PSXRFILEDLG",
     "Render To File",
     "MS Sans Serif",
     8,
     {98, 26, 264, 260},
     {1090, 1152, 1120, -1,   1088, 1121, 1089, 1136, 1091, 1137, 120, 112, 906, 907, 208,
      113,  909,  908,  213,  118,  114,  115,  116,  117,  121,  122, 124, 125, 126, 132,
      123,  131,  127,  133,  128,  129,  130,  135,  136,  137,  138, 139, 140, 902, 150,
      1,    2,    1038, 1040, 905,  901,  904,  204,  203,  201,  217, 219, 221}},
    {"RECORDDEMOTEXTDLG", "Enter demo text", "MS Sans Serif", 8, {1, 1, 180, 77}, {101, 102}},
    {"RFILEDLG",
     "Render to File",
     "MS Sans Serif",
     8,
     {16, 25, 260, 255},
     {1090, 1152, 1120, -1,  1088, 1121, 1089, 1136, 1091, 1137, 120, 112, 121, 113,
      118,  114,  115,  116, 117,  132,  123,  131,  127,  133,  128, 129, 130, 135,
      136,  137,  902,  150, 1,    2,    1038, 1040, 109,  119,  141, 142, 143, 301,
      302,  148,  147,  157, 146,  149,  151,  152,  153,  154,  155, 156, 144}},
    {"RSDDLG",
     "RSD Import Settings",
     "MS Sans Serif",
     8,
     {178, 86, 148, 92},
     {101, 102, 103, 104, 105, 106, 1, 2, 107}},
    {"TARGADLG",
     "Targa Settings",
     "MS Sans Serif",
     8,
     {22, 31, 136, 109},
     {201, 202, 1, 2, 203, 204, 205}},
    {"TIMDLG",
     "Select TIM Pixel Depth",
     "MS Sans Serif",
     8,
     {152, 92, 130, 108},
     {101, 102, 103, 1, 2, 104}},
    {"URLDLG",
     "Attach URL Link",
     "MS Sans Serif",
     8,
     {26, 50, 294, 67},
     {101, 103, 102, 104, 1, 2}},
    {"VRMLEXPDLG", "Export VRML file", nullptr, 0, {142, 98, 184, 112}, {121, 102, 103, 120, 1,
                                                                         2,   104, 105, 106, 107,
                                                                         108, 109, 110, 111, 112,
                                                                         118, 114, 115, 116, 117,
                                                                         119}},
    {"VXSERFILEDLG",
     "Render to File",
     "MS Sans Serif",
     8,
     {16, 25, 260, 210},
     {1090, 1152, 1120, -1,  1088, 1121, 1089, 1136, 1091, 1137, 120,  112,
      121,  113,  118,  114, 115,  116,  117,  132,  123,  131,  127,  133,
      128,  129,  130,  135, 136,  137,  902,  150,  1,    2,    1038, 1040}},
};

TEST(DialogTemplates, EveryTemplateParsesWithControlsInTabOrder) {
    for (const Expected& e : kDialogs) {
        SCOPED_TRACE(e.name);
        // Declared inside the loop so that items and font fields from the previous dialog don't
        // carry over.
        Template t;
        // A failure here ends the whole test, so the dialogs after this one in the table go
        // unchecked in that run.
        ASSERT_TRUE(loadTemplate(e.name, &t));
        EXPECT_EQ(t.caption, e.caption);
        EXPECT_EQ(t.x, e.frame[0]);
        EXPECT_EQ(t.y, e.frame[1]);
        EXPECT_EQ(t.cx, e.frame[2]);
        EXPECT_EQ(t.cy, e.frame[3]);
        // Checks presence in both directions: a font that is expected but absent fails, and so
        // does a font where the table has null.
        EXPECT_EQ((t.style & 0x40) != 0, e.face != nullptr);
        if (e.face) {
            EXPECT_EQ(t.face, e.face);
            EXPECT_EQ(t.points, e.points);
        }
        std::vector<int> ids;
        for (const Item& it : t.items) {
            ids.push_back(it.id);
            // Comparing with the full mask demands both bits; a mere non-zero test would accept a
            // control that has just one of them.
            EXPECT_EQ(it.style & 0x50000000u, 0x50000000u) << it.id;  // WS_CHILD | WS_VISIBLE
        }
        // Comparing whole vectors checks the number of controls, their order and repeated ids at
        // once.
        EXPECT_EQ(ids, e.ids);
    }
    // Adding or removing a row above means changing this number too.
    EXPECT_EQ(std::size(kDialogs), 23u);
}

// Controls of one template in detail: class, text, rectangle and style.
TEST(DialogTemplates, ControlsCarryClassTextRectangleAndStyle) {
    // The predefined class atoms of dialog templates. A control whose class is given by name has
    // atom 0, as in the DEMOTEXTDLG case.
    constexpr uint16_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kCombo = 0x85;
    const struct {
        const char* dialog;
        int index, id;
        uint16_t atom;
        const char* className;
        const char* text;
        int rect[4];
        // The masked style must equal type exactly, so a bit in the mask but not in type must be
        // clear. FLICDLG's control 304 has mask 0xF | 0x20000 and type 9: an automatic radio
        // button that does not start a group. A mask of 0 leaves the style unchecked.
        uint32_t typeMask, type;  // style bits that give the control's kind
    } kCases[] = {
        {"CONFIGUREDLG", 0, 101, kButton, "", "DDB", {16, 20, 39, 10}, 0xF | 0x20000, 9 | 0x20000},
        {"CONFIGUREDLG", 4, 105, kButton, "", "Pixmap Mode", {8, 10, 54, 60}, 0xF, 7},
        {"CONFIGUREDLG", 5, 106, kButton, "", "Use SetPixel", {68, 14, 68, 10}, 0xF, 3},
        {"FILEDLG", 10, 1, kButton, "", "OK", {208, 6, 50, 14}, 0xF, 1},
        {"FILEDLG", 3, -1, kStatic, "", "&Directories:", {110, 6, 92, 9}, 0, 0},
        {"FILEDLG", 1, 1152, kEdit, "", "", {6, 16, 90, 12}, 0, 0},
        {"FILEDLG", 2, 1120, kListBox, "", "", {6, 32, 90, 68}, 0, 0},
        {"FILEDLG", 7, 1136, kCombo, "", "", {6, 114, 90, 36}, 3, 3},
        {"PSDLG", 16, 117, kCombo, "", "", {88, 76, 74, 50}, 3, 2},
        {"DEMOTEXTDLG", 1, 101, 0, "DisplayTextDemoClass", "", {2, 4, 176, 55}, 0, 0},
        {"RECORDDEMOTEXTDLG", 0, 101, kEdit, "", "", {2, 4, 176, 55}, 0x4, 0x4},
        {"VRMLEXPDLG", 7, 105, kStatic, "", "Precision: ", {100, 48, 34, 10}, 0, 0},
        {"CONFIGUREHELPDLG",
         1,
         108,
         kStatic,
         "",
         "  DDB - Uses device dependent bitmaps.  This is the default mode and usually the "
         "fastest.",
         {22, 68, 230, 16},
         0,
         0},
        {"FLICDLG",
         6,
         304,
         kButton,
         "",
         "Create palette for each frame",
         {12, 39, 108, 10},
         0xF | 0x20000,
         9},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.dialog) + " #" + std::to_string(c.index));
        Template t;
        ASSERT_TRUE(loadTemplate(c.dialog, &t));
        // Has to be an assertion that stops the test, since the next statement indexes the vector
        // without a check of its own.
        ASSERT_LT(static_cast<size_t>(c.index), t.items.size());
        const Item& it = t.items[static_cast<size_t>(c.index)];
        EXPECT_EQ(it.id, c.id);
        EXPECT_EQ(it.atom, c.atom);
        EXPECT_EQ(it.className, c.className);
        EXPECT_EQ(it.text, c.text);
        EXPECT_EQ(it.x, c.rect[0]);
        EXPECT_EQ(it.y, c.rect[1]);
        EXPECT_EQ(it.cx, c.rect[2]);
        EXPECT_EQ(it.cy, c.rect[3]);
        EXPECT_EQ(it.style & c.typeMask, c.type);
    }
}

// Each run of radio buttons starts a group, so choosing "On" for motion
// blur does not clear the frame rate; FLIC's third palette choice stays
// in the group of the other two.
TEST(DialogTemplates, RadioGroupsStartWhereTheirChoicesStart) {
    const struct {
        const char* dialog;
        // Listed in tab order, not by number: in RFILEDLG, 119 comes after 136.
        std::vector<int> groupStarts;  // radio ids with WS_GROUP
    } kCases[] = {
        {"RFILEDLG", {112, 123, 136, 119, 148}},
        {"PSXRFILEDLG", {112, 122, 123, 136, 901, 219}},
        {"FLICDLG", {302}},
        {"TARGADLG", {201}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.dialog);
        Template t;
        ASSERT_TRUE(loadTemplate(c.dialog, &t));
        std::vector<int> starts;
        // Keeps buttons (0x80) whose type bits are 9, automatic radio button, and which carry
        // WS_GROUP (0x20000). Other controls may start groups as well and are passed over.
        for (const Item& it : t.items)
            if (it.atom == 0x80 && (it.style & 0xF) == 9 && (it.style & 0x20000))
                starts.push_back(it.id);
        // The exact list is required, so an additional group start, which would split a set of
        // choices, fails just like a lost one.
        EXPECT_EQ(starts, c.groupStarts);
    }
}

TEST(DialogTemplates, DemoRenderDialogIsTheRenderDialog) {
    HMODULE m = GetModuleHandle(nullptr);
    HRSRC demo = FindResource(m, "DEMORFILEDLG", RT_DIALOG),
          plain = FindResource(m, "RFILEDLG", RT_DIALOG);
    ASSERT_NE(demo, nullptr);
    ASSERT_NE(plain, nullptr);
    // Must hold before the comparison below, which uses the first dialog's size for both blocks
    // and would otherwise read beyond a shorter second one.
    ASSERT_EQ(SizeofResource(m, demo), SizeofResource(m, plain));
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(m, demo)), LockResource(LoadResource(m, plain)),
                          SizeofResource(m, demo)),
              0);
}

TEST(ResourceNames, MatchWithoutRegardToCase) {
    HMODULE m = GetModuleHandle(nullptr);
    // The rows that fail cover a name that exists under another type, an unknown name, one letter
    // too few, one too many, and the empty name. Matching thus ignores case but still needs the
    // full length and the right type.
    const struct {
        const char* name;
        LPCSTR type;
        bool found;
    } kCases[] = {
        {"configuredlg", RT_DIALOG, true},
        {"ConfigureDlg", RT_DIALOG, true},
        {"peditcursor", RT_GROUP_CURSOR, true},
        {"BrenmoorIcon", RT_GROUP_ICON, true},
        {"brokentxtr", RT_BITMAP, true},
        {"1d_rot", RT_BITMAP, true},
        {"object", RT_BITMAP, true},
        {"scaleobj", RT_BITMAP, true},
        {"configuredlg", RT_BITMAP, false},
        {"nosuchbitmap", RT_BITMAP, false},
        {"configuredl", RT_DIALOG, false},
        {"configuredlgx", RT_DIALOG, false},
        {"", RT_BITMAP, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Clears the previous row's error, so the code checked below can't be left over from an
        // earlier failed lookup.
        SetLastError(0);
        HRSRC r = FindResource(m, c.name, c.type);
        EXPECT_EQ(r != nullptr, c.found);
        if (!c.found) {
            // The types in the failing rows do occur with other names in this table, so the error
            // expected is about the name and not the type.
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
        }
    }
    EXPECT_EQ(FindResource(m, "configuredlg", nullptr), nullptr);
    // Here the type itself has no resources, which is reported differently from a missing name.
    // The error is read right after this lookup, before another call can replace it.
    EXPECT_EQ(FindResource(m, MAKEINTRESOURCE(1), RT_MENU), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    // A null module is the executable, as on Win32.
    EXPECT_EQ(FindResource(nullptr, "configuredlg", RT_DIALOG),
              FindResource(m, "CONFIGUREDLG", RT_DIALOG));
}

}  // namespace
