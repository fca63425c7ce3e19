/*
 * Saves polyhedra and deformation objects to disk, loads them back and compares the two, in text,
 * in binary and in binary of the other byte order. Other tests put files together byte by byte, or
 * cut and patch good ones, to reach older versions and the error paths. Most go through the same
 * steps: build an object, write a file in a temporary folder, load it with polyLoadFile and delete
 * the result with nodeDeleteTree. A failed load may still hand back an object, so the tests free
 * whatever pointer they get. Where leaks matter, the number of live memory blocks is compared
 * before and after.
 */
#include "core/scene/poly/polyfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/mem.h"
#include "core/base/nodename.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "tests/core/scene/poly/polyload.h"
#include "tests/common/testtemp.h"

namespace {
// A folder of this run's own, so that runs side by side never share a file.
std::string tmp(const char* name) {
    // The static makes the folder once, on the first call, and later calls reuse it. The template
    // must be a writable array, as its X's are replaced in place.
    static std::string dir = [] {
        char t[] = "/tmp/vlx_polyfileXXXXXX";
        return std::string(testMkdtemp(t));
    }();
    return dir + "/" + name;
}

// A file that cannot be opened gives an empty string, so the check that follows fails instead of
// the program.
std::string slurp(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    char buf[65536];
    size_t n;
    while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    if (f) std::fclose(f);
    return out;
}

// Opening with "wb" empties the file first, so a shorter cut written over a longer one leaves no
// old tail behind.
void spit(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A cube whose top face has two square holes, corner colours on two faces
// and three material indices.
Polyhedron* makeFixture() {
    Polyhedron* p = primCreateCube(1, 4, 4, 4);
    EXPECT_NE(p, nullptr);
    // The first free vertex number. The cube has 8 vertices, so the hole corners become 8 to 15.
    uint32_t base = p->vertexCount;
    float* v = static_cast<float*>(memRealloc(p->vertices, (base + 8) * 3 * sizeof(float)));
    p->vertices = v;
    const float holes[8][3] = {{-1.5f, -1, 2}, {-1.5f, 1, 2}, {-0.5f, 1, 2}, {-0.5f, -1, 2},
                               {0.5f, -1, 2},  {0.5f, 1, 2},  {1.5f, 1, 2},  {1.5f, -1, 2}};
    std::memcpy(v + 3 * base, holes, sizeof holes);
    p->vertexCount = base + 8;
    PolyFace* top = nullptr;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        float n[3];
        faceNormal(p->vertices, p->faces[i], n);
        // The face is picked by a normal pointing towards -z although the holes lie at z = 2: the
        // cube's normals point into the solid.
        if (n[2] < -0.5f) top = p->faces[i];
        p->faces[i]->material = uint16_t(i % 3);
    }
    EXPECT_NE(top, nullptr);
    for (int h = 0; h < 2; ++h) {
        PolyHole* hole = holeNewEmpty(4);
        for (int c = 0; c < 4; ++c) {
            // Lists each hole's corners backwards: hole 0 gets base + 3 down to base, hole 1 gets
            // base + 7 down to base + 4.
            hole->corners[c].vertex = base + 4 * h + (3 - c);
            hole->corners[c].uv = 1;
        }
        EXPECT_EQ(faceAddHole(top, hole), 0);
    }
    p->faces[1]->flags =
        kFaceTwoSided | kFaceFlag04 | 0x08 | 0x01;  // 0x08 and 0x01 survive only in text
    for (int c = 0; c < 4; ++c) {
        // Red differs from corner to corner (0, 10, 20, 30), so colours stored against the wrong
        // corner would show.
        p->faces[0]->corners[c] = {p->faces[0]->corners[c].vertex,
                                   p->faces[0]->corners[c].uv,
                                   0,
                                   uint8_t(10 * c),
                                   200,
                                   7,
                                   255};
        // A second coloured face that is not next to the first, with different values, so the face
        // number kept with the colours matters too.
        p->faces[4]->corners[c].alpha = uint8_t(c + 1);
        p->faces[4]->corners[c].red = 99;
    }
    EXPECT_EQ(nodeSetName(p, "Box", 2), 0);
    // Placement and switch values unlike the ones a new object is expected to have, so a field
    // that is not stored shows up in the comparison.
    p->head.axes[0] = 1.5f;
    p->head.xform.m[3] = -2.25f;
    p->lodSwitch = 0.5f;
    return p;
}

// Takes the saved object first and the loaded one second. The counts are asserted before any loop
// because the loops index both objects by the first one's counts; a failed assertion leaves only
// this helper, and the calling test goes on to free its objects.
void expectSame(const Polyhedron* a, const Polyhedron* b, bool text) {
    ASSERT_EQ(a->vertexCount, b->vertexCount);
    ASSERT_EQ(a->uvCount, b->uvCount);
    ASSERT_EQ(a->faceCount, b->faceCount);
    for (uint32_t i = 0; i < 3 * a->vertexCount; ++i)
        EXPECT_NEAR(a->vertices[i], b->vertices[i], 1e-6) << i;
    for (uint32_t i = 0; i < 2 * a->uvCount; ++i) EXPECT_NEAR(a->uvs[i], b->uvs[i], 1e-6) << i;
    for (int32_t i = 0; i < a->faceCount; ++i) {
        SCOPED_TRACE(i);
        const PolyFace *f = a->faces[i], *g = b->faces[i];
        ASSERT_EQ(f->count, g->count);
        // Text keeps every flag bit. Binary keeps only those in kFaceBinaryFlags, so the original
        // is masked before comparing.
        EXPECT_EQ(text ? f->flags : (f->flags & kFaceBinaryFlags), g->flags);
        EXPECT_EQ(f->material, g->material);
        ASSERT_EQ(f->holeCount, g->holeCount);
        for (int16_t c = 0; c < f->count; ++c) {
            EXPECT_EQ(f->corners[c].vertex, g->corners[c].vertex);
            EXPECT_EQ(f->corners[c].uv, g->corners[c].uv);
            // Compares the four colour bytes that lie together from red onwards in one go.
            EXPECT_EQ(std::memcmp(&f->corners[c].red, &g->corners[c].red, 4), 0);
        }
        for (uint8_t h = 0; h < f->holeCount; ++h) {
            ASSERT_EQ(f->holes[h]->count, g->holes[h]->count);
            for (int16_t c = 0; c < f->holes[h]->count; ++c) {
                EXPECT_EQ(f->holes[h]->corners[c].vertex, g->holes[h]->corners[c].vertex);
            }
        }
    }
    char na[64], nb[64];
    nodeGetName(const_cast<Polyhedron*>(a), na, sizeof na);
    nodeGetName(const_cast<Polyhedron*>(b), nb, sizeof nb);
    EXPECT_STREQ(na, nb);
    EXPECT_FLOAT_EQ(a->head.axes[0], b->head.axes[0]);
    EXPECT_FLOAT_EQ(a->head.xform.m[3], b->head.xform.m[3]);
    EXPECT_FLOAT_EQ(a->lodSwitch, b->lodSwitch);
    // Looks at the loaded object only: loading must leave the edge strips built, ready for
    // drawing.
    EXPECT_GT(b->edgeStripLength, 0u);
}

// A binary file in the other byte order, as a machine of that order writes it.
int32_t saveSwapped(Polyhedron* p, const char* path) {
    ChunkFile f;
    int32_t rc = chunkOpenWrite(&f, path, kChunkFormBinary);
    // Opening already wrote a header in this machine's order. Going back to the start lets the
    // swapped one replace it.
    if (rc >= 0) rc = strmSeek(f.stream, 0, 0);
    // Must precede the header, so that the header and all that follows it are written in the other
    // order.
    strmSetByteSwap(f.stream, kStrmSwap, 1);
    if (rc >= 0) rc = objfileWriteHeader(f.stream, 0);
    f.root = p;
    if (rc >= 0) rc = nodeSerialize(p, &f);
    // This closes the file as well, so the plain close below is for the failure path only.
    if (rc >= 0) return chunkWriteEndAndClose(&f);
    chunkClose(&f);
    return rc;
}
}  // namespace

// One fixture goes through all three forms, so a difference can only come from the form. The
// object is saved repeatedly and must not be changed by saving.
TEST(PolyFile, RoundTripsInEveryForm) {
    Polyhedron* p = makeFixture();
    const struct {
        const char* what;
        uint16_t form;
        bool swapped;
    } kForms[] = {
        {"text", kChunkFormText, false},
        {"binary", kChunkFormBinary, false},
        {"binary, other byte order", kChunkFormBinary, true},
    };
    for (const auto& c : kForms) {
        SCOPED_TRACE(c.what);
        std::string path = tmp("roundtrip.qob");
        ASSERT_EQ(c.swapped ? saveSwapped(p, path.c_str()) : polySaveFile(p, path.c_str(), c.form),
                  0);
        std::string bytes = slurp(path);
        // The file header starts with 15 characters of name and version, then A for text or B for
        // binary, so the byte order mark sits at 16. "LH" for the unswapped files assumes the test
        // runs on a little-endian machine.
        EXPECT_EQ(bytes.substr(16, 2), c.swapped ? "HL" : "LH");
        EXPECT_NE(bytes.find("VCol"), std::string::npos);
        Polyhedron* q = nullptr;
        EXPECT_EQ(polyLoadFile(path.c_str(), &q), 0);
        ASSERT_NE(q, nullptr);
        expectSame(p, q, c.form == kChunkFormText);
        nodeDeleteTree(q);
    }
    nodeDeleteTree(p);
}

TEST(PolyFile, UnknownChunksAreSkippedAndNoColoursMeansNoVCol) {
    Polyhedron* p = primCreateSphere(8, 4, 1);
    ASSERT_NE(p, nullptr);
    for (uint16_t form : {kChunkFormText, kChunkFormBinary}) {
        SCOPED_TRACE(form);
        std::string path = tmp("unknown.qob");
        ChunkFile f;
        ASSERT_EQ(chunkOpenWrite(&f, path.c_str(), form), 0);
        // The unknown chunk comes before the polyhedron, so the loader has to step over its
        // contents correctly to find the object at all.
        f.tag = chunkTag("Zork");
        f.major = 2;
        f.minor = 0;
        f.id = 1;
        f.parentId = 0;
        f.size = 0;
        ASSERT_EQ(chunkWriteHeader(&f), 0);
        ASSERT_EQ(chunkPrintf(&f, "\nsomething new %d", 42), 0);
        ASSERT_EQ(chunkEnd(&f), 0);
        // The file is told its root object before serializing, as in saveSwapped.
        f.root = p;
        ASSERT_EQ(nodeSerialize(p, &f), 0);
        ASSERT_EQ(chunkWriteEndAndClose(&f), 0);
        EXPECT_EQ(slurp(path).find("VCol"), std::string::npos);
        Polyhedron* q = nullptr;
        EXPECT_EQ(polyLoadFile(path.c_str(), &q), 0);
        ASSERT_NE(q, nullptr);
        expectSame(p, q, form == kChunkFormText);
        nodeDeleteTree(q);
    }
    nodeDeleteTree(p);
}

// First a polyhedron with vertices but no faces must survive both forms, with no edge strips made
// for it. Then the same object is given broken faces in memory and validated directly, without a
// file.
TEST(PolyFile, EmptyPolyhedronAndValidation) {
    Polyhedron* p = nullptr;
    ASSERT_EQ(polyhCreate(&p), 0);
    p->vertices = static_cast<float*>(memCalloc(5 * 3 * sizeof(float)));
    p->vertexCount = 5;
    for (uint16_t form : {kChunkFormText, kChunkFormBinary}) {
        std::string path = tmp("empty.qob");
        ASSERT_EQ(polySaveFile(p, path.c_str(), form), 0);
        Polyhedron* q = nullptr;
        EXPECT_EQ(polyLoadFile(path.c_str(), &q), 0);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->vertexCount, 5u);
        EXPECT_EQ(q->faceCount, 0);
        EXPECT_EQ(q->edgeStripLength, 0u);
        nodeDeleteTree(q);
    }
    // Faces naming vertex 7 of 5, or with two corners, are dropped; a
    // texture index out of range becomes 0; a hole naming a missing vertex
    // goes.
    p->uvs = static_cast<float*>(memCalloc(2 * sizeof(float) * 2));
    p->uvCount = 2;
    p->faces = static_cast<PolyFace**>(memCalloc(4 * sizeof(PolyFace*)));
    // Only lists 0 and 2 make sound faces. List 1 names vertex 7, and the last face is made with
    // two corners, so its third entry is not used.
    uint32_t lists[4][3] = {{0, 1, 2}, {0, 7, 2}, {1, 2, 3}, {0, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        PolyFace* f = faceNewEmpty(i == 3 ? 2 : 3);
        // Texture index 9 is out of range for the 2 texture vertices, so each face that is kept
        // must come back with 0.
        for (int c = 0; c < f->count; ++c) f->corners[c] = {lists[i][c], 9, 0, 0, 0, 0, 0};
        p->faces[p->faceCount++] = f;
    }
    PolyHole* bad = holeNewEmpty(3);
    bad->corners[1].vertex = 99;
    ASSERT_EQ(faceAddHole(p->faces[2], bad), 0);
    polyhValidateFaces(p);
    ASSERT_EQ(p->faceCount, 2);
    EXPECT_EQ(p->faces[0]->corners[0].uv, 0u);
    // The kept faces move up: what was face 2, starting at vertex 1, is now face 1, and its hole
    // naming vertex 99 is gone.
    EXPECT_EQ(p->faces[1]->corners[0].vertex, 1u);
    EXPECT_EQ(p->faces[1]->holeCount, 0);
    nodeDeleteTree(p);
}

// In this form the face line gives only a corner count and a material, so the loaded flags must be
// 0.
TEST(PolyFile, OlderTextFaceForm) {
    std::string data =
        "\nName Tri\ncenter 0 0 0\nx axis 1 0 0\ny axis 0 1 0\nz axis 0 0 1\nTransform\n1 0 0 0"
        "\n0 1 0 0\n0 0 1 0\n0 0 0 1\nWorld Vertices 3\n0 0 0\n0 1 0\n1 0 0\nTexture Vertices 0"
        "\nFaces 1\nFace verts 3 mat 2\n<0,0> <1,0> <2,0> \n";
    char size[16];
    // The chunk header carries the length of its data as eight digits, so it is worked out from
    // the string instead of typed in.
    std::snprintf(size, sizeof size, "%08zu", data.size());
    std::string file = std::string("Brenmoor V00.01ALH") + std::string(13, ' ') + "\n" +
                       "PolH V0.04 Id 16 Parent 0 Size " + size + data +
                       "END  V1.00 Id 0 Parent 0 Size        0";
    std::string path = tmp("old.qob");
    spit(path, file);
    Polyhedron* q = nullptr;
    EXPECT_EQ(polyLoadFile(path.c_str(), &q), 0);
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->faceCount, 1);
    EXPECT_EQ(q->faces[0]->material, 2);
    EXPECT_EQ(q->faces[0]->flags, 0);
    nodeDeleteTree(q);
}

// The loop rewrites and loads the file once for every possible length, from empty up to just short
// of the last chunk's tag, in both forms.
TEST(PolyFile, DamagedFilesFailCleanly) {
    Polyhedron* p = makeFixture();
    for (uint16_t form : {kChunkFormText, kChunkFormBinary}) {
        SCOPED_TRACE(form);
        std::string path = tmp("good.qob");
        ASSERT_EQ(polySaveFile(p, path.c_str(), form), 0);
        std::string good = slurp(path);
        std::string cut = tmp("cut.qob");
        // Cut at every length: every cut gets a code, none crashes.
        std::set<int32_t> codes;
        // Searches from the end, since the last "END " is the closing chunk. A file holding the
        // whole tag already loads, so cuts stop before that point.
        size_t complete = good.rfind("END ") + 4;  // the rest of "END " is not needed
        for (size_t n = 0; n < complete; ++n) {
            spit(cut, good.substr(0, n));
            Polyhedron* q = nullptr;
            int32_t rc = polyLoadFile(cut.c_str(), &q);
            EXPECT_LT(rc, 0) << "cut at " << n;
            // The first 32 bytes are the file header. Shorter cuts need only some negative code;
            // from there on it must be one of the three named ones.
            if (n >= 32) {
                EXPECT_TRUE(rc == errRead || rc == errBadFormat || rc == errCorrupt)
                    << "cut at " << n << ": " << rc;
            }
            codes.insert(rc);
            // A load that fails may still have set the pointer, and the caller then has to free
            // the object.
            if (q) nodeDeleteTree(q);
        }
        EXPECT_TRUE(codes.count(errRead));
    }
    nodeDeleteTree(p);
}

TEST(PolyFile, HostileCountsAreRefusedBeforeAllocating) {
    Polyhedron* p = primCreateCube(1, 2, 2, 2);
    std::string path = tmp("hostile.qob");
    ASSERT_EQ(polySaveFile(p, path.c_str(), kChunkFormBinary), 0);
    std::string good = slurp(path);
    nodeDeleteTree(p);
    // The binary layout: header 32, chunk header 20, name (number and an
    // empty counted text, 2 + 2), axes 48, transform 48, then the vertex count.
    size_t vcount = 32 + 20 + 2 + 2 + 48 + 48;
    // Guards the offsets: if the layout moved, the patches would hit other fields. The length 4 is
    // given because the text holds zero bytes, at which it would otherwise end.
    ASSERT_EQ(good.substr(vcount, 4), std::string("\x08\0\0\0", 4));
    // Comes to 368: 152, the count's 4 bytes, 8 vertices of 12 bytes, the texture vertex count's 4
    // bytes and 14 texture vertices of 8 bytes.
    size_t fcount = vcount + 4 + 8 * 12 + 4 + 14 * 8;
    // Works on a copy of the good bytes, so each case has one damaged field. The size lies at 32 +
    // 16, the last 4 of the 20-byte chunk header. The short size of 200 covers 100 bytes up to the
    // vertex count, its 4 bytes and the 96 of the vertices, so the data ends right before the
    // texture vertex count.
    auto patch32 = [&](size_t at, uint32_t v) {
        std::string b = good;
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    std::string hole = good;
    // After the 4-byte face count each record opens with its flag byte, where 0x08 marks a hole.
    // With no face before it, the hole has nothing to belong to.
    hole[fcount + 4] = 0x08;  // the first record is a hole
    const struct {
        const char* what;
        std::string bytes;
        int32_t rc;
    } kCases[] = {
        {"vertex count", patch32(vcount, 0xFFFFFFF0u), errBadFormat},
        {"face count", patch32(fcount, 0x7FFFFFFFu), errBadFormat},
        {"negative corners",
         [&] {
             std::string b = good;
             // The corner count is the 16-bit number after the flag byte; with both bytes 0xFF it
             // reads as -1.
             b[fcount + 5] = char(0xFF);
             b[fcount + 6] = char(0xFF);
             return b;
         }(),
         errBadFormat},
        {"hole before face", hole, errBadFormat},
        {"chunk size", patch32(32 + 16, 0xFFFFFF00u), errBadFormat},
        {"short chunk size", patch32(32 + 16, 200), errBadFormat},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        spit(path, c.bytes);
        uint32_t blocks0, bytes0;
        // Taken before the load and again after the object is freed, so the two counts can match
        // only if the failed load released its own blocks.
        memGetCounts(&blocks0, &bytes0);
        Polyhedron* q = nullptr;
        EXPECT_EQ(polyLoadFile(path.c_str(), &q), c.rc);
        if (q) nodeDeleteTree(q);
        uint32_t blocks1, bytes1;
        memGetCounts(&blocks1, &bytes1);
        EXPECT_EQ(blocks1, blocks0);  // nothing leaked on the way out
    }
}

TEST(PolyFile, FuzzFindings) {
    // A text chunk whose header claims far more data than the file holds,
    // with a vertex count to match: the count must be checked against the
    // file, not only the claimed size (it once allocated hundreds of MB).
    // Two "PolH" chunks and an add-on chunk naming the first: the first
    // must still be alive when the add-on is read.
    const char* kFixtures[] = {"claimed_size_beyond_file.qob",
                               "object_replaced_then_referenced.qob"};
    // The result code is left open on purpose; what counts is that the load ends normally and that
    // no block stays allocated.
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        std::string path = std::string(VLX_SOURCE_DIR) + "/tests/core/scene/poly/fixtures/" + name;
        uint32_t blocks0, bytes0, blocks1, bytes1;
        memGetCounts(&blocks0, &bytes0);
        Polyhedron* q = nullptr;
        (void)polyLoadFile(path.c_str(), &q);
        if (q) nodeDeleteTree(q);
        memGetCounts(&blocks1, &bytes1);
        EXPECT_EQ(blocks1, blocks0);
    }
}

namespace {
// Builds file contents piece by piece. put() appends a value's bytes in this machine's order, and
// the argument's type sets the width, which is why callers cast: int16_t(3) adds two bytes,
// uint32_t(3) four. Both methods return the object so that calls can be chained.
struct Bytes {
    std::string s;
    template <class T>
    Bytes& put(T v) {
        s.append(reinterpret_cast<const char*>(&v), sizeof v);
        return *this;
    }
    Bytes& raw(const std::string& t) {
        s += t;
        return *this;
    }
};

// Lays out a 32-byte file header, a 20-byte chunk header, the data and a closing chunk of 20 bytes
// with no data. The size field is taken from the data. Taking the tag as an array of 5 makes the
// compiler reject tags that are not four letters long.
std::string binaryFile(const char (&tag)[5], int16_t major, int16_t minor, uint32_t id,
                       uint32_t parent, const std::string& data, const std::string& before = "") {
    Bytes b;
    b.raw(std::string("Brenmoor V00.01BLH") + std::string(13, ' ') + "\n")
        .raw(before)
        .raw(std::string(tag, 4));
    b.put(major).put(minor).put(id).put(parent).put(uint32_t(data.size())).raw(data);
    b.raw("END ")
        .put(int16_t(1))
        .put(int16_t(0))
        .put(uint32_t(0))
        .put(uint32_t(0))
        .put(uint32_t(0));
    return b.s;
}

// The 100 bytes that open a polyhedron's data: 4 for the name, 48 for the axes (an origin, then
// three unit vectors) and 48 for a 3 by 4 identity stored row by row.
std::string identityBlocks() {
    Bytes b;
    b.put(int16_t(0)).put(uint16_t(0));  // name: number, empty text
    const float axes[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float xf[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (float f : axes) b.put(f);
    for (float f : xf) b.put(f);
    return b.s;
}
}  // namespace

TEST(PolyFile, OldBinaryVersionHasSixteenBitCounts) {
    Bytes d;
    d.raw(identityBlocks()).put(int16_t(3));
    const float v[9] = {0, 0, 0, 0, 1, 0, 1, 0, 0};
    for (float f : v) d.put(f);
    d.put(int16_t(0));                                                      // texture vertices
    // A face record here is a flag byte, a 16-bit corner count and a 16-bit material.
    d.put(int16_t(1)).put(uint8_t(0x20)).put(int16_t(3)).put(uint16_t(4));  // one face
    // Pairs of vertex and texture index: (0,0), (1,-1), (2,0).
    for (int16_t c : {0, 0, 1, -1, 2, 0}) d.put(c);  // a texture index of -1 becomes 0
    std::string path = tmp("v001.qob");
    spit(path, binaryFile("PolH", 0, 1, 16, 0, d.s));
    Polyhedron* q = nullptr;
    EXPECT_EQ(polyLoadFile(path.c_str(), &q), 0);
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->faceCount, 1);
    EXPECT_EQ(q->faces[0]->flags, 0x20);
    EXPECT_EQ(q->faces[0]->material, 4);
    EXPECT_EQ(q->faces[0]->corners[1].uv, 0u);
    nodeDeleteTree(q);
}

TEST(PolyFile, VertexColoursOfAMissingFaceAreCorrupt) {
    Polyhedron* p = primCreateCube(1, 2, 2, 2);
    std::string path = tmp("vcol.qob");
    ASSERT_EQ(polySaveFile(p, path.c_str(), kChunkFormBinary), 0);
    nodeDeleteTree(p);
    std::string good = slurp(path);
    // The closing chunk is exactly 20 bytes, a chunk header without data. It has to go so that
    // another chunk can follow the polyhedron.
    std::string polh = good.substr(0, good.size() - 20);  // without "END "
    // A cube has faces 0 to 5, so 5 is the last valid number and 6 the first that names no face.
    for (uint32_t face : {5u, 6u}) {
        SCOPED_TRACE(face);
        Bytes d;
        // One coloured face, its number and its corner count, followed by one 32-bit colour for
        // each corner.
        d.put(uint32_t(1)).put(face).put(uint32_t(4));
        for (int c = 0; c < 4; ++c) d.put(uint32_t(0xFF0000FFu));
        std::string file = binaryFile("VCol", 1, 0, 17, 16, d.s);
        // Drops the second file's 32-byte header, leaving the colour chunk and a new closing chunk
        // to join on. The chunk names 16 as its parent, the number of the polyhedron's chunk.
        spit(path, polh + file.substr(32));
        Polyhedron* q = nullptr;
        EXPECT_EQ(polyLoadFile(path.c_str(), &q), face < 6 ? 0 : errCorrupt);
        // Holds for the corrupt file too: the polyhedron was read before the bad colours and is
        // still handed out along with the error.
        ASSERT_NE(q, nullptr);
        if (face == 5) {
            EXPECT_EQ(q->faces[5]->corners[2].alpha, 0xFF);
        }
        nodeDeleteTree(q);
    }
}

TEST(PolyFile, StandaloneDeformerKeepsItsPlacement) {
    Polyhedron* d = nullptr;
    ASSERT_EQ(standaloneDeformerCreate(&d), 0);
    ASSERT_EQ(nodeSetName(d, "Bend", 1), 0);
    d->head.axes[1] = 3;
    for (uint16_t form : {kChunkFormText, kChunkFormBinary}) {
        std::string path = tmp("sadf.qob");
        ASSERT_EQ(polySaveFile(d, path.c_str(), form), 0);
        ChunkFile f;
        ASSERT_EQ(chunkOpenRead(&f, path.c_str()), 0);
        ASSERT_EQ(chunkFind(&f, chunkTag("SADf")), 0);
        Polyhedron* e = nullptr;
        // The deformer is created empty and then filled. nodeSerialize serves both directions:
        // here the file was opened for reading, so it loads into the object.
        ASSERT_EQ(standaloneDeformerCreate(&e), 0);
        EXPECT_EQ(nodeSerialize(e, &f), 0);
        chunkClose(&f);
        char name[32];
        nodeGetName(e, name, sizeof name);
        // The number given to nodeSetName comes back after a comma, so "Bend" with 1 reads
        // "Bend,1".
        EXPECT_STREQ(name, "Bend,1");
        EXPECT_FLOAT_EQ(e->head.axes[1], 3);
        EXPECT_EQ(nodeGetAspect(e, kAspectCopyable), nullptr);
        nodeDeleteTree(e);
    }
    nodeDeleteTree(d);
}
