// A D3D view context built by hand over the DirectDraw layer, with the
// process's DirectDraw object and primary surface, for tests of the batch
// and the clipping routines.
#pragma once

#include <cstdint>
#include <vector>

#include "core/view/drivers/d3d/d3dcontext.h"

struct TestContext {
    D3DViewContext* ctx = nullptr;
    IDirect3D* d3d = nullptr;
    // Builds context 0 at w x h, placed at (x, y) on the screen. false when
    // a layer call failed.
    bool open(int32_t w, int32_t h, int32_t x = 0, int32_t y = 0);
    void close();
    // Reads the back buffer or the primary surface as 0xRRGGBB.
    uint32_t backPixel(int32_t x, int32_t y);
    uint32_t screenPixel(int32_t x, int32_t y);
    // Fills the back buffer with one colour (a viewport clear).
    void clearTo(uint8_t r, uint8_t g, uint8_t b);
};

// One instruction of a stream read back from an execute buffer.
struct ReadInstruction {
    int32_t opcode;
    int32_t size;
    int32_t count;
    uint32_t offset;           // of its first entry
    std::vector<uint32_t> words;  // its entries as 32-bit words (8-byte entries: two each)
};
// The instructions of the triangle (line) buffer of a pair, from the given
// offset up to EXIT.
std::vector<ReadInstruction> readStream(IDirect3DExecuteBuffer* buffer, uint32_t offset);
