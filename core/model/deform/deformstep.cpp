// Lattice point steps; see deformstep.h.
#include "core/model/deform/deformstep.h"

#include "core/base/matrix.h"
#include "core/base/xform.h"
#include "core/model/deform.h"

namespace {
// Minv x S x M, or for a translation Minv x (M moved by S's translation).
void localStep(const Lattice* lat, const Mx34* s, bool translateOnly, Mx34* out) {
    // Points are stored in lattice space: M takes them to world space, S moves them there and Minv
    // brings them back. So lat->inverse must match head.xform; deformToolBeginDrag renews it
    // before a drag.
    Mx34 m = lat->head.xform;
    if (translateOnly) {
        float t[3] = {s->m[3], s->m[7], s->m[11]};
        mxAddMxTranslation3f(&m, t);
    } else {
        mxComposeInPlace3f(&m, s);  // M first, then S
    }
    mxCompose3f(&m, &lat->inverse, out);  // then Minv
}

// Points change in place, so an index listed twice is moved twice.
void movePoints(Lattice* lat, const uint32_t* idx, uint32_t count, const Mx34* l) {
    for (uint32_t k = 0; k < count; ++k) {
        if (idx[k] >= lat->pointCount) continue;  // an index from a file
        float* p = lat->points + 3 * idx[k];
        mxTransformPoint3f(p, p, l);
    }
}
}  // namespace

int32_t deformRecApplyXform(void* deformRecord, const TransformRecord* r) {
    DeformRecord* rec = static_cast<DeformRecord*>(deformRecord);
    Lattice* lat = static_cast<Lattice*>(rec->head.parent);
    if (!lat) return 0;
    bool turn = r->kind & (kXformRotate | kXformScale);
    if (!turn && !(r->kind & kXformTranslate)) return 0;
    Mx34 l1, l2;
    localStep(lat, &r->s, !turn, &l1);
    bool second = rec->secondSel && rec->secondCount;
    if (second) localStep(lat, &r->sInv, !turn, &l2);
    // The alternative selection replaces the main one for the move, while deformRecUpdateCenter
    // reads only sel.
    if (rec->altSel) {
        movePoints(lat, rec->altSel, rec->altCount, &l1);
    } else {
        movePoints(lat, rec->sel, rec->selCount, &l1);
    }
    if (second) movePoints(lat, rec->secondSel, rec->secondCount, &l2);
    return 0;
}

int32_t deformRecUpdateCenter(void* deformRecord) {
    DeformRecord* rec = static_cast<DeformRecord*>(deformRecord);
    Lattice* lat = static_cast<Lattice*>(rec->head.parent);
    if (!lat || rec->selCount == 0 || !rec->sel) return 0;
    double sum[3] = {0, 0, 0};
    uint32_t used = 0;
    for (uint32_t k = 0; k < rec->selCount; ++k) {
        if (rec->sel[k] >= lat->pointCount) continue;
        for (int i = 0; i < 3; ++i) sum[i] += lat->points[3 * rec->sel[k] + i];
        ++used;
    }
    // If every index was out of range, the old centre stays and there is no division by zero.
    if (!used) return 0;
    float mid[3] = {float(sum[0] / used), float(sum[1] / used), float(sum[2] / used)};
    // The mean is still in lattice space, so M has to carry it to world space: points at x = 0 and
    // x = 4 give 2 before M is applied.
    mxTransformPoint3f(mid, rec->head.axes, &lat->head.xform);
    return 0;
}
