// DXF drawings: the tolerant reader of the text form (group code and value
// lines), the builder that turns its entities into per-layer meshes, and
// what the import and the writer share. Everything read lives for one
// import only.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/formats/formats.h"

// The class of one line: an index into the reader's table of known texts,
// or one of the three below.
using DxfToken = int32_t;
inline constexpr DxfToken kDxfUnknown = -1;
inline constexpr DxfToken kDxfEndOfFile = -2;
inline constexpr DxfToken kDxfReadError = -3;

enum class DxfKind : uint8_t {
    Arc,
    Circle,
    Line,
    Point,
    Solid,
    Face3d,
    Line3d,
    Polyline,
    Vertex,
    Insert
};

// Faces of one layer: a pool of unique vertices, face runs of indices each
// ended by -1 (or -2 for one of a back-to-back pair), a colour per face.
struct DxfMesh {
    std::vector<float> xyz;
    std::vector<int32_t> indices;
    std::vector<int32_t> colours;
    size_t faceStart = 0;  // where the face being stored begins
    // Pool indices by a hash of the coordinates: finds the same vertex a
    // scan from the first one finds.
    std::unordered_map<uint64_t, std::vector<int32_t>> lookup;
};

struct DxfLayer {
    const std::string* name = nullptr;
    int32_t flags = 0;
    int32_t colour = 1;
    bool visible = true;
    DxfMesh mesh;
};

struct DxfVertex {
    float x = 0, y = 0, z = 0;
    int32_t flags = 0;
    int32_t corner[4] = {0, 0, 0, 0};
};

struct DxfEntity {
    DxfKind kind = DxfKind::Line;
    const std::string* layer = nullptr;
    int16_t colour = 256;
    float elevation = 0, thickness = 0;
    float extrusion[3] = {0, 0, 1};
    int32_t owner = -1;  // block index, -1 for the ENTITIES section
    float p[4][3] = {};  // centre, start, point, corners, insertion point
    int32_t corners = 0;
    float radius = 0, startAngle = 0, endAngle = 0;
    int32_t follow = 0, flags = 0, m = 0, n = 0, smooth = 0;  // POLYLINE, VERTEX flags
    int32_t cornerIndex[4] = {0, 0, 0, 0};                    // VERTEX
    std::vector<DxfVertex> vertices;                          // POLYLINE
    const std::string* block = nullptr;                       // INSERT
    float scale[3] = {1, 1, 1};
    float rotation = 0;
    int32_t columns = 1, rows = 1;
    float columnSpacing = 0, rowSpacing = 0;
    float columnOffset = 0, rowOffset = 0;
};

struct DxfBlock {
    const std::string* name = nullptr;
    int32_t layer = -1;  // index into the layers, -1 for none
    float base[3] = {0, 0, 0};
    float elevation = 0;
    std::vector<DxfEntity> entities;
};

struct DxfDrawing {
    std::vector<DxfLayer> layers;
    std::vector<DxfBlock> blocks;
    std::vector<DxfEntity> entities;
    std::unordered_set<std::string> pool;
    int32_t badNumberLine = 0;  // first line whose number did not parse, 0 for none
};

// One line of at most size-1 characters into buffer (leading blanks
// dropped, a carriage return or line feed stored as a line feed); null at
// the end of the file or on a read error.
char* dxfReadLine(char* buffer, int32_t size, FILE* stream);
[[nodiscard]] DxfToken dxfClassifyLine(const char* text);
// Reads the sections, then the entities, into the drawing.
void dxfReadDrawing(FILE* stream, DxfDrawing* drawing);
// -1 when absent or name is null.
[[nodiscard]] int32_t dxfFindLayer(const DxfDrawing* d, const std::string* name);
[[nodiscard]] int32_t dxfFindBlock(const DxfDrawing* d, const std::string* name);

// Builder settings of one import.
struct DxfBuildSettings {
    int32_t segments = 20;
    float width = 0.05f;
    bool closeArcs = false;
    const char* layerFilter = nullptr;
    int64_t faceLimit = kDxfDefaultFaceLimit;  // faces the drawing may make
};
int32_t dxfMeshAddVertex(DxfMesh* mesh, float x, float y, float z);
int32_t dxfMeshAddIndex(DxfMesh* mesh, int32_t index);
int32_t dxfMeshEndFace(DxfMesh* mesh, int32_t colour);
void dxfMeshReverseFace(DxfMesh* mesh, size_t start);
void dxfMeshMarkPair(DxfMesh* mesh);
[[nodiscard]] int32_t dxfEntityColour(const DxfDrawing* d, const DxfEntity* e);
void dxfOcsToWorld(const DxfEntity* e, float* x, float* y, float* z);
// Builds the drawing's entities into its layers' meshes: 0, or
// errOverflow when they would make more faces than the limit (the inserts
// being expanded multiply beyond it, or the faces made pass it); throws
// std::bad_alloc when a mesh cannot grow.
[[nodiscard]] int32_t dxfBuildDrawing(DxfDrawing* d, const DxfBuildSettings& settings);

// The colour of a DXF colour number as the import makes it: r, g, b and
// the gloss flag.
void dxfColourOf(int32_t colour, uint8_t* rgb, bool* gloss);
