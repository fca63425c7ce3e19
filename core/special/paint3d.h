// 3D paint: the paint attribute (class 49, chunk "PANT") that ties a
// polyhedron to its texture tiles, the tile files, their folders and the
// tile-set services of copies, Booleans, erasing and shut-down.
// Holds: live tiles lie in "temptex" under the working directory (state
// 646) and are named "<base name><n>.pxt"; a base name never names another
// folder; tiles 0 to next - 1 of an attribute may exist.
#pragma once

#include <cstdint>

#include "core/base/node.h"

struct ChunkFile;
struct MaterialNode;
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
    uint32_t* touchedFaces;
    char baseName[kPaintBaseNameSize];
    int32_t nextTile;   // the number the next new tile gets
    int32_t firstTile;  // lowest tile number of the current painting
    int32_t faceCount;  // faces when the paint UV block was made
    int32_t copyCounter;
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
