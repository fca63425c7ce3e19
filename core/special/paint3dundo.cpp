// Paint undo: the last stroke and the whole painting of an object; see
// paint3d.h. Holds: the temporary "temptex" folder keeps every tile's
// content from before the last stroke, "tttex" the content after the last
// finished stroke of the tiles it changed; "paint3d" and "paint3d.qob" keep
// the object as it was when painting started. There is one work record and
// one whole-object record for the program.
#include <cstdio>
#include <cstring>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/fsdir.h"
#include "core/base/io/fsutil.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/model/sceneadd.h"
#include "core/model/undo.h"
#include "core/renderfront/renderarea.h"
#include "core/scene/files/objfile.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/material/material.h"
#include "core/scene/poly/polyh.h"
#include "core/special/paint3d.h"
#include "core/view/drivers/d3d/d3dpaint.h"
#include "core/view/drivers/threedr/threedr.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
// Filled in by makeWork the first time a record is needed; a classId other than 0 marks it as
// done.
NodeClassRecord gWorkClass = {};
// The record most recently made by makeWork, borrowed from the node tree. workDestroy clears it,
// so it does not outlive its record.
PaintWorkRecord* gWork = nullptr;
// The tile numbers (next, first) the whole-object store took aside.
int32_t gAsideNext = 0, gAsideFirst = 0;
// Set only for the duration of undoPush in paint3dObjectUndoPush, because the store operation runs
// inside that call and objectStore takes its object from here.
Polyhedron* gPushObject = nullptr;

// These words are stored in PaintWorkRecord::kind. The code tests only for "bump", so an empty
// kind, as in a fresh record, counts as colour.
constexpr char kKindColour[] = "txtr";
constexpr char kKindBump[] = "bump";
// Bits of PaintWorkRecord::mapBits: a face whose material uses both maps has 1 | 2 = 3.
constexpr uint8_t kBitsBump = 1, kBitsTexture = 2;

// "<temporary dir>/<folder>[/<name>]"; false when there is no temporary
// directory or the path does not fit.
bool tempPath(const char* folder, const char* name, char* out) {
    const char* t = paint3dTempDir();
    if (!t) return false;
    char dir[kFsPathMax];
    if (fsJoinPath(t, folder, dir) != 0) return false;
    if (!name) return std::snprintf(out, kFsPathMax, "%s", dir) < kFsPathMax;
    return fsJoinPath(dir, name, out) == 0;
}

// fsExists answers 0 for a path that exists, so the folder is made only when missing. A failure is
// ignored here; the later copies into the folder then simply do not succeed.
void makeTempFolder(const char* folder) {
    char dir[kFsPathMax];
    if (tempPath(folder, nullptr, dir) && fsExists(dir) != 0) (void)fsMakeDir(dir);
}

void deleteTempTiles(const char* folder) {
    char dir[kFsPathMax];
    if (tempPath(folder, nullptr, dir)) (void)fsDeleteByExtension(dir, "pxt");
}

// The part after the last separator of either kind: "a/b\c.pxt" gives "c.pxt", and a path without
// separators comes back whole. The result points into the argument. Tile backups are filed under
// this name, so a tile and its copies differ only in folder.
const char* nameOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    if (back > slash) slash = back;
    return slash ? slash + 1 : path;
}

// The tile file of a face's material for the kind, or null.
const char* kindFile(const MaterialNode* m, const char* kind) {
    if (!m) return nullptr;
    // Any kind other than "bump" reads the colour map. An empty file name is reported as null, so
    // callers need a single test.
    const char* s = atomGetString(std::strcmp(kind, kKindBump) == 0 ? m->bumpFile : m->texFile);
    return s && *s ? s : nullptr;
}

// The record owns these arrays and the entries of its material table, so they go before the
// default destroyer handles the node itself. gWork is cleared only when it is this record, since
// another object may have made a later one.
int32_t workDestroy(void* obj) {
    auto* w = static_cast<PaintWorkRecord*>(obj);
    memFreeAndClear(&w->faceMaterials);
    memFreeAndClear(&w->faceFlags);
    memFreeAndClear(&w->touched);
    memFreeAndClear(&w->mapBits);
    memFreeAndClear(&w->materials.entries);
    if (gWork == w) gWork = nullptr;
    return nodeDestroyDefault(obj);
}

void* workAspect(void* obj, int16_t code) {
    // The answer is the number 1 carried in a pointer, not an address to read from.
    if (code == kAspectKind) return reinterpret_cast<void*>(uintptr_t{1});
    if (code == kAspectMaterials) return &static_cast<PaintWorkRecord*>(obj)->materials;
    return nullptr;
}

PaintWorkRecord* workOf(Polyhedron* p) {
    return static_cast<PaintWorkRecord*>(nodeFindChild(p, kClassPaintWork));
}

// Returns the polyhedron's existing record or attaches a new, zeroed one; null when creating or
// attaching fails. At most one record per object results, and every later step finds it again
// through workOf.
PaintWorkRecord* makeWork(Polyhedron* p) {
    if (PaintWorkRecord* w = workOf(p)) return w;
    if (!gWorkClass.base.classId) {
        nodeClassInit(&gWorkClass, kClassPaintWork);
        gWorkClass.base.destroy = workDestroy;
        gWorkClass.base.aspect = workAspect;
    }
    void* made = nullptr;
    if (nodeCreate(&made, &gWorkClass, sizeof(PaintWorkRecord)) < 0) return nullptr;
    auto* w = static_cast<PaintWorkRecord*>(made);
    // Only the part behind the node header is zeroed, as nodeCreate has already set up the header.
    const size_t from = sizeof(NodeHeader);
    std::memset(reinterpret_cast<char*>(w) + from, 0, sizeof(PaintWorkRecord) - from);
    w->head.flags |= kNodeMember;
    if (nodeAttachChild(p, made) < 0) {
        (void)nodeDeleteTree(made);
        return nullptr;
    }
    // Set after the attach has succeeded, so gWork does not point to a record deleted on the
    // failure path.
    gWork = w;
    return w;
}

// Object, face count, next tile number, and per face its material index,
// flags and map bits. begin: (re)allocates the arrays for the face count.
PaintWorkRecord* snapshot(Polyhedron* p, bool begin) {
    PaintWorkRecord* w = makeWork(p);
    PaintAttribute* a = paint3dFindAttr(p);
    if (!w) return nullptr;
    w->object = p;
    // A negative face count is treated as zero. Each array below gets one spare entry, so an
    // object without faces still has non-null arrays: 6 faces give 14 bytes of materials and 7
    // bytes each of flags and map bits.
    const size_t n = size_t(p->faceCount > 0 ? p->faceCount : 0);
    if (begin || !w->faceMaterials || w->faceCount != p->faceCount) {
        memFreeAndClear(&w->faceMaterials);
        memFreeAndClear(&w->faceFlags);
        memFreeAndClear(&w->mapBits);
        w->faceMaterials = static_cast<uint16_t*>(memCalloc(n * 2 + 2));
        w->faceFlags = static_cast<uint8_t*>(memCalloc(n + 1));
        w->mapBits = static_cast<uint8_t*>(memCalloc(n + 1));
        if (!w->faceMaterials || !w->faceFlags || !w->mapBits) {
            // With a count of 0 the loops over the record's faces do nothing, and strokeUndo
            // refuses an object that has faces.
            w->faceCount = 0;
            return nullptr;
        }
    }
    w->faceCount = p->faceCount;
    // Tiles numbered from here on are made after the snapshot; strokeUndo deletes them and sets
    // nextTile back to this value.
    w->snapshotTile = a ? a->nextTile : 0;
    for (size_t i = 0; i < n; ++i) {
        const PolyFace* f = p->faces[i];
        w->faceMaterials[i] = f->material;
        w->faceFlags[i] = f->flags;
        const MaterialNode* m = paint3dFaceMaterial(p, f->material);
        uint8_t bits = 0;
        if (m && (m->bumpFlags & kMapInUse)) bits |= kBitsBump;
        if (m && (m->texFlags & kMapInUse)) bits |= kBitsTexture;
        w->mapBits[i] = bits;
    }
    return w;
}

// ---- the whole-object record ---------------------------------------------------

int32_t objectStore() {
    Polyhedron* p = gPushObject;
    PaintAttribute* a = paint3dFindAttr(p);
    char path[kFsPathMax];
    if (!p || !tempPath("paint3d.qob", nullptr, path)) return errNullPointer;
    cursorBeginWait();
    statusShowMessage(kStrSavingObject);
    gAsideNext = a ? a->nextTile : 0;
    gAsideFirst = a ? a->firstTile : 0;
    // The file is written with both tile numbers at zero; objectUndo puts the real ones back from
    // gAsideNext and gAsideFirst. The live attribute gets its numbers back right after the save,
    // whether or not that worked.
    if (a) a->nextTile = a->firstTile = 0;
    (void)fsDelete(path);
    const int32_t rc = objfileSaveObject(p, path, 0);
    if (a) a->nextTile = gAsideNext, a->firstTile = gAsideFirst;
    if (rc >= 0 && a) {
        makeTempFolder("paint3d");
        for (int32_t n = 0; n < gAsideNext; ++n) {
            char tile[kFsPathMax], copy[kFsPathMax];
            if (paint3dTilePath(a->baseName, n, tile) != 0) continue;
            // A tile counts as used when a material's colour or bump file is exactly this path.
            // Tiles no material refers to any more are not copied, so an undo does not bring them
            // back.
            bool used = false;
            for (int16_t i = 0; i < p->materials.count && !used; ++i) {
                const MaterialNode* m = paint3dFaceMaterial(p, uint16_t(i));
                const char* t = kindFile(m, kKindColour);
                const char* b = kindFile(m, kKindBump);
                used = (t && std::strcmp(t, tile) == 0) || (b && std::strcmp(b, tile) == 0);
            }
            if (used && tempPath("paint3d", nameOf(tile), copy)) (void)paint3dCopyTile(tile, copy);
        }
    }
    statusShowMessage(0);
    cursorEndWait();
    return rc;
}

void objectFree() {
    char path[kFsPathMax];
    if (tempPath("paint3d.qob", nullptr, path)) (void)fsDelete(path);
    deleteTempTiles("paint3d");
}

// Loads the saved object, adds it to the scene, moves its tiles back and deletes the painted
// object. The record hangs under the object it replaces, so the parent node is that object.
int32_t objectUndo(UndoRecord* record) {
    Polyhedron* old = static_cast<Polyhedron*>(nodeGetParentRaw(record));
    char path[kFsPathMax];
    if (!tempPath("paint3d.qob", nullptr, path)) return -1;
    cursorBeginWait();
    if (svGet(kStatePaint3dSession) == 2) (void)svSet(kStateTool, 0x8000);
    statusShowMessage(kStrLoadingObjectFile);
    fileMarkSceneChanged(1);
    void* loaded = nullptr;
    int32_t rc = objfileLoadObject(&loaded, path);
    if (rc >= 0 && loaded) {
        rc = sceneAddObject(loaded, 3);
        PaintAttribute* was = old ? paint3dFindAttr(old) : nullptr;
        // The painted tiles go before the saved copies are renamed back, since both can have the
        // same names; in the other order the restored tiles would be deleted.
        if (was && was->nextTile > 0) paint3dDeleteTiles(0, was->nextTile, was->baseName);
        if (PaintAttribute* a = paint3dFindAttr(loaded)) {
            // The file was saved with zeros here, so the loaded attribute needs the numbers set
            // aside by objectStore before the loop can name its tiles.
            a->nextTile = gAsideNext;
            a->firstTile = gAsideFirst;
            for (int32_t n = 0; n < a->nextTile; ++n) {
                char tile[kFsPathMax], copy[kFsPathMax];
                if (paint3dTilePath(a->baseName, n, tile) != 0) continue;
                // A rename moves the copy out of the "paint3d" folder, so the copies serve for one
                // undo. Tiles that were not in use at the store have no copy and are skipped.
                if (tempPath("paint3d", nameOf(tile), copy) && fsExists(copy) == 0) (void)fsRename(copy, tile);
            }
        }
        // The old attribute is left with an empty tile range before its object is deleted, as
        // those numbers now belong to the loaded object.
        if (was) was->nextTile = was->firstTile = 0;
    } else if (loaded) {
        (void)nodeDeleteTree(loaded);
        loaded = nullptr;
    }
    (void)viewsFlushTextures();
    viewsRedrawScene();
    statusShowMessage(0);
    cursorEndWait();
    // Last: the record is an attribute of the object it replaces.
    if (loaded && old) {
        // The work record is a child of the old object and goes with its tree, so the global
        // pointer is dropped first.
        if (gWork && gWork->object == old) gWork = nullptr;
        (void)nodeDeleteTree(old);
    }
    return rc;
}

int32_t objectHandler(UndoRecord* record, int32_t op, void*) {
    switch (op) {
        case kUndoQuery:
            return kUndoNoRedo;
        case kUndoStore:
            return objectStore();
        case kUndoFree:
            objectFree();
            return 0;
        case kUndoUndo:
            return objectUndo(record);
        default:
            return 0;
    }
}

// ---- the stroke record -------------------------------------------------------

// The old texels of a face's tile into the main view's texture, when a
// hardware driver draws it (the others read the tile file again).
void loadIntoMainView(Polyhedron* p, PolyFace* face, PaintTileSize size, const uint32_t* px,
                      const char* file) {
    // The two drivers want different input: ThreeDR takes the texels with their width and height,
    // D3D takes the path of the file. Without a view, driver or driver name nothing is done.
    View* v = viewMain();
    const char* name = v && v->driver ? drvName(v->driver) : nullptr;
    if (!name) return;
    if (std::strcmp(name, "ThreeDR") == 0) {
        const int32_t wh[2] = {int32_t(size.width), int32_t(size.height)};
        (void)threeDRLoadPaintTexture(v->driver, p, face, wh, reinterpret_cast<const uint8_t*>(px));
    } else if (std::strcmp(name, "D3D") == 0) {
        (void)d3dLoadPaintTexture(v->driver, p, face, file);
    }
}

// Puts the object back to the last snapshot in a fixed order: tile contents, materials added
// since, face fields, redraw, surplus tiles. The material lookups by snapshot index come before
// materials are removed, and the redraw comes after the face fields are back.
void strokeUndo(Polyhedron* p) {
    PaintWorkRecord* w = workOf(p);
    PaintAttribute* a = paint3dFindAttr(p);
    // The arrays are indexed by face number, so they only fit while the face count is the one
    // recorded.
    if (!w || !a || w->faceCount != p->faceCount || !w->faceMaterials) return;
    const bool bump = std::strcmp(w->kind, kKindBump) == 0;
    const uint8_t bit = bump ? kBitsBump : kBitsTexture;
    if (w->touched) {
        for (int32_t i = 0; i < w->faceCount; ++i) {
            // The flags tested are those of the snapshot: a face that got its tile during the
            // stroke has no older content to restore and is dealt with further down.
            if (!w->touched[i] || !(w->faceFlags[i] & kFaceTile)) continue;
            MaterialNode* m = paint3dFaceMaterial(p, w->faceMaterials[i]);
            if (!m) continue;
            AtomHandle* file = bump ? &m->bumpFile : &m->texFile;
            // The map was not in use at the snapshot, so the stroke switched it on. Its file name
            // is released and its in-use flag cleared instead of restoring texels.
            if (!(w->mapBits[i] & bit)) {
                atomRelease(*file);
                *file = 0;
                (bump ? m->bumpFlags : m->texFlags) &= uint8_t(~kMapInUse);
                continue;
            }
            const char* target = kindFile(m, bump ? kKindBump : kKindColour);
            char backup[kFsPathMax];
            if (!target || !tempPath("temptex", nameOf(target), backup)) continue;
            PaintTileSize size{};
            uint32_t* px = paint3dReadTileFile(backup, &size, nullptr);
            if (!px) continue;
            // The view is loaded from the backup, so it shows the old texels without waiting for
            // the tile file, which is written next. Bump tiles are not loaded this way.
            if (!bump) loadIntoMainView(p, p->faces[i], size, px, backup);
            (void)paint3dWriteTileFile(target, size, px);
            memFree(px);
        }
        // These tiles hold the result of the stroke being undone, which must not become the backup
        // for the next one.
        deleteTempTiles("tttex");
    }
    // Faces that gained a tile since the snapshot have a material to be removed. This must run
    // before the next loop, which overwrites the flags and material indices read here.
    for (int32_t i = 0; i < w->faceCount; ++i) {
        PolyFace* f = p->faces[i];
        if ((f->flags & kFaceTile) && !(w->faceFlags[i] & kFaceTile)) polyhRemoveMaterial(p, f->material);
    }
    for (int32_t i = 0; i < w->faceCount; ++i) {
        p->faces[i]->flags = w->faceFlags[i];
        p->faces[i]->material = w->faceMaterials[i];
    }
    p->head.flags |= kNodeMaterialsChanged;
    if (w->touched) {
        if (View* v = viewMain()) {
            // Only the touched faces are drawn again, with the rendering mark set around the call.
            // The list is then freed, so the next paint3dStrokeUndoPush has no finished stroke to
            // carry over.
            paint3dSetRendering();
            (void)renderObjectInRect(v, p, w->touched);
            paint3dClearRendering();
        }
        memFreeAndClear(&w->touched);
    }
    // Example: with snapshotTile 4 and nextTile 6 the range from 4 to 6 is deleted and numbering
    // continues at 4.
    if (w->snapshotTile < a->nextTile) paint3dDeleteTiles(w->snapshotTile, a->nextTile, a->baseName);
    a->nextTile = w->snapshotTile;
}

// Store and free need no work here, because the data lies in the object's work record and the
// temporary folders, not in the undo record.
int32_t strokeHandler(UndoRecord* record, int32_t op, void*) {
    switch (op) {
        case kUndoQuery:
            return kUndoNoRedo;
        case kUndoUndo: {
            auto* p = static_cast<Polyhedron*>(nodeGetParentRaw(record));
            PaintWorkRecord* w = p ? workOf(p) : nullptr;
            if (!w || w->faceCount != p->faceCount) return -1;
            strokeUndo(p);
            fileMarkSceneChanged(1);
            return 0;
        }
        default:
            return 0;
    }
}
}  // namespace

// Records the whole object before painting starts. The object must be a polyhedron, as it is cast
// without a check. The older record is dropped first, since there is only one "paint3d.qob" for
// the store to write.
int32_t paint3dObjectUndoPush(void* object) {
    paint3dDropObjectUndo();
    void* top = object;
    // Climbs to the outermost ancestor below the scene: for scene, group, polyhedron it stops at
    // the group.
    while (top) {
        void* up = nodeGetParentRaw(top);
        if (!up || nodeGetClassId(up) == kClassScene) break;
        top = up;
    }
    // An object inside a group gets no record. The undo list is emptied and 0 returned, so a
    // result of 0 does not prove that an undo is available.
    if (top && top != object && nodeGetClassId(top) == kClassGroup) {
        undoClearAll();
        return 0;
    }
    gPushObject = static_cast<Polyhedron*>(object);
    const int32_t rc = undoPush(object, objectHandler, nullptr, 0);
    gPushObject = nullptr;
    return rc;
}

void paint3dDropObjectUndo() {
    undoDropHandler(objectHandler);
}

// Starts the stroke records of a painting session: fresh arrays and a backup of each existing tile
// in "temptex". Later strokes update just the tiles they changed, so this full copy is needed once
// as their base.
void paint3dUndoBegin(void* object) {
    if (nodeGetClassId(object) != kClassPolyhedron) return;
    auto* p = static_cast<Polyhedron*>(object);
    if (!snapshot(p, true)) return;
    PaintAttribute* a = paint3dFindAttr(p);
    if (!a) return;
    cursorBeginWait();
    makeTempFolder("temptex");
    for (int32_t n = 0; n < a->nextTile; ++n) {
        char tile[kFsPathMax], copy[kFsPathMax];
        if (paint3dTilePath(a->baseName, n, tile) != 0) continue;
        if (tempPath("temptex", nameOf(tile), copy)) (void)paint3dCopyTile(tile, copy);
    }
    cursorEndWait();
}

// To be called before a stroke changes anything. It records the faces as they are and renames the
// previous stroke's results from "tttex" to "temptex", which then again holds the state before the
// coming stroke. Touched list and kind still describe the previous stroke here; paint3dMarkTouched
// replaces them afterwards.
void paint3dStrokeUndoPush(void* object) {
    if (nodeGetClassId(object) != kClassPolyhedron) return;
    auto* p = static_cast<Polyhedron*>(object);
    paint3dDropStrokeUndo(object);
    PaintWorkRecord* w = snapshot(p, false);
    if (!w) return;
    if (w->touched) {
        const bool bump = std::strcmp(w->kind, kKindBump) == 0;
        for (int32_t i = 0; i < w->faceCount; ++i) {
            if (!w->touched[i] || !(p->faces[i]->flags & kFaceTile)) continue;
            const char* file = kindFile(paint3dFaceMaterial(p, p->faces[i]->material), bump ? kKindBump : kKindColour);
            char backup[kFsPathMax], after[kFsPathMax];
            if (!file || !tempPath("temptex", nameOf(file), backup) || !tempPath("tttex", nameOf(file), after))
                continue;
            (void)fsDelete(backup);
            (void)fsRename(after, backup);
        }
    }
    (void)undoPush(object, strokeHandler, nullptr, 0);
}

// Records are dropped by handler, so the object passed in plays no part.
void paint3dDropStrokeUndo(void*) {
    undoDropHandler(strokeHandler);
}

// To be called when a stroke has finished. It notes the changed faces and copies their tiles to
// "tttex", from where the next paint3dStrokeUndoPush makes them the new backups. Without a work
// record it does nothing.
void paint3dMarkTouched(void* object) {
    if (nodeGetClassId(object) != kClassPolyhedron) return;
    auto* p = static_cast<Polyhedron*>(object);
    PaintWorkRecord* w = workOf(p);
    if (!w) return;
    memFreeAndClear(&w->touched);
    w->touched = static_cast<uint8_t*>(memCalloc(size_t(w->faceCount > 0 ? w->faceCount : 0) + 1));
    if (!w->touched) return;
    // Face numbers beyond the recorded count are ignored, as the array has no entry for them.
    for (uint32_t f : paint3dTouchedFaces())
        if (f < uint32_t(w->faceCount)) w->touched[f] = 1;
    // Mode 2 is a colour stroke and 4 a bump stroke; with another value the kind of the previous
    // stroke stays.
    const uint16_t mode = svGet(kStatePaint3d);
    if (mode == 2) std::snprintf(w->kind, sizeof w->kind, "%s", kKindColour);
    if (mode == 4) std::snprintf(w->kind, sizeof w->kind, "%s", kKindBump);
    const bool bump = std::strcmp(w->kind, kKindBump) == 0;
    makeTempFolder("tttex");
    for (int32_t i = 0; i < w->faceCount && i < p->faceCount; ++i) {
        if (!w->touched[i] || !(p->faces[i]->flags & kFaceTile)) continue;
        const char* file = kindFile(paint3dFaceMaterial(p, p->faces[i]->material), bump ? kKindBump : kKindColour);
        char copy[kFsPathMax];
        if (file && tempPath("tttex", nameOf(file), copy)) (void)paint3dCopyTile(file, copy);
    }
}

// Ends the session's stroke undo. The undo record goes before the work record, because
// strokeHandler can do nothing without it; the folders are emptied last.
void paint3dCloseWork(void* object) {
    PaintWorkRecord* w = object ? workOf(static_cast<Polyhedron*>(object)) : nullptr;
    if (!w) return;
    cursorBeginWait();
    paint3dDropStrokeUndo(object);
    (void)nodeDeleteTree(w);
    deleteTempTiles("temptex");
    deleteTempTiles("tttex");
    cursorEndWait();
}

PaintWorkRecord* paint3dCurrentWork() {
    return gWork;
}

// Acts once, while paintInit is 1. If a face has the tile flag, or its material has a map in use
// that is a tile file, the whole painting is discarded; otherwise nothing but paintInit changes.
void paint3dInitFaceUvs(void* object) {
    if (nodeGetClassId(object) != kClassPolyhedron) return;
    auto* p = static_cast<Polyhedron*>(object);
    PaintAttribute* a = paint3dFindAttr(p);
    if (!a || a->paintInit != 1) return;
    a->paintInit = 0;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        const MaterialNode* m = paint3dFaceMaterial(p, f->material);
        const char* t = m && (m->texFlags & kMapInUse) ? kindFile(m, kKindColour) : nullptr;
        const char* b = m && (m->bumpFlags & kMapInUse) ? kindFile(m, kKindBump) : nullptr;
        if ((f->flags & kFaceTile) || (t && paint3dIsTile(t)) || (b && paint3dIsTile(b))) {
            paint3dDiscardPainting(object);
            // The materials have just been replaced, so the pointers held by this loop must not be
            // used again.
            return;
        }
    }
}

// Gives the object one material from the editor, takes the tile flags off its faces and deletes
// its tiles from firstTile on. If no material can be made, the table stays but flags and tiles
// still go.
void paint3dDiscardPainting(void* object) {
    if (nodeGetClassId(object) != kClassPolyhedron) return;
    auto* p = static_cast<Polyhedron*>(object);
    if (MaterialNode* m = matNewFromEditor()) {
        (void)polyhSetSingleMaterial(p, m);
        matDelete(m);
    }
    // The faces' tile materials are gone with the table.
    for (int32_t i = 0; i < p->faceCount; ++i) p->faces[i]->flags &= uint8_t(~(kFaceTile | kFaceTileLoaded));
    if (PaintAttribute* a = paint3dFindAttr(p)) {
        // Example: with firstTile 2 and nextTile 5 the range from 2 to 5 goes and nextTile becomes
        // 2. Tiles below firstTile are kept.
        if (a->firstTile < a->nextTile) paint3dDeleteTiles(a->firstTile, a->nextTile, a->baseName);
        a->nextTile = a->firstTile;
    }
    paint3dDropObjectUndo();
}
