// The marker meshes; see markers.h.
#include "core/app/markers.h"

#include <cstring>
#include <iterator>

#include "core/standins/objecttools.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {

// Builds two small meshes from constant tables and keeps them in gMarkers until shut-down.
// appCreateMarkerMeshes passes each vertex and face table to appBuildMarkerMesh, which copies them
// into a new polyhedron; addMaterials then gives that mesh its colours and sets the material of
// each face. Callers get the finished meshes through appGetMarkerMesh, which answers null before
// creation and after appDeleteMarkerMeshes. The two meshes do not depend on each other, so one can
// be missing while the other is there.
constexpr float kPointerVertices[] = {
    0,          0,          0.729644f,  0.184652f,  0.126586f,  0.003676f,  0.220085f,  -0.041063f,
    0.003674f,  0.090783f,  0.062231f,  -0.003674f, 0.041053f,  0.220078f,  0.003677f,  0.020185f,
    0.108195f,  -0.003673f, -0.126592f, 0.184648f,  0.003677f,  -0.062237f, 0.090776f,  -0.003673f,
    -0.220081f, 0.041048f,  0.003675f,  -0.108199f, 0.020177f,  -0.003674f, -0.184647f, -0.126601f,
    0.003673f,  -0.090779f, -0.062246f, -0.003675f, -0.041049f, -0.220094f, 0.003673f,  -0.02018f,
    -0.10821f,  -0.003675f, 0.126597f,  -0.184663f, 0.003673f,  0.062241f,  -0.090791f, -0.003675f,
    0.108204f,  -0.020192f, -0.003674f, 0.09414f,   0.06453f,   -0.729642f, 0.020933f,  0.112193f,
    -0.729642f, -0.064533f, 0.09413f,   -0.729642f, -0.112194f, 0.020922f,  -0.729643f, 0.112204f,
    -0.020938f, -0.729643f, -0.09413f,  -0.064546f, -0.729644f, 0.064544f,  -0.094146f, -0.729644f,
    -0.020923f, -0.112209f, -0.729644f};
static_assert(std::size(kPointerVertices) == 25 * 3);

// Vertex 0 is the tip on +z, 1 to 16 are the outer and inner rings near z = 0, and 17 to 24 are
// the far end of the shaft. The faces are 8 cone triangles, 8 ring quads, 8 shaft quads and 6
// triangles closing the end, 30 in all. A triangle fills its fourth entry with 0, which is padding
// and not the tip.
constexpr MarkerFace kPointerFaces[] = {
    {0, 3, {0, 1, 2, 0}},     {1, 4, {3, 1, 4, 5}},     {0, 4, {5, 4, 6, 7}},
    {1, 4, {7, 6, 8, 9}},     {0, 4, {9, 8, 10, 11}},   {1, 4, {11, 10, 12, 13}},
    {0, 4, {13, 12, 14, 15}}, {1, 4, {15, 14, 2, 16}},  {0, 4, {16, 2, 1, 3}},
    {0, 3, {17, 18, 19, 0}},  {0, 3, {20, 17, 19, 0}},  {0, 3, {21, 17, 20, 0}},
    {0, 3, {22, 21, 20, 0}},  {0, 3, {23, 21, 22, 0}},  {0, 3, {24, 23, 22, 0}},
    {0, 4, {5, 18, 17, 3}},   {1, 4, {7, 19, 18, 5}},   {0, 4, {9, 20, 19, 7}},
    {1, 4, {11, 22, 20, 9}},  {0, 4, {13, 24, 22, 11}}, {1, 4, {15, 23, 24, 13}},
    {0, 4, {16, 21, 23, 15}}, {1, 4, {3, 17, 21, 16}},  {1, 3, {4, 1, 0, 0}},
    {0, 3, {6, 4, 0, 0}},     {1, 3, {8, 6, 0, 0}},     {0, 3, {10, 8, 0, 0}},
    {1, 3, {12, 10, 0, 0}},   {0, 3, {14, 12, 0, 0}},   {1, 3, {2, 14, 0, 0}},
};
static_assert(std::size(kPointerFaces) == 30);

constexpr float kAxesVertices[] = {
    -0.05f,     0.044812f, 0.044825f, -0.05f,    0.044812f, 0.95f,      -0.05f,     -0.05f,
    0.95f,      -0.05f,    -0.05f,    0.044825f, 0.044812f, -0.05f,     -0.049986f, 0.95f,
    -0.05f,     -0.05f,    0.95f,     0.044812f, -0.05f,    0.044812f,  0.044812f,  -0.049986f,
    0.044812f,  -0.05f,    0.044825f, 0.95f,     -0.05f,    0.04481f,   0.044812f,  -0.05f,
    0.95f,      0.044812f, 0.044812f, 0.95f,     0.044812f, 0.044812f,  0.044825f,  0.95f,
    0.044812f,  0.04481f,  0.044812f, 0.95f,     0.044825f, 0.044812f,  0.95f,      -0.049986f,
    -0.05f,     0.95f,     0.044825f, -0.05f,    0.95f,     -0.049986f, -0.05f,     0.044812f,
    -0.049986f, -0.05f,    -0.05f,    -0.049986f};
static_assert(std::size(kAxesVertices) == 20 * 3);

// Material 0 covers the bar along z and the three outer sides of the corner block, 8 faces;
// materials 1 and 2 cover the bars along x and y, 5 faces each. No face closes a bar against the
// block.
constexpr MarkerFace kAxesFaces[] = {
    {0, 4, {0, 1, 2, 3}},    {1, 4, {4, 5, 6, 7}},     {1, 4, {8, 9, 5, 4}},
    {0, 4, {8, 10, 11, 12}}, {1, 4, {5, 9, 13, 6}},    {2, 4, {12, 14, 15, 7}},
    {2, 4, {0, 16, 14, 12}}, {0, 4, {10, 2, 1, 11}},   {0, 4, {3, 2, 10, 8}},
    {2, 4, {7, 15, 17, 18}}, {2, 4, {16, 17, 15, 14}}, {2, 4, {18, 17, 16, 0}},
    {0, 4, {8, 4, 19, 3}},   {1, 4, {12, 13, 9, 8}},   {1, 4, {7, 6, 13, 12}},
    {0, 4, {18, 19, 4, 7}},  {0, 4, {0, 3, 19, 18}},   {0, 4, {12, 11, 1, 0}},
};
static_assert(std::size(kAxesFaces) == 18);

// The row number is the material number used in the face table, so rows cannot be reordered or
// removed alone.
constexpr uint8_t kPointerColours[][3] = {{255, 255, 255}, {120, 120, 120}};
constexpr uint8_t kAxesColours[][3] = {{120, 210, 23}, {9, 17, 210}, {210, 27, 27}};

// The slots own their meshes; index 0 is the pointer and 1 the axes.
Polyhedron* gMarkers[2] = {};

// Gives the mesh its materials in order and counts the faces using each.
void addMaterials(Polyhedron* mesh, const uint8_t (*colours)[3], int32_t count,
                  const MarkerFace* faces, int32_t faceCount) {
    for (int32_t i = 0; i < count; ++i) {
        MaterialNode* m = matNewPlain();
        if (!m) return;
        uint8_t colour[4] = {colours[i][0], colours[i][1], colours[i][2], 255};
        float surface[3] = {0.1f, 0.1f, 0.0f};
        (void)matSetProp(m, kMatPropColor, colour, kMatPropSurface, surface, kMatPropShader, 2,
                         kMatPropEnd);
        (void)polyhMaterialIndex(mesh, m, 0);  // a copy; the temporary goes
        (void)nodeDeleteTree(m);
    }
    // Both limits apply, so neither the table nor the mesh's face array is read past its end.
    for (int32_t f = 0; f < faceCount && f < mesh->faceCount; ++f) {
        uint32_t mat = faces[f].material;
        mesh->faces[f]->material = static_cast<uint16_t>(mat);
        // Use counts go only to entries the mesh really has.
        if (mat < static_cast<uint32_t>(mesh->materials.count))
            mesh->materials.entries[mat].useCount += 1;
    }
}

}  // namespace

// The tables are copied, so they need not outlive the call. Every corner number used must be below
// vertexCount; nothing here checks it.
Polyhedron* appBuildMarkerMesh(const float* vertices, const MarkerFace* faces, int32_t vertexCount,
                               int32_t faceCount) {
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0 || !p) return nullptr;
    p->vertices =
        static_cast<float*>(memAlloc(sizeof(float) * 3 * static_cast<size_t>(vertexCount)));
    if (!p->vertices) return nullptr;
    // Three floats per vertex: the pointer's 25 vertices take 25 x 3 x 4 = 300 bytes.
    std::memcpy(p->vertices, vertices, sizeof(float) * 3 * static_cast<size_t>(vertexCount));
    p->vertexCount = static_cast<uint32_t>(vertexCount);
    p->faces =
        static_cast<PolyFace**>(memCalloc(sizeof(PolyFace*) * static_cast<size_t>(faceCount)));
    if (!p->faces) return nullptr;
    p->faceCount = faceCount;
    for (int32_t i = 0; i < faceCount; ++i) {
        PolyFace* f = faceNewEmpty(static_cast<int16_t>(faces[i].count));
        if (!f) return nullptr;
        // Only the first count entries are read, so {0, 3, {17, 18, 19, 0}} gives corners 17, 18
        // and 19 and drops the padding.
        for (int32_t c = 0; c < faces[i].count; ++c) f->corners[c].vertex = faces[i].vertices[c];
        // These are corner positions within the face, not vertex numbers; 0 to 2 exist in
        // triangles and quads alike.
        f->normalCorners[0] = 0;
        f->normalCorners[1] = 1;
        f->normalCorners[2] = 2;
        p->faces[i] = f;
    }
    nodeHeader(p)->xform.m[11] = 1.0f;
    // Comes after the loop because the edges are derived from the corners of all faces.
    polyhBuildEdges(p);
    return p;
}

// Both slots are overwritten unseen, so a second call needs appDeleteMarkerMeshes first. The
// literal counts must agree with the static_asserts beside the tables.
int32_t appCreateMarkerMeshes() {
    gMarkers[0] = appBuildMarkerMesh(kPointerVertices, kPointerFaces, 25, 30);
    if (gMarkers[0]) addMaterials(gMarkers[0], kPointerColours, 2, kPointerFaces, 30);
    gMarkers[1] = appBuildMarkerMesh(kAxesVertices, kAxesFaces, 20, 18);
    if (gMarkers[1]) addMaterials(gMarkers[1], kAxesColours, 3, kAxesFaces, 18);
    return 0;
}

int32_t appDeleteMarkerMeshes() {
    // Taken by reference so that the slot itself becomes null; a repeated call then deletes
    // nothing twice.
    for (Polyhedron*& m : gMarkers) {
        if (m) (void)nodeDeleteTree(m);
        m = nullptr;
    }
    return 0;
}

// The mesh stays owned by its slot, so the caller must not delete it.
Polyhedron* appGetMarkerMesh(int32_t which) {
    return which == 0 || which == 1 ? gMarkers[which] : nullptr;
}
