// The face-material table of a polyhedron: each face names a slot, each
// slot holds a material child (class 35) and the number of faces using it.
// Attaching a material child enters it into the table at its own slot
// number and deleting it clears its entry (the material class does that),
// so the routines here only keep numbers and children in step.
//
// Texture files are looked for only with a search list (a load's list of
// missing names); without one a material keeps its names as they are.
//
// Holds after polyhCompactMaterials: every face's slot is below the count,
// every slot has a material and the use count of its faces. Every change
// of a slot or of a face's slot sets kNodeMaterialsChanged.
#include <cstring>

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/treewalk.h"
#include "core/scene/material/material.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/material/texfind.h"
#include "core/scene/nodes/matrect.h"
#include "core/scene/poly/polyh.h"

namespace {
// The material the editor holds; before the editor's states are set (no
// shader chosen) the plain material stands in, so that every face has a
// surface to be drawn and rendered with.
MaterialNode* editorMaterial() {
    MaterialNode* m = matNewFromEditor();
    if (m && (m->shader == kShaderFlat || m->shader == kShaderPhong || m->shader == kShaderMetal))
        return m;
    matDelete(m);
    return matNewPlain();
}

FaceMaterialTable* tableOf(void* owner) {
    return static_cast<FaceMaterialTable*>(nodeGetAspect(owner, kAspectMaterials));
}

MaterialNode* slotMaterial(const FaceMaterialTable* t, int32_t slot) {
    return static_cast<MaterialNode*>(t->entries[slot].material);
}

void deleteMaterialChildren(void* owner) {
    for (void* c = nodeFindChild(owner, kClassMaterial); c;) {
        void* next = nodeNextOfClass(c, kClassMaterial);
        (void)nodeAttachChild(nullptr, c);
        (void)nodeDeleteTree(c);
        c = next;
    }
}

struct TreePass {
    char** search;
    void* top;
    int32_t result;
};

int32_t refreshOne(void* node, void* arg) {
    auto* pass = static_cast<TreePass*>(arg);
    if (!polyhIsMesh(node)) return 0;
    Polyhedron* p = static_cast<Polyhedron*>(node);
    int32_t rc = polyhCompactMaterials(p, pass->search);
    if (pass->search) mrecResolveTextures(p, pass->search);
    if (rc >= 0) rc = polyhEnsureUv(p);
    if (rc < 0 && node == pass->top) pass->result = rc;
    return 0;
}

int32_t refreshTree(void* tree, char** search) {
    TreeWalkRequest req;
    treeWalkInit(&req);
    TreePass pass{search, tree, 0};
    req.callback = refreshOne;
    req.argument = &pass;
    req.mode = kWalkAll;
    (void)treeWalk(tree, &req);
    return pass.result;
}
}  // namespace

int32_t faceMatTableCopy(const FaceMaterialTable* src, FaceMaterialTable* dst) {
    memFreeAndClear(&dst->entries);
    dst->count = dst->capacity = 0;
    if (!src->entries || src->capacity <= 0) return 0;
    size_t bytes = static_cast<size_t>(src->capacity) * sizeof(FaceMaterialEntry);
    dst->entries = static_cast<FaceMaterialEntry*>(memAlloc(bytes));
    if (!dst->entries) return errNoMemory;
    std::memcpy(dst->entries, src->entries, bytes);
    // The materials are the owner's children: the copy's owner attaches
    // its own, which fill these entries again.
    for (int16_t i = 0; i < src->capacity; ++i) dst->entries[i].material = nullptr;
    dst->count = src->count;
    dst->capacity = src->capacity;
    return 0;
}

int32_t faceMatChildrenCopy(void* dst, void* src) {
    for (void* c = nodeFindChild(src, kClassMaterial); c; c = nodeNextOfClass(c, kClassMaterial)) {
        MaterialNode* copy = matClone(static_cast<MaterialNode*>(c));
        if (!copy) return errNoMemory;
        if (int32_t rc = nodeAttachChild(dst, copy); rc < 0) {
            matDelete(copy);
            return rc;
        }
    }
    return 0;
}

void polyhFreeMaterialTable(Polyhedron* p) {
    memFreeAndClear(&p->materials.entries);
    p->materials.count = 0;
    p->materials.capacity = 0;
}

void polyhClearMaterials(Polyhedron* p) {
    deleteMaterialChildren(p);
    polyhFreeMaterialTable(p);
}

int32_t polyhCopyMaterialTable(const Polyhedron* src, Polyhedron* dst) {
    return faceMatTableCopy(&src->materials, &dst->materials);
}

int32_t polyhCopyMaterials(const Polyhedron* src, Polyhedron* dst) {
    int32_t rc = polyhCopyMaterialTable(src, dst);
    if (rc >= 0) rc = faceMatChildrenCopy(dst, const_cast<Polyhedron*>(src));
    return rc;
}

int16_t polyhMaterialIndex(Polyhedron* p, MaterialNode* m, int32_t uses) {
    FaceMaterialTable* t = tableOf(p);
    if (!t || !m) return -1;
    for (int16_t i = 0; i < t->count; ++i) {
        MaterialNode* have = slotMaterial(t, i);
        if (have && matEqual(have, m)) {
            t->entries[i].useCount += static_cast<uint32_t>(uses);
            return i;
        }
    }
    if (t->count >= kFaceMaterialLimit) return -1;
    MaterialNode* copy = matClone(m);
    if (!copy) return -1;
    const int16_t slot = t->count;
    copy->id = static_cast<uint16_t>(slot);
    // A table that cannot grow leaves the clone out of it.
    if (nodeAttachChild(p, copy) < 0 || slot >= t->count || slotMaterial(t, slot) != copy) {
        (void)nodeAttachChild(nullptr, copy);
        matDelete(copy);
        return -1;
    }
    (void)animCreateScript(copy);
    t->entries[slot].useCount = static_cast<uint32_t>(uses);
    p->head.flags |= kNodeMaterialsChanged;
    return slot;
}

bool polyhReleaseMaterialUse(FaceMaterialTable* t, int32_t slot, int32_t n) {
    if (!t || slot < 0 || slot >= t->count) return false;
    int64_t left = int64_t(t->entries[slot].useCount) - n;
    t->entries[slot].useCount = left < 0 ? 0 : static_cast<uint32_t>(left);
    return left < 1;
}

void polyhRemoveMaterial(Polyhedron* p, int32_t slot) {
    FaceMaterialTable* t = &p->materials;
    if (slot < 0 || slot >= t->count) return;
    if (MaterialNode* m = slotMaterial(t, slot)) {
        (void)nodeAttachChild(nullptr, m);
        matDelete(m);
    }
    const int32_t last = t->count - 1;
    if (slot != last) {
        t->entries[slot] = t->entries[last];
        for (int32_t f = 0; f < p->faceCount; ++f) {
            if (p->faces[f]->material == last) p->faces[f]->material = static_cast<uint16_t>(slot);
        }
        if (MaterialNode* moved = slotMaterial(t, slot)) moved->id = static_cast<uint16_t>(slot);
    }
    t->entries[last] = FaceMaterialEntry{nullptr, 0};
    t->count = static_cast<int16_t>(last);
    p->head.flags |= kNodeMaterialsChanged;
}

int32_t polyhAttachMaterial(Polyhedron* p, MaterialNode* m, uint16_t slot) {
    m->id = slot;
    int32_t rc = nodeAttachChild(p, m);
    // Callers hand the material over: one that cannot be attached goes.
    if (rc < 0) (void)nodeDeleteTree(m);
    return rc;
}

int32_t polyhSetSingleMaterial(Polyhedron* p, MaterialNode* m) {
    polyhClearMaterials(p);
    (void)polyhMaterialIndex(p, m, p->faceCount);
    for (int32_t f = 0; f < p->faceCount; ++f) {
        p->faces[f]->material = 0;
        p->faces[f]->flags &= static_cast<uint8_t>(~kFaceFlag04);
    }
    p->head.flags |= kNodeMaterialsChanged;
    return 0;
}

int32_t polyhCompactMaterials(Polyhedron* p, char** search) {
    FaceMaterialTable* t = &p->materials;
    if (!t->entries || t->count <= 0) {
        MaterialNode* m = editorMaterial();
        if (!m) return errNoMemory;
        if (search) matResolveTextureFiles(m, search);
        (void)polyhSetSingleMaterial(p, m);
        matDelete(m);
        return t->count > 0 ? 0 : errNoMemory;
    }
    uint32_t* uses = static_cast<uint32_t*>(memCalloc(size_t(t->count) * sizeof(uint32_t)));
    if (!uses) return errNoMemory;
    for (int32_t f = 0; f < p->faceCount; ++f) {
        PolyFace* face = p->faces[f];
        if (face->material >= t->count) face->material = 0;
        ++uses[face->material];
    }
    int32_t rc = 0;
    for (int16_t i = 0; i < t->count && rc >= 0; ++i) {
        MaterialNode* m = slotMaterial(t, i);
        if (!m) {
            m = editorMaterial();
            if (!m) {
                rc = errNoMemory;
                break;
            }
            m->id = static_cast<uint16_t>(i);
            if (rc = nodeAttachChild(p, m); rc < 0 || slotMaterial(t, i) != m) {
                (void)nodeAttachChild(nullptr, m);
                matDelete(m);
                rc = rc < 0 ? rc : errNoMemory;
                break;
            }
            (void)animCreateScript(m);
        }
        if (search) matResolveTextureFiles(m, search);
        t->entries[i].useCount = uses[i];
    }
    memFree(uses);
    if (rc < 0) return rc;
    // The slot that moves into a removed one is looked at in its turn, so
    // no unused slot is left behind.
    for (int32_t i = 0; i < t->count;) {
        if (t->entries[i].useCount < 1) {
            polyhRemoveMaterial(p, i);
        } else {
            ++i;
        }
    }
    p->head.flags |= kNodeMaterialsChanged;
    return 0;
}

int32_t polyhInitMaterialsTree(void* tree) {
    return refreshTree(tree, nullptr);
}

int32_t polyhUpdateMaterialsTree(void* tree, char** search) {
    return refreshTree(tree, search);
}
