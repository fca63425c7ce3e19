// Table copy and load: moves the contents of one table into another of the
// same shape and data type, whatever their residency and file formats, so
// a file loads into memory and an image writes to a file through the same
// routine. Rows go in the order both tables' storage allows.
#include <cstring>

#include "core/render/options.h"
#include "core/render/tables/table_internal.h"

namespace vlr {
namespace {

// Only a file table can count as flipped: a table in memory returns false whatever its bottom-up
// flag says, because its rows can be visited in either direction at no cost.
bool flipped(const Table* t) {
    return t->memOrg != kMemResident && (t->flags & kTableBottomUp) &&
           !(t->flags & kTableNoRowOrder);
}

bool isDepthMap(const Table* t) {
    return t->format == kFormatNativeDepth || t->format == kLayoutDepth;
}

// Moves the whole table in one run. The write is given what the read reported in got rather than
// w, because for run data got counts records, and several pixels may share one. The buffer holds
// one element per pixel, which is enough even when no two pixels merge.
RenderStatus copy1D(Table* s, Table* d) {
    const int32_t w = s->resolution[0];
    void* buf = getBytes(static_cast<size_t>(w > 0 ? w : 1) * s->elementSize);
    if (buf == nullptr) return tableErr(rsNoMemory);
    const int32_t pos[3] = {0, 0, 0};
    int32_t got = 0, put = 0;
    RenderStatus rc = s->getRun(s, pos, w, &got, buf);
    if (rc == 0) rc = d->putRun(d, pos, got, &put, buf);
    freeBytes(buf);
    return rc;
}

// Copies the destination's current level, normally row by row through one buffer, or in a single
// call when one side's memory can serve as the buffer.
RenderStatus copy2D(Table* s, Table* d) {
    int32_t res[2];
    getTableLevelResolution(d, res);
    const int32_t w = res[0], h = res[1];
    int32_t reverse = 0;
    if (RenderStatus rc = copyRowOrder(s, 1, d, 0, &reverse); rc != 0) return rc;
    const int32_t origin[3] = {0, 0, 0};
    int32_t got = 0, put = 0;
    const int64_t all = static_cast<int64_t>(w) * h;
    // The single call needs rows in natural order and a texel count that fits 32 bits. Run data is
    // kept out because the count passed here is in pixels, while putRun expects a number of
    // records.
    if (all <= INT32_MAX && !reverse && d->dataType != kDataRuns) {
        if (s->memOrg == kMemResident && s->data != nullptr)
            return d->putRun(d, origin, static_cast<int32_t>(all), &put,
                             tableElementAddress(s, origin));
        if (d->memOrg == kMemResident && d->data != nullptr)
            return s->getRun(s, origin, static_cast<int32_t>(all), &got,
                             tableElementAddress(d, origin));
    }
    void* buf = getBytes(static_cast<size_t>(w > 0 ? w : 1) * s->elementSize);
    if (buf == nullptr) return tableErr(rsNoMemory);
    RenderStatus rc = 0;
    for (int32_t r = 0; r < h && rc == 0; ++r) {
        // Reversing changes only the order in which rows are visited, not where they land, since
        // the same pos goes to the reader and the writer. With h = 4 the rows go 3, 2, 1, 0.
        const int32_t pos[3] = {0, reverse ? h - 1 - r : r, 0};
        rc = s->getRun(s, pos, w, &got, buf);
        if (rc == 0) rc = d->putRun(d, pos, got, &put, buf);
    }
    freeBytes(buf);
    return rc;
}

// Copies levels 1 and up; level 0 must already have been moved by copy2D. Both tables are switched
// to each level in step, so reads and writes address the same one.
RenderStatus copyLevels(Table* s, Table* d) {
    TableLevelDirectory* sd = tableLevels(s);
    uint32_t sLevel = 0, dLevel = 0;
    (void)getTableCurLevel(s, &sLevel);
    (void)getTableCurLevel(d, &dLevel);
    const int32_t w1 = sd->levelCount > 1 ? sd->levels[1].width : 1;
    void* buf = getBytes(static_cast<size_t>(w1 > 0 ? w1 : 1) * s->elementSize);
    if (buf == nullptr) return tableErr(rsNoMemory);
    RenderStatus rc = 0;
    for (int L = 1; L < sd->levelCount && rc == 0; ++L) {
        rc = setTableCurLevel(s, static_cast<uint32_t>(L));
        if (rc == 0) rc = setTableCurLevel(d, static_cast<uint32_t>(L));
        const int32_t lw = sd->levels[L].width, lh = sd->levels[L].height;
        // The row buffer was sized from level 1, taken as the widest. A directory with a wider
        // later level would overrun it, so that level is refused before any of its rows is read.
        if (lw > w1) rc = tableErr(rsBadFile);
        for (int32_t y = 0; y < lh && rc == 0; ++y) {
            const int32_t pos[3] = {0, y, 0};
            int32_t got = 0, put = 0;
            rc = s->getRun(s, pos, lw, &got, buf);
            if (rc == 0) rc = d->putRun(d, pos, got, &put, buf);
        }
    }
    // Both current levels are put back even after a failed copy. The copy's own error is returned
    // ahead of an error from restoring.
    const RenderStatus r1 = setTableCurLevel(s, sLevel);
    const RenderStatus r2 = setTableCurLevel(d, dLevel);
    freeBytes(buf);
    if (rc != 0) return rc;
    return r1 != 0 ? r1 : r2;
}

}  // namespace

RenderStatus copyTableAttributes(Table* s, Table* d) {
    const bool sMip = (s->flags & kTableMipMapped) && s->levelInfo != nullptr;
    const bool dMip = (d->flags & kTableMipMapped) && d->levelInfo != nullptr;
    if (sMip && dMip) {
        TableLevelDirectory* dd = tableLevels(d);
        std::memcpy(dd, tableLevels(s), kDirStoredBytes);
        // RGB8 texels take 4 bytes each in a file, so the copied offsets are laid out again.
        // Levels of 4x4, 2x2 and 1x1 get offsets 0, 64 and 80, and a total of 84.
        if (d->memOrg == kFileResident && d->dataType == kDataRGB8) {
            int64_t off = 0;
            for (int L = 0; L < dd->levelCount; ++L) {
                dd->levels[L].offset = static_cast<uint32_t>(off);
                off += static_cast<int64_t>(dd->levels[L].width) * dd->levels[L].height * 4;
            }
            dd->totalBytes = static_cast<uint32_t>(off);
        }
        // The bias is kept as 16.16 fixed point, so a biasFixed of 98304 gives 1.5.
        dd->bias = static_cast<float>(dd->biasFixed) / 65536.0f;
    }
    // levelInfo may point at a level directory or at a depth record, so both formats are tested
    // before it is copied as a depth record.
    if (isDepthMap(s) && isDepthMap(d) && s->levelInfo != nullptr && d->levelInfo != nullptr)
        std::memcpy(d->levelInfo, s->levelInfo, sizeof(DepthMapRecord));
    // A plain destination receives one level of a mipped source, so it takes the size of the
    // source's current level instead of the full resolution.
    if (sMip && !dMip) {
        int32_t res[2];
        getTableLevelResolution(s, res);
        d->resolution[0] = res[0];
        if (d->maxDim >= 1) d->resolution[1] = res[1];
    } else {
        for (int i = 0; i <= d->maxDim && i < 3; ++i) d->resolution[i] = s->resolution[i];
    }
    for (int i = 0; i <= d->maxDim && i < 3; ++i) d->aspect[i] = s->aspect[i];
    d->flags |= s->flags & kTableAttributeBits;
    return 0;
}

// Chooses the row direction for a copy. When only one side is flipped, the side that must go in
// order decides, and two sides that must both go in order conflict, which is an error. With
// neither constraint the result depends on which side is flipped, and on whether the source is
// compressed.
RenderStatus copyRowOrder(const Table* s, int32_t, const Table* d, int32_t, int32_t* reverse) {
    const bool sf = flipped(s), df = flipped(d);
    *reverse = (sf || df) ? 1 : 0;
    if (sf == df) return 0;
    if ((s->flags & kTableReadInOrder) && (d->flags & kTableWriteInOrder))
        return tableErr(rsSequentialWriteOnly);
    if (sf && !(s->flags & kTableReadInOrder))
        *reverse = 0;
    else if ((s->flags & kTableCompressed) && !(d->flags & kTableWriteInOrder))
        *reverse = (s->flags & kTableBottomUp) ? 1 : 0;
    else if (s->flags & kTableReadInOrder)
        *reverse = sf ? 1 : 0;
    else if (!(d->flags & kTableWriteInOrder))
        *reverse = 1;
    else
        *reverse = df ? 1 : 0;
    return 0;
}

RenderStatus copyTable(Table* s, Table* d, const char*) {
    if (s->maxDim != d->maxDim) return tableErr(rsTablesDifferentSize);
    if (s->maxDim > 1) return tableErr(rsNumDimensionsNotSupported);
    if (s->dataType != d->dataType) return tableErr(rsCantConvertData);
    const bool sMip = (s->flags & kTableMipMapped) && s->levelInfo != nullptr;
    const bool dMip = (d->flags & kTableMipMapped) && d->levelInfo != nullptr;
    // Extra levels of a mipped destination could not be filled from a plain source. The opposite
    // case is allowed and copies one level.
    if (dMip && !sMip) return tableErr(rsTableNotMipped);
    copyTableAttributes(s, d);
    // Closing comes after the attributes are set and before any texel is written. For a native
    // file, nativeClose writes the header from the new sizes and rewinds the run-length position
    // to pixel 0, where writeRunLength must start.
    if (RenderStatus rc = closeTable(d); rc != 0) return rc;
    uint32_t sLevel = 0;
    if (sMip && dMip) {
        (void)getTableCurLevel(s, &sLevel);
        (void)setTableCurLevel(s, 0);
    }
    RenderStatus rc = s->maxDim == 0 ? copy1D(s, d) : copy2D(s, d);
    if (rc == 0 && sMip && dMip) rc = copyLevels(s, d);
    if (sMip && dMip) (void)setTableCurLevel(s, sLevel);
    return rc;
}

RenderStatus createTableFromFile(Table* t, int32_t dataType, const char* name,
                                 const char* searchPath, const char* fileName,
                                 const char* options) {
    if (t->memOrg != kMemResident) return tableErr(rsNeedsMemResident);
    // A value of -1 means the option was not given, so level 0 can still be asked for explicitly.
    int32_t single = -1, curlevel = -1;
    if (options != nullptr && *options != '\0') {
        const OptionDesc desc[] = {{"singlelevel", &single, optInt, 1, 0},
                                   {"curlevel", &curlevel, optInt, 1, 0},
                                   {nullptr, nullptr, 0, 0, 0}};
        if (RenderStatus rc = parseOptions(desc, options); rc != 0) return rc;
    }
    Table* file = nullptr;
    if (RenderStatus rc = newTableObject(&file, t->context, kFileResident); rc != 0) return rc;
    RenderStatus rc = openTable(file, dataType, searchPath, fileName, kAccessRead, options);
    const bool mip = (file->flags & kTableMipMapped) != 0;
    int32_t layout = kLayout1D + file->maxDim;
    if (rc == 0) {
        if (mip && single < 0) {
            layout = kLayoutMip;
            if (dataType == kDataRuns) rc = tableErr(rsDatatypeNotSupported);
        } else if (file->format == kFormatNativeDepth) {
            layout = kLayoutDepth;
        }
    }
    // Selecting the level on the file makes the size query below return that level's size, and
    // copyTable then copies just that level into the plain table.
    if (rc == 0 && mip && single >= 0) rc = setTableCurLevel(file, static_cast<uint32_t>(single));
    if (rc == 0) {
        int32_t res[3] = {file->resolution[0], file->resolution[1], file->resolution[2]};
        if (file->maxDim >= 1) getTableLevelResolution(file, res);
        if (layout == kLayoutMip) t->flags |= kTableMipMapped;
        // A mip layout's size comes from the file's directory, copied before
        // the data is allocated.
        rc = CreateTable(t, dataType, res, layout, name, 0,
                         layout == kLayoutMip ? nullptr : options);
        if (rc == 0 && layout == kLayoutMip) {
            freeBytes(t->data);
            t->data = nullptr;
            copyTableAttributes(file, t);
            rc = allocTableData(t);
            if (rc == 0) rc = setTableSampleType(t, -1, 0, nullptr);
        }
    }
    if (rc == 0) rc = copyTable(file, t, options);
    // The requested level is selected last, once every level has been filled, so the copy does not
    // run with the destination already switched to it.
    if (rc == 0 && (t->flags & kTableMipMapped) && curlevel >= 0)
        rc = setTableCurLevel(t, static_cast<uint32_t>(curlevel));
    // From here on the file table is released whether or not the load worked, and a load error
    // wins over a release error.
    const RenderStatus rel = releaseTable(file);
    return rc != 0 ? rc : rel;
}

}  // namespace vlr
