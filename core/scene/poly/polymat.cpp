// The face-material table as the polyhedron needs it before the object
// tools take it over: a default material when there is none, the use
// count of every entry, copies, and freeing.
#include <cstring>

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/scene/material/material.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/poly/polyh.h"

namespace {
MaterialNode* editorMaterial() {
    MaterialNode* m = matNewFromEditor();
    if (m && (m->shader == kShaderFlat || m->shader == kShaderPhong || m->shader == kShaderMetal))
        return m;
    matDelete(m);
    return matNewPlain();
}
}  // namespace

int32_t polyhInitMaterialsTree(void* obj) {
    if (!polyhIsMesh(obj)) return 0;
    Polyhedron* p = static_cast<Polyhedron*>(obj);
    FaceMaterialTable* t = &p->materials;
    if (!t->entries) {
        t->entries = static_cast<FaceMaterialEntry*>(memCalloc(sizeof(FaceMaterialEntry)));
        if (!t->entries) return errNoMemory;
        t->count = 1;
        t->capacity = 1;
    }
    // A table without any material gets the one the material editor holds
    // (a new primitive looks like the editor's swatch), so that every face
    // has a surface to be drawn and rendered with. Before the editor's
    // states are set (no shader chosen) the plain material stands in.
    bool any = false;
    for (int16_t i = 0; i < t->count && !any; ++i) any = t->entries[i].material != nullptr;
    if (!any) {
        MaterialNode* m = editorMaterial();
        if (!m) return errNoMemory;
        m->id = 0;
        if (const int32_t rc = nodeAttachChild(p, m); rc < 0) {
            matDelete(m);
            return rc;
        }
    }
    for (int16_t i = 0; i < t->count; ++i) t->entries[i].useCount = 0;
    for (int32_t f = 0; f < p->faceCount; ++f) {
        uint16_t m = p->faces[f]->material;
        if (m < t->count) ++t->entries[m].useCount;
    }
    return 0;
}

int32_t polyhCopyMaterialTable(const Polyhedron* src, Polyhedron* dst) {
    polyhFreeMaterialTable(dst);
    if (!src->materials.entries || src->materials.capacity <= 0) return 0;
    size_t bytes = static_cast<size_t>(src->materials.capacity) * sizeof(FaceMaterialEntry);
    int32_t rc =
        memDup(src->materials.entries, reinterpret_cast<void**>(&dst->materials.entries), bytes);
    if (rc < 0) return rc;
    dst->materials.count = src->materials.count;
    dst->materials.capacity = src->materials.capacity;
    return 0;
}

void polyhFreeMaterialTable(Polyhedron* p) {
    memFreeAndClear(&p->materials.entries);
    p->materials.count = 0;
    p->materials.capacity = 0;
}
