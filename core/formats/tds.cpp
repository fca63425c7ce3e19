// 3D Studio binary reader: little-endian chunks of u16 id and u32 length
// (header included). Every named triangle mesh becomes a polyhedron named
// after its object; the file's materials (diffuse colour, shininess,
// transparency, shading, texture map) go to every polyhedron. Texture maps
// are looked for beside the file and in the map directories of 3D Studio's
// SET file. Holds: a chunk lies inside its parent and inside the file, and
// counts are checked against the chunk before anything is read or made;
// every handler leaves the stream at its chunk's end.
#include <dirent.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/io/fsutil.h"
#include "core/base/io/stream.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/model/sceneadd.h"
#include "core/base/statevars.h"
#include "core/formats/formats.h"
#include "core/formats/readcommon.h"
#include "core/model/pick.h"
#include "core/standins/objecttools.h"
#include "core/scene/files/objfile.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyh.h"

namespace {
// Counts the importing file's own directory too, which is why tdsReadSetFile stops after 249 of
// its own.
constexpr size_t kMaxDirs = 250;
// Includes room for a closing zero, so 63 characters are kept. Material names and the names in
// face groups both pass through readName, so a long name is cut alike on both sides and still
// matches.
constexpr size_t kNameSize = 64;  // longer names are cut
// Marks a face that no material group has claimed; finishObject replaces it before the polyhedron
// is handed on.
constexpr uint16_t kNoMaterial = 0xFFFF;

// One material of the file. The entry owns its node, which serves as a pattern: polyhedra receive
// clones, so the entries can be freed once the walk is over.
struct TdsMaterialEntry {
    TdsMaterialEntry* next;
    MaterialNode* material;
    uint8_t red, green, blue;
    uint8_t transparency, shininess;
    uint8_t shading;  // 0, 1 or 2; 1 = glossy
    uint8_t known;    // 1 colour, 2 transparency, 4 shininess
    // Position in reading order. Faces store this number, and finishObject attaches the clone
    // under the same number.
    uint16_t index;
    std::string map;  // texture map path, empty for none
    std::string name;
};
constexpr uint8_t kKnownColour = 1, kKnownTransparency = 2, kKnownShininess = 4;

// State shared by the chunk handlers during one import. The three flags describe the mesh being
// read, and current is null outside a named object, in which case mesh handlers read their count
// and do nothing more.
struct TdsImport {
    FileStream* s;
    int64_t fileSize;
    TdsMaterialEntry* materials = nullptr;
    uint16_t materialCount = 0;
    void* result = nullptr;
    Polyhedron* current = nullptr;
    bool mappingRead = false, facesRead = false, skipObject = false;
    std::vector<std::string> dirs;
    // Stops the stored SET file from being parsed again for the next texture map of the same
    // import.
    bool setRead = false;
};

// Positions are widened to 64 bits so that adding a chunk's 32-bit length to one cannot overflow.
int32_t tell(TdsImport& t, int64_t* pos) {
    int32_t p = strmTell(t.s);
    if (p < 0) return p;
    *pos = p;
    return 0;
}

// The narrowing cast fits because tdsWalkChunks refuses an end beyond fileSize, and fileSize
// itself came from a 32-bit position.
int32_t seekTo(TdsImport& t, int64_t pos) {
    return strmSeek(t.s, int32_t(pos), 0);
}

// A zero-ended name within the chunk; longer names are cut, the bytes
// consumed up to the zero.
int32_t readName(TdsImport& t, int64_t end, std::string* name) {
    name->clear();
    for (;;) {
        int64_t pos = 0;
        if (int32_t rc = tell(t, &pos); rc < 0) return rc;
        // Checked before each byte, so a name without its zero fails at the chunk's end instead of
        // running into the next chunk.
        if (pos >= end) return errRead;
        char c = 0;
        if (int32_t rc = strmRead(t.s, &c, 1); rc < 0) return rc;
        if (c == 0) return 0;
        if (name->size() < kNameSize - 1) *name += c;
    }
}

// The result turns negative when the count just read already lay past the chunk's end. The
// handlers' size checks then fail for any count but zero.
int32_t bytesTo(TdsImport& t, int64_t end, int64_t* left) {
    int64_t pos = 0;
    if (int32_t rc = tell(t, &pos); rc < 0) return rc;
    *left = end - pos;
    return 0;
}

void freePoints(Polyhedron* p) {
    memFreeAndClear(&p->vertices);
    p->vertexCount = 0;
}
// Relies on faceCount covering just the slots that hold a face; faces() keeps it so by counting a
// face after storing it.
void freeFaces(Polyhedron* p) {
    for (int32_t i = 0; i < p->faceCount; ++i) faceFree(&p->faces[i]);
    memFreeAndClear(&p->faces);
    p->faceCount = 0;
}

// New entries go to the front of the list, so of two materials with the same name the later one is
// found. Case matters here.
TdsMaterialEntry* findEntry(TdsImport& t, const std::string& name) {
    for (TdsMaterialEntry* e = t.materials; e; e = e->next) {
        if (e->name == name) return e;
    }
    return nullptr;
}

// Called again after each property chunk, because these may come in any order. It sets the node
// anew from everything gathered so far, so a transparency read before the colour takes effect once
// the colour arrives.
void tdsApplyMaterial(TdsMaterialEntry* e) {
    const float glossyKnown[3] = {0.3f, 0.3f, e->shininess * 0.01f};
    const float glossy[3] = {0.3f, 0.3f, 0.32f}, plain[3] = {0.25f, 0.3f, 0.02f};
    // Shininess counts just for shading 1: a value of 40 then gives 0.4 as the third number, and a
    // missing one gives 0.32. Other shadings take the plain surface.
    const float* surface = e->shading != 1                ? plain
                           : (e->known & kKnownShininess) ? glossyKnown
                                                          : glossy;
    if (e->known & kKnownColour) {
        uint8_t alpha = 255;
        // The file holds transparency in percent while the node wants opacity: 50 gives 50 * 2.55,
        // cut to 127.
        if (e->known & kKnownTransparency) alpha = uint8_t(int32_t((100 - e->transparency) * 2.55));
        const uint8_t rgba[4] = {e->red, e->green, e->blue, alpha};
        (void)matSetProp(e->material, kMatPropColor, rgba, kMatPropEnd);
    }
    (void)matSetProp(e->material, kMatPropShader, int32_t(kShaderPhong), kMatPropFacet,
                     int32_t(kFacetAuto), kMatPropSurface, surface, kMatPropAutofacet, int32_t(40),
                     kMatPropEnd);
    if (!e->map.empty()) {
        const MatPlacement place = {0, 0, 1, 1, 1, 2};
        const char* file = e->map.c_str();
        (void)matSetProp(e->material, kMatPropTexKind, int32_t(0), kMatPropTexPlace, &place,
                         kMatPropTexFile, &file, kMatPropEnd);
    }
}

void addDir(TdsImport& t, std::string dir) {
    // Directories past the limit are dropped without an error; maps in them simply won't be found.
    if (t.dirs.size() >= kMaxDirs) return;
    for (char& c : dir) {
        if (c == '\\') c = '/';
    }
    t.dirs.push_back(std::move(dir));
}

std::string directoryOf(const char* path) {
    char drive[kFsPathMax], dir[kFsPathMax], name[kFsPathMax], ext[kFsPathMax];
    fsSplitPath(path, drive, dir, name, ext);
    return std::string(drive) + dir;
}

// "MAP-PATH = "<dir>"" lines name the map directories. A directory with a
// drive letter or a leading separator stands as it is (the letter dropped);
// others lie below the SET file's own directory.
void tdsReadSetFile(TdsImport& t, const char* setPath) {
    // With no path, or a file that cannot be opened, setRead and the stored state stay as they
    // were, so the next texture map tries again.
    if (!setPath || !*setPath) return;
    FILE* f = strmFopen(setPath, "r");
    if (!f) return;
    const std::string setDir = directoryOf(setPath);
    char line[500];
    size_t taken = 0;
    while (std::fgets(line, sizeof line, f) && taken < kMaxDirs - 1) {
        if (line[0] == ';') continue;
        // Words are taken in order: the key in any case, then an equals sign standing as its own
        // word, then the quoted directory. Words before the key are passed over, and one directory
        // is taken per line.
        bool sawKey = false, sawEquals = false;
        for (char* w = std::strtok(line, " \t\r\n"); w; w = std::strtok(nullptr, " \t\r\n")) {
            if (!sawKey) {
                sawKey = !strcasecmp(w, "MAP-PATH");
                continue;
            }
            if (!sawEquals) {
                sawEquals = !std::strcmp(w, "=");
                continue;
            }
            std::string v = w;
            // A value without an opening quote ends the line; nothing is added for it.
            if (v.size() < 2 || v.front() != '"') break;
            v.erase(0, 1);
            if (v.back() == '"') v.pop_back();
            if (v.empty()) break;
            // "C:\MAPS" becomes \MAPS here and /MAPS in addDir, whereas "MAPS" gets setDir put in
            // front.
            if (v.size() >= 2 && v[1] == ':') {
                v.erase(0, 2);
            } else if (v[0] != '\\' && v[0] != '/') {
                v = setDir + v;
            }
            addDir(t, v);
            ++taken;
            break;
        }
    }
    std::fclose(f);
    // The importing file's directory was added beforehand, so this holds as soon as the SET file
    // could be opened, even if it names no directory. State 1 lets later maps use the stored path
    // without a dialog.
    if (!t.dirs.empty()) {
        t.setRead = true;
        (void)svSet(kState3DSSet, 1);
    }
}

// Null when no path is stored, which tdsReadSetFile accepts.
const char* setPathText() {
    AtomHandle a = svGet(kState3DSSetPath);
    return a ? atomGetString(a) : nullptr;
}

// 1 when found (name replaced by the full path), else 0. Where the exact
// name is missing, the directory is searched without regard to case.
int32_t tdsFindMap(TdsImport& t, std::string* name) {
    std::string file = *name;
    for (char& c : file) {
        if (c == '\\') c = '/';
    }
    // Directories are tried in the order they were added, the imported file's own first. Both the
    // exact and the caseless search run on one directory before the next, so a caseless match in
    // an early directory wins over an exact one further on.
    for (const std::string& dir : t.dirs) {
        char joined[kFsPathMax];
        if (fsJoinPath(dir.c_str(), file.c_str(), joined) < 0) continue;
        if (fsExists(joined) == 0) {
            *name = joined;
            return 1;
        }
        if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
            bool hit = false;
            while (const dirent* ent = readdir(d)) {
                // Just the last part of the name is compared, since a directory entry has no path
                // of its own.
                if (!strcasecmp(ent->d_name, fsFileNamePart(file.c_str())) &&
                    fsJoinPath(dir.c_str(), ent->d_name, joined) == 0) {
                    hit = true;
                    break;
                }
            }
            closedir(d);
            // A name with a subdirectory is not accepted here: for sub/wood.tga the scan may meet
            // WOOD.TGA in the directory itself, which is a different file.
            if (hit && file.find('/') == std::string::npos) {
                *name = joined;
                return 1;
            }
        }
    }
    return 0;
}

// Adds its bit to those already set; objfileReportMissing is called once after the walk, so many
// lost maps don't each raise a message.
void missing() {
    (void)svSet(kStateMissing, uint16_t(svGet(kStateMissing) | kMissingTexture));
}

void textureMap(TdsImport& t, TdsMaterialEntry* e, std::string name) {
    const size_t n = name.size();
    // The last three characters are compared, without case. These kinds are reported as missing
    // without a search, and the material stays untextured.
    if (n >= 3) {
        const char* ext = name.c_str() + n - 3;
        for (const char* bad : {"tif", "gif", "sxp", "cel"}) {
            if (!strcasecmp(ext, bad)) {
                missing();
                return;
            }
        }
    }
    // State 0 asks for the SET file, 1 uses the stored path, and 2 searches just the directories
    // known so far.
    switch (svGet(kState3DSSet)) {
        case 0: {
            FileDialogRecord rec = {};
            fileDlgPrepare(&rec, 11, 1);
            if (fileDlgOpen(&rec) != 0) {
                // A zero answer sets state 2, which ends the asking. Otherwise the state remains 0
                // and the next map brings the dialog up again.
                if (!msgBoxYesNo(kStr3dsSetMissingTitle, kStr3dsSetMissing))
                    (void)svSet(kState3DSSet, 2);
                missing();
                return;
            }
            if (rec.chosen) {
                (void)svSet(kState3DSSetPath, rec.chosen);
            }
            tdsReadSetFile(t, setPathText());
            break;
        }
        case 1:
            if (!t.setRead) tdsReadSetFile(t, setPathText());
            break;
        default:
            break;
    }
    // When the search fails, name is unchanged, so the material still carries the map name written
    // in the file.
    if (!tdsFindMap(t, &name)) missing();
    e->map = name;
    tdsApplyMaterial(e);
}

int32_t tdsWalkChunks(TdsImport& t, int64_t length, bool top);

// An empty vertex list is not an error: it marks the object to be skipped, and namedObject then
// discards it while the import goes on.
int32_t points(TdsImport& t, int64_t end) {
    uint16_t n = 0;
    int64_t left = 0;
    int32_t rc = strmRead16(t.s, &n, 1);
    if (rc >= 0) rc = bytesTo(t, end, &left);
    if (rc < 0) return rc;
    if (n == 0) t.skipObject = true;
    if (t.skipObject || !t.current) return 0;
    // A vertex is three 4-byte floats, so 8 vertices need 96 bytes. Checking before the allocation
    // keeps a false count from asking for memory the chunk cannot fill.
    if (int64_t(n) * 12 > left) return errRead;
    Polyhedron* p = t.current;
    // A second vertex list in the same object replaces the first.
    freePoints(p);
    p->vertices = fmtAllocFloats(uint64_t(n) * 3);
    if (!p->vertices) return errNoMemory;
    p->vertexCount = n;
    return strmRead32(t.s, p->vertices, 3 * n);
}

// Reads the triangles, then walks the chunks nested behind them, where the material groups lie.
// Needs the chunk's start as well as its end to work out how long that nested part is.
int32_t faces(TdsImport& t, int64_t start, int64_t end) {
    uint16_t n = 0;
    int64_t left = 0;
    int32_t rc = strmRead16(t.s, &n, 1);
    if (rc >= 0) rc = bytesTo(t, end, &left);
    if (rc < 0) return rc;
    if (n == 0) t.skipObject = true;
    if (t.skipObject || !t.current) return 0;
    // A triangle takes four 16-bit words: three vertex numbers and a fourth that is read but not
    // used.
    if (int64_t(n) * 8 > left) return errRead;
    Polyhedron* p = t.current;
    freeFaces(p);
    p->faces = fmtAllocFaces(n);
    if (!p->faces) return errNoMemory;
    for (uint16_t i = 0; i < n; ++i) {
        uint16_t w[4];
        if ((rc = strmRead16(t.s, w, 4)) < 0) return rc;
        PolyFace* f = faceNewEmpty(3);
        if (!f) return errNoMemory;
        for (int c = 0; c < 3; ++c) {
            // The corner order is reversed: vertices 5, 6, 7 are stored as 7, 6, 5, which turns
            // the winding of the face round.
            f->corners[c].vertex = w[2 - c];
            // Texture coordinates come one per vertex, so the vertex number serves as their index
            // too. If the mapping chunk comes later, mapping() fills these in.
            if (t.mappingRead) f->corners[c].uv = w[2 - c];
        }
        f->normalCorners[0] = 2;
        f->normalCorners[1] = 0;
        f->normalCorners[2] = 1;
        f->material = kNoMaterial;
        // Counted last, so that after a failed read the polyhedron can be deleted with exactly the
        // faces it holds.
        p->faces[p->faceCount++] = f;
    }
    // Must be set before the nested walk, as materialGroup ignores its chunk without it.
    t.facesRead = true;
    // Header 6, count 2 and 8 per face are already consumed: with 12 faces the nested chunks begin
    // 104 bytes after start.
    return tdsWalkChunks(t, end - (start + 8 + 8 * int64_t(n)), false);
}

int32_t materialGroup(TdsImport& t, int64_t end) {
    std::string name;
    uint16_t n = 0;
    int64_t left = 0;
    int32_t rc = readName(t, end, &name);
    if (rc >= 0) rc = strmRead16(t.s, &n, 1);
    if (rc >= 0) rc = bytesTo(t, end, &left);
    if (rc < 0) return rc;
    if (!t.facesRead || n == 0 || !t.current) return 0;
    if (int64_t(n) * 2 > left) return errRead;
    // Looks among the materials read so far. A group naming an unknown one, or one without a
    // colour, leaves its faces unclaimed, and they turn grey in finishObject.
    TdsMaterialEntry* e = findEntry(t, name);
    for (uint16_t i = 0; i < n; ++i) {
        uint16_t face = 0;
        if ((rc = strmRead16(t.s, &face, 1)) < 0) return rc;
        // Face numbers beyond the faces read name nothing.
        if (e && (e->known & kKnownColour) && face < t.current->faceCount)
            t.current->faces[face]->material = e->index;
    }
    return 0;
}

// Reads one coordinate pair per vertex, 8 bytes each. It works before or after the face chunk:
// faces already read get their indices here, later ones in faces().
int32_t mapping(TdsImport& t, int64_t end) {
    uint16_t n = 0;
    int64_t left = 0;
    int32_t rc = strmRead16(t.s, &n, 1);
    if (rc >= 0) rc = bytesTo(t, end, &left);
    if (rc < 0) return rc;
    if (n == 0) t.skipObject = true;
    if (t.skipObject || !t.current) return 0;
    if (int64_t(n) * 8 > left) return errRead;
    Polyhedron* p = t.current;
    memFreeAndClear(&p->uvs);
    p->uvs = fmtAllocFloats(uint64_t(n) * 2);
    if (!p->uvs) return errNoMemory;
    p->uvCount = n;
    if ((rc = strmRead32(t.s, p->uvs, 2 * n)) < 0) return rc;
    if (t.facesRead) {
        for (int32_t i = 0; i < p->faceCount; ++i)
            for (int16_t c = 0; c < p->faces[i]->count; ++c)
                p->faces[i]->corners[c].uv = p->faces[i]->corners[c].vertex;
    }
    t.mappingRead = true;
    return 0;
}

int32_t greyMaterial(Polyhedron* p, uint16_t index) {
    MaterialNode* m = matNewPlain();
    if (!m) return errNoMemory;
    const uint8_t grey[4] = {192, 192, 192, 255};
    const float surface[3] = {0.25f, 0.3f, 0.02f};
    (void)matSetProp(m, kMatPropColor, grey, kMatPropShader, int32_t(kShaderPhong), kMatPropFacet,
                     int32_t(kFacetAuto), kMatPropSurface, surface, kMatPropAutofacet, int32_t(40),
                     kMatPropEnd);
    polyhAttachMaterial(p, m, index);
    return 0;
}

// Completes a mesh, gives it its own materials and adds it to the result. On failure the caller
// decides whether the polyhedron still has to be deleted.
int32_t finishObject(TdsImport& t, Polyhedron* p, const std::string& name) {
    int32_t rc = fmtFinishPolyh(p);
    if (rc < 0) return rc;
    bool needGrey = false;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        if (p->faces[i]->material == kNoMaterial) {
            // One past the last index in use: with three materials at 0 to 2, grey becomes 3 and
            // collides with none of them.
            p->faces[i]->material = t.materialCount;
            needGrey = true;
        }
    }
    if (needGrey && (rc = greyMaterial(p, t.materialCount)) < 0) return rc;
    // The list runs newest first, so it is searched once per index to attach the clones in rising
    // order.
    for (uint16_t i = 0; i < t.materialCount; ++i) {
        for (TdsMaterialEntry* e = t.materials; e; e = e->next) {
            if (e->index != i) continue;
            MaterialNode* copy = matClone(e->material);
            if (!copy) return errNoMemory;
            polyhAttachMaterial(p, copy, i);
        }
    }
    (void)nodeSetName(p, name.c_str(), 0);
    // A lone object is returned bare; a group is made when a second one arrives.
    if (!t.result) {
        t.result = p;
        return 0;
    }
    return nodeWrapInGroup(&t.result, p);
}

// Builds one polyhedron from the chunks inside the object. An object that ends up without faces,
// or was marked to be skipped, is deleted and rc passed on, so this alone does not stop the
// import.
int32_t namedObject(TdsImport& t, int64_t end) {
    std::string name;
    int32_t rc = readName(t, end, &name);
    if (rc < 0) return rc;
    statusShowMessageString(kStrLoadingObject, name.c_str());
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0) return errNoMemory;
    // A named object inside another (never written so) does not lose the
    // outer one's state.
    Polyhedron* outer = t.current;
    const bool mapping = t.mappingRead, faces = t.facesRead, skip = t.skipObject;
    t.current = p;
    // skipObject is not cleared here but by handleChunk, when the mesh chunk 0x4100 begins.
    t.mappingRead = t.facesRead = false;
    int64_t left = 0;
    rc = bytesTo(t, end, &left);
    if (rc >= 0) rc = tdsWalkChunks(t, left, false);
    const bool keep = rc >= 0 && t.facesRead && !t.skipObject;
    // Restored before any return below, so a failure leaves no pointer to the deleted polyhedron
    // in current.
    t.current = outer;
    t.mappingRead = mapping, t.facesRead = faces, t.skipObject = skip;
    if (!keep) {
        (void)nodeDeleteTree(p);
        return rc;
    }
    rc = finishObject(t, p, name);
    // Once p is the result or has a parent it belongs to the result tree, which fmtRead3dsBinary
    // deletes on failure; freeing it here as well would free it twice.
    if (rc < 0 && p != t.result && nodeGetParentRaw(p) == nullptr) (void)nodeDeleteTree(p);
    return rc;
}

// The sub-chunks of a colour or percentage chunk: a 6-byte header, then
// the values.
int32_t materialChunk(TdsImport& t, uint16_t id, int64_t end, TdsMaterialEntry** current) {
    // The entry started by the last 0xA000 on this level. Property chunks that come before one are
    // ignored.
    TdsMaterialEntry* e = *current;
    int64_t left = 0;
    if (int32_t rc = bytesTo(t, end, &left); rc < 0) return rc;
    switch (id) {
        case 0xA000: {
            TdsMaterialEntry* n = new TdsMaterialEntry{};
            n->material = matNewPlain();
            if (!n->material) {
                delete n;
                return errNoMemory;
            }
            // The entry joins the list after its name was read, so until then it has to be freed
            // here.
            if (int32_t rc = readName(t, end, &n->name); rc < 0) {
                matDelete(n->material);
                delete n;
                return rc;
            }
            n->index = t.materialCount++;
            n->next = t.materials;
            t.materials = n;
            *current = n;
            return 0;
        }
        case 0xA020: {
            // The colour sub-chunk: 3 bytes, or (id 0x0010) three floats,
            // which some writers use.
            uint8_t b[18];
            // Nine bytes are the nested header of 6 and three colour bytes. The float form needs
            // 18, the header and three 4-byte floats, hence the second read.
            if (!e || left < 9) return 0;
            if (int32_t rc = strmRead(t.s, b, 9); rc < 0) return rc;
            const uint16_t sub = uint16_t(b[0] | b[1] << 8);
            if (sub == 0x0010 && left >= 18) {
                if (int32_t rc = strmRead(t.s, b + 9, 9); rc < 0) return rc;
                uint8_t* rgb[3] = {&e->red, &e->green, &e->blue};
                for (int i = 0; i < 3; ++i) {
                    float v = 0;
                    std::memcpy(&v, b + 6 + 4 * i, 4);
                    // Clamped before the conversion, since a float outside the target's range has
                    // no defined integer value. 0.5 gives 128.
                    v = !(v >= 0) ? 0 : (v > 1 ? 1 : v);  // NaN too
                    *rgb[i] = uint8_t(int32_t(v * 255.0f + 0.5f));
                }
            } else {
                e->red = b[6], e->green = b[7], e->blue = b[8];
            }
            e->known |= kKnownColour;
            tdsApplyMaterial(e);
            return 0;
        }
        case 0xA040:
        case 0xA050: {
            uint8_t b[8];
            // A nested header of 6 and a 16-bit value, of which the low byte at offset 6 is kept.
            if (!e || left < 8) return 0;
            if (int32_t rc = strmRead(t.s, b, 8); rc < 0) return rc;
            if (id == 0xA040) {
                e->shininess = b[6];
                e->known |= kKnownShininess;
            } else {
                e->transparency = b[6];
                e->known |= kKnownTransparency;
            }
            tdsApplyMaterial(e);
            return 0;
        }
        case 0xA100: {
            uint16_t s = 0;
            if (!e || left < 2) return 0;
            if (int32_t rc = strmRead16(t.s, &s, 1); rc < 0) return rc;
            // The low two bits choose: 3 becomes 1, the glossy class, 2 becomes 0, and 0 or 1
            // become 2.
            const uint8_t kClass[4] = {2, 2, 0, 1};
            e->shading = kClass[s & 3];
            tdsApplyMaterial(e);
            return 0;
        }
        case 0xA200: {
            if (!e || left < 14) return 0;
            // These 14 bytes are passed over unread; the map's name is expected to start right
            // behind them.
            if (int32_t rc = strmSeek(t.s, 14, 1); rc < 0) return rc;
            std::string name;
            if (int32_t rc = readName(t, end, &name); rc < 0) return rc;
            textureMap(t, e, name);
            return 0;
        }
        default:
            return 0;
    }
}

int32_t handleChunk(TdsImport& t, uint16_t id, int64_t start, int64_t end,
                    TdsMaterialEntry** current) {
    switch (id) {
        case 0x3D3D:
        case 0x4100:
        case 0xAFFF:
            // A new mesh starts unskipped, whatever an earlier one left behind.
            if (id == 0x4100) t.skipObject = false;
            // The walker counts just the children, so the container's own 6-byte header is taken
            // off.
            return tdsWalkChunks(t, end - start - 6, false);
        case 0x4000:
            return namedObject(t, end);
        case 0x4110:
            return points(t, end);
        case 0x4120:
            return faces(t, start, end);
        case 0x4130:
            return materialGroup(t, end);
        case 0x4140:
            return mapping(t, end);
        case 0xA000:
        case 0xA020:
        case 0xA040:
        case 0xA050:
        case 0xA100:
        case 0xA200:
            return materialChunk(t, id, end, current);
        // Unknown chunks need no handling, because the walker seeks to their end afterwards.
        default:
            return 0;
    }
}

// One level of chunks with a byte count; 0 at its end or at the end of
// the file where an id is expected. On the top level a mesh data chunk
// counts 6 bytes more (the main chunk's header is in the count).
int32_t tdsWalkChunks(TdsImport& t, int64_t length, bool top) {
    // Kept per level, so property chunks apply to the material named before them in the same list.
    TdsMaterialEntry* current = nullptr;
    int64_t remaining = length;
    for (;;) {
        int64_t start = 0;
        if (int32_t rc = tell(t, &start); rc < 0) return rc;
        uint16_t id = 0;
        uint32_t len = 0;
        if (strmRead16(t.s, &id, 1) < 0) return 0;
        if (int32_t rc = strmRead32(t.s, &len, 1); rc < 0) return rc;
        const int64_t end = start + len;
        // The main chunk's length includes its own header, which is not walked. With a length of
        // 1000 and children of 10 and 984 bytes, the second counts as 990 and the total comes out
        // even.
        const int64_t counted = top && id == 0x3D3D ? int64_t(len) + 6 : int64_t(len);
        // A length below 6 could not even cover the header, and zero would make the loop read the
        // same chunk forever. On the top level a sum that doesn't come out is tolerated, and the
        // walk goes on until no id can be read.
        if (len < 6 || (!top && counted > remaining)) return errRead;
        // Tested before the handler runs, since handlers measure their counts against end.
        if (end > t.fileSize) return errEndOfFile;
        if (int32_t rc = handleChunk(t, id, start, end, &current); rc < 0) return rc;
        // Sets the position whatever the handler consumed, so a handler may return early with part
        // of its chunk unread.
        if (int32_t rc = seekTo(t, end); rc < 0) return rc;
        if (remaining == counted) return 0;
        remaining -= counted;
    }
}

// Runs after the walk on success and failure alike. The polyhedra hold clones, so deleting the
// pattern nodes doesn't touch them.
void freeEntries(TdsImport& t) {
    while (TdsMaterialEntry* e = t.materials) {
        t.materials = e->next;
        matDelete(e->material);
        delete e;
    }
    t.dirs.clear();
}
}  // namespace

int32_t fmtRead3dsBinary(const char* fileName, FileStream* s, void** out, int32_t mode) {
    (void)mode;
    *out = nullptr;
    int32_t rc = fmtReaderBegin();
    // Nothing has been started in this case, so fmtReaderEnd is not called; the paths below all
    // reach it.
    if (rc < 0) return rc;
    (void)svSet(kStateMissing, 0);
    (void)strmSetByteSwap(s, kStrmSwap, 0);
    TdsImport t;
    t.s = s;
    // Added first, so maps lying beside the file are found before those in the SET directories.
    addDir(t, directoryOf(fileName));
    uint32_t mainLength = 0;
    if ((rc = strmSeek(s, 0, 2)) >= 0) rc = strmTell(s);
    if (rc >= 0) t.fileSize = rc;
    // Skips the main chunk's id without looking at it and goes on to its length.
    if (rc >= 0) rc = strmSeek(s, 2, 0);
    if (rc >= 0) rc = strmRead32(s, &mainLength, 1);
    // A main chunk that claims more than the file holds was cut short.
    if (rc >= 0 && int64_t(mainLength) > t.fileSize) rc = errEndOfFile;
    if (rc >= 0) rc = tdsWalkChunks(t, mainLength, true);
    // Called whether or not the walk succeeded, after the last handler that can set the missing
    // flag.
    objfileReportMissing(kStrObject);
    freeEntries(t);
    if (rc < 0) {
        // Objects finished before the error are dropped with the rest; the caller gets a null tree
        // and the error code.
        if (t.result) (void)nodeDeleteTree(t.result);
    } else if (!t.result) {
        // A file that reads well but yields no mesh counts as bad input, so success means that a
        // tree was returned.
        rc = errBadInput;
    } else {
        fmtFinishObject(t.result, 1, 5100);
        *out = t.result;
        rc = 0;
    }
    fmtReaderEnd();
    return rc;
}
