// Small node kinds that hang below others: the face selection (class 31)
// of a polyhedron, the URL anchor (class 39), and moving all sub-objects
// of one node under another.
#pragma once
#include <cstdint>

#include "core/base/node.h"

struct ChunkFile;
struct Polyhedron;

inline constexpr uint16_t kClassFaceSelection = 31;
inline constexpr uint16_t kClassUrlAnchor = 39;
inline constexpr int32_t kUrlSize = 312;
inline constexpr int32_t kUrlDescSize = 200;
inline constexpr uint32_t kUrlInline = 1;

struct FaceSelection {
    NodeHeader head;
    int32_t faceCount;
    int32_t vertexCount;
    int32_t selectedCount;
    uint8_t* faceFlags;
    int32_t outlineLength;
    int32_t* outline;
};

struct UrlAnchor {
    NodeHeader head;
    char url[kUrlSize];
    char urlDescription[kUrlDescSize];
    uint32_t urlFlags;
};

[[nodiscard]] int32_t nodeMoveChildren(void* from, void* to);

[[nodiscard]] int32_t faceSelCreate(void* polyhedron, FaceSelection** out);
int32_t faceSelAdd(FaceSelection* sel, int32_t face);
int32_t faceSelRemove(FaceSelection* sel, int32_t face);
int32_t faceSelSetAll(FaceSelection* sel, int32_t on);
[[nodiscard]] int32_t faceSelBuildOutline(FaceSelection* sel);
int32_t polyhDropFaceSelTree(void* root);
int32_t faceSelToolActivate();

[[nodiscard]] int32_t urlAnchorCreate(void** out);
[[nodiscard]] int32_t urlSetTree(void* root, const char* url, const char* description);
[[nodiscard]] int32_t urlRemoveTree(void* root);
int32_t urlAnchorSerialize(void* anchor, ChunkFile* f);
