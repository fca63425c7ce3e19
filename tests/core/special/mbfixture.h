// Metaball groups built as the add command builds them, and the mesh
// checks the metaball tests share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "core/base/io/chunkfile.h"
#include "core/base/io/objblocks.h"
#include "core/base/node.h"
#include "core/base/treewalk.h"
#include "core/scene/files/objfile.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/special/metaball.h"
#include "tests/common/testtemp.h"
#include "tests/core/scene/poly/meshcheck.h"

struct MbPrim {
    uint16_t kind;
    float x, y, z, volume;
};
struct MbLayout {
    const char* what;
    std::vector<MbPrim> prims;
};

inline Polyhedron* mbMeshOf(uint16_t kind) {
    switch (kind) {
        case kMbCube:
            return primCreateCube(1, 2, 2, 2);
        case kMbCylinder:
            return primCreateCylinder(16, 2, 1, 1, 2, 7, 0);
        case kMbRoundedCylinder:
            return primCreateCapsule(16, 8, 1.0f);
        case kMbRoundedCube:
            return primCreateRoundedCube(16, 8, 1.0f);
        default:
            return primCreateSphere(16, 8, 1.0f);
    }
}

// A group with its primitive group; deleted with the fixture.
struct MbScene {
    void* group = nullptr;
    MbScene() {
        if (mbGroupCreate(&group) < 0 || mbCreatePrimitiveGroup(group) < 0) group = nullptr;
    }
    ~MbScene() {
        if (group) (void)nodeDeleteTree(group);
    }
    MbScene(const MbScene&) = delete;
    MbScene& operator=(const MbScene&) = delete;
    // Takes over a loaded group in place of the fixture's own.
    void adopt(void* loaded) {
        if (group) (void)nodeDeleteTree(group);
        group = loaded;
    }
    // A primitive centred at (x, y, z) with volume 2.
    Polyhedron* add(uint16_t kind, float x, float y, float z) {
        Polyhedron* p = mbMeshOf(kind);
        p->head.xform = kMxIdentity;
        p->head.xform.m[3] = x;
        p->head.xform.m[7] = y;
        p->head.xform.m[11] = z;
        p->head.axes[0] = x;
        p->head.axes[1] = y;
        p->head.axes[2] = z;
        p->second = 2.0f;
        (void)nodeAttachChild(mbPrimitiveGroup(group), p);
        return p;
    }
    void build(const MbLayout& l) {
        for (const MbPrim& p : l.prims) add(p.kind, p.x, p.y, p.z)->second = p.volume;
    }
    Polyhedron* prim(int i) {
        void* prims = mbPrimitiveGroup(group);
        int n = 0;
        for (void* c = nodeFindChild(prims, kClassPolyhedron); c;
             c = nodeNextOfClass(c, kClassPolyhedron))
            if (n++ == i) return static_cast<Polyhedron*>(c);
        return nullptr;
    }
};

// Connected pieces of the surface, by shared vertices.
inline int meshComponents(const Polyhedron* p) {
    std::vector<uint32_t> up(p->vertexCount);
    std::iota(up.begin(), up.end(), 0u);
    auto find = [&](uint32_t v) {
        while (up[v] != v) v = up[v] = up[up[v]];
        return v;
    };
    std::vector<bool> used(p->vertexCount, false);
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        for (int16_t c = 0; c < f->count; ++c) {
            used[f->corners[c].vertex] = true;
            up[find(f->corners[c].vertex)] = find(f->corners[0].vertex);
        }
    }
    std::set<uint32_t> roots;
    for (uint32_t v = 0; v < p->vertexCount; ++v)
        if (used[v]) roots.insert(find(v));
    return int(roots.size());
}

inline void meshArrays(const Polyhedron* p, std::vector<float>* verts,
                       std::vector<uint32_t>* faces) {
    verts->assign(p->vertices, p->vertices + 3 * size_t(p->vertexCount));
    faces->clear();
    for (int32_t i = 0; i < p->faceCount; ++i)
        for (int16_t c = 0; c < p->faces[i]->count; ++c)
            faces->push_back(p->faces[i]->corners[c].vertex);
}

// The faces whose corners all lie within x0 .. x1, each as its corners'
// positions (in 1e-4 steps) from the smallest corner on, in turn.
inline std::set<std::vector<int64_t>> facesNear(const Polyhedron* p, float x0, float x1) {
    std::set<std::vector<int64_t>> out;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        std::vector<std::vector<int64_t>> corners;
        bool inside = true;
        for (int16_t c = 0; c < f->count; ++c) {
            const float* v = p->vertices + 3 * size_t(f->corners[c].vertex);
            if (v[0] < x0 || v[0] > x1) inside = false;
            corners.push_back({std::llround(v[0] * 1e4), std::llround(v[1] * 1e4),
                               std::llround(v[2] * 1e4)});
        }
        if (!inside) continue;
        const size_t s = size_t(std::min_element(corners.begin(), corners.end()) - corners.begin());
        std::vector<int64_t> key;
        for (size_t c = 0; c < corners.size(); ++c) {
            const auto& k = corners[(s + c) % corners.size()];
            key.insert(key.end(), k.begin(), k.end());
        }
        out.insert(key);
    }
    return out;
}

inline std::string mbTemp(const char* name) {
    static std::string dir = [] {
        char t[] = "/tmp/vlx_metaballXXXXXX";
        return std::string(testMkdtemp(t));
    }();
    return dir + "/" + name;
}

inline std::string mbU16(std::initializer_list<uint16_t> v) {
    std::string s;
    for (uint16_t x : v) s.append(reinterpret_cast<const char*>(&x), 2);
    return s;
}
inline std::string mbF32(std::initializer_list<float> v) {
    std::string s;
    for (float x : v) s.append(reinterpret_cast<const char*>(&x), 4);
    return s;
}

// An object file of a group of two spheres whose "Mbal" chunk has the
// minor and the raw bytes after its transform (binary form; the text form
// gets no fields), followed by the group's children as usual.
inline void mbWriteHandMadeGroup(const std::string& path, int form, int minor,
                                 const std::string& fields) {
    MbScene s;
    s.add(kMbSphere, 0, 0, 0);
    s.add(kMbSphere, 3, 0, 0);
    ChunkFile f;
    if (chunkOpenWrite(&f, path.c_str(), uint16_t(form)) < 0) return;
    f.root = s.group;
    f.loadMode = 1;
    f.tag = chunkTag("Mbal");
    f.major = 0;
    f.minor = int16_t(minor);
    f.id = chunkObjectId(&f, s.group);
    f.parentId = 0;
    f.size = 0;
    int32_t rc = chunkWriteHeader(&f);
    if (rc >= 0) rc = objfileIoName(s.group, &f);
    if (rc >= 0) rc = objfileIoAxes(nodeHeader(s.group)->axes, &f);
    if (rc >= 0) rc = objfileIoTransform(nodeHeader(s.group)->xform.m, &f);
    if (rc >= 0 && !fields.empty())
        rc = strmWrite(f.stream, fields.data(), int32_t(fields.size()));
    if (rc >= 0) rc = chunkEnd(&f);
    if (rc >= 0) rc = objfileWriteChildren(s.group, &f);
    if (rc >= 0)
        (void)chunkWriteEndAndClose(&f);
    else
        chunkClose(&f);
}

#include "core/base/shell.h"

// Message boxes answered without a window while the watch lives: the text
// ids shown are kept, yes/no questions get the answer set.
struct MbBoxWatch {
    ShellServices saved;
    static inline std::vector<uint32_t> shown;
    static inline int32_t answer = 1;
    MbBoxWatch() {
        saved = *shellCurrent();
        ShellServices t = saved;
        t.msgBoxInfo = [](uint32_t, uint32_t text) {
            shown.push_back(text);
            return 0;
        };
        t.msgBoxYesNo = [](uint32_t, uint32_t text) {
            shown.push_back(text);
            return answer;
        };
        t.msgBoxFmtV = [](int32_t kind, const char*, const char*, va_list) {
            shown.push_back(0);
            return kind == kMsgBoxInfo ? 0 : answer;
        };
        shellInstall(&t);
        shown.clear();
        answer = 1;
    }
    ~MbBoxWatch() { shellInstall(&saved); }
};
