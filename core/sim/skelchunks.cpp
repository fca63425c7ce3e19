// The "Join", "Nail" and "Bone" chunks, both forms, both directions, and
// the relinking after a load that gives every joint's component a nail.
// Connections are stored as path names of objects from the skeleton's
// root, so the objects precede the joints that name them in a file.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/objblocks.h"
#include "core/base/io/stream.h"
#include "core/base/nodename.h"
#include "core/base/vector.h"
#include "core/scene/files/chunkreg.h"
#include "core/scene/nodes/axes.h"
#include "core/scene/nodes/scenelink.h"
#include "core/sim/skelchunks.h"
#include "core/sim/skelhier.h"

namespace {
// Stands for a missing connection in a file. writePath stores it and readPath compares against it,
// so both directions depend on the same spelling.
constexpr const char* kNone = "<None>";
constexpr int32_t kPathMax = 256;

bool writing(const ChunkFile* f) {
    return f->mode == kChunkModeWrite;
}
bool text(const ChunkFile* f) {
    return f->form == kChunkFormText;
}

bool finite3(const float* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// One vector line or group; a short scan, or a value that is not a finite
// number, is a read error.
int32_t ioVector(ChunkFile* f, const char* label, float* v) {
    if (writing(f)) {
        if (text(f)) {
            char fmt[40];
            // The label is printed into the format first and the doubled percent signs collapse,
            // so "up" gives "\nup %g %g %g". The binary form stores the three floats with no
            // label, so there the order of calls alone identifies a vector.
            std::snprintf(fmt, sizeof fmt, "\n%s %%g %%g %%g", label);
            return chunkPrintf(f, fmt, double(v[0]), double(v[1]), double(v[2]));
        }
        return strmWrite32(f->stream, v, 3);
    }
    int32_t rc;
    if (text(f)) {
        char fmt[40];
        std::snprintf(fmt, sizeof fmt, "\n%s %%g %%g %%g", label);
        rc = chunkScan(f, 3, fmt, &v[0], &v[1], &v[2]);
    } else {
        rc = strmRead32(f->stream, v, 3);
    }
    // A chunk that stops in the middle of a vector is damaged, so the end of the file is reported
    // as a read error here and not as a normal end.
    if (rc == errEndOfFile) rc = errRead;
    if (rc >= 0 && !finite3(v)) rc = errRead;
    return rc < 0 ? rc : 0;
}

// These are the keywords of the text form, indexed by degree of freedom. The order matters:
// indices 0 to 2 are rotations and 3 to 5 translations, and readJointFields splits the two groups
// with i < 3.
const char* const kDofNames[kIkDofCount] = {"RotX", "RotY", "RotZ", "TransX", "TransY", "TransZ"};

// Reads or writes one degree of freedom. withValue selects the older text layout, which has a
// Value field between Flags and Stiffness; it matters only when reading text.
int32_t ioDof(ChunkFile* f, int32_t i, IkDof* d, bool withValue) {
    if (writing(f)) {
        if (text(f)) {
            return chunkPrintf(f, "\n%s Flags %hx Stiffness %f Limits %f %f", kDofNames[i], d->flags,
                               double(d->stiffness), double(d->low), double(d->high));
        }
        int32_t rc = strmWrite16(f->stream, &d->flags, 1);
        // The binary record is one 16-bit flag word followed by stiffness, low and high as 32-bit
        // floats. The read branch unpacks them in the same order.
        const float v[3] = {d->stiffness, d->low, d->high};
        if (rc >= 0) rc = strmWrite32(f->stream, v, 3);
        return rc;
    }
    // Reading goes into a copy, so a refused record leaves *d as it was. Fields the layout doesn't
    // store, such as the value in the newer forms, keep what they already held.
    IkDof in = *d;
    int32_t rc;
    if (text(f)) {
        char fmt[80];
        if (withValue) {
            std::snprintf(fmt, sizeof fmt, "\n%s Flags %%hx Value %%f Stiffness %%f Limits %%f %%f",
                          kDofNames[i]);
            rc = chunkScan(f, 5, fmt, &in.flags, &in.value, &in.stiffness, &in.low, &in.high);
        } else {
            std::snprintf(fmt, sizeof fmt, "\n%s Flags %%hx Stiffness %%f Limits %%f %%f", kDofNames[i]);
            rc = chunkScan(f, 4, fmt, &in.flags, &in.stiffness, &in.low, &in.high);
        }
    } else {
        float v[3];
        rc = strmRead16(f->stream, &in.flags, 1);
        if (rc >= 0) rc = strmRead32(f->stream, v, 3);
        in.stiffness = v[0], in.low = v[1], in.high = v[2];
    }
    if (rc == errEndOfFile) rc = errRead;
    if (rc < 0) return rc;
    // Limits, stiffness and values that are no finite numbers are refused.
    if (!std::isfinite(in.stiffness) || !std::isfinite(in.low) || !std::isfinite(in.high) ||
        !std::isfinite(in.value) || in.stiffness < 0)
        return errRead;
    *d = in;
    return 0;
}

// The tree paths are taken from: the skeleton's root, or the scene for a
// joint at the top of a scene.
void* pathBase(void* parent) {
    // Writing and reading must arrive at the same base, or the stored names won't resolve. A null
    // parent is treated like a scene parent.
    if (!parent || nodeGetClassId(parent) == kClassScene) return sceneGetCurrent();
    return ikHierarchyRoot(parent);
}

int32_t writePath(ChunkFile* f, void* base, void* object, const char* label) {
    char path[kPathMax + 1];
    // A null object, or one whose path can't be formed from the base, doesn't stop the write. The
    // connection is stored as "<None>" and reads back as null.
    if (!object || nodeGetPathName(base, object, path, sizeof path) < 0)
        std::strcpy(path, kNone);
    if (text(f)) return chunkPrintf(f, "\n%s %s", label, path);
    return strmWriteCountedString(f->stream, path);
}

// The object a stored path names from the base; null for "<None>" or a
// name not found.
int32_t readPath(ChunkFile* f, void* base, const char* label, void** out) {
    *out = nullptr;
    char path[kPathMax + 2] = {};
    int32_t rc;
    if (text(f)) {
        char fmt[24];
        std::snprintf(fmt, sizeof fmt, "\n%s ", label);
        rc = strmScanLine(f->stream, path, kPathMax - 1, fmt);
    } else {
        rc = strmReadCountedString(f->stream, path, kPathMax + 1);
    }
    if (rc == errEndOfFile) rc = errRead;
    if (rc < 0) return rc;
    // Trailing carriage returns and spaces are cut before the comparison, so "<None>\r" from a
    // file with CRLF line ends still counts as no connection.
    size_t n = std::strlen(path);
    while (n > 0 && (path[n - 1] == '\r' || path[n - 1] == ' ')) path[--n] = 0;
    if (std::strcmp(path, kNone) == 0 || !base) return 0;
    void* found = nullptr;
    // A failed lookup still returns 0 with *out null. The caller decides what that means: a joint
    // accepts it, a nail turns it into a read error.
    if (nodeFindByPath(base, &found, path) >= 0) *out = found;
    return 0;
}

// Opens the chunk and handles the part that joints, nails and bones share: the name, then the
// placement. When reading, a chunk with a different tag is refused before any field is touched.
int32_t beginHead(ChunkFile* f, void* obj, uint32_t tag, int16_t minor) {
    int32_t rc = objfileBeginChunk(f, tag, 0, minor, obj, nodeGetParentRaw(obj));
    if (!writing(f)) {
        if (f->tag != tag) return errWrongVersion;
        rc = 0;  // another version is read as far as it goes
    }
    if (rc >= 0) rc = objfileIoName(obj, f);
    if (rc >= 0) rc = axesIoPlacement(obj, f, writing(f) ? 1 : 0, rc);
    return rc;
}

// Closes the chunk even when rc already holds an error, and then reports that earlier error in
// preference to one from closing. The hidden record is written after the chunk has ended, and only
// if everything before it succeeded.
int32_t endHead(ChunkFile* f, void* obj, int32_t rc, bool hidden) {
    if (rc == errEndOfFile) rc = errRead;
    const int32_t end = objfileEndChunk(f);
    if (rc < 0) return rc;
    if (end < 0) return end;
    if (writing(f) && hidden) return objfileWriteHidden(obj, f);
    return 0;
}

int32_t version(const ChunkFile* f) {
    return f->major * 100 + f->minor;
}

// Reads the joint's own fields in file order and brings older versions up to the present layout.
// Version 1 lacks center1, the x and y axes and up; version 2 lacks only up. Binary files below
// version 3 are refused, so those two exist here as text.
int32_t readJointFields(Joint* j, ChunkFile* f) {
    const int32_t v = version(f);
    if (!text(f) && v < 3) return errWrongVersion;
    int32_t rc = 0;
    if (v >= 2) rc = ioVector(f, "center1", j->center1);
    if (rc >= 0) rc = ioVector(f, "center2", j->center2);
    if (rc >= 0 && v >= 2) rc = ioVector(f, "x axis", j->x);
    if (rc >= 0 && v >= 2) rc = ioVector(f, "y axis", j->y);
    if (rc >= 0) rc = ioVector(f, "z1 axis", j->z1);
    if (rc >= 0) rc = ioVector(f, "z2 axis", j->z2);
    if (rc >= 0 && v >= 3) rc = ioVector(f, "up", j->up);
    if (rc >= 0) {
        rc = text(f) ? chunkScan(f, 1, "\nDoF %hx", &j->dof) : strmRead16(f->stream, &j->dof, 1);
        if (rc == errEndOfFile) rc = errRead;
    }
    // This is what a group gets when none of its three axes is in the file. Otherwise the last
    // axis read in the group supplies the shared flags.
    uint16_t rotFlags = kIkLimitsOn, transFlags = kIkLimitsOn;
    for (int32_t i = 0; rc >= 0 && i < kIkDofCount; ++i) {
        // Only axes whose bit is set in the mask have a record, so the mask has to be read before
        // this loop. Reading a record for an absent axis would consume the data that follows it.
        if (!(j->dof & ikDofBit(i))) continue;
        rc = ioDof(f, i, &j->dofs[i], text(f) && v < 3);
        (i < 3 ? rotFlags : transFlags) = j->dofs[i].flags;
    }
    if (rc < 0) return rc;
    for (int32_t i = 0; i < kIkDofCount; ++i) {
        const uint16_t shared = i < 3 ? rotFlags : transFlags;
        j->dofs[i].flags = uint16_t((j->dofs[i].flags & ~kIkLimitsOn) | shared);
    }
    // The placement read by beginHead: floats 0 to 2 are the position, 3 to 5 the x axis, 6 to 8
    // the y axis and 9 to 11 the z axis.
    const float* node = j->head.axes;
    // Version 1 holds the two z axes in the opposite order, and its missing centre and axes come
    // from the placement. This must run before the version 5 step below, which overwrites floats 3
    // to 11 of that same placement.
    if (v < 2) {
        float t[3];
        std::memcpy(t, j->z1, sizeof t);
        std::memcpy(j->z1, j->z2, sizeof t);
        std::memcpy(j->z2, t, sizeof t);
        std::memcpy(j->center1, node, 3 * sizeof(float));
        std::memcpy(j->x, node + 3, 3 * sizeof(float));
        std::memcpy(j->y, node + 6, 3 * sizeof(float));
    }
    std::memcpy(j->centre, node, 3 * sizeof(float));
    // Depends on j->y being final, which for version 1 is true only after the copy above.
    if (v < 3) std::memcpy(j->up, j->y, sizeof j->up);
    // Before version 5 the placement's axes are rebuilt from the joint's z1 and y, with x as their
    // cross product: y (0,1,0) and z (0,0,1) give x (1,0,0). The position is left alone.
    if (v < 5) {
        std::memcpy(j->head.axes + 9, j->z1, 3 * sizeof(float));
        std::memcpy(j->head.axes + 6, j->y, 3 * sizeof(float));
        mxXProdVec3f(j->head.axes + 6, j->head.axes + 9, j->head.axes + 3);
        (void)mxNormalize3f(j->head.axes + 3);
    }
    return 0;
}

int32_t jointSerialize(void* obj, ChunkFile* f) {
    Joint* j = static_cast<Joint*>(obj);
    // Files are written as version 0.5, which reads back as 5 and so skips all the upgrade steps
    // in readJointFields.
    int32_t rc = beginHead(f, obj, chunkTag("Join"), 5);
    if (writing(f)) {
        struct Line {
            const char* label;
            float* v;
        };
        const Line lines[] = {{"center1", j->center1}, {"center2", j->center2}, {"x axis", j->x},
                              {"y axis", j->y},        {"z1 axis", j->z1},      {"z2 axis", j->z2},
                              {"up", j->up}};
        for (const Line& l : lines)
            if (rc >= 0) rc = ioVector(f, l.label, l.v);
        if (rc >= 0) rc = text(f) ? chunkPrintf(f, "\nDoF %hx", j->dof) : strmWrite16(f->stream, &j->dof, 1);
        for (int32_t i = 0; rc >= 0 && i < kIkDofCount; ++i)
            if (j->dof & ikDofBit(i)) rc = ioDof(f, i, &j->dofs[i], false);
        void* base = pathBase(nodeGetParentRaw(j));
        if (rc >= 0) rc = writePath(f, base, j->object1, "object1");
        if (rc >= 0) rc = writePath(f, base, j->object2, "object2");
        return endHead(f, obj, rc, true);
    }
    if (rc >= 0) rc = readJointFields(j, f);
    // When reading, the parent is looked up through the chunk file, while the write branch takes
    // it from the node itself. After an error the base is still computed, but nothing below uses
    // it.
    void* parent = rc >= 0 ? chunkLookupParent(f) : nullptr;
    void* base = pathBase(parent);
    if (rc >= 0) {
        ikJointSizeFromRoot(j, base);
        ikJointUpdateRotValues(j, 0);
        ikJointUpdateTransValues(j, 0);
        (void)ikJointBuildLimitShapes(j, 0);
        rc = readPath(f, base, "object1", &j->object1);
    }
    if (rc >= 0) rc = readPath(f, base, "object2", &j->object2);
    // A joint naming the same object twice keeps it as object1 only, so it is handled as a joint
    // with one connected object.
    if (rc >= 0 && j->object1 == j->object2) j->object2 = nullptr;
    // A joint between two objects already connected would close a loop.
    if (rc >= 0 && j->object1 && j->object2 && ikSameComponent(j->object1, j->object2)) {
        // The joint itself stays loaded with its geometry. With both objects null,
        // ikRelinkAfterLoad passes over it.
        j->object1 = nullptr;
        j->object2 = nullptr;
    }
    return endHead(f, obj, rc, true);
}

// A nail uses the Joint structure with object1 alone. Its chunk holds just the shared head and one
// path, so the geometry is derived from the placement after reading.
int32_t nailSerialize(void* obj, ChunkFile* f) {
    Joint* n = static_cast<Joint*>(obj);
    int32_t rc = beginHead(f, obj, chunkTag("Nail"), 1);
    if (writing(f)) {
        void* parent = nodeGetParentRaw(n);
        void* base = pathBase(parent);
        if (rc >= 0) rc = writePath(f, base, n->object1, "object");
        return endHead(f, obj, rc, true);
    }
    void* base = pathBase(chunkLookupParent(f));
    if (rc >= 0) rc = readPath(f, base, "object", &n->object1);
    if (rc >= 0 && !n->object1) rc = errRead;  // a nail pins something or is not kept
    if (rc >= 0) {
        // All three centres start at the placement's position. They are set before the sizing and
        // update calls, and by then object1 is known to be non-null.
        std::memcpy(n->center2, n->head.axes, sizeof n->center2);
        std::memcpy(n->center1, n->center2, sizeof n->center1);
        std::memcpy(n->centre, n->center1, sizeof n->centre);
        ikJointSizeFromRoot(n, base);
        ikJointUpdateFromObjects(n);
    }
    return endHead(f, obj, rc, true);
}

int32_t boneSerialize(void* obj, ChunkFile* f) {
    // A bone has no fields beyond the shared head. The inner call runs first and its result goes
    // to endHead, which closes the chunk whatever that result is; no hidden record follows a bone.
    return endHead(f, obj, beginHead(f, obj, chunkTag("Bone"), 1), false);
}

void collectJoints(void* node, std::vector<Joint*>* out) {
    // The class must match exactly, so nails are not collected. Children are visited after their
    // parent, including those below a joint.
    if (nodeGetClassId(node) == kClassJoint) out->push_back(static_cast<Joint*>(node));
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) collectJoints(c, out);
}
}  // namespace

void ikInstallSerializers(NodeClassRecord* joint, NodeClassRecord* nail, NodeClassRecord* bone) {
    // One function serves both directions for a class; the mode of the chunk file decides which
    // branch runs.
    joint->base.serialize = jointSerialize;
    nail->base.serialize = nailSerialize;
    bone->base.serialize = boneSerialize;
}

void ikRelinkAfterLoad(void* root) {
    if (!root) return;
    std::vector<Joint*> joints;
    // The joints are gathered before any is linked, so the walk is finished by the time linking
    // can move nodes about in the tree.
    collectJoints(root, &joints);
    for (Joint* j : joints) {
        // A joint at the top of a scene goes into the hierarchy it joins.
        if (nodeGetClassId(nodeGetParentRaw(j)) == kClassScene && (j->object1 || j->object2)) {
            (void)ikLinkJoint(j);
            continue;
        }
        // Either object is enough to reach the component, so object2 is used only when object1 is
        // null. A joint with neither is left as it is.
        void* o = j->object1 ? j->object1 : j->object2;
        if (o) (void)ikEnsureNail(nullptr, o, nullptr, 1);
    }
}
