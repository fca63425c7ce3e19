// The PlastiForm tool solver: the tool's motion is cut into steps of half a
// spacing; each step pushes the particles inside the tool out to its
// surface, relaxes the particles near it along their normals and flips or
// splits the edges grown past two spacings. Holds: fixed particles (state
// -1) never move and their edges are never split; the saved tool placement
// is the one of the last completed run.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/bbox.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/nodegeom.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/xformtree.h"
#include "core/special/plasti.h"
#include "core/special/plasti_internal.h"
#include "core/view/sceneview.h"

namespace {
// An origin followed by the x, y and z directions, twelve floats in all; the start values are the
// unit frame at zero.
float gSavedAxes[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
// Start point of the next operation 8 move: plastiSolveStep measures the path from here to the
// placement it is given.
Mx34 gSavedXform = kMxIdentity;
// Runs on across calls of plastiSolveStep, so the rhythm of one display update in three steps does
// not restart with each small move.
int32_t gSteps = 0;

struct V3 {
    double x, y, z;
};
V3 v3(const float* p) {
    return {p[0], p[1], p[2]};
}
V3 sub(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 add(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 mul(V3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double len(V3 a) {
    return std::sqrt(dot(a, a));
}
// A zero vector comes back as zero instead of dividing by zero, so callers can pass sums that may
// cancel out.
V3 unit(V3 a) {
    const double l = len(a);
    return l > 0 ? mul(a, 1 / l) : V3{0, 0, 0};
}
void store(float* out, V3 a) {
    out[0] = float(a.x);
    out[1] = float(a.y);
    out[2] = float(a.z);
}
// The matrix is three rows of four, with the translation in elements 3, 7 and 11.
V3 apply(const Mx34& m, V3 p) {
    return {m.m[0] * p.x + m.m[1] * p.y + m.m[2] * p.z + m.m[3],
            m.m[4] * p.x + m.m[5] * p.y + m.m[6] * p.z + m.m[7],
            m.m[8] * p.x + m.m[9] * p.y + m.m[10] * p.z + m.m[11]};
}
// Leaves out the translation: for directions and offsets, which must turn and scale with the frame
// but not shift.
V3 rotate(const Mx34& m, V3 p) {
    return {m.m[0] * p.x + m.m[1] * p.y + m.m[2] * p.z, m.m[4] * p.x + m.m[5] * p.y + m.m[6] * p.z,
            m.m[8] * p.x + m.m[9] * p.y + m.m[10] * p.z};
}

bool inBox(const BBox6& b, const float* p) {
    for (int k = 0; k < 3; ++k)
        if (p[k] < b.min[k] || p[k] > b.max[k]) return false;
    return true;
}

// Particle i and vertex i of the body are the same point, so the two arrays must keep equal
// numbering and equal positions.
struct Solver {
    PlastiFormObject* o;
    Polyhedron* body;
    double s;  // spacing
    double r;  // tool radius
    int mode;

    PlastiParticle& at(int32_t i) { return o->particles[i]; }
    // Writes both copies of the position. Setting only the particle would leave the drawn body
    // behind the solver.
    void moveTo(int32_t i, V3 p) {
        store(at(i).position, p);
        store(body->vertices + 3 * size_t(i), p);
    }

    // Pi takes body space to tool space and Pb leads back. Distances are measured in tool space,
    // so a scaled placement scales the tool's reach with it.
    void push(const Mx34& Pi, const Mx34& Pb, const BBox6& box) {
        for (int32_t i = 0; i < o->particleCount; ++i) {
            PlastiParticle& p = at(i);
            if (p.state < 0 || !inBox(box, p.position)) continue;
            V3 q = apply(Pi, v3(p.position));
            // Mode 2 is a capsule: a core line from -r to r along z, with radius r around it.
            // Taking the core out of z leaves the offset from its nearest point. With r = 2.2, z =
            // 1 becomes 0 and z = 3 becomes 0.8; from 2r outwards z stays as it is and fails the
            // radius test below.
            if (mode == 2) {
                double z = q.z;
                if (z >= -r && z <= r)
                    z = 0;
                else if (z > r && z < 2 * r)
                    z -= r;
                else if (z < -r && z > -2 * r)
                    z += r;
                q.z = z;
            } else if (mode != 1) {
                return;
            }
            const double d2 = dot(q, q);
            if (d2 >= r * r) continue;
            // The offset is lengthened to exactly r: a particle 1.2 from the core of a tool with r
            // = 2.2 moves 1.0 outwards. It is a difference, hence rotate and not apply on the way
            // back.
            const V3 dir = mul(unit(q), r - std::sqrt(d2));
            moveTo(i, add(v3(p.position), rotate(Pb, dir)));
            p.state = 1;
        }
    }

    // Full weight up to about one spacing, then a table lookup that ends about 3 units further
    // out. The falloff is in absolute units, not in spacings: d = s + 1.5 gives index 500.
    double weight(double d) const {
        const int32_t index = int32_t((d - s) * 333.333 + 0.5);
        if (index < 0) return 1.0;
        if (index >= 1000) return 0.0;
        return plastiExpTable()[index];
    }

    // Works in two passes. The first reads only old positions and normals and stores its results
    // aside; the second applies them. Moving particles in the first pass would make the result
    // depend on their numbering.
    void relax(const Mx34& Pi, const BBox6& box, uint16_t operation) {
        // For operation 8 the state value widens the reach as a percentage: 50 gives 1.5 r. The
        // other operations relax within r itself.
        const double factor = operation == 8 ? 1 + svGet(kStatePlastiWeight) * 0.01 : 1.0;
        const double R = r * factor;
        for (int32_t i = 0; i < o->particleCount; ++i) {
            PlastiParticle& p = at(i);
            if (p.state < 0 || !inBox(box, p.position)) continue;
            const double dq = len(apply(Pi, v3(p.position)));
            if (dq >= R) {
                // Out of reach the displacement must still be cleared, or the second pass would
                // apply one left from an earlier step. The normal is brought to unit length here
                // too, since split stores plain averages that can be shorter.
                std::memset(p.displacement, 0, sizeof p.displacement);
                store(p.newNormal, unit(v3(p.normal)));
                continue;
            }
            V3 F{0, 0, 0}, N{0, 0, 0};
            int count = 0;
            const V3 pi = v3(p.position), ni = v3(p.normal);
            for (int16_t k = 0; k < p.ringCount; ++k) {
                const int32_t j = p.ring[k];
                if (j < 0 || j >= o->particleCount) continue;
                const V3 d = sub(v3(at(j).position), pi);
                const double dl = len(d);
                if (dl > 2 * s) continue;
                const double w = weight(dl);
                // h is the weighted height of the neighbour along the mean of both normals. Only
                // neighbours that stand higher count, so the particle is drawn up along its normal
                // and never down. With both normals (0,0,1), d = (1,0,0.5) and w = 1, h is 0.5 and
                // F grows by (0,0,0.5).
                const V3 m = mul(add(ni, v3(at(j).normal)), 0.5);
                const double h = w * dot(m, d);
                if (h > 0.00001) {
                    F = add(F, mul(ni, h));
                    // The double cross product is the part of the normal at right angles to the
                    // edge. For d = (1,0,0.5) and normal (0,0,1) it is (-0.5,0,1), tilted back
                    // from the higher neighbour.
                    N = add(N, mul(unit(cross(cross(d, ni), d)), w));
                    ++count;
                }
            }
            if (count > 0) {
                // The mean pull is scaled by the distance from the tool's origin, so it fades
                // towards the centre. The count test also keeps this division from meeting zero.
                store(p.displacement, mul(F, dq / count));
                store(p.newNormal, unit(N));
            } else {
                std::memset(p.displacement, 0, sizeof p.displacement);
                store(p.newNormal, unit(ni));
            }
        }
        for (int32_t i = 0; i < o->particleCount; ++i) {
            PlastiParticle& p = at(i);
            // The same test as in the first pass, made before this particle moves, so both passes
            // pick the same particles and each stored result used here is fresh.
            if (p.state < 0 || !inBox(box, p.position)) continue;
            const V3 d = v3(p.displacement);
            if (d.x != 0 || d.y != 0 || d.z != 0) {
                moveTo(i, add(v3(p.position), d));
                p.state = 1;
            }
            std::memcpy(p.normal, p.newNormal, sizeof p.normal);
        }
    }

    // ---- ring and face list edits ----------------------------------------

    static int find(const int32_t* list, int16_t n, int32_t v) {
        for (int16_t k = 0; k < n; ++k)
            if (list[k] == v) return k;
        return -1;
    }
    // Closes the gap instead of swapping in the last entry, because the order of a ring carries
    // meaning. The index must lie below the count; the freed slot goes back to -1.
    static void removeAt(int32_t* list, int16_t* n, int at) {
        for (int k = at; k + 1 < *n; ++k) list[k] = list[k + 1];
        list[--*n] = -1;
    }
    // Keeps the cyclic order: 5 inserted after 7 in 4, 7, 9 gives 4, 7, 5, 9. If the anchor is
    // absent or the list is full, it returns false and changes nothing.
    static bool insertAfter(int32_t* list, int16_t* n, int32_t after, int32_t v) {
        const int at = find(list, *n, after);
        if (at < 0 || *n >= kPlastiListSize) return false;
        for (int k = *n; k > at + 1; --k) list[k] = list[k - 1];
        list[at + 1] = v;
        ++*n;
        return true;
    }
    // Step 0 tests whether the face holds v, step 1 gives the next corner and step 2 the one
    // after, which in a triangle is the corner before v. Gives -1 when v is not on the face.
    int cornerAfter(int32_t face, int32_t v, int step) const {
        const PolyFace* f = body->faces[face];
        for (int16_t c = 0; c < f->count; ++c)
            if (int32_t(f->corners[c].vertex) == v) return int32_t(f->corners[(c + step) % f->count].vertex);
        return -1;
    }

    // The two points across an edge and the faces they belong to. A value of -1 means that side
    // was not found, as on an open border.
    struct Check {
        int32_t o1 = -1, o2 = -1;
        int32_t side1 = -1, side2 = -1;  // faces holding o1, o2
    };

    // Finds what lies on both sides of edge i-j and refuses it if rings and faces disagree. Rings
    // of both ends run the same way round, so the point before j in i's ring must be the one after
    // i in j's. With ring 1, 2, 5, 3 at particle 0 and 0, 3, 6, 2 at particle 1, o1 is 3 and o2 is
    // 2.
    bool edgeCheck(int32_t i, int32_t j, Check* c) {
        PlastiParticle& pi = at(i);
        PlastiParticle& pj = at(j);
        const int a = find(pi.ring, pi.ringCount, j), b = find(pj.ring, pj.ringCount, i);
        if (a < 0 || b < 0) return false;
        // The count is added before the remainder so that index -1 wraps to the last entry.
        auto cyc = [](const PlastiParticle& p, int k) { return p.ring[(k + p.ringCount) % p.ringCount]; };
        if (cyc(pi, a - 1) == cyc(pj, b + 1)) c->o1 = cyc(pi, a - 1);
        if (cyc(pi, a + 1) == cyc(pj, b - 1)) c->o2 = cyc(pi, a + 1);
        if (c->o1 < 0 && c->o2 < 0) return false;
        int containing = 0;
        for (int16_t k = 0; k < pi.faceCount; ++k) {
            const int32_t f = pi.faces[k];
            if (f < 0 || f >= body->faceCount) return false;
            if (cornerAfter(f, j, 0) < 0) continue;
            ++containing;
            // Winding tells the sides apart: side1 runs from j to i, side2 from i to j. A second
            // face with the same direction means a fold or a third face on the edge, which the
            // edits below cannot handle.
            if (cornerAfter(f, j, 1) == i) {
                if (c->side1 >= 0) return false;
                c->side1 = f;
            } else if (cornerAfter(f, j, 2) == i) {
                if (c->side2 >= 0) return false;
                c->side2 = f;
            }
        }
        if (containing == 0) return false;
        // A single face is accepted as a border edge; with more, both directions must be present.
        if (containing > 1 && (c->side1 < 0 || c->side2 < 0)) return false;
        return true;
    }

    void setCorner(int32_t face, int32_t was, int32_t now) {
        PolyFace* f = body->faces[face];
        for (int16_t c = 0; c < f->count; ++c)
            if (int32_t(f->corners[c].vertex) == was) f->corners[c].vertex = uint32_t(now);
    }

    // Swaps edge i-j for o1-o2 when that is shorter than d, without adding points. Both sides must
    // exist, so border edges stay. Each face trades one corner: side1 gives up j for o2, side2
    // gives up i for o1.
    void flip(int32_t i, int32_t j, double d) {
        Check c;
        if (!edgeCheck(i, j, &c) || c.o1 < 0 || c.o2 < 0 || c.side1 < 0 || c.side2 < 0) return;
        if (len(sub(v3(at(c.o2).position), v3(at(c.o1).position))) >= d) return;
        PlastiParticle &pi = at(i), &pj = at(j), &p1 = at(c.o1), &p2 = at(c.o2);
        // Room is tested before the first edit, since stopping halfway would leave rings and faces
        // telling different stories.
        if (p1.faceCount >= kPlastiListSize - 1 || p2.faceCount >= kPlastiListSize - 1 ||
            p1.ringCount >= kPlastiListSize || p2.ringCount >= kPlastiListSize)
            return;
        removeAt(pi.ring, &pi.ringCount, find(pi.ring, pi.ringCount, j));
        removeAt(pj.ring, &pj.ringCount, find(pj.ring, pj.ringCount, i));
        (void)insertAfter(p2.ring, &p2.ringCount, i, c.o1);
        (void)insertAfter(p1.ring, &p1.ringCount, j, c.o2);
        removeAt(pi.faces, &pi.faceCount, find(pi.faces, pi.faceCount, c.side2));
        removeAt(pj.faces, &pj.faceCount, find(pj.faces, pj.faceCount, c.side1));
        setCorner(c.side1, j, c.o2);
        p2.faces[p2.faceCount++] = c.side1;
        setCorner(c.side2, i, c.o1);
        p1.faces[p1.faceCount++] = c.side2;
    }

    // Puts a new particle at the middle of the edge and cuts the one or two faces beside it. The
    // caller must have made room for one particle and two faces: the slot at particleCount is
    // written without a check here.
    bool split(int32_t i, int32_t j) {
        Check c;
        if (!edgeCheck(i, j, &c)) return false;
        // Each opposite point gains a neighbour, so a split that would take its ring past 39 is
        // refused while nothing has been changed yet.
        if ((c.o1 >= 0 && at(c.o1).ringCount > 38) || (c.o2 >= 0 && at(c.o2).ringCount > 38))
            return false;
        const int32_t k = o->particleCount;
        PlastiParticle &pi = at(i), &pj = at(j), &pk = at(k);
        pi.ring[find(pi.ring, pi.ringCount, j)] = k;
        pj.ring[find(pj.ring, pj.ringCount, i)] = k;
        std::memset(&pk, 0, sizeof pk);
        // Zero is a valid particle and face number, so empty slots need -1.
        for (int32_t n = 0; n < kPlastiListSize; ++n) pk.ring[n] = pk.faces[n] = -1;
        store(pk.position, mul(add(v3(pi.position), v3(pj.position)), 0.5));
        store(pk.normal, mul(add(v3(pi.normal), v3(pj.normal)), 0.5));
        // Keeps refine from flipping or splitting the new edges again within the same pass.
        pk.isNew = 1;
        // The order o1, j, o2, i goes round the new point in the direction edgeCheck expects;
        // another order would make it refuse these edges later.
        if (c.o1 >= 0) pk.ring[pk.ringCount++] = c.o1;
        pk.ring[pk.ringCount++] = j;
        if (c.o2 >= 0) pk.ring[pk.ringCount++] = c.o2;
        pk.ring[pk.ringCount++] = i;
        if (c.o1 >= 0) (void)insertAfter(at(c.o1).ring, &at(c.o1).ringCount, j, k);
        if (c.o2 >= 0) (void)insertAfter(at(c.o2).ring, &at(c.o2).ringCount, i, k);
        // The old faces shrink to the half at i, so j leaves them and the new point takes its
        // corner. The half at j is filled by new faces.
        for (int32_t side : {c.side1, c.side2}) {
            if (side < 0) continue;
            const int at_ = find(pj.faces, pj.faceCount, side);
            if (at_ >= 0) removeAt(pj.faces, &pj.faceCount, at_);
            setCorner(side, j, k);
            pk.faces[pk.faceCount++] = side;
        }
        auto newFace = [&](int32_t a, int32_t b, int32_t cc) {
            PolyFace* f = faceNewEmpty(3);
            if (!f) return;
            f->corners[0].vertex = uint32_t(a);
            f->corners[1].vertex = uint32_t(b);
            f->corners[2].vertex = uint32_t(cc);
            f->flags = 0x10;
            f->normalCorners[0] = 0;
            f->normalCorners[1] = 1;
            f->normalCorners[2] = 2;
            // This count runs ahead of body->faceCount until refine copies it over. Until then
            // edgeCheck refuses an edge whose first particle already lists one of these faces.
            const int32_t idx = o->faceCount++;
            body->faces[idx] = f;
            for (int32_t v : {a, b, cc}) {
                PlastiParticle& q = at(v);
                if (q.faceCount < kPlastiListSize) q.faces[q.faceCount++] = idx;
            }
        };
        if (c.side1 >= 0) newFace(j, k, c.o1);
        if (c.side2 >= 0) newFace(j, c.o2, k);
        store(body->vertices + 3 * size_t(k), v3(pk.position));
        ++o->particleCount;
        return true;
    }

    // Flips come first because they can shorten an edge without adding points; splits then take
    // the long edges that remain. Particles added on the way are reached by the loop but passed
    // over through isNew.
    void refine(const BBox6& box) {
        const int32_t firstNew = o->particleCount;
        for (int32_t i = 0; i < o->particleCount; ++i) {
            if (at(i).state < 0 || !inBox(box, at(i).position)) continue;
            for (int16_t k = 0; k < at(i).ringCount; ++k) {
                const int32_t j = at(i).ring[k];
                if (j < 0 || at(i).isNew || at(j).isNew) continue;
                const double d = len(sub(v3(at(i).position), v3(at(j).position)));
                if (d >= 2 * s) flip(i, j, d);
            }
            for (int16_t k = 0; k < at(i).ringCount; ++k) {
                const int32_t j = at(i).ring[k];
                // Unlike the flip loop, this one also skips fixed neighbours.
                if (j < 0 || at(i).isNew || at(j).isNew || at(j).state < 0) continue;
                const double d = len(sub(v3(at(i).position), v3(at(j).position)));
                if (d < 2 * s) continue;
                // One split takes a particle and up to two faces. The counts go to the body first
                // because plastiGrowCapacity reads them back from there; old counts would drop the
                // points added in this pass. Growing may move the arrays, so particles are looked
                // up through at() again afterwards.
                if (o->capacity <= o->particleCount + 1 || o->faceCount + 2 >= 2 * o->capacity) {
                    body->vertexCount = uint32_t(o->particleCount);
                    body->faceCount = o->faceCount;
                    if (plastiGrowCapacity() < 0) return;
                }
                (void)split(i, j);
            }
        }
        for (int32_t i = firstNew; i < o->particleCount; ++i) at(i).isNew = 0;
        body->vertexCount = uint32_t(o->particleCount);
        body->faceCount = o->faceCount;
    }

    // Keeps in changedMesh the faces with a moved corner. It lists the body's own PolyFace
    // pointers, not copies, so edits to a face show in both meshes.
    void updateChanged() {
        Polyhedron* m = o->changedMesh;
        if (!m) return;
        auto moved = [&](const PolyFace* f) {
            for (int16_t c = 0; c < f->count; ++c)
                if (at(int32_t(f->corners[c].vertex)).state == 1) return true;
            return false;
        };
        // Compacts in place: kept never passes i, so no unread entry is overwritten.
        int32_t kept = 0;
        for (int32_t i = 0; i < m->faceCount; ++i)
            if (moved(m->faces[i])) m->faces[kept++] = m->faces[i];
        m->faceCount = kept;
        // Vertices are copied whole because the shared faces use the body's numbering.
        std::memcpy(m->vertices, body->vertices, size_t(body->vertexCount) * 3 * sizeof(float));
        m->vertexCount = body->vertexCount;
        for (int32_t i = 0; i < body->faceCount; ++i) {
            PolyFace* f = body->faces[i];
            if (!moved(f)) continue;
            bool listed = false;
            // Prevents double entries by a linear search, so the cost grows with moved faces times
            // listed faces.
            for (int32_t k = 0; k < m->faceCount && !listed; ++k) listed = m->faces[k] == f;
            if (!listed && m->faceCount < 2 * o->capacity) m->faces[m->faceCount++] = f;
        }
        // The marks are cleared only after all faces were tested. Neighbouring faces share
        // particles, and clearing earlier would hide the later ones. Fixed particles keep their
        // -1.
        for (int32_t i = 0; i < m->faceCount; ++i) {
            const PolyFace* f = m->faces[i];
            for (int16_t c = 0; c < f->count; ++c) {
                PlastiParticle& p = at(int32_t(f->corners[c].vertex));
                if (p.state == 1) p.state = 0;
            }
        }
        plastiRefreshMesh(m);
    }
};

// Computes no radius: the result is 1 when the object has its body, tool and particles, otherwise
// 0.
int32_t toolRadiusStep(PlastiFormObject* o) {
    return o && o->body && o->tool && o->particles ? 1 : 0;
}
}  // namespace

// Also sets where the next operation 8 move begins, so a tool placed by other means should be
// recorded here before solving.
void plastiSaveToolPlacement(const float* axes, const Mx34* xform) {
    std::memcpy(gSavedAxes, axes, sizeof gSavedAxes);
    gSavedXform = *xform;
}

void plastiGetToolPlacement(float* axes, Mx34* xform) {
    std::memcpy(axes, gSavedAxes, sizeof gSavedAxes);
    *xform = gSavedXform;
}

// Zero makes the very next step an updating one, as the test is for multiples of three.
void plastiResetStepCounter() {
    gSteps = 0;
}

// Operation 8 walks from the saved placement to T; 16 and 32 run one step at T; others do nothing.
// Returns 0 when no solving was started and 1 otherwise, also after an abort.
int32_t plastiSolveStep(const float* A, const Mx34* T, uint16_t operation) {
    const uint16_t mode = svGet(kStatePlastiTool);
    if (mode != 1 && mode != 2) return 0;
    PlastiFormObject* o = plastiActiveObject();
    if (!toolRadiusStep(o)) return 0;
    const bool abortable = svGet(kStatePlastiRedraw) & 1;
    Solver sv{o, o->body, o->spacing, 2.2 * o->spacing, mode};
    int32_t steps = 1;
    V3 stepVec{0, 0, 0};
    if (operation == 8) {
        const V3 D = {T->m[3] - gSavedXform.m[3], T->m[7] - gSavedXform.m[7], T->m[11] - gSavedXform.m[11]};
        const double L = len(D);
        if (L == 0) return 0;
        // A move of a whole number of half spacings is that many steps even
        // when the float translations leave it a hair short.
        steps = std::max(1, int32_t(L / (0.5 * sv.s) * (1 + 1e-4)));
        // The count is cut down to a whole number, so a step can exceed half a spacing: with
        // spacing 2, a move of 3.5 becomes 3 steps of about 1.17.
        stepVec = mul(D, 1.0 / steps);
    } else if (operation != 16 && operation != 32) {
        return 0;
    }
    Mx34 B, Ti;
    (void)mxInvertMx3f(&o->body->head.xform, &B);
    (void)mxInvertMx3f(&o->tool->head.xform, &Ti);
    appSetBusy(1);
    Mx34 P = gSavedXform;
    int32_t done = 0;
    for (int32_t step = 0; step < steps; ++step) {
        // Tested before P advances, so after an abort P is still the placement of the last
        // finished step.
        if (abortable && appCheckAbort(0)) break;
        if (step == steps - 1) {
            // The last step takes T itself. This drops the rounding of the summed translations and
            // brings in any rotation or scale, which the steps before it leave as saved.
            P = *T;
        } else {
            P.m[3] = float(P.m[3] + stepVec.x);
            P.m[7] = float(P.m[7] + stepVec.y);
            P.m[11] = float(P.m[11] + stepVec.z);
        }
        Mx34 Pb, Pi, toBox;
        mxCompose3f(&P, &B, &Pb);  // P, then body inverse
        (void)mxInvertMx3f(&Pb, &Pi);
        // Takes the tool back from its present placement and on to this step's one in body space,
        // so the box follows the step and not the node.
        mxCompose3f(&Ti, &Pb, &toBox);
        BBox6 box;
        bboxInit(&box);
        (void)nodeGetBBox(o->tool, &toBox, &box);
        // Push and relax stretch the edges, so refine follows them to restore the spacing before
        // the next step.
        sv.push(Pi, Pb, box);
        sv.relax(Pi, box, operation);
        sv.refine(box);
        if (gSteps % 3 == 0 && o->changedMesh) sv.updateChanged();
        ++gSteps;
        ++done;
    }
    if (done == steps) {
        std::memcpy(gSavedAxes, A, sizeof gSavedAxes);
        gSavedXform = *T;
    } else {
        // Back to the last placement reached.
        Mx34 inv, back;
        (void)mxInvertMx3f(T, &inv);
        // The tool node is taken to stand at T already; undoing T and then applying P brings it to
        // P. The saved values are then read back from the node so that both agree.
        mxCompose3f(&inv, &P, &back);
        TransformRecord xf;
        xformInit(&xf);
        xformSetMatrix(&xf, &back);
        (void)nodeApplyXformTree(o->tool, &xf, kWalkAll);
        std::memcpy(gSavedAxes, o->tool->head.axes, sizeof gSavedAxes);
        gSavedXform = o->tool->head.xform;
    }
    appSetBusy(0);
    return 1;
}

// Rebuilds what depends on the geometry after a mesh was edited in place. The changed mesh is
// redrawn alone, which is cheaper than the body's path with a new output mesh and a full scene
// redraw.
void plastiRefreshMesh(void* polyhedron) {
    Polyhedron* p = static_cast<Polyhedron*>(polyhedron);
    if (nodeGetClassId(p) != kClassPolyhedron) return;
    p->head.flags |= kNodeGeometryChanged;
    p->head.flags &= ~(kNodeBoxValid | kNodeAdjacencyValid);
    polyhBuildEdges(p);
    (void)polyhGetBBox(p);
    (void)polyhComputeAdjacency(p);
    (void)nodeUpdateDerived(p, 3);
    PlastiFormObject* o = plastiFindObject(p);
    if (o && p == o->changedMesh) {
        // The flag is lowered just for this draw and is set again on leaving.
        p->head.flags &= ~kNodeClassFlag40;
        viewsRedrawObject(p);
        p->head.flags |= kNodeClassFlag40;
    } else if (o && p == o->body) {
        plastiBuildOutputMesh(o, p);
        viewsRedrawScene();
    }
}

// Adds room for 5000 particles and twice as many faces, so 10000 becomes 15000 particles and 30000
// faces. Pointers into the old arrays must not be used afterwards.
int32_t plastiGrowCapacity() {
    PlastiFormObject* o = plastiActiveObject();
    if (!o || !o->body) return errBadInput;
    appSetBusy(1);
    cursorBeginWait();
    const int32_t cap = o->capacity + 5000;
    auto* parts = static_cast<PlastiParticle*>(memRealloc(o->particles, size_t(cap) * sizeof(PlastiParticle)));
    if (parts) {
        std::memset(parts + o->capacity, 0, size_t(5000) * sizeof(PlastiParticle));
        // Each array is stored as soon as it is obtained, since the old block may be gone even if
        // a later request fails. The capacity rises only when all succeeded, so it never promises
        // more than the smallest array holds.
        o->particles = parts;
    }
    Polyhedron* b = o->body;
    auto* v = parts ? static_cast<float*>(memRealloc(b->vertices, size_t(cap) * 3 * sizeof(float))) : nullptr;
    if (v) b->vertices = v;
    auto* f = v ? static_cast<PolyFace**>(memRealloc(b->faces, size_t(2 * cap) * sizeof(PolyFace*))) : nullptr;
    if (f) b->faces = f;
    bool ok = parts && v && f;
    // The changed mesh needs the same sizes, because updateChanged copies all vertices and fills
    // faces up to twice the capacity.
    if (ok && o->changedMesh) {
        Polyhedron* m = o->changedMesh;
        auto* mv = static_cast<float*>(memRealloc(m->vertices, size_t(cap) * 3 * sizeof(float)));
        if (mv) m->vertices = mv;
        auto* mf = mv ? static_cast<PolyFace**>(memRealloc(m->faces, size_t(2 * cap) * sizeof(PolyFace*))) : nullptr;
        if (mf) m->faces = mf;
        ok = mv && mf;
    }
    if (ok) {
        o->capacity = cap;
        o->particleCount = int32_t(b->vertexCount);
        o->faceCount = b->faceCount;
        b->head.flags |= kNodeGeometryChanged;
        b->head.flags &= ~(kNodeBoxValid | kNodeAdjacencyValid);
        polyhBuildEdges(b);
        plastiBuildOutputMesh(o, b);
        (void)polyhGetBBox(b);
        (void)polyhComputeAdjacency(b);
        (void)nodeUpdateDerived(b, 3);
        (void)polyhInitMaterialsTree(b);
    }
    cursorEndWait();
    appSetBusy(0);
    return ok ? 0 : errNoMemory;
}

// Handles one kind of change per call, testing rotation first, then scale, then translation. If
// the settings ask for it, the solver then runs at the tool's new placement.
int32_t plastiToolTagXform(void* tag, TransformRecord* xf) {
    NodeHeader* h = nodeHeader(tag);
    if (xf->kind & kXformRotate) {
        (void)nodeApplyXformDefault(tag, xf);
    } else if (xf->kind & kXformScale) {
        // Kept so that a refused scale can be put back exactly, without an inverse.
        const Mx34 before = h->xform;
        mxComposeInPlace3f(&h->xform, &xf->s);
        PlastiFormObject* o = plastiFindObject(tag);
        if (o) {
            Mx34 inv, rel, rot;
            (void)mxInvertMx3f(&o->head.xform, &inv);
            mxCompose3f(&h->xform, &inv, &rel);
            float scale[6];
            mxUnMatrix3f(&rel, &rot, scale);
            // The factors are relative to the object's own placement and add up over calls: after
            // 1.5, a step of 0.8 leaves 1.2 and stays, while 0.5 leaves 0.75 and is refused. The
            // small margin lets rounding at exactly 1 pass.
            if (scale[0] < 1 - 1e-6f || scale[1] < 1 - 1e-6f || scale[2] < 1 - 1e-6f) {
                // Smaller than at its creation: the step is taken back on the
                // tag and on the tool.
                h->xform = before;
                if (void* tool = nodeGetParentRaw(tag)) {
                    Mx34 undo;
                    (void)mxInvertMx3f(&xf->s, &undo);
                    NodeHeader* t = nodeHeader(tool);
                    mxComposeInPlace3f(&t->xform, &undo);
                    float axes[12];
                    std::memcpy(axes, t->axes, sizeof axes);
                    mxTransformPoint3f(axes, t->axes, &undo);
                }
                // Leaves before the solver call, as the refused step must not press into the body.
                return 0;
            }
        }
    } else if (xf->kind & kXformTranslate) {
        (void)nodeApplyXformDefault(tag, xf);
    }
    // Bit 2 of this setting allows solving during the change, while bit 1 is the one that makes
    // the solver abortable.
    if (svGet(kStatePlastiMode) == 1 && (svGet(kStatePlastiRedraw) & 2)) {
        if (void* tool = nodeGetParentRaw(tag))
            (void)plastiSolveStep(nodeHeader(tool)->axes, &nodeHeader(tool)->xform, svGet(kStateBlobModes));
    }
    return 0;
}
