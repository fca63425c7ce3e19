// The D3D driver's drawing slots. Polyhedra: vertices projected lazily
// (only those of faces that survive the back-face test), each face's
// triangulation kept in the polyhedron's face cache until its topology
// changes, every corner lit once, triangles appended to the batch (cut to
// the back buffer when the object crosses it). Lines and points go into the
// line batch 0.1 scene units nearer than their depth, in the pen's colour.
// The grid is drawn as lines or as a lit checkerboard of cells.
#include "core/view/drivers/d3d/d3ddraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/nodes/group.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/ui/dispres.h"
#include "core/view/display.h"
#include "core/view/drivers/d3d/d3dbatch.h"
#include "core/view/drivers/d3d/d3dclip.h"
#include "core/view/drivers/d3d/d3dtexture.h"
#include "core/view/drivers/d3d/d3dfacecache.h"
#include "core/view/drivers/d3d/d3dprobe.h"
#include "core/view/drivers/d3d/d3dtexcache.h"
#include "core/view/drivers/d3d/d3dview.h"
#include "core/view/drivers/hardware/faceparts.h"
#include "core/view/drivers/hardware/light.h"
#include "core/view/drivers/hardware/lines.h"
#include "core/view/drivers/hardware/linewalk.h"
#include "core/view/drivers/hardware/oneface.h"
#include "core/view/drivers/hardware/polydraw.h"
#include "core/view/timing.h"

namespace {

// Smallest eye depth the projections here divide by. Its reciprocal is 200, the factor drawGrid
// uses for a vertex closer to the eye plane than this, so the two must change together.
constexpr float kNearZ = 0.005f;
constexpr float kLineLift = 0.1f;

// The near-plane pre-test of faces; off only inside the unclipped slot.
bool gPreTest = true;

// --- the line batch ---

struct LineState {
    bool on = true;       // off inside d3dDrawLine3D
    bool open = false;    // the last line vertex ends the strip being drawn
    float x = 0, y = 0, z = 0;
    int32_t r = 0, g = 0, b = 0;
} gLine;

// Grows the dirty rectangle to take in one screen point. The four tests are independent, so the
// first point put into an inverted rectangle sets both its low and its high side. Coordinates are
// clamped to the 16-bit range first, because converting a float that does not fit is undefined,
// and a point projected close to the eye plane can lie far outside it.
void dirtyAdd(DriverInstance* d, float x, float y) {
    IRect& r = d->dirtyRect;
    if (x < r.x0) r.x0 = int16_t(std::clamp(x, -32768.0f, 32767.0f));
    if (x > r.x1) r.x1 = int16_t(std::clamp(x, -32768.0f, 32767.0f));
    if (y < r.y0) r.y0 = int16_t(std::clamp(y, -32768.0f, 32767.0f));
    if (y > r.y1) r.y1 = int16_t(std::clamp(y, -32768.0f, 32767.0f));
}

// Gives the pen's colour as red, green and blue, or black when the pen's index has no colour pair.
// The index is looked up here and not in setColor.
void penColour(DriverInstance* d, int32_t rgb[3]) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (GdiBrushPair* p = appGetColourPair(int32_t(d3dOf(d)->penColour))) {
        rgb[0] = p->red;
        rgb[1] = p->green;
        rgb[2] = p->blue;
    }
}

// Only remembers the start. No vertex reaches the batch until lineTo follows, so a start with
// nothing after it draws nothing, although its point already counts in the dirty rectangle.
void lineStart(DriverInstance* d, float x, float y, float z, int32_t r, int32_t g, int32_t b) {
    dirtyAdd(d, x, y);
    gLine.x = x, gLine.y = y, gLine.z = z;
    gLine.r = r, gLine.g = g, gLine.b = b;
    gLine.open = false;
}

// Adds one segment that ends at the given point. A line list needs two vertices for each segment,
// so the start comes either from the point lineStart kept or, in an open strip, from a repeat of
// the last vertex written. With gLine.on off only the dirty rectangle changes.
void lineTo(DriverInstance* d, float x, float y, float z, int32_t r, int32_t g, int32_t b) {
    dirtyAdd(d, x, y);
    if (!gLine.on) {
        gLine.open = false;
        return;
    }
    (void)d3dReserveLines(1);
    // The kept start is written just once for a strip. gLine is not moved on to each new end
    // point, so later segments must take their start from the batch.
    if (!gLine.open)
        d3dPutLineVertex(gLine.x, gLine.y, gLine.z, gLine.r, gLine.g, gLine.b);
    else
        d3dRepeatVertices(1);
    d3dPutLineVertex(x, y, z, r, g, b);
    gLine.open = true;
}

// Writes both ends outright, whatever strip was open before, and leaves the strip open at b, so
// that lineTo can carry on from there as pointSquare does.
void lineSegment(DriverInstance* d, const float* a, const float* b, const int32_t rgb[3]) {
    dirtyAdd(d, a[0], a[1]);
    dirtyAdd(d, b[0], b[1]);
    if (!gLine.on) {
        gLine.open = false;
        return;
    }
    (void)d3dReserveLines(1);
    d3dPutLineVertex(a[0], a[1], a[2], rgb[0], rgb[1], rgb[2]);
    d3dPutLineVertex(b[0], b[1], b[2], rgb[0], rgb[1], rgb[2]);
    gLine.open = true;
}

// Draws a point as the outline of a square two pixels wide: a point at (100, 50) gives corners
// (99, 49) to (101, 51). Room for all four sides is reserved before the first, since each lineTo
// repeats the vertex before it and needs that vertex to be still the last in the batch.
void pointSquare(DriverInstance* d, float x, float y, float z) {
    dirtyAdd(d, x - 1, y - 1);
    dirtyAdd(d, x + 1, y + 1);
    (void)d3dReserveLines(4);
    int32_t c[3];
    penColour(d, c);
    const float a[3] = {x - 1, y - 1, z}, b[3] = {x + 1, y - 1, z};
    lineSegment(d, a, b, c);
    lineTo(d, x + 1, y + 1, z, c[0], c[1], c[2]);
    lineTo(d, x - 1, y + 1, z, c[0], c[1], c[2]);
    lineTo(d, x - 1, y - 1, z, c[0], c[1], c[2]);
}

// D3D's strips: line-list pairs, the start repeated from the vertex before
// while the strip stays open.
struct StripSink {
    DriverInstance* d;
    int32_t rgb[3] = {};

    // The pen is read once for the whole walk, so every strip of one call has the same colour.
    void begin() { penColour(d, rgb); }
    void point(LineContext* lc) { pointSquare(d, lc->s0[0], lc->s0[1], lc->p0[2] - kLineLift); }
    bool segment(LineContext* lc, bool open, int32_t* emitted) {
        // When the reservation returns 0 the strip is treated as broken, and the start is written
        // afresh instead of being repeated from the vertex before.
        if (!d3dReserveLines(1)) open = false;
        // A nonzero code0 also forces a new start, because the start point of this segment is then
        // not the end point the previous one wrote. The count goes up by 2 for a segment with a
        // new start and by 1 for one that continues.
        if (!open || lc->code0) {
            lineStart(d, lc->s0[0], lc->s0[1], lc->p0[2] - kLineLift, rgb[0], rgb[1], rgb[2]);
            ++*emitted;
        }
        lineTo(d, lc->s1[0], lc->s1[1], lc->p1[2] - kLineLift, rgb[0], rgb[1], rgb[2]);
        ++*emitted;
        // The strip can continue only when the end point has no clip code; otherwise the vertex
        // just written is not where the next segment starts.
        return lc->code1 == 0;
    }
    static int32_t continued(bool open) { return open ? 0 : 1; }
    static void end() {}
};

int32_t drawIndexedLines(LineContext* lc, const float* vertices, uint32_t count, const int32_t* strips,
                         const Mx34* objectMatrix, const Mx34* eyeMatrix) {
    StripSink sink{lc->driver};
    return drvWalkIndexedLines(lc, vertices, count, strips, objectMatrix, eyeMatrix, sink);
}

// D3D's polylines: one line-list pair a segment.
struct RingSink {
    DriverInstance* d;
    int32_t rgb[3] = {};

    static void begin() {}
    void ring() { penColour(d, rgb); }
    // Both ends are written for each segment, so a clipped end needs no special care here, unlike
    // in StripSink.
    void segment(LineContext* lc) {
        const float s0[3] = {lc->s0[0], lc->s0[1], lc->p0[2] - kLineLift};
        const float s1[3] = {lc->s1[0], lc->s1[1], lc->p1[2] - kLineLift};
        lineSegment(d, s0, s1, rgb);
    }
};

int32_t drawPolyline3D(LineContext* lc, void* listA, void* listB, const Mx34* matrix) {
    RingSink sink{lc->driver};
    return drvWalkPolylines(lc, listA, listB, matrix, sink);
}

// Puts no line into the batch. With gLine.on off, lineStart and lineTo only add the two projected
// ends to the dirty rectangle, which is why the colour passed is black and the depth is not
// lifted. Returns 0 when the projection rejects the line, before the switch is touched, and 1
// otherwise.
int32_t drawLine3D(LineContext* lc, const float* p0, const float* p1) {
    if (!drvProjectLine3D(lc, p0, p1)) return 0;
    gLine.on = false;
    lineStart(lc->driver, lc->s0[0], lc->s0[1], lc->p0[2], 0, 0, 0);
    lineTo(lc->driver, lc->s1[0], lc->s1[1], lc->p1[2], 0, 0, 0);
    gLine.on = true;
    return 1;
}

// Keeps the index only. Lines already in the batch hold their own colours, so a change affects
// just those drawn afterwards.
void setColor(DriverInstance* d, uint16_t colour) {
    d3dOf(d)->penColour = colour;
}

int32_t applySettings(DriverInstance* d) {
    D3DDriver* t = d3dOf(d);
    t->clearColour[0] = uint8_t(svGet(kStateBackgroundRed));
    t->clearColour[1] = uint8_t(svGet(kStateBackgroundGreen));
    t->clearColour[2] = uint8_t(svGet(kStateBackgroundBlue));
    (void)d3dSetBackgroundColour(t->viewIndex, t->clearColour[0], t->clearColour[1], t->clearColour[2], 1);
    return 1;
}

// --- polyhedra ---

struct Projection {
    Polyhedron* p;
    // Screen centre, and the factors that turn eye x and y into pixels. With a half width of 320
    // and a scale of 1.5, sx is 480, so a point at x 1 and depth 2 lands 240 pixels to the side of
    // the centre.
    float cx, cy, sx, sy;
    EyeNode* eye;
    Mx34 toEye;
    bool parallel;
};

// The projected positions of a polyhedron's vertices and the marks of
// those made, freed on every path.
struct ProjectedVertices {
    // Three floats for each vertex: screen x, screen y and the undivided eye depth. An entry holds
    // a value only once its mark in done is set.
    float* pv;
    // Not cleared by the constructor. Each user must zero or fill it before reading it, or unset
    // positions would be taken as projected.
    uint8_t* done;
    explicit ProjectedVertices(uint32_t n)
        : pv(static_cast<float*>(memAlloc(size_t(n) * 3 * sizeof(float)))),
          done(static_cast<uint8_t*>(memAlloc(n))) {}
    ~ProjectedVertices() {
        memFree(pv);
        memFree(done);
    }
    ProjectedVertices(const ProjectedVertices&) = delete;
    ProjectedVertices& operator=(const ProjectedVertices&) = delete;
    bool ok() const { return pv && done; }
};

// The object's projection into the driver's view from the eye.
Projection projectionOf(Polyhedron* p, const DriverInstance* d, EyeNode* eye) {
    // toEye combines the object's own placement with the view basis, so that one transform takes a
    // vertex straight from object to eye coordinates.
    Projection pr{p, d->centreX, d->centreY, d->halfWidth * eye->scaleX, d->halfHeight * eye->scaleY, eye,
                  {}, (eye->eyeFlags & kEyeParallel) != 0};
    mxCompose3f(&p->head.xform, &eye->viewBasis, &pr.toEye);
    return pr;
}

// Projects one object-space point. Behind the eye it divides by the size of the depth, so at depth
// -2 the factor is 0.5 and the point keeps its side of the screen instead of being mirrored.
// Within 0.005 of the eye plane the factor stays 1, which avoids dividing by almost nothing. The
// depth is passed on as it is, sign included, because the near-plane pre-test reads it.
void project(const Projection& pr, const float* v, float out[3]) {
    float e[3];
    mxTransformPoint3f(v, e, &pr.toEye);
    float k = 1.0f;
    if (!pr.parallel) {
        if (e[2] >= kNearZ)
            k = 1.0f / e[2];
        else if (e[2] <= -kNearZ)
            k = -1.0f / e[2];
    }
    out[0] = e[0] * k * pr.sx + pr.cx;
    out[1] = e[1] * k * pr.sy + pr.cy;
    out[2] = e[2];
}

// Makes sure the polyhedron has a face cache with one entry and one stamp for each face. Returns 0
// when it is ready and -2 when memory runs out. It compares only the number of faces; changes that
// keep the number are caught by the generation stamps in d3dDrawPolyhedron.
int32_t cacheEnsure(Polyhedron* p) {
    auto* c = static_cast<D3DFaceCache*>(p->d3dCache);
    if (!c) {
        c = static_cast<D3DFaceCache*>(memAlloc(sizeof(D3DFaceCache)));
        if (!c) return -2;
        // The null pointers and zero counts set here are what the tests below rely on for a new
        // cache.
        std::memset(c, 0, sizeof *c);
        p->d3dCache = c;
    }
    if (c->faceCount == p->faceCount && c->faces) return 0;
    // Each entry owns its triangle list, so the lists must go before the array that holds them.
    for (int32_t i = 0; c->faces && i < c->faceCount; ++i) memFree(c->faces[i].triangles);
    memFree(c->faces);
    memFree(c->stamps);
    c->faces = nullptr;
    c->stamps = nullptr;
    c->faceCount = 0;
    // At least one entry is allocated, so a polyhedron without faces still gets non-null arrays
    // and counts as ready next time.
    const size_t n = size_t(std::max(p->faceCount, 1));
    c->faces = static_cast<FaceTriangles*>(memAlloc(n * sizeof(FaceTriangles)));
    c->stamps = static_cast<int32_t*>(memAlloc(n * sizeof(int32_t)));
    // Both arrays or neither: faceCount is still 0 and the pointers are null again, so the next
    // call starts over without freeing anything twice.
    if (!c->faces || !c->stamps) {
        memFree(c->faces);
        memFree(c->stamps);
        c->faces = nullptr;
        c->stamps = nullptr;
        return -2;
    }
    std::memset(c->faces, 0, n * sizeof(FaceTriangles));
    for (size_t i = 0; i < n; ++i) c->stamps[i] = kFaceNeverTriangulated;
    c->faceCount = p->faceCount;
    return 0;
}

// Fills the entry with the face's triangles as triples of corner numbers, in the numbering of
// drvFaceCorner, and not of vertex numbers. That lets colours and texture coordinates differ
// between corners that share a vertex. Returns the triangle count, or a negative value on failure.
int32_t triangulate(FaceTriangles* ft, Polyhedron* p) {
    const PolyFace* f = ft->face;
    ft->cornerTotal = drvFaceCornerTotal(f);
    // A polygon of n corners splits into n - 2 triangles, and each hole adds two more. A square
    // with a square hole has 8 corners and 1 hole, so there is room for 8 triangles, or 24 corner
    // numbers.
    const int32_t room = ft->cornerTotal - 2 + 2 * f->holeCount;
    // Fewer than three corners leave nothing to draw; this is a count of 0 and not an error.
    if (room <= 0) return ft->triangleCount = 0;
    memFree(ft->triangles);
    ft->triangles = static_cast<int32_t*>(memAlloc(size_t(room) * 3 * sizeof(int32_t)));
    if (!ft->triangles) return -2;
    ft->triangleCount = faceTriangulate(f, p->vertices, ft->triangles, 3 * room);
    return ft->triangleCount;
}

// A corner's normal (its vertex normal when it lies within the facet
// threshold of the face's) and its world position.
void cornerFrame(const Polyhedron* p, const FaceCorner& fc, const float normal[3], const Mx34* normalMatrix,
                 float facet, float nrm[3], float world[3]) {
    // The face normal is the starting answer and stays in place when the vertex has no normal of
    // its own or that normal turns too far away.
    std::memcpy(nrm, normal, 3 * sizeof(float));
    if (p->normals && fc.vertex < p->normalCount) {
        float v[3];
        mxRotateVec3f(p->normals + 3 * fc.vertex, v, normalMatrix);
        // The dot product is the cosine of the angle between the normals only because both have
        // unit length, so callers must normalise the face normal first. With a threshold of 0.5, a
        // vertex normal at 0.7 gives smooth shading and one at 0.3 leaves the corner flat.
        if (v[0] * normal[0] + v[1] * normal[1] + v[2] * normal[2] >= facet) std::memcpy(nrm, v, sizeof v);
    }
    mxTransformPoint3f(p->vertices + 3 * fc.vertex, world, &p->head.xform);
}

// A textured corner: lit as white and averaged to a grey level, so that
// the texture is modulated by brightness only; u, v by the placement.
void litTexturedCorner(const Projection& pr, const FaceCorner& fc, const float normal[3],
                       const Mx34* normalMatrix, float facet, const float surface[3], const MatPlacement& place,
                       uint16_t c[3], float uv[2]) {
    const Polyhedron* p = pr.p;
    float nrm[3], world[3];
    cornerFrame(p, fc, normal, normalMatrix, facet, nrm, world);
    c[0] = c[1] = c[2] = 255;
    drvLightVertex(c, pr.eye, nrm, world, surface);
    // A corner lit to (255, 200, 100) becomes 555 / 3 = 185 in all three channels, so coloured
    // light dims the texture without tinting it.
    c[0] = c[1] = c[2] = uint16_t((uint32_t(c[0]) + c[1] + c[2]) / 3);
    // A corner without texture coordinates of its own uses (0, 0).
    const float* t = (p->uvs && fc.uv < p->uvCount) ? p->uvs + 2 * fc.uv : nullptr;
    const float u = t ? t[0] : 0, v = t ? t[1] : 0;
    // With a repeat of 2 and an offset of 0.25 both ways, u = 0.5 gives 1 + 0.75 = 1.75, and v =
    // 99.5 gives 0.5 * 2 + 0.25 = 1.25. The v axis is turned over, so a larger v yields a smaller
    // coordinate.
    uv[0] = u * place.repeatU + (1 - place.offsetU);
    uv[1] = (100 - v) * place.repeatV + place.offsetV;
}

// One face of the textured-faces display: every triangle appended as it
// is, its corners lit as grey; a software device takes no position outside
// the back buffer.
int32_t d3dDrawTexturedFace(const Projection& pr, int32_t face, const float* pv, const float normal[3],
                            const Mx34* normalMatrix) {
    Polyhedron* p = pr.p;
    PolyFace* f = p->faces[face];
    MaterialNode* m = drvFaceMaterial(p, f);
    float surface[3] = {0, 0, 0};
    float facet = 1.0f;
    MatPlacement place{0, 0, 1, 1, 0, 0};
    if (m) {
        (void)matGetProp(m, kMatPropSurface, surface, kMatPropTexPlace, &place, 0);
        facet = matFacetCosine(m);
    }
    // A temporary entry outside the polyhedron's face cache; its triangle list belongs to this
    // function and is freed at the end.
    FaceTriangles ft{f, face, 0, 0, nullptr};
    if (triangulate(&ft, p) < 0) return -2;
    const bool limit = !d3dGlobals.hardware;
    const float w = d3dBatch.clipWidth, h = d3dBatch.clipHeight;
    for (int32_t t = 0; t < ft.triangleCount; ++t) {
        (void)d3dReserveTriangles(1);
        for (int i = 0; i < 3; ++i) {
            const FaceCorner& fc = drvFaceCorner(f, ft.triangles[3 * t + i]);
            uint16_t c[3];
            float uv[2];
            litTexturedCorner(pr, fc, normal, normalMatrix, facet, surface, place, c, uv);
            // Read without looking at any mark, so the caller must have projected all vertices
            // beforehand.
            const float* at = pv + 3 * fc.vertex;
            // A corner outside is moved to the edge and not cut off there, so the triangle changes
            // shape but keeps its three corners.
            const float x = limit ? std::clamp(at[0], 0.0f, w) : at[0];
            const float y = limit ? std::clamp(at[1], 0.0f, h) : at[1];
            d3dPutTriVertex(x, y, at[2], c[0], c[1], c[2], 255, uv[0], uv[1]);
        }
    }
    memFree(ft.triangles);
    return 0;
}

// One face: every corner lit, its triangles appended (or cut to the back
// buffer). The face's own-colour corners make the rest of the face opaque.
int32_t drawFace(DriverInstance* d, const Projection& pr, FaceTriangles* ft, float* pv, uint8_t* done,
                 const float normal[3], const Mx34* normalMatrix, bool clip) {
    Polyhedron* p = pr.p;
    const PolyFace* f = ft->face;
    MaterialNode* m = drvFaceMaterial(p, f);
    float surface[3] = {0, 0, 0};
    // A facet cosine of 1 accepts only vertex normals that match the face's, so a face without a
    // material is shaded flat.
    float facet = 1.0f;
    if (m) {
        (void)matGetProp(m, kMatPropSurface, surface, 0);
        facet = matFacetCosine(m);
    }
    // Textured: the view's texture switch and an image texture; the lookup
    // runs for every textured face, so evicted textures come back.
    bool textured = false;
    uint32_t handle = 0;
    MatPlacement place{0, 0, 1, 1, 0, 0};
    if (m && d->textured && drvTextureKind(m) == 4) {
        // Nothing has been allocated or begun yet, so a failed lookup can return directly.
        if (int32_t rc = d3dLookupTexture(m, d); rc < 0) return rc;
        handle = m->viewTextures[d3dTextureSlot(d)];
        // A handle of 0 after the lookup means there is no texture to use, and the face is drawn
        // in its plain colours instead.
        textured = handle != 0;
        if (textured) (void)matGetProp(m, kMatPropTexPlace, &place, 0);
    }
    const int32_t n = ft->cornerTotal;
    // Colours and coordinates are kept by corner and worked out once, since several triangles of
    // the face can share a corner.
    auto* colours = static_cast<uint16_t*>(memAlloc(size_t(n) * 3 * sizeof(uint16_t)));
    auto* uv = static_cast<float*>(memAlloc(size_t(n) * 2 * sizeof(float)));
    if (!colours || !uv) {
        memFree(colours);
        memFree(uv);
        return -2;
    }
    // Material alpha is a percentage: 40 gives 0.4. A textured face ignores it and stays opaque.
    float alpha = m && m->alpha < 100 && !textured ? m->alpha * 0.01f : 1.0f;
    for (int32_t k = 0; k < n; ++k) {
        const FaceCorner& fc = drvFaceCorner(f, k);
        uint16_t c[3];
        if (textured) {
            litTexturedCorner(pr, fc, normal, normalMatrix, facet, surface, place, c, uv + 2 * k);
        } else {
            if (fc.alpha) {
                c[0] = fc.red, c[1] = fc.green, c[2] = fc.blue;
                alpha = 1.0f;
            } else {
                c[0] = m ? m->red : 255, c[1] = m ? m->green : 255, c[2] = m ? m->blue : 255;
            }
            float nrm[3], world[3];
            cornerFrame(p, fc, normal, normalMatrix, facet, nrm, world);
            drvLightVertex(c, pr.eye, nrm, world, surface);
            uv[2 * k] = uv[2 * k + 1] = 1;
        }
        std::memcpy(colours + 3 * k, c, sizeof c);
        // Still needed after the pre-test, which visits only the first count corners of a face and
        // so misses those of holes, and which does not run at all for the unclipped slot.
        if (!done[fc.vertex]) {
            project(pr, p->vertices + 3 * fc.vertex, pv + 3 * fc.vertex);
            done[fc.vertex] = 1;
        }
    }
    // This follows the material alone. A face made opaque by its own-colour corners still goes
    // through the blended run, with an alpha of 1.
    const bool blended = !textured && m && m->alpha < 100;
    if (textured)
        d3dTextureRunBegin(int32_t(handle));
    else if (blended)
        d3dTextureRunBegin(-1);
    for (int32_t t = 0; t < ft->triangleCount; ++t) {
        float v[3][3], tu[3], tv[3];
        uint16_t c[3][3];
        for (int i = 0; i < 3; ++i) {
            const int32_t k = ft->triangles[3 * t + i];
            const FaceCorner& fc = drvFaceCorner(f, k);
            std::memcpy(v[i], pv + 3 * fc.vertex, sizeof v[i]);
            std::memcpy(c[i], colours + 3 * k, sizeof c[i]);
            tu[i] = uv[2 * k];
            tv[i] = uv[2 * k + 1];
        }
        // The cutting routines get the whole triangle and reserve nothing here; the plain path
        // reserves room for one triangle before writing its three corners.
        if (clip) {
            if (textured)
                d3dClipTexturedTriangle(d, v, c, tu, tv);
            else
                d3dClipTriangle(d, alpha, v, c, tu, tv);
        } else {
            (void)d3dReserveTriangles(1);
            const int32_t a = d3dAlphaByte(alpha);
            for (int i = 0; i < 3; ++i)
                d3dPutTriVertex(v[i][0], v[i][1], v[i][2], c[i][0], c[i][1], c[i][2], a, tu[i], tv[i]);
        }
    }
    // Closes only a run begun above, so plain opaque faces leave the texture runs untouched.
    if (textured || blended) d3dTextureRunClose(d3dBatch.context);
    memFree(colours);
    memFree(uv);
    return 0;
}

// Replaces the dirty rectangle, where dirtyAdd grows it, with the box of the vertices projected so
// far, limited to the view. Vertices that were never projected hold no position and are skipped.
void screenBox(DriverInstance* d, const float* pv, const uint8_t* done, uint32_t n) {
    float box[4] = {3.0e38f, 3.0e38f, -3.0e38f, -3.0e38f};
    for (uint32_t i = 0; i < n; ++i) {
        if (!done[i]) continue;
        box[0] = std::min(box[0], pv[3 * i]);
        box[1] = std::min(box[1], pv[3 * i + 1]);
        box[2] = std::max(box[2], pv[3 * i]);
        box[3] = std::max(box[3], pv[3 * i + 1]);
    }
    // No vertex was marked, so the box is still inverted and the rectangle is left as it was.
    if (box[0] > box[2]) return;
    auto px = [](float v) { return int32_t(std::clamp(v, -32768.0f, 32767.0f)); };
    IRect& r = d->dirtyRect;
    r.x0 = int16_t(std::max(0, px(box[0])));
    r.y0 = int16_t(std::max(0, px(box[1])));
    r.x1 = int16_t(std::min(d->width - 1, px(box[2])));
    r.y1 = int16_t(std::min(d->height - 1, px(box[3])));
}

// --- the grid ---

constexpr uint16_t kCellA[3] = {110, 110, 132}, kCellB[3] = {255, 255, 255};
constexpr float kGridSurface[3] = {0.05f, 0.4f, 0.2f};

// Draws the grid mesh as lines or as lit cells. It returns 1 on every path, also when there is
// nothing to draw.
int32_t drawGrid(DriverInstance* d, EyeNode* eye, GridSettings* grid, IRect* limit) {
    if (!grid || (grid->flags & 1) || !eye) return 1;
    auto* mesh = static_cast<Polyhedron*>(d->gridMesh);
    if (!mesh) return 1;
    uint16_t level = 0;
    const bool record = d->view && viewFindRenderRecord(d->view, mesh, &level);
    if (record && level == 8) return 1;
    // The view's own render record for the mesh wins over the driver's solidGrid switch: level 8
    // has already hidden the grid, level 0 shades it and other levels draw lines.
    const bool shaded = record ? level == 0 : d->solidGrid != 0;
    if (!shaded) {
        LineContext lc{};
        viewSelectLineRoutines(&lc, d, eye);
        d->slots.setColor(d, 1);
        (void)d->slots.drawIndexedLines(&lc, mesh->vertices, mesh->vertexCount, mesh->edgeStrips, nullptr,
                                        &eye->projection);
        return 1;
    }
    // Working space kept by the driver, which must hold three floats for each vertex of the mesh.
    float* pv = d3dOf(d)->gridVertices;
    if (!pv) return 1;
    const bool parallel = eye->eyeFlags & kEyeParallel;
    for (uint32_t i = 0; i < mesh->vertexCount; ++i) {
        float e[3];
        // The mesh has no placement applied: its vertices go straight through the view basis here,
        // and are lit below at the same coordinates.
        mxTransformPoint3f(mesh->vertices + 3 * i, e, &eye->viewBasis);
        const float x = e[0] * eye->scaleX * d->halfWidth, y = e[1] * eye->scaleY * d->halfHeight;
        float* o = pv + 3 * i;
        if (parallel) {
            o[0] = x + d->centreX, o[1] = y + d->centreY, o[2] = e[2];
        } else if (e[2] >= kNearZ) {
            o[0] = x / e[2] + d->centreX, o[1] = y / e[2] + d->centreY, o[2] = e[2];
        } else if (e[2] <= -kNearZ) {
            o[0] = -x / e[2] + d->centreX, o[1] = -y / e[2] + d->centreY, o[2] = e[2];
        } else {
            // Too close to the eye plane to divide: the vertex is treated as if at depth 0.005,
            // where 1 / 0.005 is 200, and is given that depth.
            o[0] = 200 * x + d->centreX, o[1] = 200 * y + d->centreY, o[2] = kNearZ;
        }
    }
    const float lx0 = limit ? limit->x0 : d->clipBounds[0], ly0 = limit ? limit->y0 : d->clipBounds[1];
    const float lx1 = limit ? limit->x1 : d->clipBounds[2], ly1 = limit ? limit->y1 : d->clipBounds[3];
    const float w = d3dBatch.clipWidth, h = d3dBatch.clipHeight;
    // At least 1, since the row and column of a cell are found by dividing by it.
    const int32_t cells = std::max<int32_t>(grid->cellsX, 1);
    const float normal[3] = {0, 0, -1};
    for (int32_t f = 0; f < mesh->faceCount; ++f) {
        const PolyFace* face = mesh->faces[f];
        if (!face || face->count != 4) continue;
        float minX = 3e38f, minY = 3e38f, maxX = -3e38f, maxY = -3e38f;
        bool near = false;
        for (int k = 0; k < 4; ++k) {
            const float* q = pv + 3 * face->corners[k].vertex;
            // One corner nearer than 0.005 is enough to drop the whole cell; cells are not cut at
            // the near plane.
            near = near || q[2] < kNearZ;
            minX = std::min(minX, q[0]), maxX = std::max(maxX, q[0]);
            minY = std::min(minY, q[1]), maxY = std::max(maxY, q[1]);
        }
        // A cell that only touches the edge of the limit rectangle counts as outside and is
        // skipped before any lighting is done.
        if (near || lx1 <= minX || maxX <= lx0 || ly1 <= minY || maxY <= ly0) continue;
        const int32_t r = f / cells, c = f % cells;
        // With an even number of cells in a row, the face number alone would give stripes: for 4
        // cells, faces 0 and 4 are both even though one lies above the other, so row plus column
        // decides (0 and 1). With 3 cells, faces 0 and 3 already differ in parity.
        const bool b = (cells % 2 == 0) ? ((r + c) % 2 == 0) : (f % 2 != 0);
        float v[4][3];
        uint16_t col[4][3];
        for (int k = 0; k < 4; ++k) {
            const uint32_t vi = face->corners[k].vertex;
            std::memcpy(v[k], pv + 3 * vi, sizeof v[k]);
            std::memcpy(col[k], b ? kCellB : kCellA, sizeof col[k]);
            drvLightVertex(col[k], eye, normal, mesh->vertices + 3 * vi, kGridSurface);
        }
        // Both triangles share the diagonal from corner 1 to corner 3 and run round the cell in
        // the same direction.
        const int tri[2][3] = {{3, 2, 1}, {0, 3, 1}};
        // Cells wholly within the back buffer skip the cutting and are appended directly.
        const bool inside = minX >= 0 && maxX <= w && minY >= 0 && maxY <= h;
        for (const auto& t : tri) {
            float tv[3][3];
            uint16_t tc[3][3];
            for (int i = 0; i < 3; ++i) {
                std::memcpy(tv[i], v[t[i]], sizeof tv[i]);
                std::memcpy(tc[i], col[t[i]], sizeof tc[i]);
            }
            if (inside) {
                (void)d3dReserveTriangles(1);
                for (int i = 0; i < 3; ++i)
                    d3dPutTriVertex(tv[i][0], tv[i][1], tv[i][2], tc[i][0], tc[i][1], tc[i][2], 255, 1, 1);
            } else {
                const float ones[3] = {1, 1, 1};
                d3dClipTriangle(d, 1.0f, tv, tc, ones, ones);
            }
        }
    }
    return 1;
}

// Goes through the driver's slot and not straight to d3dDrawPolyhedron, so whatever the slot holds
// is used.
int32_t drawMarkerMesh(DrawContext* ctx, const int32_t* strips, void* mesh) {
    if (mesh) (void)ctx->driver->slots.drawPolyhedron(ctx, strips, mesh);
    return 1;
}

}  // namespace

int32_t d3dDrawPolyhedron(DrawContext* ctx, const int32_t* strips, void* obj) {
    auto* p = static_cast<Polyhedron*>(obj);
    DriverInstance* d = ctx->driver;
    // Objects the shared code draws as lines end here, with its line result as the return value.
    if (int32_t lines = 0; drvDrawPolyhedronAsLines(ctx, strips, p, &lines)) return lines;
    EyeNode* eye = d->view ? d->view->eye : ctx->eye;
    if (!eye || !p->vertexCount || !p->vertices || !d3dBatch.context) return 0;
    // Read before the rebuild that follows, so that whatever the rebuild does to the flags cannot
    // hide the change from the face cache.
    const bool rebuilt = (p->head.flags & kNodeTopologyChanged) != 0;
    (void)meshRebuildFacesTree(p);
    ProjectedVertices work(p->vertexCount);
    if (!work.ok()) return 0;
    float* pv = work.pv;
    uint8_t* done = work.done;
    std::memset(done, 0, p->vertexCount);
    const Projection pr = projectionOf(p, d, eye);
    float clipRect[4];
    d3dGetSubRect(d3dOf(d)->viewIndex, clipRect);
    // An early way out: when the eight projected corners of the bounds all fall beyond one side of
    // the view's sub-rectangle, no face is looked at. An object without a bounds node skips this
    // test.
    if (auto* b = static_cast<BoundsNode*>(nodeFindChild(p, kClassBounds))) {
        float minX = 3e38f, minY = 3e38f, maxX = -3e38f, maxY = -3e38f;
        for (int k = 0; k < 8; ++k) {
            float s[3];
            project(pr, b->corners + 3 * k, s);
            minX = std::min(minX, s[0]), maxX = std::max(maxX, s[0]);
            minY = std::min(minY, s[1]), maxY = std::max(maxY, s[1]);
        }
        if (!(minX <= clipRect[2] && maxX >= clipRect[0] && minY <= clipRect[3] && maxY >= clipRect[1]))
            return 0;
    }
    Mx34 normalMatrix;
    // Vertex normals are turned by an orthonormal matrix, so that scale in the object's placement
    // does not change their length and upset the facet comparison.
    drvOrthonormalMatrix(&p->head.xform, &normalMatrix);
    (void)polyhUpdateVertexNormals(p);
    if (cacheEnsure(p) != 0) return 0;
    auto* cache = static_cast<D3DFaceCache*>(p->d3dCache);
    // One step of the generation makes every stamp out of date at once; each face is then
    // triangulated again only when it is next drawn.
    if (rebuilt) ++cache->generation;
    int32_t result = int32_t(p->vertexCount);
    for (int32_t i = 0; i < p->faceCount; ++i) {
        PolyFace* f = p->faces[i];
        if (!f || f->count < 3) continue;
        float n[3];
        // Tested before any projection, so vertices used only by faces turned away cost nothing.
        // The call also fills n, which is normalised just before drawFace.
        if (drvFaceIsBackFacing(p, f, eye, d, n)) continue;
        if (gPreTest) {
            bool front = false;
            // The loop does not stop at the first corner in front, since it also projects the
            // corners drawFace is about to use. The face is dropped only when all of them are
            // nearer than 0.005 or behind the eye.
            for (int16_t k = 0; k < f->count; ++k) {
                const uint32_t v = f->corners[k].vertex;
                if (!done[v]) {
                    project(pr, p->vertices + 3 * v, pv + 3 * v);
                    done[v] = 1;
                }
                front = front || pv[3 * v + 2] >= kNearZ;
            }
            if (!front) continue;
        }
        FaceTriangles* ft = &cache->faces[i];
        // The second test catches an entry whose slot now holds a different face, even though the
        // stamp is current. Moving vertices alone triggers neither, so the old triangulation is
        // used with the new positions.
        if (cache->stamps[i] < cache->generation || ft->face != f) {
            ft->face = f;
            ft->index = i;
            if (triangulate(ft, p) < 0) {
                result = 0;
                break;
            }
            cache->stamps[i] = cache->generation;
        }
        (void)mxNormalize3f(n);
        if (drawFace(d, pr, ft, pv, done, n, &normalMatrix, gPreTest) < 0) {
            result = 0;
            break;
        }
    }
    screenBox(d, pv, done, p->vertexCount);
    return result;
}

// Runs the ordinary drawing with the pre-test and the cutting off. The bounds test still applies.
// The flag is shared by all drivers' calls, so it must be set back before returning.
int32_t d3dDrawPolyhedronUnclipped(DrawContext* ctx, const int32_t* strips, void* obj) {
    gPreTest = false;
    const int32_t rc = d3dDrawPolyhedron(ctx, strips, obj);
    gPreTest = true;
    return rc;
}

int32_t d3dDrawTexturedFaces(DrawContext* ctx, void*, void* obj) {
    auto* p = static_cast<Polyhedron*>(obj);
    DriverInstance* d = ctx->driver;
    EyeNode* eye = d->view ? d->view->eye : ctx->eye;
    D3DViewContext* c = d3dBatch.context;
    if (!eye || !p->vertexCount || !p->vertices || !c) return 0;
    ProjectedVertices work(p->vertexCount);
    if (!work.ok()) return 0;
    float* pv = work.pv;
    uint8_t* done = work.done;
    (void)meshRebuildFacesTree(p);
    (void)polyhUpdateVertexNormals(p);
    const Projection pr = projectionOf(p, d, eye);
    Mx34 normalMatrix;
    drvOrthonormalMatrix(&p->head.xform, &normalMatrix);
    // The texture the material rectangle loaded, blended over the object.
    auto* m = p->materials.count > 0 ? static_cast<MaterialNode*>(p->materials.entries[0].material) : nullptr;
    // The handle belongs to the first material only, and is 0 when the object has none or nothing
    // was loaded for this driver's slot.
    const int32_t handle = m ? int32_t(m->viewTextures[d3dTextureSlot(d)]) : 0;
    c->blendedTexture = handle;
    // One run covers all faces of the object, whereas drawFace begins and closes one for each
    // face. The loop below leaves by break on failure, so the run is closed in either case.
    d3dTextureRunBegin(handle);
    // Every vertex is projected in advance, because d3dDrawTexturedFace reads positions without
    // checking marks. Filling done with 1 then lets screenBox count them all.
    for (uint32_t i = 0; i < p->vertexCount; ++i) project(pr, p->vertices + 3 * i, pv + 3 * i);
    std::memset(done, 1, p->vertexCount);
    screenBox(d, pv, done, p->vertexCount);
    int32_t result = int32_t(p->vertexCount);
    for (int32_t i = 0; i < p->faceCount; ++i) {
        PolyFace* f = p->faces[i];
        if (!f || f->count < 3) continue;
        float n[3];
        if (drvFaceIsBackFacing(p, f, eye, d, n)) continue;
        (void)mxNormalize3f(n);
        if (d3dDrawTexturedFace(pr, i, pv, n, &normalMatrix) < 0) {
            result = 0;
            break;
        }
    }
    d3dTextureRunClose(c);
    return result;
}

int32_t d3dDrawGrid(DriverInstance* driver, EyeNode* eye, GridSettings* grid, IRect* limit) {
    return drawGrid(driver, eye, grid, limit);
}

// Draws a single face without a back-face test, near-plane test or cutting. Returns -2 only when
// the working arrays cannot be allocated; a failure while drawing still gives 0.
int32_t d3dDrawOneFace(Polyhedron* p, int32_t face, DriverInstance* d) {
    if (!p || face < 0 || face >= p->faceCount || !d->view || !d->view->eye || !d3dBatch.context) return 0;
    (void)meshRebuildFacesTree(p);
    (void)polyhUpdateVertexNormals(p);
    PolyFace* f = p->faces[face];
    if (!f || f->count < 3) return 0;
    EyeNode* eye = d->view->eye;
    ProjectedVertices work(p->vertexCount);
    if (!work.ok()) return -2;
    float* pv = work.pv;
    uint8_t* done = work.done;
    std::memset(done, 0, p->vertexCount);
    const Projection pr = projectionOf(p, d, eye);
    Mx34 normalMatrix;
    drvOrthonormalMatrix(&p->head.xform, &normalMatrix);
    // Corners at or behind depth 0.05 are placed as if at depth 1.
    for (int32_t k = 0; k < drvFaceCornerTotal(f); ++k) {
        const uint32_t v = drvFaceCorner(f, k).vertex;
        float e[3];
        mxTransformPoint3f(p->vertices + 3 * v, e, &pr.toEye);
        const float x = e[0] * pr.sx, y = e[1] * pr.sy;
        float* o = pv + 3 * v;
        // A corner at depth 0.01 is not divided and gets depth 0.05, so this face never passes on
        // a smaller or negative depth.
        if (pr.parallel || e[2] <= 0.05f) {
            o[0] = x + pr.cx, o[1] = y + pr.cy, o[2] = std::max(e[2], 0.05f);
        } else {
            o[0] = x / e[2] + pr.cx, o[1] = y / e[2] + pr.cy, o[2] = e[2];
        }
        done[v] = 1;
    }
    float n[3], world[3];
    drvFaceCornerNormal(p->vertices, f, n);
    // The normal is computed from object coordinates and turned by the object's full placement,
    // which may scale it, so it is normalised before lighting.
    mxRotateVec3f(n, world, &p->head.xform);
    (void)mxNormalize3f(world);
    FaceTriangles ft{f, face, 0, 0, nullptr};
    if (triangulate(&ft, p) >= 0) (void)drawFace(d, pr, &ft, pv, done, world, &normalMatrix, false);
    memFree(ft.triangles);
    return 0;
}

// The mask needs one byte for each face, and a nonzero byte draws that face. Each drawn face
// allocates and projects on its own, so the cost grows with the number of faces chosen.
int32_t d3dDrawMaskedFaces(Polyhedron* p, const uint8_t* mask, DriverInstance* d) {
    if (!p || !mask) return 0;
    for (int32_t i = 0; i < p->faceCount; ++i)
        if (mask[i]) (void)d3dDrawOneFace(p, i, d);
    return 0;
}

void d3dFreeTextureCache(DriverInstance* d) {
    D3DDriver* t = d3dOf(d);
    // The head is unlinked before it is freed, so the list stays whole throughout and ends up
    // null.
    while (D3DTextureEntry* e = t->textureCache) {
        t->textureCache = e->next;
        // A frame being built may still name it: released once shown.
        if (e->surface) d3dBatchQueueRelease(e->surface);
        memFree(e->fileName);
        memFree(e);
    }
    // Done once the entries are gone, so that the scene does not go on using texture handles whose
    // cache entries no longer exist.
    d3dClearSceneTextureSlots(d);
}

// Connects this driver's routines to the shared slot table, through which drawGrid and
// drawMarkerMesh also call back. Only the slots named here are written; others keep what they
// held.
void d3dFillDrawSlots(DriverSlots* s) {
    s->drawPolyhedronUnclipped = d3dDrawPolyhedronUnclipped;
    s->drawPolyhedron = d3dDrawPolyhedron;
    s->drawIndexedLines = drawIndexedLines;
    s->drawLine3D = drawLine3D;
    s->drawPolyline3D = drawPolyline3D;
    s->drawMarkerMesh = drawMarkerMesh;
    s->drawGrid = d3dDrawGrid;
    s->setColor = setColor;
    s->applySettings = applySettings;
    s->drawTexturedFaces = d3dDrawTexturedFaces;
    s->putPixelRow = d3dPutPixelRow;
    s->freeBackground = d3dFreeBackground;
    s->loadBackground = d3dLoadBackground;
    s->hasBackground = d3dHasBackground;
    s->newTexture = d3dNewTexture;
    s->materialTexture = d3dMaterialTexture;
    s->loadTexture = d3dLoadTexture;
    s->textureMode = d3dTextureMode;
    s->flushTextures = d3dFlushTextures;
}
