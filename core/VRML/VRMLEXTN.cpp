// The builders that connect the reader to the rest of the program:
// textures (an image in the file becomes an image file; a named one is
// fetched when it is remote), inline worlds, hyperlinks, surroundings,
// sounds, and the program's own extension nodes. Holds: a remote texture
// or inline that must wait for the network leaves its node in the reader
// stack entry, whose completion finishes it; an inline never loads a world
// that already encloses it, so a world that includes itself stops.
#include "core/VRML/VRMLEXTN.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/VRML/VRMLBILD.h"
#include "core/VRML/VRMLHASH.h"
#include "core/VRML/VRMLFILE.h"
#include "core/VRML/VRMLINLN.h"
#include "core/VRML/VRMLINPT.h"
#include "core/VRML/VRMLLOAD.h"
#include "core/VRML/VRMLNODE.h"
#include "core/VRML/VRMLPARS.h"
#include "core/VRML/carray.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/net/cache.h"
#include "core/net/url.h"
#include "core/render/table.h"
#include "core/renderfront/imgsession.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/nodes/sound.h"
#include "core/scene/material/material.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

using namespace vlr;

namespace {

// Builds the nodes that reach outside the document: textures, inline worlds, anchors, sounds and
// the extension nodes. Texture and inline builders resolve a name against the document's URL and
// load it through a nested reader on gVRMLReaderStack; a level still on that stack after the call
// means the load is waiting, and the builder returns success without finishing. Other builders
// copy values into the traversal, which a Separator restores, or into the parse state, where the
// last node wins. VRMLBuildCombine instead merges polyhedra that earlier DEF records already made.
// Most failures leave a placeholder or nothing, so that the rest of the world still loads.
constexpr int32_t kMaxInlineDepth = 64;

int32_t replaceText(char** var, const char* text) {
    void* copy = nullptr;
    // Copied before the old string is freed, so a failure keeps the old value and text may even
    // point into it. Null text clears the variable.
    if (text && memDup(text, &copy, strlen(text) + 1) < 0) return errNoMemory;
    memFree(*var);
    *var = static_cast<char*>(copy);
    return 0;
}

const char* documentUrl(const VRMLParseState* s) {
    // Null when the state has no input or the input has no URL; callers pass that on as the
    // missing base of a relative name.
    return s->input && s->input->url ? s->input->url : nullptr;
}

// One pixel of an image field as bytes red, green, blue, alpha.
void pixelOf(int32_t v, int32_t components, uint8_t* px) {
    // Shifts the value as unsigned, so a first byte of 128 or more does not drag the sign along.
    auto b = [v](int shift) {
        return static_cast<uint8_t>((static_cast<uint32_t>(v) >> shift) & 0xFF);
    };
    switch (components) {
        case 1:
            px[0] = px[1] = px[2] = b(0);
            px[3] = 255;
            break;
        case 2:
            // The low byte is a transparency and is turned into an opacity: 0xFF40 gives grey 255
            // and alpha 255 - 64 = 191. The four-component case treats its low byte the same way.
            px[0] = px[1] = px[2] = b(8);
            px[3] = static_cast<uint8_t>(255 - b(0));
            break;
        case 3:
            px[0] = b(16);
            px[1] = b(8);
            px[2] = b(0);
            px[3] = 255;
            break;
        case 4:
            px[0] = b(24);
            px[1] = b(16);
            px[2] = b(8);
            px[3] = static_cast<uint8_t>(255 - b(0));
            break;
        default:
            break;  // the previous value stays
    }
}

// The image of the record into a "CTI" file named by the cache.
int32_t writeInlineImage(VRMLNode* n, char** out) {
    *out = nullptr;
    const auto& img = n->data.texture2;
    // Refused before a file name or session is taken, so there is nothing to give back yet.
    if (img.width <= 0 || img.height <= 0) return -1;
    char* name = nullptr;
    int32_t slot = -1;
    if (int32_t rc = VRMLTempFileName(nullptr, 1, &name, &slot); rc < 0) return rc;
    ImageSession* session = nullptr;
    if (imgSessionOpen(&session) != 0) {
        memFree(name);
        return -1;
    }
    Table* t = nullptr;
    int32_t rc = newTableObject(&t, session->context, kFileResident) == 0 ? 0 : -1;
    const int32_t res[2] = {img.width, img.height};
    char desc[96];
    snprintf(desc, sizeof desc, "compress=0 aspect=%ld,%ld pixeldepth=32",
             static_cast<long>(img.width), static_cast<long>(img.height));
    if (rc >= 0 && CreateTable(t, kDataRGBA8, res, imgSessionFindFormat(session, "CTI"), name,
                               kAccessWrite, desc) != 0)
        rc = -1;
    // Closing the definition once opens the rows for writing.
    if (rc >= 0 && closeTable(t) != 0) rc = -1;
    // Runs even after an earlier failure, and a lack of memory then replaces the code. That
    // matters to VRMLBuildTexture2, which passes on errNoMemory alone.
    auto* row = static_cast<uint8_t*>(memCalloc(static_cast<size_t>(img.width) * 4));
    if (!row) rc = errNoMemory;
    // Opaque black to begin with; a component count outside 1 to 4 leaves these bytes alone, so
    // the whole image comes out in this colour.
    uint8_t px[4] = {0, 0, 0, 255};
    int32_t index = 0;
    for (int32_t y = 0; rc >= 0 && y < img.height; ++y) {
        for (int32_t x = 0; x < img.width; ++x) {
            // Set afresh for each pixel, so a read past the end of a short pixel list that stores
            // nothing yields black and not the pixel before it.
            int32_t v = 0;
            (void)carrGetAt(img.pixels, index++, &v);
            pixelOf(v, img.components, px);
            memcpy(row + 4 * x, px, 4);
        }
        const int32_t at[2] = {0, y};
        int32_t done = 0;
        // A row that is written only in part counts as a failure, and the loop ends there.
        if (t->putRun(t, at, img.width, &done, row) != 0 || done != img.width) rc = -1;
    }
    memFree(row);
    // The table was made in the session's context, so it is released before the session closes.
    if (t) (void)releaseTable(t);
    imgSessionClose(session);
    if (rc < 0) {
        memFree(name);
        return rc;
    }
    *out = name;
    return 0;
}

// The inline that encloses the document the state reads, if any.
VRMLInlineRecord* enclosingInline(const VRMLParseState* s) {
    // Searches from the innermost reader down. A state that no reader on the stack is using falls
    // back to the lookup by state.
    for (int32_t i = gVRMLReaderStack.top; i >= 0; --i) {
        VRMLReader* r = gVRMLReaderStack.entries[i].reader;
        if (r && r->state == s) return r->inlineRecord;
    }
    return VRMLInlineOfState(s);
}

// True when url is the document being read or one that encloses it.
bool enclosesItself(const VRMLParseState* s, const char* url) {
    const char* doc = documentUrl(s);
    // URLs are compared byte for byte, so both sides must have been resolved in the same way.
    if (doc && strcmp(doc, url) == 0) return true;
    int32_t depth = 0;
    for (VRMLInlineRecord* r = enclosingInline(s); r; r = r->parent) {
        // A chain can grow without repeating a URL, so the 64th enclosing inline is treated as
        // self-inclusion whatever it is called. This also bounds the walk.
        if (++depth >= kMaxInlineDepth) return true;
        if (strcmp(r->url, url) == 0 || (r->rootUrl && strcmp(r->rootUrl, url) == 0)) return true;
    }
    return false;
}

int32_t makeAnchor(VRMLParseState* s, void* owner, const char* url, const char* description,
                   uint32_t flags) {
    void* a = nullptr;
    if (int32_t rc = urlAnchorCreate(&a); rc < 0) return rc;
    auto* u = static_cast<UrlAnchor*>(a);
    // Passed through a format because URLs may hold percent signs; text longer than the field is
    // cut and still terminated.
    snprintf(u->url, sizeof u->url, "%s", url);
    snprintf(u->urlDescription, sizeof u->urlDescription, "%s", description ? description : "");
    u->urlFlags |= flags;
    VRMLSetObjectName(a, url, 0);
    nodeHeader(a)->flags |= s->flagMask;
    int32_t rc = nodeAttachChild(owner, a);
    // Until it is attached the anchor belongs to this function; afterwards it belongs to the
    // owner's tree.
    if (rc < 0) (void)nodeDeleteTree(a);
    return rc;
}

// Makes the inline group, its record and its anchor; *group null when the
// name is empty.
int32_t makeInline(VRMLParseState* s, VRMLNode* n, bool withBox, void** groupOut,
                   VRMLInlineRecord** recordOut, bool* selfInclusion) {
    *groupOut = nullptr;
    *recordOut = nullptr;
    *selfInclusion = false;
    const auto& d = n->data.inlineNode;
    // Success without a group, so callers have to test the group as well as the code.
    if (!d.name || !d.name[0]) return 0;
    char* url = nullptr;
    if (int32_t rc = VRMLResolveUrl(documentUrl(s), d.name, &url); rc < 0) return rc;
    void* g = nullptr;
    int32_t rc = groupCreateInline(&g);
    if (rc >= 0) {
        auto* gn = static_cast<GroupNode*>(g);
        if (withBox)
            for (int k = 0; k < 3; ++k) {
                // A centre of 1 and a size of 4 give the range -1 to 3 on that axis.
                gn->inlineBox.min[k] = d.bboxCenter[k] - d.bboxSize[k] / 2;
                gn->inlineBox.max[k] = d.bboxCenter[k] + d.bboxSize[k] / 2;
            }
        VRMLPlaceObject(s, g);
        VRMLInlineRecord* rec = nullptr;
        rc = VRMLInlineCreate(s, g, url, &rec);
        if (rc >= 0) {
            gn->inlineRecord = rec;
            // The chain of parents is what enclosesItself walks for inlines nested further in, so
            // the record holds a reference to its parent.
            rec->parent = enclosingInline(s);
            VRMLInlineAddRef(rec->parent);
            // Nested inlines inherit the URL of the outermost document; an inline at the top takes
            // the URL of the document being read.
            const char* root = rec->parent ? rec->parent->rootUrl : documentUrl(s);
            if (root) rc = replaceText(&rec->rootUrl, root);
            *selfInclusion = enclosesItself(s, url);
            // A self-including inline still gets its group and anchor, but it is marked cancelled
            // and kept out of the load queue.
            if (*selfInclusion) rec->flags |= kInlineCancelled;
            if (rc >= 0 && !*selfInclusion) rc = VRMLInlineQueueAdd(rec);
            *recordOut = rec;
        }
        // Part of the same all-or-nothing sequence: if the anchor cannot be made, the group is
        // deleted below and the caller gets none.
        if (rc >= 0) rc = makeAnchor(s, g, url, nullptr, kUrlInline);
    }
    memFree(url);
    if (rc < 0) {
        (void)nodeDeleteTree(g);
        *recordOut = nullptr;
        return rc;
    }
    *groupOut = g;
    return 0;
}

// Loads the inline at once; 1 when a nested reader waits for the network.
int32_t loadAtOnce(void* g) {
    auto* gn = static_cast<GroupNode*>(g);
    auto* rec = static_cast<VRMLInlineRecord*>(gn->inlineRecord);
    // The stack height before the load is the yardstick: a higher top afterwards means that a
    // nested reader is still waiting.
    int32_t depth = gVRMLReaderStack.top;
    // Noted before the load starts, so that a completion that comes later can find the group. It
    // is cleared again below when the load ends at once, but kept when 1 is returned.
    if (VRMLReaderStackEntry* top = VRMLReaderStackTop()) top->inlineGroup = g;
    int32_t rc = VRMLInlineLoadNow(rec, nullptr);
    if (gVRMLReaderStack.top > depth) return 1;
    if (VRMLReaderStackEntry* top = VRMLReaderStackTop()) top->inlineGroup = nullptr;
    if (rc < 0) return rc;
    (void)VRMLInlinePlace(rec, rec->target);
    // The record is let go once its content is placed, and the flag then marks the group as done.
    VRMLInlineRelease(&gn->inlineRecord, 0);
    gn->groupFlags |= kGroupInlinePlaced;
    return 0;
}

}  // namespace

int32_t VRMLBuildTexture2(VRMLParseState* s, VRMLNode* n) {
    VRMLTraversal& t = s->traversal;
    // The previous texture goes first, so a node without pixels or a file name ends up with the
    // placeholder and not with the old image.
    memFreeAndClear(&t.textureFile);
    const auto& d = n->data.texture2;
    int32_t rc = 0;
    // Pixels written in the document win over a file name given in the same node.
    if (d.pixels && d.pixels->count > 0) {
        rc = writeInlineImage(n, &t.textureFile);
    } else if (d.filename && d.filename[0]) {
        rc = VRMLResolveUrl(documentUrl(s), d.filename, &t.textureFile);
        // A local path is taken as resolved, without a check that the file exists.
        if (rc >= 0 && t.textureFile && VRMLIsRemotePath(t.textureFile)) {
            const char* hit = VRMLCacheFind(t.textureFile, nullptr);
            if (hit) {
                (void)VRMLCacheUse(hit);
                // From here on the traversal names the cached local file in place of the URL.
                rc = replaceText(&t.textureFile, hit);
            } else {
                VRMLReader* r = nullptr;
                rc = VRMLReaderCreate(&r, t.textureFile, nullptr, nullptr, nullptr, 0, 1);
                // A reader that could not be pushed has no stack entry to look after it, so it is
                // freed here.
                if (rc >= 0 && VRMLReaderStackPush(r, 2) < 0) {
                    VRMLReaderFree(&r);
                    rc = -1;
                }
                if (rc >= 0) {
                    int32_t level = gVRMLReaderStack.top;
                    rc = VRMLReaderRunSteps(r);
                    // The entry is still on the stack, so the image is on its way; textureFile
                    // holds the remote URL in the meantime.
                    if (rc >= 0 && gVRMLReaderStack.top >= level) return 0;  // pending
                    // Done or failed: the image's level goes, the parse goes on.
                    if (gVRMLReaderStack.top >= level) VRMLReaderStackPop();
                    VRMLReaderFree(&r);
                    hit = rc >= 0 ? VRMLCacheFind(t.textureFile, nullptr) : nullptr;
                    // Without a cache entry hit is null, which clears the name and leads to the
                    // placeholder below. The reader's own error is dropped here.
                    rc = replaceText(&t.textureFile, hit);
                }
            }
        }
    }
    // A texture that cannot be had leaves the placeholder name.
    if (rc < 0 && rc != errNoMemory) {
        // Running out of memory is the one error passed on to the parse; other failures cost no
        // more than the texture.
        memFreeAndClear(&t.textureFile);
        rc = 0;
    }
    // Reached with no name when the node gave none or when its image failed, so shapes built later
    // find a name in either case.
    if (rc >= 0 && !t.textureFile) rc = replaceText(&t.textureFile, kVRMLNoTexture);
    return rc;
}

int32_t VRMLBuildWWWInline(VRMLParseState* s, VRMLNode* n) {
    void* g = nullptr;
    VRMLInlineRecord* rec = nullptr;
    bool self = false;
    // An empty name gives no group and ends here with success.
    if (int32_t rc = makeInline(s, n, true, &g, &rec, &self); rc < 0 || !g) return rc;
    const float* size = n->data.inlineNode.bboxSize;
    // One side of at least 0.00001 is enough to count as a box. Without a box there is nothing to
    // show in the world's place, so it is loaded at once even when the setting's lowest bit is
    // off.
    bool boxed =
        std::fabs(size[0]) >= 1e-5f || std::fabs(size[1]) >= 1e-5f || std::fabs(size[2]) >= 1e-5f;
    n->object = g;
    if (self || (!(svGet(kStateVRMLLoadInlines) & 1) && boxed))
        return 0;  // a box until the queue or a draw loads it
    int32_t rc = loadAtOnce(g);
    if (rc == 1) {
        // With the object left in place, the parse step would attach a group whose content has not
        // arrived.
        n->object = nullptr;  // the completion gives the record its group
        return 0;
    }
    if (rc < 0) {
        // The world goes on without it (its reader has said why).
        n->object = nullptr;
        (void)nodeDeleteTree(g);
        if (rc != errNoMemory) rc = 0;
    }
    return rc;
}

int32_t VRMLBuildAutoInline(VRMLParseState* s, VRMLNode* n) {
    // Places the world's content directly in the enclosing group. The inline group made here
    // merely carries the record during the load and is deleted afterwards.
    void* g = nullptr;
    VRMLInlineRecord* rec = nullptr;
    bool self = false;
    if (int32_t rc = makeInline(s, n, false, &g, &rec, &self); rc < 0 || !g) return rc;
    auto* gn = static_cast<GroupNode*>(g);
    int32_t rc = 0;
    if (!self) {
        void* parent = s->groupCount > 0 ? s->groups[s->groupCount - 1].group : s->ownerGroup;
        // Stored before the load because a completion after a network wait has to know where the
        // content goes, when this call has long returned.
        rec->target = parent;
        int32_t depth = gVRMLReaderStack.top;
        rc = VRMLInlineLoadNow(rec, nullptr);
        if (rc >= 0 && gVRMLReaderStack.top > depth) {
            // Waiting for the network: the completion places it; the group
            // stays as the record's holder until then.
            n->object = g;
            return 0;
        }
        if (rc >= 0) rc = VRMLInlinePlace(rec, parent);
        if (rc < 0 && rc != errNoMemory) rc = 0;  // the world goes on without it
    }
    // Must come before the deletion, since gn is the very group that goes. A self-including world
    // gets here without loading anything.
    VRMLInlineRelease(&gn->inlineRecord, 1);
    (void)nodeDeleteTree(g);
    n->object = nullptr;
    return rc;
}

int32_t VRMLBuildVertexColors(VRMLParseState* s, VRMLNode* n) {
    // The array is shared with the record through a second reference, not copied, and a Separator
    // brings back the earlier one.
    carrRelease(&s->traversal.vertexColors);
    s->traversal.vertexColors = n->data.vertexColors.color;
    carrAddRef(s->traversal.vertexColors);
    return 0;
}

int32_t VRMLBuildTexInfo(VRMLParseState* s, VRMLNode* n) {
    // Plain values inside the traversal, so leaving a Separator brings back the earlier placement.
    VRMLTexPlacement& p = s->traversal.placement;
    p.offsetU = n->data.texInfo.translation[0];
    p.offsetV = n->data.texInfo.translation[1];
    p.scaleU = n->data.texInfo.scaleFactor[0];
    p.scaleV = n->data.texInfo.scaleFactor[1];
    return 0;
}

int32_t VRMLBuildSceneInfo(VRMLParseState* s, VRMLNode* n) {
    const auto& d = n->data.sceneInfo;
    // These settings lie outside the traversal, so a Separator does not scope them and the last
    // such node in the document wins.
    auto& i = s->sceneInfo;
    i.fog = d.fog;
    i.fogNear = d.fogNear;
    i.fogFar = d.fogFar;
    memcpy(i.fogColor, d.fogColor, sizeof i.fogColor);
    memcpy(i.environColor, d.environ, sizeof i.environColor);
    memcpy(i.backgroundColor, d.background, sizeof i.backgroundColor);
    // A null name clears the one set before. If this copy fails, the environment name is not
    // touched.
    int32_t rc = replaceText(&i.backgroundName, d.backgroundName);
    if (rc >= 0) rc = replaceText(&i.environName, d.envName);
    return rc;
}

int32_t VRMLBuildSetCamera(VRMLParseState* s, VRMLNode* n) {
    // Only the name is kept, so the camera may be defined later in the document; a second node of
    // this kind replaces the first.
    return replaceText(&s->cameraToSelect, n->data.setCamera.name);
}

int32_t VRMLBuildBackground(VRMLParseState* s, VRMLNode* n) {
    // Takes as many bytes from the start of skyColors as backgroundColor holds, and overwrites a
    // background set earlier by VRMLBuildSceneInfo.
    memcpy(s->sceneInfo.backgroundColor, n->data.background.skyColors,
           sizeof s->sceneInfo.backgroundColor);
    return 0;
}

int32_t VRMLBuildPointSound(VRMLParseState* s, VRMLNode* n) {
    void* obj = nullptr;
    if (int32_t rc = soundNodeCreate(&obj, 1); rc < 0) return rc;
    auto* snd = static_cast<SoundNode*>(obj);
    const auto& d = n->data.pointSound;
    // At most 267 characters are copied and the terminator follows at index len, so soundFile must
    // hold 268 bytes.
    size_t len = d.name ? strnlen(d.name, 267) : 0;
    if (len) memcpy(snd->soundFile, d.name, len);
    snd->soundFile[len] = 0;
    snd->intensity = d.intensity;
    // The record has one inner and one outer range, so front and back get the same distances.
    snd->minBack = snd->minFront = d.minRange;
    snd->maxBack = snd->maxFront = d.maxRange;
    // The flag is inverted: the bit is set for a sound that does not loop.
    if (d.loop)
        snd->soundFlags &= ~0x10u;
    else
        snd->soundFlags |= 0x10u;
    n->object = obj;
    VRMLAttachObject(s, n);
    n->object = nullptr;  // attached here, not again by the parse step
    return 0;
}

int32_t VRMLAnchorMake(VRMLParseState* s, VRMLNode* n) {
    const auto& d = n->data.separator;
    // The object is null for an empty anchor that was collapsed and for one that stands for the
    // owner group; neither gets a hyperlink.
    if (!n->object || !d.name || !d.name[0]) return 0;
    char* url = nullptr;
    if (int32_t rc = VRMLResolveUrl(documentUrl(s), d.name, &url); rc < 0) return rc;
    int32_t rc = makeAnchor(s, n->object, url, d.description, 0);
    memFree(url);
    return rc;
}

// ---- BRENMOORCombine

namespace {
// The piece's array appended to the target's unless the two are the same
// (pieces written over one Coordinate3 keep one vertex list): the offset of
// the piece's entries in the target's array, or -1 without memory.
int64_t joinArray(float** target, uint32_t* targetCount, const float* piece, uint32_t pieceCount,
                  int32_t per) {
    // Compares with the target's array as it stands now, bit by bit. Offset 0 then leaves the
    // piece's indexes valid as they are.
    if (pieceCount == *targetCount &&
        (pieceCount == 0 || std::memcmp(*target, piece, size_t(pieceCount) * per * 4) == 0))
        return 0;
    // Summed in 64 bits so that a total beyond the 32-bit index range is noticed and not wrapped.
    const uint64_t total = uint64_t(*targetCount) + pieceCount;
    if (total > 0xFFFFFFFFu) return -1;
    void* grown = memRealloc(*target, size_t(total) * per * sizeof(float));
    if (!grown) return -1;
    *target = static_cast<float*>(grown);
    if (pieceCount) std::memcpy(*target + size_t(*targetCount) * per, piece, size_t(pieceCount) * per * 4);
    // With 8 entries in the target and 4 in the piece, the offset is 8 and the piece's entry 0
    // becomes entry 8 of 12.
    const int64_t offset = *targetCount;
    *targetCount = uint32_t(total);
    return offset;
}

void shiftCorners(PolyFace* f, int64_t vertexOffset, int64_t uvOffset) {
    auto shift = [&](FaceCorner* c, int16_t n) {
        for (int16_t k = 0; k < n; ++k) {
            c[k].vertex = uint32_t(c[k].vertex + vertexOffset);
            c[k].uv = uint32_t(c[k].uv + uvOffset);
        }
    };
    shift(f->corners, f->count);
    // Holes index the same vertex and texture arrays as the outline, so they need the same shift.
    for (uint8_t h = 0; h < f->holeCount; ++h) shift(f->holes[h]->corners, f->holes[h]->count);
}

// The DEF'd piece "P<k>": its record, when it made a polyhedron.
VRMLNode* combinePiece(VRMLParseState* s, int32_t k) {
    char name[24];
    std::snprintf(name, sizeof name, "P%ld", long(k));
    intptr_t value = 0;
    // The table stores the record's address as an integer; a missing name or a zero value means
    // there is no piece.
    if (VRMLHashFind(s->defTable, name, &value) < 0 || !value) return nullptr;
    auto* piece = reinterpret_cast<VRMLNode*>(value);
    return polyhIsMesh(piece->object) ? piece : nullptr;
}
}  // namespace

// Merges the pieces P0, P1 and so on into the polyhedron of P0. Vertices are joined as stored,
// without a transform, so the pieces must share one frame.
int32_t VRMLBuildCombine(VRMLParseState* s, VRMLNode* n) {
    n->object = nullptr;
    const int32_t faces = n->data.combine.faceCount, count = n->data.combine.pieceCount;
    if (faces <= 0 || count <= 0 || !s->defTable) return -1;
    // Every piece is found and the pieces hold exactly the faces named
    // before anything is moved.
    VRMLNode** pieces = static_cast<VRMLNode**>(memCalloc(size_t(count) * sizeof(VRMLNode*)));
    if (!pieces) return errNoMemory;
    int64_t total = 0;
    int32_t rc = 0;
    for (int32_t k = 0; k < count && rc >= 0; ++k) {
        pieces[k] = combinePiece(s, k);
        if (!pieces[k]) {
            rc = -1;
            break;
        }
        // Two names can lead to one object, and merging it into itself would move its faces and
        // then delete them.
        for (int32_t j = 0; j < k; ++j)
            if (pieces[j]->object == pieces[k]->object) rc = -1;  // one piece twice
        total += static_cast<Polyhedron*>(pieces[k]->object)->faceCount;
    }
    // Pieces with 6 and 4 faces match a count of 10; 11 would be refused. The table below has room
    // for exactly this many.
    if (rc >= 0 && total != faces) rc = -1;
    PolyFace** table = nullptr;
    if (rc >= 0) {
        table = static_cast<PolyFace**>(memAlloc(size_t(faces) * sizeof(PolyFace*)));
        if (!table) rc = errNoMemory;
    }
    if (rc < 0) {
        memFree(pieces);
        return rc;
    }
    auto* target = static_cast<Polyhedron*>(pieces[0]->object);
    int32_t at = 0;
    // Copies the face pointers of P0, whose own indexes and material slots stay valid because
    // later pieces are appended behind them.
    for (int32_t f = 0; f < target->faceCount; ++f) table[at++] = target->faces[f];
    for (int32_t k = 1; k < count; ++k) {
        auto* piece = static_cast<Polyhedron*>(pieces[k]->object);
        const int64_t vOffset =
            joinArray(&target->vertices, &target->vertexCount, piece->vertices, piece->vertexCount, 3);
        const int64_t tOffset =
            vOffset < 0 ? -1 : joinArray(&target->uvs, &target->uvCount, piece->uvs, piece->uvCount, 2);
        // Either join may have failed. Vertices already appended stay unused, since no face of
        // this piece has been shifted yet.
        if (tOffset < 0) {
            rc = errNoMemory;
            break;
        }
        const int16_t slots = piece->materials.count;
        for (int32_t f = 0; f < piece->faceCount; ++f) {
            PolyFace* face = piece->faces[f];
            // Material numbers are slots of the piece's own list, so the face is moved to the
            // target's slot for the same material. Without a material or a slot it gets slot 0.
            const uint16_t m = face->material;
            auto* mat = m < slots ? static_cast<MaterialNode*>(piece->materials.entries[m].material)
                                  : nullptr;
            const int16_t slot = mat ? polyhMaterialIndex(target, mat, 0) : 0;
            face->material = uint16_t(slot < 0 ? 0 : slot);
            shiftCorners(face, vOffset, tOffset);
            table[at++] = face;
        }
        piece->faceCount = 0;  // the faces are the target's now
        // No DEF record keeps the deleted piece.
        (void)nodeDeleteAndClear(&pieces[k]->object);
    }
    // Also reached after a failed join. The table then holds the faces moved so far and faceCount
    // says how many, so the target stays whole and the remaining pieces keep theirs.
    memFree(pieces);
    // Frees just the old pointer table; the faces live on in the new one.
    memFree(target->faces);
    target->faces = table;
    target->faceCount = at;
    // The face list has changed, so the old adjacency must not be trusted, even when the next line
    // returns early.
    target->head.flags &= ~kNodeAdjacencyValid;
    if (rc < 0) return rc;
    if (int32_t e = polyhEnsureUv(target); e < 0) return e;
    // Edges are rebuilt from the merged faces before the adjacency is computed over them.
    polyhBuildEdges(target);
    if (int32_t e = polyhComputeAdjacency(target); e < 0) return e;
    if (int32_t e = polyhInitMaterialsTree(target); e < 0) return e;
    VRMLSetObjectName(target, n->name, 0);
    // The record of P0 still names this same polyhedron, so two records now share one object.
    n->object = target;
    return 0;
}
