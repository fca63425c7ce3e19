// The Boolean engine's process-wide state, in one record: the tolerance,
// the progress line, the two face box trees of a run and the scratch of
// their queries. A run resets everything but the tolerance when it starts,
// so a failed run leaves nothing behind for the next.
#pragma once
#include <cstdint>

#include "core/scene/boolean/boolbox.h"
#include "core/scene/halfedge/halfedge.h"

struct BoolBoxIndex;

// A contact recorded on an edge: t along the edge, the point, and the
// vertex of the other operand it coincides with, the other operand's edge
// it crosses, or the other operand's face it pierces (-1 each: none).
struct BoolEdgeHit {
    BoolEdgeHit* next;
    float t;
    float point[3];
    int32_t vertex;
    int32_t crossedEdge;
    int32_t face;
};

// A vertex of A coinciding with a vertex of B.
struct BoolVertexPair {
    BoolVertexPair* next;
    uint32_t a, b;
};

// A vertex of one operand inside a face of the other. For a first-run
// vertex, the point where a way along its own surface meets the face's
// plane (the face as it was before any slit), and its side of that plane
// (+1 outside, -1 inside, 0 none to settle).
struct BoolVertexInFace {
    BoolVertexInFace* next;
    uint32_t vertex, face;
    float foot[3];
    int32_t planeSide;
};

// A label recorded at a contact: for a corner (its half-edge against a face
// of the other operand) or for a vertex. +1 outside, -1 inside the other.
struct BoolLabel {
    uint32_t key;   // half-edge or vertex
    uint32_t face;  // corner labels only
    int32_t label;
};

struct BoolLabelList {
    BoolLabel* items;
    uint32_t count, capacity;
};

// One closed section curve in one operand: the half-edges at the cut and
// their loops; the far loops and flags are filled by the classification.
struct BoolSectionRecord {
    uint32_t half[2];
    uint32_t loop[2];
    uint32_t farLoop[2];
    uint32_t flags;
};

// One logged topology step of the tracing. Kinds: 1 edge added (face
// split), 2 two loops joined by an edge, 3 edge removed between two faces,
// 4 edge removed inside one face (ring made).
struct BoolStep {
    int32_t kind;
    int32_t side;  // 0 A, 1 B
    uint32_t edge;
    uint32_t half[2];
    uint32_t neighbour[2];
};

struct BoolEngineState {
    float precision;  // the tolerance of every Boolean test and of the mesh clean-up
    // Progress line.
    int32_t progressBase;
    int32_t progressShown;
    int32_t progressIncrement;
    int32_t progressTicks;
    float progressScale;
    uint32_t progressText;
    // Face box trees of A and B over their common box, and query scratch.
    BoolBoxNode treeA;
    BoolBoxNode treeB;
    int32_t insertDepth;
    BoolBoxNode* queryResult;
    // The flat read-only copies of the last built trees (boolbox.cpp), one
    // per tree root that is still built.
    BoolBoxIndex* boxIndex[2];
    // Contacts: per-edge hit lists of A (0) and B (1), ordered by t, largest
    // first, with their edge counts and hit totals; the vertex contacts in
    // arrival order (tails for appending).
    BoolEdgeHit** hits[2];
    uint32_t hitEdges[2];
    uint32_t hitCount[2];
    BoolVertexPair* pairs;
    BoolVertexPair** pairsTail;
    BoolVertexInFace* inFace[2];  // [0]: A vertices in B faces, [1]: B vertices in A faces
    BoolVertexInFace** inFaceTail[2];
    uint32_t firstRunVertices[2];  // vertex counts of A and B before any split
    // Section pairs: slit edges of A and B, sorted by the slit's position.
    uint32_t* sectionEdges[2];
    uint32_t sectionCount, sectionCapacity;
    BoolLabelList cornerLabels[2];
    // Contact vertices of A and B (one byte each, 1: a contact) while the
    // contacts are processed.
    uint8_t* contactMarks[2];
    uint32_t contactMarkCount[2];
    BoolLabelList vertexLabels[2];
    // Tracing: open ends, closed curves, the step log and the failed points.
    uint32_t* openEnds[2];
    uint32_t openCount;
    BoolSectionRecord* records[2];
    uint32_t recordCount, recordCapacity;
    BoolStep* log;
    uint32_t logCount, logCapacity;
    float* failedPoints;
    uint32_t failedCount, failedCapacity;
    int32_t failureCount;
};

// The one state record; constant-initialized, so it is there before any
// other initializer runs.
extern BoolEngineState gBoolEngineState;

[[nodiscard]] inline BoolEngineState& boolEngineState() {
    return gBoolEngineState;
}

// The tolerance, set by the Boolean tool before each run (initially 0.0005).
// Whether edge e still joins two faces (false past the table's end and
// for an edge a kill left without its half-edges).
inline bool boolEdgeLive(const Polyhedron* p, uint32_t e) {
    if (e >= p->mesh.edgeCount) return false;
    const MeshEdge& x = meshEdges(p)[e];
    return x.half[0] != kMeshNone && x.half[1] != kMeshNone;
}

inline float& BoolPrecision = boolEngineState().precision;

// The showing half of a tick, once 101 ticks have passed since the last
// showing: percent = base + trunc(index / scale), shown (with the current
// progress text) when it changed.
void boolProgressShow(int32_t index);

// One tick of the current stage: percent = base + trunc(index / scale);
// shown (with the current progress text) when it changed and 101 ticks
// have passed since the last showing. Called for every edge and face of a
// run, so the count stays inline.
inline void boolProgressTick(int32_t index) {
    BoolEngineState& s = boolEngineState();
    s.progressTicks += s.progressIncrement;
    if (s.progressTicks >= 101) boolProgressShow(index);
}
// Progress back to its start: base 0, nothing shown, increment 1.
void boolProgressReset();
