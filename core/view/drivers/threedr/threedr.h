// The "ThreeDR" display driver: one 3D-R rendering context on the view
// window's device context and a 32,768-byte command list in its record,
// into which every drawing routine writes entries that go to the library
// when the list is full or a command is finished. Holds: the cursor is at
// offset 12 after every send; entries never reach past offset 32,512; an
// entry is never split across two sends.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/view/view.h"

struct MaterialNode;
struct PolyFace;
struct Polyhedron;

inline constexpr uint32_t kListBytes = 32768;
inline constexpr uint32_t kListLimit = 32512;
inline constexpr uint32_t kListFirstEntry = 12;
inline constexpr float NearPlaneZ = 0.005f;

struct ThreeDRTextureEntry {
    ThreeDRTextureEntry* next;
    uint32_t texture;
    char* fileName;
    float frame;
};

struct ThreeDRDriver {
    DriverInstance base;
    HDC deviceContext;
    uint32_t renderContext;
    uint8_t commandList[kListBytes];
    uint8_t* cursor;
    uint16_t penColour;
    ThreeDRTextureEntry* textureCache;
    float* gridVertices;
    uint8_t* backgroundPixels;
    uint8_t* textureBuffer;
    uint32_t rectTexture;
    int32_t textureCount;
    int32_t textureCountBefore;
    int32_t resolutionInUse;
    uint8_t* pixelCache;
    char* pixelCacheName;
    int32_t clipSupported;
    uint8_t clearColour[3];
    ViewRedrawRequest* request;
    int32_t (*handler)(View* view, ViewRedrawRequest* request);
};

inline ThreeDRDriver* threeDR(DriverInstance* d) {
    return reinterpret_cast<ThreeDRDriver*>(d);
}

// The number of ThreeDR drivers open now.
extern int32_t threeDROpenCount;

// Instance.
[[nodiscard]] DriverInstance* threeDRCreate(const char* name, View* view);
[[nodiscard]] int32_t threeDROpen(DriverInstance* driver);
int32_t threeDRResize(DriverInstance* driver, int32_t fullSize);
void threeDRClose(DriverInstance* driver);
int32_t threeDRRunCommand(DriverInstance* driver);
// -1 at the first material whose texture cannot be loaded, else 0.
[[nodiscard]] int32_t threeDRLoadObjectTextures(Polyhedron* p, DriverInstance* driver);

// Command list.
// Makes room for an entry of size bytes: sends the list first when the
// entry would pass offset 32,512.
void threeDRRoom(ThreeDRDriver* d, uint32_t size);
void threeDRSendList(ThreeDRDriver* d);
// Writes a state entry (with its room test).
void threeDRState(ThreeDRDriver* d, uint16_t state, uint32_t value);
void threeDRQueueClear(ThreeDRDriver* d);
void threeDRQueueShow(ThreeDRDriver* d);
// Begins a primitive entry of count vertices of the format (2 or 6) after
// the room test; the first vertex's address.
uint8_t* threeDRBeginPrimitive(ThreeDRDriver* d, uint16_t code, uint16_t format, uint16_t count);
void threeDRSelectCommand(DriverInstance* driver, int32_t code, void* request);
void threeDRRestoreBackground(View* view, const ScreenArea* area);

// One vertex, written at p: 16.16 position and depth, colour 0-65535, and
// for format 6 the texture coordinates (16.16).
struct ThreeDRVertex {
    int32_t x, y, z;
    int32_t u, v;
    uint16_t rgba[4];
};
// The current pen's colour as a line colour (bytes x 256) and alpha 0xffff.
void threeDRPenColour(ThreeDRDriver* d, uint16_t rgba[4]);
// Inline: a face writes one for each corner.
inline uint8_t* threeDRPutVertex(uint8_t* p, uint16_t format, const ThreeDRVertex& v) {
    const auto put32 = [](uint8_t* q, uint32_t x) {
        q[0] = uint8_t(x), q[1] = uint8_t(x >> 8), q[2] = uint8_t(x >> 16), q[3] = uint8_t(x >> 24);
    };
    put32(p, uint32_t(v.x));
    put32(p + 4, uint32_t(v.y));
    put32(p + 8, uint32_t(v.z));
    p += 12;
    if (format == 6) {
        put32(p, 0x10000);
        put32(p + 4, uint32_t(v.u));
        put32(p + 8, uint32_t(v.v));
        p += 12;
    }
    for (int k = 0; k < 4; ++k) p[2 * k] = uint8_t(v.rgba[k]), p[2 * k + 1] = uint8_t(v.rgba[k] >> 8);
    return p + 8;
}
// A value in 16.16 units, saturated to the i32 range; NaN gives 0.
[[nodiscard]] inline int32_t threeDRFixed(double v) {
    if (std::isnan(v)) return 0;
    const double f = v * 65536.0;
    if (f >= 2147483647.0) return INT32_MAX;
    if (f <= -2147483648.0) return INT32_MIN;
    return int32_t(f);
}

// Face emitters (0 done, -2 out of memory).
// Between Begin and End the emitters take p's world positions, turned
// normals and lit colours from one computation per vertex; Begin answers the
// world positions (null when they could not be kept).
const float* threeDRVertexCacheBegin(const Polyhedron* p, const Mx34* normalMatrix);
void threeDRVertexCacheEnd();
[[nodiscard]] int32_t threeDRDrawFaceSimple(int32_t face, Polyhedron* p, const float* projected,
                                            const float* normal, const Mx34* normalMatrix,
                                            DriverInstance* driver, const Mx34* eyeMatrix,
                                            int32_t behind);
[[nodiscard]] int32_t threeDRDrawFaceGeneral(int32_t face, Polyhedron* p, const float* projected,
                                             const float* normal, const Mx34* normalMatrix,
                                             DriverInstance* driver, const Mx34* eyeMatrix,
                                             int32_t behind);
[[nodiscard]] int32_t threeDRDrawTexturedFaceSimple(int32_t face, Polyhedron* p,
                                                    const float* projected, const float* normal,
                                                    const Mx34* normalMatrix,
                                                    DriverInstance* driver);
[[nodiscard]] int32_t threeDRDrawTexturedFaceGeneral(int32_t face, Polyhedron* p,
                                                     const float* projected, const float* normal,
                                                     const Mx34* normalMatrix,
                                                     DriverInstance* driver);
void threeDRClipNearPoint(DriverInstance* driver, EyeNode* eye, const Mx34* eyeMatrix,
                          const float* a, const float* b, float out[3], float* fraction);
void threeDRDrawPointSquare(DriverInstance* driver, int32_t x, int32_t y, int32_t z);
// The states around a face's records: texturing with the face's texture for
// a textured face, else blending for a material below 100 % opacity; the
// end turns them off again.
void threeDRFaceStatesBegin(ThreeDRDriver* t, bool textured, uint32_t texture,
                            const MaterialNode* material);
void threeDRFaceStatesEnd(ThreeDRDriver* t, bool textured, const MaterialNode* material);

// Drawing slots of the hardware-driver Parts, ThreeDR forms.
int32_t threeDRDrawPolyhedron(DrawContext* ctx, const int32_t* strips, void* polyhedron);
int32_t threeDRDrawMarkerMesh(DrawContext* ctx, const int32_t* strips, void* mesh);
int32_t threeDRDrawTexturedFaces(DrawContext* ctx, void*, void* polyhedron);
void threeDRReloadObjectTextures(Polyhedron* p);
int32_t threeDRDrawGrid(DriverInstance* driver, EyeNode* eye, GridSettings* grid, IRect* limit);
int32_t threeDRDrawIndexedLines(LineContext* lc, const float* vertices, uint32_t count,
                                const int32_t* strips, const Mx34* objectMatrix,
                                const Mx34* eyeMatrix);
int32_t threeDRDrawPolyline3D(LineContext* lc, void* listA, void* listB, const Mx34* matrix);
int32_t threeDRDrawLine3D(LineContext* lc, const float* p0, const float* p1);
void threeDRSetColor(DriverInstance* driver, uint16_t colour);
int32_t threeDRApplySettings(DriverInstance* driver);
int32_t threeDRPutPixelRow(DriverInstance* driver, uint16_t x0, uint16_t x1, uint16_t y,
                           const uint8_t* pixels);
int32_t threeDRLoadBackground(DriverInstance* driver, uint16_t atom);
int32_t threeDRFreeBackground(DriverInstance* driver);
int32_t threeDRHasBackground(DriverInstance* driver);

// Textures.
[[nodiscard]] int32_t threeDRLookupTexture(MaterialNode* m, DriverInstance* driver);
// The slot of the view's textures in a material (see drvTextureSlot); a
// driver without a view takes view 1's.
[[nodiscard]] uint32_t threeDRTextureSlot(const DriverInstance* driver);
[[nodiscard]] int32_t threeDRLoadSceneTextures(DriverInstance* driver);
void threeDRFreeTextures(DriverInstance* driver);
void threeDRClearSceneTextureSlots(DriverInstance* driver);
int32_t threeDRFlushTextures(DriverInstance* driver);
void* threeDRNewTexture(DriverInstance* driver, uint16_t* logWidth, uint16_t* logHeight,
                        uint32_t* handleOut, void** surfaceOut);
void* threeDRMaterialTexture(DriverInstance* driver, void* material, uint16_t* logWidth,
                             uint16_t* logHeight);
int32_t threeDRLoadTexture(DriverInstance* driver, uint8_t logWidth, uint8_t logHeight);
void threeDRTextureMode(DriverInstance* driver, int32_t mode);
// The cache entry of a file and frame, or null; a texture entered under
// them (0, or -2 out of memory).
[[nodiscard]] ThreeDRTextureEntry* threeDRFindTexture(DriverInstance* driver, const char* name, float frame);
[[nodiscard]] int32_t threeDRCacheTexture(DriverInstance* driver, uint32_t texture, const char* name,
                                          float frame);

// 3D paint. Command 19: the colour step with the tiles uploaded as they
// are painted (paint mode 2), or 3D paint's bump step (mode 4); 0.
int32_t threeDRPaint3dUpdate(Polyhedron* painted, void* paintData, DriverInstance* driver);
int32_t threeDRBuildPaintTiles(void* paintData, Polyhedron* painted, DriverInstance* driver);
// width size[0] x height size[1] RGBA texels (top row first) into the
// texture the face's material has for the driver's view; the library's
// result.
int32_t threeDRLoadPaintTexture(DriverInstance* driver, Polyhedron* p, PolyFace* face,
                                const int32_t size[2], const uint8_t* pixels);

// Single faces.
int32_t threeDRDrawOneFace(Polyhedron* p, int32_t face, DriverInstance* driver);
int32_t threeDRDrawMaskedFaces(Polyhedron* p, const uint8_t* mask, DriverInstance* driver);
