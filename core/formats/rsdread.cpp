// RSD reader: the list file names a polygon, a material and a group file
// and the TIM textures; each group becomes one polyhedron (or the whole
// model one named "NullGroup"). Holds: every count is checked against the
// text left before a table is made, every index against its table before
// it is used; anything out of range is errBadInput. Files are read in the
// order list, polygons, materials, groups, then the objects are built.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "core/base/err.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/model/sceneadd.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/formats/formats.h"
#include "core/formats/normalise.h"
#include "core/formats/readcommon.h"
#include "core/formats/rsd.h"
#include "core/formats/rsdtext.h"
#include "core/model/pick.h"
#include "core/standins/objecttools.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {
// Turns the text files of an RSD model into a tree of polyhedra. The parsing steps fill the tables
// of one Reader, which refer to each other by index; applyList writes material and group indices
// back into the polygons. build then goes through the groups, and fillPolyh copies the vertices
// and polygons a group uses into a new polyhedron, with giveMaterial adding materials as faces
// need them. Errors travel up as negative codes, and fmtReadRsd either deletes the partial tree or
// centres, scales and hands over the finished one.
constexpr int32_t kMinVertexText = 6;     // "0 0 0\n"
constexpr int32_t kMinPolygonText = 18;   // "1 0 0 0 0 0 0 0 0\n"
constexpr int32_t kMinMaterialText = 10;  // "0 0 F C 0 0 0"
constexpr int32_t kMinGroupText = 6;      // "g 1 1 0"

struct Texture {
    std::string path;
    // rsdTexelScale turns these into the divisors for texture coordinates, so they must be known
    // before the materials are read.
    uint16_t width = 0, height = 0;
};

// Corners are kept in outline order, which for a quadrangle differs from the file's order.
// Material and group stay -1 until a list names the polygon.
struct Polygon {
    uint8_t type = 0;
    int32_t vertex[4] = {};
    int32_t normal[4] = {};
    int32_t material = -1;
    int32_t group = -1;
};

// Corner k owns uv[k] and the three colours from colour[3 * k]. Kinds C and D fill just the first
// three colour entries, as one colour for the whole face.
struct Material {
    uint8_t flag = 0;
    uint8_t shading = 0;  // 1 'F', 2 'G'
    char kind = 'C';
    int32_t texture = -1;
    float uv[4][2] = {};
    uint16_t colour[12] = {};
};

struct Group {
    int32_t count = 0;
    std::string name;
};

struct Reader {
    std::string dir, texDir;
    std::string ply, mat, grp;
    std::vector<Texture> textures;
    std::vector<float> vertices, normals;  // model frame
    std::vector<Polygon> polygons;
    std::vector<Material> materials;
    std::vector<Group> groups;
    // Carries the colour of the last C or D material over to materials of the other kinds, in the
    // order makeMaterial meets them; white until the first one.
    uint8_t lastColour[3] = {255, 255, 255};
    // Owned here until fmtReadRsd hands it out; on an error it may hold the groups finished so
    // far, which are deleted there.
    void* result = nullptr;
};

bool textured(char kind) {
    return kind == 'D' || kind == 'H' || kind == 'T';
}
bool cornerColours(char kind) {
    return kind == 'G' || kind == 'H';
}

// Directory of the path with its separator, or empty.
std::string dirOf(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The folder "tim" beside the folder of dir.
std::string textureDir(const std::string& dir) {
    if (dir.size() < 2) return dir + "tim/";
    // The search starts before the trailing separator, so it finds the one above: "m/rsd/" gives
    // "m/tim/", and "rsd/" with nothing above it gives "tim/".
    size_t cut = dir.find_last_of("/\\", dir.size() - 2);
    std::string up = cut == std::string::npos ? std::string() : dir.substr(0, cut + 1);
    return up + "tim/";
}

int32_t readTexture(Reader& r, RsdText& t) {
    std::string w;
    if (int32_t rc = rsdTextWord(&t, &w); rc < 0) return rc;
    int32_t index = -1, used = 0;
    // sscanf returns 1 as soon as the number is read, even if "]=" does not follow; only then does
    // used stay 0. For "TEX[2]=a.tim" used is 7 and the name starts there.
    if (std::sscanf(w.c_str(), "TEX[%d]=%n", &index, &used) != 1 || used == 0) return errRead;
    std::string name = w.substr(size_t(used));
    // The name may also stand apart from the equals sign, as the next word.
    if (name.empty() && rsdTextWord(&t, &name) < 0) return errRead;
    if (index < 0 || size_t(index) >= r.textures.size()) return errBadInput;
    Texture& e = r.textures[size_t(index)];
    e.path = r.texDir + name;
    // Five characters is the shortest name with something before ".tim", and the test keeps the
    // size() - 4 below in range. Both kinds of odd name only bring a message; reading goes on with
    // a size of 2 by 2.
    if (name.size() < 5) {
        (void)msgBoxInfoFmt("RSD Loader",
                            "Illegal texture name \"%s\". Texture coordinates cannot properly be "
                            "converted.",
                            name.c_str());
        e.width = e.height = 2;
    } else if (strcasecmp(name.c_str() + name.size() - 4, ".tim") != 0) {
        (void)msgBoxInfoFmt("RSD Loader",
                            "Warning: non-TIM texture map \"%s\" found. Texture coordinates "
                            "cannot properly be converted.",
                            name.c_str());
        e.width = e.height = 2;
    } else {
        if (int32_t rc = rsdTimSize(e.path.c_str(), &e.width, &e.height); rc < 0) return rc;
        if (e.width == 0 || e.height == 0) return errBadInput;
    }
    return 0;
}

// Keywords up to NTEX, then the texture lines.
int32_t readList(Reader& r, const std::string& path) {
    RsdText t;
    if (rsdTextLoad(&t, path) < 0) return errFileNotFound;
    std::string w;
    if (int32_t rc = rsdTextWord(&t, &w); rc < 0) return rc == errEndOfFile ? rc : errRead;
    if (w != "@RSD940102") return errWrongVersion;
    // Words that match no keyword are skipped. NTEX ends the reading, so PLY=, MAT= or GRP= after
    // it go unseen, and a list without NTEX fails when the text runs out.
    for (;;) {
        if (int32_t rc = rsdTextWord(&t, &w); rc < 0) return rc;
        std::string* target = nullptr;
        if (!w.compare(0, 4, "PLY=")) target = &r.ply;
        if (!w.compare(0, 4, "MAT=")) target = &r.mat;
        if (!w.compare(0, 4, "GRP=")) target = &r.grp;
        if (target) {
            *target = w.substr(4);
            if (target->empty() && rsdTextWord(&t, target) < 0) return errRead;
            continue;
        }
        if (w.compare(0, 4, "NTEX") != 0) continue;
        int32_t n = -1, used = 0;
        // Comparing used with the word's length refuses trailing characters, such as "NTEX=3x".
        if (std::sscanf(w.c_str(), "NTEX=%d%n", &n, &used) != 1 || size_t(used) != w.size() ||
            n < 0)
            return errRead;
        if (size_t(n) > rsdTextLeft(&t) / 8) return errRead;  // "TEX[0]=a" at the least
        try {
            r.textures.assign(size_t(n), Texture());
        } catch (const std::bad_alloc&) {
            return errNoMemory;
        }
        for (int32_t i = 0; i < n; ++i) {
            if (int32_t rc = readTexture(r, t); rc < 0) return rc;
        }
        return 0;
    }
}

int32_t readHeader(RsdText& t, const char* a, const char* b) {
    std::string w;
    if (int32_t rc = rsdTextWord(&t, &w); rc < 0) return rc == errEndOfFile ? rc : errRead;
    return w == a || (b && w == b) ? 0 : errWrongVersion;
}

int32_t readCount(RsdText& t, int32_t* n, int32_t minText) {
    if (int32_t rc = rsdTextInt(&t, n); rc < 0) return rc;
    // The product is taken in 64 bits so that a huge count cannot wrap past the test. The extra 1
    // allows for a last item without its line end: 3 vertices need 18 characters but pass with 17.
    // This bounds the table by the file's length; text that still runs short is caught when the
    // items are read.
    if (*n < 0 || uint64_t(*n) * uint64_t(minText) > rsdTextLeft(&t) + 1) return errRead;
    return 0;
}

int32_t readTriples(RsdText& t, std::vector<float>* out, int32_t n) {
    // May throw std::bad_alloc, which readPolygons catches around both calls.
    out->assign(size_t(n) * 3, 0.0f);
    for (int32_t i = 0; i < n; ++i) {
        float v[3];
        for (int k = 0; k < 3; ++k) {
            if (int32_t rc = rsdTextFloat(&t, v + k); rc < 0) return rc;
        }
        float* o = out->data() + 3 * i;
        // Changes the file's axes to the model frame: 1 2 3 becomes 1 3 -2.
        o[0] = v[0], o[1] = v[2], o[2] = -v[1];
    }
    return 0;
}

int32_t readPolygon(Reader& r, RsdText& t, Polygon* p) {
    int32_t type = 0;
    if (int32_t rc = rsdTextInt(&t, &type, 16); rc < 0) return rc;
    if (type < 0 || type > 3) return errBadInput;
    p->type = uint8_t(type);
    int32_t f[8];
    // All eight fields are read before the type is looked at, so that types 2 and 3, which give no
    // face, still leave the text at the next polygon.
    for (int k = 0; k < 8; ++k) {
        if (int32_t rc = rsdTextInt(&t, f + k); rc < 0) return rc;
    }
    if (type > 1) return 0;
    const int32_t n = type == 0 ? 3 : 4;
    const int32_t* v = f;
    const int32_t* nv = f + 4;  // a triangle's fourth vertex field is a 0
    // The file lists a quadrangle's last two corners the other way round from an outline: vertices
    // 4 5 6 7 are stored as 4 5 7 6. Normals move with their vertices.
    static constexpr int kQuadOrder[4] = {0, 1, 3, 2};
    for (int k = 0; k < n; ++k) {
        const int at = n == 4 ? kQuadOrder[k] : k;
        if (v[k] < 0 || size_t(v[k]) >= r.vertices.size() / 3) return errBadInput;
        if (nv[k] < 0 || size_t(nv[k]) >= r.normals.size() / 3) return errBadInput;
        p->vertex[at] = v[k];
        p->normal[at] = nv[k];
    }
    return 0;
}

int32_t readPolygons(Reader& r) {
    RsdText t;
    if (rsdTextLoad(&t, r.dir + r.ply) < 0) return errFileNotFound;
    if (int32_t rc = readHeader(t, "@PLY940102", nullptr); rc < 0) return rc;
    int32_t nv = 0, nn = 0, np = 0;
    if (int32_t rc = readCount(t, &nv, kMinVertexText); rc < 0) return rc;
    if (int32_t rc = readCount(t, &nn, kMinVertexText); rc < 0) return rc;
    if (int32_t rc = readCount(t, &np, kMinPolygonText); rc < 0) return rc;
    try {
        if (int32_t rc = readTriples(t, &r.vertices, nv); rc < 0) return rc;
        if (int32_t rc = readTriples(t, &r.normals, nn); rc < 0) return rc;
        // Normals are turned round after the axis change, so 1 2 3 in the file ends as -1 -3 2.
        // giveMaterial compares them with the computed face normal, so a change of sign here
        // changes which faces become faceted.
        for (float& c : r.normals) c = -c;
        r.polygons.assign(size_t(np), Polygon());
    } catch (const std::bad_alloc&) {
        return errNoMemory;
    }
    for (Polygon& p : r.polygons) {
        if (int32_t rc = readPolygon(r, t, &p); rc < 0) return rc;
    }
    return 0;
}

// Hands the material to every polygon of the list word; a single
// quadrangle exchanges the material's per-corner data of corners 2 and 3.
int32_t applyList(Reader& r, const std::string& list, int32_t material, bool groupList) {
    const char* s = list.c_str();
    // A list such as "0-3,7" names polygons 0 to 3 and 7. A comma at the end is accepted, and an
    // empty list names nothing.
    while (*s) {
        char* end = nullptr;
        long a = std::strtol(s, &end, 10), b = a;
        if (end == s) return errRead;
        s = end;
        const bool range = *s == '-';
        if (range) {
            b = std::strtol(s + 1, &end, 10);
            if (end == s + 1) return errRead;
            s = end;
        }
        if (*s == ',') ++s;
        else if (*s) return errRead;
        // Checking the upper end is enough for the whole range, since a is not negative and not
        // above b.
        if (a < 0 || b < a || size_t(b) >= r.polygons.size()) return errBadInput;
        for (long i = a; i <= b; ++i) {
            Polygon& p = r.polygons[size_t(i)];
            // For a group list the material argument holds the group's index. A polygon named more
            // than once keeps the last index given, for groups and materials alike.
            if (groupList) {
                p.group = material;
                continue;
            }
            p.material = material;
            if (range || !(p.type & 1)) continue;
            Material& m = r.materials[size_t(material)];
            std::swap(m.uv[2][0], m.uv[3][0]);
            std::swap(m.uv[2][1], m.uv[3][1]);
            // Entries 6 to 8 are corner 2's colour and 9 to 11 corner 3's, the same layout
            // fillPolyh reads.
            for (int k = 0; k < 3; ++k) std::swap(m.colour[6 + k], m.colour[9 + k]);
        }
    }
    return 0;
}

int32_t readNumbers(RsdText& t, uint16_t* out, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
        int32_t v = 0;
        if (int32_t rc = rsdTextInt(&t, &v); rc < 0) return rc;
        // Keeps the low 16 bits, so -1 is stored as 65535; readMaterial casts texture coordinates
        // back to int16_t to regain the sign.
        out[k] = uint16_t(v);
    }
    return 0;
}

int32_t readMaterial(Reader& r, RsdText& t, int32_t index) {
    Material& m = r.materials[size_t(index)];
    std::string list, letter;
    if (int32_t rc = rsdTextWord(&t, &list); rc < 0) return rc == errEndOfFile ? rc : errRead;
    int32_t flag = 0;
    if (int32_t rc = rsdTextInt(&t, &flag, 16); rc < 0) return rc;
    m.flag = uint8_t(flag);
    // Bits 3 and 4 choose one of the four opacities in makeMaterial, so that field ends at 0x18; a
    // flag with bit 5 set is refused.
    if ((flag & 0x20) || (flag & 0x38) > 0x18) return errBadInput;
    if (rsdTextWord(&t, &letter) < 0) return errRead;
    if (letter != "F" && letter != "G") return errBadInput;
    m.shading = letter == "F" ? 1 : 2;
    if (rsdTextWord(&t, &letter) < 0) return errRead;
    if (letter.size() != 1 || !std::strchr("CDGHT", letter[0])) return errBadInput;
    m.kind = letter[0];
    if (textured(m.kind)) {
        if (int32_t rc = rsdTextInt(&t, &m.texture); rc < 0) return rc;
        uint16_t pairs[8];
        if (int32_t rc = readNumbers(t, pairs, 8); rc < 0) return rc;
        // A missing texture is no error: the user gets a warning, the coordinates stay as raw
        // numbers, and makeMaterial repeats this test before it sets a texture file.
        const bool known = m.texture >= 0 && size_t(m.texture) < r.textures.size();
        if (!known)
            (void)msgBoxInfoFmt("RSD Loader",
                                "Warning: material %d references non-existent texture %d.",
                                int(index), int(m.texture));
        const float w = known ? rsdTexelScale(r.textures[size_t(m.texture)].width) : 1.0f;
        const float h = known ? rsdTexelScale(r.textures[size_t(m.texture)].height) : 1.0f;
        for (int k = 0; k < 4; ++k) {
            // Divides by the texture scale and turns the vertical direction round. With a scale of
            // 64 both ways, the pair 16 16 becomes 0.25 0.75.
            m.uv[k][0] = known ? float(int16_t(pairs[2 * k])) / w : pairs[2 * k];
            m.uv[k][1] = known ? 1.0f - float(int16_t(pairs[2 * k + 1])) / h : pairs[2 * k + 1];
        }
    }
    // The number of colour fields depends on the kind: three for C and D, twelve for G and H, none
    // for T. A wrong number here would shift the reading of the materials that follow.
    const int32_t colours = m.kind == 'C' || m.kind == 'D' ? 3 : cornerColours(m.kind) ? 12 : 0;
    if (int32_t rc = readNumbers(t, m.colour, colours); rc < 0) return rc;
    // Called last because it may exchange corner data of this material, which must have been read
    // by then.
    return applyList(r, list, index, false);
}

int32_t readMaterials(Reader& r) {
    RsdText t;
    if (rsdTextLoad(&t, r.dir + r.mat) < 0) return errFileNotFound;
    if (int32_t rc = readHeader(t, "@MAT940801", "@MAT940102"); rc < 0) return rc;
    int32_t n = 0;
    if (int32_t rc = readCount(t, &n, kMinMaterialText); rc < 0) return rc;
    try {
        // The table gets its full size before the first material is read, so references to its
        // entries stay valid throughout.
        r.materials.assign(size_t(n), Material());
    } catch (const std::bad_alloc&) {
        return errNoMemory;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (int32_t rc = readMaterial(r, t, i); rc < 0) return rc;
    }
    return 0;
}

int32_t readGroups(Reader& r) {
    RsdText t;
    if (rsdTextLoad(&t, r.dir + r.grp) < 0) return errFileNotFound;
    if (int32_t rc = readHeader(t, "@GRP940102", nullptr); rc < 0) return rc;
    int32_t n = 0;
    // A count that is zero, unreadable or too large for the text is not an error: the groups stay
    // empty, and build makes one group of the whole model.
    if (readCount(t, &n, kMinGroupText) < 0 || n == 0) return 0;
    try {
        r.groups.assign(size_t(n), Group());
    } catch (const std::bad_alloc&) {
        return errNoMemory;
    }
    for (int32_t g = 0; g < n; ++g) {
        int32_t lines = 0;
        if (int32_t rc = rsdTextWord(&t, &r.groups[size_t(g)].name); rc < 0)
            return rc == errEndOfFile ? rc : errRead;
        // A list word takes at least two characters, a digit and a separator, which bounds the
        // number of lines.
        if (int32_t rc = readCount(t, &lines, 2); rc < 0) return rc;
        if (int32_t rc = rsdTextInt(&t, &r.groups[size_t(g)].count); rc < 0) return rc;
        for (int32_t l = 0; l < lines; ++l) {
            std::string list;
            if (rsdTextWord(&t, &list) < 0) return errEndOfFile;
            if (int32_t rc = applyList(r, list, g, true); rc < 0) return rc;
        }
    }
    return 0;
}

// Corner k counts in outline order, in step with the corners of the built face, since readPolygon
// reordered the normals together with the vertices.
const float* fileNormal(const Reader& r, const Polygon& p, int k) {
    return r.normals.data() + 3 * p.normal[k];
}

MaterialNode* makeMaterial(Reader& r, const Material& m, bool facetedByNormals) {
    MaterialNode* node = matNewPlain();
    if (!node) return nullptr;
    const uint16_t options = svGet(kStateRsdFlags);
    int32_t facet = kFacetSmooth;
    // Shading F or normals equal to the face's own win over the autofacet option; smooth is what
    // remains.
    if (m.shading == 1 || facetedByNormals) facet = kFacetFaceted;
    else if (options & kRsdAutofacet) facet = kFacetAuto;
    const float surface[3] = {0.15f, 0.35f, (m.flag & 4) ? 0.2f : 0.0f};
    static constexpr uint8_t kRateOpacity[4] = {115, 191, 84, 64};
    if (m.kind == 'C' || m.kind == 'D') {
        for (int k = 0; k < 3; ++k) r.lastColour[k] = uint8_t(m.colour[k]);
    }
    // Without bit 2 of the flag the material is opaque at 255. With it, bits 3 and 4 pick the
    // table entry: flag 0x04 gives 115, flag 0x0C gives 191.
    const uint8_t rgba[4] = {r.lastColour[0], r.lastColour[1], r.lastColour[2],
                             (m.flag & 4) ? kRateOpacity[(m.flag >> 3) & 3] : uint8_t(255)};
    const int32_t angle = facet == kFacetAuto ? int32_t(svGet(kStateRsdAngle)) : 40;
    (void)matSetProp(node, kMatPropShader, int32_t((m.flag & 1) ? kShaderFlat : kShaderPhong),
                     kMatPropFacet, facet, kMatPropSurface, surface, kMatPropColor, rgba,
                     kMatPropAutofacet, angle, kMatPropEnd);
    if (textured(m.kind) && m.texture >= 0 && size_t(m.texture) < r.textures.size()) {
        const char* file = r.textures[size_t(m.texture)].path.c_str();
        (void)matSetProp(node, kMatPropTexFile, &file, kMatPropEnd);
    }
    return node;
}

// The face's material: an equal one of the table, or the new one attached.
int32_t giveMaterial(Reader& r, Polyhedron* p, PolyFace* f, const Polygon& poly) {
    const Material& m = r.materials[size_t(poly.material)];
    float normal[3];
    faceNormal(p->vertices, f, normal);
    bool same = true;
    for (int k = 0; k < f->count; ++k) {
        const float* n = fileNormal(r, poly, k);
        // A single corner whose normal is off by more than 1e-5 in one component is enough to keep
        // the face from being treated as faceted.
        for (int a = 0; a < 3; ++a) same = same && std::fabs(n[a] - normal[a]) <= 1e-5f;
    }
    MaterialNode* node = makeMaterial(r, m, same);
    if (!node) return errNoMemory;
    if (m.flag & 2) f->flags |= kFacePaired;
    for (int16_t i = 0; i < p->materials.count; ++i) {
        auto* other = static_cast<MaterialNode*>(p->materials.entries[i].material);
        // makeMaterial returns a node of its own for each face, so one that equals an attached
        // material is deleted here and the face shares the existing entry.
        if (other && matEqual(other, node)) {
            matDelete(node);
            f->material = uint16_t(i);
            return 0;
        }
    }
    // The count before attaching is the new entry's index. The attach call's result is not looked
    // at; a count that has not grown past the index afterwards shows that it failed.
    const uint16_t index = uint16_t(p->materials.count);
    polyhAttachMaterial(p, node, index);
    if (p->materials.count <= int16_t(index)) return errNoMemory;
    f->material = index;
    return 0;
}

// Both passes of fillPolyh use this test, the first to size the arrays and the second to fill
// them; they must agree, or the second would write past the end.
bool buildsFace(const Polygon& p, int32_t group) {
    return p.type <= 1 && p.group == group && p.material >= 0;
}

int32_t fillPolyh(Reader& r, Polyhedron* p, int32_t group) {
    // Holds -1 for a vertex the group does not use and 0 for one it does, until the used ones are
    // numbered in rising order. If 1, 3 and 4 of six are used, the result is -1 0 -1 1 2 -1.
    std::vector<int32_t> renumber(r.vertices.size() / 3, -1);
    // Texture coordinates start at 1 because entry 0 is set apart; a textured quadrangle and a
    // plain triangle together need 5 entries.
    uint32_t used = 0, uvs = 1;
    int32_t faces = 0;
    for (const Polygon& poly : r.polygons) {
        if (!buildsFace(poly, group)) continue;
        ++faces;
        const int n = poly.type ? 4 : 3;
        for (int k = 0; k < n; ++k) renumber[size_t(poly.vertex[k])] = 0;
        if (textured(r.materials[size_t(poly.material)].kind)) uvs += uint32_t(n);
    }
    for (int32_t& v : renumber) {
        if (v == 0) v = int32_t(used++);
    }
    // The positive code means that the group has no face to build, which build treats as an empty
    // group and not as an error.
    if (used == 0) return 1;
    p->vertices = fmtAllocFloats(uint64_t(used) * 3);
    p->uvs = fmtAllocFloats(uint64_t(uvs) * 2);
    p->faces = fmtAllocFaces(uint64_t(faces));
    if (!p->vertices || !p->uvs || !p->faces) return errNoMemory;
    p->vertexCount = used;
    p->uvCount = uvs;
    for (size_t v = 0; v < renumber.size(); ++v) {
        if (renumber[v] >= 0) std::memcpy(p->vertices + 3 * renumber[v], &r.vertices[3 * v], 12);
    }
    p->uvs[0] = p->uvs[1] = 0.5f;
    uint32_t nextUv = 1;
    for (const Polygon& poly : r.polygons) {
        if (!buildsFace(poly, group)) continue;
        const Material& m = r.materials[size_t(poly.material)];
        const int16_t n = poly.type ? 4 : 3;
        PolyFace* f = faceNewEmpty(n);
        if (!f) return errNoMemory;
        // The face is stored and counted at once, so that after a later error it belongs to the
        // polyhedron that build deletes.
        p->faces[p->faceCount++] = f;
        for (int k = 0; k < n; ++k) {
            FaceCorner& c = f->corners[k];
            c.vertex = uint32_t(renumber[size_t(poly.vertex[k])]);
            if (textured(m.kind)) {
                p->uvs[2 * nextUv] = m.uv[k][0];
                p->uvs[2 * nextUv + 1] = m.uv[k][1];
                c.uv = nextUv++;
            }
            if (cornerColours(m.kind)) {
                c.red = uint8_t(m.colour[3 * k]);
                c.green = uint8_t(m.colour[3 * k + 1]);
                c.blue = uint8_t(m.colour[3 * k + 2]);
                c.alpha = 1;
            }
        }
        f->normalCorners[0] = 2;
        f->normalCorners[1] = 0;
        f->normalCorners[2] = 1;
        // Needs the corner indices and vertices in place, and runs before giveMaterial, which
        // takes the face normal from the result.
        faceOrientByNewell(p->vertices, f);
        if (int32_t rc = giveMaterial(r, p, f, poly); rc < 0) return rc;
    }
    statusShowMessage(kStrBuildingLineList);
    polyhBuildEdges(p);
    return p->edgeStrips ? 0 : errNoMemory;
}

int32_t build(Reader& r) {
    if (r.groups.empty()) {
        try {
            r.groups.push_back(Group{int32_t(r.polygons.size()), "NullGroup"});
        } catch (const std::bad_alloc&) {
            return errNoMemory;
        }
        // Polygons start in group -1, which no pass of the loop below would match.
        for (Polygon& p : r.polygons) p.group = 0;
    }
    for (size_t g = 0; g < r.groups.size(); ++g) {
        Polyhedron* p = nullptr;
        if (polyhCreate(&p) < 0) return errNoMemory;
        int32_t rc = fillPolyh(r, p, int32_t(g));
        if (rc == 0) {
            (void)nodeSetName(p, r.groups[g].name.c_str(), 0);
            // The first polyhedron becomes the result by itself; each later one is joined to it by
            // nodeWrapInGroup, so a single group gives no group node.
            if (!r.result) {
                r.result = p;
                continue;
            }
            rc = nodeWrapInGroup(&r.result, p);
            if (rc >= 0) continue;
        }
        (void)nodeDeleteTree(p);
        // An empty group, code 1, also comes this way: its polyhedron is deleted and the loop goes
        // on. Only negative codes end the build.
        if (rc < 0) return rc;
    }
    // Having no polyhedron at all is an error, so success always means a tree that can be walked.
    return r.result ? 0 : errBadInput;
}

int32_t readAll(Reader& r, const char* path) {
    const std::string full = path;
    r.dir = dirOf(full);
    r.texDir = textureDir(r.dir);
    // For "m/rsd/car.rsd" this leaves "car" after the extension is cut, and the second file tried
    // is "m/rsd/car.RSD".
    std::string name = full.substr(r.dir.size());
    if (size_t dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
    // On a file system that tells case apart the name as given stands; the
    // upper-case extension is tried when no such file is there.
    std::string list = full;
    if (!rsdIsRegularFile(list)) list = r.dir + name + ".RSD";
    if (int32_t rc = readList(r, list); rc < 0) return rc;
    // The polygons must come before materials and groups, because applyList checks its numbers
    // against the polygon table and writes into it; the texture sizes that readMaterial needs come
    // from the list.
    if (int32_t rc = readPolygons(r); rc < 0) return rc;
    if (int32_t rc = readMaterials(r); rc < 0) return rc;
    if (svGet(kStateRsdFlags) & kRsdGroups) {
        if (int32_t rc = readGroups(r); rc < 0) return rc;
    }
    return build(r);
}
}  // namespace

int32_t rsdMeasureBox(void* node, void* box) {
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    auto* p = static_cast<Polyhedron*>(node);
    auto* b = static_cast<BBox6*>(box);
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        for (int a = 0; a < 3; ++a) {
            const float x = p->vertices[3 * v + a];
            // Two separate tests, not an else: starting from a reversed box, the first vertex has
            // to set both the lower and the upper bound.
            if (x < b->min[a]) b->min[a] = x;
            if (x > b->max[a]) b->max[a] = x;
        }
    }
    return 0;
}

int32_t rsdShiftVertices(void* node, void* box) {
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    auto* p = static_cast<Polyhedron*>(node);
    // The centre is found directly behind the box, so the argument must be laid out like the
    // struct in fmtReadRsd, with nothing between the two.
    const float* centre = reinterpret_cast<const float*>(static_cast<BBox6*>(box) + 1);
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        for (int a = 0; a < 3; ++a) p->vertices[3 * v + a] -= centre[a];
    }
    polyhMarkGeomChange(p);
    return 0;
}

int32_t fmtReadRsd(const char* path, void** outTree, int32_t flags) {
    (void)flags;
    // A cancel returns before the wait cursor begins; from there on, the single way out passes
    // fmtReaderEnd.
    if (!optDlgRun(1132)) return errCancelled;
    cursorBeginWait();
    Reader r;
    int32_t rc = readAll(r, path);
    if (rc < 0) {
        if (r.result) (void)nodeDeleteTree(r.result);
    } else {
        const uint16_t options = svGet(kStateRsdFlags);
        if (options & kRsdCentre) {
            struct {
                BBox6 box;
                float centre[3];
            } m = {{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}}, {0, 0, 0}};
            TreeWalkRequest req;
            treeWalkInit(&req);
            req.callback = rsdMeasureBox;
            req.argument = &m;
            req.mode = kWalkAll;
            (void)treeWalk(r.result, &req);
            // Worked out between the two walks, once the box covers the whole tree; all polyhedra
            // then move by the same amount and keep their places relative to each other. A range
            // of -2 to 6 gives 2.
            for (int a = 0; a < 3; ++a)
                m.centre[a] = m.box.min[a] + (m.box.max[a] - m.box.min[a]) * 0.5f;
            treeWalkInit(&req);
            req.callback = rsdShiftVertices;
            req.argument = &m;
            req.mode = kWalkAll;
            (void)treeWalk(r.result, &req);
        }
        // Runs after centring, so the scaling already sees the shifted vertices.
        if (options & kRsdScale) (void)fmtScaleToFit("RSD Loader", r.result, 1, 0, 4.0f, nullptr);
        *outTree = r.result;
        rc = 0;
    }
    fmtReaderEnd();
    return rc;
}
