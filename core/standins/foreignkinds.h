// The node kinds of other subsystems that the file dispatcher names:
// dimensions, deformation flags (point editing), material
// rectangles (object tools), paths and eye links (animation), joints, nails, bones, physics
// attributes and wind (skeletons and physics), metaball groups, PlastiForm objects and tags, paint
// attributes (metaballs and 3D paint), and filter nodes (plug-ins). Until those subsystems exist
// each is the least class that keeps its chunk, so a file holding them loads and saves back
// unchanged.
#pragma once
#include <cstdint>

struct ChunkFile;

[[nodiscard]] int32_t dimsCreate(void** out);
[[nodiscard]] int32_t deformFlagsCreate(void* owner, void** out);
[[nodiscard]] int32_t mrecCreate(void** out);
[[nodiscard]] int32_t pathCreate(void** out, void* parent);
[[nodiscard]] int32_t eyeLinkCreate(void** out);
[[nodiscard]] int32_t ikJointCreate(void** out);
[[nodiscard]] int32_t ikNailCreate(void** out);
[[nodiscard]] int32_t ikBoneCreate(void** out);
[[nodiscard]] int32_t physAnimCreate(void** out);
[[nodiscard]] int32_t physWindCreate(void** out);
[[nodiscard]] int32_t mbGroupCreate(void** out);
[[nodiscard]] int32_t plastiCreate(void** out);
[[nodiscard]] int32_t plastiBodyTagCreate(void** out);
[[nodiscard]] int32_t plastiToolTagCreate(void** out);
[[nodiscard]] int32_t paint3dAttrCreate(void** out);
