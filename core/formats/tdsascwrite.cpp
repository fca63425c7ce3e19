// 3D Studio ASCII writer: one "Named object" per polyhedron, a triangle
// mesh with its vertex list and face list, every face naming its material
// colour. The text is laid out in pages of 61 lines, each closed by a
// centred page-number footer. Holds: a face that cannot be split into
// triangles is left out, and the face count written is the count of the
// face lines that follow.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/base/err.h"
#include "core/base/io/stream.h"
#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/treewalk.h"
#include "core/formats/formats.h"
#include "core/formats/writecommon.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {
// Writes a node tree as 3D Studio ASCII text, one polyhedron at a time, as treeWalk hands nodes to
// asc3dsWriteObject. A single AscPageState travels through the run as the callback argument,
// carrying the open stream, the line and page counters and the object names used so far. An object
// is cut into triangles in memory first, because its face count stands ahead of its face lines.
// Object text goes out through line(), which keeps the page counter in step, and fmtWrite3dsAscii
// pads the last page to its footer.
struct AscPageState {
    FileStream* s = nullptr;
    int32_t line = 5;
    int32_t page = 0;
    AscNameList names;
};

int32_t asc3dsNextLine(AscPageState* st) {
    // Counter values 4 to 64 make the 61 lines of a page; reaching 65 prints the footer and
    // restarts at 4. "Page 1" is 6 characters long, so (80 - 6) / 2 = 37 blanks go before it.
    if (++st->line != 65) return 0;
    st->line = 4;
    ++st->page;
    char text[32];
    std::snprintf(text, sizeof text, "Page %d", st->page);
    std::string blanks(size_t((80 - int32_t(std::strlen(text))) / 2), ' ');
    int32_t rc = strmPrintf(st->s, "\n%s%s\n\n\n\n", blanks.c_str(), text);
    return rc < 0 ? rc : 0;
}

// One line and the page upkeep after it.
__attribute__((format(printf, 2, 3))) int32_t line(AscPageState* st, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The format must print exactly one newline, because the counter moves by one per call
    // whatever the text holds.
    int32_t rc = strmVPrintf(st->s, format, args);
    va_end(args);
    if (rc < 0) return rc;
    return asc3dsNextLine(st);
}

struct FaceTriangles {
    std::vector<uint32_t> corners;  // three vertex indices a triangle
    std::vector<size_t> face;       // the face of each triangle
};

int32_t asc3dsWriteObject(void* node, void* argument) {
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    AscPageState* st = static_cast<AscPageState*>(argument);
    Polyhedron* p = static_cast<Polyhedron*>(node);
    try {
        FaceTriangles tris;
        std::vector<int32_t> work;
        std::vector<uint32_t> one;
        for (int32_t i = 0; i < p->faceCount; ++i) {
            if (!fmtFaceTriangles(p->faces[i], p->vertices, &work, &one)) continue;
            tris.corners.insert(tris.corners.end(), one.begin(), one.end());
            // One entry per triangle: a quad cut in two adds its face number twice, so both
            // triangles find the same material below.
            tris.face.insert(tris.face.end(), one.size() / 3, size_t(i));
        }
        char buffer[256] = {};
        (void)nodeGetName(p, buffer, sizeof buffer);
        std::string name = buffer;
        if (int32_t rc = asc3dsUniqueName(&name, &st->names); rc < 0) return rc;
        int32_t rc = line(st, "\n");
        if (rc >= 0) rc = line(st, "Named object: \"%s\"\n", name.c_str());
        if (rc >= 0)
            rc = line(st, "Tri-mesh, Vertices: %d     Faces: %d\n", int(p->vertexCount),
                      int(tris.face.size()));
        // The ASCII reader takes the first "Vertex" and the first "Face" it meets as list headings
        // and waits for count + 1 of each, so both heading lines have to be there.
        if (rc >= 0) rc = line(st, "Vertex list:\n");
        for (uint32_t v = 0; rc >= 0 && v < p->vertexCount; ++v) {
            float w[3];
            mxTransformPoint3f(p->vertices + 3 * v, w, &p->head.xform);
            rc = line(st, "Vertex %d:  X:%f     Y:%f     Z:%f\n", int(v), double(w[0]),
                      double(w[1]), double(w[2]));
        }
        if (rc >= 0) rc = line(st, "Face list:\n");
        for (size_t t = 0; rc >= 0 && t < tris.face.size(); ++t) {
            const uint32_t* c = tris.corners.data() + 3 * t;
            // Corners go out in reverse and the ASCII reader reverses them again. Triangle 4, 7, 9
            // is written A:9 B:7 C:4 and is read back as 4, 7, 9.
            rc = line(st, "Face %d:    A:%d B:%d C:%d AB:1 BC:1 CA:1\n", int(t), int(c[2]),
                      int(c[1]), int(c[0]));
            const PolyFace* f = p->faces[tris.face[t]];
            uint8_t rgba[4] = {255, 255, 255, 255};
            int32_t facet = 0;
            // A material number outside the table, or an empty slot, leaves the opaque white set
            // above.
            if (f->material < p->materials.count) {
                if (auto* m =
                        static_cast<MaterialNode*>(p->materials.entries[f->material].material))
                    (void)matGetProp(m, kMatPropColor, rgba, kMatPropFacet, &facet, kMatPropEnd);
            }
            // Alpha becomes a percentage of transparency, rounded down: 255 gives 0, and 77 gives
            // 178 * 100 / 255 = 69.
            const int transparency = (255 - rgba[3]) * 100 / 255;
            if (rc >= 0)
                rc = line(st, "Material:\"r%dg%db%da%d\"\n", rgba[0], rgba[1], rgba[2],
                          transparency);
            if (rc >= 0 && facet == kFacetAuto) rc = line(st, "Smoothing:  1\n");
            if (rc >= 0 && facet == 4) rc = line(st, "Smoothing:  32\n");
        }
        return rc < 0 ? rc : 0;
    } catch (const std::bad_alloc&) {
        return errNoMemory;
    }
}
}  // namespace

// Reduces the name to ASCII letters and digits, which also keeps quotes and newlines out of the
// "Named object" line, then numbers repeats. The first "My Cube" becomes "MyCube" and the second
// "MyCube001".
int32_t asc3dsUniqueName(std::string* name, AscNameList* list) {
    std::string safe;
    for (char c : *name) {
        if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80)
            safe += c;
    }
    try {
        // Bound by reference so that the raised counter stays in the list for the next repeat.
        for (auto& [seen, counter] : list->names) {
            if (seen != safe) continue;
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "%03d", int(++counter));
            *name = safe + suffix;
            return 0;
        }
        list->names.emplace_back(safe, 0);
    } catch (const std::bad_alloc&) {
        return errNoMemory;
    }
    *name = safe;
    return 0;
}

// Fills out with three vertex indices per triangle. On false, out is empty and the caller leaves
// the face out; work is scratch space kept between calls.
bool fmtFaceTriangles(const PolyFace* f, const float* vertices, std::vector<int32_t>* work,
                      std::vector<uint32_t>* out) {
    out->clear();
    if (!f || f->count < 3) return false;
    // faceTriangulate answers with positions in the outline followed by the holes. With 4 outline
    // corners and a hole of 3, position 5 is the second corner of the hole.
    std::vector<uint32_t> running;
    for (int16_t k = 0; k < f->count; ++k) running.push_back(f->corners[k].vertex);
    for (uint8_t h = 0; h < f->holeCount; ++h) {
        for (int16_t k = 0; k < f->holes[h]->count; ++k)
            running.push_back(f->holes[h]->corners[k].vertex);
    }
    const int32_t want = faceTriangleCount(f);
    if (want <= 0) return false;
    work->assign(size_t(want) * 3, 0);
    const int16_t n = faceTriangulate(f, vertices, work->data(), int32_t(work->size()));
    if (n <= 0) return false;
    for (int32_t i = 0; i < 3 * n; ++i) {
        const int32_t at = (*work)[size_t(i)];
        if (at < 0 || size_t(at) >= running.size()) {
            out->clear();
            return false;
        }
        out->push_back(running[size_t(at)]);
    }
    return true;
}

int32_t fmtWrite3dsAscii(void* root, const char* path, int32_t saveMode) {
    (void)saveMode;
    AscPageState st;
    if (int32_t rc = strmOpen(&st.s, path, "w"); rc < 0) return rc;
    // Printed without line(), so the counter starts at 5 instead of 4 to allow for it.
    int32_t rc = strmPrintf(st.s, "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\n");
    if (rc >= 0) {
        TreeWalkRequest req;
        treeWalkInit(&req);
        req.callback = asc3dsWriteObject;
        req.argument = &st;
        req.mode = kWalkAll;
        rc = treeWalk(root, &req);
    }
    // Blank lines fill the last page until its footer resets the counter to 4. A page that has
    // just closed gets no padding.
    while (rc >= 0 && st.line > 4) {
        rc = strmPrintf(st.s, "\n");
        if (rc >= 0) rc = asc3dsNextLine(&st);
    }
    int32_t closed = strmClose(st.s);
    // An earlier write error takes precedence over the result of closing.
    return rc < 0 ? rc : closed < 0 ? closed : 0;
}
