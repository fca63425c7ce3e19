// Chunk "DefP" (version 0.04) of the lattice, and the older "Latt" it
// reads. One routine reads and writes both forms: name, axes, transform,
// the kind (from 0.04), floors, the frame X0, S, T, U, then the paths of
// the objects linked besides the parent. The control points are not
// stored: the grid is rebuilt from the frame after reading. "Latt" kept X0
// at the box corner; it is moved to the centre when read.
//
// Holds: floors are checked (1 .. 32767, and the grid they make within
// kLatticeMaxPoints) and the object count against the bytes left before
// anything is allocated; every path read is terminated in its buffer.
#include <cstring>

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/objblocks.h"
#include "core/scene/nodes/axes.h"
#include "core/base/mem.h"
#include "core/base/nodename.h"
#include "core/model/deform/lattice.h"

namespace {
constexpr uint32_t kDefP = chunkTag("DefP");
constexpr uint32_t kLatt = chunkTag("Latt");
constexpr int16_t kMajor = 0, kMinor = 4;

bool writing(const ChunkFile* f) {
    return f->mode == kChunkModeWrite;
}
bool text(const ChunkFile* f) {
    return f->form == kChunkFormText;
}

// The version read, as major * 100 + minor.
int32_t versionOf(const ChunkFile* f) {
    return f->major * 100 + f->minor;
}

const char* kindName(uint16_t flags) {
    if (flags & kLatticePlane) return "Plane";
    if (flags & kLatticePipe) return "Pipe";
    if (flags & kLatticeCube) return "Cube";
    return "Object";
}

void setKind(Lattice* lat, uint16_t kind) {
    lat->latticeFlags =
        uint16_t((lat->latticeFlags & ~kLatticeKindBits) | (kind & kLatticeKindBits));
    if (kind & kLatticePlane) lat->subdiv[2] = 1;
}

int32_t ioKind(Lattice* lat, ChunkFile* f) {
    if (writing(f)) {
        if (text(f)) return chunkPrintf(f, "\ntype %s", kindName(lat->latticeFlags));
        uint16_t k = lat->latticeFlags & kLatticeKindBits;
        return strmWrite16(f->stream, &k, 1);
    }
    if (text(f)) {
        char word[32] = {};
        int32_t rc = chunkScan(f, 1, "\ntype %31s", word);
        if (rc < 0) return rc;
        if (std::strcmp(word, "Plane") == 0)
            setKind(lat, kLatticePlane);
        else if (std::strcmp(word, "Pipe") == 0)
            setKind(lat, kLatticePipe);
        else if (std::strcmp(word, "Cube") == 0)
            setKind(lat, kLatticeCube);
        return 0;
    }
    uint16_t k = 0;
    int32_t rc = strmRead16(f->stream, &k, 1);
    if (rc >= 0) setKind(lat, k);
    return rc;
}

// Floors and the frame.
int32_t ioFrame(Lattice* lat, ChunkFile* f) {
    int16_t* fl = lat->floors;
    float* v[4] = {lat->x0, lat->s, lat->t, lat->u};
    static const char* const kLines[4] = {"\nX0 %f %f %f", "\nS %f %f %f", "\nT %f %f %f",
                                          "\nU %f %f %f"};
    int32_t rc;
    if (text(f)) {
        if (writing(f)) {
            rc = chunkPrintf(f, "\nFloors %d %d %d", fl[0], fl[1], fl[2]);
            for (int i = 0; i < 4 && rc >= 0; ++i)
                rc = chunkPrintf(f, kLines[i], v[i][0], v[i][1], v[i][2]);
            return rc;
        }
        rc = chunkScan(f, 3, "\nFloors %hd %hd %hd", &fl[0], &fl[1], &fl[2]);
        for (int i = 0; i < 4 && rc >= 0; ++i)
            rc = chunkScan(f, 3, kLines[i], &v[i][0], &v[i][1], &v[i][2]);
        return rc;
    }
    if (writing(f)) {
        rc = strmWrite16(f->stream, fl, 3);
        for (int i = 0; i < 4 && rc >= 0; ++i) rc = strmWrite32(f->stream, v[i], 3);
        return rc;
    }
    rc = strmRead16(f->stream, fl, 3);
    for (int i = 0; i < 4 && rc >= 0; ++i) rc = strmRead32(f->stream, v[i], 3);
    return rc;
}

bool floorsUsable(const Lattice* lat) {
    uint64_t total = 1;
    for (int a = 0; a < 3; ++a) {
        if (lat->floors[a] < 1) return false;
        total *= uint64_t(lat->floors[a]) * uint64_t(lat->subdiv[a]) + 1;
        if (total > kLatticeMaxPoints) return false;
    }
    return true;
}

// The objects linked besides the parent, in link order.
bool counted(const LatticeObjectLink* l, const Lattice* lat) {
    return l->object && l->object != lat->head.parent;
}

int32_t writeObjects(Lattice* lat, ChunkFile* f) {
    uint16_t n = 0;
    for (void* c = nodeFindChild(lat, kClassLatticeObjectLink); c;
         c = nodeNextOfClass(c, kClassLatticeObjectLink))
        n += counted(static_cast<LatticeObjectLink*>(c), lat);
    int32_t rc = text(f) ? chunkPrintf(f, "\nObjects %d", n) : strmWrite16(f->stream, &n, 1);
    for (void* c = nodeFindChild(lat, kClassLatticeObjectLink); c && rc >= 0;
         c = nodeNextOfClass(c, kClassLatticeObjectLink)) {
        LatticeObjectLink* l = static_cast<LatticeObjectLink*>(c);
        if (!counted(l, lat)) continue;
        char path[kLinkPathSize];
        if (nodeGetPathName(nullptr, l->object, path, sizeof path) < 0) path[0] = 0;
        rc = text(f) ? chunkPrintf(f, "\n%s", path) : strmWriteCountedString(f->stream, path);
    }
    return rc;
}

// One path into a new link's buffer.
int32_t readPath(ChunkFile* f, int32_t version, char* path) {
    if (text(f)) {
        const int32_t n = strmScanLine(f->stream, path, kLinkPathSize - 2, "\n");
        return n < 0 ? errRead : 0;
    }
    if (version >= 4) return strmReadCountedString(f->stream, path, kLinkPathSize);
    int16_t number = 0;
    char name[kLinkPathSize];
    int32_t rc = strmRead16(f->stream, &number, 1);
    if (rc >= 0) rc = strmReadCountedString(f->stream, name, sizeof name);
    if (rc < 0) return rc;
    NodeNameRef ref = {name, static_cast<uint16_t>(number), 0, nullptr};
    (void)nameFormat(&ref, path, kLinkPathSize);
    return 0;
}

int32_t readObjects(Lattice* lat, ChunkFile* f, int32_t version) {
    int16_t n = 0;
    int32_t rc = text(f) ? chunkScan(f, 1, "\nObjects %hd", &n) : strmRead16(f->stream, &n, 1);
    if (rc < 0) return rc;
    // Each path takes at least its line end (text) or its length word.
    const int64_t left = chunkBytesLeft(f);
    if (n < 0 || (n > 0 && int64_t(n) * (text(f) ? 1 : 2) > left)) return errBadFormat;
    for (int16_t i = 0; i < n; ++i) {
        LatticeObjectLink* l = nullptr;
        if (deformObjectLinkCreate(lat, &l) < 0) return errNoMemory;
        l->path = static_cast<char*>(memCalloc(kLinkPathSize));
        if (!l->path) return errNoMemory;
        if ((rc = readPath(f, version, l->path)) < 0) return rc;
        l->path[kLinkPathSize - 1] = 0;
    }
    return 0;
}

int32_t readBody(Lattice* lat, ChunkFile* f) {
    const int32_t version = f->tag == kDefP ? versionOf(f) : 0;
    lat->subdiv[0] = lat->subdiv[1] = lat->subdiv[2] = 3;
    int32_t rc = 0;
    if (version >= 4) rc = ioKind(lat, f);
    if (rc >= 0) rc = ioFrame(lat, f);
    if (rc < 0) return rc;
    if (!floorsUsable(lat)) return errBadFormat;
    if (f->tag == kLatt)
        for (int i = 0; i < 3; ++i) lat->x0[i] += lat->s[i] / 2 + lat->t[i] / 2 + lat->u[i] / 2;
    if ((rc = readObjects(lat, f, version)) < 0) return rc;
    return deformLatticeBuildGrid(lat);
}

int32_t writeBody(Lattice* lat, ChunkFile* f) {
    int32_t rc = ioKind(lat, f);
    if (rc >= 0) rc = ioFrame(lat, f);
    if (rc >= 0) rc = writeObjects(lat, f);
    return rc;
}
}  // namespace

// Returns 0, errRead for a text line that does not scan whole, errBadFormat
// for refused floors or object counts, errNoMemory, -1 for a grid that
// cannot be built, or the stream's error.
int32_t deformLatticeSerialize(void* obj, ChunkFile* f) {
    Lattice* lat = static_cast<Lattice*>(obj);
    const bool write = writing(f);
    int32_t rc = objfileBeginChunk(f, kDefP, kMajor, kMinor, obj, nodeGetParentRaw(obj));
    if (!write && rc == errWrongVersion && (f->tag == kDefP || f->tag == kLatt)) rc = 0;
    if (rc < 0) return rc;
    rc = objfileIoName(obj, f);
    rc = axesIoPlacement(obj, f, write, rc);
    if (rc >= 0) rc = write ? writeBody(lat, f) : readBody(lat, f);
    int32_t end = objfileEndChunk(f);
    if (rc < 0) return rc;
    if (end < 0) return end;
    return write ? objfileWriteUnits(obj, f) : 0;
}
