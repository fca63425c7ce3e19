// Registrations of the waiting subsystems; see waitchunks.h.
#include "core/app/waitchunks.h"

#include "core/base/io/chunkfile.h"
#include <initializer_list>

#include "core/base/node.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/files/chunkreg.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelive.h"
#include "core/ext/plug.h"
#include "core/model/dims.h"
#include "core/standins/objecttools.h"
#include "core/special/paint3d.h"
#include "core/sim/skelchunks.h"
#include "core/sim/skeleton.h"

namespace {
// A filter node belongs to a scene: with none to take it (an object file
// read while no scene is current) the chunk is skipped.
int32_t readFilter(ChunkFile* f) {
    // A file whose root is a scene gets the filter itself; for any other root it goes to the
    // current scene.
    void* into = nodeGetClassId(f->root) == kClassScene ? f->root : sceneGetCurrent();
    void* obj = nullptr;
    // Skipping returns 0, the same as no error. The created node is not needed here, so obj is
    // dropped.
    return into ? plugCreateFilterNode(into, &obj) : 0;
}

void ikRelink(AfterLoadContext* c) {
    ikRelinkAfterLoad(c->root);
}
void filterState(AfterLoadContext*) {
    plugSyncFilterState();
}

void paint3dEnd(uint16_t) {
    paint3dAbortSession();
}

// The tag takes four letters and the closing zero.
struct Creator {
    char tag[5];
    int32_t (*create)(ChunkFile*, void**);
    uint16_t flags;
};
constexpr Creator kCreators[] = {
    {"Dims", chunkCreateNode<dimsCreate>, 0},
    {"Join", chunkCreateNode<ikJointCreate>, kChunkObjectRoot},
    {"Nail", chunkCreateNode<ikNailCreate>, kChunkObjectRoot},
    {"Bone", chunkCreateNode<ikBoneCreate>, 0},
};

// The skeleton relink runs after every load and works on the loaded root; the filter state waits
// until a scene is installed and ignores the context.
constexpr AfterLoadStep kSteps[] = {
    {"skeleton relink", kAfterLoadIkRelink, kAfterEveryLoad, ikRelink},
    {"filter state", kAfterLoadFilterState, kAfterSceneInstalled, filterState},
};
}  // namespace

void appRegisterWaitingChunks() {
    // These tags get a create function and no reader. "Filt" below is the reverse, because
    // readFilter must first choose the scene that takes the node.
    for (const Creator& c : kCreators) {
        const ChunkHandler h = {chunkTag(c.tag), c.create, nullptr, nullptr, kChunkWriteNone, 0,
                                c.flags};
        (void)chunkRegister(&h);
    }
    const ChunkHandler filter = {chunkTag("Filt"), nullptr, readFilter, nullptr,
                                 kChunkWriteNone,  0,       0};
    (void)chunkRegister(&filter);
    for (const AfterLoadStep& s : kSteps) (void)chunkRegisterAfterLoad(&s);
    // When a scene is let go, this hook aborts the 3D paint session.
    const SceneLetGoHook hooks[] = {
        {"3D paint", kLetGoPaint3d, paint3dEnd},
    };
    for (const SceneLetGoHook& h : hooks) (void)sceneRegisterLetGo(&h);
}
