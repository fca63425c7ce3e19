// The steps every object reader shares: the object import options, the
// finishing of each polyhedron (welding of marked faces, edge strips), the
// finishing of the whole object (centring, unit scale, orientation), and
// the check that keeps faces from naming vertices that do not exist.
//
// Skeleton of a reader: fmtReaderBegin (options dialog, wait cursor);
// read; fmtFinishPolyh on every polyhedron; fmtFinishObject on what was
// produced; fmtReaderEnd on every path out.
#pragma once
#include <cstdint>

#include "core/base/stateids.h"

struct Polyhedron;
struct PolyFace;

// The object import options (state variables).
inline constexpr uint16_t kImportCentre = 1;
inline constexpr uint16_t kImportFixNormals = 2;

// Welds the vertices of faces flagged 0x04 and removes those faces; 0, or
// errNoMemory when the face array could not be shrunk.
int32_t fmtWeldMarkedFaces(Polyhedron* p);
// Every outline corner naming vertex `from` names `to` instead.
void fmtReplaceVertexIndex(Polyhedron* p, uint32_t from, uint32_t to);
// Closes the null slots of the face array (order kept) and shrinks it; 0,
// or errNoMemory when shrinking failed (count already the new one).
int32_t fmtCompactFaces(Polyhedron* p);

// Options dialog (errCancelled) and wait cursor; 0.
[[nodiscard]] int32_t fmtReaderBegin();
// Status text cleared, wait cursor ended.
void fmtReaderEnd();
// Drops the faces that name a missing vertex (counted for the import's
// report), zeroes texture-vertex indices out of range, then shows
// "Building Line List...", welds and builds the edge strips; 0 or
// errNoMemory when the edge strips could not be made.
[[nodiscard]] int32_t fmtFinishPolyh(Polyhedron* p);
// Centring, scaling (title string id) and orientation repair as the
// options say; walkFlag 1 works on the whole tree.
void fmtFinishObject(void* object, uint16_t walkFlag, uint32_t titleId);

// The count of faces dropped since the last reset, and its report (an
// information box, only when some were dropped).
void fmtDroppedFacesReset();
[[nodiscard]] int32_t fmtDroppedFaces();
void fmtDroppedFacesAdd(int32_t n);
void fmtDroppedFacesReport();

// New polyhedron arrays, owned by the polyhedron once stored: null without
// memory or for a count of 0.
[[nodiscard]] float* fmtAllocFloats(uint64_t n);
[[nodiscard]] PolyFace** fmtAllocFaces(uint64_t n);
