// Triangulation of a face with holes, and tessellation of a polyhedron.
// The face is projected onto the plane that drops the largest component of
// its normal; its outline and holes become loop pieces that are cut along
// diagonals from their cusps (the vertices that keep a piece from being
// monotone in y) and joined to the holes, until every piece is y-monotone;
// each piece is then triangulated with a stack sweep from its top. A face
// of n corners with holes of h1, h2, ... corners gives n - 2 + the sum of
// (hi + 2) triangles, listed in the cyclic order of their piece, so they
// keep the face's winding.
#include <cmath>
#include <cstring>
#include <utility>

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/poly/polyh.h"

namespace {
struct Pt {
    float x, y;
};

struct TriLoop {
    TriLoop* next;
    int16_t count;
    int16_t done;
    int32_t* idx;  // running corner numbers in loop order
};

struct TriContext {
    Pt* pts;
    int32_t orient;
    int32_t* stack;  // the sweep's stack, then the chain of each entry
    int32_t* out;
    int32_t capacity;  // numbers left
    int32_t made;
    int32_t failed;
    TriLoop* head;
};

bool convexTurn(const TriContext& c, const Pt& a, const Pt& b, const Pt& d) {
    float t = float((double(d.y) - b.y) * (double(b.x) - a.x) -
                    (double(b.y) - a.y) * (double(d.x) - b.x));
    return c.orient ? t > 0 : t < 0;
}

TriLoop* newLoop(int32_t count) {
    TriLoop* l = static_cast<TriLoop*>(memCalloc(sizeof(TriLoop)));
    if (!l) return nullptr;
    l->idx = static_cast<int32_t*>(memAlloc(size_t(count > 0 ? count : 1) * sizeof(int32_t)));
    if (!l->idx) {
        memFree(l);
        return nullptr;
    }
    l->count = int16_t(count);
    return l;
}

void freeLoop(TriLoop* l) {
    memFree(l->idx);
    memFree(l);
}

const Pt& at(const TriContext& c, const TriLoop* l, int32_t pos) {
    return c.pts[l->idx[pos]];
}

struct Cusp {
    int32_t pos;  // -1 none
    int32_t kind;
};

Cusp findCusp(TriContext& c, TriLoop* l, int32_t start) {
    int32_t n = l->count;
    if (l->done || start >= n || n < 3) return {-1, 0};
    float y0 = at(c, l, start).y;
    int32_t back = (start + n - 1) % n;
    for (int32_t k = 1; k < n; ++k) {
        int32_t q = (start + n - k) % n;
        if (at(c, l, q).y != y0) {
            back = q;
            break;
        }
    }
    bool rising = !(at(c, l, back).y > y0);
    int32_t p = start;
    do {
        int32_t nx = (p + 1) % n;
        float yp = at(c, l, p).y, yn = at(c, l, nx).y;
        bool now = yn > yp ? true : yn < yp ? false : rising;
        if (now != rising) {
            int32_t pr = (p + n - 1) % n;
            if (!convexTurn(c, at(c, l, pr), at(c, l, p), at(c, l, nx)))
                return {p, yn < yp ? 1 : 0};
        }
        rising = now;
        p = nx;
    } while (p != 0);
    if (start == 0) l->done = 1;
    return {-1, 0};
}

struct Partner {
    TriLoop* loop;
    int32_t pos;
};

// The partner of a cusp: the end of the nearest edge crossing its
// horizontal, or a cusp of the other kind inside the trapezoid between.
Partner findDiagonal(TriContext& c, TriLoop* own, int32_t cuspPos, int32_t kind) {
    const Pt v = at(c, own, cuspPos);
    int32_t cuspCorner = own->idx[cuspPos];
    float rightX = v.x + 1e9f, leftX = v.x - 1e9f;
    Partner right = {nullptr, -1}, left = {nullptr, -1};
    const Pt *rA = nullptr, *rB = nullptr, *lA = nullptr, *lB = nullptr;
    TriLoop* l = own;
    do {
        int32_t n = l->count;
        for (int32_t k = 0; k < n; ++k) {
            int32_t pk = (k + n - 1) % n;
            if (l->idx[k] == cuspCorner || l->idx[pk] == cuspCorner) continue;
            const Pt &a = at(c, l, pk), &b = at(c, l, k);
            bool belowA = kind == 1 ? a.y <= v.y : a.y < v.y;
            bool belowB = kind == 1 ? b.y <= v.y : b.y < v.y;
            if (belowA == belowB || !convexTurn(c, a, b, v)) continue;
            float x = float(a.x + (double(v.y) - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y));
            int32_t end;
            if (kind == 1) {
                end = a.y > b.y ? pk : k;
            } else {
                end = a.y < b.y ? pk : k;
            }
            if (x >= v.x) {
                if (x < rightX) {
                    rightX = x;
                    right = {l, end};
                    rA = &a;
                    rB = &b;
                }
            } else if (x > leftX) {
                leftX = x;
                left = {l, end};
                lA = &a;
                lB = &b;
            }
        }
        l = l->next ? l->next : c.head;
    } while (l != own);
    if (!right.loop && !left.loop) return {nullptr, -1};
    Partner use;
    if (!right.loop) {
        use = left;
    } else if (!left.loop) {
        use = right;
    } else {
        bool rightLower = at(c, right.loop, right.pos).y <= at(c, left.loop, left.pos).y;
        use = (rightLower == (kind == 1)) ? right : left;
    }
    if (!right.loop || !left.loop) return use;
    // The trapezoid from the cusp's horizontal to the partner's height.
    float yFar = at(c, use.loop, use.pos).y;
    auto xOn = [](const Pt* a, const Pt* b, float y) {
        return float(a->x + (double(y) - a->y) * (double(b->x) - a->x) / (double(b->y) - a->y));
    };
    float height = std::fabs(yFar - v.y);
    float lo = v.y < yFar ? v.y : yFar, hi = v.y < yFar ? yFar : v.y;
    Partner best = use;
    float bestD = 2 * height;
    bool found = false;
    for (TriLoop* q = c.head; q; q = q->next) {
        int16_t wasDone = q->done;
        q->done = 0;
        for (Cusp k = findCusp(c, q, 0); k.pos >= 0; k = findCusp(c, q, k.pos + 1)) {
            if (k.kind != 1 - kind) continue;
            const Pt& p = at(c, q, k.pos);
            bool inY = v.y < yFar ? (p.y >= v.y && p.y < yFar) : (p.y <= v.y && p.y > yFar);
            if (!inY || p.y < lo || p.y > hi) continue;
            float xl = xOn(lA, lB, p.y), xr = xOn(rA, rB, p.y);
            if (xl > xr) std::swap(xl, xr);
            if (p.x < xl || p.x > xr) continue;
            float d = std::fabs(p.y - v.y);
            if (d < bestD || (!found && d <= bestD)) {
                best = {q, k.pos};
                bestD = d;
                found = true;
            }
        }
        q->done = wasDone;
    }
    return best;
}

void unlink(TriContext& c, TriLoop* l) {
    if (c.head == l) {
        c.head = l->next;
        return;
    }
    for (TriLoop* q = c.head; q; q = q->next) {
        if (q->next == l) {
            q->next = l->next;
            return;
        }
    }
}

// Joins piece o into piece k along the diagonal (k at kp, o at op).
bool mergeLoops(TriContext& c, TriLoop* k, int32_t kp, TriLoop* o, int32_t op) {
    int32_t total = k->count + o->count + 2;
    unlink(c, o);
    if (total > INT16_MAX) {
        freeLoop(o);
        return false;
    }
    int32_t* idx = static_cast<int32_t*>(memAlloc(size_t(total) * sizeof(int32_t)));
    if (!idx) {
        freeLoop(o);  // the piece taken out is dropped
        return false;
    }
    int32_t w = 0;
    for (int32_t i = 0; i <= kp; ++i) idx[w++] = k->idx[i];
    for (int32_t i = 0; i <= o->count; ++i) idx[w++] = o->idx[(op + i) % o->count];
    for (int32_t i = kp; i < k->count; ++i) idx[w++] = k->idx[i];
    memFree(k->idx);
    k->idx = idx;
    k->count = int16_t(total);
    k->done = 0;
    freeLoop(o);
    return true;
}

// Cuts positions i..j of the piece into a new piece after it.
bool splitLoop(TriContext& c, TriLoop* l, int32_t i, int32_t j) {
    (void)c;
    TriLoop* n = newLoop(j - i + 1);
    if (!n) {
        // Without memory the piece keeps only its outer part.
        int32_t w = i + 1;
        for (int32_t k = j; k < l->count; ++k) l->idx[w++] = l->idx[k];
        l->count = int16_t(w);
        return false;
    }
    for (int32_t k = i; k <= j; ++k) n->idx[k - i] = l->idx[k];
    int32_t w = i + 1;
    for (int32_t k = j; k < l->count; ++k) l->idx[w++] = l->idx[k];
    l->count = int16_t(w);
    n->next = l->next;
    l->next = n;
    return true;
}

// The decomposition stops at the twelfth failed split; the pieces left are
// triangulated as they are.
constexpr int32_t kFailedSplitLimit = 12;

void splitMonotone(TriContext& c, int32_t guardLimit) {
    int32_t guard = 0;
    TriLoop* l = c.head;
    while (l && c.failed < kFailedSplitLimit && guard++ < guardLimit) {
        Cusp k = findCusp(c, l, 0);
        // No cusp, or (in a degenerate piece) no edge to cut to: the piece
        // stays as it is. Only a split too short to make counts as failed.
        Partner p = k.pos < 0 ? Partner{nullptr, -1} : findDiagonal(c, l, k.pos, k.kind);
        if (!p.loop) {
            l->done = 1;
            l = l->next;
            continue;
        }
        if (p.loop != l) {
            // The piece earlier in the list goes into the later one.
            bool lFirst = false;
            for (TriLoop* q = c.head; q; q = q->next) {
                if (q == l) {
                    lFirst = true;
                    break;
                }
                if (q == p.loop) break;
            }
            if (lFirst) {
                mergeLoops(c, p.loop, p.pos, l, k.pos);
            } else {
                mergeLoops(c, l, k.pos, p.loop, p.pos);
            }
            l = c.head;
            continue;
        }
        int32_t i = k.pos < p.pos ? k.pos : p.pos, j = k.pos < p.pos ? p.pos : k.pos;
        if (j - i < 2) {
            l->done = 1;
            ++c.failed;
            l = l->next;
            continue;
        }
        splitLoop(c, l, i, j);
    }
}

void emit(TriContext& c, const TriLoop* l, int32_t u, int32_t a, int32_t b) {
    // The cyclic order round the piece, beginning with the corner added.
    int32_t m = l->count;
    int32_t da = (a - u + m) % m, db = (b - u + m) % m;
    if (da > db) std::swap(a, b);
    c.out[3 * c.made] = l->idx[u];
    c.out[3 * c.made + 1] = l->idx[a];
    c.out[3 * c.made + 2] = l->idx[b];
    ++c.made;
}

// The corner u, the next corner w on its chain and the stack's top s lie at
// one height with w strictly between the other two.
bool levelRunAhead(const TriContext& c, const TriLoop* l, int32_t u, int32_t w, int32_t s) {
    const Pt &pu = at(c, l, u), &pw = at(c, l, w), &ps = at(c, l, s);
    if (pu.y != pw.y || pu.y != ps.y) return false;
    return pu.x < ps.x ? pu.x < pw.x && pw.x < ps.x : ps.x < pw.x && pw.x < pu.x;
}

void monotonePiece(TriContext& c, const TriLoop* l) {
    int32_t m = l->count;
    if (m < 3) return;
    if (m == 3) {
        emit(c, l, 0, 1, 2);
        return;
    }
    int32_t top = 0;
    for (int32_t k = 1; k < m; ++k) {
        if (at(c, l, k).y > at(c, l, top).y) top = k;
    }
    int32_t* st = c.stack;
    int32_t* chain = c.stack + m;  // 1 forward, -1 backward
    int32_t sp = 0;
    st[sp] = top;
    chain[sp++] = 0;
    int32_t f = (top + 1) % m, b = (top + m - 1) % m;
    if (at(c, l, f).y > at(c, l, b).y) {
        st[sp] = f;
        chain[sp++] = 1;
        f = (f + 1) % m;
    } else {
        st[sp] = b;
        chain[sp++] = -1;
        b = (b + m - 1) % m;
    }
    for (int32_t used = 2; used < m; ++used) {
        if (f == b) {
            // Both chains meet in the last corner.
            for (int32_t k = 0; k + 1 < sp; ++k) emit(c, l, f, st[k], st[k + 1]);
            return;
        }
        int32_t u, uc;
        if (at(c, l, f).y > at(c, l, b).y) {
            u = f;
            uc = 1;
            f = (f + 1) % m;
        } else {
            u = b;
            uc = -1;
            b = (b + m - 1) % m;
        }
        if (uc != chain[sp - 1] && levelRunAhead(c, l, u, uc == 1 ? f : b, st[sp - 1])) {
            // The last fan triangle (u, st[sp-2], top) would have the next
            // corner w on its base, and w would then be fanned from below,
            // outside the face. Split that triangle at w instead: u takes
            // (u, w, st[sp-2]) and w takes the rest when it comes; the stack
            // keeps st[sp-2] and the top. With two entries this is the
            // triangle (u, w, bottom) and the stack is left as it was.
            const int32_t w = uc == 1 ? f : b;
            for (int32_t k = 0; k + 2 < sp; ++k) emit(c, l, u, st[k], st[k + 1]);
            emit(c, l, u, w, st[sp - 2]);
            st[0] = st[sp - 2], chain[0] = chain[sp - 2];
            st[1] = st[sp - 1], chain[1] = chain[sp - 1];
            sp = 2;
            continue;
        }
        if (uc != chain[sp - 1]) {
            for (int32_t k = 0; k + 1 < sp; ++k) emit(c, l, u, st[k], st[k + 1]);
            int32_t last = st[sp - 1], lastChain = chain[sp - 1];
            sp = 0;
            st[sp] = last;
            chain[sp++] = lastChain;
            st[sp] = u;
            chain[sp++] = uc;
            continue;
        }
        while (sp >= 2) {
            int32_t t = st[sp - 1], s = st[sp - 2];
            bool ok = uc == 1 ? convexTurn(c, at(c, l, s), at(c, l, t), at(c, l, u))
                              : convexTurn(c, at(c, l, u), at(c, l, t), at(c, l, s));
            if (!ok) break;
            emit(c, l, u, t, s);
            --sp;
        }
        st[sp] = u;
        chain[sp++] = uc;
    }
}

int32_t allCorners(const PolyFace* f) {
    int32_t n = f->count;
    for (uint8_t h = 0; h < f->holeCount; ++h) n += f->holes[h]->count;
    return n;
}
}  // namespace

int32_t faceTriangleCount(const PolyFace* f) {
    int32_t t = f->count - 2;
    for (uint8_t h = 0; h < f->holeCount; ++h) t += f->holes[h]->count + 2;
    return t < 0 ? 0 : t;
}

int16_t faceTriangulate(const PolyFace* f, const float* v, int32_t* out, int32_t capacity) {
    if (f->count < 3) return 0;
    int32_t total = allCorners(f);
    int32_t stackRoom = 2 * (total + 2 * f->holeCount + 2);
    void* block = memAlloc(size_t(total) * sizeof(Pt) + size_t(stackRoom) * sizeof(int32_t));
    if (!block) return 0;
    TriContext c = {};
    c.pts = static_cast<Pt*>(block);
    c.stack = reinterpret_cast<int32_t*>(c.pts + total);
    float N[3];
    {
        const float* p0 = v + 3 * f->corners[f->normalCorners[0]].vertex;
        const float* p1 = v + 3 * f->corners[f->normalCorners[1]].vertex;
        const float* p2 = v + 3 * f->corners[f->normalCorners[2]].vertex;
        float a[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
        float b[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
        N[0] = a[1] * b[2] - a[2] * b[1];
        N[1] = a[2] * b[0] - a[0] * b[2];
        N[2] = a[0] * b[1] - a[1] * b[0];
    }
    int drop;
    if (std::fabs(N[0]) >= std::fabs(N[1])) {
        drop = std::fabs(N[2]) >= std::fabs(N[0]) ? 2 : 0;
    } else {
        drop = std::fabs(N[2]) >= std::fabs(N[1]) ? 2 : 1;
    }
    c.orient = N[drop] > 0 ? 1 : 0;
    const int ax[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    int32_t k = 0;
    TriLoop** tail = &c.head;
    bool ok = true;
    auto loop = [&](const FaceCorner* corners, int16_t n) {
        TriLoop* l = ok ? newLoop(n) : nullptr;
        if (!l) {
            ok = false;
            return;
        }
        for (int16_t i = 0; i < n; ++i, ++k) {
            const float* p = v + 3 * corners[i].vertex;
            c.pts[k] = {p[ax[drop][0]], p[ax[drop][1]]};
            l->idx[i] = k;
        }
        *tail = l;
        tail = &l->next;
    };
    // A loop that cannot be made ends the set-up: the face is cut from the
    // pieces made so far (none: no triangle).
    loop(f->corners, f->count);
    for (uint8_t h = 0; h < f->holeCount; ++h) loop(f->holes[h]->corners, f->holes[h]->count);
    int32_t* grown = nullptr;
    if (c.head) {
        splitMonotone(c, 8 * total + 64);
        // Every split and join repeats two corners, so a piece of a
        // degenerate face can outgrow the corner count: the sweep's stack
        // (two words per corner) grows to the largest piece.
        int32_t biggest = 0;
        for (TriLoop* l = c.head; l; l = l->next) biggest = l->count > biggest ? l->count : biggest;
        if (2 * biggest > stackRoom) {
            grown = static_cast<int32_t*>(memAlloc(size_t(2 * biggest) * sizeof(int32_t)));
            if (grown) {
                c.stack = grown;
                stackRoom = 2 * biggest;
            }
        }
        c.out = out;
        for (TriLoop* l = c.head; l; l = l->next) {
            int32_t need = 3 * l->count - 6;
            if (l->count < 3 || need > capacity - 3 * c.made || 2 * l->count > stackRoom) continue;
            monotonePiece(c, l);
        }
    }
    memFree(grown);
    while (c.head) {
        TriLoop* next = c.head->next;
        freeLoop(c.head);
        c.head = next;
    }
    memFree(block);
    return static_cast<int16_t>(c.made > INT16_MAX ? INT16_MAX : c.made);
}

int32_t polyhTessellate(Polyhedron* p) {
    // A face selection names faces by index: none survives the new list.
    (void)polyhDropFaceSelTree(p);
    int32_t rc = meshRebuildFacesTree(p);
    if (rc < 0) return rc;
    meshFreeTree(p);
    int64_t T = 0;
    int32_t tmax = 0;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        int32_t t = faceTriangleCount(p->faces[i]);
        T += t;
        if (t > tmax) tmax = t;
    }
    if (T == p->faceCount || T > INT32_MAX / 2) return 0;
    PolyFace** faces =
        static_cast<PolyFace**>(memCalloc(static_cast<size_t>(T ? T : 1) * sizeof(PolyFace*)));
    int32_t* tris =
        static_cast<int32_t*>(memAlloc(static_cast<size_t>(3 * tmax + 3) * sizeof(int32_t)));
    FaceCorner* buf = static_cast<FaceCorner*>(
        memAlloc(static_cast<size_t>(tmax + 2 + 2 * 255) * sizeof(FaceCorner)));
    int32_t made = 0;
    bool failed = !faces || !tris || !buf;
    // The new list is built whole before any old face goes, so running out
    // of memory part way leaves the polyhedron as it was.
    for (int32_t i = 0; !failed && i < p->faceCount; ++i) {
        PolyFace* f = p->faces[i];
        int32_t t = faceTriangleCount(f);
        if (t == 1 && f->holeCount == 0) {
            faces[made++] = f;
            continue;
        }
        int32_t k = 0;
        for (int16_t c = 0; c < f->count; ++c) buf[k++] = f->corners[c];
        for (uint8_t h = 0; h < f->holeCount; ++h) {
            for (int16_t c = 0; c < f->holes[h]->count; ++c) buf[k++] = f->holes[h]->corners[c];
        }
        int32_t got = faceTriangulate(f, p->vertices, tris, 3 * t);
        for (int32_t j = 0; j < got; ++j) {
            PolyFace* tri = faceNewEmpty(3);
            if (!tri) {
                failed = true;
                break;
            }
            for (int c = 0; c < 3; ++c) tri->corners[c] = buf[tris[3 * j + c]];
            tri->flags = f->flags;
            tri->material = f->material;
            tri->normalCorners[0] = 0;
            tri->normalCorners[1] = 1;
            tri->normalCorners[2] = 2;
            faces[made++] = tri;
        }
    }
    memFree(tris);
    memFree(buf);
    if (failed) {
        for (int32_t j = 0; faces && j < made; ++j) {
            bool old = false;
            for (int32_t i = 0; i < p->faceCount && !old; ++i) old = p->faces[i] == faces[j];
            if (!old) faceFree(&faces[j]);
        }
        memFree(faces);
        return -1;
    }
    for (int32_t i = 0; i < p->faceCount; ++i) {
        PolyFace* f = p->faces[i];
        if (!(faceTriangleCount(f) == 1 && f->holeCount == 0)) faceFree(&p->faces[i]);
    }
    memFree(p->faces);
    p->faces = faces;
    p->faceCount = made;
    p->head.flags &= ~kNodeAdjacencyValid;
    polyhBuildEdges(p);
    return polyhInitMaterialsTree(p) < 0 ? -1 : 0;
}

int32_t polyhTessellateTree(void* obj) {
    if (nodeGetClassId(obj) == kClassPolyhedron) {
        int32_t rc = polyhTessellate(static_cast<Polyhedron*>(obj));
        if (rc < 0) return rc;
    }
    for (void* c = nodeFirstSubobject(obj); c; c = nodeNextSubobject(c)) {
        int32_t rc = polyhTessellateTree(c);
        if (rc < 0) return rc;
    }
    return 0;
}
