// Registrations of the special objects; see specialchunks.h.
#include "core/special/specialchunks.h"

#include "core/base/io/chunkfile.h"
#include "core/scene/files/chunkreg.h"
#include "core/special/metaball.h"
#include "core/special/paint3d.h"
#include "core/special/plasti.h"

namespace {
// Ties the Mbal and PANT chunk tags to node creators and adds three after-load steps, whose small
// wrappers adapt the rebuild and relink calls to the registry's callback type. This wrapper
// ignores its context and passes null, whereas the object step passes the context's root.
void metaballsScene(AfterLoadContext*) {
    mbRebuildAfterLoad(nullptr);
}
void metaballsObject(AfterLoadContext* c) {
    mbRebuildAfterLoad(c->root);
}
void paint3dRelink(AfterLoadContext* c) {
    paint3dRelinkAfterLoad(c->root);
}
}  // namespace

void specialRegisterChunks() {
    const ChunkHandler mbal = {chunkTag("Mbal"), chunkCreateNode<mbGroupCreate>, nullptr, nullptr,
                               kChunkWriteNone,  0,                              kChunkObjectRoot};
    const ChunkHandler pant = {chunkTag("PANT"), chunkCreateNode<paint3dAttrCreate>, nullptr, nullptr,
                               kChunkWriteNone,  0,                                  kChunkObjectRoot};
    (void)chunkRegister(&mbal);
    (void)chunkRegister(&pant);
    const AfterLoadStep steps[] = {
        {"metaballs (scene)", kAfterLoadMetaballsScene, kAfterSceneLoad, metaballsScene},
        {"metaballs (object)", kAfterLoadMetaballsObject, kAfterObjectLoad, metaballsObject},
        {"3D paint relink", kAfterLoadPaint3dRelink, kAfterEveryLoad, paint3dRelink},
    };
    // Results are dropped here and above, so a refused registration does not stop the ones after
    // it, and the PlastiForm chunks are still registered last.
    for (const AfterLoadStep& s : steps) (void)chunkRegisterAfterLoad(&s);
    plastiRegisterChunks();
}
