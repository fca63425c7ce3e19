// The builders of textures, inline worlds, hyperlinks, surroundings,
// sounds and the program's own extension nodes (BRENMOOR...). Each takes
// the parse state and the node record and gives 0 or a negative code.
#pragma once

#include <cstdint>

struct VRMLNode;
struct VRMLParseState;

[[nodiscard]] int32_t VRMLBuildTexture2(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildWWWInline(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildAutoInline(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildVertexColors(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildTexInfo(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildSceneInfo(VRMLParseState* s, VRMLNode* n);
// The DEF'd pieces "P0", "P1", ... (polyhedra holding exactly faceCount
// faces together) joined into P0's polyhedron, which takes the Combine's
// name; the other pieces are deleted. -1 for a missing piece or a count
// that does not match, -2.
[[nodiscard]] int32_t VRMLBuildCombine(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildSetCamera(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildBackground(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildPointSound(VRMLParseState* s, VRMLNode* n);
