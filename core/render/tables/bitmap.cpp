// Windows bitmap tables (registry entry 8), read only: the 14-byte file
// header and an info header of at least 40 bytes, a palette for 1, 4 and 8
// bits, then rows bottom first, each padded to 4 bytes; 8- and 4-bit images
// may be run-length encoded. Top-down bitmaps (negative height) and bit
// counts other than 1, 4, 8 and 24 are refused with FORMAT_NOT_SUPPORTED.
//
// Holds: sizes and offsets are checked against the file before anything is
// allocated; a palette index beyond the palette read gives black; runs that
// run past the request are cut; compressed files are read only forward.
#include <unistd.h>

#include <cstring>
#include <new>

#include "core/render/tables/file_io.h"
#include "core/render/tables/table_internal.h"

namespace vlr {
namespace {

constexpr int kFileHeader = 14;
// The largest width and height accepted by bitmapReadHeader. It keeps the row arithmetic small: a
// 24-bit row of 65535 pixels pads to 196608 bytes. A full image can still exceed 32 bits in
// pixels, so pixel positions are computed in 64 bits.
constexpr int32_t kMaxSide = 65535;

// Per-table state, built by bitmapOpen in raw memory and torn down by bitmapRelease. The fields
// from type to coloursImportant mirror the header in file order. The defaults matter: fd stays -1
// and the pointers stay null until acquired, so a release after a partial open touches only what
// exists.
struct BitmapState {
    uint16_t type = 0;
    uint32_t fileSize = 0;
    uint16_t reserved1 = 0, reserved2 = 0;
    uint32_t dataOffset = 0, infoSize = 0;
    int32_t width = 0, height = 0;
    uint16_t planes = 0, bitCount = 0;
    uint32_t compression = 0, imageSize = 0;
    int32_t xPerMetre = 0, yPerMetre = 0;
    uint32_t coloursUsed = 0, coloursImportant = 0;
    uint8_t palette[256][3] = {};  // r, g, b
    // An owned copy of the caller's option string, freed in bitmapRelease.
    char* options = nullptr;
    int fd = -1;
    // Length measured from the open file. The size checks use this, not the fileSize claimed by
    // the header.
    int64_t length = 0;
    // Bytes one uncompressed file row takes, padding included.
    uint32_t rowBytes = 0;
    uint8_t* rowBuf = nullptr;  // one file row as stored
    // Run-length decoder.
    FileReader in;
    int64_t decoded = 0;  // pixels decoded since the first pixel
    int mode = 0;         // 0 no code, 1 encoded run, 2 absolute run
    int32_t left = 0;     // pixels left in the code
    // For 8-bit runs only entry 0 is used; for 4-bit data the two entries are the high and low
    // half of the last colour byte.
    uint8_t colours[2] = {};
    int nibble = 0;  // phase of 4-bit pixels
    // Set when an absolute run takes an odd number of bytes. The filler byte is skipped only when
    // another code is needed, so a file ending right after its last pixel still reads.
    bool padPending = false;
    int32_t col = 0;       // column of the next decoded pixel in its file row
    int32_t fillLeft = 0;  // pixels of a row ended early by its end-of-line code
};

BitmapState* stateOf(Table* t) {
    return static_cast<BitmapState*>(t->formatData);
}

uint32_t le32(const uint8_t* p) {
    // Only the top byte needs the cast: shifting a value of 128 or more by 24 would overflow a
    // signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void paletteColour(const BitmapState* st, int idx, uint8_t out[3]) {
    // The mask keeps the index inside the 256 entries. Entries never read from the file are still
    // zero from construction, which gives black.
    std::memcpy(out, st->palette[idx & 255], 3);
}

// Decodes count pixels of an uncompressed row (from column x) into rgb.
void decodeStoredRow(const BitmapState* st, int32_t x, int32_t count, uint8_t* rgb) {
    const uint8_t* row = st->rowBuf;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t c = x + i;
        uint8_t* o = rgb + 3 * static_cast<size_t>(i);
        switch (st->bitCount) {
            case 1:
                // The leftmost pixel is the highest bit: column 10 is in byte 1, shifted right by
                // 5.
                paletteColour(st, (row[c / 8] >> (7 - c % 8)) & 1, o);
                break;
            case 4:
                // Even columns sit in the high half of the byte, odd ones in the low half: column
                // 3 is the low half of byte 1.
                paletteColour(st, (row[c / 2] >> (c % 2 ? 0 : 4)) & 15, o);
                break;
            case 8:
                paletteColour(st, row[c], o);
                break;
            default:
                // Stored as blue, green, red, so the order is reversed here.
                o[0] = row[3 * c + 2];
                o[1] = row[3 * c + 1];
                o[2] = row[3 * c];
                break;
        }
    }
}

// Next decoded pixel of the code stream (palette index), ignoring rows.
RenderStatus nextCodePixel(BitmapState* st, int* index, bool* endOfLine) {
    const bool four = st->bitCount == 4;
    *endOfLine = false;
    // Loads codes until one has pixels to give. A code is two bytes: a nonzero first byte is a run
    // length with its colour, a zero first byte makes the second byte an escape or the length of
    // an absolute run.
    while (st->left == 0) {
        if (st->padPending) {
            if (readerByte(&st->in) < 0) return tableErr(rsReadError);
            st->padPending = false;
        }
        uint8_t code[2];
        if (!readerGet(&st->in, code, 2)) return tableErr(rsReadError);
        if (code[0] > 0) {
            st->mode = 1;
            st->left = code[0];
            // With 4 bits the colour byte holds two indices that alternate along the run: the code
            // 05 12 gives 1, 2, 1, 2, 1.
            st->colours[0] = four ? static_cast<uint8_t>(code[1] >> 4) : code[1];
            st->colours[1] = four ? static_cast<uint8_t>(code[1] & 15) : code[1];
            st->nibble = 0;
            continue;
        }
        switch (code[1]) {
            // End of line carries no pixel; nextRlePixel decides how the row is completed.
            case 0:
                *endOfLine = true;
                return 0;
            // End of bitmap. This is reached only while a pixel is still wanted, so the file holds
            // fewer pixels than its size promises.
            case 1:
                return tableErr(rsBadFile);
            // The position jump, followed by two offset bytes. It is refused, not decoded.
            case 2: {
                uint8_t skip[2];
                (void)readerGet(&st->in, skip, 2);
                return tableErr(rsNotSupported);
            }
            default: {
                st->mode = 2;
                st->left = code[1];
                st->nibble = 0;
                // Absolute runs are padded to an even byte count: five 4-bit pixels take 3 bytes,
                // so one filler byte follows, while seven take 4 and need none.
                const int bytes = four ? (code[1] + 1) / 2 : code[1];
                st->padPending = (bytes & 1) != 0;
                break;
            }
        }
    }
    if (st->mode == 1) {
        *index = st->colours[st->nibble];
        // Switches between the two colours for 4-bit runs; for 8-bit runs the phase stays 0.
        st->nibble ^= four ? 1 : 0;
    } else if (four) {
        // One byte serves two pixels, so a new one is fetched only on the even phase.
        if (st->nibble == 0) {
            const int b = readerByte(&st->in);
            if (b < 0) return tableErr(rsReadError);
            st->colours[0] = static_cast<uint8_t>(b >> 4);
            st->colours[1] = static_cast<uint8_t>(b & 15);
        }
        *index = st->colours[st->nibble];
        st->nibble ^= 1;
    } else {
        *index = readerByte(&st->in);
        if (*index < 0) return tableErr(rsReadError);
    }
    --st->left;
    return 0;
}

// Next pixel of a compressed file into rgb. Rows end at their end-of-line
// code: pixels an encoder wrote past the width (the row's padding) are
// dropped, and a row ended early is completed with palette entry 0.
RenderStatus nextRlePixel(BitmapState* st, uint8_t rgb[3]) {
    for (;;) {
        // Filling comes first: the end-of-line code of this row has already been consumed, so no
        // code may be read until the row is complete. The column then returns to 0 for the next
        // row.
        if (st->fillLeft > 0) {
            --st->fillLeft;
            if (++st->col == st->width) st->col = 0;
            ++st->decoded;
            paletteColour(st, 0, rgb);
            return 0;
        }
        int idx = 0;
        bool eol = false;
        if (RenderStatus rc = nextCodePixel(st, &idx, &eol); rc != 0) return rc;
        if (eol) {
            // A row of width 10 ended after 7 pixels leaves 3 to fill. A full row has its column
            // equal to the width, and only this code resets it to 0.
            if (st->col > 0 && st->col < st->width)
                st->fillLeft = st->width - st->col;
            else
                st->col = 0;
            continue;
        }
        // The pixel has been taken from its code but is not counted in decoded, so positions stay
        // in step with the image and not with the encoder's padding.
        if (st->col >= st->width) continue;  // beyond the row: padding
        ++st->col;
        ++st->decoded;
        paletteColour(st, idx, rgb);
        return 0;
    }
}

// count pixels of file row f from column x into rgb.
RenderStatus readPixels(BitmapState* st, int32_t f, int32_t x, int32_t count, uint8_t* rgb) {
    if (st->compression == 0) {
        // Widened before multiplying, since the row offset may not fit 32 bits. The whole padded
        // row is read even when a few pixels are wanted.
        const int64_t off = st->dataOffset + static_cast<int64_t>(f) * st->rowBytes;
        if (!preadFull(st->fd, st->rowBuf, st->rowBytes, off)) return tableErr(rsReadError);
        decodeStoredRow(st, x, count, rgb);
        return 0;
    }
    // The decoder cannot go back or skip, so a request must start exactly at the next undecoded
    // pixel, counted in file order from the bottom row.
    if (static_cast<int64_t>(f) * st->width + x != st->decoded)
        return tableErr(rsSequentialReadOnly);
    for (int32_t i = 0; i < count; ++i)
        if (RenderStatus rc = nextRlePixel(st, rgb + 3 * static_cast<size_t>(i)); rc != 0)
            return rc;
    return 0;
}

// Stores n pixels at pixel index at of the caller's buffer. Any type other than RGB8 gets a fourth
// byte of 255, as these bitmaps carry no alpha.
void deliver(Table* t, const uint8_t* rgb, int32_t n, uint8_t* out, int64_t at) {
    if (t->dataType == kDataRGB8) {
        std::memcpy(out + 3 * at, rgb, 3 * static_cast<size_t>(n));
        return;
    }
    uint8_t* o = out + 4 * at;
    for (int32_t i = 0; i < n; ++i) {
        std::memcpy(o + 4 * i, rgb + 3 * i, 3);
        o[4 * i + 3] = 255;
    }
}

// Serves n pixels in table order, which may span rows, by walking the rows from last to first,
// since that is file order. With width 4, height 3, start (1, 1) and n = 5, table row 2 gives
// columns 0 and 1 to output index 3, then row 1 gives columns 1 to 3 to index 0; these are file
// rows 0 and 1.
RenderStatus bitmapRead(Table* t, const int32_t* pos, int32_t n, int32_t* outCount, void* buffer) {
    BitmapState* st = stateOf(t);
    const int32_t w = st->width, h = st->height;
    const int32_t x = pos[0], y = pos[1];
    // The last test compares n with the pixels remaining from the start, in 64 bits, so the end
    // can never pass the image.
    if (x < 0 || y < 0 || x >= w || y >= h || n < 0 ||
        n > static_cast<int64_t>(w) * h - (static_cast<int64_t>(y) * w + x))
        return tableErr(rsInvalidArgument);
    const int64_t start = static_cast<int64_t>(y) * w + x;
    const int64_t end = start + n;
    const int32_t lastRow = n == 0 ? y : static_cast<int32_t>((end - 1) / w);
    const bool runs = t->dataType == kDataRuns;
    uint8_t* pixels = static_cast<uint8_t*>(buffer);
    uint8_t* tmp = nullptr;
    if (runs) {  // rows are read in file order, then turned into records in table order
        // The 3 extra bytes keep the size above zero for an empty request.
        tmp = static_cast<uint8_t*>(getBytes(3 * static_cast<size_t>(n) + 3));
        if (tmp == nullptr) return tableErr(rsNoMemory);
    }
    RenderStatus rc = 0;
    uint8_t* rgb = static_cast<uint8_t*>(getBytes(3 * static_cast<size_t>(w)));
    if (rgb == nullptr) rc = tableErr(rsNoMemory);
    for (int32_t ty = lastRow; rc == 0 && ty >= y; --ty) {
        const int32_t from = ty == y ? x : 0;
        const int32_t to =
            ty == lastRow ? static_cast<int32_t>(end - static_cast<int64_t>(ty) * w) : w;
        rc = readPixels(st, h - 1 - ty, from, to - from, rgb);
        if (rc != 0) break;
        // Where this piece belongs in the output, relative to the first requested pixel.
        const int64_t at = static_cast<int64_t>(ty) * w + from - start;
        if (runs)
            std::memcpy(tmp + 3 * at, rgb, 3 * static_cast<size_t>(to - from));
        else
            deliver(t, rgb, to - from, pixels, at);
    }
    freeBytes(rgb);
    if (rc == 0 && runs) {
        auto* out = static_cast<SBRun*>(buffer);
        int32_t records = 0;
        // Each pass encodes up to the next row end, so no record spans two rows. With width 4,
        // start 5 and n = 5, the pieces are 3 and 2 pixels.
        for (int64_t i = 0; i < n;) {  // records break at row ends
            const int64_t rowLeft = w - (start + i) % w;
            const int32_t k = static_cast<int32_t>(n - i < rowLeft ? n - i : rowLeft);
            int32_t got = 0;
            rgbToSBRuns(tmp + 3 * i, k, out + records, &got);
            records += got;
            i += k;
        }
        // An empty request still yields one record.
        if (n == 0) out[records++] = SBRun{0, 0, 0, 0, 255};
        *outCount = records;
    } else if (rc == 0) {
        *outCount = n;
    }
    freeBytes(tmp);
    return rc;
}

RenderStatus bitmapWrite(Table*, const int32_t*, int32_t, int32_t*, void*) {
    return tableErr(rsNotSupported);
}
RenderStatus bitmapClose(Table*) {
    return tableErr(rsNotSupported);
}

RenderStatus bitmapOpen(Table* t, const char* searchPath, const char* name, uint32_t,
                        const char* options) {
    auto* st = static_cast<BitmapState*>(getBytes(sizeof(BitmapState)));
    if (st == nullptr) return tableErr(rsNoMemory);
    // getBytes returns raw storage, so the object is constructed in place.
    new (st) BitmapState();
    // Attached before the steps that can fail, so bitmapRelease can find and free whatever was
    // acquired.
    t->formatData = st;
    if (options != nullptr) {
        st->options = copyString(options);
        if (st->options == nullptr) return tableErr(rsNoMemory);
    }
    // Tells callers such as readLevel0 that the rows are stored last first.
    t->flags |= kTableBottomUp;
    if (name == nullptr) return tableErr(rsInfoMissing);
    return openTableFile(name, kAccessRead, searchPath, &st->fd);
}

RenderStatus bitmapReadHeader(Table* t) {
    BitmapState* st = stateOf(t);
    if (st == nullptr || st->fd < 0) return tableErr(rsInfoMissing);
    st->length = fileSizeOf(st->fd);
    uint8_t h[54];
    // The 54 bytes are the 14-byte file header and the first 40 bytes of the info header; a
    // shorter file fails here.
    if (!preadFull(st->fd, h, sizeof h, 0)) return tableErr(rsReadError);
    st->type = le16(h);
    st->fileSize = le32(h + 2);
    st->reserved1 = le16(h + 6);
    st->reserved2 = le16(h + 8);
    st->dataOffset = le32(h + 10);
    st->infoSize = le32(h + 14);
    st->width = static_cast<int32_t>(le32(h + 18));
    st->height = static_cast<int32_t>(le32(h + 22));
    st->planes = le16(h + 26);
    st->bitCount = le16(h + 28);
    st->compression = le32(h + 30);
    st->imageSize = le32(h + 34);
    st->xPerMetre = static_cast<int32_t>(le32(h + 38));
    st->yPerMetre = static_cast<int32_t>(le32(h + 42));
    st->coloursUsed = le32(h + 46);
    st->coloursImportant = le32(h + 50);
    const int bits = st->bitCount;
    if (st->infoSize < 40 || st->infoSize > st->length) return tableErr(rsBadFile);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return tableErr(rsFormatNotSupported);
    if (st->height < 0) return tableErr(rsFormatNotSupported);  // top-down rows
    if (st->width < 1 || st->height < 1 || st->width > kMaxSide || st->height > kMaxSide)
        return tableErr(rsBadFile);
    // Compression 1 goes only with 8 bits and 2 only with 4, matching the two forms nextCodePixel
    // decodes.
    if (st->compression > 2 || (st->compression == 1 && bits != 8) ||
        (st->compression == 2 && bits != 4))
        return tableErr(rsFormatNotSupported);
    // Pixel data must start after both headers and within the file; the palette room and data size
    // computed below rely on this.
    if (st->dataOffset < kFileHeader + st->infoSize || st->dataOffset > st->length)
        return tableErr(rsBadFile);
    if (bits <= 8) {
        // Entries that lie before the pixel data; the rest stay black.
        const int64_t paletteAt = kFileHeader + static_cast<int64_t>(st->infoSize);
        int64_t entries = 1 << bits;
        // Each entry takes 4 bytes. An 8-bit file with a 40-byte info header and data at 118 has
        // (118 - 54) / 4 = 16 entries, not 256.
        const int64_t room = (static_cast<int64_t>(st->dataOffset) - paletteAt) / 4;
        if (room < entries) entries = room > 0 ? room : 0;
        uint8_t raw[1024];
        if (entries > 0 && !preadFull(st->fd, raw, static_cast<size_t>(entries) * 4, paletteAt))
            return tableErr(rsReadError);
        for (int64_t i = 0; i < entries; ++i) {
            // Entries are blue, green, red and an unused byte; the palette is kept as red, green,
            // blue.
            st->palette[i][0] = raw[4 * i + 2];
            st->palette[i][1] = raw[4 * i + 1];
            st->palette[i][2] = raw[4 * i];
        }
    }
    const int64_t w = st->width, ht = st->height;
    // Rounds each row up to whole 4-byte units: 33 pixels take 8 bytes at 1 bit, 9 take 8 at 4
    // bits, 5 take 8 at 8 bits, and 5 take 16 at 24 bits.
    switch (bits) {
        case 1:
            st->rowBytes = static_cast<uint32_t>((w + 31) / 32 * 4);
            break;
        case 4:
            st->rowBytes = static_cast<uint32_t>((w + 7) / 8 * 4);
            break;
        case 8:
            st->rowBytes = static_cast<uint32_t>((w + 3) / 4 * 4);
            break;
        default:
            st->rowBytes = static_cast<uint32_t>((3 * w + 3) / 4 * 4);
            break;
    }
    const int64_t data = st->length - st->dataOffset;
    if (st->compression == 0) {
        if (static_cast<int64_t>(st->rowBytes) * ht > data) return tableErr(rsReadError);
    } else if (w * ht > data / 2 * 255) {
        return tableErr(rsReadError);  // more pixels than the codes could hold
    }
    t->resolution[0] = t->aspect[0] = st->width;
    t->resolution[1] = t->aspect[1] = st->height;
    if (st->compression != 0) {
        t->flags |= kTableCompressed | kTableReadInOrder | kTableWriteInOrder;
        if (!readerInit(&st->in, st->fd, 64 * 1024)) return tableErr(rsNoMemory);
        // Places the reader at the first code, matching a decoded count of 0.
        readerSeek(&st->in, st->dataOffset);
    }
    st->rowBuf = static_cast<uint8_t*>(getBytes(st->rowBytes));
    if (st->rowBuf == nullptr) return tableErr(rsNoMemory);
    // Correct for every file, because each delivered pixel has alpha 255 or none.
    t->flags |= kTableOpaque;
    return 0;
}

// Works on a table whose open or header read stopped halfway, and does nothing on a second call
// because formatData is cleared.
RenderStatus bitmapRelease(Table* t) {
    BitmapState* st = stateOf(t);
    if (st == nullptr) return 0;
    if (st->fd >= 0) close(st->fd);
    readerFree(&st->in);
    freeBytes(st->rowBuf);
    freeBytes(st->options);
    // Ends the object's life explicitly, as freeBytes only returns the storage.
    st->~BitmapState();
    freeBytes(st);
    t->formatData = nullptr;
    return 0;
}

}  // namespace

RenderStatus bitmapTableSetup(Table* t) {
    // These are the only element types bitmapRead can produce.
    switch (t->dataType) {
        case kDataRGBA8:
        case kDataRGB8:
        case kDataRuns:
            return setTableIOCallbacks(t, bitmapRead, bitmapWrite, nullptr, bitmapOpen,
                                       bitmapReadHeader, bitmapClose, bitmapRelease);
        default:
            return tableErr(rsNotSupported);
    }
}

// Returns 1 only for a file that starts with the letters BM; a file that cannot be opened or is
// too short gives 0.
int bitmapIdentify(const char* searchPath, const char* fileName) {
    int fd = -1;
    if (openTableFile(fileName, kAccessRead, searchPath, &fd) != 0) return 0;
    uint8_t b[2] = {};
    const bool got = preadFull(fd, b, 2, 0);
    close(fd);
    return got && b[0] == 'B' && b[1] == 'M';
}

}  // namespace vlr
