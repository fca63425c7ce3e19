// Image files of the resource script in their resource layouts:
// - a bitmap file (BITMAPFILEHEADER + packed DIB) gives the packed DIB;
// - a cursor file gives per image a RT_CURSOR of WORD hot-spot x, y and the
//   DIB (height doubled: XOR mask then AND mask), and one RT_GROUP_CURSOR of
//   WORD 0, WORD 2, WORD count, then per image 14 bytes: WORD width, WORD
//   height (doubled), WORD planes, WORD bit count, DWORD bytes, WORD id;
// - an icon file gives per image a RT_ICON (the DIB) and one RT_GROUP_ICON of
//   WORD 0, WORD 1, WORD count, then per image 14 bytes: BYTE width, BYTE
//   height, BYTE colours, BYTE 0, WORD planes, WORD bit count, DWORD bytes,
//   WORD id.
#include "tools/rc/rc.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace rc {
namespace {

int fail(const std::string& path, const char* what) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), what);
    return 1;
}

bool readAll(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

uint32_t get16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at] | (b[at + 1] << 8));
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return get16(b, at) | (get16(b, at + 2) << 16);
}
void put16(std::vector<uint8_t>* b, uint32_t v) {
    b->push_back(static_cast<uint8_t>(v));
    b->push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>* b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A DIB must start with a 40-byte BITMAPINFOHEADER without compression.
bool plainDib(const std::vector<uint8_t>& b, size_t at, size_t size) {
    if (size < 40 || at + size > b.size()) return false;
    uint32_t hdr = get32(b, at), compression = get32(b, at + 16), bits = get16(b, at + 14);
    return hdr == 40 && compression == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 24);
}

}  // namespace

int imageBitmap(const std::string& path, std::vector<uint8_t>* dib) {
    std::vector<uint8_t> b;
    if (!readAll(path, &b)) return fail(path, "cannot read");
    if (b.size() < 14 + 40 || b[0] != 'B' || b[1] != 'M') return fail(path, "not a bitmap file");
    if (!plainDib(b, 14, b.size() - 14)) return fail(path, "not an uncompressed DIB");
    // In a packed DIB the bits follow the colour table at once, so the
    // file's bits offset must sit right there.
    uint32_t bits = get16(b, 14 + 14), used = get32(b, 14 + 32);
    uint32_t colours = used ? used : (bits <= 8 ? 1u << bits : 0u);
    if (get32(b, 10) != 14 + 40 + 4 * colours) return fail(path, "gap between colours and bits");
    dib->assign(b.begin() + 14, b.end());
    return 0;
}

int imageCursorOrIcon(const std::string& path, bool cursor, uint16_t* nextId,
                      std::vector<Resource>* images, std::vector<uint8_t>* group) {
    std::vector<uint8_t> b;
    if (!readAll(path, &b)) return fail(path, "cannot read");
    if (b.size() < 6 || get16(b, 0) != 0 || get16(b, 2) != (cursor ? 2u : 1u))
        return fail(path, cursor ? "not a cursor file" : "not an icon file");
    uint32_t count = get16(b, 4);
    if (count == 0 || 6 + 16 * count > b.size()) return fail(path, "bad image directory");
    group->clear();
    put16(group, 0);
    put16(group, cursor ? 2 : 1);
    put16(group, count);
    for (uint32_t i = 0; i < count; ++i) {
        size_t e = 6 + 16 * i;
        uint32_t width = b[e] ? b[e] : 256, height = b[e + 1] ? b[e + 1] : 256;
        uint32_t colours = b[e + 2], size = get32(b, e + 8), offset = get32(b, e + 12);
        if (offset > b.size() || size > b.size() - offset || !plainDib(b, offset, size))
            return fail(path, "bad image");
        uint32_t planes = get16(b, offset + 12), bitCount = get16(b, offset + 14);
        Resource img;
        img.type = cursor ? kRtCursor : kRtIcon;
        img.id = (*nextId)++;
        if (cursor) {
            put16(&img.data, get16(b, e + 4));  // hot spot from the file's entry
            put16(&img.data, get16(b, e + 6));
        }
        img.data.insert(img.data.end(), b.begin() + offset, b.begin() + offset + size);
        if (cursor) {
            put16(group, width);
            put16(group, height * 2);
        } else {
            group->push_back(static_cast<uint8_t>(width));
            group->push_back(static_cast<uint8_t>(height));
            group->push_back(static_cast<uint8_t>(colours));
            group->push_back(0);
        }
        put16(group, planes);
        put16(group, bitCount);
        put32(group, static_cast<uint32_t>(img.data.size()));
        put16(group, img.id);
        images->push_back(std::move(img));
    }
    return 0;
}

}  // namespace rc
