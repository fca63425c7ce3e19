// Material rectangles: the "MRec" chunk in both forms (and what it refuses
// or keeps), and the outline lines the display link builds on the object.
#include "core/scene/nodes/matrect.h"

#include <cmath>

#include "core/scene/files/objfile.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/view/linelist.h"
#include "tests/core/scene/scenetest.h"

namespace {
// Each test hangs a material rectangle under a cube, then either saves and reloads the cube or
// builds the display lines, and checks what comes out. The chunk tests patch the saved bytes in
// place, so they depend on the exact layout that the writer produces. The rectangle belongs to its
// cube once attached, so deleting the cube's tree ends each test.
class MatRectTest : public SceneTest {};

// A cube whose texture vertices spread over [0, 1] in u and v.
Polyhedron* cubeWithRect(float u0, float u1, float v0, float v1, void** rect) {
    Polyhedron* p = primCreateCube(1, 1, 1, 1);
    EXPECT_EQ(mrecCreate(rect), 0);
    mrecSetRect(*rect, u0, u1, v0, v1);
    EXPECT_EQ(nodeAttachChild(p, *rect), 0);
    return p;
}

// Null means either that the load failed or that the object has no rectangle child. Callers start
// root at null and delete it themselves, because a refused rectangle can still leave a loaded
// object behind.
void* loadRect(const std::string& path, void** root) {
    if (objfileLoadObject(root, path.c_str()) < 0) return nullptr;
    return nodeFindChild(*root, kClassMaterialRect);
}

int32_t segments(const LineList* l) {
    int32_t n = 0;
    for (; l; l = l->next) n += int32_t(l->count);
    return n;
}
}  // namespace

TEST_F(MatRectTest, ChunkRoundTripsInBothFormsInBoundsOrder) {
    void* rect = nullptr;
    Polyhedron* p = cubeWithRect(0.125f, 0.25f, 0.5f, 0.75f, &rect);
    for (int32_t form : {0, 1}) {
        SCOPED_TRACE(form ? "text" : "binary");
        const std::string path = sceneTempPath(form ? "mrec.txt.qob" : "mrec.bin.qob");
        ASSERT_EQ(objfileSaveObject(p, path.c_str(), form), 0);
        if (form) {
            // The bounds are exact binary fractions (0.125 is 1/8), so they print in full and the
            // text can be matched literally.
            EXPECT_NE(sceneReadFile(path).find("Flags 0 U 0.125,0.25 V 0.5,0.75"), std::string::npos);
        }
        void* root = nullptr;
        void* back = loadRect(path, &root);
        ASSERT_NE(back, nullptr);
        float b[4] = {};
        mrecGetRect(back, &b[0], &b[1], &b[2], &b[3]);
        EXPECT_FLOAT_EQ(b[0], 0.125f);
        EXPECT_FLOAT_EQ(b[1], 0.25f);
        EXPECT_FLOAT_EQ(b[2], 0.5f);
        EXPECT_FLOAT_EQ(b[3], 0.75f);
        nodeDeleteTree(root);
    }
    nodeDeleteTree(p);
}

TEST_F(MatRectTest, TextChunkKeepsShortRecordsAndRefusesNonNumbers) {
    void* rect = nullptr;
    Polyhedron* p = cubeWithRect(0.125f, 0.25f, 0.5f, 0.75f, &rect);
    const std::string path = sceneTempPath("mrec.edit.qob");
    ASSERT_EQ(objfileSaveObject(p, path.c_str(), 1), 0);
    const std::string text = sceneReadFile(path);
    const std::string field = "U 0.125,0.25 V 0.5,0.75";
    // The offset is found once in the untouched text. Each case edits a fresh copy, so it stays
    // valid for all of them.
    const size_t at = text.find(field);
    ASSERT_NE(at, std::string::npos);
    // The same length keeps the chunk's size right.
    struct Case {
        const char* fields;
        bool kept;
        // Read only when kept is true; the refused cases leave them at zero.
        float u1, v0;
    } cases[] = {
        {"U 0.375,0.875", true, 0.875f, 0.33f},  // v missing: the new rectangle's
        {"U nan,0.25 V 0.5,0.75", false, 0, 0},
        {"U 0.125,inf V 0.5,0.75", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        std::string fields = c.fields;
        // Pads with blanks to the 23 characters of the original field: "U 0.375,0.875" has 13 and
        // gets 10 more. A case longer than the field would be cut short here.
        fields.resize(field.size(), ' ');
        std::string edited = text;
        edited.replace(at, field.size(), fields);
        const std::string out = sceneTempPath("mrec.case.qob");
        sceneWriteFile(out, edited);
        void* root = nullptr;
        void* back = loadRect(out, &root);
        if (c.kept) {
            ASSERT_NE(back, nullptr);
            float b[4] = {};
            mrecGetRect(back, &b[0], &b[1], &b[2], &b[3]);
            EXPECT_FLOAT_EQ(b[1], c.u1);
            EXPECT_FLOAT_EQ(b[2], c.v0);
        } else if (back) {
            // A reader that stops at the word keeps the rectangle's own.
            float b[4] = {};
            mrecGetRect(back, &b[0], &b[1], &b[2], &b[3]);
            for (float v : b) EXPECT_TRUE(std::isfinite(v));
        }
        if (root) nodeDeleteTree(root);
    }
    nodeDeleteTree(p);
}

TEST_F(MatRectTest, BinaryChunkRefusesNonNumbers) {
    void* rect = nullptr;
    Polyhedron* p = cubeWithRect(0.125f, 0.25f, 0.5f, 0.75f, &rect);
    const std::string path = sceneTempPath("mrec.nan.qob");
    ASSERT_EQ(objfileSaveObject(p, path.c_str(), 0), 0);
    std::string bytes = sceneReadFile(path);
    const float bounds[2] = {0.125f, 0.25f};
    // Searches for u0 and u1 together as eight raw bytes, which relies on the file storing them
    // side by side in memory order. The match starts at u0, so the four bytes replaced below are
    // u0 alone.
    const std::string pair(reinterpret_cast<const char*>(bounds), sizeof bounds);
    const size_t at = bytes.find(pair);
    ASSERT_NE(at, std::string::npos);
    for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        std::string edited = bytes;
        edited.replace(at, 4, reinterpret_cast<const char*>(&bad), 4);
        const std::string out = sceneTempPath("mrec.nan2.qob");
        sceneWriteFile(out, edited);
        void* root = nullptr;
        // Stricter than the text form: no rectangle may come back at all, whether the whole load
        // fails or only the chunk is dropped.
        EXPECT_EQ(loadRect(out, &root), nullptr) << bad;
        if (root) nodeDeleteTree(root);
    }
    nodeDeleteTree(p);
}

TEST_F(MatRectTest, LinkLinesFollowTheBounds) {
    void* rect = nullptr;
    Polyhedron* p = cubeWithRect(0.2f, 0.8f, 0.2f, 0.8f, &rect);
    ASSERT_GE(p->uvCount, 2u);
    MatRectLink* link = nullptr;
    ASSERT_EQ(mrecLinkEnsure(rect, &link), 0);
    mrecLinkRebuild(link);
    EXPECT_GT(segments(link->outline.border), 0);
    EXPECT_GT(segments(link->outline.grid), 0);
    // The grid step is 0.334 of the rectangle's width in u: 0.8 - 0.2 = 0.6, which gives about
    // 0.2004.
    EXPECT_NEAR(link->outline.uStep, 0.334f * 0.6f, 1e-6f);
    // Beyond every face's u range: no lines at all.
    mrecSetRect(rect, 3.0f, 4.0f, 3.0f, 4.0f);
    // No rebuild is called after the bounds change, so mrecSetRect has to refresh an existing link
    // itself, and the link pointer has to stay valid across it.
    EXPECT_EQ(segments(link->outline.border), 0);
    EXPECT_EQ(segments(link->outline.grid), 0);
    nodeDeleteTree(p);
}
