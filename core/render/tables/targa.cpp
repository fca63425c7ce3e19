// Targa tables (registry entry 9): an 18-byte header, the image ID, the
// colour map, then pixels, bottom row first. Reads types 1, 2, 3 and their
// run-length forms 9, 10, 11; writes true-colour (2) or run-length (10).
// The header's origin bits are not consulted: table row y is file row
// height - 1 - y (file row y with flag 0x2000000).
//
// Holds: the header's sizes are checked against the file before anything is
// allocated; a colour-map index outside the map, a packet running past the
// image or a short file gives a status, never a read or write outside a
// buffer. Compressed files keep a row-start table (offset and packet state
// per file row) so any row can be reached by decoding forward at most once.
#include <unistd.h>

#include <cstring>
#include <new>

#include "core/render/options.h"
#include "core/render/tables/file_io.h"
#include "core/render/tables/table_internal.h"

namespace vlr {
namespace {

// The fixed part of the file. Pixel data starts here only when there is no image ID and no stored
// map, so code that needs the data start uses dataOffset instead.
constexpr int kHeaderBytes = 18;
// Rows decoded together by cachedRow. A table shorter than this gets a cache of its own height.
constexpr int kCacheRows = 10;

// A snapshot of the decoder at the first pixel of a file row. A packet may run over a row's end,
// so the offset alone is not enough: the pixels left in the packet, its kind and, for a run, its
// colour must be put back too.
struct RowStart {
    int64_t offset;
    int32_t packetLeft;
    uint8_t packetRun;
    uint8_t value[4];  // decoded colour of the open run packet
};

// One state serves both directions. targaOpen builds it in a getBytes block with placement new, so
// targaRelease has to call the destructor itself before freeing the block. The defaults describe
// an uncompressed 32-bit true-colour image. Pointers start null and fd at -1, which lets a release
// after a partial open tell what was obtained.
struct TargaState {
    uint8_t idLength = 0, mapType = 0, imageType = 2;
    uint16_t mapFirst = 0, mapLength = 0;
    uint8_t mapEntryBits = 0;
    uint16_t xOrigin = 0, yOrigin = 0;
    int32_t width = 0, height = 0;
    uint8_t depth = 32, descriptor = 8;
    char* fileName = nullptr;
    char* searchPath = nullptr;
    char* options = nullptr;
    int fd = -1;
    uint32_t openFlags = 0;
    char* imageId = nullptr;
    uint8_t* colourMap = nullptr;  // decoded RGBA, mapLength entries
    uint8_t* rawMap = nullptr;     // as stored, written back unchanged
    uint32_t rawMapBytes = 0;
    bool grey = false, mapped = false, compressed = false;
    // Start of the pixels, after header, image ID and map. targaReadHeader and targaClose both
    // recompute it, and uncompressed rows and pixels are addressed from it.
    int64_t dataOffset = kHeaderBytes;
    int64_t fileSize = 0;
    // Reading.
    FileReader in;
    // Pixels of the open packet not yet consumed. Zero means that the next byte in the file is a
    // packet header.
    int32_t packetLeft = 0;
    bool packetRun = false;
    uint8_t runValue[4] = {};
    int32_t decRow = -1;  // file row the decoder stands at the start of (-1: unknown)
    RowStart* rowStarts = nullptr;
    // Entries 0 to lastKnownRow of rowStarts are filled, without gaps. Entries above it hold
    // nothing usable yet.
    int32_t lastKnownRow = 0;
    uint8_t* cache = nullptr;  // kCacheRows rows of RGBA
    int32_t cacheFirst = -1;   // first file row in the cache
    // Capacity of the cache in rows, not the number filled: the last block of the image may hold
    // fewer.
    int32_t cacheRows = 0;
    uint8_t* rowBuf = nullptr;  // one file row of RGBA
    // Writing.
    FileWriter out;
    int64_t pixels = 0;  // pixels written (compressed) since the data start
    // Set by targaClose once the header is out. Until then targaWrite refuses and targaFlush has
    // nothing to do.
    bool writerReady = false;
};

TargaState* stateOf(Table* t) {
    return static_cast<TargaState*>(t->formatData);
}

// Bytes per stored pixel. Depth 15 still takes two bytes, and the default covers the one-byte
// samples of depth 8; other depths are rejected before the result is used for file offsets.
int pixelBytes(int depth) {
    switch (depth) {
        case 15:
        case 16:
            return 2;
        case 24:
            return 3;
        case 32:
            return 4;
        default:
            return 1;
    }
}

// Widens 5 bits to 8 by filling the low bits with ones: 0 stays 0, 1 gives 15, 31 gives 255.
// Shifting the result right by 3 gives the input back, so 16-bit colours survive a read and a
// rewrite unchanged.
uint8_t expand5(uint32_t c) {
    return c == 0 ? 0 : static_cast<uint8_t>(8 * c + 7);
}

// Red is in the highest five bits used, blue in the lowest. The top bit of the word is ignored and
// alpha is set to 255, which is why targaReadHeader can call 16-bit data opaque.
void decode16(uint32_t w, uint8_t out[4]) {
    out[0] = expand5((w >> 10) & 31);
    out[1] = expand5((w >> 5) & 31);
    out[2] = expand5(w & 31);
    out[3] = 255;
}

// One pixel value of the file into RGBA; false for a bad colour-map index.
bool decodePixel(const TargaState* st, const uint8_t* p, uint8_t out[4]) {
    // The stored index counts from mapFirst, while colourMap starts at entry 0. With mapFirst 16
    // and mapLength 32, the values 16 to 47 are accepted and 16 picks entry 0.
    if (st->mapped) {
        const int idx = p[0] - st->mapFirst;
        if (idx < 0 || idx >= st->mapLength) return false;
        std::memcpy(out, st->colourMap + 4 * idx, 4);
        return true;
    }
    if (st->grey) {
        out[0] = out[1] = out[2] = p[0];
        out[3] = 255;
        return true;
    }
    switch (st->depth) {
        case 15:
        case 16:
            decode16(static_cast<uint32_t>(p[0] | (p[1] << 8)), out);
            return true;
        case 24:
            // The file stores blue, green, red, so the order is reversed here and again in
            // encodePixel.
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            out[3] = 255;
            return true;
        case 32:
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            out[3] = p[3];
            return true;
        default:
            return false;
    }
}

// --- reading -------------------------------------------------------------------

// Decodes one whole file row (the decoder must stand at its start) into rgba.
RenderStatus decodeRow(TargaState* st, uint8_t* rgba) {
    // Mapped and grey images have one-byte samples whatever colour they expand to. This must agree
    // with positionRow, which computes row offsets with the same rule.
    const int pb = st->mapped || st->grey ? 1 : pixelBytes(st->depth);
    const int32_t w = st->width;
    if (!st->compressed) {
        uint8_t px[4];
        for (int32_t x = 0; x < w; ++x) {
            if (!readerGet(&st->in, px, pb)) return tableErr(rsReadError);
            if (!decodePixel(st, px, rgba + 4 * static_cast<size_t>(x))) return tableErr(rsBadFile);
        }
        return 0;
    }
    // Packet state lives in the TargaState and not in locals, because a packet begun in this row
    // may continue in the next one. The loop therefore often starts with packetLeft above zero.
    for (int32_t x = 0; x < w;) {
        if (st->packetLeft == 0) {
            const int h = readerByte(&st->in);
            if (h < 0) return tableErr(rsReadError);
            st->packetRun = (h & 0x80) != 0;
            // The low seven bits store the length less one, so a packet has 1 to 128 pixels.
            // Header 0x83 is a run of 4 and 0x03 is 4 separate pixels.
            st->packetLeft = (h & 0x7F) + 1;
            if (st->packetRun) {
                uint8_t px[4];
                // A run stores its colour once. It is decoded here into runValue, so a later row
                // that continues the run needs no further bytes from the file.
                if (!readerGet(&st->in, px, pb)) return tableErr(rsReadError);
                if (!decodePixel(st, px, st->runValue)) return tableErr(rsBadFile);
            }
        }
        // Takes no more than the row still needs, which keeps the writes inside rgba. With w = 10,
        // x = 7 and packetLeft = 8, three pixels are used here and five are left for the next row.
        int32_t k = st->packetLeft < w - x ? st->packetLeft : w - x;
        if (st->packetRun) {
            for (int32_t i = 0; i < k; ++i)
                std::memcpy(rgba + 4 * static_cast<size_t>(x + i), st->runValue, 4);
        } else {
            uint8_t px[4];
            for (int32_t i = 0; i < k; ++i) {
                if (!readerGet(&st->in, px, pb)) return tableErr(rsReadError);
                if (!decodePixel(st, px, rgba + 4 * static_cast<size_t>(x + i)))
                    return tableErr(rsBadFile);
            }
        }
        x += k;
        st->packetLeft -= k;
    }
    return 0;
}

// Must be called with the decoder exactly at the start of the given row, and with a row below
// height, since rowStarts has one entry per row.
void noteRowStart(TargaState* st, int32_t row) {
    RowStart& r = st->rowStarts[row];
    r.offset = st->in.pos;
    r.packetLeft = st->packetLeft;
    r.packetRun = st->packetRun ? 1 : 0;
    std::memcpy(r.value, st->runValue, 4);
}

// The reverse of noteRowStart. The row must be at most lastKnownRow. Setting decRow last records
// that reader and packet state now agree on a position.
void restoreRowStart(TargaState* st, int32_t row) {
    const RowStart& r = st->rowStarts[row];
    readerSeek(&st->in, r.offset);
    st->packetLeft = r.packetLeft;
    st->packetRun = r.packetRun != 0;
    std::memcpy(st->runValue, r.value, 4);
    st->decRow = row;
}

// Puts the decoder at the start of file row f.
void positionRow(TargaState* st, int32_t f) {
    // Reading rows in file order ends each call at the start of the next row, so the usual
    // sequential case needs no seek.
    if (st->decRow == f) return;
    if (!st->compressed) {
        const int pb = st->mapped || st->grey ? 1 : pixelBytes(st->depth);
        // Uncompressed rows have a fixed size, so any row can be reached directly. At width 100
        // and depth 24, row 5 starts 1500 bytes after dataOffset.
        readerSeek(&st->in, st->dataOffset + static_cast<int64_t>(f) * st->width * pb);
        st->decRow = f;
        return;
    }
    // For a row not reached before, this stops at the last known start and leaves decRow below f;
    // readFileRow then decodes the gap.
    restoreRowStart(st, f <= st->lastKnownRow ? f : st->lastKnownRow);
}

// Decodes file row f into rgba, decoding forward past unknown rows once.
RenderStatus readFileRow(TargaState* st, int32_t f, uint8_t* rgba) {
    positionRow(st, f);
    // The skipped rows go into rowBuf and are discarded, but their starts are kept. With
    // lastKnownRow = 12 and f = 20, rows 12 to 19 are decoded here and the starts of 13 to 20
    // noted. rgba may be rowBuf itself, as in targaRead, since it is filled after this loop.
    while (st->decRow < f) {
        if (RenderStatus rc = decodeRow(st, st->rowBuf); rc != 0) {
            // After a failure the decoder may stand in the middle of a row. Marking the position
            // unknown makes the next call seek or restore instead of carrying on from there.
            st->decRow = -1;
            return rc;
        }
        ++st->decRow;
        if (st->compressed && st->decRow == st->lastKnownRow + 1) {
            noteRowStart(st, st->decRow);
            st->lastKnownRow = st->decRow;
        }
    }
    if (RenderStatus rc = decodeRow(st, rgba); rc != 0) {
        st->decRow = -1;
        return rc;
    }
    ++st->decRow;
    // Row height - 1 has no successor, so the bound keeps noteRowStart inside rowStarts. The
    // comparison with lastKnownRow + 1 keeps the table free of gaps and avoids noting a row twice.
    if (st->compressed && st->decRow < st->height && st->decRow == st->lastKnownRow + 1) {
        noteRowStart(st, st->decRow);
        st->lastKnownRow = st->decRow;
    }
    return 0;
}

// Turns a table row into a file row. At height 50, table row 0 is file row 49. The caller has to
// check that y is within the table first.
int32_t fileRowOf(const Table* t, const TargaState* st, int32_t y) {
    return (t->flags & kTableNoRowOrder) ? y : st->height - 1 - y;
}

// The RGBA pixels of table row y: from the cache, filling a block of file
// rows when the row is not in it.
RenderStatus cachedRow(Table* t, TargaState* st, int32_t y, const uint8_t** row) {
    const int32_t f = fileRowOf(t, st, y);
    // cacheFirst is negative while the cache holds nothing valid. In a short last block the range
    // tested here may pass the end of the image, but f is always below height, so an unfilled row
    // is not returned.
    if (st->cacheFirst < 0 || f < st->cacheFirst || f >= st->cacheFirst + st->cacheRows) {
        // Blocks are aligned to multiples of kCacheRows: file row 27 loads rows 20 to 29. Walking
        // down the table goes backwards through the file, so loading a block forwards serves the
        // next requests without a restart for each row.
        const int32_t first = f / kCacheRows * kCacheRows;
        // Cuts the last block to the rows that exist. At height 25, the block starting at 20 gets
        // 5 rows.
        int32_t n = st->height - first < st->cacheRows ? st->height - first : kCacheRows;
        if (n > st->cacheRows) n = st->cacheRows;
        // The old rows are about to be overwritten. If a read fails part way, the cache stays
        // marked empty instead of offering a mixture of old and new rows.
        st->cacheFirst = -1;
        for (int32_t i = 0; i < n; ++i)
            if (RenderStatus rc =
                    readFileRow(st, first + i, st->cache + 4 * static_cast<size_t>(st->width) * i);
                rc != 0)
                return rc;
        st->cacheFirst = first;
    }
    *row = st->cache + 4 * static_cast<size_t>(st->width) * (f - st->cacheFirst);
    return 0;
}

// Hands a piece of an RGBA row to the caller in the table's data type.
void deliver(Table* t, const uint8_t* rgba, int32_t n, uint8_t* out, int32_t* produced) {
    // produced counts elements of the output type, not bytes: pixels for the two pixel types, runs
    // for kDataRuns. It is both the place to write and the running total.
    if (t->dataType == kDataRGBA8) {
        std::memcpy(out + 4 * static_cast<size_t>(*produced), rgba, 4 * static_cast<size_t>(n));
        *produced += n;
    } else if (t->dataType == kDataRGB8) {
        uint8_t* o = out + 3 * static_cast<size_t>(*produced);
        for (int32_t i = 0; i < n; ++i) std::memcpy(o + 3 * i, rgba + 4 * i, 3);
        *produced += n;
    } else {
        // Merging starts afresh in each call, so a run does not continue from one delivered piece
        // into the next. targaRead delivers row by row, hence runs end at row ends.
        auto* runs = reinterpret_cast<SBRun*>(out) + *produced;
        int32_t count = 0;
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t* p = rgba + 4 * i;
            if (count > 0 && runs[count - 1].r == p[0] && runs[count - 1].g == p[1] &&
                runs[count - 1].b == p[2] && runs[count - 1].count < INT16_MAX) {
                // The count is limited to INT16_MAX; a longer stretch of one colour continues in a
                // new run.
                ++runs[count - 1].count;
            } else {
                runs[count++] = SBRun{1, p[0], p[1], p[2], p[3]};
            }
        }
        *produced += count;
    }
}

RenderStatus targaRead(Table* t, const int32_t* pos, int32_t n, int32_t* outCount, void* buffer) {
    TargaState* st = stateOf(t);
    const int32_t w = st->width, h = st->height;
    const int32_t x = pos[0], y = pos[1];
    // Besides the position, n must fit in what follows it in table order. In a 100 by 50 table,
    // position (90, 49) leaves 10 elements. The 64-bit arithmetic keeps the products from
    // overflowing.
    if (x < 0 || y < 0 || x >= w || y >= h || n < 0 ||
        n > static_cast<int64_t>(w) * h - (static_cast<int64_t>(y) * w + x))
        return tableErr(rsInvalidArgument);
    if ((t->flags & kTableNoRowOrder) && t->dataType == kDataRGB8) return tableErr(rsNotSupported);
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t produced = 0;
    // Table rows y .. y + rows - 1; the first starts at x.
    const int64_t last = static_cast<int64_t>(y) * w + x + n;  // one past the last element
    // last is one past the end, so the last element is last - 1. With n = 0 and x = 0 that would
    // fall in the row above, hence the separate case.
    const int32_t lastRow = n == 0 ? y : static_cast<int32_t>((last - 1) / w);
    if (lastRow > y && !(t->flags & kTableNoRowOrder)) {
        // A long request reads the file forward (bottom table rows first)
        // straight into place, without the cache.
        if (t->dataType != kDataRuns) {  // runs are produced in table order: cache path
            // Table rows are taken from the last to the first because that is increasing file
            // order. For w = 100, x = 90, y = 2, n = 30, row 3 is read first and supplies columns
            // 0 to 19, then row 2 supplies columns 90 to 99.
            for (int32_t ty = lastRow; ty >= y; --ty) {
                const int32_t from = ty == y ? x : 0;
                const int32_t to =
                    ty == lastRow ? static_cast<int32_t>(last - static_cast<int64_t>(ty) * w) : w;
                if (RenderStatus rc = readFileRow(st, fileRowOf(t, st, ty), st->rowBuf); rc != 0)
                    return rc;
                // Rows arrive out of table order, so each is placed by its own offset from the
                // first requested element. In the example above, row 3 lands at element 300 - 290
                // = 10 and row 2 at 0.
                int32_t dummy = static_cast<int32_t>((static_cast<int64_t>(ty) * w + from) -
                                                     (static_cast<int64_t>(y) * w + x));
                deliver(t, st->rowBuf + 4 * static_cast<size_t>(from), to - from, out, &dummy);
            }
            *outCount = n;
            return 0;
        }
    }
    int32_t left = n, cx = x, cy = y;
    while (left > 0) {
        const uint8_t* row;
        if (RenderStatus rc = cachedRow(t, st, cy, &row); rc != 0) return rc;
        const int32_t k = left < w - cx ? left : w - cx;
        deliver(t, row + 4 * static_cast<size_t>(cx), k, out, &produced);
        left -= k;
        // Just the first row starts at x; the following ones start at column 0.
        cx = 0;
        ++cy;
    }
    if (t->dataType == kDataRuns && n == 0) {
        // An empty request for runs still yields one run of length zero, so the buffer needs room
        // for one run even when n is 0.
        reinterpret_cast<SBRun*>(out)[0] = SBRun{0, 0, 0, 0, 0};
        produced = 1;
    }
    *outCount = t->dataType == kDataRuns ? produced : n;
    return 0;
}

// --- writing -------------------------------------------------------------------

int encodePixel(const TargaState* st, const uint8_t c[4], uint8_t out[4]) {
    // Returns the number of bytes placed in out, or 0 for a depth it does not handle. Depth 8
    // keeps the first channel alone and does not compute a grey value from all three.
    switch (st->depth) {
        case 8:
            out[0] = c[0];
            return 1;
        case 15:
        case 16: {
            // Drops the low three bits of each channel and leaves the top bit clear. Pure red
            // gives 31 << 10 = 0x7C00, stored low byte first as 00 7C.
            const uint32_t w = ((c[0] >> 3) << 10) | ((c[1] >> 3) << 5) | (c[2] >> 3);
            out[0] = static_cast<uint8_t>(w);
            out[1] = static_cast<uint8_t>(w >> 8);
            return 2;
        }
        case 24:
            out[0] = c[2];
            out[1] = c[1];
            out[2] = c[0];
            return 3;
        case 32:
            out[0] = c[2];
            out[1] = c[1];
            out[2] = c[0];
            out[3] = c[3];
            return 4;
        default:
            return 0;
    }
}

// Writes at a given file offset. This suits uncompressed data, where a pixel's place follows from
// its index.
bool putPixelAt(TargaState* st, int64_t at, const uint8_t c[4]) {
    uint8_t e[4];
    const int n = encodePixel(st, c, e);
    return n == 0 || writerPut(&st->out, at, e, static_cast<size_t>(n));
}

// Appends at the writer's end. Packet sizes depend on the colours, so compressed data has no
// computable place for a pixel, and targaWrite accepts it in file order alone.
bool putBytes(TargaState* st, const void* d, size_t n) {
    return writerPut(&st->out, writerEnd(&st->out), d, n);
}

// Writes count pixels starting at table element (x, f) of a compressed file;
// pixels come from get(i) as RGBA.
template <typename Get>
RenderStatus writeCompressed(TargaState* st, int32_t x, int32_t count, Get get) {
    const int32_t w = st->width;
    uint8_t e[4];
    int32_t i = 0;
    bool runNext = false;  // a raw packet stopped at an equal pair: its second pixel opens a run
    while (i < count) {
        // A packet made here stays within one row, though decodeRow accepts packets that do not.
        // With w = 10 and x = 7, the first packet has at most 3 pixels.
        const int32_t rowLeft = w - (x + i) % w;
        const int32_t limit = rowLeft < 128 ? rowLeft : 128;
        const int32_t avail = count - i < limit ? count - i : limit;
        uint8_t a[4], b[4];
        get(i, a);
        int32_t run = 1;
        while (run < avail) {
            get(i + run, b);
            if (std::memcmp(a, b, 4) != 0) break;
            ++run;
        }
        // runNext forces a run packet even for a single pixel. The colours A B B C become a raw
        // packet A B, a run of one B, and a raw packet C.
        if (run > 1 || runNext) {
            runNext = false;
            // The high bit marks a run and the rest is the length less one: a run of 5 gives 132.
            // The limit of 128 pixels keeps this within a byte.
            const uint8_t hdr = static_cast<uint8_t>(128 + run - 1);
            const int n = encodePixel(st, a, e);
            if (!putBytes(st, &hdr, 1) || !putBytes(st, e, static_cast<size_t>(n)))
                return tableErr(rsWriteError);
            i += run;
            continue;
        }
        // Raw packet: count pixels, comparing each with the next, up to an
        // equal pair, 128 pixels, the row's end or the last pixel; the first
        // pixel of an equal pair goes into the raw packet.
        int32_t cnt = 0;
        bool pair = false;
        while (cnt < avail) {
            if (cnt + 1 < avail) {
                uint8_t c0[4], c1[4];
                get(i + cnt, c0);
                get(i + cnt + 1, c1);
                if (std::memcmp(c0, c1, 4) == 0) {
                    pair = true;
                    break;
                }
            }
            ++cnt;
        }
        // The pair was found with cnt + 1 < avail, so taking its first pixel as well cannot pass
        // the packet limit or the row's end, and its second pixel is still there for the next turn
        // of the loop.
        const int32_t raw = pair ? cnt + 1 : cnt;
        runNext = pair;
        const uint8_t hdr = static_cast<uint8_t>(raw - 1);
        if (!putBytes(st, &hdr, 1)) return tableErr(rsWriteError);
        for (int32_t k = 0; k < raw; ++k) {
            get(i + k, a);
            const int n = encodePixel(st, a, e);
            if (!putBytes(st, e, static_cast<size_t>(n))) return tableErr(rsWriteError);
        }
        i += raw;
    }
    // Advanced after all packets have been accepted. targaWrite compares the next start with this
    // count, so a failed call does not move the expected position.
    st->pixels += count;
    return 0;
}

RenderStatus targaWrite(Table* t, const int32_t* pos, int32_t n, int32_t* outCount, void* buffer) {
    TargaState* st = stateOf(t);
    // The header must have been written by targaClose first, as that fixes dataOffset and prepares
    // the writer.
    if (st == nullptr || st->fd < 0 || !st->writerReady) return tableErr(rsWriteError);
    const int32_t w = st->width, h = st->height;
    const int32_t x = pos[0], y = pos[1];
    if (x < 0 || y < 0 || x >= w || y >= h || n < 0) return tableErr(rsInvalidArgument);
    const int32_t f = fileRowOf(t, st, y);
    // Index of the first pixel in file order. Without kTableNoRowOrder, the bottom table row is
    // where a compressed image has to begin: in a 100 by 50 table, y = 49 and x = 0 give 0.
    const int64_t first = static_cast<int64_t>(f) * w + x;
    // Expand the input into an RGBA pixel source.
    const auto* in = static_cast<const uint8_t*>(buffer);
    int64_t total = n;
    const SBRun* runs = nullptr;
    if (t->dataType == kDataRuns) {
        runs = static_cast<const SBRun*>(buffer);
        // For runs, n counts runs while the pixels are the sum of their lengths. The sum is
        // 64-bit, and negative lengths are refused because they could hide an oversized total from
        // the check below.
        total = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (runs[i].count < 0) return tableErr(rsInvalidArgument);
            total += runs[i].count;
        }
    }
    if (total > static_cast<int64_t>(w) * h - first) return tableErr(rsInvalidArgument);
    int32_t runIdx = 0;
    int64_t runBase = 0;  // pixel index at the start of runs[runIdx]
    // Returns pixel i of the input as RGBA. For runs it moves a cursor, runIdx and runBase,
    // instead of searching from the start; writeCompressed looks ahead and then returns to earlier
    // pixels, so the cursor must move both ways. i must be below total, or the forward loop would
    // pass the last run.
    auto get = [&](int32_t i, uint8_t c[4]) {
        if (runs == nullptr) {
            if (t->dataType == kDataRGB8) {
                std::memcpy(c, in + 3 * static_cast<size_t>(i), 3);
                c[3] = 255;
            } else {
                std::memcpy(c, in + 4 * static_cast<size_t>(i), 4);
            }
            return;
        }
        // Runs are asked for in increasing order, with small look-backs.
        while (i < runBase) {
            --runIdx;
            runBase -= runs[runIdx].count;
        }
        while (i >= runBase + runs[runIdx].count) {
            runBase += runs[runIdx].count;
            ++runIdx;
        }
        c[0] = runs[runIdx].r;
        c[1] = runs[runIdx].g;
        c[2] = runs[runIdx].b;
        c[3] = runs[runIdx].a;
    };
    if (runs != nullptr) {
        while (runIdx < n && runs[runIdx].count == 0) ++runIdx;
    }
    if (total > INT32_MAX) return tableErr(rsInvalidArgument);
    if (st->compressed) {
        // Compressed pixels must continue exactly where the previous write stopped. After 250
        // pixels the next write has to start at file index 250; a gap or a repeat is refused
        // before anything is written.
        if (first != st->pixels) return tableErr(rsSequentialWriteOnly);
        if (RenderStatus rc = writeCompressed(st, x, static_cast<int32_t>(total), get); rc != 0)
            return rc;
    } else {
        const int pb = pixelBytes(st->depth);
        for (int32_t i = 0; i < total; ++i) {
            uint8_t c[4];
            get(i, c);
            if (!putPixelAt(st, st->dataOffset + (first + i) * pb, c))
                return tableErr(rsWriteError);
        }
    }
    *outCount = static_cast<int32_t>(total);
    return 0;
}

// --- callbacks -----------------------------------------------------------------

RenderStatus parseTargaOptions(Table* t, TargaState* st) {
    // Called from targaOpen, where the compress option sets the table flag, and again from
    // targaClose, where the depth takes effect. Options that are not given keep the values preset
    // below. compress = 0 does not clear a flag already set.
    if (st->options == nullptr || *st->options == '\0') return 0;
    int32_t depth = st->depth, compress = -1;
    int32_t aspect[2] = {t->aspect[0], t->aspect[1]};
    const OptionDesc desc[] = {{"pixeldepth", &depth, optInt, 1, 0},
                               {"compress", &compress, optInt, 1, 0},
                               {"aspect", aspect, optIntList, 1, 0},
                               {nullptr, nullptr, 0, 0, 0}};
    if (RenderStatus rc = parseOptions(desc, st->options); rc != 0) return rc;
    st->depth = static_cast<uint8_t>(depth);
    if (compress > 0) t->flags |= kTableCompressed;
    // Without an aspect option in the text, the table's own aspect is left alone.
    if (std::strstr(st->options, "aspect=") != nullptr) {
        t->aspect[0] = aspect[0];
        t->aspect[1] = aspect[1];
    }
    return 0;
}

RenderStatus targaOpen(Table* t, const char* searchPath, const char* name, uint32_t flags,
                       const char* options) {
    auto* st = static_cast<TargaState*>(getBytes(sizeof(TargaState)));
    if (st == nullptr) return tableErr(rsNoMemory);
    new (st) TargaState();
    // Attached before the first step that can fail after allocation, so targaRelease can find the
    // state and free whatever has been obtained.
    t->formatData = st;
    if (name == nullptr) return tableErr(rsInfoMissing);
    st->fileName = copyString(name);
    st->searchPath = searchPath ? copyString(searchPath) : nullptr;
    st->options = options ? copyString(options) : nullptr;
    if (st->fileName == nullptr || (searchPath && !st->searchPath) || (options && !st->options))
        return tableErr(rsNoMemory);
    if (RenderStatus rc = parseTargaOptions(t, st); rc != 0) return rc;
    st->openFlags = flags;
    if (RenderStatus rc = openTableFile(name, flags, searchPath, &st->fd); rc != 0) return rc;
    if (t->flags & kTableCompressed) t->flags |= kTableWriteInOrder;
    // Provisional values for a new image. targaReadHeader replaces them with those of the file;
    // targaClose parses the options again and takes depth, compression and size from there.
    st->depth = 32;
    st->descriptor = 8;
    st->compressed = (t->flags & kTableCompressed) != 0;
    st->imageType = st->compressed ? 10 : 2;
    st->width = t->resolution[0];
    st->height = t->resolution[1];
    st->dataOffset = kHeaderBytes;
    return 0;
}

RenderStatus targaReadHeader(Table* t) {
    TargaState* st = stateOf(t);
    if (st == nullptr || st->fd < 0) return tableErr(rsInfoMissing);
    st->fileSize = fileSizeOf(st->fd);
    uint8_t h[kHeaderBytes];
    if (!preadFull(st->fd, h, sizeof h, 0)) return tableErr(rsReadError);
    st->idLength = h[0];
    st->mapType = h[1];
    st->imageType = h[2];
    st->mapFirst = static_cast<uint16_t>(h[3] | (h[4] << 8));
    st->mapLength = static_cast<uint16_t>(h[5] | (h[6] << 8));
    st->mapEntryBits = h[7];
    st->xOrigin = static_cast<uint16_t>(h[8] | (h[9] << 8));
    st->yOrigin = static_cast<uint16_t>(h[10] | (h[11] << 8));
    st->width = h[12] | (h[13] << 8);
    // Height is read as signed, so a stored value above 32767 turns negative and fails the size
    // check below. targaClose refuses such heights for the same reason.
    st->height = static_cast<int16_t>(h[14] | (h[15] << 8));
    st->depth = h[16];
    st->descriptor = h[17];
    const int type = st->imageType;
    st->mapped = type == 1 || type == 9;
    st->compressed = type >= 9;
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
        return tableErr(rsFormatNotSupported);
    const int d = st->depth;
    if (d != 8 && d != 15 && d != 16 && d != 24 && d != 32) return tableErr(rsFormatNotSupported);
    // Grey and colour-mapped images have 8-bit samples. An 8-bit true-colour
    // image (what the writer makes for depth 8) reads as grey, as other
    // readers take it.
    st->grey = type == 3 || type == 11 || (!st->mapped && d == 8);
    // One-byte samples and depth 8 must go together. This refuses 16-bit grey images and 16-bit
    // map indices, which decodePixel could not read since it looks at one byte.
    if ((st->grey || st->mapped) != (d == 8)) return tableErr(rsFormatNotSupported);
    if (st->width < 1 || st->height < 1) return tableErr(rsBadFile);
    int64_t off = kHeaderBytes;
    freeBytes(t->name);
    t->name = copyString("");
    if (t->name == nullptr) return tableErr(rsNoMemory);
    if (st->idLength > 0) {
        // One byte more than the stored ID, which has no terminator of its own; setTableName needs
        // a C string.
        st->imageId = static_cast<char*>(getBytes(st->idLength + 1u));
        if (st->imageId == nullptr) return tableErr(rsNoMemory);
        if (!preadFull(st->fd, st->imageId, st->idLength, off)) return tableErr(rsReadError);
        st->imageId[st->idLength] = '\0';
        if (RenderStatus rc = setTableName(t, st->imageId); rc != 0) return rc;
        off += st->idLength;
    }
    // Rounds up to whole bytes: 15-bit entries take 2 bytes, 24-bit ones 3. A map of 256 entries
    // of 24 bits thus moves the pixel data on by 768 bytes.
    const uint32_t entryBytes = (st->mapEntryBits + 7u) / 8u;
    st->rawMapBytes = entryBytes * st->mapLength;
    // The map is skipped whenever it has bytes, whatever the map type says.
    if (st->rawMapBytes > 0) {
        st->rawMap = static_cast<uint8_t*>(getBytes(st->rawMapBytes));
        if (st->rawMap == nullptr) return tableErr(rsNoMemory);
        if (!preadFull(st->fd, st->rawMap, st->rawMapBytes, off)) return tableErr(rsReadError);
        off += st->rawMapBytes;
    } else {
        st->rawMapBytes = 0;
    }
    st->dataOffset = off;
    bool allOpaqueMap = true;
    if (st->mapped) {
        const int eb = st->mapEntryBits;
        if (eb != 16 && eb != 24 && eb != 32) return tableErr(rsFormatNotSupported);
        if (st->rawMap == nullptr || st->mapLength == 0) return tableErr(rsBadFile);
        st->colourMap = static_cast<uint8_t*>(getBytes(4u * st->mapLength));
        if (st->colourMap == nullptr) return tableErr(rsNoMemory);
        for (uint32_t i = 0; i < st->mapLength; ++i) {
            const uint8_t* e = st->rawMap + i * entryBytes;
            uint8_t* c = st->colourMap + 4 * i;
            if (eb == 16) {
                decode16(static_cast<uint32_t>(e[0] | (e[1] << 8)), c);
            } else {
                c[0] = e[2];
                c[1] = e[1];
                c[2] = e[0];
                c[3] = eb == 32 ? e[3] : 255;
            }
            if (c[3] != 255) allOpaqueMap = false;
        }
    }
    // The file must be able to hold the pixels it announces.
    const int pb = pixelBytes(d);
    const int64_t px = static_cast<int64_t>(st->width) * st->height;
    // The smallest possible size: for compressed data, every packet is a run of 128. An image of
    // 640 by 480 at depth 24 needs at least 2400 packets of 4 bytes, 9600 in all. Testing this
    // before the row buffers are allocated stops a tiny file from claiming a huge image; a file
    // that passes may still end early, which decodeRow reports.
    const int64_t need = st->compressed ? (px + 127) / 128 * (1 + pb) : px * pb;
    if (st->dataOffset + need > st->fileSize) return tableErr(rsReadError);
    t->resolution[0] = t->aspect[0] = st->width;
    t->resolution[1] = t->aspect[1] = st->height;
    if (st->compressed)
        t->flags |= kTableCompressed | kTableWriteInOrder;
    else
        t->flags &= ~(kTableCompressed | kTableWriteInOrder);
    // Depth 32 counts as not opaque without looking at the pixels. A mapped image with 32-bit
    // entries is opaque when every entry has alpha 255; the remaining kinds decode to alpha 255.
    const bool opaque = d == 32 ? false : (!st->mapped || st->mapEntryBits != 32 || allOpaqueMap);
    if (opaque)
        t->flags |= kTableOpaque;
    else
        t->flags &= ~kTableOpaque;
    st->cacheRows = st->height < kCacheRows ? st->height : kCacheRows;
    st->cache = static_cast<uint8_t*>(getBytes(4 * static_cast<size_t>(st->width) * st->cacheRows));
    st->rowBuf = static_cast<uint8_t*>(getBytes(4 * static_cast<size_t>(st->width)));
    st->rowStarts =
        static_cast<RowStart*>(getBytes(sizeof(RowStart) * static_cast<size_t>(st->height)));
    if (st->cache == nullptr || st->rowBuf == nullptr || st->rowStarts == nullptr)
        return tableErr(rsNoMemory);
    if (!readerInit(&st->in, st->fd, 64 * 1024)) return tableErr(rsNoMemory);
    // Row 0 starts at the data with no packet open. This entry is what restoreRowStart falls back
    // on until further rows have been decoded.
    st->rowStarts[0] = RowStart{st->dataOffset, 0, 0, {}};
    st->lastKnownRow = 0;
    readerSeek(&st->in, st->dataOffset);
    st->decRow = 0;
    st->packetLeft = 0;
    return 0;
}

// Writes the header and prepares for pixel data, so it comes before targaWrite. It can be called
// again: the pixel count and the writer then go back to the start of the data.
RenderStatus targaClose(Table* t) {
    TargaState* st = stateOf(t);
    if (st == nullptr || st->fd < 0) return tableErr(rsInfoMissing);
    // Must come before the writer is reset below, since setting its length to zero would discard
    // bytes still waiting.
    if (st->writerReady && !writerFlush(&st->out)) return tableErr(rsWriteError);
    st->pixels = 0;
    if (RenderStatus rc = parseTargaOptions(t, st); rc != 0) return rc;
    const int d = st->depth;
    if (d != 8 && d != 15 && d != 16 && d != 24 && d != 32) return tableErr(rsFormatNotSupported);
    st->compressed = (t->flags & kTableCompressed) != 0;
    if (st->compressed) t->flags |= kTableWriteInOrder;
    st->imageType = st->compressed ? 10 : 2;
    // The low four bits give the number of alpha bits per pixel, and depths other than 32 store no
    // alpha. The high bits are kept.
    if (d != 32) st->descriptor &= 0xF0;
    st->width = t->resolution[0];
    st->height = t->resolution[1];
    // The limits are what the two-byte header fields can carry, with height read back as signed.
    if (st->width < 1 || st->height < 1 || st->width > 65535 || st->height > 32767)
        return tableErr(rsInvalidArgument);
    uint8_t h[kHeaderBytes] = {};
    h[0] = st->idLength;
    h[1] = st->mapType;
    h[2] = st->imageType;
    h[3] = static_cast<uint8_t>(st->mapFirst);
    h[4] = static_cast<uint8_t>(st->mapFirst >> 8);
    h[5] = static_cast<uint8_t>(st->mapLength);
    h[6] = static_cast<uint8_t>(st->mapLength >> 8);
    h[7] = st->mapEntryBits;
    h[8] = static_cast<uint8_t>(st->xOrigin);
    h[9] = static_cast<uint8_t>(st->xOrigin >> 8);
    h[10] = static_cast<uint8_t>(st->yOrigin);
    h[11] = static_cast<uint8_t>(st->yOrigin >> 8);
    h[12] = static_cast<uint8_t>(st->width);
    h[13] = static_cast<uint8_t>(st->width >> 8);
    h[14] = static_cast<uint8_t>(st->height);
    h[15] = static_cast<uint8_t>(st->height >> 8);
    h[16] = st->depth;
    h[17] = st->descriptor;
    if (!pwriteFull(st->fd, h, sizeof h, 0)) return tableErr(rsWriteError);
    int64_t off = kHeaderBytes;
    if (st->idLength > 0 && st->imageId != nullptr) {
        if (!pwriteFull(st->fd, st->imageId, st->idLength, off)) return tableErr(rsWriteError);
        off += st->idLength;
    }
    // The map goes back as the bytes that were read, even for true-colour output, because the
    // header still announces it and readers skip by that size.
    if (st->rawMapBytes > 0) {
        if (!pwriteFull(st->fd, st->rawMap, st->rawMapBytes, off)) return tableErr(rsWriteError);
        off += st->rawMapBytes;
    }
    st->dataOffset = off;
    if (!st->writerReady) {
        if (!writerInit(&st->out, st->fd, 64 * 1024)) return tableErr(rsNoMemory);
        st->writerReady = true;
    }
    // Pixel data continues right behind the header, ID and map. putBytes appends from here, so
    // this offset must equal dataOffset.
    st->out.off = off;
    st->out.len = 0;
    return 0;
}

RenderStatus targaFlush(Table* t) {
    TargaState* st = stateOf(t);
    if (st == nullptr || !st->writerReady) return 0;
    return writerFlush(&st->out) ? 0 : tableErr(rsWriteError);
}

RenderStatus targaRelease(Table* t) {
    TargaState* st = stateOf(t);
    if (st == nullptr) return 0;
    RenderStatus rc = 0;
    // The writer is shut down before the descriptor is closed, as it still writes through it. A
    // failure is remembered and returned, but the rest is released all the same.
    if (st->writerReady && !writerFree(&st->out)) rc = tableErr(rsWriteError);
    readerFree(&st->in);
    if (st->fd >= 0) close(st->fd);
    freeBytes(st->fileName);
    freeBytes(st->searchPath);
    freeBytes(st->options);
    freeBytes(st->imageId);
    freeBytes(st->colourMap);
    freeBytes(st->rawMap);
    freeBytes(st->rowStarts);
    freeBytes(st->cache);
    freeBytes(st->rowBuf);
    st->~TargaState();
    freeBytes(st);
    t->formatData = nullptr;
    return rc;
}

}  // namespace

// Installs the callbacks for the three data types that deliver and targaWrite can convert; other
// types are refused here, so those functions need no check of their own.
RenderStatus targaTableSetup(Table* t) {
    t->flags |= kTableBottomUp;
    switch (t->dataType) {
        case kDataRGBA8:
        case kDataRuns:
        case kDataRGB8:
            return setTableIOCallbacks(t, targaRead, targaWrite, targaFlush, targaOpen,
                                       targaReadHeader, targaClose, targaRelease);
        default:
            return tableErr(rsNotSupported);
    }
}

// Decides by the file name alone, ignoring letter case: "a.TGA" matches. The length test keeps the
// pointer to the last four characters inside the string.
int targaIdentify(const char*, const char* fileName) {
    if (fileName == nullptr) return 0;
    const size_t n = std::strlen(fileName);
    if (n < 4) return 0;
    const char* e = fileName + n - 4;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return e[0] == '.' && lower(e[1]) == 't' && lower(e[2]) == 'g' && lower(e[3]) == 'a';
}

}  // namespace vlr
