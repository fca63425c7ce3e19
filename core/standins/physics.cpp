// Physics and the magnet tool: nothing is simulated; the scene's physics
// chunk is kept and written back.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/physics.h"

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
#include "core/standins/standin.h"

VLX_WEAK int32_t physIsSimulated(void*) {
    return 0;
}
namespace {
struct {
    bool kept;
    uint16_t form;
    int16_t major, minor;
    std::string data;
} gPhysics;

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
VLX_WEAK void physClearForces(void*) {}
VLX_WEAK int32_t physRelinkAfterLoad() {
    return 0;
}
VLX_WEAK void physSyncCenterOfGravity() {}
VLX_WEAK void physSetCenterOfGravity(void*, const float*) {}
VLX_WEAK int32_t physAnimCreate(void** out) {
    return keptNodeCreate(out, 47);
}
VLX_WEAK int32_t physWindCreate(void** out) {
    return keptNodeCreate(out, 55);
}
VLX_WEAK void physPanelFromObject(void*) {}
VLX_WEAK void physWindPanelFromObject(void*) {}
VLX_WEAK int32_t magnetToolEvent(uint16_t, int32_t, int32_t, uint16_t) {
    return 1;
}
VLX_WEAK void physSceneDefaults() {}
VLX_WEAK void magnetOnUiChange(uint16_t, uint16_t) {}
VLX_WEAK void physPanelOnSelect(void*) {}
