// Shared fixture of the extension interface tests: a fresh state store,
// atom table and live scene, and small builders of named objects.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "vlxapi.h"

class ApiTest : public ::testing::Test {
  protected:
    void* scene = nullptr;
    void SetUp() override {
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        animResetSegmentName();
        animAttrResetAll();
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        scene = *sceneLiveHolder();
    }
    void TearDown() override {
        (void)nodeDeleteTree(*sceneLiveHolder());
        *sceneLiveHolder() = nullptr;
    }
    // Names the object and hangs it under the parent (null: top level).
    template <class T>
    T* add(void* parent, T* obj, const char* name) {
        (void)nodeSetName(obj, name, 0);
        EXPECT_EQ(parent ? nodeAttachChild(parent, obj) : sceneInsert(scene, obj, 1), 0);
        return obj;
    }
    Polyhedron* poly(void* parent, const char* name) {
        Polyhedron* p = nullptr;
        EXPECT_EQ(polyhCreate(&p), 0);
        return add(parent, p, name);
    }
    void* group(void* parent, const char* name) {
        void* g = nullptr;
        EXPECT_EQ(groupCreate(&g), 0);
        return add(parent, g, name);
    }
    static std::string nameOf(void* obj) {
        char b[40] = "";
        if (!obj) return "-";
        (void)nodeGetName(obj, b, sizeof b);
        return b;
    }
};

template <class H>
inline H* h(void* obj) {
    return reinterpret_cast<H*>(obj);
}
