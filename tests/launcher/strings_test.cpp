// The string table as the core reads it: samples from every block (first
// and last id, texts with line feeds, placeholders and backslashes) load
// byte for byte, ids outside the table give "", and the table holds 1,540
// strings.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/win32.h"

namespace {

// Fills the buffer with 0x7f before the call, so the terminator check can only pass if LoadString
// itself wrote a NUL at the index it returned. The text comes back cut to the returned count. An
// id without a string therefore gives "", and so does a stored string of length zero; callers
// can't tell the two apart.
std::string load(UINT id, int size = 4096) {
    std::string buf(static_cast<size_t>(size), '\x7f');
    int n = LoadString(GetModuleHandle(nullptr), id, buf.data(), size);
    EXPECT_EQ(buf[static_cast<size_t>(n)], '\0');
    return buf.substr(0, static_cast<size_t>(n));
}

TEST(StringTable, SamplesLoadExactly) {
    const struct {
        UINT id;
        const char* text;
    } kSamples[] = {
        {1000, "Object Tool; right click for object info"},
        {1597, "Erase Vertices"},
        {2000, "Click to add points.   Right click to close polygon"},
        {2006, "%s %s.  To return to Edit mode select Point Edit Move, Rotate, or Scale"},
        {2036, "Click and drag to select a rectangular area"},
        {3000, "Move"},
        {3014, "Point"},
        {3016, "Pull/Push"},
        {3022, "subtracted from"},
        {4000, "Drawing frame %g"},
        {4001, "Preparing object for division %g%%"},
        {4065, "Current frame rate %.2f fps"},
        {5000, "Fatal Error"},
        {5031,
         "Display color depth has changed.\nTo ensure correct color display,\n please save your "
         "work, exit and start Voxlane again."},
        {5052, "The system has run out of memory."},
        {5109, "%s, file %*.*s"},
        {5146, "Bad or missing password.\n\\(%s)"},
        {5169, "Currently loaded AVI file was changed.\nDo you want to reload it?"},
        {5550, "Dictionary full."},
        {5577, "Kill."},
        {5600, "Syntax Error."},
        {5603, "Division By Zero."},
        {5650, "Bump map\n"},
        {5661,
         "While loading this %s, Voxlane was unable to locate\n the following files:\n\n%s\nThese "
         "references will be ignored in the loaded %s."},
        {6000, "&New"},
        {6048, "A&rchive..."},
        {7000, "Unknown Error."},
        {7040, "Error closing file."},
        {8000, "X"},
        {8123, "# tris"},
        {8201, "coords"},
        {8387, "Max Ray Depth"},
        {8396, "Inlined"},
        {8522, "D3D in Wireframe"},
        {9000, "Load File"},
        {9041, "\\simple.mlb"},
        {9070, "Preview file name"},
        {9500,
         "Targa Files *.tga\n*.tga\nWindows Bitmaps *.bmp,*.dib\n*.bmp;*.dib\nJPEG Files "
         "*.jpg\n*.jpg\nAVI Files *.avi\n*.avi\nFLC Files *.flc\n*.flc\n"},
        {9508,
         "Known Object "
         "Formats\n*.rsd;*.qob;*.asc;*.3ds;*.x;*.prj;*.dxf;*.lwb;*.lwo;*.geo;*.obj;*.iob;*.sob;*."
         "ai;*.ps;*.eps\nPlayStation Object *.rsd\n\\*.rsd\nBrenmoor Object *.qob\n*.qob\n3D "
         "Studio Binary *.3ds\n*.3ds\n3D Studio Project *.prj\n*.prj\n"},
        {9549, "Textures\\"},
        {9560,
         "Known Formats\n*.avi\nAVI Files *.avi\n*.avi\nWindows Bitmaps *.bmp,*.dib\n*.bmp\nAll "
         "Files *.*\n*.*\n"},
    };
    // The trace adds the id to a failure inside load() as well, where the terminator check knows
    // nothing of the sample being read.
    for (const auto& s : kSamples) {
        SCOPED_TRACE(s.id);
        EXPECT_EQ(load(s.id), s.text);
    }
}

// The buffer starts as "stale" because a return of 0 alone would not show that the old text was
// replaced by an empty string. Id 3015 is a gap inside a block: 3000 to 3022 spans 23 ids but
// holds 22 strings.
TEST(StringTable, MissingIdsGiveEmptyString) {
    // Below the table, in gaps between and inside blocks, and above it.
    for (UINT id : {0u, 999u, 1598u, 1999u, 3015u, 5051u, 5170u, 9071u, 9561u, 65535u}) {
        SCOPED_TRACE(id);
        char buf[16] = "stale";
        EXPECT_EQ(LoadString(GetModuleHandle(nullptr), id, buf, sizeof buf), 0);
        EXPECT_STREQ(buf, "");
    }
}

// The size counts the terminator: 7 leaves room for the six characters of "Object", and 1 for the
// NUL alone. Size 0 is called directly on a single char, since load() returns only the text and
// could not show that nothing was written.
TEST(StringTable, LongTextIsCutToTheBuffer) {
    EXPECT_EQ(load(1000, 7), "Object");
    EXPECT_EQ(load(1000, 1), "");
    char c = 'x';
    EXPECT_EQ(LoadString(GetModuleHandle(nullptr), 1000, &c, 0), 0);
    EXPECT_EQ(c, 'x');  // a size of 0 writes nothing
}

// Both ends of a block are inclusive, and count is the number of non-empty ids between them, so
// gaps are allowed: 5000 to 5031 spans 32 ids with 29 strings.
TEST(StringTable, HoldsAllStringsInTheirBlocks) {
    const struct {
        UINT first, last, count;
    } kBlocks[] = {{1000, 1597, 583}, {2000, 2036, 37},  {3000, 3022, 22}, {4000, 4065, 66},
                   {5000, 5031, 29},  {5051, 5169, 112}, {5550, 5577, 28}, {5600, 5603, 4},
                   {5650, 5661, 12},  {6000, 6048, 49},  {7000, 7040, 38}, {8000, 8123, 123},
                   {8201, 8387, 185}, {8396, 8522, 124}, {9000, 9070, 67}, {9500, 9560, 61}};
    UINT total = 0, inBlocks = 0;
    // The counter must be wider than 16 bits; a 16-bit one would wrap from 0xFFFF to 0 and never
    // end the loop.
    for (UINT id = 0; id <= 0xFFFF; ++id)
        if (!load(id).empty()) ++total;
    for (const auto& b : kBlocks) {
        UINT n = 0;
        for (UINT id = b.first; id <= b.last; ++id)
            if (!load(id).empty()) ++n;
        EXPECT_EQ(n, b.count) << "block " << b.first;
        inBlocks += n;
    }
    EXPECT_EQ(total, 1540u);
    // The blocks don't overlap, so equal sums mean that no string lies outside them. A string
    // added to the table needs its block's count and the total changed together.
    EXPECT_EQ(inBlocks, total);
}

TEST(StringTable, BlocksHaveTheWin32Layout) {
    // Block 1000 / 16 + 1 = 63 holds ids 992-1007: eight empty, then 1000.
    HRSRC r = FindResource(GetModuleHandle(nullptr), MAKEINTRESOURCE(63), RT_STRING);
    ASSERT_NE(r, nullptr);
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, r)));
    // An empty entry is just a zero 16-bit length, low byte first, so the eight take bytes 0 to 15
    // and the length of string 1000 starts at byte 16.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p[2 * i] | (p[2 * i + 1] << 8), 0) << i;
    const char kText[] = "Object Tool; right click for object info";
    // The length counts characters without a terminator, here 40. It is asserted so that the text
    // is not read when the length is wrong.
    ASSERT_EQ(p[16] | (p[17] << 8), static_cast<int>(sizeof kText - 1));
    // Each character takes two bytes from byte 18 on, the high one 0 for this ASCII text; the
    // last, at i = 39, sits in bytes 96 and 97.
    for (size_t i = 0; i + 1 < sizeof kText; ++i) {
        EXPECT_EQ(p[18 + 2 * i], static_cast<uint8_t>(kText[i]));
        EXPECT_EQ(p[19 + 2 * i], 0);
    }
}

}  // namespace
