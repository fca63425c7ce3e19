// The marching-cubes case table of the polygoniser, made once on first
// use. Each case's surface is traced face by face over the cube: on a face
// with two crossing edges one segment joins them; on a face with four (two
// inside corners on a diagonal) each inside corner is cut off by its own
// segment. Every segment is directed so that, seen from outside the cube,
// the inside corners lie on its left; the segments then chain into closed
// loops, each cut into a fan of triangles whose right-hand normal points
// towards the inside corners. The entry of 255 - c of every unambiguous
// class is the entry of c with each triangle reversed; the rows that the
// rest of the program spells out are set as written. Classes follow the
// fifteen classes of marching cubes, numbered as usual.
#include <array>
#include <cstring>

#include "core/special/metaball.h"

namespace {
// Corner offsets and the corners of each edge.
constexpr int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                               {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
constexpr int kEdge[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {0, 4}, {1, 5},
                              {2, 6}, {3, 7}, {4, 5}, {5, 6}, {7, 6}, {4, 7}};
// Faces as corner cycles, counter-clockwise seen from outside, with their
// outward normals.
constexpr int kFace[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
constexpr int kFaceNormal[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0},
                                   {0, 1, 0},  {-1, 0, 0}, {1, 0, 0}};

int edgeOf(int a, int b) {
    for (int e = 0; e < 12; ++e)
        if ((kEdge[e][0] == a && kEdge[e][1] == b) || (kEdge[e][0] == b && kEdge[e][1] == a))
            return e;
    return -1;
}

void midpoint(int e, double* out) {
    for (int k = 0; k < 3; ++k)
        out[k] = 0.5 * (kCorner[kEdge[e][0]][k] + kCorner[kEdge[e][1]][k]);
}

// Directs the segment between edges ea and eb of face f so that the inside
// corner c lies on its left seen from outside.
void directed(int f, int ea, int eb, int c, int* from, int* to) {
    double a[3], b[3];
    midpoint(ea, a);
    midpoint(eb, b);
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {kCorner[c][0] - a[0], kCorner[c][1] - a[1], kCorner[c][2] - a[2]};
    const double x[3] = {d[1] * w[2] - d[2] * w[1], d[2] * w[0] - d[0] * w[2],
                         d[0] * w[1] - d[1] * w[0]};
    const double s = x[0] * kFaceNormal[f][0] + x[1] * kFaceNormal[f][1] + x[2] * kFaceNormal[f][2];
    *from = s > 0 ? ea : eb;
    *to = s > 0 ? eb : ea;
}

// The loops of a case as fans of triangles (edge numbers).
int traceCase(int c, int16_t* tri) {
    int next[12];
    for (int& n : next) n = -1;
    auto in = [c](int corner) { return (c >> corner) & 1; };
    for (int f = 0; f < 6; ++f) {
        const int* q = kFace[f];
        int cross[4], n = 0;
        for (int i = 0; i < 4; ++i)
            if (in(q[i]) != in(q[(i + 1) % 4])) cross[n++] = i;
        if (n == 2) {
            const int ea = edgeOf(q[cross[0]], q[(cross[0] + 1) % 4]);
            const int eb = edgeOf(q[cross[1]], q[(cross[1] + 1) % 4]);
            int inside = -1;
            for (int i = 0; i < 4; ++i)
                if (in(q[i])) inside = q[i];
            int from, to;
            directed(f, ea, eb, inside, &from, &to);
            next[from] = to;
        } else if (n == 4) {
            for (int i = 0; i < 4; ++i) {
                if (!in(q[i])) continue;
                const int ea = edgeOf(q[(i + 3) % 4], q[i]), eb = edgeOf(q[i], q[(i + 1) % 4]);
                int from, to;
                directed(f, ea, eb, q[i], &from, &to);
                next[from] = to;
            }
        }
    }
    int count = 0;
    bool used[12] = {};
    for (int start = 0; start < 12; ++start) {
        if (next[start] < 0 || used[start]) continue;
        int loop[12], n = 0;
        for (int e = start; e >= 0 && !used[e]; e = next[e]) {
            used[e] = true;
            loop[n++] = e;
        }
        for (int i = 1; i + 1 < n && count < 4; ++i) {
            tri[3 * count] = int16_t(loop[0]);
            tri[3 * count + 1] = int16_t(loop[i]);
            tri[3 * count + 2] = int16_t(loop[i + 1]);
            ++count;
        }
    }
    return count;
}

// ---- classes --------------------------------------------------------------

int rotate(int c, const int* perm) {
    int out = 0;
    for (int k = 0; k < 8; ++k)
        if ((c >> k) & 1) out |= 1 << perm[k];
    return out;
}

// The 24 rotations of the cube as corner permutations, made from two
// quarter turns.
std::array<std::array<int, 8>, 24> rotations() {
    auto cornerAt = [](int x, int y, int z) {
        for (int k = 0; k < 8; ++k)
            if (kCorner[k][0] == x && kCorner[k][1] == y && kCorner[k][2] == z) return k;
        return -1;
    };
    std::array<int, 8> turnZ{}, turnX{};
    for (int k = 0; k < 8; ++k) {
        const int x = kCorner[k][0], y = kCorner[k][1], z = kCorner[k][2];
        turnZ[k] = cornerAt(1 - y, x, z);
        turnX[k] = cornerAt(x, 1 - z, y);
    }
    std::array<std::array<int, 8>, 24> out{};
    int n = 0;
    std::array<int, 8> id{};
    for (int k = 0; k < 8; ++k) id[k] = k;
    std::array<std::array<int, 8>, 64> queue{};
    int head = 0, tail = 0;
    queue[tail++] = id;
    auto seen = [&](const std::array<int, 8>& p) {
        for (int i = 0; i < n; ++i)
            if (out[i] == p) return true;
        return false;
    };
    while (head < tail && n < 24) {
        std::array<int, 8> p = queue[head++];
        if (seen(p)) continue;
        out[n++] = p;
        for (const auto& t : {turnZ, turnX}) {
            std::array<int, 8> q{};
            for (int k = 0; k < 8; ++k) q[k] = t[p[k]];
            if (!seen(q) && tail < 64) queue[tail++] = q;
        }
    }
    return out;
}

// Representatives of classes 0 to 14 as corner sets.
constexpr int kClassSample[15] = {
    0x00,                                    // 0
    0x01,                                    // 1: one corner
    0x03,                                    // 2: one edge
    0x05,                                    // 3: a face diagonal
    0x41,                                    // 4: a body diagonal
    0x07,                                    // 5: three corners of a face
    0x43,                                    // 6: an edge and a far corner
    0x1A,                                    // 7: three corners round one
    0x0F,                                    // 8: a face
    0x1B,                                    // 9: a corner and its neighbours
    0xC3,                                    // 10: two opposite edges
    0x47,                                    // 11: a zigzag of three edges
    0x1E,                                    // 12: three of a face and a far corner
    0xA5,                                    // 13: alternate corners
    0x8B,                                    // 14: the other zigzag
};

bool ambiguous(int cls) {
    return cls == 3 || cls == 6 || cls == 7 || cls == 10 || cls == 12 || cls == 13;
}

struct Table {
    MbCase e[256];
    Table() {
        std::memset(e, 0, sizeof e);
        const auto rot = rotations();
        auto canonical = [&](int c) {
            int best = 256;
            for (int flip = 0; flip < 2; ++flip) {
                const int base = flip ? 255 - c : c;
                for (const auto& p : rot) {
                    const int r = rotate(base, p.data());
                    if (r < best) best = r;
                }
            }
            return best;
        };
        int sampleKey[15];
        for (int k = 0; k < 15; ++k) sampleKey[k] = canonical(kClassSample[k]);
        for (int c = 0; c < 256; ++c) {
            const int key = canonical(c);
            for (int k = 0; k < 15; ++k)
                if (sampleKey[k] == key) e[c].cls = int16_t(k);
        }
        // Up to four corners inside the surface is traced; more is the
        // complement reversed, which keeps every entry within four
        // triangles. Pairs of four corners each of an unambiguous class
        // share one tracing.
        for (int c = 0; c < 256; ++c) {
            const int n = __builtin_popcount(unsigned(c));
            if (n < 4 || (n == 4 && (ambiguous(e[c].cls) || c < 255 - c)))
                e[c].count = int16_t(traceCase(c, e[c].tri));
        }
        for (int c = 0; c < 256; ++c) {
            const int n = __builtin_popcount(unsigned(c));
            if (n > 4 || (n == 4 && !ambiguous(e[c].cls) && c > 255 - c)) reverse(255 - c, c);
        }
        set(1, {3, 0, 4});
        set(2, {0, 1, 5});
        set(3, {3, 1, 5, 3, 5, 4});
        set(4, {1, 2, 6});
        set(8, {2, 3, 7});
        set(9, {2, 0, 7, 7, 0, 4});
        set(15, {5, 4, 6, 6, 4, 7});
        set(16, {8, 11, 4});
        set(254, {0, 3, 4});
        // Their complements follow the reversed rows.
        for (int c : {1, 2, 3, 4, 8, 9, 15, 16}) reverse(c, 255 - c);
        set(254, {0, 3, 4});
    }
    void reverse(int from, int to) {
        MbCase& d = e[to];
        d.count = e[from].count;
        for (int t = 0; t < d.count; ++t) {
            d.tri[3 * t] = e[from].tri[3 * t];
            d.tri[3 * t + 1] = e[from].tri[3 * t + 2];
            d.tri[3 * t + 2] = e[from].tri[3 * t + 1];
        }
    }
    void set(int c, std::initializer_list<int> edges) {
        MbCase& d = e[c];
        std::memset(d.tri, 0, sizeof d.tri);
        int i = 0;
        for (int v : edges) d.tri[i++] = int16_t(v);
        d.count = int16_t(i / 3);
    }
};
}  // namespace

const MbCase* mbCaseTable() {
    static const Table table;
    return table.e;
}
