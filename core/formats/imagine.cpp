// Imagine object reader: an IFF "TDDD" form read as one flat sequence of
// chunks ("OBJ " and "DESC" are entered by passing over their size).
// Each description holds points in 16.16 fixed point, edges as vertex
// pairs, faces as edge triples and one colour per face; a complete one
// becomes a triangle-mesh polyhedron named after the object with one
// material per distinct colour. Holds: a face whose edges are not a
// triangle of existing points is rejected, and its colour skipped; chunks
// met while no object is under construction are passed over.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/err.h"
#include "core/base/io/stream.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/stringids.h"
#include "core/model/sceneadd.h"
#include "core/formats/formats.h"
#include "core/formats/iffread.h"
#include "core/formats/readcommon.h"
#include "core/model/pick.h"
#include "core/standins/objecttools.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {
// Turns each described object into a triangle mesh and gathers the meshes in one tree.
// fmtReadImagine sets up an ImReader, whose state readChunks carries from chunk to chunk:
// beginObject starts a polyhedron, then points, edges, faces and colours fill it. Faces need the
// edge table and colours need all three, so the chunk order matters. readColours completes an
// object and moves it from r.p to r.result; whatever is left in r.p at the end or after a failure
// is dropped.
constexpr double kFixed = 1.5259021896696422e-5;  // 1/65535, as the format's writers scaled
constexpr size_t kNameSize = 64;

struct ImReader {
    IffReader io;
    Polyhedron* p = nullptr;  // the object under construction
    // Set as each part is read. The call that sets colours also clears r.p, so an object still in
    // r.p between chunks lacks at least its colours.
    bool points = false, edges = false, faces = false, colours = false;
    std::string name;
    std::vector<std::array<uint16_t, 2>> edgeTable;
    std::vector<bool> rejected;  // per record of the FACE chunk
    // Owned here until fmtReadImagine hands it over: the first finished polyhedron itself, or from
    // the second one on the tree that nodeWrapInGroup leaves here.
    void* result = nullptr;
};

// Does nothing when no object is under construction. Clearing r.p also makes readChunks pass over
// point, edge, face and colour chunks until the next DESC.
void dropObject(ImReader& r) {
    if (r.p) (void)nodeDeleteTree(r.p);
    r.p = nullptr;
}

// A description that starts before the previous one got its colours discards that one. The name is
// kept, so a NAME chunk that came before DESC still names the object.
int32_t beginObject(ImReader& r) {
    if (r.p && !(r.points && r.edges && r.faces && r.colours)) dropObject(r);
    r.p = nullptr;
    if (polyhCreate(&r.p) < 0) return errNoMemory;
    r.points = r.edges = r.faces = r.colours = false;
    r.edgeTable.clear();
    r.rejected.clear();
    return 0;
}

// After 2 bytes that are passed over come points of 12 bytes: size 30 leaves 28, which is 2 points
// and 4 spare bytes skipped at the end. An empty chunk does not count as points.
int32_t readPoints(ImReader& r, uint32_t size) {
    if (size == 0) return 0;
    if (size < 2) return errRead;
    if (int32_t rc = iffSkip(r.io, 2); rc < 0) return rc;
    const uint32_t n = (size - 2) / 12;
    memFreeAndClear(&r.p->vertices);
    // The count stays 0 until the new array is filled, so a failed allocation or read never leaves
    // a count without vertices behind it.
    r.p->vertexCount = 0;
    if (n > 0) {
        std::vector<int32_t> fixed(size_t(n) * 3);
        if (int32_t rc = iffRead32(r.io, fixed.data(), int64_t(n) * 3); rc < 0) return rc;
        if (!(r.p->vertices = fmtAllocFloats(uint64_t(n) * 3))) return errNoMemory;
        r.p->vertexCount = n;
        for (size_t i = 0; i < fixed.size(); i += 3) {
            // Negating x and y is a half turn about z, so the shape is not mirrored. A raw 65535
            // in all three places becomes (-1, -1, 1).
            r.p->vertices[i] = float(-(fixed[i] * kFixed));
            r.p->vertices[i + 1] = float(-(fixed[i + 1] * kFixed));
            r.p->vertices[i + 2] = float(fixed[i + 2] * kFixed);
        }
    }
    r.points = true;
    return iffSkip(r.io, (size - 2) - int64_t(n) * 12);
}

// An edge is two 16-bit vertex numbers, so size 14 gives 3 edges. The numbers are not compared
// with the points here; readFaces does that through inside().
int32_t readEdges(ImReader& r, uint32_t size) {
    if (size == 0) return 0;
    if (size < 2) return errRead;
    if (int32_t rc = iffSkip(r.io, 2); rc < 0) return rc;
    const uint32_t n = (size - 2) / 4;
    r.edgeTable.assign(n, {0, 0});
    if (n > 0) {
        if (int32_t rc = iffRead16(r.io, r.edgeTable.data(), int64_t(n) * 2); rc < 0) return rc;
    }
    r.edges = true;
    return iffSkip(r.io, (size - 2) - int64_t(n) * 4);
}

// The three distinct vertices of a face record in the order of their last
// appearance, or false when the record is no triangle of existing points.
bool triangleOf(const ImReader& r, const int16_t* e, uint32_t* out) {
    const int32_t count = int32_t(r.edgeTable.size());
    // The edge numbers are signed in the record, so a negative one must be refused before it is
    // used as an index.
    for (int i = 0; i < 3; ++i) {
        if (e[i] < 0 || e[i] >= count) return false;
    }
    // Two edges can already name three vertices, so a record that repeats an edge number would
    // otherwise pass as a triangle.
    if (e[0] == e[1] || e[1] == e[2] || e[0] == e[2]) return false;
    uint16_t list[6];
    for (int i = 0; i < 3; ++i) {
        list[2 * i] = r.edgeTable[size_t(e[i])][0];
        list[2 * i + 1] = r.edgeTable[size_t(e[i])][1];
    }
    int n = 0;
    // Walking backwards keeps the last appearance of each vertex. Edges (0,1), (1,2), (2,0) give
    // the list 0 1 1 2 2 0, collected as 0 2 1 and reversed to 1 2 0.
    for (int i = 5; i >= 0; --i) {
        bool seen = false;
        for (int k = 0; k < n; ++k) seen |= out[k] == list[i];
        if (seen) continue;
        // A fourth distinct vertex: the three edges do not close into a triangle.
        if (n == 3) return false;
        out[n++] = list[i];
    }
    if (n != 3) return false;
    std::reverse(out, out + 3);
    return true;
}

// Kept apart from triangleOf so that readFaces can tell a triangle with missing points, which goes
// into the dropped-face count, from a record that is no triangle at all.
bool inside(const ImReader& r, const uint32_t* v) {
    return v[0] < r.p->vertexCount && v[1] < r.p->vertexCount && v[2] < r.p->vertexCount;
}

// Goes over the records twice, first to count the usable ones for the size of the face array, then
// to make them. Both passes must apply the same tests or the array would be overrun. The edges
// must have been read before, and a chunk without one usable triangle is errBadInput.
int32_t readFaces(ImReader& r, uint32_t size) {
    if (!r.edges) return errBadInput;
    if (size == 0) return 0;
    if (size < 2) return errRead;
    if (int32_t rc = iffSkip(r.io, 2); rc < 0) return rc;
    const uint32_t records = (size - 2) / 6;
    std::vector<int16_t> data(size_t(records) * 3);
    if (records > 0) {
        if (int32_t rc = iffRead16(r.io, data.data(), int64_t(records) * 3); rc < 0) return rc;
    }
    int64_t valid = 0, missing = 0;
    for (uint32_t i = 0; i < records; ++i) {
        uint32_t v[3];
        if (!triangleOf(r, &data[3 * i], v)) continue;
        if (inside(r, v)) {
            ++valid;
        } else {
            ++missing;
        }
    }
    if (valid == 0) return errBadInput;
    Polyhedron* p = r.p;
    // A second FACE chunk for the same object replaces the faces of the first.
    for (int32_t i = 0; i < p->faceCount; ++i) faceFree(&p->faces[i]);
    memFreeAndClear(&p->faces);
    p->faceCount = 0;
    if (!(p->faces = fmtAllocFaces(uint64_t(valid)))) return errNoMemory;
    // Every record starts as rejected and is cleared only once its face is in the array;
    // readColours relies on this to match colours to faces.
    r.rejected.assign(records, true);
    for (uint32_t i = 0; i < records; ++i) {
        uint32_t v[3];
        if (!triangleOf(r, &data[3 * i], v) || !inside(r, v)) continue;
        PolyFace* f = faceNewEmpty(3);
        if (!f) return errNoMemory;
        for (int c = 0; c < 3; ++c) f->corners[c].vertex = v[c];
        // Corner 0 with its two neighbours, 2 before it and 1 after it.
        f->normalCorners[0] = 2;
        f->normalCorners[1] = 0;
        f->normalCorners[2] = 1;
        faceOrientByNewell(p->vertices, f);
        p->faces[p->faceCount++] = f;
        r.rejected[i] = false;
    }
    fmtDroppedFacesAdd(int32_t(missing));
    r.faces = true;
    if (int32_t rc = fmtFinishPolyh(p); rc < 0) return rc;
    return iffSkip(r.io, (size - 2) - int64_t(records) * 6);
}

// Gives each face its colour and closes the object. If points, edges or faces are still lacking,
// the object is given up, but reading goes on behind the chunk.
int32_t readColours(ImReader& r, uint32_t size) {
    if (!(r.points && r.edges && r.faces)) {
        dropObject(r);
        return iffSkip(r.io, int64_t(size) + (size & 1));
    }
    if (size < 2) return errRead;
    if (int32_t rc = iffSkip(r.io, 2); rc < 0) return rc;
    const uint32_t n = (size - 2) / 3;
    std::vector<uint8_t> rgb(size_t(n) * 3);
    if (int32_t rc = iffRead(r.io, rgb.data(), int64_t(rgb.size())); rc < 0) return rc;
    if (int32_t rc = iffSkip(r.io, (size - 2) - int64_t(n) * 3); rc < 0) return rc;
    // The pad byte is found from the file position, not the size: three colours make a chunk of 11
    // bytes, which ends on an odd position when it began on an even one. At the end of the file
    // the pad may be absent.
    if ((iffTell(r.io) & 1) && iffLeft(r.io) > 0) {
        if (int32_t rc = iffSkip(r.io, 1); rc < 0) return rc;
    }
    struct Used {
        MaterialNode* material;
        uint16_t index;
    };
    std::vector<Used> used;
    int32_t face = 0;
    // Two counters run here: rec over the file's records, face over the faces made. If record 1 of
    // 3 was rejected, colour 0 goes to face 0 and colour 2 to face 1. Faces beyond the last colour
    // are left as they are.
    for (size_t rec = 0; rec < r.rejected.size() && rec < n && face < r.p->faceCount; ++rec) {
        if (r.rejected[rec]) continue;
        const uint8_t rgba[4] = {rgb[3 * rec], rgb[3 * rec + 1], rgb[3 * rec + 2], 255};
        int32_t index = -1;
        // Equal colours share one material. Red, green and blue decide alone, since alpha is 255
        // for all of them.
        for (const Used& u : used) {
            uint8_t c[4];
            (void)matGetProp(u.material, kMatPropColor, c, kMatPropEnd);
            if (c[0] == rgba[0] && c[1] == rgba[1] && c[2] == rgba[2]) {
                index = u.index;
                break;
            }
        }
        if (index < 0) {
            MaterialNode* m = matNewPlain();
            if (!m) return errNoMemory;
            const float surface[3] = {0.25f, 0.4f, 0.02f};
            (void)matSetProp(m, kMatPropColor, rgba, kMatPropShader, int32_t(kShaderPhong),
                             kMatPropFacet, int32_t(kFacetAuto), kMatPropSurface, surface,
                             kMatPropAutofacet, int32_t(40), kMatPropEnd);
            index = int32_t(used.size());
            polyhAttachMaterial(r.p, m, uint16_t(index));
            used.push_back({m, uint16_t(index)});
        }
        r.p->faces[face++]->material = uint16_t(index);
    }
    r.colours = true;
    (void)nodeSetName(r.p, r.name.c_str(), 0);
    Polyhedron* done = r.p;
    r.p = nullptr;  // complete: later chunks do not go into it
    if (!r.result) {
        r.result = done;
        return 0;
    }
    // The new polyhedron is no longer in r.p and, when this fails, not in the result tree either,
    // so it has to be deleted here.
    int32_t rc = nodeWrapInGroup(&r.result, done);
    if (rc < 0) (void)nodeDeleteTree(done);
    return rc;
}

// Reads all size bytes even after the name is full, so that the stream ends up behind the chunk.
// Zero bytes are left out and at most 63 characters are kept.
int32_t readName(ImReader& r, uint32_t size) {
    std::string name;
    for (uint32_t i = 0; i < size; ++i) {
        char c = 0;
        if (int32_t rc = iffRead(r.io, &c, 1); rc < 0) return rc;
        if (name.size() < kNameSize - 1 && c) name += c;
    }
    if ((size & 1) && iffLeft(r.io) > 0) {
        if (int32_t rc = iffSkip(r.io, 1); rc < 0) return rc;
    }
    r.name = name;
    statusShowMessageString(kStrLoadingObject, name.c_str());
    return 0;
}

// For chunks whose content is not used but whose size is fixed; another size is taken as a damaged
// file.
int32_t fixedSize(ImReader& r, uint32_t size, uint32_t want) {
    if (size != want) return errBadInput;
    return iffSkip(r.io, size);
}

int32_t readChunks(ImReader& r, uint32_t end) {
    // A form that claims more than the file holds was cut short.
    if (int64_t(end) > r.io.fileSize) return errRead;
    const int64_t formEnd = end;
    while (iffTell(r.io) < formEnd) {
        uint32_t id = 0, size = 0;
        if (int32_t rc = iffRead32(r.io, &id, 1); rc < 0) return rc;
        int32_t rc = 0;
        // OBJ and DESC enclose other chunks. Passing over just their 4 size bytes lets the loop
        // meet the enclosed chunks as the next ones in the sequence.
        if (id == iffTag("OBJ ")) {
            rc = iffSkip(r.io, 4);
        } else if (id == iffTag("DESC")) {
            rc = beginObject(r);
            if (rc >= 0) rc = iffSkip(r.io, 4);
        } else {
            if ((rc = iffRead32(r.io, &size, 1)) < 0) return rc;
            // The chunk readers size their buffers from this number, so the test also keeps a
            // false size from asking for more memory than the file could fill.
            if (int64_t(size) > iffLeft(r.io)) return errRead;
            const bool forObject = id == iffTag("PNTS") || id == iffTag("EDGE") ||
                                   id == iffTag("FACE") || id == iffTag("CLST");
            if (forObject && !r.p) {
                // Nothing is being built (before the first description, or
                // after a dropped one): the chunk has nowhere to go.
                rc = iffSkip(r.io, std::min<int64_t>(int64_t(size) + (size & 1), iffLeft(r.io)));
            } else if (id == iffTag("NAME")) {
                rc = readName(r, size);
            } else if (id == iffTag("PNTS")) {
                rc = readPoints(r, size);
            } else if (id == iffTag("EDGE")) {
                rc = readEdges(r, size);
            } else if (id == iffTag("FACE")) {
                rc = readFaces(r, size);
            } else if (id == iffTag("CLST")) {
                rc = readColours(r, size);
            } else if (id == iffTag("MTTR") || id == iffTag("SPEC")) {
                rc = fixedSize(r, size, 2);
            } else if (id == iffTag("PRP0")) {
                rc = fixedSize(r, size, 6);
            } else if (id == iffTag("PRP1")) {
                rc = fixedSize(r, size, 8);
            } else {
                // Odd chunks are followed by a pad byte, which the last one may lack: size 5 with
                // 5 bytes left skips 5, not 6.
                rc = iffSkip(r.io, std::min<int64_t>(int64_t(size) + (size & 1), iffLeft(r.io)));
            }
        }
        if (rc < 0) return rc;
    }
    return 0;
}
}  // namespace

int32_t fmtReadImagine(FileStream* s, void** out, uint32_t end) {
    *out = nullptr;
    int32_t rc = fmtReaderBegin();
    if (rc < 0) return rc;
    ImReader r;
    rc = iffOpen(&r.io, s);
    if (rc >= 0) rc = readChunks(r, end);
    // Also reached on success, when the last description never got its colours; the finished
    // objects are still returned.
    if (r.p) dropObject(r);  // incomplete, or left by a failure
    if (rc >= 0 && !r.result) rc = errBadInput;
    if (rc < 0) {
        if (r.result) (void)nodeDeleteTree(r.result);
    } else {
        fmtFinishObject(r.result, 1, 5101);
        *out = r.result;
    }
    // Every path after a successful fmtReaderBegin comes through here, so the two calls stay
    // paired.
    fmtReaderEnd();
    return rc;
}
