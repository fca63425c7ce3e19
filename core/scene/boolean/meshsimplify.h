// Cleaning of half-edge tables after Booleans and conversions: degenerate
// faces are split at their coincident corners, zero-length edges and two-
// corner faces removed, neighbouring faces in one plane optionally joined
// (state BooleanOptions bit 1, "Delete Edges") and superfluous vertices on
// straight edges removed. The tolerance is the Boolean one as last set.
#pragma once

struct Polyhedron;

// The tables must exist.
void meshMergeCoplanarFaces(Polyhedron* p);
