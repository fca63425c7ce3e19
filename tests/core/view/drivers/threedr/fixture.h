// A "ThreeDR" view of a small scene (a cube and the grid) on a window of
// the headless back end, and readers of the 3D-R layer's log of messages.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "core/app/display.h"
#include "core/base/mem.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/standins/views.h"
#include "core/ui/dispres.h"
#include "core/view/drivers/threedr/threedr.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "platform/r3d/r3d.h"
#include "platform/win32/backend/headless.h"

namespace r3dtest {

// The bytes are joined low byte first, so 0x34 0x12 gives 0x1234, whatever the alignment of p.
inline uint16_t rd16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t rd32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Vertex {
    int32_t x, y, z, u, v;
    uint16_t rgba[4];
};

// One entry of a message: a state (value), or a primitive with its
// vertices.
struct Entry {
    // code decides which fields are filled: code 1 sets value, codes 2 and 3 set nothing beyond
    // arg, and other codes set count, size and data. The rest stay zero or empty.
    uint16_t code, arg;
    uint32_t value;
    uint16_t count, size;
    std::vector<uint8_t> data;
    // Both record sizes start with x, y, z. A 32-byte record holds u and v at 16 and 20 and its
    // colours at 24; otherwise the colours follow z at 12 and u and v stay 0. k must be below
    // count.
    Vertex vertex(int k) const {
        const uint8_t* p = data.data() + size_t(k) * size;
        Vertex v{};
        v.x = int32_t(rd32(p));
        v.y = int32_t(rd32(p + 4));
        v.z = int32_t(rd32(p + 8));
        const uint8_t* c = p + 12;
        if (size == 32) {
            v.u = int32_t(rd32(p + 16));
            v.v = int32_t(rd32(p + 20));
            c = p + 24;
        }
        for (int i = 0; i < 4; ++i) v.rgba[i] = rd16(c + 2 * i);
        return v;
    }
};

// The entries of a list from offset 12 to end.
inline std::vector<Entry> entries(const uint8_t* m, size_t end) {
    std::vector<Entry> out;
    // Each step must advance by the entry's exact length, or the next code is taken from the
    // middle of an entry. A state takes 8 bytes, codes 2 and 3 take 4, and a primitive of 3
    // vertices of 20 bytes takes 8 + 60 = 68.
    for (size_t at = 12; at + 4 <= end;) {
        Entry e{rd16(m + at), rd16(m + at + 2), 0, 0, 0, {}};
        // A zero code ends the list before end is reached and is not returned as an entry.
        if (e.code == 0) break;
        if (e.code == 1) {
            e.value = rd32(m + at + 4);
            at += 8;
        } else if (e.code == 2 || e.code == 3) {
            at += 4;
        } else {
            e.count = rd16(m + at + 4);
            e.size = rd16(m + at + 6);
            e.data.assign(m + at + 8, m + at + 8 + size_t(e.count) * e.size);
            at += 8 + size_t(e.count) * e.size;
        }
        out.push_back(std::move(e));
    }
    return out;
}

// Other logged calls are skipped. The bytes are copied, so the result stays usable after
// r3dLogClear.
inline std::vector<std::vector<uint8_t>> messages() {
    std::vector<std::vector<uint8_t>> out;
    for (const R3dLogEntry& e : r3dLog())
        if (e.call == "R3dMessage") out.push_back(e.bytes);
    return out;
}

inline std::vector<Entry> allEntries() {
    std::vector<Entry> out;
    for (const auto& m : messages()) {
        std::vector<Entry> e = entries(m.data(), m.size());
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

inline std::vector<Entry> primitives(uint16_t code) {
    std::vector<Entry> out;
    // The temporary list lives until the loop ends, so its entries can be moved out instead of
    // copied.
    for (Entry& e : allEntries())
        if (e.code == code) out.push_back(std::move(e));
    return out;
}

inline Mx34 identity() {
    return Mx34{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
}

// A polyhedron of one face per loop list: the outline, then holes.
inline Polyhedron* mesh(const std::vector<std::array<float, 3>>& pts,
                        const std::vector<std::vector<uint32_t>>& loops) {
    // loops must hold at least the outline, and its indices count into pts. Only one face is made,
    // however many loops are given.
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0) return nullptr;
    p->vertexCount = uint32_t(pts.size());
    p->vertices = static_cast<float*>(memAlloc(pts.size() * 3 * sizeof(float)));
    for (size_t i = 0; i < pts.size(); ++i) std::memcpy(p->vertices + 3 * i, pts[i].data(), 12);
    p->faceCount = 1;
    p->faces = static_cast<PolyFace**>(memAlloc(sizeof(PolyFace*)));
    PolyFace* f = faceNewEmpty(int16_t(loops[0].size()));
    for (size_t k = 0; k < loops[0].size(); ++k) f->corners[k].vertex = loops[0][k];
    for (size_t h = 1; h < loops.size(); ++h) {
        PolyHole* hole = holeNewEmpty(int16_t(loops[h].size()));
        for (size_t k = 0; k < loops[h].size(); ++k) hole->corners[k].vertex = loops[h][k];
        (void)faceAddHole(f, hole);
    }
    faceChooseNormalCorners(p->vertices, f);
    // The face is hung on the polyhedron before the next two calls, since they are given only p
    // and can reach the face only through it.
    p->faces[0] = f;
    (void)polyhInitMaterialsTree(p);
    polyhBuildEdges(p);
    return p;
}

inline Polyhedron* triangle(const std::array<std::array<float, 3>, 3>& v) {
    return mesh({v[0], v[1], v[2]}, {{0, 1, 2}});
}

inline Polyhedron* quad() {
    return mesh({{-0.2f, -0.2f, 1}, {0.2f, -0.2f, 1}, {0.2f, 0.2f, 1}, {-0.2f, 0.2f, 1}},
                {{0, 1, 2, 3}});
}

// Vertices 4 to 7 run round the hole in the opposite direction to the outline's 0 to 3.
inline Polyhedron* squareWithHole() {
    return mesh({{-0.4f, -0.4f, 1}, {0.4f, -0.4f, 1}, {0.4f, 0.4f, 1}, {-0.4f, 0.4f, 1},
                 {-0.1f, -0.1f, 1}, {-0.1f, 0.1f, 1}, {0.1f, 0.1f, 1}, {0.1f, -0.1f, 1}},
                {{0, 1, 2, 3}, {4, 5, 6, 7}});
}

inline Polyhedron* pentagon(bool dented) {
    // The neighbours of vertex 3 both lie at y = 0.2, so 0.3 keeps the outline convex and 0.1
    // pulls the corner inwards.
    const float inner = dented ? 0.1f : 0.3f;
    return mesh({{0, 0, 2}, {0.2f, 0, 2}, {0.3f, 0.2f, 2}, {0.1f, inner, 2}, {-0.1f, 0.2f, 2}},
                {{0, 1, 2, 3, 4}});
}

// Reaches only the outline corners of the first face; corners of holes keep their colours.
inline void setCornerColour(Polyhedron* p, int k, uint8_t r, uint8_t g, uint8_t b) {
    FaceCorner& c = p->faces[0]->corners[k];
    c.red = r, c.green = g, c.blue = b, c.alpha = 255;
}

class ThreeDRTest : public ::testing::Test {
  protected:
    static constexpr int kW = 160, kH = 120;
    View* view = nullptr;
    DriverInstance* d = nullptr;
    ThreeDRDriver* t = nullptr;
    HWND window = nullptr;
    Polyhedron* cube = nullptr;

    void SetUp() override {
        svResetAll();
        displaySettings = DisplaySettings{};
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        MainViewSize = {kW, kH};
        // A static initialiser runs once per process, so later tests reuse the class; registering
        // the same name again would fail.
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "ThreeDRTestView";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        window = CreateWindowEx(0, "ThreeDRTestView", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        cube = primCreateCube(1, 2, 2, 2);
        ASSERT_NE(cube, nullptr);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), cube, 1), 0);
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        view->grid.flags = 0x22;
        view->id = 1;
        const float eye[3] = {7, -12, 6}, at[3] = {0, 0, 0};
        eyeInit(view->eye, eye, at, 1.0f);
        view->window = window;
        viewSetMain(view);
        (void)svSet(475, 2);  // textures of 64 texels a side
        // Logging starts empty before the driver is created, so the log also holds what creating
        // and opening it sends, and nothing from an earlier test.
        r3dLogEnable(true);
        r3dLogClear();
        d = threeDRCreate("ThreeDR", view);
        ASSERT_NE(d, nullptr);
        // Set before the assertion on open, because TearDown also runs when SetUp stops early and
        // finds the driver to close through the view.
        view->driver = d;
        drvSetScreenSize(d, 1);
        ASSERT_EQ(d->slots.open(d), 0) << "no OpenGL device";
        eyeUpdateProjection(d, view->eye);
        t = threeDR(d);
    }
    void TearDown() override {
        r3dLogEnable(false);
        r3dLogClear();
        selSetCurrobj(nullptr, 3, 0);
        // view is still null if SetUp stopped before making it. The view lets go of the window
        // here, and the fixture destroys it below, after the driver is closed and the views are
        // gone.
        if (view) view->window = nullptr;
        if (view && view->driver) {
            // Goes through view->driver and not d, which is stale if a test switched drivers
            // without calling rebind.
            view->driver->slots.close(view->driver);
            view->driver = nullptr;
        }
        viewDestroyAll();
        viewSetMain(nullptr);
        (void)nodeDeleteAndClear(sceneLiveHolder());
        DestroyWindow(window);
        headlessPump();
        (void)appDeletePens();
        appFreeDisplay();
        displaySettings = DisplaySettings{};
        svResetAll();
    }
    // After the view switched drivers.
    void rebind() {
        d = view->driver;
        t = threeDR(d);
    }
    // The polyhedron's vertices projected as the polyhedron routine does,
    // taking object space as eye space.
    std::vector<float> projectAll(const Polyhedron* p) const {
        // Gives three floats per vertex: x and y in pixels times 65536, and z unscaled. A centre
        // at pixel 80 alone contributes 80 * 65536 = 5242880.
        std::vector<float> out(size_t(p->vertexCount) * 3);
        const EyeNode* e = view->eye;
        const float sx = d->halfWidth * e->scaleX * 65536, sy = d->halfHeight * e->scaleY * 65536;
        for (uint32_t i = 0; i < p->vertexCount; ++i) {
            const float* v = p->vertices + 3 * i;
            const float z = v[2];
            // Depths nearer to 0 than NearPlaneZ are not divided, which avoids a division by zero.
            // Behind the eye the factor stays positive, so x and y keep their signs: z = -2 gives
            // 0.5 where the near plane is closer than that.
            const float k = z >= NearPlaneZ ? 1 / z : z <= -NearPlaneZ ? -1 / z : 1;
            out[3 * i] = v[0] * k * sx + d->centreX * 65536;
            out[3 * i + 1] = v[1] * k * sy + d->centreY * 65536;
            out[3 * i + 2] = z;
        }
        return out;
    }
    // 0x00RRGGBB of the last shown frame at (x, y), y from the top.
    uint32_t shown(int x, int y) const {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t>& px = r3dShownPixels(t->renderContext, &w, &h);
        // Real pixels are masked to 24 bits, so 0xFFFFFFFF cannot be mistaken for a colour, not
        // even white.
        if (x < 0 || y < 0 || x >= w || y >= h || px.empty()) return 0xFFFFFFFF;
        // Rows are stored bottom first: with h = 120, y = 0 takes row 119 and y = 119 takes row 0.
        return px[size_t(h - 1 - y) * w + x] & 0xFFFFFF;
    }
};

}  // namespace r3dtest
