// Bitmaps, cursors and icons as the loaders read them: every name the core
// asks for is there in its documented layout and size group, the pictures
// are those of the image files as ImageMagick reads them, and the missing-
// texture picture reads the same mirrored.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/win32.h"

namespace {

// The first bitmap test looks up each name and expects 375 entries, 244 of them 30 x 22 and 30 of
// them 22 x 16. Adding or dropping a name means changing those numbers as well.
const char* const kBitmapNames[] = {
    "1DTRANS",  "1D_ROT",     "2DTRANS",   "2D_ROT",   "3DBUMP",   "3DPAINT",  "AGBEGING",
    "AGFRMBCK", "AGFRMFWR",   "AGFRSTFR",  "AGKEY",    "AGNEXT",   "AGPLAY",   "AGPREV",
    "AGSTART",  "AIRBH",      "AIRBRSH",   "AIRDENSE", "AMBIENT",  "AMOVE",    "AMPLITUD",
    "ANICOLR",  "ANIENV",     "ANIFOG",    "ANIMAT",   "ANIRAY",   "ANISDR",   "AROTAT",
    "ATMOSFER", "AUDIO",      "AUTOD",     "AUTODEL",  "AUTODELA", "AUTOFAC",  "AXES",
    "AXESOBJ",  "BACK",       "BACKGRD",   "BACKGRND", "BEVEL",    "BLUE",     "BROKENTXTR",
    "BROWSE",   "BUILD",      "BUMP",      "BUOYANCY", "CAMERA",   "CAMRA",    "CENTRGR",
    "CFR",      "CLOSEALL",   "CLSBTNDN",  "CLSBTNUP", "COLOR_LI", "COPY",     "CUSTOM",
    "D3D",      "DAYLIGHT",   "DECOMPOS",  "DEFF1",    "DEFO",     "DEFX",     "DEFY",
    "DEFZ",     "DELFACE",    "DELPHINF",  "DEL_V",    "DESTROY",  "DOCKALL",  "DRAWSPL",
    "EDIT",     "EDITSPL",    "EMOVE",     "ENCIRCLE", "ENVIRN",   "ERASE",    "ERASE3D",
    "EROT",     "ESCALE",     "EYERESET",  "EYETOOBJ", "FACE",     "FACET",    "FASTBACK",
    "FASTFORW", "FFD",        "FFDATTAC",  "FFDDETAC", "FFDMOV2",  "FFDMOVE",  "FFDNEW",
    "FFDROT",   "FFDSCALE",   "FFFD",      "FFFDX",    "FILLBH",   "FIXOBJP",  "FIXPOIN2",
    "FIXPOINT", "FLAT",       "FLATPNT",   "FLIP",     "FLOOR_X",  "FLOOR_Y",  "FLOOR_Z",
    "FLY",      "FMOVE",      "FORE",      "FORWARD",  "FRONT",    "FROTAT",   "GEOMFIX",
    "GLASS",    "GLOBALSP",   "GLUCHILD",  "GLUE",     "GLUSIBLI", "GMOVE",    "GRAVITY",
    "GREEN",    "GRID",       "GROT",      "GSCALE",   "GSHARP",   "HOME",     "INFINITE",
    "INLIGHT",  "INSPECT",    "INTENS",    "IRON",     "KEYCOPY",  "KEYMOVE",  "KEYSTRTC",
    "KILLPNT",  "LATHE",      "LATTICE",   "LEFT",     "LIBADD",   "LIBDEL",   "LINK",
    "LOCAL",    "LOCALSP",    "LOCLIGHT",  "LODGEN",   "LODGLUE",  "LODUNGLU", "LOOKAHED",
    "LOOKAT",   "LRFALLOF",   "MARSHARP",  "MARTURB",  "MATLIB",   "MATRECT",  "MAXDN",
    "MAXGHOST", "MAXUP",      "MBAREA",    "MBCUBE",   "MBCYL",    "MBLINE",   "MBMOVE",
    "MBNEGAT",  "MBPOSIT",    "MBRECT",    "MBROT",    "MBSCALE",  "MBSPHERE", "METABALL",
    "METAL",    "MINDN",      "MINUP",     "MIRROR",   "MISC",     "MOVEOBJ",  "MOVEUV",
    "NAIL",     "NEGATE",     "NEWFRONT",  "NEWLEFT",  "NEWPERSP", "NEWPNT",   "NEWPRW",
    "NEWSPL",   "NEWTOP",     "NGHADD",    "NGHSHOW",  "NOFALLOF", "NOLIGHT",  "NORMMOVE",
    "NORMROT",  "NORMSCAL",   "NOSHADOW",  "OBJAX",    "OBJCOLL",  "OBJDOWN",  "OBJECT",
    "OBJFACE",  "OBJFD",      "OBJUP",     "OPACITY",  "OPCYLIND", "OPDEFORM", "OPINT",
    "OPMOVE",   "OPROT",      "OPSCALE",   "OPSELALL", "OPSELFAC", "OPSPHERE", "OPSUB",
    "OPUNION",  "PAINT",      "PAINT3D",   "PAPER",    "PATHANI",  "PATHLIB",  "PAUSE",
    "PCONE",    "PCUBE",      "PCUTCONE",  "PCYLIND",  "PEDGE",    "PEDIT",    "PEFACE",
    "PEMOVE",   "PEROT",      "PERSPECT",  "PESCALE",  "PEVERT",   "PGRANI",   "PHANPLAY",
    "PHANREW",  "PHONG",      "PHYSGLOB",  "PHYSLOC",  "PHYSLWND", "PHYSWIND", "PLANFD",
    "PLAY",     "PLUGINS",    "PLUGINS1",  "PLUGINS2", "PLUGINS3", "PLUGINS4", "PMARBLE",
    "POINT",    "POLY",       "POLYST",    "PPLANE",   "PREVIEW",  "PRIMITIV", "PROJCOPY",
    "PROJECT",  "PROJLOCL",   "PROJREPT",  "PROJSTOP", "PRWPAUSE", "PRWSTOP",  "PSPHERE",
    "PTORUS",   "PUBLISH",    "PWOOD",     "QUADDIV",  "RECORD",   "RED",      "REDO",
    "REFRACTN", "REGPOLY",    "RELACC",    "RELVEL",   "REMOVE",   "RENDAREA", "RENDFILE",
    "RENDOBJ",  "RENDSCN",    "RENDSOLID", "RENDWIRE", "REPPAINT", "RESTORDN", "RESTORUP",
    "REVERSE",  "REWIND",     "ROTOBJ",    "ROT_1ST",  "ROT_2ND",  "ROT_JNT",  "ROUGH",
    "RUBBER",   "RWARE",      "SCALEBMP",  "SCALEOBJ", "SCALEPNT", "SCALEUV",  "SCREENAX",
    "SEMOVE",   "SENCIRC",    "SEPARATE",  "SEROT",    "SESCALE",  "SETINT",   "SETNEW",
    "SETSUB",   "SETTINGS",   "SETUNION",  "SFLY",     "SHADOW",   "SHINE",    "SHRPSHRP",
    "SHRPSMOT", "SLICE",      "SMEMOVE",   "SMEROT",   "SMESCALE", "SMOOTDIV", "SMOOTH",
    "SMOTSHRP", "SMOTSMOT",   "SOLGRID",   "SPLDEF",   "SPLINE",   "SPOINT",   "SPOT",
    "SQFALLOF", "STARTDEF",   "STICKY",    "STOP",     "STOPDEF",  "ST_ROLL",  "ST_ROT",
    "ST_SCALE", "ST_SLIDE",   "ST_SNAP",   "ST_TRANS", "SURFDEF",  "SWALK",    "SWEEP",
    "SWEEPCLO", "SWEEPMAC",   "SWEEPTIP",  "TERTITL1", "TERTITL2", "TEXT",     "TEXTHORZ",
    "TEXTURE",  "TEXTVERT",   "THREEDR",   "TOOLHELP", "TOP",      "TOPRECT",  "TRAN_ROT",
    "TRIANGUL", "TRNSPRNT",   "TUBEFD",    "UAXIS",    "UNDO",     "UNGLUE",   "UNRECORD",
    "UNWIND",   "UP_DEFAULT", "USRPLUG",   "UVCUBE",   "UVCYL",    "UVMAP",    "UVPLANE",
    "UVSPHERE", "VAXIS",      "VPAINT",    "VRML_LI",  "WALK",     "WELD_V",   "WHITE_LI",
    "WORLDAX",  "XAXIS",      "YAXIS",     "ZAXIS",
};

// The cursor test takes its count from std::size, so a new name needs no other edit, provided its
// group holds a single 32 x 32 image of 1 bit.
const char* const kCursorNames[] = {
    "DELETEFACECURSOR", "FFDCURSOR",          "GLUECURSOR",     "HELPDEMOCURSOR",
    "INSPECTCURSOR",    "PAINTCURSOR",        "PEDITCURSOR",    "PLACEMARKERCURSOR",
    "PUBLISHCURSOR",    "REPLACEPAINTCURSOR", "SHOWDEMOCURSOR", "THREEDLINKCURSOR",
    "TWODLINKCURSOR",   "VINSPECTCURSOR",     "VPAINTCURSOR",   "VUNPAINTCURSOR",
};
// Checked by the same loop as the cursors, but expected to lead to 4-bit images.
const char* const kIconNames[] = {"BRENMOORDARKICON", "BRENMOORICON", "BRENMOORMEDICON"};

// Little-endian, put together byte by byte, so p needs no alignment: the bytes 28 00 give 40.
uint32_t u16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | (p[1] << 8));
}
// Low word first. The halves are unsigned, so a set top bit shifts without overflow; signed fields
// such as the height are cast back by the caller.
uint32_t u32(const uint8_t* p) {
    return u16(p) | (u16(p + 2) << 16);
}

// A view of a packed DIB, filled by readDib and read by pixel. It owns nothing: p points at the
// header, not at the pixels, and must outlive the struct. stride is the bytes in one row, padding
// included.
struct Dib {
    int width = 0, height = 0, bits = 0;
    uint32_t colours = 0, stride = 0, size = 0;
    const uint8_t* p = nullptr;
};

// Reads a packed DIB's header and checks its size adds up; heightFactor 2
// for cursor and icon images (XOR and AND masks).
bool readDib(const uint8_t* p, uint32_t size, int heightFactor, Dib* d) {
    // The length is tested first, so the header fields read after it lie inside the data. Accepted
    // are a 40-byte header, one plane and no compression; on a refusal here *d is left as it was.
    if (size < 40 || u32(p) != 40 || u16(p + 12) != 1 || u32(p + 16) != 0) return false;
    d->p = p;
    d->size = size;
    d->width = static_cast<int32_t>(u32(p + 4));
    // Cursor and icon headers count both masks in the height, so a stored 64 with factor 2 gives
    // 32. A negative height, which marks a top-down image, is refused by the last line, and pixel
    // relies on that.
    d->height = static_cast<int32_t>(u32(p + 8)) / heightFactor;
    d->bits = static_cast<int>(u16(p + 14));
    // A zero count in the header means the full palette for the depth: 256 colours at 8 bits, 16
    // at 4, 2 at 1. A 24-bit image then has none.
    uint32_t used = u32(p + 32);
    d->colours = used ? used : (d->bits <= 8 ? 1u << d->bits : 0u);
    // Rows are padded to whole 32-bit words: 22 pixels at 8 bits are 176 bits, rounded up to 6
    // words, so 24 bytes.
    d->stride = ((static_cast<uint32_t>(d->width) * static_cast<uint32_t>(d->bits) + 31) / 32) * 4;
    // Header, palette at four bytes a colour, then the rows. A 30 x 22 image with 256 colours
    // needs 40 + 1024 + 32 * 22 = 1768 bytes.
    uint32_t need = 40 + 4 * d->colours + d->stride * static_cast<uint32_t>(d->height);
    // The AND mask follows at one bit a pixel, padded the same way. A 4-bit 32 x 32 icon with 16
    // colours needs 40 + 64 + 512 + 128 = 744 bytes.
    if (heightFactor == 2)
        need +=
            ((static_cast<uint32_t>(d->width) + 31) / 32) * 4 * static_cast<uint32_t>(d->height);
    // The size must match exactly, so spare bytes at the end fail just as a short image does. By
    // now *d is filled even when the answer is false; use it only after true.
    return d->width > 0 && d->height > 0 && need == size;
}

// Pixel (x, y) from the top as r, g, b.
void pixel(const Dib& d, int x, int y, uint8_t rgb[3]) {
    // Rows are stored bottom up, so y = 0 lies height - 1 strides past the palette. x and y are
    // not checked against the image.
    const uint8_t* row =
        d.p + 40 + 4 * d.colours + d.stride * static_cast<uint32_t>(d.height - 1 - y);
    // Pixels are stored blue, green, red, hence the swapped indexes.
    if (d.bits == 24) {
        rgb[0] = row[3 * x + 2], rgb[1] = row[3 * x + 1], rgb[2] = row[3 * x];
        return;
    }
    // One whole byte is taken as the palette index, which fits 8-bit images and no lower depth.
    // Palette entries are blue, green, red and an unused byte.
    const uint8_t* c = d.p + 40 + 4 * row[x];
    rgb[0] = c[2], rgb[1] = c[1], rgb[2] = c[0];
}

// Finds a resource in the running program's own module. For an unknown name it returns null and
// leaves *size alone, so callers start it at 0. The bytes belong to the module and are not freed
// here.
const uint8_t* lookUp(const char* name, LPCSTR type, uint32_t* size) {
    HMODULE m = GetModuleHandle(nullptr);
    HRSRC r = FindResource(m, name, type);
    if (!r) return nullptr;
    *size = SizeofResource(m, r);
    return static_cast<const uint8_t*>(LockResource(LoadResource(m, r)));
}

TEST(Bitmaps, EveryNameIsAnUncompressedDibOfItsSizeGroup) {
    std::map<std::string, int> groups;  // "w x h" -> count
    int eightBit = 0;
    for (const char* name : kBitmapNames) {
        SCOPED_TRACE(name);
        uint32_t size = 0;
        const uint8_t* p = lookUp(name, RT_BITMAP, &size);
        ASSERT_NE(p, nullptr);
        Dib d;
        ASSERT_TRUE(readDib(p, size, 1, &d));
        ASSERT_TRUE(d.bits == 8 || d.bits == 24);
        if (d.bits == 8) ++eightBit;
        ++groups[std::to_string(d.width) + " x " + std::to_string(d.height)];
    }
    EXPECT_EQ(std::size(kBitmapNames), 375u);
    // A size that never occurred reads as 0 from the map, so a missing group shows up as a failed
    // count.
    EXPECT_EQ(groups["30 x 22"], 244);
    EXPECT_EQ(groups["22 x 16"], 30);
    EXPECT_EQ(groups["342 x 128"], 2);
    EXPECT_GT(groups["22 x 72"] + groups["22 x 74"], 0);
    // Integer arithmetic makes the bound 337, so at least 338 of the pictures must be 8-bit.
    EXPECT_GT(eightBit, 375 * 9 / 10);  // nearly all are 8-bit

    const struct {
        const char* name;
        int width, height, bits;
    } kFixed[] = {{"BROKENTXTR", 128, 128, 24}, {"CLSBTNUP", 14, 14, 24}, {"CLSBTNDN", 14, 14, 24},
                  {"MBCUBE", 30, 22, 24},       {"LODGEN", 30, 22, 24},   {"TERTITL1", 342, 128, 8},
                  {"TERTITL2", 342, 128, 8}};
    for (const auto& f : kFixed) {
        SCOPED_TRACE(f.name);
        uint32_t size = 0;
        const uint8_t* p = lookUp(f.name, RT_BITMAP, &size);
        Dib d;
        ASSERT_TRUE(p && readDib(p, size, 1, &d));
        EXPECT_EQ(d.width, f.width);
        EXPECT_EQ(d.height, f.height);
        EXPECT_EQ(d.bits, f.bits);
    }
}

// The hardware drivers read the missing-texture picture right to left, so
// it must look the same either way; it must also show more than a flat fill.
TEST(Bitmaps, MissingTexturePictureIsMirrorSymmetric) {
    // Column x is compared with width - 1 - x, so 0 with 127. The loop runs over the full width,
    // not half of it, so that the colour count takes in each pixel.
    uint32_t size = 0;
    const uint8_t* p = lookUp("BROKENTXTR", RT_BITMAP, &size);
    Dib d;
    ASSERT_TRUE(p && readDib(p, size, 1, &d));
    std::map<uint32_t, int> colours;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            uint8_t a[3], b[3];
            pixel(d, x, y, a);
            pixel(d, d.width - 1 - x, y, b);
            ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << x << ", " << y;
            ++colours[static_cast<uint32_t>(a[0] << 16 | a[1] << 8 | a[2])];
        }
    EXPECT_GE(colours.size(), 3u);  // two checker colours and the cross
}

// The embedded bits are the picture of the image file, as another reader
// (ImageMagick) decodes that file.
TEST(Bitmaps, MatchTheImageFilesAsImageMagickReadsThem) {
    // The sample takes in both branches of pixel: TERTITL1 is 8-bit, BROKENTXTR and CLSBTNDN are
    // 24-bit. CLSBTNDN also has padded rows, 14 * 3 = 42 bytes stored in 44.
    for (const char* name : {"BROKENTXTR", "PEDIT", "TERTITL1", "RED", "CLSBTNDN"}) {
        SCOPED_TRACE(name);
        // The files are named in lower case, the resources in upper case. The cast to unsigned
        // char keeps tolower's argument in its permitted range.
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // rgb:- writes bare red, green, blue bytes to the pipe, top row first and without padding,
        // the order in which the loop below walks the picture.
        std::string cmd = "convert '" + std::string(VLX_SOURCE_DIR) +
                          "/launcher/resources/bitmaps/" + lower +
                          ".bmp' -depth 8 rgb:- 2>/dev/null";
        FILE* f = popen(cmd.c_str(), "r");
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> rgb;
        // c is an int so that a 0xFF byte is not taken for EOF.
        for (int c; (c = std::fgetc(f)) != EOF;) rgb.push_back(static_cast<uint8_t>(c));
        // popen succeeds once the shell starts, so a missing convert or an unreadable file is
        // noticed here, by the exit status.
        ASSERT_EQ(pclose(f), 0) << "ImageMagick could not read " << lower;
        uint32_t size = 0;
        const uint8_t* p = lookUp(name, RT_BITMAP, &size);
        Dib d;
        ASSERT_TRUE(p && readDib(p, size, 1, &d));
        // Checked before the loop, since the index into rgb below is worked out from the DIB's own
        // width and height.
        ASSERT_EQ(rgb.size(), static_cast<size_t>(d.width * d.height * 3));
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) {
                uint8_t px[3];
                pixel(d, x, y, px);
                const uint8_t* q = &rgb[static_cast<size_t>((y * d.width + x) * 3)];
                ASSERT_TRUE(px[0] == q[0] && px[1] == q[1] && px[2] == q[2]) << x << ", " << y;
            }
    }
}

// A group names its images by id; each image is a 32 x 32 DIB with its
// AND mask, a cursor image with its hot spot in front.
TEST(CursorsAndIcons, GroupsLeadToImagesOfTheirLayout) {
    HMODULE m = GetModuleHandle(nullptr);
    // One row per kind: the names, the group and image resource types, the type number expected in
    // the group header and the bits per pixel.
    const struct {
        const char* const* names;
        size_t count;
        LPCSTR group, image;
        uint32_t kind;
        int bits;
    } kKinds[] = {{kCursorNames, std::size(kCursorNames), RT_GROUP_CURSOR, RT_CURSOR, 2, 1},
                  {kIconNames, std::size(kIconNames), RT_GROUP_ICON, RT_ICON, 1, 4}};
    for (const auto& k : kKinds) {
        for (size_t i = 0; i < k.count; ++i) {
            const char* name = k.names[i];
            SCOPED_TRACE(name);
            uint32_t size = 0;
            const uint8_t* g = lookUp(name, k.group, &size);
            ASSERT_NE(g, nullptr);
            // A 6-byte header and one 14-byte entry: each group must hold exactly one image.
            ASSERT_EQ(size, 6u + 14u);
            EXPECT_EQ(u16(g), 0u);
            EXPECT_EQ(u16(g + 2), k.kind);
            ASSERT_EQ(u16(g + 4), 1u);
            const uint8_t* e = g + 6;
            uint32_t bytes = u32(e + 8), id = u16(e + 12);
            // Cursor entries keep width and height as 16-bit words, the height doubled for the two
            // masks. Icon entries use single bytes, with the plain height and a colour count of
            // 16.
            if (k.kind == 2) {
                EXPECT_EQ(u16(e), 32u);
                EXPECT_EQ(u16(e + 2), 64u);
            } else {
                EXPECT_EQ(e[0], 32);
                EXPECT_EQ(e[1], 32);
                EXPECT_EQ(e[2], 16);
            }
            EXPECT_EQ(u16(e + 6), static_cast<uint32_t>(k.bits));
            // The id from the entry stands in for a name, and the image found must be as long as
            // the entry says.
            HRSRC r = FindResource(m, MAKEINTRESOURCE(id), k.image);
            ASSERT_NE(r, nullptr);
            ASSERT_EQ(SizeofResource(m, r), bytes);
            const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(m, r)));
            // A cursor's hot spot, two 16-bit words, counts towards its resource size. readDib
            // needs an exact size, so the pointer and the length both move by 4.
            uint32_t skip = k.kind == 2 ? 4 : 0;
            if (k.kind == 2) {
                EXPECT_LT(u16(p), 32u);
                EXPECT_LT(u16(p + 2), 32u);
            }
            Dib d;
            ASSERT_TRUE(readDib(p + skip, bytes - skip, 2, &d));
            EXPECT_EQ(d.width, 32);
            EXPECT_EQ(d.height, 32);
            EXPECT_EQ(d.bits, k.bits);
        }
    }
}

}  // namespace
