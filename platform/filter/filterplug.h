// Raster filter plug-ins: the records, selectors and callbacks a host passes
// to a filter module, written from what our host (bridges/filtbay32) and the
// core's post-render filtering use. A filter module is a shared object with
// the extension ".8bf" that exports the entry point its "wx86" property (or
// "ENTRYPOINT<n>") names, and describes itself in ELF sections that the host
// reads without running the module (see "Resources" below).
//
// Plain C layout: the same header builds the host and the test plug-ins.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- selectors and results ----
enum {
    kFilterSelectorAbout = 0,
    kFilterSelectorParameters = 1,
    kFilterSelectorPrepare = 2,
    kFilterSelectorStart = 3,
    kFilterSelectorContinue = 4,
    kFilterSelectorFinish = 5
};
enum { kFilterNoErr = 0, kFilterMemFull = -108, kFilterUserCanceled = -128 };
enum { kFilterModeRgb = 3 };

typedef int16_t FilterErr;
typedef int32_t FilterFixed;  // 16.16
typedef uint8_t FilterBool;

typedef struct FilterPoint {
    int16_t v, h;
} FilterPoint;
typedef struct FilterRect {
    int16_t top, left, bottom, right;
} FilterRect;
typedef struct FilterRgb16 {
    uint16_t red, green, blue;
} FilterRgb16;

// Handles and buffer ids are opaque, pointer-sized words of the host.
typedef struct FilterHandleRec* FilterHandle;
typedef struct FilterBufferRec* FilterBufferId;

typedef FilterBool (*FilterAbortFn)(void);
typedef void (*FilterProgressFn)(int32_t done, int32_t total);
typedef FilterErr (*FilterAdvanceFn)(void);
typedef void (*FilterHostFn)(int16_t selector, intptr_t* data);
typedef void (*FilterProcessEventFn)(void* event);

// The source of a display-pixels call.
typedef struct FilterPixelMap {
    int32_t version;
    FilterRect bounds;
    int32_t imageMode;
    int32_t rowBytes;
    int32_t colBytes;
    int32_t planeBytes;
    void* baseAddr;
} FilterPixelMap;
typedef FilterErr (*FilterDisplayPixelsFn)(const FilterPixelMap* source, const FilterRect* srcRect,
                                           int32_t dstRow, int32_t dstCol, void* deviceContext);

// ---- host suites: {version, number of procedures, procedures} ----
typedef struct FilterBufferProcs {
    int16_t version, count;
    FilterErr (*allocate)(int32_t size, FilterBufferId* id);
    void* (*lock)(FilterBufferId id, FilterBool moveHigh);
    void (*unlock)(FilterBufferId id);
    void (*free)(FilterBufferId id);
    int32_t (*space)(void);
} FilterBufferProcs;

typedef struct FilterResourceProcs {
    int16_t version, count;
    int16_t (*count_)(uint32_t type);
    FilterHandle (*get)(uint32_t type, int16_t index);
    void (*remove)(uint32_t type, int16_t index);
    FilterErr (*add)(uint32_t type, FilterHandle data);
} FilterResourceProcs;

typedef struct FilterHandleProcs {
    int16_t version, count;
    FilterHandle (*create)(int32_t size);
    void (*dispose)(FilterHandle h);
    int32_t (*getSize)(FilterHandle h);
    FilterErr (*setSize)(FilterHandle h, int32_t size);
    void* (*lock)(FilterHandle h, FilterBool moveHigh);
    void (*unlock)(FilterHandle h);
    void (*recoverSpace)(int32_t size);
} FilterHandleProcs;

typedef struct FilterImageServicesProcs {
    int16_t version, count;
    FilterErr (*interpolate1D)(void* source, void* destination, FilterRect* area, FilterFixed* coords,
                               int16_t method);
    FilterErr (*interpolate2D)(void* source, void* destination, FilterRect* area, FilterFixed* coords,
                               int16_t method);
} FilterImageServicesProcs;

typedef struct FilterPropertyProcs {
    int16_t version, count;
    FilterErr (*getProperty)(uint32_t signature, uint32_t key, int32_t index, intptr_t* simple,
                             FilterHandle* complex);
    FilterErr (*setProperty)(uint32_t signature, uint32_t key, int32_t index, intptr_t simple,
                             FilterHandle complex);
} FilterPropertyProcs;

typedef FilterErr (*FilterGetPropertyFn)(uint32_t signature, uint32_t key, int32_t index,
                                         intptr_t* simple, FilterHandle* complex);
typedef FilterErr (*FilterColorServicesFn)(void* info);

// What a call hands the plug-in of its owner window.
typedef struct FilterPlatformData {
    void* hwnd;
} FilterPlatformData;

// ---- the record of selectors 1 to 5 ----
typedef struct FilterRecord {
    int32_t serialNumber;
    FilterAbortFn abortProc;
    FilterProgressFn progressProc;
    FilterHandle parameters;
    FilterPoint imageSize;
    int16_t planes;
    FilterRect filterRect;
    FilterRgb16 background;
    FilterRgb16 foreground;
    int32_t maxSpace;
    int32_t bufferSpace;
    FilterRect inRect;
    int16_t inLoPlane, inHiPlane;
    FilterRect outRect;
    int16_t outLoPlane, outHiPlane;
    void* inData;
    int32_t inRowBytes;
    void* outData;
    int32_t outRowBytes;
    FilterBool isFloating, haveMask, autoMask;
    FilterRect maskRect;
    void* maskData;
    int32_t maskRowBytes;
    uint8_t backColor[4];
    uint8_t foreColor[4];
    uint32_t hostSig;
    FilterHostFn hostProc;
    int16_t imageMode;
    FilterFixed imageHRes, imageVRes;
    FilterPoint floatCoord;
    FilterPoint wholeSize;
    FilterPlatformData* platformData;
    FilterBufferProcs* bufferProcs;
    FilterResourceProcs* resourceProcs;
    FilterProcessEventFn processEvent;
    FilterDisplayPixelsFn displayPixels;
    FilterHandleProcs* handleProcs;
    FilterBool supportsAlternateLayouts;
    FilterAdvanceFn advanceState;
    FilterImageServicesProcs* imageServicesProcs;
    FilterPropertyProcs* propertyProcs;
    int16_t inColumnBytes, inPlaneBytes;
    int16_t outColumnBytes, outPlaneBytes;
    FilterGetPropertyFn getPropertyObsolete;
    FilterColorServicesFn colorServices;
} FilterRecord;

// Selector 0 gets this instead; everything but platformData is zero.
typedef struct FilterAboutRecord {
    FilterPlatformData* platformData;
    uint8_t reserved[256 - sizeof(void*)];
} FilterAboutRecord;

// The entry point: (selector, FilterRecord or FilterAboutRecord, the
// plug-in's data word, its result).
typedef void (*FilterEntryFn)(int16_t selector, void* block, intptr_t* data, int16_t* result);

// ---- resources ----
// Section ".pipl" holds "PiPL" resources, section ".pimi" the older
// "_8BFM"/"PiMI" pairs. Either section is a run of entries, each:
//   char type[8] (zero-padded), u32 id, u32 length, then length bytes,
//   padded with zeros to a multiple of 4;
// an entry whose type begins with a zero byte ends the run. The bytes of a
// resource are little-endian as in its own file form: a "PiPL" is i16, i32
// version, i32 property count, then properties of u32 vendor, u32 key,
// u32 id, u32 length and the data (the next property 16 + length bytes on).
#define FILTER_PROP_NAME 0x6E616D65u
#define FILTER_PROP_CATG 0x63617467u
#define FILTER_PROP_VERS 0x76657273u
#define FILTER_PROP_PRTY 0x70727479u
#define FILTER_PROP_HOST 0x686F7374u
#define FILTER_PROP_MODE 0x6D6F6465u
#define FILTER_PROP_WX86 0x77783836u

#ifdef __cplusplus
}
#endif
