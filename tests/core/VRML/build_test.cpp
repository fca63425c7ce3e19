// The scene builder on small worlds: the objects, groups, transforms,
// materials and texture coordinates each node kind becomes, read back
// through the scene model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H

#include "core/VRML/VRMLGEOM.h"
#include "core/model/texttool.h"
#include "core/base/matrix.h"
#include "core/base/nodename.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/camera.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/light.h"
#include "core/scene/poly/polyh.h"
#include "platform/win32/backend/headless.h"
#include "tests/core/VRML/vrmldrive.h"
#include "tests/core/model/glyphpeer.h"

namespace {

// Goes in front of every test body in build, so the cases below hold only the nodes themselves.
const char* kHeader = "#VRML V1.0 ascii\n";

// One built world and the message boxes raised while building it.
// DeepWorldsAreRefusedAndLeaveNothingBehind expects the run to release what it built when it goes
// out of scope, so node pointers read from run.root must not outlive the World.
struct World {
    VrmlRun run;
    int boxes = 0;
};
void build(const std::string& body, World* w) {
    // The headless backend keeps a running total over the whole program, so the boxes of one build
    // are a difference: 3 before and 4 after give 1.
    size_t before = headlessMessageBoxCount();
    vrmlBuildText(kHeader + body, &w->run);
    w->boxes = static_cast<int>(headlessMessageBoxCount() - before);
}

std::string nameOf(void* node) {
    // The buffer sets the longest name that can be read back: 64 bytes with the terminator. Names
    // in the test worlds have to stay below that to compare equal.
    char buf[64];
    (void)nodeGetName(node, buf, sizeof buf);
    return buf;
}

// The tree below a node as text: name, then the children in brackets;
// polyhedra as name:vertices/faces.
std::string describe(void* node) {
    // Walks the children depth first in sibling order. The node passed in is not named itself, so
    // a root without children gives an empty string.
    std::string s;
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) {
        if (!s.empty()) s += " ";
        // Lights and cameras match neither class below, so they show as a bare name. That is why a
        // PointLight appears in an expected tree without numbers or brackets.
        uint16_t id = nodeGetClassId(c);
        s += nameOf(c);
        if (id == kClassPolyhedron) {
            Polyhedron* p = static_cast<Polyhedron*>(c);
            s += ":" + std::to_string(p->vertexCount) + "/" + std::to_string(p->faceCount);
        } else if (id == kClassGroup) {
            s += "[" + describe(c) + "]";
        }
    }
    return s;
}

// Searches depth first, a node before its own children, and returns the first match. In "G[A B]
// G,1[A B]" the name A finds the one in G, not the copy in G,1. The root itself is not compared,
// and no match gives null.
void* find(void* root, const std::string& name) {
    for (void* c = nodeFirstSubobject(root); c; c = nodeNextSubobject(c)) {
        if (nameOf(c) == name) return c;
        if (void* f = find(c, name)) return f;
    }
    return nullptr;
}

// The class is checked before the cast, so a name that belongs to a group, such as a sphere with
// its levels, gives null instead of a misread polyhedron.
Polyhedron* poly(void* root, const std::string& name) {
    void* n = find(root, name);
    return nodeGetClassId(n) == kClassPolyhedron ? static_cast<Polyhedron*>(n) : nullptr;
}

// A face holds an index into its own polyhedron's material table, not a material. An index at or
// past the table's count gives null.
MaterialNode* material(Polyhedron* p, int32_t face) {
    uint16_t m = p->faces[face]->material;
    return m < p->materials.count ? static_cast<MaterialNode*>(p->materials.entries[m].material)
                                  : nullptr;
}

// Takes the vertex indices alone, in stored order, so that a comparison ignores the texture
// coordinates and colours of the corners.
std::vector<uint32_t> corners(const PolyFace* f) {
    std::vector<uint32_t> v;
    for (int i = 0; i < f->count; ++i) v.push_back(f->corners[i].vertex);
    return v;
}

// The face holds exactly these corners, in this cyclic order or reversed;
// true for this order.
bool runsOneWay(const PolyFace* f, std::vector<uint32_t> want) {
    std::vector<uint32_t> got = corners(f);
    EXPECT_EQ(got.size(), want.size());
    // Pass 0 tries each rotation of the wanted list, pass 1 each rotation of its reverse. With {0,
    // 1, 2} wanted, a face stored as 2, 0, 1 matches at r = 2 in pass 0 and gives true; one stored
    // as 2, 1, 0 matches in pass 1 and gives false.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t r = 0; r < want.size(); ++r) {
            std::vector<uint32_t> turned(want.begin() + r, want.end());
            turned.insert(turned.end(), want.begin(), want.begin() + r);
            if (turned == got) return pass == 0;
        }
        std::reverse(want.begin(), want.end());
    }
    // This also returns false, the answer for a reversed face, so the recorded failure is what
    // tells the two apart.
    ADD_FAILURE() << "not the corners of the face";
    return false;
}

// A world point of the object, back in VRML's y-up frame.
std::vector<float> vrmlPoint(void* obj, const float* local) {
    // Two steps in a fixed order: the object's own matrix takes the local point to the world, then
    // the inverse of the axis conversion takes the world point back to the frame the test bodies
    // are written in.
    Mx34 back;
    (void)mxInvertMx3f(VRMLAxisConversion(), &back);
    float w[3], v[3];
    mxTransformPoint3f(local, w, static_cast<Mx34*>(nodeGetAspect(obj, kAspectXform)));
    mxTransformPoint3f(w, v, &back);
    // Rotations and the inverse leave tiny remainders such as 4e-8 where zero is meant. Setting
    // them to 0 lets callers compare whole vectors for equality.
    for (float& x : v)
        if (std::fabs(x) < 1e-5f) x = 0;
    return {v[0], v[1], v[2]};
}

// The expected trees show the grouping rule: a group without children disappears, a group with one
// child gives way to that child, and two or more children keep the group. A node built again
// through USE gets a numbered name such as G,1, and an underscore before a digit in a DEF name
// reads back as a comma, so Box_3 becomes Box,3 while Box_x stays.
TEST(VrmlBuild, GroupsCollapseAndSeparatorsScope) {
    const struct {
        const char* what;
        const char* body;
        const char* tree;
    } kCases[] = {
        {"one child", "Separator { Cube { } }\nSeparator { Separator { Sphere { } } }\n",
         "Cube:8/6 Sphere[Sphere:.. ]"},
        {"several children", "Separator { DEF A Cube { } DEF B Cube { } }\n",
         "Separator[A:8/6 B:8/6]"},
        {"empty", "Separator { }\nGroup { Separator { } }\nCube { }\n", "Cube:8/6"},
        // A Switch builds the child whichChild names (0 unless given) into
        // its group, and still defines the others for USE.
        {"switch builds its first child",
         "Separator { Switch { DEF A Cube { } DEF B Cube { } } }\n", "A:8/6"},
        {"switch of none defines for USE", "Switch { whichChild -1 DEF C Cube { } }\nUSE C\n",
         "C:8/6"},
        {"switch of all", "Separator { Switch { whichChild -3 DEF A Cube { } DEF B Cube { } } }\n",
         "Separator[A:8/6 B:8/6]"},
        {"switch of the nth",
         "Switch { whichChild 1 DEF A Cube { } DEF B Separator { PointLight { } DEF D Cube { } "
         "Cube { } } USE A }\nUSE A\n",
         "A:8/6 B[D:8/6 Cube:8/6 PointLight]"},
        {"unchosen properties do not apply",
         "Switch { whichChild 1 Translation { translation 5 0 0 } Group { } }\nDEF E Cube { }\n",
         "E:8/6"},
        {"used switch chooses again",
         "DEF S Switch { whichChild 1 DEF A Cube { } DEF B Cube { } }\nUSE S\n", "B:8/6 B,1:8/6"},
        {"DEF names", "DEF Box_3 Cube { }\nDEF Box_x Cube { }\n", "Box,3:8/6 Box_x:8/6"},
        {"USE builds again", "DEF G Separator { DEF A Cube { } DEF B Cube { } }\nUSE G\n",
         "G[A:8/6 B:8/6] G,1[A:8/6 B:8/6]"},
        {"text does nothing", "Text { string \"x\" }\nInfo { string \"y\" }\n", ""},
        {"light off", "PointLight { on FALSE }\n", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        World w;
        build(c.body, &w);
        // Worlds that produce no objects, such as plain text or a light that is off, also have to
        // succeed; an empty tree is not an error.
        EXPECT_EQ(w.run.rc, 0);
        std::string tree = describe(w.run.root);
        std::string want = c.tree;
        // Spheres have five levels; ".." stands for whatever they hold.
        if (size_t at = want.find(".."); at != std::string::npos) {
            // Only the part before the dots is compared: for the sphere case that is "Cube:8/6
            // Sphere[Sphere:". The vertex and face counts of the levels and the text after the
            // dots are not checked here.
            EXPECT_EQ(tree.substr(0, at), want.substr(0, at));
        } else {
            EXPECT_EQ(tree, want);
        }
    }
}

// The nodes outside the Separator share one running state, so each MaterialBinding stays in force
// until the next one, and the three face sets reuse the same points and the same three colours.
TEST(VrmlBuild, MaterialsFollowTheBinding) {
    World w;
    build(
        "Separator { Material { diffuseColor 1 0 0 transparency 0.5 } DEF Red Cube { } }\n"
        "DEF Plain Cube { }\n"
        "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1 ] }\n"
        "Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] }\n"
        "MaterialBinding { value PER_FACE }\n"
        "DEF PerFace IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1, 0, 3, 4, -1, "
        "1, 2, 4, -1 ] }\n"
        "MaterialBinding { value PER_FACE_INDEXED }\n"
        "DEF Indexed IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1, 0, 3, 4, -1 ] "
        "materialIndex [ 2, -5 ] }\n"
        "MaterialBinding { value PER_VERTEX_INDEXED }\n"
        "DEF PerVertex IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] materialIndex [ 1, 2, 0, -1 ] "
        "}\n",
        &w);
    ASSERT_EQ(w.run.rc, 0);
    MaterialNode* red = material(poly(w.run.root, "Red"), 0);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->red, 255);
    EXPECT_EQ(red->green, 0);
    // A transparency of 0.5 leaves 0.5 x 255 = 127.5, cut to 127; 127 x 100 / 255 is 49.8, cut to
    // 49. Rounding instead of cutting at the last step would give 50.
    EXPECT_EQ(red->alpha, 49);  // percent of 127 / 255
    MaterialNode* plain = material(poly(w.run.root, "Plain"), 0);
    // The red material ended with its Separator, so this cube has VRML's default diffuse colour of
    // 0.8: 0.8 x 255 = 204.
    EXPECT_EQ(plain->red, 204);
    EXPECT_EQ(plain->alpha, 100);
    EXPECT_EQ(plain->shader, 2);

    Polyhedron* pf = poly(w.run.root, "PerFace");
    ASSERT_NE(pf, nullptr);
    // Four faces share three slots, because the fourth face wraps round to the first colour and
    // reuses its entry.
    EXPECT_EQ(pf->materials.count, 3);
    const int kFaceRed[4] = {255, 0, 0, 255};  // face i takes colour i mod 3
    for (int f = 0; f < 4; ++f) EXPECT_EQ(material(pf, f)->red, kFaceRed[f]) << f;

    Polyhedron* ix = poly(w.run.root, "Indexed");
    // materialIndex holds two values for three faces. Face 2 therefore repeats -5, the last value
    // read, which again stands for the first entry, red.
    EXPECT_EQ(material(ix, 0)->blue, 255);  // index 2
    EXPECT_EQ(material(ix, 1)->red, 255);   // a negative index: the first entry
    EXPECT_EQ(material(ix, 2)->red, 255);   // past the end: the last value read

    Polyhedron* pv = poly(w.run.root, "PerVertex");
    // With a per-vertex binding the colours are stored in the corners rather than looked up
    // through the face's material. The indices 1, 2, 0 pick green, blue and red in turn.
    const FaceCorner* k = pv->faces[0]->corners;
    // The ordering is unknown, so the corners keep the file's order.
    EXPECT_EQ(k[0].green, 255);
    EXPECT_EQ(k[1].blue, 255);
    EXPECT_EQ(k[2].red, 255);
    EXPECT_EQ(k[0].alpha, 1);
}

// The first four sets are built without ShapeHints, so their ordering is unknown. Ccw has its
// hints and texture points inside a Separator, which keeps them away from the other sets.
TEST(VrmlBuild, FaceSetsAndTheirTextureCoordinates) {
    World w;
    build(
        "Coordinate3 { point [ 0 0 0, 4 0 0, 4 2 0, 0 2 1, 4 0 0 ] }\n"
        "DEF Open IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3 ] }\n"
        "DEF Merged IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 4, 3, -1 ] }\n"
        "DEF One IndexedFaceSet { coordIndex [ 0, 1, 2, 3 ] }\n"
        "DEF Stub IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 1 ] }\n"
        "Separator { ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID }\n"
        "  TextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1 ] }\n"
        "  DEF Ccw IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] "
        "textureCoordIndex [ 0, 1, 2, 3, -1 ] } }\n",
        &w);
    ASSERT_EQ(w.run.rc, 0);
    Polyhedron* open = poly(w.run.root, "Open");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->faceCount, 2);  // the unterminated last face counts
    // With the ordering unknown the orientation repair may turn an open
    // surface either way round; the faces agree along their shared edge.
    EXPECT_EQ(runsOneWay(open->faces[0], {0, 1, 2}), runsOneWay(open->faces[1], {0, 2, 3}));
    EXPECT_EQ(poly(w.run.root, "One")->faceCount, 1);
    EXPECT_EQ(poly(w.run.root, "Stub")->faceCount, 1);  // two values are no face
    // Without ShapeHints nothing says the surface is closed, so its faces have to be visible from
    // both sides. Ccw below, declared SOLID with a known ordering, must not carry the flag.
    EXPECT_EQ(open->faces[0]->flags & kFaceTwoSided, kFaceTwoSided);
    // No texture coordinates: the box is 4 x 2 x 1, s along x, t along y.
    ASSERT_EQ(open->uvCount, 5u);
    // Both directions are divided by the longer side, 4, which keeps the picture's proportions:
    // point (4, 2) gets s = 4/4 = 1 and t = 2/4 = 0.5. Point 4 has a pair too, although no face of
    // this set uses it.
    const float kUv[5][2] = {{0, 0}, {1, 0}, {1, 0.5f}, {0, 0.5f}, {1, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(open->uvs[2 * i], kUv[i][0]) << i;
        EXPECT_FLOAT_EQ(open->uvs[2 * i + 1], kUv[i][1]) << i;
    }
    Polyhedron* merged = poly(w.run.root, "Merged");
    // 4 is 1, so the file runs the edge 0-1 the same way in both faces: the
    // orientation repair turns one of them round.
    EXPECT_NE(runsOneWay(merged->faces[0], {0, 1, 2}), runsOneWay(merged->faces[1], {0, 1, 3}));
    EXPECT_EQ(merged->vertexCount, 5u);  // the duplicate stays in the array

    Polyhedron* ccw = poly(w.run.root, "Ccw");
    // Counter-clockwise input is stored the other way round, so 0, 1, 2, 3 becomes 3, 2, 1, 0.
    EXPECT_EQ(corners(ccw->faces[0]), (std::vector<uint32_t>{3, 2, 1, 0}));
    const FaceCorner* k = ccw->faces[0]->corners;
    // The texture indices have to turn together with the vertices. Corner 0 now holds vertex 3, so
    // it needs texture point 3; otherwise the picture would be mirrored on the face.
    EXPECT_EQ(k[0].uv, 3u);
    EXPECT_EQ(k[3].uv, 0u);
    EXPECT_EQ(ccw->faces[0]->flags & kFaceTwoSided, 0);
}

TEST(VrmlBuild, TextureTransformsAndPlanarCoordinates) {
    World w;
    build(
        "Separator { Texture2Transform { rotation 1.5707963 center 0.5 0.5 }\n"
        "  Coordinate3 { point [ 0 0 0, 4 0 0, 4 2 0 ] }\n"
        "  DEF Turned IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } }\n"
        "DEF Box Cube { width 2 height 4 depth 6 }\n"
        "DEF Can Cylinder { }\n",
        &w);
    ASSERT_EQ(w.run.rc, 0);
    // uvs[2] and uvs[3] belong to point 1, whose planar pair is (1, 0). Seen from the centre (0.5,
    // 0.5) that is (0.5, -0.5); the quarter turn makes it (0.5, 0.5), which is (1, 1) once the
    // centre is added back.
    Polyhedron* t = poly(w.run.root, "Turned");
    ASSERT_NE(t, nullptr);
    // (1, 0) turned a quarter counter-clockwise about the centre.
    EXPECT_NEAR(t->uvs[2], 1, 1e-5);
    EXPECT_NEAR(t->uvs[3], 1, 1e-5);
    // Every face of a cube is mapped onto the whole texture once.
    Polyhedron* box = poly(w.run.root, "Box");
    ASSERT_NE(box, nullptr);
    // The sides 2, 4 and 6 all differ, so a mapping that scaled with the box would miss these
    // values. The set drops repeated pairs, and four exact pairs remain only if the face reaches
    // all four corners of the texture.
    for (int32_t f = 0; f < box->faceCount; ++f) {
        SCOPED_TRACE(f);
        std::set<std::pair<float, float>> uv;
        for (int c = 0; c < box->faces[f]->count; ++c) {
            uint32_t k = box->faces[f]->corners[c].uv;
            // Checked before the index is used, since the next line reads two floats at 2k and 2k
            // + 1.
            ASSERT_LT(k, box->uvCount);
            uv.insert({box->uvs[2 * k], box->uvs[2 * k + 1]});
        }
        EXPECT_EQ(uv, (std::set<std::pair<float, float>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    }
    // The caps of the finest cylinder level span the texture too.
    void* can = find(w.run.root, "Can");
    // The cylinder is a group of levels rather than one polyhedron; the level with switch value 0
    // is the finest one.
    Polyhedron* fine = nullptr;
    for (void* c = nodeFirstSubobject(can); c; c = nodeNextSubobject(c))
        if (static_cast<Polyhedron*>(c)->lodSwitch == 0) fine = static_cast<Polyhedron*>(c);
    ASSERT_NE(fine, nullptr);
    // The caps are the last two faces of the level, after the side faces. A new face appended
    // behind them would make this loop test the wrong ones.
    for (int32_t f = fine->faceCount - 2; f < fine->faceCount; ++f) {
        // The limits start far outside the texture range, so the first corner replaces both.
        float lo = 1e9f, hi = -1e9f;
        for (int c = 0; c < fine->faces[f]->count; ++c) {
            float u = fine->uvs[2 * fine->faces[f]->corners[c].uv];
            lo = std::min(lo, u), hi = std::max(hi, u);
        }
        EXPECT_NEAR(lo, 0, 1e-5);
        EXPECT_NEAR(hi, 1, 1e-5);
    }
}

// Each transform sits in its own Separator, and After checks that none of them leaks out. The
// points are read through the object's matrix, so the tests tell what went into the matrix from
// what went into the vertices.
TEST(VrmlBuild, TransformsPlaceObjects) {
    World w;
    build(
        "Separator { Translation { translation 1 2 3 } DEF T Cube { } }\n"
        "Separator { Rotation { rotation 0 0 1 1.5707963 } DEF R Cube { width 4 } }\n"
        "Separator { Transform { translation 1 0 0 scaleFactor 2 2 2 rotation 0 0 1 0 } "
        "DEF S Cube { } }\n"
        "Separator { MatrixTransform { matrix 1 0 0 0  0 1 0 0  0 0 1 0  5 6 7 1 } DEF M Cube { } "
        "}\n"
        "Separator { Scale { scaleFactor 1 3 1 } DEF Y Cube { } }\n"
        "DEF After Cube { }\n",
        &w);
    ASSERT_EQ(w.run.rc, 0);
    const float origin[3] = {0, 0, 0}, x1[3] = {1, 0, 0}, y1[3] = {0, 1, 0};
    EXPECT_EQ(vrmlPoint(find(w.run.root, "T"), origin), (std::vector<float>{1, 2, 3}));
    // The cube's width of 4 must be in its vertices and not in its matrix: the local point (1, 0,
    // 0) lands at distance 1 from the origin.
    std::vector<float> r = vrmlPoint(find(w.run.root, "R"), x1);
    EXPECT_NEAR(r[0], 0, 1e-5);
    EXPECT_NEAR(r[1], 1, 1e-5);  // x turned a quarter counter-clockwise about z
    // Scaling comes before the translation: 1 x 2 + 1 = 3. The other order would give (1 + 1) x 2
    // = 4.
    EXPECT_EQ(vrmlPoint(find(w.run.root, "S"), x1), (std::vector<float>{3, 0, 0}));
    // The matrix is written for row vectors, so its last row, 5 6 7, is the translation.
    EXPECT_EQ(vrmlPoint(find(w.run.root, "M"), origin), (std::vector<float>{5, 6, 7}));
    EXPECT_EQ(vrmlPoint(find(w.run.root, "Y"), y1), (std::vector<float>{0, 3, 0}));
    EXPECT_EQ(vrmlPoint(find(w.run.root, "After"), x1), (std::vector<float>{1, 0, 0}));
    // VRML's y is the program's z.
    float world[3];
    mxTransformPoint3f(y1, world,
                       static_cast<Mx34*>(nodeGetAspect(find(w.run.root, "After"), kAspectXform)));
    EXPECT_NEAR(world[2], 1, 1e-6);
}

// Two range values separate three levels, which is why the fourth child has no place. Each level
// carries the distance at which it begins: A 0, B 10, C 20.
TEST(VrmlBuild, LevelsOfDetail) {
    World w;
    build(
        "DEF L LOD { range [ 10, 20 ] DEF A Cube { } DEF B Cube { } DEF C Cube { } DEF D Cube { } "
        "}\n"
        "DEF Ball Sphere { radius 2 }\n"
        "DEF Can Cylinder { parts SIDES }\n"
        "DEF Top Cone { }\n",
        &w);
    ASSERT_EQ(w.run.rc, 0);
    void* lod = find(w.run.root, "L");
    ASSERT_NE(lod, nullptr);
    EXPECT_TRUE(static_cast<GroupNode*>(lod)->groupFlags & kGroupLod);
    EXPECT_EQ(describe(lod), "C:8/6 B:8/6 A:8/6");  // D is gone; highest value first
    EXPECT_EQ(poly(lod, "A")->lodSwitch, 0);
    EXPECT_EQ(poly(lod, "B")->lodSwitch, 10);
    EXPECT_EQ(poly(lod, "C")->lodSwitch, 20);

    void* ball = find(w.run.root, "Ball");
    std::vector<float> values;
    for (void* c = nodeFirstSubobject(ball); c; c = nodeNextSubobject(c))
        values.push_back(static_cast<Polyhedron*>(c)->lodSwitch);
    // The children run from the highest switch value down to 0, so the finest level comes last.
    // The cone check below relies on the same order.
    EXPECT_EQ(values, (std::vector<float>{50, 30, 12, 4, 0}));
    Polyhedron* fine = static_cast<Polyhedron*>(nodeLastChild(ball));
    while (fine && nodeGetClassId(fine) != kClassPolyhedron)
        fine = static_cast<Polyhedron*>(nodePrevOfClass(fine, kClassPolyhedron));

    void* can = find(w.run.root, "Can");
    int levels = 0;
    // Without its caps the cylinder is an open tube whose inside can be seen, so each face of
    // every level has to be two-sided.
    for (void* c = nodeFirstSubobject(can); c; c = nodeNextSubobject(c), ++levels) {
        Polyhedron* p = static_cast<Polyhedron*>(c);
        for (int32_t f = 0; f < p->faceCount; ++f)
            EXPECT_EQ(p->faces[f]->flags & kFaceTwoSided, kFaceTwoSided);
    }
    EXPECT_EQ(levels, 4);
    void* top = find(w.run.root, "Top");
    // The loop leaves the last child in this variable, which is the finest level; the switch value
    // of 0 is checked before the faces are counted.
    Polyhedron* last = nullptr;
    for (void* c = nodeFirstSubobject(top); c; c = nodeNextSubobject(c))
        last = static_cast<Polyhedron*>(c);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->lodSwitch, 0);
    EXPECT_EQ(last->faceCount, 20 * 2 + 2);  // 20 sides, 2 bands, two caps
}

// The nine cameras stand at z = 0 to 8, so a camera's position also tells which one it is.
TEST(VrmlBuild, LightsAndCameras) {
    World w;
    std::string cams;
    for (int i = 0; i < 9; ++i)
        cams += "PerspectiveCamera { position 0 0 " + std::to_string(i) + " }\n";
    build(
        "DEF P PointLight { location 1 2 3 color 1 0.5 0 intensity 0.7 }\n"
        "DEF D DirectionalLight { direction 0 -1 0 }\n"
        "DEF S SpotLight { cutOffAngle 0.5 dropOffRate 0.25 }\n" +
            cams,
        &w);
    ASSERT_EQ(w.run.rc, 0);
    LightNode* p = static_cast<LightNode*>(find(w.run.root, "P"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, kLightLocal);
    // 0.5 x 255 is 127.5, and the fraction is cut off.
    EXPECT_EQ(p->color[1], 127);
    EXPECT_FLOAT_EQ(p->intensity, 0.7f);
    const float origin[3] = {0, 0, 0}, z1[3] = {0, 0, 1};
    EXPECT_EQ(vrmlPoint(p, origin), (std::vector<float>{1, 2, 3}));
    LightNode* d = static_cast<LightNode*>(find(w.run.root, "D"));
    EXPECT_EQ(d->kind, kLightInfinite);
    // The whole point (0, 0, 1) goes through the light's matrix, so the result is the direction
    // plus the light's position; it equals the direction here because the light sits at the
    // origin.
    std::vector<float> dir = vrmlPoint(d, z1);
    EXPECT_NEAR(dir[1], -1, 1e-5);  // +z turned onto the direction
    LightNode* s = static_cast<LightNode*>(find(w.run.root, "S"));
    EXPECT_EQ(s->kind, kLightSpot);
    EXPECT_EQ(s->shadowMode, kShadowMemoryMap);
    EXPECT_FLOAT_EQ(s->cone, 0.5f);
    // dropOffRate is turned round: 1 - 0.25 = 0.75. A rate of 0 would thus make the inner cone as
    // wide as the outer one.
    EXPECT_FLOAT_EQ(s->innerFraction, 0.75f);
    // No location is given, so this is VRML's default for a spot light, (0, 0, 1).
    EXPECT_EQ(vrmlPoint(s, origin), (std::vector<float>{0, 0, 1}));
    int lights = 0;
    // Lights are also chained through next in a list beside the tree. It has to hold the three of
    // this world and no others.
    for (LightNode* l = static_cast<LightNode*>(VRMLPendingLights()); l; l = l->next) ++lights;
    EXPECT_EQ(lights, 3);

    std::vector<int> numbers;
    for (void* c = nodeFirstSubobject(w.run.root); c; c = nodeNextSubobject(c))
        if (nodeGetClassId(c) == kClassCamera)
            numbers.push_back(static_cast<CameraNode*>(c)->number);
    // Only eight numbers exist, 0 to 7; the ninth camera is still built but gets 0 again.
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
    void* cam = find(w.run.root, "camera,8");  // sibling names are numbered
    ASSERT_NE(cam, nullptr);
    // The first three floats of this aspect are the camera's origin in world coordinates, so they
    // only need the axis conversion undone.
    const float* axes = static_cast<float*>(nodeGetAspect(cam, kAspectAxes));
    Mx34 back;
    (void)mxInvertMx3f(VRMLAxisConversion(), &back);
    float v[3];
    mxTransformPoint3f(axes, v, &back);
    EXPECT_NEAR(v[2], 8, 1e-4);  // at its position
}

// Each glyph is a polyhedron named "letter" plus its character, and its matrix holds the pen
// position. Transforming the local origin therefore gives the place where the character starts.
TEST(VrmlBuild, AsciiTextMakesOneGlyphPerCharacter) {
    World w;
    build("FontStyle { size 2 }\nDEF T AsciiText { string [ \"ab\", \"c d\" ] spacing 1.5 }\n", &w);
    ASSERT_EQ(w.run.rc, 0);
    void* t = find(w.run.root, "T");
    ASSERT_NE(t, nullptr);
    // The first character of the first string has to be the first child, so the glyphs follow the
    // order of the text.
    EXPECT_EQ(describe(t).find("lettera:"), 0u);
    Polyhedron* a = poly(t, "lettera");
    Polyhedron* b = poly(t, "letterb");
    Polyhedron* c = poly(t, "letterc");
    Polyhedron* d = poly(t, "letterd");
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(find(t, "letter "), nullptr);  // a blank has no outline
    const float origin[3] = {0, 0, 0};
    std::vector<float> pa = vrmlPoint(a, origin), pb = vrmlPoint(b, origin),
                       pc = vrmlPoint(c, origin), pd = vrmlPoint(d, origin);
    EXPECT_EQ(pa, (std::vector<float>{0, 0, 0}));
    EXPECT_GT(pb[0], 0.5f);  // after a's advance
    EXPECT_EQ(pb[1], 0);
    EXPECT_EQ(pc[0], 0);
    EXPECT_FLOAT_EQ(pc[1], -3);  // the second line: -(spacing x size)
    EXPECT_GT(pd[0], pb[0]);     // past c and the blank
    for (Polyhedron* g : {a, b, c, d}) {
        EXPECT_EQ(g->faceCount % 2, 0);  // back-to-back pairs
        EXPECT_EQ(g->materials.count, 1);
    }
}

TEST(VrmlBuild, FontStylesNameStyledFaces) {
    World w;
    build("FontStyle { family TYPEWRITER style BOLD }\nDEF T AsciiText { string \"ilm\" }\n", &w);
    ASSERT_EQ(w.run.rc, 0);
    const float origin[3] = {0, 0, 0};
    void* t = find(w.run.root, "T");
    // The gap between two neighbours is the advance of the left one: l - i is the advance of "i",
    // and m - l that of "l".
    float i = vrmlPoint(poly(t, "letteri"), origin)[0],
          l = vrmlPoint(poly(t, "letterl"), origin)[0],
          m = vrmlPoint(poly(t, "letterm"), origin)[0];
    EXPECT_EQ(i, 0);
    EXPECT_GT(l, 0);
    EXPECT_FLOAT_EQ(m - l, l - i);  // a typewriter face: every advance alike
    // The face names the builder gives: the family's face in that style.
    const struct {
        const char* face;
        bool bold, italic;
    } kFaces[] = {{"Courier New Bold", true, false},
                  {"Arial Italic", false, true},
                  {"Times New Roman Bold Italic", true, true},
                  {"Times New Roman", false, false}};
    HDC dc = GetDC(nullptr);
    for (const auto& c : kFaces) {
        SCOPED_TRACE(c.face);
        // Weight and italic stay zero in the request, so a bold or slanted result can come only
        // from the face name.
        LOGFONT lf = {};
        lf.lfHeight = 30;
        // lfFaceName holds 32 characters; the longest name in the table, "Times New Roman Bold
        // Italic", takes 28 with its terminator.
        strcpy(lf.lfFaceName, c.face);
        HFONT font = CreateFontIndirect(&lf);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRIC tm = {};
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        EXPECT_EQ(tm.tmWeight >= 700, c.bold);
        EXPECT_EQ(tm.tmItalic != 0, c.italic);
        // GDI requires a font to be out of the device context before it is deleted, so the old one
        // is selected back first.
        SelectObject(dc, old);
        DeleteObject(font);
    }
    ReleaseDC(nullptr, dc);
}

// An object the export split into two pieces over one Coordinate3: a cube
// of four red faces and two blue ones.
std::string combineWorld(const std::string& second, const std::string& combine) {
    // P0 has four faces and takes the red material. The text in second follows the blue material,
    // so a P1 given there becomes blue; it may also be empty, which leaves the combine node
    // without its second piece.
    return "Separator {\n"
           " Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1, 1 1 1, 0 1 1 ] }\n"
           " Material { diffuseColor 1 0 0 }\n"
           " DEF P0 IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1, 4, 5, 6, 7, -1, 0, 1, 5, 4, -1,"
           " 2, 3, 7, 6, -1 ] }\n"
           " Material { diffuseColor 0 0 1 }\n" +
           second + " " + combine + "\n}\n";
}
const char* kSecondPiece = "DEF P1 IndexedFaceSet { coordIndex [ 1, 2, 6, 5, -1, 0, 3, 7, 4, -1 ] }";

// The combine node finds P0 and P1 by name and gives the result its own DEF name. The checks cover
// what a join has to keep in step: faces, material slots with their use counts, and corner
// indices.
TEST(VrmlBuild, CombineJoinsThePiecesIntoOnePolyhedron) {
    World w;
    build(combineWorld(kSecondPiece, "DEF Box BRENMOORCombine { faceCount 6 pieceCount 2 }"), &w);
    ASSERT_EQ(w.run.rc, 0);
    EXPECT_EQ(w.boxes, 0);
    Polyhedron* p = poly(w.run.root, "Box");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->faceCount, 6);
    EXPECT_EQ(find(w.run.root, "P1"), nullptr);
    EXPECT_EQ(find(w.run.root, "P0"), nullptr);  // renamed
    // The table: two slots, four faces red, two blue, counts in step.
    ASSERT_EQ(p->materials.count, 2);
    int32_t red = 0, blue = 0;
    for (int32_t f = 0; f < 6; ++f) {
        MaterialNode* m = material(p, f);
        ASSERT_NE(m, nullptr);
        // Each comparison adds 0 or 1. The wide limits, above 200 and below 50, accept small
        // rounding in the colours.
        red += m->red > 200 && m->blue < 50;
        blue += m->blue > 200 && m->red < 50;
    }
    EXPECT_EQ(red, 4);
    EXPECT_EQ(blue, 2);
    // The slots follow the order of the pieces, and each count must equal the number of faces that
    // point to the slot: four for red, then two for blue.
    for (int16_t i = 0; i < 2; ++i) EXPECT_EQ(p->materials.entries[i].useCount, i == 0 ? 4u : 2u);
    for (int32_t f = 0; f < 6; ++f)
        for (int16_t k = 0; k < p->faces[f]->count; ++k) {
            // The corners of P1 counted from the start of its own arrays. After the join they have
            // to point into the joined ones, so each index is checked against the new lengths.
            EXPECT_LT(p->faces[f]->corners[k].vertex, p->vertexCount);
            EXPECT_LT(p->faces[f]->corners[k].uv, p->uvCount);
        }
    // No DEF record keeps a deleted piece.
    for (VRMLNode* r : w.run.built) {
        if (r->name && std::string(r->name) == "P1") {
            EXPECT_EQ(r->object, nullptr);
        }
    }
}

// The pieces have 4 + 2 = 6 faces, and the total has to match exactly: both 5 and 7 are refused.
// Every refusal gives -1 and a single message box.
TEST(VrmlBuild, CombineRefusesPiecesThatDoNotAddUp) {
    const struct {
        const char* what;
        std::string second, combine;
    } kCases[] = {
        {"no piece P1", "", "BRENMOORCombine { faceCount 6 pieceCount 2 }"},
        {"more faces than named", kSecondPiece, "BRENMOORCombine { faceCount 5 pieceCount 2 }"},
        {"fewer faces than named", kSecondPiece, "BRENMOORCombine { faceCount 7 pieceCount 2 }"},
        {"P1 is not a polyhedron", "DEF P1 Sphere { }", "BRENMOORCombine { faceCount 6 pieceCount 2 }"},
        {"no counts", kSecondPiece, "BRENMOORCombine { }"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        World w;
        build(combineWorld(c.second, c.combine), &w);
        EXPECT_EQ(w.run.rc, -1);
        EXPECT_EQ(w.boxes, 1);
    }
}

TEST(VrmlBuild, BadGeometryIsRefused) {
    std::string big =
        "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\nIndexedFaceSet { coordIndex [ ";
    // The indices run 0, 1, 2, 0, ... and all name existing points, so the number of corners is
    // the only reason left to refuse this face.
    for (int i = 0; i < 40000; ++i) big += std::to_string(i % 3) + ", ";
    big += "-1 ] }\n";
    // Bad texture indices give -1; bad vertices, corner counts and vertex colour indices give -4.
    // A terminated face of two corners is an error, unlike the unterminated rest in Stub above,
    // and a negative index is refused per vertex although a per-face one falls back to the first
    // entry.
    const struct {
        const char* what;
        std::string body;
        int32_t rc;
    } kCases[] = {
        {"two corners", "IndexedFaceSet { coordIndex [ 0, 1, -1 ] }\n", -4},
        {"missing vertex",
         "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
         "IndexedFaceSet { coordIndex [ 0, 1, 3, -1 ] }\n",
         -4},
        {"negative vertex",
         "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
         "IndexedFaceSet { coordIndex [ 0, -2, 1, -1 ] }\n",
         -4},
        {"missing texture point",
         "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\nTextureCoordinate2 { point [ 0 0 ] }\n"
         "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] textureCoordIndex [ 0, 0, 1, -1 ] }\n",
         -1},
        {"texture index past the list",
         "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\nTextureCoordinate2 { point [ 0 0 ] }\n"
         "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] textureCoordIndex [ 0, 0 ] }\n",
         -1},
        {"negative vertex colour index",
         "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
         "MaterialBinding { value PER_VERTEX_INDEXED }\n"
         "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] materialIndex [ 0, -3, 0, -1 ] }\n",
         -4},
        {"a face of 40,000 corners", big, -4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        World w;
        build(c.body, &w);
        EXPECT_EQ(w.run.rc, c.rc);
        EXPECT_EQ(w.boxes, 1);
        EXPECT_EQ(describe(w.run.root), "");  // the failed shape leaves nothing
    }
}

TEST(VrmlBuild, DeepWorldsAreRefusedAndLeaveNothingBehind) {
    uint32_t before = 0, after = 0;
    // Taken before anything is built, to be compared with the count after all three worlds are
    // gone.
    memGetCounts(&before, nullptr);
    {
        std::string body;
        for (int i = 0; i < 100000; ++i) body += "Separator {\n";
        body += "Cube { }\n";
        for (int i = 0; i < 100000; ++i) body += "}\n";
        World w;
        build(body, &w);
        EXPECT_EQ(w.run.rc, kVRMLErrTooDeep);
        EXPECT_EQ(w.boxes, 1);
    }
    {
        // A DEF'd group used inside ever deeper copies of itself stops at
        // the same depth.
        std::string body = "DEF G0 Separator { Cube { } }\n";
        // Each group uses the one before it twice, so the content doubles while the depth grows by
        // one: G11 holds 2 to the 11th, or 2048, cubes at no more than twelve levels. The world is
        // large but shallow, and it has to succeed.
        for (int i = 1; i < 12; ++i)
            body += "DEF G" + std::to_string(i) + " Separator { USE G" + std::to_string(i - 1) +
                    " USE G" + std::to_string(i - 1) + " }\n";
        World w;
        build(body, &w);
        EXPECT_EQ(w.run.rc, 0);
    }
    {
        // A group deep enough on its own, used where it goes past the cap:
        // the copy made so far goes with the failure.
        std::string body = "DEF G ";
        // The cube beside each inner Separator gives the group two children, so it does not
        // collapse and the depth is real. G nests 500 levels and is used 600 levels down, which
        // takes the copy to about 1100.
        for (int i = 0; i < 500; ++i) body += "Separator { Cube { }\n";
        for (int i = 0; i < 500; ++i) body += "}\n";
        for (int i = 0; i < 600; ++i) body += "Separator { Cube { }\n";
        body += "USE G\n";
        for (int i = 0; i < 600; ++i) body += "}\n";
        World w;
        build(body, &w);
        EXPECT_EQ(w.run.rc, kVRMLErrTooDeep);
    }
    // The inner blocks have ended by now and destroyed each World. One still alive here would be
    // counted as left over.
    memGetCounts(&after, nullptr);
    EXPECT_EQ(after, before);
}

// FreeType's outline of a glyph, flattened finely: its signed area.
struct FtArea {
    std::vector<std::vector<std::pair<double, double>>> loops;
    // The current point. FreeType passes a segment's control points and end but not its start, so
    // each callback leaves the end here for the next one.
    double x = 0, y = 0;
};
// FreeType calls this first for every contour. It opens the loop that the other callbacks append
// to; without it, loops.back() would have nothing to refer to. A return value other than 0 would
// stop the decomposition.
int ftMove(const FT_Vector* to, void* u) {
    FtArea* a = static_cast<FtArea*>(u);
    a->loops.push_back({});
    a->x = to->x, a->y = to->y;
    a->loops.back().push_back({a->x, a->y});
    return 0;
}
int ftLine(const FT_Vector* to, void* u) {
    FtArea* a = static_cast<FtArea*>(u);
    a->x = to->x, a->y = to->y;
    a->loops.back().push_back({a->x, a->y});
    return 0;
}
int ftConic(const FT_Vector* c, const FT_Vector* to, void* u) {
    FtArea* a = static_cast<FtArea*>(u);
    // The start is copied because the curve is computed from it for all 64 points. It is already
    // in the loop, so i begins at 1; at i = 64, s is 0 and the point is exactly the end.
    double x0 = a->x, y0 = a->y;
    for (int i = 1; i <= 64; ++i) {
        double t = i / 64.0, s = 1 - t;
        a->loops.back().push_back({s * s * x0 + 2 * s * t * c->x + t * t * to->x,
                                   s * s * y0 + 2 * s * t * c->y + t * t * to->y});
    }
    a->x = to->x, a->y = to->y;
    return 0;
}
// Takes a cubic curve as the straight line to its end. TrueType glyphs consist of lines and
// quadratic curves, so for them this just fills the slot in the callback table.
int ftCubic(const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* u) {
    return ftLine(to, u);
}

TEST(VrmlBuild, GlyphOutlinesAgreeWithFreeType) {
    LOGFONT lf = {};
    lf.lfHeight = 30;
    strcpy(lf.lfFaceName, "Times New Roman");
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontIndirect(&lf);
    ASSERT_TRUE(dc && font);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm = {};
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    // A positive lfHeight asks for a cell height, which includes the internal leading. Taking the
    // leading off gives the em height, the size FreeType expects below.
    int ppem = tm.tmHeight - tm.tmInternalLeading;

    // The face the window system took for the name, found by FreeType's
    // own way: fontconfig.
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("Liberation Serif:regular"));
    // fontconfig needs both substitutions done on the pattern before FcFontMatch can choose a file
    // properly.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    FcChar8* file = nullptr;
    // The file name points into the match pattern and is not a copy, so match has to live until
    // FreeType has opened the face.
    ASSERT_TRUE(match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch);
    FT_Library lib;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, reinterpret_cast<const char*>(file), 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)), 0);

    const float scale = 0.25f;
    for (const char* c = "Voxlane"; *c; ++c) {
        SCOPED_TRACE(*c);
        Polyhedron* p = nullptr;
        float ax = 0, ay = 0;
        ASSERT_EQ(drawtoolGlyphOutline(&p, dc, static_cast<uint8_t>(*c), scale, &ax, &ay), 0);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(
            FT_Load_Char(face, static_cast<FT_ULong>(*c), FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO),
            0);
        // The outline belongs to the face's glyph slot and is overwritten by the next
        // FT_Load_Char, so it is read completely within this turn of the loop.
        FT_Outline* ol = &face->glyph->outline;
        // FreeType's advance is in 1/64 pixel. Adding 32 before the shift rounds to whole pixels:
        // 700 becomes 732 >> 6 = 11, and 11 x 0.25 = 2.75.
        EXPECT_FLOAT_EQ(ax, static_cast<float>((face->glyph->advance.x + 32) >> 6) * scale);
        EXPECT_EQ(ay, 0);
        int holes = 0;
        // Faces come in back-to-back pairs, so every second one is enough. An "o" has one front
        // face with one hole, which makes the two contours FreeType reports.
        for (int32_t f = 0; f < p->faceCount; f += 2) holes += p->faces[f]->holeCount;
        EXPECT_EQ(p->faceCount / 2 + holes, ol->n_contours);
        FT_BBox box;
        // This gives the extent of the curve itself, not of its control points, which may lie
        // outside; only that can be compared with the vertices of a flattened outline.
        FT_Outline_Get_BBox(ol, &box);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (uint32_t i = 0; i < p->vertexCount; ++i) {
            minX = std::min(minX, p->vertices[3 * i]), maxX = std::max(maxX, p->vertices[3 * i]);
            minY = std::min(minY, p->vertices[3 * i + 1]);
            maxY = std::max(maxY, p->vertices[3 * i + 1]);
        }
        // Turns 1/64 pixel into the polyhedron's units: 640 is 10 pixels, or 2.5 at this scale.
        const float k = scale / 64, tol = 0.01f;  // the flattening lies within 0.005
        EXPECT_NEAR(minX, box.xMin * k, tol);
        EXPECT_NEAR(maxX, box.xMax * k, tol);
        EXPECT_NEAR(minY, box.yMin * k, tol);
        EXPECT_NEAR(maxY, box.yMax * k, tol);
        FtArea fa;
        FT_Outline_Funcs fns = {ftMove, ftLine, ftConic, ftCubic, 0, 0};
        ASSERT_EQ(FT_Outline_Decompose(ol, &fns, &fa), 0);
        double ftArea = 0;
        for (const auto& l : fa.loops) ftArea += loopArea(l);
        // Holes run against the outer contour, so their signed areas subtract in the sum; the sign
        // is dropped only afterwards, as it depends on the font's direction. An area scales with k
        // twice.
        ftArea = std::fabs(ftArea) * k * k;
        EXPECT_NEAR(glyphArea(p), ftArea, 0.01 * ftArea);
        (void)nodeDeleteTree(p);
    }
    Polyhedron* blank = nullptr;
    float ax = 0;
    // A blank is a success without a polyhedron: the pointer stays null and the advance is still
    // given. The null for the vertical advance is accepted.
    EXPECT_EQ(drawtoolGlyphOutline(&blank, dc, ' ', scale, &ax, nullptr), 0);
    EXPECT_EQ(blank, nullptr);
    EXPECT_GT(ax, 0);

    // The face belongs to the library, so it is released first.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    FcPatternDestroy(match);
    FcPatternDestroy(pat);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
}

}  // namespace
