// The import's output device: the line list a page's painted paths go into
// (psimport.cpp).
#pragma once

#include <cstdint>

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
