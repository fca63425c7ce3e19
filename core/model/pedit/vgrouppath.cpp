// Path and region steps of the last vertex group; see vgroupsel.h.
//
// A path's vertex list holds its vertices in pick order; the last entry is
// the moving end, where the next step continues. Its draw list is the path
// polyline, then every group vertex as a one-point run, ended by -1.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/mem.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/pedit/cutpath.h"
#include "core/model/pedit/pedit.h"
#include "core/model/pedit/vgroupsel.h"
#include "core/scene/halfedge/halfedge.h"

namespace {
// Dot product; with a plane normal as b it gives the height that vgroupGrowRegion compares with
// planeOffset.
float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Copies the vector into a memAlloc block that the group can own. At least one element is
// allocated, so an empty list still gets a block and null means that memory ran out.
template <class T>
T* toBlock(const std::vector<T>& v) {
    T* b = static_cast<T*>(memAlloc((v.size() ? v.size() : 1) * sizeof(T)));
    if (b && !v.empty()) std::memcpy(b, v.data(), v.size() * sizeof(T));
    return b;
}

// Appends the one-point runs and ends the list. The last entry of draw is overwritten, so a
// polyline must come in with its closing -2: {4, 7, -2} with vertices 4 and 7 becomes {4, 7, -2,
// 4, -2, 7, -1}. With nothing to draw the list is a lone -1.
void pointRuns(std::vector<int32_t>& draw, const uint32_t* verts, uint32_t n) {
    if (!draw.empty()) draw.back() = -2;
    for (uint32_t i = 0; i < n; ++i) draw.insert(draw.end(), {static_cast<int32_t>(verts[i]), -2});
    if (draw.empty())
        draw.push_back(-1);
    else
        draw.back() = -1;
}

// The copy is made before the old list is freed, so on false the group still has its former draw
// list.
bool setDraw(VertexGroup* g, const std::vector<int32_t>& draw) {
    int32_t* d = toBlock(draw);
    if (!d) return false;
    memFree(g->drawList);
    g->drawList = d;
    g->drawLength = static_cast<uint32_t>(draw.size());
    return true;
}

// The path polyline of the first n entries of the vertex list.
std::vector<int32_t> polyline(const VertexGroup* g, uint32_t n) {
    // The result ends in -2 even when there are no vertices, which is what pointRuns needs. n is
    // capped at the group's vertexCount.
    std::vector<int32_t> d;
    for (uint32_t i = 0; i < n && i < g->vertexCount; ++i) d.push_back(static_cast<int32_t>(g->vertices[i]));
    d.push_back(-2);
    return d;
}
}  // namespace

// Extends the path by the picked vertex and edge, or closes it when the pick is picked[0] again.
// All new lists are built beside the old ones, so a return of -1 leaves group and marks as they
// were.
int32_t vgroupPathAddVertex(PeditOpContext* ctx) {
    PeditRecord* rec = ctx->record;
    VertexGroup* g = peditLastGroup(rec);
    if (!g) return -1;
    const uint32_t v = ctx->pickVertex;
    const bool closing = v == g->picked[0];
    if (!closing && rec->marks[v] != kMarkFree) return -1;
    std::vector<uint32_t> verts(g->vertices, g->vertices + g->vertexCount);
    std::vector<uint32_t> edges(g->edges, g->edges + g->edgeCount);
    if (ctx->pickEdge >= 0) edges.push_back(static_cast<uint32_t>(ctx->pickEdge));
    std::vector<int32_t> draw = polyline(g, g->vertexCount);
    // The new vertex takes the place of the separator and a fresh one follows: path 3, 5 with pick
    // 8 goes from {3, 5, -2} to {3, 5, 8, -2}. On closing, v is the start vertex, so the line runs
    // back to it.
    draw.back() = static_cast<int32_t>(v);
    draw.push_back(-2);
    // The start vertex is not listed a second time. A closing step therefore adds an edge but no
    // vertex, and a path of three vertices and two edges ends with three of each.
    if (!closing) verts.push_back(v);
    pointRuns(draw, verts.data(), static_cast<uint32_t>(verts.size()));
    uint32_t* vb = toBlock(verts);
    uint32_t* eb = toBlock(edges);
    int32_t* db = toBlock(draw);
    if (!vb || !eb || !db) {
        memFree(vb);
        memFree(eb);
        memFree(db);
        return -1;
    }
    // From here on nothing can fail, so marks and owners may change.
    if (!closing) {
        rec->marks[v] = kMarkHeld;
        rec->owners[v] = g;
        // picked[1] is the vertex before the moving end. It has to be read before the old vertex
        // list is cleared below.
        if (g->vertexCount >= 1) g->picked[1] = g->vertices[g->vertexCount - 1];
    }
    vgroupClearLists(g);
    g->vertices = vb;
    g->vertexCount = static_cast<uint32_t>(verts.size());
    g->edges = eb;
    g->edgeCount = static_cast<uint32_t>(edges.size());
    g->drawList = db;
    g->drawLength = static_cast<uint32_t>(draw.size());
    return 0;
}

// Takes back one path step. A closed path loses its closing edge and becomes an open path with the
// same vertices; an open one loses its last vertex, which is free for picking again.
int32_t vgroupPathDropVertex(PeditOpContext* ctx) {
    PeditRecord* rec = ctx->record;
    VertexGroup* g = peditLastGroup(rec);
    if (!g || g->vertexCount == 0) return 0;
    if (g->kind & kVgroupClosedPath) {
        g->kind = (g->kind & ~kVgroupKindMask) | kVgroupPath;
    } else {
        const uint32_t last = g->vertices[--g->vertexCount];
        rec->marks[last] = kMarkFree;
        rec->owners[last] = nullptr;
        // Keeps picked[1] on the vertex before the new end, as vgroupPathAddVertex sets it. With
        // 3, 5, 8 left after the drop it becomes 5.
        if (g->vertexCount >= 2) g->picked[1] = g->vertices[g->vertexCount - 2];
        // Two vertices are a single edge, so the kind follows.
        if (g->vertexCount == 2) g->kind = (g->kind & ~kVgroupKindMask) | kVgroupEdge;
    }
    // Edges are stored in step order, so the last one is the closing edge in the first case and
    // the edge to the dropped vertex in the second.
    if (g->edgeCount) --g->edgeCount;
    const bool closed = (g->kind & kVgroupKindMask) == kVgroupClosedPath;
    std::vector<int32_t> draw = polyline(g, g->vertexCount);
    if (closed && g->vertexCount) draw.insert(draw.end() - 1, static_cast<int32_t>(g->vertices[0]));
    pointRuns(draw, g->vertices, g->vertexCount);
    (void)setDraw(g, draw);
    return 0;
}

// Takes a grown region back to its closed path. Such a path has as many vertices as edges, and
// vgroupGrowRegion appends its vertices behind them without touching the edges, so the entries
// from edgeCount on are the region. They are freed and cut off.
int32_t vgroupPathReopen(PeditOpContext* ctx) {
    PeditRecord* rec = ctx->record;
    VertexGroup* g = peditLastGroup(rec);
    if (!g) return 0;
    const uint32_t E = g->edgeCount;
    for (uint32_t i = E; i < g->vertexCount; ++i) {
        rec->marks[g->vertices[i]] = kMarkFree;
        rec->owners[g->vertices[i]] = nullptr;
    }
    if (g->vertexCount > E) g->vertexCount = E;
    std::vector<int32_t> draw;
    if (E) draw.push_back(static_cast<int32_t>(g->vertices[E - 1]));
    for (uint32_t i = 0; i < E; ++i) draw.push_back(static_cast<int32_t>(g->vertices[i]));
    draw.push_back(-2);
    pointRuns(draw, g->vertices, g->vertexCount);
    (void)setDraw(g, draw);
    g->kind &= ~kVgroupRegionGrown;
    return 0;
}

// Adds the vertices on one side of the path to the group: by a flood from the start vertex for a
// closed path, otherwise by the side of a plane. New vertices go behind the path's own in verts,
// and the group's lists are replaced at the very end.
int32_t vgroupGrowRegion(PeditOpContext* ctx, uint32_t vertex, int32_t edge) {
    PeditRecord* rec = ctx->record;
    VertexGroup* g = peditLastGroup(rec);
    if (!g || g->vertexCount == 0) return -1;
    Polyhedron* p = rec->polyh;
    const HalfEdge* he = meshHalfEdges(p);
    const uint32_t V = p->mesh.vertexLinkCount;
    // Room for the path and once more all vertices. That is enough because a vertex is written
    // when its mark leaves kMarkFree, which happens once.
    std::vector<uint32_t> verts(V + g->vertexCount);
    std::memcpy(verts.data(), g->vertices, size_t{g->vertexCount} * sizeof(uint32_t));
    uint32_t* cursor = verts.data() + g->vertexCount;
    uint32_t start = vertex, in = kMeshNone;
    if (edge >= 0) {
        // Start from the end of the edge that the group does not hold.
        const MeshEdge& e = meshEdges(p)[edge];
        uint32_t h = e.half[0];
        if (rec->owners[he[h].origin] == g && rec->marks[he[h].origin] != kMarkFree) h = e.half[1];
        start = he[h].origin;
        in = e.half[0] == h ? e.half[1] : e.half[0];  // arrives at start along the edge
    } else if (rec->marks[start] == kMarkHeld) {
        return -1;
    }
    bool ok = true;
    if (g->kind & kVgroupClosedPath) {
        int32_t side = -1;
        ok = vgroupFloodFrom(rec, start, in, &cursor, &side) == 1;
        // The flood reports side 1 or 0, or leaves -1 when it met no boundary. Side 0 is stored as
        // -1 and the other two as 1, so the sign can be compared in vgroupRegionBoundary.
        g->side = side == 0 ? -1.0f : 1.0f;
    } else {
        const float* n = g->planeNormal;
        // The plane passes through the last vertex of the path, and the start vertex's height over
        // it chooses the side.
        g->planeOffset = dot3(p->vertices + 3 * size_t{g->vertices[g->vertexCount - 1]}, n);
        const float s = dot3(p->vertices + 3 * size_t{start}, n) - g->planeOffset;
        g->side = s;
        // A free start vertex lying exactly in the plane gives no side to grow to.
        if (s == 0 && rec->marks[start] == kMarkFree) {
            ok = false;
        } else {
            for (uint32_t i = 0; i < V && ok; ++i) {
                if (meshVertexLinks(p)[i] == kMeshNone) continue;
                const float val = dot3(p->vertices + 3 * size_t{i}, n) - g->planeOffset;
                // Height 0 counts with the negative side: for s = 2 a vertex in the plane is left
                // out, for s = -2 it is taken.
                if ((val > 0) != (s > 0)) continue;
                if (rec->marks[i] == kMarkFree) {
                    rec->marks[i] = kMarkInterior;
                    rec->owners[i] = g;
                    *cursor++ = i;
                } else if (rec->owners[i] != g) {
                    // A vertex of another group on this side makes the whole step fail.
                    ok = false;
                }
            }
        }
    }
    const uint32_t total = static_cast<uint32_t>(cursor - verts.data());
    // Frees the marks of what was added behind the path. The owners entries stay, so it is the
    // mark that tells whether a vertex is taken.
    auto undo = [&] {
        for (uint32_t i = g->vertexCount; i < total; ++i) rec->marks[verts[i]] = kMarkFree;
        return -1;
    };
    if (!ok) return undo();
    // vgroupRegionBoundary returns null when this room does not suffice, and the step is then
    // undone.
    const uint32_t cap = 2 * V + p->edgeStripLength + 2;
    std::vector<int32_t> draw(cap);
    int32_t* end = vgroupRegionBoundary(ctx, draw.data(), cap);
    if (!end || end == draw.data()) return undo();
    draw.resize(static_cast<size_t>(end - draw.data()));
    verts.resize(total);
    pointRuns(draw, verts.data(), total);
    uint32_t* vb = toBlock(verts);
    int32_t* db = toBlock(draw);
    if (!vb || !db) {
        memFree(vb);
        memFree(db);
        return undo();
    }
    memFree(g->vertices);
    g->vertices = vb;
    g->vertexCount = total;
    memFree(g->drawList);
    g->drawList = db;
    g->drawLength = static_cast<uint32_t>(draw.size());
    g->kind |= kVgroupRegionGrown;
    return 0;
}

// Walks the object's edge strips once and copies the pieces lying in the group's region, with -2
// between runs. Returns one past the last entry written, output itself without a group or strips,
// and null when capacity runs out. Marks, owners, kind, side and edges of the group must be set
// before the call.
int32_t* vgroupRegionBoundary(PeditOpContext* ctx, int32_t* output, uint32_t capacity) {
    PeditRecord* rec = ctx->record;
    VertexGroup* g = peditLastGroup(rec);
    Polyhedron* p = rec->polyh;
    const int32_t* s = p->edgeStrips;
    const uint32_t n = p->edgeStripLength;
    int32_t* o = output;
    int32_t* end = output + capacity;
    if (!g || !s) return o;
    auto markOf = [&](uint32_t i) -> int {
        // A separator takes the mark of the entry before it.
        while (i > 0 && s[i] < 0) --i;
        if (s[i] < 0) return -1;
        // Marks are stored as unsigned bytes and compared by sign here, so a stored 255 reads as
        // -1.
        return static_cast<int8_t>(rec->marks[s[i]]);
    };
    auto ownerOf = [&](uint32_t i) -> VertexGroup* {
        while (i > 0 && s[i] < 0) --i;
        return s[i] < 0 ? nullptr : rec->owners[s[i]];
    };
    // Writes an entry; a vertex that does not follow the last one written in
    // the strips first lifts the pen, so runs only join strip neighbours.
    int64_t lastAt = -2;
    uint32_t at = 0;
    auto put = [&](int32_t v) {
        // In a strip 4, 9, 6 where 9 is passed over, 6 does not follow 4, and the output becomes
        // 4, -2, 6 rather than a line between them.
        if (v >= 0 && o > output && o[-1] >= 0 && lastAt != int64_t(at) - 1) {
            if (o >= end) return false;
            *o++ = -2;
        }
        if (o >= end) return false;
        *o++ = v;
        if (v >= 0) lastAt = at;
        return true;
    };
    bool arriving = false;
    bool nextForcedFree = false;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t c = s[i];
        at = i;
        if (c == -1) break;
        const bool cVertex = c >= 0;
        const int32_t nv = i + 1 < n ? s[i + 1] : -1;
        const bool nVertex = nv >= 0;
        int cm = markOf(i);
        if (nextForcedFree) cm = -1;
        nextForcedFree = false;
        VertexGroup* co = ownerOf(i);
        const int nm = nVertex ? static_cast<int8_t>(rec->marks[nv]) : -1;
        VertexGroup* no = nVertex ? rec->owners[nv] : nullptr;
        // leaving tells whether the step to the next entry stays in the same group. It is handed
        // on as arriving, so the next turn knows whether the step into it was kept.
        bool leaving = nVertex && no == co;
        const bool wasArriving = arriving;
        arriving = leaving;
        if (co != g) continue;
        // With a positive mark the vertex is written whatever its neighbours are; the run ends if
        // the next entry is not in the group.
        if (cm > 0) {
            if (cVertex && !put(c)) return nullptr;
            if (o > output && o[-1] >= 0 && (!cVertex || !leaving) && !put(-2)) return nullptr;
            continue;
        }
        if (cm < 0) continue;
        // Both ends have mark 0, so the edge may run outside the region although the group owns
        // both vertices. It is kept when its side agrees with g->side: side 0 fits a g->side of
        // -1. A result of -1, such as for a boundary edge, leaves it kept.
        if (nVertex && nm == 0 && cVertex && leaving &&
            (g->kind & (kVgroupClosedPath | kVgroupFaceSet))) {
            const int32_t side = vgroupBoundarySide(p, g, static_cast<uint32_t>(nv), static_cast<uint32_t>(c));
            if (side >= 0) leaving = (side == 1) == (g->side > 0);
            arriving = leaving;
        }
        const int pm = i > 0 ? markOf(i - 1) : -1;
        const bool pVertex = i > 0 && s[i - 1] >= 0;
        // A kept step led here, so the vertex is written to finish it, and the run is closed
        // unless the next step is kept too.
        if (pm >= 0 && pVertex && wasArriving) {
            if (cVertex && !put(c)) return nullptr;
            if (!(nm >= 0 && leaving) && cVertex && !put(-2)) return nullptr;
        } else if (nm >= 0 && nVertex && leaving) {
            if (cVertex && !put(c)) return nullptr;
        } else {
            nextForcedFree = true;
        }
    }
    return o;
}
