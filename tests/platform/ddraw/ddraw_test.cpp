// The DirectDraw layer against the published record layouts and the
// settings it simulates.
#include "platform/ddraw/ddraw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Fixture that runs each test against one DirectDraw object whose screen, memory and failures come
// from settings. SetUp puts settings and counters back to their defaults, so a test changes what
// it needs first and then calls open(). Surfaces are made through surface(). Whatever a test
// creates it must also release, because TearDown gives back dd itself and then expects the count
// of live objects to be zero.
struct Layer : ::testing::Test {
    IDirectDraw* dd = nullptr;
    void SetUp() override {
        ddrawResetSettings();
        ddrawResetCounters();
    }
    void TearDown() override {
        // dd goes first, since the count below includes it. It is null when a test has released it
        // already or never called open().
        if (dd) dd->lpVtbl->Release(dd);
        EXPECT_EQ(ddrawCounters()->objects, 0u) << "an object was not given back";
        ddrawResetSettings();
    }
    void open() { ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK); }
    // Fills a descriptor from the arguments and sets a flag for each optional part, so the layer
    // sees a pixel format or depth size only when one was given. With neither, the layer picks the
    // format, which is how the tests get the screen's own layout. The out pointer is cleared
    // first, so after a failure a test can tell whether anything was stored.
    HRESULT surface(DWORD caps, int w, int h, IDirectDrawSurface** out,
                    const DDPIXELFORMAT* pf = nullptr, DWORD zBits = 0) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.dwWidth = static_cast<DWORD>(w);
        d.dwHeight = static_cast<DWORD>(h);
        d.ddsCaps.dwCaps = caps;
        if (pf) {
            d.dwFlags |= DDSD_PIXELFORMAT;
            d.ddpfPixelFormat = *pf;
        }
        if (zBits) {
            d.dwFlags |= DDSD_ZBUFFERBITDEPTH;
            d.dwZBufferBitDepth = zBits;
        }
        *out = nullptr;
        return dd->lpVtbl->CreateSurface(dd, &d, out, nullptr);
    }
    // Asks the layer afresh on each call, so a test can compare the free memory before and after a
    // surface comes or goes.
    DWORD videoFree() {
        DDCAPS c{};
        c.dwSize = sizeof c;
        EXPECT_EQ(dd->lpVtbl->GetCaps(dd, &c, nullptr), DD_OK);
        return c.dwVidMemFree;
    }
};

// No alpha mask is given, so the top byte of such a pixel has no meaning and the tests mask it off
// before comparing.
DDPIXELFORMAT rgb32() {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    pf.dwFlags = DDPF_RGB;
    pf.dwRGBBitCount = 32;
    pf.dwRBitMask = 0xFF0000;
    pf.dwGBitMask = 0xFF00;
    pf.dwBBitMask = 0xFF;
    return pf;
}

// A pixel written at the screen's layout reads back, through a copy into a
// 32-bit surface, as the channels the masks give; rows follow the pitch.
TEST_F(Layer, ScreenLayoutsConvertThroughTheirMasks) {
    const struct {
        const char* what;
        int bits;
        DWORD green;
        uint32_t raw;          // the pixel as stored
        uint8_t r, g, b;       // what it means
    } kCases[] = {
        {"5-5-5", 16, 0x3E0, (31u << 10) | (16u << 5) | 1u, 255, 131, 8},
        {"5-6-5", 16, 0x7E0, (31u << 11) | (32u << 5) | 1u, 255, 129, 8},
        {"24-bit", 24, 0, 0x102030, 0x10, 0x20, 0x30},
        {"32-bit", 32, 0, 0x405060, 0x40, 0x50, 0x60},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so the settings are put back and a new DirectDraw object is
        // opened for each layout.
        ddrawResetSettings();
        ddrawSettings()->screenBits = c.bits;
        ddrawSettings()->screenGreenMask = c.green;
        open();
        IDirectDrawSurface* primary = nullptr;
        ASSERT_EQ(surface(DDSCAPS_PRIMARYSURFACE, 0, 0, &primary), DD_OK);
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        ASSERT_EQ(primary->lpVtbl->GetSurfaceDesc(primary, &d), DD_OK);
        EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, static_cast<DWORD>(c.bits));
        // A zero mask stands for the layouts where green is not checked; only the two 16-bit cases
        // differ by it.
        if (c.green) {
            EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, c.green);
        }
        primary->lpVtbl->Release(primary);

        IDirectDrawSurface *src = nullptr, *dst = nullptr;
        ASSERT_EQ(surface(DDSCAPS_OFFSCREENPLAIN, 3, 2, &src), DD_OK);
        const DDPIXELFORMAT pf = rgb32();
        ASSERT_EQ(surface(DDSCAPS_OFFSCREENPLAIN, 3, 2, &dst, &pf), DD_OK);
        ASSERT_EQ(src->lpVtbl->Lock(src, nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        const int bytes = c.bits / 8;
        // With spare bytes at the end of a row, code that steps by width instead of by pitch lands
        // on the wrong pixel and the test notices.
        EXPECT_GT(d.lPitch, 3 * bytes) << "rows carry spare bytes";
        auto* row1 = static_cast<uint8_t*>(d.lpSurface) + d.lPitch;
        // Stores the pixel at x 2, y 1 with the low byte first, using two, three or four bytes as
        // the layout needs. 0x102030 becomes 30, 20, 10 in memory.
        for (int i = 0; i < bytes; ++i) row1[2 * bytes + i] = static_cast<uint8_t>(c.raw >> (8 * i));
        ASSERT_EQ(src->lpVtbl->Unlock(src, nullptr), DD_OK);
        ASSERT_EQ(dst->lpVtbl->BltFast(dst, 0, 0, src, nullptr, DDBLTFAST_WAIT), DD_OK);
        ASSERT_EQ(dst->lpVtbl->Lock(dst, nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        uint32_t got;
        // Byte 8 is x 2 at four bytes a pixel, the same place as in the source. The pitch is read
        // again from this lock, as the two surfaces need not share one.
        std::memcpy(&got, static_cast<uint8_t*>(d.lpSurface) + d.lPitch + 8, 4);
        EXPECT_EQ(got & 0xFFFFFF, (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b);
        // Pixel (0, 0) was never written, so zero here shows that the copy moved nothing to the
        // wrong place and that new surfaces start black.
        std::memcpy(&got, d.lpSurface, 4);
        EXPECT_EQ(got & 0xFFFFFF, 0u);
        ASSERT_EQ(dst->lpVtbl->Unlock(dst, nullptr), DD_OK);
        src->lpVtbl->Release(src);
        dst->lpVtbl->Release(dst);
        dd->lpVtbl->Release(dd);
        // Cleared so that TearDown does not release the object a second time after the last case.
        dd = nullptr;
    }
}

TEST_F(Layer, VideoMemoryRunsOutAndComesBack) {
    // Room for one 100 x 100 surface at four bytes a pixel but not two: 70000 - 40000 leaves
    // 30000, and the second needs 40000.
    ddrawSettings()->videoMemoryTotal = ddrawSettings()->videoMemoryFree = 70000;
    open();
    IDirectDrawSurface* a = nullptr;
    IDirectDrawSurface* b = nullptr;
    ASSERT_EQ(surface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, 100, 100, &a), DD_OK);
    // The charge is width times height times the pixel size, without the spare bytes of the pitch.
    EXPECT_EQ(videoFree(), 70000u - 100 * 100 * 4);
    EXPECT_EQ(surface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, 100, 100, &b),
              DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(surface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 100, 100, &b), DD_OK)
        << "system memory is not counted";
    a->lpVtbl->Release(a);
    b->lpVtbl->Release(b);
    // Releasing both brings back exactly the 40000 bytes that were charged; the system memory
    // surface must not add to the total.
    EXPECT_EQ(videoFree(), 70000u);
}

TEST_F(Layer, SurfaceCreationFailsWhenTold) {
    open();
    IDirectDrawSurface* s[3] = {};
    // Counts successes before the failure: with 1, the first surface is made, the second refused
    // and the third made again.
    ddrawSettings()->failSurfaceAfter = 1;
    EXPECT_EQ(surface(DDSCAPS_OFFSCREENPLAIN, 8, 8, &s[0]), DD_OK);
    EXPECT_NE(surface(DDSCAPS_OFFSCREENPLAIN, 8, 8, &s[1]), DD_OK);
    EXPECT_EQ(surface(DDSCAPS_OFFSCREENPLAIN, 8, 8, &s[2]), DD_OK) << "one failure only";
    ddrawSettings()->failEverySurface = 1;
    IDirectDrawSurface* t = nullptr;
    EXPECT_NE(surface(DDSCAPS_OFFSCREENPLAIN, 8, 8, &t), DD_OK);
    // The refused entry stays null and is skipped.
    for (auto* p : s)
        if (p) p->lpVtbl->Release(p);
}

TEST_F(Layer, DeviceSearchOffersHardwareAndSoftware) {
    open();
    IDirect3D* d3d = nullptr;
    ASSERT_EQ(dd->lpVtbl->QueryInterface(dd, IID_IDirect3D, reinterpret_cast<void**>(&d3d)), DD_OK);
    D3DFINDDEVICESEARCH s{};
    s.dwSize = sizeof s;
    s.dwFlags = D3DFDS_COLORMODEL;
    // The hardware question is left open in the first search, and the layer then answers with the
    // hardware device.
    s.dcmColorModel = D3DCOLOR_RGB;
    D3DFINDDEVICERESULT r{};
    r.dwSize = sizeof r;
    ASSERT_EQ(d3d->lpVtbl->FindDevice(d3d, &s, &r), D3D_OK);
    EXPECT_TRUE(ddGuidEqual(r.guid, IID_IDirect3DHALDevice));
    EXPECT_NE(r.ddHwDesc.dwFlags, 0u);
    // The field is a set of depth bits, so equality means that 16 bits is the one depth offered.
    EXPECT_EQ(r.ddHwDesc.dwDeviceZBufferBitDepth, DDBD_16);
    // The flag says that bHardware counts, and that field is still zero from the initialiser.
    s.dwFlags |= D3DFDS_HARDWARE;  // asking for no hardware
    ASSERT_EQ(d3d->lpVtbl->FindDevice(d3d, &s, &r), D3D_OK);
    EXPECT_TRUE(ddGuidEqual(r.guid, IID_IDirect3DRGBDevice));
    // r is reused and held nonzero hardware flags after the first search, so the zero has to be
    // written by the second one.
    EXPECT_EQ(r.ddHwDesc.dwFlags, 0u);
    EXPECT_NE(r.ddSwDesc.dwFlags, 0u);
    d3d->lpVtbl->Release(d3d);
}

// One device with an execute buffer, as the driver sets one up.
struct Exec : Layer {
    IDirectDrawSurface* target = nullptr;
    IDirectDrawSurface* z = nullptr;
    IDirect3D* d3d = nullptr;
    IDirect3DDevice* dev = nullptr;
    IDirect3DViewport* vp = nullptr;
    IDirect3DExecuteBuffer* eb = nullptr;
    std::vector<uint8_t> stream;

    // The z-buffer is attached before the device is asked for, and the device is an interface of
    // the target surface, so it draws into target. The viewport must be added to the device before
    // Execute can name it. Both surfaces are 64 x 32, and the buffer's 4096 bytes have to hold
    // vertices and stream together.
    void SetUp() override {
        Layer::SetUp();
        open();
        ASSERT_EQ(surface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 64, 32, &target), DD_OK);
        ASSERT_EQ(surface(DDSCAPS_ZBUFFER, 64, 32, &z, nullptr, 16), DD_OK);
        ASSERT_EQ(target->lpVtbl->AddAttachedSurface(target, z), DD_OK);
        ASSERT_EQ(dd->lpVtbl->QueryInterface(dd, IID_IDirect3D, reinterpret_cast<void**>(&d3d)), DD_OK);
        ASSERT_EQ(target->lpVtbl->QueryInterface(target, IID_IDirect3DHALDevice,
                                                 reinterpret_cast<void**>(&dev)), DD_OK);
        ASSERT_EQ(d3d->lpVtbl->CreateViewport(d3d, &vp, nullptr), D3D_OK);
        ASSERT_EQ(dev->lpVtbl->AddViewport(dev, vp), D3D_OK);
        D3DEXECUTEBUFFERDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = D3DDEB_BUFSIZE;
        d.dwBufferSize = 4096;
        ASSERT_EQ(dev->lpVtbl->CreateExecuteBuffer(dev, &d, &eb, nullptr), D3D_OK);
    }
    // This runs even when an ASSERT has cut SetUp short, hence the null checks. The base TearDown
    // comes last because it counts the objects still alive.
    void TearDown() override {
        for (auto* p : {reinterpret_cast<IDirect3DExecuteBuffer*>(eb)}) if (p) p->lpVtbl->Release(p);
        if (vp) vp->lpVtbl->Release(vp);
        if (dev) dev->lpVtbl->Release(dev);
        if (d3d) d3d->lpVtbl->Release(d3d);
        if (z) z->lpVtbl->Release(z);
        if (target) target->lpVtbl->Release(target);
        Layer::TearDown();
    }
    template <class T>
    void put(const T& v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        stream.insert(stream.end(), p, p + sizeof v);
    }
    // Writes only the four-byte header. The caller has to put count entries of size bytes after
    // it, except where a test breaks that on purpose.
    void op(BYTE code, BYTE size, WORD count) { put(D3DINSTRUCTION{code, size, count}); }
    // Writes n vertices and the stream after them; executes once.
    HRESULT run(int vertices) {
        D3DEXECUTEBUFFERDESC d{};
        d.dwSize = sizeof d;
        EXPECT_EQ(eb->lpVtbl->Lock(eb, &d), D3D_OK);
        auto* v = static_cast<D3DTLVERTEX*>(d.lpData);
        // All vertices lie on one diagonal, so the triangles have no area. That is enough for
        // tests that look at results and counters, not pixels.
        for (int i = 0; i < vertices; ++i) v[i] = {float(i), float(i), 0.5f, 1, 0xFFFFFFFF, 0, 0, 0};
        const DWORD at = static_cast<DWORD>(vertices * sizeof(D3DTLVERTEX));
        std::memcpy(static_cast<uint8_t*>(d.lpData) + at, stream.data(), stream.size());
        EXPECT_EQ(eb->lpVtbl->Unlock(eb), D3D_OK);
        D3DEXECUTEDATA ed{};
        ed.dwSize = sizeof ed;
        ed.dwVertexCount = static_cast<DWORD>(vertices);
        ed.dwInstructionOffset = at;
        // The length bounds the stream. The buffer is reused between runs and may still hold bytes
        // of a longer earlier stream behind this one.
        ed.dwInstructionLength = static_cast<DWORD>(stream.size());
        EXPECT_EQ(eb->lpVtbl->SetExecuteData(eb, &ed), D3D_OK);
        EXPECT_EQ(dev->lpVtbl->BeginScene(dev), D3D_OK);
        HRESULT hr = dev->lpVtbl->Execute(dev, eb, vp, D3DEXECUTE_CLIPPED);
        // The scene is closed even when Execute failed, so the next run can begin one.
        EXPECT_EQ(dev->lpVtbl->EndScene(dev), D3D_OK);
        return hr;
    }
    // Copies vertices 0 to count - 1 to the same places in the output. Streams that draw begin
    // with it, as the drawing instructions index the processed vertices.
    void process(DWORD count) {
        op(D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1);
        put(D3DPROCESSVERTICES{D3DPROCESSVERTICES_COPY, 0, 0, count, 0});
    }
};

TEST_F(Exec, StreamsDrawWhatTheyName) {
    process(6);
    op(D3DOP_STATERENDER, sizeof(D3DSTATE), 1);
    put(D3DSTATE{D3DRENDERSTATE_BLENDENABLE, 1});
    // Without it the triangle entries would start at byte 20 + 12 + 4 = 36; the extra four-byte
    // header moves them to 40, a multiple of eight. It must add nothing to the triangle count.
    op(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), 0);  // the aligning empty instruction
    op(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), 2);
    put(D3DTRIANGLE{0, 1, 2, D3DTRIFLAG_EDGEENABLETRIANGLE});
    put(D3DTRIANGLE{3, 4, 5, D3DTRIFLAG_EDGEENABLETRIANGLE});
    op(D3DOP_LINE, sizeof(D3DLINE), 1);
    put(D3DLINE{0, 5});
    op(D3DOP_EXIT, 0, 0);
    ASSERT_EQ(run(6), D3D_OK);
    EXPECT_EQ(ddrawCounters()->triangles, 2u);
    EXPECT_EQ(ddrawCounters()->lines, 1u);
    EXPECT_EQ(ddrawCounters()->executes, 1u);
    EXPECT_EQ(ddrawCounters()->executeData, 1u);
}

// Each case breaks one rule in a stream run with three vertices, and Execute has to refuse it with
// the same error.
TEST_F(Exec, BrokenStreamsFail) {
    const struct {
        const char* what;
        void (*build)(Exec*);
    } kCases[] = {
        {"index past the vertices",
         [](Exec* e) {
             e->process(3);
             e->op(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), 1);
             // Vertices 0 to 2 exist, so 3 is the first index out of range.
             e->put(D3DTRIANGLE{0, 1, 3, 0});
             e->op(D3DOP_EXIT, 0, 0);
         }},
        {"entries past the stream",
         [](Exec* e) {
             e->process(3);
             // 40 entries of 8 bytes promise 320 bytes, while only the four-byte exit follows.
             e->op(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), 40);
             e->op(D3DOP_EXIT, 0, 0);
         }},
        {"copy past the buffer's vertices",
         [](Exec* e) {
             e->process(9);
             e->op(D3DOP_EXIT, 0, 0);
         }},
        {"wrong entry size",
         [](Exec* e) {
             e->process(3);
             // A line entry takes 4 bytes. The triangle put next is 8 bytes long, so the stream
             // itself is consistent and only the size is wrong.
             e->op(D3DOP_LINE, 8, 1);
             e->put(D3DTRIANGLE{0, 1, 2, 0});
             e->op(D3DOP_EXIT, 0, 0);
         }},
        {"no exit", [](Exec* e) { e->process(3); }},
        {"unknown instruction",
         [](Exec* e) {
             e->op(77, 0, 0);
             e->op(D3DOP_EXIT, 0, 0);
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // stream belongs to the fixture and would otherwise still hold the previous case.
        stream.clear();
        c.build(this);
        EXPECT_EQ(run(3), D3DERR_BADINSTRUCTION);
    }
    // Checked once after all cases: no refused stream may have counted a triangle.
    EXPECT_EQ(ddrawCounters()->triangles, 0u);
}

TEST_F(Exec, ExecuteNeedsASceneAndAnUnlockedBuffer) {
    process(3);
    op(D3DOP_EXIT, 0, 0);
    ASSERT_EQ(run(3), D3D_OK);
    // run() has ended its scene, so this call comes outside one, with a buffer that has just
    // executed well.
    EXPECT_EQ(dev->lpVtbl->Execute(dev, eb, vp, 0), D3DERR_SCENE_NOT_IN_SCENE);
    D3DEXECUTEBUFFERDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(eb->lpVtbl->Lock(eb, &d), D3D_OK);
    ASSERT_EQ(dev->lpVtbl->BeginScene(dev), D3D_OK);
    EXPECT_EQ(dev->lpVtbl->BeginScene(dev), D3DERR_SCENE_IN_SCENE);
    // The scene is open now, so the lock is the only thing left to refuse.
    EXPECT_EQ(dev->lpVtbl->Execute(dev, eb, vp, 0), D3DERR_EXECUTE_LOCKED);
    EXPECT_EQ(dev->lpVtbl->EndScene(dev), D3D_OK);
    EXPECT_EQ(eb->lpVtbl->Unlock(eb), D3D_OK);
}

// Streams drawn through OpenGL: depth test, blending, the viewport clear
// and the z-buffer read back through a copy (as the scene layer is saved).
TEST_F(Exec, PixelsComeFromTheDevice) {
    IDirect3DMaterial* m = nullptr;
    ASSERT_EQ(d3d->lpVtbl->CreateMaterial(d3d, &m, nullptr), D3D_OK);
    D3DMATERIAL md{};
    md.dwSize = sizeof md;
    // Opaque blue, which the clear below paints over the whole target through the viewport's
    // background.
    md.diffuse = {0, 0, 1, 1};
    ASSERT_EQ(m->lpVtbl->SetMaterial(m, &md), D3D_OK);
    D3DMATERIALHANDLE mh = 0;
    ASSERT_EQ(m->lpVtbl->GetHandle(m, dev, &mh), D3D_OK);
    ASSERT_EQ(vp->lpVtbl->SetBackground(vp, mh), D3D_OK);
    D3DRECT all = {0, 0, 64, 32};
    ASSERT_EQ(vp->lpVtbl->Clear(vp, 1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), D3D_OK);

    // Rectangles as two triangles each: red in front (depth 0.5), green
    // behind it (0.7) and overlapping, white at alpha 127 blended in front.
    struct Rect {
        float x0, y0, x1, y1, z;
        DWORD colour;
    };
    const Rect rects[] = {{8, 8, 24, 24, 0.5f, 0xFFFF0000}, {16, 8, 32, 24, 0.7f, 0xFF00FF00},
                          {40, 8, 56, 24, 0.1f, 0x7FFFFFFF}};
    D3DEXECUTEBUFFERDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(eb->lpVtbl->Lock(eb, &d), D3D_OK);
    auto* v = static_cast<D3DTLVERTEX*>(d.lpData);
    for (int r = 0; r < 3; ++r) {
        const Rect& q = rects[r];
        // Corners run top left, top right, bottom right, bottom left, so rectangle r owns vertices
        // 4r to 4r + 3.
        const float xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
        for (int k = 0; k < 4; ++k) v[r * 4 + k] = {xs[k], ys[k], q.z, 1, q.colour, 0, 0, 0};
    }
    ASSERT_EQ(eb->lpVtbl->Unlock(eb), D3D_OK);
    process(12);
    op(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), 4);
    // Each rectangle is split along the diagonal from its first corner: 0-1-2 and 0-2-3, then
    // 4-5-6 and 4-6-7.
    for (WORD b : {0, 4}) {
        put(D3DTRIANGLE{b, WORD(b + 1), WORD(b + 2), 0});
        put(D3DTRIANGLE{b, WORD(b + 2), WORD(b + 3), 0});
    }
    // Blending goes on only after red and green, which must stay opaque.
    op(D3DOP_STATERENDER, sizeof(D3DSTATE), 1);
    put(D3DSTATE{D3DRENDERSTATE_BLENDENABLE, 1});
    op(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), 2);
    put(D3DTRIANGLE{8, 9, 10, 0});
    put(D3DTRIANGLE{8, 10, 11, 0});
    op(D3DOP_EXIT, 0, 0);
    // The vertices are in place already; run() rewrites them, so write the
    // stream by hand here.
    ASSERT_EQ(eb->lpVtbl->Lock(eb, &d), D3D_OK);
    const DWORD at = 12 * sizeof(D3DTLVERTEX);
    std::memcpy(static_cast<uint8_t*>(d.lpData) + at, stream.data(), stream.size());
    ASSERT_EQ(eb->lpVtbl->Unlock(eb), D3D_OK);
    D3DEXECUTEDATA ed{};
    ed.dwSize = sizeof ed;
    ed.dwVertexCount = 12;
    ed.dwInstructionOffset = at;
    ed.dwInstructionLength = static_cast<DWORD>(stream.size());
    ASSERT_EQ(eb->lpVtbl->SetExecuteData(eb, &ed), D3D_OK);
    ASSERT_EQ(dev->lpVtbl->BeginScene(dev), D3D_OK);
    ASSERT_EQ(dev->lpVtbl->Execute(dev, eb, vp, D3DEXECUTE_CLIPPED), D3D_OK);
    ASSERT_EQ(dev->lpVtbl->EndScene(dev), D3D_OK);

    DDSURFACEDESC sd{};
    sd.dwSize = sizeof sd;
    ASSERT_EQ(target->lpVtbl->Lock(target, nullptr, &sd, DDLOCK_WAIT, nullptr), DD_OK);
    // Reads through sd, so it works only while target is locked and sd still describes it. The top
    // byte is dropped.
    auto pixel = [&sd](int x, int y) {
        uint32_t p;
        std::memcpy(&p, static_cast<uint8_t*>(sd.lpSurface) + y * sd.lPitch + x * 4, 4);
        return p & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(10, 10), 0xFF0000u);
    // Both rectangles cover x 16 to 23. Green is drawn later but lies deeper, so the depth test
    // has to reject it there.
    EXPECT_EQ(pixel(20, 20), 0xFF0000u) << "the green one is behind";
    EXPECT_EQ(pixel(28, 20), 0x00FF00u);
    // x 34 lies between green, ending at 32, and white, starting at 40, so the blue background
    // shows.
    EXPECT_EQ(pixel(34, 20), 0x0000FFu);
    EXPECT_EQ(pixel(24, 16), 0x00FF00u) << "right edges are not drawn";
    const uint32_t blended = pixel(48, 16);
    // White at alpha 127 over blue: red is 255 * 127 / 255 = 127, and blue is 127 + 128 = 255.
    EXPECT_NEAR(int(blended >> 16), 127, 2);
    EXPECT_NEAR(int(blended & 0xFF), 255, 1);
    ASSERT_EQ(target->lpVtbl->Unlock(target, nullptr), DD_OK);

    IDirectDrawSurface* copy = nullptr;
    ASSERT_EQ(surface(DDSCAPS_ZBUFFER, 64, 32, &copy, nullptr, 16), DD_OK);
    ASSERT_EQ(copy->lpVtbl->BltFast(copy, 0, 0, z, nullptr, DDBLTFAST_WAIT), DD_OK);
    // sd describes the copy from here on, so pixel() must not be called any more.
    ASSERT_EQ(copy->lpVtbl->Lock(copy, nullptr, &sd, DDLOCK_WAIT, nullptr), DD_OK);
    uint16_t depth;
    std::memcpy(&depth, static_cast<uint8_t*>(sd.lpSurface) + 10 * sd.lPitch + 10 * 2, 2);
    // Depth 0.5 over the 16-bit range is 32767.5, hence the small tolerance.
    EXPECT_NEAR(depth, 0.5 * 65535, 2);
    std::memcpy(&depth, static_cast<uint8_t*>(sd.lpSurface) + 10 * sd.lPitch + 60 * 2, 2);
    // Point (60, 10) is outside all rectangles and keeps the far value from the clear.
    EXPECT_EQ(depth, 0xFFFF);
    ASSERT_EQ(copy->lpVtbl->Unlock(copy, nullptr), DD_OK);
    copy->lpVtbl->Release(copy);
    m->lpVtbl->Release(m);
}

TEST_F(Layer, PaletteScreenHasNoDevice) {
    ddrawSettings()->screenBits = 8;
    open();
    IDirectDrawSurface* primary = nullptr;
    ASSERT_EQ(surface(DDSCAPS_PRIMARYSURFACE, 0, 0, &primary), DD_OK);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(primary->lpVtbl->GetSurfaceDesc(primary, &d), DD_OK);
    EXPECT_TRUE(d.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8);
    IDirectDrawSurface* t = nullptr;
    // The surface itself is granted even with the 3D flag; the refusal comes only when a device is
    // asked of it.
    ASSERT_EQ(surface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 8, 8, &t), DD_OK);
    IDirect3DDevice* dev = nullptr;
    EXPECT_NE(t->lpVtbl->QueryInterface(t, IID_IDirect3DRGBDevice, reinterpret_cast<void**>(&dev)),
              DD_OK);
    t->lpVtbl->Release(t);
    primary->lpVtbl->Release(primary);
}

}  // namespace
