// The point-edit tool; see pedittool.h.
#include "core/model/pedit/pedittool.h"

#include <cmath>
#include <cstring>

#include "core/model/pedit/pedit.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshquery.h"

namespace {
PeditRecord* gActiveRecord = nullptr;
uint16_t gStateWord = 0;

void setCutPlane(PeditRecord* rec, Polyhedron* p, uint32_t loop, uint32_t through) {
    VertexGroup* g = peditLastGroup(rec);
    if (!g || !loop) return;
    float ln[3];
    (void)meshLoopNormal(p, loop, ln, nullptr);
    const float* d = g->cutDirection;
    float n[3] = {d[1] * ln[2] - d[2] * ln[1], d[2] * ln[0] - d[0] * ln[2],
                  d[0] * ln[1] - d[1] * ln[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0)
        for (float& x : n) x /= len;
    std::memcpy(g->planeNormal, n, sizeof n);
    const float* v = p->vertices + 3 * size_t{through};
    g->planeOffset = n[0] * v[0] + n[1] * v[1] + n[2] * v[2];
    g->kind = (g->kind & ~kVgroupKindMask) | kVgroupFaceCut;
}
}  // namespace

void peditSetActiveRecord(PeditRecord* rec) {
    gActiveRecord = rec;
}

void peditSetCurrentRecord(PeditRecord* rec) {
    gActiveRecord = rec;
}

PeditRecord* peditCurrentRecord() {
    return gActiveRecord;
}

void peditSetStateWord(uint16_t value) {
    gStateWord = value;
}

uint16_t peditGetStateWord() {
    return gStateWord;
}

void vgroupSetCutPlane(PeditRecord* rec, Polyhedron* p, uint32_t loop) {
    VertexGroup* g = peditLastGroup(rec);
    if (g && g->vertexCount) setCutPlane(rec, p, loop, g->vertices[0]);
}

void peditSetupFacePlane(PeditRecord* rec, Polyhedron* p, uint32_t loop) {
    VertexGroup* g = peditLastGroup(rec);
    if (g) setCutPlane(rec, p, loop, g->picked[0]);
}

void vgroupTakeLastPair(VertexGroup* g) {
    if (g->vertexCount < 2) return;
    g->picked[0] = g->vertices[g->vertexCount - 1];
    g->picked[1] = g->vertices[g->vertexCount - 2];
}
