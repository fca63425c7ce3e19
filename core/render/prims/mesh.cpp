// Triangle mesh primitive: shared vertices and an index list, ray traced
// triangle by triangle (each triangle is an element of the ray-tracing
// grid) and expanded into one polygon per triangle for the scan.
// Holds: every index is checked against the vertex count before use, so a
// bad index list gives a status, never a read outside the vertices.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/render/context.h"
#include "core/render/geom/vertex.h"
#include "core/render/matrix.h"
#include "core/render/prims/prim_data.h"
#include "core/render/renderer/renderer_internal.h"

namespace vlr {

namespace {

MeshData* mdata(const Primitive* p) {
    return static_cast<MeshData*>(p->typeData);
}
MeshRenderData* mrdata(const Primitive* p) {
    return static_cast<MeshRenderData*>(p->renderData);
}

// Triangle t owns the three index words from 3t, so t = 2 reads words 6, 7 and 8. t itself is not
// checked: callers keep it in 0..triangleCount-1, and meshNewData refuses an index list too short
// for that count. On false, out may be only partly filled and must not be used.
bool triangle(const MeshData* d, int32_t t, int32_t out[3]) {
    for (int i = 0; i < 3; ++i) {
        out[i] = d->indices[3 * t + i];
        if (out[i] < 0 || out[i] >= d->vertexCount) return false;
    }
    return true;
}

// Expects n to be at least 1 and the indices to have passed triangle(), since it reads the
// vertices unchecked. The box holds its minimum in v[0..2] and its maximum in v[3..5].
void boxOf(const float* v, int32_t stride, const int32_t* idx, int32_t n, Bound* out) {
    out->kind = kBoundBox;
    for (int k = 0; k < 3; ++k) out->v[k] = out->v[k + 3] = v[idx[0] * stride + k];
    for (int32_t i = 1; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            float c = v[idx[i] * stride + k];
            if (c < out->v[k]) out->v[k] = c;
            if (c > out->v[k + 3]) out->v[k + 3] = c;
        }
}

// Makes room only: the vertex and index arrays are left unfilled, and layout, attribute and flags
// stay 0 from the memset. *out is written on success alone.
RenderStatus meshNewData(RenderContext*, const void* desc, void** out) {
    const auto* md = static_cast<const MeshDesc*>(desc);
    if (md->vertexCount < 0 || md->triangleCount < 0 || md->floatsPerVertex < 3)
        return rsInvalidArgument;
    // Three words make a triangle, so 7 index words carry at most 2 triangles and a count of 3 is
    // refused.
    if (md->indexWords > 0 && md->indexWords / 3 < md->triangleCount) return rsInvalidArgument;
    auto* d = static_cast<MeshData*>(getBytes(sizeof(MeshData)));
    if (d == nullptr) return rsNoMemory;
    std::memset(d, 0, sizeof *d);
    // The extra byte keeps the request above zero when there are no vertices, so a null result
    // means only that memory ran out.
    d->vertices = static_cast<float*>(
        getBytes(static_cast<size_t>(md->vertexCount) * md->floatsPerVertex * 4 + 1));
    if (md->indexWords > 0)
        d->indices = static_cast<int32_t*>(getBytes(static_cast<size_t>(md->indexWords) * 4));
    // Either array may be the one that failed, so both are given back along with the record.
    // Indices are missing legitimately when no index words were asked for.
    if (d->vertices == nullptr || (md->indexWords > 0 && d->indices == nullptr)) {
        freeBytes(d->vertices);
        freeBytes(d->indices);
        freeBytes(d);
        return rsNoMemory;
    }
    d->vertexCount = md->vertexCount;
    // Without an index list the triangle count is forced to 0, so no loop over triangles ever
    // touches the null indices.
    d->triangleCount = md->indexWords > 0 ? md->triangleCount : 0;
    d->floatsPerVertex = md->floatsPerVertex;
    *out = d;
    return 0;
}

RenderStatus meshFreeData(RenderContext*, void* data) {
    auto* d = static_cast<MeshData*>(data);
    if (d == nullptr) return 0;
    freeBytes(d->indices);
    freeBytes(d->vertices);
    freeBytes(d);
    return 0;
}

// The box spans every vertex of the type data, whether or not a triangle uses it, in the mesh's
// own coordinates before any transform. A mesh without vertices gets a point box at the origin.
RenderStatus meshGetBound(Primitive* p, int32_t kind, Bound* out) {
    if (kind == kBoundSphere) return rsNotSupported;
    if (kind != kBoundBox && kind != kBoundOwnKind) return rsUnknownBoundType;
    const MeshData* d = mdata(p);
    out->kind = kBoundBox;
    for (int k = 0; k < 3; ++k)
        out->v[k] = out->v[k + 3] = d->vertexCount > 0 ? d->vertices[k] : 0.0f;
    for (int32_t i = 1; i < d->vertexCount; ++i)
        for (int k = 0; k < 3; ++k) {
            float c = d->vertices[i * d->floatsPerVertex + k];
            if (c < out->v[k]) out->v[k] = c;
            if (c > out->v[k + 3]) out->v[k + 3] = c;
        }
    return 0;
}

// The planes are worked out from the transformed vertices, so both go together. Clearing
// renderData is what lets meshActivate run again, as it refuses a primitive that still has a
// record.
RenderStatus meshFreeRenderData(Renderer*, Primitive* p) {
    MeshRenderData* rd = mrdata(p);
    if (rd == nullptr) return 0;
    freeBytes(rd->vertices);
    freeBytes(rd->planes);
    freeBytes(rd);
    p->renderData = nullptr;
    return 0;
}

// Builds the vertices that rays and expansion use: each one is transformed, then laid out by
// preshade with the groups in M, F floats a vertex. The type data is left unchanged, so the mesh
// can be activated again with another transform.
RenderStatus meshActivate(Renderer* r, Primitive* p, const PrimTransform* t) {
    if (p->renderData != nullptr) return rsPrimMultipleCallsToActivate;
    const MeshData* d = mdata(p);
    // preshade goes by the layout, so a layout that names more floats than a vertex holds would
    // make it read into the next vertex, or past the array at the last one.
    if (vertexSuppliedFloats(d->layout) > d->floatsPerVertex) return rsPrimBadPrimitive;
    auto* rd = static_cast<MeshRenderData*>(getBytes(sizeof(MeshRenderData)));
    if (rd == nullptr) return rsNoMemory;
    std::memset(rd, 0, sizeof *rd);
    p->renderData = rd;
    uint32_t N = 0;
    // The order matters: the needs are summed into N, the surface is resolved against them, and
    // only then does vertexVarCount work out the mask M and float count F. primCheckSurface may
    // change all three, so nothing is sized before it returns.
    if (RenderStatus rc = primSurfaceNeeds(r, p, d->attribute, &N); rc != 0) return rc;
    if (RenderStatus rc = primResolveSurface(r, p, d->attribute, &N); rc != 0) return rc;
    uint32_t M = N;
    int32_t F = vertexVarCount(d->layout, d->floatsPerVertex, &M);
    if (RenderStatus rc = primCheckSurface(r, p, &N, &M, &F); rc != 0) return rc;
    // Past this test floats 3 to 5 of every vertex are its normal, which the transform loop below
    // relies on.
    if (!(d->layout & kHasNormal)) return rsSurfaceNormalsRequired;
    // After a fallback to the error shader the vertex is the position only.
    const int32_t outTotal =
        (F == 3 && M == 0) ? vertexSuppliedFloats(d->layout) : d->floatsPerVertex;
    rd->vertices =
        static_cast<float*>(getBytes(static_cast<size_t>(d->vertexCount) * F * sizeof(float) + 1));
    // Scratch for one vertex: the transforms work in place, and doing that on the type data would
    // apply them again at the next activation.
    float* tmp =
        static_cast<float*>(getBytes(static_cast<size_t>(d->floatsPerVertex) * sizeof(float)));
    if (rd->vertices == nullptr || tmp == nullptr) {
        freeBytes(tmp);
        meshFreeRenderData(r, p);
        return rsNoMemory;
    }
    bool identity = t == nullptr || (t->flags & kTransformIdentity);
    for (int32_t i = 0; i < d->vertexCount; ++i) {
        std::memcpy(tmp, d->vertices + i * d->floatsPerVertex, d->floatsPerVertex * sizeof(float));
        if (!identity) {
            transformPoint(t->point, tmp, tmp);
            transformNormal(t->normal, tmp + 3, tmp + 3);
        }
        preshade(tmp, rd->vertices + i * F, M, outTotal, d->layout, r->view.perspective ? 2 : 1);
    }
    freeBytes(tmp);
    // Bump vectors are made only when the surface wants them and the vertices bring none. This has
    // to follow the loop above, since bumpVectors reads laid-out positions, normals and texture
    // coordinates of all three corners.
    if ((M & kVarBump) && !(d->layout & kHasBump))
        for (int32_t tri = 0; tri < d->triangleCount; ++tri) {
            int32_t v[3];
            // A triangle with a bad index is passed over here without failing the activation;
            // meshExpand and meshNextElement report it instead.
            if (!triangle(d, tri, v)) continue;
            float* a = rd->vertices + v[0] * F;
            float* b = rd->vertices + v[1] * F;
            float* c = rd->vertices + v[2] * F;
            // bumpVectors writes to its middle argument, so the three turns fill b, then c, then
            // a. A vertex shared by several triangles ends up with the vectors of the last one
            // that uses it, which makes the triangle order part of the result.
            bumpVectors(a, b, c, M);
            bumpVectors(b, c, a, M);
            bumpVectors(c, a, b, M);
        }
    rd->varMask = M;
    rd->floatsPerVertex = F;
    return 0;
}

// Floats of the polygon groups a mask names, and the polygon layout bits.
int32_t polygonLayout(uint32_t mask, uint16_t* layout) {
    // The position is always there. A mask of normal and UV gives 3 + 3 + 2 = 8 floats; bump
    // counts 6 because it is two vectors.
    int32_t n = 3;
    *layout = 0;
    if (mask & kVarNormal) *layout |= kHasNormal, n += 3;
    if (mask & kVarUV) *layout |= kHasUV, n += 2;
    if (mask & kVarSolid) *layout |= kHasSolid, n += 3;
    if (mask & kVarBump) *layout |= kHasBump, n += 6;
    if (mask & kVarColor) *layout |= kHasColor, n += 4;
    return n;
}

// Copies the position and the mask's supplied groups, skipping the
// computed reflection and facing.
void copyGroups(const float* src, uint32_t mask, float* dst) {
    std::memcpy(dst, src, 3 * sizeof(float));
    dst += 3;
    // The order and sizes must match polygonLayout, which sized the destination and set the layout
    // bits that its reader will go by.
    static constexpr uint32_t kOrder[] = {kVarNormal, kVarUV, kVarSolid, kVarBump, kVarColor};
    static constexpr int32_t kFloats[] = {3, 2, 3, 6, 4};
    for (int i = 0; i < 5; ++i) {
        if (!(mask & kOrder[i])) continue;
        // The source offset is looked up rather than summed, because the shaded vertex may also
        // hold computed groups that the polygon does not take.
        std::memcpy(dst, src + vertexVarOffset(mask, kOrder[i]), kFloats[i] * sizeof(float));
        dst += kFloats[i];
    }
}

// The type data's own layout read as a shading mask.
uint32_t maskOfLayout(uint16_t layout) {
    uint32_t m = 0;
    if (layout & kHasNormal) m |= kVarNormal;
    if (layout & kHasUV) m |= kVarUV;
    if (layout & kHasSolid) m |= kVarSolid;
    if (layout & kHasBump) m |= kVarBump;
    if (layout & kHasColor) m |= kVarColor;
    return m;
}

// Works with or without activation: with render data the polygons get the transformed vertices,
// otherwise the type data's own. Each polygon has its own copy of its three corners, so it does
// not depend on the mesh's arrays afterwards.
RenderStatus meshExpand(Renderer* r, Primitive* p) {
    const MeshData* d = mdata(p);
    const MeshRenderData* rd = mrdata(p);
    RenderContext* ctx = r->view.context;
    const uint32_t mask = rd ? rd->varMask : maskOfLayout(d->layout);
    const float* verts = rd ? rd->vertices : d->vertices;
    const int32_t stride = rd ? rd->floatsPerVertex : d->floatsPerVertex;
    uint16_t layout = 0;
    int32_t floats = polygonLayout(mask, &layout);
    for (int32_t t = 0; t < d->triangleCount; ++t) {
        int32_t v[3];
        // Triangles before the bad one have already been added to the renderer by then.
        if (!triangle(d, t, v)) return rsPrimBadPrimitive;
        PolygonDesc desc = {3, static_cast<int16_t>(floats)};
        void* data = nullptr;
        if (RenderStatus rc = polyNewData(ctx, &desc, &data); rc != 0) return rc;
        auto* pd = static_cast<PolygonData*>(data);
        pd->layout = layout;
        pd->attribute = d->attribute;
        for (int i = 0; i < 3; ++i) {
            if (rd) {
                copyGroups(verts + v[i] * stride, mask, pd->vertices + i * floats);
            } else {
                // Values past the groups the layout names are dropped: with 8 floats a vertex and
                // a layout of normals only, 6 are copied. The smaller count also keeps the copy
                // within the source vertex.
                std::memcpy(pd->vertices + i * floats, verts + v[i] * stride,
                            std::min(floats, static_cast<int32_t>(stride)) * sizeof(float));
            }
        }
        Primitive* poly = nullptr;
        // Until the primitive exists nothing else owns the data, so a failure here has to free it.
        if (RenderStatus rc = primCreate(ctx, &poly, pd, kPrimPolygon); rc != 0) {
            polyFreeData(ctx, pd);
            return rc;
        }
        poly->ownerTag = p->ownerTag;
        // Set before the polygon is added, because polygon activation and release look at this
        // flag to decide whether the render record's pool is noted in the type data. That holds
        // here, as no other primitive uses pd.
        poly->flags |= kPrimMadeByLibrary;
        // The flag also makes the polygon's facing test use its vertices as they stand, where it
        // would otherwise put them through the state's transform.
        if (rd) poly->flags |= kPrimIdentity;  // already in camera space
        RenderStatus rc = r->m.addPrimitive(r, poly, nullptr, 0);
        if (rc != 0) {
            // A count below 1 means nothing took a reference to the polygon, so it is released
            // here; otherwise its holder will do it.
            if (poly->obj.refCount < 1) primReleaseCallback(poly);
            return rc;
        }
    }
    return 0;
}

// Fills one plane for each triangle, in triangle order. An all-zero normal marks a triangle that
// rays must skip, either for a bad index or for having no area, so that the planes stay in step
// with the triangle numbers.
RenderStatus buildPlanes(const MeshData* d, MeshRenderData* rd) {
    rd->planes = static_cast<TrianglePlane*>(
        getBytes(static_cast<size_t>(d->triangleCount) * sizeof(TrianglePlane) + 1));
    if (rd->planes == nullptr) return rsNoMemory;
    const int32_t f = rd->floatsPerVertex;
    for (int32_t t = 0; t < d->triangleCount; ++t) {
        TrianglePlane* pl = &rd->planes[t];
        std::memset(pl, 0, sizeof *pl);
        int32_t v[3];
        if (!triangle(d, t, v)) continue;
        const float* a = rd->vertices + v[0] * f;
        const float* b = rd->vertices + v[1] * f;
        const float* c = rd->vertices + v[2] * f;
        // The cross product and its length are worked out in double, where products of small float
        // edges do not underflow.
        double e1[3], e2[3], n[3];
        for (int k = 0; k < 3; ++k) e1[k] = b[k] - a[k], e2[k] = c[k] - a[k];
        n[0] = e1[1] * e2[2] - e1[2] * e2[1];
        n[1] = e1[2] * e2[0] - e1[0] * e2[2];
        n[2] = e1[0] * e2[1] - e1[1] * e2[0];
        // The square of 1.5e-154 is about 2.25e-308, near the smallest normal double. Smaller
        // components are made 0 so that the length is not built from squares that have lost their
        // precision.
        for (double& x : n)
            if (std::fabs(x) < 1.5e-154) x = 0;
        double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (len == 0) continue;
        for (int k = 0; k < 3; ++k) pl->normal[k] = static_cast<float>(n[k] / len);
        // The plane is normal . p = offset, taken through the first corner. For (0,0,5), (1,0,5),
        // (0,1,5) the normal is (0,0,1) and the offset 5.
        pl->offset = pl->normal[0] * a[0] + pl->normal[1] * a[1] + pl->normal[2] * a[2];
        float x = std::fabs(pl->normal[0]), y = std::fabs(pl->normal[1]),
              z = std::fabs(pl->normal[2]);
        // The axis along which the normal is longest is dropped and u and v name the other two, so
        // the triangle keeps its largest projection. The normal (0,0,1) gives axis 2, u = 0 and v
        // = 1; on a tie the lower axis is dropped.
        int axis = (x >= y && x >= z) ? 0 : (y >= z ? 1 : 2);
        pl->u = axis == 0 ? 1 : 0;
        pl->v = axis == 2 ? 1 : 2;
    }
    return 0;
}

// Tests the triangles one by one against the same `nearest` and keeps the closest hit. *hit is
// written only when *flag becomes 1, and the block then passes to the caller.
RenderStatus meshIntersectRay(TraceInstance* ti, Primitive* p, int32_t element, const Ray* ray,
                              float scale, float nearest, uint32_t, RayHit** hit, int32_t* flag) {
    *flag = 0;
    const MeshData* d = mdata(p);
    MeshRenderData* rd = mrdata(p);
    // A record without vertices is left by an activation that stopped at one of its checks.
    if (rd == nullptr || rd->vertices == nullptr) return 1;
    // The planes are made at the first ray, so a mesh that is never traced does not pay for them.
    // If memory runs out the pointer stays null and the next ray tries again.
    if (rd->planes == nullptr)
        if (RenderStatus rc = buildPlanes(d, rd); rc != 0) return rc;
    int32_t first = 0, last = d->triangleCount;
    // Element 0 stands for the whole mesh and element e for triangle e - 1. A number out of range
    // is a miss, not an error.
    if (element != 0) {
        if (element < 1 || element > d->triangleCount) return 0;
        first = element - 1, last = element;
    }
    RayHit* best = nullptr;
    const int32_t f = rd->floatsPerVertex;
    for (int32_t t = first; t < last; ++t) {
        const TrianglePlane* pl = &rd->planes[t];
        if (pl->normal[0] == 0 && pl->normal[1] == 0 && pl->normal[2] == 0) continue;
        int32_t v[3];
        if (!triangle(d, t, v)) continue;
        float tri[9];
        // The corners are scattered over the shared vertex array, while rayPolygonHit wants them
        // in a row, so their positions are packed at 3 floats each.
        for (int i = 0; i < 3; ++i)
            std::memcpy(tri + 3 * i, rd->vertices + v[i] * f, 3 * sizeof(float));
        float plane[4] = {pl->normal[0], pl->normal[1], pl->normal[2], pl->offset};
        RayHit* h = nullptr;
        int32_t got = 0;
        // The hit is asked for under t + 1, the numbering meshShadeHit undoes when it looks the
        // triangle up again.
        RenderStatus rc = rayPolygonHit(p, t + 1, 3, tri, 3, plane, pl->u, pl->v, ti, ray, scale,
                                        nearest, &h, &got);
        if (rc != 0) {
            if (best) contextFreeBlock(ti->context, best);
            return rc;
        }
        if (!got) continue;
        // At most one hit block is held between turns: the loser of each comparison goes back to
        // the context at once. On equal distances the earlier triangle stays.
        if (best == nullptr || h->t < best->t) {
            if (best) contextFreeBlock(ti->context, best);
            best = h;
        } else {
            contextFreeBlock(ti->context, h);
        }
    }
    if (best != nullptr) {
        *hit = best;
        *flag = 1;
    }
    return 0;
}

float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Fills only those fields of hs that the surface needs, that have somewhere to go and, for the
// vertex groups, that the mask M holds.
RenderStatus meshShadeHit(Primitive* p, RayHit* hit, const Ray* ray, HitShading* hs) {
    const MeshData* d = mdata(p);
    const MeshRenderData* rd = mrdata(p);
    if (rd == nullptr || rd->vertices == nullptr) return 1;
    int32_t v[3];
    if (hit->element < 1 || hit->element > d->triangleCount || !triangle(d, hit->element - 1, v))
        return rsPrimBadPrimitive;
    const uint32_t N = p->needs, M = rd->varMask;
    const int32_t f = rd->floatsPerVertex;
    // The weights belong to corners 0, 1 and 2 in the order w0, a, b and sum to 1: a = 0.25 and b
    // = 0.5 leave w0 = 0.25.
    const float a = hit->w[0], b = hit->w[1], w0 = 1 - a - b;
    auto interp = [&](uint32_t bit, int32_t n, float* out, int32_t extra) {
        int32_t off = vertexVarOffset(M, bit) + extra;
        for (int32_t i = 0; i < n; ++i)
            out[i] = w0 * rd->vertices[v[0] * f + off + i] + a * rd->vertices[v[1] * f + off + i] +
                     b * rd->vertices[v[2] * f + off + i];
    };
    if (hs->position) std::memcpy(hs->position, hit->point, 3 * sizeof(float));
    float n[3] = {0, 0, 1};
    bool flipped = false;
    // Reflection and facing are derived from the normal, so it is worked out for them too, even
    // when the surface does not ask for the normal itself.
    if (N & (kVarNormal | kVarReflect | kVarFacing)) {
        interp(kVarNormal, 3, n, 0);
        if (RenderStatus rc = normalizeVector(n, n); rc != 0) return rc;
        // The normal is turned against the ray. An edge-on hit, where the product is exactly 0,
        // counts as seen from behind.
        if (dot3(n, ray->dir) >= 0) {
            for (float& c : n) c = -c;
            flipped = true;
        }
        if ((N & kVarNormal) && hs->normal) std::memcpy(hs->normal, n, sizeof n);
    }
    if ((N & kVarUV) && (M & kVarUV) && hs->uv) {
        interp(kVarUV, 2, hs->uv, 0);
        // A mesh gives no texture filtering: the terms are 0 whatever the renderer's options,
        // unlike a polygon's, which can come from its texel density.
        for (int i = 0; i < 2; ++i) {
            if (hs->lookupUV[i]) std::memcpy(hs->lookupUV[i], hs->uv, 2 * sizeof(float));
            if (hs->filterTerm[i]) *hs->filterTerm[i] = 0;
        }
        if (hs->depth) *hs->depth = hit->point[2];
    }
    // Taken after the turn above, so it is not positive, and facing needs its absolute value. With
    // the direction (0,0,1) and n = (0,0,-1), dn is -1 and the reflection (0,0,-1), straight back.
    float dn = dot3(ray->dir, n);
    if ((N & kVarReflect) && hs->reflection)
        for (int i = 0; i < 3; ++i) hs->reflection[i] = ray->dir[i] - 2 * dn * n[i];
    if ((N & kVarFacing) && hs->facing) *hs->facing = std::fabs(dn);
    if ((N & kVarSolid) && (M & kVarSolid) && hs->solidCoord)
        interp(kVarSolid, 3, hs->solidCoord, 0);
    // The second bump vector lies 3 floats after the first. Blending unit vectors shortens them,
    // hence the normalising afterwards.
    if ((N & kVarBump) && (M & kVarBump) && hs->bumpU && hs->bumpV) {
        interp(kVarBump, 3, hs->bumpU, 0);
        interp(kVarBump, 3, hs->bumpV, 3);
        (void)normalizeVector(hs->bumpU, hs->bumpU);
        (void)normalizeVector(hs->bumpV, hs->bumpV);
    }
    if ((N & kVarColor) && (M & kVarColor) && hs->colour) interp(kVarColor, 4, hs->colour, 0);
    // Activation does not turn a mesh's normals towards the viewer, so the flip alone tells the
    // side; a polygon has to combine it with its own back flag.
    if ((N & kVarFlags) && hs->backFace) *hs->backFace = flipped ? 1 : 0;
    return (N & 0x100000) ? 2 : 0;
}

// Reads the type data with the transform given, so it needs no activation. Each vertex is mapped
// in a local copy, and a mesh without vertices returns the starting -1e30.
RenderStatus meshScreenYMax(Primitive* p, const Viewport* vp, const PrimTransform* t, float* out) {
    const MeshData* d = mdata(p);
    float ym = -1e30f;
    for (int32_t i = 0; i < d->vertexCount; ++i) {
        float v[3];
        std::memcpy(v, d->vertices + i * d->floatsPerVertex, sizeof v);
        if (t && !(t->flags & kTransformIdentity)) transformPoint(t->point, v, v);
        divideByW(v, 0, vp);
        if (v[1] > ym) ym = v[1];
    }
    *out = ym;
    return 0;
}

// Walks the triangles for the ray-tracing grid. Index 0 gives the first triangle's box and *next =
// 1, which is both the index to go on with and the element number of that triangle in
// meshIntersectRay. The status 1 ends the walk.
RenderStatus meshNextElement(Primitive* p, int32_t index, int32_t* next, Bound* out) {
    const MeshData* d = mdata(p);
    if (index < 0 || index >= d->triangleCount) return 1;
    int32_t v[3];
    if (!triangle(d, index, v)) return rsPrimBadPrimitive;
    // The box is in the mesh's own coordinates, from the vertices before the transform.
    boxOf(d->vertices, d->floatsPerVertex, v, 3, out);
    *next = index + 1;
    return 0;
}

RenderStatus meshPrint(Primitive* p) {
    const MeshData* d = mdata(p);
    primPrintf("Triangle Mesh: #verts %d #vars %d flags %d attr %d\n", d->vertexCount,
               d->floatsPerVertex, d->meshFlags, d->attribute);
    return 0;
}

}  // namespace

// Slots not named here, such as scanConvert and classifyView, keep what the caller put in them.
// The mesh reaches the scan through expand instead, as polygons.
void meshFillClass(PrimClass* c) {
    c->intersectRay = meshIntersectRay;
    c->getBound = meshGetBound;
    c->shadeHit = meshShadeHit;
    c->expand = meshExpand;
    c->newData = meshNewData;
    c->freeData = meshFreeData;
    c->freeRenderData = meshFreeRenderData;
    c->print = meshPrint;
    c->activate = meshActivate;
    c->screenYMax = meshScreenYMax;
    c->isSingleElement = nullFuncZero;
    c->nextElement = meshNextElement;
}

}  // namespace vlr
