// The scene builder's core. Holds: the open-group stack owns one reference
// to each record on it and names the scene group that receives attached
// objects; a saved traversal holds one reference to each of its arrays and
// its own copy of the texture name; the transform stacks always hold the
// entry pushed at the start; every object a builder makes is placed with
// the axis conversion after the model matrix, so its own transform maps
// its VRML coordinates straight into the program's z-up world.
#include "core/VRML/VRMLBILD.h"
#include "core/VRML/VRMLEXTN.h"

#include <cctype>
#include <cstring>

#include "core/VRML/VRMLGEOM.h"
#include "core/VRML/VRMLNODE.h"
#include "core/VRML/VRMLPARS.h"
#include "core/VRML/VRMLSTATE.h"
#include "core/VRML/VRMLTOKS.h"
#include "core/VRML/carray.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/model/sceneadd.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"

// Turns parsed node records into scene objects by dispatching on the node code. VRMLBuildNode
// looks up this table, which VRMLBuildTableInit fills from VRMLBuildPairs; a builder then changes
// the traversal state in VRMLParseState or leaves a new object in the record, which
// VRMLAttachObject hangs on the innermost open group. Group builders open their scope, push the
// record, build the children through the same dispatch, tidy the group and undo the scope in
// reverse order. Pushes and pops of matrices, saved states and open groups must therefore stay
// paired. Lights wait on a chain of their own until a scene takes them.
VRMLBuilder VRMLBuildTable[275];

namespace {

Mx34 gAxisConversion;
// Guards gAxisConversion, which holds no usable matrix until VRMLBuildTableInit has run once.
bool gAxisReady = false;
// The lights made for the next scene hang on the chain of a scene record
// that is never a node: a light deleted before the install (a world that
// fails, content that is dropped) leaves that chain by itself.
SceneNode gPendingLights = {};

// The x, y and z unit vectors laid end to end, the form in which setPlacement rotates them into an
// object's axes.
constexpr float kUnitAxes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// asMx reads stack entries in place as Mx34, so both types must agree in layout as well as size;
// the assertion checks the size alone.
static_assert(sizeof(VRMLMatrix) == sizeof(Mx34));
Mx34* asMx(VRMLMatrix* m) {
    return reinterpret_cast<Mx34*>(m);
}

// Duplicates the top entry, so the new scope starts from the transform in force. Growth doubles
// the capacity and thus needs a non-zero one to start from. A failed growth leaves the stack as it
// was; a successful one may move the entries, so pointers into the stack do not survive a push.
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

// The bottom entry stays even when pops outnumber pushes, so reading items[depth - 1] remains
// valid.
void stackPop(VRMLMatrixStack* st) {
    if (st->depth > 1) st->depth--;
}

// With a translation by (5,0,0) on top, multiplying by a scale of 2 sends the point (1,0,0) to
// (2,0,0) and then to (7,0,0). The product goes through a local because the top entry is also an
// input.
void stackMultiply(VRMLMatrixStack* st, const Mx34* m) {
    Mx34* top = asMx(&st->items[st->depth - 1]);
    Mx34 out;
    mxCompose3f(m, top, &out);  // m first
    *top = out;
}

// Must name the same ten arrays as VRMLTraversalRelease; an array listed in just one of them would
// leak or be released too often.
void addRefs(VRMLTraversal* t) {
    ChunkedArray* arrays[] = {t->coords,   t->texCoords,   t->ambient,   t->diffuse,
                              t->specular, t->emissive,    t->shininess, t->transparency,
                              t->cameras,  t->vertexColors};
    for (ChunkedArray* a : arrays) carrAddRef(a);
}

// Sets an object's transform to m and its axes to m's frame.
void setPlacement(void* object, const Mx34* m) {
    // Either aspect may be missing on a node, and that part is then left out.
    if (Mx34* x = static_cast<Mx34*>(nodeGetAspect(object, kAspectXform))) *x = *m;
    if (float* axes = static_cast<float*>(nodeGetAspect(object, kAspectAxes))) {
        Mx34 rot;
        float scale[6];
        mxUnMatrix3f(m, &rot, scale);
        // The axes block is three floats of position followed by nine of direction. The directions
        // come from the rotation alone, with the scale split off and dropped.
        mxGetMxTranslation3f(m, axes);
        mxRotateAxes3f(&rot, kUnitAxes, axes + 3);
    }
}

// The group builders used by USE: a new instance of the group and of
// every recorded child.
int32_t buildChildren(VRMLParseState* s, VRMLNode* node) {
    // Children attach to the innermost open group, so the caller must have pushed this record
    // first. A record without a child list counts as an empty group, and the first failing child
    // ends the loop.
    ChunkedArray* kids = VRMLNodeChildren(node);
    if (!kids) return 0;
    ChunkedArrayCursor* c = nullptr;
    if (int32_t rc = carrCursorCreate(kids, &c); rc < 0) return rc;
    VRMLNode* child = nullptr;
    int32_t rc = 0;
    for (int32_t index = 0; rc >= 0 && carrCursorNext(c, &child) == 0; ++index) {
        // A record may still name the object of an earlier instance; clearing it keeps that object
        // from being attached or changed again if this round builds nothing.
        child->object = nullptr;
        // Skipped children still count in the index: with whichChild 1, child 0 is passed over and
        // child 1 is built.
        if (node->code == VRMLTOK_SWITCH && !VRMLSwitchChooses(node, index)) continue;
        rc = VRMLBuildNode(s, child);
        if (rc >= 0 && child->object) VRMLAttachObject(s, child);
    }
    carrCursorDestroy(&c);
    return rc;
}

// Opens, fills and closes one instance; open and close bracket the scope
// of the kind.
int32_t buildGroupInstance(VRMLParseState* s, VRMLNode* node, int32_t (*open)(VRMLParseState*),
                           void (*close)(VRMLParseState*)) {
    node->object = nullptr;
    // Tested before the scope opens, so this early return has nothing to undo.
    if (s->groupCount >= kVRMLMaxNesting) return kVRMLErrTooDeep;
    int32_t rc = open ? open(s) : 0;
    if (rc < 0) return rc;
    // The group has to exist before the push, because the push notes the record's object as the
    // receiver for the children.
    rc = VRMLGroupOpen(s, node);
    if (rc >= 0) rc = VRMLGroupPush(s, node);
    if (rc >= 0) {
        rc = buildChildren(s, node);
        // This may put a lone child, or nothing, in place of the group in node->object, so later
        // steps must read the field afresh.
        VRMLGroupCollapse(s, node);
        VRMLGroupPop(s);
    }
    // A failed instance is not attached: it goes with what it holds.
    if (rc < 0) (void)nodeDeleteAndClear(&node->object);
    if (close) close(s);
    return rc;
}

int32_t openSaved(VRMLParseState*) {
    return 0;  // the state is saved by the caller into the record
}

// Restores the saved state whether or not the children were built, so properties and matrices set
// inside do not reach the siblings that follow.
int32_t buildSeparator(VRMLParseState* s, VRMLNode* node) {
    if (int32_t rc = VRMLStateSaveAndPush(s, node); rc < 0) return rc;
    int32_t rc = buildGroupInstance(s, node, openSaved, nullptr);
    VRMLStateRestore(s, node);
    // Runs after the collapse, so the anchor goes on whatever object is left: the group, or its
    // single child.
    if (rc >= 0 && node->code == VRMLTOK_WWWANCHOR) rc = VRMLAnchorMake(s, node);
    return rc;
}

// Scopes just the two matrix stacks; materials, coordinates and other properties set inside stay
// in force afterwards.
int32_t buildTransformSeparator(VRMLParseState* s, VRMLNode* node) {
    return buildGroupInstance(s, node, VRMLTransformPush, VRMLTransformPop);
}

// Opens no scope, so transforms and properties set by the children carry on to later siblings.
// Switch shares this builder, and the choice of child is made in buildChildren.
int32_t buildGroup(VRMLParseState* s, VRMLNode* node) {
    return buildGroupInstance(s, node, nullptr, nullptr);
}

int32_t buildLod(VRMLParseState* s, VRMLNode* node) {
    node->object = nullptr;
    if (s->groupCount >= kVRMLMaxNesting) return kVRMLErrTooDeep;
    int32_t rc = VRMLLodOpen(s, node);
    if (rc < 0) return rc;
    // VRMLBuildNode calls no builder while hiddenFrom is set, so on that path VRMLLodOpen has made
    // the group whose centre is filled here.
    memcpy(static_cast<GroupNode*>(node->object)->lodCenter, node->data.lod.center,
           sizeof node->data.lod.center);
    rc = VRMLGroupPush(s, node);
    if (rc < 0) return nodeDeleteAndClear(&node->object), rc;
    rc = buildChildren(s, node);
    // Needs the children's objects, so it follows buildChildren. A level-of-detail group is not
    // collapsed, even with a single child.
    VRMLLodFinish(s, node);
    VRMLGroupPop(s);
    if (rc < 0) (void)nodeDeleteAndClear(&node->object);
    return rc;
}

}  // namespace

// ---- the table

void VRMLBuildTableInit() {
    for (VRMLBuilder& b : VRMLBuildTable) b = nullptr;
    // The VRMLTOK_ERROR entry ends the list, and the codes before it index the table unchecked, so
    // a new pair needs a code below 275.
    for (const VRMLBuildTableEntry* e = VRMLBuildPairs; e->code != VRMLTOK_ERROR; ++e)
        VRMLBuildTable[e->code] = e->builder;
    if (!gAxisReady) {
        const float x[3] = {1, 0, 0};
        mxMakeRotMx3f(nullptr, x, -kVRMLHalfPi, &gAxisConversion, nullptr);
        gAxisReady = true;
    }
}

const Mx34* VRMLAxisConversion() {
    // Lets a caller ask for the matrix before module start; the builder table is filled as a side
    // effect.
    if (!gAxisReady) VRMLBuildTableInit();
    return &gAxisConversion;
}

const VRMLBuildTableEntry VRMLBuildPairs[kVRMLBuildTableSize + 1] = {
    {VRMLTOK_CONE, VRMLBuildCone},
    {VRMLTOK_COORDINATE3, VRMLBuildCoordinate3},
    {VRMLTOK_CUBE, VRMLBuildCube},
    {VRMLTOK_CYLINDER, VRMLBuildCylinder},
    {VRMLTOK_DIRECTIONALLIGHT, VRMLBuildLight},
    {VRMLTOK_INDEXEDFACESET, VRMLBuildIndexedFaceSet},
    {VRMLTOK_GROUP, buildGroup},
    {VRMLTOK_LEVELOFDETAIL, buildLod},
    {VRMLTOK_MATERIAL, VRMLBuildMaterial},
    {VRMLTOK_MATERIALBINDING, VRMLBuildMaterialBinding},
    {VRMLTOK_MATRIXTRANSFORM, VRMLBuildMatrixTransform},
    {VRMLTOK_PERSPECTIVECAMERA, VRMLBuildCamera},
    {VRMLTOK_POINTLIGHT, VRMLBuildLight},
    {VRMLTOK_ROTATION, VRMLBuildRotation},
    {VRMLTOK_SCALE, VRMLBuildScale},
    {VRMLTOK_SEPARATOR, buildSeparator},
    {VRMLTOK_SHAPEHINTS, VRMLBuildShapeHints},
    {VRMLTOK_SPHERE, VRMLBuildSphere},
    {VRMLTOK_SPOTLIGHT, VRMLBuildLight},
    {VRMLTOK_SWITCH, buildGroup},
    {VRMLTOK_TEXTURE2, VRMLBuildTexture2},
    {VRMLTOK_TEXTURE2TRANSFORM, VRMLBuildTexture2Transform},
    {VRMLTOK_TEXTURECOORDINATE2, VRMLBuildTextureCoordinate2},
    {VRMLTOK_TRANSFORM, VRMLBuildTransform},
    {VRMLTOK_TRANSLATION, VRMLBuildTranslation},
    {VRMLTOK_TRANSFORMSEPARATOR, buildTransformSeparator},
    {VRMLTOK_WWWANCHOR, buildSeparator},
    {VRMLTOK_WWWINLINE, VRMLBuildWWWInline},
    {VRMLTOK_BRENMOOR_COMBINE, VRMLBuildCombine},
    {VRMLTOK_BRENMOOR_VCOLORS, VRMLBuildVertexColors},
    {VRMLTOK_BRENMOOR_TEXINFO, VRMLBuildTexInfo},
    {VRMLTOK_BRENMOOR_SCENEINFO, VRMLBuildSceneInfo},
    {VRMLTOK_BRENMOOR_SETCAMERA, VRMLBuildSetCamera},
    {VRMLTOK_BRENMOOR_AUTOINLINE, VRMLBuildAutoInline},
    {VRMLTOK_POINTSOUND, VRMLBuildPointSound},
    {VRMLTOK_ASCIITEXT, VRMLBuildAsciiText},
    {VRMLTOK_TEXT, VRMLBuildText},
    {VRMLTOK_FONTSTYLE, VRMLBuildFontStyle},
    {VRMLTOK_BBACKGROUND, VRMLBuildBackground},
    {VRMLTOK_ERROR, nullptr},
};

int32_t VRMLSwitchChooses(const VRMLNode* sw, int32_t index) {
    // Child indexes count from 0, so a whichChild of -1 matches none of them, while 2 picks the
    // third child alone.
    int32_t which = sw->data.switchNode.whichChild;
    return which == -3 || which == index ? 1 : 0;
}

int32_t VRMLBuildNode(VRMLParseState* s, VRMLNode* node) {
    if (s->hiddenFrom) {
        node->object = nullptr;  // a child the Switch does not choose
        return 0;
    }
    // A code outside the table or without a builder is no error: the node is skipped and the parse
    // goes on.
    VRMLBuilder b = node->code >= 0 && node->code < 275 ? VRMLBuildTable[node->code] : nullptr;
    return b ? b(s, node) : 0;
}

// ---- transform stacks

int32_t VRMLXformPush(VRMLParseState* s) {
    return stackPush(&s->modelStack);
}
void VRMLXformPop(VRMLParseState* s) {
    stackPop(&s->modelStack);
}
int32_t VRMLTexXformPush(VRMLParseState* s) {
    return stackPush(&s->textureStack);
}
void VRMLTexXformPop(VRMLParseState* s) {
    stackPop(&s->textureStack);
}
void VRMLXformMultiply(VRMLParseState* s, const Mx34* m) {
    stackMultiply(&s->modelStack, m);
}
void VRMLTexXformMultiply(VRMLParseState* s, const Mx34* m) {
    stackMultiply(&s->textureStack, m);
}
// Hands out a copy, since a pointer into the stack could be left dangling by the next push.
void VRMLXformCurrent(const VRMLParseState* s, Mx34* out) {
    memcpy(out, &s->modelStack.items[s->modelStack.depth - 1], sizeof *out);
}
void VRMLTexXformCurrent(const VRMLParseState* s, Mx34* out) {
    memcpy(out, &s->textureStack.items[s->textureStack.depth - 1], sizeof *out);
}

int32_t VRMLTransformPush(VRMLParseState* s) {
    if (int32_t rc = VRMLXformPush(s); rc < 0) return rc;
    // The model push is taken back when the texture push fails, so both stacks keep their depths
    // and the caller must not pop.
    if (int32_t rc = VRMLTexXformPush(s); rc < 0) {
        VRMLXformPop(s);
        return rc;
    }
    return 0;
}

void VRMLTransformPop(VRMLParseState* s) {
    VRMLXformPop(s);
    VRMLTexXformPop(s);
}

// ---- placement and names

void VRMLPlaceObject(VRMLParseState* s, void* object) {
    Mx34 model, m;
    VRMLXformCurrent(s, &model);
    // The conversion comes last so that it turns the model's translation too: an object moved to
    // (0,5,0) in VRML's y-up frame ends up at height 5 on the z axis.
    mxCompose3f(&model, VRMLAxisConversion(), &m);
    setPlacement(object, &m);
}

void VRMLPlaceObjectWith(VRMLParseState* s, void* object, const Mx34* given) {
    Mx34 model, both, m;
    VRMLXformCurrent(s, &model);
    mxCompose3f(given, &model, &both);
    mxCompose3f(&both, VRMLAxisConversion(), &m);
    setPlacement(object, &m);
}

// Neither the model matrix nor the axis conversion is applied, so m must already lead into the
// z-up world.
void VRMLPlaceObjectDirect(VRMLParseState*, void* object, const Mx34* m) {
    setPlacement(object, m);
}

void VRMLSetObjectName(void* object, const char* text, uint16_t number) {
    if (!text) return;
    if (number == 0) {
        // Only the last underscore can split off a number, and just when digits alone follow it:
        // "Box_a_12" is parsed as "Box_a,12", while "Box_" and "Box_x" stay whole. Text of 256
        // characters or more, or text that nameParse rejects, also falls through to the plain
        // name.
        const char* us = strrchr(text, '_');
        bool digits = us && us[1] != 0;
        for (const char* p = us ? us + 1 : nullptr; digits && *p; ++p)
            digits = isdigit(static_cast<unsigned char>(*p)) != 0;
        if (digits && strlen(text) < 256) {
            char work[256], name[kNameMaxText + 1];
            strcpy(work, text);
            work[us - text] = ',';
            NodeNameRef ref = {name, 0, 0, nullptr};
            if (nameParse(work, &ref) >= 0) {
                (void)nodeSetName(object, name, ref.number);
                return;
            }
        }
    }
    (void)nodeSetName(object, text, number);
}

// ---- open groups

int32_t VRMLGroupPush(VRMLParseState* s, VRMLNode* node) {
    if (s->groupCount >= kVRMLMaxNesting) return kVRMLErrTooDeep;
    if (s->groupCount == s->groupCapacity) {
        int32_t cap = s->groupCapacity ? s->groupCapacity * 2 : 16;
        void* p = memRealloc(s->groups, static_cast<size_t>(cap) * sizeof(VRMLOpenGroup));
        if (!p) return errNoMemory;
        s->groups = static_cast<VRMLOpenGroup*>(p);
        s->groupCapacity = cap;
    }
    // The first group of a document and groups hidden by a Switch have no object; their children
    // go to the nearest group below, or to the owner group at the bottom.
    void* below = s->groupCount > 0 ? s->groups[s->groupCount - 1].group : s->ownerGroup;
    s->groups[s->groupCount++] = {node, node && node->object ? node->object : below};
    // Taken after the last point of failure, so a failed push leaves no reference behind;
    // VRMLGroupPop gives this one back.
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
    // A record whose kind keeps no child list drops the child without an error.
    if (!list) return 0;
    carrAppend(list, &child);
    // carrAppend's result is not looked at here; the list's failed mark tells, and the child gets
    // its reference after that test.
    if (list->failed) return errNoMemory;
    VRMLNodeAddRef(child);
    return 0;
}

int32_t VRMLGroupOpen(VRMLParseState* s, VRMLNode* node) {
    if (!s->rootOpen) {
        s->rootOpen = 1;  // the owner group stands for the first group
        return 0;
    }
    if (s->hiddenFrom) return 0;
    void* g = nullptr;
    if (int32_t rc = groupCreate(&g); rc < 0) return rc;
    node->object = g;
    VRMLSetObjectName(g, node->name, 0);
    VRMLPlaceObject(s, g);
    return 0;
}

int32_t VRMLLodOpen(VRMLParseState* s, VRMLNode* node) {
    // Unlike VRMLGroupOpen, this takes no account of rootOpen: a level-of-detail node at the top
    // of a document still gets its own group.
    if (s->hiddenFrom) return 0;
    void* g = nullptr;
    if (int32_t rc = lodGroupCreate(&g); rc < 0) return rc;
    node->object = g;
    VRMLPlaceObject(s, g);
    VRMLSetObjectName(g, node->name, 0);
    return 0;
}

void VRMLGroupCollapse(VRMLParseState*, VRMLNode* node) {
    void* g = node->object;
    if (!g || nodeGetClassId(g) != kClassGroup) return;
    void* first = nodeFirstSubobject(g);
    if (first && nodeNextSubobject(first)) return;  // two or more stay
    void* parent = nodeGetParentRaw(g);
    // The child is detached first because deleting the group's tree would take it along. Objects
    // placed here carry their full transform and not one relative to the group, so moving up a
    // level does not shift them.
    if (first) {
        (void)nodeAttachChild(nullptr, first);
        if (parent) (void)nodeAttachChild(parent, first);
    }
    (void)nodeAttachChild(nullptr, g);
    (void)nodeDeleteTree(g);
    // Null when the group was empty, which VRMLAttachObject takes as nothing to attach.
    node->object = first;
}

void VRMLLodFinish(VRMLParseState*, VRMLNode* node) {
    void* lod = node->object;
    ChunkedArray* kids = VRMLNodeChildren(node);
    if (!lod || !kids) return;
    ChunkedArrayCursor* ranges = nullptr;
    ChunkedArrayCursor* c = nullptr;
    if (carrCursorCreate(node->data.lod.range, &ranges) < 0) return;
    if (carrCursorCreate(kids, &c) < 0) return carrCursorDestroy(&ranges);
    bool first = true, rangesLeft = true;
    VRMLNode* child = nullptr;
    while (carrCursorNext(c, &child) == 0) {
        float* v = child->object
                       ? static_cast<float*>(nodeGetAspect(child->object, kAspectLodSwitch))
                       : nullptr;
        // The nearest level starts at 0 and uses up no range. Leading children without a switch
        // value are passed over until one has it.
        if (first) {
            if (!v) continue;
            *v = 0;
            first = false;
            continue;
        }
        float r = 0;
        // With ranges 10 and 50 and four children, the levels switch at 0, 10 and 50 and the
        // fourth child is deleted. Once the first level is set, a child without an object still
        // uses up its range, which keeps the later pairs aligned.
        if (rangesLeft && carrCursorNext(ranges, &r) != 0) rangesLeft = false;
        if (!rangesLeft) {
            if (child->object) {
                (void)nodeAttachChild(nullptr, child->object);
                (void)nodeDeleteAndClear(&child->object);
            }
            continue;
        }
        if (v) *v = r;
    }
    carrCursorDestroy(&c);
    carrCursorDestroy(&ranges);
    lodSortLevels(lod);
}

void VRMLAttachObjectTo(VRMLParseState* s, void* object) {
    nodeHeader(object)->flags |= s->flagMask;
    void* g = s->groupCount > 0 ? s->groups[s->groupCount - 1].group : s->ownerGroup;
    // Without an open group or an owner group the object goes straight into the scene.
    if (!g) {
        (void)sceneAddObject(object, kAddKeepMarks);
        return;
    }
    // An object that lodAddLevel turns down is attached as an ordinary child instead.
    if (nodeGetClassId(g) == kClassGroup && (static_cast<GroupNode*>(g)->groupFlags & kGroupLod) &&
        lodAddLevel(g, object) >= 0)
        return;
    (void)nodeAttachChild(g, object);
}

void VRMLAttachObject(VRMLParseState* s, VRMLNode* node) {
    if (node->object) VRMLAttachObjectTo(s, node->object);
}

// ---- traversal save and restore

void VRMLTraversalRelease(VRMLTraversal* t) {
    ChunkedArray** arrays[] = {&t->coords,   &t->texCoords,   &t->ambient,   &t->diffuse,
                               &t->specular, &t->emissive,    &t->shininess, &t->transparency,
                               &t->cameras,  &t->vertexColors};
    for (ChunkedArray** a : arrays) carrRelease(a);
    memFreeAndClear(&t->textureFile);
}

int32_t VRMLStateSave(const VRMLParseState* s, VRMLTraversal* to) {
    const VRMLTraversal* from = &s->traversal;
    *to = *from;
    // The struct copy above also copied the name pointer; it is cleared so that the two states do
    // not share one string.
    to->textureFile = nullptr;
    if (from->textureFile) {
        void* copy = nullptr;
        // No references have been taken yet, so on failure the snapshot is emptied; releasing it
        // would drop references that belong to the live state.
        if (memDup(from->textureFile, &copy, strlen(from->textureFile) + 1) < 0) {
            *to = VRMLTraversal{};
            return errNoMemory;
        }
        to->textureFile = static_cast<char*>(copy);
    }
    addRefs(to);
    return 0;
}

int32_t VRMLStateSaveAndPush(VRMLParseState* s, VRMLNode* node) {
    VRMLTraversal saved;
    if (int32_t rc = VRMLStateSave(s, &saved); rc < 0) return rc;
    if (int32_t rc = VRMLTransformPush(s); rc < 0) {
        VRMLTraversalRelease(&saved);
        return rc;
    }
    // A record may still hold a state from an unfinished scope. The new snapshot then moves in
    // without further references, so the local copy must not be released.
    if (node->data.separator.saved) VRMLTraversalRelease(&node->data.separator.state);
    node->data.separator.state = saved;
    node->data.separator.saved = 1;
    return 0;
}

void VRMLStateRestore(VRMLParseState* s, VRMLNode* node) {
    // Without a saved state the matrix stacks are not popped either, so an unmatched call does
    // nothing.
    if (!node->data.separator.saved) return;
    // The camera list is not scoped: the one in force goes on.
    ChunkedArray* cameras = s->traversal.cameras;
    // Taken out first so that releasing the scope's state does not drop the camera list that is to
    // live on.
    s->traversal.cameras = nullptr;
    VRMLTraversalRelease(&s->traversal);
    s->traversal = node->data.separator.state;
    // The snapshot took its own reference to the camera list. If the list is unchanged, its count
    // went from 1 to 2 at the save and returns to 1 here.
    carrRelease(&s->traversal.cameras);
    s->traversal.cameras = cameras;
    node->data.separator.saved = 0;
    // The references and the texture name now belong to the live state; zeroing the record keeps a
    // later release from dropping them twice.
    memset(&node->data.separator.state, 0, sizeof node->data.separator.state);
    VRMLTransformPop(s);
}

void VRMLDefDepthInc(VRMLParseState* s) {
    s->defDepth++;
}

void VRMLDefDepthDec(VRMLParseState* s) {
    if (s->defDepth > 0) s->defDepth--;
}

// ---- lights for the next scene

void* VRMLPendingLights() {
    return gPendingLights.lightChain;
}

void* VRMLTakePendingLights() {
    LightNode* chain = gPendingLights.lightChain;
    gPendingLights.lightChain = nullptr;
    // The lights leave with their next links intact but no holder, so they no longer point back at
    // the pending record.
    for (LightNode* l = chain; l; l = l->next) l->chainScene = nullptr;
    return chain;
}

void VRMLPendingLightAdd(void* light) {
    auto* l = static_cast<LightNode*>(light);
    // Overwrites the light's next link, so the light must not be on another chain when it is
    // added.
    l->next = gPendingLights.lightChain;
    gPendingLights.lightChain = l;
    l->chainScene = &gPendingLights;
}

void VRMLPendingLightsHandOver(void* scene) {
    // Given anything but a scene, the lights simply stay pending.
    if (!scene || nodeGetClassId(scene) != kClassScene) return;
    auto* s = static_cast<SceneNode*>(scene);
    // The pending lights go behind the scene's own: a scene with A and pending C, B ends up as A,
    // C, B.
    LightNode** end = &s->lightChain;
    while (*end) end = &(*end)->next;
    *end = gPendingLights.lightChain;
    gPendingLights.lightChain = nullptr;
    // *end is now the first light moved, so the scene's earlier lights are not touched; with
    // nothing pending it is null and the loop does not run.
    for (LightNode* l = *end; l; l = l->next) l->chainScene = s;
}
