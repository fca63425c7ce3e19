// Older native object reader: the record format that came before the
// chunk files, in a text and a big-endian binary form (versions 0-2 read
// alike). Records come in pre-order, each with the number of records of
// its subtree ("chldcnt"). Holds: every count is checked against the bytes
// left in the file before anything is allocated; a failing record deletes
// what it built and its code goes up unchanged.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/base/err.h"
#include "core/base/io/stream.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/formats/formats.h"
#include "core/formats/readcommon.h"
#include "core/model/pick.h"
#include "core/standins/objecttools.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/nodes/group.h"
#include "core/scene/poly/polyh.h"

namespace {
constexpr int32_t kMaxDepth = 256;  // deeper trees are refused as corrupt
// Bit of a record's stored flags: no geometry follows its colours, and the result is a bare group.
constexpr uint32_t kGroupOnly = 0x4;

// Reading state handed through the record readers. The size is fixed once by fmtReadOldSobj, while
// the depth rises and falls with the recursion in readRecord.
struct Record {
    FileStream* s;
    int32_t form;  // 1 text, 2 binary
    int64_t fileSize;
    int32_t depth;
};

// The binary form reads four bytes straight into this struct, so the order and size of the members
// are part of the file format. The bits of attr are taken apart in materialFrom.
struct Colour {
    uint8_t r, g, b, attr;
};

bool text(const Record& r) {
    return r.form == 1;
}

// A failed position query counts as nothing left, so that any count above zero is then refused.
int64_t bytesLeft(const Record& r) {
    int32_t pos = strmTell(r.s);
    return pos < 0 ? 0 : r.fileSize - pos;
}

// A count is plausible when each item can still take at least `each`
// bytes of the file.
int32_t checkCount(const Record& r, int64_t n, int64_t each) {
    // The product is formed in 64 bits from counts of at most 32, so it cannot overflow. Zero
    // items pass even at the end of the file.
    if (n < 0 || n * each > bytesLeft(r)) return errRead;
    return 0;
}

// Turns the scanner's result into 0 or an error code. Running out of input or converting fewer
// fields than expected both become errRead; other errors pass through.
int32_t scan(const Record& r, int32_t fields, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t n = strmVScanf(r.s, format, args);
    va_end(args);
    if (n < 0) return n == errEndOfFile ? errRead : n;
    return n == fields ? 0 : errRead;
}

// Checks the distance first, since a seek by itself need not fail when it goes past the end.
int32_t skip(const Record& r, int32_t n) {
    if (n > bytesLeft(r)) return errRead;
    return strmSeek(r.s, n, 1) < 0 ? errRead : 0;
}

int32_t readU16(const Record& r, uint16_t* v) {
    return strmRead16(r.s, v, 1) < 0 ? errRead : 0;
}
int32_t readU8(const Record& r, uint8_t* v) {
    return strmRead(r.s, v, 1) < 0 ? errRead : 0;
}

// Count and index fields: a decimal long in the text form, u16 in binary.
int32_t readCount(const Record& r, const char* word, int64_t* n) {
    if (text(r)) {
        char format[40];
        // The doubled percent sign survives the formatting: "verts" yields " verts %ld", whose
        // leading blank skips any white space before the keyword.
        std::snprintf(format, sizeof format, " %s %%ld", word);
        int32_t v = 0;
        int32_t rc = scan(r, 1, format, &v);
        *n = v;
        return rc;
    }
    uint16_t v = 0;
    int32_t rc = readU16(r, &v);
    *n = v;
    return rc;
}
}  // namespace

int32_t oldSobjReadName(FileStream* s, int32_t form, char* name, uint16_t* descendants);
int32_t oldSobjReadAxes(FileStream* s, int32_t form, float* axes);
int32_t oldSobjReadMatrix(FileStream* s, int32_t form, const char* word, float* rows, int32_t keep);
int32_t oldSobjReadPlacement(FileStream* s, int32_t form, float* axes, Mx34* xform);

// The name buffer has to hold 256 bytes: up to 255 characters and the terminator, which the binary
// form does not store and which is added here.
int32_t oldSobjReadName(FileStream* s, int32_t form, char* name, uint16_t* descendants) {
    if (form == 1) {
        int16_t n = 0;
        int32_t got = strmScanf(s, " name %255s chldcnt %hd", name, &n);
        if (got < 0) return got == errEndOfFile ? errRead : got;
        if (got != 2) return errRead;
        *descendants = static_cast<uint16_t>(n);
        return 0;
    }
    uint16_t len = 0;
    if (strmRead16(s, &len, 1) < 0) return errRead;
    // Tested before the read, as the length comes from the file and the buffer is fixed.
    if (len > 255) return errCorrupt;
    if (strmRead(s, name, len) < 0 || strmRead16(s, descendants, 1) < 0) return errRead;
    name[len] = 0;
    return 0;
}

// Fills twelve floats in either form; the text form has the keyword "pos" in front.
int32_t oldSobjReadAxes(FileStream* s, int32_t form, float* axes) {
    if (form == 1) {
        int32_t got = strmScanf(s, " pos %f %f %f %f %f %f %f %f %f %f %f %f", axes, axes + 1,
                                axes + 2, axes + 3, axes + 4, axes + 5, axes + 6, axes + 7,
                                axes + 8, axes + 9, axes + 10, axes + 11);
        return got == 12 ? 0 : errRead;
    }
    return strmRead32(s, axes, 12) < 0 ? errRead : 0;
}

// "cpos"/"opos": four rows of four numbers; the first `keep` numbers are
// stored (12 for the transform, 0 to drop), the rest read and dropped.
int32_t oldSobjReadMatrix(FileStream* s, int32_t form, const char* word, float* rows,
                          int32_t keep) {
    if (form == 1) {
        char format[16];
        std::snprintf(format, sizeof format, " %s", word);
        if (strmScanf(s, format) < 0) return errRead;
        for (int32_t i = 0; i < 16; ++i) {
            float v = 0;
            if (strmScanf(s, " %f", &v) != 1) return errRead;
            if (i < keep) rows[i] = v;
        }
        return 0;
    }
    // The binary matrix takes 64 bytes. Keeping 12 floats reads 48 and drops 16; keeping none
    // drops all 64, and rows may then be null.
    if (keep > 0 && strmRead32(s, rows, keep) < 0) return errRead;
    uint8_t rest[64];
    return strmRead(s, rest, 64 - 4 * keep) < 0 ? errRead : 0;
}

// The second matrix is not used but still has to be consumed, or the flag field after it would be
// read from the wrong place.
int32_t oldSobjReadPlacement(FileStream* s, int32_t form, float* axes, Mx34* xform) {
    int32_t rc = oldSobjReadAxes(s, form, axes);
    if (rc >= 0) rc = oldSobjReadMatrix(s, form, "cpos", xform->m, 12);
    if (rc >= 0) rc = oldSobjReadMatrix(s, form, "opos", nullptr, 0);
    return rc;
}

namespace {
// Splits attr into bits: 0x80 smooth facets, 0x40 translucent with alpha 77, and 0x30 the surface
// class. Classes 0x20 and 0x30 are flat, 0x10 is glossy Phong and 0 plain Phong. For example 0xD0
// is smooth, translucent and glossy.
void materialFrom(MaterialNode* m, const Colour& c) {
    uint8_t rgba[4] = {c.r, c.g, c.b, uint8_t((c.attr & 0x40) ? 77 : 255)};
    const uint8_t cls = c.attr & 0x30;
    const float glossy[3] = {0.3f, 0.3f, 0.6f}, plain[3] = {0.38f, 0.0f, 0.0f};
    (void)matSetProp(m, kMatPropColor, rgba, kMatPropEnd);
    if (cls == 0x20 || cls == 0x30) {
        (void)matSetProp(m, kMatPropShader, int32_t(kShaderFlat), kMatPropEnd);
    } else {
        (void)matSetProp(m, kMatPropShader, int32_t(kShaderPhong), kMatPropSurface,
                         cls == 0x10 ? glossy : plain, kMatPropEnd);
    }
    (void)matSetProp(m, kMatPropFacet, int32_t((c.attr & 0x80) ? kFacetSmooth : kFacetFaceted),
                     kMatPropEnd);
}

int32_t readColours(const Record& r, std::vector<Colour>* out) {
    int64_t n = 0;
    int32_t rc = readCount(r, "qcols", &n);
    // The smallest text item is four digits with four separators, 8 bytes; a binary one is 4
    // bytes.
    if (rc >= 0) rc = checkCount(r, n, text(r) ? 8 : 4);
    for (int64_t i = 0; rc >= 0 && i < n; ++i) {
        Colour c = {};
        if (text(r)) {
            int16_t v[4];
            rc = scan(r, 4, " %hd %hd %hd %hd", v, v + 1, v + 2, v + 3);
            c = {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3])};
        } else {
            rc = strmRead(r.s, &c, 4) < 0 ? errRead : 0;
        }
        out->push_back(c);
    }
    return rc;
}

int32_t readIndex(const Record& r, uint32_t* v) {
    if (text(r)) {
        int32_t n = 0;
        int32_t rc = scan(r, 1, " %ld", &n);
        *v = static_cast<uint32_t>(n);
        return rc;
    }
    uint16_t n = 0;
    int32_t rc = readU16(r, &n);
    *v = n;
    return rc;
}

// One loop of corners: vertex and texture vertex both the index read.
int32_t readCorners(const Record& r, FaceCorner* c, int64_t n) {
    for (int64_t k = 0; k < n; ++k) {
        int32_t rc = readIndex(r, &c[k].vertex);
        if (rc < 0) return rc;
        // The vertex section stores one texture pair for each vertex, so one index serves both.
        c[k].uv = c[k].vertex;
    }
    return 0;
}

// The new hole belongs to this function until faceAddHole succeeds; on any failure before that it
// is freed here.
int32_t readHole(const Record& r, PolyFace* f) {
    uint8_t flags = 0;
    int64_t n = 0;
    int32_t rc = 0;
    if (text(r)) {
        uint16_t fl = 0;
        int32_t cnt = 0;
        rc = scan(r, 2, " flag %hx vicnt %ld", &fl, &cnt);
        flags = uint8_t(fl);
        n = cnt;
    } else {
        uint16_t cnt = 0;
        rc = readU8(r, &flags);
        if (rc >= 0) rc = readU16(r, &cnt);
        n = cnt;
    }
    if (rc >= 0) rc = checkCount(r, n, 2);
    // The corner count is handed on as int16_t, so a larger one would change its value in the
    // cast.
    if (rc >= 0 && n > 0x7FFF) rc = errRead;
    if (rc < 0) return rc;
    PolyHole* h = holeNewEmpty(int16_t(n));
    if (!h) return errNoMemory;
    h->spare = flags;
    rc = readCorners(r, h->corners, n);
    if (rc >= 0) rc = faceAddHole(f, h);
    if (rc < 0) holeFree(&h);
    return rc;
}

// Reads the header, then the corners, then the holes, in file order. The face reaches the caller
// only when complete; otherwise it is freed here and the output stays unset.
int32_t readFace(const Record& r, PolyFace** out) {
    uint8_t flags = 0, normals[3] = {0, 0, 0};
    int64_t n = 0, holes = 0;
    int32_t rc = 0;
    if (text(r)) {
        uint16_t fl = 0;
        int16_t nc[3];
        int32_t cnt = 0, hc = 0;
        rc = scan(r, 6, " flag %hx snrms %hd %hd %hd vicnt %ld holes %ld", &fl, nc, nc + 1, nc + 2,
                  &cnt, &hc);
        flags = uint8_t(fl);
        for (int i = 0; i < 3; ++i) normals[i] = uint8_t(nc[i]);
        n = cnt;
        holes = hc;
    } else {
        uint16_t cnt = 0;
        uint8_t hc = 0;
        rc = readU8(r, &flags);
        if (rc >= 0) rc = strmRead(r.s, normals, 3) < 0 ? errRead : 0;
        if (rc >= 0) rc = readU16(r, &cnt);
        if (rc >= 0) rc = readU8(r, &hc);
        n = cnt;
        holes = hc;
    }
    if (rc >= 0) rc = checkCount(r, n, 2);
    if (rc >= 0 && (n < 1 || n > 0x7FFF || holes < 0 || holes > 255)) rc = errRead;
    if (rc < 0) return rc;
    PolyFace* f = faceNewEmpty(int16_t(n));
    if (!f) return errNoMemory;
    f->flags = flags;
    // Normal corners outside the loop would be read beyond it.
    bool inside = normals[0] < n && normals[1] < n && normals[2] < n;
    // One bad corner replaces all three, so that old and new values do not mix. A loop of 4 with
    // 0, 1, 7 gets 3, 0, 1; a loop of one corner gets 0, 0, 0.
    f->normalCorners[0] = inside ? normals[0] : uint8_t(n - 1);
    f->normalCorners[1] = inside ? normals[1] : 0;
    f->normalCorners[2] = inside ? normals[2] : uint8_t(n > 1 ? 1 : 0);
    rc = readCorners(r, f->corners, n);
    for (int64_t h = 0; rc >= 0 && h < holes; ++h) rc = readHole(r, f);
    if (rc < 0) {
        faceFree(&f);
        return rc;
    }
    *out = f;
    return 0;
}

// Reads the four sections in their fixed order. On failure the polyhedron is left partly filled,
// and readRecord deletes it.
int32_t readGeometry(const Record& r, Polyhedron* p, std::vector<uint32_t>* matls) {
    int64_t n = 0;
    int32_t rc = readCount(r, "matls", &n);
    if (rc >= 0) rc = checkCount(r, n, text(r) ? 2 : 1);
    for (int64_t i = 0; rc >= 0 && i < n; ++i) {
        uint32_t m = 0;
        if (text(r)) {
            rc = readIndex(r, &m);
        } else {
            // In the binary form these indices are single bytes, not the u16 that readIndex takes.
            uint8_t b = 0;
            rc = readU8(r, &b);
            m = b;
        }
        matls->push_back(m);
    }
    if (rc < 0) return rc;

    if ((rc = readCount(r, "verts", &n)) < 0) return rc;
    // Five numbers per vertex: at least a digit and a separator each in text, 10 bytes, or five
    // floats in binary, 20 bytes.
    if ((rc = checkCount(r, n, text(r) ? 10 : 20)) < 0) return rc;
    if (n > 0) {
        p->vertices = fmtAllocFloats(uint64_t(n) * 3);
        p->uvs = fmtAllocFloats(uint64_t(n) * 2);
        if (!p->vertices || !p->uvs) return errNoMemory;
        // The counts are set only once both arrays exist, so a failed allocation leaves no count
        // without its data.
        p->vertexCount = p->uvCount = uint32_t(n);
        if (text(r)) {
            // The text form interleaves position and texture pair vertex by vertex, while the
            // binary form stores all positions and then all pairs.
            for (int64_t v = 0; v < n; ++v) {
                float* x = p->vertices + 3 * v;
                float* u = p->uvs + 2 * v;
                if ((rc = scan(r, 5, " %f %f %f %f %f", x, x + 1, x + 2, u, u + 1)) < 0) return rc;
            }
        } else if (strmRead32(r.s, p->vertices, int32_t(3 * n)) < 0 ||
                   strmRead32(r.s, p->uvs, int32_t(2 * n)) < 0) {
            return errRead;
        }
    }

    if ((rc = readCount(r, "ll_len", &n)) < 0) return rc;
    if ((rc = checkCount(r, n, 2)) < 0) return rc;
    if (text(r)) {
        for (int64_t i = 0; i < n; ++i) {
            // The values are not kept. The suppressed conversion counts as no field, hence the
            // expected 0.
            if ((rc = scan(r, 0, " %*ld")) < 0) return rc;
        }
    } else if ((rc = skip(r, int32_t(2 * n))) < 0) {
        return rc;
    }

    if ((rc = readCount(r, "faces", &n)) < 0) return rc;
    if ((rc = checkCount(r, n, text(r) ? 20 : 6)) < 0) return rc;
    if (n > 0) {
        p->faces = fmtAllocFaces(uint64_t(n));
        if (!p->faces) return errNoMemory;
        for (int64_t i = 0; i < n; ++i) {
            if ((rc = readFace(r, &p->faces[i])) < 0) return rc;
            // Raised face by face, so that after a failure the count covers just the faces that
            // were completed.
            p->faceCount = int32_t(i + 1);
        }
    }
    return 0;
}

int32_t readRecord(Record& r, void** outTree, uint16_t* remaining);

// Keeps its own tally of records still to come. Each readRecord call subtracts the size of the
// subtree it read: with 3 descendants, a child that has one child leaves 1.
int32_t readChildren(Record& r, void* group, uint16_t descendants) {
    uint16_t own = descendants;
    while (own != 0) {
        void* child = nullptr;
        int32_t rc = readRecord(r, &child, &own);
        if (rc < 0) return rc;
        // A child that could not be attached has no owner yet and is deleted here; the group is
        // left to the caller.
        if ((rc = nodeAttachChild(group, child)) < 0) {
            (void)nodeDeleteTree(child);
            return rc;
        }
    }
    return 0;
}

// Builds a polyhedron from the record, wraps it in a group when it has descendants, then recurses
// for them. From the point where a group exists it is the root of the result, and the polyhedron
// becomes one of its children.
int32_t readRecord(Record& r, void** outTree, uint16_t* remaining) {
    *outTree = nullptr;
    if (++r.depth > kMaxDepth) return errCorrupt;
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0) return errNoMemory;
    char name[256];
    uint16_t descendants = 0;
    uint32_t nodeFlags = 0;
    std::vector<Colour> colours;
    std::vector<uint32_t> matls;
    void* group = nullptr;
    int32_t rc = oldSobjReadName(r.s, r.form, name, &descendants);
    // The value 0xFFFF asks for the total to be taken from this record. With 5 descendants it
    // becomes 6, and after this record and its subtree are read it is 0.
    if (rc >= 0 && *remaining == 0xFFFF) *remaining = uint16_t(descendants + 1);
    if (rc >= 0) rc = oldSobjReadPlacement(r.s, r.form, p->head.axes, &p->head.xform);
    if (rc >= 0) {
        if (text(r)) {
            rc = scan(r, 1, " flag %lx", &nodeFlags);
        } else {
            uint16_t f = 0;
            rc = readU16(r, &f);
            nodeFlags = f;
        }
    }
    if (rc >= 0) rc = readColours(r, &colours);
    const bool groupOnly = nodeFlags & kGroupOnly;
    if (rc >= 0 && !groupOnly) {
        rc = readGeometry(r, p, &matls);
        // Face i takes entry i of the list as its index into the record's colours. An index beyond
        // them becomes 0, and faces beyond the list keep the material they have.
        for (int32_t i = 0; rc >= 0 && i < p->faceCount && size_t(i) < matls.size(); ++i)
            p->faces[i]->material =
                matls[size_t(i)] < colours.size() ? uint16_t(matls[size_t(i)]) : 0;
    }
    // A pure group counts for itself too, so that a subtree of n records
    // consumes exactly n wherever it stands.
    if (rc >= 0) --*remaining;
    // Only the hidden bit of the stored flags means the same here.
    p->head.flags = (p->head.flags & ~kNodeHidden) | (nodeFlags & kNodeHidden);
    // A childless record with geometry stays a plain polyhedron; any other needs a group.
    if (rc >= 0 && (descendants != 0 || groupOnly)) {
        // The group takes the placement before the materials are attached,
        // so they stay with the polyhedron.
        rc = groupFromNode(p, &group);
        // Clearing the pointer makes the material, attaching and finishing steps below pass over
        // it.
        if (rc >= 0 && groupOnly) (void)nodeDeleteAndClear(&p);
    }
    for (size_t i = 0; rc >= 0 && p && i < colours.size(); ++i) {
        MaterialNode* m = matNewPlain();
        if (!m) {
            rc = errNoMemory;
            break;
        }
        materialFrom(m, colours[i]);
        // Attached under the position in the colour list, which is the number the faces were given
        // above.
        polyhAttachMaterial(p, m, uint16_t(i));
    }
    if (rc >= 0 && group && p) rc = nodeAttachChild(group, p);
    if (rc >= 0 && group) rc = readChildren(r, group, descendants);
    // The children counted down a copy, so their number is taken off the caller's tally here.
    if (rc >= 0) *remaining = uint16_t(*remaining - descendants);
    if (rc >= 0 && p) rc = fmtFinishPolyh(p);
    --r.depth;
    if (rc < 0) {
        if (group) {
            // Once attached, the polyhedron goes with the group's tree; forgetting it here
            // prevents a second deletion.
            if (p && nodeGetParentRaw(p) == group) p = nullptr;
            (void)nodeDeleteTree(group);
        }
        if (p) (void)nodeDeleteTree(p);
        return rc;
    }
    *outTree = group ? group : static_cast<void*>(p);
    return 0;
}
}  // namespace

// Reads one tree from the current position. The remaining count goes both ways: 0xFFFF on entry
// lets the first record set it, and on success it has dropped by the records read.
int32_t fmtReadOldSobj(FileStream* s, void** outTree, int32_t form, int32_t version,
                       uint16_t* remaining) {
    (void)version;  // versions 0-2 are read alike
    *outTree = nullptr;
    Record r = {s, form, 0, 0};
    int32_t here = strmTell(s);
    // The size is found by seeking to the end, after which the position is put back. Every
    // plausibility check on counts rests on this value.
    if (here < 0 || strmSeek(s, 0, 2) < 0) return errRead;
    r.fileSize = strmTell(s);
    if (r.fileSize < 0 || strmSeek(s, here, 0) < 0) return errRead;
    int32_t rc = readRecord(r, outTree, remaining);
    statusShowMessage(0);
    return rc;
}
