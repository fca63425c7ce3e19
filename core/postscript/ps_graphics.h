// The graphics engine's records and routines, shared by its files: the page
// device (psdevice.cpp), the graphics state and its stack with the matrix
// routines (psgstate.cpp), the path element store with arcs and flattening
// (pspath.cpp), the stroke walk, clipping and scan edges (psstroke.cpp),
// images (psimage.cpp) and colour (pscolor.cpp). All geometry is in device
// space, f32 pixels; clipping and scan edges work in 1/256 pixel.
#pragma once

#include <cstdint>

#include "core/postscript/ps_internal.h"

// The page description the host hands over in PsInitParams.device.
struct PsDevice {
    int32_t bufferSize;
    int16_t xOffset;
    int16_t yOffset;
    int16_t bytesPerRow;
    int16_t width;
    int16_t bandHeight;
    int16_t bandFirst;
    int16_t pageHeight;
    int16_t xRes;
    int16_t yRes;
    int16_t yDir;
};
static_assert(sizeof(PsDevice) == 24);
constexpr int32_t kPsDeviceMax = 30000;

// One path element in device space. Kinds: 1 moveto, 2 lineto, 3 curve
// point (three in a row after the element holding the curve's start), 4
// end of an open subpath and 5 closepath (both carry the subpath's start).
struct PsPathElement {
    uint32_t kind;
    float x;
    float y;
};
static_assert(sizeof(PsPathElement) == 12);
enum : uint32_t { psElMove = 1, psElLine = 2, psElCurve = 3, psElOpenEnd = 4, psElClose = 5 };

struct PsColorScreen {
    float frequency;
    float angle;
};

// The graphics state, copied whole by gsave and grestore.
struct PsGState {
    PsObject font;
    PsObject dashArray;
    PsObject transfer[4];  // red, green, blue, gray
    PsObject spot[4];
    PsObject undercolorRemoval;
    PsObject blackGeneration;
    PsDevice device;
    float ctm[6];
    float lineWidth;
    float flatness;
    float dashOffset;
    float dash[11];
    float miterLimit;
    float miterSine;
    float gray;
    float rgb[3];
    float cmyk[4];  // complemented: 1 - c, 1 - m, 1 - y, 1 - k
    uint32_t deviceColor;
    float screenFreq[4];
    float screenAngle[4];
    int16_t pathBase;
    int16_t pathStart;
    int16_t pathEnd;
    int16_t lineCap;
    int16_t lineJoin;
    int16_t transferCount;
    int16_t screenCount;
    int16_t deviceColorCurrent;
    int16_t clipFlag;
    int16_t cacheDevice;
};
constexpr uint32_t kPsGStateBlock = 10240;  // room for 32 states
static_assert(sizeof(PsGState) * 32 <= kPsGStateBlock);

// The path indices of a state are i16 in the record; the store's own
// positions are i32.
struct PsGraphics {
    PsGState gs;        // the live state
    PsGState* stack;    // the saved states, in VM
    PsDevice master;    // the device given at start-up
    int32_t colorMark;  // gstate depth of the colour tables, 32 = none
    int32_t halftoneDone;
    PsPathElement* path;   // the element store
    int32_t pathCapacity;  // elements
    int32_t pathBlocks;
    int32_t pathBlockSize;  // bytes
    uint8_t* work;          // scan or clip edges
    int32_t workBlocks;
    int32_t edgeBlockSize;  // bytes
    uint8_t* scratch;       // image rows
    uint32_t scratchSize;
    int32_t scanTop;  // lowest top and highest bottom of the scan edges
    int32_t scanBottom;
    int32_t scanCount;
};
extern PS_HIDDEN PsGraphics gPsG;

// ---- page device -----------------------------------------------------------
void psDeviceInit(const uint8_t* description, int32_t pathStep);
void psDeviceFree();
void psDefaultMatrix(float out[6]);
void psSetDevice(const PsDevice* device);
void psNullDevice();
void psGraphicsStartup();
void psPreparePaint();
void psErasePage();

// ---- graphics state and matrices --------------------------------------------
void psGsave();
void psGrestore();
void psGrestoreAll();
void psGstatePopTo(int32_t depth);
void psInitGraphics();
void psMatrixFromArray(const PsObject* array, float out[6]);
void psMatrixToArray(const PsObject* array, const float m[6]);
void psMatrixConcat(float out[6], const float a[6], const float b[6]);
void psMatrixInvert(float out[6], const float m[6]);
void psTransform(PsPathElement* p, const float m[6]);
void psDTransform(PsPathElement* p, const float m[6]);
void psITransform(PsPathElement* p, const float m[6]);
void psIDTransform(PsPathElement* p, const float m[6]);
// undefinedresult unless the matrix can be inverted.
void psCheckInvertible(const float m[6]);

// ---- paths ---------------------------------------------------------------------
void psPathReserve(int32_t n);
void psPathShift(int32_t k);
void psPathAppend(uint32_t kind, float x, float y);
void psClipPathToPath();
void psEndSubpath(uint32_t kind);
void psArc(int32_t direction, const float rad[3], const PsPathElement* centre, PsPathElement* start,
           PsPathElement* end);
void psFlattenPath();
void psFlattenCurve(const PsPathElement* p, int32_t depth);
void psReverseElements(int32_t first, int32_t end);
// Puts the current path's end back unless the change completed, so that a
// routine failing part-way (limitcheck, a kill from the host) leaves the
// path as it was: what it appended lies beyond the end and is reused.
struct PsPathEndGuard {
    int16_t end;
    bool done = false;
    ~PsPathEndGuard();
};
inline bool psPathEmpty() {
    return gPsG.gs.pathStart == gPsG.gs.pathEnd;
}
inline PsPathElement* psPathLast() {
    return &gPsG.path[gPsG.gs.pathEnd - 1];
}

// ---- stroke walk, clipping and scan edges --------------------------------------
void psStrokeTraverse(int32_t discard);
void psStrokeSubpath(int32_t first, int32_t end);
void psStrokeFillHook(int32_t first, int32_t end, int32_t rule);
void psClip(int32_t rule);
void psScanEdges(const PsPathElement* elements, int32_t count, int32_t winding,
                 int32_t secondWinding);
void psScanAddEdge(const int32_t a[2], const int32_t b[2], int32_t w1, int32_t w2);
void psScanReserve(int32_t n);
void psClipEdgeReserve(int32_t n, int32_t kept);
void psScratchReserve(uint32_t bytes);
// Where the walk sends each segment: the import output device, unless a
// test listens instead.
using PsSegmentFn = void (*)(const PsPathElement* p0, const PsPathElement* p1);
extern PS_HIDDEN PsSegmentFn gPsSegmentOut;
// The scan edges built last (for the tests of the band bookkeeping).
struct PsScanEdge {
    void* link;
    int8_t winding;
    int8_t secondWinding;
    int16_t firstRow;
    int16_t lastRow;
    int32_t x;
    int32_t step;
    int32_t firstAdvance;
    int32_t lastAdvance;
};
inline const PsScanEdge* psScanEdgeTable() {
    return reinterpret_cast<const PsScanEdge*>(gPsG.work);
}

// ---- images --------------------------------------------------------------------------
void psImage(int32_t width, int32_t height, int32_t bits, const float matrix[6], int32_t kind,
             int32_t components, int32_t multiple, const PsObject* procs);

// ---- colour --------------------------------------------------------------------------------
void psColorStartup();
void psSetColor(int32_t model, const float* components);
void psColorStateRefresh();
void psDeviceColorUpdate();
// The device colour of a colour (RGB), given the slot's current value.
uint32_t psToDeviceColor(const float* colour, uint32_t deviceColor);
// Prepares the halftone of a device colour; gives the colour back.
uint32_t psHalftonePrepare(uint32_t deviceColor);

// ---- operators of the graphics unit ----------------------------------------------------------
void opSetgray();
void opSetrgbcolor();
void opSethsbcolor();
void opSetcmykcolor();
void opCurrentgray();
void opCurrentrgbcolor();
void opCurrenthsbcolor();
void opCurrentcmykcolor();
void opSetblackgeneration();
void opCurrentblackgeneration();
void opSetundercolorremoval();
void opCurrentundercolorremoval();
void opSettransfer();
void opCurrenttransfer();
void opSetcolortransfer();
void opCurrentcolortransfer();
void opSetscreen();
void opCurrentscreen();
void opSetcolorscreen();
void opCurrentcolorscreen();
// Operand helpers shared by the graphics operators.
float psNumArg(int32_t fromTop);  // typecheck unless a number
// A matrix operand: an array (not packed) of length 6, readable or writable.
void psCheckMatrix(const PsObject* m, bool write);

// ---- fonts, the glyph cache and show -------------------------------------------
// The font key names, in their start-up order.
enum PsFontKey : int32_t {
    psKeyStandardEncoding,
    psKeyNotdef,
    psKeyFontDirectory,
    psKeyFontType,
    psKeyFontMatrix,
    psKeyFontBBox,
    psKeyEncoding,
    psKeyFID,
    psKeyUniqueID,
    psKeyBuildChar,
    psKeyMetrics,
    psKeyPaintType,
    psKeyStrokeWidth,
    psKeyCharStrings,
    psKeyPrivate,
    psKeySubrs,
    psKeyLenIV,
    psKeyBlueValues,
    psKeyOtherBlues,
    psKeyBlueScale,
    psKeyBlueShift,
    psKeyBlueFuzz,
    psFontKeyCount
};

// The width and cache state of the character being drawn.
struct PsGlyphRecord {
    uint32_t widthKind;
    float wx;
    float wy;
    uint32_t cacheSize;  // 0: not cached
    uint32_t useCount;
    int32_t entry;  // offset of its glyph-cache entry + 1; 0 = none
};

struct PsFontState {
    PsObject keys[psFontKeyCount];
    PsObject standardEncoding;
    PsObject fontDirectory;
    VmRef makeCache;  // 20 entries of 44 bytes
    uint32_t clock;
    VmRef buckets;  // 256 glyph-cache hash buckets
    uint8_t* cache;
    int32_t cacheSize;
    int32_t cacheLimit;
    int32_t budget;
    int32_t rover;
    // Checked font (valid after psCheckFont).
    int32_t fontType;
    float fontMatrix[6];
    uint16_t encodingLength;
    VmRef encoding;
    uint32_t fontId;
};
extern PS_HIDDEN PsFontState gPsFont;
// The glyph cache's block, handed over by psInit.
void psFontCacheArea(void* block, int32_t size);

void psFontStartup();
void psCheckFont(const PsObject* font, bool fidWanted);
void psDefineFont(const PsObject* key, const PsObject* font);
void psFindFontEntry(const PsObject* key, PsObject* out);
void psMakeFont(PsObject* font, const float matrix[6]);
void psSetFont(const PsObject* font);
void psFontRestore(const PsSaveRecord* save);
// Show modes: 0 charpath, 1 charpath with stroke, 2 stringwidth, 3 show.
struct PsShowParams {
    float cx, cy, ax, ay;
};
void psShow(const PsObject* string, int32_t mode, PsShowParams* params, int32_t chosen,
            const PsObject* proc);
void psSetCharWidth(const PsPathElement* width);
void psSetCacheDevice(const PsPathElement* ll, const PsPathElement* ur, int32_t kind);
void psCacheStatus(int32_t out[7]);
void psPlaceCachedGlyph(int32_t entry, const PsPathElement* point);
// Inside a glyph description: the show mode of the innermost glyph, or -1.
int32_t psShowMode();
// Hands the current path to the path that encloses the glyph (charpath).
void psCharPathAppend();
// The glyph record in force (inside a glyph description).
PsGlyphRecord* psGlyphRecord();

// ---- Type 1 charstrings ---------------------------------------------------------
void psType1Setup(const PsObject* font);
void psType1RenderChar(int32_t code);
// Forgets the glyphs already run (at restore and when the interpreter ends).
void psType1Forget();
// The font and show operator of that name (the registrar's table).
PsOpFn psFontOperator(const char* name);
