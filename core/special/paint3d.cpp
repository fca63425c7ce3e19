// The paint attribute (class 49) and its "PANT" chunk; see paint3d.h.
// Holds: a name read from a file fits its field and names no other folder;
// a next tile number read from a file lies in 0..kPaintMaxTiles, so the
// destroy slot's deletion loop stays bounded; an attribute deleted leaves
// the tiles of a base name another live attribute still has.
#include "core/special/paint3d.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/nodename.h"

namespace {
// Filled by ensureClass on first use; a zero class id means that has not happened yet.
NodeClassRecord gClass = {};
constexpr uint32_t kTag = chunkTag("PANT");

PaintAttribute* asAttr(void* n) {
    return static_cast<PaintAttribute*>(n);
}

// Every attribute alive. A scene loaded in place of the one it was saved
// from, or an operand reloaded by an undo, names the same tiles as the
// object that goes.
std::vector<PaintAttribute*>& liveAttrs() {
    // The list borrows its pointers: paint3dAttrCreate adds an attribute and attrDestroy removes
    // it, so no entry outlives its node.
    static std::vector<PaintAttribute*> live;
    return live;
}

bool namedByAnother(const PaintAttribute* a) {
    for (const PaintAttribute* o : liveAttrs())
        if (o != a && std::strcmp(o->baseName, a->baseName) == 0) return true;
    return false;
}

// The tiles go before nodeDestroyDefault, because their count and base name are read from the node
// itself. An attribute with nextTile 0 has no tiles to delete.
int32_t attrDestroy(void* obj) {
    PaintAttribute* a = asAttr(obj);
    std::vector<PaintAttribute*>& live = liveAttrs();
    live.erase(std::remove(live.begin(), live.end(), a), live.end());
    if (a->nextTile > 0 && !namedByAnother(a)) paint3dDeleteTiles(0, a->nextTile, a->baseName);
    return nodeDestroyDefault(obj);
}

int32_t attrDuplicate(void* obj, void** out) {
    PaintAttribute* src = asAttr(obj);
    void* made = nullptr;
    // Creating through paint3dAttrCreate puts the copy on the live list and leaves its
    // textureReload at 1; that field is not taken from the source.
    int32_t rc = paint3dAttrCreate(&made);
    if (rc < 0) return rc;
    PaintAttribute* d = asAttr(made);
    d->paintInit = src->paintInit;
    d->paintUv = src->paintUv;
    d->nextTile = src->nextTile;
    d->firstTile = src->firstTile;
    d->faceCount = src->faceCount;
    d->copyCounter = 0;
    char name[kPaintBaseNameSize + 16];
    // The source's counter keeps its copies apart: copies of "wall" are named "cy0wall", then
    // "cy1wall". The copy gets a base name of its own, so deleting it does not touch the source's
    // tiles.
    std::snprintf(name, sizeof name, "cy%d%s", src->copyCounter, src->baseName);
    std::snprintf(d->baseName, sizeof d->baseName, "%.255s", name);
    ++src->copyCounter;
    *out = made;
    return 0;
}

// Both forms write the fields in the order readFields expects, so a change here needs the same
// change there. The first error skips the remaining writes and is returned.
int32_t writeFields(PaintAttribute* a, ChunkFile* f) {
    FileStream* s = f->stream;
    if (f->form == kChunkFormText) {
        int32_t rc = chunkPrintf(f, "\nPaint init: %hd", static_cast<short>(a->paintInit));
        if (rc >= 0) rc = chunkPrintf(f, "\nTexture num: %ld", static_cast<long>(a->nextTile));
        if (rc >= 0) rc = chunkPrintf(f, "\nPrev texture num: %ld", static_cast<long>(a->firstTile));
        if (rc >= 0) rc = chunkPrintf(f, "\nPaint UV: %ld", static_cast<long>(a->paintUv));
        if (rc >= 0) rc = chunkPrintf(f, "\nTexture name: %s", a->baseName);
        if (rc >= 0) rc = chunkPrintf(f, "\nNum faces: %ld", static_cast<long>(a->faceCount));
        return rc;
    }
    int32_t rc = strmWrite16(s, &a->paintInit, 1);
    if (rc >= 0) rc = strmWrite32(s, &a->nextTile, 1);
    if (rc >= 0) rc = strmWrite32(s, &a->firstTile, 1);
    if (rc >= 0) rc = strmWrite32(s, &a->paintUv, 1);
    if (rc >= 0) rc = strmWriteCountedString(s, a->baseName);
    if (rc >= 0) rc = strmWrite32(s, &a->faceCount, 1);
    return rc;
}

// The fields go into a scratch record and reach the attribute only when
// every one of them read and checked.
int32_t readFields(PaintAttribute* a, ChunkFile* f) {
    // The scratch record starts as a copy of the attribute, so the node header and the fields not
    // stored in the chunk survive the final assignment.
    PaintAttribute r = *a;
    FileStream* s = f->stream;
    int32_t rc = 0;
    if (f->form == kChunkFormText) {
        short init = 0;
        long next = 0, first = 0, uv = 0, faces = 0;
        rc = chunkScan(f, 1, "\nPaint init: %hd", &init);
        if (rc >= 0) rc = chunkScan(f, 1, "\nTexture num: %ld", &next);
        if (rc >= 0) rc = chunkScan(f, 1, "\nPrev texture num: %ld", &first);
        if (rc >= 0) rc = chunkScan(f, 1, "\nPaint UV: %ld", &uv);
        if (rc >= 0) rc = chunkScan(f, 1, "\nTexture name: %255s", r.baseName);
        if (rc >= 0) rc = chunkScan(f, 1, "\nNum faces: %ld", &faces);
        if (rc < 0) return rc;
        // Where long is wider than 32 bits, the casts below would wrap: 4294967301 would turn into
        // 5 and pass the later range check. Such values are refused first.
        if (next < -0x80000000L || next > 0x7FFFFFFFL || first < -0x80000000L || first > 0x7FFFFFFFL)
            return -1;
        r.paintInit = static_cast<uint16_t>(init);
        r.nextTile = static_cast<int32_t>(next);
        r.firstTile = static_cast<int32_t>(first);
        r.paintUv = static_cast<uint32_t>(uv);
        r.faceCount = static_cast<int32_t>(faces);
    } else {
        rc = strmRead16(s, &r.paintInit, 1);
        if (rc >= 0) rc = strmRead32(s, &r.nextTile, 1);
        if (rc >= 0) rc = strmRead32(s, &r.firstTile, 1);
        if (rc >= 0) rc = strmRead32(s, &r.paintUv, 1);
        if (rc >= 0) rc = strmReadCountedString(s, r.baseName, kPaintBaseNameSize);
        if (rc >= 0) rc = strmRead32(s, &r.faceCount, 1);
        if (rc < 0) return rc;
    }
    // The name is terminated in any case before the string checks below run over it.
    r.baseName[kPaintBaseNameSize - 1] = 0;
    // The rule is 0 <= firstTile <= nextTile <= kPaintMaxTiles; a first tile of 3 with a next tile
    // of 2 is refused. The upper limit matters because attrDestroy passes nextTile to the
    // deletion.
    if (r.nextTile < 0 || r.nextTile > kPaintMaxTiles || r.firstTile < 0 || r.firstTile > r.nextTile)
        return -1;
    // An empty name is accepted as "none set", so the name check, which refuses empty strings, is
    // skipped for it.
    if (r.baseName[0] && !paint3dBaseNameIsSafe(r.baseName)) return -1;
    *a = r;
    return 0;
}

int32_t attrSerialize(void* obj, ChunkFile* f) {
    PaintAttribute* a = asAttr(obj);
    int32_t rc = 0;
    if (f->mode == kChunkModeRead) {
        if (f->tag != kTag || f->major != 0 || (f->minor != 0 && f->minor != 1)) return errWrongVersion;
        a->textureReload = 0;
        // A chunk of minor version 0 has no fields to read; the attribute keeps its values and
        // still goes on to paint3dImportTiles.
        if (f->minor >= 1) rc = readFields(a, f);
        // A file that ends inside the fields is truncated, so it is reported as a read error and
        // not as a plain end of file.
        if (rc == errEndOfFile) rc = errRead;
        if (rc >= 0) paint3dImportTiles(a);
        return rc;
    }
    rc = objfileBeginChunk(f, kTag, 0, 1, obj, nodeGetParentRaw(obj));
    if (rc < 0) return rc;
    rc = writeFields(a, f);
    // The chunk is closed even when writing the fields failed. In that case the earlier error is
    // returned, not the result of closing.
    int32_t end = objfileEndChunk(f);
    return rc < 0 ? rc : end;
}

// Run on each creation; the class id makes later calls return at once. The slots are set after
// nodeClassInit so that its initialisation cannot overwrite them.
void ensureClass() {
    if (gClass.base.classId) return;
    nodeClassInit(&gClass, kClassPaintAttribute);
    gClass.base.destroy = attrDestroy;
    gClass.base.duplicate = attrDuplicate;
    gClass.base.serialize = attrSerialize;
}
}  // namespace

int32_t paint3dAttrCreate(void** out) {
    ensureClass();
    void* made = nullptr;
    int32_t rc = nodeCreate(&made, &gClass, sizeof(PaintAttribute));
    if (rc < 0) return rc;
    PaintAttribute* a = asAttr(made);
    // Clearing starts after the header, which nodeCreate has already set up.
    const size_t from = sizeof(NodeHeader);
    std::memset(reinterpret_cast<char*>(a) + from, 0, sizeof(PaintAttribute) - from);
    a->head.flags |= kNodeMember;
    a->textureReload = 1;
    liveAttrs().push_back(a);
    *out = made;
    return 0;
}

int32_t paint3dAttrAttach(void* parent) {
    void* made = nullptr;
    int32_t rc = paint3dAttrCreate(&made);
    if (rc < 0 || !parent) return rc;
    rc = nodeAttachChild(parent, made);
    // Deleting the node runs attrDestroy, which also takes it off the live list. Its nextTile is
    // still 0, so no tiles are touched.
    if (rc < 0) (void)nodeDeleteTree(made);
    return rc;
}

PaintAttribute* paint3dFindAttr(void* object) {
    return object ? static_cast<PaintAttribute*>(nodeFindChild(object, kClassPaintAttribute)) : nullptr;
}

// Letters and digits are kept and other characters become underscores. "Cube 1" with 1000 seconds
// gives "Cube_11000"; a null object leaves the name empty and gives "_1000".
void paint3dMakeBaseName(void* object, long seconds, char* out) {
    char name[kPaintBaseNameSize] = {};
    if (object) (void)nodeGetName(object, name, sizeof name);
    // The two extra places hold the leading underscore and the terminator.
    char clean[kPaintBaseNameSize + 2];
    size_t n = 0;
    // A name that is empty or starts with a non-letter gets an underscore in front, so "7up"
    // becomes "_7up" before the seconds are added.
    if (!std::isalpha(static_cast<unsigned char>(name[0]))) clean[n++] = '_';
    for (const char* c = name; *c && n < kPaintBaseNameSize - 1; ++c)
        clean[n++] = std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    clean[n] = 0;
    char whole[kPaintBaseNameSize + 24];
    std::snprintf(whole, sizeof whole, "%s%ld", clean, seconds);
    std::snprintf(out, kPaintBaseNameSize, "%.255s", whole);
}

// Refuses null, empty names, path separators, a colon and two dots in a row, wherever they stand:
// "a..b" fails while "a.b" passes.
bool paint3dBaseNameIsSafe(const char* name) {
    if (!name || !*name) return false;
    if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':')) return false;
    return std::strstr(name, "..") == nullptr;
}
