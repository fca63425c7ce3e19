// Weak stand-ins of point editing and the object tools the shell calls (see
// neighbours.h): no numeric entry to reset; palette records are tracked
// blocks; a mesh's face-material table takes a copy of each material.
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/poly/polyh.h"
#include "core/ui/svc/neighbours.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK void peditResetNumericEntry() {}
VLX_WEAK void selGroupRemoveCurrobj(int32_t) {}
VLX_WEAK void glueSelectTool(int32_t) {}
VLX_WEAK void uvprojApplyCurrobj() {}

VLX_WEAK int32_t palAlloc(int32_t count, LOGPALETTE** out) {
    *out = nullptr;
    if (count < 1) count = 1;
    size_t size = sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(count - 1);
    *out = static_cast<LOGPALETTE*>(memCalloc(size));
    return *out ? 0 : errNoMemory;
}
VLX_WEAK void palFree(LOGPALETTE* record) {
    memFree(record);
}

VLX_WEAK int32_t polyhMaterialIndex(void* mesh, void* material, int32_t) {
    auto* p = static_cast<Polyhedron*>(mesh);
    FaceMaterialTable& t = p->materials;
    if (t.count >= t.capacity) {
        int16_t cap = static_cast<int16_t>(t.capacity ? t.capacity * 2 : 4);
        void* grown = memRealloc(t.entries, sizeof(FaceMaterialEntry) * static_cast<size_t>(cap));
        if (!grown) return errNoMemory;
        t.entries = static_cast<FaceMaterialEntry*>(grown);
        t.capacity = cap;
    }
    void* copy = nullptr;
    int32_t rc = nodeDuplicate(material, &copy);
    if (rc < 0) return rc;
    t.entries[t.count] = {copy, 0};
    return t.count++;
}
