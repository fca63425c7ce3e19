// DXF writer: every polyhedron becomes a layer named after it, and every
// face a 3DFACE on that layer (split into triangles when it has more than
// four corners or holes), coloured by its material index.
#include <algorithm>
#include <new>

#include "core/base/err.h"
#include "core/base/io/stream.h"
#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/formats/formats.h"
#include "core/base/shell.h"
#include "core/formats/writecommon.h"
#include "core/scene/poly/polyh.h"

namespace {
constexpr uint16_t kFlagUniqueMaterials = 64;

// Shared by both walks over the tree. The name list must be emptied between them, colourBase grows
// from one polyhedron to the next, and world is a scratch buffer reused for each.
struct DxfWriteContext {
    FileStream* s = nullptr;
    AscNameList names;
    bool unique = false;
    int32_t colourBase = 0;
    std::vector<float> world;
};

// Both walks get their names here. A face finds its layer only if the two walks visit the nodes in
// the same order and start from the same empty list.
int32_t layerName(void* node, DxfWriteContext* c, std::string* name) {
    char buffer[256] = {};
    (void)nodeGetName(node, buffer, sizeof buffer);
    *name = buffer;
    return asc3dsUniqueName(name, &c->names);
}

// Nodes of other classes are passed over with 0. A positive result from strmPrintf is folded to 0
// as well, so only errors reach the walk.
int32_t dxfWriteLayer(void* node, void* argument) {
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    DxfWriteContext* c = static_cast<DxfWriteContext*>(argument);
    std::string name;
    if (int32_t rc = layerName(node, c, &name); rc < 0) return rc;
    int32_t rc =
        strmPrintf(c->s, "  0\nLAYER\n  2\n%s\n 70\n0\n 62\n15\n  6\nCONTINUOUS\n", name.c_str());
    return rc < 0 ? rc : 0;
}

// Always writes four corners and repeats the last one when n is 3, so k = 3 uses v[2]. The digit k
// completes the group code: 10, 20, 30 for the first corner up to 13, 23, 33 for the fourth. The
// indices in v must already be checked against the vertex count.
int32_t writeFace(DxfWriteContext* c, const std::string& layer, const uint32_t* v, int n,
                  long colour) {
    int32_t rc = strmPrintf(c->s, "  0\n3DFACE\n  8\n%s\n", layer.c_str());
    for (int k = 0; rc >= 0 && k < 4; ++k) {
        const float* p = c->world.data() + 3 * size_t(v[k < n ? k : n - 1]);
        rc = strmPrintf(c->s, " 1%d\n%f\n 2%d\n%f\n 3%d\n%f\n", k, double(p[0]), k, double(p[1]), k,
                        double(p[2]));
    }
    if (rc >= 0) rc = strmPrintf(c->s, " 62\n%ld\n", colour);
    return rc < 0 ? rc : 0;
}

int32_t dxfWriteFaces(void* node, void* argument) {
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    DxfWriteContext* c = static_cast<DxfWriteContext*>(argument);
    Polyhedron* p = static_cast<Polyhedron*>(node);
    try {
        std::string name;
        if (int32_t rc = layerName(node, c, &name); rc < 0) return rc;
        // The vertices are transformed once per polyhedron, and the faces then index the result.
        c->world.resize(size_t(p->vertexCount) * 3);
        for (uint32_t i = 0; i < p->vertexCount; ++i)
            mxTransformPoint3f(p->vertices + 3 * i, c->world.data() + 3 * i, &p->head.xform);
        int32_t largest = 0;
        std::vector<int32_t> work;
        std::vector<uint32_t> tris;
        for (int32_t i = 0; i < p->faceCount; ++i) {
            const PolyFace* f = p->faces[i];
            // Taken before short faces are skipped, so their materials count towards the colour
            // range too.
            largest = std::max<int32_t>(largest, f->material);
            if (f->count < 3) continue;
            // With unique materials each polyhedron starts after the range of the one before. The
            // result wraps at 256: base 250 and material 10 give 4.
            const long colour = ((c->unique ? c->colourBase : 0) + f->material) % 256;
            int32_t rc = 0;
            if (f->count <= 4 && f->holeCount == 0) {
                uint32_t v[4];
                for (int16_t k = 0; k < f->count; ++k) {
                    v[k] = f->corners[k].vertex;
                    // Checked before writeFace, which uses the index on world without a test of
                    // its own.
                    if (v[k] >= p->vertexCount) return errBadInput;
                }
                rc = writeFace(c, name, v, f->count, colour);
            } else if (fmtFaceTriangles(f, p->vertices, &work, &tris)) {
                // Each three entries of tris form one triangle. A face for which fmtFaceTriangles
                // returns false writes nothing and is no error.
                for (size_t t = 0; rc >= 0 && t + 2 < tris.size(); t += 3) {
                    for (int k = 0; k < 3; ++k) {
                        if (tris[t + size_t(k)] >= p->vertexCount) return errBadInput;
                    }
                    rc = writeFace(c, name, tris.data() + t, 3, colour);
                }
            }
            if (rc < 0) return rc;
        }
        // Materials 0 to 2 move the base up by 3. It is counted even when unique is off, where
        // line colours ignore it.
        c->colourBase += largest + 1;
        return 0;
    } catch (const std::bad_alloc&) {
        // The exception is turned into a code here, so it does not pass through the tree walk.
        return errNoMemory;
    }
}

int32_t walk(void* root, int32_t (*callback)(void*, void*), DxfWriteContext* c) {
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = callback;
    req.argument = c;
    req.mode = kWalkAll;
    return treeWalk(root, &req);
}
}  // namespace

int32_t fmtWriteDxf(void* root, const char* path, int32_t saveMode) {
    (void)saveMode;
    // Asked before the file is opened, so cancelling leaves the path untouched.
    if (!optDlgRun(1141)) return errCancelled;
    DxfWriteContext c;
    c.unique = svGet(kStateDXFFlags) & kFlagUniqueMaterials;
    if (int32_t rc = strmOpen(&c.s, path, "w"); rc < 0) return rc;
    int32_t rc = strmPrintf(c.s,
                            "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n"
                            "  0\nTABLE\n  2\nLAYER\n  70\n    153\n");
    if (rc >= 0) rc = walk(root, dxfWriteLayer, &c);
    // The second walk must build the same names as the first. With the old entries still listed
    // they would count as taken, and faces would name layers that the table does not have.
    c.names.names.clear();
    if (rc >= 0) rc = strmPrintf(c.s, "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n");
    if (rc >= 0) rc = walk(root, dxfWriteFaces, &c);
    if (rc >= 0) rc = strmPrintf(c.s, " 0\nENDSEC\n 0\nEOF\n");
    // The stream is closed after a failed write too. The earlier error is the one returned, and a
    // failed close is reported only when everything before it succeeded.
    int32_t closed = strmClose(c.s);
    return rc < 0 ? rc : closed < 0 ? closed : 0;
}
