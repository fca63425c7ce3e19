// The VRML parser core. Holds: the current token is always scanned ahead;
// every expectation either consumes the token it accepts or leaves it and
// fails with -1; group nodes are never parsed recursively (their handler
// stops at the first child), so a step does a bounded amount of work and
// nesting depth costs only the open-group stack; a record on the open-group
// stack is still being defined and cannot be USEd, so no group can contain
// itself.
#include "core/VRML/VRMLPARS.h"

#include <cstdio>
#include <cstring>

#include "core/VRML/VRMLBILD.h"
#include "core/VRML/VRMLFILE.h"
#include "core/VRML/VRMLHASH.h"
#include "core/VRML/VRMLINPT.h"
#include "core/VRML/VRMLLEX.h"
#include "core/VRML/VRMLNODE.h"
#include "core/VRML/VRMLTOKS.h"
#include "core/VRML/carray.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"

namespace {

// One keyword table is shared by the parse states, which borrow it as s->keywords and do not free
// it. VRMLParseTableFree must therefore wait until no state is still in use.
VRMLHashTable* gKeywords = nullptr;
// Indexed by token code. A null entry means the code cannot begin a node, and the callers turn it
// into a syntax error.
VRMLParseHandler gDispatch[kVRMLTokenCount];
constexpr int32_t kSyntax = -1;
constexpr int32_t kPerBlock = 256;

// Keywords, codes 15 to 272, count as words too, so a name may be spelled like a keyword, as in
// "DEF Sphere Sphere { }".
bool isWordLike(uint32_t k) {
    return k == VRMLTOK_ID || k == VRMLTOK_STRING || (k >= 15 && k <= 272);
}
bool isNodeCode(int32_t k) {
    // A subrange of the keyword codes above. VRMLParseTableInit fills exactly this range with
    // VRMLSkipNode first, so the two bounds must change together.
    return k >= 15 && k <= 74;
}
// VRMLParseStep pushes these kinds on the open-group stack once their handler returns. A kind
// added here also needs a case in VRMLCloseGroup, whose default closes the group without
// collapsing it or restoring any state.
bool isGroupCode(int32_t k) {
    return k == VRMLTOK_GROUP || k == VRMLTOK_SEPARATOR || k == VRMLTOK_TRANSFORMSEPARATOR ||
           k == VRMLTOK_LEVELOFDETAIL || k == VRMLTOK_WWWANCHOR || k == VRMLTOK_SWITCH;
}

// With first null the array starts empty; otherwise it starts with that one element, which is how
// the traversal gets its default coordinate and material values.
int32_t makeArray(ChunkedArray** a, int32_t elementSize, const void* first) {
    if (int32_t rc = carrCreate(a, elementSize, kPerBlock); rc < 0) return rc;
    if (first) carrAppend(*a, first);
    return 0;
}

// Leaves the stack with storage but no level in use. The caller must push once before items[0]
// counts as the base matrix.
int32_t stackInit(VRMLMatrixStack* st) {
    st->items = static_cast<VRMLMatrix*>(memAlloc(8 * sizeof(VRMLMatrix)));
    if (!st->items) return errNoMemory;
    st->capacity = 8;
    st->depth = 0;
    return 0;
}

constexpr VRMLMatrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};

// Skips tokens from the current one, counting braces from depth, until the
// brace that brings the depth to 0 (consumed when consume is set). -1 at the
// end of input.
int32_t skipBraces(VRMLParseState* s, int32_t depth, bool consume) {
    for (;;) {
        uint32_t k = s->token.kind;
        if (k == VRMLTOK_EOF) return kSyntax;
        if (k == VRMLTOK_LCURLY) depth++;
        // Only a closing brace lowers the depth. From depth 1, the tokens "a { b } }" take it to
        // 2, back to 1 and then to 0, so the second closing brace ends the skip. Without consume
        // that brace stays current for the caller to see.
        if (k == VRMLTOK_RCURLY && --depth == 0) {
            if (consume) VRMLAdvance(s);
            return 0;
        }
        VRMLAdvance(s);
    }
}

// One element of a multi-valued field: n floats, an integer or a text.
enum class Elem { vec3, vec2, flt, lng, str };

// A number token taken as VRMLExpectFloat takes it; false, with the
// token left, for any other kind.
bool takeFloat(VRMLParseState* s, float* out) {
    const VRMLTokenRecord& t = s->token;
    if (t.kind == VRMLTOK_FLOAT)
        *out = t.value.f;
    else if (t.kind == VRMLTOK_LONG)
        *out = static_cast<float>(t.value.i);
    else
        return false;
    // The value is already copied out, which has to come first because advancing overwrites
    // s->token, and t refers to it.
    VRMLAdvance(s);
    return true;
}

int32_t readFloat(VRMLParseState* s, float* out) {
    // The short path takes both number kinds. What is left goes to VRMLExpectFloat, so the failure
    // code and the untouched token are the same as for other expectations.
    return takeFloat(s, out) ? 0 : VRMLExpectFloat(s, out);
}

// The caller's out must suit e: three or two floats, one float, one int32_t, or a char* that
// receives an owned copy. A vector that fails part way has already consumed its earlier numbers.
int32_t readElem(VRMLParseState* s, Elem e, void* out) {
    switch (e) {
        case Elem::vec3:
        case Elem::vec2: {
            float* f = static_cast<float*>(out);
            int n = e == Elem::vec3 ? 3 : 2;
            for (int i = 0; i < n; ++i)
                if (int32_t rc = readFloat(s, &f[i]); rc < 0) return rc;
            return 0;
        }
        case Elem::flt:
            return readFloat(s, static_cast<float*>(out));
        case Elem::lng:
            if (s->token.kind == VRMLTOK_LONG) {
                *static_cast<int32_t*>(out) = s->token.value.i;
                VRMLAdvance(s);
                return 0;
            }
            return VRMLExpectToken(s, VRMLTOK_LONG, out);
        case Elem::str: {
            // Cleared first because VRMLExpectText frees the string it replaces, and out is a raw
            // buffer that may still hold the bytes of an earlier element.
            char** p = static_cast<char**>(out);
            *p = nullptr;
            return VRMLExpectText(s, p);
        }
    }
    return kSyntax;
}

size_t elemSize(Elem e) {
    switch (e) {
        case Elem::vec3:
            return 3 * sizeof(float);
        case Elem::vec2:
            return 2 * sizeof(float);
        case Elem::flt:
            return sizeof(float);
        case Elem::lng:
            return sizeof(int32_t);
        case Elem::str:
            return sizeof(char*);
    }
    return 0;
}

// The multi-valued syntax: one element, or "[" elements "]" with "," between
// them and allowed after the last. "[ ]" leaves the array as it was. A null
// array reads and discards.
int32_t readMF(VRMLParseState* s, ChunkedArray* a, Elem e, int32_t* count, int32_t counted) {
    // Large enough for the biggest element, three floats or 12 bytes, and aligned so that it can
    // also hold a char*.
    alignas(8) uint8_t buf[16];
    // The element in buf counted and appended (a string freed where it is
    // not kept).
    auto keep = [&]() -> int32_t {
        // Counts elements equal to counted while they are read, which saves the caller a second
        // pass. With counted -1, the list "0 1 2 -1 2 1 3 -1" adds 2 to *count.
        if (count && e == Elem::lng && *reinterpret_cast<int32_t*>(buf) == counted) (*count)++;
        if (!a) {
            if (e == Elem::str) memFree(*reinterpret_cast<char**>(buf));
            return 0;
        }
        carrAppend(a, buf);
        // A failed append shows only in the array's failed flag. The array did not take the string
        // in that case, so it is freed here.
        if (a->failed) {
            if (e == Elem::str) memFree(*reinterpret_cast<char**>(buf));
            return errNoMemory;
        }
        return 0;
    };
    auto one = [&]() -> int32_t {
        if (int32_t rc = readElem(s, e, buf); rc < 0) return rc;
        return keep();
    };
    // Drops the old values just before the first new one is read, so a field given twice keeps the
    // last list. Strings are owned by the array and must be freed before the rewind forgets them.
    // With a null array the count is left alone too.
    auto empty = [&]() {
        if (!a) return;
        if (e == Elem::str) VRMLFreeStrings(a);
        carrRewind(a);
        if (count) *count = 0;
    };
    (void)elemSize;
    if (s->token.kind != VRMLTOK_LBRACKET) {
        empty();
        return one();
    }
    VRMLAdvance(s);
    // This return comes before empty(), and that order is what lets "[ ]" keep the reader's
    // default values and the count.
    if (s->token.kind == VRMLTOK_RBRACKET) {
        VRMLAdvance(s);
        return 0;
    }
    empty();
    // Numbers and their commas straight from the read-ahead while they are
    // plain; the tokens as usual after the first that is not.
    const int32_t quick = e == Elem::vec3 ? 3 : e == Elem::vec2 ? 2 : e == Elem::str ? 0 : 1;
    for (;;) {
        if (int32_t rc = one(); rc < 0) return rc;
        if (s->token.kind == VRMLTOK_COMMA) {
            // In "[1 2 3, 4 5 6, 7 8 9]" the first vector comes through one(), and those after its
            // comma may be taken here, each stored through the same keep() so counting and
            // failures do not differ. The loop relies on a comma still being the current token
            // when it ends, as the advance below steps over it.
            while (quick && VRMLLexListElement(s, quick, e == Elem::lng, buf))
                if (int32_t rc = keep(); rc < 0) return rc;
            VRMLAdvance(s);
            // A bracket straight after a comma ends the list, which is how "[1, 2, ]" is accepted.
            if (s->token.kind == VRMLTOK_RBRACKET) break;
            continue;
        }
        if (s->token.kind == VRMLTOK_RBRACKET) break;
        return kSyntax;
    }
    VRMLAdvance(s);
    return 0;
}

// A "|"-separated value list in parentheses, or one value; each value's
// code goes to apply, which returns false to refuse it.
template <class F>
int32_t readMask(VRMLParseState* s, F apply) {
    // The token is consumed only after apply accepts it, so a refused word is still current when
    // the error is reported.
    auto value = [&]() -> int32_t {
        int32_t k = static_cast<int32_t>(s->token.kind);
        if (!apply(k)) return kSyntax;
        VRMLAdvance(s);
        return 0;
    };
    // Without parentheses exactly one value is read, and a "|" after it is left for the caller.
    // Empty parentheses fail, since value() is asked for a word before the closing one is looked
    // for.
    if (s->token.kind != VRMLTOK_LPAREN) return value();
    VRMLAdvance(s);
    for (;;) {
        if (int32_t rc = value(); rc < 0) return rc;
        if (s->token.kind == VRMLTOK_BAR) {
            VRMLAdvance(s);
            continue;
        }
        if (s->token.kind != VRMLTOK_RPAREN) return kSyntax;
        VRMLAdvance(s);
        return 0;
    }
}

// Reads and discards a value of a declared field type; types that are not
// read leave the value for the next field name.
int32_t skipDeclared(VRMLParseState* s, int32_t type) {
    // VRMLTOK_ERROR as the opening token tells VRMLSkipValue that no bracketed form exists, so a
    // single-valued field followed by "[" is refused.
    constexpr int32_t none = VRMLTOK_ERROR;
    auto single = [&](int32_t element, int32_t n) {
        return VRMLSkipValue(s, element, n, none, none, none);
    };
    auto list = [&](int32_t element, int32_t n) {
        return VRMLSkipValue(s, element, n, VRMLTOK_LBRACKET, VRMLTOK_RBRACKET, VRMLTOK_COMMA);
    };
    switch (type) {
        case VRMLTOK_SFBITMASK:
            return VRMLSkipValue(s, VRMLTOK_ID, 1, VRMLTOK_LPAREN, VRMLTOK_RPAREN, VRMLTOK_BAR);
        case VRMLTOK_SFBOOL:
            return single(kVRMLWantBool, 1);
        case VRMLTOK_SFCOLOR:
        case VRMLTOK_SFVEC3F:
            return single(VRMLTOK_FLOAT, 3);
        case VRMLTOK_SFENUM:
        case VRMLTOK_SFSTRING:
            return single(VRMLTOK_STRING, 1);
        case VRMLTOK_SFFLOAT:
            return single(VRMLTOK_FLOAT, 1);
        case VRMLTOK_SFIMAGE: {
            int32_t w = 0, h = 0, c = 0;
            if (int32_t rc = VRMLExpectToken(s, VRMLTOK_LONG, &w); rc < 0) return rc;
            if (int32_t rc = VRMLExpectToken(s, VRMLTOK_LONG, &h); rc < 0) return rc;
            if (int32_t rc = VRMLExpectToken(s, VRMLTOK_LONG, &c); rc < 0) return rc;
            if (w < 0 || h < 0 || c < 0 || c > 4) return kSyntax;
            // The product is formed in 64 bits because two large int32_t sizes would overflow.
            // Each pixel is one integer token whatever the component count, so a 2 by 3 image with
            // 4 components has 6 values after its three header numbers. The loop stops at the
            // first token that is not an integer, so a huge declared size costs no more than the
            // input supplies.
            int64_t n = static_cast<int64_t>(w) * h;
            for (int64_t k = 0; k < n; ++k)
                if (int32_t rc = single(VRMLTOK_LONG, 1); rc < 0) return rc;
            return 0;
        }
        case VRMLTOK_SFLONG:
            return single(VRMLTOK_LONG, 1);
        case VRMLTOK_SFMATRIX:
            return single(VRMLTOK_FLOAT, 16);
        case VRMLTOK_SFROTATION:
            return single(VRMLTOK_FLOAT, 4);
        case VRMLTOK_SFVEC2F:
            return single(VRMLTOK_FLOAT, 2);
        case VRMLTOK_MFCOLOR:
        case VRMLTOK_MFVEC3F:
            return list(VRMLTOK_FLOAT, 3);
        case VRMLTOK_MFLONG:
            return list(VRMLTOK_LONG, 1);
        case VRMLTOK_MFSTRING:
            return list(VRMLTOK_STRING, 1);
        case VRMLTOK_MFVEC2F:
            return list(VRMLTOK_FLOAT, 2);
        default:
            return 0;  // MFFloat, SFNode, MFNode, SFTime: not read
    }
}

void showError(VRMLParseState* s, int32_t rc) {
    char text[64];
    const VRMLTokenRecord& t = s->token;
    if (t.kind == VRMLTOK_FLOAT)
        snprintf(text, sizeof text, "%f", static_cast<double>(t.value.f));
    else if (t.kind == VRMLTOK_LONG)
        snprintf(text, sizeof text, "%d", t.value.i);
    (void)text;  // the trace hook would get the token; there is no log
    char why[80];
    if (rc == kVRMLErrTooDeep)
        snprintf(why, sizeof why, "Groups are nested more than %d levels deep.", kVRMLMaxNesting);
    // A null reason is passed for everything but the nesting limit. The line is where the input
    // stands now, and as one token is scanned ahead it can lie past the faulty text.
    VRMLShowParseError(static_cast<int32_t>(s->input->line), s->input->url ? s->input->url : "",
                       rc == kVRMLErrTooDeep ? why : nullptr);
}

}  // namespace

// ---- module start

int32_t VRMLParseTableInit() {
    // The keyword table is kept if it exists, while the dispatch table is rebuilt on each call, so
    // calling this again is harmless.
    if (!gKeywords)
        if (int32_t rc = VRMLKeywordHashInit(&gKeywords); rc < 0) return rc;
    for (VRMLParseHandler& h : gDispatch) h = nullptr;
    // Known node kinds first get the skipping handler, and the parse table then overrides those it
    // handles. In the other order the handlers would be lost. The table ends at its VRMLTOK_ERROR
    // entry.
    for (int32_t k = 15; k <= 74; ++k) gDispatch[k] = VRMLSkipNode;
    for (const VRMLParseTableEntry* e = VRMLParseTable; e->code != VRMLTOK_ERROR; ++e)
        gDispatch[e->code] = e->handler;
    VRMLBuildTableInit();
    return 0;
}

void VRMLParseTableFree() {
    VRMLHashFree(&gKeywords);
}

VRMLHashTable* VRMLKeywords() {
    return gKeywords;
}

// ---- parse state life

int32_t VRMLParseStateInit(VRMLInputSource* input, void* ownerGroup, VRMLParseState* s) {
    // Fields not set in this function, such as groupCount, hiddenFrom and fieldDecls, must arrive
    // zeroed, since the parse step and the release read them. The input must already stand past
    // its header line, as the last step here scans the first token.
    s->sides = 20;
    s->rings = 2;
    s->input = input;
    s->keywords = gKeywords;
    s->line = static_cast<int32_t>(input->line);  // past the header line
    s->ownerGroup = ownerGroup;
    s->flagMask = ownerGroup ? nodeHeader(ownerGroup)->flags & 0x4B : 0;
    const float half[3] = {0.5f, 0.5f, 0.5f};
    memcpy(s->sceneInfo.fogColor, half, sizeof half);
    memcpy(s->sceneInfo.backgroundColor, half, sizeof half);
    s->sceneInfo.fogNear = 1;
    s->sceneInfo.fogFar = 500;
    VRMLTraversal& t = s->traversal;
    t.materialBinding = VRMLTOK_DEFAULT;
    t.vertexOrdering = VRMLTOK_UNKNOWNORDERING;
    t.shapeType = VRMLTOK_UNKNOWNSHAPETYPE;
    t.faceType = VRMLTOK_CONVEX;
    t.creaseAngle = 0.5f;
    t.placement = {0, 0, 1, 1, 0, 259};
    t.font.size = 10.0f;
    t.font.family = VRMLTOK_SERIF_ENUM;
    const float origin[3] = {0, 0, 0}, amb[3] = {0.2f, 0.2f, 0.2f}, dif[3] = {0.8f, 0.8f, 0.8f};
    const float shin = 0.2f, transp = 0.0f;
    int32_t rc = 0;
    // Each step runs only if those before it succeeded. After a failure the parts already made
    // stay in s, and VRMLParseStateRelease frees them.
    if (rc >= 0) rc = VRMLHashCreate(&s->defTable);
    if (rc >= 0) s->defTable->nodeValues = 1;
    if (rc >= 0) rc = makeArray(&t.coords, 12, origin);
    if (rc >= 0) rc = makeArray(&t.ambient, 12, amb);
    if (rc >= 0) rc = makeArray(&t.diffuse, 12, dif);
    if (rc >= 0) rc = makeArray(&t.specular, 12, origin);
    if (rc >= 0) rc = makeArray(&t.emissive, 12, origin);
    if (rc >= 0) rc = makeArray(&t.shininess, 4, &shin);
    if (rc >= 0) rc = makeArray(&t.transparency, 4, &transp);
    if (rc >= 0) rc = makeArray(&t.cameras, sizeof(void*), nullptr);
    if (rc >= 0) rc = makeArray(&s->defChildren, sizeof(void*), nullptr);
    if (rc >= 0) rc = stackInit(&s->modelStack);
    if (rc >= 0) rc = stackInit(&s->textureStack);
    if (rc >= 0) rc = VRMLTransformPush(s);
    if (rc >= 0) rc = VRMLGroupPush(s, nullptr);
    if (rc >= 0) {
        // Entry 0 stands for the owner group and has no record. It is why VRMLCloseGroup treats a
        // count of 1 as "no group open". The base matrices are written after the push, so they
        // start as identity whatever the push put there.
        s->groups[0].group = ownerGroup;
        s->modelStack.items[0] = kIdentity;
        s->textureStack.items[0] = kIdentity;
        VRMLAdvance(s);
    }
    return rc;
}

int32_t VRMLParseStateCopy(const VRMLParseState* from, void* ownerGroup, VRMLParseState* s) {
    s->sides = from->sides;
    s->rings = from->rings;
    s->keywords = from->keywords;
    s->cameraCounter = from->cameraCounter;
    s->ownerGroup = ownerGroup;
    s->flagMask = ownerGroup ? nodeHeader(ownerGroup)->flags & 0x4B : 0;
    s->sceneInfo.fogColor[0] = s->sceneInfo.fogColor[1] = s->sceneInfo.fogColor[2] = 0.5f;
    s->sceneInfo.backgroundColor[0] = s->sceneInfo.backgroundColor[1] =
        s->sceneInfo.backgroundColor[2] = 0.5f;
    s->sceneInfo.fogNear = 1;
    s->sceneInfo.fogFar = 500;
    // The copy begins with the properties in force in the other state, but with its own empty DEF
    // table, so names do not cross over. No input is attached and no token is scanned;
    // VRMLParseStateReset must do both before parsing starts.
    int32_t rc = VRMLStateSave(from, &s->traversal);
    if (rc >= 0) rc = VRMLHashCreate(&s->defTable);
    if (rc >= 0) s->defTable->nodeValues = 1;
    if (rc >= 0) rc = makeArray(&s->defChildren, sizeof(void*), nullptr);
    if (rc >= 0) rc = stackInit(&s->modelStack);
    if (rc >= 0) rc = stackInit(&s->textureStack);
    if (rc >= 0) rc = VRMLTransformPush(s);
    if (rc >= 0) rc = VRMLGroupPush(s, nullptr);
    if (rc >= 0) {
        s->groups[0].group = ownerGroup;
        s->modelStack.items[0] = kIdentity;
        s->textureStack.items[0] = kIdentity;
    }
    return rc;
}

// Reuses a state for another input. The DEF names and open groups of the previous one go, while
// s->traversal and the scene info are not set back to defaults. A matrix given here becomes the
// base of the model stack, and null means identity.
int32_t VRMLParseStateReset(VRMLInputSource* input, VRMLParseState* s, const VRMLMatrix* matrix) {
    s->modelStack.depth = 0;
    s->textureStack.depth = 0;
    if (int32_t rc = VRMLTransformPush(s); rc < 0) return rc;
    s->modelStack.items[0] = matrix ? *matrix : kIdentity;
    s->textureStack.items[0] = kIdentity;
    s->input = input;
    s->line = static_cast<int32_t>(input->line);
    VRMLHashFree(&s->defTable);
    if (int32_t rc = VRMLHashCreate(&s->defTable); rc < 0) return rc;
    s->defTable->nodeValues = 1;
    while (s->groupCount > 1) VRMLGroupPop(s);
    s->hiddenFrom = 0;
    s->flagMask = s->ownerGroup ? nodeHeader(s->ownerGroup)->flags & 0x4B : 0;
    if (!s->defChildren)
        if (int32_t rc = makeArray(&s->defChildren, sizeof(void*), nullptr); rc < 0) return rc;
    VRMLAdvance(s);
    return 0;
}

void VRMLParseStateRelease(VRMLParseState* s) {
    VRMLHashFree(&s->defTable);
    VRMLHashFree(&s->fieldDecls);
    while (s->groupCount > 0) VRMLGroupPop(s);
    memFree(s->groups);
    s->groups = nullptr;
    s->groupCapacity = 0;
    VRMLTraversalRelease(&s->traversal);
    carrRelease(&s->defChildren);
    memFreeAndClear(&s->modelStack.items);
    memFreeAndClear(&s->textureStack.items);
    memFreeAndClear(&s->cameraToSelect);
    memFreeAndClear(&s->sceneInfo.environName);
    memFreeAndClear(&s->sceneInfo.backgroundName);
}

void VRMLParseStateFree(VRMLParseState** var) {
    if (!var || !*var) return;
    VRMLParseStateRelease(*var);
    memFree(*var);
    *var = nullptr;
}

// ---- token expectations

void VRMLAdvance(VRMLParseState* s) {
    VRMLNextToken(s, &s->token);
}

// The type behind out follows wanted: uint16_t for kVRMLWantBool, float, int32_t, or a char buffer
// with room for the whole token text and its terminator. With out null the token is only checked
// and consumed. On -1 nothing is written and the token stays.
int32_t VRMLExpectToken(VRMLParseState* s, int32_t wanted, void* out) {
    const VRMLTokenRecord& t = s->token;
    auto text = [&]() {
        if (out) memcpy(out, t.value.text, strlen(t.value.text) + 1);
    };
    int32_t k = static_cast<int32_t>(t.kind);
    bool ok = false;
    if (k == VRMLTOK_ID) {
        ok = wanted == VRMLTOK_ID || wanted == VRMLTOK_STRING;
        if (ok) text();
    } else if (k == VRMLTOK_STRING) {
        ok = wanted == VRMLTOK_STRING;
        if (ok) text();
    } else if (k == VRMLTOK_FLOAT) {
        ok = wanted == VRMLTOK_FLOAT;
        if (ok && out) *static_cast<float*>(out) = t.value.f;
    } else if (k == VRMLTOK_LONG) {
        int32_t v = t.value.i;
        // An integer satisfies three requests: 1 reads as a true boolean, as 1.0f or as the
        // integer 1. The number 2 is refused as a boolean, and a float token is never accepted for
        // an integer.
        if (wanted == kVRMLWantBool && (v == 0 || v == 1)) {
            ok = true;
            if (out) *static_cast<uint16_t*>(out) = static_cast<uint16_t>(v);
        } else if (wanted == VRMLTOK_FLOAT) {
            ok = true;
            if (out) *static_cast<float*>(out) = static_cast<float>(v);
        } else if (wanted == VRMLTOK_LONG) {
            ok = true;
            if (out) *static_cast<int32_t*>(out) = v;
        }
    } else if ((k == VRMLTOK_TRUE || k == VRMLTOK_FALSE) && wanted == kVRMLWantBool) {
        ok = true;
        if (out) *static_cast<uint16_t*>(out) = k == VRMLTOK_TRUE ? 1 : 0;
    } else if (k >= 15 && k <= 272) {
        // A keyword matches its own code or a request for any word, which lets names and strings
        // be spelled like keywords.
        ok = wanted == VRMLTOK_ID || wanted == VRMLTOK_STRING || wanted == k;
        if (ok) text();
    } else {
        ok = wanted == k;
        if (ok) text();
    }
    if (!ok) return kSyntax;
    VRMLAdvance(s);
    return 0;
}

int32_t VRMLExpectFloat(VRMLParseState* s, float* out) {
    return VRMLExpectToken(s, VRMLTOK_FLOAT, out);
}

int32_t VRMLExpectText(VRMLParseState* s, char** owned) {
    if (!isWordLike(s->token.kind)) return kSyntax;
    void* copy = nullptr;
    // The copy is made before the old string is freed, so *owned keeps its value when memory runs
    // out. *owned must be null or a heap string on entry. The advance comes last because it
    // overwrites the text being copied.
    if (memDup(s->token.value.text, &copy, strlen(s->token.value.text) + 1) < 0) return errNoMemory;
    memFree(*owned);
    *owned = static_cast<char*>(copy);
    VRMLAdvance(s);
    return 0;
}

// ---- value readers

int32_t VRMLReadPartsMask(VRMLParseState* s, uint16_t* out, int32_t nodeCode) {
    *out = 0;
    // "(SIDES | BOTTOM)" gives 1 | 4 = 5, and ALL gives 7. TOP is refused for a cone, which fails
    // the whole field, so *out counts only when the result is 0.
    return readMask(s, [&](int32_t k) {
        switch (k) {
            case VRMLTOK_SIDES:
                *out |= 1;
                return true;
            case VRMLTOK_TOP:
                *out |= 2;
                return nodeCode != VRMLTOK_CONE;
            case VRMLTOK_BOTTOM:
                *out |= 4;
                return true;
            case VRMLTOK_ALL:
                *out |= 7;
                return true;
            default:
                return false;
        }
    });
}

int32_t VRMLReadFontStyleMask(VRMLParseState* s, uint16_t* out) {
    // Unlike the parts mask, *out is not cleared first: BOLD and ITALIC add to what the caller put
    // there, and NONE clears it. From 0, "(BOLD | ITALIC)" gives 0x11.
    return readMask(s, [&](int32_t k) {
        switch (k) {
            case VRMLTOK_NONE:
                *out = 0;
                return true;
            case VRMLTOK_BOLD_ENUM:
                *out |= 1;
                return true;
            case VRMLTOK_ITALIC_ENUM:
                *out |= 0x10;
                return true;
            default:
                return false;
        }
    });
}

int32_t VRMLReadMFVec3f(VRMLParseState* s, ChunkedArray* a) {
    return readMF(s, a, Elem::vec3, nullptr, 0);
}
int32_t VRMLReadMFVec2f(VRMLParseState* s, ChunkedArray* a) {
    return readMF(s, a, Elem::vec2, nullptr, 0);
}
int32_t VRMLReadMFLong(VRMLParseState* s, ChunkedArray* a, int32_t* count, int32_t countedValue) {
    return readMF(s, a, Elem::lng, count, countedValue);
}
int32_t VRMLReadMFFloat(VRMLParseState* s, ChunkedArray* a) {
    return readMF(s, a, Elem::flt, nullptr, 0);
}
int32_t VRMLReadMFString(VRMLParseState* s, ChunkedArray* a) {
    return readMF(s, a, Elem::str, nullptr, 0);
}

void VRMLFreeStrings(ChunkedArray* a) {
    if (!a) return;
    char* p = nullptr;
    for (int32_t i = 0; carrGetAt(a, i, &p) == 0; ++i) memFree(p);
    // Without the rewind the array would still hold the freed pointers, and a second call would
    // free them again.
    carrRewind(a);
}

// ---- the parse step

VRMLNode* VRMLCurrentGroupRecord(VRMLParseState* s) {
    return s->groupCount > 0 ? s->groups[s->groupCount - 1].record : nullptr;
}

// Lets a number serve as a name. DEF and USE both come through here, so equal spellings match:
// "DEF 12" and "USE 12" both give "12". An integer and a float do not match, since 1 becomes "1"
// and 1.0 becomes "1.000000".
void VRMLNameFromNumber(VRMLParseState* s) {
    VRMLTokenRecord& t = s->token;
    if (t.kind == VRMLTOK_FLOAT) {
        float f = t.value.f;
        snprintf(t.value.text, sizeof t.value.text, "%f", static_cast<double>(f));
        t.kind = VRMLTOK_ID;
    } else if (t.kind == VRMLTOK_LONG) {
        int32_t i = t.value.i;
        snprintf(t.value.text, sizeof t.value.text, "%d", i);
        t.kind = VRMLTOK_ID;
    }
}

int32_t VRMLReadDef(VRMLParseState* s, int32_t* kind, char** name) {
    *kind = VRMLTOK_ERROR;
    *name = nullptr;
    // A missing DEF is no error: the result is 0 with *kind VRMLTOK_ERROR and *name null.
    // Otherwise the caller owns *name and must free it.
    if (s->token.kind != VRMLTOK_DEF) return 0;
    VRMLAdvance(s);
    VRMLNameFromNumber(s);
    if (int32_t rc = VRMLExpectText(s, name); rc < 0) return rc;
    *kind = VRMLTOK_DEF;
    return 0;
}

int32_t VRMLDefRegister(VRMLParseState* s, VRMLNode* node, const char* name) {
    // The table's reference is taken only after the add succeeds, so a failure leaves the count
    // and defFlag unchanged. defFlag later tells the parse step, when the group closes, to lower
    // the DEF depth again.
    if (int32_t rc = VRMLHashAddOwned(s->defTable, name, reinterpret_cast<intptr_t>(node)); rc < 0)
        return rc;
    node->defFlag = 1;
    VRMLNodeAddRef(node);
    return 0;
}

int32_t VRMLUse(VRMLParseState* s, VRMLNode** out) {
    VRMLNameFromNumber(s);
    if (!isWordLike(s->token.kind)) return kSyntax;
    intptr_t value = 0;
    // The table holds only names registered so far, so a USE ahead of its DEF fails. A group is
    // registered before its children are read, so its name can be found while it is still open;
    // the scan below exists for that case.
    if (VRMLHashFind(s->defTable, s->token.value.text, &value) < 0) return kSyntax;
    VRMLNode* node = reinterpret_cast<VRMLNode*>(value);
    // A group still open is being defined: using it inside itself would
    // make the group contain itself.
    for (int32_t i = 0; i < s->groupCount; ++i)
        if (s->groups[i].record == node) return kSyntax;
    // This reference belongs to the caller, and the parse step releases it at its end.
    VRMLNodeAddRef(node);
    *out = node;
    VRMLAdvance(s);
    return VRMLBuildNode(s, node);
}

int32_t VRMLCloseGroup(VRMLParseState* s, VRMLNode** out) {
    *out = nullptr;
    if (s->groupCount <= 1) return 0;  // a stray "}" at the top
    VRMLNode* r = s->groups[s->groupCount - 1].record;
    int32_t rc = 0;
    switch (r->code) {
        case VRMLTOK_GROUP:
        case VRMLTOK_SWITCH:
            // A Group or Switch may have no scene object, and then there is nothing to collapse.
            if (r->object) VRMLGroupCollapse(s, r);
            break;
        case VRMLTOK_LEVELOFDETAIL:
            VRMLLodFinish(s, r);
            VRMLDefDepthDec(s);
            break;
        case VRMLTOK_SEPARATOR:
            VRMLGroupCollapse(s, r);
            VRMLStateRestore(s, r);
            break;
        case VRMLTOK_TRANSFORMSEPARATOR:
            VRMLGroupCollapse(s, r);
            VRMLTransformPop(s);
            break;
        case VRMLTOK_WWWANCHOR:
            VRMLGroupCollapse(s, r);
            VRMLStateRestore(s, r);
            rc = VRMLAnchorMake(s, r);
            break;
        default:
            break;
    }
    // The caller pops the stack entry and then still reads the record's defFlag. The extra
    // reference keeps the record alive until the end of the step.
    VRMLNodeAddRef(r);
    *out = r;
    return rc;
}

int32_t VRMLSkipValue(VRMLParseState* s, int32_t element, int32_t perValue, int32_t open,
                      int32_t close, int32_t separator) {
    // Reads one value as perValue elements and throws it away. The elements are still checked, so
    // a skipped field with the wrong kind of token is a syntax error.
    auto one = [&]() -> int32_t {
        for (int32_t k = 0; k < perValue; ++k) {
            int32_t rc = 0;
            if (element == VRMLTOK_FLOAT) {
                float f;
                rc = VRMLExpectFloat(s, &f);
            } else if (element == VRMLTOK_STRING) {
                char* text = nullptr;
                rc = VRMLExpectText(s, &text);
                memFree(text);
            } else if (element == VRMLTOK_ID) {
                // A word of a bit set: any word, string or keyword.
                if (!isWordLike(s->token.kind)) return kSyntax;
                VRMLAdvance(s);
            } else {
                // Scratch space only: the element codes that reach this branch store an integer or
                // a 16-bit boolean.
                int32_t value[2];
                rc = VRMLExpectToken(s, element, value);
            }
            if (rc < 0) return rc;
        }
        return 0;
    };
    // A type with a bracketed form may also be written as one bare value, so "[1 2 3]" style lists
    // and a lone value both pass.
    if (open == VRMLTOK_ERROR || static_cast<int32_t>(s->token.kind) != open) return one();
    VRMLAdvance(s);
    if (static_cast<int32_t>(s->token.kind) == close) {
        VRMLAdvance(s);
        return 0;
    }
    for (;;) {
        if (int32_t rc = one(); rc < 0) return rc;
        int32_t k = static_cast<int32_t>(s->token.kind);
        if (k == separator) {
            VRMLAdvance(s);
            // Only a list's comma may follow its last element.
            if (separator == VRMLTOK_COMMA && static_cast<int32_t>(s->token.kind) == close) break;
            continue;
        }
        if (k == close) break;
        return kSyntax;
    }
    VRMLAdvance(s);
    return 0;
}

int32_t VRMLSkipNode(VRMLParseState* s, const char*, VRMLNode** out) {
    *out = nullptr;
    // The parse step has already consumed the node's opening brace, hence depth 1. With *out null
    // no record joins the group and a DEF name is not registered.
    return skipBraces(s, 1, true);
}

int32_t VRMLSkipFieldDecls(VRMLParseState* s) {
    VRMLAdvance(s);
    if (s->token.kind != VRMLTOK_LBRACKET) return kSyntax;
    // Stops at the first closing bracket without counting nested ones.
    while (s->token.kind != VRMLTOK_RBRACKET) {
        if (s->token.kind == VRMLTOK_EOF) return kSyntax;
        VRMLAdvance(s);
    }
    VRMLAdvance(s);
    return 0;
}

// A node handler passes endFlag and gets 1 when its fields are over, either at the closing brace
// or at a word that is not a declared field, such as a child node; the token is then left in
// place. VRMLReadUnknownNode passes null, since it must get past whatever stands there. A declared
// field does not write the flag.
int32_t VRMLReadField(VRMLParseState* s, int32_t* endFlag) {
    uint32_t k = s->token.kind;
    if (k == VRMLTOK_RCURLY) {
        if (endFlag) *endFlag = 1;
        return 0;
    }
    if (!isWordLike(k)) return kSyntax;
    if (k == VRMLTOK_ISA) {
        VRMLAdvance(s);
        if (endFlag) *endFlag = 0;
        // The null array makes the reader check and discard the names.
        return readMF(s, nullptr, Elem::str, nullptr, 0);
    }
    intptr_t type = 0;
    if (s->fieldDecls && VRMLHashFind(s->fieldDecls, s->token.value.text, &type) == 0) {
        VRMLAdvance(s);
        return skipDeclared(s, static_cast<int32_t>(type));
    }
    if (endFlag) {
        *endFlag = 1;
        return 0;
    }
    if (!s->fieldDecls) return kSyntax;
    // Inside a self-describing node: a child node; skip it and whatever
    // follows, up to the enclosing node's closing brace.
    if (k != VRMLTOK_DEF && k != VRMLTOK_USE) {
        // After "Cube" the current token is the child's "{", so the skip goes from 1 to 2, returns
        // to 1 at the child's "}" and stops at 0 on the enclosing brace. That brace is left
        // unconsumed, because the caller's loop ends on it.
        VRMLAdvance(s);
        if (s->token.kind != VRMLTOK_LCURLY) return kSyntax;
    }
    return skipBraces(s, 1, false) < 0 ? kSyntax : 0;
}

int32_t VRMLReadIsA(VRMLParseState* s, const char* defName, VRMLNode** out, int32_t* code) {
    VRMLAdvance(s);  // isA
    int32_t chosen = VRMLTOK_ERROR;
    auto element = [&](bool first) -> int32_t {
        if (!isWordLike(s->token.kind)) return kSyntax;
        int32_t k = static_cast<int32_t>(s->token.kind);
        if (first) VRMLHashLookup(s->keywords, s->token.value.text, &k);
        // The first name that is a node kind wins; later ones are read only to get past them.
        if (chosen == VRMLTOK_ERROR && isNodeCode(k)) chosen = k;
        VRMLAdvance(s);
        return 0;
    };
    if (s->token.kind == VRMLTOK_LBRACKET) {
        VRMLAdvance(s);
        bool first = true;
        while (s->token.kind != VRMLTOK_RBRACKET) {
            if (int32_t rc = element(first); rc < 0) return rc;
            first = false;
            if (s->token.kind == VRMLTOK_COMMA) VRMLAdvance(s);
        }
        VRMLAdvance(s);
    } else if (int32_t rc = element(false); rc < 0) {
        return rc;
    }
    if (chosen == VRMLTOK_ERROR) return 0;
    *code = chosen;
    VRMLParseHandler h = gDispatch[chosen];
    return h ? h(s, defName, out) : kSyntax;
}

int32_t VRMLReadUnknownNode(VRMLParseState* s, const char* defName, VRMLNode** out, int32_t* code) {
    *out = nullptr;
    if (s->token.kind != VRMLTOK_FIELDS) return kSyntax;
    VRMLAdvance(s);
    if (s->token.kind != VRMLTOK_LBRACKET) return kSyntax;
    VRMLAdvance(s);
    VRMLHashTable* decls = nullptr;
    int32_t rc = VRMLHashCreate(&decls);
    while (rc >= 0 && s->token.kind != VRMLTOK_RBRACKET) {
        int32_t type = static_cast<int32_t>(s->token.kind);
        // Each declaration is a type word followed by a field name, with an optional comma after
        // the pair. The test depends on the field type codes lying together from VRMLTOK_SFBITMASK
        // to VRMLTOK_SFTIME.
        if (type < VRMLTOK_SFBITMASK || type > VRMLTOK_SFTIME) {
            rc = kSyntax;
            break;
        }
        VRMLAdvance(s);
        if (!isWordLike(s->token.kind)) {
            rc = kSyntax;
            break;
        }
        rc = VRMLHashAddOwned(decls, s->token.value.text, type);
        VRMLAdvance(s);
        if (rc >= 0 && s->token.kind == VRMLTOK_COMMA) VRMLAdvance(s);
        if (s->token.kind == VRMLTOK_EOF) rc = kSyntax;
    }
    if (rc < 0) {
        VRMLHashFree(&decls);
        return rc;
    }
    VRMLAdvance(s);  // "]"
    // The outer table is put back after the node, on failure too. While this one is installed, an
    // isA handler that calls VRMLReadField can also skip the extra fields declared here.
    VRMLHashTable* outer = s->fieldDecls;
    s->fieldDecls = decls;
    bool isA = false;
    while (rc >= 0 && s->token.kind != VRMLTOK_RCURLY) {
        if (s->token.kind == VRMLTOK_ISA) {
            isA = true;
            rc = VRMLReadIsA(s, defName, out, code);
            break;
        }
        rc = VRMLReadField(s, nullptr);
    }
    // With isA the rest of the node was handed to the chosen handler, so the brace is not consumed
    // here.
    if (rc >= 0 && !isA) VRMLAdvance(s);  // "}"
    VRMLHashFree(&s->fieldDecls);
    s->fieldDecls = outer;
    return rc;
}

namespace {
// A child of a Switch is built when whichChild names it: -3 all, -1 (or
// any other negative) none, n the nth.
void switchChildBegins(VRMLParseState* s) {
    // Inside a hidden child nothing is counted or chosen, so a Switch nested there cannot end the
    // hiding early.
    if (s->hiddenFrom) return;
    VRMLNode* g = VRMLCurrentGroupRecord(s);
    if (!g || g->code != VRMLTOK_SWITCH) return;
    int32_t index = g->data.switchNode.childrenSeen++;
    // Stores the stack height at the Switch. With groupCount 3 a hidden child group raises it to
    // 4, and hiding ends when it is back at 3; a hidden leaf never raises it, so hiding ends in
    // the same step.
    if (!VRMLSwitchChooses(g, index)) s->hiddenFrom = s->groupCount;
}
}  // namespace

// Handles one node, USE, closing brace or end of input, and reports which in *outCode; the end of
// input returns 0 with VRMLTOK_EOF. A group node is only opened here, and its children and closing
// brace come in later steps.
int32_t VRMLParseStep(VRMLParseState* s, int32_t* outCode) {
    int32_t defKind = VRMLTOK_ERROR;
    char* defName = nullptr;
    VRMLNode* node = nullptr;
    int32_t code = static_cast<int32_t>(s->token.kind);
    int32_t rc = VRMLReadDef(s, &defKind, &defName);
    if (rc >= 0) {
        code = static_cast<int32_t>(s->token.kind);
        VRMLAdvance(s);
        // A USE counts as a child of the Switch like a written-out node. This must run before the
        // node is built, since it decides whether the node is hidden.
        if (code != VRMLTOK_RCURLY && code != VRMLTOK_EOF) switchChildBegins(s);
        if (code == VRMLTOK_USE) {
            rc = defKind == VRMLTOK_DEF ? kSyntax : VRMLUse(s, &node);
        } else if (code == VRMLTOK_RCURLY) {
            rc = VRMLCloseGroup(s, &node);
        } else if (code == VRMLTOK_EOF) {
        } else if (s->token.kind != VRMLTOK_LCURLY) {
            rc = kSyntax;
        } else {
            VRMLAdvance(s);
            VRMLReaderStackEntry* top = VRMLReaderStackTop();
            // The height before the handler runs. If it has grown afterwards, the handler started
            // a nested reader, and the fields stored in top are what finishing the node later will
            // need.
            int32_t depth = gVRMLReaderStack.top;
            if (top) {
                top->nodeToken = code;
                top->defFlagToken = defKind;
                top->defName = defName;
            }
            if (isGroupCode(code) && s->groupCount >= kVRMLMaxNesting) {
                rc = kVRMLErrTooDeep;  // refused before the group opens
            } else if (code == VRMLTOK_ID) {
                rc = VRMLReadUnknownNode(s, defName, &node, &code);
            } else {
                VRMLParseHandler h =
                    code >= 0 && code < kVRMLTokenCount ? gDispatch[code] : nullptr;
                rc = h ? h(s, defName, &node) : kSyntax;
            }
            if (gVRMLReaderStack.top > depth) {
                // A nested reader fetches what the node needs; its
                // completion finishes the node and frees the name.
                *outCode = code;
                return rc;
            }
            // The name is freed at the end of this step, so the reader entry must not keep
            // pointing at it.
            if (top) top->defName = nullptr;
        }
    }
    if (rc >= 0 && node) {
        if (code == VRMLTOK_RCURLY) {
            VRMLGroupPop(s);
            if (node->defFlag) VRMLDefDepthDec(s);
        } else {
            // Inside a DEF'd group each child is also kept in its parent's record, for a later USE
            // to rebuild. This comes before the push below, because after it
            // VRMLCurrentGroupRecord would return the node itself.
            if (s->defDepth > 0)
                if (VRMLNode* g = VRMLCurrentGroupRecord(s)) rc = VRMLGroupAddChild(g, node);
            if (rc >= 0 && node->object) VRMLAttachObject(s, node);
            if (rc >= 0 && defName) rc = VRMLDefRegister(s, node, defName);
            // After a USE the code is VRMLTOK_USE, so a reused group is not opened again. The DEF
            // depth rises only once the push has succeeded, to match the decrease when the group
            // closes.
            if (rc >= 0 && isGroupCode(code)) {
                rc = VRMLGroupPush(s, node);
                if (rc >= 0 && defName) VRMLDefDepthInc(s);
            }
        }
    }
    // Back at the level of the Switch: its next child may be chosen.
    if (s->hiddenFrom && s->groupCount <= s->hiddenFrom) s->hiddenFrom = 0;
    if (rc < 0) showError(s, rc);
    // Drops the step's own reference. A DEF'd node lives on through the one taken by
    // VRMLDefRegister.
    VRMLNodeRelease(&node);
    memFree(defName);
    *outCode = code;
    return rc;
}
