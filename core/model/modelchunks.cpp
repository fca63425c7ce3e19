// The model area's registrations; see modelchunks.h.
#include "core/model/modelchunks.h"

#include <initializer_list>

#include "core/base/io/chunkfile.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/model/deform/lattice.h"
#include "core/model/deform/deformlink.h"
#include "core/model/pick.h"
#include "core/model/selection.h"
#include "core/scene/files/chunkreg.h"
#include "core/scene/files/keptchunk.h"
#include "core/scene/nodes/scenelive.h"

namespace {
// The DefP and Latt tags share this creator; the cast only fits the typed out pointer to the
// handler's void** form.
int32_t createLattice(ChunkFile*, void** obj) {
    return deformLatticeCreate(reinterpret_cast<Lattice**>(obj));
}

// "DDiv": the deform flags of their owner, made when it has none yet.
int32_t readDeformFlags(ChunkFile* f) {
    void* owner = chunkLookupParent(f);
    // A chunk whose parent is not found counts as success and makes nothing.
    if (!owner) return 0;
    // A kept owner takes the chunk as it stands, so no flags node is looked up or made under it.
    if (keptIsNode(owner)) return keptAttachChunk(owner, f);
    void* flags = nodeFindChild(owner, 29);
    if (!flags) {
        int32_t rc = deformFlagsCreate(owner, &flags);
        if (rc < 0) return rc;
    }
    int32_t rc = nodeSerialize(flags, f);
    // On a failed read the node goes, whether it was found or just made. It is unlinked from its
    // owner before the delete, so the owner keeps no link to it.
    if (rc < 0) {
        (void)nodeAttachChild(nullptr, flags);
        (void)nodeDeleteTree(flags);
    }
    return rc;
}

void deformRelink(AfterLoadContext* c) {
    (void)deformRelinkAfterLoad(c->root);
}
void makeCurrent(AfterLoadContext* c) {
    (void)selSetCurrobj(c->current, 3, 128);
}

void notifyTool(uint16_t) {
    if (selGetCurrobj()) mtoolNotifySelection(0);
}
void clearCurrent(uint16_t flags) {
    (void)selSetCurrobj(nullptr, 3, flags);
}
}  // namespace

void modelRegisterChunks() {
    for (uint32_t tag : {chunkTag("DefP"), chunkTag("Latt")}) {
        const ChunkHandler h = {tag, createLattice, nullptr, nullptr, kChunkWriteNone, 0,
                                kChunkObjectRoot};
        (void)chunkRegister(&h);
    }
    // DDiv has a reader in place of a creator, because its node hangs under an owner that the
    // reader must look up first.
    const ChunkHandler flags = {chunkTag("DDiv"), nullptr, readDeformFlags, nullptr,
                                kChunkWriteNone,  0,       0};
    (void)chunkRegister(&flags);
    // The relink runs after object loads and scene loads alike, the current object step after
    // scene loads alone.
    const AfterLoadStep steps[] = {
        {"deform relink", kAfterLoadDeformRelink, kAfterObjectLoad | kAfterSceneLoad, deformRelink},
        {"current object", kAfterLoadCurrentObject, kAfterSceneLoad, makeCurrent},
    };
    for (const AfterLoadStep& s : steps) (void)chunkRegisterAfterLoad(&s);
    const SceneLetGoHook hooks[] = {
        {"tool notify", kLetGoToolNotify, notifyTool},
        {"current object", kLetGoCurrentObject, clearCurrent},
    };
    for (const SceneLetGoHook& h : hooks) (void)sceneRegisterLetGo(&h);
}
