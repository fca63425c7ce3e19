// The key-frame editor's test fixture: the live scene, the editor opened
// the way the core opens it, and small builders of animated objects.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/anim/anim.h"
#include "core/base/stateids.h"
#include "core/model/selection.h"
#include "ruxeditor/ruxapp.h"
#include "ruxeditor/ruxexports.h"
#include "tests/core/ext/apitest.h"

class RuxEditorTest : public ApiTest {
  protected:
    void TearDown() override {
        // The scene goes: the core resets the editor and drops the current
        // object first.
        EXPECT_EQ(animRuxEditorReset(), 1);
        *selCurrobjVariable() = nullptr;
        ApiTest::TearDown();
    }
    static CRuxEditDoc* doc() { return ruxApp()->document(); }
    static CTreeCtrl* tree() { return doc()->tree; }
    // Opens the editor with the given filter and the model built afresh.
    static void open(const RuxFilter& f = {}) {
        ASSERT_EQ(RuxEditor(2), 1);
        if (doc()) doc()->filter = f;
        ASSERT_EQ(RuxEditor(1), 1);
    }
    // The rows as "name" lines indented by depth, from the top.
    static std::string rows() {
        std::string out;
        std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM at, int depth) {
            for (HTREEITEM r = tree()->GetChildItem(at); r; r = tree()->GetNextSiblingItem(r)) {
                out += std::string(size_t(depth) * 2, ' ') + tree()->GetItemText(r) + "\n";
                walk(r, depth + 1);
            }
        };
        walk(TVI_ROOT, 0);
        return out;
    }
    // A key of the object's move track at t, made at the active time.
    static void key(Polyhedron* p, float t) {
        (void)svSet(kStateAnimOptions, 0);
        (void)vlxAnimSetActiveTime(t);
        ASSERT_GE(vlxSobjSetFrame(h<vlxSOBJ>(p), VLX_ATTR_MOVE), 0);
        (void)vlxAnimSetActiveTime(0);
    }
    Polyhedron* animated(void* parent, const char* name) {
        Polyhedron* p = poly(parent, name);
        EXPECT_EQ(vlxSobjCreateScript(h<vlxSOBJ>(p)), 0);
        return p;
    }
};

// The keys of the object's move track, in time order.
inline std::vector<float> moveKeys(Polyhedron* p) {
    std::vector<float> out;
    for (float t = vlxSobjGetNextTime(h<vlxSOBJ>(p), VLX_ATTR_MOVE, -1); t >= 0;
         t = vlxSobjGetNextTime(h<vlxSOBJ>(p), VLX_ATTR_MOVE, t))
        out.push_back(t);
    return out;
}

