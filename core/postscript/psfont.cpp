// Fonts: the key names, StandardEncoding and FontDirectory, the checks
// that make a dictionary a font, definefont, makefont with its cache of 20
// scaled fonts, and the show engine, which draws each character in a
// context of its own (a Type 3 font's BuildChar or the Type 1 charstring
// interpreter). The glyph cache keeps the PostScript bookkeeping of
// setcachedevice and cachestatus; no cached bitmap is ever drawn.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/postscript/psimportdev.h"
#include "core/postscript/ps_graphics.h"

// Turns the bytes of a string into drawn glyphs and advances of the current point, and builds and
// checks the font dictionaries that this needs. psFontCacheArea must hand over the cache block
// before psFontStartup, which formats it and fills the tables the other functions use. psShow
// works out a matrix for each byte, and drawChar runs the glyph with a PsGlyphRecord hung on its
// context. The width and cache operators called from inside the glyph write into that record, and
// psShow reads it back to move on. psCheckFont leaves its findings in gPsFont, where psDefineFont
// and psMakeFont pick them up right after the call.
PsFontState gPsFont;

namespace {
constexpr int32_t kMakeEntries = 20;
constexpr uint32_t kEntryHead = 72;
constexpr int32_t kBuckets = 256;

// One remembered psMakeFont result. The font id, the encoding's reference and length, and the
// combined matrix form the key; made is the reference of the finished dictionary. A fontId of 0
// marks a free entry, and clock holds the time of last use, so the smallest clock is the entry to
// replace.
struct MakeEntry {
    uint32_t clock;
    uint32_t fontId;
    uint32_t encodingLength;
    uint32_t encoding;
    uint32_t made;
    float matrix[6];
};
static_assert(sizeof(MakeEntry) == 44);

// The head of one glyph-cache entry; its bitmap follows.
struct GlyphEntry {
    uint32_t next;  // offset + 1 of the next entry in its bucket, 0 = none
    uint32_t key[9];
    // Distance in bytes to the next entry, head included. The entries tile the whole block, so
    // adding size to an offset walks it; a size of 0 ends each walk.
    uint32_t size;
    int32_t state;  // -1 being filled, 0 free, above: use count
    uint32_t record[2];
    uint32_t bitmapBytes;
    int16_t bytesPerRow;
    int16_t width;
    int16_t height;
    int16_t xOffset;
    int16_t yOffset;
    int16_t pad;
};
static_assert(sizeof(GlyphEntry) == kEntryHead);

// The order must match the psKey constants: psFontStartup stores name i in keys[i], and lookups
// index keys by constant.
constexpr const char* kKeyNames[psFontKeyCount] = {
    "StandardEncoding", ".notdef",     "FontDirectory", "FontType",  "FontMatrix", "FontBBox",
    "Encoding",         "FID",         "UniqueID",      "BuildChar", "Metrics",    "PaintType",
    "StrokeWidth",      "CharStrings", "Private",       "Subrs",     "lenIV",      "BlueValues",
    "OtherBlues",       "BlueScale",   "BlueShift",     "BlueFuzz"};

struct EncodingName {
    int32_t code;
    const char* name;
};
// Codes above the ASCII range, with gaps. A code that is not listed, such as 176 or 181, keeps the
// .notdef that psFontStartup puts there first.
constexpr EncodingName kStandardHigh[] = {{161, "exclamdown"},
                                          {162, "cent"},
                                          {163, "sterling"},
                                          {164, "fraction"},
                                          {165, "yen"},
                                          {166, "florin"},
                                          {167, "section"},
                                          {168, "currency"},
                                          {169, "quotesingle"},
                                          {170, "quotedblleft"},
                                          {171, "guillemotleft"},
                                          {172, "guilsinglleft"},
                                          {173, "guilsinglright"},
                                          {174, "fi"},
                                          {175, "fl"},
                                          {177, "endash"},
                                          {178, "dagger"},
                                          {179, "daggerdbl"},
                                          {180, "periodcentered"},
                                          {182, "paragraph"},
                                          {183, "bullet"},
                                          {184, "quotesinglbase"},
                                          {185, "quotedblbase"},
                                          {186, "quotedblright"},
                                          {187, "guillemotright"},
                                          {188, "ellipsis"},
                                          {189, "perthousand"},
                                          {191, "questiondown"},
                                          {193, "grave"},
                                          {194, "acute"},
                                          {195, "circumflex"},
                                          {196, "tilde"},
                                          {197, "macron"},
                                          {198, "breve"},
                                          {199, "dotaccent"},
                                          {200, "dieresis"},
                                          {202, "ring"},
                                          {203, "cedilla"},
                                          {205, "hungarumlaut"},
                                          {206, "ogonek"},
                                          {207, "caron"},
                                          {208, "emdash"},
                                          {225, "AE"},
                                          {227, "ordfeminine"},
                                          {232, "Lslash"},
                                          {233, "Oslash"},
                                          {234, "OE"},
                                          {235, "ordmasculine"},
                                          {241, "ae"},
                                          {245, "dotlessi"},
                                          {248, "lslash"},
                                          {249, "oslash"},
                                          {250, "oe"},
                                          {251, "germandbls"}};
// Index 0 is code 32, so "A" at index 33 is code 65 and the last entry is code 126.
constexpr const char* kStandardLow[95] = {"space",       "exclam",
                                          "quotedbl",    "numbersign",
                                          "dollar",      "percent",
                                          "ampersand",   "quoteright",
                                          "parenleft",   "parenright",
                                          "asterisk",    "plus",
                                          "comma",       "hyphen",
                                          "period",      "slash",
                                          "zero",        "one",
                                          "two",         "three",
                                          "four",        "five",
                                          "six",         "seven",
                                          "eight",       "nine",
                                          "colon",       "semicolon",
                                          "less",        "equal",
                                          "greater",     "question",
                                          "at",          "A",
                                          "B",           "C",
                                          "D",           "E",
                                          "F",           "G",
                                          "H",           "I",
                                          "J",           "K",
                                          "L",           "M",
                                          "N",           "O",
                                          "P",           "Q",
                                          "R",           "S",
                                          "T",           "U",
                                          "V",           "W",
                                          "X",           "Y",
                                          "Z",           "bracketleft",
                                          "backslash",   "bracketright",
                                          "asciicircum", "underscore",
                                          "quoteleft",   "a",
                                          "b",           "c",
                                          "d",           "e",
                                          "f",           "g",
                                          "h",           "i",
                                          "j",           "k",
                                          "l",           "m",
                                          "n",           "o",
                                          "p",           "q",
                                          "r",           "s",
                                          "t",           "u",
                                          "v",           "w",
                                          "x",           "y",
                                          "z",           "braceleft",
                                          "bar",         "braceright",
                                          "asciitilde"};

// Where charpath hands the glyph's path: the innermost show's pending list.
std::vector<PsPathElement>* gPending = nullptr;

MakeEntry* makeCache() {
    return reinterpret_cast<MakeEntry*>(psVmPtr(gPsFont.makeCache));
}

// Takes a plain byte offset. Bucket links and PsGlyphRecord.entry hold offset + 1, so that 0 can
// mean none; subtract 1 before calling.
GlyphEntry* entryAt(uint32_t offset) {
    return reinterpret_cast<GlyphEntry*>(gPsFont.cache + offset);
}

uint32_t* buckets() {
    return reinterpret_cast<uint32_t*>(psVmPtr(gPsFont.buckets));
}

bool fontGet(const PsObject* font, int32_t key, PsObject* out) {
    return psDictGet(font->val, &gPsFont.keys[key], out, 0) != 0;
}

// Takes an entry out of its bucket chain and leaves its state to the caller. An entry that is not
// in the chain only gets its next link cleared.
void unlinkEntry(uint32_t offset) {
    GlyphEntry* e = entryAt(offset);
    // The low byte of record[1] also chose the bucket on insertion, so it must not change while
    // the entry is linked. Walking by the address of the link treats the bucket head and the
    // middle of a chain alike.
    uint32_t* link = &buckets()[e->record[1] & 0xFF];
    while (*link != 0) {
        if (*link == offset + 1) {
            *link = e->next;
            break;
        }
        link = &entryAt(*link - 1)->next;
    }
    e->next = 0;
}

// Runs free successors of the entry at `offset` into it (not across the end).
void mergeFree(uint32_t offset) {
    GlyphEntry* e = entryAt(offset);
    for (;;) {
        const uint32_t n = offset + e->size;
        if (n + kEntryHead > static_cast<uint32_t>(gPsFont.cacheSize)) return;
        GlyphEntry* f = entryAt(n);
        if (f->state != 0 || f->size == 0) return;
        // The rover must always point at a head. With an entry at 0 of size 200 and a free one at
        // 200 of size 100, a rover of 200 moves back to 0 before the merged entry takes size 300;
        // otherwise the next search would start inside an entry.
        if (gPsFont.rover == static_cast<int32_t>(n)) gPsFont.rover = static_cast<int32_t>(offset);
        e->size += f->size;
    }
}

// Next-fit allocation of an entry of `need` bytes; -1 when nothing fits.
int32_t allocEntry(uint32_t need) {
    const uint32_t total = static_cast<uint32_t>(gPsFont.cacheSize);
    // Besides refusing what can't fit, this keeps the loop finite: need includes a head, so after
    // it the block holds at least one head and the wrap to 0 below makes progress.
    if (need > total) return -1;
    uint32_t at = static_cast<uint32_t>(gPsFont.rover);
    uint64_t walked = 0;
    // Up to two rounds, because a visit ages an entry and a later visit may free it. A use count
    // of 3 becomes 1 in the first round and is freed in the second; a count of 4 becomes 2, then
    // 1, and survives.
    while (walked < 2ull * total) {
        if (at + kEntryHead > total) {
            at = 0;
            continue;
        }
        GlyphEntry* e = entryAt(at);
        if (e->size == 0) return -1;  // a broken block: nothing more is cached
        // A state of -1 matches none of the tests here, so an entry whose glyph is still being
        // drawn is passed over and never reused.
        if (e->state == 1) {
            unlinkEntry(at);
            e->state = 0;
        } else if (e->state > 1) {
            e->state /= 2;
        }
        if (e->state == 0) {
            mergeFree(at);
            if (e->size >= need) {
                // Split only when the remainder is larger than a head. For a need of 200, an entry
                // of 1000 leaves a free one of 800 at offset + 200, while an entry of 250 is
                // handed out whole; callers must therefore keep the size they find in the entry.
                if (e->size > need + kEntryHead) {
                    GlyphEntry* rest = entryAt(at + need);
                    *rest = GlyphEntry{};
                    rest->size = e->size - need;
                    e->size = need;
                }
                // The next search starts behind this entry. The remainder turns an end that
                // coincides with the end of the block into 0.
                gPsFont.rover = static_cast<int32_t>(at + e->size) % static_cast<int32_t>(total);
                return static_cast<int32_t>(at);
            }
        }
        walked += e->size;
        at += e->size;
    }
    return -1;
}

// Accepts exactly six numbers in a readable array and raises invalidfont for anything else. On an
// error m may already be partly written.
void readFontMatrix(const PsObject* font, float m[6]) {
    PsObject fm;
    if (!fontGet(font, psKeyFontMatrix, &fm) || fm.type != psTypeArray || fm.len != 6 ||
        (fm.attr & psAttrNoRead))
        psError(psErrInvalidFont);
    const PsObject* el = reinterpret_cast<const PsObject*>(psVmPtr(fm.val));
    for (int32_t i = 0; i < 6; ++i) {
        if (!psIsNumber(&el[i])) psError(psErrInvalidFont);
        m[i] = static_cast<float>(psNumValue(&el[i]));
    }
}

// Appends the elements of a finished glyph's charpath to the current path.
void appendPending(const std::vector<PsPathElement>& pending) {
    if (pending.empty()) return;
    PsGState& g = gPsG.gs;
    size_t i = 0;
    // A path that ends in a bare move and a glyph that starts with one would give two moves in a
    // row, so the glyph's move takes the place of the old one and copying starts at element 1.
    if (!psPathEmpty() && psPathLast()->kind == psElMove && pending[0].kind == psElMove) {
        *psPathLast() = pending[0];
        i = 1;
    }
    // The argument is the wanted end of the path, not a count to add: the present end plus the
    // elements still to copy.
    psPathReserve(g.pathEnd + static_cast<int32_t>(pending.size() - i));
    for (; i < pending.size(); ++i) psPathAppend(pending[i].kind, pending[i].x, pending[i].y);
}

// Draws one character in its own context; fills the glyph record.
void drawChar(const PsObject& font, int32_t fontType, const PsObject& buildChar, int32_t c,
              const float m[6], int32_t mode, PsGlyphRecord* rec,
              std::vector<PsPathElement>* pending) {
    // These depths are the measure for everything below: the operand stack must come back to its
    // depth, and an error must drop the contexts and graphics states that the glyph opened.
    const int32_t depth = gPs.osCount;
    const int32_t base = gPs.ctxDepth;
    const int32_t gDepth = gPs.gDepth;
    std::vector<PsPathElement>* outer = gPending;
    gPending = pending;
    try {
        psPushContext();
        // Flag 2 marks a context that draws a glyph. psShowMode, psSetCharWidth and
        // psSetCacheDevice test it before they touch the record, which belongs to the caller and
        // is valid only while this call runs.
        gPs.ctx.flags |= 2;
        gPs.ctx.showMode = mode;
        gPs.ctx.fontEntry = rec;
        gPs.ctx.charCode = c;
        psGsave();
        PsGState& g = gPsG.gs;
        // The glyph starts with an empty path under its own matrix. The line settings that follow
        // are fixed too, so a dash or cap set by the page doesn't reach the glyph; psGrestore
        // brings the page's values back.
        g.pathEnd = g.pathStart;
        std::memcpy(g.ctm, m, sizeof g.ctm);
        g.lineCap = 0;
        g.lineJoin = 0;
        g.miterLimit = 10;
        // Goes with the limit of 10: the angle whose half has the sine 1/10 has the sine 2 * 0.1 *
        // sqrt(0.99) = 0.198997. The two values must change together.
        g.miterSine = 0.198997f;
        g.dashOffset = 0;
        g.dashArray = PsObject{psTypeArray, 0, 0, 0};
        gPsImportPaint.dataType = mode == 2 ? 3 : 2;
        if (fontType == 1) {
            // Relies on psType1Setup, which psShow calls before the first character.
            psType1RenderChar(c);
        } else {
            g.flatness = 1.0f;
            g.lineWidth = 1.0f;
            // BuildChar receives the font and the code and has to consume both, which makes the
            // net change of the operand stack zero, as tested at the end.
            psPush(font);
            psPush(psMakeInt(c));
            psExecute(&buildChar);
        }
        gPsImportPaint.dataType = 1;
        psGrestore();
        psPopContext();
    } catch (const PsUnwind& u) {
        // An error can come from any nesting depth, so the globals are reset by hand and contexts
        // are popped before graphics states.
        gPending = outer;
        gPsImportPaint.dataType = 1;
        gPsImportPaint.paintMode = 0;
        while (gPs.ctxDepth > base) psPopContext();
        if (gPs.gDepth > gDepth) psGstatePopTo(gDepth);
        // The contexts above base are gone now, so the depth passed on is capped at base. If base
        // is 3, a target of 5 becomes 3 and a target of 1 stays 1.
        throw PsUnwind{u.depth < base ? u.depth : base};
    }
    gPending = outer;
    // Tested after the glyph's context is popped, so the error is raised in the context of the
    // show. One operand too many gives stackoverflow, one too few stackunderflow.
    if (gPs.osCount > depth) psError(psErrStackOverflow);
    if (gPs.osCount < depth) psError(psErrStackUnderflow);
}
}  // namespace

// Keeps the pointer without copying, so the block must outlive the font code and be aligned for
// GlyphEntry. A size of 0 turns the glyph cache off.
void psFontCacheArea(void* block, int32_t size) {
    gPsFont.cache = static_cast<uint8_t*>(block);
    gPsFont.cacheSize = size;
}

void psFontStartup() {
    // The names come first because the encoding below is filled with the .notdef key.
    for (int32_t i = 0; i < psFontKeyCount; ++i) psMakeName(&gPsFont.keys[i], kKeyNames[i], -1, 0);
    const VmRef enc = psVmAlloc(256 * sizeof(PsObject));
    PsObject* el = reinterpret_cast<PsObject*>(psVmPtr(enc));
    // All 256 codes get .notdef, then the two tables overwrite the codes they name. Codes 0 to 31
    // and 127 to 160 stay .notdef.
    for (int32_t i = 0; i < 256; ++i) el[i] = gPsFont.keys[psKeyNotdef];
    for (int32_t i = 0; i < 95; ++i) psMakeName(&el[32 + i], kStandardLow[i], -1, 0);
    for (const EncodingName& n : kStandardHigh) psMakeName(&el[n.code], n.name, -1, 0);
    gPsFont.standardEncoding = PsObject{psTypeArray, 0, 256, enc};
    psSystemDef(&gPsFont.standardEncoding, "StandardEncoding", 0);
    psDictCreate(&gPsFont.fontDirectory, 100);
    psSystemDef(&gPsFont.fontDirectory, "FontDirectory", 0);
    gPsFont.makeCache = psVmAlloc(kMakeEntries * sizeof(MakeEntry));
    std::memset(psVmPtr(gPsFont.makeCache), 0, kMakeEntries * sizeof(MakeEntry));
    gPsFont.buckets = psVmAlloc(kBuckets * 4);
    std::memset(psVmPtr(gPsFont.buckets), 0, kBuckets * 4);
    gPsFont.clock = 0;
    gPsFont.rover = 0;
    // A block too small for one head counts as no cache, so later code only has to test for 0.
    if (gPsFont.cacheSize < static_cast<int32_t>(kEntryHead)) gPsFont.cacheSize = 0;
    if (gPsFont.cacheSize > 0) {
        std::memset(gPsFont.cache, 0, static_cast<size_t>(gPsFont.cacheSize));
        // The cleared block becomes a single free entry that spans it; state 0 comes from the
        // memset.
        entryAt(0)->size = static_cast<uint32_t>(gPsFont.cacheSize);
    }
    // The largest bitmap that may be cached, without its head: a block of 40000 bytes allows 1000.
    gPsFont.cacheLimit = gPsFont.cacheSize / 40;
    gPsFont.budget = gPsFont.cacheSize;
    gPsG.gs.font = PsObject{};
    gPending = nullptr;
    psType1Forget();
}

// Validates a font and leaves its type, matrix, encoding and id in gPsFont, where the next check
// overwrites them. With fidWanted false a dictionary that already has a FID is refused, so one
// font can't be defined twice; with true an undefined one is refused. A failed check may leave
// some of the fields updated.
void psCheckFont(const PsObject* font, bool fidWanted) {
    if (font->type != psTypeDict) psError(psErrTypeCheck);
    PsObject o;
    if (!fontGet(font, psKeyFontType, &o) || o.type != psTypeInteger ||
        (psIntValue(&o) != 1 && psIntValue(&o) != 3))
        psError(psErrInvalidFont);
    gPsFont.fontType = psIntValue(&o);
    readFontMatrix(font, gPsFont.fontMatrix);
    if (!fontGet(font, psKeyFontBBox, &o) || !psIsProc(&o) || o.len != 4 || (o.attr & psAttrNoRead))
        psError(psErrInvalidFont);
    if (!fontGet(font, psKeyEncoding, &o) || o.type != psTypeArray || (o.attr & psAttrNoRead))
        psError(psErrInvalidFont);
    gPsFont.encodingLength = o.len;
    gPsFont.encoding = o.val;
    const bool hasFid = fontGet(font, psKeyFID, &o);
    if (hasFid != fidWanted || (hasFid && o.type != psTypeFont)) psError(psErrInvalidFont);
    gPsFont.fontId = hasFid ? o.val : 0;
}

void psDefineFont(const PsObject* key, const PsObject* font) {
    psCheckFont(font, false);
    uint32_t id = 0;
    PsObject u;
    if (fontGet(font, psKeyUniqueID, &u)) {
        if (u.type != psTypeInteger || u.val >= (1u << 24)) psError(psErrInvalidFont);
        // The type sits above the 24 bits of the UniqueID, so equal numbers in fonts of different
        // types stay apart: type 1 with 5000 gives 16777216 + 5000 = 16782216. The type is at
        // least 1, so an id of 0 can only mean that there is no UniqueID.
        id = static_cast<uint32_t>(gPsFont.fontType) << 24 | u.val;
    }
    const PsObject fid{psTypeFont, 0, 0, id};
    // A font made for dictionaries that grow (the standard fonts among
    // them) may have no room left for FID; its slot table always has one.
    PsDict* h = psDictHead(font->val);
    // The limit rises by one at most, and only if a slot still stays empty after FID goes in.
    if (h->count >= h->maxlength && h->slots > h->count + 1u) ++h->maxlength;
    psDictPut(font->val, &gPsFont.keys[psKeyFID], &fid);
    // Set on the dictionary's head rather than on one object, so it holds for each reference to
    // this font.
    psDictHead(font->val)->access |= psAttrNoWrite;
    psLookupInvalidate();
    psDictPut(gPsFont.fontDirectory.val, key, font);
}

void psFindFontEntry(const PsObject* key, PsObject* out) {
    if (!psDictGet(gPsFont.fontDirectory.val, key, out, 0)) psError(psErrInvalidFont);
}

void psMakeFont(PsObject* font, const float matrix[6]) {
    psCheckFont(font, true);
    float m[6];
    // The cache is keyed by this product and not by the argument, so different chains of makefont
    // that end in the same matrix share one dictionary.
    psMatrixConcat(m, gPsFont.fontMatrix, matrix);
    ++gPsFont.clock;
    MakeEntry* cache = makeCache();
    const uint32_t id = gPsFont.fontId;
    // Without an id two fonts can't be told apart, so such a font skips the cache and gets a new
    // copy on each call.
    if (id != 0) {
        for (int32_t i = 0; i < kMakeEntries; ++i) {
            MakeEntry& e = cache[i];
            // The matrices are compared bit by bit. 0 and -0 count as different, which costs an
            // extra copy but never returns a wrong font.
            if (e.fontId == id && e.encodingLength == gPsFont.encodingLength &&
                e.encoding == gPsFont.encoding && std::memcmp(e.matrix, m, sizeof m) == 0) {
                e.clock = gPsFont.clock;
                *font = psMakeDictObj(e.made);
                return;
            }
        }
    }
    const uint32_t size = psDictHead(font->val)->blockSize;
    const VmRef copy = psVmAlloc(size);
    // A shallow copy: the objects inside, such as CharStrings, still refer to the same data as in
    // the original font.
    std::memcpy(psVmPtr(copy), psVmPtr(font->val), size);
    PsDict* h = psDictHead(copy);
    // The copy belongs to the current save level, whatever the level of the original. Its access
    // is cleared because the original is read-only and FontMatrix has to be replaced; the write
    // lock returns further down.
    h->saveLevel = static_cast<uint16_t>(gPsVm.level);
    h->access = 0;
    // The matrix needs an array of its own, since writing into the shared one would rescale the
    // original font.
    const VmRef arr = psVmAlloc(6 * sizeof(PsObject));
    PsObject* el = reinterpret_cast<PsObject*>(psVmPtr(arr));
    for (int32_t i = 0; i < 6; ++i) el[i] = psMakeReal(m[i]);
    const PsObject fm{psTypeArray, 0, 6, arr};
    psDictPut(copy, &gPsFont.keys[psKeyFontMatrix], &fm);
    h = psDictHead(copy);
    h->access |= psAttrNoWrite;
    psLookupInvalidate();
    *font = psMakeDictObj(copy);
    if (id == 0) return;
    MakeEntry* slot = nullptr;
    for (int32_t i = 0; i < kMakeEntries && slot == nullptr; ++i)
        if (cache[i].fontId == 0) slot = &cache[i];
    // With all 20 entries taken, the least recently used one is replaced. The dictionary it named
    // stays valid for those who hold it; only the shortcut is lost.
    if (slot == nullptr) {
        slot = &cache[0];
        for (int32_t i = 1; i < kMakeEntries; ++i)
            if (cache[i].clock < slot->clock) slot = &cache[i];
    }
    *slot = MakeEntry{gPsFont.clock, id, gPsFont.encodingLength, gPsFont.encoding, copy, {}};
    std::memcpy(slot->matrix, m, sizeof m);
}

// A null object is accepted and leaves no font selected, which psShow then reports as invalidfont.
// Anything else must have gone through definefont.
void psSetFont(const PsObject* font) {
    if (font->type != psTypeNull) psCheckFont(font, true);
    gPsG.gs.font = *font;
}

void psFontRestore(const PsSaveRecord* save) {
    psType1Forget();
    // Memory from this position on belongs to the time after the save. With a position of 5000, a
    // scaled font made at 5200 is forgotten and one at 4800 is kept; a later hit would otherwise
    // return a dictionary whose memory had been given back.
    const uint32_t pos = psVmPosition(*save);
    MakeEntry* cache = makeCache();
    for (int32_t i = 0; i < kMakeEntries; ++i)
        if (cache[i].fontId != 0 && cache[i].made >= pos) cache[i] = MakeEntry{};
    if (gPsFont.cacheSize == 0) return;
    for (uint32_t at = 0; at + kEntryHead <= static_cast<uint32_t>(gPsFont.cacheSize);) {
        GlyphEntry* e = entryAt(at);
        if (e->size == 0) break;
        if (e->state != 0 && e->state != -1 && (e->key[0] >= pos || e->key[1] >= pos) &&
            (e->key[0] | e->key[1]) != 0) {
            unlinkEntry(at);
            e->state = 0;
        }
        at += e->size;
    }
    // A second walk, because mergeFree only looks forward: once the first walk has freed what it
    // will, each run of free entries is joined from its first one.
    for (uint32_t at = 0; at + kEntryHead <= static_cast<uint32_t>(gPsFont.cacheSize);) {
        GlyphEntry* e = entryAt(at);
        if (e->size == 0) break;
        if (e->state == 0) mergeFree(at);
        at += e->size;
    }
}

// The mode of the show that draws the current glyph, or -1 when no glyph is being drawn.
int32_t psShowMode() {
    return (gPs.ctx.flags & 2) ? gPs.ctx.showMode : -1;
}

PsGlyphRecord* psGlyphRecord() {
    return static_cast<PsGlyphRecord*>(gPs.ctx.fontEntry);
}

// Moves the glyph's path to the list of the innermost show, because the graphics state that holds
// it ends with the glyph; appendPending adds it to the page's path afterwards. With no list set,
// the path is just dropped.
void psCharPathAppend() {
    PsGState& g = gPsG.gs;
    if (gPending != nullptr)
        gPending->insert(gPending->end(), gPsG.path + g.pathStart, gPsG.path + g.pathEnd);
    g.pathEnd = g.pathStart;
}

void psShow(const PsObject* string, int32_t mode, PsShowParams* params, int32_t chosen,
            const PsObject* proc) {
    if (gPs.ctx.flags & 1) psError(psErrUndefined);
    const int32_t hold = psFlushHold(-1);
    // The font and the string are held as copies, so a setfont inside BuildChar or the kshow
    // procedure doesn't change the font of the characters still to come.
    const PsObject font = gPsG.gs.font;
    if (font.type != psTypeDict) psError(psErrInvalidFont);
    PsObject o;
    if (!fontGet(&font, psKeyFID, &o)) psError(psErrInvalidFont);
    float fm[6];
    readFontMatrix(&font, fm);
    if (!fontGet(&font, psKeyEncoding, &o) || o.type != psTypeArray) psError(psErrInvalidFont);
    const uint16_t encLength = o.len;
    const VmRef enc = o.val;
    int32_t fontType = 3;
    if (fontGet(&font, psKeyFontType, &o) && o.type == psTypeInteger && psIntValue(&o) == 1)
        fontType = 1;
    PsObject buildChar{};
    float total[2] = {0, 0};
    std::vector<PsPathElement> pending;
    const PsObject str = *string;
    for (int32_t i = 0; i < str.len; ++i) {
        const int32_t c = psVmPtr(str.val)[i];
        // In mode 2 the string is only measured: the position is the sum so far, and no current
        // point is needed.
        PsPathElement point{0, total[0], total[1]};
        if (mode != 2) {
            if (psPathEmpty()) psError(psErrNoCurrentPoint);
            psEndSubpath(psElOpenEnd);
            // Read again for each character, since the procedure run between characters may have
            // moved the current point.
            point = *psPathLast();
        }
        float glyph[6];
        std::memcpy(glyph, gPsG.gs.ctm, sizeof glyph);
        glyph[4] = point.x;
        glyph[5] = point.y;
        float m[6];
        psMatrixConcat(m, fm, glyph);
        // The glyph's origin is rounded to whole device units, 100.4 to 100 and 100.6 to 101. The
        // advance below starts from the unrounded point, so rounding errors don't add up along the
        // string.
        m[4] = std::floor(m[4] + 0.5f);
        m[5] = std::floor(m[5] + 0.5f);
        // Done once per string and only when there is a character, so an empty string raises no
        // error for a missing BuildChar.
        if (i == 0) {
            if (fontType == 1) {
                psType1Setup(&font);
            } else if (!fontGet(&font, psKeyBuildChar, &buildChar)) {
                psError(psErrInvalidFont);
            }
        }
        // Set for each character because a font operator run by the previous glyph or by the
        // procedure may have overwritten these fields through psCheckFont.
        gPsFont.encodingLength = encLength;
        gPsFont.encoding = enc;
        PsGlyphRecord rec{};
        pending.clear();
        drawChar(font, fontType, buildChar, c, m, mode, &rec, &pending);
        appendPending(pending);
        ++rec.useCount;
        if (rec.entry != 0) {
            GlyphEntry* e = entryAt(static_cast<uint32_t>(rec.entry - 1));
            // The entry is free again, but its head stays readable until the next allocation, so
            // the call below can still use its height and offset.
            if (e->state == -1) e->state = 0;
            if (mode == 3) psPlaceCachedGlyph(rec.entry, &point);
        }
        float dx = rec.wx, dy = rec.wy;
        if (params != nullptr && mode != 2) {
            // With a glyph width of 10, ax of 1 and cx of 5, the chosen character advances by 16
            // and the others by 11. In mode 2 params is purely a result, so it is not read here.
            if (c == chosen) {
                dx += params->cx;
                dy += params->cy;
            }
            dx += params->ax;
            dy += params->ay;
        }
        total[0] += dx;
        total[1] += dy;
        if (mode != 2) {
            const float nx = point.x + dx, ny = point.y + dy;
            // Replacing a trailing move leaves one move behind a run of characters instead of one
            // for each.
            if (!psPathEmpty() && psPathLast()->kind == psElMove)
                *psPathLast() = PsPathElement{psElMove, nx, ny};
            else
                psPathAppend(psElMove, nx, ny);
        }
        // Runs between neighbours only: "ABC" gives the pairs 65 66 and 66 67, and nothing follows
        // the last character.
        if (proc != nullptr && i + 1 < str.len) {
            psPush(psMakeInt(c));
            psPush(psMakeInt(psVmPtr(str.val)[i + 1]));
            psPushContext();
            psExecute(proc);
            psPopContext();
        }
    }
    if (mode == 2 && params != nullptr) {
        params->cx = total[0];
        params->cy = total[1];
    }
    psFlushHold(hold);
}

void psSetCharWidth(const PsPathElement* width) {
    if (!(gPs.ctx.flags & 2)) psError(psErrUndefined);
    PsGlyphRecord* rec = psGlyphRecord();
    rec->widthKind = 1;
    rec->wx = width->x;
    rec->wy = width->y;
}

// Tries to reserve a cache entry for the current glyph and to aim the graphics state at it. Each
// early return leaves the record's entry at 0 and the graphics state as it was, so the glyph is
// drawn without the cache and no error is raised.
void psSetCacheDevice(const PsPathElement* ll, const PsPathElement* ur, int32_t kind) {
    if (gPsFont.cacheSize == 0 || !(gPs.ctx.flags & 2)) return;
    if (!std::isfinite(ll->x) || !std::isfinite(ll->y) || !std::isfinite(ur->x) ||
        !std::isfinite(ur->y))
        return;
    const double x = std::floor(ll->x), y = std::floor(ll->y);
    // The box covers whole pixels, both ends included: from 10.3 to 20.7, x is 10 and w is
    // floor(10.7) + 1 = 11, which is pixels 10 to 20.
    const double w = std::floor(ur->x - x) + 1, h = std::floor(ur->y - y) + 1;
    // Tested while the values are still doubles, so the conversions to int32_t and int16_t below
    // can't overflow.
    if (std::fabs(x) > 10000 || std::fabs(w) > 10000 || std::fabs(y) > 10000 ||
        std::fabs(h) > 10000 || w < 1 || h < 1)
        return;
    const int32_t width = static_cast<int32_t>(w), height = static_cast<int32_t>(h);
    const int32_t bpr = (width + 7) / 8;
    const int64_t bytes = static_cast<int64_t>(height) * bpr;
    if (bytes > gPsFont.cacheLimit) return;
    // Rounded up to a multiple of 4 to keep the next head aligned. A box of 11 by 11 needs 2 bytes
    // a row and 22 in all; 22 + 72 = 94 becomes 96.
    const uint32_t need = (static_cast<uint32_t>(bytes) + kEntryHead + 3) & ~3u;
    if (kind == 3) {
        // Kind 3 may use a third of the budget and leaves that third for the next request: from
        // 90000 it may take 30000, after that 10000. Any other kind may use the whole budget and
        // leaves 0.
        const int32_t third = gPsFont.budget / 3;
        if (static_cast<int64_t>(need) > third) return;
        gPsFont.budget = third;
    } else {
        if (static_cast<int64_t>(need) > gPsFont.budget) return;
        gPsFont.budget = 0;
    }
    const int32_t at = allocEntry(need);
    if (at < 0) return;
    GlyphEntry* e = entryAt(static_cast<uint32_t>(at));
    PsGlyphRecord* rec = psGlyphRecord();
    // The entry may be larger than requested, so its real size has to survive the clearing; with
    // need in its place, walks over the block would land between heads.
    const uint32_t size = e->size;
    *e = GlyphEntry{};
    e->size = size;
    // Keeps allocEntry away from the entry until psShow has finished with the glyph.
    e->state = -1;
    e->key[0] = rec->widthKind;
    std::memcpy(&e->key[1], &rec->wx, 4);
    std::memcpy(&e->key[2], &rec->wy, 4);
    e->bitmapBytes = static_cast<uint32_t>(bytes);
    e->bytesPerRow = static_cast<int16_t>(bpr);
    e->width = static_cast<int16_t>(width);
    e->height = static_cast<int16_t>(height);
    e->xOffset = static_cast<int16_t>(x);
    e->yOffset = static_cast<int16_t>(y);
    uint32_t* b = &buckets()[e->record[1] & 0xFF];
    e->next = *b;
    *b = static_cast<uint32_t>(at) + 1;
    PsGState& g = gPsG.gs;
    g.cacheDevice = 1;
    psPathShift(0);
    g.clipFlag = 0;
    // Black in each colour model at once, marked as current, so the colour of the page has no part
    // in the glyph.
    g.gray = 0;
    g.rgb[0] = g.rgb[1] = g.rgb[2] = 0;
    g.cmyk[0] = g.cmyk[1] = g.cmyk[2] = 1;
    g.cmyk[3] = 0;
    g.deviceColor = 0;
    g.deviceColorCurrent = 1;
    gPsG.halftoneDone = 0;
    // The device now has the bitmap's dimensions, as a single band that starts at row 0 and is as
    // high as the page. These fields are part of the graphics state, so psGrestore in drawChar
    // undoes them.
    g.device.bytesPerRow = static_cast<int16_t>(bpr);
    g.device.width = static_cast<int16_t>(width);
    g.device.bandHeight = static_cast<int16_t>(height);
    g.device.bandFirst = 0;
    g.device.pageHeight = static_cast<int16_t>(height);
    g.device.bufferSize = static_cast<int32_t>(bytes);
    rec->cacheSize = size;
    rec->entry = at + 1;
}

void psCacheStatus(int32_t out[7]) {
    int32_t used = 0, live = 0;
    for (uint32_t at = 0;
         gPsFont.cacheSize > 0 && at + kEntryHead <= static_cast<uint32_t>(gPsFont.cacheSize);) {
        const GlyphEntry* e = entryAt(at);
        if (e->size == 0) break;
        // An entry that is still being filled has state -1 and counts as used too.
        if (e->state != 0) {
            used += static_cast<int32_t>(e->size);
            ++live;
        }
        at += e->size;
    }
    int32_t made = 0;
    const MakeEntry* cache = makeCache();
    for (int32_t i = 0; i < kMakeEntries; ++i)
        if (cache[i].fontId != 0) ++made;
    out[0] = used;
    out[1] = gPsFont.cacheSize;
    out[2] = made;
    out[3] = kMakeEntries;
    out[4] = live;
    // The number of bare heads that fit, less one: 7200 bytes give 99.
    out[5] = gPsFont.cacheSize > 0 ? gPsFont.cacheSize / 72 - 1 : 0;
    out[6] = gPsFont.cacheLimit;
}

// Flushes the device rows that the glyph covers; the bitmap itself is not copied. The entry must
// not be 0.
void psPlaceCachedGlyph(int32_t entry, const PsPathElement* point) {
    psPreparePaint();
    // Written as a negated range test so that a NaN coordinate fails it as well; it also keeps the
    // conversion below in range.
    if (!(point->x >= -1000 && point->x <= 31000 && point->y >= -1000 && point->y <= 31000)) return;
    const GlyphEntry* e = entryAt(static_cast<uint32_t>(entry - 1));
    const PsDevice& d = gPsG.gs.device;
    // Rows run from low up to but not including high. A y of 100.7 with an offset of -3 and a
    // height of 12 gives 97 to 109, which is then cut to the current band; a glyph wholly outside
    // the band leaves nothing to flush.
    int32_t low = static_cast<int32_t>(point->y) + e->yOffset;
    int32_t high = low + e->height;
    if (low < d.bandFirst) low = d.bandFirst;
    if (high > d.bandFirst + d.bandHeight) high = d.bandFirst + d.bandHeight;
    if (low < high) psFlushRange(low, high);
}
