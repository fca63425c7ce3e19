// Frames of axes blocks; see frame.h.
#include "core/scene/nodes/frame.h"

#include "core/base/matrix.h"

void frameAxesToWorld(const float* a, Mx34* out) {
    // Axes are stored one after another but become columns: local (1, 0, 0) lands on the origin
    // plus the x axis.
    for (int r = 0; r < 3; ++r) {
        out->m[4 * r] = a[3 + r];
        out->m[4 * r + 1] = a[6 + r];
        out->m[4 * r + 2] = a[9 + r];
        out->m[4 * r + 3] = a[r];
    }
}

void frameWorldToAxes(const float* a, Mx34* out) {
    Mx34 m;
    frameAxesToWorld(a, &m);
    (void)mxInvertMx3f(&m, out);
}

// A scale along the object's own z, however the object is turned, comes out here as a change of
// element 10 alone. Passing the result to frameUnconjugate gives s back.
void frameConjugate(const float* axes, const Mx34* s, Mx34* out) {
    Mx34 a, w, t;
    frameAxesToWorld(axes, &a);
    frameWorldToAxes(axes, &w);
    mxCompose3f(&a, s, &t);    // a then s
    mxCompose3f(&t, &w, out);  // then w
}

void frameUnconjugate(const float* axes, const Mx34* m, Mx34* out) {
    Mx34 a, w, t;
    frameAxesToWorld(axes, &a);
    frameWorldToAxes(axes, &w);
    mxCompose3f(&w, m, &t);
    mxCompose3f(&t, &a, out);
}
