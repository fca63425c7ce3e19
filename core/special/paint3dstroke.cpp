// Paint strokes: mouse input on the painted object becomes brush positions,
// each painting the tiles of the faces it reaches, which are written to
// their files at once and redrawn in the main view every few steps; see
// paint3d.h. Holds: a face's tile buffer lives in its material from its
// first paint in a stroke to the stroke's end (face flag 64); the tile file
// is current after every step.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/atom.h"
#include "core/base/io/fsutil.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/pick.h"
#include "core/render/table.h"
#include "core/renderfront/render.h"
#include "core/renderfront/renderarea.h"
#include "core/scene/material/material.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/topo.h"
#include "core/special/paint3d.h"
#include "core/view/drivers/hardware/polydraw.h"
#include "core/view/nodedraw.h"
#include "core/view/view.h"

namespace {
// Turns mouse clicks and drags into a chain of brush dabs on one polyhedron; the functions below
// share the stroke's state through the single gStroke. paint3dSetStrokeTarget must name the object
// and view first; then paint3dMouse picks the face under the pointer, and paintAt records the hit
// and asks the views to update. paintStep paints one dab into the tiles of the reached faces and
// hands its pending list to paint3dFlushPending, which decides whether to redraw yet.
// paint3dEndStroke drops the tile buffers and redraws the touched faces that face the view.
struct StrokeState {
    Polyhedron* object = nullptr;
    View* view = nullptr;
    // The faces painted since the last redraw, by kind, and those the stroke
    // touched (one list for the program: one object is painted at a time).
    std::vector<uint32_t> colourList, bumpList, touched;
    // Paint steps since the last redraw; colour and relief steps share it.
    uint32_t flushCounter = 0;
    // last is where the next segment starts; brush is the centre of the rectangle that a flush
    // redraws.
    int32_t last[2] = {}, brush[2] = {};
    // True between the click that starts a line and the click that ends it; the tile buffers stay
    // loaded meanwhile.
    bool lineWaits = false;
} gStroke;

void addOnce(std::vector<uint32_t>& list, uint32_t face) {
    if (std::find(list.begin(), list.end(), face) == list.end()) list.push_back(face);
}

void setFile(AtomHandle* slot, const char* path) {
    // Interning before releasing keeps a reference alive when the slot is given the path it
    // already holds, as happens when a tile is rewritten.
    AtomHandle made = atomIntern(path);
    atomRelease(*slot);
    *slot = made;
}

// Replaces the material's buffer with one of 4 bytes per texel: a 256 by 128 tile takes 131072
// bytes. If the allocation fails, the old buffer is gone too and tilePixels is null.
bool newBuffer(MaterialNode* m, PaintTileSize size) {
    memFreeAndClear(&m->tilePixels);
    m->tilePixels = static_cast<uint32_t*>(memCalloc(size_t(size.width) * size.height * 4));
    return m->tilePixels != nullptr;
}

void storeHit(PaintAttribute* a, const float* hit, int32_t face) {
    std::memcpy(a->hit, hit, sizeof a->hit);
    auto* adj = static_cast<AdjacencyRecord*>(nodeFindChild(a, kClassAdjacency));
    // Reset first, so that without an adjacency record or a matching face no seed from an earlier
    // dab lingers.
    a->seedFace = nullptr;
    for (AdjRef* r = adj ? adj->faces : nullptr; r; r = r->next)
        if (static_cast<AdjFace*>(r->item)->sourceIndex == face) {
            a->seedFace = r->item;
            break;
        }
}

// One paint step; bump selects the relief variant.
int32_t paintStep(void* object, bool bump) {
    if (nodeGetClassId(object) != kClassPolyhedron) return 0;
    auto* p = static_cast<Polyhedron*>(object);
    PaintAttribute* a = paint3dFindAttr(p);
    if (!a) return 0;
    PaintOrientation seedFlags{};
    int16_t seedOrder[3] = {0, 1, 2};
    PaintFaceGroup* groups = paint3dCollectFaceGroups(p, 0, 0, &seedFlags, seedOrder);
    if (a->paintInit == 0) (void)paint3dMakeTileFolder();
    std::vector<uint32_t>& list = bump ? gStroke.bumpList : gStroke.colourList;
    // Flush value 2 redraws at the end of this step, so faces left from earlier steps are dropped
    // and only this step's faces are drawn.
    if (svGet(kStatePaintFlush) == 2) list.clear();
    // Relief steps share one paint material, freed after the loop. Colour steps make one per
    // group, because erasing paints with a clone of the face's own material.
    MaterialNode* stepPaint = bump ? matNewFromEditor() : nullptr;
    const bool erase = svGet(kStatePaintBrushKind) == 8;
    const bool blend = svGet(kStatePaintBrushKind) == 2 || svGet(kStatePaintTransparency) >= 1;
    for (PaintFaceGroup* g = groups; g;) {
        // g is freed at the end of the pass, so its successor is read now.
        PaintFaceGroup* next = g->next;
        const int32_t fi = g->face->sourceIndex;
        PolyFace* f = p->faces[fi];
        MaterialNode* faceMat = paint3dFaceMaterial(p, f->material);
        MaterialNode* paint = bump ? stepPaint : (erase && faceMat ? matClone(faceMat) : matNewFromEditor());
        addOnce(list, uint32_t(fi));
        addOnce(gStroke.touched, uint32_t(fi));
        PaintTileSize size{};
        int16_t ru = 0, rv = 0, ou = 0, ov = 0;
        paint3dFaceTileSize(p, fi, &size, &ru, &rv, &ou, &ov);
        int32_t offset[2] = {0, 0}, ew = 0, eh = 0;
        PaintOrientation flags{};
        int16_t order[3] = {0, 1, 2};
        paint3dFaceUvExtent(p, fi, offset, &flags, &ew, &eh, order, size);
        // The flag alone is not enough: without a material there is nothing to hold the buffer,
        // and the face is then given a tile material of its own.
        const bool hasTile = (f->flags & kFaceTile) && faceMat;
        MaterialNode* copy = nullptr;
        MaterialNode* target = faceMat;
        bool ok = paint != nullptr;
        if (ok && hasTile) {
            // Later steps of the stroke find the flag set and go on painting in the buffer that
            // already holds the earlier dabs.
            if (!(f->flags & kFaceTileLoaded)) ok = newBuffer(target, size);
        } else if (ok) {
            copy = faceMat ? matClone(faceMat) : matNewPlain();
            // A clone shares the face material's buffer: the copy gets its own.
            if (copy) copy->tilePixels = nullptr;
            ok = copy && newBuffer(copy, size);
            target = copy;
        }
        // A new buffer is first filled from the face's present map, so the dab lands on what was
        // there before. A face without a material samples the plain copy.
        if (ok && !(f->flags & kFaceTileLoaded)) {
            if (bump)
                paint3dSampleBump(target->tilePixels, size, faceMat ? faceMat : target, offset, eh, ew);
            else
                paint3dSampleTexture(target->tilePixels, size, faceMat ? faceMat : target, offset, eh, ew);
        }
        // Made before the brush writes into the same buffer, since blending needs the earlier
        // pixels. It stays null for relief, when blend is off and after a failure.
        vlr::Table* old = ok && blend && !bump ? paint3dTableFromPixels(size, target->tilePixels) : nullptr;
        if (ok) {
            if (bump)
                paint3dBumpBrush(g, faceMat, copy, flags, order, size, f);
            else if (f->count == 4)
                paint3dFillQuad(g->rect, g->points, paint, target->tilePixels, flags, old, 0, g->square, size);
            else
                paint3dFillTri(g->rect, g->points, paint, target->tilePixels, 0, old, 0, order, g->square, size);
        }
        if (ok) {
            AtomHandle* file = bump ? &target->bumpFile : &target->texFile;
            char path[kFsPathMax];
            const char* have = atomGetString(*file);
            // Only a tiled face writes back to its own file. An untiled face takes a new number
            // even if its material names a picture, which is therefore not overwritten. A tiled
            // face with no file yet for this map takes a number too.
            if (hasTile && have && *have) {
                std::snprintf(path, sizeof path, "%s", have);
            } else {
                (void)paint3dTilePath(a->baseName, a->nextTile++, path);
            }
            (void)paint3dWriteTileFile(path, size, target->tilePixels);
            setFile(file, path);
            if (bump) {
                target->bumpFlags = kMapInUse;
                target->bumpRepeatU = ru, target->bumpRepeatV = rv, target->bumpOffsetV = ov;
                // The editor value is centred on 100: 150 is stored as 50, and 80 as -20.
                target->bumpAmp = int16_t(svGet(kStatePaintBumpAmount) - 100);
            } else {
                target->texFlags = kMapInUse;
                target->texRepeatU = ru, target->texRepeatV = rv, target->texOffsetV = ov;
            }
            // The map not painted in this step gets the same repeat and offset, because the face's
            // UVs are reassigned below to fit the new tile.
            if (!hasTile) {
                if (bump) {
                    copy->texRepeatU = ru, copy->texRepeatV = rv, copy->texOffsetV = ov;
                } else {
                    copy->bumpRepeatU = ru, copy->bumpRepeatV = rv, copy->bumpOffsetV = ov;
                }
                copy->tileWidth = int32_t(size.width), copy->tileHeight = int32_t(size.height);
                // A negative slot means the object did not take the material; the face then keeps
                // its old material and UVs.
                const int16_t slot = polyhMaterialIndex(p, copy, 1);
                if (slot >= 0) {
                    f->material = uint16_t(slot);
                    f->flags |= kFaceTile;
                } else {
                    memFreeAndClear(&copy->tilePixels);
                    ok = false;
                }
                // The table's clone shares the buffer; the copy lets go of it.
                copy->tilePixels = nullptr;
                matDelete(copy);
                copy = nullptr;
            }
        }
        // Reached with copy set only when its buffer could not be allocated; the branch above
        // clears it both on success and on a refused slot.
        if (copy) {
            memFreeAndClear(&copy->tilePixels);
            matDelete(copy);
        }
        if (ok) {
            if (a->paintInit == 0) (void)paint3dAppendUvBlock(p);
            if (f->count == 4)
                paint3dAssignQuadUvs(p, fi, flags);
            else
                paint3dAssignTriUvs(p, fi, order);
            // Set last, so a face that failed anywhere above is prepared afresh in the next step.
            f->flags |= kFaceTileLoaded;
        }
        memFree(g);
        paint3dReleaseTable(old);
        if (!bump && paint) matDelete(paint);
        g = next;
    }
    if (stepPaint) matDelete(stepPaint);
    p->head.flags |= kNodeMaterialsChanged;
    // The vector keeps owning the memory. The flush only nulls this local pointer and zeroes the
    // count, and a zero count is the sign to empty the vector.
    uint32_t* data = list.data();
    int32_t count = int32_t(list.size());
    paint3dFlushPending(&data, &count);
    if (count == 0) list.clear();
    return 0;
}

// Faces of the list that face the main view, as a mask.
std::vector<uint8_t> facingMask(Polyhedron* p, View* v, const uint32_t* faces, size_t count) {
    // One byte per face of the object, 1 meaning draw. Indices at or beyond faceCount are ignored,
    // and without an eye position every valid listed face is accepted.
    std::vector<uint8_t> mask(size_t(p->faceCount), 0);
    for (size_t i = 0; i < count; ++i) {
        if (faces[i] >= uint32_t(p->faceCount)) continue;
        float n[3];
        if (!v->eye || drvFaceIsBackFacing(p, p->faces[faces[i]], v->eye, v->driver, n) == 0)
            mask[faces[i]] = 1;
    }
    return mask;
}
}  // namespace

// Keeps plain pointers without taking ownership, and drops whatever was pending, including a line
// waiting for its second click. Tile buffers are not freed here but in paint3dEndStroke.
void paint3dSetStrokeTarget(Polyhedron* object, View* view) {
    gStroke.object = object;
    gStroke.view = view;
    gStroke.lineWaits = false;
    gStroke.colourList.clear();
    gStroke.bumpList.clear();
    gStroke.touched.clear();
    gStroke.flushCounter = 0;
}

Polyhedron* paint3dStrokeObject() {
    return gStroke.object;
}

// Paints the colour map; paint3dBuildTiles is its relief twin. Both ignore the first argument.
int32_t paint3dBuildTilesOnRender(void*, void* object) {
    return paintStep(object, false);
}

int32_t paint3dBuildTiles(void*, void* object) {
    return paintStep(object, true);
}

void paint3dFlushPending(uint32_t** list, int32_t* count) {
    const uint16_t mode = svGet(kStatePaintStrokeMode);
    // With the counter starting at 0, mode 1 redraws on the third call (0, 1, then 2) and mode 2
    // on the seventh. Other modes redraw only while the flush state is 2.
    const bool now = svGet(kStatePaintFlush) == 2 || (mode == 1 && gStroke.flushCounter == 2) ||
                     (mode == 2 && gStroke.flushCounter == 6);
    if (!now) {
        ++gStroke.flushCounter;
        return;
    }
    Polyhedron* p = gStroke.object;
    View* v = gStroke.view;
    if (p && v && *count > 0) {
        std::vector<uint8_t> mask = facingMask(p, v, *list, size_t(*count));
        PaintAttribute* a = paint3dFindAttr(p);
        // Half the side of the redrawn square, in pixels: a radius of 0.25 gives 0.25 * 150 =
        // 37.5, cut to 37. The corners are clamped because they are stored as 16-bit values.
        const int32_t half = a ? int32_t(a->brushRadius * 15 * 10) : 0;
        IRect r{int16_t(std::clamp(gStroke.brush[0] - half, -32768, 32767)),
                int16_t(std::clamp(gStroke.brush[1] - half, -32768, 32767)),
                int16_t(std::clamp(gStroke.brush[0] + half, -32768, 32767)),
                int16_t(std::clamp(gStroke.brush[1] + half, -32768, 32767))};
        appSetBusy(1);
        (void)renderScene(v, &r, p, mask.data(), nullptr, 0, nullptr);
        appSetBusy(0);
    }
    *list = nullptr;
    *count = 0;
    // Reached without a redraw too when there is no object or view: the list still counts as
    // consumed.
    gStroke.flushCounter = 0;
}

int32_t paint3dPick(void* object, View* view, int32_t x, int32_t y, uint32_t flags, float* hit,
                    int32_t* face) {
    if (!object || !view) return 0;
    int32_t f = -1;
    float best = 100000.0f;
    void* obj = nullptr;
    (void)pickFaceTree(object, view, x, y, flags, &f, &best, &obj);
    // A hit on another node of the tree is refused; hit and face are then left as the caller had
    // them.
    if (f < 0 || obj != object) return 0;
    const int32_t at[2] = {x, y};
    float ray[6];
    Mx34 toZ, back;
    if (viewPickRay(view, view->window, at, ray, &toZ) < 0) return 0;
    (void)mxInvertMx3f(&toZ, &back);
    // toZ lays the pick ray along the z axis, so the hit lies at depth best on that axis and the
    // inverse matrix carries it back.
    const float onRay[3] = {0, 0, best};
    mxTransformPoint3f(onRay, hit, &back);
    *face = f;
    return 1;
}

namespace {
void paintAt(Polyhedron* p, PaintAttribute* a, const float* hit, int32_t face) {
    // Stored first, so the hit and seed are in the attribute by the time the views update. The
    // face index travels as a pointer-sized value.
    storeHit(a, hit, face);
    viewsPaint3dUpdate(gStroke.view, p, reinterpret_cast<void*>(intptr_t(face)));
}
}  // namespace

int32_t paint3dStrokeSegment(void*, int32_t x, int32_t y, uint32_t flags) {
    Polyhedron* p = gStroke.object;
    PaintAttribute* a = paint3dFindAttr(p);
    if (!p || !a) return 0;
    const double d = std::hypot(double(x - gStroke.last[0]), double(y - gStroke.last[1]));
    const double R = a->brushRadius;
    int32_t n = 1;
    // With radius 0.25, a move of 100 pixels gives 100 / 12.5 = 8 dabs; stroke mode 2 overrides
    // that with 100 / 2.5 = 40. A short move or a zero radius still gives one dab, at the end
    // point.
    if (R > 0 && svGet(kStatePaintConnect) == 1) n = int32_t(d / (R * 5 * 10));
    if (R > 0 && svGet(kStatePaintStrokeMode) == 2) n = int32_t(d / (R * 10));
    if (n < 1) n = 1;
    // Starts at 1 because position 0 is the end of the previous segment or the first click; at i
    // == n the dab falls exactly on x, y.
    for (int32_t i = 1; i <= n; ++i) {
        const double t = double(i) / n;
        const int32_t px = int32_t(gStroke.last[0] * (1 - t) + x * t);
        const int32_t py = int32_t(gStroke.last[1] * (1 - t) + y * t);
        float hit[3];
        int32_t face = -1;
        // Points off the object are skipped, yet last still moves to the end point, so the next
        // segment starts from the real pointer position.
        if (!paint3dPick(p, gStroke.view, px, py, flags, hit, &face)) continue;
        gStroke.brush[0] = px, gStroke.brush[1] = py;
        paintAt(p, a, hit, face);
    }
    gStroke.last[0] = x, gStroke.last[1] = y;
    return 0;
}

namespace {
int32_t dragStep(void* context, int32_t dx, int32_t dy, uint32_t keys) {
    auto* at = static_cast<int32_t*>(context);
    // Moves arrive as differences; the caller's array accumulates them into the absolute position
    // the segment needs.
    at[0] += dx, at[1] += dy;
    return paint3dStrokeSegment(nullptr, at[0], at[1], keys);
}
}  // namespace

// The first click paints a dab. Stroke mode 1 then follows the drag to its end; other modes wait,
// and the next click paints the line from the first one and ends the stroke.
int32_t paint3dMouse(ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    Polyhedron* p = gStroke.object;
    PaintAttribute* a = paint3dFindAttr(p);
    if (!p || !a) return 0;
    gStroke.brush[0] = x, gStroke.brush[1] = y;
    if (gStroke.lineWaits) {
        (void)paint3dStrokeSegment(nullptr, x, y, flags);
        paint3dEndStroke();
        gStroke.lineWaits = false;
        return 1;
    }
    gStroke.last[0] = x, gStroke.last[1] = y;
    float hit[3];
    int32_t face = -1;
    // A miss leaves before the undo push, so it neither records an undo step nor marks the scene
    // changed. The push itself must precede the first dab, which already alters tiles.
    if (!paint3dPick(p, gStroke.view, x, y, flags, hit, &face)) return 0;
    fileMarkSceneChanged(1);
    paint3dStrokeUndoPush(p);
    (void)svSet(kStatePaintFlush, 2);
    // Flush is 2 just for this dab, which makes it show at once; later steps run with 1 and are
    // batched by the counter.
    paintAt(p, a, hit, face);
    (void)svSet(kStatePaintFlush, 1);
    if (svGet(kStatePaintStrokeMode) != 1) {
        gStroke.lineWaits = true;
        return 1;
    }
    int32_t at[2] = {x, y};
    (void)mouseTrackDrag(x, y, flags, dragStep, at, 0);
    paint3dEndStroke();
    return 1;
}

void paint3dEndStroke() {
    Polyhedron* p = gStroke.object;
    if (!p) return;
    // Flags and buffers must go together: a tiled face still marked loaded would skip the
    // allocation at its next dab and paint into a null buffer.
    for (int32_t i = 0; i < p->faceCount; ++i) p->faces[i]->flags &= uint8_t(~kFaceTileLoaded);
    for (int16_t i = 0; i < p->materials.count; ++i)
        if (MaterialNode* m = paint3dFaceMaterial(p, uint16_t(i))) memFreeAndClear(&m->tilePixels);
    cursorBeginWait();
    paint3dMarkTouched(p);
    paint3dSetRendering();
    if (gStroke.view && !gStroke.touched.empty()) {
        std::vector<uint8_t> mask = facingMask(p, gStroke.view, gStroke.touched.data(), gStroke.touched.size());
        (void)renderObjectInRect(gStroke.view, p, mask.data());
    }
    // Emptied only after the mask has been built from it.
    gStroke.touched.clear();
    paint3dClearRendering();
    cursorEndWait();
}

int32_t paint3dSetBrushSize(uint16_t size) {
    PaintAttribute* a = paint3dFindAttr(gStroke.object);
    if (!a) return 0;
    // Size 100 becomes a radius of 0.25, from which the dab spacing and the redrawn square are
    // computed.
    a->brushRadius = float(size) * 0.0025f;
    return 1;
}

// The faces the last stroke touched (for the stroke undo).
const std::vector<uint32_t>& paint3dTouchedFaces() {
    // This is the live list, not a copy: it grows during the stroke and paint3dEndStroke empties
    // it, so a caller needing it longer must copy it.
    return gStroke.touched;
}

void paint3dNotePaintedFace(uint32_t face) {
    // The index is not range-checked here; facingMask drops those the object does not have.
    addOnce(gStroke.touched, face);
}
