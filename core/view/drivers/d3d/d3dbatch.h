// The D3D driver's batch: everything drawn in one command, already
// projected and lit, collected as transformed-and-lit vertices in one
// triangle and one line execute buffer of the view context's current
// buffer pair, and executed when full or when the command ends. There is
// one batch in the program, tied to the context it was begun on.
#pragma once

#include <cstdint>
#include <vector>

#include "core/view/drivers/d3d/d3dcontext.h"

inline constexpr int32_t kD3dTriangleVertices = 768;
inline constexpr int32_t kD3dLineVertices = 1024;
inline constexpr uint32_t kD3dTriangleStreamOffset = 24576;

struct TextureRun {
    int32_t handle;  // -1: untextured and alpha-blended
    int32_t first;
    int32_t count;
};

struct D3DBatch {
    D3DViewContext* context;
    D3DTLVERTEX* triBase;
    D3DTLVERTEX* triWrite;
    int32_t triCount;
    D3DTLVERTEX* lineBase;
    D3DTLVERTEX* lineWrite;
    int32_t lineCount;
    int32_t batchNumber;
    D3DTLVERTEX* fanAnchor;
    TextureRun runs[kD3dTriangleVertices / 3];
    int32_t runCount;
    int32_t runOpen;
    int32_t runHandle, runFirst;
    int32_t lastClose;
    int32_t carriedHandle;
    std::vector<IDirectDrawSurface*> releaseQueue;
    // The back buffer's size as floats, for screen clipping.
    float clipWidth, clipHeight;
};
extern D3DBatch d3dBatch;

// 0, or 1 when the pair has no buffer or a lock failed.
[[nodiscard]] int32_t d3dBatchBegin(D3DViewContext* context, int32_t useDefaultTexture);
// 0, or 1 when a DirectDraw or Direct3D call failed. present: the last
// execute of a frame, which also copies the back buffer to the window.
int32_t d3dBatchExecute(D3DViewContext* context, int32_t present);
// 1 when room for n more triangles (lines) was there, 0 when the batch was
// executed and a new one begun on the same context.
int32_t d3dReserveTriangles(int32_t n);
int32_t d3dReserveLines(int32_t n);
// red, green, blue 0-65535; alpha 0-255.
void d3dPutTriVertex(float x, float y, float z, int32_t red, int32_t green, int32_t blue,
                     int32_t alpha, float u, float v);
// Colour bytes 0-255.
void d3dPutLineVertex(float x, float y, float z, int32_t red, int32_t green, int32_t blue);
// Continues a strip or a fan: 1 line strip; 4 quad; 5 pentagon; -2 the
// next vertex is a fan's centre; -1 after the fan's fourth vertex; -3 after
// each later one.
void d3dRepeatVertices(int32_t code);
void d3dTextureRunBegin(int32_t handle);
void d3dTextureRunClose(D3DViewContext* context);
// Released after the frame has been shown.
void d3dBatchQueueRelease(IDirectDrawSurface* surface);
