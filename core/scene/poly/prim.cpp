// Primitive generators. Angles are computed in double and stored as f32.
// Segment counts below a shape's useful minimum give an empty polyhedron
// rather than a broken one (a sphere needs 3 x 2, a cylinder 3 sides and 2
// rings, a torus 3 x 3, a cube and a plane 1 division).
#include "core/scene/poly/prim.h"

#include <cmath>
#include <cstring>

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {
constexpr double kPi = 3.14159265359;
constexpr double kTwoPi = 6.28318530718;
// Upper bound for the segment counts of the shapes other than the cube, which stops at 512. It
// keeps a cylinder cap, one face with n corners, inside the int16_t corner count of a face, and
// keeps index products such as n * (m - 1) inside int32_t.
constexpr int32_t kMaxDiv = 4096;

struct Builder {
    Polyhedron* p;
    int32_t faces = 0;
    bool ok = true;
};

// Sizes the three arrays exactly; the builders then write by index with no further range check, so
// nv, nt and nf must match their numbering. On failure, arrays already obtained stay in p's fields
// and both counts stay as they were, leaving the clean-up to whoever owns p; create() deletes the
// node.
bool allocArrays(Polyhedron* p, int64_t nv, int64_t nt, int64_t nf) {
    if (nv > (1 << 26) || nt > (1 << 26) || nf > (1 << 26)) return false;
    // A count of 0 still asks for one element, so that a null result can be read as lack of
    // memory. A cylinder with no parts chosen, for example, has nf = 0.
    p->vertices =
        static_cast<float*>(memAlloc(static_cast<size_t>(nv ? nv : 1) * 3 * sizeof(float)));
    p->uvs = static_cast<float*>(memAlloc(static_cast<size_t>(nt ? nt : 1) * 2 * sizeof(float)));
    // Zero-filled because faces arrive one at a time: slots past faceCount stay null if the build
    // stops halfway.
    p->faces =
        static_cast<PolyFace**>(memCalloc(static_cast<size_t>(nf ? nf : 1) * sizeof(PolyFace*)));
    if (!p->vertices || !p->uvs || !p->faces) return false;
    p->vertexCount = static_cast<uint32_t>(nv);
    p->uvCount = static_cast<uint32_t>(nt);
    return true;
}

void setV(Polyhedron* p, uint32_t i, double x, double y, double z) {
    p->vertices[3 * i] = static_cast<float>(x);
    p->vertices[3 * i + 1] = static_cast<float>(y);
    p->vertices[3 * i + 2] = static_cast<float>(z);
}

void setT(Polyhedron* p, uint32_t i, double u, double v) {
    p->uvs[2 * i] = static_cast<float>(u);
    p->uvs[2 * i + 1] = static_cast<float>(v);
}

// Takes the face into the list, relying on polyhClear having left faceCount at 0 and on
// allocArrays having made room. A null face gives false, so callers can pass an allocation
// straight in and test once. The first three corners define the normal, which needs them not to
// lie on one line.
bool addFace(Polyhedron* p, PolyFace* f) {
    if (!f) return false;
    f->normalCorners[0] = 0;
    f->normalCorners[1] = 1;
    f->normalCorners[2] = 2;
    p->faces[p->faceCount++] = f;
    return true;
}

PolyFace* tri(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t t0, uint32_t t1, uint32_t t2) {
    PolyFace* f = faceNewEmpty(3);
    if (!f) return nullptr;
    uint32_t v[3] = {v0, v1, v2}, t[3] = {t0, t1, t2};
    for (int i = 0; i < 3; ++i) {
        f->corners[i].vertex = v[i];
        f->corners[i].uv = t[i];
    }
    return f;
}

// Common end of the builders. Memory is the one failure they can meet once the counts are
// accepted, so a false ok maps to errNoMemory. The edge strips are derived from the faces and must
// therefore be built last.
int32_t finish(Polyhedron* p, bool ok) {
    if (!ok) return errNoMemory;
    polyhBuildEdges(p);
    return 0;
}

// Makes the node, runs the builder on it, then gives it materials. fa and ia are read during this
// call and not kept, so callers may pass local arrays. Null means that a step failed; a refused
// segment count still returns a node, with no faces.
Polyhedron* create(int32_t (*build)(Polyhedron*, const float*, const int32_t*), const float* fa,
                   const int32_t* ia, float lift, bool lifted) {
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0) return nullptr;
    // The builder has to run first: the material pass sets the slot of the existing faces and
    // enters faceCount as the use count of the single material.
    if (build(p, fa, ia) < 0 || polyhInitMaterialsTree(p) < 0) {
        nodeDeleteTree(p);
        return nullptr;
    }
    if (lifted) {
        // The height goes into both the axes and the matrix, so the two agree. The vertices
        // themselves stay centred on the origin.
        p->head.axes[2] = lift;
        p->head.xform.m[11] = lift;
    }
    return p;
}
}  // namespace

// Sets the normal corners itself, as addFace does, so a quad made by a caller that does not go
// through addFace is complete too. Null without memory.
PolyFace* faceNewQuad(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t t0, uint32_t t1,
                      uint32_t t2, uint32_t t3) {
    PolyFace* f = faceNewEmpty(4);
    if (!f) return nullptr;
    uint32_t v[4] = {v0, v1, v2, v3}, t[4] = {t0, t1, t2, t3};
    for (int i = 0; i < 4; ++i) {
        f->corners[i].vertex = v[i];
        f->corners[i].uv = t[i];
    }
    f->normalCorners[0] = 0;
    f->normalCorners[1] = 1;
    f->normalCorners[2] = 2;
    return f;
}

// n segments run around the z axis and m bands from pole to pole. Vertices 0 and 1 are the poles,
// followed by m - 1 rings of n. With n = 4 and m = 3 that is 4 * 2 + 2 = 10 vertices, 4 * 5 = 20
// texture vertices and 12 faces.
int32_t primBuildSphere(Polyhedron* p, int32_t n, int32_t m, float r) {
    polyhClear(p);
    // The old mesh is already gone here, so a refused count, too large as well as too small,
    // leaves an empty object and still reports success.
    if (n < 3 || m < 2 || n > kMaxDiv || m > kMaxDiv) return finish(p, true);
    if (!allocArrays(p, int64_t(n) * (m - 1) + 2, int64_t(m + 1) * (n + 1), int64_t(n) * m))
        return errNoMemory;
    setV(p, 0, 0, 0, r);
    setV(p, 1, 0, 0, -r);
    for (int32_t i = 1; i < m; ++i) {
        double phi = (double(i) / m) * kPi;
        for (int32_t j = 0; j < n; ++j) {
            double th = (2.0 * j / n) * kPi;
            setV(p, 2 + (i - 1) * n + j, r * std::sin(phi) * std::cos(th),
                 r * std::sin(phi) * std::sin(th), r * std::cos(phi));
        }
    }
    for (int32_t q = 0; q <= m; ++q) {
        for (int32_t j = 0; j <= n; ++j) {
            // A pole triangle has its tip halfway between its two ring corners, so the pole rows
            // are shifted by half a segment. With n = 4, the tip of segment 1 lies at u = 0.375,
            // between 0.25 and 0.5.
            double u = (q == 0 || q == m) ? (j + 0.5) / n : double(j) / n;
            setT(p, q * (n + 1) + j, u, double(m - q) / m);
        }
    }
    // Ring i runs from 1 to m - 1, since the poles are not rings. With n = 4, ring(2, 1) is 2 + 4
    // + 1 = 7.
    auto ring = [&](int32_t i, int32_t j) { return uint32_t(2 + (i - 1) * n + j); };
    auto tex = [&](int32_t q, int32_t j) { return uint32_t(q * (n + 1) + j); };
    bool ok = true;
    for (int32_t i = 0; i < m && ok; ++i) {
        for (int32_t j = 0; j < n && ok; ++j) {
            // The vertex index wraps to close the ring, while the texture index goes on to column
            // n. Wrapping that as well would run the last segment's u from (n - 1) / n back to 0
            // instead of up to 1.
            int32_t j2 = (j + 1) % n;
            if (i == 0) {
                ok = addFace(p,
                             tri(0, ring(1, j2), ring(1, j), tex(0, j), tex(1, j + 1), tex(1, j)));
            } else if (i == m - 1) {
                ok = addFace(
                    p, tri(ring(i, j), ring(i, j2), 1, tex(i, j), tex(i, j + 1), tex(i + 1, j)));
            } else {
                ok = addFace(
                    p, faceNewQuad(ring(i, j), ring(i, j2), ring(i + 1, j2), ring(i + 1, j),
                                   tex(i, j), tex(i, j + 1), tex(i + 1, j + 1), tex(i + 1, j)));
            }
        }
    }
    return finish(p, ok);
}

// n sides and k rings, with A the top radius and B the bottom radius. Ring 0 lies at z = -h / 2
// and the other rings are scaled copies of it, which is why B must not be 0 while A may be.
int32_t primBuildCylinder(Polyhedron* p, int32_t n, int32_t k, float A, float B, float h,
                          int32_t parts, int32_t) {
    polyhClear(p);
    if (n < 3 || k < 2 || n > kMaxDiv || k > kMaxDiv || B == 0.0f) return finish(p, true);
    int64_t nf = ((parts & kPrimSide) ? int64_t(n) * (k - 1) : 0) + ((parts & kPrimTop) ? 1 : 0) +
                 ((parts & kPrimBottom) ? 1 : 0);
    if (!allocArrays(p, int64_t(k) * n, int64_t(k) * (n + 1), nf)) return errNoMemory;
    for (int32_t q = 0; q < n; ++q) {
        double a = (2.0 * q / n) * kPi;
        setV(p, q, B * std::cos(a), B * std::sin(a), -h / 2.0);
    }
    for (int32_t j = 1; j < k; ++j) {
        double z = h * (2.0 * j / (k - 1) - 1) / 2.0;
        // Linear taper relative to ring 0, reaching A / B at the top. With B = 2, A = 1 and k = 3,
        // the factors are 0.75 and 0.5, giving radii 1.5 and 1.
        double factor = 1.0 - j * (double(B) - A) / ((k - 1) * double(B));
        for (int32_t q = 0; q < n; ++q) {
            const float* v0 = p->vertices + 3 * q;
            double x = v0[0], y = v0[1];
            if (factor != 1.0) {
                x *= factor;
                y *= factor;
            }
            setV(p, j * n + q, x, y, z);
        }
    }
    for (int32_t q = 0; q <= n; ++q) setT(p, q, double(q) / n, 0);
    for (int32_t j = 1; j < k; ++j) {
        for (int32_t q = 0; q <= n; ++q)
            setT(p, j * (n + 1) + q, double(q) / n, double(j) / (k - 1));
    }
    bool ok = true;
    auto vx = [&](int32_t j, int32_t q) { return uint32_t(j * n + q); };
    auto tx = [&](int32_t j, int32_t q) { return uint32_t(j * (n + 1) + q); };
    if (parts & kPrimSide) {
        for (int32_t j = 0; j < k - 1 && ok; ++j) {
            for (int32_t q = 0; q < n && ok; ++q) {
                int32_t q2 = (q + 1) % n;
                ok =
                    addFace(p, faceNewQuad(vx(j + 1, q2), vx(j, q2), vx(j, q), vx(j + 1, q),
                                           tx(j + 1, q + 1), tx(j, q + 1), tx(j, q), tx(j + 1, q)));
            }
        }
    }
    if (ok && (parts & kPrimTop)) {
        // The cap is one n-sided face on the vertices of the last ring, taken backwards so that it
        // runs clockwise seen from above. The bottom cap takes ring 0 forwards, which is clockwise
        // from below. A null face passes through the loop untouched and is caught by addFace.
        PolyFace* f = faceNewEmpty(static_cast<int16_t>(n));
        for (int32_t q = 0; f && q < n; ++q) f->corners[q].vertex = uint32_t(k * n - 1 - q);
        ok = addFace(p, f);
    }
    if (ok && (parts & kPrimBottom)) {
        PolyFace* f = faceNewEmpty(static_cast<int16_t>(n));
        for (int32_t q = 0; f && q < n; ++q) f->corners[q].vertex = uint32_t(q);
        ok = addFace(p, f);
    }
    return finish(p, ok);
}

// a, b and c divide x, y and z, but the sizes come as x, z, y. The counts are those of the surface
// alone: with 2 divisions each way, nv is 2 * 12 + 2 = 26, the 27 grid points less the one inside.
int32_t primBuildCube(Polyhedron* p, int32_t a, int32_t b, int32_t c, float sx, float sz,
                      float sy) {
    polyhClear(p);
    if (a < 1 || b < 1 || c < 1 || a > 512 || b > 512 || c > 512) return finish(p, true);
    double hx = sx / 2.0, hy = sy / 2.0, hz = sz / 2.0;
    int64_t nv = 2 * (int64_t(a) * b + int64_t(b) * c + int64_t(c) * a) + 2;
    int64_t nt = 2 * int64_t(a) * b + 4 * a + 2 * b + 1 + (2 * int64_t(a) + 2 * b + 1) * c;
    int64_t nf = 2 * (int64_t(a) * b + int64_t(b) * c + int64_t(c) * a);
    if (!allocArrays(p, nv, nt, nf)) return errNoMemory;
    size_t gridN = size_t(a + 1) * (b + 1) * (c + 1);
    // Scratch map from grid point to vertex number. It covers the whole volume, so it grows with
    // the cube of the division count, although just the surface points are looked up.
    int32_t* grid = static_cast<int32_t*>(memAlloc(gridN * sizeof(int32_t)));
    if (!grid) return errNoMemory;
    // All bytes 0xFF make each entry -1, which vert() reads as not numbered yet.
    std::memset(grid, 0xFF, gridN * sizeof(int32_t));
    uint32_t next = 0;
    // A surface grid point (i along x, j along y, k along z) is one vertex
    // shared by every wall that meets there.
    auto vert = [&](int32_t i, int32_t j, int32_t k) {
        // A point gets the next free number when it is first asked for, so vertex numbers follow
        // the order in which the walls are built. With a = b = 2, point (1, 0, 2) is entry (2 * 3
        // + 0) * 3 + 1 = 19.
        int32_t& g = grid[(size_t(k) * (b + 1) + j) * (a + 1) + i];
        if (g < 0) {
            g = int32_t(next++);
            setV(p, uint32_t(g), -hx + 2 * hx * i / a, -hy + 2 * hy * j / b, -hz + 2 * hz * k / c);
        }
        return uint32_t(g);
    };
    // The unfolded cross: the four walls side by side in the middle band,
    // the bottom below and the top above the x = +hx wall.
    int32_t cols = 2 * a + 2 * b + 1;
    auto band = [&](int32_t s, int32_t r) { return uint32_t(r * cols + s); };
    // Each patch stores a rows of b + 1; its row i = a is the edge shared with the band. With one
    // division each way that makes 10 + 2 + 2 = 14 texture vertices, equal to nt.
    uint32_t bottomBase = uint32_t(cols * (c + 1)), topBase = bottomBase + uint32_t(a * (b + 1));
    for (int32_t r = 0; r <= c; ++r) {
        for (int32_t s = 0; s < cols; ++s) {
            double u;
            // Each wall gets a quarter of u whatever its division count. With a = b = 2, column 3
            // is halfway along the second wall: 0.25 + 0.25 * 1 / 2 = 0.375.
            if (s <= a) {
                u = 0.25 * s / a;
            } else if (s <= a + b) {
                u = 0.25 + 0.25 * (s - a) / b;
            } else if (s <= 2 * a + b) {
                u = 0.5 + 0.25 * (s - a - b) / a;
            } else {
                u = 0.75 + 0.25 * (s - 2 * a - b) / b;
            }
            setT(p, band(s, r), u, 1.0 / 3 + (double(r) / c) / 3);
        }
    }
    for (int32_t i = 0; i < a; ++i) {
        for (int32_t j = 0; j <= b; ++j) {
            setT(p, bottomBase + uint32_t(i * (b + 1) + j), 0.25 + 0.25 * j / b,
                 (double(i) / a) / 3);
            setT(p, topBase + uint32_t(i * (b + 1) + j), 0.25 + 0.25 * j / b,
                 2.0 / 3 + (double(a - i) / a) / 3);
        }
    }
    auto bottomT = [&](int32_t i, int32_t j) {
        // Row a is borrowed from the bottom row of the band, under the x = +hx wall, whose columns
        // start at a. topT does the same with row c.
        return i == a ? band(a + j, 0) : bottomBase + uint32_t(i * (b + 1) + j);
    };
    auto topT = [&](int32_t i, int32_t j) {
        return i == a ? band(a + j, c) : topBase + uint32_t(i * (b + 1) + j);
    };
    bool ok = true;
    // Corners in each quad are listed clockwise as seen from outside.
    auto quad = [&](uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t t0, uint32_t t1,
                    uint32_t t2, uint32_t t3) {
        // After a failed face the remaining calls do nothing, so the loops run out and the grid is
        // still freed below.
        if (ok) ok = addFace(p, faceNewQuad(v0, v1, v2, v3, t0, t1, t2, t3));
    };
    for (int32_t i = 0; i < a; ++i) {
        for (int32_t k = 0; k < c; ++k) {
            // y = -hy, seen from -y: x runs right, z up.
            quad(vert(i, 0, k), vert(i, 0, k + 1), vert(i + 1, 0, k + 1), vert(i + 1, 0, k),
                 band(i, k), band(i, k + 1), band(i + 1, k + 1), band(i + 1, k));
            // y = +hy, seen from +y: x runs left.
            int32_t s = a + b + (a - i);
            // Columns grow while x falls, so point i sits at column s and point i + 1 at s - 1.
            // With a = 2 and b = 1, i = 0 gives s = 5, the column where the next wall begins.
            quad(vert(i + 1, b, k), vert(i + 1, b, k + 1), vert(i, b, k + 1), vert(i, b, k),
                 band(s - 1, k), band(s - 1, k + 1), band(s, k + 1), band(s, k));
        }
    }
    for (int32_t j = 0; j < b; ++j) {
        for (int32_t k = 0; k < c; ++k) {
            // x = +hx, seen from +x: y runs right.
            quad(vert(a, j, k), vert(a, j, k + 1), vert(a, j + 1, k + 1), vert(a, j + 1, k),
                 band(a + j, k), band(a + j, k + 1), band(a + j + 1, k + 1), band(a + j + 1, k));
            // x = -hx, seen from -x: y runs left.
            int32_t s = 2 * a + b + (b - j);
            // Same reversal along y: j = 0 gives s = 2 * a + 2 * b, the repeated seam column.
            quad(vert(0, j + 1, k), vert(0, j + 1, k + 1), vert(0, j, k + 1), vert(0, j, k),
                 band(s - 1, k), band(s - 1, k + 1), band(s, k + 1), band(s, k));
        }
    }
    for (int32_t i = 0; i < a; ++i) {
        for (int32_t j = 0; j < b; ++j) {
            // z = -hz, seen from below.
            quad(vert(i, j, 0), vert(i + 1, j, 0), vert(i + 1, j + 1, 0), vert(i, j + 1, 0),
                 bottomT(i, j), bottomT(i + 1, j), bottomT(i + 1, j + 1), bottomT(i, j + 1));
            // z = +hz, seen from above.
            quad(vert(i, j, c), vert(i, j + 1, c), vert(i + 1, j + 1, c), vert(i + 1, j, c),
                 topT(i, j), topT(i, j + 1), topT(i + 1, j + 1), topT(i + 1, j));
        }
    }
    memFree(grid);
    return finish(p, ok);
}

// m segments run around the tube and n around the z axis. Both directions close on themselves, so
// m * n vertices suffice, while the texture grid needs one more row and column for the seams.
int32_t primBuildTorus(Polyhedron* p, int32_t m, int32_t n, float t) {
    polyhClear(p);
    if (m < 3 || n < 3 || m > kMaxDiv || n > kMaxDiv) return finish(p, true);
    if (!allocArrays(p, int64_t(m) * n, int64_t(m + 1) * (n + 1), int64_t(m) * n))
        return errNoMemory;
    // The outer radius is fixed at 1 and t is the inner one. With t = 0.5 the tube radius is 0.25
    // and its centre circle 0.75, so the ring spans 0.5 to 1.
    double rt = (1.0 - t) / 2.0, R = 1.0 - rt;
    for (int32_t i = 0; i < m; ++i) {
        double phi = (double(i) / m) * kTwoPi;
        // The tube starts at its lowest point and turns inwards first, then over the top and back
        // along the outside. The corner order of the quads depends on this direction: reversing it
        // would turn the faces inside out.
        double rr = R - rt * std::sin(phi), z = -rt * std::cos(phi);
        for (int32_t j = 0; j < n; ++j) {
            double th = (double(j) / n) * kTwoPi;
            setV(p, uint32_t(i * n + j), rr * std::cos(th), rr * std::sin(th), z);
        }
    }
    for (int32_t q = 0; q <= m; ++q) {
        for (int32_t j = 0; j <= n; ++j)
            setT(p, uint32_t(q * (n + 1) + j), double(j) / n, double(m - q) / m);
    }
    bool ok = true;
    for (int32_t i = 0; i < m && ok; ++i) {
        int32_t i2 = (i + 1) % m;
        for (int32_t j = 0; j < n && ok; ++j) {
            int32_t j2 = (j + 1) % n;
            ok = addFace(
                p, faceNewQuad(uint32_t(i * n + j), uint32_t(i * n + j2), uint32_t(i2 * n + j2),
                               uint32_t(i2 * n + j), uint32_t(i * (n + 1) + j),
                               uint32_t(i * (n + 1) + j + 1), uint32_t((i + 1) * (n + 1) + j + 1),
                               uint32_t((i + 1) * (n + 1) + j)));
        }
    }
    return finish(p, ok);
}

// A flat sheet from -1 to 1 with faces on both sides. The upper grid has (a + 1) * (b + 1)
// vertices and the underside adds (a - 1) * (b - 1) inner ones, together 2 * a * b + 2: for 2 x 2,
// 9 + 1 = 10.
int32_t primBuildPlane(Polyhedron* p, int32_t a, int32_t b) {
    polyhClear(p);
    if (a < 1 || b < 1 || a > kMaxDiv || b > kMaxDiv) return finish(p, true);
    int64_t grid = int64_t(a + 1) * (b + 1);
    if (!allocArrays(p, 2 * int64_t(a) * b + 2, 2 * grid, 2 * int64_t(a) * b)) return errNoMemory;
    auto top = [&](int32_t i, int32_t j) { return uint32_t(i * (b + 1) + j); };
    for (int32_t i = 0; i <= a; ++i) {
        for (int32_t j = 0; j <= b; ++j) {
            setV(p, top(i, j), -1.0 + 2.0 * i / a, -1.0 + 2.0 * j / b, 0);
            setT(p, top(i, j), double(i) / a, double(j) / b);
            // The underside has its own texture grid, turned by half a revolution, stored after
            // the first with the same row and column order.
            setT(p, uint32_t(grid) + top(i, j), 1.0 - double(i) / a, 1.0 - double(j) / b);
        }
    }
    for (int32_t i = 1; i < a; ++i) {
        for (int32_t j = 1; j < b; ++j) {
            // Inner copies follow the upper grid. With a = b = 3, point (2, 1) is 16 + 1 * 2 + 0 =
            // 18. With a single division either way there are none.
            uint32_t u = uint32_t(grid + (i - 1) * (b - 1) + (j - 1));
            setV(p, u, -1.0 + 2.0 * i / a, -1.0 + 2.0 * j / b, 0);
        }
    }
    // The underside uses the shared vertex on the border and its own copy inside.
    auto under = [&](int32_t i, int32_t j) {
        if (i == 0 || j == 0 || i == a || j == b) return top(i, j);
        return uint32_t(grid + (i - 1) * (b - 1) + (j - 1));
    };
    bool ok = true;
    for (int32_t i = 0; i < a && ok; ++i) {
        for (int32_t j = 0; j < b && ok; ++j) {
            // For the upper side the texture vertices were stored under the same numbers as the
            // vertices, so top() serves for both.
            PolyFace* f = faceNewQuad(top(i + 1, j), top(i, j), top(i, j + 1), top(i + 1, j + 1),
                                      top(i + 1, j), top(i, j), top(i, j + 1), top(i + 1, j + 1));
            if (f) f->flags = kFacePaired;
            ok = addFace(p, f);
        }
    }
    uint32_t g = uint32_t(grid);
    for (int32_t i = 0; i < a && ok; ++i) {
        for (int32_t j = 0; j < b && ok; ++j) {
            // The corner order is the reverse of the upper side's, to face down. The two faces of
            // a cell lie a * b apart in the list: with a = b = 2, cell (1, 0) is face 2 above and
            // face 6 below.
            PolyFace* f = faceNewQuad(under(i, j), under(i + 1, j), under(i + 1, j + 1),
                                      under(i, j + 1), g + top(i, j), g + top(i + 1, j),
                                      g + top(i + 1, j + 1), g + top(i, j + 1));
            if (f) f->flags = kFacePaired;
            ok = addFace(p, f);
        }
    }
    return finish(p, ok);
}

Polyhedron* primCreateSphere(int32_t n, int32_t m, float r) {
    const float fa[1] = {r};
    const int32_t ia[2] = {n, m};
    return create([](Polyhedron* p, const float* f,
                     const int32_t* i) { return primBuildSphere(p, i[0], i[1], f[0]); },
                  fa, ia, r, true);
}

Polyhedron* primCreateCylinder(int32_t n, int32_t k, float top, float bottom, float h,
                               int32_t parts, int32_t unused) {
    const float fa[3] = {top, bottom, h};
    const int32_t ia[4] = {n, k, parts, unused};
    return create(
        [](Polyhedron* p, const float* f, const int32_t* i) {
            return primBuildCylinder(p, i[0], i[1], f[0], f[1], f[2], i[2], i[3]);
        },
        fa, ia, h / 2, true);
}

// The tip is a tiny ring rather than a point, so the cylinder code serves unchanged with quads up
// to the top. The top cap is forced on to close that ring, whatever parts says.
Polyhedron* primCreateCone(int32_t n, int32_t k, float bottom, float h, int32_t parts) {
    return primCreateCylinder(n, k, 0.0002f, bottom, h, parts | kPrimTop, 0);
}

// One division count serves the three directions. The height travels second, in the z place of
// primBuildCube, and half of it is the lift that sets the base on z = 0.
Polyhedron* primCreateCube(int32_t d, float sx, float height, float sy) {
    const float fa[3] = {sx, height, sy};
    const int32_t ia[1] = {d};
    return create(
        [](Polyhedron* p, const float* f, const int32_t* i) {
            return primBuildCube(p, i[0], i[0], i[0], f[0], f[1], f[2]);
        },
        fa, ia, height / 2, true);
}

Polyhedron* primCreateTorus(int32_t m, int32_t n, float inner) {
    const float fa[1] = {inner};
    const int32_t ia[2] = {m, n};
    // The lift is 1 whatever the inner radius, while the tube itself reaches only (1 - inner) / 2
    // below its centre.
    return create([](Polyhedron* p, const float* f,
                     const int32_t* i) { return primBuildTorus(p, i[0], i[1], f[0]); },
                  fa, ia, 1.0f, true);
}

Polyhedron* primCreatePlane(int32_t a, int32_t b) {
    const int32_t ia[2] = {a, b};
    return create(
        [](Polyhedron* p, const float*, const int32_t* i) { return primBuildPlane(p, i[0], i[1]); },
        nullptr, ia, 0, false);
}
