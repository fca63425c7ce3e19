// Wavefront reader: "v" vertices, "f" and "fo" faces and one material per
// "usemtl" name, whose colour is guessed from the name. Everything else
// ("vt", "vn", "g", "s", "o", "mtllib", ...) is passed over with the rest
// of its line. Holds: a face is recorded only with 3 or more references
// that resolved; faces naming a vertex beyond the file's vertices are left
// out and counted; a failure deletes every material not yet attached.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/err.h"
#include "core/base/io/scan.h"
#include "core/base/io/stream.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stringids.h"
#include "core/formats/formats.h"
#include "core/formats/objcolors.h"
#include "core/formats/readcommon.h"
#include "core/formats/wavefront.h"
#include "core/model/pick.h"
#include "core/standins/objecttools.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyh.h"

namespace {
// Collects vertices, face references and materials in a Reader and turns them into one Polyhedron
// when the text ends. readAll makes the default material, lets readWords send each line to its
// handler, and then calls build, which can check references because the final vertex count is
// known by then. Materials belong to the Reader until readAll attaches them to the polyhedron and
// clears the pointers. fmtReadLine and the character loops share one file position, so a handler
// must leave the stream at the start of the next line.
constexpr int32_t kMaxRefs = 2048;
constexpr int32_t kWordSize = 256;
// The face-material table counts in 16 bits; later new names share the
// default material.
constexpr size_t kMaxMaterials = 32000;

struct FaceRecord {
    // Records hold an offset and not a pointer, because the reference list moves in memory as it
    // grows.
    uint32_t first;  // into the reference list
    uint16_t count;
    uint16_t material;
};

// A material's place in the materials list is also its index in faces, in byName and in the
// polyhedron, so entries are appended and not reordered. Index 0 is the default and serves faces
// that come before any "usemtl".
struct Reader {
    FileStream* s;
    FILE* f;
    std::vector<float> vertices;  // model order x, z, y
    std::vector<uint32_t> refs;
    std::vector<FaceRecord> faces;
    std::vector<ObjMaterialEntry> materials;
    std::unordered_map<std::string, uint16_t> byName;
    uint16_t current = 0;
    int32_t grey = 255;
    int32_t dropped = 0;

    ~Reader() {
        // Entries already attached hold a null pointer here, so the polyhedron's materials are not
        // deleted with the Reader.
        for (ObjMaterialEntry& e : materials) matDelete(e.material);
    }
};

bool isBlank(int c) {
    // The newline is left out because it ends a face line. The carriage return counts as blank, so
    // lines ending in both characters read the same.
    return c == ' ' || c == '\t' || c == '\r';
}

// The next blank-separated word; false at the end of the file. The
// character that ends the word stays unread.
bool readWord(Reader& r, char* word) {
    int c;
    do {
        c = getc_unlocked(r.f);
    } while (c != EOF && std::isspace(c));
    if (c == EOF) return false;
    int32_t n = 0;
    while (c != EOF && !std::isspace(c)) {
        // An overlong word is read to its end but stored up to 255 characters, so its tail isn't
        // taken for the next word.
        if (n < kWordSize - 1) word[n++] = static_cast<char>(c);
        c = getc_unlocked(r.f);
    }
    // Putting the newline back matters: fmtReadLine would otherwise pass over the following line
    // instead of the rest of this one.
    if (c != EOF) ungetc(c, r.f);
    word[n] = 0;
    return true;
}

int32_t readFloat(Reader& r, float* out) {
    char word[kWordSize];
    if (!readWord(r, word)) return errRead;
    char* end = nullptr;
    double v = strToDouble(word, &end);
    // Some leading part must be a number; text after it is ignored, so "1.5abc" gives 1.5.
    if (end == word) return errRead;
    *out = static_cast<float>(v);
    return 0;
}

int32_t readVertex(Reader& r) {
    float p[3];
    for (float& c : p) {
        if (int32_t rc = readFloat(r, &c); rc < 0) return rc;
    }
    // The last two coordinates change places: "v 1 2 3" is stored as 1, 3, 2. Further values on
    // the line are then passed over.
    r.vertices.insert(r.vertices.end(), {p[0], p[2], p[1]});
    (void)fmtReadLine(r.s, nullptr, 0);
    return 0;
}

// A face line: references separated by blanks, continued past a line end
// by a backslash. 0, or errBadInput for a reference that is no number.
int32_t readFace(Reader& r) {
    // Negative references count back from the vertices read so far, not from the final total.
    const int64_t have = static_cast<int64_t>(r.vertices.size() / 3);
    const size_t first = r.refs.size();
    int32_t taken = 0;
    bool abandoned = false;
    char word[kWordSize];
    bool joinNext = false;
    int c = getc_unlocked(r.f);
    for (;;) {
        // A backslash acts as a blank and lets the next newline through as one too. "f 1 2 \"
        // followed by a line "3 4" makes one face of four corners.
        while (isBlank(c) || c == '\\' || (c == '\n' && joinNext)) {
            if (c == '\n') {
                joinNext = false;
            } else if (c == '\\') {
                joinNext = true;
            }
            c = getc_unlocked(r.f);
        }
        if (c == EOF || c == '\n') break;
        int32_t n = 0;
        while (c != EOF && c != '\n' && c != '\\' && !isBlank(c)) {
            if (n < kWordSize - 1) word[n++] = static_cast<char>(c);
            c = getc_unlocked(r.f);
        }
        word[n] = 0;
        // References past the limit are read but neither parsed nor stored, so the face keeps its
        // first 2048 corners.
        if (taken == kMaxRefs) continue;
        int32_t index = 0;
        if (fmtObjParseVertexRef(word, &index) < 0) {
            // Takes back this face's references, so the list holds nothing without a record.
            r.refs.resize(first);
            return errBadInput;
        }
        // Changes to counting from zero. With 8 vertices so far, 1 gives 0 and -1 gives 7. A
        // positive number beyond 8 is accepted for now, since its vertex may follow later; build
        // checks it.
        int64_t v = index > 0 ? int64_t(index) - 1 : have + index;
        if (index == 0 || v < 0) {
            abandoned = true;
            // If the newline has already been taken, reading on would swallow the next line.
            if (c != EOF && c != '\n') (void)fmtReadLine(r.s, nullptr, 0);
            break;
        }
        r.refs.push_back(v > 0xFFFFFFFE ? 0xFFFFFFFFu : uint32_t(v));
        ++taken;
    }
    // Such a face is left out without an error, and it isn't part of the dropped count, which
    // build takes from recorded faces.
    if (abandoned || taken < 3) {
        r.refs.resize(first);
        return 0;
    }
    r.faces.push_back({uint32_t(first), uint16_t(taken), r.current});
    return 0;
}

// Returns the new entry's index, or a negative error. A false known marks the colour as a grey
// that spreadGreys may change.
int32_t newEntry(Reader& r, const char* name, const uint8_t* rgba, bool known) {
    ObjMaterialEntry e = {};
    e.material = matNewPlain();
    if (!e.material) return errNoMemory;
    e.index = uint16_t(r.materials.size());
    e.known = known;
    e.name = name;
    (void)fmtObjSetMaterial(&e, rgba);
    r.materials.push_back(e);
    return e.index;
}

int32_t useMaterial(Reader& r) {
    char name[kWordSize];
    int32_t n = 0;
    int c = getc_unlocked(r.f);
    while (isBlank(c)) c = getc_unlocked(r.f);
    while (c != EOF && !std::isspace(c)) {
        if (n < kWordSize - 1) name[n++] = static_cast<char>(c);
        c = getc_unlocked(r.f);
    }
    name[n] = 0;
    // The name ends at the first white space. If that was the newline, the line is already
    // finished.
    if (c != EOF && c != '\n') (void)fmtReadLine(r.s, nullptr, 0);
    auto it = r.byName.find(name);
    if (it != r.byName.end()) {
        r.current = it->second;
        return 0;
    }
    if (r.materials.size() >= kMaxMaterials) {
        // The name isn't stored, so later uses of it come back here and get the default again.
        r.current = 0;
        return 0;
    }
    uint8_t rgba[4];
    bool known = fmtColorFromName(name, rgba) == 0;
    if (!known) {
        // Unknown names step down one grey level each: 254, 253 and so on, stopping at 0.
        // spreadGreys replaces these levels when there are fewer than 128 unknown entries.
        if (r.grey > 0) --r.grey;
        rgba[0] = rgba[1] = rgba[2] = uint8_t(r.grey);
        rgba[3] = 255;
    }
    int32_t index = newEntry(r, name, rgba, known);
    if (index < 0) return index;
    r.byName.emplace(name, uint16_t(index));
    r.current = uint16_t(index);
    return 0;
}

void showComment(Reader& r, const char* word) {
    char rest[70] = {};
    if (fmtReadLine(r.s, rest, sizeof rest) < 0) rest[0] = 0;
    // Drops the "#". "#Made by hand" and "# Made by hand" both show "Made by hand", because
    // leading blanks are skipped when the mark stands alone.
    std::string text = word + 1;
    const char* tail = rest;
    if (text.empty()) {
        while (*tail == ' ') ++tail;
    }
    text += tail;
    if (text.size() > 69) text.resize(69);
    if (!text.empty()) statusShowMessageString(kStrFileComment, text.c_str());
}

int32_t readWords(Reader& r) {
    char word[kWordSize];
    while (readWord(r, word)) {
        int32_t rc = 0;
        if (word[0] == '#') {
            showComment(r, word);
        } else if (!std::strcmp(word, "v")) {
            rc = readVertex(r);
        } else if (!std::strcmp(word, "f") || !std::strcmp(word, "fo")) {
            rc = readFace(r);
        } else if (!std::strcmp(word, "usemtl")) {
            rc = useMaterial(r);
        } else {
            (void)fmtReadLine(r.s, nullptr, 0);
        }
        if (rc < 0) return rc;
    }
    return 0;
}

// Unknown names spread evenly over the grey levels when there are few.
void spreadGreys(Reader& r) {
    int32_t k = 0;
    // The default material counts as unknown too. It comes first, so it gets level 255 and stays
    // white.
    for (const ObjMaterialEntry& e : r.materials) k += !e.known;
    if (k == 0 || k >= 128) return;
    int32_t i = 0;
    for (ObjMaterialEntry& e : r.materials) {
        if (e.known) continue;
        // With four unknown entries the levels are 255, 191, 128 and 64 after rounding.
        double level = 255.0 - i++ * 255.0 / k;
        uint8_t g = uint8_t(int32_t(level + 0.5));
        uint8_t rgba[4] = {g, g, g, 255};
        (void)fmtObjSetMaterial(&e, rgba);
    }
}

int32_t build(Reader& r, Polyhedron* p) {
    const uint32_t nv = uint32_t(r.vertices.size() / 3);
    size_t kept = 0;
    for (const FaceRecord& f : r.faces) {
        bool ok = true;
        // The same test runs again below. The first pass sizes the face array and the second fills
        // it, so a change to one must be made to both.
        for (uint32_t k = 0; k < f.count && ok; ++k) ok = r.refs[f.first + k] < nv;
        kept += ok;
    }
    // Recorded faces with a reference beyond the last vertex; readAll passes the number on.
    r.dropped = int32_t(r.faces.size() - kept);
    if (kept == 0) return errBadInput;
    p->vertices = fmtAllocFloats(r.vertices.size());
    p->faces = fmtAllocFaces(kept);
    if (!p->vertices || !p->faces) return errNoMemory;
    std::memcpy(p->vertices, r.vertices.data(), r.vertices.size() * sizeof(float));
    p->vertexCount = nv;
    for (const FaceRecord& f : r.faces) {
        bool ok = true;
        for (uint32_t k = 0; k < f.count && ok; ++k) ok = r.refs[f.first + k] < nv;
        if (!ok) continue;
        PolyFace* face = faceNewEmpty(int16_t(f.count));
        if (!face) return errNoMemory;
        for (uint32_t k = 0; k < f.count; ++k) face->corners[k].vertex = r.refs[f.first + k];
        face->normalCorners[0] = uint8_t(f.count - 1);
        face->normalCorners[1] = 0;
        face->normalCorners[2] = 1;
        face->material = f.material;
        p->faces[p->faceCount++] = face;
    }
    return 0;
}

int32_t readAll(Reader& r, void** outTree) {
    uint8_t white[4] = {255, 255, 255, 255};
    // Must be the first entry, because current starts at 0 and the material limit also falls back
    // to 0.
    int32_t rc = newEntry(r, "BREDEFAULT", white, false);
    if (rc < 0) return rc;
    // A "usemtl" with this name then finds the default instead of making a second entry.
    r.byName.emplace("BREDEFAULT", uint16_t(0));
    if ((rc = readWords(r)) < 0) return rc;
    if (r.vertices.empty() || r.faces.empty()) return errBadInput;
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0) return errNoMemory;
    rc = build(r, p);
    if (rc >= 0) {
        fmtDroppedFacesAdd(r.dropped);
        // Has to run before the loop below, which clears the material pointers it writes through.
        spreadGreys(r);
        for (ObjMaterialEntry& e : r.materials) {
            polyhAttachMaterial(p, e.material, e.index);
            // Ownership has passed to the polyhedron, so the Reader's destructor must not see this
            // pointer.
            e.material = nullptr;
        }
        rc = fmtFinishPolyh(p);
    }
    if (rc < 0) {
        (void)nodeDeleteTree(p);
        return rc;
    }
    fmtFinishObject(p, 0, 5097);
    *outTree = p;
    return 0;
}
}  // namespace

// Reads one line, joined with the next where a backslash appears, and returns its length. Text
// beyond size - 1 is read but not stored. With a null buffer the line is just passed over and the
// result is 0.
int32_t fmtReadLine(FileStream* s, char* buffer, int32_t size) {
    FILE* f = s->file;
    int c = getc_unlocked(f);
    if (c == EOF) return strmRead(s, &c, 1);  // the stream's own end code
    int32_t n = 0;
    bool joinNext = false;
    for (; c != EOF; c = getc_unlocked(f)) {
        if (c == '\n') {
            if (!joinNext) break;
            joinNext = false;
            continue;
        }
        if (c == '\\') {
            // The backslash is stored as a blank and the newline isn't stored, so "a\" followed by
            // "b" gives "a b".
            c = ' ';
            joinNext = true;
        }
        if (c == '\t') c = ' ';
        // Other control characters, the carriage return among them, are left out.
        if (c < 0x20) continue;
        if (buffer && n < size - 1) buffer[n++] = static_cast<char>(c);
    }
    if (!buffer) return 0;
    buffer[n] = 0;
    return n;
}

// Takes the vertex number before the first slash: "7/2/5" gives 7. "/3" has no number there and
// gives errBadInput.
int32_t fmtObjParseVertexRef(const char* word, int32_t* indexOut) {
    char number[kWordSize];
    size_t n = 0;
    while (word[n] && word[n] != '/' && n < sizeof number - 1) {
        number[n] = word[n];
        ++n;
    }
    number[n] = 0;
    char* end = nullptr;
    long v = std::strtol(number, &end, 10);
    if (end == number) return errBadInput;
    *indexOut = v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : int32_t(v));
    return 0;
}

// Used when a material is made and again by spreadGreys, so a changed grey keeps the same shading.
int32_t fmtObjSetMaterial(ObjMaterialEntry* entry, const uint8_t* rgba) {
    const float surface[3] = {0.25f, 0.4f, 0.1f};
    return matSetProp(entry->material, kMatPropColor, rgba, kMatPropFacet, int32_t(kFacetAuto),
                      kMatPropAutofacet, int32_t(40), kMatPropShader, int32_t(kShaderPhong),
                      kMatPropSurface, surface, kMatPropEnd);
}

int32_t fmtReadWavefront(FileStream* s, void** outTree) {
    *outTree = nullptr;
    int32_t rc = fmtReaderBegin();
    if (rc < 0) return rc;
    {
        // The inner block ends the Reader's life, and with it any materials not attached, before
        // fmtReaderEnd runs.
        Reader r;
        r.s = s;
        r.f = s->file;
        rc = readAll(r, outTree);
    }
    fmtReaderEnd();
    return rc;
}
