// The hardware drivers' colour step of 3D paint; see painttiles.h. Holds:
// a face with its own tile material has face flag 4; flag 64 says the
// tile's texels are in that material's buffer and in this driver's texture,
// until then the tile is first filled from the material's texture.
#include "core/view/drivers/hardware/painttiles.h"

#include <algorithm>
#include <cstdio>

#include "core/base/io/fsutil.h"
#include "core/base/mem.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/material/material.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/topo.h"
#include "core/special/paint3d.h"

namespace {

// Paints the texture tiles of the faces that one brush position reaches. Each face group in turn
// gets a texel buffer, filled from the face's texture if it isn't loaded yet; the brush is painted
// into it, the tile file written, the material bound to the face and the texels handed to the
// driver through ops. What lasts between calls is the face flags, the buffers held by the
// materials, the attribute's tile counter and the touched list. The groups, brush, blend table and
// material copy are released here on each path.
void addOnce(std::vector<uint32_t>& list, uint32_t face) {
    if (std::find(list.begin(), list.end(), face) == list.end()) list.push_back(face);
}

// Frees what the material pointed to before allocating four bytes a texel, so a 64 by 32 tile
// takes 8192 bytes. On failure the pointer is left null.
bool newBuffer(MaterialNode* m, PaintTileSize size) {
    memFreeAndClear(&m->tilePixels);
    m->tilePixels = static_cast<uint32_t*>(memCalloc(size_t(size.width) * size.height * 4));
    return m->tilePixels != nullptr;
}

void setTexFile(MaterialNode* m, const char* path) {
    (void)matSetProp(m, kMatPropTexFile, &path, 0);
}

// An unset name and an empty one both come back as null, so callers have one case to test.
const char* texFileOf(MaterialNode* m) {
    const char* name = nullptr;
    (void)matGetProp(m, kMatPropTexFile, &name, 0);
    return name && *name ? name : nullptr;
}

// The texture's frame value, which keys the tile's cache entry.
float frameOf(MaterialNode* m) {
    float frame = 0;
    (void)matGetProp(m, kMatPropTexFrame, &frame, 0);
    return frame;
}

// The link is read before its group is freed.
void freeGroups(PaintFaceGroup* g) {
    while (g) {
        PaintFaceGroup* next = g->next;
        memFree(g);
        g = next;
    }
}

}  // namespace

int32_t drvBuildPaintTiles(void* paintData, Polyhedron* p, DriverInstance* d, const DrvPaintTileOps& ops,
                           std::vector<uint32_t>& touched) {
    PaintAttribute* a = paint3dFindAttr(p);
    if (!a) return 0;
    PaintOrientation seedFlags{};
    int16_t seedOrder[3] = {0, 1, 2};
    PaintFaceGroup* groups =
        paint3dCollectFaceGroups(p, int32_t(reinterpret_cast<intptr_t>(paintData)), 0, &seedFlags, seedOrder);
    // While paintInit is 0 the tile folder is made here, ahead of the first file, and the uv block
    // is added further down before uvs are assigned.
    if (a->paintInit == 0) (void)paint3dMakeTileFolder();
    if (svGet(kStatePaintFlush) == 2) touched.clear();
    // The eraser paints with a copy of the face's own material. Blending needs the texels from
    // before the stroke, kept in a table for each tile.
    const bool erase = svGet(kStatePaintBrushKind) == 8;
    const bool blend = svGet(kStatePaintBrushKind) == 2 || svGet(kStatePaintTransparency) > 0;
    for (PaintFaceGroup* g = groups; g;) {
        PaintFaceGroup* next = g->next;
        const int32_t fi = g->face->sourceIndex;
        PolyFace* f = fi >= 0 && fi < p->faceCount ? p->faces[fi] : nullptr;
        MaterialNode* faceMat = f ? paint3dFaceMaterial(p, f->material) : nullptr;
        // Tiles exist for triangles and quads only; other groups are freed and passed over.
        if (!f || !faceMat || (f->count != 3 && f->count != 4)) {
            memFree(g);
            g = next;
            continue;
        }
        // Owned by this round whichever way it was made, and deleted at its end. If it is null, ok
        // turns false and the round only cleans up.
        MaterialNode* brush = erase ? matClone(faceMat) : matNewFromEditor();
        addOnce(touched, uint32_t(fi));
        paint3dNotePaintedFace(uint32_t(fi));
        PaintTileSize size{};
        int16_t ru = 0, rv = 0, ou = 0, ov = 0;
        paint3dFaceTileSize(p, fi, &size, &ru, &rv, &ou, &ov);
        int32_t offset[2] = {0, 0}, ew = 0, eh = 0;
        PaintOrientation flags{};
        int16_t order[3] = {0, 1, 2};
        paint3dFaceUvExtent(p, fi, offset, &flags, &ew, &eh, order, size);

        // The buffer: a new copy's for a face without its tile, the face
        // material's otherwise (kept while the stroke has it in memory).
        const bool hasTile = f->flags & kFaceTile;
        // The flag alone isn't enough: the buffer must also be in memory, or the tile is filled
        // again.
        bool loaded = (f->flags & kFaceTileLoaded) && faceMat->tilePixels;
        MaterialNode* copy = nullptr;
        MaterialNode* target = faceMat;
        bool ok = brush != nullptr;
        if (ok && !hasTile) {
            copy = matClone(faceMat);
            // A clone shares the face material's buffer: the copy gets its own.
            if (copy) copy->tilePixels = nullptr;
            // newBuffer frees the pointer it finds, so the shared one has to be cleared first or
            // the face material would lose its buffer.
            ok = copy && newBuffer(copy, size);
            target = copy;
            loaded = false;
        } else if (ok && !loaded) {
            ok = newBuffer(faceMat, size);
        }
        // Skipped for a loaded tile, whose buffer already holds the earlier strokes.
        if (ok && !loaded) paint3dSampleTexture(target->tilePixels, size, faceMat, offset, eh, ew);
        // Taken after the fill and before the paint, so that it holds the texels the brush blends
        // with.
        vlr::Table* old = ok && blend ? paint3dTableFromPixels(size, target->tilePixels) : nullptr;
        if (ok) {
            if (f->count == 4)
                paint3dFillQuad(g->rect, g->points, brush, target->tilePixels, flags, old, 0, g->square, size);
            else
                paint3dFillTri(g->rect, g->points, brush, target->tilePixels, 0, old, 0, order, g->square, size);
        }

        char path[kFsPathMax] = {};
        bool stop = false;
        MaterialNode* bound = nullptr;  // the face's tile material afterwards
        if (ok && !hasTile) {
            ok = paint3dTilePath(a->baseName, a->nextTile, path) == 0;
            if (ok) {
                // The number moves on only once a path was made with it, so the next tile gets
                // another name.
                ++a->nextTile;
                (void)paint3dWriteTileFile(path, size, copy->tilePixels);
                setTexFile(copy, path);
                copy->texFlags = kMapInUse;
                copy->texRepeatU = ru, copy->texRepeatV = rv, copy->texOffsetV = ov;
                copy->bumpRepeatU = ru, copy->bumpRepeatV = rv, copy->bumpOffsetV = ov;
                copy->tileWidth = int32_t(size.width), copy->tileHeight = int32_t(size.height);
                // File, placement and size must be set on the copy by now, because the table may
                // answer with an equal material it already holds.
                const int16_t slot = polyhMaterialIndex(p, copy, 1);
                bound = slot >= 0 ? paint3dFaceMaterial(p, uint16_t(slot)) : nullptr;
                ok = bound != nullptr;
                if (ok) {
                    const float frame = frameOf(bound);
                    // Flag and slot change only after the table has accepted the material; until
                    // then the face keeps its old one.
                    f->flags |= kFaceTile;
                    f->material = uint16_t(slot);
                    // The table's material holds the buffer from now on (an
                    // equal material reused keeps its own).
                    if (!bound->tilePixels) bound->tilePixels = copy->tilePixels;
                    if (bound->tilePixels != copy->tilePixels) memFree(copy->tilePixels);
                    // The buffer now belongs to the bound material or is freed, so the clean-up
                    // below must not find it through the copy.
                    copy->tilePixels = nullptr;
                    stop = ops.newTexture(d, bound, path, frame, size.width, size.height) < 0;
                }
            }
        } else if (ok) {
            bound = faceMat;
            if (const char* have = texFileOf(faceMat)) {
                // A tile that has its file is written over under the same name, and its texture
                // entry stays in use. Only a tile without a file name needs a new path and
                // texture.
                std::snprintf(path, sizeof path, "%s", have);
                (void)paint3dWriteTileFile(path, size, faceMat->tilePixels);
            } else {
                ok = paint3dTilePath(a->baseName, a->nextTile, path) == 0;
                if (ok) {
                    ++a->nextTile;
                    (void)paint3dWriteTileFile(path, size, faceMat->tilePixels);
                    setTexFile(faceMat, path);
                    stop = ops.newTexture(d, faceMat, path, frameOf(faceMat), size.width, size.height) < 0;
                }
            }
            if (ok) {
                faceMat->texFlags = kMapInUse;
                faceMat->texRepeatU = ru, faceMat->texRepeatV = rv, faceMat->texOffsetV = ov;
            }
        }
        // After a failure the copy still owns its buffer, which goes first; after success the
        // pointer is already null.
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
            // Without its cache entry the texture is read from the file at
            // the next draw instead.
            if (!stop && bound->tilePixels) {
                ops.upload(d, bound, path, frameOf(bound), size.width, size.height, bound->tilePixels);
                // Set after the upload because the flag vouches for the driver's texture as well
                // as for the buffer.
                f->flags |= kFaceTileLoaded;
            }
        }
        memFree(g);
        paint3dReleaseTable(old);
        if (brush) matDelete(brush);
        if (stop) {
            // No room for a cache entry: the step ends here, unflushed.
            freeGroups(next);
            // The current face may already have its new material, so the change is marked on this
            // early way out too. The touched list is kept for a later flush.
            p->head.flags |= kNodeMaterialsChanged;
            return 0;
        }
        g = next;
    }
    p->head.flags |= kNodeMaterialsChanged;
    uint32_t* data = touched.data();
    int32_t count = int32_t(touched.size());
    // The flush gets the list by address and reports through count; a count of 0 means that
    // nothing is left pending and the list can be emptied.
    paint3dFlushPending(&data, &count);
    if (count == 0) touched.clear();
    return 0;
}
