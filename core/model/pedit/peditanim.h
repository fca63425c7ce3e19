// Animated point edits: the stage animation of a point-edit record (its
// own script of Move, Rotate and Scale tracks places each stage of a
// sweep at its frame), point edits keyed on the time line as vertex and
// sweep tracks, and keeping both right when the whole object is
// transformed or the edit ends. Functions whose object has no record, no
// script or no matching track do nothing.
#pragma once
#include <cstdint>

struct Lattice;
struct Mx34;
struct PeditRecord;
struct Polyhedron;
struct TransformRecord;

// Steps every animated record of the tree through its frames again.
void peditRebuildAnimatedTree(void* object);
// The v texture coordinates of the stages: along the stage path, or in
// equal steps of a lathe.
void peditSweepTexturePath(Polyhedron* p);
void peditLatheTextureSteps(Polyhedron* p);
// Every animated record of the tree to frame t.
void peditSetTimeTree(void* object, float t);
// Keys (unkeys) the record's tracks of the type (0 all) at its key time.
void peditKeyGroupTracks(PeditRecord* rec, int32_t type);
void peditUnkeyGroupTracks(PeditRecord* rec, int32_t type);
[[nodiscard]] PeditRecord* peditFindAnimatedRecord(void* object);
// The frame the record's animation is at (its key time).
[[nodiscard]] float peditRecordCurrentFrame(void* record);
// Around a transform of the whole object: back to frame 0 before, the
// new object matrix and the key data after.
void peditTreeBeforeTransform(void* object, const TransformRecord* step);
void peditTreeAfterTransform(void* object, const TransformRecord* step);
void peditAfterSelect(PeditRecord* rec);
void peditEndAnimatedEditTree(void* object);
// Vertex tracks (type 25) of the polyhedra of a tree.
[[nodiscard]] int32_t peditTreeHasVertexTrack(void* object);
void peditTreeDropVertexTracks(void* object);
void peditTreeAddVertexTracks(void* object);
// After vertices were renumbered: each vertex segment takes the new index
// of its vertex, or goes when the vertex went (negative as i32).
void peditRemapVertexTrack(Polyhedron* p, const uint32_t* newIndex);
// State 82 (bits): bit 4 turns the stages' alignment to their path on
// and off; in Sweep or Tip mode the current object follows at once.
void peditAlignCommand(uint16_t bits);
void peditAlignToPathTree(void* object);
void peditUnalignTree(void* object);
void peditRegisterStateHandlers();
// Applies a geometry step to a lattice and its Deform keys, taken in the
// lattice's own frame; 0.
int32_t deformLatticeTransform(Lattice* lat, const Mx34* step);
