// DXF import: the options dialog, the reading and building of the drawing,
// and one polyhedron per layer that received faces, with one material per
// DXF colour number; "Resolve holes" merges a layer's flat outlines into
// faces with holes. Several layers give a group.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/io/stream.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/model/sceneadd.h"
#include "core/base/statevars.h"
#include "core/formats/dxf.h"
#include "core/formats/formats.h"
#include "core/formats/normalise.h"
#include "core/formats/readcommon.h"
#include "core/model/contour.h"
#include "core/model/pick.h"
#include "core/model/objcmd.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {
// Bits of the kStateDXFFlags word. All but the one-layer and fix-normals bits are mirrored in the
// variables below.
constexpr uint16_t kFlagOneLayer = 1, kFlagCentre = 2, kFlagHoles = 8, kFlagCloseArcs = 16,
                   kFlagFixNormals = 32;

// Options kept from one DXF import to the next within a run.
bool gCentre = true;
bool gResolveHoles = false;
bool gCloseArcs = false;
int32_t gSegments = 20;
float gWidth = 0.05f;
int64_t gFaceLimit = kDxfDefaultFaceLimit;

struct ColourEntry {
    uint8_t r, g, b, gloss;
};
// Indexed by the colour number. dxfColourOf tests against 32 as a plain number, so a change of
// length needs a change there too.
constexpr ColourEntry kColours[32] = {
    {62, 62, 62, 1}, {255, 0, 0, 1},    {255, 255, 0, 1},   {0, 255, 0, 0},     {0, 255, 255, 1},
    {0, 0, 255, 0},  {248, 0, 254, 1},  {255, 255, 255, 1}, {255, 255, 255, 1}, {255, 255, 255, 1},
    {250, 0, 0, 1},  {248, 70, 70, 1},  {110, 0, 0, 1},     {110, 31, 31, 1},   {69, 0, 0, 1},
    {69, 18, 18, 1}, {26, 0, 0, 1},     {26, 7, 7, 1},      {7, 0, 0, 1},       {7, 1, 1, 1},
    {250, 18, 0, 1}, {248, 104, 70, 1}, {110, 8, 0, 1},     {123, 48, 31, 1},   {69, 5, 0, 1},
    {69, 28, 18, 1}, {26, 1, 0, 1},     {26, 10, 7, 1},     {7, 0, 0, 1},       {7, 2, 1, 1},
    {250, 70, 0, 1}, {248, 146, 70, 1}};

void setAtom(int16_t var, const char* text) {
    // Fetched before it is overwritten, since the handle is needed afterwards to release the old
    // text. The new text is interned before that release.
    AtomHandle old = svGet(var);
    (void)svSet(var, atomIntern(text));
    if (old) atomRelease(old);
}

// index is the slot the faces refer to, so it must match the number layerPolyhedron keeps for this
// colour.
int32_t makeMaterial(Polyhedron* p, int32_t colour, uint16_t index) {
    MaterialNode* m = matNewPlain();
    if (!m) return errNoMemory;
    uint8_t rgb[3];
    bool gloss = false;
    dxfColourOf(colour, rgb, &gloss);
    const uint8_t rgba[4] = {rgb[0], rgb[1], rgb[2], 255};
    const float glossy[3] = {0.3f, 0.3f, 0.32f}, matt[3] = {0.25f, 0.3f, 0.02f};
    (void)matSetProp(m, kMatPropShader, int32_t(kShaderPhong), kMatPropFacet, int32_t(kFacetAuto),
                     kMatPropAutofacet, int32_t(40), kMatPropColor, rgba, kMatPropSurface,
                     gloss ? glossy : matt, kMatPropEnd);
    polyhAttachMaterial(p, m, index);
    return 0;
}

// Keeps the faces not taken out and the vertices they use, in order of
// first use (exactly equal vertices merged), with their corners renumbered.
int32_t keepFaces(Polyhedron* p, const std::vector<char>& taken) {
    std::vector<float> kept;
    std::unordered_map<uint64_t, std::vector<uint32_t>> byPlace;
    // New number of each old vertex; UINT32_MAX means not met yet. Vertices that no kept face uses
    // are never copied.
    std::vector<uint32_t> renumbered(p->vertexCount, UINT32_MAX);
    auto number = [&](FaceCorner* c, int16_t n) {
        for (int16_t k = 0; k < n; ++k) {
            uint32_t& to = renumbered[c[k].vertex];
            if (to == UINT32_MAX) {
                const float* v = p->vertices + 3 * size_t(c[k].vertex);
                uint64_t key = 0;
                for (int i = 0; i < 3; ++i) {
                    uint32_t bits = 0;
                    // -0 and 0 compare equal but differ in their bits, so both must give the same
                    // key or the merge would miss them.
                    const float x = v[i] == 0 ? 0.0f : v[i];
                    std::memcpy(&bits, &x, 4);
                    key = key * 1000003u ^ bits;
                }
                // The key only narrows the search, and the coordinates decide.
                for (const uint32_t w : byPlace[key])
                    if (kept[3 * w] == v[0] && kept[3 * w + 1] == v[1] && kept[3 * w + 2] == v[2])
                        to = w;
                if (to == UINT32_MAX) {
                    to = uint32_t(kept.size() / 3);
                    kept.insert(kept.end(), v, v + 3);
                    byPlace[key].push_back(to);
                }
            }
            c[k].vertex = to;
        }
    };
    // Kept faces move down within the same array. The write position never passes the read
    // position, so no unread face is overwritten.
    int32_t at = 0;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        PolyFace* f = p->faces[i];
        if (taken[size_t(i)]) {
            faceFree(&f);
            continue;
        }
        number(f->corners, f->count);
        for (uint8_t h = 0; h < f->holeCount; ++h) number(f->holes[h]->corners, f->holes[h]->count);
        p->faces[at++] = f;
    }
    p->faceCount = at;
    // By now the faces taken out are freed and the corners carry new numbers that do not fit the
    // old vertices. After a failure here the polyhedron can only be deleted, which layerPolyhedron
    // does.
    float* vertices = fmtAllocFloats(kept.size());
    if (!vertices && !kept.empty()) return errNoMemory;
    if (!kept.empty()) std::memcpy(vertices, kept.data(), kept.size() * sizeof(float));
    memFree(p->vertices);
    p->vertices = vertices;
    p->vertexCount = uint32_t(kept.size() / 3);
    return 0;
}

// "Resolve holes": the flat back-to-back faces at z = 0 of the layer's
// polyhedron become one flat polyhedron of outlines with holes, through
// the contours of their faces that look towards -z. It replaces the
// layer's polyhedron when it held nothing else, goes when it merged
// nothing, and is attached to the rest as a child otherwise.
int32_t resolveHoles(Polyhedron** layer) {
    Polyhedron* p = *layer;
    // Marks by face number, so the faces must keep their places until keepFaces uses them.
    std::vector<char> taken(size_t(p->faceCount), 0);
    int32_t takenCount = 0;
    Contour* list = nullptr;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        // Only faces whose end mark was -2 carry this flag, so prisms, solids and 3D faces are
        // passed over.
        if (!(f->flags & kFacePaired)) continue;
        bool flat = true;
        for (int16_t k = 0; k < f->count && flat; ++k)
            flat = p->vertices[3 * size_t(f->corners[k].vertex) + 2] == 0;
        for (uint8_t h = 0; h < f->holeCount && flat; ++h)
            for (int16_t k = 0; k < f->holes[h]->count && flat; ++k)
                flat = p->vertices[3 * size_t(f->holes[h]->corners[k].vertex) + 2] == 0;
        if (!flat) continue;
        taken[size_t(i)] = 1;
        ++takenCount;
        const float* a = p->vertices + 3 * size_t(f->corners[f->normalCorners[0]].vertex);
        const float* b = p->vertices + 3 * size_t(f->corners[f->normalCorners[1]].vertex);
        const float* c = p->vertices + 3 * size_t(f->corners[f->normalCorners[2]].vertex);
        // The z part of the face's normal, from the three corners chosen for it. Corners (0,0),
        // (1,0), (1,1) give 1 and are skipped, and the reverse order gives -1 and is added. One
        // face of each pair is thus used, and no outline enters twice.
        const float nz = (c[0] - b[0]) * (a[1] - b[1]) - (c[1] - b[1]) * (a[0] - b[0]);
        if (nz < 0 && contourListAddFace(&list, f, p->vertices) < 0) {
            contourListFree(list);
            return errNoMemory;
        }
    }
    // No face qualified, and the layer stays as it was.
    if (!list) return 0;
    contourListOrient(list);
    Polyhedron* q = nullptr;
    const float centre[2] = {0, 0};
    if (contourListToPolyh(&q, &list, centre, nullptr) < 0) return errNoMemory;
    // No outline came out: nothing was merged.
    if (!q) return 0;
    // Every face of the layer was merged, so the new polyhedron takes the place of the old one.
    // This is why the caller passes a pointer to its pointer.
    if (takenCount == p->faceCount) {
        (void)nodeDeleteTree(p);
        *layer = q;
        return 0;
    }
    // As many faces came out as went in, which counts as no change: the result is dropped and the
    // original, still untouched, is kept.
    if (q->faceCount == takenCount) {
        (void)nodeDeleteTree(q);
        return 0;
    }
    // keepFaces goes only here, after the tests above, because it frees faces and cannot be
    // undone.
    if (keepFaces(p, taken) < 0 || nodeAttachChild(p, q) < 0) {
        (void)nodeDeleteTree(q);
        return errNoMemory;
    }
    return 0;
}

// One polyhedron from a layer's mesh; null in *out without memory.
int32_t layerPolyhedron(const DxfLayer& layer, Polyhedron** out) {
    *out = nullptr;
    const DxfMesh& mesh = layer.mesh;
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0) return errNoMemory;
    const size_t nv = mesh.xyz.size() / 3, nf = mesh.colours.size();
    int32_t rc = 0;
    p->vertices = fmtAllocFloats(mesh.xyz.size());
    // A single texture coordinate for the whole polyhedron. The drawing supplies none.
    p->uvs = fmtAllocFloats(2);
    p->faces = fmtAllocFaces(nf);
    // Errors from here on only set rc, so that the clean-up near the end deletes the polyhedron in
    // one place.
    if (!p->vertices || !p->uvs || !p->faces) rc = errNoMemory;
    if (rc == 0) {
        std::memcpy(p->vertices, mesh.xyz.data(), mesh.xyz.size() * sizeof(float));
        p->vertexCount = uint32_t(nv);
        p->uvs[0] = p->uvs[1] = 0.5f;
        p->uvCount = 1;
    }
    // One material per colour and layer, numbered in order of first use. Colours 7, 1, 7 give the
    // indices 0, 1, 0.
    std::unordered_map<int32_t, uint16_t> materialOf;
    size_t at = 0, face = 0;
    while (rc == 0 && face < nf) {
        // Moves to the negative mark that ends the run. dxfMeshEndFace stores one mark with each
        // colour, so a face always has one.
        size_t end = at;
        while (mesh.indices[end] >= 0) ++end;
        const size_t count = end - at;
        // The face counter advances even for an outline that is left out, which keeps colours and
        // runs in step.
        const int32_t colour = mesh.colours[face++];
        // A face record holds at most 32767 corners; longer outlines are left out.
        if (count <= 32767) {
            PolyFace* f = faceNewEmpty(int16_t(count));
            if (!f) {
                rc = errNoMemory;
                break;
            }
            for (size_t k = 0; k < count; ++k)
                f->corners[k].vertex = uint32_t(mesh.indices[at + k]);
            f->normalCorners[0] = 2;
            f->normalCorners[1] = 0;
            f->normalCorners[2] = 1;
            // Reads the corners' coordinates, so the vertices and corner numbers must be in place
            // before it.
            faceChooseNormalCorners(p->vertices, f);
            // Carries the builder's -2 over to the face, where resolveHoles looks for it.
            if (mesh.indices[end] == -2) f->flags |= kFacePaired;
            auto it = materialOf.find(colour);
            if (it == materialOf.end()) {
                const uint16_t index = uint16_t(materialOf.size());
                if ((rc = makeMaterial(p, colour, index)) < 0) {
                    // The face is not in the polyhedron's list yet, so deleting the polyhedron
                    // would not reach it.
                    faceFree(&f);
                    break;
                }
                it = materialOf.emplace(colour, index).first;
            }
            f->material = it->second;
            p->faces[p->faceCount++] = f;
        }
        at = end + 1;
    }
    // Only outlines too long for a face record were there. This is no error: the null result makes
    // createObjects pass over the layer.
    if (rc == 0 && p->faceCount == 0) {
        (void)nodeDeleteTree(p);
        return 0;
    }
    // May replace the polyhedron, so finishing and naming come after it.
    if (rc == 0 && gResolveHoles) rc = resolveHoles(&p);
    if (rc == 0) rc = fmtFinishPolyh(p);
    if (rc == 0) (void)nodeSetName(p, layer.name ? layer.name->c_str() : "", 0);
    if (rc < 0) {
        (void)nodeDeleteTree(p);
        return rc;
    }
    *out = p;
    return 0;
}

int32_t createObjects(const DxfDrawing& d, void** result) {
    for (const DxfLayer& l : d.layers) {
        if (l.mesh.colours.empty()) continue;
        Polyhedron* p = nullptr;
        // Objects from earlier layers stay in *result on failure. importDrawing deletes them.
        if (int32_t rc = layerPolyhedron(l, &p); rc < 0) return rc;
        if (!p) continue;
        // The first polyhedron is the result itself, and a group is made only when a second one
        // comes.
        if (!*result) {
            *result = p;
        } else if (nodeWrapInGroup(result, p) < 0) {
            (void)nodeDeleteTree(p);
            return errNoMemory;
        }
    }
    // A drawing that gave no faces at all is reported as bad input.
    return *result ? 0 : errBadInput;
}

int32_t importDrawing(FileStream* s, const DxfBuildSettings& settings, void** out) {
    DxfDrawing d;
    // Declared outside the try block, so that a tree begun before memory ran out can still be
    // deleted below.
    void* result = nullptr;
    int32_t rc = 0;
    try {
        statusShowMessage(kStrParsingDxf);
        dxfReadDrawing(s->file, &d);
        if (dxfBuildDrawing(&d, settings) < 0) {
            char title[80];
            (void)resLoadString(kStrDxfImporter, title, sizeof title);
            (void)msgBoxInfoFmt(title,
                                "The drawing would make more than %lld faces, more than one "
                                "import may make; it was not imported.",
                                static_cast<long long>(settings.faceLimit));
            // The message box above has already told the user, hence a code of its own.
            return errReported;
        }
        // Not a failure: the user is told the line, and the objects are made from what was read
        // before it.
        if (d.badNumberLine) {
            char title[80];
            (void)resLoadString(kStrDxfImporter, title, sizeof title);
            (void)msgBoxInfoFmt(title,
                                "Line %ld holds no number where one was expected; the drawing "
                                "was read up to there.",
                                static_cast<long>(d.badNumberLine));
        }
        statusShowMessage(kStrCreatingObject);
        // The names and meshes belong to the drawing, which ends with this function. The polyhedra
        // hold their own copies of the coordinates.
        rc = createObjects(d, &result);
    } catch (const std::bad_alloc&) {
        rc = errNoMemory;
    }
    if (rc < 0) {
        if (result) (void)nodeDeleteTree(result);
        return rc;
    }
    // Centring comes before the scaling, which may ask the user through its own title.
    if (gCentre) fmtCentreVertices(result);
    char title[80];
    (void)resLoadString(kStrDxfImporter, title, sizeof title);
    (void)fmtScaleToFit(title, result, kFmtWalkTree, svGet(kStateDXFImportUnits), 4.0f, nullptr);
    if (svGet(kStateDXFFlags) & kFlagFixNormals) (void)polyhOrientFacesTree(result, 1);
    *out = result;
    return 0;
}
}  // namespace

void dxfSetFaceLimit(int64_t faces) {
    // Values below 1 are raised to 1. The new limit holds for imports started afterwards.
    gFaceLimit = faces < 1 ? 1 : faces;
}

void dxfColourOf(int32_t colour, uint8_t* rgb, bool* gloss) {
    // A negative colour number (a layer switched off) shows its colour.
    if (colour < 0) colour = -colour;
    // The low numbers come from the table. Higher ones become a matt grey of their low byte: 200
    // gives 200, 200, 200, and 300 gives 44, 44, 44.
    if (colour < 32) {
        const ColourEntry& c = kColours[colour];
        rgb[0] = c.r;
        rgb[1] = c.g;
        rgb[2] = c.b;
        *gloss = c.gloss != 0;
        return;
    }
    rgb[0] = rgb[1] = rgb[2] = uint8_t(colour & 0xFF);
    *gloss = false;
}

int32_t dxfImportFile(FileStream* s, void** outTree, int32_t mode) {
    (void)mode;
    *outTree = nullptr;
    // Only the fix-normals bit survives from the stored word. The other bits come from the options
    // kept above, and the one-layer choice starts switched off each time.
    const uint16_t kept = svGet(kStateDXFFlags) & kFlagFixNormals;
    (void)svSet(kStateDXFFlags,
                uint16_t(kept | (gCentre ? kFlagCentre : 0) | (gResolveHoles ? kFlagHoles : 0) |
                         (gCloseArcs ? kFlagCloseArcs : 0)));
    char text[64];
    // The width is kept as text in the state: 0.05 is stored as "0.050000" and parsed again after
    // the dialog.
    std::snprintf(text, sizeof text, "%f", double(gWidth));
    setAtom(kStateDXF2DWidth, text);
    (void)svSet(kStateDXFSegments, uint16_t(gSegments));
    // Leaves before the kept options are changed and before the wait cursor is shown, so there is
    // nothing to undo.
    if (!optDlgRun(1128)) return errCancelled;
    cursorBeginWait();
    // Read again, because the dialog may have changed the word.
    const uint16_t flags = svGet(kStateDXFFlags);
    gCentre = flags & kFlagCentre;
    gResolveHoles = flags & kFlagHoles;
    gCloseArcs = flags & kFlagCloseArcs;
    // Must live until importDrawing returns, as the settings hold only a pointer into it.
    std::string filter;
    if (flags & kFlagOneLayer) {
        const char* name = atomGetString(svGet(kStateDXFLayerName));
        if (name) filter = name;
    }
    // Capped at 400 here, while the lower bound of 3 is set by dxfBuildDrawing. The stored word is
    // read as signed, so 65535 becomes -1 and is built with 3 segments.
    gSegments = std::min<int32_t>(int16_t(svGet(kStateDXFSegments)), 400);
    float width = 0;
    const char* widthText = atomGetString(svGet(kStateDXF2DWidth));
    // Text that is no number leaves the width of the previous import in force.
    if (widthText && std::sscanf(widthText, "%f", &width) == 1) gWidth = width;
    DxfBuildSettings settings;
    settings.segments = gSegments;
    settings.width = gWidth;
    settings.closeArcs = gCloseArcs;
    // An empty name means no filter, so one layer chosen without a name imports all visible
    // layers.
    settings.layerFilter = filter.empty() ? nullptr : filter.c_str();
    settings.faceLimit = gFaceLimit;
    // The reader expects the start of the file. Failure and success both go on to the two lines
    // below, which clear the status text and end the wait cursor.
    int32_t rc = strmSeek(s, 0, 0) < 0 ? errRead : importDrawing(s, settings, outTree);
    statusShowMessage(0);
    cursorEndWait();
    return rc;
}
