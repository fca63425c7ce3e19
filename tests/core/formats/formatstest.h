// Shared helpers of the format tests: a fresh state store and atom table
// per test, temporary files, imports from bytes, and what a polyhedron
// holds in numbers that another program's reading can be compared with.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/stream.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/formats/formats.h"
#include "core/formats/readcommon.h"
#include "core/model/selection.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyh.h"
#include "platform/win32/backend/headless.h"

// One folder per test program, removed with everything in it when the
// program ends.
inline std::string fmtTempDir() {
    // A plain array: it outlives the strings that static destructors take
    // down before the exit handler runs.
    static char made[] = "/tmp/vlxfmtXXXXXX";
    static const bool once = [] {
        if (!mkdtemp(made)) return false;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return true;
    }();
    (void)once;
    return made;
}
inline std::string fmtTempPath(const std::string& name) {
    return fmtTempDir() + "/" + name;
}
inline void fmtWriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
inline std::string fmtReadFile(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

// Imports bytes written under the name; the tree is deleted by the caller.
inline int32_t importBytes(const std::string& name, const std::string& bytes, void** tree) {
    std::string path = fmtTempPath(name);
    fmtWriteFile(path, bytes);
    return fmtImportFile(tree, path.c_str());
}

// Every test starts with empty state variables (no centring, no scaling)
// and a fresh atom table.
class FormatsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        (void)selSetCurrobj(nullptr, 3, 0);
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        (void)svSet(28, atomIntern(fmtTempDir().c_str()));
        (void)svSet(kStateObjectImportUnits, 10);
        headlessClearMessageBoxes();
    }
};

// Counts and box of the geometry the faces use.
struct MeshStats {
    int64_t faces = 0;
    int64_t positions = 0;  // distinct vertex positions used by faces
    float min[3] = {1e30f, 1e30f, 1e30f};
    float max[3] = {-1e30f, -1e30f, -1e30f};
};

inline void addPolyh(MeshStats* s, const Polyhedron* p, std::set<std::array<float, 3>>* seen) {
    s->faces += p->faceCount;
    for (int32_t f = 0; f < p->faceCount; ++f) {
        for (int16_t c = 0; c < p->faces[f]->count; ++c) {
            const float* v = p->vertices + 3 * p->faces[f]->corners[c].vertex;
            seen->insert({v[0], v[1], v[2]});
            for (int i = 0; i < 3; ++i) {
                s->min[i] = std::min(s->min[i], v[i]);
                s->max[i] = std::max(s->max[i], v[i]);
            }
        }
    }
}

inline MeshStats treeStats(void* tree) {
    MeshStats s;
    std::set<std::array<float, 3>> seen;
    if (nodeGetClassId(tree) == kClassPolyhedron)
        addPolyh(&s, static_cast<Polyhedron*>(tree), &seen);
    for (void* c = nodeFirstSubobject(tree); c; c = nodeNextSubobject(c)) {
        if (nodeGetClassId(c) == kClassPolyhedron) addPolyh(&s, static_cast<Polyhedron*>(c), &seen);
    }
    s.positions = int64_t(seen.size());
    return s;
}

// Red, green, blue and the opacity as the material keeps it (percent).
inline std::array<uint8_t, 4> colourOf(MaterialNode* m) {
    return {m->red, m->green, m->blue, m->alpha};
}

// The material at a face-material table index.
inline MaterialNode* materialAt(Polyhedron* p, uint16_t index) {
    if (index >= p->materials.count) return nullptr;
    return static_cast<MaterialNode*>(p->materials.entries[index].material);
}
