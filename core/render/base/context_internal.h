// The render context record, for the library's own modules. Callers outside
// the library hold the context as an opaque handle (core/render/context.h).
#pragma once

#include <cstdint>

#include "core/render/context.h"
#include "core/render/memory.h"
#include "core/render/table_format.h"

namespace vlr {

struct Table;
struct PrimClass;
struct Stream;
struct UserProcRecord;

inline constexpr uint32_t kBuiltinDataTypes = 12;
inline constexpr uint32_t kBuiltinFormats = 13;
inline constexpr int kBuiltinPrimClasses = 9;
// Bytes of one hit record in the context's hit pool; the ray-hit record of
// the primitives must fit in it.
inline constexpr uint32_t kContextHitBytes = 96;
// Polygon data blocks (polyNewData) of up to kPolyBlockPoolCount *
// kPolyBlockPoolStep bytes come from the context's pools, one a size class
// of kPolyBlockPoolStep bytes: an application making a polygon at a time
// then costs no heap call for each, and the pools' slabs serve the next
// context when this one goes.
inline constexpr int32_t kPolyBlockPoolCount = 32;
inline constexpr size_t kPolyBlockPoolStep = 16;

struct RenderContext {
    uint16_t randomState;  // the library's 16-bit generator (nextRandom)
    ErrorCallback errorCallback;
    char* searchPath;  // blank-separated table directories; owned
    uint32_t dataTypeCount;
    uint32_t formatCount;
    const int32_t* dataTypeSizes;
    const int32_t* formatMaxDim;  // dimensions minus one, per format
    const TableSetupFn* formatSetup;
    const TableIdentifyFn* formatIdentify;
    uint32_t reserved;
    PrimClass* userClasses;  // chain of registered classes
    uint16_t userClassCount;
    int32_t nextPrimitiveId;
    int32_t nextSerial;
    BlockPool* hitPool;
    BlockPool* numberedPool;
    PrimClass* classes;  // this context's copies of the built-in classes
    int32_t dumpFile;    // -1 when no dump is open
    Stream* dumpStream;
    UserProcRecord* userProcs;  // chain of the application's user procedures
    // Made on first use; the context holds each once and every block its own.
    BlockPool* polyBlockPools[kPolyBlockPoolCount];
};

// A 16-aligned block of `bytes` from the context's pool of its size class,
// or null (longer than the pools serve, or no memory). Each block holds its
// pool, so a block may outlive the context.
[[nodiscard]] void* contextAllocPolyBlock(RenderContext* ctx, size_t bytes);
// Gives a contextAllocPolyBlock block back to its pool.
void contextFreePolyBlock(void* block);

// Primitive classes of a context. The primitive module defines these:
// copy the built-in classes into ctx->classes (status on failure), and free
// the copies and every registered class.
[[nodiscard]] RenderStatus primContextCopyClasses(RenderContext* ctx);
void primContextFreeClasses(RenderContext* ctx);

// The table format registry's end of a context (table module).
void tableRegistryInit(RenderContext* ctx);
void tableRegistryFree(RenderContext* ctx);

}  // namespace vlr
