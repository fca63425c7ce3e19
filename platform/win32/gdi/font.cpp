// Fonts: the fixed table from the Windows face names the program asks for
// to installed families, fontconfig for the file, FreeType for the glyphs.
// Sizes follow the system: a negative height is the character height (the
// em), a positive one the cell height (ascent plus descent); metrics come
// from the font's OS/2 Windows ascent and descent.
#include "platform/win32/gdi/font_internal.h"

#include <fontconfig/fontconfig.h>
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

void gdiRegisterObject(GdiObject* o, uint32_t kind);

namespace {

// Created on the first fontLibrary call, so a program that never realises a font doesn't start
// FreeType.
FT_Library gLib = nullptr;
// Owns each realised face. Nothing removes an entry, and the unique_ptr keeps a FontFace at one
// address when the vector grows, so the raw pointers kept in Font::face and the glyph references
// from fontGlyph stay good.
std::vector<std::unique_ptr<FontFace>> gFaces;

struct FaceMap {
    const char* windows;
    const char* installed;
    int32_t weightBoost;  // added to the asked weight ("Arial bold")
};
// Matched on the whole name, ignoring case, first hit wins. "Arial bold" has its own row, so it is
// answered here and doesn't reach the style word parsing in mapStyledFace.
constexpr FaceMap kFaceMap[] = {
    {"MS Sans Serif", "Liberation Sans", 0},
    {"MS Shell Dlg", "Liberation Sans", 0},
    {"Helv", "Liberation Sans", 0},
    {"Helvetica", "Liberation Sans", 0},
    {"Arial", "Liberation Sans", 0},
    {"Arial bold", "Liberation Sans", 300},
    {"Small Fonts", "DejaVu Sans", 0},
    {"System", "DejaVu Sans", 300},
    {"Times New Roman", "Liberation Serif", 0},
    {"MS Serif", "Liberation Serif", 0},
    {"Tms Rmn", "Liberation Serif", 0},
    {"Courier New", "Liberation Mono", 0},
    {"Courier", "Liberation Mono", 0},
    {"Fixedsys", "DejaVu Sans Mono", 0},
    {"Terminal", "DejaVu Sans Mono", 0},
};

// Indexed by code minus 0x80. Codes with no Windows-1252 character (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to their own value, so the lookup needs no special case.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Asks fontconfig for the closest scalable font and returns its file, its face index within that
// file and its family name. Closest is not exact: an uninstalled family normally still succeeds
// with a substitute, so false means that fontconfig failed to start or gave no match with a file.
// The outputs are untouched on false.
bool findFile(const std::string& family, int32_t weight, bool italic, std::string* path, int* index,
              std::string* got) {
    // The static initialiser runs once, so FcFini is registered once, and a failed start is
    // remembered rather than retried.
    static bool ready = [] {
        if (!FcInit()) return false;
        atexit(FcFini);  // fontconfig's caches go at exit
        return true;
    }();
    if (!ready) return false;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // The numeric weight collapses to two choices here: 500 asks for regular, 600 and above for
    // bold.
    FcPatternAddInteger(pat, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitution steps first: the configuration's aliases and rules,
    // then defaults for the properties still unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!m) return false;
    FcChar8* file = nullptr;
    FcChar8* fam = nullptr;
    int idx = 0;
    bool ok = FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch;
    // The strings belong to the matched pattern, so they are copied before FcPatternDestroy(m)
    // frees them.
    if (ok) {
        *path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(m, FC_INDEX, 0, &idx);
        *index = idx;
        if (FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch)
            *got = reinterpret_cast<const char*>(fam);
    }
    FcPatternDestroy(m);
    return ok;
}

// Adds half the divisor before dividing, so a positive quotient rounds to nearest: 7 / 2 gives (7
// + 1) / 2 = 4. Callers widen to 64 bits before multiplying design units by a size. b must be
// positive.
int32_t roundDiv(int64_t a, int64_t b) {
    return static_cast<int32_t>((a + b / 2) / b);
}

}  // namespace

FT_Library fontLibrary() {
    if (!gLib) FT_Init_FreeType(&gLib);
    return gLib;
}

// Codes outside 0x80 to 0x9F equal their Unicode value. Example: 0x92 takes entry 18, 0x2019,
// while 0xE9 stays 0xE9.
uint32_t fontCp1252(uint8_t code) {
    return code >= 0x80 && code < 0xA0 ? kCp1252High[code - 0x80] : code;
}

std::string fontMapFace(const char* face, int32_t* weightBoost) {
    *weightBoost = 0;
    if (!face || !*face) return "Liberation Sans";
    for (const FaceMap& m : kFaceMap)
        if (strcasecmp(m.windows, face) == 0) {
            *weightBoost = m.weightBoost;
            return m.installed;
        }
    // An unknown name comes back unchanged with a boost of 0; fontResolve relies on that equality
    // to see that the table had no row.
    return face;
}

namespace {
// A full face name of a mapped family ("Times New Roman Bold Italic"): the
// family's face, with the weight and slant the style words name.
bool mapStyledFace(const char* face, std::string* family, int32_t* boost, bool* italic) {
    // The longest ending must come first. With " Italic" ahead, "Times New Roman Bold Italic"
    // would be cut to "Times New Roman Bold", which the table lacks, and the search would end in
    // false.
    static const struct {
        const char* words;
        int32_t boost;
        bool italic;
    } kStyles[] = {{" Bold Italic", 300, true}, {" Italic", 0, true}, {" Bold", 300, false}};
    size_t n = strlen(face);
    for (const auto& st : kStyles) {
        size_t k = strlen(st.words);
        // n <= k also rejects a name that is nothing but style words, which would leave an empty
        // family.
        if (n <= k || strcasecmp(face + n - k, st.words) != 0) continue;
        std::string base(face, n - k);
        int32_t b = 0;
        std::string mapped = fontMapFace(base.c_str(), &b);
        if (mapped == base) return false;  // not a family of the map
        *family = mapped;
        *boost = b + st.boost;
        *italic = st.italic;
        return true;
    }
    return false;
}
}  // namespace

// Maps the name, looks for an already realised face with the same family, style and size, and
// otherwise opens the font file and derives its metrics. The cache key is the mapped family name,
// not the one fontconfig settled on, so a repeated request for a substituted font is found without
// asking fontconfig again.
FontFace* fontResolve(const LOGFONT& lf) {
    int32_t boost = 0;
    char faceName[LF_FACESIZE + 1] = {};
    // A face name may fill its 32 bytes with no terminator; the extra zeroed byte ends the string
    // regardless.
    memcpy(faceName, lf.lfFaceName, LF_FACESIZE);
    std::string family = fontMapFace(faceName, &boost);
    bool styledItalic = false;
    if (family == faceName) (void)mapStyledFace(faceName, &family, &boost, &styledItalic);
    // The boost is added after the default is filled in: "System" with FW_DONTCARE becomes 400 +
    // 300 = 700, which findFile treats as bold.
    int32_t weight = (lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight) + boost;
    bool italic = lf.lfItalic != 0 || styledItalic;
    int32_t lh = lf.lfHeight == 0 ? 16 : lf.lfHeight;
    // The sign of the height picks the key: em size for a negative request, cell height for a
    // positive one. A face first made for one sign can therefore serve the other when the sizes
    // agree.
    for (auto& f : gFaces) {
        if (f->family == family && f->weight == weight && f->italic == italic &&
            f->underline == (lf.lfUnderline != 0) && f->strikeOut == (lf.lfStrikeOut != 0) &&
            (lh < 0 ? f->ppem == -lh : f->height == lh))
            return f.get();
    }
    std::string path, got;
    int index = 0;
    if (!findFile(family, weight, italic, &path, &index, &got) &&
        !findFile("Liberation Sans", weight, italic, &path, &index, &got))
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(fontLibrary(), path.c_str(), index, &face) != 0) return nullptr;
    auto f = std::make_unique<FontFace>();
    f->face = face;
    f->family = family;
    f->path = path;
    f->weight = weight;
    f->italic = italic;
    f->underline = lf.lfUnderline != 0;
    f->strikeOut = lf.lfStrikeOut != 0;
    FT_ULong len = 0;
    // With a null buffer and zero length, FT_Load_Sfnt_Table just reports the table's size. Fonts
    // with CFF outlines have no glyf table and so count as not TrueType.
    f->truetype =
        FT_IS_SFNT(face) && FT_Load_Sfnt_Table(face, TTAG_glyf, 0, nullptr, &len) == 0 && len > 0;
    f->fixedPitch = FT_IS_FIXED_WIDTH(face);
    // Set when bold was wanted but the matched file isn't bold; fontGlyph then thickens the
    // outlines itself.
    f->emboldenSynth = weight >= 600 && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    int32_t upem = face->units_per_EM ? face->units_per_EM : 2048;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    int32_t winAsc = os2 ? os2->usWinAscent : face->ascender;
    // The OS/2 descent is a positive distance, whereas FreeType's descender is normally negative,
    // hence the minus.
    int32_t winDesc = os2 ? os2->usWinDescent : -face->descender;
    // Without usable vertical metrics, a 4:1 split of the em keeps the divisor below above zero.
    if (winAsc + winDesc <= 0) {
        winAsc = upem * 4 / 5;
        winDesc = upem / 5;
    }
    if (lh < 0)
        f->ppem = -lh;
    else
        f->ppem = std::max(1, roundDiv(static_cast<int64_t>(lh) * upem, winAsc + winDesc));
    f->ppem = std::clamp(f->ppem, 1, 2048);
    f->ascent = roundDiv(static_cast<int64_t>(winAsc) * f->ppem, upem);
    f->descent = roundDiv(static_cast<int64_t>(winDesc) * f->ppem, upem);
    // Continuing that example, the ascent rounds to 13 and the descent becomes 16 - 13 = 3. Taking
    // the remainder keeps rounding from making the height differ from the request, which the cache
    // lookup above compares exactly.
    if (lh > 0) f->descent = lh - f->ascent;  // the cell height is what was asked
    f->height = f->ascent + f->descent;
    f->internalLeading = std::max(0, f->height - f->ppem);
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (hhea) {
        // The line spacing in hhea beyond what the Windows cell already covers; a negative result
        // becomes 0.
        int32_t ext = hhea->Ascender - hhea->Descender + hhea->Line_Gap - (winAsc + winDesc);
        f->externalLeading = std::max(0, roundDiv(static_cast<int64_t>(ext) * f->ppem, upem));
    }
    f->avgWidth = os2 && os2->xAvgCharWidth
                      ? roundDiv(static_cast<int64_t>(os2->xAvgCharWidth) * f->ppem, upem)
                      : f->ppem / 2;
    f->maxWidth = roundDiv(static_cast<int64_t>(face->max_advance_width) * f->ppem, upem);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(f->ppem));
    gFaces.push_back(std::move(f));
    return gFaces.back().get();
}

FontFace* fontOfDc(Dc* dc) {
    Font* font = dc->st.font;
    if (!font) return nullptr;
    // Realisation waits until a DC first needs the font, then sticks to the Font object. A null
    // result isn't remembered, so the next call tries again.
    if (!font->face) font->face = fontResolve(font->lf);
    return font->face;
}

// Rasterises a code on first use and keeps the result in the face's own array. The reference lasts
// as long as the face.
const GlyphImage& fontGlyph(FontFace* f, uint8_t code) {
    GlyphImage& g = f->glyphs[code];
    if (g.loaded) return g;
    // Set before the work, so a glyph that fails to load is not retried: it stays an empty image
    // with advance 0. If only the rendering fails, the advance is kept.
    g.loaded = true;
    // The pixel size is state of the FT_Face, so it is set again before each load.
    FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(f->ppem));
    FT_UInt gi = FT_Get_Char_Index(f->face, fontCp1252(code));
    if (FT_Load_Glyph(f->face, gi, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return g;
    FT_GlyphSlot slot = f->face->glyph;
    // Both synthetic styles change the outline, so they must precede FT_Render_Glyph; emboldening
    // also widens the advance, which is why that is read afterwards.
    if (f->emboldenSynth) FT_GlyphSlot_Embolden(slot);
    if (f->italic && !(f->face->style_flags & FT_STYLE_FLAG_ITALIC)) FT_GlyphSlot_Oblique(slot);
    // Advances are in 26.6 fixed point; adding 32 rounds to the nearest pixel, so 600 (9.375)
    // gives 9.
    g.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.width = static_cast<int32_t>(bm.width);
    g.height = static_cast<int32_t>(bm.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.bits.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.height), 0);
    for (int32_t y = 0; y < g.height; ++y) {
        // The pitch is signed and may exceed the bytes that the width needs, so rows are stepped
        // by it and not by the width.
        const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        for (int32_t x = 0; x < g.width; ++x)
            g.bits[static_cast<size_t>(y * g.width + x)] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
    return g;
}

// Stores a copy of the request without opening a font, so a non-null handle says nothing about
// whether the face exists.
HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return nullptr;
    auto* f = new Font();
    gdiRegisterObject(f, kGdiFont);
    f->lf = *lf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    // The handle is the address of the GdiObject base, so code turning a handle back must go
    // through GdiObject* before Font*.
    return reinterpret_cast<HFONT>(static_cast<GdiObject*>(f));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
    LOGFONT lf = {};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Compared with zero before narrowing: a flag of 0x100 would otherwise become 0 in a BYTE.
    lf.lfItalic = static_cast<BYTE>(italic != 0);
    lf.lfUnderline = static_cast<BYTE>(underline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // Longer names are cut to 31 characters. A null face leaves the name empty, which fontMapFace
    // turns into its default family.
    if (face) snprintf(lf.lfFaceName, LF_FACESIZE, "%s", face);
    return CreateFontIndirect(&lf);
}

int EnumFontFamilies(HDC, LPCSTR family, FONTENUMPROC proc, LPARAM lParam) {
    // The scalable TrueType families that fontconfig knows, each once.
    if (!proc || !FcInit()) return 0;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_SPACING, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    if (!set) return 0;
    std::vector<std::pair<std::string, bool>> names;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* fam = nullptr;
        FcChar8* fmt = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch) continue;
        if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &fmt) != FcResultMatch) continue;
        if (strcmp(reinterpret_cast<const char*>(fmt), "TrueType") != 0) continue;
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing);
        // Copied out so that the font set can be freed before the callbacks run.
        std::string n = reinterpret_cast<const char*>(fam);
        if (family && strcasecmp(family, n.c_str()) != 0) continue;
        // Each style of a family is listed separately by fontconfig; the first one seen decides
        // whether the family counts as fixed pitch.
        if (std::none_of(names.begin(), names.end(), [&](auto& x) { return x.first == n; }))
            names.push_back({n, spacing == FC_MONO});
    }
    FcFontSetDestroy(set);
    std::sort(names.begin(), names.end());
    // Remains 1 when no family matches, so that case differs from a callback that returned 0 to
    // stop.
    int last = 1;
    for (auto& [n, mono] : names) {
        LOGFONT lf = {};
        lf.lfHeight = -16;
        lf.lfWeight = FW_NORMAL;
        lf.lfPitchAndFamily = static_cast<BYTE>(mono ? FIXED_PITCH : VARIABLE_PITCH);
        snprintf(lf.lfFaceName, LF_FACESIZE, "%s", n.c_str());
        TEXTMETRIC tm = {};
        tm.tmHeight = 16;
        // The TMPF_FIXED_PITCH bit has the reverse of its name's sense in Windows: set means
        // variable pitch.
        tm.tmPitchAndFamily =
            static_cast<BYTE>(TMPF_TRUETYPE | TMPF_VECTOR | (mono ? 0 : TMPF_FIXED_PITCH));
        last = proc(&lf, &tm, TRUETYPE_FONTTYPE, lParam);
        if (!last) break;
    }
    return last;
}
