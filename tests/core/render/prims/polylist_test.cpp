// The built-in polygon list read through the polygon-list callbacks, alone
// and as the polygon source of a callback-interface primitive.
#include <gtest/gtest.h>

#include <vector>

#include "core/render/base/polylist.h"
#include "prims_fixture.h"

namespace vlr {
namespace {

using test::Recorder;

// Two polygons over six vertices of four floats (x, y, z, vertex number).
struct ListFixture {
    // The list holds raw pointers into these three vectors, so the fixture must outlive its use
    // and must not be copied, moved or have a vector grown after construction.
    std::vector<float> vertices;
    // Here an entry is first vertex, vertex count and flags: {0, 3} covers vertices 0 to 2 and {2,
    // 4} covers 2 to 5, so vertex 2 is shared by both polygons.
    std::vector<PlPolygon> polygons = {{0, 3, 0x0}, {2, 4, 0x1}};
    // The map reverses the numbering, so position i leads to vertex 5 - i. It takes effect when
    // the list carries kPlIndexed; the second polygon then reads positions 2 to 5 as vertices 3,
    // 2, 1, 0.
    std::vector<uint32_t> map = {5, 4, 3, 2, 1, 0};
    PolygonList* list = nullptr;
    explicit ListFixture(uint32_t flags = 0) {
        // Vertex 3 becomes (3, 1, 1000, 3). The constant z and the number in the fourth float let
        // a reader tell a wrong stride from a wrong vertex.
        for (int i = 0; i < 6; ++i)
            vertices.insert(vertices.end(), {float(i), float(i % 2), 1000, float(i)});
        list = reinterpret_cast<PolygonList*>(newLibObject(sizeof(PolygonList)));
        list->obj.destroy = destroyObjectBase;
        list->flags = flags;
        list->floatsPerVertex = 4;
        list->polygonCount = static_cast<int32_t>(polygons.size());
        list->polygons = polygons.data();
        list->vertices = vertices.data();
        list->indexMap = map.data();
        list->polygonCursor = 99;  // stale: plBegin and plPolygonFormat reset them
        list->vertexCursor = 99;
    }
    // The callbacks take the list as an opaque application word, which is simply its address.
    AppWord word() const { return reinterpret_cast<AppWord>(list); }
};

// The vertex numbers (fourth float) of every polygon, read the way the
// callback-interface primitive reads them.
std::vector<std::vector<int>> readAll(const ListFixture& f,
                                      std::vector<uint32_t>* flags = nullptr) {
    // The order of calls matters: plBegin rewinds the polygons, plNextPolygon moves to one,
    // plPolygonFormat rewinds its vertices, and plNextVertex then runs until it answers nonzero.
    std::vector<std::vector<int>> out;
    const AppWord app = 0x5eed, l = f.word();
    EXPECT_EQ(plBegin(app, l), 0);
    AppWord poly = 0;
    for (;;) {
        // The outputs start as junk, so the checks for 0 below pass only if the callback really
        // writes them.
        uint32_t pf = 0xdead;
        uint16_t attr = 0xbeef;
        int answer = plNextPolygon(app, l, poly, &poly, &pf, &attr);
        if (answer == 1) break;
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(attr, 0);
        if (flags) flags->push_back(pf);
        uint16_t layout = 0xffff;
        int16_t fpv = 0;
        EXPECT_EQ(plPolygonFormat(app, l, poly, &layout, &fpv), 0);
        EXPECT_EQ(layout, 0);
        EXPECT_EQ(fpv, 4);
        std::vector<int> numbers;
        // The vertices have four floats; the fifth slot is a guard that must keep its -1.
        float v[5] = {0, 0, 0, 0, -1};
        while (plNextVertex(app, l, poly, v) == 0) {
            EXPECT_EQ(v[2], 1000);
            EXPECT_EQ(v[4], -1) << "no more than floats per vertex are written";
            numbers.push_back(static_cast<int>(v[3]));
        }
        EXPECT_EQ(plNextVertex(app, l, poly, v), 1) << "stays at the end";
        out.push_back(numbers);
    }
    // At the end of the list the flag and attribute pointers may be null.
    EXPECT_EQ(plNextPolygon(app, l, poly, &poly, nullptr, nullptr), 1) << "stays at the end";
    return out;
}

TEST(PolygonList, HandsOutEveryPolygonAndVertex) {
    ListFixture f;
    const std::vector<std::vector<int>> want = {{0, 1, 2}, {2, 3, 4, 5}};
    EXPECT_EQ(readAll(f), want);
    EXPECT_EQ(readAll(f), want) << "plBegin starts over";
    ListFixture indexed(kPlIndexed);
    EXPECT_EQ(readAll(indexed), (std::vector<std::vector<int>>{{5, 4, 3}, {3, 2, 1, 0}}));
    // With a count of 0 the arrays are still set, but the walk must stop at the first
    // plNextPolygon.
    ListFixture empty;
    empty.list->polygonCount = 0;
    EXPECT_TRUE(readAll(empty).empty());
    EXPECT_EQ(plBegin(0, 0), 1) << "no list, no polygons";
    libRelease(&f.list->obj);
    libRelease(&indexed.list->obj);
    libRelease(&empty.list->obj);
}

// Both polygons get the same entry flags, so the expected value appears twice. Addition differs
// from setting a bit when the bit is already there: 0x4 plus 4 is 0x8, where an OR would have left
// 0x4.
TEST(PolygonList, ListFlagsReachEveryPolygon) {
    const struct {
        const char* what;
        uint32_t listFlags;
        uint32_t entryFlags;
        uint32_t expected;
    } kCases[] = {
        {"none", 0, 0x1, 0x1},
        {"8 adds 4", kPlAddFour, 0x1, 0x5},
        {"8 adds, it does not set", kPlAddFour, 0x4, 0x8},
        {"4 adds 6", kPlAddSix, 0x1, 0x7},
        {"4 and 8 add 10", kPlAddSix | kPlAddFour, 0x0, 0xa},
        {"16 sets 0x2", kPlSetTwo, 0x0, 0x2},
        {"16 on a set 0x2", kPlSetTwo, 0x2, 0x2},
        {"32 sets 0x10", kPlNoRays, 0x1, 0x11},
        {"the additions come before the bits", kPlAddFour | kPlSetTwo, 0x0, 0x6},
        {"index map flag is not handed on", kPlIndexed, 0x0, 0x0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ListFixture f(c.listFlags);
        // The entries are changed in place, which the list sees through its pointer.
        for (PlPolygon& p : f.polygons) p.flags = c.entryFlags;
        std::vector<uint32_t> flags;
        readAll(f, &flags);
        EXPECT_EQ(flags, (std::vector<uint32_t>{c.expected, c.expected}));
        libRelease(&f.list->obj);
    }
}

// expand walks the list through the callbacks and passes one polygon primitive per entry to
// addPrimitive, which is replaced here by the recorder so that the results can be inspected.
TEST(PolygonList, ExpandsIntoPolygonsOfTheCallbackPrimitive) {
    test::Scene s;
    s.r->m.addPrimitive = Recorder::add;
    ListFixture f(kPlNoRays);
    libHold(&f.list->obj);  // the primitive's hold, as addObject takes it
    void* data = nullptr;
    ASSERT_EQ(primNewData(s.ctx, kPrimCallback, nullptr, &data), 0u);
    *static_cast<CallbackData*>(data) = {kCallbackPolygonList, f.word()};
    Primitive* p = nullptr;
    ASSERT_EQ(primCreate(s.ctx, &p, data, kPrimCallback), 0u);
    p->flags |= kPrimMadeByLibrary;
    EXPECT_EQ(p->primClass->expand(s.r, p), 0u);
    ASSERT_EQ(Recorder::added().size(), 2u);
    const int counts[2] = {3, 4};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto* pd = static_cast<PolygonData*>(Recorder::added()[i]->typeData);
        EXPECT_EQ(pd->vertexCount, counts[i]);
        EXPECT_EQ(pd->floatsPerVertex, 4);
        EXPECT_EQ(pd->layout, 0);
        // The entry's own 0x1 arrives on the second polygon, while kPlNoRays on the list marks
        // both.
        EXPECT_EQ(pd->flags, (i == 1 ? 0x1u : 0x0u) | kPolyNoRays);
        // This reads the fourth float of the last vertex: index 4 * 2 + 3 = 11 holds 2 for the
        // triangle, and 4 * 3 + 3 = 15 holds 5 for the quadrilateral.
        EXPECT_EQ(pd->vertices[4 * (counts[i] - 1) + 3], float(i == 0 ? 2 : 5));
        EXPECT_EQ((Recorder::added()[i]->flags & kPrimReversed) != 0, i == 1);
    }
    // The recorded polygons go first, so that the drop in bytes measured below comes from the
    // callback primitive alone.
    Recorder::releaseAll();
    const int64_t before = getBytesCurrent();
    // primCreate leaves the primitive without a holder, so a hold followed by a release is what
    // brings it to destruction.
    libHold(&p->obj);
    libRelease(&p->obj);  // frees the callback data and drops the list's hold
    EXPECT_LT(getBytesCurrent(), before);
}

}  // namespace
}  // namespace vlr
