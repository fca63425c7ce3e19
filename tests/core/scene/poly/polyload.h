// A small object-file reader for the polyhedron's chunks: the tests and the
// chunk reader's fuzz target load files through it. Returns the first
// failure (the load goes on after it, as the object loader does) and hands
// back the last polyhedron read.
#pragma once
#include <cstdint>
#include <vector>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/objblocks.h"
#include "core/scene/poly/polyfile.h"
#include "core/scene/poly/polyh.h"

inline int32_t polyLoadFile(const char* path, Polyhedron** out) {
    *out = nullptr;
    std::vector<Polyhedron*> loaded;  // alive until the end: the id map names them
    ChunkFile f;
    int32_t first = chunkOpenRead(&f, path);
    while (first >= 0 || f.stream) {
        if (!f.stream) break;
        int32_t rc = chunkReadHeader(&f);
        if (rc < 0) {
            // The file ends without its "END " chunk: cut short.
            if (first >= 0) first = rc == errEndOfFile ? errRead : rc;
            break;
        }
        if (f.tag == chunkTag("END ")) break;
        if (f.tag == chunkTag("PolH")) {
            Polyhedron* p = nullptr;
            rc = polyhCreate(&p);
            if (rc >= 0) rc = nodeSerialize(p, &f);
            if (rc >= 0) rc = chunkMapObject(&f, p);
            if (rc < 0) {
                nodeDeleteTree(p);  // a failed object is deleted and the load goes on
            } else {
                loaded.push_back(p);
            }
        } else if (f.tag == chunkTag("VCol") || f.tag == chunkTag("Unit") ||
                   f.tag == chunkTag("Area") || f.tag == chunkTag("Hidn")) {
            void* owner = chunkLookupParent(&f);
            if (!owner || !polyhIsMesh(owner)) {
                rc = errBadFormat;
            } else if (f.tag == chunkTag("VCol")) {
                rc = vertexColorsRead(static_cast<Polyhedron*>(owner), &f);
            } else if (f.tag == chunkTag("Unit")) {
                rc = objfileReadUnits(owner, &f);
            } else if (f.tag == chunkTag("Area")) {
                rc = objfileReadScreenArea(owner, &f);
            } else {
                rc = objfileReadHidden(owner, &f);
            }
        }
        if (rc == errEndOfFile) rc = errRead;  // a chunk cut short
        if (rc < 0 && first >= 0) first = rc;
        if (rc < 0 && f.endPos < 0) break;  // a failed chunk without a size cannot be passed
    }
    chunkClose(&f);
    for (size_t i = 0; i + 1 < loaded.size(); ++i) nodeDeleteTree(loaded[i]);
    if (!loaded.empty()) *out = loaded.back();
    return first;
}

// Writes one polyhedron as an object file.
inline int32_t polySaveFile(Polyhedron* p, const char* path, uint16_t form) {
    ChunkFile f;
    int32_t rc = chunkOpenWrite(&f, path, form);
    if (rc >= 0) {
        f.root = p;
        rc = nodeSerialize(p, &f);
    }
    if (rc >= 0) return chunkWriteEndAndClose(&f);
    chunkClose(&f);
    return rc;
}
