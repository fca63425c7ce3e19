// DXF geometry builder: the entities of a drawing become faces in the
// meshes of their layers. Lines, arcs, circles and points become flat
// ribbons, sectors, discs and pentagons; entities with a thickness become
// closed prisms; flat shapes get a back-to-back second face. Block
// references rebuild their block through the insert's placement. A block
// that is already being expanded is not inserted again, and inserts nest
// at most kMaxInsertDepth deep. Holds: the copies the inserts being
// expanded multiply to, and the faces made, stay within the face limit;
// beyond it the build stops and the drawing is refused.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "core/base/err.h"
#include "core/formats/dxf.h"

namespace {
// Radians per degree for the corners of points, circles and arcs, rounded to five places. Insert
// rotation uses the finer kRotation instead.
constexpr float kDegrees = 0.01745f;
constexpr double kRotation = 0.017453292519944444;
// The smallest capacity grow() reserves, in elements. A list starting empty goes to 2000, then
// 4000, then 8000.
constexpr size_t kGrowStep = 2000;
constexpr int32_t kMaxInsertDepth = 16;

// Thrown when the drawing would make more faces than the limit; caught by
// dxfBuildDrawing.
struct FaceLimitReached {};

struct Pt {
    float x, y, z;
};

// One block reference being expanded. The insert is a copy, because Builder::insert folds the
// outer placement into it and changes its row and column offsets for each copy.
struct Placement {
    DxfEntity insert;
    const DxfBlock* block;
};

// The lists double when full (a fixed step makes a big drawing's build
// quadratic: 4.2 million faces took two minutes).
template <class T>
void grow(std::vector<T>& v, size_t extra) {
    if (v.size() + extra > v.capacity())
        v.reserve(std::max({v.capacity() * 2, v.size() + extra, kGrowStep}));
}

struct Builder {
    DxfDrawing* d;
    DxfBuildSettings s;
    // Used as a stack: insert() pushes a block before building its entities and pops it
    // afterwards. Finding a block already here is what stops a block that contains itself,
    // directly or through others.
    std::vector<const DxfBlock*> expanding;
    // Stays between 1 and the face limit, so it can be divided by. insert() multiplies it on entry
    // and divides it back on exit. A throw skips the division, but the Builder is dropped then.
    int64_t copies = 1;  // the product of the counts of the inserts being expanded
    int64_t faces = 0;   // made so far, in all layers

    void buildEntity(const DxfEntity& e, DxfMesh* mesh, const Placement* place);
    void corner(DxfMesh* m, const DxfEntity& e, Pt p, bool ocs, const Placement* place);
    // Makes the faces of a closed outline. pair marks the two faces of a flat shape with -2, and
    // ocs says whether the points are in the entity's own coordinate system. With a thickness
    // nothing is marked as a pair.
    void extrude(DxfMesh* m, const DxfEntity& e, const std::vector<Pt>& base, bool pair, bool ocs,
                 const Placement* place, int32_t colour);
    void wallPair(DxfMesh* m, const DxfEntity& e, const Pt* quad, const Placement* place,
                  int32_t colour);
    void polyline(const DxfEntity& e, DxfMesh* m, const Placement* place);
    void insert(const DxfEntity& e, const Placement* place);
};

void dxfBuildEntities(Builder* b, const std::vector<DxfEntity>& list, const Placement* insert);

// The point placed by an insert, in place; nothing without an insert.
void dxfInsertTransform(const Placement* place, float* x, float* y, float* z) {
    if (!place || !place->block) return;
    const DxfEntity& in = place->insert;
    const DxfBlock& b = *place->block;
    // The base point is taken off first, so that scale and rotation act about it, and the
    // insertion point is added last. With base 1, scale 2 and no offset or rotation, x = 3 lands 4
    // to the right of the insertion point.
    float x1 = (in.columnOffset + *x - b.base[0]) * in.scale[0];
    float y1 = (in.rowOffset + *y - b.base[1]) * in.scale[1];
    float z1 = (*z - b.elevation - b.base[2]) * in.scale[2];
    double a = double(in.rotation) * kRotation;
    float c = float(std::cos(a)), sn = float(std::sin(a));
    *x = c * x1 - sn * y1 + in.p[0][0];
    *y = sn * x1 + c * y1 + in.p[0][1];
    *z = z1 + in.p[0][2] + in.elevation;
    // An insert placed at height 0 gets back the base height and block elevation subtracted above.
    // With base height 2 and scale 1, a point at z = 5 becomes 3 and then 5 again, so it keeps its
    // own height.
    if (in.p[0][2] + in.elevation == 0.0f) *z += b.elevation + b.base[2];
}

void normalise(float* v) {
    float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector is left as it is rather than divided by zero.
    if (l > 0) {
        v[0] /= l;
        v[1] /= l;
        v[2] /= l;
    }
}

void cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The order matters: the extrusion turns the entity's coordinates into those of the block or
// drawing, and only then can the insert place them. p is a copy, so the caller's outline can be
// used again for the next face.
void Builder::corner(DxfMesh* m, const DxfEntity& e, Pt p, bool ocs, const Placement* place) {
    if (ocs) dxfOcsToWorld(&e, &p.x, &p.y, &p.z);
    dxfInsertTransform(place, &p.x, &p.y, &p.z);
    (void)dxfMeshAddIndex(m, dxfMeshAddVertex(m, p.x, p.y, p.z));
}

void Builder::extrude(DxfMesh* m, const DxfEntity& e, const std::vector<Pt>& base, bool pair,
                      bool ocs, const Placement* place, int32_t colour) {
    const float t = e.thickness;
    // Where this face begins in the index list. dxfMeshReverseFace needs it later, when the list
    // has already grown past it.
    size_t start = m->indices.size();
    for (const Pt& p : base) corner(m, e, p, ocs, place);
    // Fewer than three distinct corners were left, so nothing was stored and the outline can give
    // no second face or walls either.
    if (dxfMeshEndFace(m, colour) != 0) return;
    dxfMeshReverseFace(m, start);
    // Without thickness the outline is stored twice, first reversed and then as given, so it shows
    // from both sides. A circle of 20 segments gives 2 faces here, and 22 with a thickness: two
    // ends and 20 walls.
    if (t == 0) {
        if (pair) dxfMeshMarkPair(m);
        for (const Pt& p : base) corner(m, e, p, ocs, place);
        (void)dxfMeshEndFace(m, colour);
        if (pair) dxfMeshMarkPair(m);
        return;
    }
    // The direction of every face depends on the sign of the thickness. For a counterclockwise
    // outline, all faces of the prism come out clockwise seen from outside: upwards the base keeps
    // its order and the raised end and walls are reversed, downwards it is the other way round.
    // Changing one of these reversals alone turns part of the prism inside out.
    if (t > 0) dxfMeshReverseFace(m, start);
    auto raised = [&](const Pt& p) { return Pt{p.x, p.y, p.z + t}; };
    start = m->indices.size();
    for (const Pt& p : base) corner(m, e, raised(p), ocs, place);
    if (dxfMeshEndFace(m, colour) == 0 && t > 0) dxfMeshReverseFace(m, start);
    const size_t n = base.size();
    for (size_t k = 0; k < n; ++k) {
        const Pt& b0 = base[k];
        // The modulo joins the last point to the first, so an outline of n points gets n walls.
        const Pt& b1 = base[(k + 1) % n];
        start = m->indices.size();
        corner(m, e, b0, ocs, place);
        corner(m, e, b1, ocs, place);
        corner(m, e, raised(b1), ocs, place);
        corner(m, e, raised(b0), ocs, place);
        if (dxfMeshEndFace(m, colour) == 0 && t > 0) dxfMeshReverseFace(m, start);
    }
}

// A four-corner face marked as a pair and followed by its reverse.
void Builder::wallPair(DxfMesh* m, const DxfEntity& e, const Pt* quad, const Placement* place,
                       int32_t colour) {
    for (int k = 0; k < 4; ++k) corner(m, e, quad[k], false, place);
    // A quad that collapses, such as the wall of a line whose two ends coincide, is dropped whole,
    // before a mark could land on the face stored ahead of it.
    if (dxfMeshEndFace(m, colour) != 0) return;
    dxfMeshMarkPair(m);
    for (int k = 3; k >= 0; --k) corner(m, e, quad[k], false, place);
    (void)dxfMeshEndFace(m, colour);
    dxfMeshMarkPair(m);
}

void Builder::polyline(const DxfEntity& e, DxfMesh* m, const Placement* place) {
    const int32_t colour = dxfEntityColour(d, &e);
    const float t = e.thickness;
    std::vector<Pt> pts;
    auto outline = [&](float elevation) {
        for (const DxfVertex& v : e.vertices) {
            // Vertex flag 16 marks a control point of a spline frame. It is not on the drawn
            // curve, so it is left out of the outline.
            if (!(v.flags & 16)) pts.push_back({v.x, v.y, v.z + elevation});
        }
    };
    // Flag 8 is a 3D polyline. It becomes one filled face and its reverse, whether or not it is
    // flagged as closed, and elevation and thickness are not used.
    if (e.flags & 8) {
        outline(0);
        if (pts.size() < 3) return;
        size_t start = m->indices.size();
        for (const Pt& p : pts) corner(m, e, p, true, place);
        if (dxfMeshEndFace(m, colour) != 0) return;
        dxfMeshMarkPair(m);
        (void)start;
        for (size_t k = pts.size(); k-- > 0;) corner(m, e, pts[k], true, place);
        (void)dxfMeshEndFace(m, colour);
        dxfMeshMarkPair(m);
        return;
    }
    // Flag 16 is a polygon mesh of M by N vertices, stored row after row. Only vertices with flag
    // 64 count, and a mesh with a smooth type other than 0 gives no faces.
    if (e.flags & 16) {
        if (e.smooth != 0) return;
        std::vector<Pt> mesh;
        for (const DxfVertex& v : e.vertices) {
            if (v.flags & 64) mesh.push_back({v.x, v.y, v.z});
        }
        // Widened to 64 bits because M and N come from the file, and i * nn could overflow 32.
        const int64_t mm = e.m, nn = e.n;
        const bool closedM = e.flags & 1, closedN = e.flags & 32;
        // A closed direction gets one extra step that wraps back to index 0. M = 3 and N = 4 give
        // 2 x 3 = 6 quads when open and 3 x 4 = 12 when closed both ways.
        const int64_t rows = closedM ? mm + 1 : mm, cols = closedN ? nn + 1 : nn;
        // Every quad names at least one vertex of the list; no more rows
        // or columns than that can give a face.
        const int64_t have = int64_t(mesh.size());
        for (int64_t i = 0; i + 1 < rows && i * nn < have + nn; ++i) {
            const int64_t i1 = (closedM && i + 1 == mm) ? 0 : i + 1;
            for (int64_t j = 0; j + 1 < cols && j < have + 1; ++j) {
                const int64_t j1 = (closedN && j + 1 == nn) ? 0 : j + 1;
                // The corners go round the quad, not along the rows. With N = 4 the first quad is
                // 0, 4, 5, 1.
                const int64_t q[4] = {i * nn + j, i1 * nn + j, i1 * nn + j1, i * nn + j1};
                int found = 0;
                for (int64_t v : q) {
                    // A list shorter than M x N leaves corners out. Three that remain still make a
                    // triangle, and fewer are dropped by dxfMeshEndFace.
                    if (v < 0 || v >= have) continue;
                    corner(m, e, mesh[size_t(v)], true, place);
                    ++found;
                }
                if (found) (void)dxfMeshEndFace(m, colour);
            }
        }
        return;
    }
    // Without flag 64 this is a plain 2D polyline, the only kind here that uses the entity's
    // elevation and thickness.
    if (!(e.flags & 64)) {
        outline(e.elevation);
        const size_t c = pts.size();
        if (c < 2 || (c == 2 && t == 0)) return;
        // A closed outline, or any flat one of three or more points, is filled. An open one with a
        // thickness falls through to one wall per segment: 4 points give 3 walls, stored as 6
        // faces.
        if (c >= 3 && ((e.flags & 1) || t == 0)) {
            extrude(m, e, pts, true, true, place, colour);
            return;
        }
        for (size_t k = 0; k + 1 < c; ++k) {
            const Pt q[4] = {pts[k],
                             pts[k + 1],
                             {pts[k + 1].x, pts[k + 1].y, pts[k + 1].z + t},
                             {pts[k].x, pts[k].y, pts[k].z + t}};
            wallPair(m, e, q, place, colour);
        }
        return;
    }
    // From here on it is a polyface mesh: vertices with flag 64 hold positions, and those with
    // flag 128 alone are face records naming them. Positions are gathered first, so a record may
    // stand before the vertices it names.
    std::vector<const DxfVertex*> mesh;
    for (const DxfVertex& v : e.vertices) {
        if (v.flags & 64) mesh.push_back(&v);
    }
    for (const DxfVertex& v : e.vertices) {
        if (!(v.flags & 128) || (v.flags & 64)) continue;
        int found = 0;
        // Corner numbers count from 1, and 0 ends the record early, which is how a triangle is
        // stored. A negative number marks an invisible edge, so only its size is used: -3 is the
        // third position.
        for (int32_t k = 0; k < 4 && v.corner[k] != 0; ++k) {
            const int64_t at = std::llabs(int64_t(v.corner[k]));
            if (at > int64_t(mesh.size())) continue;
            const DxfVertex* w = mesh[size_t(at - 1)];
            corner(m, e, {w->x, w->y, w->z}, true, place);
            ++found;
        }
        if (found) (void)dxfMeshEndFace(m, colour);
    }
}

void Builder::insert(const DxfEntity& e, const Placement* place) {
    const int32_t bi = dxfFindBlock(d, e.block);
    if (bi < 0) return;
    const DxfBlock* block = &d->blocks[size_t(bi)];
    if (std::find(expanding.begin(), expanding.end(), block) != expanding.end()) return;
    if (int32_t(expanding.size()) >= kMaxInsertDepth) return;
    if (e.rows <= 0 || e.columns <= 0) return;
    // Nested arrays multiply: refused once their copies could pass the limit.
    const int64_t count = int64_t(e.rows) * e.columns;
    // Dividing the limit avoids an overflow that multiplying could cause. With a limit of 1000 and
    // 100 copies under way, 10 more pass and 11 are refused.
    if (count > s.faceLimit / copies) throw FaceLimitReached{};
    Placement own{e, block};
    // The outer placement is folded into the inner one, so each point of a nested block is
    // transformed just once. Outer scale 2 and inner scale 3 give 6, and rotations of 30 and 45
    // degrees give 75.
    if (place) {
        dxfInsertTransform(place, &own.insert.p[0][0], &own.insert.p[0][1], &own.insert.p[0][2]);
        for (int i = 0; i < 3; ++i) own.insert.scale[i] *= place->insert.scale[i];
        own.insert.rotation += place->insert.rotation;
    }
    expanding.push_back(block);
    copies *= count;
    for (int32_t r = 0; r < e.rows; ++r) {
        for (int32_t c = 0; c < e.columns; ++c) {
            // Offsets count from 0, so the first copy sits on the insertion point. They are set
            // afresh for each copy, which keeps rounding from adding up.
            own.insert.rowOffset = float(r) * e.rowSpacing;
            own.insert.columnOffset = float(c) * e.columnSpacing;
            dxfBuildEntities(this, block->entities, &own);
        }
    }
    copies /= count;
    expanding.pop_back();
}

void Builder::buildEntity(const DxfEntity& e, DxfMesh* m, const Placement* place) {
    const int32_t colour = dxfEntityColour(d, &e);
    const float w = s.width;
    const int32_t n = s.segments;
    std::vector<Pt> base;
    switch (e.kind) {
        case DxfKind::Solid: {
            // The third and fourth corners of a SOLID are stored crosswise, so taking them as 0,
            // 1, 2, 3 would give a bow tie. A three-corner solid keeps its order.
            const int order[4] = {0, 1, 3, 2};
            for (int k = 0; k < e.corners; ++k) {
                const float* p = e.p[e.corners == 4 ? order[k] : k];
                base.push_back({p[0], p[1], p[2] + e.elevation});
            }
            // Not marked as a pair even when flat, so the import's "Resolve holes", which takes
            // paired faces only, leaves solids alone.
            extrude(m, e, base, false, true, place, colour);
            break;
        }
        // One single face, without a reverse, thickness or extrusion: its corners are already in
        // world coordinates.
        case DxfKind::Face3d:
            for (int k = 0; k < e.corners; ++k)
                corner(m, e, {e.p[k][0], e.p[k][1], e.p[k][2]}, false, place);
            (void)dxfMeshEndFace(m, colour);
            break;
        case DxfKind::Point:
            // A pentagon of diameter w, with corners 72 degrees apart.
            for (int k = 0; k < 5; ++k) {
                float a = float(k) * (360.0f / 5) * kDegrees;
                base.push_back({e.p[0][0] + std::cos(a) * w / 2, e.p[0][1] + std::sin(a) * w / 2,
                                e.p[0][2] + e.elevation});
            }
            extrude(m, e, base, true, false, place, colour);
            break;
        case DxfKind::Circle:
            for (int k = 0; k < n; ++k) {
                float a = float(k) * (360.0f / float(n)) * kDegrees;
                base.push_back({e.p[0][0] + std::cos(a) * e.radius,
                                e.p[0][1] + std::sin(a) * e.radius, e.p[0][2] + e.elevation});
            }
            extrude(m, e, base, true, true, place, colour);
            break;
        case DxfKind::Arc: {
            float a0 = e.startAngle, a1 = e.endAngle;
            // Arcs run counterclockwise, so an end below the start lies past the full turn: 350 to
            // 10 becomes 350 to 370, a span of 20 degrees.
            if (a1 < a0) a1 += 360;
            auto at = [&](int k, float r) {
                float a = (a0 + (a1 - a0) * float(k) / float(n)) * kDegrees;
                return Pt{e.p[0][0] + std::cos(a) * r, e.p[0][1] + std::sin(a) * r,
                          e.p[0][2] + e.elevation};
            };
            // Closed arcs are a sector: the centre and n + 1 points on the curve. Otherwise the
            // ribbon runs out along the inner edge and back along the outer one, as a single
            // outline of 2(n + 1) corners, 42 for 20 segments.
            if (s.closeArcs) {
                base.push_back({e.p[0][0], e.p[0][1], e.p[0][2] + e.elevation});
                for (int k = 0; k <= n; ++k) base.push_back(at(k, e.radius));
            } else {
                for (int k = 0; k <= n; ++k) base.push_back(at(k, e.radius - w / 2));
                for (int k = n; k >= 0; --k) base.push_back(at(k, e.radius + w / 2));
            }
            extrude(m, e, base, true, true, place, colour);
            break;
        }
        case DxfKind::Line: {
            const float* p1 = e.p[0];
            const float* p2 = e.p[1];
            const float el = e.elevation, t = e.thickness;
            // A line with a thickness is an upright wall of that height and does not use the width
            // setting.
            if (t != 0) {
                const Pt q[4] = {{p1[0], p1[1], p1[2] + el},
                                 {p2[0], p2[1], p2[2] + el},
                                 {p2[0], p2[1], p2[2] + el + t},
                                 {p1[0], p1[1], p1[2] + el + t}};
                wallPair(m, e, q, place, colour);
                break;
            }
            float dv[3] = {p1[0] - p2[0], p1[1] - p2[1], 0};
            // Seen from above the line is a point, so there is no direction to set the width off
            // from. A vertical line without thickness therefore gives nothing.
            if (std::sqrt(dv[0] * dv[0] + dv[1] * dv[1]) < 0.000001f) break;
            normalise(dv);
            const float up[3] = {0, 0, 1};
            float nv[3];
            // Perpendicular to the line in the xy plane. A line along x with width 0.05 gets edges
            // at y + 0.025 and y - 0.025.
            cross(dv, up, nv);
            const float hx = nv[0] * w / 2, hy = nv[1] * w / 2;
            const Pt q[4] = {{p1[0] + hx, p1[1] + hy, p1[2] + el},
                             {p2[0] + hx, p2[1] + hy, p2[2] + el},
                             {p2[0] - hx, p2[1] - hy, p2[2] + el},
                             {p1[0] - hx, p1[1] - hy, p1[2] + el}};
            wallPair(m, e, q, place, colour);
            break;
        }
        case DxfKind::Polyline:
            polyline(e, m, place);
            break;
        // Inserts are expanded by dxfBuildEntities before it would come here. The other two kinds
        // give no faces.
        case DxfKind::Insert:
        case DxfKind::Line3d:
        case DxfKind::Vertex:
            break;
    }
}

// Builds every entity of a list; insert is null for the drawing's own
// entities.
void dxfBuildEntities(Builder* b, const std::vector<DxfEntity>& list, const Placement* insert) {
    DxfDrawing* d = b->d;
    const char* filter = b->s.layerFilter;
    for (const DxfEntity& e : list) {
        if (e.kind == DxfKind::Insert) {
            // Inserts are filtered like other entities; their block's
            // entities are filtered by their own layers.
            int32_t li = dxfFindLayer(d, e.layer);
            if (li >= 0 && !d->layers[size_t(li)].visible) continue;
            if (li >= 0 && filter && *e.layer != filter) continue;
            b->insert(e, insert);
            continue;
        }
        int32_t li = dxfFindLayer(d, e.layer);
        if (li >= 0) {
            const DxfLayer& l = d->layers[size_t(li)];
            if (!l.visible) continue;
            if (filter && *l.name != filter) continue;
        } else {
            // An entity whose layer is not known goes into the first layer, without the visibility
            // and filter tests.
            li = 0;
        }
        if (d->layers.empty()) return;
        DxfMesh* mesh = &d->layers[size_t(li)].mesh;
        // There is one colour per stored face, so the growth of this list is the number of faces
        // made. The limit is tested after each entity, so a single entity may pass it before the
        // build stops.
        const size_t before = mesh->colours.size();
        b->buildEntity(e, mesh, insert);
        b->faces += int64_t(mesh->colours.size() - before);
        if (b->faces > b->s.faceLimit) throw FaceLimitReached{};
    }
}
}  // namespace

int32_t dxfMeshAddVertex(DxfMesh* mesh, float x, float y, float z) {
    float v[3] = {x, y, z};
    for (float& c : v) {
        // Tiny values, and -0 with them, become exactly 0. Equal coordinates then have equal bits,
        // which the hash needs, and resolveHoles can compare heights with 0 exactly.
        if (c > -0.00001f && c < 0.00001f) c = 0;
    }
    const size_t n = mesh->xyz.size() / 3;
    const bool nan = std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]);
    uint64_t key = 0;
    std::vector<int32_t>* bucket = nullptr;
    // NaN equals nothing, not even itself, so such a vertex is never looked up or recorded and
    // gets a new index each time.
    if (!nan) {
        uint32_t bits[3];
        std::memcpy(bits, v, sizeof bits);
        key = (uint64_t(bits[0]) * 0x9E3779B97F4A7C15ull) ^
              (uint64_t(bits[1]) * 0xC2B2AE3D27D4EB4Full) ^ uint64_t(bits[2]);
        bucket = &mesh->lookup[key];
        for (int32_t i : *bucket) {
            const float* p = mesh->xyz.data() + 3 * size_t(i);
            // Different vertices may share a key, so the coordinates decide.
            if (p[0] == v[0] && p[1] == v[1] && p[2] == v[2]) return i;
        }
    }
    grow(mesh->xyz, 3);
    mesh->xyz.insert(mesh->xyz.end(), v, v + 3);
    if (bucket) bucket->push_back(int32_t(n));
    return int32_t(n);
}

int32_t dxfMeshAddIndex(DxfMesh* mesh, int32_t index) {
    std::vector<int32_t>& l = mesh->indices;
    if (index != -1) {
        // Drops a corner equal to the one before it. The first corner of a face cannot match,
        // because the entry before it is a negative end mark.
        if (!l.empty() && l.back() == index) return 0;
        grow(l, 1);
        l.push_back(index);
        return 0;
    }
    // Closing a face first removes trailing corners equal to its first: A B C A is stored as A B
    // C. A B A shrinks to A B, which is too short, so the list is cut back to the start and 1 is
    // returned.
    size_t start = mesh->faceStart;
    while (l.size() - start >= 3 && l.back() == l[start]) l.pop_back();
    if (l.size() - start < 3) {
        l.resize(start);
        return 1;
    }
    grow(l, 1);
    l.push_back(-1);
    mesh->faceStart = l.size();
    return 0;
}

// Adds a colour only when the face was kept. The colour list and the end marks must stay in step,
// as the import reads them side by side.
int32_t dxfMeshEndFace(DxfMesh* mesh, int32_t colour) {
    int32_t r = dxfMeshAddIndex(mesh, -1);
    if (r == 0) {
        grow(mesh->colours, 1);
        mesh->colours.push_back(colour);
    }
    return r;
}

void dxfMeshReverseFace(DxfMesh* mesh, size_t start) {
    std::vector<int32_t>& l = mesh->indices;
    // Runs to the end mark, which stays in place. Only the corners change order.
    size_t end = start;
    while (end < l.size() && l[end] >= 0) ++end;
    std::reverse(l.begin() + std::ptrdiff_t(start), l.begin() + std::ptrdiff_t(end));
}

// Overwrites the last end mark, so it must directly follow the dxfMeshEndFace that stored the
// face.
void dxfMeshMarkPair(DxfMesh* mesh) {
    if (!mesh->indices.empty()) mesh->indices.back() = -2;
}

int32_t dxfEntityColour(const DxfDrawing* d, const DxfEntity* e) {
    auto layerColour = [](const DxfLayer* l) {
        if (!l || l->colour == 0 || l->colour == 256) return 7;
        return l->colour;
    };
    // Colour 0 means "by block" and 256 "by layer". By block takes the colour of the layer of the
    // block that holds the entity, or 7 outside a block or when the block has no layer.
    if (e->colour == 0) {
        if (e->owner < 0 || size_t(e->owner) >= d->blocks.size()) return 7;
        int32_t li = d->blocks[size_t(e->owner)].layer;
        return layerColour(li >= 0 ? &d->layers[size_t(li)] : nullptr);
    }
    if (e->colour == 256) {
        int32_t li = dxfFindLayer(d, e->layer);
        return layerColour(li >= 0 ? &d->layers[size_t(li)] : nullptr);
    }
    return e->colour;
}

void dxfOcsToWorld(const DxfEntity* e, float* x, float* y, float* z) {
    const float* ex = e->extrusion;
    if (ex[0] == 0 && ex[1] == 0 && ex[2] == 1) return;
    float nz[3] = {ex[0], ex[1], ex[2]};
    if (nz[0] * nz[0] + nz[1] * nz[1] + nz[2] * nz[2] == 0) return;
    normalise(nz);
    float ax[3], ay[3];
    const float wy[3] = {0, 1, 0}, wz[3] = {0, 0, 1};
    // The arbitrary axis rule of DXF: near the z axis the x axis is derived from world y,
    // elsewhere from world z. Files count on this exact 1/64 bound. Extrusion (0, 0, -1) gives x
    // axis (-1, 0, 0) and y axis (0, 1, 0), so (2, 3, 4) becomes (-2, 3, -4).
    if (std::fabs(nz[0]) < 1.0f / 64 && std::fabs(nz[1]) < 1.0f / 64) {
        cross(wy, nz, ax);
    } else {
        cross(wz, nz, ax);
    }
    normalise(ax);
    cross(nz, ax, ay);
    normalise(ay);
    // Copied first, because the results overwrite the inputs one after the other.
    const float px = *x, py = *y, pz = *z;
    *x = px * ax[0] + py * ay[0] + pz * nz[0];
    *y = px * ax[1] + py * ay[1] + pz * nz[1];
    *z = px * ax[2] + py * ay[2] + pz * nz[2];
}

int32_t dxfBuildDrawing(DxfDrawing* d, const DxfBuildSettings& settings) {
    Builder b;
    b.d = d;
    b.s = settings;
    b.s.segments = std::clamp(settings.segments, 3, 400);
    // At least 1, so that the division in insert() lets a single copy through.
    if (b.s.faceLimit < 1) b.s.faceLimit = 1;
    try {
        dxfBuildEntities(&b, d->entities, nullptr);
    } catch (const FaceLimitReached&) {
        // The meshes keep the faces made so far. The caller has to drop the drawing instead of
        // using them.
        return errOverflow;
    }
    return 0;
}
