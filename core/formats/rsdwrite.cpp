// RSD writer: every polyhedron of the tree becomes one group of the set,
// its faces triangles and quadrangles with pooled normals and one material
// line per material record. Two phases: a collection pass over the tree,
// then the list, polygon, material and group files from the collection.
// Holds: a textured polygon has a record of its own (its texel pairs live
// in the material line); the pool's normals are in the file frame and are
// written negated; files already written stay on disk when a later step
// fails.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "core/base/err.h"
#include "core/base/io/stream.h"
#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/treewalk.h"
#include "core/formats/formats.h"
#include "core/formats/rsdtext.h"
#include "core/formats/writecommon.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {
// MatRecord::shading is a packed byte: bits 0-1 hold the faceting (1 faceted, 2 smoothed), bits
// 2-3 the shader (8 flat, 4 other), the bits under 0x70 one of these kinds, and 0x80 the paired
// flag. writeKind and rsdWriteMaterials take it apart again, so both sides must change together.
constexpr uint8_t kKindColours = 0x10, kKindTexture = 0x20, kKindColour = 0x40;
constexpr uint8_t kShadingPaired = 0x80;

struct Texture {
    std::string path;
    uint16_t width = 0, height = 0;
};

// A material state that can become one line of the material file. collectMaterials makes one per
// material entry; rsdAssignMaterial appends copies for polygons that cannot share one.
struct MatRecord {
    MaterialNode* material = nullptr;
    // Index into Collection::textures, which is also the number written in TEX[] and after "T"; -1
    // means untextured.
    int32_t texture = -1;
    int32_t polygon = -1;  // per-polygon records: the polygon within its polyhedron
    uint8_t red = 0, green = 0, blue = 0;
    uint8_t transparency = 0;  // 0 opaque, 1, 3, 4 by opacity
    uint8_t shading = 0;
    // Set once a polygon refers to the record; unused records are neither counted nor written.
    bool used = false;
};

// The vertex and uv numbers are local to the polyhedron, while the normal number refers to the
// pool shared by the whole set. Alpha 0 means the corner has no colour of its own.
struct Corner {
    uint32_t vertex = 0, uv = 0, normal = 0;
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
};

struct PolygonRecord {
    int32_t count = 0;
    Corner corners[4];
    int32_t material = -1;
    const PolyFace* face = nullptr;
};

// What the collection pass keeps of one polyhedron. The position of a polygon in the vector is its
// local number; the writers add the totals of the polyhedrons before it, so the order of polyhs
// must stay fixed between the files.
struct PolyRecord {
    Polyhedron* polyh = nullptr;
    std::vector<float> vertices;  // file frame
    std::vector<MatRecord> materials;
    std::vector<PolygonRecord> polygons;
    int32_t usedMaterials = 0;
};

struct Collection {
    std::vector<Texture> textures;
    std::vector<float> normals;  // file frame
    std::vector<PolyRecord> polyhs;
    int32_t vertexTotal = 0, polygonTotal = 0, materialTotal = 0;
};

// The file wants the last two corners of a quadrangle swapped: corners a b c d are written a b d
// c. Vertices, normals, colours and texel pairs all go through fileCorner, otherwise they would
// end up at different corners.
constexpr uint32_t kFileOrder[4] = {0, 1, 3, 2};

int32_t fileCorner(const PolygonRecord& p, int32_t k) {
    return p.count == 4 ? int32_t(kFileOrder[k]) : k;
}

// Turns (x, y, z) into (x, -z, y), so (1, 2, 3) becomes (1, -3, 2). This is a rotation about the x
// axis, not a mirroring, so the winding of the faces is kept.
void toFileFrame(const float* in, float* out) {
    out[0] = in[0], out[1] = -in[2], out[2] = in[1];
}

void normalise(float* v) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector, as a degenerate face gives, stays zero instead of turning into NaN.
    if (len > 0) v[0] /= len, v[1] /= len, v[2] /= len;
}

void faceNormals(const PolyRecord& rec, std::vector<float>* out) {
    const Polyhedron* p = rec.polyh;
    // One slot per face, zero at first, so that a face with fewer than three corners still keeps
    // its place and the vector can be indexed by face number.
    out->assign(size_t(p->faceCount) * 3, 0.0f);
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        if (f->count < 3) continue;
        const float* v[3];
        for (int k = 0; k < 3; ++k) {
            // A corner or vertex number out of range falls back to 0, which keeps the reads inside
            // the arrays at the price of a meaningless normal for such a face.
            const uint32_t c = f->normalCorners[k] < f->count ? f->normalCorners[k] : 0;
            const uint32_t at = f->corners[c].vertex < p->vertexCount ? f->corners[c].vertex : 0;
            v[k] = rec.vertices.data() + 3 * at;
        }
        // Both edges start at the middle corner and the normal is a x b. For (0,0,0), (1,0,0),
        // (1,1,0) this gives a = (0,1,0), b = (-1,0,0) and the normal (0,0,1): counterclockwise
        // corners face the viewer.
        const float a[3] = {v[2][0] - v[1][0], v[2][1] - v[1][1], v[2][2] - v[1][2]};
        const float b[3] = {v[0][0] - v[1][0], v[0][1] - v[1][1], v[0][2] - v[1][2]};
        float* n = out->data() + 3 * i;
        n[0] = a[1] * b[2] - a[2] * b[1];
        n[1] = a[2] * b[0] - a[0] * b[2];
        n[2] = a[0] * b[1] - a[1] * b[0];
        normalise(n);
    }
}

// Searches the outline only, not the holes. A null result ends the walk round a vertex in
// rsdPoolNormal.
const FaceCorner* cornerOfVertex(const PolyFace* f, uint32_t vertex) {
    for (int16_t k = 0; k < f->count; ++k) {
        if (f->corners[k].vertex == vertex) return &f->corners[k];
    }
    return nullptr;
}

// The pool index of one corner's normal: the face normal, or for smooth
// and auto-faceted materials the sum of the normals of the faces round the
// corner's vertex that are within the smoothing angle. errBadInput for
// another faceting value.
int32_t rsdPoolNormal(Collection* c, const Polyhedron* p, int32_t face, MaterialNode* material,
                      const FaceCorner* corner, const std::vector<float>& faceNormalsIn) {
    // Faceted is the default, so a null material gives the plain face normal; collectFace relies
    // on this for hole corners, where the corner is null as well.
    int32_t facet = kFacetFaceted;
    if (material) (void)matGetProp(material, kMatPropFacet, &facet, kMatPropEnd);
    const float* start = faceNormalsIn.data() + 3 * face;
    float n[3] = {start[0], start[1], start[2]};
    if (facet == kFacetAuto || facet == kFacetSmooth) {
        const float cosine = matFacetCosine(material);
        const FaceCorner* at = corner;
        // Goes from face to face round the vertex through nextFace. It ends on coming back to the
        // start face, on a number that is no face, or when the next face lacks the vertex. The
        // step limit stops a chain that circles without ever meeting the start face.
        for (int32_t steps = 0; at && steps < p->faceCount; ++steps) {
            const uint32_t next = at->nextFace;
            if (next == uint32_t(face) || next >= uint32_t(p->faceCount)) break;
            const float* m = faceNormalsIn.data() + 3 * next;
            // Each neighbour is measured against the start face, not against the one before it, so
            // a row of small bends cannot add up to a normal far beyond the angle. The normals
            // have unit length, so the dot product is the cosine, and a larger cosine means a
            // smaller angle.
            if (start[0] * m[0] + start[1] * m[1] + start[2] * m[2] > cosine)
                n[0] += m[0], n[1] += m[1], n[2] += m[2];
            at = cornerOfVertex(p->faces[next], corner->vertex);
        }
        // The sum is brought back to unit length: (0,0,1) and (0,1,0) together give about (0,
        // 0.707, 0.707).
        normalise(n);
    } else if (facet != kFacetFaceted) {
        return errBadInput;
    }
    // A linear search over the pool, shared by all polyhedrons. The first entry within 1e-5 in
    // every component is taken, so the cost grows with the number of distinct normals.
    const size_t count = c->normals.size() / 3;
    for (size_t i = 0; i < count; ++i) {
        const float* q = c->normals.data() + 3 * i;
        if (std::fabs(q[0] - n[0]) <= 1e-5f && std::fabs(q[1] - n[1]) <= 1e-5f &&
            std::fabs(q[2] - n[2]) <= 1e-5f)
            return int32_t(i);
    }
    try {
        c->normals.insert(c->normals.end(), n, n + 3);
    } catch (const std::bad_alloc&) {
        return errNoMemory;
    }
    // The count was taken before the insertion, so it is the index of the new entry.
    return int32_t(count);
}

// One corner with a nonzero alpha is enough to make the whole face a coloured one; writeKind fills
// in the other corners from the material.
bool faceHasColours(const PolyFace* f) {
    for (int16_t k = 0; k < f->count; ++k) {
        if (f->corners[k].alpha) return true;
    }
    return false;
}

// Gives the polygon (number `polygon` of the polyhedron) a material record
// of the face's material, appending one where the face needs its own; 0,
// or errBadInput when the material has no record.
int32_t rsdAssignMaterial(PolyRecord* rec, int32_t polygon, uint16_t material,
                          const PolyFace* face) {
    // A material number beyond the table gives null, which matches no record below and so ends in
    // errBadInput.
    MaterialNode* m =
        material < rec->polyh->materials.count
            ? static_cast<MaterialNode*>(rec->polyh->materials.entries[material].material)
            : nullptr;
    const bool colours = faceHasColours(face);
    const uint8_t paired = (face->flags & kFacePaired) ? kShadingPaired : 0;
    int32_t last = -1;
    // Records are matched by material pointer, because their order differs from the material
    // table. The last match is remembered as the template for a copy.
    for (size_t i = 0; i < rec->materials.size(); ++i) {
        MatRecord& r = rec->materials[i];
        if (!m || r.material != m) continue;
        last = int32_t(i);
        // Sharing needs an untextured record with the same paired bit and a face without corner
        // colours. Textured and coloured polygons carry their corner data in the material line and
        // therefore need a line of their own.
        if (!colours && r.texture < 0 && (r.shading & kShadingPaired) == paired) {
            r.used = true;
            rec->polygons[size_t(polygon)].material = int32_t(i);
            return 0;
        }
    }
    if (last < 0) return errBadInput;
    // Copied by value: push_back below may move the vector, which would leave a reference into it
    // dangling.
    MatRecord copy = rec->materials[size_t(last)];
    // A texture takes precedence over corner colours: the kind stays textured and the colours are
    // not written. The record made by collectMaterials only serves as a template here and stays
    // unused.
    if (copy.texture >= 0) {
        copy.polygon = polygon;
        copy.shading = uint8_t((copy.shading & ~kShadingPaired) | paired);
    } else if (!colours) {
        // The loop found no untextured record with the wanted paired bit, so this one has the
        // opposite value and flipping it gives the right one.
        copy.shading ^= kShadingPaired;
    } else {
        copy.polygon = polygon;
        copy.red = copy.green = copy.blue = 0;
        // Keeps the faceting and shader bits and replaces the kind. The record's single colour no
        // longer counts, since writeKind takes the colours from the polygon's corners.
        copy.shading = uint8_t((copy.shading & 0x0F) | kKindColours | paired);
    }
    copy.used = true;
    try {
        rec->materials.push_back(copy);
    } catch (const std::bad_alloc&) {
        return errNoMemory;
    }
    rec->polygons[size_t(polygon)].material = int32_t(rec->materials.size() - 1);
    return 0;
}

// Paths that differ only in case share one entry, which keeps the spelling met first. The size
// stays 0 until writeList fills it in.
int32_t textureIndex(Collection* c, const char* path) {
    for (size_t i = 0; i < c->textures.size(); ++i) {
        if (!strcasecmp(c->textures[i].path.c_str(), path)) return int32_t(i);
    }
    c->textures.push_back(Texture{path, 0, 0});
    return int32_t(c->textures.size() - 1);
}

void collectMaterials(Collection* c, PolyRecord* rec) {
    const Polyhedron* p = rec->polyh;
    // Goes from the last material to the first and skips empty entries, so a record number is not
    // a material number; only the material pointer links the two.
    for (int32_t i = p->materials.count - 1; i >= 0; --i) {
        auto* m = static_cast<MaterialNode*>(p->materials.entries[i].material);
        if (!m) continue;
        uint8_t rgba[4] = {255, 255, 255, 255};
        const char* tex = nullptr;
        int32_t shader = kShaderPhong, facet = kFacetFaceted;
        (void)matGetProp(m, kMatPropColor, rgba, kMatPropTexFile, &tex, kMatPropShader, &shader,
                         kMatPropFacet, &facet, kMatPropEnd);
        MatRecord r;
        r.material = m;
        if (tex && *tex) r.texture = textureIndex(c, tex);
        r.red = rgba[0], r.green = rgba[1], r.blue = rgba[2];
        // The opacity falls into four classes: 116-255 gives 0, 85-115 gives 1, 52-84 gives 3 and
        // 0-51 gives 4. An alpha of 100 is class 1. Class 2 is not produced here; the numbers
        // index kClassFlag in rsdWriteMaterials.
        r.transparency = rgba[3] > 115 ? 0 : rgba[3] >= 85 ? 1 : rgba[3] >= 52 ? 3 : 4;
        // For example, a smooth, Phong-shaded, untextured material gives 2 | 4 | 0x40 = 0x46. The
        // paired bit depends on the face and is added in rsdAssignMaterial.
        r.shading = uint8_t((facet == kFacetFaceted ? 1 : 2) | (shader == kShaderFlat ? 8 : 4) |
                            (r.texture >= 0 ? kKindTexture : kKindColour));
        rec->materials.push_back(r);
    }
}

// Leaves the normal at 0; the caller sets it once rsdPoolNormal has given an index.
Corner cornerOf(const FaceCorner& fc) {
    Corner k;
    k.vertex = fc.vertex, k.uv = fc.uv;
    k.red = fc.red, k.green = fc.green, k.blue = fc.blue, k.alpha = fc.alpha;
    return k;
}

MaterialNode* faceMaterial(const Polyhedron* p, const PolyFace* f) {
    return f->material < p->materials.count
               ? static_cast<MaterialNode*>(p->materials.entries[f->material].material)
               : nullptr;
}

// One face as its polygon records: itself when it is a triangle or a
// quadrangle without holes, else its triangles.
int32_t collectFace(Collection* c, PolyRecord* rec, int32_t i, const std::vector<float>& normals) {
    const Polyhedron* p = rec->polyh;
    const PolyFace* f = p->faces[i];
    MaterialNode* m = faceMaterial(p, f);
    // The records are gathered here first, so an error in a corner returns before any polygon of
    // this face has reached the polyhedron. Normals already pooled by then stay in the pool.
    std::vector<PolygonRecord> out;
    if ((f->count == 3 || f->count == 4) && f->holeCount == 0) {
        PolygonRecord r;
        r.count = f->count;
        r.face = f;
        for (int16_t k = 0; k < f->count; ++k) {
            r.corners[k] = cornerOf(f->corners[k]);
            const int32_t n = rsdPoolNormal(c, p, i, m, &f->corners[k], normals);
            if (n < 0) return n;
            r.corners[k].normal = uint32_t(n);
        }
        out.push_back(r);
    } else {
        // Running corner numbers: outline first, then each hole.
        std::vector<const FaceCorner*> running;
        // The order must match the numbers faceTriangulate returns. With 5 outline corners and a
        // hole of 4, number 6 is the second corner of the hole.
        for (int16_t k = 0; k < f->count; ++k) running.push_back(&f->corners[k]);
        for (uint8_t h = 0; h < f->holeCount; ++h) {
            for (int16_t k = 0; k < f->holes[h]->count; ++k)
                running.push_back(&f->holes[h]->corners[k]);
        }
        // A face that yields no triangles is left out without an error.
        const int32_t want = faceTriangleCount(f);
        if (want <= 0) return 0;
        std::vector<int32_t> work(size_t(want) * 3, 0);
        // Triangulates in the polyhedron's own coordinates; only corner numbers are taken from the
        // result, so the file frame plays no part.
        const int16_t n = faceTriangulate(f, p->vertices, work.data(), int32_t(work.size()));
        for (int32_t t = 0; t < n; ++t) {
            PolygonRecord r;
            r.count = 3;
            r.face = f;
            for (int k = 0; k < 3; ++k) {
                const int32_t at = work[size_t(3 * t + k)];
                if (at < 0 || size_t(at) >= running.size()) return errBadInput;
                r.corners[k] = cornerOf(*running[size_t(at)]);
                // A hole corner has no links round its vertex: its normal
                // is the face's own.
                const FaceCorner* walk = at < f->count ? running[size_t(at)] : nullptr;
                // Material and corner are null together: the null material selects the faceted
                // branch, which never looks at the corner.
                const int32_t nn = rsdPoolNormal(c, p, i, walk ? m : nullptr, walk, normals);
                if (nn < 0) return nn;
                r.corners[k].normal = uint32_t(nn);
            }
            out.push_back(r);
        }
    }
    for (PolygonRecord& r : out) {
        // The polygon must be in the vector before the call, since rsdAssignMaterial stores the
        // record number in it. All triangles of a split face pass through here one by one, so each
        // textured triangle gets its own material line.
        rec->polygons.push_back(r);
        const int32_t rc =
            rsdAssignMaterial(rec, int32_t(rec->polygons.size() - 1), f->material, f);
        if (rc < 0) return rc;
    }
    return 0;
}

// Tree-walk callback: one polyhedron into the collection; other node
// classes pass. 0, errNoMemory or errBadInput.
int32_t rsdCollectPolyhedron(void* node, void* argument) {
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    auto* c = static_cast<Collection*>(argument);
    auto* p = static_cast<Polyhedron*>(node);
    try {
        c->polyhs.emplace_back();
        PolyRecord* rec = &c->polyhs.back();
        rec->polyh = p;
        // Has to come before collectFace, because rsdPoolNormal follows the nextFace links between
        // the faces.
        if (polyhComputeAdjacency(p) < 0) return errNoMemory;
        rec->vertices.resize(size_t(p->vertexCount) * 3);
        for (uint32_t v = 0; v < p->vertexCount; ++v) {
            float w[3];
            // The node's transform is applied first and the axis change second. The face normals
            // are computed from the resulting points, so they need no transform of their own.
            mxTransformPoint3f(p->vertices + 3 * v, w, &p->head.xform);
            toFileFrame(w, rec->vertices.data() + 3 * v);
        }
        c->vertexTotal += int32_t(p->vertexCount);
        std::vector<float> normals;
        faceNormals(*rec, &normals);
        // The records must exist before the faces are collected: rsdAssignMaterial can reuse or
        // copy a record but fails for a material that has none.
        collectMaterials(c, rec);
        for (int32_t i = 0; i < p->faceCount; ++i) {
            if (int32_t rc = collectFace(c, rec, i, normals); rc < 0) return rc;
        }
        c->polygonTotal += int32_t(rec->polygons.size());
        // Counted only after the last face, when the used flags are final. The total is written
        // ahead of the material lines and has to equal their number.
        for (const MatRecord& m : rec->materials) rec->usedMaterials += m.used ? 1 : 0;
        c->materialTotal += rec->usedMaterials;
    } catch (const std::bad_alloc&) {
        return errNoMemory;
    }
    return 0;
}

// Closes the stream and passes the first failure on.
int32_t finish(FileStream* s, int32_t rc) {
    const int32_t closed = strmClose(s);
    return rc < 0 ? rc : closed < 0 ? closed : 0;
}

// The file names of one set: the list file as the user named it (".RSD"
// added when it has no extension), the part files beside it with the
// extension case of that name, since on this system case tells files apart.
struct SetNames {
    std::string list;
    std::string dir;            // with its separator, or empty
    std::string name;           // base name, no directory
    std::string ply, mat, grp;  // extensions with their dot
};

// "out/car.rsd" gives the directory "out/", the name "car", the list path unchanged and ".ply" and
// so on for the parts. "out/car" gives the list "out/car.RSD" and upper-case part extensions.
SetNames setNames(const std::string& path) {
    SetNames n;
    const size_t cut = path.find_last_of("/\\");
    const size_t start = cut == std::string::npos ? 0 : cut + 1;
    n.dir = path.substr(0, start);
    n.name = path.substr(start);
    // Only the base name is searched, so a dot in a directory name, as in "v1.2/car", is not taken
    // for an extension.
    const size_t dot = n.name.find_last_of('.');
    std::string ext;
    if (dot != std::string::npos) {
        ext = n.name.substr(dot + 1);
        n.name.resize(dot);
    }
    n.list = ext.empty() ? n.dir + n.name + ".RSD" : path;
    // A single lower-case letter is enough, so ".Rsd" also gives lower-case part files.
    const bool lower = std::any_of(ext.begin(), ext.end(), [](char ch) {
        return std::islower(static_cast<unsigned char>(ch));
    });
    n.ply = lower ? ".ply" : ".PLY";
    n.mat = lower ? ".mat" : ".MAT";
    n.grp = lower ? ".grp" : ".GRP";
    return n;
}

// Besides writing the list file, this sets the width and height of each texture. It must therefore
// run before writeMat, whose texel pairs are scaled by them.
int32_t writeList(Collection* c, const SetNames& n) {
    FileStream* s = nullptr;
    if (int32_t rc = strmOpen(&s, n.list.c_str(), "w"); rc < 0) return rc;
    int32_t rc = strmPrintf(s, "%s\n", "@RSD940102");
    const char* name = n.name.c_str();
    if (rc >= 0)
        rc = strmPrintf(s, "PLY=%s%s\nMAT=%s%s\nGRP=%s%s\nNTEX=%d\n", name, n.ply.c_str(), name,
                        n.mat.c_str(), name, n.grp.c_str(), int(c->textures.size()));
    for (size_t i = 0; rc >= 0 && i < c->textures.size(); ++i) {
        Texture& t = c->textures[i];
        // The list names the texture without its directory, while the size below is read through
        // the full path.
        const size_t cut = t.path.find_last_of("/\\");
        const std::string file = cut == std::string::npos ? t.path : t.path.substr(cut + 1);
        // Fewer than five characters cannot hold a name plus ".tim". It also keeps the subtraction
        // of 4 below from wrapping.
        if (file.size() < 5) {
            if (!msgBoxYesNoFmt("RSD Loader", "Illegal texture name \"%s\". Continue saving?",
                                file.c_str()))
                rc = errCancelled;
            // The real size is unknown, so 2 x 2 stands in. rsdTexelScale turns it into a factor
            // of 1, and coordinates from 0 to 1 then give texel numbers 0 or 1.
            t.width = t.height = 2;
        } else if (strcasecmp(file.c_str() + file.size() - 4, ".tim") != 0) {
            if (!msgBoxYesNoFmt("RSD Loader",
                                "Warning: non-TIM texture map \"%s\" found. Continue Saving?",
                                file.c_str()))
                rc = errCancelled;
            t.width = t.height = 2;
        } else {
            // A texture that cannot be read ends the whole save: the negative code stops the loop
            // and is returned after the stream is closed.
            rc = rsdTimSize(t.path.c_str(), &t.width, &t.height);
        }
        if (rc >= 0) rc = strmPrintf(s, "TEX[%d]=%s\n", int(i), file.c_str());
    }
    return finish(s, rc);
}

int32_t writeTriples(FileStream* s, const float* v, size_t n, float sign) {
    for (size_t i = 0; i < n; ++i) {
        int32_t rc = strmPrintf(s, "%f %f %f\n", double(sign * v[3 * i]),
                                double(sign * v[3 * i + 1]), double(sign * v[3 * i + 2]));
        if (rc < 0) return rc;
    }
    return 0;
}

// The vertices of all polyhedrons follow one another without a break; rsdWritePolygons counts on
// this order for its vertex offset.
int32_t rsdWriteVertices(FileStream* s, const Collection* c) {
    int32_t rc = strmPrintf(s, "# vertices\n");
    for (size_t i = 0; rc >= 0 && i < c->polyhs.size(); ++i) {
        const PolyRecord& r = c->polyhs[i];
        rc = writeTriples(s, r.vertices.data(), r.vertices.size() / 3, 1.0f);
    }
    return rc < 0 ? rc : 0;
}

int32_t rsdWriteNormals(FileStream* s, const Collection* c) {
    int32_t rc = strmPrintf(s, "# normals\n");
    if (rc >= 0) rc = writeTriples(s, c->normals.data(), c->normals.size() / 3, -1.0f);
    return rc < 0 ? rc : 0;
}

int32_t rsdWritePolygons(FileStream* s, const Collection* c) {
    int32_t rc = strmPrintf(s, "# polygons\n");
    int32_t base = 0;
    for (const PolyRecord& r : c->polyhs) {
        for (size_t i = 0; rc >= 0 && i < r.polygons.size(); ++i) {
            const PolygonRecord& p = r.polygons[i];
            // Vertex numbers are shifted by the vertices of the polyhedrons before this one: after
            // one with 8 vertices, local vertex 2 is written as 10. Normal numbers are not
            // shifted, as they already refer to the common pool.
            auto v = [&](int k) { return int(base + int32_t(p.corners[fileCorner(p, k)].vertex)); };
            auto n = [&](int k) { return int(p.corners[fileCorner(p, k)].normal); };
            // A triangle fills the fourth vertex and the fourth normal with 0, so both kinds of
            // line have nine numbers; the first tells them apart.
            if (p.count == 3)
                rc = strmPrintf(s, "0 %d %d %d 0 %d %d %d 0\n", v(0), v(1), v(2), n(0), n(1), n(2));
            else
                rc = strmPrintf(s, "1 %d %d %d %d %d %d %d %d\n", v(0), v(1), v(2), v(3), n(0),
                                n(1), n(2), n(3));
        }
        if (rc < 0) return rc;
        base += int32_t(r.vertices.size() / 3);
    }
    return rc < 0 ? rc : 0;
}

// The polygons that use the record, as maximal runs.
int32_t writeRuns(FileStream* s, const PolyRecord& r, int32_t record, int32_t first) {
    int32_t rc = 0;
    bool any = false;
    const int32_t n = int32_t(r.polygons.size());
    for (int32_t i = 0; rc >= 0 && i < n; ++i) {
        if (r.polygons[size_t(i)].material != record) continue;
        // With first = 10, local polygons 0, 1, 2 and 5 are written as "10-12,15". Setting i to j
        // afterwards makes the loop go on behind the run.
        int32_t j = i;
        while (j + 1 < n && r.polygons[size_t(j + 1)].material == record) ++j;
        const char* comma = any ? "," : "";
        rc = i == j ? strmPrintf(s, "%s%d", comma, int(first + i))
                    : strmPrintf(s, "%s%d-%d", comma, int(first + i), int(first + j));
        any = true;
        i = j;
    }
    return rc;
}

int32_t writeKind(FileStream* s, const Collection* c, const PolyRecord& r, const MatRecord& m) {
    // The mask leaves out the paired flag and the low bits, which are written in the flag field
    // and the F or G letter.
    const uint8_t kind = m.shading & 0x70;
    if (kind == kKindColour) return strmPrintf(s, " C %d %d %d\n", m.red, m.green, m.blue);
    // The kinds from here on read the corners of one polygon, so the record must name a valid one.
    if (m.polygon < 0 || size_t(m.polygon) >= r.polygons.size()) return errBadInput;
    const PolygonRecord& p = r.polygons[size_t(m.polygon)];
    if (kind == kKindColours) {
        uint8_t own[4] = {255, 255, 255, 255};
        (void)matGetProp(m.material, kMatPropColor, own, kMatPropEnd);
        int32_t rc = strmPrintf(s, " G");
        for (int k = 0; rc >= 0 && k < p.count; ++k) {
            const Corner& q = p.corners[fileCorner(p, k)];
            // A corner without a colour of its own takes the material's colour.
            rc = q.alpha ? strmPrintf(s, " %d %d %d", q.red, q.green, q.blue)
                         : strmPrintf(s, " %d %d %d", own[0], own[1], own[2]);
        }
        // The line has room for four corners, so a triangle is filled up with a zero colour.
        if (rc >= 0) rc = strmPrintf(s, p.count == 3 ? " 0 0 0\n" : "\n");
        return rc;
    }
    float w = 1, h = 1;
    if (m.texture >= 0 && size_t(m.texture) < c->textures.size()) {
        w = rsdTexelScale(c->textures[size_t(m.texture)].width);
        h = rsdTexelScale(c->textures[size_t(m.texture)].height);
        // A side of 0 gives a factor of 0, which would press all coordinates onto one texel; both
        // factors then go back to 1.
        if (w < 1 || h < 1) w = h = 1;
    }
    const Polyhedron* ph = r.polyh;
    int32_t rc = strmPrintf(s, " T %d", int(m.texture));
    for (int k = 0; rc >= 0 && k < p.count; ++k) {
        const uint32_t uv = p.corners[fileCorner(p, k)].uv;
        // A uv number beyond the table, for example on a polyhedron without uvs, counts as (0, 0).
        const float st[2] = {uv < ph->uvCount ? ph->uvs[2 * uv] : 0.0f,
                             uv < ph->uvCount ? ph->uvs[2 * uv + 1] : 0.0f};
        // The vertical coordinate is flipped, as texel rows run from the top. In a 64 x 64 texture
        // (factor 63), (0.5, 0.25) gives 31.5 and 47.25, which int() cuts to 31 and 47.
        rc = strmPrintf(s, " %d %d", int(st[0] * w), int((1 - st[1]) * h));
    }
    if (rc >= 0) rc = strmPrintf(s, p.count == 3 ? " 0 0\n" : "\n");
    return rc;
}

int32_t rsdWriteMaterials(FileStream* s, const Collection* c) {
    int32_t first = 0;
    for (const PolyRecord& r : c->polyhs) {
        for (size_t i = 0; i < r.materials.size(); ++i) {
            const MatRecord& m = r.materials[i];
            if (!m.used) continue;
            // Indexed by the transparency class, not by the alpha value; slot 2 only fills the gap
            // in the numbering.
            static constexpr uint8_t kClassFlag[5] = {0, 0x04, 0, 0x14, 0x1C};
            // A flat shader sets 1 and a paired face sets 2. With transparency class 1 (0x04) the
            // two together print as "07".
            const int flag = ((m.shading & 8) ? 1 : 0) | ((m.shading & kShadingPaired) ? 2 : 0) |
                             kClassFlag[m.transparency];
            int32_t rc = writeRuns(s, r, int32_t(i), first);
            if (rc >= 0) rc = strmPrintf(s, " %02X %s", flag, (m.shading & 3) == 1 ? "F" : "G");
            if (rc >= 0) rc = writeKind(s, c, r, m);
            if (rc < 0) return rc;
        }
        first += int32_t(r.polygons.size());
    }
    return 0;
}

// Letters and digits kept, everything else '_'; a name given before gets
// its counter appended ("%s%03d"). 0, or errNoMemory.
int32_t rsdUniqueName(std::string* name, AscNameList* list) {
    for (char& ch : *name) {
        const unsigned char u = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up are replaced before isalnum is asked, so the result does not depend
        // on the locale. "my part.1" becomes "my_part_1".
        if (u >= 0x80 || !std::isalnum(u)) ch = '_';
    }
    try {
        // The names are compared after the replacement, as different names can become equal by it.
        // The first "wheel" stays as it is, the next becomes "wheel001", then "wheel002"; the
        // reference is needed for the counter to keep its new value.
        for (auto& [seen, counter] : list->names) {
            if (seen != *name) continue;
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "%03d", int(++counter));
            *name += suffix;
            return 0;
        }
        list->names.emplace_back(*name, 0);
    } catch (const std::bad_alloc&) {
        return errNoMemory;
    }
    return 0;
}

int32_t rsdWriteGroups(FileStream* s, const Collection* c) {
    AscNameList names;
    int32_t first = 0;
    for (const PolyRecord& r : c->polyhs) {
        char buffer[256] = {};
        (void)nodeGetName(r.polyh, buffer, sizeof buffer);
        std::string name = buffer;
        if (int32_t rc = rsdUniqueName(&name, &names); rc < 0) return rc;
        const int32_t n = int32_t(r.polygons.size());
        // Each group is a single run, because the polygons of a polyhedron are numbered without
        // gaps. With 6 polygons before it, a group of 12 is written as "6-17".
        int32_t rc =
            strmPrintf(s, "%s 1 %d\n%d-%d\n", name.c_str(), int(n), int(first), int(first + n - 1));
        if (rc < 0) return rc;
        first += n;
    }
    return 0;
}

int32_t writePly(FileStream* s, const Collection* c) {
    // The counts come from the collection pass and stand before the data, so the three blocks
    // below must write exactly that many lines in the same order.
    int32_t rc = strmPrintf(s, "%s\n# block counts (v n p)\n%d %d %d\n", "@PLY940102",
                            int(c->vertexTotal), int(c->normals.size() / 3), int(c->polygonTotal));
    if (rc >= 0) rc = rsdWriteVertices(s, c);
    if (rc >= 0) rc = rsdWriteNormals(s, c);
    if (rc >= 0) rc = rsdWritePolygons(s, c);
    return rc;
}

int32_t writeMat(FileStream* s, const Collection* c) {
    int32_t rc = strmPrintf(s, "%s\n# number of materials\n%d\n# materials\n", "@MAT940801",
                            int(c->materialTotal));
    return rc < 0 ? rc : rsdWriteMaterials(s, c);
}

int32_t writeGrp(FileStream* s, const Collection* c) {
    int32_t rc = strmPrintf(s, "%s\n# number of groups\n%d\n# groups\n", "@GRP940102",
                            int(c->polyhs.size()));
    return rc < 0 ? rc : rsdWriteGroups(s, c);
}

int32_t writePart(const Collection* c, const std::string& path,
                  int32_t (*body)(FileStream*, const Collection*)) {
    FileStream* s = nullptr;
    if (int32_t rc = strmOpen(&s, path.c_str(), "w"); rc < 0) return rc;
    // finish closes the stream even when the body has failed.
    return finish(s, body(s, c));
}

}  // namespace

int32_t fmtWriteRsd(void* root, const char* path, int32_t saveMode) {
    (void)saveMode;
    const SetNames n = setNames(path);
    Collection c;
    int32_t rc = 0;
    try {
        // Room for 2000 normals up front saves the pool its early regrowth; it is not a limit.
        c.normals.reserve(3 * 2000);
    } catch (const std::bad_alloc&) {
        return errNoMemory;
    }
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = rsdCollectPolyhedron;
    req.argument = &c;
    req.mode = kWalkAll;
    rc = treeWalk(root, &req);
    // The order matters: the walk must have filled the collection, and the list step must have set
    // the texture sizes, before the material file is written. A cancelled or failed step keeps the
    // later ones from running.
    if (rc >= 0) rc = writeList(&c, n);
    if (rc >= 0) rc = writePart(&c, n.dir + n.name + n.ply, writePly);
    if (rc >= 0) rc = writePart(&c, n.dir + n.name + n.mat, writeMat);
    if (rc >= 0) rc = writePart(&c, n.dir + n.name + n.grp, writeGrp);
    return rc < 0 ? rc : 0;
}
