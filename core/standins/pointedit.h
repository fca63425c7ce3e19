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
[[nodiscard]] int32_t peditStepTrackType();
int32_t peditReapplyStage(PeditRecord* rec);
// What the point edit in progress allows: slicing, separating the
// selection.
[[nodiscard]] int32_t peditSliceAllowed();
[[nodiscard]] int32_t peditSelectionSeparable(void* obj);
