// Rendering library status words. Every operation answers one 32-bit
// RenderStatus: 0 is success; otherwise the low 16 bits are a code, bits
// 16-24 the categories added by the layers a failure passed through, bit 29
// says the application's error callback asked to stop, bit 30 that the render
// is being abandoned (such a status is passed up unchanged by every layer).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlr {

using RenderStatus = uint32_t;

// Categories: each layer ORs its own into a status on the way up.
inline constexpr RenderStatus rsRenderError = 0x1u << 16;
inline constexpr RenderStatus rsAttrError = 0x2u << 16;
inline constexpr RenderStatus rsLightError = 0x4u << 16;
inline constexpr RenderStatus rsTableError = 0x8u << 16;
inline constexpr RenderStatus rsGeomError = 0x10u << 16;
inline constexpr RenderStatus rsShadowError = 0x20u << 16;
inline constexpr RenderStatus rsPacketError = 0x40u << 16;
inline constexpr RenderStatus rsPrimitiveError = 0x80u << 16;
inline constexpr RenderStatus rsUserDefError = 0x100u << 16;

inline constexpr RenderStatus rsErrorCallbackAbort = 0x20000000u;
inline constexpr RenderStatus rsTerminate = 0x40000000u;

// Codes (the complete list; any other number prints as unknown).
inline constexpr RenderStatus rsFailure = 1;
inline constexpr RenderStatus rsNotSupported = 2;
inline constexpr RenderStatus rsInfoMissing = 3;
inline constexpr RenderStatus rsNoMemory = 4;
inline constexpr RenderStatus rsInvalidArgument = 5;
inline constexpr RenderStatus rsStubbedOut = 6;
inline constexpr RenderStatus rsNoSpans = 41;
inline constexpr RenderStatus rsNoEdgeTrackers = 42;
inline constexpr RenderStatus rsNoYsortElements = 43;
inline constexpr RenderStatus rsNoPassiveEdges = 44;
inline constexpr RenderStatus rsNoInstanceMarkers = 46;
inline constexpr RenderStatus rsNoYsortMarkers = 47;
inline constexpr RenderStatus rsRedefinedGeometry = 51;
inline constexpr RenderStatus rsBadBucket = 90;
inline constexpr RenderStatus rsEdgeMismatch = 91;
inline constexpr RenderStatus rsUnknownShader = 94;
inline constexpr RenderStatus rsNonzeroRef = 95;
inline constexpr RenderStatus rsBadNumVars = 96;
inline constexpr RenderStatus rsDegenerateGeometry = 97;
inline constexpr RenderStatus rsNonPlanarGeometry = 98;
inline constexpr RenderStatus rsSurfaceNormalsRequired = 99;
inline constexpr RenderStatus rsOpenError = 100;
inline constexpr RenderStatus rsCreateError = 101;
inline constexpr RenderStatus rsWriteError = 102;
inline constexpr RenderStatus rsReadError = 103;
inline constexpr RenderStatus rsCloseError = 104;
inline constexpr RenderStatus rsUnlinkError = 105;
inline constexpr RenderStatus rsSeekError = 106;
inline constexpr RenderStatus rsBadBufsize = 107;
inline constexpr RenderStatus rsReadOnlyField = 110;
inline constexpr RenderStatus rsNoIntrinsicColor = 119;
inline constexpr RenderStatus rsLinkFailure = 120;
inline constexpr RenderStatus rsBadAttrOffset = 121;
inline constexpr RenderStatus rsMissingAttrList = 122;
inline constexpr RenderStatus rsNullDescriptor = 123;
inline constexpr RenderStatus rsReturnTypeMismatch = 124;
inline constexpr RenderStatus rsLightHasNoDirection = 125;
inline constexpr RenderStatus rsInvalidVector = 126;
inline constexpr RenderStatus rsInvalidProcFlag = 127;
inline constexpr RenderStatus rsInsufficientExtras = 128;
inline constexpr RenderStatus rsInvalidGlobalAfter = 129;
inline constexpr RenderStatus rsInvalidGlobalEnvironment = 130;
inline constexpr RenderStatus rsCallbackUndefined = 131;
inline constexpr RenderStatus rsCallbackMissing = 132;
inline constexpr RenderStatus rsRootExtentRequired = 133;
inline constexpr RenderStatus rsDmapMappingError = 134;
inline constexpr RenderStatus rsMatchParseError = 140;
inline constexpr RenderStatus rsBadMagic = 141;
inline constexpr RenderStatus rsUnsupportedFloatFmt = 142;
inline constexpr RenderStatus rsUnsupportedPacFmt = 143;
inline constexpr RenderStatus rsPacParsePremEof = 144;
inline constexpr RenderStatus rsPacParseEof = 145;
inline constexpr RenderStatus rsPacParseTooFewArgs = 146;
inline constexpr RenderStatus rsPacParseIllegalDigit = 147;
inline constexpr RenderStatus rsUnsupportedPrimitivePac = 148;
inline constexpr RenderStatus rsNoOpenWindow = 150;
inline constexpr RenderStatus rsBadHardwareConfig = 151;
inline constexpr RenderStatus rsInvalidShadowMapFileName = 155;
inline constexpr RenderStatus rsMissingMapData = 156;
inline constexpr RenderStatus rsStreamOpenFailed = 160;
inline constexpr RenderStatus rsStreamFlushFailed = 161;
inline constexpr RenderStatus rsStreamCopyFailed = 162;
inline constexpr RenderStatus rsStreamFetchFailed = 163;
inline constexpr RenderStatus rsStreamStoreFailed = 164;
inline constexpr RenderStatus rsPrimUnknownType = 170;
inline constexpr RenderStatus rsPrimMultipleCallsToActivate = 171;
inline constexpr RenderStatus rsPrimBadPrimitive = 172;
inline constexpr RenderStatus rsUnknownBoundType = 173;
inline constexpr RenderStatus rsSpatialSubdivideAddError = 180;
inline constexpr RenderStatus rsSpatialSubdivideRayError = 181;
inline constexpr RenderStatus rsSpatialSubdivideTerminateRay = 182;
inline constexpr RenderStatus rsSpatialSubdivideIntersectFound = 183;
inline constexpr RenderStatus rsUnknownRayType = 190;
inline constexpr RenderStatus rsBadFilter = 191;
inline constexpr RenderStatus rsBadProcFlags = 192;
inline constexpr RenderStatus rsUnknownRendererType = 195;
inline constexpr RenderStatus rsBadZdist = 200;
inline constexpr RenderStatus rsBadAovdist = 201;
inline constexpr RenderStatus rsInvalidCameraUpVector = 202;
inline constexpr RenderStatus rsInvalidCameraViewVector = 203;
inline constexpr RenderStatus rsDatatypeNotSupported = 210;
inline constexpr RenderStatus rsNumDimensionsNotSupported = 211;
inline constexpr RenderStatus rsMemorgNotSupported = 212;
inline constexpr RenderStatus rsSampletypeNotSupported = 213;
inline constexpr RenderStatus rsFormatNotSupported = 214;
inline constexpr RenderStatus rsCantDetermineFormat = 215;
inline constexpr RenderStatus rsSequentialReadOnly = 216;
inline constexpr RenderStatus rsSequentialWriteOnly = 217;
inline constexpr RenderStatus rsBadFile = 218;
inline constexpr RenderStatus rsTableNotMipped = 219;
inline constexpr RenderStatus rsTablesDifferentSize = 220;
inline constexpr RenderStatus rsCantConvertData = 221;
inline constexpr RenderStatus rsNeedsNotMemResident = 222;
inline constexpr RenderStatus rsNeedsMemResident = 223;
inline constexpr RenderStatus rsPartialSbrun = 224;
inline constexpr RenderStatus rsInvalidCropWindow = 230;
inline constexpr RenderStatus rsInvalidFilterType = 330;
inline constexpr RenderStatus rsInvalidRayTraceFilterType = 331;
inline constexpr RenderStatus rsOpenDumpFileError = 400;
inline constexpr RenderStatus rsEtErrorStrLen = 500;

// The size of buffer that formatStatusText is meant to be given.
inline constexpr size_t kStatusTextSize = rsEtErrorStrLen;

inline constexpr RenderStatus statusCode(RenderStatus s) {
    return s & 0xFFFFu;
}

// Adds a layer's category unless the status is empty or already terminating.
inline constexpr RenderStatus statusAddCategory(RenderStatus s, RenderStatus category) {
    return (s == 0 || (s & rsTerminate) != 0) ? s : (s | category);
}

struct RenderContext;

// The application's error callback: 0 = go on, anything else = stop.
using ErrorCallback = int (*)(RenderStatus status, uint32_t arg);

// Writes "Vistor error: Category: ... (n)  Code: ... (n)\n" into buf, cut to
// size - 1 characters and always terminated; returns buf. `unused` is ignored.
char* formatStatusText(RenderStatus status, uint32_t unused, char* buf, size_t size);

// The name of a code, or null for a number that is not a code.
const char* statusCodeName(RenderStatus code);

// Offers a mid-render failure to the context's error callback. Returns a
// status carrying TERMINATE unchanged without calling anything; 0 when there
// is no callback or it answers 0 (skip the item); else status | 0x60000000.
[[nodiscard]] RenderStatus errorHandler(RenderStatus status, RenderContext* ctx, uint32_t arg);

// Stores the callback (or none); returns 0.
RenderStatus contextSetErrorCallback(RenderContext* ctx, ErrorCallback cb);

}  // namespace vlr
