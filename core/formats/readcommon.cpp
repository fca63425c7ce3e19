// Common steps of the object readers; see readcommon.h.
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/formats/readcommon.h"

#include <cstring>

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/formats/normalise.h"
#include "core/model/pick.h"
#include "core/model/objcmd.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {
// Tidies and completes the polyhedra that object readers build. fmtFinishPolyh first removes faces
// with impossible vertex indices, then welds and removes marked faces, and last builds edge strips
// from what is left. Removal leaves null slots that fmtCompactFaces closes, so hasEdge can use the
// face pointers untested. The number of removed faces adds up in gDropped from call to call until
// it is reset.
int32_t gDropped = 0;

bool loopNamesMissing(const FaceCorner* c, int16_t n, uint32_t vertexCount) {
    for (int16_t k = 0; k < n; ++k) {
        if (c[k].vertex >= vertexCount) return true;
    }
    return false;
}

void clampUvs(FaceCorner* c, int16_t n, uint32_t uvCount) {
    for (int16_t k = 0; k < n; ++k) {
        if (c[k].uv >= uvCount) c[k].uv = 0;
    }
}

// Faces naming a vertex beyond the array are removed; their count is kept
// for the import's report.
int32_t dropBadFaces(Polyhedron* p) {
    int32_t dropped = 0;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        PolyFace* f = p->faces[i];
        // A null slot counts as bad too, which sends it through the same count and compaction; the
        // test on f comes first so that a null is not read.
        bool bad = !f || loopNamesMissing(f->corners, f->count, p->vertexCount);
        for (uint8_t h = 0; !bad && h < f->holeCount; ++h)
            bad = loopNamesMissing(f->holes[h]->corners, f->holes[h]->count, p->vertexCount);
        if (bad) {
            faceFree(&p->faces[i]);
            ++dropped;
            continue;
        }
        clampUvs(f->corners, f->count, p->uvCount);
        for (uint8_t h = 0; h < f->holeCount; ++h)
            clampUvs(f->holes[h]->corners, f->holes[h]->count, p->uvCount);
    }
    // The result can be ignored: when shrinking fails, p->faces still points to the old, larger
    // block and faceCount already fits its contents.
    if (dropped) (void)fmtCompactFaces(p);
    return dropped;
}

// Edge strips are missing after a build only when memory ran out, unless
// the faces have no edge to draw at all.
bool hasEdge(const Polyhedron* p) {
    // The closing edge from the last corner to the first needs no test of its own: if all
    // neighbouring pairs are equal, as in 5 5 5, the last equals the first too.
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        for (int16_t k = 1; k < f->count; ++k) {
            if (f->corners[k].vertex != f->corners[k - 1].vertex) return true;
        }
    }
    return false;
}
}  // namespace

void fmtReplaceVertexIndex(Polyhedron* p, uint32_t from, uint32_t to) {
    for (int32_t i = 0; i < p->faceCount; ++i) {
        PolyFace* f = p->faces[i];
        if (!f) continue;
        for (int16_t k = 0; k < f->count; ++k) {
            if (f->corners[k].vertex == from) f->corners[k].vertex = to;
        }
    }
}

int32_t fmtCompactFaces(Polyhedron* p) {
    int32_t kept = 0;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        if (p->faces[i]) p->faces[kept++] = p->faces[i];
    }
    if (kept == p->faceCount) return 0;
    p->faceCount = kept;
    if (kept == 0) {
        memFreeAndClear(&p->faces);
        return 0;
    }
    void* shrunk = memRealloc(p->faces, size_t(kept) * sizeof(PolyFace*));
    if (!shrunk) return errNoMemory;
    p->faces = static_cast<PolyFace**>(shrunk);
    return 0;
}

int32_t fmtWeldMarkedFaces(Polyhedron* p) {
    bool freed = false;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        PolyFace* f = p->faces[i];
        if (!f || !(f->flags & kFaceFlag04)) continue;
        for (int16_t a = 0; a < f->count; ++a) {
            for (int16_t b = a + 1; b < f->count; ++b) {
                int32_t va = static_cast<int32_t>(f->corners[a].vertex);
                int32_t vb = static_cast<int32_t>(f->corners[b].vertex);
                if (va < 0 || vb < 0 || uint32_t(va) >= p->vertexCount ||
                    uint32_t(vb) >= p->vertexCount)
                    continue;
                // Written as a negated less-than so that a NaN distance also counts as apart.
                if (!(mxDistanceToPoint3f(p->vertices + 3 * va, p->vertices + 3 * vb) < 1e-15f))
                    continue;
                // The lower index survives. With corners 7 and 3 at one place, outline corners
                // naming 7 anywhere in the polyhedron change to 3; corner a then no longer holds
                // va, so the inner loop stops.
                if (vb < va) {
                    fmtReplaceVertexIndex(p, uint32_t(va), uint32_t(vb));
                    break;
                }
                fmtReplaceVertexIndex(p, uint32_t(vb), uint32_t(va));
                // Read back as int32_t this is -1, so the range test above skips the corner for
                // the rest of this face, which is freed afterwards.
                f->corners[b].vertex = 0xFFFFFFFFu;
            }
        }
        faceFree(&p->faces[i]);
        freed = true;
    }
    return freed ? fmtCompactFaces(p) : 0;
}

// On cancel the wait cursor has not begun, so fmtReaderEnd belongs only to a call that returned 0.
int32_t fmtReaderBegin() {
    if (!optDlgRun(1135)) return errCancelled;
    cursorBeginWait();
    return 0;
}

void fmtReaderEnd() {
    statusShowMessage(0);
    cursorEndWait();
}

int32_t fmtFinishPolyh(Polyhedron* p) {
    if (int32_t n = dropBadFaces(p)) fmtDroppedFacesAdd(n);
    statusShowMessage(kStrBuildingLineList);
    (void)fmtWeldMarkedFaces(p);
    polyhBuildEdges(p);
    // Missing strips are an error only when some face has two differing neighbouring corners; a
    // polyhedron left without faces passes.
    if (!p->edgeStrips && hasEdge(p)) return errNoMemory;
    return 0;
}

void fmtFinishObject(void* object, uint16_t walkFlag, uint32_t titleId) {
    const uint16_t options = svGet(kStateObjectImportFlags);
    if (options & kImportCentre) (void)fmtCenterTree(object, walkFlag);
    char title[128];
    (void)resLoadString(titleId, title, sizeof title);
    (void)fmtScaleToFit(title, object, walkFlag, svGet(kStateObjectImportUnits), 4.0f, nullptr);
    if (options & kImportFixNormals) (void)polyhOrientFacesTree(object, 1);
}

void fmtDroppedFacesReset() {
    gDropped = 0;
}
int32_t fmtDroppedFaces() {
    return gDropped;
}
void fmtDroppedFacesAdd(int32_t n) {
    gDropped += n;
}
void fmtDroppedFacesReport() {
    // The count is not cleared here: a second report without fmtDroppedFacesReset shows the same
    // number again.
    if (gDropped <= 0) return;
    char title[80];
    (void)resLoadString(kStrError, title, sizeof title);
    (void)msgBoxInfoFmt(title,
                        "%ld faces named vertices that are not in the file and were left out.",
                        static_cast<long>(gDropped));
}

float* fmtAllocFloats(uint64_t n) {
    // The limit is tested by division before the multiplication, so the byte size cannot wrap.
    // With 4-byte floats, 536870912 entries, exactly 2^31 bytes, still pass.
    if (n == 0 || n > (uint64_t(1) << 31) / sizeof(float)) return nullptr;
    return static_cast<float*>(memAlloc(size_t(n) * sizeof(float)));
}

PolyFace** fmtAllocFaces(uint64_t n) {
    if (n == 0 || n > (uint64_t(1) << 31) / sizeof(PolyFace*)) return nullptr;
    return static_cast<PolyFace**>(memCalloc(size_t(n) * sizeof(PolyFace*)));
}
