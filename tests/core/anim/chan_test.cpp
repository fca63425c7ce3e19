// "Chan" chunks: every key type written and read back in both forms, the
// older versions the readers accept, damaged chunks refused, and a scene
// with animation that evaluates to the same values after a save and load.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/xform.h"
#include "core/scene/xformtree.h"
#include "core/scene/files/objfile.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "tests/core/anim/animtest.h"
#include "tests/common/testtemp.h"

namespace {
// Sends animation keys through the scene writer and reader and compares what comes back with what
// went in. ChanTest builds a small tree for each test; a test then either adds keys through the
// animation calls and saves, or splices a hand-written chunk into a saved file ahead of its end
// marker. After the load, keys are looked up by object name and class, because the loaded tree
// holds new objects. The temporary directory is made on the first call of tempPath and shared from
// then on, so a reused name overwrites the earlier file.
std::string tempPath(const char* name) {
    static std::string dir = [] {
        char t[] = "/tmp/vlxanimXXXXXX";
        return std::string(testMkdtemp(t));
    }();
    return dir + "/" + name;
}
std::string readFile(const std::string& p) {
    // Binary mode keeps the bytes as they are on disk, which matters because the tests splice
    // chunks whose headers state an exact byte count.
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
void writeFile(const std::string& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

// Data that survives the text form: fractions of 255 that round back,
// decimals with few digits.
void fillKey(AnimFrame* k, uint16_t type, int32_t n) {
    // d and f view the same bytes: f[i] starts at d[4 * i]. A case that mixes them has to keep the
    // ranges apart, as in LightColor, where d[0] to d[2] lie in slot 0 and the float goes to f[1].
    uint8_t* d = frameData(k);
    float* f = frameFloats(k);
    // The callers pass n = 0 and n = 1, giving 0.5 and 1.5, so in the cases that use a, two keys
    // swapped or read twice would show up in the comparison.
    const float a = 0.5f + float(n);
    switch (type) {
        case kFtLook: {
            uint16_t w[2] = {0x1000, 2};
            std::memcpy(d, w, 4);
            f[3] = a, f[4] = 0.25f, f[5] = 0.75f;
            break;
        }
        case kFtRotate:
            // The four values have unit length (4 * 0.25 = 1), so a reader that normalises them
            // would leave them unchanged.
            f[0] = 0.5f, f[1] = 0.5f, f[2] = -0.5f, f[3] = 0.5f;
            break;
        case kFtScale:
            f[0] = a, f[5] = 2, f[10] = 0.25f;
            break;
        case kFtTime: {
            uint16_t op = 3;
            std::memcpy(d, &op, 2);
            f[1] = a, f[2] = 4;
            break;
        }
        // 51 is exactly a fifth of 255, so it is written as 0.2, a short decimal that leads back
        // to the same byte.
        case kFtColor:
            d[0] = 255, d[1] = 0, d[2] = 51, d[3] = 255;
            break;
        case kFtBump:
        case kFtTexture:
            f[1] = 0.5f, f[2] = -0.25f, f[3] = 2, f[4] = 3;
            if (type == kFtBump) f[5] = 1.5f;
            // Byte 24 is the start of slot 6, just past f[5], which Bump fills and Texture leaves
            // as created.
            d[24] = 6;
            break;
        case kFtProcTexture: {
            uint16_t kind = 1;
            std::memcpy(d, &kind, 2);
            d[4] = 255, d[9] = 51;
            f[5] = 0.5f, f[9] = 0.25f, f[10] = 2;
            // The seed sits at byte 52, the start of slot 13, clear of f[10], which ends at byte
            // 43.
            uint16_t seed = 7;
            std::memcpy(d + 52, &seed, 2);
            break;
        }
        case kFtEnvironment:
            d[2] = 3;
            break;
        case kFtAutoFacet: {
            int32_t v = 30 + n;
            std::memcpy(d, &v, 4);
            break;
        }
        case kFtLightColor:
            d[0] = 255, d[1] = 128, d[2] = 0;
            f[1] = 2;
            break;
        case kFtFog: {
            d[0] = 1, d[1] = 255, d[2] = 51, d[3] = 0;
            // The distances are kept in tenths and the maximum in hundredths: 15 stands for 1.5,
            // 1234 for 123.4 and 50 for 0.5. TextReadingRules shows the same scaling from the text
            // side.
            int16_t v[3] = {15, 1234, 50};
            std::memcpy(d + 4, v, 6);
            break;
        }
        case kFtGlobalEnv:
            d[0] = 1, d[1] = 255, d[2] = 0, d[3] = 51;
            break;
        case kFtBackground:
            d[0] = 1, d[1] = 255, d[2] = 0, d[3] = 51, d[4] = 255;
            break;
        case kFtRaytrace: {
            uint16_t sw = 1;
            int16_t ks = 50;
            std::memcpy(d, &sw, 2);
            std::memcpy(d + 2, &ks, 2);
            break;
        }
        // The first key gets handle 0 and the second a real name, so a key with no plug-in name is
        // covered too. The name takes bytes 0 and 1, and the three words follow at byte 2.
        case kFtPluginFilter: {
            // A plug-in name with blanks reads back whole from the text form.
            const AtomHandle name = n ? atomIntern("Box Blur  3 x 3") : 0;
            std::memcpy(d, &name, 2);
            int16_t w[3] = {1, 2, 3};
            std::memcpy(d + 2, w, 6);
            d[8] = 255, d[12] = 51;
            break;
        }
        case kFtJoint:
            for (int i = 0; i < 6; ++i) f[i] = 0.5f * float(i) + float(n);
            break;
        case kFtInvisible: {
            uint16_t fl = n ? 0x2000 : 0x1000;
            std::memcpy(d, &fl, 2);
            break;
        }
        // Slot 0 is left alone and the position fills slots 1 to 3. The pointer to the nail's
        // object follows at byte 16; the caller stores it, since this function does not know the
        // tree.
        case kFtNail:
            f[1] = a, f[2] = 1, f[3] = -2;
            break;
        default:  // Move, Deform, MatRect, Vertex, Surface, extension keys
            f[0] = a, f[1] = -1.25f, f[2] = 0.5f;
            if (type == kFtMatRect || type == kFtSurface) f[3] = 0.75f;
            // Replaces the value set from a: the two Surface keys get 0.25 and 0.5 here instead of
            // 0.5 and 1.5.
            if (type == kFtSurface) f[0] = 0.25f * float(n + 1);
            break;
    }
}

// Numbers 7, 24 and 26 are not in the list. The round-trip test walks it once to create the tracks
// and once per file form to compare them, so a type added here also needs a fitting case in
// fillKey and ownerIn.
constexpr uint16_t kKeyTypes[] = {1,  2,  3,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14,
                                  15, 16, 17, 18, 19, 20, 21, 22, 23, 25, 27, 28};

// The object of a tree that a track of the type animates: the scene for
// the scene tracks, a light for LightColor, the group's material for the
// material tracks, else the group "G".
void* ownerIn(void* root, uint16_t type) {
    // The lookup goes by name, so the same call works on the fixture's scene and on a loaded tree.
    // When "G" is not found, g is null and the material and group types return null, which the
    // tests check for.
    void* g = nullptr;
    if (nodeFindByPath(root, &g, "G") < 0) g = nullptr;
    // The range tests rely on the numeric order of the type constants, and tagOfOwner repeats
    // them. Renumbering a type or moving it to another object means changing both functions.
    if (type >= kFtFog && type <= kFtRaytrace) return root;
    if (type == kFtLightColor) return nodeFindChild(root, kClassLight);
    if (type >= kFtColor && type <= kFtAutoFacet) return g ? nodeFindChild(g, kClassMaterial) : g;
    // Vertex segments name vertices of a polyhedron.
    if (type == kFtVertex) {
        void* v = nullptr;
        return nodeFindByPath(root, &v, "G>V") < 0 ? nullptr : v;
    }
    return g;
}

// The id of the first chunk of the tag in a text file.
int idOf(const std::string& file, const char* tag) {
    // The newline in front and the " V" behind tie the match to a chunk header at the start of a
    // line, so the same letters inside a name or a value are not taken for one.
    const size_t at = file.find(std::string("\n") + tag + " V");
    if (at == std::string::npos) return -1;
    int id = -1;
    (void)std::sscanf(file.c_str() + file.find(" Id ", at), " Id %d", &id);
    return id;
}
// Gives the tag under which the object chosen by ownerIn is saved. TextReadingRules passes it to
// idOf to get the number for the Parent field of its spliced chunk.
const char* tagOfOwner(uint16_t type) {
    if (type >= kFtFog && type <= kFtRaytrace) return "Scen";
    if (type == kFtLightColor) return "Lght";
    if (type >= kFtColor && type <= kFtAutoFacet) return "Mat1";
    return "Grou";
}

// The tree is a scene holding a light and the group "G", which holds a material and the cube "V".
// Between them these are the objects ownerIn can return, so each listed type finds a place for its
// track.
class ChanTest : public AnimTest {
  protected:
    void* scene = nullptr;
    void* group = nullptr;
    void SetUp() override {
        AnimTest::SetUp();
        // Registered attribute types outlast a single test, so they are cleared before the
        // extension type is registered again, and once more in TearDown.
        animAttrResetAll();
        static const uint16_t kDesc[] = {9, 9, 9, 0, 0};
        ASSERT_EQ(animCreateAttrType(animFindAttrType("ext.vlx:glow"), "ext.vlx:glow", 0, kDesc,
                                     sizeof kDesc),
                  12);
        ASSERT_EQ(sceneCreate(&scene), 0);
        ASSERT_EQ(groupCreate(&group), 0);
        (void)nodeSetName(group, "G", 0);
        ASSERT_EQ(nodeAttachChild(scene, group), 0);
        MaterialNode* mat = nullptr;
        ASSERT_EQ(matCreate(group, &mat), 0);
        // Attaches the material only when matCreate has not already put it under the group, so it
        // is not attached twice. The light below is handled the same way.
        if (nodeGetParent(mat) != group) {
            ASSERT_EQ(nodeAttachChild(group, mat), 0);
        }
        void* light = nullptr;
        ASSERT_EQ(lightCreate(&light, scene), 0);
        if (nodeGetParent(light) != scene) {
            ASSERT_EQ(nodeAttachChild(scene, light), 0);
        }
        Polyhedron* cube = nullptr;
        ASSERT_EQ(polyhCreate(&cube), 0);
        ASSERT_EQ(primBuildCube(cube, 1, 1, 1, 1, 1, 1), 0);
        (void)nodeSetName(cube, "V", 0);
        ASSERT_EQ(nodeAttachChild(group, cube), 0);
        // Runs last, when the group, material, light and cube are already in the tree and can be
        // reached from the scene.
        ASSERT_EQ(animCreateScriptTree(scene), 0);
    }
    void TearDown() override {
        (void)nodeDeleteTree(scene);
        animAttrResetAll();
    }
    // form 1 saves as text and 0 as binary. The checks are EXPECT because ASSERT cannot be used in
    // a function that returns a value; holder starts as null, so callers test the result before
    // using it. The caller deletes the returned tree.
    void* reload(const std::string& path, int32_t form) {
        EXPECT_EQ(objfileSaveScene(scene, path.c_str(), form), 0);
        void* holder = nullptr;
        EXPECT_EQ(objfileLoadScene(path.c_str(), &holder, 0), 0);
        return holder;
    }
    static void* findG(void* root) {
        void* out = nullptr;
        return nodeFindByPath(root, &out, "G") >= 0 ? out : nullptr;
    }
};

TEST_F(ChanTest, EveryKeyTypeRoundTripsInBothForms) {
    for (uint16_t type : kKeyTypes) {
        AnimTrack* t = nullptr;
        void* owner = ownerIn(scene, type);
        ASSERT_EQ(animAddTrack(owner, type, &t), 0) << type;
        AnimSegment* s = animTrackGetSegment(t, owner, 0);
        ASSERT_NE(s, nullptr);
        // Only Move is given the spline flag, and further down only keys of a spline segment get
        // tension, continuity and bias. The run therefore covers segments with and without these
        // values.
        s->flags = type == kFtMove ? kSegSpline : 0;
        // A non-default id on these two types shows that the segment id itself is saved; the other
        // types compare whatever id the segment was created with.
        if (type == kFtDeform || type == kFtVertex) s->id = 7;
        for (int32_t n = 0; n < 2; ++n) {
            AnimFrame* k = animSegAddFrame(s, float(10 * n), type);
            ASSERT_NE(k, nullptr) << type;
            fillKey(k, type, n);
            // Stores the pointer itself, not the group's data, in the place fillKey left open. The
            // group is named "G", so the file can refer to it by path.
            if (type == kFtNail) std::memcpy(frameData(k) + 16, &group, sizeof group);
            if (s->flags & kSegSpline) k->tension = 0.5f, k->continuity = -0.25f, k->bias = 1;
        }
    }
    // Each form has its own file, because the same file is read a second time below as an object.
    for (int32_t form : {1, 0}) {
        SCOPED_TRACE(form ? "text" : "binary");
        void* back = reload(tempPath(form ? "keys.scn" : "keysb.scn"), form);
        ASSERT_NE(back, nullptr);
        void* g = findG(back);
        ASSERT_NE(g, nullptr);
        for (uint16_t type : kKeyTypes) {
            SCOPED_TRACE(type);
            AnimTrack* a = animFindTrack(ownerIn(scene, type), type);
            AnimTrack* b = animFindTrack(ownerIn(back, type), type);
            ASSERT_NE(b, nullptr);
            AnimSegment* sa = segFirst(a);
            AnimSegment* sb = segFirst(b);
            ASSERT_NE(sb, nullptr);
            EXPECT_STREQ(sb->name, "Global");
            EXPECT_EQ(sb->id, sa->id);
            EXPECT_EQ(sb->flags, sa->flags);
            AnimFrame* ka = keyFirst(sa);
            AnimFrame* kb = keyFirst(sb);
            // Both lists are walked in step and the loop stops at the shorter one. The two null
            // checks after it then prove equal counts: with one loaded key against two saved, ka
            // would still point at the second key.
            for (; ka && kb; ka = keyNext(ka), kb = keyNext(kb)) {
                EXPECT_EQ(kb->time, ka->time);
                EXPECT_EQ(kb->tension, ka->tension);
                EXPECT_EQ(kb->bias, ka->bias);
                const int32_t n = animFrameDataLength(ka);
                // Has to be an ASSERT: with a shorter loaded key, the memcmp below would read past
                // its data.
                ASSERT_EQ(animFrameDataLength(kb), n);
                EXPECT_EQ(std::memcmp(frameData(ka), frameData(kb), size_t(n)), 0)
                    << "data of type " << type;
            }
            EXPECT_EQ(ka, nullptr);
            EXPECT_EQ(kb, nullptr);
        }
        (void)nodeDeleteTree(back);
        // Read as an object file the group has no parent to find the
        // nail's object in: that key is refused (this crashed once).
        void* object = nullptr;
        ASSERT_EQ(objfileLoadObject(&object, tempPath(form ? "keys.scn" : "keysb.scn").c_str()), 0);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(animFindTrack(object, kFtNail), nullptr);
        // The group's Move keys are still there, so refusing the nail key does not cost the group
        // its other tracks.
        EXPECT_NE(keyFirst(segFirst(animFindTrack(object, kFtMove))), nullptr);
        (void)nodeDeleteTree(object);
    }
}

TEST_F(ChanTest, TextReadingRules) {
    const struct {
        const char* what;
        uint16_t type;
        // Holds just the part that belongs to the type; the loop puts the name, type, flags, frame
        // count, time and acc in front of it.
        const char* keyText;  // after the common fields
        // The bytes the key must hold after reading. For the colour case, 0.0117647 * 255 is just
        // under 3 and is cut to 2, while 1.5 is limited to 255. For fog, near 12.34 becomes 123
        // tenths, far 1 becomes 10, and max 1.5 stops at 100; each is a 16-bit value with its low
        // byte first. Surface leaves the list empty because its floats are checked by themselves.
        std::vector<uint8_t> bytes;
        // Where in the key's data the comparison starts, in bytes.
        int32_t offset;
    } kCases[] = {
        {"colour 3 written as text reads back 2",
         kFtColor,
         " rgb 0.0117647,0,1.5 alpha 1 ",
         {2, 0, 255, 255},
         0},
        {"fog maximum above 100 and near in tenths",
         kFtFog,
         " fog 1 near 12.34 far 1 max 1.5\n\trgb 0,0,0 ",
         {1, 0, 0, 0, 123, 0, 10, 0, 100, 0},
         0},
        {"surface limits", kFtSurface, " ka -0.5 ks 2 eps 1 ior 7.5 ", {}, 0},
        {"light colour all zero", kFtLightColor, " color 0,0,0", {255, 255, 255}, 0},
        {"light colour negative", kFtLightColor, " color -1,-0.5,0", {255, 128, 0}, 0},
        {"invisible other word", kFtInvisible, " invisible LATER", {0, 0x20}, 0},
        {"proc kind 4 reads as none", kFtProcTexture, " <none>", {0, 0}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string chunk = std::string("\nName Global\ntype ") + animGetTypeName(c.type) +
                            "\nflags 0 frames 1\ntime 4 acc 0" + c.keyText;
        // A scene file with the group and the chunk on the track's object.
        std::string path = tempPath("rules.scn");
        ASSERT_EQ(objfileSaveScene(scene, path.c_str(), 1), 0);
        std::string file = readFile(path);
        // The Size field counts the chunk text from the newline that ends the header line to the
        // end of keyText. The newline added when the chunk is inserted is not part of it.
        char head[64];
        std::snprintf(head, sizeof head, "Chan V0.08 Id 999 Parent %d Size %08d",
                      idOf(file, tagOfOwner(c.type)), int(chunk.size()));
        // The chunk has to stand before the end marker to be read. Searching from the back finds
        // the marker itself even if the same letters occur earlier in the file.
        size_t end = file.rfind("END ");
        file.insert(end, std::string(head) + chunk + "\n");
        writeFile(path, file);
        void* holder = nullptr;
        ASSERT_EQ(objfileLoadScene(path.c_str(), &holder, 0), 0);
        AnimTrack* t = animFindTrack(ownerIn(holder, c.type), c.type);
        ASSERT_NE(t, nullptr);
        AnimFrame* k = keyFirst(segFirst(t));
        ASSERT_NE(k, nullptr);
        if (c.type == kFtSurface) {
            // -0.5 is kept as it is, while ks 2 is limited to 1 and ior 7.5 to 5.
            EXPECT_EQ(frameFloats(k)[0], -0.5f);
            EXPECT_EQ(frameFloats(k)[1], 1.0f);
            EXPECT_EQ(frameFloats(k)[3], 5.0f);
        } else {
            for (size_t i = 0; i < c.bytes.size(); ++i)
                EXPECT_EQ(frameData(k)[c.offset + int32_t(i)], c.bytes[i]) << i;
        }
        if (c.type == kFtLightColor) {
            // The factor carries the sign and the bytes the proportions: -1,-0.5,0 reads as factor
            // -1 with 255, 128, 0, where 127.5 is rounded up. All zeros read as factor 0 with
            // white, and a minus sign in the text is what tells the two cases apart.
            EXPECT_EQ(frameFloats(k)[1],
                      std::string(c.keyText).find('-') != std::string::npos ? -1.0f : 0.0f);
        }
        (void)nodeDeleteTree(holder);
    }
}

TEST_F(ChanTest, OlderVersionsAndDamagedChunks) {
    const struct {
        const char* what;
        // Goes into the chunk header, where the reader takes it to choose the layout: the same
        // kind of body can be valid in one version and refused in another.
        const char* version;
        std::string body;
        // Whether the chunk's key must be found after the load. The accepted bodies each hold one
        // key; a refused chunk must leave none, even where its first key starts out well formed.
        bool kept;
    } kCases[] = {
        {"id text in place of the name", "0.08",
         "\nName Global\ntype 3\nflags 0 frames 1\ntime 4 acc 0 position 1 2 3 ", true},
        {"unregistered extension type", "0.08",
         "\nName Global\ntype nobody:here\nflags 0 frames 1\ntime 4 acc 0 data 1 2 3", false},
        {"old look keys", "0.03",
         "\nName Global\ntype Look\nflags 0 frames 1\ntime 4 acc 0 look 0 type 0", false},
        {"count beyond the chunk", "0.08",
         "\nName Global\ntype Move\nflags 0 frames 30000\ntime 4 acc 0 position 1 2 3 ", false},
        {"time out of range", "0.08",
         "\nName Global\ntype Move\nflags 0 frames 1\ntime 1e30 acc 0 position 1 2 3 ", false},
        {"name too long", "0.08",
         "\nName WayTooLongName\ntype Move\nflags 0 frames 1\ntime 4 acc 0 position 1 2 3 ", false},
        {"cut short", "0.08", "\nName Global\ntype Move\nflags 0 frames 2\ntime 4 acc 0 position",
         false},
        {"nail path first before 0.07", "0.06",
         "\nName Global\ntype Nail\nflags 0 frames 1\ntime 4 acc 0 object G position 1 2 3 ", true},
        {"older image name as a word", "0.07",
         "\nName Global\ntype Environment\nflags 0 frames 1\ntime 4 acc 0 environment: <None> "
         "flags 3 ",
         true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string path = tempPath("old.scn");
        ASSERT_EQ(objfileSaveScene(scene, path.c_str(), 1), 0);
        std::string file = readFile(path);
        char head[64];
        // The environment track belongs to the material, so that chunk needs the material's id as
        // its parent; the other chunks go to the group.
        const bool onMaterial = std::string(c.body).find("type Environment") != std::string::npos;
        // The literal 32 has to be the id the writer gives group "G", because the keys are looked
        // for there afterwards. It is not read from the file, so a change to the fixture's tree
        // that shifts the ids breaks the accepted cases.
        std::snprintf(head, sizeof head, "Chan V%s Id 999 Parent %d Size %08d", c.version,
                      onMaterial ? idOf(file, "Mat1") : 32, int(c.body.size()));
        file.insert(file.rfind("END "), std::string(head) + c.body + "\n");
        writeFile(path, file);
        void* holder = nullptr;
        ASSERT_EQ(objfileLoadScene(path.c_str(), &holder, 0), 0);  // the scene still loads
        void* g = ownerIn(holder, onMaterial ? kFtEnvironment : kFtMove);
        ASSERT_NE(g, nullptr);
        // Counts over the object's tracks and segments of whatever type, so a key that ended up
        // under a wrong type is noticed too. The fixture itself adds no keys.
        int32_t keys = 0;
        for (AnimTrack* t = animFirstTrack(g); t; t = trackNext(t))
            for (AnimSegment* s = segFirst(t); s; s = segNext(s))
                for (AnimFrame* k = keyFirst(s); k; k = keyNext(k)) ++keys;
        EXPECT_EQ(keys, c.kept ? 1 : 0);
        (void)nodeDeleteTree(holder);
    }
}

// Binary chunks before version 0.06 carry the frame type as a number.
TEST_F(ChanTest, OlderBinaryChunksNameTheTypeByNumber) {
    std::string path = tempPath("oldbin.scn");
    ASSERT_EQ(objfileSaveScene(scene, path.c_str(), 0), 0);
    std::string body;
    // These append the value's bytes in memory order, which matches the file on a little-endian
    // machine.
    auto u16 = [&](uint16_t v) { body.append(reinterpret_cast<const char*>(&v), 2); };
    auto f32 = [&](float v) { body.append(reinterpret_cast<const char*>(&v), 4); };
    // The name is stored as a 16-bit length followed by its letters, without a closing zero, so
    // the 6 must match "Global".
    u16(6);
    body += "Global";
    u16(kFtMove);  // the type
    u16(0);        // flags
    u16(1);        // one key
    // In order: time 4, acc 0, then the position 1.5, -2, 0.25. With 8 bytes of name, 6 of type,
    // flags and count, and these 20, the body comes to 34 bytes.
    for (float v : {4.0f, 0.0f, 1.5f, -2.0f, 0.25f}) f32(v);
    std::string head = "Chan";
    // Major and minor number, so this is version 0.05, the side of the 0.06 change on which the
    // type is a number.
    const int16_t version[2] = {0, 5};
    // Id, parent and body size. As in the text cases, 32 has to be the id of group "G"; findG
    // below looks for the track there.
    const uint32_t ids[3] = {999, 32, uint32_t(body.size())};
    head.append(reinterpret_cast<const char*>(version), 4);
    head.append(reinterpret_cast<const char*>(ids), 12);
    std::string file = readFile(path);
    file.insert(file.rfind("END "), head + body);
    writeFile(path, file);
    void* holder = nullptr;
    ASSERT_EQ(objfileLoadScene(path.c_str(), &holder, 0), 0);
    AnimTrack* t = animFindTrack(findG(holder), kFtMove);
    ASSERT_NE(t, nullptr);
    AnimFrame* k = keyFirst(segFirst(t));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->time, 4);
    EXPECT_EQ(frameFloats(k)[0], 1.5f);
    EXPECT_EQ(frameFloats(k)[2], 0.25f);
    (void)nodeDeleteTree(holder);
}

TEST_F(ChanTest, AnimatedSceneEvaluatesTheSameAfterALoad) {
    Polyhedron* box = nullptr;
    ASSERT_EQ(polyhCreate(&box), 0);
    ASSERT_EQ(primBuildCube(box, 1, 1, 1, 1, 1, 1), 0);
    (void)nodeSetName(box, "B", 0);
    ASSERT_EQ(nodeAttachChild(group, box), 0);
    ASSERT_EQ(animCreateScriptTree(box), 0);
    (void)svSet(59, 2);
    (void)svSet(48, 0x8);
    const float z[3] = {0, 0, 1};
    // At each time the tree is first put back to its base pose and evaluated, so the edit that
    // follows is applied to the pose the earlier keys give at that time.
    for (float t : {10.0f, 25.0f, 40.0f}) {
        (void)animSetActiveTime(t, 0);
        (void)animRestoreBaseTree(scene);
        (void)animEvaluate(scene, t);
        TransformRecord r;
        xformInit(&r);
        // x grows with the time: the group is moved by 1, 2.5 and 4 at the three keys, while y and
        // z get the same step each time.
        const float v[3] = {t * 0.1f, 1, -0.5f};
        xformTranslate(&r, v, nullptr);
        xformRotate(&r, static_cast<float*>(nodeGetAspect(group, kAspectAxes)), z, 0.3f);
        (void)nodeApplyXformTree(group, &r, 3);
        // One edit of the group is recorded as two keys, one for its movement and one for its
        // rotation.
        ASSERT_GE(animAutoKey(group, kFtMove), 0);
        ASSERT_GE(animAutoKey(group, kFtRotate), 0);
        // The record is used again for the box and must be cleared first, or the box would also
        // receive the group's translation and rotation.
        xformInit(&r);
        const float w[3] = {0, 0, 0.25f};
        xformTranslate(&r, w, nullptr);
        (void)nodeApplyXformTree(box, &r, 3);
        ASSERT_GE(animAutoKey(box, kFtMove), 0);
    }
    auto sample = [](void* root) {
        std::vector<float> out;
        void* g = nullptr;
        void* b = nullptr;
        (void)nodeFindByPath(root, &g, "G");
        (void)nodeFindByPath(root, &b, "G>B");
        // Steps of 2.5 are exact in binary, so t reaches 50 without drift and gives 21 times. With
        // two objects and 12 floats each, that is 504 values. The range covers times before the
        // first key at 10, between the keys, and after the last at 40.
        for (float t = 0; t <= 50; t += 2.5f) {
            (void)animRestoreBaseTree(root);
            (void)animEvaluate(root, t);
            for (void* n : {g, b}) {
                const float* a = static_cast<float*>(nodeGetAspect(n, kAspectAxes));
                out.insert(out.end(), a, a + 12);
            }
        }
        return out;
    };
    // Taken once, before the first save. It leaves the scene at time 50, the pose in which both
    // files are then written.
    const std::vector<float> before = sample(scene);
    for (int32_t form : {0, 1}) {
        SCOPED_TRACE(form ? "text" : "binary");
        void* back = reload(tempPath(form ? "anim.scn" : "animb.scn"), form);
        ASSERT_NE(back, nullptr);
        // Saved at frame 50, the mesh comes back in its base pose.
        void* loaded = nullptr;
        ASSERT_GE(nodeFindByPath(back, &loaded, "G>B"), 0);
        const float* base = animGetPositionBase(box);
        ASSERT_NE(base, nullptr);
        const float* at = static_cast<float*>(nodeGetAspect(loaded, kAspectAxes));
        EXPECT_NEAR(at[2], base[2], 1e-5);
        // Shows that the check above means something: the box in memory stands away from its base
        // pose, so a file that stored the animated position would fail it.
        EXPECT_NE(static_cast<float*>(nodeGetAspect(box, kAspectAxes))[2], base[2]);
        const std::vector<float> after = sample(back);
        ASSERT_EQ(after.size(), before.size());
        // Binary must give the same floats bit for bit, 4 bytes each. The text form goes through
        // decimals, so there a difference of up to 1e-4 is accepted.
        if (form == 0) {
            EXPECT_EQ(std::memcmp(after.data(), before.data(), before.size() * 4), 0);
        } else {
            for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-4) << i;
        }
        (void)nodeDeleteTree(back);
    }
}
}  // namespace
