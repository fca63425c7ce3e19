// Least forms of the services of skeletons and physics, the plug-in host
// and the object tools that the scene calls; see extsvc.h. Weak, so the
// subsystems' own definitions take their place. The physics chunk read
// last is kept and written back by the next save.
#include "core/scene/svc/extsvc.h"

#include <cstring>
#include <string>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/treewalk.h"
#include "core/scene/files/keptchunk.h"
#include "core/scene/material/material.h"
#include "core/scene/material/texfind.h"
#include "core/scene/poly/polyh.h"

#define VLX_WEAK __attribute__((weak))

namespace {
struct {
    bool kept;
    uint16_t form;
    int16_t major, minor;
    std::string data;
} gPhysics;

// A polyhedron read without a material chunk has an empty table while
// its faces name slot 0: it gets its default material here, or the render
// would find no surface for it. A failure is kept and the walk goes on.
struct MaterialPass {
    char** missing;
    int32_t failure;
};

int32_t resolveOne(void* node, void* arg) {
    if (!polyhIsMesh(node)) return 0;
    auto* pass = static_cast<MaterialPass*>(arg);
    if (int32_t rc = polyhInitMaterialsTree(node); rc < 0 && pass->failure >= 0)
        pass->failure = rc;
    for (void* c = nodeFindChild(node, kClassMaterial); c; c = nodeNextOfClass(c, kClassMaterial))
        matResolveTextureFiles(static_cast<MaterialNode*>(c), pass->missing);
    return 0;
}
}  // namespace

VLX_WEAK int32_t physSceneChunkIO(ChunkFile* f) {
    if (f->mode == kChunkModeRead) {
        gPhysics.kept = false;
        gPhysics.data.clear();
        if (f->endPos < 0 || f->size < 1) return 0;
        if (chunkBytesLeft(f) < f->size) return errBadFormat;
        gPhysics.data.resize(size_t(f->size));
        int32_t rc = strmRead(f->stream, gPhysics.data.data(), f->size);
        if (rc < 0) {
            gPhysics.data.clear();
            return rc;
        }
        gPhysics.kept = true;
        gPhysics.form = f->form;
        gPhysics.major = f->major;
        gPhysics.minor = f->minor;
        return 0;
    }
    if (!gPhysics.kept || gPhysics.form != f->form) return 0;
    f->tag = chunkTag("PhAS");
    f->major = gPhysics.major;
    f->minor = gPhysics.minor;
    f->id = 0;
    f->parentId = 0;
    f->size = 0;
    int32_t rc = chunkWriteHeader(f);
    int32_t n = static_cast<int32_t>(gPhysics.data.size());
    if (f->form == kChunkFormText && n > 0 && gPhysics.data[n - 1] == '\n') --n;
    if (rc >= 0 && n > 0) rc = strmWrite(f->stream, gPhysics.data.data(), n);
    int32_t end = chunkEnd(f);
    return rc < 0 ? rc : end;
}
VLX_WEAK void ikRelinkAfterLoad(void*) {}
VLX_WEAK void physClearForces(void*) {}
VLX_WEAK int32_t physRelinkAfterLoad() {
    return 0;
}
VLX_WEAK void physSyncCenterOfGravity() {}
VLX_WEAK void physSetCenterOfGravity(void*, const float*) {}
VLX_WEAK int32_t plugCreateFilterNode(void* parent, void** out) {
    int32_t rc = keptNodeCreate(out, 38);
    if (rc >= 0 && parent) rc = nodeAttachChild(parent, *out);
    if (rc < 0 && *out) (void)nodeDeleteAndClear(out);
    return rc;
}
VLX_WEAK void plugSyncFilterState() {}
VLX_WEAK int32_t polyhUpdateMaterialsTree(void* root, char** missing) {
    TreeWalkRequest req;
    treeWalkInit(&req);
    MaterialPass pass{missing, 0};
    req.callback = resolveOne;
    req.argument = &pass;
    req.mode = kWalkAll;
    (void)treeWalk(root, &req);
    return pass.failure;
}
