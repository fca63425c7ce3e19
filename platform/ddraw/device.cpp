// The Direct3D device of a render target and its execute buffers. An
// execute runs one buffer's instruction stream: PROCESSVERTICES copies
// vertices of the buffer into the device's vertex pool, STATERENDER sets
// render states, TRIANGLE, LINE and POINT draw from the pool, EXIT ends
// the stream. Every instruction and every index is checked against the
// buffer and the pool before it is used; a stream that breaks a bound
// fails the execute with D3DERR_BADINSTRUCTION and draws nothing more.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/ddraw/ddraw_internal.h"

namespace ddraw {
namespace {

// --- IDirect3DExecuteBuffer ---

HRESULT eQueryInterface(IDirect3DExecuteBuffer*, REFIID, void** out) {
    // No other interface can be reached from an execute buffer; the caller's pointer is cleared so
    // that it never holds a stale value.
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}
ULONG eAddRef(IDirect3DExecuteBuffer* p) {
    return ++from<ExecuteBuffer>(p)->refs;
}
// The last release frees the bytes along with the object. The buffer takes no reference on its
// device, so none is given back here.
ULONG eRelease(IDirect3DExecuteBuffer* p) {
    ExecuteBuffer* e = from<ExecuteBuffer>(p);
    ULONG left = --e->refs;
    if (!left) {
        delete e;
        countObject(-1);
    }
    return left;
}
// Gives the caller a direct pointer into the buffer's bytes, not a copy. One lock at a time is
// allowed, and dvExecute refuses the buffer until eUnlock clears the flag.
HRESULT eLock(IDirect3DExecuteBuffer* p, D3DEXECUTEBUFFERDESC* desc) {
    ExecuteBuffer* e = from<ExecuteBuffer>(p);
    if (!desc || desc->dwSize != sizeof(D3DEXECUTEBUFFERDESC)) return DDERR_INVALIDPARAMS;
    if (e->locked) return D3DERR_EXECUTE_LOCKED;
    e->locked = 1;
    desc->dwFlags = D3DDEB_BUFSIZE | D3DDEB_LPDATA;
    desc->dwBufferSize = static_cast<DWORD>(e->bytes.size());
    desc->lpData = e->bytes.data();
    return D3D_OK;
}
HRESULT eUnlock(IDirect3DExecuteBuffer* p) {
    ExecuteBuffer* e = from<ExecuteBuffer>(p);
    if (!e->locked) return DDERR_INVALIDPARAMS;
    e->locked = 0;
    return D3D_OK;
}
// Records where the vertices and the instructions lie. Both ranges must fit the buffer, whose size
// is fixed at creation, so runStream can rely on these offsets without checking them again.
// Refused data leaves the earlier record in place.
HRESULT eSetExecuteData(IDirect3DExecuteBuffer* p, D3DEXECUTEDATA* data) {
    ExecuteBuffer* e = from<ExecuteBuffer>(p);
    if (!data || data->dwSize != sizeof(D3DEXECUTEDATA)) return DDERR_INVALIDPARAMS;
    const uint64_t size = e->bytes.size();
    // The sums are made in 64 bits because 32-bit ones could wrap: offset 0xFFFFFFF0 plus length
    // 0x20 would become 0x10 and pass.
    if (uint64_t(data->dwVertexOffset) + uint64_t(data->dwVertexCount) * sizeof(D3DTLVERTEX) > size ||
        uint64_t(data->dwInstructionOffset) + data->dwInstructionLength > size)
        return DDERR_INVALIDPARAMS;
    e->data = *data;
    ++ddrawCounters()->executeData;
    return D3D_OK;
}

// The entries are matched by position, so their order must follow the table's declaration.
constexpr IDirect3DExecuteBufferVtbl kExecuteMethods = {eQueryInterface, eAddRef, eRelease,
                                                        eLock,           eUnlock, eSetExecuteData};

// --- the instruction stream ---

HRESULT runStream(Device* d, const ExecuteBuffer* e) {
    const D3DEXECUTEDATA& ed = e->data;
    const uint8_t* base = e->bytes.data();
    const uint8_t* vertices = base + ed.dwVertexOffset;
    size_t at = ed.dwInstructionOffset;
    const size_t end = at + ed.dwInstructionLength;
    DDrawCounters* counters = ddrawCounters();
    while (at + sizeof(D3DINSTRUCTION) <= end) {
        D3DINSTRUCTION ins;
        // Copied out rather than cast, since the stream may start at any byte offset and need not
        // be aligned for the structure.
        std::memcpy(&ins, base + at, sizeof ins);
        at += sizeof ins;
        const size_t bytes = size_t(ins.bSize) * ins.wCount;
        // The whole payload must lie inside the stream, whatever the opcode. With 10 bytes left
        // after the header, bSize 6 and wCount 2 ask for 12 and fail.
        if (at + bytes > end) return D3DERR_BADINSTRUCTION;
        const uint8_t* data = base + at;
        at += bytes;
        switch (ins.bOpcode) {
            case D3DOP_EXIT:
                return D3D_OK;
            case D3DOP_PROCESSVERTICES:
                if (ins.bSize != sizeof(D3DPROCESSVERTICES)) return D3DERR_BADINSTRUCTION;
                for (WORD i = 0; i < ins.wCount; ++i) {
                    D3DPROCESSVERTICES pv;
                    std::memcpy(&pv, data + i * sizeof pv, sizeof pv);
                    // wStart counts from dwVertexOffset, not from the start of the buffer. With
                    // dwVertexCount 8, wStart 6 and dwCount 2 just fit, while dwCount 3 reaches 9
                    // and fails.
                    if (uint64_t(pv.wStart) + pv.dwCount > ed.dwVertexCount)
                        return D3DERR_BADINSTRUCTION;
                    // The pool grows to fit and never shrinks here: wDest 10 with dwCount 4 needs
                    // 14 entries, and entries below 10 keep their contents. The vertices are then
                    // copied unchanged, with no transform or lighting.
                    if (d->vertices.size() < size_t(pv.wDest) + pv.dwCount)
                        d->vertices.resize(size_t(pv.wDest) + pv.dwCount);
                    std::memcpy(&d->vertices[pv.wDest], vertices + size_t(pv.wStart) * sizeof(D3DTLVERTEX),
                                size_t(pv.dwCount) * sizeof(D3DTLVERTEX));
                }
                break;
            case D3DOP_STATERENDER:
                if (ins.bSize != sizeof(D3DSTATE)) return D3DERR_BADINSTRUCTION;
                for (WORD i = 0; i < ins.wCount; ++i) {
                    D3DSTATE s;
                    std::memcpy(&s, data + i * sizeof s, sizeof s);
                    // A state number past the table is skipped without failing the stream. Stored
                    // values last beyond this execute and take effect at the next draw, when
                    // applyStates reads them.
                    if (s.dtstTransformStateType < kD3dRenderStateCount)
                        d->states[s.dtstTransformStateType] = s.dwArg;
                }
                break;
            case D3DOP_TRIANGLE: {
                // Tested before the size check, so an empty instruction passes with any bSize; it
                // has no payload, and only its header is skipped.
                if (ins.wCount == 0) break;  // the aligning empty instruction
                if (ins.bSize != sizeof(D3DTRIANGLE)) return D3DERR_BADINSTRUCTION;
                std::vector<D3DTRIANGLE> tris(ins.wCount);
                std::memcpy(tris.data(), data, bytes);
                // The whole batch is checked before any of it is drawn, so one bad index drops all
                // its triangles. Indices run from 0: with 5 vertices in the pool, 4 is the highest
                // allowed.
                for (const D3DTRIANGLE& t : tris)
                    if (std::max({t.v1, t.v2, t.v3}) >= d->vertices.size()) return D3DERR_BADINSTRUCTION;
                rasterTriangles(d, tris.data(), tris.size());
                counters->triangles += ins.wCount;
                break;
            }
            case D3DOP_LINE: {
                if (ins.wCount == 0) break;
                if (ins.bSize != sizeof(D3DLINE)) return D3DERR_BADINSTRUCTION;
                std::vector<D3DLINE> lines(ins.wCount);
                std::memcpy(lines.data(), data, bytes);
                for (const D3DLINE& l : lines)
                    if (std::max(l.v1, l.v2) >= d->vertices.size()) return D3DERR_BADINSTRUCTION;
                rasterLines(d, lines.data(), lines.size());
                counters->lines += ins.wCount;
                break;
            }
            // Each record names a run of pool vertices, not a single one: wFirst 6 with wCount 4
            // draws vertices 6 to 9 and needs a pool of at least 10.
            case D3DOP_POINT: {
                if (ins.bSize != sizeof(D3DPOINT)) return D3DERR_BADINSTRUCTION;
                std::vector<D3DPOINT> points(ins.wCount);
                std::memcpy(points.data(), data, bytes);
                for (const D3DPOINT& pt : points)
                    if (size_t(pt.wFirst) + pt.wCount > d->vertices.size()) return D3DERR_BADINSTRUCTION;
                rasterPoints(d, points.data(), points.size());
                break;
            }
            default:
                return D3DERR_BADINSTRUCTION;
        }
    }
    // Also reached when fewer bytes remain than a header needs. What was drawn before this point
    // stays in the frame.
    return D3DERR_BADINSTRUCTION;  // no EXIT
}

// --- IDirect3DDevice ---

Device* self(IDirect3DDevice* p) {
    return from<Device>(p);
}

HRESULT dvQueryInterface(IDirect3DDevice*, REFIID, void** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}
ULONG dvAddRef(IDirect3DDevice* p) {
    return ++self(p)->refs;
}
ULONG dvRelease(IDirect3DDevice* p) {
    Device* d = self(p);
    ULONG left = --d->refs;
    if (left) return left;
    for (Viewport* v : d->viewports) {
        // The viewport may outlive the device if the caller still holds it. Clearing the pointer
        // first avoids a dangling one and lets the viewport be added to another device.
        v->device = nullptr;
        v->iface.lpVtbl->Release(&v->iface);
    }
    // Must come before the target's device pointer is cleared and its reference dropped:
    // rasterClose reads the last frame back into the target only while that pointer still names
    // this device.
    rasterClose(d);
    if (d->target->device == d) d->target->device = nullptr;
    if (Surface* z = d->target->zBuffer; z && z->device == d) {
        surfaceSync(z);
        z->device = nullptr;
    }
    surfaceRelease(d->target);
    delete d;
    countObject(-1);
    return 0;
}

HRESULT dvCreateExecuteBuffer(IDirect3DDevice* p, D3DEXECUTEBUFFERDESC* desc,
                              IDirect3DExecuteBuffer** out, void* outer) {
    // Aggregation is refused, and the size must be given and lie between 1 byte and 1 MiB (1048576
    // bytes).
    if (!desc || !out || outer || desc->dwSize != sizeof(D3DEXECUTEBUFFERDESC) ||
        !(desc->dwFlags & D3DDEB_BUFSIZE) || desc->dwBufferSize == 0 ||
        desc->dwBufferSize > (1u << 20))
        return DDERR_INVALIDPARAMS;
    // Value-initialised, so data.dwSize is 0 until eSetExecuteData succeeds; dvExecute uses that
    // to tell an unprepared buffer.
    auto* e = new (std::nothrow) ExecuteBuffer{};
    if (!e) return DDERR_OUTOFMEMORY;
    e->iface.lpVtbl = &kExecuteMethods;
    e->refs = 1;
    e->device = self(p);
    e->bytes.assign(desc->dwBufferSize, 0);
    countObject(1);
    *out = &e->iface;
    return D3D_OK;
}

HRESULT dvAddViewport(IDirect3DDevice* p, IDirect3DViewport* vp) {
    if (!vp) return DDERR_INVALIDPARAMS;
    Viewport* v = from<Viewport>(vp);
    // A viewport belongs to one device at a time, so adding it twice, even to the same device,
    // fails. The reference taken below is given back in dvRelease.
    if (v->device) return DDERR_INVALIDPARAMS;
    v->device = self(p);
    ++v->refs;
    self(p)->viewports.push_back(v);
    return D3D_OK;
}

// Only sets the flag that dvExecute requires; scenes do not nest, and no drawing happens here.
HRESULT dvBeginScene(IDirect3DDevice* p) {
    Device* d = self(p);
    if (d->inScene) return D3DERR_SCENE_IN_SCENE;
    d->inScene = 1;
    return D3D_OK;
}

HRESULT dvExecute(IDirect3DDevice* p, IDirect3DExecuteBuffer* buffer, IDirect3DViewport* vp,
                  DWORD) {
    Device* d = self(p);
    if (!buffer || !vp || from<Viewport>(vp)->device != d) return DDERR_INVALIDPARAMS;
    if (!d->inScene) return D3DERR_SCENE_NOT_IN_SCENE;
    ExecuteBuffer* e = from<ExecuteBuffer>(buffer);
    if (e->locked) return D3DERR_EXECUTE_LOCKED;
    if (e->data.dwSize != sizeof(D3DEXECUTEDATA)) return DDERR_INVALIDPARAMS;
    // While either surface is locked the caller may be changing its pixels, so they cannot be
    // brought into step with the frame.
    if (d->target->locks || (d->target->zBuffer && d->target->zBuffer->locks))
        return DDERR_SURFACELOST;
    // Uploads pixels written by the processor since the last execute, so that the new primitives
    // land on top of them.
    if (HRESULT hr = rasterBegin(d); hr != D3D_OK) return hr;
    ++ddrawCounters()->executes;
    const HRESULT hr = runStream(d, e);
    // Set even when the stream failed, because instructions before the bad one may have drawn. The
    // next surfaceSync then reads the frame back.
    d->target->frameNewer = 1;
    if (d->target->zBuffer) d->target->zBuffer->frameNewer = 1;
    return hr;
}

HRESULT dvEndScene(IDirect3DDevice* p) {
    Device* d = self(p);
    if (!d->inScene) return D3DERR_SCENE_NOT_IN_SCENE;
    d->inScene = 0;
    return D3D_OK;
}

// The texture formats every device offers, in this order.
HRESULT dvEnumTextureFormats(IDirect3DDevice*, LPD3DENUMTEXTUREFORMATSCALLBACK callback,
                             void* context) {
    if (!callback) return DDERR_INVALIDPARAMS;
    struct Offer {
        DWORD bits, r, g, b, a;
    };
    static constexpr Offer kOffers[] = {
        {16, 0xF800, 0x7E0, 0x1F, 0},          // 5-6-5
        {16, 0xF00, 0xF0, 0xF, 0xF000},        // 4-4-4-4
        {16, 0x7C00, 0x3E0, 0x1F, 0x8000},     // 1-5-5-5
        {24, 0xFF0000, 0xFF00, 0xFF, 0},       // 8-8-8
        {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},  // 8-8-8-8
    };
    // The description is rebuilt for each offer and lives only during the callback. Any answer but
    // D3DENUMRET_OK ends the enumeration early, which still counts as success.
    for (const Offer& o : kOffers) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT;
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
        pf.dwSize = sizeof pf;
        // The alpha flag follows the mask: 4-4-4-4 has mask 0xF000 and gets it, 5-6-5 has mask 0
        // and does not.
        pf.dwFlags = DDPF_RGB | (o.a ? DDPF_ALPHAPIXELS : 0);
        pf.dwRGBBitCount = o.bits;
        pf.dwRBitMask = o.r;
        pf.dwGBitMask = o.g;
        pf.dwBBitMask = o.b;
        pf.dwRGBAlphaBitMask = o.a;
        if (callback(&desc, context) != D3DENUMRET_OK) break;
    }
    return D3D_OK;
}

constexpr IDirect3DDeviceVtbl kDeviceMethods = {
    dvQueryInterface, dvAddRef,  dvRelease,  dvCreateExecuteBuffer, dvAddViewport,
    dvBeginScene,     dvExecute, dvEndScene, dvEnumTextureFormats,
};

}  // namespace

// Only the hardware GUID depends on the settings; any other GUID is accepted and draws through the
// same rasterOpen path. Palettized targets are refused.
HRESULT deviceCreate(Surface* target, const GUID& guid, IDirect3DDevice** out) {
    const bool hardware = ddGuidEqual(guid, IID_IDirect3DHALDevice);
    if (hardware && !ddrawSettings()->hardware) return E_NOINTERFACE;
    if (target->format.flags & DDPF_PALETTEINDEXED8) return E_NOINTERFACE;
    auto* d = new (std::nothrow) Device{};
    if (!d) return DDERR_OUTOFMEMORY;
    d->iface.lpVtbl = &kDeviceMethods;
    d->refs = 1;
    // The target and the device links must be in place before rasterOpen, which sizes the frame
    // from the target and marks the surfaces for upload at the first execute. The device holds the
    // target, while the surfaces' pointers back to it hold nothing.
    d->target = target;
    d->hardware = hardware;
    surfaceAddRef(target);
    target->device = d;
    if (target->zBuffer) target->zBuffer->device = d;
    // Undone by hand rather than through dvRelease, since no frame was made and the object has not
    // been counted yet.
    if (HRESULT hr = rasterOpen(d); hr != D3D_OK) {
        target->device = nullptr;
        if (target->zBuffer) target->zBuffer->device = nullptr;
        surfaceRelease(target);
        delete d;
        return hr;
    }
    // States not listed start at 0 from the value initialisation, so blending is off and no
    // texture handle is set.
    d->states[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    d->states[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    d->states[D3DRENDERSTATE_ZENABLE] = 1;
    d->states[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    d->states[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    d->states[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
    d->states[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_SRCALPHA;
    d->states[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_INVSRCALPHA;
    countObject(1);
    *out = &d->iface;
    return D3D_OK;
}

}  // namespace ddraw
