// The table format registry of a render context: per format a dimension
// count, a setup function and an identify function, in three parallel
// arrays. The built-in arrays are constant; the first registration replaces
// them by owned copies (formatCount above 13 means owned).
#include "core/render/base/context_internal.h"
#include "core/render/stubs.h"

namespace vlr {
namespace {

constexpr int32_t kDataTypeSizes[kBuiltinDataTypes] = {4, 8, 6, 1, 2, 4, 4, 8, 8, 4, 8, 3};
constexpr int32_t kFormatMaxDim[kBuiltinFormats] = {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1};

int identifyNone(const char*, const char*) { return 0; }
RenderStatus setupNone(Table*) { return rsTableError | rsNotSupported; }

constexpr TableSetupFn kFormatSetup[kBuiltinFormats] = {
    setupNone, setupNone, setupNone, setupNone, setupNone, setupNone, setupNone,
    setupNone, setupNone, setupNone, PxlTblExtGIFSetup, PxlTblExtTIFFSetup, setupNone,
};
constexpr TableIdentifyFn kFormatIdentify[kBuiltinFormats] = {
    identifyNone, identifyNone, identifyNone, identifyNone, identifyNone,
    identifyNone, identifyNone, identifyNone, identifyNone, identifyNone,
    PxlTblExtGIFIdentify, PxlTblExtTIFFIdentify, identifyNone,
};

}  // namespace

void tableRegistryInit(RenderContext* ctx) {
    ctx->searchPath = nullptr;
    ctx->dataTypeCount = kBuiltinDataTypes;
    ctx->formatCount = kBuiltinFormats;
    ctx->dataTypeSizes = kDataTypeSizes;
    ctx->formatMaxDim = kFormatMaxDim;
    ctx->formatSetup = kFormatSetup;
    ctx->formatIdentify = kFormatIdentify;
}

void tableRegistryFree(RenderContext* ctx) {
    freeBytes(ctx->searchPath);
    ctx->searchPath = nullptr;
    if (ctx->formatCount > kBuiltinFormats) {
        freeBytes(const_cast<int32_t*>(ctx->formatMaxDim));
        freeBytes(const_cast<TableSetupFn*>(ctx->formatSetup));
        freeBytes(const_cast<TableIdentifyFn*>(ctx->formatIdentify));
    }
    tableRegistryInit(ctx);
}

}  // namespace vlr
