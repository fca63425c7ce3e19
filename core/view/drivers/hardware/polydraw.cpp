// Polyhedron drawing of the hardware drivers, ThreeDR forms: every vertex
// taken into eye space and projected once per draw into one work array
// that all faces share, the screen box as the dirty rectangle, faces that
// turn away or lie wholly behind the eye dropped, the rest handed to the
// face emitters. Also the back-face test and the normal matrix that both
// hardware drivers use.
#include "core/view/drivers/hardware/polydraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/scratch.h"
#include "core/base/vector.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/nodes/group.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/special/paint3d.h"
#include "core/view/drivers/hardware/linewalk.h"
#include "core/view/drivers/threedr/threedr.h"
#include "platform/r3d/r3d.h"

namespace {
// Draws whole polyhedra by projecting each vertex once and letting the faces index the result.
// threeDRDrawPolyhedron first tries the line styles, then tests the screen box against the clip
// rectangle, fills the work array, and sends each face that survives the back-face and depth tests
// to a simple or a general emitter. threeDRDrawTexturedFaces does the same with one texture and no
// clip test. Work array positions are 16.16 values held in floats, and the array must be freed the
// way it was allocated. The helpers with the drv prefix write nothing to ThreeDR's list
// themselves.
constexpr float kLimit = 2147418112.0f;
constexpr int16_t kPresetTop = 1, kPresetFront = 2, kPresetLeft = 3;

struct Projector {
    float sx, sy, cx, cy;
    bool parallel;
    // Eye-space point to 16.16 screen units; depth kept as it is.
    void project(const float* e, float* out) const {
        const float z = e[2];
        // Points closer to the eye plane than NearPlaneZ are left undivided. Behind the eye the
        // factor is 1 / |z|, so x and y keep their sign instead of being mirrored.
        float k = 1.0f;
        if (!parallel) {
            if (z >= NearPlaneZ)
                k = 1.0f / z;
            else if (z <= -NearPlaneZ)
                k = -1.0f / z;
        }
        // With sx and cx both 400 * 65536, the point x = 2 at depth 4 gives 0.5 * 400 + 400 = 600
        // pixels, stored as 39321600.
        out[0] = e[0] * k * sx + cx;
        out[1] = e[1] * k * sy + cy;
        out[2] = z;
    }
};

// The factor 65536 is folded into scale and centre here, so project needs no further step to reach
// 16.16.
Projector projector(const DriverInstance* d, const EyeNode* eye) {
    return Projector{d->halfWidth * eye->scaleX * 65536.0f, d->halfHeight * eye->scaleY * 65536.0f,
                     d->centreX * 65536.0f, d->centreY * 65536.0f,
                     (eye->eyeFlags & kEyeParallel) != 0};
}

void eyeMatrixOf(const Polyhedron* p, const EyeNode* eye, Mx34* out) {
    mxCompose3f(&p->head.xform, &eye->viewBasis, out);
}

struct ClipRect {
    bool on;
    float x0, y0, x1, y1;
};

ClipRect clipRect(ThreeDRDriver* t) {
    ClipRect c{};
    // Without a context or with bit 0x100 clear, on stays false, and callers must not use the zero
    // rectangle.
    if (!t->renderContext || !(R3dGetState(t->renderContext, 1) & 0x100)) return c;
    c.on = true;
    // Brought to 16.16 so that the edges compare directly with projected positions.
    c.x0 = float(R3dGetState(t->renderContext, 0x38)) * 65536.0f;
    c.y0 = float(R3dGetState(t->renderContext, 0x39)) * 65536.0f;
    c.x1 = float(R3dGetState(t->renderContext, 0x3A)) * 65536.0f;
    c.y1 = float(R3dGetState(t->renderContext, 0x3B)) * 65536.0f;
    return c;
}

bool visible(const ClipRect& c, float minX, float minY, float maxX, float maxY) {
    // Boxes that merely touch the clip edge count as visible.
    return minX <= c.x1 && maxX >= c.x0 && minY <= c.y1 && maxY >= c.y0;
}

// The screen box of the projected vertices as the dirty rectangle.
void screenBox(DriverInstance* d, const float* pv, uint32_t n, float box[4]) {
    // Starts inside out, so the first vertex sets all four sides.
    box[0] = box[1] = 3.0e38f;
    box[2] = box[3] = -3.0e38f;
    for (uint32_t i = 0; i < n; ++i) {
        box[0] = std::min(box[0], pv[3 * i]);
        box[1] = std::min(box[1], pv[3 * i + 1]);
        box[2] = std::max(box[2], pv[3 * i]);
        box[3] = std::max(box[3], pv[3 * i + 1]);
    }
    // Clamped while still a float, because converting a float beyond the integer range is
    // undefined.
    auto px = [](float v) { return int32_t(std::clamp(v / 65536.0f, -32768.0f, 32767.0f)); };
    IRect& r = d->dirtyRect;
    // Replaces the dirty rectangle and cuts it to the window, while box keeps the uncut values for
    // the clip test. An object wholly off to the right ends up inverted: pixels 900..950 in a
    // window of 800 give x0 = 900 and x1 = 799.
    r.x0 = int16_t(std::max(0, px(box[0])));
    r.y0 = int16_t(std::max(0, px(box[1])));
    r.x1 = int16_t(std::min(d->width - 1, px(box[2])));
    r.y1 = int16_t(std::min(d->height - 1, px(box[3])));
}

// Holds x and y within 32767 * 65536 = 2147418112, the largest whole pixel that signed 16.16 can
// carry. Depth is left alone.
void limit(float* pv, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        pv[3 * i] = std::clamp(pv[3 * i], -kLimit, kLimit);
        pv[3 * i + 1] = std::clamp(pv[3 * i + 1], -kLimit, kLimit);
    }
}

// Tries scratch memory first and then the heap; null means that both failed. The flag records
// which one answered, and freeWork needs it to give the block back to the right allocator. Asking
// for at least 8 vertices keeps the size above zero.
float* workArray(uint32_t n, bool* scratch) {
    const size_t bytes = size_t(std::max<uint32_t>(n, 8)) * 3 * sizeof(float);
    if (auto* p = static_cast<float*>(scratchAlloc(bytes))) {
        *scratch = true;
        return p;
    }
    *scratch = false;
    return static_cast<float*>(memAlloc(bytes));
}

void freeWork(float* p, bool scratch) {
    if (scratch)
        scratchFree(p);
    else
        memFree(p);
}

// Triangles without holes stay simple even when partly behind the eye. A quad does so only if no
// corner is behind and geoPointInTriangle accepts it; everything else needs the general emitter.
bool simpleFace(const PolyFace* f, const float* vertices, int32_t behind) {
    if (f->holeCount || f->count >= 5) return false;
    if (behind && f->count != 3) return false;
    if (f->count == 4) return geoPointInTriangle(f, vertices) != 0;
    return true;
}
}  // namespace

// Makes the three columns unit length and perpendicular, each losing its part along the earlier
// ones, so the first column's direction has priority. The fourth column, the translation, is
// copied. As the columns are read out before anything is written, in and out may be the same
// matrix.
void drvOrthonormalMatrix(const Mx34* in, Mx34* out) {
    float a[3], b[3], c[3];
    for (int r = 0; r < 3; ++r) {
        a[r] = in->m[4 * r];
        b[r] = in->m[4 * r + 1];
        c[r] = in->m[4 * r + 2];
    }
    auto dotv = [](const float* u, const float* v) {
        return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    };
    (void)mxNormalize3f(a);
    float k = dotv(b, a);
    for (int r = 0; r < 3; ++r) b[r] -= k * a[r];
    (void)mxNormalize3f(b);
    k = dotv(c, a);
    for (int r = 0; r < 3; ++r) c[r] -= k * a[r];
    k = dotv(c, b);
    for (int r = 0; r < 3; ++r) c[r] -= k * b[r];
    (void)mxNormalize3f(c);
    const float cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                            a[0] * b[1] - a[1] * b[0]};
    // A mirroring matrix gives a left-handed set, and negating all three axes makes it
    // right-handed. Scale (1, 1, -1) has cross product (0, 0, 1) against c = (0, 0, -1), so the
    // diagonal becomes (-1, -1, 1).
    if (dotv(cross, c) < 0)
        for (int r = 0; r < 3; ++r) a[r] = -a[r], b[r] = -b[r], c[r] = -c[r];
    for (int r = 0; r < 3; ++r) {
        out->m[4 * r] = a[r];
        out->m[4 * r + 1] = b[r];
        out->m[4 * r + 2] = c[r];
        out->m[4 * r + 3] = in->m[4 * r + 3];
    }
}

// Returns nonzero for a face to be dropped. normalOut is filled in every case and isn't unit
// length, so callers normalise it before use. worldVertices may be null; otherwise it must be
// indexed like the polyhedron's own vertices.
int32_t drvFaceIsBackFacing(Polyhedron* p, PolyFace* f, EyeNode* eye, DriverInstance* d,
                            float normalOut[3], const float* worldVertices) {
    float a[3], b[3], c[3];
    auto world = [&](int k, float* out) {
        const uint32_t v = f->corners[f->normalCorners[k]].vertex;
        if (worldVertices)
            std::memcpy(out, worldVertices + 3 * size_t(v), 3 * sizeof(float));
        else
            mxTransformPoint3f(p->vertices + 3 * v, out, &p->head.xform);
    };
    world(1, a);
    world(2, b);
    world(0, c);
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    normalOut[0] = u[1] * v[2] - u[2] * v[1];
    normalOut[1] = u[2] * v[0] - u[0] * v[2];
    normalOut[2] = u[0] * v[1] - u[1] * v[0];
    // Tested after the normal is made, because a two-sided face is drawn and its caller still
    // needs the normal.
    if (f->flags & kFaceTwoSided) return 0;
    if (eye->eyeFlags & kEyeParallel) {
        // In these presets the view direction is an axis, so the sign of one component settles it.
        switch (d->view ? d->view->preset : 0) {
            case kPresetTop:
                return normalOut[2] > 0;
            case kPresetFront:
                return normalOut[1] > 0;
            case kPresetLeft:
                return normalOut[0] > 0;
            default:
                return 1;
        }
    }
    const float* e = eye->head.axes;
    const float w[3] = {e[0] - a[0], e[1] - a[1], e[2] - a[2]};
    // The corner order gives a normal that points away from the eye on a visible face. A face at
    // the origin with normal (0, 0, 1) and the eye at (0, 0, 5) gives 5 and is dropped; one seen
    // exactly edge-on gives 0 and is kept.
    return (w[0] * normalOut[0] + w[1] * normalOut[1] + w[2] * normalOut[2]) > 0 ? 1 : 0;
}

// True means that the style was dealt with here, even if nothing was drawn, as when the bounds are
// missing. On false, result is untouched and the caller goes on to the faces.
bool drvDrawPolyhedronAsLines(DrawContext* ctx, const int32_t* strips, Polyhedron* p,
                              int32_t* result) {
    // The twelve edges: corners 0-3 and 4-7 as two rings joined by 0-4, then
    // the uprights 1-5, 2-6 and 3-7.
    DriverInstance* d = ctx->driver;
    if (ctx->displayMode == 7) {
        auto* b = static_cast<BoundsNode*>(nodeFindChild(p, kClassBounds));
        *result = b ? d->slots.drawIndexedLines(&ctx->line, b->corners, 8, kDrvBoxEdgeStrips,
                                                &p->head.xform, &ctx->viewMatrix)
                    : 0;
        return true;
    }
    if (ctx->displayMode == 6) {
        *result = d->slots.drawIndexedLines(&ctx->line, p->vertices, p->vertexCount, strips,
                                            &p->head.xform, &ctx->viewMatrix);
        return true;
    }
    return false;
}

int32_t threeDRDrawPolyhedron(DrawContext* ctx, const int32_t* strips, void* obj) {
    auto* p = static_cast<Polyhedron*>(obj);
    DriverInstance* d = ctx->driver;
    ThreeDRDriver* t = threeDR(d);
    // An object whose paint attribute was made rather than read from a file
    // has its textures read again once, whatever the style.
    if (PaintAttribute* a = paint3dFindAttr(p); a && a->textureReload == 1) {
        threeDRReloadObjectTextures(p);
        // Cleared at once, so the returns further down can't cause a second reload.
        a->textureReload = 0;
    }
    if (int32_t lines = 0; drvDrawPolyhedronAsLines(ctx, strips, p, &lines)) return lines;
    EyeNode* eye = d->view ? d->view->eye : ctx->eye;
    if (!eye || !p->vertexCount || !p->vertices) return 0;
    bool scratch = false;
    float* pv = workArray(p->vertexCount, &scratch);
    if (!pv) return 0;
    (void)meshRebuildFacesTree(p);
    const Projector pr = projector(d, eye);
    Mx34 m;
    eyeMatrixOf(p, eye, &m);
    const ClipRect clip = clipRect(t);
    auto* bounds = static_cast<BoundsNode*>(nodeFindChild(p, kClassBounds));
    // Eight corners are far cheaper than the whole mesh, so an object outside the clip is turned
    // away before its normals or vertices are touched.
    if (clip.on && bounds) {
        float minX = 3e38f, minY = 3e38f, maxX = -3e38f, maxY = -3e38f;
        for (int k = 0; k < 8; ++k) {
            float e[3], s[3];
            mxTransformPoint3f(bounds->corners + 3 * k, e, &m);
            pr.project(e, s);
            minX = std::min(minX, s[0]), maxX = std::max(maxX, s[0]);
            minY = std::min(minY, s[1]), maxY = std::max(maxY, s[1]);
        }
        if (!visible(clip, minX, minY, maxX, maxY)) {
            freeWork(pv, scratch);
            return 0;
        }
    }
    (void)polyhUpdateVertexNormals(p);
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        float e[3];
        mxApplyPoint3f(p->vertices + 3 * i, e, &m);
        pr.project(e, pv + 3 * i);
    }
    Mx34 normalMatrix;
    drvOrthonormalMatrix(&p->head.xform, &normalMatrix);
    float box[4];
    screenBox(d, pv, p->vertexCount, box);
    // Without a bounds node the same test has to wait for the vertices' own box.
    if (clip.on && !bounds && !visible(clip, box[0], box[1], box[2], box[3])) {
        freeWork(pv, scratch);
        return 0;
    }
    // Comes after screenBox, so the box and the clip test see the positions before they are
    // clamped.
    limit(pv, p->vertexCount);
    // World positions, turned normals and lit colours once per vertex for
    // all the faces that share it.
    const float* world = threeDRVertexCacheBegin(p, &normalMatrix);
    // The vertex count reports success, and 0 a failed emitter.
    int32_t result = int32_t(p->vertexCount);
    for (int32_t i = 0; i < p->faceCount; ++i) {
        PolyFace* f = p->faces[i];
        if (!f || f->count < 3) continue;
        float n[3];
        if (drvFaceIsBackFacing(p, f, eye, d, n, world)) continue;
        // Counts outline corners nearer than the near plane. A face with all of them behind is
        // dropped; with one of four behind, the quad goes to the general emitter.
        int32_t behind = 0;
        for (int16_t k = 0; k < f->count; ++k)
            if (pv[3 * f->corners[k].vertex + 2] < NearPlaneZ) ++behind;
        if (behind == f->count) continue;
        (void)mxNormalize3f(n);
        const int32_t rc = simpleFace(f, p->vertices, behind)
                               ? threeDRDrawFaceSimple(i, p, pv, n, &normalMatrix, d, &m, behind)
                               : threeDRDrawFaceGeneral(i, p, pv, n, &normalMatrix, d, &m, behind);
        if (rc < 0) {
            result = 0;
            // Leaves the loop rather than the function, so that the vertex cache is still ended
            // and the work array freed.
            break;
        }
    }
    threeDRVertexCacheEnd();
    freeWork(pv, scratch);
    return result;
}

int32_t threeDRDrawMarkerMesh(DrawContext* ctx, const int32_t* strips, void* mesh) {
    // Goes through the driver's slot, so the mesh gets that driver's own polyhedron drawing. The
    // result is 1 even without a mesh.
    if (mesh) (void)ctx->driver->slots.drawPolyhedron(ctx, strips, mesh);
    return 1;
}

int32_t threeDRDrawTexturedFaces(DrawContext* ctx, void*, void* obj) {
    auto* p = static_cast<Polyhedron*>(obj);
    DriverInstance* d = ctx->driver;
    ThreeDRDriver* t = threeDR(d);
    EyeNode* eye = d->view ? d->view->eye : ctx->eye;
    if (!eye || !p->vertexCount) return 0;
    bool scratch = false;
    float* pv = workArray(p->vertexCount, &scratch);
    if (!pv) return 0;
    (void)meshRebuildFacesTree(p);
    (void)polyhUpdateVertexNormals(p);
    Mx34 m, normalMatrix;
    eyeMatrixOf(p, eye, &m);
    drvOrthonormalMatrix(&p->head.xform, &normalMatrix);
    // The first material's texture serves for all faces, whatever material each one names.
    auto* material = p->materials.count > 0
                         ? static_cast<MaterialNode*>(p->materials.entries[0].material)
                         : nullptr;
    const uint32_t slot = threeDRTextureSlot(d);
    if (material) {
        float frame = 0;
        (void)matGetProp(material, kMatPropTexFrame, &frame, 0);
        // A frame of 0 or more is looked up on each draw; a negative one only while the slot is
        // empty.
        if (material->viewTextures[slot] == 0 || frame >= 0)
            (void)threeDRLookupTexture(material, d);
    }
    threeDRState(t, 1, 6);
    threeDRState(t, 1, 0x4000);
    threeDRState(t, 0x37, material ? material->viewTextures[slot] : 0);
    threeDRState(t, 8, 2);
    const Projector pr = projector(d, eye);
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        float e[3];
        mxTransformPoint3f(p->vertices + 3 * i, e, &m);
        pr.project(e, pv + 3 * i);
        // Overwrites the plain depth that project just stored, because here depth is in 16.16 too:
        // 2.5 becomes 163840.
        pv[3 * i + 2] = e[2] * 65536.0f;
    }
    float box[4];
    screenBox(d, pv, p->vertexCount, box);
    limit(pv, p->vertexCount);
    int32_t result = int32_t(p->vertexCount);
    for (int32_t i = 0; i < p->faceCount; ++i) {
        PolyFace* f = p->faces[i];
        if (!f || f->count < 3) continue;
        float n[3];
        // No world positions are cached on this path, so the test transforms the three normal
        // corners itself.
        if (drvFaceIsBackFacing(p, f, eye, d, n)) continue;
        (void)mxNormalize3f(n);
        // A hole or a fifth corner sends the face to the general emitter.
        const int32_t rc = (!f->holeCount && f->count < 5)
                               ? threeDRDrawTexturedFaceSimple(i, p, pv, n, &normalMatrix, d)
                               : threeDRDrawTexturedFaceGeneral(i, p, pv, n, &normalMatrix, d);
        if (rc < 0) {
            result = 0;
            break;
        }
    }
    // Reached after a failed face as well, since the loop is left by break.
    threeDRState(t, 2, 2);
    freeWork(pv, scratch);
    return result;
}
