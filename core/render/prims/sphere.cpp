// Sphere primitive: rays hit the exact sphere; the scanline renderer draws
// it expanded into a latitude-longitude mesh of polygons. The sphere's own
// frame (pole and seam axes) carries its texture and solid coordinates.
#include <cmath>
#include <cstring>
#include <utility>

#include <xmmintrin.h>

#include "core/render/context.h"
#include "core/render/geom/vertex.h"
#include "core/render/matrix.h"
#include "core/render/prims/four_points.h"
#include "core/render/prims/prim_data.h"
#include "core/render/renderer/renderer_internal.h"

namespace vlr {

namespace {

constexpr double kPi = 3.14159265358979323846;

SphereData* sdata(const Primitive* p) {
    return static_cast<SphereData*>(p->typeData);
}
SphereRenderData* srdata(const Primitive* p) {
    return static_cast<SphereRenderData*>(p->renderData);
}

float clean(double v) {
    return std::fabs(v) < 1.1e-19 ? 0.0f : static_cast<float>(v);
}
float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float scaledRadius(float radius, const PrimTransform* t) {
    if (t == nullptr || (t->flags & kTransformIdentity)) return radius;
    const float* m = t->point;
    double det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                 m[2] * (m[4] * m[9] - m[5] * m[8]);
    // A mirroring transform has a negative determinant; its scale is the same.
    return radius * static_cast<float>(std::pow(std::fabs(det), 1.0 / 3.0));
}

RenderStatus sphNewData(RenderContext*, const void*, void** out) {
    *out = getBytes(sizeof(SphereData));
    return *out ? 0 : rsNoMemory;
}

RenderStatus sphFreeData(RenderContext*, void* d) {
    return freeBytes(d);
}

RenderStatus sphGetBound(Primitive* p, int32_t kind, Bound* out) {
    const SphereData* d = sdata(p);
    if (kind == kBoundBox) {
        out->kind = kBoundBox;
        for (int i = 0; i < 3; ++i)
            out->v[i] = d->centre[i] - d->radius, out->v[i + 3] = d->centre[i] + d->radius;
        return 0;
    }
    if (kind == kBoundSphere || kind == kBoundOwnKind) {
        out->kind = kBoundSphere;
        std::memcpy(out->v, d->centre, 3 * sizeof(float));
        out->v[3] = d->radius;
        out->v[4] = d->radius * d->radius;
        out->v[5] = 0;
        return 0;
    }
    return rsUnknownBoundType;
}

RenderStatus sphActivate(Renderer* r, Primitive* p, const PrimTransform* t) {
    if (p->renderData != nullptr) return 1;
    const SphereData* d = sdata(p);
    uint32_t N = 0;
    if (RenderStatus rc = primSurfaceNeeds(r, p, d->attribute, &N); rc != 0) return rc;
    if (RenderStatus rc = primResolveSurface(r, p, d->attribute, &N); rc != 0) return rc;
    auto* rd = static_cast<SphereRenderData*>(getBytes(sizeof(SphereRenderData)));
    if (rd == nullptr) return rsNoMemory;
    bool identity = t == nullptr || (t->flags & kTransformIdentity);
    if (identity) {
        std::memcpy(rd->centre, d->centre, sizeof rd->centre);
        std::memcpy(rd->pole, d->poleAxis, sizeof rd->pole);
        std::memcpy(rd->seam, d->seamAxis, sizeof rd->seam);
    } else {
        transformPoint(t->point, d->centre, rd->centre);
        transformDirection(t->normal, d->poleAxis, rd->pole);
        transformDirection(t->normal, d->seamAxis, rd->seam);
    }
    vectorNormalize(rd->pole, rd->pole);
    vectorNormalize(rd->seam, rd->seam);
    vectorCross(rd->seam, rd->pole, rd->cross);
    rd->radius = scaledRadius(d->radius, t);
    rd->invRadius = rd->radius != 0 ? 1.0f / rd->radius : 0.0f;
    p->renderData = rd;
    return 0;
}

RenderStatus sphFreeRenderData(Renderer*, Primitive* p) {
    freeBytes(p->renderData);
    p->renderData = nullptr;
    return 0;
}

// The cosine and sine of an angle in degrees, as every vertex of the
// expansion takes them.
void cosSin(float deg, float* c, float* s) {
    const double p = deg * kPi / 180;
    *c = clean(std::cos(p));
    *s = clean(std::sin(p));
}

// Each latitude and longitude is met by every polygon corner on it, so
// their cosines and sines are worked out once: the longitudes' for the
// whole expansion, a latitude's for its ring.
struct Frame {
    float m[16];
    float n[16];
    float radius;
    uint16_t layout;
    float step;
    const float* lons;
    const float* lonCos;
    const float* lonSin;
    // Where the polygons come from: the pools of triangles and quads (null:
    // primCreatePooledPolygon) and the polygon class. A pool's polygons are
    // copies of its model.
    BlockPool* pools[2];
    PrimClass* polygonClass;
    PooledPolygon models[2];
    // What every polygon of the sphere takes from it: its flags, owner tag
    // and surface, and the layout of its vertices past their positions.
    RenderContext* context;
    AppWord ownerTag;
    uint32_t polygonFlags;
    uint16_t polygonLayout;
    uint16_t attribute;
};

// The floats a vertex carries past its position, from its direction D from
// the centre: normal, texture and solid coordinates as the layout asks.
void sphFurther(const Frame& f, float lat, const float D[3], int32_t j, float* o) {
    if (f.layout & kHasNormal) {
        transformNormal(f.n, D, o);
        o += 3;
    }
    if (f.layout & kHasUV) {
        sphTexCoords(lat, f.lons[j], f.step, o);
        o += 2;
    }
    if (f.layout & kHasSolid) sphSolidCoords(D, o);
}

// The vertex at latitude lat (cosine c1, sine s1) and longitude j of the walk.
void sphVertex(const Frame& f, float lat, float c1, float s1, int32_t j, float* out) {
    const float c2 = f.lonCos[j], s2 = f.lonSin[j];
    float D[3] = {clean(c2 * c1), clean(s1), clean(-s2 * c1)};
    float rD[3] = {f.radius * D[0], f.radius * D[1], f.radius * D[2]};
    transformPoint(f.m, rD, out);
    sphFurther(f, lat, D, j, out + 3);
}

// clean of four floats: a float's magnitude is below clean's bound exactly
// when it is below the least float at or above that bound.
__m128 clean4(__m128 v) {
    static const float bound = [] {
        float b = static_cast<float>(1.1e-19);
        return static_cast<double>(b) < 1.1e-19 ? std::nextafter(b, 1.0f) : b;
    }();
    const __m128 mag = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
    return _mm_andnot_ps(_mm_cmplt_ps(mag, _mm_set1_ps(bound)), v);
}

// sphVertex at longitudes j to j + 3, with each as viewPoint maps it into
// views when given: the positions and their mapping four at a time, each
// lane with the operations of the one-vertex path.
void sphVertices4(const Frame& f, float lat, float c1, float d1, int32_t j, int32_t floats,
                  float* out, const Viewport* vp, float* views) {
    const __m128 c = _mm_set1_ps(c1);
    const __m128 d0 = clean4(_mm_mul_ps(_mm_loadu_ps(f.lonCos + j), c));
    const __m128 negS = _mm_xor_ps(_mm_loadu_ps(f.lonSin + j), _mm_set1_ps(-0.0f));
    const __m128 d2 = clean4(_mm_mul_ps(negS, c));
    const __m128 rad = _mm_set1_ps(f.radius);
    const __m128 x = _mm_mul_ps(rad, d0), y = _mm_set1_ps(f.radius * d1), z = _mm_mul_ps(rad, d2);
    FourPoints o{x, y, z};
    transformPoints(f.m, &o);
    if (floats == 3) {
        storePoints(o, 4, out + 3 * j);
    } else {
        alignas(16) float P[3][4];
        _mm_store_ps(P[0], o.x);
        _mm_store_ps(P[1], o.y);
        _mm_store_ps(P[2], o.z);
        for (int i = 0; i < 4; ++i) {
            float* v = out + (j + i) * floats;
            v[0] = P[0][i], v[1] = P[1][i], v[2] = P[2][i];
        }
    }
    if (f.layout & (kHasNormal | kHasUV | kHasSolid)) {
        alignas(16) float D0[4], D2[4];
        _mm_store_ps(D0, d0);
        _mm_store_ps(D2, d2);
        for (int i = 0; i < 4; ++i) {
            const float D[3] = {D0[i], d1, D2[i]};
            sphFurther(f, lat, D, j + i, out + (j + i) * floats + 3);
        }
    }
    if (views == nullptr) return;
    __m128 sx, sy;
    if (vp->projection != 1) {
        // A vertex not in front of the eye keeps its camera x and y.
        FourPoints s = o;
        mapPoints(&s, vp);
        sx = s.x, sy = s.y;
    } else {
        sx = _mm_add_ps(_mm_mul_ps(o.x, _mm_set1_ps(vp->scaleX)), _mm_set1_ps(vp->offsetX));
        sy = _mm_add_ps(_mm_mul_ps(o.y, _mm_set1_ps(vp->scaleY)), _mm_set1_ps(vp->offsetY));
    }
    storePoints(FourPoints{sx, sy, o.z}, 4, views + 3 * j);
}

// A camera-space position as the polygons' view test maps it: screen x and
// y, camera z.
void viewPoint(const float* c, const Viewport* vp, float* out) {
    float v[3] = {c[0], c[1], c[2]};
    float k;
    (void)mapPositionToScreen(v, vp, &k);
    out[0] = v[0], out[1] = v[1], out[2] = c[2];
}

// The corners of a band's quad in its order, from two rings of three floats
// a vertex: the upper ring's vertices j + 1 and j, the lower's j and j + 1,
// `upper` and `lower` at vertex j. Four loads and stores, each store
// overwriting what the one before wrote past its corners.
void bandQuad3(const float* upper, const float* lower, float* out) {
    const __m128 a = _mm_loadu_ps(upper);      // u0x u0y u0z u1x
    const __m128 b = _mm_loadu_ps(upper + 2);  // u0z u1x u1y u1z
    const __m128 t = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 3, 0, 0));
    _mm_storeu_ps(out, _mm_shuffle_ps(b, t, _MM_SHUFFLE(0, 2, 2, 1)));      // u1x u1y u1z u0x
    _mm_storeu_ps(out + 4, _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 2, 1)));  // u0y u0z
    _mm_storeu_ps(out + 6, _mm_loadu_ps(lower));
    _mm_storeu_ps(out + 8, _mm_loadu_ps(lower + 2));
}

// One polygon from corner vertices already worked out; views, when given,
// holds the corners as the polygon's view test maps them. A quad is a
// band's (bandQuad3's corners). Inline: the walk makes every band's quads
// through it, and what they share is worked out once in the frame.
[[gnu::always_inline]] inline RenderStatus addPolygon(Renderer* r, const Frame& f, int32_t floats,
                                                      const float* const corners[4], int16_t n,
                                                      const float* views) {
    Primitive* poly = nullptr;
    if (BlockPool* pool = f.pools[n - 3]; pool != nullptr) {
        poly = primTakePooledCopy(f.context, f.models[n - 3]);
        if (poly == nullptr) return rsNoMemory;
    } else {
        if (RenderStatus rc = primCreatePooledPolygon(r, n, static_cast<int16_t>(floats), &poly);
            rc != 0)
            return rc;
        poly->flags |= f.polygonFlags;
        poly->ownerTag = f.ownerTag;
        auto* pd = static_cast<PolygonData*>(poly->typeData);
        pd->layout = f.polygonLayout;
        pd->attribute = f.attribute;
    }
    auto* pd = static_cast<PolygonData*>(poly->typeData);
    if (floats == 3 && n == 4) {
        bandQuad3(corners[1], corners[2], pd->vertices);
    } else if (floats == 3) {  // positions only: no call for twelve bytes
        for (int16_t i = 0; i < n; ++i) {
            const float* c = corners[i];
            float* v = pd->vertices + 3 * i;
            v[0] = c[0], v[1] = c[1], v[2] = c[2];
        }
    } else {
        for (int16_t i = 0; i < n; ++i)
            std::memcpy(pd->vertices + i * floats, corners[i], floats * sizeof(float));
    }
    if (views != nullptr) {
        r->viewHintFor = poly;
        r->viewHint = views;
        r->viewHintCount = n;
    }
    RenderStatus rc = r->m.addPrimitive(r, poly, nullptr, 0);
    r->viewHintFor = nullptr;
    // The polygon's count is read only after a failure: once added, a polygon
    // out of view is gone already.
    if (rc != 0) [[unlikely]] {
        if (poly->obj.refCount < 1) poly->obj.destroy(&poly->obj);
    }
    return rc;
}

// The vertices of one latitude at each longitude of the walk, the last where
// the walk ends: every polygon corner on that latitude is one of them.
// With views, also each vertex as the view test maps it.
void ringVertices(const Frame& f, float lat, int32_t count, int32_t floats, float* out,
                  const Viewport* vp, float* views) {
    float c1 = 0, s1 = 0;
    cosSin(lat, &c1, &s1);
    const float d1 = clean(s1);
    int32_t j = 0;
    for (; j + 4 <= count; j += 4) sphVertices4(f, lat, c1, d1, j, floats, out, vp, views);
    for (; j < count; ++j) {
        sphVertex(f, lat, c1, s1, j, out + j * floats);
        if (views != nullptr) viewPoint(out + j * floats, vp, views + 3 * j);
    }
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

RenderStatus sphExpand(Renderer* r, Primitive* p) {
    const SphereData* d = sdata(p);
    const SphereRenderData* rd = srdata(p);
    if (d->bands < 1) return rsDegenerateGeometry;  // no step to walk by
    Frame f;
    const float* seam = rd ? rd->seam : d->seamAxis;
    const float* pole = rd ? rd->pole : d->poleAxis;
    const float* centre = rd ? rd->centre : d->centre;
    float cross[3];
    vectorCross(seam, pole, cross);
    matrixIdentity(f.m);
    std::memcpy(f.m, seam, 3 * sizeof(float));
    std::memcpy(f.m + 4, pole, 3 * sizeof(float));
    std::memcpy(f.m + 8, cross, 3 * sizeof(float));
    std::memcpy(f.m + 12, centre, 3 * sizeof(float));
    adjunct(f.m, f.n);
    f.radius = rd ? rd->radius : d->radius;
    f.layout = d->layout;
    const float step = 180.0f / d->bands;
    f.step = step;
    int32_t floats = 3 + ((d->layout & kHasNormal) ? 3 : 0) + ((d->layout & kHasUV) ? 2 : 0) +
                     ((d->layout & kHasSolid) ? 3 : 0);
    f.polygonClass = primClassOf(r->view.context, kPrimPolygon);
    f.context = r->view.context;
    f.ownerTag = p->ownerTag;
    // Vertices made from the activated sphere are already in camera space.
    f.polygonFlags = kPrimMadeByLibrary | (rd != nullptr ? kPrimIdentity : 0);
    f.polygonLayout = d->layout & (kHasNormal | kHasUV | kHasSolid);
    f.attribute = d->attribute;
    for (int16_t n = 3; n <= 4; ++n) {
        BlockPool* pool =
            f.polygonClass ? primPolygonPool(r, n, static_cast<int16_t>(floats)) : nullptr;
        f.pools[n - 3] = pool;
        PooledPolygon* model = &f.models[n - 3];
        std::memset(static_cast<void*>(model), 0, sizeof *model);
        if (pool != nullptr)
            primFillPooledPolygon(model, f.context, f.polygonClass, pool, n,
                                  static_cast<int16_t>(floats), f.polygonFlags, f.ownerTag,
                                  f.polygonLayout, f.attribute);
    }
    // The longitudes of the walk around (each the one before plus a step)
    // and where it ends.
    int32_t steps = 0;
    for (float a = 0; a < 360.0f; a += step) ++steps;
    const int32_t count = steps + 1;
    auto* lons = static_cast<float*>(getBytes(3 * static_cast<size_t>(count) * sizeof(float)));
    // Each ring vertex is a corner of four polygons: it is mapped for their
    // view tests once and kept beside the ring.
    const Viewport* vp = r->view.viewport;
    const bool mapped = vp != nullptr;
    auto* rings = static_cast<float*>(
        getBytes(2 * static_cast<size_t>(count) * static_cast<size_t>(floats + 3) * sizeof(float)));
    if (lons == nullptr || rings == nullptr) {
        freeBytes(lons);
        freeBytes(rings);
        return rsNoMemory;
    }
    {
        int32_t j = 0;
        float a = 0;
        for (; a < 360.0f; a += step) lons[j++] = a;
        lons[j] = a;
    }
    float* lonCos = lons + count;
    float* lonSin = lonCos + count;
    for (int32_t j = 0; j < count; ++j) cosSin(lons[j], &lonCos[j], &lonSin[j]);
    f.lons = lons;
    f.lonCos = lonCos;
    f.lonSin = lonSin;
    float* upper = rings;
    float* lower = rings + static_cast<size_t>(count) * floats;
    float* upperViews = mapped ? rings + 2 * static_cast<size_t>(count) * floats : nullptr;
    float* lowerViews = mapped ? upperViews + 3 * count : nullptr;
    float poleVertex[3 + 3 + 2 + 3];
    float northC = 0, northS = 0, southC = 0, southS = 0;
    cosSin(90, &northC, &northS);
    cosSin(-90, &southC, &southS);
    RenderStatus rc = 0;
    float upperLat = 90 - step;
    ringVertices(f, upperLat, count, floats, upper, vp, upperViews);
    for (int32_t j = 0; rc == 0 && j < steps; ++j) {
        sphVertex(f, 90, northC, northS, j, poleVertex);
        const float* corners[4] = {poleVertex, upper + j * floats, upper + (j + 1) * floats};
        float views[9];
        if (mapped) {
            viewPoint(poleVertex, vp, views);
            std::memcpy(views + 3, upperViews + 3 * j, 6 * sizeof(float));
        }
        rc = addPolygon(r, f, floats, corners, 3, mapped ? views : nullptr);
    }
    for (float u = 90 - step; rc == 0 && u > -90 + step; u -= step) {
        float l = u - step;
        ringVertices(f, l, count, floats, lower, vp, lowerViews);
        for (int32_t j = 0; rc == 0 && j < steps; ++j) {
            const float* corners[4] = {upper + (j + 1) * floats, upper + j * floats,
                                       lower + j * floats, lower + (j + 1) * floats};
            float views[12];
            if (mapped) bandQuad3(upperViews + 3 * j, lowerViews + 3 * j, views);
            rc = addPolygon(r, f, floats, corners, 4, mapped ? views : nullptr);
        }
        std::swap(upper, lower);
        std::swap(upperViews, lowerViews);
        upperLat = l;
    }
    if (rc == 0 && !sameBits(upperLat, -90 + step))
        ringVertices(f, -90 + step, count, floats, upper, vp, upperViews);
    for (int32_t j = 0; rc == 0 && j < steps; ++j) {
        sphVertex(f, -90, southC, southS, j, poleVertex);
        const float* corners[4] = {upper + (j + 1) * floats, upper + j * floats, poleVertex};
        float views[9];
        if (mapped) {
            std::memcpy(views, upperViews + 3 * (j + 1), 3 * sizeof(float));
            std::memcpy(views + 3, upperViews + 3 * j, 3 * sizeof(float));
            viewPoint(poleVertex, vp, views + 6);
        }
        rc = addPolygon(r, f, floats, corners, 3, mapped ? views : nullptr);
    }
    freeBytes(lons);
    freeBytes(rings);
    return rc;
}

bool leavesThis(const Ray* ray, const Primitive* p) {
    return ray->start == p || (ray->start != nullptr && ray->start->traceAncestor == p);
}

RenderStatus sphIntersectRay(TraceInstance* t, Primitive* p, int32_t, const Ray* ray, float, float,
                             uint32_t, RayHit** hit, int32_t* flag) {
    *flag = 0;
    const SphereRenderData* rd = srdata(p);
    if (rd == nullptr) return 1;
    float oc[3] = {rd->centre[0] - ray->origin[0], rd->centre[1] - ray->origin[1],
                   rd->centre[2] - ray->origin[2]};
    float L2 = dot3(oc, oc), tca = dot3(ray->dir, oc), r2 = rd->radius * rd->radius;
    bool leaving = leavesThis(ray, p);
    if (leaving && !(tca > 0)) return 0;
    bool outside = r2 < L2;
    if (!leaving && outside && tca < 0) return 0;
    float disc = tca * tca - L2 + r2;
    if (disc < 0) return 0;
    float tt = (outside && !leaving) ? tca - std::sqrt(disc) : tca + std::sqrt(disc);
    void* block = nullptr;
    if (contextAllocBlock(t->context, &block) != 0) return rsNoMemory;
    auto* h = static_cast<RayHit*>(block);
    for (int i = 0; i < 3; ++i) h->point[i] = ray->origin[i] + tt * ray->dir[i];
    h->prim = p;
    h->t = tt;
    *hit = h;
    *flag = 1;
    return 0;
}

RenderStatus sphShadeHit(Primitive* p, RayHit* hit, const Ray* ray, HitShading* hs) {
    const SphereRenderData* rd = srdata(p);
    if (rd == nullptr) return 1;
    const uint32_t N = p->needs;
    if (hs->position) std::memcpy(hs->position, hit->point, 3 * sizeof(float));
    float n[3] = {0, 0, 0}, outward[3] = {0, 0, 0}, d = 0;
    bool turned = false;
    if (N & (kVarNormal | kVarReflect | kVarFacing | kVarUV | kVarSolid | kVarBump)) {
        for (int i = 0; i < 3; ++i)
            outward[i] = n[i] = (hit->point[i] - rd->centre[i]) * rd->invRadius;
        d = dot3(ray->dir, n);
        if (d >= 0) {
            for (float& c : n) c = -c;
            d = -d;
            turned = true;
        }
    }
    if ((N & kVarNormal) && hs->normal) std::memcpy(hs->normal, n, sizeof n);
    if ((N & kVarUV) && hs->uv) {
        sphHitTexCoords(outward, rd->pole, rd->seam, &hs->uv[0], &hs->uv[1]);
        for (int i = 0; i < 2; ++i) {
            if (hs->lookupUV[i]) std::memcpy(hs->lookupUV[i], hs->uv, 2 * sizeof(float));
            if (hs->filterTerm[i]) *hs->filterTerm[i] = 0;
        }
        if (hs->depth) *hs->depth = hit->point[2];
    }
    if ((N & kVarReflect) && hs->reflection)
        for (int i = 0; i < 3; ++i) hs->reflection[i] = ray->dir[i] - 2 * d * n[i];
    if ((N & kVarFacing) && hs->facing) *hs->facing = -d;
    if ((N & kVarSolid) && hs->solidCoord) {
        hs->solidCoord[0] = (1 + dot3(outward, rd->seam)) * 128;
        hs->solidCoord[1] = (1 + dot3(outward, rd->pole)) * 128;
        hs->solidCoord[2] = (1 + dot3(outward, rd->cross)) * 128;
    }
    if ((N & kVarBump) && hs->bumpU && hs->bumpV) {
        float T[3], V[3];
        float c = dot3(n, rd->pole);
        if (c > -1 && c < 1) {
            vectorCross(rd->pole, n, T);
        } else {
            std::memcpy(T, rd->seam, sizeof T);
        }
        vectorCross(n, T, V);
        for (int i = 0; i < 3; ++i) {
            hs->bumpU[i] = turned ? V[i] : -V[i];
            hs->bumpV[i] = -T[i];
        }
    }
    if (N & kVarColor) return 2;
    if ((N & kVarFlags) && hs->backFace) *hs->backFace = turned ? 1 : 0;
    return (N & 0x100000) ? 2 : 0;
}

RenderStatus sphScreenYMax(Primitive* p, const Viewport* vp, const PrimTransform* t, float* out) {
    const SphereData* d = sdata(p);
    float c[3];
    if (t == nullptr || (t->flags & kTransformIdentity)) {
        std::memcpy(c, d->centre, sizeof c);
    } else {
        transformPoint(t->point, d->centre, c);
    }
    c[1] += scaledRadius(d->radius, t);
    divideByW(c, 0, vp);
    *out = c[1] + 2.0f;
    return 0;
}

RenderStatus sphPrint(Primitive* p) {
    const SphereData* d = sdata(p);
    primPrintf("sphere: pos %.1f %.1f %.1f rad %.1f attr %d\n", d->centre[0], d->centre[1],
               d->centre[2], d->radius, d->attribute);
    return 0;
}

}  // namespace

void sphTexCoords(float lat, float lon, float step, float out[2]) {
    float v = (lat + 90) / 180;
    out[1] = v;
    out[0] = (v == 0 || v == 1) ? 1 - (lon + step / 2) / 360 : 1 - lon / 360;
}

void sphSolidCoords(const float d[3], float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = (1 + d[i]) / 2;
}

void sphHitTexCoords(const float n[3], const float pole[3], const float seam[3], float* u,
                     float* v) {
    float c = -dot3(n, pole);
    c = c < -1 ? -1 : (c > 1 ? 1 : c);
    double phi = std::acos(c);
    *v = static_cast<float>(phi / kPi);
    if (*v == 0 || *v == 1) {
        *u = 0;
        return;
    }
    double x = dot3(n, seam) / std::sin(phi);
    x = x < -1 ? -1 : (x > 1 ? 1 : x);
    float theta = static_cast<float>(std::acos(x) / (2 * kPi));
    float ps[3];
    vectorCross(pole, seam, ps);
    *u = dot3(ps, n) > 0 ? 1 - theta : theta;
}

void sphFillClass(PrimClass* c) {
    c->intersectRay = sphIntersectRay;
    c->getBound = sphGetBound;
    c->shadeHit = sphShadeHit;
    c->expand = sphExpand;
    c->newData = sphNewData;
    c->freeData = sphFreeData;
    c->freeRenderData = sphFreeRenderData;
    c->print = sphPrint;
    c->activate = sphActivate;
    c->screenYMax = sphScreenYMax;
}

}  // namespace vlr
