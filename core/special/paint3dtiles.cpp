// Tile files, their folders and the tile-set services; see paint3d.h.
// Holds: a tile is written to a part file made exclusively beside it and
// renamed over the old one only when every row was written; deletions and
// copies skip missing files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/fsdir.h"
#include "core/base/io/fsutil.h"
#include "core/base/mem.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/render/context.h"
#include "core/render/table.h"
#include "core/renderfront/imgsession.h"
#include "core/scene/material/material.h"
#include "core/scene/poly/polyh.h"
#include "core/special/paint3d.h"
#include "core/view/drivers/hardware/texload.h"
#include "core/view/view.h"

namespace {
// Keeps the numbered tile files of painted objects in step with the scene: it reads, writes,
// copies and deletes them and points material maps at the right paths. A path joins the work
// directory, the tile folder, an attribute's base name and a number; firstTile and nextTile bound
// the numbers written in the session. The services that take a root walk its paint attributes in
// tree order. That order is also what later pairs saved counters and collected names with
// attributes, so it must not change in between.
constexpr char kTileFolder[] = "temptex";
// The limit itself is allowed: 4096 by 4096 is exactly 16777216 texels and passes, taking 64 MiB
// at 4 bytes each.
constexpr int64_t kLargestTile = int64_t{1} << 24;  // texels

const char* workDir() {
    const char* d = atomGetString(svGet(kStateCurrentDir));
    return d ? d : ".";
}

bool exists(const char* path) {
    // fsExists reports a file that is there with 0, hence the comparison.
    return fsExists(path) == 0;
}

// Every paint attribute below root, depth first.
template <class Fn>
void forEachAttr(void* root, Fn fn) {
    // The walk takes a plain function pointer, so the callback cannot capture; fn travels through
    // the request's argument instead. Both live on this stack frame, which outlasts the walk.
    struct Ctx {
        Fn* fn;
    } ctx{&fn};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.mode = kWalkAll;
    req.argument = &ctx;
    req.callback = [](void* node, void* arg) -> int32_t {
        if (nodeGetClassId(node) == kClassPaintAttribute)
            (*static_cast<Ctx*>(arg)->fn)(static_cast<PaintAttribute*>(node));
        return 0;
    };
    // A null root visits nothing, so callers need no test of their own.
    if (root) (void)treeWalk(root, &req);
}

FaceMaterialTable* materialsOf(PaintAttribute* a) {
    // The materials belong to the polyhedron that is the attribute's parent; under any other
    // parent the result is null, which the callers' loops test for.
    void* owner = nodeGetParentRaw(a);
    return owner && nodeGetClassId(owner) == kClassPolyhedron
               ? static_cast<FaceMaterialTable*>(nodeGetAspect(owner, kAspectMaterials))
               : nullptr;
}

void setFile(AtomHandle* slot, const char* path) {
    AtomHandle made = atomIntern(path);
    atomRelease(*slot);
    *slot = made;
}

const char* fileOf(AtomHandle h) {
    const char* s = atomGetString(h);
    // An atom without a string reads as empty text, so callers can compare the result without a
    // null test.
    return s ? s : "";
}

PaintSavedList* growList(PaintSavedList* l) {
    int32_t cap = l ? l->capacity : 0;
    if (l && l->count < cap) return l;
    // Capacity runs 4, 8, 16 and so on. PaintSavedList already contains one entry, so room for 4
    // adds only 3 to its size.
    int32_t more = cap ? cap * 2 : 4;
    size_t bytes = sizeof(PaintSavedList) + sizeof(PaintSavedTiles) * static_cast<size_t>(more - 1);
    auto* n = static_cast<PaintSavedList*>(memRealloc(l, bytes));
    if (!n) return nullptr;
    // Only a new block needs its count set; a grown one keeps its entries and count.
    if (!l) n->count = 0;
    n->capacity = more;
    return n;
}

// Appends one entry per attribute to *list, which may already hold entries from an earlier call;
// the count reported is the total. Each entry owns its copy of the base name until
// paint3dFreeSavedNames.
void takeCounters(void* root, void** list, int32_t* count, bool zero) {
    auto* l = static_cast<PaintSavedList*>(*list);
    forEachAttr(root, [&](PaintAttribute* a) {
        PaintSavedList* g = growList(l);
        char* name = static_cast<char*>(memAlloc(std::strlen(a->baseName) + 1));
        if (!g || !name) {
            // Without room the counters stay where they are: the tiles are
            // kept, which loses nothing.
            memFree(name);
            // The list may have moved while growing even though the name failed, so the new
            // address must be kept.
            if (g) l = g;
            return;
        }
        l = g;
        std::strcpy(name, a->baseName);
        l->entries[l->count++] = {a->firstTile, a->nextTile, name};
        // Done after the entry has taken the values. With both at 0 the attribute's session range
        // is empty, so paint3dDeleteSessionTiles would remove nothing for it.
        if (zero) a->firstTile = a->nextTile = 0;
    });
    *list = l;
    if (count) *count = l ? l->count : 0;
}

// One source attribute's name, filled by paint3dCollectNames and consumed by paint3dRenumberTiles,
// which frees baseName but not the array.
struct CopyName {
    int32_t counter;
    char* baseName;
};

void retarget(AtomHandle* slot, uint8_t flags, const char* from, const char* to) {
    // Needs an exact match of the whole path, so maps that are off or show another file are left
    // alone.
    if ((flags & kMapInUse) && std::strcmp(fileOf(*slot), from) == 0) setFile(slot, to);
}
}  // namespace

// The source is read completely before the target is written, and a failed write leaves an
// existing target as it was.
bool paint3dCopyTile(const char* from, const char* to) {
    PaintTileSize size{};
    uint32_t* px = paint3dReadTileFile(from, &size, nullptr);
    if (!px) return false;
    int32_t rc = paint3dWriteTileFile(to, size, px);
    memFree(px);
    return rc == 0;
}

const char* paint3dTempDir() {
    const char* d = atomGetString(svGet(kStateTempDir));
    // Unset and empty both become null, so paint3dCleanFolders stops instead of deleting below a
    // wrong path.
    return d && *d ? d : nullptr;
}

MaterialNode* paint3dFaceMaterial(Polyhedron* p, uint16_t index) {
    // Null comes back both for an index past the table and for an empty entry, so callers test
    // just once.
    return index < p->materials.count ? static_cast<MaterialNode*>(p->materials.entries[index].material)
                                      : nullptr;
}

bool paint3dIsTile(const char* path) {
    const char* ext = path ? fsFindExtension(path) : nullptr;
    if (!ext || !*ext) return false;
    // Accepts the extension with or without its dot. The comparison is case-sensitive: "a.pxt" is
    // a tile, "a.PXT" is not.
    if (*ext == '.') ++ext;
    return std::strcmp(ext, "pxt") == 0;
}

// Base name "ab" and number 3 give "temptex/ab3.pxt" below the work directory. out must have room
// for kFsPathMax characters; on -163 it holds a cut path that must not be used.
int32_t paint3dTilePath(const char* baseName, int32_t n, char* out) {
    int w = std::snprintf(out, kFsPathMax, "%s/%s/%s%d.pxt", workDir(), kTileFolder, baseName, n);
    return w < 0 || w >= kFsPathMax ? -163 : 0;
}

int32_t paint3dMakeTileFolder() {
    char dir[kFsPathMax];
    if (fsJoinPath(workDir(), kTileFolder, dir) < 0) return -163;
    int32_t rc = fsMakeDir(dir);
    struct stat st {};
    // A folder that is already there counts as success; a plain file of that name does not, and
    // the error from fsMakeDir is returned.
    return rc == 0 || (stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) ? 0 : rc;
}

int32_t paint3dWriteTileFile(const char* path, PaintTileSize size, const uint32_t* pixels) {
    if (!path || !pixels || size.width == 0 || size.height == 0 ||
        int64_t(size.width) * size.height > kLargestTile)
        return -1;
    // The extra room holds the suffix with the process id, the attempt number and ".part".
    char part[kFsPathMax + 32];
    int fd = -1;
    for (int i = 0; i < 64 && fd < 0; ++i) {
        std::snprintf(part, sizeof part, "%s.%d-%d.part", path, static_cast<int>(getpid()), i);
        // O_EXCL refuses a name that is already taken, and the attempt number then gives another,
        // up to 64 tries.
        fd = open(part, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    }
    if (fd < 0) return -1;
    // The descriptor only served to claim the name; the table library opens the part file by its
    // path.
    close(fd);
    vlr::RenderContext* ctx = nullptr;
    vlr::Table* t = nullptr;
    int32_t rc = vlr::createRenderContext(&ctx) == 0 ? 0 : -1;
    if (rc == 0 && vlr::newTableObject(&t, ctx, vlr::kFileResident) != 0) rc = -1;
    const int32_t res[2] = {int32_t(size.width), int32_t(size.height)};
    char desc[96];
    std::snprintf(desc, sizeof desc, "compress=0 aspect=%ld,%ld pixeldepth=32", long(size.width),
                  long(size.height));
    if (rc == 0 && vlr::CreateTable(t, vlr::kDataRGBA8, res, vlr::kFormatNative, part,
                                    vlr::kAccessWrite, desc) != 0)
        rc = -1;
    if (rc == 0 && vlr::closeTable(t) != 0) rc = -1;
    for (uint32_t y = 0; rc == 0 && y < size.height; ++y) {
        const int32_t at[2] = {0, int32_t(y)};
        int32_t done = 0;
        // A row that is stored only in part counts as a failure, just like an error code. The cast
        // is needed because putRun takes a non-const pointer.
        if (t->putRun(t, at, res[0], &done, const_cast<uint32_t*>(pixels) + size_t(y) * size.width) != 0 ||
            done != res[0])
            rc = -1;
    }
    // The release result counts too: if it fails, the part file must not replace the tile.
    if (t && vlr::releaseTable(t) != 0) rc = -1;
    if (ctx) vlr::destroyRenderContext(ctx);
    // Both names are in the same directory, so the rename swaps the tile in one step and readers
    // see either the old file or the complete new one.
    if (rc == 0 && std::rename(part, path) != 0) rc = -1;
    // On any failure only the part file goes; the previous tile is untouched.
    if (rc != 0) (void)unlink(part);
    return rc;
}

// Leaves *size alone when the file cannot be opened or reports no extent, so the caller must set a
// fallback first.
void paint3dTextureSize(const char* path, PaintTileSize* size) {
    ImageSession* session = nullptr;
    if (!path || imgSessionOpen(&session) != 0) return;
    vlr::Table* t = nullptr;
    if (vlr::newTableObject(&t, session->context, vlr::kFileResident) == 0 &&
        vlr::openTable(t, vlr::kDataRGBA8, nullptr, path, vlr::kAccessRead, nullptr) == 0) {
        int32_t res[2] = {0, 0};
        (void)vlr::getTableResolution(t, res);
        if (res[0] > 0 && res[1] > 0) *size = {uint32_t(res[0]), uint32_t(res[1])};
    }
    // The table was made in the session's context, so it is released before the session closes.
    if (t) (void)vlr::releaseTable(t);
    imgSessionClose(session);
}

// The buffer must hold width * height texels of 4 bytes. It is returned whether or not the load
// worked, so the result does not tell success from failure.
uint32_t* paint3dReadTextureResized(const char* path, PaintTileSize size, uint32_t* buffer) {
    if (!path || !buffer || size.width == 0 || size.height == 0 ||
        int64_t(size.width) * size.height > kLargestTile)
        return buffer;
    (void)drvLoadImagePixels(path, nullptr, int32_t(size.width), int32_t(size.height), 0,
                             reinterpret_cast<uint8_t*>(buffer));
    return buffer;
}

// On success returns a new buffer that the caller must free, and previous is not freed. On failure
// returns previous and leaves *size alone; passing null for previous, as paint3dCopyTile does,
// makes failure visible.
uint32_t* paint3dReadTileFile(const char* path, PaintTileSize* size, uint32_t* previous) {
    PaintTileSize got{};
    paint3dTextureSize(path, &got);
    // Testing the width is enough for the empty case, since paint3dTextureSize sets both sides or
    // neither.
    if (got.width == 0 || int64_t(got.width) * got.height > kLargestTile) return previous;
    auto* px = static_cast<uint32_t*>(memAlloc(size_t(got.width) * got.height * 4));
    if (!px) return previous;
    if (drvLoadImagePixels(path, nullptr, int32_t(got.width), int32_t(got.height), 0,
                           reinterpret_cast<uint8_t*>(px)) != 0) {
        memFree(px);
        return previous;
    }
    *size = got;
    return px;
}

void paint3dDeleteTiles(int32_t from, int32_t to, const char* baseName) {
    // The name becomes part of a path handed to unlink, so it is checked before any file is
    // removed.
    if (!baseName || !paint3dBaseNameIsSafe(baseName)) return;
    // The range is half open: 3 to 6 removes tiles 3, 4 and 5. Clamping both ends bounds the loop
    // whatever the counters hold.
    if (from < 0) from = 0;
    if (to > kPaintMaxTiles) to = kPaintMaxTiles;
    char path[kFsPathMax];
    for (int32_t n = from; n < to; ++n)
        if (paint3dTilePath(baseName, n, path) == 0) (void)unlink(path);
}

void paint3dDeleteSessionTiles(PaintAttribute* attr) {
    // Tiles numbered below firstTile are kept.
    if (attr) paint3dDeleteTiles(attr->firstTile, attr->nextTile, attr->baseName);
}

// Maps may still name tiles in another directory after a load. Only the file name is kept and
// looked up in the current tile folder; the map changes only if that file exists, otherwise it
// keeps its old path.
void paint3dRelinkAfterLoad(void* root) {
    forEachAttr(root, [](PaintAttribute* a) {
        FaceMaterialTable* t = materialsOf(a);
        for (int32_t i = 0; t && i < t->count; ++i) {
            auto* m = static_cast<MaterialNode*>(t->entries[i].material);
            if (!m) continue;
            char path[kFsPathMax];
            if ((m->texFlags & kMapInUse) && paint3dIsTile(fileOf(m->texFile))) {
                int w = std::snprintf(path, sizeof path, "%s/%s/%s", workDir(), kTileFolder,
                                      fsFileNamePart(fileOf(m->texFile)));
                if (w > 0 && w < kFsPathMax && exists(path)) setFile(&m->texFile, path);
            }
            if ((m->bumpFlags & kMapInUse) && paint3dIsTile(fileOf(m->bumpFile))) {
                int w = std::snprintf(path, sizeof path, "%s/%s/%s", workDir(), kTileFolder,
                                      fsFileNamePart(fileOf(m->bumpFile)));
                if (w > 0 && w < kFsPathMax && exists(path)) setFile(&m->bumpFile, path);
            }
        }
    });
}

void paint3dImportTiles(PaintAttribute* attr) {
    const char* file = atomGetString(svGet(kStateLoadedFile));
    if (!attr || !file || !paint3dBaseNameIsSafe(attr->baseName)) return;
    char drive[kFsPathMax] = {}, dir[kFsPathMax] = {}, name[kFsPathMax] = {}, ext[kFsPathMax] = {};
    fsSplitPath(file, drive, dir, name, ext);
    char folder[kFsPathMax];
    // The tiles lie beside the loaded file in a folder named after it: a file named "scene" before
    // its extension gives "scenetex".
    int w = std::snprintf(folder, sizeof folder, "%s%s%stex", drive, dir, name);
    if (w < 0 || w >= kFsPathMax) return;
    if (paint3dMakeTileFolder() < 0) return;
    // Only numbers below firstTile are fetched, and gaps in the numbering are skipped.
    for (int32_t n = 0; n < attr->firstTile; ++n) {
        char from[kFsPathMax], to[kFsPathMax];
        w = std::snprintf(from, sizeof from, "%s/%s%d.pxt", folder, attr->baseName, n);
        if (w < 0 || w >= kFsPathMax || !exists(from)) continue;
        if (paint3dTilePath(attr->baseName, n, to) == 0) (void)paint3dCopyTile(from, to);
    }
}

void paint3dShowTextureName(void* node) {
    PaintAttribute* a = nodeGetClassId(node) == kClassPolyhedron ? paint3dFindAttr(node) : nullptr;
    if (!a) {
        (void)svDisable(kStatePaintPrefix, 0xFFFF);
        return;
    }
    // The variable holds the reference made by atomIntern below, so the previous one is given back
    // before it is replaced.
    atomRelease(svGet(kStatePaintPrefix));
    svEnable(kStatePaintPrefix, 0xFFFF);
    (void)svSet(kStatePaintPrefix, atomIntern(a->baseName));
}

void paint3dCleanFolders() {
    const char* temp = paint3dTempDir();
    if (!temp) return;
    // These are looked for below the temporary directory, whereas paint3dTilePath builds below the
    // work directory.
    static const char* const kFolders[] = {"paint3d", "tttex", kTileFolder};
    char dir[kFsPathMax];
    for (const char* f : kFolders)
        if (fsJoinPath(temp, f, dir) == 0) (void)fsDeleteByExtension(dir, "pxt");
    (void)fsChangeDir(workDir());
    // The removal waits until the process has been moved to the work directory, so it is not left
    // standing in a deleted folder.
    for (const char* f : kFolders)
        if (fsJoinPath(temp, f, dir) == 0) (void)fsRemoveDir(dir);
}

void paint3dSaveCounters(void* root, void** list, int32_t* count) {
    // Moves the counters into the list; paint3dSnapshotCounters records the same entries but
    // leaves the attributes as they are.
    takeCounters(root, list, count, true);
}

void paint3dSnapshotCounters(void* root, void** list, int32_t* count) {
    takeCounters(root, list, count, false);
}

// Entry index goes to the first attribute found, index + 1 to the second, and so on. Attributes
// past the end of the list keep their counters, and a negative index restores nothing.
void paint3dRestoreCounters(void* root, void* list, int32_t index) {
    auto* l = static_cast<PaintSavedList*>(list);
    if (!l) return;
    forEachAttr(root, [&](PaintAttribute* a) {
        if (index < 0 || index >= l->count) return;
        a->firstTile = l->entries[index].firstTile;
        a->nextTile = l->entries[index].nextTile;
        ++index;
    });
}

void paint3dFreeSavedNames(void* list) {
    auto* l = static_cast<PaintSavedList*>(list);
    if (!l) return;
    for (int32_t i = 0; i < l->count; ++i) memFree(l->entries[i].baseName);
    memFree(l);
}

void paint3dDeleteSavedTiles(void* list) {
    auto* l = static_cast<PaintSavedList*>(list);
    if (!l) return;
    // Starts at 0 rather than at the saved firstTile, so tiles from before the session go as well.
    // The list is freed afterwards and must not be used again.
    for (int32_t i = 0; i < l->count; ++i)
        paint3dDeleteTiles(0, l->entries[i].nextTile, l->entries[i].baseName);
    paint3dFreeSavedNames(list);
}

// Walks twice, first to size the array and then to fill it. With no paint attribute the result is
// 0 with a null array, which paint3dRenumberTiles accepts.
int32_t paint3dCollectNames(void* root, void** array, int32_t* count) {
    *array = nullptr;
    *count = 0;
    int32_t n = 0;
    forEachAttr(root, [&](PaintAttribute*) { ++n; });
    if (n == 0) return 0;
    auto* names = static_cast<CopyName*>(memCalloc(sizeof(CopyName) * size_t(n)));
    if (!names) return errNoMemory;
    int32_t i = 0;
    forEachAttr(root, [&](PaintAttribute* a) {
        if (i >= n) return;
        names[i].counter = a->copyCounter - 1;
        names[i].baseName = static_cast<char*>(memAlloc(std::strlen(a->baseName) + 1));
        // A name that could not be allocated stays null, and paint3dRenumberTiles then copies no
        // tiles for that attribute.
        if (names[i].baseName) std::strcpy(names[i].baseName, a->baseName);
        ++i;
    });
    *array = names;
    *count = n;
    return 0;
}

// Gives a copied tree its own tiles: with source name "ab" and copy name "cd", ab2.pxt is copied
// to cd2.pxt and the copy's maps follow. The copies must already carry their new base names.
int32_t paint3dRenumberTiles(void* copyRoot, void* array, int32_t count) {
    auto* names = static_cast<CopyName*>(array);
    if (!names) return 0;
    int32_t i = 0;
    forEachAttr(copyRoot, [&](PaintAttribute* a) {
        if (i >= count) return;
        const char* source = names[i].baseName;
        FaceMaterialTable* t = materialsOf(a);
        for (int32_t n = 0; source && n < a->nextTile; ++n) {
            char from[kFsPathMax], to[kFsPathMax];
            if (paint3dTilePath(source, n, from) < 0 || paint3dTilePath(a->baseName, n, to) < 0 ||
                !exists(from))
                continue;
            // Maps are retargeted only after the copy succeeded, so none is pointed at a file that
            // was not written.
            if (!paint3dCopyTile(from, to)) continue;
            for (int32_t k = 0; t && k < t->count; ++k) {
                auto* m = static_cast<MaterialNode*>(t->entries[k].material);
                if (!m) continue;
                retarget(&m->texFile, m->texFlags, from, to);
                retarget(&m->bumpFile, m->bumpFlags, from, to);
            }
        }
        memFreeAndClear(&names[i].baseName);
        ++i;
    });
    // Frees the names left over when the copy has fewer attributes than were collected.
    for (; i < count; ++i) memFreeAndClear(&names[i].baseName);
    return 0;
}

// Gives the result its own file for each tile it shares with the operand, so that painting one
// does not change the other: ab3.pxt becomes spab3.pxt.
int32_t paint3dCopyTextures(void* result, void* operand) {
    auto* rt = static_cast<FaceMaterialTable*>(nodeGetAspect(result, kAspectMaterials));
    auto* ot = static_cast<FaceMaterialTable*>(nodeGetAspect(operand, kAspectMaterials));
    if (!rt || !ot) return 0;
    // Whether the operand holds a tile of that file name, in use by the map
    // the accessor picks, with a size cached.
    auto shared = [&](const char* name, bool bump) {
        for (int32_t k = 0; k < ot->count; ++k) {
            auto* o = static_cast<MaterialNode*>(ot->entries[k].material);
            // Size -1 is the mark this function itself puts on materials whose cached size is
            // void; such operands do not count as sharing.
            if (!o || o->tileWidth < 0) continue;
            uint8_t flags = bump ? o->bumpFlags : o->texFlags;
            const char* f = fileOf(bump ? o->bumpFile : o->texFile);
            if ((flags & kMapInUse) && paint3dIsTile(f) && std::strcmp(fsFileNamePart(f), name) == 0)
                return true;
        }
        return false;
    };
    for (int32_t i = 0; i < rt->count; ++i) {
        auto* m = static_cast<MaterialNode*>(rt->entries[i].material);
        if (!m) continue;
        // Pass 0 handles the colour map and pass 1 the relief map, each with its own flags and
        // file.
        for (int bump = 0; bump < 2; ++bump) {
            AtomHandle* slot = bump ? &m->bumpFile : &m->texFile;
            uint8_t flags = bump ? m->bumpFlags : m->texFlags;
            const char* file = fileOf(*slot);
            if (!(flags & kMapInUse) || !paint3dIsTile(file)) continue;
            char name[kFsPathMax];
            std::snprintf(name, sizeof name, "%s", fsFileNamePart(file));
            if (!shared(name, bump != 0)) continue;
            m->tileWidth = m->tileHeight = -1;
            char to[kFsPathMax];
            int w = std::snprintf(to, sizeof to, "%s/%s/sp%s", workDir(), kTileFolder, name);
            if (w < 0 || w >= kFsPathMax || !paint3dCopyTile(file, to)) continue;
            setFile(slot, to);
            // The views' cached textures still show the old file, so the material forgets them.
            if (!bump) std::memset(m->viewTextures, 0, sizeof m->viewTextures);
        }
    }
    (void)viewsFlushTextures();
    return 0;
}
