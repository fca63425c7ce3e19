// The table object: creation, opening, naming, levels and destruction.
// Holds: a table's destroy frees its record, name, run index and data on
// every path, also when the format's release fails (its status is returned).
#include <cstdio>
#include <cstring>

#include "core/render/options.h"
#include "core/render/tables/table_internal.h"

namespace vlr {
namespace {

// The cast, like the one in newTableObject, needs obj to be the first member of Table.
RenderStatus destroyTableObject(LibObject* obj) {
    return tableDestroy(reinterpret_cast<Table*>(obj));
}

// Relies on the layout constants forming one unbroken range from kLayout1D to kLayoutDepth.
bool isLayout(int32_t f) {
    return f >= kLayout1D && f <= kLayoutDepth;
}

}  // namespace

// Stands in as the sampler until a real one is chosen, so sampling such a table returns an error
// instead of calling through a null pointer.
RenderStatus sampleNotSupported(Table*, const float*, const void*, void*) {
    return tableErr(rsNotSupported);
}
RenderStatus sampleNeedsMemResident(Table*, const float*, const void*, void*) {
    return tableErr(rsNeedsMemResident);
}

// Hands out a table with one reference, owned by the caller and given back through releaseTable.
// It has no data yet; CreateTable or openTable fills it in.
RenderStatus newTableObject(Table** out, RenderContext* ctx, int32_t memOrg) {
    *out = nullptr;
    auto* t = reinterpret_cast<Table*>(newLibObject(sizeof(Table)));
    if (t == nullptr) return tableErr(rsNoMemory);
    // Clears everything behind the LibObject header, which belongs to newLibObject. The callbacks
    // thus start as null, which flushTable, closeTable and tableDestroy take as absent.
    std::memset(reinterpret_cast<uint8_t*>(t) + sizeof(LibObject), 0,
                sizeof(Table) - sizeof(LibObject));
    t->obj.refCount = 1;
    t->obj.destroy = destroyTableObject;
    // Zero is a valid index into the context's format list, so -1 marks a table without a format.
    t->format = -1;
    t->sampleType = -1;
    t->context = ctx;
    t->memOrg = memOrg;
    *out = t;
    return 0;
}

// Accepts null. Dropping the last reference destroys the table, so the pointer must not be used
// afterwards, even if an error comes back.
RenderStatus releaseTable(Table* t) {
    if (t == nullptr) return 0;
    if (--t->obj.refCount > 0) return 0;
    return t->obj.destroy(&t->obj);
}

RenderStatus tableDestroy(Table* t) {
    // Flushing comes first because it may still need the element data and the format's state. A
    // failure does not stop the destruction; the first error is the one returned.
    RenderStatus rc = flushTable(t);
    if (t->data != nullptr) {
        freeBytes(t->data);
        // The release callback still receives the table, so it must find null here rather than a
        // pointer to freed memory.
        t->data = nullptr;
    }
    if (t->release != nullptr) {
        const RenderStatus rel = t->release(t);
        if (rc == 0) rc = rel;
    }
    freeBytes(t->name);
    freeBytes(t->runIndex);
    freeBytes(t);
    return rc;
}

// Does nothing unless the table has a flush callback and is marked kTableModified. The mark is not
// cleared here.
RenderStatus flushTable(Table* t) {
    if (t->flush == nullptr || !(t->flags & kTableModified)) return 0;
    return t->flush(t);
}

// Pending changes are flushed before the close callback runs, and a failed flush skips the close.
// The record itself stays allocated until releaseTable.
RenderStatus closeTable(Table* t) {
    if (t == nullptr) return 0;
    RenderStatus rc = flushTable(t);
    if (rc == 0 && t->close != nullptr) rc = t->close(t);
    return rc;
}

// Replaces all seven callbacks at once, so a null argument removes the one that was set. openTable
// refuses a format that leaves open or readHeader null.
RenderStatus setTableIOCallbacks(Table* t, TableRunFn read, TableRunFn write, TableFn flush,
                                 TableOpenFn open, TableFn readHeader, TableFn close,
                                 TableFn release) {
    t->read = read;
    t->write = write;
    t->flush = flush;
    t->open = open;
    t->readHeader = readHeader;
    t->close = close;
    t->release = release;
    return 0;
}

// maxDim is the index of the last axis, not the number of axes: a 640 by 480 table has maxDim 1
// and yields 307200. An axis of 0 gives 0, while a negative axis or a total above 2^40 gives -1,
// which callers must check.
int64_t tableElementCount(const Table* t) {
    int64_t n = 1;
    for (int i = 0; i <= t->maxDim; ++i) {
        if (t->resolution[i] < 0) return -1;
        n *= t->resolution[i];
        if (n > (int64_t{1} << 40)) return -1;
    }
    return n;
}

// The most element data one table may hold. Compressed files can announce
// far more pixels than they carry; this keeps a hostile file from asking for
// unbounded memory.
constexpr size_t kMaxTableBytes = size_t{1} << 30;

namespace {
int64_t gPixelLimit = 0;  // 0: kDefaultTablePixelLimit
}  // namespace

// The limit is shared by the whole process and checked by openTable, not by CreateTable. Zero or a
// negative value brings back the default.
void tableSetPixelLimit(int64_t pixels) {
    gPixelLimit = pixels > 0 ? pixels : 0;
}

int64_t tablePixelLimit() {
    return gPixelLimit > 0 ? gPixelLimit : kDefaultTablePixelLimit;
}

// Gives a memory table its buffer, and its run index if it holds runs; a file-resident table
// succeeds without either. What was allocated before a failure stays attached to the table and is
// freed by tableDestroy.
RenderStatus allocTableData(Table* t) {
    if (t->memOrg == kMemUnsupported) return tableErr(rsNotSupported);
    if (t->memOrg == kFileResident) return 0;
    if (t->memOrg != kMemResident) return tableErr(rsMemorgNotSupported);
    size_t bytes = 0;
    TableLevelDirectory* dir = tableLevels(t);
    // A mip-mapped table needs room for all its levels, so its size comes from the directory,
    // which must be filled in before this call.
    if ((t->flags & kTableMipMapped) && dir != nullptr && t->format == kLayoutMip) {
        bytes = dir->totalBytes;
    } else {
        const int64_t n = tableElementCount(t);
        // Comparing against a quotient keeps the product below within 2^34 bytes, and the inner
        // test avoids dividing by zero.
        if (n < 0 || n > (int64_t{1} << 34) / (t->elementSize > 0 ? t->elementSize : 1))
            return tableErr(rsNoMemory);
        bytes = static_cast<size_t>(n) * static_cast<size_t>(t->elementSize);
    }
    if (bytes > kMaxTableBytes) return tableErr(rsNoMemory);
    // Large images take whole large pages: a load faults a few of them in
    // instead of thousands of small ones.
    t->data = static_cast<uint8_t*>(getLargeBytes(bytes ? bytes : 1));
    if (t->data == nullptr) return tableErr(rsNoMemory);
    t->dataBytes = bytes;
    if (t->dataType == kDataRuns) {
        // Rows are counted over all axes but the first. A 640 by 480 table gets 482 zeroed
        // entries, two more than it has rows.
        int64_t rows = 1;
        for (int i = 1; i <= t->maxDim; ++i) rows *= t->resolution[i];
        t->runIndex =
            static_cast<uint32_t*>(getBytes(static_cast<size_t>(rows + 2) * sizeof(uint32_t)));
        if (t->runIndex == nullptr) return tableErr(rsNoMemory);
        std::memset(t->runIndex, 0, static_cast<size_t>(rows + 2) * sizeof(uint32_t));
    }
    return 0;
}

// Creates a table either in a file format, given by its index in the context, or in one of the
// memory layouts. The table comes from newTableObject, whose memOrg must match: memory layouts
// need kMemResident and file formats refuse it. On failure the table may be partly filled in and
// the caller still has to release it.
RenderStatus CreateTable(Table* t, int32_t dataType, const int32_t* resolution, int32_t format,
                         const char* name, uint32_t flags, const char* options) {
    RenderContext* ctx = t->context;
    if (dataType < 0 || dataType >= static_cast<int32_t>(ctx->dataTypeCount))
        return tableErr(rsDatatypeNotSupported);
    const bool file = format >= 0 && format < static_cast<int32_t>(ctx->formatCount);
    if (!file && !isLayout(format)) return tableErr(rsFormatNotSupported);
    if (file && t->memOrg == kMemResident) return tableErr(rsNeedsNotMemResident);
    if (isLayout(format) && t->memOrg != kMemResident) return tableErr(rsNeedsMemResident);
    if (format == kLayoutMip && dataType == kDataRuns) return tableErr(rsNeedsNotMemResident);

    // These fields are set before the format's setup and open callbacks run, because both work on
    // the table itself.
    t->format = format;
    t->dataType = dataType;
    t->elementSize = ctx->dataTypeSizes[dataType];
    switch (format) {
        case kLayout1D:
            t->maxDim = 0;
            break;
        case kLayout2D:
        case kLayoutMip:
        case kLayoutDepth:
            t->maxDim = 1;
            break;
        case kLayout3D:
            t->maxDim = 2;
            break;
        default:
            t->maxDim = ctx->formatMaxDim[format];
            break;
    }
    for (int i = 0; i <= t->maxDim; ++i) {
        if (resolution[i] < 0) return tableErr(rsInvalidArgument);
        // The aspect starts out equal to the resolution; setTableAspect can change it later.
        t->resolution[i] = t->aspect[i] = resolution[i];
    }
    tableInstallRunRoutines(t);
    if (name != nullptr)
        if (RenderStatus rc = setTableName(t, name); rc != 0) return rc;

    if (file) {
        // The file format learns the size through its option string. For 640 by 480 and options
        // "a=1" it receives "resolution=640,480 a=1".
        char text[96];
        int len =
            std::snprintf(text, sizeof text, "resolution=%ld", static_cast<long>(t->resolution[0]));
        for (int i = 1; i <= t->maxDim; ++i)
            len += std::snprintf(text + len, sizeof text - static_cast<size_t>(len), ",%ld",
                                 static_cast<long>(t->resolution[i]));
        const size_t optLen = options ? std::strlen(options) : 0;
        // The two extra bytes hold the space between the parts and the terminating zero.
        char* all = static_cast<char*>(getBytes(static_cast<size_t>(len) + 2 + optLen));
        if (all == nullptr) return tableErr(rsNoMemory);
        std::snprintf(all, static_cast<size_t>(len) + 2 + optLen, "%s %s", text,
                      options ? options : "");
        // Setup runs first because it is the step that can install the open callback tested next.
        RenderStatus rc = ctx->formatSetup[format](t);
        if (rc == 0)
            rc = t->open != nullptr
                     ? t->open(t, nullptr, name, flags | kAccessTruncate | kAccessCreate, all)
                     : tableErr(rsNotSupported);
        freeBytes(all);
        if (rc != 0) return rc;
    }
    if (format == kLayoutMip || format == kLayoutDepth) {
        if (RenderStatus rc = nativeOpen(t, nullptr, nullptr, flags, options); rc != 0) return rc;
        // Set only after nativeOpen has succeeded, so a failed open does not lead to nativeRelease
        // through this assignment.
        t->release = nativeRelease;
        if (format == kLayoutMip) {
            TableLevelDirectory* dir = tableLevels(t);
            int64_t w = t->resolution[0], h = t->resolution[1], total = 0;
            // Adds up the levels while the shorter side is at least 2; the last level is added
            // below. For 8 by 4 the loop adds 32 and 8 and ends at 2 by 1, so the total is 42
            // elements, or 168 bytes at 4 bytes each.
            for (int64_t m = w < h ? w : h; m >= 2; m /= 2, w /= 2, h /= 2) total += w * h;
            const int64_t bytes = t->elementSize * (total + w * h);
            // totalBytes has 32 bits, so a larger sum must be refused before the cast would cut it
            // off.
            if (bytes > 0xFFFFFFFFll) return tableErr(rsNoMemory);
            dir->totalBytes = static_cast<uint32_t>(bytes);
            // Rounds up to whole blocks of 16384 bytes: 168 bytes take one block and 16385 take
            // two.
            dir->blockCount = static_cast<int16_t>((dir->totalBytes + 16383) / 16384);
            dir->faceWidth = static_cast<int16_t>(t->resolution[0] / 6);
            dir->currentLevel = 0;
            dir->bias = static_cast<float>(dir->biasFixed) / 65536.0f;
            dir->storedElementBytes =
                (format == kFormatNativeBump || dataType == kDataBump) ? 8 : 4;
        }
    }
    // Has to follow the directory setup above, since the size of a mip-mapped table is read from
    // totalBytes.
    if (RenderStatus rc = allocTableData(t); rc != 0) return rc;
    t->sample = sampleNotSupported;
    if (t->memOrg == kMemResident && dataType != kDataRuns) {
        const RenderStatus rc = setTableSampleType(t, -1, 0, nullptr);
        // A data type without a default sampler is accepted: the table can still store elements,
        // and only other errors end the creation.
        if (rc != 0 && statusCode(rc) != rsSampletypeNotSupported) return rc;
    }
    return 0;
}

// Opens an existing file for a table that is not memory-resident. The format is identified first,
// its callbacks are installed, and then open and readHeader run in that order, since the size is
// known only after the header. An error can leave the table partly set up, and the caller still
// releases it.
RenderStatus openTable(Table* t, int32_t dataType, const char* searchPath, const char* fileName,
                       uint32_t flags, const char* options) {
    if (t->memOrg == kMemResident) return tableErr(rsNeedsNotMemResident);
    if (flags & kAccessCreate) return tableErr(rsInvalidArgument);
    // -1 means that the options named no level.
    int32_t curlevel = -1;
    if (options != nullptr && *options != '\0') {
        const OptionDesc desc[] = {{"curlevel", &curlevel, optInt, 1, 0},
                                   {nullptr, nullptr, 0, 0, 0}};
        if (RenderStatus rc = parseOptions(desc, options); rc != 0) return rc;
    }
    RenderContext* ctx = t->context;
    if (dataType < 0 || dataType >= static_cast<int32_t>(ctx->dataTypeCount))
        return tableErr(rsDatatypeNotSupported);
    t->dataType = dataType;
    t->elementSize = ctx->dataTypeSizes[dataType];
    int32_t format = -1;
    if (RenderStatus rc = identifyTableFormat(searchPath, fileName, ctx, &format, options); rc != 0)
        return rc;
    t->format = format;
    t->maxDim = ctx->formatMaxDim[format];
    std::memset(t->resolution, 0, sizeof t->resolution);
    std::memset(t->aspect, 0, sizeof t->aspect);
    // Cleared so that a flush callback from earlier use does not survive a setup that installs
    // none.
    t->flush = nullptr;
    if (RenderStatus rc = ctx->formatSetup[format](t); rc != 0) return rc;
    if (t->open == nullptr || t->readHeader == nullptr) return tableErr(rsNotSupported);
    if (RenderStatus rc = t->open(t, searchPath, fileName, flags, options); rc != 0) return rc;
    if (RenderStatus rc = t->readHeader(t); rc != 0) return rc;
    // A texture's size comes from its file: a claim beyond the limit would
    // cost the memory of the whole picture before a pixel is read.
    const int64_t pixels = tableElementCount(t);
    if (pixels < 0 || pixels > tablePixelLimit()) return tableErr(rsNoMemory);
    // The level can be set only now, because setTableCurLevel checks it against the directory. For
    // a table without mip levels the option is ignored.
    if (curlevel >= 0 && (t->flags & kTableMipMapped))
        if (RenderStatus rc = setTableCurLevel(t, static_cast<uint32_t>(curlevel)); rc != 0)
            return rc;
    // RGB8 elements carry no alpha, so the table counts as opaque.
    if (dataType == kDataRGB8) t->flags |= kTableOpaque;
    // A native bump file can be read only as bump data, and a native depth file only as RGBA8,
    // runs or depth. Other formats are not restricted here.
    const bool agree = !((format == kFormatNativeBump && dataType != kDataBump) ||
                         (format == kFormatNativeDepth && dataType != kDataRGBA8 &&
                          dataType != kDataRuns && dataType != kDataDepth));
    if (!agree) {
        if (t->release != nullptr) {
            const RenderStatus rc = t->release(t);
            // Cleared so that tableDestroy does not run the release a second time.
            t->release = nullptr;
            if (rc != 0) return rc;
        }
        return tableErr(rsDatatypeNotSupported);
    }
    t->sample = sampleNotSupported;
    tableInstallRunRoutines(t);
    // Memory tables were turned away at the top, so no buffer is allocated: kFileResident returns
    // 0 and any other value an error.
    return allocTableData(t);
}

// out must have room for maxDim + 1 values.
RenderStatus getTableResolution(const Table* t, int32_t* out) {
    for (int i = 0; i <= t->maxDim; ++i) out[i] = t->resolution[i];
    return 0;
}

// Changes only the numbers. An existing data buffer and run index keep their size, so a larger
// resolution set after allocation would no longer match them.
RenderStatus setTableResolution(Table* t, const int32_t* in) {
    for (int i = 0; i <= t->maxDim; ++i) t->resolution[i] = in[i];
    return 0;
}

RenderStatus getTableAspect(const Table* t, int32_t* out) {
    for (int i = 0; i <= t->maxDim; ++i) out[i] = t->aspect[i];
    return 0;
}

RenderStatus setTableAspect(Table* t, const int32_t* in) {
    for (int i = 0; i <= t->maxDim; ++i) t->aspect[i] = in[i];
    return 0;
}

// Reports the current mip level if the directory has a size for it, otherwise the full resolution.
// A one-dimensional table has height 1.
void tableCurrentLevelSize(const Table* t, int32_t* w, int32_t* h) {
    const auto* dir = static_cast<const TableLevelDirectory*>(t->levelInfo);
    if ((t->flags & kTableMipMapped) && dir != nullptr && dir->currentLevel < kMaxLevels &&
        dir->levels[dir->currentLevel].width > 0) {
        *w = dir->levels[dir->currentLevel].width;
        *h = dir->levels[dir->currentLevel].height;
        return;
    }
    *w = t->resolution[0];
    *h = t->maxDim >= 1 ? t->resolution[1] : 1;
}

// The byte offset of the current level within data, or 0 for a table without levels.
uint32_t tableCurrentLevelOffset(const Table* t) {
    const auto* dir = static_cast<const TableLevelDirectory*>(t->levelInfo);
    if ((t->flags & kTableMipMapped) && dir != nullptr && dir->currentLevel < kMaxLevels)
        return dir->levels[dir->currentLevel].offset;
    return 0;
}

RenderStatus getTableLevelResolution(const Table* t, int32_t out[2]) {
    tableCurrentLevelSize(t, &out[0], &out[1]);
    return 0;
}

// A name longer than the buffer is cut, but the result is terminated. A table without a name gives
// an empty string.
RenderStatus getTableName(const Table* t, char* buf, size_t size) {
    if (buf == nullptr || size == 0) return 0;
    std::snprintf(buf, size, "%s", t->name ? t->name : "");
    return 0;
}

RenderStatus setTableName(Table* t, const char* name) {
    // The copy is made before the old name is freed, so passing the table's own name works and a
    // failed allocation leaves the old name in place.
    char* copy = copyString(name ? name : "");
    if (copy == nullptr) return tableErr(rsNoMemory);
    freeBytes(t->name);
    t->name = copy;
    return 0;
}

RenderStatus getTableCurLevel(const Table* t, uint32_t* level) {
    const auto* dir = static_cast<const TableLevelDirectory*>(t->levelInfo);
    if (!(t->flags & kTableMipMapped) || dir == nullptr) return tableErr(rsTableNotMipped);
    *level = dir->currentLevel;
    return 0;
}

RenderStatus setTableCurLevel(Table* t, uint32_t level) {
    TableLevelDirectory* dir = tableLevels(t);
    if (!(t->flags & kTableMipMapped) || dir == nullptr) return tableErr(rsTableNotMipped);
    // A negative levelCount is treated as 0, because the cast to unsigned would otherwise turn it
    // into a huge limit.
    if (level >= static_cast<uint32_t>(dir->levelCount > 0 ? dir->levelCount : 0))
        return tableErr(rsInvalidArgument);
    dir->currentLevel = level;
    return 0;
}

// Keeps the bias both as a float and with 16 fractional bits, so the two fields must change
// together: 0.5 is stored as 32768.
RenderStatus setTableMipBias(Table* t, float bias) {
    TableLevelDirectory* dir = tableLevels(t);
    if (!(t->flags & kTableMipMapped) || dir == nullptr) return tableErr(rsTableNotMipped);
    dir->bias = bias;
    const double fixed = static_cast<double>(bias) * 65536.0;
    // Saturates instead of overflowing: a bias of 40000 would need 2621440000 and is stored as
    // INT32_MAX.
    dir->biasFixed = fixed >= 2147483647.0    ? INT32_MAX
                     : fixed <= -2147483648.0 ? INT32_MIN
                                              : static_cast<int32_t>(fixed);
    return 0;
}

// index holds the column, then the row, within the current level. In a level 640 wide, column 3 of
// row 2 is element 1283, at 4 bytes each 5132 bytes past the level's start. The range is not
// checked, and data must be allocated.
uint8_t* tableElementAddress(Table* t, const int32_t* index) {
    int32_t w, h;
    tableCurrentLevelSize(t, &w, &h);
    const int64_t i = static_cast<int64_t>(index[1]) * w + index[0];
    return t->data + tableCurrentLevelOffset(t) + i * t->elementSize;
}

// Here i counts elements from the start of the current level, running on from row to row.
uint8_t* tableElementAddress1D(Table* t, int32_t i) {
    return t->data + tableCurrentLevelOffset(t) + static_cast<int64_t>(i) * t->elementSize;
}

// Two extra bytes cover the slash and the terminating zero: "maps" and "wood.tif" give
// "maps/wood.tif". The caller frees the result, which is null when memory runs out.
char* tableJoinPath(const char* dir, const char* name) {
    const size_t n = std::strlen(dir) + std::strlen(name) + 2;
    char* p = static_cast<char*>(getBytes(n));
    if (p != nullptr) std::snprintf(p, n, "%s/%s", dir, name);
    return p;
}

}  // namespace vlr
