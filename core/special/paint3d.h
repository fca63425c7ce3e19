// 3D paint: the paint attribute (class 49, chunk "PANT") that ties a
// polyhedron to its texture tiles, the tile files, their folders and the
// tile-set services of copies, Booleans, erasing and shut-down.
// Holds: live tiles lie in "temptex" under the working directory (state
// 646) and are named "<base name><n>.pxt"; a base name never names another
// folder; tiles 0 to next - 1 of an attribute may exist.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/node.h"
#include "core/scene/poly/polyh.h"

struct ChunkFile;
struct MaterialNode;
struct PolyFace;
struct Polyhedron;

inline constexpr uint16_t kClassPaintAttribute = 49;
inline constexpr int32_t kPaintBaseNameSize = 256;
// A "Texture num" beyond this is a damaged chunk.
inline constexpr int32_t kPaintMaxTiles = 100000;

struct PaintAttribute {
    NodeHeader head;
    void* seedFace;        // face record of the adjacency record hit last
    uint16_t paintInit;    // 1 once the paint UV block exists
    float hit[3];          // last brush hit, world
    float brushRadius;     // world units
    uint32_t paintUv;      // texture-vertex count after the paint UV block
    char baseName[kPaintBaseNameSize];
    int32_t nextTile;   // the number the next new tile gets
    int32_t firstTile;  // lowest tile number of the current painting
    int32_t faceCount;  // faces when the paint UV block was made
    int32_t copyCounter;
    // 1 for an attribute made here (the hardware views load the object's
    // textures again at its next draw), 0 for one read from a file.
    uint16_t textureReload;
};

struct PaintTileSize {
    uint32_t width, height;
};

// One entry of a saved tile-counter list.
struct PaintSavedTiles {
    int32_t firstTile, nextTile;
    char* baseName;
};
// The list the counter services hand around: a tracked block holding its
// own count.
struct PaintSavedList {
    int32_t count, capacity;
    PaintSavedTiles entries[1];
};

// ---- the attribute ----------------------------------------------------------

[[nodiscard]] int32_t paint3dAttrAttach(void* parent);
[[nodiscard]] int32_t paint3dAttrCreate(void** out);
[[nodiscard]] PaintAttribute* paint3dFindAttr(void* object);
// The base name for an object painted the first time: its display name with
// every character but letters and digits as "_", "_" in front unless it
// starts with a letter, then the time in seconds.
void paint3dMakeBaseName(void* object, long seconds, char* out);
// A name that can stand in a tile path: not empty, no separator, no "..".
[[nodiscard]] bool paint3dBaseNameIsSafe(const char* name);

// ---- tile files -------------------------------------------------------------

// Exactly the extension "pxt".
[[nodiscard]] bool paint3dIsTile(const char* path);
// "<working dir>/temptex/<base><n>.pxt"; 0, or -163 when it does not fit.
int32_t paint3dTilePath(const char* baseName, int32_t n, char* out);
// The working "temptex" folder, made when missing.
int32_t paint3dMakeTileFolder();
// 0, or -1 when the tile cannot be written; the file is written beside the
// old one and renamed over it, so a failed write leaves the old tile.
int32_t paint3dWriteTileFile(const char* path, PaintTileSize size, const uint32_t* pixels);
// A buffer of W x H texels (the caller frees it with memFree), or previous
// unchanged with size untouched when the file cannot be read.
[[nodiscard]] uint32_t* paint3dReadTileFile(const char* path, PaintTileSize* size, uint32_t* previous);
[[nodiscard]] uint32_t* paint3dReadTextureResized(const char* path, PaintTileSize size, uint32_t* buffer);
void paint3dTextureSize(const char* path, PaintTileSize* size);

// Copies one tile file's texels to another; false when either fails.
[[nodiscard]] bool paint3dCopyTile(const char* from, const char* to);
// The temporary directory of state 28, or null when none is set.
[[nodiscard]] const char* paint3dTempDir();
// The material of a face-material table slot, or null.
[[nodiscard]] MaterialNode* paint3dFaceMaterial(Polyhedron* p, uint16_t index);

// ---- tile sets --------------------------------------------------------------

void paint3dDeleteTiles(int32_t from, int32_t to, const char* baseName);
void paint3dDeleteSessionTiles(PaintAttribute* attr);
void paint3dRelinkAfterLoad(void* root);
void paint3dImportTiles(PaintAttribute* attr);
void paint3dShowTextureName(void* node);
void paint3dCleanFolders();

// The counter lists: see PaintSavedList. Save zeroes the counters it takes;
// restore gives them back in the same walk order from entry index on.
void paint3dSaveCounters(void* root, void** list, int32_t* count);
void paint3dSnapshotCounters(void* root, void** list, int32_t* count);
void paint3dRestoreCounters(void* root, void* list, int32_t index);
// Deletes the tiles a list names, then frees it.
void paint3dDeleteSavedTiles(void* list);
void paint3dFreeSavedNames(void* list);
// The copy command: the source's {copy counter - 1, base name} per attribute
// into a tracked array (the caller frees the array; the renumbering frees
// the names), then the copy's own tile files made from the source's.
int32_t paint3dCollectNames(void* root, void** array, int32_t* count);
int32_t paint3dRenumberTiles(void* copyRoot, void* array, int32_t count);
// A Boolean's result takes private copies of the tiles it shares with the
// operand about to be deleted.
int32_t paint3dCopyTextures(void* result, void* operand);

// ---- brush reach, tile placement and paint UVs --------------------------------

struct AdjFace;

// One face the brush reaches at one brush position, in the face frame: the
// region to paint (x and z used; max x max z, max x min z, min x min z,
// min x max z), the face's corners and the square around the brush disc.
struct PaintFaceGroup {
    AdjFace* face;
    float rect[4][3];
    float points[4][3];
    float square[4][3];
    PaintFaceGroup* next;
};

struct PaintOrientation {
    uint16_t u, v;
};

// The face's orientation flags and triangle order from its texture
// coordinates.
void paint3dUvOrientation(const Polyhedron* p, const PolyFace* f, PaintOrientation* flags,
                          int16_t order[3]);
// The frame of a face: origin, the unit x axis e, the normal n and the unit
// z axis b; the three corners it is built from follow the orientation (quads)
// or the triangle order.
struct PaintFrame {
    float o[3], e[3], n[3], b[3];
};
[[nodiscard]] bool paint3dFaceFrame(const Polyhedron* p, const PolyFace* f, PaintOrientation flags,
                                    const int16_t order[3], PaintFrame* out);
// World position of a vertex (the object's transform applied).
void paint3dWorldVertex(const Polyhedron* p, uint32_t v, float* out);
void paint3dToFrame(const PaintFrame& fr, const float* world, float* out);
// The square around the brush disc on the face plane; r is the disc radius.
void paint3dBrushSquare(const float* hit, float r, float out[4][3]);
// The region to paint from the face box and the square; false: no footprint.
[[nodiscard]] bool paint3dFootprintRect(const float points[4][3], int32_t count,
                                        const float square[4][3], float out[4][3]);
[[nodiscard]] bool paint3dFootprintQuad(const Polyhedron* p, PaintAttribute* a, const PolyFace* f,
                                        PaintOrientation flags, PaintFaceGroup* g);
[[nodiscard]] bool paint3dFootprintTri(const Polyhedron* p, PaintAttribute* a, const PolyFace* f,
                                       const int16_t order[3], PaintFaceGroup* g);
// The faces the brush reaches from the attribute's seed face, by a flood
// fill that stops at faces it does not reach; null when none. The list is
// freed with paint3dFreeFaceGroups. flags and order are the seed face's.
[[nodiscard]] PaintFaceGroup* paint3dCollectFaceGroups(Polyhedron* p, int32_t faceIndex, int32_t unused,
                                                       PaintOrientation* flags, int16_t order[3]);
void paint3dFreeFaceGroups(PaintFaceGroup* list);
// The tile size and placement of a face (texture repeats in hundredths,
// offsets in thousandths).
void paint3dFaceTileSize(Polyhedron* p, int32_t face, PaintTileSize* size, int16_t* repeatU,
                         int16_t* repeatV, int16_t* offsetU, int16_t* offsetV);
// The face's texture extent and offset in texels of a tile of that size.
void paint3dFaceUvExtent(const Polyhedron* p, int32_t face, int32_t offset[2], PaintOrientation* flags,
                         int32_t* extentW, int32_t* extentH, int16_t order[3], PaintTileSize size);
[[nodiscard]] int32_t paint3dAppendUvBlock(Polyhedron* p);
void paint3dAssignQuadUvs(Polyhedron* p, int32_t face, PaintOrientation flags);
void paint3dAssignTriUvs(Polyhedron* p, int32_t face, const int16_t order[3]);

// ---- tile rasterising and brushes ---------------------------------------------

namespace vlr {
struct Table;
}

// A memory table holding a copy of the texels (the old texels of a step);
// released with paint3dReleaseTable. Null without memory.
[[nodiscard]] vlr::Table* paint3dTableFromPixels(PaintTileSize size, const uint32_t* pixels);
void paint3dReleaseTable(vlr::Table* t);
// Fills a new tile from the material's texture (or bump) image, the part
// its old texture coordinates covered enlarged by whole factors; without an
// image, its colour (every byte 255 for bump).
void paint3dSampleTexture(uint32_t* buffer, PaintTileSize size, const MaterialNode* m,
                          const int32_t offset[2], int32_t extentH, int32_t extentW);
void paint3dSampleBump(uint32_t* buffer, PaintTileSize size, const MaterialNode* m,
                       const int32_t offset[2], int32_t extentH, int32_t extentW);
// Colour painting of one face's tile (brush kind, density and transparency
// from states 585, 586 and 595).
void paint3dFillQuad(const float rect[4][3], const float points[4][3], const MaterialNode* paint,
                     uint32_t* buffer, PaintOrientation flags, vlr::Table* old, int32_t reserved,
                     const float square[4][3], PaintTileSize size);
void paint3dFillTri(const float rect[4][3], const float points[4][3], const MaterialNode* paint,
                    uint32_t* buffer, int32_t reserved, vlr::Table* old, int32_t reserved2,
                    const int16_t order[3], const float square[4][3], PaintTileSize size);
// Bump painting by state 590 into the tile buffer of the face's material,
// or of the new material when the face has no tile yet.
void paint3dBumpBrush(const PaintFaceGroup* g, MaterialNode* faceMaterial, MaterialNode* newMaterial,
                      PaintOrientation flags, const int16_t order[3], PaintTileSize size,
                      const PolyFace* face);
// The column of a quad's tile whose line meets x at height z; -1 or W + 1
// past the edges.
void paint3dQuadCorners(PaintOrientation flags, const float points[4][3], float out[4][3]);
int32_t paint3dChordColumn(float x, float z, const float corners[4][3], float* xAtColumn,
                           PaintTileSize size);
void paint3dTriRowRange(int32_t row, int32_t* left, int32_t* right, PaintTileSize size);
void paint3dTriEdgesX(float z, float* left, float* right, const float corners[3][3]);
int32_t paint3dTriChordColumn(float x, float z, const float corners[3][3], int32_t left, int32_t right,
                              float leftX, float rightX, float* xAtColumn);
[[nodiscard]] float paint3dSphereProfile(float t);
[[nodiscard]] float paint3dConeProfile(float t);

// ---- paint strokes and face tiles -----------------------------------------------

struct ModelingTool;
struct View;

inline constexpr uint8_t kFaceTile = 4;       // the face has its tile material
inline constexpr uint8_t kFaceTileLoaded = 64;  // its tile buffer is in memory this stroke

// The colour and the bump paint steps of one brush position (the display
// drivers' paint-update command); both start from the attribute's seed face.
int32_t paint3dBuildTilesOnRender(void* data, void* object);
int32_t paint3dBuildTiles(void* data, void* object);
// Redraws the listed faces round the brush every few steps (state 647, 653).
void paint3dFlushPending(uint32_t** list, int32_t* count);
// The object being painted (null when none) and the view strokes go through.
void paint3dSetStrokeTarget(Polyhedron* object, View* view);
[[nodiscard]] Polyhedron* paint3dStrokeObject();
// 1 with the world hit point and face, 0 when the object is missed.
int32_t paint3dPick(void* object, View* view, int32_t x, int32_t y, uint32_t flags, float* hit,
                    int32_t* face);
// The press of the paint and bump tools: 1 painted or a line begun, 0 missed.
int32_t paint3dMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t paint3dStrokeSegment(void* extra, int32_t x, int32_t y, uint32_t flags);
void paint3dEndStroke();
// State 594 changed: 1, or 0 when nothing is painted.
int32_t paint3dSetBrushSize(uint16_t size);
// The faces the stroke under way has touched; a display driver's own
// colour step adds the faces it paints.
[[nodiscard]] const std::vector<uint32_t>& paint3dTouchedFaces();
void paint3dNotePaintedFace(uint32_t face);

// ---- paint undo ----------------------------------------------------------------

inline constexpr uint16_t kClassPaintWork = 58;

// The snapshot the stroke undo goes back to (a member child of the painted
// object): per face its material index, flags and map bits (1 bump map,
// 2 texture map in use); the faces the last finished stroke touched and
// its kind, "txtr" or "bump".
struct PaintWorkRecord {
    NodeHeader head;
    Polyhedron* object;
    int32_t faceCount;
    uint16_t* faceMaterials;
    FaceMaterialTable materials;  // stays empty
    int32_t snapshotTile;
    uint8_t* faceFlags;
    uint8_t* touched;
    char kind[10];
    uint8_t* mapBits;
};

// Painting starts: the whole-object record (none when the object sits in a
// group: the undo stack is cleared instead), then the snapshot and the
// backup of every tile.
int32_t paint3dObjectUndoPush(void* object);
void paint3dDropObjectUndo();
void paint3dUndoBegin(void* object);
// A stroke's first hit; its end.
void paint3dStrokeUndoPush(void* object);
void paint3dDropStrokeUndo(void* object);
void paint3dMarkTouched(void* object);
// Painting ends: the stroke records, the work record and the backups go.
void paint3dCloseWork(void* object);
[[nodiscard]] PaintWorkRecord* paint3dCurrentWork();
// After new texture coordinates: a painted object loses its painting.
void paint3dInitFaceUvs(void* object);
void paint3dDiscardPainting(void* object);

// ---- the painting state --------------------------------------------------------

struct PlastiFormObject;

// Before painting: planar triangles and quads without holes are kept,
// every other face is split into triangles that keep its flags, material
// and corner data. Without memory the faces stay as they were.
void paint3dNormaliseFaces(Polyhedron* p);
// Every corner within 1e-5 of the plane the face's normal corners give.
[[nodiscard]] bool paint3dFacePlanar(const Polyhedron* p, const PolyFace* f);
// The refusal text for painting the polyhedron, or null when it may be
// painted.
[[nodiscard]] const char* paint3dRefusal(Polyhedron* p);
// State 589's command: 2 the paint tool (0x92), 4 the bump tool (0x93).
void paint3dSetMode(uint16_t tool);
// The commands of states 589 (the tool selector) and 594 (the brush size),
// registered with the state setter at start-up.
void paint3dRegisterStateHandlers();
// The paint and bump tools' events: 1, or 0 when painting could not start.
int32_t paint3dToolEvent(ModelingTool* tool, int32_t message);
// Painting starts on the current object: 1, or 0 refused.
int32_t paint3dBeginSession();
void paint3dEndSession();
// Before the current object is erased; File > New and loading.
void paint3dReleaseObject();
void paint3dAbortSession();
// After a navigation drag: the views redrawn and the tool armed again.
void paint3dRefreshView();
void paint3dLockSelectControls();
void paint3dDisableMrecTool(void* object);
void paint3dUpdateSelectControls();
// While painting re-renders the painted object.
void paint3dSetRendering();
void paint3dClearRendering();
[[nodiscard]] uint32_t paint3dIsRendering();
[[nodiscard]] Polyhedron* paint3dHeldObject();
