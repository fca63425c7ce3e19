// The physics chunks: "PhAn" (an attribute), "PhWd" (a wind) and the
// file-level "PhAS" (the scene settings); the scene defaults; the chunk
// registrations. Each field is one text line (a newline, the field's
// name, its values) or 32-bit words in binary files. Values that are not
// finite are refused on reading: the field keeps what it held.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/objblocks.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/files/chunkreg.h"
#include "core/sim/phys.h"

namespace {
// Each tag serves both begin(), which opens the chunk, and physRegisterChunks(), which ties it to
// a handler, so the two uses have to stay the same.
constexpr uint32_t kTagAnim = chunkTag("PhAn");
constexpr uint32_t kTagWind = chunkTag("PhWd");
constexpr uint32_t kTagScene = chunkTag("PhAS");
// The fewest bytes one point takes in a chunk: five words, or the three
// shortest text lines.
constexpr int64_t kPointBytesBinary = 20;
// The literal includes a terminating zero, hence the minus one: 14 + 10 + 9 = 33 characters for a
// point.
constexpr int64_t kPointBytesText = sizeof("\nFxPoint 0 0 0\nFxJoint 0\nFxType 0") - 1;

bool writing(const ChunkFile* f) {
    return f->mode == kChunkModeWrite;
}
bool text(const ChunkFile* f) {
    return f->form == kChunkFormText;
}

// n floats (1 or 3) as one field.
int32_t ioFloats(ChunkFile* f, const char* name, float* v, int32_t n, int32_t rc) {
    // An earlier failure passes straight through, so callers can chain fields without a test after
    // each one, and fields after the first failure are left alone.
    if (rc < 0) return rc;
    // Reading goes into this scratch array; v changes only after the complete field has arrived
    // and passed the finite test.
    float in[3] = {0, 0, 0};
    if (writing(f)) {
        if (!text(f)) return strmWrite32(f->stream, v, n);
        // %g keeps six significant digits, so text files round: 1234.5678 is written as 1234.57.
        if (n == 1) return chunkPrintf(f, "\n%s %g", name, double(v[0]));
        return chunkPrintf(f, "\n%s %g %g %g", name, double(v[0]), double(v[1]), double(v[2]));
    }
    if (!text(f)) {
        rc = strmRead32(f->stream, in, n);
    } else {
        // The doubled percent signs come out single, so "Weight" becomes a newline and "Weight
        // %g". The buffer must hold the name and its conversions; InitRorationOrig with three
        // values takes 26 characters.
        char format[48];
        std::snprintf(format, sizeof format, n == 1 ? "\n%s %%g" : "\n%s %%g %%g %%g", name);
        rc = n == 1 ? chunkScan(f, 1, format, &in[0]) : chunkScan(f, 3, format, &in[0], &in[1], &in[2]);
    }
    if (rc < 0) return rc;
    // One bad component refuses the whole vector. The result is still 0, so the fields that follow
    // are read.
    for (int32_t i = 0; i < n; ++i)
        if (!std::isfinite(in[i])) return 0;
    std::memcpy(v, in, n * sizeof(float));
    return 0;
}

// Text values pass through a long because %ld demands one, and a long can be wider than 32 bits. A
// failed text read leaves *v as it was.
int32_t ioInt(ChunkFile* f, const char* name, int32_t* v, int32_t rc) {
    if (rc < 0) return rc;
    if (writing(f))
        return text(f) ? chunkPrintf(f, "\n%s %ld", name, long(*v)) : strmWrite32(f->stream, v, 1);
    if (!text(f)) return strmRead32(f->stream, v, 1);
    char format[48];
    std::snprintf(format, sizeof format, "\n%s %%ld", name);
    long l = 0;
    rc = chunkScan(f, 1, format, &l);
    if (rc >= 0) *v = static_cast<int32_t>(l);
    return rc;
}

// A state variable as an i32 field.
int32_t ioState(ChunkFile* f, const char* name, int16_t index, int32_t rc) {
    int32_t v = svGet(index);
    rc = ioInt(f, name, &v, rc);
    // The state is set only when this field and those before it succeeded; it receives the low 16
    // bits of the value.
    if (rc >= 0 && !writing(f)) (void)svSet(index, static_cast<uint16_t>(v));
    return rc;
}

// Reading accepts another version of the same tag; the version read.
int32_t begin(ChunkFile* f, uint32_t tag, int16_t minor, void* obj, void* parent, int32_t* version) {
    int32_t rc = objfileBeginChunk(f, tag, 0, minor, obj, parent);
    // A version mismatch is forgiven only when reading and only for the expected tag. The number
    // is major * 100 + minor, so 0.3 gives 3 and 1.2 gives 102, and a test such as version >= 3
    // also holds for higher majors.
    if (rc == errWrongVersion && !writing(f) && f->tag == tag) rc = 0;
    *version = writing(f) ? minor : f->major * 100 + f->minor;
    return rc;
}

// The key both ends of a joint write: the far end's id in this file.
int32_t jointKey(ChunkFile* f, const FixationPoint* p) {
    if (!p->partnerAttr || !p->partnerPoint) return 0;
    // Both ends arrive at the same point here, the far end itself or the near end's partner, so
    // they write equal keys. A point without a partner writes 0.
    const FixationPoint* far = (p->type & kPointFarEnd) ? p : p->partnerPoint;
    return static_cast<int32_t>(chunkObjectId(f, const_cast<FixationPoint*>(far)));
}

int32_t ioPoints(ChunkFile* f, PhysAnim* a, int32_t rc) {
    if (rc < 0) return rc;
    ListHeader* list = physActivePoints(a);
    int32_t count = 0;
    if (writing(f)) {
        // The list ends in a tail node whose succ is null; an empty list has that node as its head
        // and counts 0.
        for (ListNode* n = list->head; n->succ; n = n->succ) ++count;
        rc = ioInt(f, "NumFxPoints", &count, rc);
        for (ListNode* n = list->head; n->succ && rc >= 0; n = n->succ) {
            FixationPoint* p = reinterpret_cast<FixationPoint*>(n);
            int32_t key = jointKey(f, p);
            // The relink mark belongs to loading alone and is kept out of the file.
            int32_t type = p->type & ~kPointRelink;
            rc = ioFloats(f, "FxPoint", p->position, 3, rc);
            rc = ioInt(f, "FxJoint", &key, rc);
            rc = ioInt(f, "FxType", &type, rc);
        }
        return rc;
    }
    rc = ioInt(f, "NumFxPoints", &count, rc);
    if (rc < 0) return rc;
    const int64_t each = text(f) ? kPointBytesText : kPointBytesBinary;
    // The count comes from the file, so it is held against the bytes left before any point is
    // allocated: 1000 binary points need 20000 bytes. The product is 64-bit and cannot overflow.
    if (count < 0 || count * each > chunkBytesLeft(f)) return errBadFormat;
    for (int32_t i = 0; i < count && rc >= 0; ++i) {
        FixationPoint* p = physPointAdd(&a->editPoints);
        if (!p) return errGeneric;
        int32_t key = 0, type = 0;
        rc = ioFloats(f, "FxPoint", p->position, 3, rc);
        rc = ioInt(f, "FxJoint", &key, rc);
        rc = ioInt(f, "FxType", &type, rc);
        // Until the relink, partnerPoint holds the file's key and not an address, so it must not
        // be followed while kPointRelink is set. The step through uint32_t stops a key with its
        // top bit set from being sign-extended.
        p->partnerPoint = reinterpret_cast<FixationPoint*>(static_cast<uintptr_t>(static_cast<uint32_t>(key)));
        p->type = static_cast<uint16_t>(type) | kPointRelink;
    }
    return rc;
}

// Reading and writing share one function; the file's mode decides the direction.
int32_t readPhysScene(ChunkFile* f) {
    return physSceneChunkIO(f);
}
int32_t writePhysScene(ChunkFile* f, void*) {
    return physSceneChunkIO(f);
}
}  // namespace

int32_t physAnimSerialize(void* obj, ChunkFile* f) {
    PhysAnim* a = static_cast<PhysAnim*>(obj);
    int32_t version = 0;
    int32_t rc = begin(f, kTagAnim, 4, obj, a->owner, &version);
    if (rc < 0) return rc;
    // The order of these calls is the binary layout, and the names, spelling included, are what
    // text files are matched by. Changing either breaks existing files.
    rc = ioFloats(f, "CentreOfGravity", a->centre, 3, rc);
    rc = ioFloats(f, "InitMotion", a->initMotion, 3, rc);
    rc = ioFloats(f, "InitRorationOrig", a->initRotOrigin, 3, rc);
    rc = ioFloats(f, "InitRorationVect", a->initRotVector, 3, rc);
    rc = ioFloats(f, "AccMotion", a->accMotion, 3, rc);
    rc = ioFloats(f, "AccRotationOrig", a->accRotOrigin, 3, rc);
    rc = ioFloats(f, "AccRotationVect", a->accRotVector, 3, rc);
    rc = ioFloats(f, "Weight", &a->mass, 1, rc);
    rc = ioFloats(f, "Elasticity", &a->elasticity, 1, rc);
    rc = ioFloats(f, "EnviResist", &a->resistance, 1, rc);
    // Files below version 3 have no friction field; the attribute then keeps the value it had.
    if (version >= 3) rc = ioFloats(f, "Friction", &a->friction, 1, rc);
    int32_t flags = static_cast<int32_t>(a->flags);
    rc = ioInt(f, "Active", &flags, rc);
    if (rc >= 0 && !writing(f)) {
        // The run list mark describes a running simulation, so it is not taken from the file.
        // Older files get flags they could not state: version 2 gains both, version 3 collisions
        // only.
        a->flags = static_cast<uint32_t>(flags) & ~kPhysRunListActive;
        if (version < 3) a->flags |= kPhysAccTurns;
        if (version < 4) a->flags |= kPhysCollisions;
    }
    rc = ioPoints(f, a, rc);
    // The chunk is closed even after a failed field, and the first error is the one returned.
    int32_t end = objfileEndChunk(f);
    return rc < 0 ? rc : end;
}

int32_t physWindSerialize(void* obj, ChunkFile* f) {
    PhysWind* w = static_cast<PhysWind*>(obj);
    int32_t version = 0;
    int32_t rc = begin(f, kTagWind, 2, obj, w->parent, &version);
    if (rc < 0) return rc;
    // The two helpers take no running result, so the chain is tested by hand around them.
    rc = objfileIoAxes(w->axes, f);
    if (rc >= 0) rc = objfileIoTransform(w->xform.m, f);
    int32_t flags = static_cast<int32_t>(w->windFlags);
    rc = ioInt(f, "WindFlags", &flags, rc);
    if (rc >= 0 && !writing(f)) w->windFlags = static_cast<uint32_t>(flags);
    int32_t end = objfileEndChunk(f);
    if (rc < 0) return rc;
    if (end < 0) return end;
    // The units follow the closed chunk and are written only if both the fields and the closing
    // succeeded.
    return writing(f) ? objfileWriteUnits(obj, f) : 0;
}

int32_t physSceneChunkIO(ChunkFile* f) {
    if (!writing(f) && (f->endPos < 0 || f->size < 1)) return 0;  // nothing in it
    int32_t version = 0;
    int32_t rc = begin(f, kTagScene, 3, nullptr, nullptr, &version);
    if (rc < 0) return rc;
    int32_t thin = svGet(kStatePhysThinning);
    rc = ioInt(f, "AtmosphereThin", &thin, rc);
    // Before version 3 the thinning was stored ten times larger: 100 in such a file becomes 10.
    if (rc >= 0 && !writing(f)) (void)svSet(kStatePhysThinning, static_cast<uint16_t>(version < 3 ? thin / 10 : thin));
    float density = static_cast<float>(std::atof(atomGetString(svGet(kStatePhysDensity)) ?: ""));
    rc = ioFloats(f, "AtmosphDen", &density, 1, rc);
    if (rc >= 0 && !writing(f)) {
        char t[32];
        std::snprintf(t, sizeof t, "%4g", double(density));
        // The old atom is released only after the new text has been interned and stored, so the
        // state does not hold a released handle in between.
        const AtomHandle old = svGet(kStatePhysDensity);
        (void)svSet(kStatePhysDensity, atomIntern(t));
        atomRelease(old);
    }
    rc = ioState(f, "GravConst", kStatePhysGravity, rc);
    // Only the bits of 0x9E travel in the file. On reading, the other bits of the scene state
    // stay: a state of 0x61 and a file value of 0x02 give 0x63.
    int32_t attr = svGet(kStatePhysScene) & 0x9E;
    rc = ioInt(f, "PhysSceneAttr", &attr, rc);
    if (rc >= 0 && !writing(f))
        (void)svSet(kStatePhysScene, static_cast<uint16_t>((svGet(kStatePhysScene) & ~0x9E) | (attr & 0x9E)));
    rc = ioState(f, "PhysSceneDraw", kStatePhysDraw, rc);
    rc = ioState(f, "ConstantFrameRate", kStatePhysStepsPerFrame, rc);
    // Writing uses version 3 and takes this branch. Older files lack both fields and get fixed
    // values, so that nothing is carried over from the scene before.
    if (version >= 3) {
        rc = ioState(f, "SimulationTime", kStatePhysLength, rc);
        rc = ioState(f, "VisibleRes", kStateVisibleRes, rc);
    } else if (rc >= 0) {
        (void)svSet(kStatePhysLength, 60);
        (void)svSet(kStateVisibleRes, 4);
    }
    int32_t end = objfileEndChunk(f);
    return rc < 0 ? rc : end;
}

// The scene value 142 is 0x8E, which lies wholly inside the 0x9E mask of the scene chunk and so
// survives saving.
void physSceneDefaults() {
    (void)svSet(kStatePhysScene, 142);
    const AtomHandle old = svGet(kStatePhysDensity);
    (void)svSet(kStatePhysDensity, atomIntern("1.4"));
    atomRelease(old);
    (void)svSet(kStatePhysGravity, 981);
    (void)svSet(kStatePhysThinning, 10);
    (void)svSet(kStatePhysDraw, 2);
    (void)svSet(kStatePhysStepsPerFrame, 10);
    (void)svSet(kStatePhysLength, 60);
    (void)svSet(kStateVisibleRes, 2);
}

void physRegisterChunks() {
    const ChunkHandler anim = {kTagAnim, chunkCreateNode<physAnimCreate>, nullptr, nullptr,
                               kChunkWriteNone, 0, kChunkObjectRoot};
    const ChunkHandler wind = {kTagWind, chunkCreateNode<physWindCreate>, nullptr, nullptr,
                               kChunkWriteNone, 0, kChunkObjectRoot};
    // The scene settings belong to no node, so this handler has read and write functions where the
    // other two have a create function.
    const ChunkHandler scene = {kTagScene, nullptr, readPhysScene, writePhysScene,
                                kChunkWriteBeforeScene, kChunkRankPhysScene, kChunkPreScene};
    for (const ChunkHandler* h : {&anim, &wind, &scene}) (void)chunkRegister(h);
    // Forces are cleared under the root of each loaded object, while joints wait until the scene
    // is installed.
    const AfterLoadStep steps[] = {
        {"physics forces", kAfterLoadPhysForces, kAfterObjectLoad,
         [](AfterLoadContext* c) { physClearForces(c->root); }},
        {"physics relink", kAfterLoadPhysRelink, kAfterSceneInstalled,
         [](AfterLoadContext* c) {
             // Relinking is skipped after a failed load; otherwise its own result becomes the
             // result of the load.
             if (c->result == 0) c->result = physRelinkAfterLoad();
         }},
    };
    for (const AfterLoadStep& s : steps) (void)chunkRegisterAfterLoad(&s);
}
