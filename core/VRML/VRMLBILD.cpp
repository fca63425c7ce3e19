// The builder seam. Holds: the open-group stack owns one reference to each
// record on it; a saved traversal holds one reference to each of its
// arrays and its own copy of the texture name; the transform stacks always
// hold at least the entry pushed at the start. The scene objects
// themselves come with the scene builders; until then every record's
// object stays null.
#include "core/VRML/VRMLBILD.h"

#include <cstring>

#include "core/VRML/VRMLNODE.h"
#include "core/VRML/VRMLPARS.h"
#include "core/VRML/VRMLSTATE.h"
#include "core/VRML/VRMLTOKS.h"
#include "core/VRML/carray.h"
#include "core/base/err.h"
#include "core/base/mem.h"

VRMLBuilder VRMLBuildTable[275];

int32_t VRMLBuildNode(VRMLParseState* s, VRMLNode* node) {
    VRMLBuilder b = node->code >= 0 && node->code < 275 ? VRMLBuildTable[node->code] : nullptr;
    return b ? b(s, node) : 0;
}

int32_t VRMLGroupOpen(VRMLParseState* s, VRMLNode* node) {
    s->rootOpen = 1;
    (void)node;
    return 0;
}

int32_t VRMLLodOpen(VRMLParseState* s, VRMLNode* node) {
    return VRMLGroupOpen(s, node);
}
void VRMLGroupCollapse(VRMLParseState*, VRMLNode*) {}
void VRMLLodPair(VRMLParseState*, VRMLNode*) {}
int32_t VRMLAnchorMake(VRMLParseState*, VRMLNode*) {
    return 0;
}
void VRMLAttachObject(VRMLParseState*, VRMLNode*) {}

int32_t VRMLGroupPush(VRMLParseState* s, VRMLNode* node) {
    if (s->groupCount >= kVRMLMaxNesting) return kVRMLErrTooDeep;
    if (s->groupCount == s->groupCapacity) {
        int32_t cap = s->groupCapacity ? s->groupCapacity * 2 : 16;
        void* p = memRealloc(s->groups, static_cast<size_t>(cap) * sizeof(VRMLOpenGroup));
        if (!p) return errNoMemory;
        s->groups = static_cast<VRMLOpenGroup*>(p);
        s->groupCapacity = cap;
    }
    s->groups[s->groupCount++] = {node, node ? node->object : s->ownerGroup};
    if (node) VRMLNodeAddRef(node);
    return 0;
}

void VRMLGroupPop(VRMLParseState* s) {
    if (s->groupCount == 0) return;
    VRMLNode* n = s->groups[--s->groupCount].record;
    VRMLNodeRelease(&n);
}

int32_t VRMLGroupAddChild(VRMLNode* group, VRMLNode* child) {
    ChunkedArray* list = VRMLNodeChildren(group);
    if (!list) return 0;
    carrAppend(list, &child);
    if (list->failed) return errNoMemory;
    VRMLNodeAddRef(child);
    return 0;
}

namespace {

int32_t stackPush(VRMLMatrixStack* st) {
    if (st->depth == st->capacity) {
        int32_t cap = st->capacity * 2;
        void* p = memRealloc(st->items, static_cast<size_t>(cap) * sizeof(VRMLMatrix));
        if (!p) return errNoMemory;
        st->items = static_cast<VRMLMatrix*>(p);
        st->capacity = cap;
    }
    if (st->depth > 0) st->items[st->depth] = st->items[st->depth - 1];
    st->depth++;
    return 0;
}

void stackPop(VRMLMatrixStack* st) {
    if (st->depth > 1) st->depth--;
}

void addRefs(VRMLTraversal* t) {
    ChunkedArray* arrays[] = {t->coords,   t->texCoords,   t->ambient,   t->diffuse,
                              t->specular, t->emissive,    t->shininess, t->transparency,
                              t->cameras,  t->vertexColors};
    for (ChunkedArray* a : arrays) carrAddRef(a);
}

}  // namespace

int32_t VRMLTransformPush(VRMLParseState* s) {
    if (int32_t rc = stackPush(&s->modelStack); rc < 0) return rc;
    if (int32_t rc = stackPush(&s->textureStack); rc < 0) {
        stackPop(&s->modelStack);
        return rc;
    }
    return 0;
}

void VRMLTransformPop(VRMLParseState* s) {
    stackPop(&s->modelStack);
    stackPop(&s->textureStack);
}

void VRMLTraversalRelease(VRMLTraversal* t) {
    ChunkedArray** arrays[] = {&t->coords,   &t->texCoords,   &t->ambient,   &t->diffuse,
                               &t->specular, &t->emissive,    &t->shininess, &t->transparency,
                               &t->cameras,  &t->vertexColors};
    for (ChunkedArray** a : arrays) carrRelease(a);
    memFreeAndClear(&t->textureFile);
}

int32_t VRMLStateSaveAndPush(VRMLParseState* s, VRMLNode* node) {
    VRMLTraversal saved = s->traversal;
    if (saved.textureFile) {
        void* copy = nullptr;
        if (memDup(saved.textureFile, &copy, strlen(saved.textureFile) + 1) < 0) return errNoMemory;
        saved.textureFile = static_cast<char*>(copy);
    }
    if (int32_t rc = VRMLTransformPush(s); rc < 0) {
        memFree(saved.textureFile);
        return rc;
    }
    addRefs(&saved);
    node->data.separator.state = saved;
    node->data.separator.saved = 1;
    return 0;
}

void VRMLStateRestore(VRMLParseState* s, VRMLNode* node) {
    if (!node->data.separator.saved) return;
    VRMLTraversalRelease(&s->traversal);
    s->traversal = node->data.separator.state;
    node->data.separator.saved = 0;
    memset(&node->data.separator.state, 0, sizeof node->data.separator.state);
    VRMLTransformPop(s);
}
