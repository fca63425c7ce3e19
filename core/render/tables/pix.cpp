// Raw pixel tables (registry entry 12): width x height pixels of r, g, b, a
// bytes, rows in order, no header. The file says nothing about itself, so
// the format is used only when named, and the resolution comes with the
// options.
#include <unistd.h>

#include <cstring>
#include <new>

#include "core/render/options.h"
#include "core/render/tables/file_io.h"
#include "core/render/tables/table_internal.h"

namespace vlr {
namespace {

// Moves runs of pixels between a raw file and the caller, converting between the four bytes a
// pixel has on disk and the table's data type. pixTableSetup hands the callbacks to the table.
// pixOpen hangs a PixState on t->formatData, and the read and write callbacks reach the descriptor
// and buffer through it until pixRelease frees it. kDataRGBA8 data goes directly between file and
// caller, while kDataRGB8 and kDataRuns pass through buf, at most one row's width at a time.
struct PixState {
    char* fileName = nullptr;
    char* searchPath = nullptr;
    char* options = nullptr;
    int fd = -1;
    uint32_t openFlags = 0;
    uint8_t* buf = nullptr;  // width pixels, for run conversion
};

PixState* stateOf(Table* t) {
    return static_cast<PixState*>(t->formatData);
}

// Byte offset of pixel x, y in the file. Widening to 64 bits comes before the multiplication, so
// large tables do not overflow. With width 640, pixel 10 of row 2 lies at (1280 + 10) * 4 = 5160.
int64_t offsetOf(const Table* t, int32_t x, int32_t y) {
    return (static_cast<int64_t>(t->resolution[0]) * y + x) * 4;
}

// A run may continue past the end of its row, so n is compared with the pixels left in the whole
// table. At width 4 and height 3, a run from x 2, y 1 starts at pixel 6 and may hold up to 6
// pixels.
bool inRange(const Table* t, int32_t x, int32_t y, int64_t n) {
    const int64_t total = static_cast<int64_t>(t->resolution[0]) * t->resolution[1];
    return x >= 0 && y >= 0 && n >= 0 && x < t->resolution[0] && y < t->resolution[1] &&
           n <= total - (static_cast<int64_t>(y) * t->resolution[0] + x);
}

// Allocates buf on first need, so a table used only as kDataRGBA8 does without it. Later calls
// reuse the same buffer, which pixRelease frees.
RenderStatus ensureBuf(Table* t, PixState* st) {
    if (st->buf != nullptr) return 0;
    st->buf = static_cast<uint8_t*>(getBytes(4 * static_cast<size_t>(t->resolution[0])));
    return st->buf ? 0 : tableErr(rsNoMemory);
}

// n counts pixels for each data type, but for kDataRuns outCount receives the number of records
// made. In the worst case no neighbours match, so the caller's buffer needs room for n records.
RenderStatus pixRead(Table* t, const int32_t* pos, int32_t n, int32_t* outCount, void* buffer) {
    PixState* st = stateOf(t);
    if (!inRange(t, pos[0], pos[1], n)) return tableErr(rsInvalidArgument);
    const int64_t off = offsetOf(t, pos[0], pos[1]);
    auto* out = static_cast<uint8_t*>(buffer);
    if (t->dataType == kDataRGBA8) {
        if (!preadFull(st->fd, out, 4 * static_cast<size_t>(n), off)) {
            *outCount = 0;
            return tableErr(rsReadError);
        }
        *outCount = n;
        return 0;
    }
    if (RenderStatus rc = ensureBuf(t, st); rc != 0) return rc;
    const int32_t w = t->resolution[0];
    auto* runs = static_cast<SBRun*>(buffer);
    int32_t records = 0;
    for (int32_t done = 0; done < n;) {
        const int32_t k = n - done < w ? n - done : w;
        if (!preadFull(st->fd, st->buf, 4 * static_cast<size_t>(k),
                       off + 4 * static_cast<int64_t>(done))) {
            *outCount = 0;
            return tableErr(rsReadError);
        }
        for (int32_t i = 0; i < k; ++i) {
            const uint8_t* p = st->buf + 4 * i;
            if (t->dataType == kDataRGB8) {
                std::memcpy(out + 3 * static_cast<size_t>(done + i), p, 3);
                continue;
            }
            // The previous record is looked up across chunk borders, so a colour that continues
            // from one chunk into the next stays one run. A run stops growing at INT16_MAX: 40000
            // equal pixels become records of 32767 and 7233.
            SBRun* last = records > 0 ? &runs[records - 1] : nullptr;
            if (last && last->r == p[0] && last->g == p[1] && last->b == p[2] && last->a == p[3] &&
                last->count < INT16_MAX)
                ++last->count;
            else
                runs[records++] = SBRun{1, p[0], p[1], p[2], p[3]};
        }
        done += k;
    }
    *outCount = t->dataType == kDataRuns ? records : n;
    return 0;
}

// For kDataRuns n counts records, not pixels, and outCount receives the pixels written. The range
// is checked before the first byte goes out, so a run list that is too long leaves the file
// unchanged.
RenderStatus pixWrite(Table* t, const int32_t* pos, int32_t n, int32_t* outCount, void* buffer) {
    PixState* st = stateOf(t);
    // Only negative values are refused here, because the length of a run list in pixels is not
    // known yet. Each branch below calls inRange once it has the pixel count.
    if (pos[0] < 0 || pos[1] < 0 || n < 0) return tableErr(rsInvalidArgument);
    int64_t off = offsetOf(t, pos[0], pos[1]);
    const auto* in = static_cast<const uint8_t*>(buffer);
    if (t->dataType == kDataRGBA8) {
        if (!inRange(t, pos[0], pos[1], n)) return tableErr(rsInvalidArgument);
        if (!pwriteFull(st->fd, in, 4 * static_cast<size_t>(n), off)) {
            *outCount = 0;
            return tableErr(rsWriteError);
        }
        *outCount = n;
        return 0;
    }
    if (RenderStatus rc = ensureBuf(t, st); rc != 0) return rc;
    const int32_t w = t->resolution[0];
    int32_t fill = 0;
    int64_t total = 0;
    // Writes the collected pixels and moves off past them, so the next chunk continues where this
    // one ended. An empty buffer counts as success.
    auto flush = [&]() {
        if (fill == 0) return true;
        const bool ok = pwriteFull(st->fd, st->buf, 4 * static_cast<size_t>(fill), off);
        off += 4 * fill;
        fill = 0;
        return ok;
    };
    // Adds one pixel and flushes once w pixels are collected. With w 4 and 10 pixels, this writes
    // 4 and 4, and the flush after the loops writes the last 2.
    auto put = [&](const uint8_t c[4]) {
        std::memcpy(st->buf + 4 * fill, c, 4);
        ++total;
        return ++fill < w || flush();
    };
    if (t->dataType == kDataRGB8) {
        if (!inRange(t, pos[0], pos[1], n)) return tableErr(rsInvalidArgument);
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t c[4] = {in[3 * i], in[3 * i + 1], in[3 * i + 2], 255};
            if (!put(c)) return tableErr(rsWriteError);
        }
    } else {
        const auto* runs = static_cast<const SBRun*>(buffer);
        int64_t pixels = 0;
        // Records with a count of zero or less add nothing here and are passed over by the write
        // loop below, so both loops agree on the number of pixels.
        for (int32_t i = 0; i < n; ++i) pixels += runs[i].count > 0 ? runs[i].count : 0;
        if (!inRange(t, pos[0], pos[1], pixels)) return tableErr(rsInvalidArgument);
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t c[4] = {runs[i].r, runs[i].g, runs[i].b, runs[i].a};
            for (int32_t k = 0; k < runs[i].count; ++k)
                if (!put(c)) return tableErr(rsWriteError);
        }
    }
    if (!flush()) {
        *outCount = 0;
        return tableErr(rsWriteError);
    }
    *outCount = static_cast<int32_t>(total);
    return 0;
}

RenderStatus pixOpen(Table* t, const char* searchPath, const char* name, uint32_t flags,
                     const char* options) {
    auto* st = static_cast<PixState*>(getBytes(sizeof(PixState)));
    if (st == nullptr) return tableErr(rsNoMemory);
    new (st) PixState();
    // The state is attached before any later step can fail, so that pixRelease can find and free
    // whatever has been set up by then.
    t->formatData = st;
    if (name == nullptr) return tableErr(rsInfoMissing);
    st->fileName = copyString(name);
    st->searchPath = searchPath ? copyString(searchPath) : nullptr;
    if (st->fileName == nullptr || (searchPath && !st->searchPath)) return tableErr(rsNoMemory);
    // The table's own values are the defaults, so a resolution already set on the table serves
    // when the options give none. Work is done on copies; the table changes only after the check
    // for positive sizes.
    int32_t res[2] = {t->resolution[0], t->resolution[1]};
    int32_t aspect[2] = {t->aspect[0], t->aspect[1]};
    if (options != nullptr && *options != '\0') {
        const OptionDesc desc[] = {{"resolution", res, optIntList, 1, 0},
                                   {"aspect", aspect, optIntList, 1, 0},
                                   {nullptr, nullptr, 0, 0, 0}};
        if (RenderStatus rc = parseOptions(desc, options); rc != 0) return rc;
        st->options = copyString(options);
        if (st->options == nullptr) return tableErr(rsNoMemory);
        // When options are given without an aspect, it follows the resolution: resolution 512 by
        // 256 also yields aspect 512 by 256. With no options the table keeps the aspect it had.
        if (std::strstr(options, "aspect=") == nullptr) {
            aspect[0] = res[0];
            aspect[1] = res[1];
        }
    }
    if (res[0] < 1 || res[1] < 1) return tableErr(rsInfoMissing);
    t->resolution[0] = res[0];
    t->resolution[1] = res[1];
    t->aspect[0] = aspect[0];
    t->aspect[1] = aspect[1];
    st->openFlags = flags | 0x8000;
    return openTableFile(name, flags, searchPath, &st->fd);
}

RenderStatus pixCheck(Table* t) {
    if (stateOf(t) == nullptr || t->resolution[0] < 1 || t->resolution[1] < 1)
        return tableErr(rsInfoMissing);
    return 0;
}

// Calling this twice is harmless, since formatData is null after the first call. The members go
// before the state that holds them, and the destructor is called by hand because pixOpen built the
// object with placement new.
RenderStatus pixRelease(Table* t) {
    PixState* st = stateOf(t);
    if (st == nullptr) return 0;
    if (st->fd >= 0) close(st->fd);
    freeBytes(st->fileName);
    freeBytes(st->searchPath);
    freeBytes(st->options);
    freeBytes(st->buf);
    st->~PixState();
    freeBytes(st);
    t->formatData = nullptr;
    return 0;
}

}  // namespace

RenderStatus pixTableSetup(Table* t) {
    switch (t->dataType) {
        case kDataRGBA8:
        case kDataRGB8:
        case kDataRuns:
            return setTableIOCallbacks(t, pixRead, pixWrite, nullptr, pixOpen, pixCheck, pixCheck,
                                       pixRelease);
        default:
            return tableErr(rsNotSupported);
    }
}

// Returning 0 makes the search in identifyTableFormat pass over this format, so it is chosen there
// only through the format option.
int pixIdentify(const char*, const char*) {
    return 0;
}

}  // namespace vlr
