// Registrations of the special objects; see specialchunks.h.
#include "core/special/specialchunks.h"

#include "core/base/io/chunkfile.h"
#include "core/scene/files/chunkreg.h"
#include "core/special/metaball.h"
#include "core/special/plasti.h"

namespace {
void metaballsScene(AfterLoadContext*) {
    mbRebuildAfterLoad(nullptr);
}
void metaballsObject(AfterLoadContext* c) {
    mbRebuildAfterLoad(c->root);
}
}  // namespace

void specialRegisterChunks() {
    const ChunkHandler mbal = {chunkTag("Mbal"), chunkCreateNode<mbGroupCreate>, nullptr, nullptr,
                               kChunkWriteNone,  0,                              kChunkObjectRoot};
    (void)chunkRegister(&mbal);
    const AfterLoadStep steps[] = {
        {"metaballs (scene)", kAfterLoadMetaballsScene, kAfterSceneLoad, metaballsScene},
        {"metaballs (object)", kAfterLoadMetaballsObject, kAfterObjectLoad, metaballsObject},
    };
    for (const AfterLoadStep& s : steps) (void)chunkRegisterAfterLoad(&s);
    plastiRegisterChunks();
}
