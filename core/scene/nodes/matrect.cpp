// Material rectangles and their display links; see matrect.h.
//
// A driver with a scratch texture draws the rectangle as a texture laid
// over its owner; any other gets the lines below.
// The link's lines: for every face of every polyhedron under the owner,
// the lines of constant u (then of constant v) at the rectangle's borders
// and at thirds between them are cut with each loop of the face; the
// crossings, sorted along the line, pair up into segments inside the face,
// which are clipped to the rectangle and kept in object-parent space.
#include "core/scene/nodes/matrect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/bbox.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/stream.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/treewalk.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/material/texfind.h"
#include "core/scene/poly/polyh.h"
#include "core/view/linelist.h"
#include "core/view/redraw.h"
#include "core/view/view.h"

namespace {
// Both records start zeroed and are filled by the ensure functions on first use; a nonzero classId
// marks a record as ready.
NodeClassRecord gRectClass = {};
NodeClassRecord gLinkClass = {};

// Slightly more than a third, so that the third step lands past the far border and is not drawn as
// a grid line. For 0.33 to 0.66 the step is 0.11022: lines fall at 0.44022 and 0.55044, and
// 0.66066 is already outside.
constexpr float kStepShare = 0.334f;
constexpr int32_t kPenGrid = 8;
constexpr int32_t kPenBorder = 2;

MaterialRect* asRect(void* n) {
    return static_cast<MaterialRect*>(n);
}

// The answers are small numbers carried in the pointer, not addresses, and must not be
// dereferenced. Null answers any other code.
void* rectAspect(void*, int16_t code) {
    if (code == kAspectKind || code == kAspectCopyable)
        return reinterpret_cast<void*>(uintptr_t{1});
    if (code == kAspectClassConst) return reinterpret_cast<void*>(uintptr_t{24});
    return nullptr;
}

int32_t rectDestroy(void* obj) {
    fileMarkSceneChanged(1);
    return nodeDestroyDefault(obj);
}

// Copies the four bounds over the defaults mrecCreate has set. The material and the display link
// are child nodes and are not copied here.
int32_t rectDuplicate(void* obj, void** out) {
    int32_t rc = mrecCreate(out);
    if (rc < 0) return rc;
    const MaterialRect* r = asRect(obj);
    MaterialRect* d = asRect(*out);
    d->uMin = r->uMin, d->uMax = r->uMax, d->vMin = r->vMin, d->vMax = r->vMax;
    fileMarkSceneChanged(1);
    return 0;
}

// Returns 0, errRead on a short binary read, errBadFormat for a bound that
// is not a finite number, errWrite, or the stream's error.
int32_t rectSerialize(void* obj, ChunkFile* f) {
    MaterialRect* r = asRect(obj);
    const bool write = f->mode == kChunkModeWrite;
    int32_t rc = objfileBeginChunk(f, chunkTag("MRec"), 0, 1, obj, nodeGetParentRaw(obj));
    if (rc < 0) return rc;
    // The array serves both directions: it is the data to write, and on reading it holds the
    // values that a short text record leaves in place.
    float b[4] = {r->uMin, r->uMax, r->vMin, r->vMax};
    if (f->form == kChunkFormText) {
        if (write) {
            rc = chunkPrintf(f, "\nFlags %ld U %g,%g V %g,%g", 0L, double(b[0]), double(b[1]),
                             double(b[2]), double(b[3]));
        } else {
            // A short record keeps the fields read so far.
            long flags = 0;
            (void)strmScanf(f->stream, "\nFlags %ld U %g,%g V %g,%g", &flags, &b[0], &b[1], &b[2],
                            &b[3]);
        }
    } else {
        // The flags word is written as 0 and its value is ignored on reading, but it must still be
        // read to reach the bounds behind it.
        uint32_t flags = 0;
        rc = write ? strmWrite32(f->stream, &flags, 1) : strmRead32(f->stream, &flags, 1);
        if (rc >= 0) rc = write ? strmWrite32(f->stream, b, 4) : strmRead32(f->stream, b, 4);
    }
    // The bounds are taken over together or not at all: after a read error or a non-finite value
    // the rectangle keeps its old ones.
    if (rc >= 0 && !write) {
        for (float v : b)
            if (!std::isfinite(v)) rc = errBadFormat;
        if (rc >= 0) r->uMin = b[0], r->uMax = b[1], r->vMin = b[2], r->vMax = b[3];
    }
    // The chunk is closed even after an error in its body, and that earlier error wins over the
    // result of closing.
    int32_t end = objfileEndChunk(f);
    return rc < 0 ? rc : end;
}

void ensureRectClass() {
    if (gRectClass.base.classId) return;
    nodeClassInit(&gRectClass, kClassMaterialRect);
    gRectClass.base.destroy = rectDestroy;
    gRectClass.base.aspect = rectAspect;
    gRectClass.base.duplicate = rectDuplicate;
    gRectClass.base.serialize = rectSerialize;
}

// --- the display link ---------------------------------------------------

MatRectLink* asLink(void* n) {
    return static_cast<MatRectLink*>(n);
}

// Unlinks a record before freeing it and leaves the head null, so a second call on the same list
// does nothing.
void freeCrossings(MatRectCrossing** head) {
    while (MatRectCrossing* c = *head) {
        *head = c->next;
        memFree(c);
    }
}

void* linkAspect(void*, int16_t) {
    return nullptr;
}

// The outline owns its line lists and both crossing lists. The spare list survives rebuilds and is
// released here, before the node itself goes.
int32_t linkDestroy(void* obj) {
    MatRectOutline* o = &asLink(obj)->outline;
    lineListFree(&o->border);
    lineListFree(&o->grid);
    freeCrossings(&o->crossings);
    freeCrossings(&o->spare);
    return nodeDestroyDefault(obj);
}

// The rectangle's texels in the driver's scratch buffer of W x H (rows top
// first, as the drivers lay out textures, so row H - 1 - y holds v = y / H):
// the material's image, placed by its offset and repeat over the rectangle,
// or its colour; 0 outside and wherever the colour is black.
void composeTexels(DriverInstance* d, const MaterialRect* r, MaterialNode* m, uint8_t* texels,
                   uint16_t logW, uint16_t logH) {
    const int32_t w = 1 << logW, h = 1 << logH;
    std::memset(texels, 0, size_t(w) * size_t(h) * 4);
    // Turns a bound into a texel index, clamped to the buffer. With 256 columns 0.33 gives 84 and
    // 0.66 gives 168, and both ends are painted, 85 columns in all; a bound of 1 gives 256 and is
    // clamped to 255.
    auto cell = [](float t, int32_t n) { return std::clamp(int32_t(t * float(n)), 0, n - 1); };
    const int32_t x0 = cell(r->uMin, w), x1 = cell(r->uMax, w);
    const int32_t y0 = cell(r->vMin, h), y1 = cell(r->vMax, h);
    // An inverted rectangle leaves the buffer cleared.
    if (x1 < x0 || y1 < y0) return;
    int32_t kind = 0;
    MatPlacement place = {0, 0, 1, 1, 0, 0};
    (void)matGetProp(m, kMatPropTexKind, &kind, kMatPropTexPlace, &place, 0);
    uint16_t imgLogW = 0, imgLogH = 0;
    // Without an image, whether from the kind, the driver or the call's result, the loops below
    // paint the material's plain colour.
    const auto* image =
        kind == 4 && d->slots.materialTexture
            ? static_cast<const uint8_t*>(d->slots.materialTexture(d, m, &imgLogW, &imgLogH))
            : nullptr;
    const int32_t iw = 1 << imgLogW, ih = 1 << imgLogH;
    const float offU = place.offsetU < 0 ? 1 + place.offsetU : place.offsetU;
    const float offV = place.offsetV < 0 ? 1 + place.offsetV : place.offsetV;
    // Floor and the correction of a negative remainder keep the index in 0 to n - 1, so the image
    // repeats without a seam at 0. For t = 1.25 and n = 64, 80 wraps to 16.
    auto wrap = [](double t, int32_t n) {
        const int32_t i = int32_t(std::floor(t * n)) % n;
        return i < 0 ? i + n : i;
    };
    for (int32_t y = y0; y <= y1; ++y) {
        uint8_t* row = texels + size_t(h - 1 - y) * size_t(w) * 4;
        // The image's rows count from its top, which lies at vMax.
        const double lv = (y - y0 + 0.5) / double(y1 - y0 + 1);
        // lv is taken at the texel's centre. With four rows the lowest has lv 0.125, so with
        // repeat 1 and offset 0 it reads row 56 of a 64-row image, near the bottom.
        const int32_t iy = image ? wrap((1 - lv) * place.repeatV + offV, ih) : 0;
        for (int32_t x = x0; x <= x1; ++x) {
            uint8_t rgb[3] = {m->red, m->green, m->blue};
            if (image) {
                const double lu = (x - x0 + 0.5) / double(x1 - x0 + 1);
                const uint8_t* px =
                    image + (size_t(iy) * size_t(iw) + size_t(wrap(lu * place.repeatU + offU, iw))) * 4;
                std::memcpy(rgb, px, 3);
            }
            if (!rgb[0] && !rgb[1] && !rgb[2]) continue;
            uint8_t* t = row + size_t(x) * 4;
            std::memcpy(t, rgb, 3);
            t[3] = 0xFF;
        }
    }
}

// The owner drawn once more with the rectangle as its texture: every face
// on material 0, whose texture for this view becomes the scratch texture
// at offset 0 and repeat 1 (a negative frame keeps the driver from looking
// its own image up); faces and material are put back afterwards.
int32_t drawTextured(MatRectLink* link, DrawContext* req, uint8_t* texels, uint16_t logW,
                     uint16_t logH, uint32_t handle) {
    // Needs a polyhedron as owner, with a material in entry 0, and a material under the rectangle.
    // Otherwise it returns 0 with nothing drawn, and linkDraw does not fall back to the lines.
    DriverInstance* d = req->driver;
    void* rect = link->head.parent;
    void* owner = rect ? nodeGetParentRaw(rect) : nullptr;
    MaterialNode* paint = rect ? mrecMaterial(rect) : nullptr;
    if (!owner || !paint || nodeGetClassId(owner) != kClassPolyhedron) return 0;
    Polyhedron* p = static_cast<Polyhedron*>(owner);
    if (p->materials.count < 1 || !p->materials.entries[0].material) return 0;
    composeTexels(d, asRect(rect), paint, texels, logW, logH);

    // Indexed by face number, so null faces keep their place and both loops can skip them. The max
    // stops a negative count from turning into a huge size.
    std::vector<uint16_t> faceMaterials(size_t(std::max(p->faceCount, 0)));
    for (int32_t f = 0; f < p->faceCount; ++f) {
        if (!p->faces[f]) continue;
        faceMaterials[size_t(f)] = p->faces[f]->material;
        p->faces[f]->material = 0;
    }
    auto* base = static_cast<MaterialNode*>(p->materials.entries[0].material);
    // View ids 1 to 4 use texture slots 0 to 3; any other id, or no view, uses slot 0. Id 3 gives
    // slot 2.
    const uint16_t id = d->view ? d->view->id : 1;
    const uint32_t slot = id >= 1 && id <= 4 ? id - 1u : 0u;
    // The whole material is copied, but just the fields changed below are put back, so anything
    // else the driver alters while drawing is kept.
    const MaterialNode saved = *base;
    base->texOffsetU = base->texOffsetV = 0;
    base->texRepeatU = base->texRepeatV = 100;
    base->texFrame = -1;
    base->viewTextures[slot] = handle;

    // From here to the restore the mesh and its material hold borrowed values. Add no return in
    // between, or the owner would stay on material 0 with the scratch texture.
    drvBeginObject(d, link);
    if (d->slots.textureMode) d->slots.textureMode(d, 2);
    if (d->slots.loadTexture) (void)d->slots.loadTexture(d, uint8_t(logW), uint8_t(logH));
    if (d->slots.drawTexturedFaces) (void)d->slots.drawTexturedFaces(req, nullptr, p);
    if (d->slots.textureMode) d->slots.textureMode(d, 1);

    base->texOffsetU = saved.texOffsetU, base->texOffsetV = saved.texOffsetV;
    base->texRepeatU = saved.texRepeatU, base->texRepeatV = saved.texRepeatV;
    base->texFrame = saved.texFrame;
    base->viewTextures[slot] = saved.viewTextures[slot];
    for (int32_t f = 0; f < p->faceCount; ++f)
        if (p->faces[f]) p->faces[f]->material = faceMaterials[size_t(f)];
    // Adds the drawn area to the driver's changed rectangle when it keeps one.
    if (IRect* changed = drvChangedRect(d)) rectUnion(changed, &req->screenRect);
    return 0;
}

int32_t linkDraw(void* obj, DrawContext* req) {
    MatRectOutline* o = &asLink(obj)->outline;
    if (!req->driver) return 0;
    // A driver with a scratch texture shows the rectangle in colour; the
    // others get its outline and grid.
    DriverInstance* d = req->driver;
    uint16_t logW = 0, logH = 0;
    uint32_t handle = 0;
    void* surface = nullptr;
    void* texels =
        d->slots.newTexture ? d->slots.newTexture(d, &logW, &logH, &handle, &surface) : nullptr;
    // A logarithm of 0, a texture one texel wide or high, counts as no scratch texture and leads
    // to the lines.
    if (texels && logW && logH)
        return drawTextured(asLink(obj), req, static_cast<uint8_t*>(texels), logW, logH, handle);
    // The grid goes first so that the border is drawn over it where they meet. Both lists are as
    // mrecLinkRebuild last left them; nothing is computed here.
    drvBeginObject(req->driver, obj);
    drvSetPen(req->driver, kPenGrid);
    lineListDraw(o->grid, req->driver);
    drvSetPen(req->driver, kPenBorder);
    lineListDraw(o->border, req->driver);
    if (IRect* changed = drvChangedRect(req->driver)) rectUnion(changed, &req->screenRect);
    return 0;
}

// A null record is the request to rebuild the lines; a real transform leaves them as they are.
int32_t linkApplyXform(void* obj, TransformRecord* xf) {
    if (!xf) mrecLinkRebuild(asLink(obj));
    return 0;
}

void ensureLinkClass() {
    if (gLinkClass.base.classId) return;
    nodeClassInit(&gLinkClass, kClassMatRectLink);
    gLinkClass.base.destroy = linkDestroy;
    gLinkClass.base.aspect = linkAspect;
    gLinkClass.draw = linkDraw;
    gLinkClass.applyXform = linkApplyXform;
}

// The value of a corner along the line's axis (0 u, 1 v).
float cornerValue(const MatRectOutline* o, const FaceCorner& c, int axis) {
    return o->uvs[2 * c.uv + axis];
}

// Takes a record from the spare list before allocating, so lines after the first mostly reuse
// memory. New crossings go to the head, in no useful order until sortCrossings runs.
void pushCrossing(MatRectOutline* o, const float* pos, float u, float v) {
    MatRectCrossing* c = o->spare;
    if (c) {
        o->spare = c->next;
    } else {
        c = static_cast<MatRectCrossing*>(memAlloc(sizeof(MatRectCrossing)));
        if (!c) return;
    }
    c->x = pos[0], c->y = pos[1], c->z = pos[2];
    c->u = u, c->v = v;
    c->next = o->crossings;
    o->crossings = c;
}

// Walks the closed loop, starting with the edge from the last corner to the first, and records a
// point whenever the side of w changes. The early return also keeps corners[n - 1] from being read
// in an empty loop.
void loopCrossings(MatRectOutline* o, const FaceCorner* corners, int16_t n, float w, int axis) {
    if (n < 2) return;
    bool above = cornerValue(o, corners[n - 1], axis) > w;
    for (int16_t i = 0; i < n; ++i) {
        const FaceCorner& s = corners[i == 0 ? n - 1 : i - 1];
        const FaceCorner& e = corners[i];
        const float a = cornerValue(o, s, axis), b = cornerValue(o, e, axis);
        if (above ? b > w : b < w) continue;
        above = !above;
        // t is the weight of the start corner, not of the end. From a = 0.2 to b = 0.8 with w =
        // 0.35 it is 0.45 / 0.6 = 0.75, and 0.2 * 0.75 + 0.8 * 0.25 gives 0.35 again. An edge
        // lying along the line would divide by zero and takes its start corner.
        const float t = a == b ? 1.0f : std::fabs(b - w) / std::fabs(b - a);
        const float* ps = o->vertices + 3 * s.vertex;
        const float* pe = o->vertices + 3 * e.vertex;
        float pos[3];
        for (int k = 0; k < 3; ++k) pos[k] = ps[k] * t + pe[k] * (1 - t);
        // Position and uv have separate indices in a corner, so both are interpolated, with the
        // same weight.
        const float* us = o->uvs + 2 * s.uv;
        const float* ue = o->uvs + 2 * e.uv;
        pushCrossing(o, pos, us[0] * t + ue[0] * (1 - t), us[1] * t + ue[1] * (1 - t));
    }
}

// Sorts the crossing list ascending along the line (insertion: a face
// gives a handful).
void sortCrossings(MatRectOutline* o, int axis) {
    MatRectCrossing* sorted = nullptr;
    while (MatRectCrossing* c = o->crossings) {
        o->crossings = c->next;
        // A line of constant u runs in v and the other way round, hence the swapped key.
        // addSegments pairs neighbours and depends on this order.
        const float key = axis == 0 ? c->v : c->u;
        MatRectCrossing** at = &sorted;
        while (*at && (axis == 0 ? (*at)->v : (*at)->u) <= key) at = &(*at)->next;
        c->next = *at;
        *at = c;
    }
    o->crossings = sorted;
}

// Slides one end along the segment to the bound. From 0.1 towards 0.5 with a bound of 0.2, t is
// 0.25, so the point moves a quarter of the way. Equal ends have no direction to move in and are
// left alone.
void clipEnd(MatRectCrossing* moved, const MatRectCrossing* other, float bound, int along) {
    const float a = along == 1 ? moved->v : moved->u;
    const float b = along == 1 ? other->v : other->u;
    if (a == b) return;
    const float t = (bound - a) / (b - a);
    moved->x += (other->x - moved->x) * t;
    moved->y += (other->y - moved->y) * t;
    moved->z += (other->z - moved->z) * t;
    if (along == 1) moved->v = bound;
    else moved->u = bound;
}

void addSegments(MatRectOutline* o, int axis, bool border) {
    const int along = axis == 0 ? 1 : 0;  // the coordinate the line runs in
    const float lo = along == 1 ? o->vMin : o->uMin;
    const float hi = along == 1 ? o->vMax : o->uMax;
    MatRectCrossing* c = o->crossings;
    // Takes the crossings two by two; a last one without a partner gives no segment.
    while (c && c->next) {
        MatRectCrossing* a = c;
        MatRectCrossing* b = c->next;
        c = b->next;
        const float va = along == 1 ? a->v : a->u, vb = along == 1 ? b->v : b->u;
        // Sorting ensures va <= vb, so below just a can need raising to lo and just b lowering to
        // hi. The second clip starts from the moved a, which still lies on the same line.
        if ((va >= hi && vb >= hi) || (va < lo && vb < lo)) continue;
        if (va < lo) clipEnd(a, b, lo, along);
        if (vb > hi) clipEnd(b, a, hi, along);
        float seg[6] = {a->x, a->y, a->z, b->x, b->y, b->z};
        mxTransformPoint3f(seg, seg, o->xform);
        mxTransformPoint3f(seg + 3, seg + 3, o->xform);
        lineListAdd(border ? &o->border : &o->grid, seg);
    }
    // The records go back to the free list.
    while (MatRectCrossing* r = o->crossings) {
        // The crossing list must be empty when the next line starts, because loopCrossings adds to
        // whatever is there.
        o->crossings = r->next;
        r->next = o->spare;
        o->spare = r;
    }
}

// Crossings of the outer loop and the holes are pooled before sorting, which is what cuts the
// holes out. An outer loop crossed at 0.1 and 0.9 with a hole at 0.4 and 0.6 gives the segments
// 0.1 to 0.4 and 0.6 to 0.9.
void lineAt(MatRectOutline* o, const PolyFace* f, float w, int axis, bool border) {
    loopCrossings(o, f->corners, f->count, w, axis);
    for (uint8_t h = 0; h < f->holeCount; ++h)
        loopCrossings(o, f->holes[h]->corners, f->holes[h]->count, w, axis);
    sortCrossings(o, axis);
    addSegments(o, axis, border);
}

// Checks the uv indices of all loops before cutting anything, since loopCrossings reads the uvs
// unchecked; one bad index drops the whole face. The extent comes from the outer loop alone.
void faceLines(MatRectOutline* o, const PolyFace* f, uint32_t uvCount) {
    float lo[2] = {8e18f, 8e18f}, hi[2] = {-8e18f, -8e18f};
    for (int16_t i = 0; i < f->count; ++i) {
        if (f->corners[i].uv >= uvCount) return;
        for (int k = 0; k < 2; ++k) {
            const float w = cornerValue(o, f->corners[i], k);
            lo[k] = std::fmin(lo[k], w);
            hi[k] = std::fmax(hi[k], w);
        }
    }
    for (uint8_t h = 0; h < f->holeCount; ++h)
        for (int16_t i = 0; i < f->holes[h]->count; ++i)
            if (f->holes[h]->corners[i].uv >= uvCount) return;
    for (int axis = 0; axis < 2; ++axis) {
        o->constantU = axis == 0 ? 1 : 0;
        const float min = axis == 0 ? o->uMin : o->vMin;
        const float max = axis == 0 ? o->uMax : o->vMax;
        const float step = axis == 0 ? o->uStep : o->vStep;
        // Skips the axis when the rectangle misses the face. An empty face is skipped too, as its
        // lo stays at 8e18, and so is a bound that is not a number.
        if (!(max >= lo[axis] && min < hi[axis])) continue;
        // A border is drawn where it falls within the face's extent. Grid lines have no such test,
        // but one that misses the face yields no crossings.
        if (min >= lo[axis]) lineAt(o, f, min, axis, true);
        for (int32_t k = 1; step > 0 && min + k * step < max; ++k)
            lineAt(o, f, min + k * step, axis, false);
        if (max < hi[axis]) lineAt(o, f, max, axis, true);
    }
}

// The tree-walk callback. It points the outline at this mesh's vertices, uvs and transform, which
// loopCrossings and addSegments then read; the pointers are borrowed and are set afresh for the
// next mesh.
int32_t polyhLines(void* node, void* arg) {
    if (!polyhIsMesh(node)) return 0;
    auto* o = static_cast<MatRectOutline*>(arg);
    Polyhedron* p = static_cast<Polyhedron*>(node);
    if (!p->uvs || !p->vertices) return 0;
    o->vertices = p->vertices;
    o->xform = &p->head.xform;
    o->uvs = p->uvs;
    for (int32_t f = 0; f < p->faceCount; ++f) faceLines(o, p->faces[f], p->uvCount);
    return 0;
}
}  // namespace

// The new rectangle covers about the middle third in u and v, and has no parent, material or
// display link yet.
int32_t mrecCreate(void** out) {
    ensureRectClass();
    int32_t rc = nodeCreate(out, &gRectClass, sizeof(MaterialRect));
    if (rc < 0) return rc;
    MaterialRect* r = asRect(*out);
    r->head.flags |= kNodeMember;
    r->uMin = r->vMin = 0.33f;
    r->uMax = r->vMax = 0.66f;
    return 0;
}

// The bounds are stored as given, without ordering or clamping. An existing link holds lines made
// from the old bounds, so it is rebuilt at once.
void mrecSetRect(void* rect, float uMin, float uMax, float vMin, float vMax) {
    if (!rect) return;
    MaterialRect* r = asRect(rect);
    r->uMin = uMin, r->uMax = uMax, r->vMin = vMin, r->vMax = vMax;
    if (void* link = nodeFindChild(rect, kClassMatRectLink)) mrecLinkRebuild(asLink(link));
    fileMarkSceneChanged(1);
}

void mrecGetRect(void* rect, float* uMin, float* uMax, float* vMin, float* vMax) {
    if (!rect) return;
    const MaterialRect* r = asRect(rect);
    *uMin = r->uMin, *uMax = r->uMax, *vMin = r->vMin, *vMax = r->vMax;
}

// The material hangs under the rectangle as a child node; null when there is none, which callers
// must test.
MaterialNode* mrecMaterial(void* rect) {
    return static_cast<MaterialNode*>(nodeFindChild(rect, kClassMaterial));
}

void mrecResolveTextures(void* object, char** report) {
    for (void* r = nodeFindChild(object, kClassMaterialRect); r;
         r = nodeNextOfClass(r, kClassMaterialRect)) {
        if (MaterialNode* m = mrecMaterial(r)) matResolveTextureFiles(m, report);
    }
}

// Returns the link already there, or makes one. On failure *out is null, left so by the search. A
// new link has no lines until mrecLinkRebuild runs.
int32_t mrecLinkEnsure(void* rect, MatRectLink** out) {
    *out = static_cast<MatRectLink*>(nodeFindChild(rect, kClassMatRectLink));
    if (*out) return 0;
    ensureLinkClass();
    MatRectLink* link = nullptr;
    int32_t rc = nodeCreate(&link, &gLinkClass, sizeof(MatRectLink));
    if (rc < 0) return rc;
    link->head.flags |= kNodeMember;
    MatRectOutline* o = &link->outline;
    // Stand-by bounds for the whole texture; a rebuild replaces them with those of the parent
    // rectangle.
    o->uMin = o->vMin = 0;
    o->uMax = o->vMax = 1;
    o->uStep = o->vStep = 0.333f;
    // The link is not yet in the tree if this fails, so it is deleted here rather than lost.
    if (rc = nodeAttachChild(rect, link); rc < 0) {
        (void)nodeDeleteTree(link);
        return rc;
    }
    *out = link;
    return 0;
}

void mrecLinkRebuild(MatRectLink* link) {
    MatRectOutline* o = &link->outline;
    void* rect = link->head.parent;
    if (rect) mrecGetRect(rect, &o->uMin, &o->uMax, &o->vMin, &o->vMax);
    o->uStep = kStepShare * (o->uMax - o->uMin);
    o->vStep = kStepShare * (o->vMax - o->vMin);
    // The lists are emptied before the walk because addSegments appends to them. This comes before
    // the owner test, so a link without an owner ends up with no lines instead of old ones.
    lineListFree(&o->border);
    lineListFree(&o->grid);
    void* owner = rect ? nodeGetParentRaw(rect) : nullptr;
    if (!owner) return;
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = polyhLines;
    // The outline travels through the walk as its argument and collects the lines of all meshes
    // found under the owner.
    req.argument = o;
    req.mode = kWalkAll;
    (void)treeWalk(owner, &req);
}
