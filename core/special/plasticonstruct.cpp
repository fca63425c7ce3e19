// PlastiForm construction: the selected faces of a polyhedron are
// triangulated and cut by longest-edge bisection until no edge is longer
// than twice the particle spacing; the unselected faces stay as they are
// (gaining the midpoints of their refined borders) and pin their vertices.
// One particle is set up per vertex with its faces, its ring of neighbours
// in fan order and its normal. Holds: the edge queue runs longest first,
// equal lengths in the order queued; a failure leaves the scene unchanged.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/special/plasti.h"
#include "core/view/nav.h"

namespace {
// Temporary mark: plastiSubdivide sets it on the copies of unselected faces, and
// plastiSetUpParticles clears it again after pinning their corners.
constexpr uint8_t kFaceUnselected = 0x80;
constexpr uint8_t kFaceNew = 0x10;
constexpr uint16_t kClassPhysics = 47;
constexpr uint32_t kStrCreatingPlasti = 4063;
constexpr char kTitle[] = "PlastiForm";
constexpr char kBadTopology[] = "Not correct topology\n or object is not a solid.";

// Entry i holds exp(-0.003 * i), so the table runs from 1 at index 0 down to about 0.05 at index
// 999. It is all zero until plastiBuildExpTable has run.
float gExp[1000];

FaceSelection* selectionOf(Polyhedron* p) {
    return static_cast<FaceSelection*>(nodeFindChild(p, kClassFaceSelection));
}

// A missing selection, a missing flag array or an index beyond the recorded face count all count
// as "not selected", so callers may pass a null selection.
bool selected(const FaceSelection* s, int32_t face) {
    return s && face >= 0 && face < s->faceCount && s->faceFlags && s->faceFlags[face];
}

double dist(const float* a, const float* b) {
    const double d[3] = {double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Grows the face and vertex arrays to room for faces and vertices.
bool roomFor(Polyhedron* p, size_t vertices, size_t faces) {
    // Each new pointer is stored before the next call, so when the second one fails the polyhedron
    // still owns a valid vertex array. The minimum of 1 avoids asking for zero bytes.
    auto* v = static_cast<float*>(memRealloc(p->vertices, std::max<size_t>(vertices, 1) * 3 * sizeof(float)));
    if (!v) return false;
    p->vertices = v;
    auto* f = static_cast<PolyFace**>(memRealloc(p->faces, std::max<size_t>(faces, 1) * sizeof(PolyFace*)));
    if (!f) return false;
    p->faces = f;
    return true;
}

// The three indexes are taken in winding order. The normal corners are simply 0, 1, 2, because a
// triangle offers no other choice.
PolyFace* triangle(uint32_t a, uint32_t b, uint32_t c) {
    PolyFace* f = faceNewEmpty(3);
    if (!f) return nullptr;
    f->corners[0].vertex = a;
    f->corners[1].vertex = b;
    f->corners[2].vertex = c;
    f->flags = kFaceNew;
    f->normalCorners[0] = 0;
    f->normalCorners[1] = 1;
    f->normalCorners[2] = 2;
    return f;
}

// ---- the edge queue -----------------------------------------------------------

struct Edge {
    // Measured when the edge is queued and never refreshed: splitting only appends vertices and
    // moves none, so the value stays right.
    float length;
    // The complement keeps face 0 distinguishable: unselected face 0 is stored as -1 and face 7 as
    // -8, and ~ turns them back.
    int32_t first, second;  // faces; second < 0: ~index of an unselected face
    // Kept in the direction in which face `first` walks the edge; the face on the other side walks
    // it from `to` to `from`. The split relies on this to put the midpoint in the right place.
    uint32_t from, to;
};

// Two views of the same records: byLength gives the next edge to split, byPair finds the record of
// two given vertices. Multimap iterators survive the insertion and removal of other entries, so
// byPair can store them, but both maps must change together.
struct Queue {
    std::multimap<float, Edge, std::greater<float>> byLength;
    using Iter = std::multimap<float, Edge, std::greater<float>>::iterator;
    std::map<std::pair<uint32_t, uint32_t>, Iter> byPair;
    // Makes the pair independent of direction: 7 to 3 and 3 to 7 both give {3, 7}.
    static std::pair<uint32_t, uint32_t> key(uint32_t a, uint32_t b) { return {std::min(a, b), std::max(a, b)}; }
    void add(const Edge& e) {
        // An edge between two selected triangles is offered once by each of them. The first record
        // stays, since it already names both faces.
        if (byPair.count(key(e.from, e.to))) return;
        auto it = byLength.emplace(e.length, e);  // after every record of equal length
        byPair[key(e.from, e.to)] = it;
    }
    // Names face `now` instead of `was` in the record of the pair; false
    // when the pair is not queued.
    bool rename(uint32_t a, uint32_t b, int32_t was, int32_t now) {
        auto it = byPair.find(key(a, b));
        if (it == byPair.end()) return false;
        // Edited in place, which leaves the order of the queue alone because the length does not
        // change.
        Edge& e = it->second->second;
        if (e.first == was)
            e.first = now;
        else if (e.second == was)
            e.second = now;
        return true;
    }
    // Takes the longest edge out of both maps. If the byPair entry stayed behind, add would refuse
    // the pair later and rename would follow a dead iterator.
    bool pop(Edge* out) {
        if (byLength.empty()) return false;
        auto it = byLength.begin();
        *out = it->second;
        byPair.erase(key(out->from, out->to));
        byLength.erase(it);
        return true;
    }
};

int32_t cornerOf(const PolyFace* f, uint32_t v) {
    for (int16_t c = 0; c < f->count; ++c)
        if (f->corners[c].vertex == v) return c;
    return -1;
}

// Inserts v into the face's corners right after corner `after`.
bool insertAfter(PolyFace* f, uint32_t after, uint32_t v) {
    // A vertex missing from the face or a failed allocation returns false with the corner list and
    // count as they were.
    const int32_t at = cornerOf(f, after);
    if (at < 0) return false;
    auto* c = static_cast<FaceCorner*>(memRealloc(f->corners, size_t(f->count + 1) * sizeof(FaceCorner)));
    if (!c) return false;
    f->corners = c;
    // Opens a gap behind `at`. With 4 corners and at = 1, two corners move from index 2 to index
    // 3; with at = 3 nothing moves and v becomes the last corner.
    std::memmove(c + at + 2, c + at + 1, size_t(f->count - at - 1) * sizeof(FaceCorner));
    c[at + 1] = FaceCorner{};
    c[at + 1].vertex = v;
    ++f->count;
    return true;
}

// Replaces the vertex at its own position, so the winding survives. A face without `was` is left
// unchanged.
void setCorner(PolyFace* f, uint32_t was, uint32_t now) {
    const int32_t at = cornerOf(f, was);
    if (at >= 0) f->corners[at].vertex = now;
}

// The corner opposite edge a-b of a triangle. A face with no further vertex gives a back.
uint32_t third(const PolyFace* f, uint32_t a, uint32_t b) {
    for (int16_t c = 0; c < f->count; ++c)
        if (f->corners[c].vertex != a && f->corners[c].vertex != b) return f->corners[c].vertex;
    return a;
}

// The largest normal triangle (corner 0, corner 1, corner k) of a polygon.
bool chooseNormal(const float* v, PolyFace* f) {
    const float* a = v + 3 * f->corners[0].vertex;
    const float* b = v + 3 * f->corners[1].vertex;
    double best = 0;
    int16_t pick = -1;
    // Tries the fan of triangles around corner 0 and compares squared cross products, which rank
    // like the areas and need no root.
    for (int16_t k = 2; k < f->count; ++k) {
        const float* c = v + 3 * f->corners[k].vertex;
        const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
        const double w[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const double area = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        if (area > best) {
            best = area;
            pick = k;
        }
    }
    // Every candidate had zero area, so the face has no usable normal here; plastiSubdivide treats
    // this as a failure.
    if (pick < 0) return false;
    // (pick, 0, 1) is (0, 1, pick) rotated by one place, so the normal faces the same way as with
    // the plain 0, 1, 2 of a triangle.
    f->normalCorners[0] = uint8_t(pick);
    f->normalCorners[1] = 0;
    f->normalCorners[2] = 1;
    return true;
}

void normalise(float* v) {
    const double l2 = double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2];
    // Squared lengths under 1e-7, that is lengths under about 0.0003, become the zero vector
    // instead of being divided by almost nothing. (3, 0, 4) gives (0.6, 0, 0.8).
    if (l2 < 0.0000001) {
        v[0] = v[1] = v[2] = 0;
        return;
    }
    const double l = std::sqrt(l2);
    for (int k = 0; k < 3; ++k) v[k] = float(v[k] / l);
}

// The ring of particle p (see the file comment of plasti.h).
void buildRing(const Polyhedron* body, PlastiParticle* part, int32_t p) {
    PlastiParticle& q = part[p];
    const int16_t nf = q.faceCount;
    auto cornerAfter = [&](const PolyFace* f, int step) -> int32_t {
        const int32_t k = cornerOf(f, uint32_t(p));
        if (k < 0) return -1;
        return int32_t(f->corners[(k + step) % f->count].vertex);
    };
    const PolyFace* f0 = body->faces[q.faces[0]];
    const int32_t k0 = cornerOf(f0, uint32_t(p));
    // s is the leading end of the walk and e the trailing end; e matters only when the fan turns
    // out to be open.
    int32_t s = int32_t(f0->corners[(k0 + 2) % f0->count].vertex);
    int32_t e = int32_t(f0->corners[(k0 + 1) % f0->count].vertex);
    std::vector<int32_t> ring;
    int steps = 0;
    bool closed = false;
    while (true) {
        ring.push_back(s);
        bool found = false;
        for (int16_t i = 0; i < nf; ++i) {
            const PolyFace* f = body->faces[q.faces[i]];
            if (cornerAfter(f, 1) == s) {
                s = cornerAfter(f, 2);
                found = true;
                break;
            }
        }
        if (!found) break;
        // As many steps as faces means the walk is back at its start. Faces (p,1,2), (p,2,3),
        // (p,3,1) push 2, 3, 1 and close after three steps, giving one neighbour per face.
        if (++steps == nf) {
            closed = true;
            break;
        }
    }
    if (!closed) {
        // An open fan is continued backwards from e. Faces (p,1,2) and (p,2,3) first give 2, 3;
        // putting 1 in front makes 1, 2, 3, one neighbour more than faces.
        ring.insert(ring.begin(), e);
        // The bound ends the backward walk even when the faces around p form a loop that never
        // runs out.
        for (int guard = 0; guard <= nf; ++guard) {
            bool found = false;
            for (int16_t i = 0; i < nf; ++i) {
                const PolyFace* f = body->faces[q.faces[i]];
                if (cornerAfter(f, 2) == e) {
                    e = cornerAfter(f, 1);
                    ring.insert(ring.begin(), e);
                    found = true;
                    break;
                }
            }
            if (!found) break;
        }
    }
    const size_t n = std::min<size_t>(ring.size(), kPlastiListSize);
    for (size_t i = 0; i < n; ++i) q.ring[i] = ring[i];
    q.ringCount = int16_t(n);
}

// Ends a construction: status, wait cursor and busy state.
void endWait() {
    statusShowMessage(0);
    cursorEndWait();
    appSetBusy(0);
}
}  // namespace

const float* plastiExpTable() {
    return gExp;
}

void plastiBuildExpTable() {
    for (int i = 0; i < 1000; ++i) gExp[i] = float(std::exp(-0.003 * i));
}

// Spacing is a share of the longest side of the box around the faces: 17 percent at density 0 down
// to 2 percent at density 1. With density 0.5 and a side of 200 it is 9.5 * 200 * 0.01 = 19.
float plastiSpacingFromDensity(Polyhedron* body, float density) {
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    bool any = false;
    for (int32_t i = 0; i < body->faceCount; ++i) {
        const PolyFace* f = body->faces[i];
        for (int16_t c = 0; c < f->count; ++c) {
            // Reached through the face corners because the body carries all vertices of the
            // source, and those outside the selected faces must not widen the box.
            const float* v = body->vertices + 3 * f->corners[c].vertex;
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], v[k]);
                hi[k] = std::max(hi[k], v[k]);
            }
            any = true;
        }
    }
    if (!any) return -1;
    const float e = std::max(hi[0] - lo[0], std::max(hi[1] - lo[1], hi[2] - lo[2]));
    return (17.0f - 15.0f * density) * e * 0.01f;
}

// Expects a body holding only the selected faces, already cut into triangles. Returns 1 on success
// and 0 on an abort or failure; the capacity is stored only on success, so it reads 0 otherwise.
int32_t plastiSubdivide(Polyhedron* body, Polyhedron* source, int32_t* capacity, float maxEdge) {
    *capacity = 0;
    // Rounds up to the next multiple of 5000 above the vertex count: 1200 gives 5000 and 12300
    // gives 15000. The room is taken once, so the split loop appends without reallocating.
    const int32_t C = int32_t(body->vertexCount / 5000) * 5000 + 5000;
    if (!roomFor(body, size_t(C), 2 * size_t(C))) return 0;
    // Face indexes below F are selected triangles and the unselected copies follow from F on. That
    // boundary decides below how a neighbour is recorded; triangles made by splitting come after
    // both.
    const int32_t F = body->faceCount;
    const uint32_t startVertices = body->vertexCount;
    FaceSelection* sel = selectionOf(source);
    for (int32_t i = 0; i < source->faceCount; ++i) {
        if (selected(sel, i)) continue;
        PolyFace* copy = nullptr;
        if (faceCopy(source->faces[i], &copy) < 0) return 0;
        copy->flags |= kFaceUnselected;
        body->faces[body->faceCount++] = copy;
    }
    const int32_t startFaces = body->faceCount;
    auto fail = [&](const char* text) {
        if (text) (void)msgBoxInfoFmt(kTitle, "%s", text);
        return 0;
    };
    // The first face holding each directed edge.
    std::map<std::pair<uint32_t, uint32_t>, int32_t> holder;
    // emplace ignores a key that is already there, so a directed edge used twice stays with the
    // lower face index.
    for (int32_t i = 0; i < body->faceCount; ++i) {
        const PolyFace* f = body->faces[i];
        for (int16_t c = 0; c < f->count; ++c)
            holder.emplace(std::make_pair(f->corners[c].vertex, f->corners[(c + 1) % f->count].vertex), i);
    }
    Queue q;
    for (int32_t i = 0; i < F; ++i) {
        const PolyFace* f = body->faces[i];
        if (f->count != 3) return fail(kBadTopology);
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = f->corners[k].vertex, b = f->corners[(k + 1) % 3].vertex;
            // A neighbour with matching winding walks the shared edge backwards: for 1 to 2 in
            // this face, some face must hold 2 to 1. If none does, the surface is open or wound
            // inconsistently and the construction stops.
            auto it = holder.find({b, a});
            if (it == holder.end()) return fail(kBadTopology);
            const int32_t other = it->second < F ? it->second : ~it->second;
            q.add({float(dist(body->vertices + 3 * a, body->vertices + 3 * b)), i, other, a, b});
        }
    }
    std::string dots;
    int32_t splits = 0;
    auto len = [&](uint32_t a, uint32_t b) {
        return float(dist(body->vertices + 3 * a, body->vertices + 3 * b));
    };
    Edge e;
    while (q.pop(&e)) {
        if (appCheckAbort(0)) {
            body->vertexCount = startVertices;
            body->faceCount = startFaces;
            return 0;
        }
        // The queue is sorted by length, so the first edge within the limit proves that all
        // remaining ones are within it too.
        if (e.length <= maxEdge) break;
        // Adds one progress dot per 200 splits, starting with the first split and stopping at 47
        // dots.
        if (splits++ % 200 == 0) {
            if (dots.size() < 47) dots += '.';
            statusShowMessageStrings(kStrCreatingPlasti, dots.c_str(), nullptr, nullptr);
        }
        // The midpoint takes the next free index, but vertexCount is raised only at the end of the
        // split.
        const uint32_t Fv = e.from, T = e.to, v = body->vertexCount;
        for (int k = 0; k < 3; ++k)
            body->vertices[3 * v + k] = 0.5f * (body->vertices[3 * Fv + k] + body->vertices[3 * T + k]);
        PolyFace* first = body->faces[e.first];
        const uint32_t C1 = third(first, Fv, T);
        const int32_t t1 = body->faceCount;
        // For edge 1 to 2 of triangle (1,2,3) and midpoint 9, the new triangle is (9,3,1) and the
        // old one shrinks to (9,2,3) through setCorner below.
        PolyFace* n1 = triangle(v, C1, Fv);
        if (!n1) return 0;
        body->faces[body->faceCount++] = n1;
        // An unselected neighbour is not split; it only gains the midpoint. It walks the edge from
        // T to Fv, so v goes right behind T: (2,1,5,6) becomes (2,9,1,5,6).
        if (e.second < 0 && !insertAfter(body->faces[~e.second], T, v)) return 0;
        // The side from C1 to Fv now belongs to the new triangle, so its record must name t1
        // before that edge comes up for splitting itself.
        if (!q.rename(C1, Fv, e.first, t1)) return fail(kBadTopology);
        q.add({len(C1, v), e.first, t1, C1, v});
        q.add({len(v, T), e.first, e.second, v, T});
        q.add({len(Fv, v), t1, e.second, Fv, v});
        setCorner(first, Fv, v);
        if (e.second >= 0) {
            PolyFace* second = body->faces[e.second];
            // Same cut on the other side, walked the other way: (2,1,4) yields the new triangle
            // (9,4,2) and shrinks to (9,1,4).
            const uint32_t C2 = third(second, T, Fv);
            const int32_t t2 = body->faceCount;
            PolyFace* n2 = triangle(v, C2, T);
            if (!n2) return 0;
            body->faces[body->faceCount++] = n2;
            // The half from v to T was queued above with the old second face, but that half lies
            // in the new triangle, so it is renamed too. This has to follow the add of that edge.
            if (!q.rename(C2, T, e.second, t2) || !q.rename(v, T, e.second, t2))
                return fail(kBadTopology);
            q.add({len(C2, v), e.second, t2, C2, v});
            setCorner(second, T, v);
        }
        ++body->vertexCount;
        // Stops 1500 vertices short of the room. With C = 5000, the limit is 3500 vertices or 7000
        // faces.
        if (int32_t(body->vertexCount) > C - 1500 || body->faceCount > 2 * (C - 1500))
            return fail("Too many particles.");
    }
    for (int32_t i = 0; i < body->faceCount; ++i) {
        PolyFace* f = body->faces[i];
        // Inserted midpoints lie on a straight border, so three successive corners may be
        // collinear; each polygon therefore gets its normal corners chosen anew.
        if (f->count > 3 && !chooseNormal(body->vertices, f)) return fail(kBadTopology);
    }
    *capacity = C;
    return 1;
}

// Copies frame, vertices and selected faces, then measures, tessellates and subdivides. Returns
// the particle spacing, or -1 on failure; the caller still owns the body and has to delete it.
float plastiBuildBody(Polyhedron* source, Polyhedron* body, int32_t* capacity, float density) {
    FaceSelection* sel = selectionOf(source);
    if (!sel) return -1;
    body->head.xform = source->head.xform;
    std::memcpy(body->head.axes, source->head.axes, sizeof body->head.axes);
    int32_t chosen = 0;
    for (int32_t i = 0; i < source->faceCount; ++i) chosen += selected(sel, i) ? 1 : 0;
    if (chosen > 1000) (void)msgBoxInfoFmt(kTitle, "%s", "Too many faces selected.");
    // All source vertices are taken over, even unused ones, so the vertex indexes in the copied
    // faces stay valid. plastiSubdivide enlarges both arrays later.
    if (!roomFor(body, source->vertexCount, size_t(std::max(chosen, 1)))) return -1;
    std::memcpy(body->vertices, source->vertices, size_t(source->vertexCount) * 3 * sizeof(float));
    body->vertexCount = source->vertexCount;
    for (int32_t i = 0; i < source->faceCount; ++i) {
        if (!selected(sel, i)) continue;
        PolyFace* copy = nullptr;
        if (faceCopy(source->faces[i], &copy) < 0) return -1;
        body->faces[body->faceCount++] = copy;
    }
    const float spacing = plastiSpacingFromDensity(body, density);
    if (polyhTessellate(body) < 0) return -1;
    // A spacing of 19 splits edges longer than 38. A spacing of zero or less is refused before any
    // splitting starts.
    if (spacing > 0 && plastiSubdivide(body, source, capacity, 2 * spacing)) return spacing;
    return -1;
}

// Particle i belongs to body vertex i. The first face loop fills the face lists and pins, and only
// then can the last loop build rings and normals, since these need complete lists.
int32_t plastiSetUpParticles(PlastiFormObject* o) {
    Polyhedron* body = o->body;
    for (int32_t i = 0; i < o->particleCount; ++i) {
        PlastiParticle& p = o->particles[i];
        std::memset(&p, 0, sizeof p);
        std::memcpy(p.position, body->vertices + 3 * i, sizeof p.position);
        // Unused list entries are -1, because the 0 left by memset would be a real vertex or face
        // index.
        for (int32_t k = 0; k < kPlastiListSize; ++k) p.ring[k] = p.faces[k] = -1;
    }
    for (int32_t i = 0; i < body->faceCount; ++i) {
        PolyFace* f = body->faces[i];
        if (f->flags & kFaceUnselected) {
            f->flags = uint8_t(f->flags & ~kFaceUnselected);
            // A vertex on the border of the selection is pinned here and still collects its
            // selected faces below, so it gets a ring and a normal as well.
            for (int16_t c = 0; c < f->count; ++c) o->particles[f->corners[c].vertex].state = -1;
            continue;
        }
        for (int16_t c = 0; c < f->count; ++c) {
            PlastiParticle& p = o->particles[f->corners[c].vertex];
            // At most 39 faces are accepted: an open fan has one neighbour more than faces, and 40
            // neighbours just fill the ring.
            if (p.faceCount >= 39) {
                (void)msgBoxInfoFmt(kTitle, "%s", "Too many faces in some vertecies.");
                return -1;
            }
            p.faces[p.faceCount++] = i;
        }
    }
    for (int32_t i = 0; i < o->particleCount; ++i) {
        PlastiParticle& p = o->particles[i];
        if (p.faceCount > 0) buildRing(body, o->particles, i);
        float sum[3] = {0, 0, 0};
        for (int16_t k = 0; k < p.faceCount; ++k) {
            const PolyFace* f = body->faces[p.faces[k]];
            // The middle normal corner is the apex. For (0,0,0), (1,0,0), (0,1,0) this gives u =
            // (-1,0,0), w = (-1,1,0) and n = (0,0,-1), so the normal points against the usual
            // counterclockwise sense.
            const float* a = body->vertices + 3 * f->corners[f->normalCorners[1]].vertex;
            const float* b = body->vertices + 3 * f->corners[f->normalCorners[0]].vertex;
            const float* c = body->vertices + 3 * f->corners[f->normalCorners[2]].vertex;
            const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            // Scaled to length 1 before summing, so a large face weighs no more than a small one.
            normalise(n);
            for (int r = 0; r < 3; ++r) sum[r] += n[r];
        }
        normalise(sum);
        std::memcpy(p.normal, sum, sizeof sum);
    }
    return 0;
}

// Returns 1 when an object was built or when the current object already is the active PlastiForm
// or its tool, otherwise 0. Everything that can fail is done before the source is changed.
int32_t plastiCreateFromSelection() {
    void* cur = selGetCurrobj();
    PlastiFormObject* active = plastiActiveObject();
    if (active && (cur == active || cur == active->tool)) return 1;
    if (nodeGetClassId(cur) != kClassPolyhedron || nodeFindChild(cur, kClassPhysics) ||
        !selectionOf(static_cast<Polyhedron*>(cur)))
        return 0;
    Polyhedron* source = static_cast<Polyhedron*>(cur);
    void* made = nullptr;
    if (plastiCreate(&made) < 0) return 0;
    PlastiFormObject* o = static_cast<PlastiFormObject*>(made);
    cursorBeginWait();
    appSetBusy(1);
    plastiBuildExpTable();
    Polyhedron* body = nullptr;
    // The body is deleted separately, and o->body is cleared so that no pointer to it remains when
    // o follows.
    auto fail = [&]() {
        if (body) (void)nodeDeleteTree(body);
        o->body = nullptr;
        (void)nodeDeleteTree(o);
        endWait();
        return 0;
    };
    if (polyhCreate(&body) < 0) return fail();
    int32_t capacity = 0;
    const float spacing = plastiBuildBody(source, body, &capacity, float(svGet(kStatePlastiformResolution)) * 0.1f);
    // Written as a negated comparison so that a NaN is refused along with -1 and 0.
    if (!(spacing > 0)) return fail();
    o->spacing = spacing;
    o->body = body;
    o->particleCount = int32_t(body->vertexCount);
    o->faceCount = body->faceCount;
    o->capacity = capacity;
    o->head.xform = body->head.xform;
    std::memcpy(o->head.axes, body->head.axes, sizeof o->head.axes);
    if (svGet(kStateFaceSelCommands) == 1) (void)navActivateTool(1);
    // Sized by the capacity, not by the current count, to match the room of the body's vertex
    // array.
    o->particles = static_cast<PlastiParticle*>(memCalloc(size_t(capacity) * sizeof(PlastiParticle)));
    if (!o->particles || plastiSetUpParticles(o) < 0) return fail();
    // The arrays were filled directly, so the cached adjacency, box and normals must count as
    // stale before the calls below compute them.
    body->head.flags &= ~(kNodeAdjacencyValid | kNodeBoxValid | kNodeNormalsValid);
    polyhBuildEdges(body);
    (void)nodeUpdateDerived(body, 3);
    (void)polyhComputeAdjacency(body);
    (void)polyhGetBBox(body);
    if (polyhEnsureUv(body) < 0) return fail();
    (void)sceneAddObject(o, 0);
    (void)animDeleteScript(o);
    (void)animCopyScript(source, o);
    fileMarkSceneChanged(1);
    (void)nodeAttachChild(o, body);
    plastiBuildOutputMesh(o, body);
    void* tag = nullptr;
    // The object already hangs in the scene at this point, so a failure must detach it before fail
    // deletes it.
    if (polyhInitMaterialsTree(body) < 0 || plastiBodyTagCreate(&tag) < 0) {
        (void)nodeAttachChild(nullptr, o);
        return fail();
    }
    (void)nodeAttachChild(body, tag);
    plastiPushUndo(o, 0);
    (void)polyhDropFaceSelTree(source);
    stateSet(kStateHideObject, 2);
    // The source is kept as a child of the new object. This comes after the last step that can
    // fail, so a failed construction never moves it.
    o->source = source;
    (void)nodeAttachChild(o, source);
    (void)animRuxEditorRefresh(source);
    selSetCurrobj(o, kWalkAll, 0);
    plastiSetActiveObject(o);
    endWait();
    return 1;
}
