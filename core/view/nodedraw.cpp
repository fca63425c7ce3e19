// Drawing helpers and the pick ray; see nodedraw.h.
#include "core/view/nodedraw.h"

#include "core/base/bbox.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/vector.h"
#include "core/view/redraw.h"
#include "core/view/view.h"

namespace {
void setPenFrom(DrawContext* req, const int32_t (&pens)[4]) {
    // Highlights 1-4 pick entries 0-3; any other value leaves the driver's pen as it is.
    if (req->highlight >= 1 && req->highlight <= 4)
        drvSetPen(req->driver, pens[req->highlight - 1]);
}
}  // namespace

void nodeDrawSetPen(DrawContext* req) {
    setPenFrom(req, {2, 4, 3, 5});
}

void nodeDrawSetLampPen(DrawContext* req) {
    setPenFrom(req, {2, 4, 7, 7});
}

// Returns 1 if the driver drew the outlines and 0 if it refused.
int32_t nodeDrawWire(DrawContext* req, const float* vertices, int32_t count, const int16_t* indices,
                     const Mx34* objectXform) {
    drvBeginObject(req->driver, req->object);
    if (!drvDrawOutlines(req->driver, req, vertices, count, indices, objectXform)) {
        req->status |= kRedrawRefused;
        return 0;
    }
    req->status |= kRedrawDrawn;
    // A selected object is marked as both drawn and refused, so callers must test the two bits
    // separately.
    if (req->selected) req->status |= kRedrawRefused;
    // Grows the driver's changed area by the object's screen rectangle, if the driver keeps one.
    if (IRect* changed = drvChangedRect(req->driver)) rectUnion(changed, &req->screenRect);
    return 1;
}

// The ray holds its origin in floats 0-2 and its direction in 3-5.
int32_t viewPickRay(View* view, void*, const int32_t* point, float* ray, Mx34* m) {
    if (!view || !view->eye || !view->driver) {
        // On failure the ray is zeroed but the matrix is left untouched.
        for (int i = 0; i < 6; ++i) ray[i] = 0;
        return errNotImplemented;
    }
    eyeScreenToEye(view->eye, view->driver, point, ray);
    // The direction is brought to unit length before the matrix that turns it to the z axis is
    // built.
    mxNormalize3f(ray + 3);
    (void)mxMakeDirToZMx3f(ray, ray + 3, m);
    return 0;
}
