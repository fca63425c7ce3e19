// Template writer: fields little-endian, strings UTF-16 (Windows-1252
// characters widened), items aligned to 4 bytes from the start.
#include "platform/win32/user/dlgbuild.h"

#include "platform/win32/user/user.h"

namespace {

void put16(DlgBuilder* b, uint16_t v) {
    b->bytes.push_back(static_cast<uint8_t>(v));
    b->bytes.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(DlgBuilder* b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v));
    put16(b, static_cast<uint16_t>(v >> 16));
}
void putStr(DlgBuilder* b, const char* s) {
    // Windows-1252 and Unicode agree except for bytes 0x80 to 0x9F, so only those 32 go through a
    // table: 0x80 becomes 0x20AC, while 0xE9 is written as 0x00E9.
    static const uint16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // A null string is written as an empty one, that is, as the terminator alone.
    for (const char* p = s ? s : ""; *p; ++p) {
        auto c = static_cast<uint8_t>(*p);
        put16(b, c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c);
    }
    put16(b, 0);
}
void align4(DlgBuilder* b) {
    while (b->bytes.size() % 4) b->bytes.push_back(0);
}

}  // namespace

void dlgBuildBegin(DlgBuilder* b, uint32_t style, uint32_t exStyle, int16_t x, int16_t y,
                   int16_t cx, int16_t cy, const char* title, uint16_t points, const char* face) {
    b->bytes.clear();
    b->count = 0;
    // The style must carry this bit whenever the font fields are written, since a reader looks for
    // a point size and face only when it is set.
    if (face) style |= DS_SETFONT;
    put32(b, style);
    put32(b, exStyle);
    // An offset into bytes stays valid when the vector reallocates; dlgBuildItem patches the count
    // there.
    b->countAt = b->bytes.size();
    put16(b, 0);
    put16(b, static_cast<uint16_t>(x));
    put16(b, static_cast<uint16_t>(y));
    put16(b, static_cast<uint16_t>(cx));
    put16(b, static_cast<uint16_t>(cy));
    put16(b, 0);  // no menu
    put16(b, 0);  // the dialog class
    putStr(b, title);
    if (face) {
        put16(b, points);
        putStr(b, face);
    }
}

void dlgBuildItem(DlgBuilder* b, uint32_t style, uint32_t exStyle, int16_t x, int16_t y, int16_t cx,
                  int16_t cy, uint16_t id, uint16_t classAtom, const char* className,
                  const char* text) {
    align4(b);
    put32(b, style);
    put32(b, exStyle);
    put16(b, static_cast<uint16_t>(x));
    put16(b, static_cast<uint16_t>(y));
    put16(b, static_cast<uint16_t>(cx));
    put16(b, static_cast<uint16_t>(cy));
    put16(b, id);
    // The word 0xFFFF tells a reader that an atom follows instead of a class string.
    if (classAtom) {
        put16(b, 0xFFFF);
        put16(b, classAtom);
    } else {
        putStr(b, className);
    }
    putStr(b, text);
    put16(b, 0);  // no creation data
    ++b->count;
    // The header is patched on each call, so the count is right after any number of items; 258 is
    // stored as 02 01.
    b->bytes[b->countAt] = static_cast<uint8_t>(b->count);
    b->bytes[b->countAt + 1] = static_cast<uint8_t>(b->count >> 8);
}
