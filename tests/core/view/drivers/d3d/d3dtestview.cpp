/*
 * Sets up a small Direct3D view straight through DirectDraw calls and reads back what was drawn,
 * as pixels or as execute buffer instructions. open stores the DirectDraw object and primary
 * surface in the shared d3dGlobals and builds the rest in the first entry of d3dViewContexts, so
 * one view can be open at a time. The pixel readers and clearTo work on those objects and need an
 * open that succeeded; close gives everything back, also after an open that failed halfway.
 * readStream depends on none of this state and takes the execute buffer it is given.
 */
#include "d3dtestview.h"

#include <cstring>

#include "core/view/drivers/d3d/d3dprobe.h"

namespace {
// Scales each colour channel to 8 bits, so a real result has a zero top byte and cannot be
// mistaken for the 0xDEADBEEF of a failed lock.
uint32_t readSurface(IDirectDrawSurface* s, int32_t x, int32_t y) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    if (s->lpVtbl->Lock(s, nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) return 0xDEADBEEF;
    const int32_t bytes = static_cast<int32_t>(d.ddpfPixelFormat.dwRGBBitCount / 8);
    uint32_t v = 0;
    // Rows are lPitch bytes apart, which can be more than width x bytes. The pixel lands in the
    // low bytes of v, which is zeroed first because a pixel may be shorter than 4 bytes.
    std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * bytes,
                static_cast<size_t>(bytes));
    (void)s->lpVtbl->Unlock(s, nullptr);
    const DDPIXELFORMAT& f = d.ddpfPixelFormat;
    auto channel = [v](DWORD mask) {
        // Without this a zero mask would keep the shift loop from ending at a set bit.
        if (!mask) return 0u;
        int shift = 0;
        while (!((mask >> shift) & 1u)) ++shift;
        // For a green mask of 0x3E0 the shift is 5 and max is 31, so a stored 15 becomes 15 x 255
        // / 31 = 123.
        const uint32_t max = mask >> shift;
        return ((v & mask) >> shift) * 255u / max;
    };
    return channel(f.dwRBitMask) << 16 | channel(f.dwGBitMask) << 8 | channel(f.dwBBitMask);
}
}  // namespace

bool TestContext::open(int32_t w, int32_t h, int32_t x, int32_t y) {
    D3DGlobals& g = d3dGlobals;
    if (DirectDrawCreate(nullptr, &g.ddraw, nullptr) != DD_OK) return false;
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (g.ddraw->lpVtbl->CreateSurface(g.ddraw, &d, &g.primary, nullptr) != DD_OK) return false;
    if (g.ddraw->lpVtbl->QueryInterface(g.ddraw, IID_IDirect3D, reinterpret_cast<void**>(&d3d)) != DD_OK)
        return false;
    ctx = &d3dViewContexts[0];
    *ctx = D3DViewContext{};
    ctx->width = w;
    ctx->height = h;
    ctx->originX = x;
    ctx->originY = y;
    // The description is reused: width and height set here also serve the z-buffer below, which
    // has to match the back buffer.
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = static_cast<DWORD>(w);
    d.dwHeight = static_cast<DWORD>(h);
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    if (g.ddraw->lpVtbl->CreateSurface(g.ddraw, &d, &ctx->backBuffer, nullptr) != DD_OK) return false;
    d.dwFlags |= DDSD_ZBUFFERBITDEPTH;
    d.dwZBufferBitDepth = 16;
    d.ddsCaps.dwCaps = DDSCAPS_ZBUFFER;
    if (g.ddraw->lpVtbl->CreateSurface(g.ddraw, &d, &ctx->zBuffer, nullptr) != DD_OK) return false;
    // Attached before the device is made, since a Direct3D device takes up the z-buffer its render
    // target has at that time.
    if (ctx->backBuffer->lpVtbl->AddAttachedSurface(ctx->backBuffer, ctx->zBuffer) != DD_OK) return false;
    if (ctx->backBuffer->lpVtbl->QueryInterface(ctx->backBuffer, IID_IDirect3DHALDevice,
                                                reinterpret_cast<void**>(&ctx->device)) != DD_OK)
        return false;
    if (g.ddraw->lpVtbl->CreateClipper(g.ddraw, 0, &ctx->clipper, nullptr) != DD_OK) return false;
    if (d3d->lpVtbl->CreateViewport(d3d, &ctx->viewport, nullptr) != D3D_OK) return false;
    if (ctx->device->lpVtbl->AddViewport(ctx->device, ctx->viewport) != D3D_OK) return false;
    for (int32_t i = 0; i < kD3dBufferPairs; ++i) {
        D3DEXECUTEBUFFERDESC e{};
        e.dwSize = sizeof e;
        e.dwFlags = D3DDEB_BUFSIZE;
        e.dwBufferSize = kD3dTriangleBufferBytes;
        if (ctx->device->lpVtbl->CreateExecuteBuffer(ctx->device, &e, &ctx->triBuffers[i], nullptr) != D3D_OK)
            return false;
        e.dwBufferSize = kD3dLineBufferBytes;
        if (ctx->device->lpVtbl->CreateExecuteBuffer(ctx->device, &e, &ctx->lineBuffers[i], nullptr) != D3D_OK)
            return false;
        ctx->triBufferSizes[i] = kD3dTriangleBufferBytes;
        ctx->lineBufferSizes[i] = kD3dLineBufferBytes;
    }
    ctx->stale = 0;
    return true;
}

// Each pointer is nulled once released, so a second call finds nothing to release.
void TestContext::close() {
    auto rel = [](auto*& p) {
        if (p) p->lpVtbl->Release(p);
        p = nullptr;
    };
    if (ctx) {
        // What was made from the device goes first, then the device, then the surfaces it draws
        // on; the Direct3D and DirectDraw objects go last.
        for (int32_t i = 0; i < kD3dBufferPairs; ++i) {
            rel(ctx->triBuffers[i]);
            rel(ctx->lineBuffers[i]);
        }
        rel(ctx->viewport);
        rel(ctx->device);
        rel(ctx->zBuffer);
        rel(ctx->backBuffer);
        rel(ctx->clipper);
        *ctx = D3DViewContext{};
    }
    rel(d3d);
    D3DGlobals& g = d3dGlobals;
    // The primary surface holds a reference to a clipper set on it, so that is dropped first.
    if (g.primary) g.primary->lpVtbl->SetClipper(g.primary, nullptr);
    rel(g.primary);
    rel(g.ddraw);
}

uint32_t TestContext::backPixel(int32_t x, int32_t y) {
    return readSurface(ctx->backBuffer, x, y);
}

uint32_t TestContext::screenPixel(int32_t x, int32_t y) {
    return readSurface(d3dGlobals.primary, x, y);
}

void TestContext::clearTo(uint8_t r, uint8_t g, uint8_t b) {
    // A viewport clears to its background material, so the colour has to travel through a
    // temporary material and its handle.
    IDirect3DMaterial* m = nullptr;
    (void)d3d->lpVtbl->CreateMaterial(d3d, &m, nullptr);
    D3DMATERIAL data{};
    data.dwSize = sizeof data;
    data.diffuse = {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
    (void)m->lpVtbl->SetMaterial(m, &data);
    D3DMATERIALHANDLE h = 0;
    (void)m->lpVtbl->GetHandle(m, ctx->device, &h);
    (void)ctx->viewport->lpVtbl->SetBackground(ctx->viewport, h);
    D3DRECT all = {0, 0, ctx->width, ctx->height};
    (void)ctx->viewport->lpVtbl->Clear(ctx->viewport, 1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    (void)ctx->viewport->lpVtbl->SetBackground(ctx->viewport, 0);
    // Released only after the background is set back to 0, so the viewport does not keep the
    // handle of a material that is gone.
    m->lpVtbl->Release(m);
}

// Each instruction is a 4-byte header (opcode, entry size, 16-bit count with the low byte first)
// followed by size x count bytes. A failed lock gives an empty list.
std::vector<ReadInstruction> readStream(IDirect3DExecuteBuffer* buffer, uint32_t offset) {
    std::vector<ReadInstruction> out;
    D3DEXECUTEBUFFERDESC d{};
    d.dwSize = sizeof d;
    if (buffer->lpVtbl->Lock(buffer, &d) != D3D_OK) return out;
    const auto* base = static_cast<const uint8_t*>(d.lpData);
    uint32_t at = offset;
    while (at + 4 <= d.dwBufferSize) {
        ReadInstruction ins{base[at], base[at + 1], base[at + 2] | base[at + 3] << 8, at + 4, {}};
        at += 4;
        const uint32_t bytes = static_cast<uint32_t>(ins.size * ins.count);
        // An instruction whose entries would run past the buffer is dropped and ends the walk.
        // Three entries of 8 bytes take 24 bytes and give 6 words.
        if (at + bytes > d.dwBufferSize) break;
        for (uint32_t i = 0; i + 4 <= bytes; i += 4) {
            uint32_t w;
            std::memcpy(&w, base + at + i, 4);
            ins.words.push_back(w);
        }
        at += bytes;
        // Stored before the test for EXIT, so a complete stream ends with its EXIT instruction.
        out.push_back(ins);
        if (ins.opcode == D3DOP_EXIT) break;
    }
    (void)buffer->lpVtbl->Unlock(buffer);
    return out;
}
