// Image tables: the library's container for sampled data (textures, bump
// maps, environments, depth maps, one-dimensional ramps). One record serves
// memory-resident tables (one element buffer) and file-resident ones (rows
// move through the seven callbacks of the table's file format).
//
// A table object is made by newTableObject with its memory organisation,
// then given contents by exactly one of CreateTable (new data) or openTable
// (an existing file); createTableFromFile loads a file into memory. Rows
// move through getRun/putRun, samples through `sample`. releaseTable ends
// the object when the last reference goes; every path of the destroy frees
// the record. All failures carry the TABLE_ERROR category.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/render/memory.h"
#include "core/render/status.h"

namespace vlr {

struct RenderContext;
struct Table;

// --- flags, data types, layouts --------------------------------------------

inline constexpr uint32_t kTableCompressed = 0x1;
inline constexpr uint32_t kTableBottomUp = 0x2;
inline constexpr uint32_t kTableReadInOrder = 0x4;
inline constexpr uint32_t kTableWriteInOrder = 0x8;
inline constexpr uint32_t kTableRepeat = 0x100;
inline constexpr uint32_t kTableMipMapped = 0x200;
inline constexpr uint32_t kTableHasVector = 0x400;
inline constexpr uint32_t kTableClamp = 0x800;
inline constexpr uint32_t kTableMirrorS = 0x1000;
inline constexpr uint32_t kTableMirrorT = 0x2000;
inline constexpr uint32_t kTableOpaque = 0x10000;
inline constexpr uint32_t kTableFlag2 = 0x20000;
inline constexpr uint32_t kTableAttributeBits = 0xFF0000;
inline constexpr uint32_t kTableSwapped = 0x1000000;
inline constexpr uint32_t kTableNoRowOrder = 0x2000000;
inline constexpr uint32_t kTableModified = 0x4000000;
inline constexpr uint32_t kTableCube = 0x8000000;

inline constexpr int32_t kDataRGBA8 = 0;
inline constexpr int32_t kDataRuns = 2;
inline constexpr int32_t kDataByte = 3;
inline constexpr int32_t kDataBump = 8;
inline constexpr int32_t kDataDepth = 10;
inline constexpr int32_t kDataRGB8 = 11;

inline constexpr int32_t kMemResident = 0;
inline constexpr int32_t kMemUnsupported = 1;
inline constexpr int32_t kFileResident = 2;

// Built-in format indices of the registry.
inline constexpr int32_t kFormatNativeRuns = 0;     // storage code 11
inline constexpr int32_t kFormatNative = 1;         // code 2
inline constexpr int32_t kFormatNativeMip = 2;      // code 22
inline constexpr int32_t kFormatNativeMip28 = 3;    // code 28
inline constexpr int32_t kFormatNativeBump = 4;     // code 29
inline constexpr int32_t kFormatNativeByte1D = 5;   // code 24
inline constexpr int32_t kFormatNativeColor1D = 6;  // code 23
inline constexpr int32_t kFormatNativeDepth = 7;    // code 30
inline constexpr int32_t kFormatBitmap = 8;
inline constexpr int32_t kFormatTarga = 9;
inline constexpr int32_t kFormatGIF = 10;
inline constexpr int32_t kFormatTIFF = 11;
inline constexpr int32_t kFormatPix = 12;
// Memory layouts.
inline constexpr int32_t kLayout1D = 100;
inline constexpr int32_t kLayout2D = 101;
inline constexpr int32_t kLayout3D = 102;
inline constexpr int32_t kLayoutMip = 103;
inline constexpr int32_t kLayoutDepth = 104;

// Access flags of table files and the format `open` callbacks.
inline constexpr uint32_t kAccessRead = 1;
inline constexpr uint32_t kAccessWrite = 2;
inline constexpr uint32_t kAccessReadWrite = 4;
inline constexpr uint32_t kAccessTruncate = 8;
inline constexpr uint32_t kAccessCreate = 16;
inline constexpr uint32_t kAccessExclusive = 32;

// --- records ---------------------------------------------------------------

// A run of equal colour, the element of data type 2 (6 bytes).
struct SBRun {
    int16_t count;
    uint8_t r, g, b, a;
};
static_assert(sizeof(SBRun) == 6);

inline constexpr int kMaxLevels = 15;
inline constexpr size_t kDirStoredBytes = 132;  // levelCount .. levels

struct TableLevel {
    int16_t width, height;
    uint32_t offset;  // bytes from the first texel of level 0
};

// The first 132 bytes (levelCount .. levels) are also its stored form.
struct TableLevelDirectory {
    int16_t levelCount;
    int16_t minSide;
    int32_t biasFixed;  // 16.16
    uint32_t totalBytes;
    TableLevel levels[kMaxLevels];
    int16_t blockCount;
    int16_t faceWidth;
    int32_t storedElementBytes;
    uint32_t currentLevel;
    float bias;
};
static_assert(offsetof(TableLevelDirectory, blockCount) == kDirStoredBytes);

// The depth-map record carried by depth tables: words 0-3 f32, 4-11 i32,
// 12-15 f32; word 2 is the smallest depth and word 3 the largest.
struct DepthMapRecord {
    uint32_t words[16];
};

// --- callbacks -------------------------------------------------------------

// Runs: position (x, then y), count elements (records when writing runs);
// outCount gets what moved.
using TableRunFn = RenderStatus (*)(Table* t, const int32_t* pos, int32_t count, int32_t* outCount,
                                    void* buffer);
using TableOpenFn = RenderStatus (*)(Table* t, const char* searchPath, const char* name,
                                     uint32_t flags, const char* options);
using TableFn = RenderStatus (*)(Table* t);
// Scalar sampler: coordinates (s, or s and t), the footprint (a float, may be
// null; the cube samplers take a pointer to the face number instead), result.
using TableSampleFn = RenderStatus (*)(Table* t, const float* coords, const void* footprint,
                                       void* result);
// Vector sampler: n coordinate sets, footprints (may be null), results.
using TableVectorSampleFn = RenderStatus (*)(Table* t, const float* coords, const float* footprints,
                                             void* results, int32_t n);

struct Table {
    LibObject obj;  // destroy = tableDestroy
    uint32_t flags;
    int32_t format;  // registry index, a layout 100..104, or -1
    char* name;
    int32_t maxDim;  // dimensions minus one
    int32_t resolution[3];
    int32_t aspect[3];
    int32_t sampleType;
    void* levelInfo;  // TableLevelDirectory*, or DepthMapRecord* for depth maps
    int32_t memOrg;
    uint32_t* runIndex;  // data type 2 memory tables
    int32_t dataType;
    int32_t elementSize;
    void* formatData;
    uint8_t* data;
    size_t dataBytes;  // size of `data`
    RenderContext* context;
    TableRunFn getRun;
    TableRunFn putRun;
    TableSampleFn sample;
    TableVectorSampleFn sampleFiltered;
    TableRunFn read;
    TableRunFn write;
    TableFn flush;
    TableOpenFn open;
    TableFn readHeader;
    TableFn close;
    TableFn release;
};

inline TableLevelDirectory* tableLevels(Table* t) {
    return static_cast<TableLevelDirectory*>(t->levelInfo);
}

// --- table object ------------------------------------------------------------

[[nodiscard]] RenderStatus newTableObject(Table** out, RenderContext* ctx, int32_t memOrg);
RenderStatus releaseTable(Table* t);
RenderStatus tableDestroy(Table* t);
[[nodiscard]] RenderStatus CreateTable(Table* t, int32_t dataType, const int32_t* resolution,
                                       int32_t format, const char* name, uint32_t flags,
                                       const char* options);
[[nodiscard]] RenderStatus openTable(Table* t, int32_t dataType, const char* searchPath,
                                     const char* fileName, uint32_t flags, const char* options);
[[nodiscard]] RenderStatus flushTable(Table* t);
[[nodiscard]] RenderStatus closeTable(Table* t);
RenderStatus setTableIOCallbacks(Table* t, TableRunFn read, TableRunFn write, TableFn flush,
                                 TableOpenFn open, TableFn readHeader, TableFn close,
                                 TableFn release);
RenderStatus getTableResolution(const Table* t, int32_t* out);
RenderStatus setTableResolution(Table* t, const int32_t* in);
RenderStatus getTableAspect(const Table* t, int32_t* out);
RenderStatus setTableAspect(Table* t, const int32_t* in);
RenderStatus getTableLevelResolution(const Table* t, int32_t out[2]);
RenderStatus getTableName(const Table* t, char* buf, size_t size);
[[nodiscard]] RenderStatus setTableName(Table* t, const char* name);
[[nodiscard]] RenderStatus getTableCurLevel(const Table* t, uint32_t* level);
[[nodiscard]] RenderStatus setTableCurLevel(Table* t, uint32_t level);
[[nodiscard]] RenderStatus setTableMipBias(Table* t, float bias);
uint8_t* tableElementAddress(Table* t, const int32_t* index);
uint8_t* tableElementAddress1D(Table* t, int32_t i);
// Allocates the element buffer (and the run index of data type 2).
[[nodiscard]] RenderStatus allocTableData(Table* t);
// The most pixels a table opened from a file may have, a setting (0 brings
// back the default, 64 M pixels): a file whose header claims more is refused
// with TABLE_ERROR | NO_MEMORY before anything is allocated for its pixels.
inline constexpr int64_t kDefaultTablePixelLimit = int64_t{64} << 20;
void tableSetPixelLimit(int64_t pixels);
[[nodiscard]] int64_t tablePixelLimit();

// --- run access ------------------------------------------------------------

RenderStatus readTableRun(Table* t, const int32_t* pos, int32_t count, int32_t* outCount,
                          void* buffer);
RenderStatus readTableRun1D(Table* t, const int32_t* pos, int32_t count, int32_t* outCount,
                            void* buffer);
RenderStatus writeTableRun(Table* t, const int32_t* pos, int32_t count, int32_t* outCount,
                           void* buffer);
RenderStatus writeTableRun1D(Table* t, const int32_t* pos, int32_t count, int32_t* outCount,
                             void* buffer);
[[nodiscard]] RenderStatus prepareMipTable(Table* src, Table* dst, const char* name, uint32_t flags,
                                           const char* options, int32_t dataType, int32_t format,
                                           int32_t* levels, int32_t* repeat, int32_t* minSide);

// --- run records -------------------------------------------------------------

RenderStatus rgbToSBRuns(const uint8_t* pixels, int32_t n, SBRun* out, int32_t* outCount);
RenderStatus rgbaToSBRuns(const uint8_t* pixels, int32_t n, SBRun* out, int32_t* outCount);
RenderStatus CompactSBrun(SBRun* runs, int32_t* count);

// --- copy, load, conversions -----------------------------------------------

[[nodiscard]] RenderStatus copyTable(Table* src, Table* dst, const char* options);
RenderStatus copyTableAttributes(Table* src, Table* dst);
[[nodiscard]] RenderStatus copyRowOrder(const Table* src, int32_t srcRole, const Table* dst,
                                        int32_t dstRole, int32_t* reverse);
[[nodiscard]] RenderStatus createTableFromFile(Table* t, int32_t dataType, const char* name,
                                               const char* searchPath, const char* fileName,
                                               const char* options);
[[nodiscard]] RenderStatus resizeTable(Table* src, Table* dst, const char* options);
[[nodiscard]] RenderStatus img2env(Table* posX, Table* posY, Table* posZ, Table* negX, Table* negY,
                                   Table* negZ, Table* dst, const char* name, uint32_t flags);
[[nodiscard]] RenderStatus img2txr(Table* src, Table* dst, const char* name, uint32_t flags,
                                   const char* options);
[[nodiscard]] RenderStatus img2bmp(Table* src, Table* dst, const char* name, uint32_t flags,
                                   const char* options);
[[nodiscard]] RenderStatus create1D(int32_t dataType, int32_t n, int32_t k, float* positions,
                                    const uint8_t* colours, Table* t, const char* name,
                                    uint32_t flags, const char* options);
[[nodiscard]] RenderStatus procimg(Table* src, Table* dst, const char* options);

// --- samplers --------------------------------------------------------------

[[nodiscard]] RenderStatus setTableSampleType(Table* t, int32_t sampleType, uint32_t reserved,
                                              TableSampleFn user);
float fltlog2(float x);
// Samples n coordinate pairs st (footprints fp, or none) through the table's
// sampler into out, `width` floats apart; the first failing status, or 0.
[[nodiscard]] RenderStatus tableSampleRun(Table* t, const float* st, const float* fp, float* out,
                                          int32_t width, int32_t n);

}  // namespace vlr

namespace vlr {
// The sampler members (installed by setTableSampleType; named for tests and
// for callers that pick one themselves).
RenderStatus smplRGBA8Pt(Table*, const float*, const void*, void*);
RenderStatus smplRGB8Pt(Table*, const float*, const void*, void*);
RenderStatus smplBumpPt(Table*, const float*, const void*, void*);
RenderStatus s2DRGBA8Tbl(Table*, const float*, const void*, void*);
RenderStatus s2DRGB8Tbl(Table*, const float*, const void*, void*);
RenderStatus s2DBumpTbl(Table*, const float*, const void*, void*);
RenderStatus s1DRGBA8Tbl(Table*, const float*, const void*, void*);
RenderStatus s1DRGB8Tbl(Table*, const float*, const void*, void*);
RenderStatus smplRGBA8MM(Table*, const float*, const void*, void*);
RenderStatus smplRGB8MM(Table*, const float*, const void*, void*);
RenderStatus smplBumpMM(Table*, const float*, const void*, void*);
RenderStatus s2DCubeEnv(Table*, const float*, const void*, void*);
RenderStatus s2DRGB8CbEnv(Table*, const float*, const void*, void*);
RenderStatus vsmplBumpMM(Table*, const float*, const float*, void*, int32_t);
}  // namespace vlr
