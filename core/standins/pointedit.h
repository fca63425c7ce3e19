// Stand-ins (weak least forms) of a subsystem not built yet.
// Point editing, the parts still to come: animated point edits, the sweep
// stages and their floor keys, the numeric entry.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

struct ModelingTool;
struct PeditRecord;
struct Polyhedron;
struct TransformRecord;

// Steps of the face operations and animated point edits.
int32_t peditReapplyBevel(void* root);
[[nodiscard]] int32_t peditStepTrackType();
int32_t peditReapplyStage(PeditRecord* rec);
// The sweep step's flags word of the point-edit operations (bit 1 step
// valid, 2 taken for this click, 4 axes saved, 0x40 a lathe was just
// executed): read and clear bits.
[[nodiscard]] uint16_t peditSweepFlags();
void peditClearSweepFlags(uint16_t bits);
// The tool's macro path (a path node), made when missing with create; null
// when there is none.
[[nodiscard]] void* peditMacroPath(int32_t create);
// Sweeps the selected faces of the current object along the path node
// (mode 0 a new sweep, 1 the sweep in progress).
void peditSweepAlongPath(void* path, int32_t mode);
// Gives the half-edges leaving b to a; b's link becomes none.
void meshMoveVertexRing(Polyhedron* p, uint32_t a, uint32_t b);
// What the point edit in progress allows: slicing, separating the
// selection, welding and erasing vertices, flipping faces.
[[nodiscard]] int32_t peditSliceAllowed();
[[nodiscard]] int32_t peditSelectionSeparable(void* obj);
[[nodiscard]] int32_t peditHasVertexGroups();
[[nodiscard]] int32_t peditHasFaceFlipGroup();
// The macro-path handle of the point-edit tool: 1 when the press dragged it.
[[nodiscard]] bool macroHandleDrag(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
// Checks that the point-edit selection can be swept and prepares its
// groups: 0 when it can, -1 or -4 (a message shown) otherwise.
[[nodiscard]] int32_t peditPrepareSweep(Polyhedron* p, PeditRecord* rec);
