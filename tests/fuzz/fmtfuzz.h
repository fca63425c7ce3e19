// What the foreign-format fuzz targets share: the bytes go to a private
// temporary file, a stream is opened on it as the import dispatcher opens
// it, and whatever a reader hands back must be safe to use and free.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/base/atom.h"
#include "core/base/io/stream.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

// The private folder of the run, removed with its files when the run
// ends; empty when it cannot be made. A plain array, so that it is still
// there when the exit handler runs.
inline const char* fuzzDir() {
    static char made[] = "/tmp/vlx_fuzz_fmtXXXXXX";
    static const bool ok = [] {
        if (!mkdtemp(made)) return false;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return true;
    }();
    return ok ? made : "";
}

inline std::string fuzzWrite(const char* stem, const std::string& bytes) {
    const std::string dir = fuzzDir();
    if (dir.empty()) return {};
    std::string path = dir + "/" + stem;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

inline void fuzzSetUp() {
    static bool done = [] {
        (void)atomTableInit();
        return true;
    }();
    (void)done;
    svResetAll();
    (void)svSet(141, 2);  // 3D Studio maps: no SET file, no dialog
    (void)svSet(144, 0);  // fit to the screen size: the scaling runs too
}

inline int32_t useTree(void* node, void*) {
    if (nodeGetClassId(node) == kClassPolyhedron) {
        Polyhedron* p = static_cast<Polyhedron*>(node);
        polyhBuildEdges(p);
        (void)polyhComputeAdjacency(p);
        (void)polyhUpdateVertexNormals(p);
        (void)polyhTessellate(p);
    }
    return 0;
}

// Runs read(stream, &tree) over the bytes and checks the tracked heap.
template <class Read>
int fuzzImport(const char* stem, const std::string& bytes, uint32_t swap, int32_t offset,
               Read read) {
    fuzzSetUp();
    std::string path = fuzzWrite(stem, bytes);
    if (path.empty()) return 0;
    uint32_t blocks0 = 0, bytes0 = 0;
    memGetCounts(&blocks0, &bytes0);
    FileStream* s = nullptr;
    if (strmOpen(&s, path.c_str(), "rb") < 0) return 0;
    (void)strmSetByteSwap(s, kStrmSwap, swap ? 1 : 0);
    if (strmSeek(s, offset, 0) >= 0) {
        void* tree = nullptr;
        int32_t rc = read(path.c_str(), s, &tree);
        if (rc != 0 && tree) __builtin_trap();  // a failure hands nothing back
        if (tree) {
            TreeWalkRequest req;
            treeWalkInit(&req);
            req.callback = useTree;
            req.mode = kWalkAll;
            (void)treeWalk(tree, &req);
            (void)nodeDeleteTree(tree);
        }
    }
    strmClose(s);
    uint32_t blocks1 = 0, bytes1 = 0;
    memGetCounts(&blocks1, &bytes1);
    if (blocks1 != blocks0) __builtin_trap();  // a tracked block leaked
    return 0;
}
