// Object and scene files: every node kind saved and loaded in both forms,
// older versions, kept chunks of node kinds read elsewhere, the reports of
// missing files, and a failed load that leaves the live scene alone.
#include "core/scene/files/objfile.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/mem.h"
#include "core/base/nodename.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/files/keptchunk.h"
#include "core/scene/material/material.h"
#include "core/scene/material/texreg.h"
#include "core/scene/nodes/axes.h"
#include "core/scene/nodes/camera.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/sound.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "tests/core/scene/scenetest.h"

namespace {
// Fixture for the tests below. Many of them load into the live holder and leave the scene there,
// so ownership of that scene passes to the teardown.
class SceneFileTest : public SceneTest {
  protected:
    void TearDown() override {
        void** live = sceneLiveHolder();
        // Deleting also clears the holder, so the next test starts without a current scene.
        // FilterChunkOfAnObjectFileWithoutAScene asserts exactly that at its start.
        if (*live) (void)nodeDeleteAndClear(live);
        // The registry goes after the scene, so that materials in the tree are already gone when
        // their textures are released.
        texRegFree();
    }
};

// Returns a named polyhedron without a material, owned by the caller until it is attached to a
// parent. The checks are EXPECT because googletest's ASSERT macros need a function that returns
// void.
Polyhedron* cube(const char* name) {
    Polyhedron* p = nullptr;
    EXPECT_EQ(polyhCreate(&p), 0);
    EXPECT_EQ(primBuildCube(p, 1, 1, 1, 2, 2, 2), 0);
    (void)nodeSetName(p, name, 0);
    return p;
}

// A failed ASSERT here returns from this helper but not from the test that called it. The test
// then goes on with the child unattached.
void attach(void* parent, void* child) {
    ASSERT_EQ(nodeAttachChild(parent, child), 0);
}

// A scene holding every node kind of the scene's own classes.
SceneNode* richScene(const std::string& texPath) {
    // Create functions hand back an untyped pointer through a void**, so a void* holder is passed
    // and cast afterwards instead of casting the address of a SceneNode*.
    void* holder = nullptr;
    EXPECT_EQ(sceneCreate(&holder), 0);
    SceneNode* s = static_cast<SceneNode*>(holder);
    (void)nodeSetName(s, "Rich", 0);
    const uint8_t bg[4] = {10, 20, 30, 40};
    std::memcpy(s->bgColor, bg, 4);
    s->bgName = atomIntern("bg.tga");
    s->bgMovie = 1;
    s->envColor[0] = 200;
    s->fogEnable = 1;
    // Fog distances are held in tenths: 15 is 1.5 and 1234 is 123.4. Values with a digit after the
    // point show whether a writer or reader rounds to whole units.
    s->fogNear = 15;
    s->fogFar = 1234;
    // Held in hundredths, as the threshold below is: the older scenes further down read 0.5 as 50
    // and 0.2 as 20.
    s->fogMax = 37;
    s->rayThreshold = 45;
    s->raytraceEnable = 1;

    void* cam = nullptr;
    EXPECT_EQ(cameraCreate(&cam), 0);
    (void)nodeSetName(cam, "Camera3", 0);
    attach(s, cam);
    // The three lamps share one name, so the round trip test tells them apart by kind on the
    // scene's light chain and not by path.
    for (uint16_t kind : {kLightInfinite, kLightLocal, kLightSpot}) {
        void* l = nullptr;
        EXPECT_EQ(lightCreate(&l, s), 0);
        LightNode* ln = static_cast<LightNode*>(l);
        ln->kind = kind;
        ln->intensity = 0.75f;
        ln->color[1] = 128;
        // A different falloff for the local light makes the three lights differ in more than their
        // kind.
        ln->falloff = kind == kLightLocal ? 2 : 0;
        if (kind == kLightSpot) {
            ln->cone = 1.0f;
            ln->innerFraction = 0.5f;
            ln->shadowBits = 1;
            ln->shadowMode = kShadowMemoryMap;
            ln->resolution = 257;
            ln->sharpness = 3;
        }
        (void)nodeSetName(l, "Lamp", 0);
        attach(s, l);
    }
    void* group = nullptr;
    EXPECT_EQ(groupCreate(&group), 0);
    (void)nodeSetName(group, "Group", 0);
    attach(s, group);
    Polyhedron* box = cube("Box");
    // The flag is added with |= so that whatever flags creation gave the node stay set.
    box->head.flags |= kNodeHidden;
    attach(group, box);
    MaterialNode* m = matNewPlain();
    m->shader = kShaderPhong;
    // The caller chooses whether this file exists. The round trip test creates it so that the name
    // survives loading; other callers pass a path they do not write.
    m->texFile = atomIntern(texPath.c_str());
    m->texFlags = kMapInUse;
    attach(box, m);
    void* axes = nullptr;
    EXPECT_EQ(axesCreate(&axes), 0);
    attach(box, axes);
    axesSetSize(axes, 0.5f);
    void* anchor = nullptr;
    EXPECT_EQ(urlAnchorCreate(&anchor), 0);
    std::strcpy(static_cast<UrlAnchor*>(anchor)->url, "http://example.org/a.wrl");
    static_cast<UrlAnchor*>(anchor)->urlDescription[0] = 0;  // an empty description reads back
    attach(box, anchor);
    void* sound = nullptr;
    // This is the second sound of the scene, as sceneCreate already supplies a listener. That is
    // why the round trip counts two.
    EXPECT_EQ(soundNodeCreate(&sound, kSoundEmitter), 0);
    std::strcpy(static_cast<SoundNode*>(sound)->soundFile, "bell.wav");
    static_cast<SoundNode*>(sound)->soundFlags |= kSoundOnce;
    static_cast<SoundNode*>(sound)->maxFront = 75;
    attach(box, sound);
    void* lod = nullptr;
    EXPECT_EQ(lodGroupCreate(&lod), 0);
    (void)nodeSetName(lod, "Lod", 0);
    attach(s, lod);
    // The levels are added in ascending order on purpose. The group sorts them descending, so the
    // level with 50 must come out first, which would not show if they were added as 50, 10.
    for (float v : {10.0f, 50.0f}) {
        Polyhedron* level = cube("Level");
        level->lodSwitch = v;
        // A material, as every polyhedron the program makes has: a bare
        // one is given its default material when it is read back.
        attach(level, matNewPlain());
        // lodAddLevel also puts the level under the group, so there is no separate attach to it.
        EXPECT_EQ(lodAddLevel(lod, level), 0);
    }
    (void)sceneDraw(s, nullptr);  // its settings in the state variables, as for a scene on screen
    // The scene is not placed in the live holder. The caller owns it and must delete the tree.
    return s;
}

// Counts the root itself as well as its descendants, so a group holding one other group gives 2.
int32_t countClass(void* root, uint16_t id) {
    int32_t n = nodeGetClassId(root) == id ? 1 : 0;
    for (void* c = nodeFirstSubobject(root); c; c = nodeNextSubobject(c)) n += countClass(c, id);
    return n;
}

// Names in the path are joined by ">", as in "Group>Box". A negative result becomes null, so
// callers can assert on the pointer alone.
void* findNamed(void* root, const char* path) {
    void* out = nullptr;
    return nodeFindByPath(root, &out, path) >= 0 ? out : nullptr;
}

TEST_F(SceneFileTest, EveryNodeKindRoundTripsInBothForms) {
    std::string tex = sceneTempPath("wall.tga");
    // The loader looks for texture files and clears the name of one it cannot find, so this file
    // must exist for the texFile check below to hold. One byte is enough, since the test asks
    // about the name and not the image.
    sceneWriteFile(tex, "x");
    // 1 saves as text and 0 as binary. Both forms go through the same checks, and the trace tells
    // which one failed.
    for (int32_t form : {1, 0}) {
        SCOPED_TRACE(form);
        SceneNode* s = richScene(tex);
        // b may use a because declarators in one statement are initialised from left to right. For
        // the text form the names end in "rich.scn" and "rich.scn2.scn".
        std::string a = sceneTempPath(form ? "rich.scn" : "richb.scn"), b = a + "2.scn";
        ASSERT_EQ(objfileSaveScene(s, a.c_str(), form), 0);
        // Into the live holder, so that the render options are read as well.
        ASSERT_EQ(objfileLoadScene(a.c_str(), sceneLiveHolder(), 0), 0);
        // The class is asserted before the cast, because reading scene fields from another kind of
        // node would be meaningless.
        ASSERT_EQ(nodeGetClassId(sceneGetCurrent()), kClassScene);
        // t belongs to the live holder and must not be deleted here. The second pass replaces it
        // and the teardown deletes the last one; s is the test's own and is deleted at the end of
        // the pass.
        SceneNode* t = static_cast<SceneNode*>(sceneGetCurrent());
        EXPECT_EQ(t->raytraceEnable, 1);
        // The loaded scene writes the same file again.
        ASSERT_EQ(objfileSaveScene(t, b.c_str(), form), 0);
        // Equal bytes catch a value that changes while it is read, even in fields not listed
        // below. A field the writer leaves out would be absent from both files, so the single
        // checks that follow are still needed.
        EXPECT_EQ(sceneReadFile(a), sceneReadFile(b));

        EXPECT_EQ(std::memcmp(t->bgColor, s->bgColor, 4), 0);
        EXPECT_STREQ(atomGetString(t->bgName), "bg.tga");
        EXPECT_EQ(t->bgMovie, 1);
        EXPECT_EQ(t->envColor[0], 200);
        EXPECT_EQ(t->fogNear, 15);
        EXPECT_EQ(t->fogFar, 1234);
        EXPECT_EQ(t->fogMax, 37);
        EXPECT_EQ(t->rayThreshold, 45);
        EXPECT_EQ(countClass(t, kClassCamera), 1);
        EXPECT_EQ(countClass(t, kClassLight), 3);
        // The box and the two levels of detail.
        EXPECT_EQ(countClass(t, kClassPolyhedron), 3);
        EXPECT_EQ(countClass(t, kClassAxes), 1);
        EXPECT_EQ(countClass(t, kClassSound), 2);  // the new scene's listener and the emitter
        int32_t chain = 0;
        // The lights hang in the tree and are also linked through next from the scene. Counting
        // both ways shows that the load rebuilt the chain and not just the tree.
        for (LightNode* l = t->lightChain; l; l = l->next) ++chain;
        EXPECT_EQ(chain, 3);

        auto* cam = static_cast<CameraNode*>(findNamed(t, "Camera3"));
        ASSERT_NE(cam, nullptr);
        // The number is one less than the digit in the name: "Camera3" goes with 2.
        EXPECT_EQ(cam->number, 2);
        auto* box = static_cast<Polyhedron*>(findNamed(t, "Group>Box"));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->head.flags & kNodeHidden);
        auto* m = static_cast<MaterialNode*>(nodeFindChild(box, kClassMaterial));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(std::string(atomGetString(m->texFile)), tex);
        // A polyhedron refers to its material twice, as a child node and in its material table.
        // After a load both must be the same node, not two equal copies.
        EXPECT_EQ(box->materials.entries[0].material, m);
        auto* anchor = static_cast<UrlAnchor*>(nodeFindChild(box, kClassUrlAnchor));
        ASSERT_NE(anchor, nullptr);
        EXPECT_STREQ(anchor->url, "http://example.org/a.wrl");
        auto* sound = static_cast<SoundNode*>(nodeFindChild(box, kClassSound));
        ASSERT_NE(sound, nullptr);
        EXPECT_STREQ(sound->soundFile, "bell.wav");
        EXPECT_TRUE(sound->soundFlags & kSoundOnce);
        EXPECT_FLOAT_EQ(sound->maxFront, 75);
        auto* lod = static_cast<GroupNode*>(findNamed(t, "Lod"));
        ASSERT_NE(lod, nullptr);
        // Compared as a whole, so an additional group flag picked up on the way would fail too.
        EXPECT_EQ(lod->groupFlags, kGroupLod);
        // The first level follows the group's animation script.
        auto* first = static_cast<Polyhedron*>(nodeFindChild(lod, kClassPolyhedron));
        ASSERT_NE(first, nullptr);
        EXPECT_FLOAT_EQ(first->lodSwitch, 50);  // levels keep their descending order
        LightNode* spot = nullptr;
        // The spot light is found by kind, which works whatever order the load gives the chain.
        for (LightNode* l = t->lightChain; l; l = l->next) {
            if (l->kind == kLightSpot) spot = l;
        }
        ASSERT_NE(spot, nullptr);
        EXPECT_EQ(spot->shadowMode, kShadowMemoryMap);
        EXPECT_EQ(spot->resolution, 257);
        EXPECT_EQ(spot->sharpness, 3);
        EXPECT_FLOAT_EQ(spot->intensity, 0.75f);
        (void)nodeDeleteTree(s);
    }
}

TEST_F(SceneFileTest, ObjectFilesAndTheExportDispatch) {
    Polyhedron* box = cube("Box");
    MaterialNode* m = matNewPlain();
    attach(box, m);
    // The extension decides who handles the file. The capitals check that this choice ignores
    // case; ".3ds" below leads to the export dispatcher instead.
    std::string path = sceneTempPath("box.QOB");
    ASSERT_EQ(objfileSaveObject(box, path.c_str(), 1), 0);  // capitals: still native
    void* back = nullptr;
    ASSERT_EQ(objfileLoadObject(&back, path.c_str()), 0);
    ASSERT_EQ(nodeGetClassId(back), kClassPolyhedron);
    // The original is kept alive up to here for the comparison and is deleted after the export
    // attempt.
    EXPECT_EQ(static_cast<Polyhedron*>(back)->faceCount, box->faceCount);
    EXPECT_NE(nodeFindChild(back, kClassMaterial), nullptr);
    (void)nodeDeleteTree(back);
    EXPECT_EQ(objfileSaveObject(box, sceneTempPath("box.3ds").c_str(), 1),
              -5);  // the export dispatcher's
    (void)nodeDeleteTree(box);

    // Written without a material, read back with its default one: every
    // face has a surface to be rendered with.
    Polyhedron* bare = cube("Bare");
    // Overwrites the earlier file, this time in the binary form, so the default material is
    // checked on a binary read.
    ASSERT_EQ(objfileSaveObject(bare, path.c_str(), 0), 0);
    (void)nodeDeleteTree(bare);
    ASSERT_EQ(objfileLoadObject(&back, path.c_str()), 0);
    auto* p = static_cast<Polyhedron*>(back);
    // Asserted, because the next lines index entry 0, which an empty table would not have.
    ASSERT_EQ(p->materials.count, 1);
    EXPECT_NE(p->materials.entries[0].material, nullptr);
    // The use count equals the number of faces, so no face was left without the default material.
    EXPECT_EQ(p->materials.entries[0].useCount, p->faceCount);
    (void)nodeDeleteTree(back);
}

// The body shared by the group chunks built in this file, so nested groups all carry the name G.
// damagedPolyhedron depends on the text "Name G" being in it.
const std::string kGroupBody = sceneGroupBody("G");

TEST_F(SceneFileTest, OlderScenesAndRenderOptions) {
    // Scene 0.01 has no environment block; 0.04 names are one word.
    std::string v1 = textFile(chunk("Scen", "0.01", 16, 0, "\nName Old\nSelected (None)") +
                              chunk("Grou", "0.03", 32, 16, kGroupBody));
    // The arguments of chunk are tag, version, id, parent id and body. The group has id 32 and
    // parent 16, which is the id of the scene, and these ids alone place it in the tree.
    std::string v4 =
        textFile(chunk("Scen", "0.04", 16, 0,
                       "\nName Old\nSelected G\nBackground rgba 1,0,0,0\nBackground name back.tga"
                       "\nGlobal env rgb 0,1,0\nGlobal env name (None)\nFog enable 1 rgb 0,0,1"
                       "\nFog near 2.5 far 40\nFog max 0.5 MinKS 0.2") +
                 chunk("Grou", "0.01", 32, 16, kGroupBody));
    for (const std::string* file : {&v1, &v4}) {
        std::string path = sceneTempPath("old.scn");
        sceneWriteFile(path, *file);
        // A local holder, not the live one, so this load leaves the current scene as it is and the
        // test deletes the result itself.
        void* holder = nullptr;
        ASSERT_EQ(objfileLoadScene(path.c_str(), &holder, 0), 0);
        SceneNode* s = static_cast<SceneNode*>(holder);
        ASSERT_NE(findNamed(s, "G"), nullptr);  // "Grou" of any version reads as 0.01
        if (file == &v4) {
            // Colours are written from 0 to 1 and held as bytes, so the red of 1 becomes 255.
            EXPECT_EQ(s->bgColor[0], 255);
            EXPECT_STREQ(atomGetString(s->bgName), "back.tga");
            // Version 0.04 has no movie word after the name, so the flag must be off and not hold
            // something read from the next field.
            EXPECT_EQ(s->bgMovie, 0);
            // "(None)" stands for no name and becomes atom 0, not an atom holding that text.
            EXPECT_EQ(s->envName, 0);
            // 2.5 is held in tenths as 25, and 40 in the same way as 400.
            EXPECT_EQ(s->fogNear, 25);
            EXPECT_EQ(s->fogFar, 400);
            // 0.2 is held in hundredths.
            EXPECT_EQ(s->rayThreshold, 20);
            // The selection is kept as the path text from the file and not as a pointer to the
            // node.
            EXPECT_STREQ(s->selectedPath, "G");
        }
        (void)nodeDeleteTree(holder);
    }
    // A 0.01 "ROpt" chunk without the last three fields, read into the live scene.
    std::string ropt =
        "\nRaytrace enable 1\nResolution 3\nWidth 320\nHeight 200\nAntialias 2\nFramerate "
        "19\nDepth 18"
        "\nBase framerate 1e\nOptions 0\nFlags 0\nFrame 0\nJPEG quality 75\nFLIC flags 0\nTarga "
        "flags 0"
        "\nResolution preset 2\nDepth focus 0\nFieldrender flags 0\nMotionblur flags 0\nMotionblur "
        "frames 4"
        "\nPixel aspect 1.\nFilename (None)\nDepth focal dist 15.\nMotionblur length 1.";
    std::string path = sceneTempPath("ropt.scn");
    sceneWriteFile(
        path,
        textFile(
            chunk("Scen", "0.05", 16, 0,
                  "\nName R\nSelected (None)\nBackground rgba 0,0,0,0\nBackground name 6(None) "
                  "movie 0\nGlobal env rgb 0,0,0\nGlobal env name 6(None) movie 0\nFog enable 0 "
                  "rgb 0,0,0\nFog near 1 far 50\nFog max 1 MinKS 0.3") +
            chunk("ROpt", "0.01", 0, 16, ropt)));
    // The live holder is needed here: the render options go to the state variables, which belong
    // to the scene on screen.
    ASSERT_EQ(objfileLoadScene(path.c_str(), sceneLiveHolder(), 0), 0);
    SceneNode* live = static_cast<SceneNode*>(sceneGetCurrent());
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(svGet(439), 320);
    EXPECT_EQ(svGet(440), 200);
    // The frame rate is written in hexadecimal: "19" is 0x19, which is 25 in decimal.
    EXPECT_EQ(svGet(442), 0x19);
    EXPECT_EQ(svGet(447), 0);  // "(None)"
    // Decimal options stay as their text, so "1." must come back with its point and without added
    // zeros.
    EXPECT_STREQ(atomGetString(svGet(445)), "1.");
    // This option lives in the scene node, so the chunk has to reach the node as well as the state
    // variables.
    EXPECT_EQ(live->raytraceEnable, 1);
    EXPECT_EQ(live->renderAA, 1);  // kept: the chunk has no field for it
    EXPECT_EQ(live->rayDepthLimit, 20);
    EXPECT_EQ(svGet(441), 2);  // renderAA 1 shows as 2 with bit 16 of 446 clear
    EXPECT_EQ(svGet(446) & 16, 0);
}

// Off: every node kind the program creates from a chunk is now read by its
// own class, so no chunk of a node kind is kept as it stands any more.
TEST_F(SceneFileTest, DISABLED_ForeignChunksAreKeptUnchanged) {
    // The bodies are made up. A kept chunk is copied as text, so nothing needs to understand them,
    // and they are searched for word for word in the saved file.
    const std::string latt = "\ndimension 2 2 2\n0 0 0 1 1 1";
    const std::string paint = "\nwind data 7";
    std::string file = textFile(
        chunk("Scen", "0.05", 16, 0,
              "\nName F\nSelected (None)\nBackground rgba 0,0,0,0\nBackground name 6(None) "
              "movie 0\nGlobal env rgb 0,0,0\nGlobal env name 6(None) movie 0\nFog enable 0 "
              "rgb 0,0,0\nFog near 1 far 50\nFog max 1 MinKS 0.3") +
        chunk("Grou", "0.01", 32, 16, kGroupBody) + chunk("PhAn", "0.02", 48, 32, latt) +
        chunk("Unit", "0.01", 50, 48, "\nUnits 3") + chunk("PhWd", "0.05", 64, 48, paint));
    std::string path = sceneTempPath("foreign.scn");
    sceneWriteFile(path, file);
    void* holder = nullptr;
    ASSERT_EQ(objfileLoadScene(path.c_str(), &holder, 0), 0);
    void* g = findNamed(holder, "G");
    ASSERT_NE(g, nullptr);
    void* lattice = nodeFindChild(g, 47);  // physics settings
    ASSERT_NE(lattice, nullptr);
    EXPECT_TRUE(keptIsNode(lattice));
    // The kept chunk must also keep its place in the tree: PhWd has parent 48, the id of PhAn.
    EXPECT_NE(nodeFindChild(lattice, 55), nullptr);
    std::string out = sceneTempPath("foreign2.scn");
    ASSERT_EQ(objfileSaveScene(holder, out.c_str(), 1), 0);
    std::string saved = sceneReadFile(out);
    for (const std::string* body : {&latt, &paint})
        EXPECT_NE(saved.find(*body + "\n"), std::string::npos);
    EXPECT_NE(saved.find("PhAn V0.02"), std::string::npos);
    EXPECT_NE(saved.find("PhWd V0.05"), std::string::npos);
    EXPECT_NE(saved.find("\nUnits 3\n"), std::string::npos);
    // Loading the saved file gives the same file again.
    void* again = nullptr;
    ASSERT_EQ(objfileLoadScene(out.c_str(), &again, 0), 0);
    std::string out2 = sceneTempPath("foreign3.scn");
    ASSERT_EQ(objfileSaveScene(again, out2.c_str(), 1), 0);
    // Compared with the first save and not with the hand-built file, so the test does not ask the
    // writer to repeat the headers written above.
    EXPECT_EQ(sceneReadFile(out2), saved);
    (void)nodeDeleteTree(holder);
    (void)nodeDeleteTree(again);
}

TEST_F(SceneFileTest, DroppedChunksAndHiddenFlags) {
    uint32_t blocks0 = 0, bytes0 = 0, blocks1 = 0, bytes1 = 0;
    std::string scen =
        chunk("Scen", "0.05", 16, 0,
              "\nName H\nSelected (None)\nBackground rgba 0,0,0,0\nBackground name 6(None) "
              "movie 0\nGlobal env rgb 0,0,0\nGlobal env name 6(None) movie 0\nFog enable 0 "
              "rgb 0,0,0\nFog near 1 far 50\nFog max 1 MinKS 0.3");
    // The Hidn chunk acts on its parent, the URL node with id 32. Its value 9 is 8 + 1, where 8 is
    // kNodeHidden, and the node must come out hidden but not selected.
    std::string file =
        textFile(scen + chunk("URL ", "0.01", 32, 16, "\nName http://a\nDesc d\nFlags 00000000") +
                 chunk("Hidn", "0.01", 36, 32, "\nHidden 9") +
                 chunk("Grou", "0.01", 48, 999, kGroupBody) +  // no such parent: dropped
                 chunk("KeyS", "0.01", 0, 0, "\n1 2") +        // not a scene chunk: box, go on
                 chunk("Grou", "0.01", 64, 16, kGroupBody));
    std::string path = sceneTempPath("drop.scn");
    sceneWriteFile(path, file);
    // Boxes are cleared before the load so that the count below covers this load alone.
    headlessClearMessageBoxes();
    // The first count is taken before the load and the second after everything from it is
    // released, so a difference means a block was left allocated.
    memGetCounts(&blocks0, &bytes0);
    void* holder = nullptr;
    ASSERT_EQ(objfileLoadScene(path.c_str(), &holder, 0), 0);
    // Asserted, because the next lines read the last box. The dropped group must not add a box of
    // its own.
    ASSERT_EQ(boxesShown(), 1);
    EXPECT_EQ(lastBox()->caption, "Header type");
    EXPECT_EQ(lastBox()->text, "KeyS");
    auto* anchor = static_cast<UrlAnchor*>(nodeFindChild(holder, kClassUrlAnchor));
    ASSERT_NE(anchor, nullptr);
    // Hidden, still a member, and not selected by the file.
    EXPECT_EQ(anchor->head.flags & (kNodeHidden | kNodeMember | kNodeSelected),
              kNodeHidden | kNodeMember);
    // Just the group with id 64 remains. It follows both the orphan and the unknown chunk, which
    // shows that the reader found its place again after each.
    EXPECT_EQ(countClass(holder, kClassGroup), 1);
    (void)nodeDeleteTree(holder);
    // What the registry took during the load is not part of the tree, so it is freed before the
    // second count and not mistaken for a leak.
    texRegFree();
    memGetCounts(&blocks1, &bytes1);
    EXPECT_EQ(blocks1, blocks0);  // nothing read stays behind
}

TEST_F(SceneFileTest, FailedLoadLeavesTheLiveSceneAlone) {
    void** live = sceneLiveHolder();
    ASSERT_EQ(sceneCreate(live), 0);
    void* cam = nullptr;
    ASSERT_EQ(cameraCreate(&cam), 0);
    (void)nodeSetName(cam, "Keep", 0);
    ASSERT_EQ(nodeAttachChild(*live, cam), 0);
    // Keeping the pointer lets the loop tell an untouched scene from one that was deleted and
    // rebuilt with the same contents.
    void* before = *live;
    std::string good = sceneTempPath("good.scn");
    // This texture is not written to disk here. The final load must still return 0, since a
    // missing texture does not make a load fail.
    SceneNode* other = richScene(sceneTempPath("none.tga"));
    ASSERT_EQ(objfileSaveScene(other, good.c_str(), 0), 0);
    (void)nodeDeleteTree(other);
    std::string bytes = sceneReadFile(good);
    // The cases stop the loader at different points. The cut file begins correctly, so it fails
    // after reading has started, while the last one is not recognised at all.
    const struct {
        const char* what;
        std::string data;
    } kCases[] = {
        {"cut in the middle", bytes.substr(0, bytes.size() / 2)},
        {"no scene chunk", textFile(chunk("Grou", "0.01", 32, 0, kGroupBody))},
        {"scene of an unknown version", textFile(chunk("Scen", "0.09", 16, 0, "\nName X"))},
        {"not a chunk file", "hello"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string path = sceneTempPath("bad.scn");
        sceneWriteFile(path, c.data);
        EXPECT_LT(objfileLoadScene(path.c_str(), live, 0), 0);
        EXPECT_EQ(*live, before);
        // The same camera node must still be in place, not just some node called "Keep".
        EXPECT_EQ(findNamed(*live, "Keep"), cam);
    }
    // A good file replaces it.
    ASSERT_EQ(objfileLoadScene(good.c_str(), live, 0), 0);
    EXPECT_NE(findNamed(*live, "Group>Box"), nullptr);
    // Loading replaces the old scene and does not merge into it, so the old camera must be gone.
    EXPECT_EQ(findNamed(*live, "Keep"), nullptr);
}

// A texture found nowhere is named to the user once: in the question that
// offers to locate it (declined), or, with questions off, in the list of
// missing files; never again in a second box.
TEST_F(SceneFileTest, MissingTextureIsToldOnce) {
    SceneNode* s = nullptr;
    {
        void* holder = nullptr;
        ASSERT_EQ(sceneCreate(&holder), 0);
        s = static_cast<SceneNode*>(holder);
    }
    // Two objects name the same lost file, so telling the user once is a real condition: asking
    // for each material would give two boxes.
    for (const char* name : {"A", "B"}) {
        Polyhedron* p = cube(name);
        MaterialNode* m = matNewPlain();
        m->texFile = atomIntern("C:\\nowhere\\lost.tga");
        m->texFlags = kMapInUse;
        attach(p, m);
        attach(s, p);
    }
    std::string path = sceneTempPath("lost.scn");
    ASSERT_EQ(objfileSaveScene(s, path.c_str(), 1), 0);
    (void)nodeDeleteTree(s);
    const struct {
        const char* what;
        uint16_t ask;
        const char* told;  // the one box's text holds it
    } kCases[] = {
        {"asked, declined", 1, "locate it manually"},
        {"questions off", 0, "C:\\nowhere\\lost.tga"},
    };
    // State variables and message boxes outlast a load, so each pass sets up its own: the missing
    // file flags, the recorded boxes, the question setting and the queued answer.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        (void)svSet(148, 0);
        headlessClearMessageBoxes();
        // The loader asks the first time and turns questions back on at its end.
        (void)svSet(669, c.ask);
        headlessQueueMessageBoxAnswer(7);  // No: do not look for it
        ASSERT_EQ(objfileLoadScene(path.c_str(), sceneLiveHolder(), 0), 0);
        ASSERT_EQ(boxesShown(), 1);
        // A reference into the recorded box, so the boxes may be cleared only after its last use,
        // as happens at the end of the loop.
        const std::string& text = headlessMessageBoxAt(0)->text;
        EXPECT_NE(text.find("lost.tga"), std::string::npos) << text;
        EXPECT_NE(text.find(c.told), std::string::npos) << text;
        // The second search starts one character after the first hit. If the name is found at 10,
        // it looks from 11 on, and finding nothing means the name occurs once.
        EXPECT_EQ(text.find("lost.tga", text.find("lost.tga") + 1), std::string::npos)
            << "named once";
        // Also holds for the case that started with 0, so one load with questions off does not
        // silence the later ones.
        EXPECT_EQ(svGet(669), 1);
        auto* a = static_cast<Polyhedron*>(findNamed(sceneGetCurrent(), "A"));
        ASSERT_NE(a, nullptr);
        // A texture that is not found leaves the material without a file name. The material itself
        // stays.
        EXPECT_EQ(static_cast<MaterialNode*>(nodeFindChild(a, kClassMaterial))->texFile, 0);
        headlessClearMessageBoxes();
    }
}
}  // namespace

namespace {
TEST_F(SceneFileTest, ObjectFileStartsAtItsFirstObject) {
    // The flag bytes of a 0.02 group follow its transform as two raw bytes.
    std::string file = textFile(
        chunk("Mat1", "0.06", 8, 0,
              "\nmat# 0\nshader: flat  facet: faceted\nrgb 1,0,0\nalpha 1  ka 0  ks 0  exp 0  ior "
              "1") +
        chunk("Grou", "0.02", 32, 0, std::string(kGroupBody) + "\n" + std::string("\x08\x00", 2)) +
        chunk("Grou", "0.01", 48, 32, kGroupBody));
    // The two raw bytes above are built with an explicit length of 2, because a plain C string
    // would end at the zero byte. They read as 0x0008, which is kNodeHidden.
    std::string path = sceneTempPath("lead.qob");
    sceneWriteFile(path, file);
    void* root = nullptr;
    ASSERT_EQ(objfileLoadObject(&root, path.c_str()), 0);
    ASSERT_EQ(nodeGetClassId(root), kClassGroup);
    EXPECT_EQ(nodeFindChild(root, kClassMaterial),
              nullptr);  // the material before the object is not read
    // The root and the child that names it as parent. The child is read correctly only if the two
    // raw bytes were consumed exactly.
    EXPECT_EQ(countClass(root, kClassGroup), 2);
    // The mask keeps the low 16 bits, the part that the two bytes in the file can hold. Flags
    // above them are left out of the comparison.
    EXPECT_EQ(nodeHeader(root)->flags & 0xFFFF, kNodeHidden);
    (void)nodeDeleteTree(root);
}

TEST_F(SceneFileTest, FilterChunkOfAnObjectFileWithoutAScene) {
    // States the precondition: with a current scene, the filter chunk would not meet the case this
    // test is about.
    ASSERT_EQ(sceneGetCurrent(), nullptr);
    std::string file = textFile(chunk("Grou", "0.01", 32, 0, kGroupBody) +
                                chunk("Filt", "0.01", 48, 0, "\nfilter") +
                                chunk("Grou", "0.01", 64, 32, kGroupBody));
    std::string path = sceneTempPath("filt.qob");
    sceneWriteFile(path, file);
    uint32_t blocks0 = 0, bytes0 = 0, blocks1 = 0, bytes1 = 0;
    // Counted after the file is written and before the load, so the comparison at the end covers
    // just the load and the deletion of its tree.
    memGetCounts(&blocks0, &bytes0);
    void* root = nullptr;
    ASSERT_EQ(objfileLoadObject(&root, path.c_str()), 0);
    EXPECT_EQ(countClass(root, kClassGroup), 2);  // the load goes on after it
    (void)nodeDeleteTree(root);
    memGetCounts(&blocks1, &bytes1);
    EXPECT_EQ(blocks1, blocks0);  // no filter node left behind
}

TEST_F(SceneFileTest, EnvironmentFilesAreLookedUpAfterALiveLoad) {
    // The result of creating the directory is ignored, so one that already exists does not fail
    // the test.
    std::string dir = sceneTempPath("envdir");
    (void)mkdir(dir.c_str(), 0755);
    // The spelling differs in case from the "sky.tga" in the scene file, so the lookup has to
    // match names without regard to case.
    sceneWriteFile(dir + "/Sky.TGA", "x");
    (void)svSet(567, atomIntern(dir.c_str()));
    // In version 0.05 a name is preceded by its length: "C:\old\sky.tga" has 14 characters and
    // "gone.e2d" has 8. A count that does not match would shift all fields after it.
    std::string file = textFile(chunk(
        "Scen", "0.05", 16, 0,
        "\nName E\nSelected (None)\nBackground rgba 0,0,0,0\nBackground name 14C:\\old\\sky.tga "
        "movie 0\nGlobal env rgb 0,0,0\nGlobal env name 8gone.e2d movie 0\nFog enable 0 "
        "rgb 0,0,0\nFog near 1 far 50\nFog max 1 MinKS 0.3"));
    std::string path = sceneTempPath("env.scn");
    sceneWriteFile(path, file);
    ASSERT_EQ(objfileLoadScene(path.c_str(), sceneLiveHolder(), 0), 0);
    // The old directory is dropped and the bare name is looked up in the configured one. The
    // result has the spelling found on disk.
    EXPECT_EQ(std::string(atomGetString(svGet(412))), dir + "/Sky.TGA");
    // The file was not found, so its variable is cleared and no longer holds the name from the
    // scene file.
    EXPECT_EQ(svGet(419), 0);
    // Equality and not a bit test: the background was found and must not be marked missing as
    // well.
    EXPECT_EQ(svGet(148), kMissingGlobalEnv);
}
}  // namespace

namespace {
// A binary "Scen" chunk of an older version, written field by field.
// With noNumbers every colour, fog and threshold value is a NaN.
std::string binaryScene(int16_t minor, bool noNumbers = false) {
    std::string d;
    // These helpers append the bytes as they lie in memory, so the file takes the byte order of
    // the machine running the test.
    auto u16 = [&](uint16_t v) { d.append(reinterpret_cast<const char*>(&v), 2); };
    auto i32 = [&](int32_t v) { d.append(reinterpret_cast<const char*>(&v), 4); };
    auto f32 = [&](float v) {
        // Replaces floats alone. Lengths, names and the fog switch stay valid, so the chunk can
        // still be read to its end.
        if (noNumbers) v = std::nanf("");
        d.append(reinterpret_cast<const char*>(&v), 4);
    };
    auto str = [&](const char* t) {
        // A name is a 16-bit length followed by its characters without a terminator. An empty name
        // is therefore just two zero bytes.
        u16(static_cast<uint16_t>(std::strlen(t)));
        d += t;
    };
    u16(0);
    str("Old");
    str("");  // no selected object
    // A version 1 body ends after the two names. Version 2 adds the colours and fog, 3 the fog
    // maximum and threshold, and 5 a movie word after each file name.
    if (minor >= 2) {
        for (float v : {1.0f, 0.5f, 0.0f, 0.0f}) f32(v);
        str("back.tga");
        if (minor >= 5) u16(1);
        for (float v : {0.0f, 0.0f, 1.0f}) f32(v);
        str("");
        if (minor >= 5) u16(0);
        i32(1);
        // The fog colour as three floats, then near and far.
        for (float v : {0.0f, 1.0f, 0.0f, 2.5f, 40.0f}) f32(v);
        if (minor >= 3) {
            f32(0.5f);
            f32(0.2f);
        }
    }
    std::string c = "Scen";
    uint16_t v[2] = {0, static_cast<uint16_t>(minor)};
    // Id 16, no parent, and the length of the body. The body must be complete before this is
    // taken, or the stored size would be too small.
    uint32_t w[3] = {16, 0, static_cast<uint32_t>(d.size())};
    c.append(reinterpret_cast<const char*>(v), 4);
    c.append(reinterpret_cast<const char*>(w), 12);
    // An empty chunk closes the file. Its header has the same layout as the others: a tag of 4
    // bytes, 4 of version and 12 for id, parent and size.
    std::string end = "END ";
    uint16_t ev[2] = {1, 0};
    uint32_t ew[3] = {0, 0, 0};
    end.append(reinterpret_cast<const char*>(ev), 4);
    end.append(reinterpret_cast<const char*>(ew), 12);
    // The leading line is 32 bytes long with its newline.
    // EmptyChunksBeforeTheSceneOrTheFirstObject inserts chunks at that offset, so the two must
    // change together.
    return std::string("Brenmoor V00.01BLH             \n") + c + d + end;
}

TEST_F(SceneFileTest, OlderBinaryScenes) {
    for (int16_t minor : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(minor);
        std::string path = sceneTempPath("oldb.scn");
        sceneWriteFile(path, binaryScene(minor));
        void* holder = nullptr;
        ASSERT_EQ(objfileLoadScene(path.c_str(), &holder, 0), 0);
        SceneNode* s = static_cast<SceneNode*>(holder);
        char name[32];
        (void)nodeGetName(s, name, sizeof name);
        EXPECT_STREQ(name, "Old");
        // A version 1 file carries no more than the names, so nothing else is checked for it.
        if (minor >= 2) {
            // 0.5 times 255 is 127.5, which must round up to 128; cutting it off would give 127.
            EXPECT_EQ(s->bgColor[1], 128);
            EXPECT_STREQ(atomGetString(s->bgName), "back.tga");
            EXPECT_EQ(s->bgMovie, minor >= 5 ? 1 : 0);
            EXPECT_EQ(s->envColor[2], 255);
            EXPECT_EQ(s->fogEnable, 1);
            EXPECT_EQ(s->fogNear, 25);
            EXPECT_EQ(s->fogFar, 400);
            // Version 2 has no fog maximum in the file. From version 3 on, 0.5 becomes 50.
            EXPECT_EQ(s->fogMax, minor >= 3 ? 50 : 0);
        }
        (void)nodeDeleteTree(holder);
    }
}

TEST_F(SceneFileTest, ValuesThatAreNoNumbersKeepTheNewScenesDefaults) {
    std::string path = sceneTempPath("nan.scn");
    // Converting a NaN to an integer is undefined in C++, so the reader has to sort these values
    // out before it scales them. Each field then keeps what a new scene has.
    sceneWriteFile(path, binaryScene(5, true));
    ASSERT_EQ(objfileLoadScene(path.c_str(), sceneLiveHolder(), 0), 0);
    SceneNode* s = static_cast<SceneNode*>(sceneGetCurrent());
    ASSERT_NE(s, nullptr);
    const uint8_t grey[4] = {128, 128, 128, 0}, none[3] = {0, 0, 0};
    EXPECT_EQ(std::memcmp(s->bgColor, grey, 4), 0);
    // Three bytes are compared here and four for the background, whose fourth value is also in the
    // file.
    EXPECT_EQ(std::memcmp(s->fogColor, grey, 3), 0);
    EXPECT_EQ(std::memcmp(s->envColor, none, 3), 0);
    EXPECT_EQ(s->fogNear, 1);
    // In the units of the fields, 500 is a distance of 50.0, and the 30 below is a threshold of
    // 0.30.
    EXPECT_EQ(s->fogFar, 500);
    EXPECT_EQ(s->fogMax, 100);
    EXPECT_EQ(s->rayThreshold, 30);
}
}  // namespace

namespace {
// The current object is a borrowed pointer into the live tree: opening a
// scene over it must let go of it before the old tree is deleted.
TEST_F(SceneFileTest, OpeningASceneWhileAnObjectIsCurrent) {
    std::string path = sceneTempPath("over.scn");
    SceneNode* other = richScene(sceneTempPath("none.tga"));
    ASSERT_EQ(objfileSaveScene(other, path.c_str(), 1), 0);
    (void)nodeDeleteTree(other);
    void** live = sceneLiveHolder();
    // The first round starts from an empty holder and creates a scene. The second starts from the
    // scene that the first round loaded, whose nodes came from a file.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (!*live) {
            ASSERT_EQ(sceneCreate(live), 0);
        }
        // A polyhedron whose blocks are large enough to go back to the system.
        Polyhedron* big = nullptr;
        ASSERT_EQ(polyhCreate(&big), 0);
        // Once such blocks are handed back to the system, a read through a stale pointer faults at
        // once and does not quietly find the old data.
        ASSERT_EQ(primBuildCube(big, 60, 60, 60, 1, 1, 1), 0);
        // The live tree now owns the polyhedron, so the load below deletes it together with the
        // old scene.
        attach(*live, big);
        // First a new object, then one that an earlier load read.
        void* current = round ? findNamed(*live, "Group>Box") : big;
        ASSERT_NE(current, nullptr);
        selSetCurrobj(current, 3, 0);
        ASSERT_EQ(selGetCurrobj(), current);
        ASSERT_EQ(objfileLoadScene(path.c_str(), live, 0), 0);
        // current may point to deleted memory here, so its value is compared but it is not
        // followed.
        EXPECT_NE(selGetCurrobj(), current);
        EXPECT_NE(findNamed(*live, "Group>Box"), nullptr);
    }
}
}  // namespace

namespace {
// A complete body for a version 0.05 scene without background, environment or fog. Each "(None)"
// has the length 6 in front of it.
const char* kSceneBody =
    "\nName S\nSelected (None)\nBackground rgba 0,0,0,0\nBackground name 6(None) movie 0\nGlobal "
    "env rgb 0,0,0\nGlobal env name 6(None) movie 0\nFog enable 0 rgb 0,0,0\nFog near 1 far "
    "50\nFog max 1 MinKS 0.3";

// A polyhedron chunk body whose vertex count is damaged.
std::string damagedPolyhedron(const char* name, const char* count) {
    // Works on a copy of the group body and swaps the 6 characters of "Name G" for the new name.
    // If that text were not there, find would give npos and replace would throw std::out_of_range.
    std::string body = kGroupBody;
    body.replace(body.find("Name G"), 6, std::string("Name ") + name);
    return body + "\nWorld Vertices " + count;
}

// Objects whose chunks cannot be read are named once after the load, and a
// save over that file asks first: No keeps the file, Yes writes it.
TEST_F(SceneFileTest, DamagedObjectsAreReportedAndASaveOverTheirFileAsks) {
    const std::string good = textFile(chunk("Grou", "0.01", 32, 0, kGroupBody));
    // The two counts are wrong in different ways, one far beyond what the file holds and one
    // negative. The healthy group is the child of id 16, which is the scene in one file and the
    // root group in the other.
    const std::string chunks =
        chunk("Grou", "0.01", 32, 16, kGroupBody) +
        chunk("PolH", "0.04", 48, 32, damagedPolyhedron("Huge", "99999999")) +
        chunk("PolH", "0.04", 64, 32, damagedPolyhedron("Minus", "-3"));
    for (bool scene : {true, false}) {
        SCOPED_TRACE(scene ? "scene" : "object");
        const std::string path = sceneTempPath(scene ? "lossy.scn" : "lossy.qob");
        // The two forms differ in the first chunk alone, so the loader for scenes and the one for
        // objects meet the same damage.
        const std::string bytes = scene
                                      ? textFile(chunk("Scen", "0.05", 16, 0, kSceneBody) + chunks)
                                      : textFile(chunk("Grou", "0.01", 16, 0, kGroupBody) + chunks);
        sceneWriteFile(path, bytes);
        headlessClearMessageBoxes();
        void* holder = nullptr;
        ASSERT_EQ(scene ? objfileLoadScene(path.c_str(), &holder, 0)
                        : objfileLoadObject(&holder, path.c_str()),
                  0);
        // One box names both objects. A box for each damaged chunk would make this 2.
        ASSERT_EQ(boxesShown(), 1);
        EXPECT_EQ(lastBox()->caption, "Warning");
        EXPECT_NE(lastBox()->text.find("lossy."), std::string::npos);
        EXPECT_NE(lastBox()->text.find("Huge"), std::string::npos);
        EXPECT_NE(lastBox()->text.find("Minus"), std::string::npos);
        // Losing the children must not cost their parent. The object file counts 2 because its
        // root is a group too.
        EXPECT_EQ(countClass(holder, kClassGroup), scene ? 1 : 2);
        auto save = [&](const std::string& to) {
            return scene ? objfileSaveScene(holder, to.c_str(), 1)
                         : objfileSaveObject(holder, to.c_str(), 1);
        };
        // Elsewhere: no question.
        EXPECT_EQ(save(sceneTempPath(scene ? "other.scn" : "other.qob")), 0);
        // The count is still 1, from the load. Saving elsewhere must not settle the matter for the
        // damaged file either, as the next save to it has to ask.
        EXPECT_EQ(boxesShown(), 1);
        headlessQueueMessageBoxAnswer(7);  // No
        EXPECT_EQ(save(path), errCancelled);
        EXPECT_EQ(boxesShown(), 2);
        // No must leave the file byte for byte as it was, so the question has to come before the
        // file is opened for writing.
        EXPECT_EQ(sceneReadFile(path), bytes);
        headlessQueueMessageBoxAnswer(6);  // Yes
        EXPECT_EQ(save(path), 0);
        EXPECT_EQ(boxesShown(), 3);
        EXPECT_NE(sceneReadFile(path), bytes);
        EXPECT_EQ(save(path), 0);  // written whole now: no more questions
        EXPECT_EQ(boxesShown(), 3);
        (void)nodeDeleteTree(holder);
        // A file that loads whole shows nothing.
        sceneWriteFile(path, scene ? textFile(chunk("Scen", "0.05", 16, 0, kSceneBody)) : good);
        holder = nullptr;
        ASSERT_EQ(scene ? objfileLoadScene(path.c_str(), &holder, 0)
                        : objfileLoadObject(&holder, path.c_str()),
                  0);
        // Boxes have not been cleared since the start of the pass: one report, one No and one Yes
        // make 3, and the clean load adds none.
        EXPECT_EQ(boxesShown(), 3);
        (void)nodeDeleteTree(holder);
    }
}

// Chunks without data before "Scen" or before the first object are passed
// like any other, in both forms.
TEST_F(SceneFileTest, EmptyChunksBeforeTheSceneOrTheFirstObject) {
    char empty[80];
    // A text header with size 0 and nothing after it. The size is padded to eight places.
    std::snprintf(empty, sizeof empty, "PhAS V0.01 Id 0 Parent 0 Size %8d", 0);
    std::string binary = binaryScene(5);
    std::string phas = "PhAS";
    const uint16_t v[2] = {0, 1};
    // Id, parent and size are all zero, so each binary chunk is a bare 20-byte header.
    const uint32_t w[3] = {0, 0, 0};
    phas.append(reinterpret_cast<const char*>(v), 4);
    phas.append(reinterpret_cast<const char*>(w), 12);
    // 32 is the length of the leading line that binaryScene writes, so the two empty chunks land
    // directly before "Scen".
    binary.insert(32, phas + phas);
    std::string mat = empty;
    // The new tag also has four characters, so the rest of the header keeps its place.
    mat.replace(0, 4, "Mat1");
    const struct {
        const char* what;
        bool scene;
        std::string bytes;
    } kCases[] = {
        {"text scene", true, textFile(empty + chunk("Scen", "0.05", 16, 0, kSceneBody))},
        {"binary scene", true, binary},
        {"text object", false, textFile(mat + "\n" + chunk("Grou", "0.01", 32, 0, kGroupBody))},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string path = sceneTempPath(c.scene ? "empty.scn" : "empty.qob");
        sceneWriteFile(path, c.bytes);
        void* holder = nullptr;
        ASSERT_EQ(c.scene ? objfileLoadScene(path.c_str(), &holder, 0)
                          : objfileLoadObject(&holder, path.c_str()),
                  0);
        EXPECT_EQ(nodeGetClassId(holder), c.scene ? kClassScene : kClassGroup);
        (void)nodeDeleteTree(holder);
    }
}

// A track whose object is of another class than the track animates is
// refused at load with one box; the load and evaluation at any frame go on
// (the scene tracks once wrote scene fields into a group and crashed).
TEST_F(SceneFileTest, TracksOnObjectsOfTheWrongClassAreRefused) {
    // Both keys, at 0 and 10, hold the same values, so the fog is the same whichever frame is
    // evaluated.
    const std::string fog =
        "\nName Global\ntype Fog\nflags 0 frames 2\ntime 0 acc 0 fog 1 near 1.5 far 123.4 max "
        "0.5\n\trgb 1,0.2,0 \ntime 10 acc 0 fog 1 near 1.5 far 123.4 max 0.5\n\trgb 1,0.2,0 ";
    // These files are read from the source tree, so the test depends on VLX_SOURCE_DIR being
    // defined by the build and on the tree being present at run time.
    const std::string seeds = std::string(VLX_SOURCE_DIR) + "/tests/fuzz/chunkfile/corpus/";
    const struct {
        const char* what;
        std::string path;
        bool sceneFog;  // the scene keeps a Fog track of its own
    } kCases[] = {
        {"fog on the group and on the scene", sceneTempPath("wrongclass.scn"), true},
        {"seed, text", seeds + "scene_anim_keys_text.scn", false},
        {"seed, binary", seeds + "scene_anim_keys_binary.scn", false},
        {"seed, nail without parent", seeds + "scene_anim_nail_no_parent.scn", false},
    };
    // The same track is given to the group, through parent 32, and to the scene, through parent
    // 16. The first must be refused and the second kept, so the class of the object decides and
    // not the track's contents.
    sceneWriteFile(kCases[0].path,
                   textFile(chunk("Scen", "0.05", 16, 0, kSceneBody) +
                            chunk("Grou", "0.01", 32, 16, kGroupBody) +
                            chunk("Chan", "0.08", 48, 32, fog) + chunk("Chan", "0.08", 64, 16, fog)));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        headlessClearMessageBoxes();
        ASSERT_EQ(objfileLoadScene(c.path.c_str(), sceneLiveHolder(), 0), 0);
        auto* scene = static_cast<SceneNode*>(*sceneLiveHolder());
        ASSERT_EQ(boxesShown(), 1);
        EXPECT_NE(lastBox()->text.find("animation tracks of"), std::string::npos) << lastBox()->text;
        // The frames lie on the first key, between the keys of the fog track, on its last key and
        // well past it.
        for (float t : {0.0f, 3.0f, 10.0f, 40.0f}) (void)animEvaluate(scene, t);
        void* group = nodeFindChild(scene, kClassGroup);
        // A seed file need not hold a group directly under the scene, so the checks on it are
        // skipped when there is none.
        if (group) {
            EXPECT_FALSE(animHasTrack(group, 17)) << "no Fog track on a group";
            char name[40] = {};
            (void)nodeGetName(group, name, sizeof name);
            // A scene track applied to a group would write over the group's own memory. An empty
            // name after the evaluations would be a sign of that.
            EXPECT_STRNE(name, "") << "the group's own fields are intact";
        }
        if (c.sceneFog) {
            EXPECT_TRUE(animHasTrack(scene, 17));
            // Without this, a loader that refused every fog track would pass as well.
            EXPECT_EQ(scene->fogEnable & 1, 1) << "the scene's own track applies";
        }
    }
}

}  // namespace
