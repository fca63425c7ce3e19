// Single-face redraw of the hardware drivers, ThreeDR forms: only the
// corners of the face are projected (a corner at or behind depth 0.05 is
// placed as if at depth 1, never clipped), every corner is lit, and the
// face goes to an emitter of its own: one polygon entry when it is convex,
// else one triangle entry per triangle.
#include "core/view/drivers/hardware/oneface.h"

#include <algorithm>
#include <cstring>

#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/vector.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/view/drivers/hardware/faceparts.h"
#include "core/view/drivers/hardware/light.h"
#include "core/view/drivers/hardware/polydraw.h"
#include "core/view/drivers/threedr/threedr.h"

namespace {
// Draws one face of a polyhedron by itself into ThreeDR's list. threeDRDrawOneFace brings the mesh
// and its normals up to date, projects the face's corners and picks the polygon or the triangle
// emitter. The emitter has setUp collect normal, material and texture in a OneFace, then writes
// vertices from vertexOf between before and after. A corner number counts the outline first and
// then the holes, and the same number indexes projected. OneFace borrows its pointers, so the
// projected array must live until the emitter returns.
struct OneFace {
    ThreeDRDriver* t;
    Polyhedron* p;
    const PolyFace* f;
    MaterialNode* m;
    const float* projected;
    const Mx34* normalMatrix;
    float normal[3];
    float surface[3];
    // Least cosine between a vertex normal and the face normal at which the vertex normal is still
    // used for lighting.
    float facet;
    bool textured;
    uint32_t texture;
    MatPlacement place;
};


OneFace setUp(int32_t index, Polyhedron* p, const float* projected, const Mx34* normalMatrix,
              DriverInstance* d) {
    OneFace o{};
    o.t = threeDR(d);
    o.p = p;
    o.f = p->faces[index];
    o.projected = projected;
    o.normalMatrix = normalMatrix;
    // Without a material only a vertex normal that matches the face normal passes this limit, so
    // the face is lit flat.
    o.facet = 1.0f;
    o.place = MatPlacement{0, 0, 1, 1, 0, 0};
    o.m = drvFaceMaterial(p, o.f);
    float n[3];
    drvFaceCornerNormal(p->vertices, o.f, n);
    // The object's matrix may scale, hence the second normalisation after the turn into world
    // space.
    mxRotateVec3f(n, o.normal, &p->head.xform);
    (void)mxNormalize3f(o.normal);
    if (!o.m) return o;
    (void)matGetProp(o.m, kMatPropSurface, o.surface, 0);
    o.facet = matFacetCosine(o.m);
    int32_t kind = 0;
    float frame = 0;
    (void)matGetProp(o.m, kMatPropTexKind, &kind, kMatPropTexFrame, &frame, 0);
    if (d->textured && kind == 4) {
        const uint32_t slot = threeDRTextureSlot(d);
        // A frame above 0 is looked up on each redraw, even when the slot already has a texture.
        // The slot is read again afterwards, and if it still holds 0 the face is drawn untextured.
        if (o.m->viewTextures[slot] == 0 || frame > 0) (void)threeDRLookupTexture(o.m, d);
        o.texture = o.m->viewTextures[slot];
        o.textured = o.texture != 0;
        (void)matGetProp(o.m, kMatPropTexPlace, &o.place, 0);
    }
    return o;
}

ThreeDRVertex vertexOf(const OneFace& o, int32_t k) {
    const FaceCorner& c = drvFaceCorner(o.f, k);
    ThreeDRVertex v{};
    const float* q = o.projected + 3 * k;
    // Takes off the factor 65536 that threeDRDrawOneFace put on, because threeDRFixed expects
    // plain units.
    v.x = threeDRFixed(q[0] / 65536.0);
    v.y = threeDRFixed(q[1] / 65536.0);
    v.z = threeDRFixed(q[2] / 65536.0);
    float n[3] = {o.normal[0], o.normal[1], o.normal[2]};
    if (o.p->normals && c.vertex < o.p->normalCount) {
        float r[3];
        mxRotateVec3f(o.p->normals + 3 * c.vertex, r, o.normalMatrix);
        // Smooths within the facet angle only. With a facet cosine of 0.5, a vertex normal whose
        // dot product is 0.7 replaces the face normal, while one at 0.3 is dropped and the corner
        // keeps the flat normal.
        if (r[0] * o.normal[0] + r[1] * o.normal[1] + r[2] * o.normal[2] >= o.facet)
            std::memcpy(n, r, sizeof n);
    }
    float world[3];
    mxTransformPoint3f(o.p->vertices + 3 * c.vertex, world, &o.p->head.xform);
    uint16_t colour[3];
    if (o.textured) {
        // White goes into the lighting so that what comes out is brightness alone for the texture.
        // Otherwise a corner's own colour wins if its alpha is not 0, then the material's, then
        // white.
        colour[0] = colour[1] = colour[2] = 255;
    } else if (c.alpha) {
        colour[0] = c.red, colour[1] = c.green, colour[2] = c.blue;
    } else {
        colour[0] = o.m ? o.m->red : 255, colour[1] = o.m ? o.m->green : 255;
        colour[2] = o.m ? o.m->blue : 255;
    }
    drvLightVertex(colour, o.t->base.view->eye, n, world, o.surface);
    if (o.textured) {
        // The lit colour is reduced to grey so that coloured light doesn't tint the texture:
        // 30000, 24000 and 18000 all become 24000.
        const uint16_t avg = uint16_t((uint32_t(colour[0]) + colour[1] + colour[2]) / 3);
        colour[0] = colour[1] = colour[2] = avg;
        const float* uv = (o.p->uvs && c.uv < o.p->uvCount) ? o.p->uvs + 2 * c.uv : nullptr;
        const double u = uv ? uv[0] : 0, w = uv ? uv[1] : 0;
        // With repeat 2, offset 0.1 and a corner at (0.25, 0.25), u is 0.5 + 0.9 = 1.4 and v is
        // 1.5 + 0.1 = 1.6; v is turned over because it runs the other way. A corner without a
        // valid uv index counts as (0, 0).
        v.u = threeDRFixed(u * o.place.repeatU + (1.0 - o.place.offsetU));
        v.v = threeDRFixed((1.0 - w) * o.place.repeatV + o.place.offsetV);
    }
    std::memcpy(v.rgba, colour, sizeof colour);
    // Alpha is a percentage: 50 gives 32767, and anything over 100 is held at 65535. A corner
    // alpha of 0 means that the material's is used.
    const double alpha = c.alpha ? c.alpha : (o.m ? o.m->alpha : 100);
    v.rgba[3] = uint16_t(std::min(65535.0, alpha * 0.01 * 65535.0));
    return v;
}

void before(const OneFace& o) {
    threeDRFaceStatesBegin(o.t, o.textured, o.texture, o.m);
}

void after(const OneFace& o) {
    threeDRFaceStatesEnd(o.t, o.textured, o.m);
}

// Whether one polygon record of the face stays within the list and the
// u16 vertex count.
bool fitsOneRecord(int32_t corners, bool textured) {
    const uint32_t size = textured ? 32 : 20;
    // The product is taken in 64 bits so that a large corner count can't wrap. 100 textured
    // corners need 8 + 3200 = 3208 bytes.
    return corners <= 0xFFFF && 8 + uint64_t(corners) * size <= kListLimit - kListFirstEntry;
}
}  // namespace

void drvFaceCornerNormal(const float* vertices, const PolyFace* face, float out[3]) {
    const float* a = vertices + 3 * face->corners[face->normalCorners[0]].vertex;
    const float* b = vertices + 3 * face->corners[face->normalCorners[1]].vertex;
    const float* c = vertices + 3 * face->corners[face->normalCorners[2]].vertex;
    mxTriangleNormal3f(b, c, a, out);
    (void)mxNormalize3f(out);
}

// Writes the outline only and narrows its count to 16 bits, so the caller must have ruled out
// holes and checked fitsOneRecord.
int32_t threeDRDrawOneFaceSimple(int32_t index, Polyhedron* p, float* projected,
                                 Mx34* normalMatrix, DriverInstance* d) {
    const OneFace o = setUp(index, p, projected, normalMatrix, d);
    const uint16_t format = o.textured ? 6 : 2;
    before(o);
    uint8_t* out = threeDRBeginPrimitive(o.t, 9, format, uint16_t(o.f->count));
    for (int32_t k = 0; k < o.f->count; ++k) out = threeDRPutVertex(out, format, vertexOf(o, k));
    after(o);
    return 0;
}

int32_t threeDRDrawOneFaceGeneral(int32_t index, Polyhedron* p, float* projected,
                                  Mx34* normalMatrix, DriverInstance* d) {
    const OneFace o = setUp(index, p, projected, normalMatrix, d);
    const int32_t total = drvFaceCornerTotal(o.f);
    // A polygon of n corners with h holes splits into n - 2 + 2h triangles: a square with a
    // triangular hole has 7 corners and gives 7 triangles.
    const int32_t room = total - 2 + 2 * o.f->holeCount;
    if (room <= 0) return 0;
    auto* tris = static_cast<int32_t*>(memAlloc(sizeof(int32_t) * 3 * size_t(room)));
    if (!tris) return -2;
    const int32_t count = faceTriangulate(o.f, p->vertices, tris, 3 * room);
    const uint16_t format = o.textured ? 6 : 2;
    before(o);
    for (int32_t i = 0; i < count; ++i) {
        // A corner number past the total would read beyond the projected array, so that triangle
        // is left out.
        if (tris[3 * i] >= total || tris[3 * i + 1] >= total || tris[3 * i + 2] >= total) continue;
        uint8_t* out = threeDRBeginPrimitive(o.t, 7, format, 3);
        for (int e = 0; e < 3; ++e) out = threeDRPutVertex(out, format, vertexOf(o, tris[3 * i + e]));
    }
    after(o);
    memFree(tris);
    return 0;
}

int32_t threeDRDrawOneFace(Polyhedron* p, int32_t index, DriverInstance* d) {
    if (!p || index < 0 || index >= p->faceCount || !p->faces[index] || !d->view ||
        !d->view->eye)
        return 0;
    (void)meshRebuildFacesTree(p);
    (void)polyhUpdateVertexNormals(p);
    const PolyFace* f = p->faces[index];
    const int32_t n = drvFaceCornerTotal(f);
    if (n < 3) return 0;
    auto* projected = static_cast<float*>(memAlloc(sizeof(float) * 3 * size_t(n)));
    if (!projected) return -2;
    Mx34 normalMatrix, m;
    // Normals are turned by a matrix without scale, so a stretched object doesn't distort them.
    drvOrthonormalMatrix(&p->head.xform, &normalMatrix);
    EyeNode* eye = d->view->eye;
    mxCompose3f(&p->head.xform, &eye->viewBasis, &m);
    const bool parallel = (eye->eyeFlags & kEyeParallel) != 0;
    for (int32_t k = 0; k < n; ++k) {
        float e[3];
        mxTransformPoint3f(p->vertices + 3 * drvFaceCorner(f, k).vertex, e, &m);
        const float x = e[0] * eye->scaleX, y = e[1] * eye->scaleY;
        float* q = projected + 3 * k;
        // Dividing by a depth near or below zero would throw the corner far away or mirror it, so
        // the division is left out. With scale 1, half width and centre 400, x = 0.5 lands on
        // pixel 600 here, and on pixel 500 at depth 2 below.
        if (parallel || e[2] <= 0.05f) {
            q[0] = x * d->halfWidth + d->centreX;
            q[1] = y * d->halfHeight + d->centreY;
            q[2] = std::max(e[2], 0.05f);
        } else {
            q[0] = x / e[2] * d->halfWidth + d->centreX;
            q[1] = y / e[2] * d->halfHeight + d->centreY;
            q[2] = e[2];
        }
        // Depth is scaled along with x and y, and vertexOf divides all three.
        for (int c = 0; c < 3; ++c) q[c] *= 65536.0f;
    }
    // The driver's setting stands in for the face's own, which setUp finds out later; at worst the
    // larger vertex size is assumed.
    const bool textured = d->textured != 0;
    const bool simple = !f->holeCount && fitsOneRecord(f->count, textured) &&
                        (f->count <= 4 || geoPointInTriangle(f, p->vertices));
    if (simple)
        (void)threeDRDrawOneFaceSimple(index, p, projected, &normalMatrix, d);
    else
        (void)threeDRDrawOneFaceGeneral(index, p, projected, &normalMatrix, d);
    memFree(projected);
    return 0;
}

// The mask needs one byte for each face. Results are ignored, so a face that can't be drawn
// doesn't hold up the others.
int32_t threeDRDrawMaskedFaces(Polyhedron* p, const uint8_t* mask, DriverInstance* d) {
    if (!p || !mask) return 0;
    for (int32_t i = 0; i < p->faceCount; ++i)
        if (mask[i]) (void)threeDRDrawOneFace(p, i, d);
    return 0;
}
