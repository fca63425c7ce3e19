// The chunks the scene's own classes read (nodes, polyhedra, materials,
// their add-ons, the render options), the legacy tags refused, and the
// steps of a load that are the reader's own.
#include "core/base/stateids.h"
#include "core/scene/files/scenechunks.h"

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/objblocks.h"
#include "core/base/mem.h"
#include "core/base/nodename.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/scene/files/chunkreg.h"
#include "core/scene/files/keptchunk.h"
#include "core/scene/files/objfile.h"
#include "core/scene/material/material.h"
#include "core/scene/material/texreg.h"
#include "core/scene/nodes/axes.h"
#include "core/scene/nodes/camera.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/matrect.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/sound.h"
#include "core/scene/poly/polyfile.h"
#include "core/scene/poly/polyh.h"

namespace {
int32_t createScene(ChunkFile* f, void** obj) {
    if (f->loadMode != 1) return sceneCreate(obj);
    return sceneCreateFrom(obj, 0);
}
int32_t createPolyhedron(ChunkFile*, void** obj) {
    return polyhCreate(reinterpret_cast<Polyhedron**>(obj));
}
int32_t createDeformer(ChunkFile*, void** obj) {
    return standaloneDeformerCreate(reinterpret_cast<Polyhedron**>(obj));
}
// A loaded light goes on the scene being read, else on the live one.
int32_t createLight(ChunkFile* f, void** obj) {
    void* scene = nodeGetClassId(f->root) == kClassScene ? f->root : sceneGetCurrent();
    return lightCreate(obj, scene);
}
int32_t createMaterial(ChunkFile*, void** obj) {
    return matCreate(nullptr, reinterpret_cast<MaterialNode**>(obj));
}
int32_t createSound(ChunkFile*, void** obj) {
    return soundNodeCreate(obj, kSoundEmitter);
}

int32_t readVertexColors(ChunkFile* f) {
    void* p = chunkLookupParent(f);
    if (keptIsNode(p)) return keptAttachChunk(p, f);
    if (nodeGetClassId(p) != kClassPolyhedron) return errBadFormat;
    return vertexColorsRead(static_cast<Polyhedron*>(p), f);
}

// "Hidn" sets only the hidden state: the object's other low flags (selected,
// member, scene boundary) are its own, not the file's.
int32_t readHidden(void* obj, ChunkFile* f) {
    const uint32_t before = nodeHeader(obj)->flags;
    int32_t rc = objfileReadHidden(obj, f);
    uint32_t after = nodeHeader(obj)->flags;
    nodeHeader(obj)->flags = (before & ~kNodeHidden) | (after & kNodeHidden);
    return rc;
}

// The add-on chunks of an object; a kept object keeps them as they stand.
int32_t readAddOn(ChunkFile* f) {
    void* obj = chunkLookupParent(f);
    if (!obj) return errBadFormat;
    if (keptIsNode(obj)) return keptAttachChunk(obj, f);
    if (f->tag == chunkTag("Unit")) return objfileReadUnits(obj, f);
    if (f->tag == chunkTag("Area")) return objfileReadScreenArea(obj, f);
    if (f->tag == chunkTag("Hidn")) return readHidden(obj, f);
    return lodRead(obj, f);
}

int32_t readRenderOptions(ChunkFile* f) {
    void* scene = chunkLookupParent(f);
    return scene ? renderOptRead(scene, f) : 0;
}
int32_t writeRenderOptions(ChunkFile* f, void* scene) {
    return renderOptWrite(scene, f);
}

// Chunks of an older program that this one does not read.
int32_t refuse(ChunkFile*) {
    return errRead;
}

void locateEnvFiles(AfterLoadContext* c) {
    (void)sceneLocateEnvFiles(static_cast<SceneNode*>(c->root), c->missing);
}
void materialsDone(AfterLoadContext*) {
    (void)svSet(kStateAskMissing, 1);
}
void texturesFree(AfterLoadContext*) {
    texRegFree();
}
// The object the scene file names as selected, found before the base tree
// is restored; made current once the scene is evaluated.
void selectedPath(AfterLoadContext* c) {
    SceneNode* root = static_cast<SceneNode*>(c->root);
    c->current = nullptr;
    if (root->selectedPath) {
        if (nodeFindByPath(root, &c->current, root->selectedPath) < 0) c->current = nullptr;
        memFreeAndClear(&root->selectedPath);
    }
}
// Every polyhedron's table compacted and its texture files found.
void materials(AfterLoadContext* c) {
    (void)polyhUpdateMaterialsTree(c->root, c->missing);
}
void reportMissing(AfterLoadContext* c) {
    objfileReportMissing(c->phase == kAfterObjectLoad ? 5657 : 5658, *c->missing != nullptr);
}

struct Creator {
    char tag[5];
    int32_t (*create)(ChunkFile*, void**);
    uint16_t flags;
};
constexpr Creator kCreators[] = {
    {"Scen", createScene, 0},
    {"Grou", chunkCreateNode<groupCreate>, kChunkObjectRoot},
    {"PolH", createPolyhedron, kChunkObjectRoot},
    {"SADf", createDeformer, kChunkObjectRoot},
    {"Axes", chunkCreateNode<axesCreate>, 0},
    {"Lght", createLight, kChunkObjectRoot},
    {"Came", chunkCreateNode<cameraCreate>, kChunkObjectRoot},
    {"Mat1", createMaterial, 0},
    {"PrTx", createMaterial, 0},
    {"URL ", chunkCreateNode<urlAnchorCreate>, 0},
    {"Audi", createSound, 0},
    {"MRec", chunkCreateNode<mrecCreate>, 0},
};
constexpr char kAddOns[][5] = {"Unit", "Area", "Hidn", "LOD "};
constexpr char kRefused[][5] = {"TimA", "ScaA", "RotA", "LooA", "MovA", "NavM"};

constexpr AfterLoadStep kSteps[] = {
    {"environment files", kAfterLoadEnvFiles, kAfterSceneLoad, locateEnvFiles},
    {"materials", kAfterLoadMaterials, kAfterEveryLoad, materials},
    {"materials done", kAfterLoadMaterialsDone, kAfterEveryLoad, materialsDone},
    {"textures free", kAfterLoadTexturesFree, kAfterObjectLoad, texturesFree},
    {"selected path", kAfterLoadSelectedPath, kAfterSceneLoad, selectedPath},
    {"missing report", kAfterLoadReport, kAfterEveryLoad, reportMissing},
};
}  // namespace

void sceneRegisterChunks() {
    for (const Creator& c : kCreators) {
        const ChunkHandler h = {chunkTag(c.tag), c.create, nullptr, nullptr, kChunkWriteNone, 0,
                                c.flags};
        (void)chunkRegister(&h);
    }
    const ChunkHandler colors = {chunkTag("VCol"), nullptr, readVertexColors, nullptr,
                                 kChunkWriteNone,  0,       0};
    (void)chunkRegister(&colors);
    for (const auto& t : kAddOns) {
        const ChunkHandler h = {chunkTag(t), nullptr, readAddOn, nullptr, kChunkWriteNone, 0, 0};
        (void)chunkRegister(&h);
    }
    const ChunkHandler options = {chunkTag("ROpt"),       nullptr,          readRenderOptions,
                                  writeRenderOptions,     kChunkWriteSceneTail, kChunkRankRenderOpts,
                                  kChunkLiveOnly};
    (void)chunkRegister(&options);
    for (const auto& t : kRefused) {
        const ChunkHandler h = {chunkTag(t), nullptr, refuse, nullptr, kChunkWriteNone, 0, 0};
        (void)chunkRegister(&h);
    }
    for (const AfterLoadStep& s : kSteps) (void)chunkRegisterAfterLoad(&s);
}
