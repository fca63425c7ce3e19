// The size in pixels of a TIM texture, from its header, its colour-table
// blocks and its image block header.
#include <cstdio>
#include <cstring>

#include "core/base/io/fsutil.h"
#include "core/base/err.h"
#include "core/base/io/stream.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/formats/formats.h"
#include "core/formats/rsdtext.h"

namespace {
uint16_t u16(const uint8_t* b) {
    return uint16_t(b[0] | b[1] << 8);
}
uint32_t u32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// One colour-table block: its first row is kept in the slot its width
// fits (16 or 256 entries), the other rows are passed over.
int32_t readClut(FileStream* s, int32_t* width16, int32_t* width256, uint16_t* table16,
                 uint16_t* table256) {
    uint8_t head[12];
    if (int32_t rc = strmRead(s, head, 12); rc < 0) return rc;
    const uint32_t length = u32(head);
    const uint16_t width = u16(head + 8), height = u16(head + 10);
    if (length > 524 || width > 256) return errBadInput;
    uint8_t row[512];
    for (uint16_t y = 0; y < height; ++y) {
        if (int32_t rc = strmRead(s, row, int32_t(width) * 2); rc < 0) return rc;
        if (y != 0) continue;
        uint16_t* table = width <= 16 ? table16 : table256;
        for (uint16_t k = 0; k < width; ++k) table[k] = u16(row + 2 * k);
        *(width <= 16 ? width16 : width256) = width;
    }
    return 0;
}
}  // namespace

int32_t rsdTimSize(const char* path, uint16_t* widthOut, uint16_t* heightOut) {
    // Only a regular file is opened: a device or a FIFO named as a texture
    // would be read without end or block the open.
    int64_t size = 0;
    FILE* f = fsOpenRegular(path, nullptr, &size);
    FileStream* s = f ? static_cast<FileStream*>(memCalloc(sizeof(FileStream))) : nullptr;
    if (!s) {
        if (f) std::fclose(f);
        (void)msgBoxInfoFmt("RSD Loader/Saver",
                            "Unable to open texture file \"%s\". It needs to be in the same "
                            "directory as the .RSD file.",
                            path);
        return f ? errNoMemory : errFileNotFound;
    }
    s->file = f;
    uint8_t head[8];
    int32_t rc = strmRead(s, head, 8);
    const uint32_t flags = rc < 0 ? 0 : u32(head + 4);
    const uint32_t mode = flags & 7;
    const bool clut = flags & 8;
    if (rc >= 0 && head[0] != 0x10) rc = errBadInput;
    if (rc >= 0 && head[1] != 0) rc = errWrongVersion;
    if (rc >= 0 && !(((mode == 0 || mode == 1 || mode == 4) && clut) || (mode == 2 && !clut)))
        rc = errBadInput;
    int32_t width16 = -1, width256 = -1;
    uint16_t table16[16], table256[256];
    if (rc >= 0 && clut) rc = readClut(s, &width16, &width256, table16, table256);
    if (rc >= 0 && clut && (flags & 4)) rc = readClut(s, &width16, &width256, table16, table256);
    uint8_t image[12];
    if (rc >= 0) rc = strmRead(s, image, 12);
    if (rc >= 0) {
        const uint32_t words = u16(image + 8);
        uint32_t factor = 1;
        if (clut) factor = (width16 > width256 ? width16 : width256) == 16 ? 4 : 2;
        *widthOut = uint16_t(words * factor);
        *heightOut = u16(image + 10);
        rc = 0;
    }
    (void)strmClose(s);
    return rc;
}
