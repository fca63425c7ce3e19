// Cut traces and cut-path insertion: where a cut (a segment between two
// vertices of a face, a line across a face, a plane across one face or
// all faces) crosses the faces of a point-edited polyhedron, what inserting
// it adds, its preview, and its insertion into the half-edge tables as new
// vertices on crossed edges and new edges across faces. The cut's vertices
// and edges become the last vertex group's. Callers run trace, count,
// (preview), insert, and roll the tables back (meshRollback) on failure.
#pragma once
#include <cstdint>

struct PeditRecord;
struct Polyhedron;
struct SweepCornerRecord;

// Link flags of a crossing.
inline constexpr uint16_t kCutLinkNext = 1;
inline constexpr uint16_t kCutLinkPrev = 2;
inline constexpr uint16_t kCutEdgeSum = 4;  // edge holds the sum of two edge numbers

// One crossing of the cut with a face boundary. A record with kMeshNone in
// edge and -1 in vertex is empty (arrays start with every bit set).
struct CutCrossing {
    uint32_t edge;
    int32_t vertex;  // -1: inside the edge
    uint16_t flags;
    float point[3];
};
static_assert(sizeof(CutCrossing) == 24);

// Per loop: the loop's first crossing and the count of its crossings, or
// kCutWholeFace (the face with its holes lies on the cut) or kCutWholeLoop.
struct CutLoopRange {
    uint32_t first;
    int32_t count;
};
static_assert(sizeof(CutLoopRange) == 8);
inline constexpr int32_t kCutWholeFace = -1;
inline constexpr int32_t kCutWholeLoop = -2;

// The split table: records numbered from 1, 0 = none.
struct CutSplitRecord {
    uint32_t a, b, newVertex;
    uint32_t prevA, prevB;  // latest earlier records with the same a, the same b
};

// The working record of one point-edit operation, zeroed by its maker.
struct PeditOpContext {
    PeditRecord* record;
    uint32_t pickVertex;  // the picked vertex
    int32_t pickEdge;     // the picked edge, -1 for none
    CutCrossing* crossings;
    CutLoopRange* ranges;  // loop count + 1 entries
    int32_t crossingCapacity;
    int32_t crossingCount;  // records written
    int32_t crossedFaces;
    int32_t faceSplits;
    int32_t boundarySteps;
    int32_t pathVertices;
    int32_t edgeSplits;
    SweepCornerRecord* corners;
    int32_t cornerCount;
    // The slice drag's moving plane.
    float dragOffset;
    float dragLower;
    float dragUpper;
};

// Fills the context's buffers for tracing over the record's polyhedron:
// crossings for the whole object (2 per edge) or one face (2), all bits
// set, and zeroed ranges. -1 without memory (nothing kept).
int32_t cutContextAlloc(PeditOpContext* ctx, PeditRecord* rec, int32_t wholeObject);
void cutContextFree(PeditOpContext* ctx);

// The plane {p : normal . p = d} through one face (loop > 0) or all faces
// (loop 0). The crossing count; 0 when a face is only grazed.
int32_t cutTracePlane(PeditOpContext* ctx, uint32_t loop, const float* normal, float d);
// A cut between vertices a and b of the face of the edge's first half-edge.
int32_t cutTraceSegment(PeditOpContext* ctx, uint32_t edge, uint32_t a, uint32_t b);
// Keeps of a one-face trace the records from the one at a to the one at b
// (b >= 0) or, with b = -1, to the one on the edge.
int32_t cutTrimToSegment(PeditOpContext* ctx, uint32_t a, int32_t b, uint32_t edge, uint32_t loop);
// Links the crossings of each face and counts what insertion adds;
// non-zero when the cut is valid. kind: the vertex-group kind.
int32_t cutCountPath(PeditOpContext* ctx, uint32_t kind);
// The group's own points and draw list from the linked crossings: 0, -1.
int32_t cutBuildPreview(PeditOpContext* ctx);
// Inserts the cut: 0, or -1 (the caller rolls the tables back).
int32_t cutInsertPath(PeditOpContext* ctx);

// Writes record number count + 1 at table[count] and links it to the
// latest earlier records with the same ends.
void cutSplitAdd(CutSplitRecord* table, uint32_t count, uint32_t a, uint32_t b,
                 uint32_t newVertex);
// Rewrites a strip list so that each split's new vertex stands between its
// two ends wherever they are consecutive. The end of the output, or null
// when the output is full. nested false: no record splits a piece of an
// edge split by another (one pass over distinct edges), so the pieces are
// not looked up again.
int32_t* cutStripsInsertSplits(const CutSplitRecord* splits, uint32_t count, int32_t* out,
                               uint32_t outCapacity, const int32_t* strips, uint32_t stripCount,
                               bool nested = true);
