// Run access of tables: file tables pass runs to their format, memory tables
// copy from or into their element buffer, and memory run tables (data type
// 2) keep rows as SBRun records with a row index:
//   runIndex[0] the highest row whose start is recorded,
//   runIndex[1] the largest element number any run reached,
//   runIndex[2 + k] the byte offset of row k's first record.
// Holds: a memory run never touches bytes outside the element buffer; a run
// that would is refused with INVALID_ARGUMENT.
#include <cstring>

#include "core/render/options.h"
#include "core/render/tables/table_internal.h"

namespace vlr {
namespace {

// Reads and writes runs of consecutive elements at a table position, and picks the routines a
// table uses for it. The exported entry points funnel into runByMemOrg, which hands file tables to
// their own read and write pointers, and memory tables either to a bounds-checked copy or, for run
// records, to readRunTable and writeRunTable. Those two share runIndex: knowRowStart extends it by
// walking records, writes extend it as rows fill, and both raise its high-water mark.
// tableInstallRunRoutines needs maxDim and resolution to be set first. prepareMipTable separately
// creates a mip-mapped table and fills in its base level.
RenderStatus runNothing(Table*, const int32_t*, int32_t, int32_t* outCount, void*) {
    if (outCount) *outCount = 0;
    return 0;
}

int64_t rowCount(const Table* t) {
    int64_t r = 1;
    for (int i = 1; i <= t->maxDim; ++i) r *= t->resolution[i];
    return r;
}

int64_t rowOf(const Table* t, const int32_t* pos) {
    int64_t r = 1;
    // With maxDim 0 there is just row 0, and pos[1] is not read, so pos may hold a single number.
    if (t->maxDim == 0) return 0;
    for (int i = 1; i <= t->maxDim; ++i) r *= pos[i];
    return r;
}

// Memory copy between the buffer and the table at the element address.
RenderStatus memoryRun(Table* t, uint8_t* at, int32_t count, int32_t* outCount, void* buffer,
                       bool put) {
    // A negative count has to go before the cast to size_t, which would make it huge.
    if (count < 0) return tableErr(rsInvalidArgument);
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(t->elementSize);
    // This order keeps the subtraction in the last test from wrapping below zero. With dataBytes
    // 100, elementSize 4 and offset 80, 20 bytes remain: a count of 5 passes and 6 is refused.
    if (at < t->data || static_cast<size_t>(at - t->data) > t->dataBytes ||
        bytes > t->dataBytes - static_cast<size_t>(at - t->data))
        return tableErr(rsInvalidArgument);
    if (put)
        std::memmove(at, buffer, bytes);
    else
        std::memmove(buffer, at, bytes);
    if (outCount) *outCount = count;
    return 0;
}

// Does no bounds check; callers first compare offset + sizeof(SBRun) with recordLimit.
SBRun* recordAt(Table* t, uint32_t offset) {
    return reinterpret_cast<SBRun*>(t->data + offset);
}
uint32_t recordLimit(const Table* t) {
    return static_cast<uint32_t>(t->dataBytes / sizeof(SBRun) * sizeof(SBRun));
}

// Makes row r's start known by walking records forward; false when the
// records run out (a table read before it was written).
bool knowRowStart(Table* t, int64_t r) {
    // Resumes at the last recorded row and adds an entry per row passed; rows found before a
    // failure stay recorded. With width 8 and records of 5 and 3, the sum reaches 8 after two
    // records, so the next row starts at the third. r must be below rowCount, which both callers
    // test first.
    uint32_t* idx = t->runIndex;
    const int32_t w = t->resolution[0];
    while (static_cast<int64_t>(idx[0]) < r) {
        uint32_t off = idx[2 + idx[0]];
        int64_t sum = 0;
        while (sum < w) {
            if (off + sizeof(SBRun) > recordLimit(t)) return false;
            const int16_t c = recordAt(t, off)->count;
            if (c <= 0) return false;
            sum += c;
            off += sizeof(SBRun);
        }
        ++idx[0];
        idx[2 + idx[0]] = off;
    }
    return true;
}

// n counts elements, while outCount receives the number of records stored in buffer, which needs
// room for up to n of them. Records are trimmed to the asked range: with records of 5 and 3, x = 6
// and n = 1, the first is skipped and the second comes out with count 1.
RenderStatus readRunTable(Table* t, const int32_t* pos, int32_t n, int32_t* outCount,
                          void* buffer) {
    const int64_t r = rowOf(t, pos);
    const int32_t x = pos[0];
    if (r < 0 || r >= rowCount(t) || x < 0 || n < 0) return tableErr(rsInvalidArgument);
    if (!knowRowStart(t, r)) return tableErr(rsInvalidArgument);
    uint32_t off = t->runIndex[2 + r];
    int64_t passed = 0;
    auto* out = static_cast<SBRun*>(buffer);
    int32_t k = 0;
    // Skip whole records before x.
    for (;;) {
        if (off + sizeof(SBRun) > recordLimit(t)) return tableErr(rsInvalidArgument);
        const SBRun* rec = recordAt(t, off);
        if (rec->count <= 0) return tableErr(rsInvalidArgument);
        if (passed + rec->count > x) break;
        passed += rec->count;
        off += sizeof(SBRun);
    }
    int64_t covered = 0;
    while (covered < n) {
        if (off + sizeof(SBRun) > recordLimit(t)) return tableErr(rsInvalidArgument);
        // Works on a copy, so trimming the count leaves the table's record as it was.
        SBRun rec = *recordAt(t, off);
        if (rec.count <= 0) return tableErr(rsInvalidArgument);
        int64_t c = rec.count;
        if (passed < x) c -= (x - passed);  // the record straddles x
        passed += rec.count;
        if (covered + c > n) c = n - covered;
        rec.count = static_cast<int16_t>(c);
        out[k++] = rec;
        covered += c;
        off += sizeof(SBRun);
    }
    if (outCount) *outCount = k;
    // Reads raise the high-water mark too, and writeRunTable uses it to decide where a write may
    // start.
    const int64_t mark = static_cast<int64_t>(t->resolution[0]) * r + x + n;
    if (mark > t->runIndex[1]) t->runIndex[1] = static_cast<uint32_t>(mark);
    return 0;
}

// m counts records, while outCount receives the elements they cover, the reverse of readRunTable.
// The checks all come before the memcpy, so a refused write leaves the stored records untouched.
RenderStatus writeRunTable(Table* t, const int32_t* pos, int32_t m, int32_t* outCount,
                           void* buffer) {
    const int64_t r = rowOf(t, pos);
    const int32_t x = pos[0];
    const int32_t w = t->resolution[0];
    if (r < 0 || r >= rowCount(t) || x < 0 || m < 0) return tableErr(rsInvalidArgument);
    // A write may start at or before the highest element reached. At width 8, row 1 column 0 is
    // element 8 and needs runIndex[1] to be at least 8.
    if (static_cast<int64_t>(w) * r + x > t->runIndex[1]) return tableErr(rsSequentialWriteOnly);
    if (static_cast<int64_t>(t->runIndex[0]) < r && !knowRowStart(t, r))
        return tableErr(rsSequentialWriteOnly);
    uint32_t off = t->runIndex[2 + r];
    int64_t passed = 0;
    while (passed < x) {
        if (off + sizeof(SBRun) > recordLimit(t)) return tableErr(rsInvalidArgument);
        const SBRun* rec = recordAt(t, off);
        if (rec->count <= 0) return tableErr(rsInvalidArgument);
        // x has to fall on a record boundary. With records of 5 and 3, x may be 0 or 5 but not 6.
        if (passed + rec->count > x) return tableErr(rsPartialSbrun);
        passed += rec->count;
        off += sizeof(SBRun);
    }
    const auto* in = static_cast<const SBRun*>(buffer);
    if (static_cast<uint64_t>(off) + static_cast<uint64_t>(m) * sizeof(SBRun) > recordLimit(t))
        return tableErr(rsInvalidArgument);
    for (int32_t i = 0; i < m; ++i)
        if (in[i].count < 0) return tableErr(rsInvalidArgument);
    std::memcpy(t->data + off, in, static_cast<size_t>(m) * sizeof(SBRun));
    // Replays the counts to find where new rows begin. At width 8, records of 5, 3 and 4 from
    // column 0 bring col to 5, then 8, which carries into the next row and records its start as
    // the offset after the second record.
    int64_t total = 0, col = x, row = r;
    const int64_t rows = rowCount(t);
    for (int32_t i = 0; i < m; ++i) {
        total += in[i].count;
        col += in[i].count;
        off += sizeof(SBRun);
        // A loop, because one record may cover several rows; w > 0 keeps a zero width from looping
        // forever.
        while (col >= w && w > 0) {
            col -= w;
            ++row;
            // Entries are added strictly in row order, and row < rows keeps out the carry past the
            // last row.
            if (row == static_cast<int64_t>(t->runIndex[0]) + 1 && row < rows) {
                ++t->runIndex[0];
                t->runIndex[2 + row] = off;
            }
        }
    }
    if (outCount) *outCount = static_cast<int32_t>(total);
    const int64_t mark = static_cast<int64_t>(w) * r + x + total;
    if (mark > t->runIndex[1]) t->runIndex[1] = static_cast<uint32_t>(mark);
    return 0;
}

RenderStatus runByMemOrg(Table* t, const int32_t* pos, int32_t count, int32_t* outCount,
                         void* buffer, bool put, bool oneD) {
    switch (t->memOrg) {
        case kFileResident:
            if (put) {
                t->flags |= kTableModified;
                return t->write ? t->write(t, pos, count, outCount, buffer)
                                : tableErr(rsNotSupported);
            }
            return t->read ? t->read(t, pos, count, outCount, buffer) : tableErr(rsNotSupported);
        case kMemResident:
            break;
        default:
            return tableErr(rsNotSupported);
    }
    if (t->data == nullptr) return tableErr(rsInvalidArgument);
    if (t->dataType == kDataRuns)
        return put ? writeRunTable(t, pos, count, outCount, buffer)
                   : readRunTable(t, pos, count, outCount, buffer);
    // Only negative coordinates are refused here. The upper bound is memoryRun's byte check, so a
    // run may go on past the end of its row.
    if (pos[0] < 0 || (!oneD && pos[1] < 0)) return tableErr(rsInvalidArgument);
    uint8_t* at = oneD ? tableElementAddress1D(t, pos[0]) : tableElementAddress(t, pos);
    return memoryRun(t, at, count, outCount, buffer, put);
}

}  // namespace

RenderStatus readTableRun(Table* t, const int32_t* pos, int32_t count, int32_t* outCount,
                          void* buffer) {
    return runByMemOrg(t, pos, count, outCount, buffer, false, false);
}
RenderStatus readTableRun1D(Table* t, const int32_t* pos, int32_t count, int32_t* outCount,
                            void* buffer) {
    return runByMemOrg(t, pos, count, outCount, buffer, false, true);
}
RenderStatus writeTableRun(Table* t, const int32_t* pos, int32_t count, int32_t* outCount,
                           void* buffer) {
    return runByMemOrg(t, pos, count, outCount, buffer, true, false);
}
RenderStatus writeTableRun1D(Table* t, const int32_t* pos, int32_t count, int32_t* outCount,
                             void* buffer) {
    return runByMemOrg(t, pos, count, outCount, buffer, true, true);
}

// A zero resolution means there are no elements, so both directions become runNothing, which
// succeeds with a count of 0.
void tableInstallRunRoutines(Table* t) {
    for (int i = 0; i <= t->maxDim; ++i)
        if (t->resolution[i] == 0) {
            t->getRun = t->putRun = runNothing;
            return;
        }
    if (t->maxDim == 0) {
        t->getRun = readTableRun1D;
        t->putRun = writeTableRun1D;
    } else {
        t->getRun = readTableRun;
        t->putRun = writeTableRun;
    }
}

// Only an option error comes back as non-zero. An empty or too large source, or a table that can't
// be created, also returns 0, so 0 alone doesn't prove that dst is ready.
RenderStatus prepareMipTable(Table* src, Table* dst, const char* name, uint32_t flags,
                             const char* options, int32_t dataType, int32_t format, int32_t* levels,
                             int32_t* repeat, int32_t* minSide) {
    *levels = -1;
    float bias = 0;
    if (options != nullptr && *options != '\0') {
        const OptionDesc desc[] = {{"bias", &bias, optFloat, 1, 0},
                                   {"levels", levels, optInt, 1, 0},
                                   {"repeat", repeat, optInt, 1, 0},
                                   {nullptr, nullptr, 0, 0, 0}};
        if (RenderStatus rc = parseOptions(desc, options); rc != 0) return rc;
    }
    int32_t w, h;
    tableCurrentLevelSize(src, &w, &h);
    if (w < 1 || h < 1) return 0;
    *minSide = w < h ? w : h;
    if (w > INT16_MAX || h > INT16_MAX) return 0;  // level sizes are 16-bit
    // k = floor(log2(minSide)) for minSide >= 2, 1 for minSide 1.
    int32_t k = 1;
    // Halving 100 gives 100, 50, 25, 12, 6 and 3; five of them are at least 4, so k = 6.
    for (int32_t m = *minSide; m >= 4; m /= 2) ++k;
    // -1 means no level was asked for. The option is the highest level number, so 2 becomes a
    // count of 3 once the base level is added below.
    if (*levels == -1 || *levels > k) *levels = k;
    if (*levels < 0) *levels = 0;
    *levels += 1;
    if (*levels > kMaxLevels) *levels = kMaxLevels;
    dst->flags |= kTableMipMapped;
    const int32_t res[2] = {w, h};
    if (CreateTable(dst, dataType, res, format, name, (flags & kAccessExclusive) | kAccessReadWrite,
                    nullptr) != 0)
        return 0;
    TableLevelDirectory* dir = tableLevels(dst);
    if (dir == nullptr) return 0;
    (void)setTableMipBias(dst, bias);
    dir->levels[0].width = static_cast<int16_t>(w);
    dir->levels[0].height = static_cast<int16_t>(h);
    dir->levels[0].offset = 0;
    if (dir->levelCount < 1) dir->levelCount = 1;
    if (closeTable(dst) != 0) return 0;
    (void)flushTable(dst);
    return 0;
}

}  // namespace vlr
