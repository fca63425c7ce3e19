// The import's output device: the line list a page's painted paths go into
// (psimport.cpp).
#pragma once

#include <cstdint>
#include <vector>

// The polygon being collected.
struct PsImportRun {
    bool open;
    int32_t mode;    // 0 stroke, 1 fill, 2 eofill
    uint32_t count;  // vertices of the run
    uint32_t start;  // index-list position of its first index
    float last[2];
    float s1a[2], s1b[2], s2a[2], s2b[2];  // the last band: start and end on sides 1 and 2
    float half;                            // half the line width
    uint32_t colour;
};

struct PsImportDevice {
    float* vertices;  // x (negated device x), y, z per vertex
    uint32_t vertexCount;
    uint32_t vertexCapacity;
    uint32_t* indices;
    uint32_t indexCount;
    uint32_t indexCapacity;
    uint32_t pageVertexMark;
    uint32_t pageIndexMark;
    PsImportRun run;
    bool abort;
    bool content;
    float depth;
    void* result;   // the first page's polyhedron, or the group of the pages
    char name[64];  // the document's bare name: the name of every polyhedron
};
extern PsImportDevice gPsImport;

int32_t psImportGrowVertices(uint32_t n);
int32_t psImportGrowIndices(uint32_t n, int32_t quiet);
int32_t psImportIntersect(const float a1[2], const float a2[2], const float b1[2],
                          const float b2[2], float out[2]);
void psImportNextPage();
// Counters, page marks, run and flags back to their start (the line list is kept).
void psImportDeviceReset();
// Frees the line list.
void psImportDeviceFree();

// What one fill of a path adds to the line list before its loops are
// nested: the vertices (device x, y relative to where the path was), and
// the indices (vertex numbers from the first, the end markers, a 0 in
// place of each colour word), and the number of loops closed.
struct PsImportFillShape {
    std::vector<float> xy;
    std::vector<uint32_t> indices;
    int32_t loops;
    // Every coordinate is a multiple of 2 to the power lowBit and at most
    // reach in size: a move by multiples of that power stays exact while
    // the sums stay below 2^24 of it.
    int32_t lowBit = -1000;  // not known: every move is tested point by point
    float reach = 0;
    // How nesting the loops rewrote them (`nested`: vertex numbers from the
    // first, the end markers, a 0 in place of each colour word), known
    // from the first replay that moved every point exactly.
    std::vector<uint32_t> nested;
    int32_t nesting;  // kPsNestUnknown, kPsNestKnown or kPsNestAnew
};
inline constexpr int32_t kPsNestUnknown = 0;
inline constexpr int32_t kPsNestKnown = 1;
inline constexpr int32_t kPsNestAnew = 2;  // the nesting kept no rewrite: nest every fill
// Whether a fill would go into the line list now: nothing aborted, no run
// open, and the paint data passes the import's settings.
bool psImportFillReady();
// Walks the current path as a fill (paint mode set) and records what it
// added into `out`; the line list, the loop count and the depth are then
// as they were, and the path is emptied.
void psImportFillRecord(PsImportFillShape* out);
// Adds a recorded fill moved by (tx, ty) in the current colour and depth,
// as the walk of the moved path adds it, and steps to the next object.
void psImportFillReplay(const PsImportFillShape& shape, float tx, float ty);
// psImportFillReplay, then psImportFinishFill. The nesting sees only the
// differences of the fill's points, which a move keeps when it moves every
// point exactly (no rounding); such a fill takes the rewrite that the
// first exactly moved fill of the shape made, and keeps it in the shape.
void psImportFillReplayNested(PsImportFillShape* shape, float tx, float ty);
