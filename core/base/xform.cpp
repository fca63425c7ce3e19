// Transform records; see xform.h.
#include "core/base/xform.h"

#include <cstring>

#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/xformcarry.h"

namespace {
void stepInit(TransformRecord* t, uint16_t kind) {
    xformInit(t);
    t->kind = kind;
}

// The comparison is bytewise, so a matrix holding -0 where the identity has +0 counts as
// different. That costs the caller only its shortcut, not a correct result.
bool isIdentity(const Mx34& m) {
    return std::memcmp(&m, &kMxIdentity, sizeof m) == 0;
}

// A' and B' of a set of axes (position + three directions).
void axesMatrices(const float* position, const float* dirs, Mx34* a, Mx34* b) {
    (void)mxMakeRotAboutCenter3f(position, dirs, a, b, 1);
}
}  // namespace

void xformInit(TransformRecord* r) {
    r->kind = 0;
    r->s = r->sref = r->sInv = r->srefInv = r->a = r->b = kMxIdentity;
    std::memcpy(r->refAxes, kDefaultAxes, sizeof kDefaultAxes);
}

void xformInitFromNode(TransformRecord* r, void* node) {
    xformInit(r);
    if (node) {
        // The axes are twelve floats, a position and then three directions, hence the split at
        // axes + 3. Without a node or an axes aspect the defaults from xformInit stay, with A and
        // B as identities.
        if (const float* axes = static_cast<const float*>(nodeGetAspect(node, kAspectAxes))) {
            std::memcpy(r->refAxes, axes, sizeof r->refAxes);
            axesMatrices(axes, axes + 3, &r->a, &r->b);
        }
        uint16_t id = nodeGetClassId(node);
        if (id == kClassPeditRecord) r->kind |= kXformRefPedit;
        if (id == kClassDeformRecord) r->kind |= kXformRefDeform;
    }
    r->kind |= kXformRefAxes;
}

void xformTranslate(TransformRecord* r, const float* v, const float* axes) {
    double t[3] = {v[0], v[1], v[2]};
    if (axes) {
        t[0] = t[1] = t[2] = 0;
        for (int k = 0; k < 3; ++k) {
            if (v[k] == 0) continue;  // +0 and -0 are skipped
            // With axes given, v holds amounts along the three directions, one direction per row
            // of three floats. For v = (2,0,0) and a first row of (0,1,0) the world offset is
            // (0,2,0).
            for (int i = 0; i < 3; ++i) t[i] += double(v[k]) * axes[3 * k + i];
        }
    }
    // A zero move leaves the record untouched, kind included, so a record without any step still
    // reads as having none.
    if (t[0] == 0 && t[1] == 0 && t[2] == 0) return;
    TransformRecord step;
    stepInit(&step, kXformTranslate);
    for (int i = 0; i < 3; ++i) {
        // The matrices are 3x4 by rows, so the translation sits in elements 3, 7 and 11.
        step.s.m[4 * i + 3] = static_cast<float>(t[i]);
        step.sInv.m[4 * i + 3] = static_cast<float>(-t[i]);
    }
    xformCompose(r, &step);
}

void xformRotate(TransformRecord* r, const float* centre, const float* axis, float angle) {
    if (angle == 0) return;
    TransformRecord step;
    stepInit(&step, kXformRotate);
    mxMakeRotMx3f(centre, axis, angle, &step.s, &step.sInv);
    xformCompose(r, &step);
}

void xformScale(TransformRecord* r, const float* centre, const float* axes, int16_t bits, float f) {
    TransformRecord step;
    stepInit(&step, kXformScale);
    mxMakeScaleMx3f(centre, axes, bits, f, &step.s, &step.sInv);
    xformCompose(r, &step);
}

void xformFromAxes(TransformRecord* r, const float* position, const float* dirs, int32_t toOrigin) {
    TransformRecord step;
    stepInit(&step, 0);
    static const float kWorld[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int32_t k =
        mxMakeRotAboutCenter3f(position, dirs ? dirs : kWorld, &step.s, &step.sInv, toOrigin);
    if (k == 0) return;
    // The returned code classes the matrix just built: 0 means there is nothing to apply, 1 a pure
    // translation, which takes the short path in the composition, and other values a rotation.
    step.kind = k == 1 ? kXformTranslate : kXformRotate;
    xformCompose(r, &step);
}

void xformSetMatrix(TransformRecord* r, const Mx34* m) {
    TransformRecord step;
    // Setting all three move bits sends an arbitrary matrix down the full composition path. Its
    // sInv stays the identity, and the general bit marks the accumulated inverse as stale until
    // xformUpdateDerived computes it from S.
    stepInit(&step, kXformGeneral | kXformMoves);
    step.s = *m;
    xformCompose(r, &step);
}

void xformCompose(TransformRecord* r, const TransformRecord* t) {
    xformComposeCarrying(r, t, kXformCarryRef | kXformCarryRefAxes);
}

void xformComposeCarrying(TransformRecord* r, const TransformRecord* t, uint32_t parts) {
    uint16_t k = t->kind & kXformMoves;
    if (k == 0) return;
    const bool ref = parts & kXformCarryRef, refAxes = parts & kXformCarryRefAxes;
    if (k == kXformTranslate) {
        float v[3] = {t->s.m[3], t->s.m[7], t->s.m[11]};
        mxAddMxTranslation3f(&r->s, v);
        if (ref || refAxes) {
            // The step is in world space, while Sref and the reference axes live in reference
            // space. An offset only needs the rotation part of A, and S must have received v
            // before it is overwritten here.
            if (r->kind & kXformRefAxes) mxRotateVec3f(v, v, &r->a);
            if (ref) mxAddMxTranslation3f(&r->sref, v);
            if (refAxes)
                for (int i = 0; i < 3; ++i) r->refAxes[i] += v[i];
        }
        // Inverses compose in reverse order: the new step has to be undone first. Translations
        // commute, so while r holds nothing else the offsets can simply be added; after a rotation
        // or scale the order matters and a true pre-composition is needed.
        if (!(r->kind & (kXformRotate | kXformScale))) {
            float w[3] = {t->sInv.m[3], t->sInv.m[7], t->sInv.m[11]};
            mxAddMxTranslation3f(&r->sInv, w);
        } else {
            mxPreComposeInPlace3f(&r->sInv, &t->sInv);
        }
    } else {
        // Without the reference axes and with world reference axes, M below
        // is the step itself (the products give the same values, a zero's
        // sign aside); an Sref equal to S then stays equal to it.
        const bool world = ref && !refAxes && isIdentity(r->a) && isIdentity(r->b);
        // This must be tested before S changes below, as it compares the two matrices as they
        // stood before the step.
        const bool refIsS = world && std::memcmp(&r->sref, &r->s, sizeof r->s) == 0;
        if (r->kind & kXformMoves) {
            mxComposeInPlace3f(&r->s, &t->s);
            mxPreComposeInPlace3f(&r->sInv, &t->sInv);
        } else {
            // Without earlier moves S and its inverse are still identities, so a copy replaces two
            // products.
            r->s = t->s;
            r->sInv = t->sInv;
        }
        if (ref && refIsS) {
            r->sref = r->s;
        } else if (ref || refAxes) {
            Mx34 m;
            if (world) {
                m = t->s;
            } else {
                mxCompose3f(&r->b, &t->s, &m);  // B first, then the step
                mxComposeInPlace3f(&m, &r->a);  // then A: M = A x S x B
            }
            if (ref) mxComposeInPlace3f(&r->sref, &m);
            if (refAxes) {
                // The first three floats are a position and take the whole of M, translation
                // included; the nine after them are directions, which a translation must not
                // shift.
                mxTransformPoint3f(r->refAxes, r->refAxes, &m);
                mxRotateAxes3f(&m, r->refAxes + 3, r->refAxes + 3);
            }
        }
    }
    // The kind is updated last because the tests above need the bits from before this step. The
    // reference bits describe r's own axes and node, so those of t are not taken over.
    r->kind |= t->kind & (kXformGeneral | kXformMoves);
}

int32_t xformUpdateDerived(TransformRecord* r) {
    Mx34 sInv = r->sInv;
    if (r->kind & kXformGeneral) {
        int32_t rc = mxInvertMx3f(&r->s, &sInv);
        if (rc < 0) return rc;
    }
    // Both inversions work on locals and r is written only after the last one has succeeded, which
    // is what keeps it unchanged on an error.
    Mx34 refInv;
    int32_t rc = mxInvertMx3f(&r->sref, &refInv);
    if (rc < 0) return rc;
    Mx34 a2, b2;
    axesMatrices(r->refAxes, r->refAxes + 3, &a2, &b2);
    Mx34 out;
    mxCompose3f(&b2, &refInv, &out);  // B' first, then the inverse,
    mxComposeInPlace3f(&out, &a2);    // then A'
    r->sInv = sInv;
    // The complement is an int after promotion, hence the cast back: 0x4007 becomes 0x0007, so the
    // moves stay recorded and only the pending mark goes.
    r->kind &= static_cast<uint16_t>(~kXformGeneral);
    r->srefInv = out;
    return 0;
}

int32_t xformMakeInverse(TransformRecord* r) {
    int32_t rc = xformUpdateDerived(r);
    if (rc < 0) return rc;
    // Without moves S and Sref are still identities and there is nothing to exchange. Otherwise
    // each matrix trades places with its inverse, so calling this twice brings back the original
    // step.
    if (r->kind & kXformMoves) {
        Mx34 t = r->s;
        r->s = r->sInv;
        r->sInv = t;
        t = r->sref;
        r->sref = r->srefInv;
        r->srefInv = t;
    }
    return 0;
}

int32_t xformInverse(TransformRecord* r, TransformRecord* out) {
    // Pending inverses are computed in r itself, which is why r is not const: later calls find S
    // already inverted. On an error out is not written.
    int32_t rc = xformUpdateDerived(r);
    if (rc < 0) return rc;
    *out = *r;
    return xformMakeInverse(out);
}

int32_t xformComposeInverse(TransformRecord* r, TransformRecord* other) {
    TransformRecord inv;
    // The inverse is built in a separate record before r is touched, so a singular matrix in other
    // leaves r as it was. The steps of other stay the same, but its derived matrices are brought
    // up to date.
    int32_t rc = xformInverse(other, &inv);
    if (rc < 0) return rc;
    xformCompose(r, &inv);
    return 0;
}

void xformConjugateByAxes(const TransformRecord* r, const float* position, const float* dirs,
                          Mx34* out) {
    Mx34 a2, b2;
    axesMatrices(position, dirs, &a2, &b2);
    mxCompose3f(&a2, &r->sref, out);  // A'' first, then Sref,
    mxComposeInPlace3f(out, &b2);     // then B''
}
