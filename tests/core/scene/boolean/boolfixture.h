// Operands and checks for the Boolean engine tests.
#pragma once
#include <cmath>
#include <cstddef>
#include <string>

#include "core/base/node.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/poly/prim.h"
#include "tests/core/scene/halfedge/meshcheck.h"

// A polyhedron with built tables, moved by (dx, dy, dz).
inline Polyhedron* boolOperand(Polyhedron* p, float dx, float dy, float dz) {
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        p->vertices[3 * v] += dx;
        p->vertices[3 * v + 1] += dy;
        p->vertices[3 * v + 2] += dz;
    }
    if (meshBuild(p, 0) != 0) return nullptr;
    return p;
}

// An axis box from (x0, y0, z0) to (x1, y1, z1).
inline Polyhedron* boolBox(float x0, float y0, float z0, float x1, float y1, float z1) {
    // A unit cube stretched onto the box, whatever axis the primitive calls height.
    Polyhedron* p = primCreateCube(1, 1, 1, 1);
    const float lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
    float mn[3] = {8e18f, 8e18f, 8e18f}, mx[3] = {-8e18f, -8e18f, -8e18f};
    for (uint32_t v = 0; v < p->vertexCount; ++v)
        for (int k = 0; k < 3; ++k)
            mn[k] = std::fmin(mn[k], p->vertices[3 * v + k]), mx[k] = std::fmax(mx[k], p->vertices[3 * v + k]);
    for (uint32_t v = 0; v < p->vertexCount; ++v)
        for (int k = 0; k < 3; ++k)
            p->vertices[3 * v + k] = lo[k] + (p->vertices[3 * v + k] - mn[k]) / (mx[k] - mn[k]) * (hi[k] - lo[k]);
    return boolOperand(p, 0, 0, 0);
}

// The box turned by `degrees` about the vertical line through (cx, cy).
inline Polyhedron* boolTurnedBox(float x0, float y0, float z0, float x1, float y1, float z1, float degrees,
                                 float cx, float cy) {
    Polyhedron* p = boolBox(x0, y0, z0, x1, y1, z1);
    const double a = degrees * 3.14159265358979 / 180.0;
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        double x = p->vertices[3 * v] - cx, y = p->vertices[3 * v + 1] - cy;
        p->vertices[3 * v] = static_cast<float>(cx + x * std::cos(a) - y * std::sin(a));
        p->vertices[3 * v + 1] = static_cast<float>(cy + x * std::sin(a) + y * std::cos(a));
    }
    return p;
}

// The enclosed volume from the tables: every loop (outlines and holes)
// fanned from its first corner; outlines run clockwise seen from outside.
// The products are taken in double: in float, a small result far from the
// origin (a thin lens at distance 1) loses its volume's last digits to the
// rounding of terms a thousand times larger.
inline double boolMeshVolume(const Polyhedron* p) {
    const HalfEdge* he = meshHalfEdges(p);
    const MeshLoop* lp = meshLoops(p);
    auto at = [&](uint32_t h, int k) { return static_cast<double>(p->vertices[3 * he[h].origin + k]); };
    double vol = 0;
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
        if (lp[l].first == kMeshNone) continue;
        uint32_t o = lp[l].first;
        uint32_t h = he[o].next;
        while (he[h].next != o) {
            uint32_t n = he[h].next;
            vol += (at(o, 0) * (at(h, 1) * at(n, 2) - at(h, 2) * at(n, 1)) -
                    at(o, 1) * (at(h, 0) * at(n, 2) - at(h, 2) * at(n, 0)) +
                    at(o, 2) * (at(h, 0) * at(n, 1) - at(h, 1) * at(n, 0))) /
                   6.0;
            h = n;
        }
    }
    return -vol;
}

// Closed and consistently wound, no zero-length edge: "" or what is wrong.
inline std::string boolResultFault(const Polyhedron* p, float eps) {
    std::string why = meshCheck(p);
    if (!why.empty()) return why;
    const HalfEdge* he = meshHalfEdges(p);
    const MeshEdge* ed = meshEdges(p);
    for (uint32_t e = 0; e < p->mesh.edgeCount; ++e) {
        if (ed[e].half[0] == kMeshNone) continue;
        const float* a = &p->vertices[3 * he[ed[e].half[0]].origin];
        const float* b = &p->vertices[3 * he[ed[e].half[1]].origin];
        double d = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
        if (d < eps) return "edge " + std::to_string(e) + " has length " + std::to_string(d);
    }
    return "";
}

// Everything of an operand's tables, as bytes.
inline std::string boolTablesOf(const Polyhedron* p) {
    std::string s;
    auto add = [&](const void* d, size_t n) { s.append(static_cast<const char*>(d), n); };
    add(&p->vertexCount, sizeof p->vertexCount);
    add(&p->uvCount, sizeof p->uvCount);
    add(&p->mesh, offsetof(MeshTables, halfEdges));
    add(p->vertices, 12 * p->vertexCount);
    add(p->uvs, 8 * p->uvCount);
    add(p->mesh.halfEdges, sizeof(HalfEdge) * p->mesh.halfEdgeCount);
    add(p->mesh.vertexLinks, 4 * p->mesh.vertexLinkCount);
    add(p->mesh.edges, sizeof(MeshEdge) * p->mesh.edgeCount);
    add(p->mesh.loops, sizeof(MeshLoop) * (p->mesh.loopCount + 1));
    return s;
}
