// 3D Studio ASCII reader: the text mesh export. Each "Named object" with a
// "Tri-mesh," line carries a vertex list and a face list; lights, cameras,
// material names and smoothing groups are passed over, and every
// polyhedron gets one white material. Vertex and face numbers written in
// the file are not used: lines are taken in the order they come. Holds:
// counts are checked against the bytes left in the file before anything
// is made.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/err.h"
#include "core/base/io/stream.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/stringids.h"
#include "core/model/sceneadd.h"
#include "core/formats/formats.h"
#include "core/formats/readcommon.h"
#include "core/model/pick.h"
#include "core/standins/objecttools.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyh.h"

namespace {
constexpr int32_t kErrValue = -102;  // a value after a colon, or a quoted name, is missing
constexpr int32_t kWordSize = 256;
constexpr int32_t kMinLine = 10;  // no vertex or face line is shorter

struct Reader {
    FileStream* s;
    int64_t fileSize;
    void* result = nullptr;
};

bool readWord(Reader& r, char* word) {
    return strmScanf(r.s, "%255s", word) == 1;
}

void skipLine(Reader& r) {
    int c;
    while ((c = getc_unlocked(r.s->file)) != EOF && c != '\n') {
    }
}

// Passes the number after "Page" and reads the word after it; false
// when the text ends.
bool passPageFooter(Reader& r, char* word) {
    int32_t page = 0;
    (void)strmScanf(r.s, "%ld", &page);
    return readWord(r, word);
}

int64_t bytesLeft(Reader& r) {
    int32_t pos = strmTell(r.s);
    return pos < 0 ? 0 : r.fileSize - pos;
}

// Passes over the text up to the next ':' and scans one value there.
int32_t afterColon(Reader& r, const char* format, void* value) {
    int c;
    while ((c = getc_unlocked(r.s->file)) != EOF && c != ':') {
    }
    if (c == EOF) return kErrValue;
    return strmScanf(r.s, format, value) == 1 ? 0 : kErrValue;
}

int32_t readVertices(Reader& r, Polyhedron* p, int32_t n) {
    char word[kWordSize];
    bool mapped = false;
    int32_t seen = 0, filled = 0;
    while (seen < n + 1) {
        if (!readWord(r, word)) return errRead;
        if (!std::strcmp(word, "Page")) {
            int32_t page = 0;
            (void)strmScanf(r.s, "%ld", &page);
        } else if (!std::strcmp(word, "Vertex")) {
            (void)strmScanf(r.s, "%*s");
            if (seen++ == 0) continue;
            if (filled == 0 && !mapped) {
                memFreeAndClear(&p->uvs);
                p->uvCount = 0;
            }
            if (filled >= n) continue;
            float* v = p->vertices + 3 * filled;
            for (int i = 0; i < 3; ++i) {
                if (int32_t rc = afterColon(r, "%f", v + i); rc < 0) return rc;
            }
            if (mapped && p->uvs) {
                float* uv = p->uvs + 2 * filled;
                for (int i = 0; i < 2; ++i) {
                    if (int32_t rc = afterColon(r, "%f", uv + i); rc < 0) return rc;
                }
            }
            ++filled;
        } else if (!std::strncmp(word, "Mapped", 6)) {
            mapped = true;
        } else {
            skipLine(r);
        }
    }
    return mapped ? 1 : 0;
}

// The material name after "Material": in quotes, which may span several
// words. Its opening quote, and often its closing one, are already in the
// word just read ("Material:"Red"").
int32_t readQuotedAndDrop(Reader& r, const char* word) {
    const char* open = std::strchr(word, '"');
    if (open && std::strchr(open + 1, '"')) return 0;
    if (!open) {
        char name[kWordSize];
        return tdsReadQuotedName(r.s, name);
    }
    int c;
    while ((c = getc_unlocked(r.s->file)) != EOF && c != '"') {
    }
    return c == EOF ? kErrValue : 0;
}

int32_t readFaces(Reader& r, Polyhedron* p, int32_t m, bool mapped) {
    char word[kWordSize];
    int32_t seen = 0;
    while (seen < m + 1) {
        if (!readWord(r, word)) return errRead;
        if (!std::strcmp(word, "Page")) {
            int32_t page = 0;
            (void)strmScanf(r.s, "%ld", &page);
        } else if (!std::strcmp(word, "Face")) {
            (void)strmScanf(r.s, "%*s");
            if (seen++ == 0) continue;
            int32_t abc[3];
            for (int i = 0; i < 3; ++i) {
                if (int32_t rc = afterColon(r, "%ld", abc + i); rc < 0) return rc;
            }
            (void)strmScanf(r.s, "%*s %*s %*s");
            if (p->faceCount >= m) continue;
            PolyFace* f = faceNewEmpty(3);
            if (!f) return errNoMemory;
            for (int c = 0; c < 3; ++c) {
                f->corners[c].vertex = uint32_t(abc[2 - c]);
                if (mapped) f->corners[c].uv = f->corners[c].vertex;
            }
            f->normalCorners[0] = 2;
            f->normalCorners[1] = 0;
            f->normalCorners[2] = 1;
            p->faces[p->faceCount++] = f;
        } else if (!std::strncmp(word, "Material", 8)) {
            if (int32_t rc = readQuotedAndDrop(r, word); rc < 0) return rc;
        } else {
            skipLine(r);
        }
    }
    return 0;
}

int32_t whiteMaterial(Polyhedron* p) {
    MaterialNode* m = matNewPlain();
    if (!m) return errNoMemory;
    const uint8_t white[4] = {255, 255, 255, 255};
    const float surface[3] = {0.3f, 0.3f, 0.32f};
    (void)matSetProp(m, kMatPropColor, white, kMatPropShader, int32_t(kShaderPhong), kMatPropFacet,
                     int32_t(kFacetAuto), kMatPropSurface, surface, kMatPropAutofacet, int32_t(40),
                     kMatPropEnd);
    polyhAttachMaterial(p, m, 0);
    for (int32_t i = 0; i < p->faceCount; ++i) p->faces[i]->material = 0;
    return 0;
}

int32_t readMesh(Reader& r, const char* name) {
    char w1[kWordSize], w2[kWordSize];
    int32_t n = 0, m = 0;
    if (strmScanf(r.s, "%255s %ld %255s %ld", w1, &n, w2, &m) != 4) return errRead;
    if (n < 0 || m < 0 || int64_t(n) * kMinLine > bytesLeft(r) ||
        int64_t(m) * kMinLine > bytesLeft(r))
        return errRead;
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0) return errNoMemory;
    int32_t rc = 0;
    if (n > 0) {
        p->vertices = fmtAllocFloats(uint64_t(n) * 3);
        p->uvs = fmtAllocFloats(uint64_t(n) * 2);
        if (!p->vertices || !p->uvs) {
            rc = errNoMemory;
        } else {
            std::memset(p->vertices, 0, size_t(n) * 12);
            std::memset(p->uvs, 0, size_t(n) * 8);
            p->vertexCount = p->uvCount = uint32_t(n);
        }
    }
    if (rc >= 0 && m > 0 && !(p->faces = fmtAllocFaces(uint64_t(m)))) rc = errNoMemory;
    int32_t mapped = 0;
    if (rc >= 0) rc = mapped = readVertices(r, p, n);
    if (rc >= 0) rc = readFaces(r, p, m, mapped == 1);
    if (rc >= 0) rc = fmtFinishPolyh(p);
    if (rc >= 0) rc = whiteMaterial(p);
    if (rc >= 0) {
        (void)nodeSetName(p, name, 0);
        if (!r.result) {
            r.result = p;
            return 0;
        }
        rc = nodeWrapInGroup(&r.result, p);
    }
    if (rc < 0 && nodeGetParentRaw(p) == nullptr && p != r.result) (void)nodeDeleteTree(p);
    return rc;
}

int32_t readObjects(Reader& r) {
    char word[kWordSize];
    if (!readWord(r, word)) return errBadInput;
    do {
        if (std::strcmp(word, "Named") != 0) continue;
        char name[kWordSize];
        if (!readWord(r, word)) return 0;
        if (int32_t rc = tdsReadQuotedName(r.s, name); rc < 0) return rc;
        statusShowMessageString(kStrLoadingObject, name);
        if (!readWord(r, word)) return 0;
        // The writer's page footer may stand between the name and the mesh.
        while (!std::strcmp(word, "Page")) {
            if (!passPageFooter(r, word)) return 0;
        }
        if (std::strcmp(word, "Tri-mesh,") != 0) continue;
        if (int32_t rc = readMesh(r, name); rc < 0) return rc;
    } while (readWord(r, word));
    return 0;
}
}  // namespace

int32_t tdsReadQuotedName(FileStream* s, char* buffer) {
    int c;
    while ((c = getc_unlocked(s->file)) != EOF && c != '"') {
    }
    if (c == EOF) return kErrValue;
    int32_t n = 0;
    while ((c = getc_unlocked(s->file)) != EOF && c != '"') {
        if (n < kWordSize - 1) buffer[n++] = char(c);
    }
    if (c == EOF) return kErrValue;
    buffer[n] = 0;
    return 0;
}

int32_t fmtRead3dsAscii(FileStream* s, void** out, int32_t mode) {
    (void)mode;
    *out = nullptr;
    int32_t rc = fmtReaderBegin();
    if (rc < 0) return rc;
    Reader r;
    r.s = s;
    int32_t here = strmTell(s);
    if (here < 0 || strmSeek(s, 0, 2) < 0 || (r.fileSize = strmTell(s)) < 0 ||
        strmSeek(s, here, 0) < 0)
        rc = errRead;
    if (rc >= 0) rc = readObjects(r);
    if (rc < 0) {
        if (r.result) (void)nodeDeleteTree(r.result);
    } else if (!r.result) {
        rc = errBadInput;
    } else {
        fmtFinishObject(r.result, 1, 5099);
        *out = r.result;
    }
    fmtReaderEnd();
    return rc;
}
