// Loads arbitrary bytes as an object file: file header, chunk headers,
// recovery from unknown and damaged chunks, the "PolH", "VCol" and add-on
// chunks. Every input must give a code, never a crash or a leak.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/base/mem.h"
#include "core/scene/poly/polyalg.h"
#include "tests/core/scene/poly/polyload.h"
#include "tests/common/testtemp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path = [] {
        char name[] = "/tmp/vlx_fuzz_chunkXXXXXX";
        int fd = testMkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    uint32_t blocks0 = 0, bytes0 = 0;
    memGetCounts(&blocks0, &bytes0);
    Polyhedron* p = nullptr;
    (void)polyLoadFile(path.c_str(), &p);
    if (p) {
        // What a load hands on must be safe to use.
        polyhBuildEdges(p);
        (void)polyhComputeAdjacency(p);
        (void)polyhUpdateVertexNormals(p);
        (void)polyhTessellate(p);
        nodeDeleteTree(p);
    }
    uint32_t blocks1 = 0, bytes1 = 0;
    memGetCounts(&blocks1, &bytes1);
    if (blocks1 != blocks0) __builtin_trap();  // a tracked block leaked
    return 0;
}
