// The frame of the extension interface: the handle types' assignment, the
// API object and attribute type tables, the kind queries, the walk over the
// object hierarchy (with the metaball chain), the version numbers, the main
// view and the tracked heap.
#include <cstring>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/ext/api.h"
#include "core/ext/ext.h"
#include "core/model/objcmd.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/scenelink.h"
#include "core/sim/skeleton.h"
#include "core/view/view.h"

namespace {

// One row pairs an interface type with a node class. Several rows may name the same class, in
// which case a lookup by class yields the topmost.
struct ApiTypePair {
    int32_t apiType;
    uint16_t classId;
};
// Searched from the top for the first matching class; class 8 is refined by
// apiTypeOf itself and never looked up.
constexpr ApiTypePair ApiTypeTable[18] = {
    {1, 35},   {2, 10},   {5, 33},   {3, 38},   {4, 55},   {51, 7},
    {101, 19}, {102, 12}, {105, 3},  {106, 34}, {104, 53}, {103, 51},
    {201, 4},  {202, 8},  {203, 8},  {204, 44}, {205, 32}, {206, 8},
};

struct ApiAttrPair {
    int32_t apiType;
    int32_t frameType;
};
// The numbering is not a constant offset: 1 to 5 map to themselves, 6 to 8, 15 to 19 and 17 to 17.
// Each frame type occurs once, so a value converted in one direction converts back to itself.
constexpr ApiAttrPair ApiAttrTypeTable[24] = {
    {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 8},   {7, 9},   {8, 10},
    {9, 11},  {10, 12}, {11, 13}, {12, 14}, {13, 15}, {14, 16}, {15, 19}, {16, 18},
    {17, 17}, {18, 20}, {19, 21}, {20, 22}, {21, 23}, {22, 24}, {23, 25}, {24, 27},
};
constexpr uint16_t kClassMetaballObject = 44;
constexpr int32_t kApiMaterial = 1;

void copyHandleByte(void* to, const void* from) {
    std::memcpy(to, from, 1);
}

// The kind tests need no refinement of groups (every group kind is a model
// node), which spares the walks the search for a skeleton chain.
int32_t coarseType(void* o) {
    if (!o) return 0;
    const uint16_t c = nodeGetClassId(o);
    return c == kClassGroup ? VLX_TYPE_GROUP : apiClassToApiType(c);
}
bool isSobj(void* o) {
    return coarseType(o) > 0;
}
bool isGNode(void* o) {
    // The type numbers are banded, so a threshold is enough: types up to 100 are attributes and
    // the like, those above 100 are nodes of the hierarchy, and those above 200 are model nodes.
    return coarseType(o) > 100;
}
bool isMball(void* o) {
    // The null test matters because callers pass parents and grandparents that may not exist.
    return o && nodeGetClassId(o) == kClassMetaballObject;
}
// A polyhedron or a group of any kind.
bool isPolyOrGroup(void* o) {
    const uint16_t c = nodeGetClassId(o);
    return c == kClassPolyhedron || c == kClassGroup;
}
bool keepsChildren(void* o) {
    return (nodeGetAspectValue(o, kAspectKind) & kNodeKindHasChildren) != 0;
}

// Raw sibling steps over the list links: every entry, attributes included.
void* rawNext(void* o) {
    ListNode* n = static_cast<ListNode*>(o)->succ;
    // The lists end in a sentinel whose own succ is null. A neighbour without a successor is
    // therefore the list's end and not an entry, and must not be handed out.
    return n && n->succ ? n : nullptr;
}
void* rawPrev(void* o) {
    ListNode* n = static_cast<ListNode*>(o)->pred;
    return n && n->pred ? n : nullptr;
}
void* nextSobj(void* o) {
    // Entries whose class has no interface type are stepped over, so callers see only objects the
    // interface can name.
    for (void* n = rawNext(o); n; n = rawNext(n))
        if (isSobj(n)) return n;
    return nullptr;
}
void* prevSobj(void* o) {
    for (void* n = rawPrev(o); n; n = rawPrev(n))
        if (isSobj(n)) return n;
    return nullptr;
}

// The child and sibling steps call the chain walk, which calls them in turn, so they are declared
// ahead.
void* sobjFirstChild(void* o);
void* sobjLastChild(void* o);
void* sobjNext(void* o);
void* sobjPrev(void* o);

bool underMball(void* parent) {
    // Two levels are covered: direct children of a metaball object, and entries of a group or
    // polyhedron directly beneath it.
    return parent && (isMball(parent) || isMball(nodeGetParent(parent)));
}
// The Sobj step from an entry whose parent is known: the entry may be an
// attribute, whose own parent word does not exist.
void* sobjNextIn(void* o, void* parent) {
    // Outside a metaball object this is simply the next listed sibling. Inside one, the candidate
    // goes through the chain walk, which may descend into it or pass over it. When a nested parent
    // runs out, the walk climbs and goes on after that parent; when the metaball object itself
    // runs out, it ends.
    void* n = nextSobj(o);
    if (!underMball(parent)) return n;
    if (n) return apiNextInMballChain(n);
    if (isMball(parent)) return nullptr;
    return sobjNext(parent);
}
void* sobjPrevIn(void* o, void* parent) {
    void* n = prevSobj(o);
    if (!underMball(parent)) return n;
    if (n) return apiPrevInMballChain(n);
    if (isMball(parent)) return nullptr;
    return sobjPrev(parent);
}

void* sobjFirstChild(void* o) {
    if (!isSobj(o) || !keepsChildren(o)) return nullptr;
    void* e = nodeFirstChild(o);
    if (!e) return nullptr;
    if (isMball(o) && isPolyOrGroup(e)) {
        // A metaball object hides its container level: its first child is looked for inside the
        // polyhedron or group. For a metaball object holding a group of a material and a
        // polyhedron, the inner first child is the material, the chain walk passes over it, and
        // the polyhedron is returned.
        e = apiNextInMballChain(sobjFirstChild(e));
        if (!e) return nullptr;
    }
    // The first entry may be an attribute without an interface type. The search then goes on with
    // o given as the parent, since the parent cannot be asked from such an entry.
    return isSobj(e) ? e : sobjNextIn(e, o);
}
void* sobjLastChild(void* o) {
    if (!isSobj(o) || !keepsChildren(o)) return nullptr;
    void* e = nodeLastChild(o);
    if (!e) return nullptr;
    if (isMball(o) && isPolyOrGroup(e)) {
        // Mirror of sobjFirstChild: last child, backward chain walk, previous siblings.
        e = apiPrevInMballChain(sobjLastChild(e));
        if (!e) return nullptr;
    }
    return isSobj(e) ? e : sobjPrevIn(e, o);
}
void* sobjNext(void* o) {
    // The parent is read from the object itself, so o must be a node that has a parent word;
    // entries that may lack one go through sobjNextIn instead.
    return o ? sobjNextIn(o, nodeGetParent(o)) : nullptr;
}
void* sobjPrev(void* o) {
    return o ? sobjPrevIn(o, nodeGetParent(o)) : nullptr;
}

// The chain step in either direction: first or last child, next or
// previous sibling.
void* mballChainStep(void* n, bool forward) {
    if (!n) return nullptr;
    void* p = nodeGetParent(n);
    if (!p) return n;
    void* g = nodeGetParent(p);
    auto inner = [forward](void* x) { return forward ? sobjFirstChild(x) : sobjLastChild(x); };
    auto sibling = [forward](void* x) { return forward ? nextSobj(x) : prevSobj(x); };
    auto up = [forward](void* x) { return forward ? sobjNext(x) : sobjPrev(x); };
    if (isMball(p)) {
        if (!isPolyOrGroup(n)) return n;
        // A container directly under the metaball object is not shown itself; the walk continues
        // with its first or last child, depending on the direction.
        void* c = inner(n);
        return c ? mballChainStep(c, forward) : nullptr;
    }
    if (!isMball(g)) return n;
    if (nodeGetClassId(p) == kClassPolyhedron) {
        // Of a polyhedron's children only materials are shown. Others are passed over, and after
        // the last one the walk climbs to the polyhedron's own neighbour.
        if (apiTypeOf(n) == kApiMaterial) return n;
        void* s = sibling(n);
        return s ? mballChainStep(s, forward) : up(p);
    }
    if (nodeGetClassId(p) == kClassGroup) {
        // In a group the rule is the opposite: polyhedra and nested groups are shown, and
        // everything else, materials included, is passed over.
        if (isPolyOrGroup(n)) return n;
        void* s = sibling(n);
        return s ? mballChainStep(s, forward) : up(p);
    }
    return n;
}

// Steps over the raw list to the next hierarchy node, ignoring attributes and, unlike the Sobj
// steps, without any metaball handling.
void* gnodeStep(void* o, bool forward) {
    for (void* n = forward ? rawNext(o) : rawPrev(o); n; n = forward ? rawNext(n) : rawPrev(n))
        if (isGNode(n)) return n;
    return nullptr;
}

}  // namespace

// The generated operators copy a single byte and return the target; they do not duplicate the node
// a handle refers to.
#define VLX_HANDLE_ASSIGN(name)                       \
    name& name::operator=(const name& other) {        \
        copyHandleByte(this, &other);                 \
        return *this;                                 \
    }
VLX_HANDLE_ASSIGN(vlxSOBJ)
VLX_HANDLE_ASSIGN(vlxMATERIAL)
VLX_HANDLE_ASSIGN(vlxSCENE)
VLX_HANDLE_ASSIGN(vlxPLUGIN_FILTER)
VLX_HANDLE_ASSIGN(vlxPHYS_WIND)
VLX_HANDLE_ASSIGN(vlxMATRECT)
VLX_HANDLE_ASSIGN(vlxAXES)
VLX_HANDLE_ASSIGN(vlxGNODE)
VLX_HANDLE_ASSIGN(vlxCAMERA)
VLX_HANDLE_ASSIGN(vlxLIGHT)
VLX_HANDLE_ASSIGN(vlxJOINT)
VLX_HANDLE_ASSIGN(vlxNAIL)
VLX_HANDLE_ASSIGN(vlxLATTICE)
VLX_HANDLE_ASSIGN(vlxPATH)
VLX_HANDLE_ASSIGN(vlxMNODE)
VLX_HANDLE_ASSIGN(vlxPOLYHEDRON)
VLX_HANDLE_ASSIGN(vlxGROUP)
VLX_HANDLE_ASSIGN(vlxLODGROUP)
VLX_HANDLE_ASSIGN(vlxMBALLOBJ)
VLX_HANDLE_ASSIGN(vlxSADEF)
VLX_HANDLE_ASSIGN(vlxIKGROUP)
VLX_HANDLE_ASSIGN(vlxKEYFRAME)
#undef VLX_HANDLE_ASSIGN

int32_t apiClassToApiType(uint16_t classId) {
    for (const ApiTypePair& p : ApiTypeTable)
        if (p.classId == classId) return p.apiType;
    return 0;
}

int32_t apiAttrTypeToInternal(int32_t apiType) {
    // Extension types form a block shifted by 3 and are settled before the table is searched;
    // apiAttrTypeFromInternal takes the same 3 off again.
    if (apiType >= VLX_ATTR_EXTENSION_FIRST && apiType <= VLX_ATTR_EXTENSION_LAST)
        return apiType + 3;
    for (const ApiAttrPair& p : ApiAttrTypeTable)
        if (p.apiType == apiType) return p.frameType;
    return 0;
}

int32_t apiAttrTypeFromInternal(int32_t frameType) {
    if (frameType >= VLX_ATTR_EXTENSION_FIRST + 3 && frameType <= VLX_ATTR_EXTENSION_LAST + 3)
        return frameType - 3;
    for (const ApiAttrPair& p : ApiAttrTypeTable)
        if (p.frameType == frameType) return p.apiType;
    return 0;
}

int32_t apiTypeOf(void* obj) {
    if (!obj) return 0;
    const uint16_t c = nodeGetClassId(obj);
    if (c != kClassGroup) return apiClassToApiType(c);
    // The flag test comes first as it is cheap, and it wins: an LOD group that is also a skeleton
    // root is reported as LOD. Only the remaining groups pay for the skeleton search.
    if (static_cast<GroupNode*>(obj)->groupFlags & kGroupLod) return VLX_TYPE_LODGROUP;
    if (ikGetRootObject(obj)) return VLX_TYPE_IKGROUP;
    return VLX_TYPE_GROUP;
}

bool apiIsInMballObject(void* obj) {
    // The object's parent is read here, so obj has to be a node with one to ask for, not a bare
    // attribute.
    return underMball(nodeGetParent(obj));
}

void* apiNextInMballChain(void* obj) {
    return mballChainStep(obj, true);
}
void* apiPrevInMballChain(void* obj) {
    return mballChainStep(obj, false);
}

extern "C" {

int vlxSobjGetType(vlxSOBJ* obj) {
    return apiTypeOf(apiObj(obj));
}
int vlxIsSobj(vlxSOBJ* obj) {
    return isSobj(apiObj(obj));
}
int vlxIsGNode(vlxSOBJ* obj) {
    return isGNode(apiObj(obj));
}
int vlxIsMNode(vlxSOBJ* obj) {
    return coarseType(apiObj(obj)) > 200;
}
int vlxIsSelectable(vlxSOBJ* obj) {
    void* o = apiObj(obj);
    // Besides having a high enough type, the object must not carry the member flag. The type test
    // runs first, so the header is read only for objects that pass it.
    return coarseType(o) >= VLX_TYPE_AXES && !(nodeHeader(o)->flags & kNodeMember);
}

vlxSCENE* vlxGetScene(void) {
    return apiHandle<vlxSCENE>(sceneGetCurrent());
}
vlxGNODE* vlxSceneGetFirstNode(vlxSCENE* scene) {
    void* s = apiObj(scene);
    if (nodeGetClassId(s) != kClassScene) return nullptr;
    void* e = nodeFirstChild(s);
    if (!e) return nullptr;
    // The list may open with entries that are not hierarchy nodes, so the first child is tested
    // and the search moves forward from it if needed.
    return apiHandle<vlxGNODE>(isGNode(e) ? e : gnodeStep(e, true));
}
vlxSOBJ* vlxSobjGetFirstChild(vlxSOBJ* obj) {
    return apiHandle<vlxSOBJ>(sobjFirstChild(apiObj(obj)));
}
vlxSOBJ* vlxSobjGetLastChild(vlxSOBJ* obj) {
    return apiHandle<vlxSOBJ>(sobjLastChild(apiObj(obj)));
}
vlxSOBJ* vlxSobjGetNext(vlxSOBJ* obj) {
    return apiHandle<vlxSOBJ>(sobjNext(apiObj(obj)));
}
vlxSOBJ* vlxSobjGetPrev(vlxSOBJ* obj) {
    return apiHandle<vlxSOBJ>(sobjPrev(apiObj(obj)));
}
vlxGNODE* vlxGNodeGetFirstChild(vlxGNODE* node) {
    void* o = apiObj(node);
    // Only group classes are opened at this level. The children of a polyhedron, such as its
    // materials, are reached through vlxSobjGetFirstChild.
    if (!isGNode(o) || nodeGetClassId(o) != kClassGroup) return nullptr;
    void* e = nodeFirstChild(o);
    if (!e) return nullptr;
    return apiHandle<vlxGNODE>(isGNode(e) ? e : gnodeStep(e, true));
}
vlxGNODE* vlxGNodeGetNext(vlxGNODE* node) {
    void* o = apiObj(node);
    return o ? apiHandle<vlxGNODE>(gnodeStep(o, true)) : nullptr;
}
vlxGNODE* vlxGNodeGetPrev(vlxGNODE* node) {
    void* o = apiObj(node);
    return o ? apiHandle<vlxGNODE>(gnodeStep(o, false)) : nullptr;
}
vlxSOBJ* vlxGNodeGetParent(vlxGNODE* node) {
    void* o = apiObj(node);
    return o ? apiHandle<vlxSOBJ>(nodeGetParentRaw(o)) : nullptr;
}
vlxGNODE* vlxGNodeGetRoot(vlxGNODE* node) {
    void* o = apiObj(node);
    if (!o || nodeGetClassId(o) == kClassScene) return nullptr;
    void* p = nodeGetParentRaw(o);
    // A node directly under the scene is its own root. Without this test the general root search
    // would be asked about a node whose parent is the scene.
    if (p && nodeGetClassId(p) == kClassScene) return node;
    return apiHandle<vlxGNODE>(nodeGetRoot(o));
}
int vlxIsGNodeInScene(vlxGNODE* node) {
    if (!node) return 0;
    void* root = apiObj(vlxGNodeGetRoot(node));
    // For a non-null node the root is null if the node is the scene itself, and that counts as
    // being in the scene. Otherwise the root's parent decides, so a detached tree gives 0.
    if (!root) return 1;
    void* p = nodeGetParentRaw(root);
    return p && nodeGetClassId(p) == kClassScene;
}
int vlxIsGNodeSubobj(vlxGNODE* root, vlxGNODE* node) {
    void* r = apiObj(root);
    void* n = apiObj(node);
    if (!r || !n) return 0;
    // A node counts as part of its own tree, so equal handles give 1 without a search.
    return r == n || nodeTreeContains(r, n) != 0;
}

uint16_t* vlxGetVxVersionNbrs(uint16_t* version, uint16_t* build) {
    if (version) *version = 310;
    if (build) *build = 65532;
    // The return value is the build pointer as passed in, so it is null when the caller asked for
    // the version alone.
    return build;
}
void* vlxGetMainViewHwnd(void) {
    View* v = viewFindById(1);
    return v ? static_cast<void*>(v->window) : nullptr;
}
void vlxPrintScene(void) {
    void* s = sceneGetCurrent();
    if (s) objcmdPrintTree(s, 0, nullptr);
}
void* vlxMalloc(size_t size) {
    return memAlloc(size);
}
void* vlxCalloc(size_t count, size_t size) {
    // The product is checked by division before it is formed, as a wrapped product would yield a
    // block that is too small. With size = SIZE_MAX / 2 the quotient is 2, so a count of 3 is
    // refused. Testing size first avoids a division by zero.
    if (size && count > SIZE_MAX / size) return nullptr;
    return memCalloc(count * size);
}
void* vlxRealloc(void* block, size_t size) {
    return memRealloc(block, size);
}
void vlxFree(void* block) {
    // The counterpart of the three allocating exports above: their blocks come from the tracked
    // heap and go back through here, not through the C library's free.
    memFree(block);
}

}  // extern "C"
