// A live scene seen from above by the Wire main view, for the tools that
// pick in it and the commands that redraw it; the bytes of an object saved
// to a native file, to compare trees exactly; names of a node's members.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/base/io/privtemp.h"
#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/scene/files/objfile.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "tests/core/model/viewfixture.h"

inline std::string fileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The object's tree as a binary native object file.
inline std::string savedBytes(void* obj, const char* name) {
    char path[1024];
    EXPECT_EQ(privtempPath(name, path, sizeof path), 0);
    EXPECT_EQ(objfileSaveObject(obj, path, 0), 0);
    std::string bytes = fileBytes(path);
    std::remove(path);
    return bytes;
}

// The node's name, "-" for none.
inline std::string nameOf(void* n) {
    char b[32] = {};
    if (!n) return "-";
    (void)nodeGetName(n, b, sizeof b);
    return b;
}

// The names of the node's polyhedra and groups, sorted.
inline std::string members(void* n) {
    std::string out;
    for (void* c = nodeFirstSubobject(n); c; c = nodeNextSubobject(c))
        if (nodeGetClassId(c) == kClassPolyhedron || nodeGetClassId(c) == kClassGroup)
            out += nameOf(c);
    std::sort(out.begin(), out.end());
    return out;
}

// The Wire view looking down onto the xy plane from 14 above.
class WireSceneTest : public WireViewTest {
  protected:
    void eyePlace(float* eye, float* at) override {
        const float e[3] = {0, -0.001f, 14}, a[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) eye[k] = e[k], at[k] = a[k];
    }
    // A named cube or empty group under parent, or at the top level.
    static void* cube(const char* name, void* parent = nullptr) {
        Polyhedron* p = primCreateCube(1, 2, 2, 2);
        EXPECT_NE(p, nullptr);
        return named(p, name, parent);
    }
    static void* group(const char* name, void* parent = nullptr) {
        void* g = nullptr;
        EXPECT_EQ(groupCreate(&g), 0);
        return named(g, name, parent);
    }
    static void* named(void* n, const char* name, void* parent) {
        (void)nodeSetName(n, name, 0);
        if (parent)
            EXPECT_EQ(nodeAttachChild(parent, n), 0);
        else
            EXPECT_EQ(sceneInsert(sceneGetCurrent(), n, 1), 0);
        return n;
    }
    // The screen point of a place in the scene.
    void screenOf(const float* p, int32_t* xy) {
        const auto [x, y] = WireViewTest::screenOf(&kMxIdentity, p);
        xy[0] = x, xy[1] = y;
    }
};
