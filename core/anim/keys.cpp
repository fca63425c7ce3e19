// Key types: the data area, create, duplicate, destroy, description and
// file forms of every frame type with a key class (transform, geometry and
// skeleton keys; material, light and scene keys). Data areas are laid out
// byte for byte as extensions see them through get and set data. Colours
// are bytes in keys and fractions in files (written byte / 255, read
// x 255, truncated, at most 255).
#include <cctype>
#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/shell.h"
#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/fsutil.h"
#include "core/base/mem.h"
#include "core/base/nodename.h"
#include "core/base/stateids.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/scene/material/texfind.h"
#include "core/scene/material/texreg.h"

namespace {
// Longest image name in bytes. Buffers add one for the terminator, and the width in the %771s scan
// of imageNameIo has to match.
constexpr int32_t kNameMax = 771;

// One row of kKeys. The length covers the whole data area, with the pointers kept behind the
// described part; visibleLength gives what callers see. The io function serves both directions and
// both file forms, taking them from the ChunkFile.
struct KeyType {
    uint16_t type;
    int32_t length;
    const uint16_t* desc;
    // Size of the description in bytes, not in entries.
    int32_t descBytes;
    int32_t (*io)(AnimFrame* k, ChunkFile* f);
    int32_t imageAt;  // offset of an image name atom, -1 none
};

constexpr uint16_t kDescLook[] = {0, 12, 9, 9, 9, 0, 0};
constexpr uint16_t kDescRotate[] = {9, 9, 9, 9, 0, 0};
constexpr uint16_t kDescMove[] = {9, 9, 9, 0, 0};
constexpr uint16_t kDescScale[] = {9, 0, 16, 9, 0, 16, 9, 0, 4, 0, 0};
constexpr uint16_t kDescMatRect[] = {9, 9, 9, 9, 0, 0};
constexpr uint16_t kDescNail[] = {0, 4, 9, 9, 9, 0, 0};
constexpr uint16_t kDescJoint[] = {9, 9, 9, 9, 9, 9, 0, 0};
constexpr uint16_t kDescInvisible[] = {0, 2, 0, 0};
constexpr uint16_t kDescColor[] = {4, 4, 4, 4, 0, 0};
constexpr uint16_t kDescSurface[] = {9, 9, 9, 9, 0, 0};
constexpr uint16_t kDescBump[] = {0, 2, 9, 9, 9, 9, 9, 0, 2, 0, 0};
constexpr uint16_t kDescEnv[] = {0, 2, 0, 2, 0, 0};
constexpr uint16_t kDescAuto[] = {3, 0, 0};
constexpr uint16_t kDescLight[] = {4, 4, 4, 0, 1, 9, 0, 0};
constexpr uint16_t kDescFog[] = {0, 1, 4, 4, 4, 2, 2, 2, 0, 0};
constexpr uint16_t kDescGlobalEnv[] = {0, 1, 4, 4, 4, 0, 2, 0, 0};
constexpr uint16_t kDescBackground[] = {0, 1, 4, 4, 4, 4, 0, 1, 0, 2, 0, 0};
constexpr uint16_t kDescRaytrace[] = {0, 1, 0, 1, 2, 0, 0};
constexpr uint16_t kDescPlugin[] = {0, 8, 4, 4, 4, 4, 4, 4, 4, 4, 0, 10, 0, 0};
constexpr uint16_t kDescGranite[] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
                                     4, 4, 9, 9, 9, 9, 9, 9, 9, 9, 0, 2, 0, 0};
constexpr uint16_t kDescMarble[] = {4, 4, 4, 4, 4, 4, 4, 4, 2, 9, 2, 9, 9, 9, 0, 2, 0, 0};
constexpr uint16_t kDescWood[] = {4, 4, 4, 4, 4, 4, 4, 4, 9, 9, 9, 9,
                                  9, 9, 9, 2, 9, 9, 9, 0, 2, 0, 0};

bool text(ChunkFile* f) {
    return f->form == kChunkFormText;
}
bool writing(ChunkFile* f) {
    return f->mode == kChunkModeWrite;
}
float* fl(AnimFrame* k, int32_t offset) {
    return reinterpret_cast<float*>(frameData(k) + offset);
}
uint16_t* u16(AnimFrame* k, int32_t offset) {
    return reinterpret_cast<uint16_t*>(frameData(k) + offset);
}
int16_t* i16(AnimFrame* k, int32_t offset) {
    return reinterpret_cast<int16_t*>(frameData(k) + offset);
}
// Pointers are copied bytewise because the data area need not be aligned for them at these
// offsets.
void* ptrAt(AnimFrame* k, int32_t offset) {
    void* p = nullptr;
    std::memcpy(&p, frameData(k) + offset, sizeof p);
    return p;
}
void setPtr(AnimFrame* k, int32_t offset, const void* p) {
    std::memcpy(frameData(k) + offset, &p, sizeof p);
}

// Binary blocks of floats and words.
int32_t binFloats(ChunkFile* f, float* v, int32_t n) {
    // The mode of the file picks the direction, so one line in an io function serves both reading
    // and writing.
    return writing(f) ? strmWrite32(f->stream, v, n) : strmRead32(f->stream, v, n);
}
int32_t binWords(ChunkFile* f, uint16_t* v, int32_t n) {
    return writing(f) ? strmWrite16(f->stream, v, n) : strmRead16(f->stream, v, n);
}

// The first test is written so that a value that is no number also gives 0, and the second keeps
// the cast in range. Fractions are cut, not rounded: 0.5 gives 127.5 and is stored as 127.
uint8_t byteFrom(float v) {
    double x = double(v) * 255.0;
    if (!(x > 0)) return 0;
    if (x >= 255) return 255;
    return static_cast<uint8_t>(x);
}
double fraction(uint8_t b) {
    return b / 255.0;
}

// Colours of n bytes as fractions.
int32_t colourIo(uint8_t* c, int32_t n, bool alpha, ChunkFile* f) {
    // Filled from the bytes in both directions; a read then overwrites it. The fourth byte is
    // touched only when n is 4, since globalEnvIo passes a colour of three bytes that is followed
    // by other data.
    float v[4] = {float(fraction(c[0])), float(fraction(c[1])), float(fraction(c[2])),
                  n > 3 ? float(fraction(c[3])) : 0.0f};
    int32_t rc;
    if (text(f)) {
        if (writing(f)) {
            return alpha ? chunkPrintf(f, " rgb %g,%g,%g alpha %g ", double(v[0]), double(v[1]),
                                       double(v[2]), double(v[3]))
                         : chunkPrintf(f, "\n\trgb %g,%g,%g ", double(v[0]), double(v[1]),
                                       double(v[2]));
        }
        rc = alpha ? chunkScan(f, 4, " rgb %g,%g,%g alpha %g ", &v[0], &v[1], &v[2], &v[3])
                   : chunkScan(f, 3, "\n\trgb %g,%g,%g ", &v[0], &v[1], &v[2]);
    } else {
        rc = binFloats(f, v, n);
        if (writing(f)) return rc;
    }
    // Bytes are stored only after the whole colour was read, so a failed read leaves the key's
    // colour as it was.
    if (rc < 0) return rc;
    for (int i = 0; i < n; ++i) c[i] = byteFrom(v[i]);
    return 0;
}

// One colour of four bytes: " rgb %g,%g,%g alpha %g " or four floats.
int32_t animKeyRgbaIo(uint8_t* c, ChunkFile* f) {
    return colourIo(c, 4, true, f);
}

// Looking for the file an image name read from a file names.
char* gMissing = nullptr;
// Returns an atom the key owns, or 0 for no image. The name is tried as it stands first, then
// through the texture registry and the file search. A name that is not found is added to gMissing
// and its bit set in kStateMissing, and the key goes on without an image, so a missing file does
// not fail the read.
AtomHandle resolveImageName(const char* name, uint16_t missingBit) {
    if (std::strcmp(name, "<None>") == 0) return 0;
    if (fsExists(name) == 0) return atomIntern(name);
    int16_t h = 0;
    // The sign of h tells the cases apart below: a positive h is an entry whose resolved name can
    // be used, a negative one is entry -h, which still waits for its name, and 0 means the
    // registry has nothing to offer.
    if (texRegHead()) h = texRegLookup(name);
    char found[kFsPathMax] = {};
    if (texFindFile(name, found, h)) {
        // A reference is added for the key, which gives it back in slotDestroy.
        if (h > 0) return atomAddRef(texRegGetResolved(static_cast<uint16_t>(h)));
        AtomHandle a = atomIntern(found);
        // For h = -3 the path found is recorded in entry 3.
        if (h < 0) texRegSetResolved(static_cast<uint16_t>(-h), a);
        return a;
    }
    // Only names without a resolved entry are reported.
    if (h <= 0) {
        msgAppendLine(name, &gMissing);
        (void)svSet(kStateMissing, svGet(kStateMissing) | missingBit);
    }
    return 0;
}

// "<len><name>" image names (Bump, Texture, Environment, GlobalEnv,
// Background): written "label: %d%s"; read by its length from chunk
// version 0.08 on, as a blank-free word before.
int32_t imageNameIo(AnimFrame* k, int32_t at, const char* label, uint16_t missingBit,
                    ChunkFile* f) {
    AtomHandle* atom = u16(k, at);
    if (writing(f)) {
        // A key without an image writes this word, which resolveImageName turns back into 0.
        const char* name = *atom ? atomGetString(*atom) : "<None>";
        if (!name) name = "<None>";
        if (!text(f)) return strmWriteCountedString(f->stream, name);
        return chunkPrintf(f, " %s: %d%s", label, static_cast<int>(std::strlen(name)), name);
    }
    char* name = static_cast<char*>(memAlloc(kNameMax + 1));
    if (!name) return errNoMemory;
    int32_t rc = 0;
    if (!text(f)) {
        rc = strmReadCountedString(f->stream, name, kNameMax + 1);
    } else if (animChanContext()->minor >= 8) {
        char fmt[32];
        std::snprintf(fmt, sizeof fmt, " %s: %%d", label);
        int32_t len = -1;
        rc = chunkScan(f, 1, fmt, &len);
        // The length comes from the file and decides how much goes into the buffer, so it is
        // tested before the read. A length of 771 still leaves the byte for the terminator.
        if (rc >= 0 && (len < 0 || len > kNameMax)) rc = errRead;
        if (rc >= 0) rc = strmRead(f->stream, name, len);
        if (rc >= 0) name[len] = 0;
        if (rc < 0) rc = errRead;
    } else {
        char fmt[32];
        std::snprintf(fmt, sizeof fmt, " %s: %%771s", label);
        rc = chunkScan(f, 1, fmt, name);
    }
    if (rc >= 0) {
        // The key owned its former name, so that reference goes before the new one is stored.
        // After a failed read the key keeps the former name.
        atomRelease(*atom);
        *atom = resolveImageName(name, missingBit);
    }
    memFree(name);
    return rc;
}

// Transform and geometry keys.
int32_t lookIo(AnimFrame* k, ChunkFile* f) {
    // The area holds flags at 0, mode at 2, tension, bias and bank at 12, the target at 24 and the
    // pending path at 32. Bit 1 of mode says that a target path follows, bit 2 that the three
    // floats follow; with both set only the path is written and read.
    uint16_t* flags = u16(k, 0);
    uint16_t* mode = u16(k, 2);
    float* p = fl(k, 12);
    int32_t rc;
    if (writing(f)) {
        char path[256] = {};
        if (*mode & 1) {
            void* target = ptrAt(k, 24);
            const char* pending = static_cast<const char*>(ptrAt(k, 32));
            // A resolved target is asked for its path at the time of writing; the pending path is
            // used only while there is no target. Both forms write some path whenever bit 1 is
            // set.
            if (target) {
                rc = nodeGetPathName(nullptr, target, path, sizeof path);
                if (rc < 0) return rc;
            } else if (pending) {
                animCopyName(path, sizeof path, pending);
            } else {
                std::strcpy(path, kLookNoTarget);  // a reader always expects one
            }
        }
        if (text(f)) {
            rc = chunkPrintf(f, " look %x type %x", *flags, *mode);
            if (rc >= 0 && (*mode & 1))
                rc = chunkPrintf(f, " %s", path);
            else if (rc >= 0 && (*mode & 2))
                rc = chunkPrintf(f, " tension %f bias %f bank %f", double(p[0]), double(p[1]),
                                 double(p[2]));
            return rc;
        }
        // Two words in one call: mode lies directly behind flags.
        rc = binWords(f, flags, 2);
        if (rc >= 0 && (*mode & 1))
            rc = strmWriteCountedString(f->stream, path);
        else if (rc >= 0 && (*mode & 2))
            rc = binFloats(f, p, 3);
        return rc;
    }
    if (text(f)) {
        rc = chunkScan(f, 2, " look %hx type %hx", flags, mode);
    } else {
        rc = binWords(f, flags, 2);
    }
    if (rc < 0) return rc;
    if (*mode & 1) {
        // The buffer belongs to this function until setPtr hands it to the key, so a failed read
        // has to free it here.
        char* buf = static_cast<char*>(memCalloc(256));
        if (!buf) return errNoMemory;
        if (text(f)) {
            rc = strmScanLine(f->stream, buf, 255, " ") < 0 ? errRead : 0;
        } else {
            // Remembered so that the older form can be read again from its start.
            int32_t at = strmTell(f->stream);
            rc = strmReadCountedString(f->stream, buf, 256);
            // The older form begins with a number; the placeholder of a key
            // without a target is a path of this form.
            if (rc >= 0 && !std::isalnum(static_cast<unsigned char>(buf[0])) &&
                std::strcmp(buf, kLookNoTarget) != 0) {
                // In the older form a number word comes before the counted name, so the first
                // attempt took the number for the string's beginning. Both are read again from the
                // marked place and nameFormat joins them into a path.
                rc = strmSeek(f->stream, at, 0);
                uint16_t number = 0;
                char name[256] = {};
                if (rc >= 0) rc = strmRead16(f->stream, &number, 1);
                if (rc >= 0) rc = strmReadCountedString(f->stream, name, 256);
                if (rc >= 0) {
                    NodeNameRef ref = {};
                    ref.text = name;
                    ref.number = number;
                    (void)nameFormat(&ref, buf, 256);
                }
            }
        }
        if (rc < 0) {
            memFree(buf);
            return rc;
        }
        // Only the path is kept here; animLookKeyResolveTarget later looks it up in the scene and
        // frees it.
        setPtr(k, 32, buf);
        return 0;
    }
    if (*mode & 2) {
        if (text(f)) return chunkScan(f, 3, " tension %f bias %f bank %f", &p[0], &p[1], &p[2]);
        return binFloats(f, p, 3);
    }
    return 0;
}
int32_t rotateIo(AnimFrame* k, ChunkFile* f) {
    float* q = fl(k, 0);
    if (!text(f)) return binFloats(f, q, 4);
    if (writing(f))
        return chunkPrintf(f, " orientation %g  %g %g %g", double(q[0]), double(q[1]), double(q[2]),
                           double(q[3]));
    return chunkScan(f, 4, " orientation %g  %g %g %g", &q[0], &q[1], &q[2], &q[3]);
}
int32_t moveIo(AnimFrame* k, ChunkFile* f) {
    float* v = fl(k, 0);
    if (!text(f)) return binFloats(f, v, 3);
    if (writing(f))
        return chunkPrintf(f, " position %g %g %g ", double(v[0]), double(v[1]), double(v[2]));
    return chunkScan(f, 3, " position %g %g %g ", &v[0], &v[1], &v[2]);
}
// The text form holds only the diagonal, elements 0, 5 and 10; the binary form holds all 12
// floats.
int32_t scaleIo(AnimFrame* k, ChunkFile* f) {
    float* m = fl(k, 0);
    if (!text(f)) return binFloats(f, m, 12);
    if (writing(f))
        return chunkPrintf(f, " size %g %g %g", double(m[0]), double(m[5]), double(m[10]));
    // Scanned into locals first, so a failed scan leaves the matrix alone. The elements the text
    // does not carry are then reset to the identity.
    float d[3];
    int32_t rc = chunkScan(f, 3, " size %g %g %g", &d[0], &d[1], &d[2]);
    if (rc < 0) return rc;
    std::memcpy(m, kMxIdentity.m, 48);
    m[0] = d[0], m[5] = d[1], m[10] = d[2];
    return 0;
}
// The floats start at offset 4 in the area, but the binary form has no gap: one word is followed
// directly by two floats.
int32_t timeIo(AnimFrame* k, ChunkFile* f) {
    uint16_t* op = u16(k, 0);
    float* v = fl(k, 4);
    if (!text(f)) {
        int32_t rc = binWords(f, op, 1);
        return rc < 0 ? rc : binFloats(f, v, 2);
    }
    if (writing(f)) return chunkPrintf(f, " reltime %x %g %g", *op, double(v[0]), double(v[1]));
    return chunkScan(f, 3, " reltime %hx %g %g", op, &v[0], &v[1]);
}
int32_t matRectIo(AnimFrame* k, ChunkFile* f) {
    float* v = fl(k, 0);
    if (!text(f)) return binFloats(f, v, 4);
    if (writing(f))
        return chunkPrintf(f, " umin %g umax %g vmin %g vmax %g ", double(v[0]), double(v[1]),
                           double(v[2]), double(v[3]));
    return chunkScan(f, 4, " umin %g umax %g vmin %g vmax %g ", &v[0], &v[1], &v[2], &v[3]);
}
int32_t nailIo(AnimFrame* k, ChunkFile* f) {
    float* v = fl(k, 4);
    // The pinned object is named by a path from the parent of the animated object, so both
    // directions need the owner from the channel context.
    void* owner = animChanContext()->owner;
    void* base = owner ? nodeGetParentRaw(owner) : nullptr;
    char path[257] = {};
    int32_t rc = 0;
    if (writing(f)) {
        // The pinned object is kept in a pointer word behind the area.
        void* pinned = ptrAt(k, 16);
        // With nothing pinned the path stays empty, which a read turns into a null object.
        if (pinned) rc = nodeGetPathName(base, pinned, path, 256);
        if (rc < 0) return rc;
        if (text(f)) {
            rc = chunkPrintf(f, " position %g %g %g ", double(v[0]), double(v[1]), double(v[2]));
            return rc < 0 ? rc : chunkPrintf(f, " object %s", path);
        }
        // Binary puts the path before the position; the current text form puts it after.
        rc = strmWriteCountedString(f->stream, path);
        return rc < 0 ? rc : binFloats(f, v, 3);
    }
    if (text(f)) {
        // From minor version 7 on the path comes last and is taken as the rest of the line. Older
        // text has it first, as a word that ends at a blank. The array of 257 bytes holds the 256
        // characters of that scan and the terminator.
        if (animChanContext()->minor >= 7) {
            rc = chunkScan(f, 3, " position %g %g %g ", &v[0], &v[1], &v[2]);
            if (rc >= 0 && strmScanLine(f->stream, path, 255, " object ") < 0) rc = errRead;
        } else {
            rc = chunkScan(f, 1, " object %256s", path);
            if (rc >= 0) rc = chunkScan(f, 3, " position %g %g %g ", &v[0], &v[1], &v[2]);
        }
    } else {
        rc = strmReadCountedString(f->stream, path, 256);
        if (rc >= 0) rc = binFloats(f, v, 3);
    }
    if (rc < 0) return rc;
    void* found = nullptr;
    // A path resolves below the animated object's parent only: an object
    // read on its own (no parent) has nothing to find it in.
    if (path[0] && (!base || nodeFindByPath(base, &found, path) < 0)) return errRead;
    setPtr(k, 16, found);
    return 0;
}
int32_t jointIo(AnimFrame* k, ChunkFile* f) {
    float* v = fl(k, 0);
    if (!text(f)) return binFloats(f, v, 6);
    if (writing(f))
        return chunkPrintf(f, " RotX %g RotY %g RotZ %g TransX %g TransY %g TransZ %g",
                           double(v[0]), double(v[1]), double(v[2]), double(v[3]), double(v[4]),
                           double(v[5]));
    return chunkScan(f, 6, " RotX %g RotY %g RotZ %g TransX %g TransY %g TransZ %g", &v[0], &v[1],
                     &v[2], &v[3], &v[4], &v[5]);
}
// The text form carries only whether bit 0x1000 is set, as BEGIN or END; the binary form carries
// the whole word.
int32_t invisibleIo(AnimFrame* k, ChunkFile* f) {
    uint16_t* flags = u16(k, 0);
    if (!text(f)) return binWords(f, flags, 1);
    if (writing(f))
        return chunkPrintf(f, (*flags & 0x1000) ? " invisible BEGIN" : " invisible END");
    char word[32] = {};
    if (chunkScan(f, 1, " invisible %31s", word) < 0) return errRead;
    *flags = std::strcmp(word, "BEGIN") == 0 ? 0x1000 : 0x2000;
    return 0;
}

// Material, light and scene keys.
int32_t colorIo(AnimFrame* k, ChunkFile* f) {
    return animKeyRgbaIo(frameData(k), f);
}
// Limits apply only after a read and only upwards: ka, ks and eps stop at 1 and ior at 5. Writing
// puts out the key's values as they are.
int32_t surfaceIo(AnimFrame* k, ChunkFile* f) {
    float* v = fl(k, 0);
    int32_t rc;
    if (!text(f)) {
        rc = binFloats(f, v, 4);
    } else if (writing(f)) {
        return chunkPrintf(f, " ka %g ks %g eps %g ior %g ", double(v[0]), double(v[1]),
                           double(v[2]), double(v[3]));
    } else {
        rc = chunkScan(f, 4, " ka %g ks %g eps %g ior %g ", &v[0], &v[1], &v[2], &v[3]);
    }
    if (rc < 0 || writing(f)) return rc;
    for (int i = 0; i < 3; ++i)
        if (v[i] > 1.0f) v[i] = 1.0f;
    if (v[3] > 5.0f) v[3] = 5.0f;
    return 0;
}
float clampf(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
// Bump and Texture share one layout: image atom at 0, floats from 4 and flags at 24. A texture has
// no amp, so the fifth float is neither read nor written, but the flags keep their place.
int32_t mapIo(AnimFrame* k, ChunkFile* f, bool bump) {
    const char* label = bump ? "bump" : "texture";
    int32_t rc = imageNameIo(k, 0, label, bump ? 1 : 2, f);
    if (rc < 0) return rc;
    float* v = fl(k, 4);
    uint16_t* flags = u16(k, 24);
    const int32_t n = bump ? 5 : 4;
    if (!text(f)) {
        rc = binFloats(f, v, n);
        if (rc >= 0) rc = binWords(f, flags, 1);
    } else if (writing(f)) {
        return bump ? chunkPrintf(f, " \n\toffset %g,%g repeats %g,%g amp %g flags %hd ",
                                  double(v[0]), double(v[1]), double(v[2]), double(v[3]),
                                  double(v[4]), static_cast<int16_t>(*flags))
                    : chunkPrintf(f, " \n\toffset %g,%g repeats %g,%g flags %hd ", double(v[0]),
                                  double(v[1]), double(v[2]), double(v[3]),
                                  static_cast<int16_t>(*flags));
    } else {
        rc = bump ? chunkScan(f, 6, " \n\toffset %g,%g repeats %g,%g amp %g flags %hd ", &v[0],
                              &v[1], &v[2], &v[3], &v[4], flags)
                  : chunkScan(f, 5, " \n\toffset %g,%g repeats %g,%g flags %hd ", &v[0], &v[1],
                              &v[2], &v[3], flags);
    }
    if (rc < 0 || writing(f)) return rc;
    // Offsets are held to -1 to 1, repeats and amp to -300 to 300: a repeat of 500 is stored as
    // 300.
    v[0] = clampf(v[0], -1, 1), v[1] = clampf(v[1], -1, 1);
    for (int i = 2; i < n; ++i) v[i] = clampf(v[i], -300, 300);
    return 0;
}
int32_t bumpIo(AnimFrame* k, ChunkFile* f) {
    return mapIo(k, f, true);
}
int32_t textureIo(AnimFrame* k, ChunkFile* f) {
    return mapIo(k, f, false);
}

// Reads or writes the part behind the kind word; the layout depends on the kind. Kind 1 has four
// colours, the other two kinds have two. The longest layout, kind 3, ends with a seed at 56 and so
// fits the 60 bytes of the row in kKeys.
int32_t procBlockIo(AnimFrame* k, uint16_t kind, ChunkFile* f) {
    uint8_t* d = frameData(k) + 4;
    const int32_t colours = kind == 1 ? 4 : 2;
    for (int32_t i = 0; i < colours; ++i)
        if (int32_t rc = animKeyRgbaIo(d + 4 * i, f); rc < 0) return rc;
    // For kind 1 the colours take 4 to 19, so the eight floats start at 20 and end where the seed
    // lies, at 52.
    float* v = reinterpret_cast<float*>(d + 4 * colours);
    int32_t rc = 0;
    const bool t = text(f), w = writing(f);
    auto D = [](float x) { return double(x); };
    if (kind == 1) {
        uint16_t* seed = u16(k, 52);
        if (!t) {
            rc = binFloats(f, v, 8);
            if (rc >= 0) rc = binWords(f, seed, 1);
        } else if (w) {
            rc = chunkPrintf(f, "\n\tamount1 %g  amount2 %g  amount3 %g  amount4 %g", D(v[0]),
                             D(v[1]), D(v[2]), D(v[3]));
            if (rc >= 0)
                rc = chunkPrintf(f, "\n\tsharpness %g  scale %g,%g,%g  seed %hd", D(v[4]), D(v[5]),
                                 D(v[6]), D(v[7]), static_cast<int16_t>(*seed));
        } else {
            rc = chunkScan(f, 4, "\n\tamount1 %g  amount2 %g  amount3 %g  amount4 %g", &v[0], &v[1],
                           &v[2], &v[3]);
            if (rc >= 0)
                rc = chunkScan(f, 5, "\n\tsharpness %g  scale %g,%g,%g  seed %hd", &v[4], &v[5],
                               &v[6], &v[7], seed);
        }
        // Only read values are limited, and only upwards: the four amounts and the sharpness to 1,
        // the scale to 10. Since fmin prefers a number, a value that is no number becomes the
        // limit.
        if (rc >= 0 && !w) {
            for (int i = 0; i < 5; ++i) v[i] = std::fmin(v[i], 1.0f);
            for (int i = 5; i < 8; ++i) v[i] = std::fmin(v[i], 10.0f);
        }
        return rc;
    }
    if (kind == 2) {
        uint16_t* turb = u16(k, 12);
        float* sharp = fl(k, 16);
        uint16_t* grain = u16(k, 20);
        float* sc = fl(k, 24);
        uint16_t* seed = u16(k, 36);
        if (!t) {
            rc = binFloats(f, sharp, 1);
            if (rc >= 0) rc = binFloats(f, sc, 3);
            // The file keeps the three words together at the end, while in the area they lie
            // between the floats. They go through a local array, which is copied back only after a
            // read.
            uint16_t words[3] = {*turb, *grain, *seed};
            if (rc >= 0) rc = binWords(f, words, 3);
            if (rc >= 0 && !w) *turb = words[0], *grain = words[1], *seed = words[2];
        } else if (w) {
            rc = chunkPrintf(f, "\n\tsharpness %g  scale %g,%g,%g", D(*sharp), D(sc[0]), D(sc[1]),
                             D(sc[2]));
            if (rc >= 0)
                rc = chunkPrintf(f, "\n\tturbulence %hd  grain %hd  seed %hd",
                                 static_cast<int16_t>(*turb), static_cast<int16_t>(*grain),
                                 static_cast<int16_t>(*seed));
        } else {
            rc = chunkScan(f, 4, "\n\tsharpness %g  scale %g,%g,%g", sharp, &sc[0], &sc[1], &sc[2]);
            if (rc >= 0)
                rc = chunkScan(f, 3, "\n\tturbulence %hd grain %hd seed %hd", turb, grain, seed);
        }
        if (rc >= 0 && !w) {
            *sharp = std::fmin(*sharp, 1.0f);
            for (int i = 0; i < 3; ++i) sc[i] = std::fmin(sc[i], 10.0f);
        }
        return rc;
    }
    // Seven floats in a row, so center is a[4] to a[6]; grain at 40 separates them from the scale
    // at 44.
    float* a = fl(k, 12);  // ldratio, rdensity, rwidthvar, rshapevar, center
    uint16_t* grain = u16(k, 40);
    float* sc = fl(k, 44);
    uint16_t* seed = u16(k, 56);
    if (!t) {
        rc = binFloats(f, a, 7);
        if (rc >= 0) rc = binFloats(f, sc, 3);
        uint16_t words[2] = {*grain, *seed};
        if (rc >= 0) rc = binWords(f, words, 2);
        if (rc >= 0 && !w) *grain = words[0], *seed = words[1];
    } else if (w) {
        rc = chunkPrintf(f, "\n\tldratio %g  rdensity %g  rwidthvar %g  rshapevar %g", D(a[0]),
                         D(a[1]), D(a[2]), D(a[3]));
        if (rc >= 0)
            rc = chunkPrintf(f, "\n\tcenter %g,%g,%g  scale %g,%g,%g", D(a[4]), D(a[5]), D(a[6]),
                             D(sc[0]), D(sc[1]), D(sc[2]));
        if (rc >= 0)
            rc = chunkPrintf(f, "\n\tgrain %hd  seed %hd", static_cast<int16_t>(*grain),
                             static_cast<int16_t>(*seed));
    } else {
        rc = chunkScan(f, 4, "\n\tldratio %g rdensity %g rwidthvar %g rshapevar %g", &a[0], &a[1],
                       &a[2], &a[3]);
        if (rc >= 0)
            rc = chunkScan(f, 6, "\n\tcenter %g,%g,%g scale %g,%g,%g", &a[4], &a[5], &a[6], &sc[0],
                           &sc[1], &sc[2]);
        if (rc >= 0) rc = chunkScan(f, 2, "\n\tgrain %hd seed %hd", grain, seed);
    }
    if (rc >= 0 && !w) {
        // The density may go up to 10, the other three ratios only to 1; center and scale stop at
        // 10.
        a[0] = std::fmin(a[0], 1.0f), a[2] = std::fmin(a[2], 1.0f), a[3] = std::fmin(a[3], 1.0f);
        a[1] = std::fmin(a[1], 10.0f);
        for (int i = 4; i < 7; ++i) a[i] = std::fmin(a[i], 10.0f);
        for (int i = 0; i < 3; ++i) sc[i] = std::fmin(sc[i], 10.0f);
    }
    return rc;
}
// The kind at offset 0 decides what follows: 1 is granite, 2 marble and 3 wood, while 0 and 4
// stand for no texture and have no further data.
int32_t procIo(AnimFrame* k, ChunkFile* f) {
    uint16_t* kind = u16(k, 0);
    static const char* const kWords[] = {" <none>", " <granite>", " <marble>", " <wood>",
                                         " <none>"};
    int32_t rc;
    if (!text(f)) {
        rc = binWords(f, kind, 1);
    } else if (writing(f)) {
        // A kind above 4 writes nothing here and is turned away below with errGeneric.
        rc = *kind <= 4 ? chunkPrintf(f, "%s", kWords[*kind]) : 0;
    } else {
        char word[32] = {};
        rc = chunkScan(f, 1, " %31s", word);
        if (rc >= 0) {
            if (std::strcmp(word, "<granite>") == 0)
                *kind = 1;
            else if (std::strcmp(word, "<marble>") == 0)
                *kind = 2;
            else if (std::strcmp(word, "<wood>") == 0)
                *kind = 3;
            else if (std::strcmp(word, "<none>") == 0)
                *kind = 0;
            else
                rc = errRead;
        }
    }
    if (rc < 0) return rc;
    // A binary read takes the kind straight from the file, so it is tested before procBlockIo
    // picks a layout by it.
    if (*kind > 4) return errGeneric;
    if (*kind == 0 || *kind == 4) {
        // Kind 4 becomes 0 on reading; writing leaves the key as it is.
        if (!writing(f)) *kind = 0;
        return 0;
    }
    return procBlockIo(k, *kind, f);
}
int32_t envIo(AnimFrame* k, ChunkFile* f) {
    int32_t rc = imageNameIo(k, 0, "environment", 4, f);
    if (rc < 0) return rc;
    uint16_t* flags = u16(k, 2);
    if (!text(f)) return binWords(f, flags, 1);
    if (writing(f)) return chunkPrintf(f, " flags %hd ", static_cast<int16_t>(*flags));
    return chunkScan(f, 1, "  flags %hd ", flags);
}
int32_t autoIo(AnimFrame* k, ChunkFile* f) {
    int32_t* v = reinterpret_cast<int32_t*>(frameData(k));
    if (!text(f)) {
        int32_t rc = writing(f) ? strmWrite32(f->stream, v, 1) : strmRead32(f->stream, v, 1);
        // The cell has 32 bits but the value is a signed 16-bit one. The low half is kept and its
        // sign extended: 0x0000FFFF becomes -1.
        if (rc >= 0 && !writing(f)) *v = static_cast<int16_t>(*v & 0xFFFF);
        return rc;
    }
    if (writing(f)) return chunkPrintf(f, " auto %hd ", static_cast<int16_t>(*v));
    // The scan writes just 16 bits, so it goes to a local that is then widened into the cell.
    int16_t a = 0;
    int32_t rc = chunkScan(f, 1, " auto %hd ", &a);
    if (rc >= 0) *v = a;
    return rc;
}
// The key keeps a colour and an intensity, the file only their product. A read splits it again:
// the largest channel becomes the intensity and the bytes are the ratios to it. For 2, 1, 0 the
// intensity is 2 and the bytes are 255, 128 and 0.
int32_t lightIo(AnimFrame* k, ChunkFile* f) {
    uint8_t* c = frameData(k);
    float* intensity = fl(k, 4);
    float v[3];
    for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(fraction(c[i]) * double(*intensity));
    int32_t rc;
    if (!text(f)) {
        rc = binFloats(f, v, 3);
    } else if (writing(f)) {
        return chunkPrintf(f, " color %g,%g,%g", double(v[0]), double(v[1]), double(v[2]));
    } else {
        rc = chunkScan(f, 3, " color %g,%g,%g", &v[0], &v[1], &v[2]);
    }
    if (rc < 0 || writing(f)) return rc;
    // A channel that is no number (or infinite) leaves the key as it was.
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) return 0;
    double in = 1;
    // With no channel above 0 this is a negative light: the signs are turned and the intensity
    // gets the minus. Thus -1, -0.5, 0 gives intensity -1 and bytes 255, 128, 0.
    if (!(v[0] > 0) && !(v[1] > 0) && !(v[2] > 0)) {
        for (float& x : v) x = -x;
        in = -1;
    }
    double m = std::fmax(v[0], std::fmax(v[1], v[2]));
    if (m > 0) {
        in *= m;
        for (int i = 0; i < 3; ++i) {
            // Rounded to the nearest byte. A channel below 0 beside a positive one gives a
            // negative ratio and is stored as 0.
            double b = std::floor(v[i] / m * 255 + 0.5);
            c[i] = static_cast<uint8_t>(b < 0 ? 0 : (b > 255 ? 255 : b));
        }
    } else {
        in = 0;
        // All channels 0: a white colour with intensity 0, which avoids dividing by m.
        c[0] = c[1] = c[2] = 255;
    }
    *intensity = static_cast<float>(in);
    return 0;
}
// The key holds near and far as tenths and max as hundredths in 16-bit words, the file holds plain
// numbers: a near of 12.5 is stored as 125, a max of 0.5 as 50.
int32_t fogIo(AnimFrame* k, ChunkFile* f) {
    uint8_t* d = frameData(k);
    int16_t* near = i16(k, 4);
    int16_t* far = i16(k, 6);
    int16_t* max = i16(k, 8);
    // Colour first, then near, far and max, which is the order of the binary form; the text form
    // puts the distances before the colour.
    float v[6] = {float(fraction(d[1])), float(fraction(d[2])), float(fraction(d[3])),
                  float(*near / 10.0),   float(*far / 10.0),    float(*max / 100.0)};
    uint16_t sw = d[0];
    int32_t rc;
    if (!text(f)) {
        rc = binWords(f, &sw, 1);
        if (rc >= 0) rc = binFloats(f, v, 6);
    } else if (writing(f)) {
        return chunkPrintf(f, " fog %hd near %g far %g max %g\n\trgb %g,%g,%g ",
                           static_cast<int16_t>(sw), double(v[3]), double(v[4]), double(v[5]),
                           double(v[0]), double(v[1]), double(v[2]));
    } else {
        int16_t s = 0;
        rc = chunkScan(f, 7, " fog %hd near %g far %g max %g\n\trgb %g,%g,%g ", &s, &v[3], &v[4],
                       &v[5], &v[0], &v[1], &v[2]);
        sw = static_cast<uint16_t>(s);
    }
    if (rc < 0 || writing(f)) return rc;
    d[0] = static_cast<uint8_t>(sw);
    for (int i = 0; i < 3; ++i) d[1 + i] = byteFrom(v[i]);
    // Casting a double that does not fit is undefined, so values stop at the ends of the range. A
    // value that is no number fails the first test and gives -32768.
    auto toI16 = [](double x) -> int16_t {
        if (!(x > -32768)) return -32768;
        if (x >= 32767) return 32767;
        return static_cast<int16_t>(x);
    };
    *near = toI16(double(v[3]) * 10);
    *far = toI16(double(v[4]) * 10);
    // The cap of 100 hundredths holds max to 1.
    int16_t mx = toI16(double(v[5]) * 100);
    *max = mx > 100 ? 100 : mx;
    return 0;
}
int32_t globalEnvIo(AnimFrame* k, ChunkFile* f) {
    uint8_t* d = frameData(k);
    int32_t rc = imageNameIo(k, 4, "globalenviron", 4, f);
    if (rc < 0) return rc;
    // The flags are one byte in the key and a word in the file, so they pass through a local.
    // After a read just the low byte is kept: 0x0102 becomes 0x02.
    uint16_t flags = d[0];
    if (!text(f)) {
        rc = binWords(f, &flags, 1);
        if (rc >= 0) rc = colourIo(d + 1, 3, false, f);
    } else if (writing(f)) {
        rc = chunkPrintf(f, " flags %hd ", static_cast<int16_t>(flags));
        if (rc >= 0) rc = colourIo(d + 1, 3, false, f);
        return rc;
    } else {
        rc = chunkScan(f, 1, " flags %hd ", &flags);
        if (rc >= 0) rc = colourIo(d + 1, 3, false, f);
    }
    if (rc >= 0 && !writing(f)) d[0] = static_cast<uint8_t>(flags);
    return rc;
}
int32_t backgroundIo(AnimFrame* k, ChunkFile* f) {
    uint8_t* d = frameData(k);
    int32_t rc = imageNameIo(k, 6, "background", 32, f);
    if (rc < 0) return rc;
    uint16_t flags = d[0];
    if (!text(f)) {
        rc = binWords(f, &flags, 1);
        if (rc >= 0) rc = colourIo(d + 1, 4, true, f);
    } else if (writing(f)) {
        rc = chunkPrintf(f, " flags %hd ", static_cast<int16_t>(flags));
        if (rc >= 0)
            rc = chunkPrintf(f, "\n\trgb %g,%g,%g alpha %g ", fraction(d[1]), fraction(d[2]),
                             fraction(d[3]), fraction(d[4]));
        return rc;
    } else {
        // Text flags and colour are read in one scan, and the bytes are set only when all five
        // values were found.
        float v[4];
        rc = chunkScan(f, 5, " flags %hd \n\trgb %g,%g,%g alpha %g ", &flags, &v[0], &v[1], &v[2],
                       &v[3]);
        if (rc >= 0)
            for (int i = 0; i < 4; ++i) d[1 + i] = byteFrom(v[i]);
    }
    if (rc >= 0 && !writing(f)) d[0] = static_cast<uint8_t>(flags);
    return rc;
}
// The minimum is kept in hundredths at offset 2: 0.25 in the file is 25 in the key, and a read
// stops at 100.
int32_t raytraceIo(AnimFrame* k, ChunkFile* f) {
    uint16_t* sw = u16(k, 0);
    int16_t* ks = i16(k, 2);
    float v = static_cast<float>(*ks / 100.0);
    int32_t rc;
    if (!text(f)) {
        rc = binWords(f, sw, 1);
        if (rc >= 0) rc = binFloats(f, &v, 1);
    } else if (writing(f)) {
        return chunkPrintf(f, " raytrace %hd min_ks %g ", static_cast<int16_t>(*sw), double(v));
    } else {
        rc = chunkScan(f, 2, " raytrace %hd min_ks %g ", sw, &v);
    }
    if (rc < 0 || writing(f)) return rc;
    double x = double(v) * 100;
    int16_t val = !(x > -32768) ? int16_t(-32768) : (x >= 32767 ? int16_t(32767) : int16_t(x));
    *ks = val > 100 ? 100 : val;
    return 0;
}
// The area holds the name atom at 0, mask, filter area and repeats from 2, the two colours at 8
// and 12, the block size at 16, another atom at 24 and the block pointer at 32. The atom at 24 is
// not part of the file.
int32_t pluginIo(AnimFrame* k, ChunkFile* f) {
    uint8_t* d = frameData(k);
    AtomHandle* name = u16(k, 0);
    uint16_t* words = u16(k, 2);
    uint32_t* size = reinterpret_cast<uint32_t*>(d + 16);
    float c[6];
    for (int i = 0; i < 3; ++i) {
        c[i] = float(fraction(d[8 + i]));
        c[3 + i] = float(fraction(d[12 + i]));
    }
    int32_t rc;
    const bool t = text(f);
    if (writing(f)) {
        const char* nm = *name ? atomGetString(*name) : "(None)";
        if (!nm) nm = "(None)";
        uint8_t* block = static_cast<uint8_t*>(ptrAt(k, 32));
        // Without a block the size goes out as 0 whatever the key says, so that a reader does not
        // wait for bytes that are not there.
        uint16_t sz = static_cast<uint16_t>(block ? *size : 0);
        if (t) {
            rc = chunkPrintf(f,
                             " plugin: %s \n\tmask %hd filter area %hd repeats %hd \n\tfore rgb "
                             "%g,%g,%g back rgb %g,%g,%g\n\tsize %hd ",
                             nm, static_cast<int16_t>(words[0]), static_cast<int16_t>(words[1]),
                             static_cast<int16_t>(words[2]), double(c[0]), double(c[1]),
                             double(c[2]), double(c[3]), double(c[4]), double(c[5]),
                             static_cast<int16_t>(sz));
        } else {
            rc = strmWriteCountedString(f->stream, nm);
            if (rc >= 0) rc = binWords(f, words, 3);
            if (rc >= 0) rc = binFloats(f, c, 6);
            if (rc >= 0) rc = binWords(f, &sz, 1);
        }
        // The block follows as raw bytes in the text form too.
        if (rc >= 0 && sz) rc = strmWrite(f->stream, block, sz);
        return rc;
    }
    char nm[256] = {};
    uint16_t sz = 0;
    if (t) {
        int16_t s = 0;
        // The name is the rest of its line less the blank the writer puts
        // after it, so a name with blanks reads back whole.
        const int32_t n = strmScanLine(f->stream, nm, int32_t(sizeof nm) - 1, " plugin: ");
        rc = n < 0 ? errRead : 0;
        if (n > 0 && nm[n - 1] == ' ') nm[n - 1] = 0;
        if (rc >= 0)
            rc = chunkScan(f, 10,
                           "\tmask %hd filter area %hd repeats %hd \n\tfore rgb "
                           "%g,%g,%g back rgb %g,%g,%g\n\tsize %hd",
                           &words[0], &words[1], &words[2], &c[0], &c[1], &c[2], &c[3], &c[4],
                           &c[5], &s);
        // The block starts right after the one blank behind the size.
        char blank = 0;
        if (rc >= 0) rc = strmRead(f->stream, &blank, 1);
        if (s < 0) rc = errRead;
        sz = static_cast<uint16_t>(s);
    } else {
        rc = strmReadCountedString(f->stream, nm, sizeof nm);
        if (rc >= 0) rc = binWords(f, words, 3);
        if (rc >= 0) rc = binFloats(f, c, 6);
        if (rc >= 0) rc = binWords(f, &sz, 1);
    }
    if (rc < 0) return rc;
    // Tested against what is left of the chunk before memory is taken and before the key is
    // changed.
    if (sz > chunkBytesLeft(f)) return errBadFormat;
    for (int i = 0; i < 3; ++i) {
        d[8 + i] = byteFrom(c[i]);
        d[12 + i] = byteFrom(c[3 + i]);
    }
    atomRelease(*name);
    *name = std::strcmp(nm, "(None)") == 0 ? 0 : atomIntern(nm);
    *size = sz;
    if (sz) {
        // The block is handed to the key only once it has been read in full; until then a failure
        // frees it here. The key frees it in slotDestroy.
        void* block = memAlloc(sz);
        if (!block) return errNoMemory;
        rc = strmRead(f->stream, block, sz);
        if (rc < 0) {
            memFree(block);
            return rc;
        }
        setPtr(k, 32, block);
    }
    return 0;
}

// The table of key types. References and owned blocks do not fit the
// 32-bit words of the described areas: Look keeps its target and pending
// path at 24 and 32, Nail its object at 16, PluginFilter its block at 32,
// behind what get data and set data copy.
const KeyType kKeys[] = {
    {kFtLook, 48, kDescLook, sizeof kDescLook, lookIo, -1},
    {kFtRotate, 16, kDescRotate, sizeof kDescRotate, rotateIo, -1},
    {kFtMove, 12, kDescMove, sizeof kDescMove, moveIo, -1},
    {kFtScale, 48, kDescScale, sizeof kDescScale, scaleIo, -1},
    {kFtDeform, 12, kDescMove, sizeof kDescMove, moveIo, -1},
    {kFtTime, 12, nullptr, 0, timeIo, -1},
    {kFtMatRect, 16, kDescMatRect, sizeof kDescMatRect, matRectIo, -1},
    {kFtColor, 4, kDescColor, sizeof kDescColor, colorIo, -1},
    {kFtSurface, 16, kDescSurface, sizeof kDescSurface, surfaceIo, -1},
    {kFtBump, 26, kDescBump, sizeof kDescBump, bumpIo, 0},
    {kFtTexture, 26, kDescBump, sizeof kDescBump, textureIo, 0},
    {kFtProcTexture, 60, nullptr, 0, procIo, -1},
    {kFtEnvironment, 4, kDescEnv, sizeof kDescEnv, envIo, 0},
    {kFtAutoFacet, 4, kDescAuto, sizeof kDescAuto, autoIo, -1},
    {kFtLightColor, 8, kDescLight, sizeof kDescLight, lightIo, -1},
    {kFtFog, 10, kDescFog, sizeof kDescFog, fogIo, -1},
    {kFtGlobalEnv, 6, kDescGlobalEnv, sizeof kDescGlobalEnv, globalEnvIo, 4},
    {kFtBackground, 8, kDescBackground, sizeof kDescBackground, backgroundIo, 6},
    {kFtRaytrace, 4, kDescRaytrace, sizeof kDescRaytrace, raytraceIo, -1},
    {kFtPluginFilter, 40, kDescPlugin, sizeof kDescPlugin, pluginIo, -1},
    {kFtNail, 24, kDescNail, sizeof kDescNail, nailIo, -1},
    {kFtJoint, 24, kDescJoint, sizeof kDescJoint, jointIo, -1},
    {kFtVertex, 12, kDescMove, sizeof kDescMove, moveIo, -1},
    {kFtInvisible, 2, kDescInvisible, sizeof kDescInvisible, invisibleIo, -1},
};
// Filled one by one by classFor; a class id of 0 marks an entry not yet set up.
AnimFrameClass gClasses[kFrameTypeCount];

// Null for a type without a row. animFrameCreateOwn refuses such types, so the slot functions
// below use the result without a test.
const KeyType* keyType(uint16_t type) {
    for (const KeyType& k : kKeys)
        if (k.type == type) return &k;
    return nullptr;
}
// The length callers see: the data area without the engine's own words
// (Look keeps its pending path, PluginFilter its block, Nail its object
// behind the described area).
int32_t visibleLength(uint16_t type) {
    switch (type) {
        case kFtLook:
            return 24;
        case kFtPluginFilter:
            // Ends right behind the atom at 24, which callers do see; the block pointer at 32
            // stays hidden.
            return 26;
        case kFtNail:
            return 16;
        case kFtTime:
            // A Time key shows no data to callers, although its area has 12 bytes.
            return 0;
        default:
            return keyType(type)->length;
    }
}

int32_t slotLength(AnimFrame* k) {
    return visibleLength(animFrameGetType(k));
}
// Returns the size in bytes and sets the table. The layout of a ProcTexture key depends on its
// kind, so it has no fixed table in kKeys and one is picked here at each call; kinds without data
// give null and 0.
int32_t slotDesc(AnimFrame* k, const uint16_t** out) {
    const uint16_t type = animFrameGetType(k);
    if (type == kFtProcTexture) {
        switch (*u16(k, 0)) {
            case 1:
                *out = kDescGranite;
                return sizeof kDescGranite;
            case 2:
                *out = kDescMarble;
                return sizeof kDescMarble;
            case 3:
                *out = kDescWood;
                return sizeof kDescWood;
            default:
                *out = nullptr;
                return 0;
        }
    }
    const KeyType* kt = keyType(type);
    *out = kt->desc;
    return kt->descBytes;
}
int32_t slotSerialize(AnimFrame* k, ChunkFile* f) {
    return keyType(animFrameGetType(k))->io(k, f);
}
// Gives back what the key owns before the key itself is freed: the image name, the pending path of
// a Look key, and both atoms and the block of a PluginFilter key. The target of a Look key and the
// object of a Nail key are only referred to and are left alone.
int32_t slotDestroy(void* obj) {
    AnimFrame* k = static_cast<AnimFrame*>(obj);
    const uint16_t type = animFrameGetType(k);
    const KeyType* kt = keyType(type);
    if (kt->imageAt >= 0) atomRelease(*u16(k, kt->imageAt));
    if (type == kFtLook) memFree(ptrAt(k, 32));
    if (type == kFtPluginFilter) {
        atomRelease(*u16(k, 0));
        atomRelease(*u16(k, 24));
        memFree(ptrAt(k, 32));
    }
    // A key may be destroyed while in a segment, or before it was ever put in one, as the failure
    // paths of slotDuplicate do.
    listRemoveIfLinked(&k->link);
    return objFreeDefault(obj);
}
// Copies the area bytewise and then makes the copy own its parts. An atom needs a reference of its
// own, and a pointer to an owned block has to be cleared or replaced before the copy can be
// deleted, or slotDestroy would free the source's memory.
int32_t slotDuplicate(AnimFrame* k, AnimFrame** out) {
    const uint16_t type = animFrameGetType(k);
    const KeyType* kt = keyType(type);
    AnimFrame* c = nullptr;
    *out = nullptr;
    if (animFrameCreateOwn(type, &c) < 0) return errGeneric;
    animFrameCopyBase(k, c);
    std::memcpy(frameData(c), frameData(k), size_t(kt->length));
    if (kt->imageAt >= 0) (void)atomAddRef(*u16(c, kt->imageAt));
    if (type == kFtLook) {
        setPtr(c, 24, nullptr);
        setPtr(c, 32, nullptr);
        // The copy does not take over the target pointer. It gets the target's path, or the
        // source's pending path, and stays unresolved until animLookKeyResolveTarget runs on it.
        if (*u16(k, 2) & 1) {
            char* buf = static_cast<char*>(memCalloc(256));
            int32_t rc = buf ? 0 : errNoMemory;
            void* target = ptrAt(k, 24);
            const char* pending = static_cast<const char*>(ptrAt(k, 32));
            if (rc >= 0 && target)
                rc = nodeGetPathName(nullptr, target, buf, 256) < 0 ? errNoMemory : 0;
            else if (rc >= 0 && pending)
                animCopyName(buf, 256, pending);
            if (rc < 0) {
                // The path buffer does not belong to the copy yet, so deleting the copy would not
                // free it.
                memFree(buf);
                animFrameDelete(c);
                return errNoMemory;
            }
            setPtr(c, 32, buf);
        }
    }
    if (type == kFtNail) {
        void* pinned = nullptr;
        // The copy takes whatever object animNailKeyRetarget names for it, in place of the pointer
        // copied with the area.
        if (int32_t rc = animNailKeyRetarget(ptrAt(k, 16), &pinned); rc < 0) {
            animFrameDelete(c);
            return rc;
        }
        setPtr(c, 16, pinned);
    }
    if (type == kFtPluginFilter) {
        (void)atomAddRef(*u16(c, 0));
        (void)atomAddRef(*u16(c, 24));
        // Cleared before the copy is made: if memDup fails, deleting the new key must not free the
        // source's block.
        setPtr(c, 32, nullptr);
        void* block = ptrAt(k, 32);
        uint32_t size = *reinterpret_cast<uint32_t*>(frameData(k) + 16);
        // A block without a size, or a size without a block, gives a copy that has no block.
        if (block && size) {
            void* copy = nullptr;
            if (memDup(block, &copy, size) < 0) {
                animFrameDelete(c);
                return errNoMemory;
            }
            setPtr(c, 32, copy);
        }
    }
    *out = c;
    return 0;
}
// Types without an image name give 0, as does a key with none set. Otherwise the key takes the
// atom that fileArchiveCopyTexture returns, and the same value is the result.
int16_t slotArchive(AnimFrame* k, const char* directory) {
    const KeyType* kt = keyType(animFrameGetType(k));
    if (kt->imageAt < 0) return 0;
    AtomHandle* a = u16(k, kt->imageAt);
    if (!*a) return 0;
    *a = fileArchiveCopyTexture(atomGetString(*a), directory, *a);
    return static_cast<int16_t>(*a);
}

// Sets up the class at its first use. The type indexes gClasses directly, so it must have been
// checked before; animFrameCreateOwn does that by finding its row in kKeys.
AnimFrameClass* classFor(uint16_t type) {
    AnimFrameClass* c = &gClasses[type];
    if (c->base.classId) return c;
    animFrameClassInit(c, type);
    c->base.destroy = slotDestroy;
    c->duplicate = slotDuplicate;
    c->serialize = slotSerialize;
    c->dataLength = slotLength;
    c->dataDescription = slotDesc;
    c->archiveFiles = slotArchive;
    return c;
}
}  // namespace

// Creates a key with header and data area in one block. The io functions release or test atoms and
// pointers already in the area, so those have to start out as 0.
int32_t animFrameCreateOwn(uint16_t type, AnimFrame** out) {
    *out = nullptr;
    const KeyType* kt = keyType(type);
    if (!kt) return errGeneric;
    AnimFrame* k = nullptr;
    int32_t extra = 0;
    int32_t rc = animFrameNew(&k, classFor(type),
                              static_cast<int32_t>(sizeof(AnimFrame)) + kt->length + extra);
    if (rc < 0) return rc;
    // Makes the rotation 1, 0, 0, 0, the identity quaternion with its real part first.
    if (type == kFtRotate) fl(k, 0)[0] = 1;
    // The 48 bytes are the 12 floats of the scale matrix, so a new key leaves the size unchanged.
    if (type == kFtScale) std::memcpy(fl(k, 0), kMxIdentity.m, 48);
    *out = k;
    return 0;
}

// Moves the names gathered by resolveImageName to the caller, who then has to free them. If the
// slot already holds a list, that list stays and the gathered names are dropped.
void animKeysTakeMissingFiles(char** slot) {
    if (!gMissing) return;
    if (!*slot) {
        size_t n = std::strlen(gMissing) + 1;
        char* copy = static_cast<char*>(memAlloc(n));
        // Without memory the gathered names are kept, so a later call can still deliver them.
        if (!copy) return;
        std::memcpy(copy, gMissing, n);
        *slot = copy;
    }
    memFree(gMissing);
    gMissing = nullptr;
}

// Turns the pending path into a target. Without a path or a current scene it returns errGeneric
// and changes nothing, so a key can be tried again once there is a scene.
int32_t animLookKeyResolveTarget(AnimFrame* key) {
    char* pending = static_cast<char*>(ptrAt(key, 32));
    void* scene = sceneGetCurrent();
    if (!pending || !scene) return errGeneric;
    void* found = nullptr;
    int32_t rc = nodeFindByPath(scene, &found, pending);
    setPtr(key, 24, rc >= 0 ? found : nullptr);
    // The path is used up whether or not the object was found. After a failed search the key has
    // neither target nor path, and a second call returns errGeneric.
    memFree(pending);
    setPtr(key, 32, nullptr);
    return rc;
}
