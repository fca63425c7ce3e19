// Material node: creation, defaults, copies, equality, the owner's table
// and the "Mat1"/"PrTx" chunk; see material.h.
#include "core/base/stringids.h"
#include "core/scene/material/material.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/scan.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/poly/polyh.h"

namespace {
// Keeps a surface material as a tree node and moves it to and from model files. The class record
// below is filled on first use and routes the node code's destroy, parent, duplicate, serialize
// and draw calls to the functions here. Saving converts the material's small integers to real
// numbers. Loading gathers those numbers in a Real first and converts them once the whole chunk
// has been read. A parented material is also listed in its owner's table at the slot given by its
// id, and the file path handles are counted references that copying and destroying must balance.
NodeClassRecord gMatClass = {};
constexpr double kDeg = 57.29577951307855;
constexpr double kRad = 0.017453292519944444;
// Longest path in characters, without the terminator: 149 is accepted, 150 is errOverflow.
constexpr int32_t kPathLimit = 149;
constexpr int32_t kWordBuffer = 1100;  // the scan engine's longest field, and its terminator

// The answer for kAspectKind is the bare value 1 used as a yes, not an address, so it must not be
// dereferenced.
void* matAspect(void* obj, int16_t code) {
    (void)obj;
    return code == kAspectKind ? reinterpret_cast<void*>(uintptr_t{1}) : nullptr;
}

// Null covers both no owner and an owner that offers no material table; the callers treat the two
// alike.
FaceMaterialTable* tableOf(void* owner) {
    return owner ? static_cast<FaceMaterialTable*>(nodeGetAspect(owner, kAspectMaterials))
                 : nullptr;
}

// Lists the material in the new owner's table at slot m->id, growing the table when needed. The id
// must therefore be set before the parent is. The parent link is stored first and stays even when
// the table is missing or cannot grow.
void* matSetParent(void* obj, void* parent) {
    MaterialNode* m = static_cast<MaterialNode*>(obj);
    m->head.parent = parent;
    FaceMaterialTable* t = tableOf(parent);
    // An index the int16_t table cannot hold stays out of it: growing to
    // it would wrap the capacity negative and clear memory before the table.
    if (!t || m->id >= kFaceMaterialLimit) return parent;
    // Capacity grows in steps of four until the id fits: with capacity 4 and id 9 it goes 4, 8,
    // 12.
    int32_t cap = t->capacity;
    while (cap <= m->id) cap += 4;
    // The clip still leaves room for this material, because ids at or above the limit have already
    // returned.
    if (cap > kFaceMaterialLimit) cap = kFaceMaterialLimit;
    if (cap != t->capacity) {
        // The result goes to a local first, so a failed growth leaves the table's own pointer and
        // capacity as they were.
        void* grown = memRealloc(t->entries, size_t(cap) * sizeof(FaceMaterialEntry));
        if (!grown) {
            (void)msgBoxInfo(kStrFatalError, kStrOutOfMemory);
            return parent;
        }
        t->entries = static_cast<FaceMaterialEntry*>(grown);
        // Only the new tail is cleared. A high id can skip slots, and the scans up to count read
        // those gaps, so they must hold null rather than leftover memory.
        std::memset(t->entries + t->capacity, 0,
                    size_t(cap - t->capacity) * sizeof(FaceMaterialEntry));
        t->capacity = static_cast<int16_t>(cap);
    }
    // Count is one past the highest slot used, not the number of materials: a single material with
    // id 5 gives a count of 6.
    if (t->count <= m->id) t->count = static_cast<int16_t>(m->id + 1);
    t->entries[m->id].material = m;
    return parent;
}

// Undoes what the material holds elsewhere before the node itself goes: its table slots, its three
// path references and its place as the edited material.
int32_t matDestroy(void* obj) {
    MaterialNode* m = static_cast<MaterialNode*>(obj);
    if (FaceMaterialTable* t = tableOf(m->head.parent)) {
        // The scan goes by pointer over the whole table, not by id, so each slot that names this
        // material is emptied. Count is left alone, which keeps the indices of the other materials
        // unchanged.
        for (int32_t i = 0; i < t->count; ++i) {
            if (t->entries[i].material == m) t->entries[i].material = nullptr;
        }
    }
    atomRelease(m->envFile);
    atomRelease(m->texFile);
    atomRelease(m->bumpFile);
    m->envFile = m->texFile = m->bumpFile = 0;
    // The editor must not keep a pointer to a node that is about to be destroyed.
    if (matEditedGet() == m) matEditedClear();
    // Comes last because the steps above still read the node's fields.
    return nodeDestroyDefault(obj);
}

// The copy is created without a parent, and out is written only on success. Children are not
// copied here; matClone adds the animation script itself.
int32_t matDuplicate(void* obj, void** out) {
    MaterialNode* src = static_cast<MaterialNode*>(obj);
    MaterialNode* d = nullptr;
    int32_t rc = matCreate(nullptr, &d);
    if (rc < 0) return rc;
    // Copying starts at the shader field so that the new node keeps the head matCreate gave it.
    // The raw copy also duplicates the three path handles, so each one needs a reference of its
    // own; otherwise destroying both nodes would release it twice.
    const size_t from = offsetof(MaterialNode, shader);
    std::memcpy(reinterpret_cast<char*>(d) + from, reinterpret_cast<const char*>(src) + from,
                sizeof(MaterialNode) - from);
    (void)atomAddRef(d->envFile);
    (void)atomAddRef(d->texFile);
    (void)atomAddRef(d->bumpFile);
    *out = d;
    return 0;
}

// Drawing has no output of its own here; it reloads the editor's states when this is the material
// being edited.
int32_t matDraw(void* obj, DrawContext* req) {
    (void)req;
    MaterialNode* m = static_cast<MaterialNode*>(obj);
    if (matEditedGet() == m) matToEditor(m);
    return 0;
}

void ensureClass() {
    // A nonzero classId marks the record as already set up, so matCreate can call this each time
    // at little cost.
    if (gMatClass.base.classId) return;
    nodeClassInit(&gMatClass, kClassMaterial);
    // The slots are set after nodeClassInit so that nothing it fills in can replace them.
    gMatClass.base.destroy = matDestroy;
    gMatClass.base.aspect = matAspect;
    gMatClass.base.setParent = matSetParent;
    gMatClass.base.duplicate = matDuplicate;
    gMatClass.base.serialize = matSerialize;
    gMatClass.draw = matDraw;
}

// Turns the stored cosine into whole degrees from 0 to 180, rounded to nearest. The default
// cosine, that of 0.5585 radians, gives 32.
uint8_t autofacetAngle(float facetCos) {
    // Rounding may leave a cosine slightly outside -1 to 1, where acos has no result, so it is
    // clamped first.
    double c = facetCos > 1 ? 1 : (facetCos < -1 ? -1 : facetCos);
    return static_cast<uint8_t>(static_cast<int32_t>(std::acos(c) * kDeg + 0.5));
}

// Rounds halves upward and clamps to lo and hi. The range tests are made on the double, before the
// cast, because casting an out-of-range double to an integer is undefined.
int32_t roundClamp(double v, int32_t lo, int32_t hi) {
    double r = std::floor(v + 0.5);
    if (!(r >= lo)) return lo;  // NaN too
    return r > hi ? hi : static_cast<int32_t>(r);
}
// Maps 0 to 1 onto 0 to 255: 0.5 becomes 127.5 and rounds to 128. A byte written as c/255 comes
// back as the same byte.
uint8_t colourByte(float v) {
    return static_cast<uint8_t>(roundClamp(v * 255.0, 0, 255));
}
// Maps 0 to 1 onto whole percent: 0.37 gives 37, and 1.5 is held at 100.
uint8_t percentByte(float v) {
    return static_cast<uint8_t>(roundClamp(v * 100.0, 0, 100));
}

// The file's real values of one material, before conversion.
struct Real {
    float rgb[3], alpha, ka, ks, exp, ior;
    // In file order: tex is offset u, offset v, repeat u, repeat v; bump has the same four and
    // then the amplitude.
    float tex[4], bump[5];
    // Sized for the largest procedural kind, granite, which needs 24 reals; the three words below
    // are sized for marble.
    float proc[24];
    uint16_t words[3];
};

bool writing(const ChunkFile* f) {
    return f->mode == kChunkModeWrite;
}
bool text(const ChunkFile* f) {
    return f->form == kChunkFormText;
}

// The procedural values as the file holds them, in file order.
int32_t procToFile(const MaterialNode* m, float* v, uint16_t* w) {
    // Counts the reals written and is the return value. The words are not counted; their number
    // per kind is in kProcWords.
    int32_t n = 0;
    // The first three bytes are 255ths and the fourth is a percentage, so 255, 0, 51, 100 is
    // stored as 1, 0, 0.2, 1.
    auto colour = [&](const uint8_t* c) {
        for (int i = 0; i < 3; ++i) v[n++] = float(c[i] * 0.00392156862745098);
        v[n++] = float(c[3] * 0.01);
    };
    auto real = [&](float x) { v[n++] = float(x * 0.01); };
    switch (m->procKind) {
        // Granite fills 24 reals: four colours of four, four amounts, the sharpness and three
        // scales, plus one word.
        case 1: {
            const GraniteParams& g = m->proc.granite;
            for (auto& c : g.color) colour(c);
            for (float a : g.amount) real(a);
            real(g.sharpness);
            for (float s : g.scale) real(s);
            w[0] = g.seed;
            return n;
        }
        case 2: {
            const MarbleParams& k = m->proc.marble;
            colour(k.stoneColor);
            colour(k.veinColor);
            real(k.sharpness);
            for (float s : k.scale) real(s);
            // The order of the words is part of the file format and must match procFromFile:
            // turbulence, grain, seed.
            w[0] = k.turbulence, w[1] = k.grain, w[2] = k.seed;
            return n;
        }
        case 3: {
            const WoodParams& d = m->proc.wood;
            colour(d.lightColor);
            colour(d.darkColor);
            real(d.lightDarkRatio), real(d.ringDensity), real(d.ringWidthVariation),
                real(d.ringShapeVariation);
            for (float c : d.center) real(c);
            for (float s : d.scale) real(s);
            w[0] = d.grain, w[1] = d.seed;
            return n;
        }
        default:
            return 0;
    }
}

// The inverse of procToFile. Values are taken purely by position, so the order in each case must
// stay the same in both functions. procKind must already be set, which the subrecord readers do.
void procFromFile(MaterialNode* m, const float* v, const uint16_t* w) {
    int32_t n = 0;
    auto colour = [&](uint8_t* c) {
        for (int i = 0; i < 3; ++i) c[i] = colourByte(v[n++]);
        c[3] = percentByte(v[n++]);
    };
    // Limited from above only; a value that is no number reads as 0.
    auto scaled = [&](int32_t limit) {
        // With limit 1000, 2.5 becomes 250 and 12 is cut from 1200 to 1000, while -0.5 stays as
        // -50.
        double r = std::floor(v[n++] * 100.0 + 0.5);
        if (std::isnan(r)) return 0.0f;
        return float(r > limit ? limit : r);
    };
    // Clears the bytes the chosen kind does not use as well, since matEqual compares the whole
    // parameter block byte by byte.
    std::memset(&m->proc, 0, sizeof m->proc);
    switch (m->procKind) {
        case 1: {
            GraniteParams& g = m->proc.granite;
            for (auto& c : g.color) colour(c);
            for (float& a : g.amount) a = scaled(100);
            g.sharpness = scaled(100);
            for (float& s : g.scale) s = scaled(1000);
            g.seed = w[0];
            return;
        }
        case 2: {
            MarbleParams& k = m->proc.marble;
            colour(k.stoneColor);
            colour(k.veinColor);
            k.sharpness = scaled(100);
            for (float& s : k.scale) s = scaled(1000);
            k.turbulence = w[0], k.grain = w[1], k.seed = w[2];
            return;
        }
        case 3: {
            WoodParams& d = m->proc.wood;
            colour(d.lightColor);
            colour(d.darkColor);
            d.lightDarkRatio = scaled(100);
            d.ringDensity = scaled(1000);
            d.ringWidthVariation = scaled(100);
            d.ringShapeVariation = scaled(100);
            for (float& c : d.center) c = scaled(1000);
            for (float& s : d.scale) s = scaled(1000);
            d.grain = w[0], d.seed = w[1];
            return;
        }
        default:
            return;
    }
}

// Indexed by procKind, so the order is none, granite, marble, wood. The counts must agree with
// what procToFile stores: marble is two colours, sharpness and three scales, 8 + 1 + 3 = 12; wood
// is 8 + 4 + 3 + 3 = 18.
constexpr int32_t kProcFloats[4] = {0, 24, 12, 18};
constexpr int32_t kProcWords[4] = {0, 1, 3, 2};
constexpr char kProcLetter[4] = {0, 'g', 'm', 'w'};

// Layout: the 16-bit index, three bytes for shader, facet and angle, eight reals, then optional
// subrecords. Each step runs only while rc is not negative, so the first failure is what the
// caller gets.
int32_t writeBinary(MaterialNode* m, ChunkFile* f, uint16_t index) {
    FileStream* s = f->stream;
    uint8_t letters[3] = {
        static_cast<uint8_t>(m->shader == kShaderFlat ? 'f'
                                                      : (m->shader == kShaderMetal ? 'm' : 'p')),
        static_cast<uint8_t>(m->facet == kFacetFaceted ? 'f'
                                                       : (m->facet == kFacetSmooth ? 's' : 'a')),
        autofacetAngle(m->facetCos)};
    // Flat shading stores ka, ks and exp as 0, so a flat material reads back with zeros in these
    // whatever it held before saving.
    const bool flat = m->shader == kShaderFlat;
    // The order is fixed by matChunkRead: red, green, blue, alpha, ka, ks, exp, ior. The ior byte
    // counts fiftieths, so 50 is written as 1.0.
    float head[8] = {float(m->red * 0.00392156862745098),  float(m->green * 0.00392156862745098),
                     float(m->blue * 0.00392156862745098), float(m->alpha * 0.01),
                     flat ? 0.0f : float(m->ka * 0.01),    flat ? 0.0f : float(m->ks * 0.01),
                     flat ? 0.0f : float(m->exp * 0.01),   float(m->ior * 0.02)};
    int32_t rc = strmWrite16(s, &index, 1);
    if (rc >= 0) rc = strmWrite(s, letters, 3);
    if (rc >= 0) rc = strmWrite32(s, head, 8);
    // A subrecord opens with its letter, a colon and the map flags. The reader uses the colon to
    // tell a subrecord from other data.
    auto open = [&](char kind, uint8_t flags) {
        uint8_t b[3] = {static_cast<uint8_t>(kind), ':', flags};
        return strmWrite(s, b, 3);
    };
    if (rc >= 0 && m->envFile) {
        rc = open('e', m->envFlags);
        if (rc >= 0) rc = strmWriteCountedString(s, atomGetString(m->envFile));
    }
    // A procedural texture takes the place of a texture file: with procKind set, texFile is not
    // written even if the material still has one.
    if (rc >= 0 && m->texFile && m->procKind == 0) {
        float v[4] = {float(m->texOffsetU * 0.001), float(m->texOffsetV * 0.001),
                      float(m->texRepeatU * 0.01), float(m->texRepeatV * 0.01)};
        rc = open('t', m->texFlags);
        if (rc >= 0) rc = strmWriteCountedString(s, atomGetString(m->texFile));
        if (rc >= 0) rc = strmWrite32(s, v, 4);
    } else if (rc >= 0 && m->procKind >= 1 && m->procKind <= 3) {
        float v[24];
        uint16_t w[3];
        // n equals kProcFloats for this kind, which is the number of reals the reader will ask
        // for.
        int32_t n = procToFile(m, v, w);
        rc = open(kProcLetter[m->procKind], 0);
        if (rc >= 0) rc = strmWrite32(s, v, n);
        if (rc >= 0) rc = strmWrite16(s, w, kProcWords[m->procKind]);
    }
    if (rc >= 0 && m->bumpFile) {
        float v[5] = {float(m->bumpOffsetU * 0.001), float(m->bumpOffsetV * 0.001),
                      float(m->bumpRepeatU * 0.01), float(m->bumpRepeatV * 0.01),
                      float(m->bumpAmp * 0.01)};
        rc = open('b', m->bumpFlags);
        if (rc >= 0) rc = strmWriteCountedString(s, atomGetString(m->bumpFile));
        if (rc >= 0) rc = strmWrite32(s, v, 5);
    }
    return rc;
}

// Writes the same values in the same order as writeBinary, as labelled text. The labels are
// matched again by the scan formats in matChunkRead and readSubrecordsText, so a change here needs
// the same change there.
int32_t writeText(MaterialNode* m, ChunkFile* f, uint16_t index) {
    const char* shader =
        m->shader == kShaderFlat ? "flat" : (m->shader == kShaderMetal ? "metal" : "phong");
    // Holds the longest form, "auto180", with room to spare.
    char facet[16];
    if (m->facet == kFacetFaceted)
        std::strcpy(facet, "faceted");
    else if (m->facet == kFacetSmooth)
        std::strcpy(facet, "smooth");
    else
        std::snprintf(facet, sizeof facet, "auto%hd",
                      static_cast<int16_t>(autofacetAngle(m->facetCos)));
    const bool flat = m->shader == kShaderFlat;
    int32_t rc = chunkPrintf(f, "\nmat# %ld\nshader: %s  facet: %s\nrgb %g,%g,%g",
                             static_cast<long>(index), shader, facet, m->red * 0.00392156862745098,
                             m->green * 0.00392156862745098, m->blue * 0.00392156862745098);
    if (rc >= 0)
        rc = chunkPrintf(f, "\nalpha %g  ka %g  ks %g  exp %g  ior %g", m->alpha * 0.01,
                         flat ? 0.0 : m->ka * 0.01, flat ? 0.0 : m->ks * 0.01,
                         flat ? 0.0 : m->exp * 0.01, m->ior * 0.02);
    // Gives an empty string for a handle without text, so that strlen and the %s below have
    // something valid to read.
    auto path = [](AtomHandle h) {
        const char* t = atomGetString(h);
        return t ? t : "";
    };
    if (rc >= 0 && m->envFile) {
        const char* p = path(m->envFile);
        // The path follows its length directly, so "sky map.tif" is written as "11sky map.tif".
        // The count lets the path contain spaces, and the blank after it is what readPath checks
        // for.
        rc = chunkPrintf(f, "\nenvironment: %d%s \nflags %hd", static_cast<int>(std::strlen(p)), p,
                         static_cast<int16_t>(m->envFlags));
    }
    if (rc >= 0 && m->texFile && m->procKind == 0) {
        const char* p = path(m->texFile);
        rc = chunkPrintf(f, "\ntexture: %d%s \noffset %g,%g  repeats %g,%g  flags %hd",
                         static_cast<int>(std::strlen(p)), p, m->texOffsetU * 0.001,
                         m->texOffsetV * 0.001, m->texRepeatU * 0.01, m->texRepeatV * 0.01,
                         static_cast<int16_t>(m->texFlags));
    } else if (rc >= 0 && m->procKind >= 1 && m->procKind <= 3) {
        float v[24];
        // These print as signed 16-bit numbers: a seed of 40000 appears as -25536, and the
        // reader's cast back to unsigned restores 40000.
        uint16_t w[3];
        (void)procToFile(m, v, w);
        auto d = [&](int i) { return double(v[i]); };
        if (m->procKind == 1) {
            // The indices into v follow procToFile: 0 to 15 are the four colours, 16 to 19 the
            // amounts, 20 the sharpness and 21 to 23 the scale.
            rc = chunkPrintf(f, "\ngranite:\nrgba1 %g,%g,%g,%g  rgba2 %g,%g,%g,%g", d(0), d(1),
                             d(2), d(3), d(4), d(5), d(6), d(7));
            if (rc >= 0)
                rc = chunkPrintf(f, "\nrgba3 %g,%g,%g,%g  rgba4 %g,%g,%g,%g", d(8), d(9), d(10),
                                 d(11), d(12), d(13), d(14), d(15));
            if (rc >= 0)
                rc = chunkPrintf(f, "\namount1 %g  amount2 %g  amount3 %g  amount4 %g", d(16),
                                 d(17), d(18), d(19));
            if (rc >= 0)
                rc = chunkPrintf(f, "\nsharpness %g  scale %g,%g,%g  seed %hd", d(20), d(21), d(22),
                                 d(23), static_cast<int16_t>(w[0]));
        } else if (m->procKind == 2) {
            rc = chunkPrintf(f, "\nmarble:\nstonergba %g,%g,%g,%g  veinrgba %g,%g,%g,%g", d(0),
                             d(1), d(2), d(3), d(4), d(5), d(6), d(7));
            if (rc >= 0)
                rc = chunkPrintf(f, "\nsharpness %g  scale %g,%g,%g", d(8), d(9), d(10), d(11));
            if (rc >= 0)
                rc = chunkPrintf(f, "\nturbulence %hd  grain %hd  seed %hd",
                                 static_cast<int16_t>(w[0]), static_cast<int16_t>(w[1]),
                                 static_cast<int16_t>(w[2]));
        } else {
            // For wood, 0 to 7 are the light and dark colours, 8 to 11 the ring values, 12 to 14
            // the centre and 15 to 17 the scale.
            rc = chunkPrintf(f, "\nwood:\nspringrgba %g,%g,%g,%g  summerrgba %g,%g,%g,%g", d(0),
                             d(1), d(2), d(3), d(4), d(5), d(6), d(7));
            if (rc >= 0)
                rc = chunkPrintf(f, "\nldratio %g  rdensity %g  rwidthvar %g  rshapevar %g", d(8),
                                 d(9), d(10), d(11));
            if (rc >= 0)
                rc = chunkPrintf(f, "\ncenter %g,%g,%g  scale %g,%g,%g", d(12), d(13), d(14), d(15),
                                 d(16), d(17));
            if (rc >= 0)
                rc = chunkPrintf(f, "\ngrain %hd  seed %hd", static_cast<int16_t>(w[0]),
                                 static_cast<int16_t>(w[1]));
        }
    }
    if (rc >= 0 && m->bumpFile) {
        const char* p = path(m->bumpFile);
        rc = chunkPrintf(f, "\nbump: %d%s \noffset %g,%g  repeats %g,%g  amp %g  flags %hd",
                         static_cast<int>(std::strlen(p)), p, m->bumpOffsetU * 0.001,
                         m->bumpOffsetV * 0.001, m->bumpRepeatU * 0.01, m->bumpRepeatV * 0.01,
                         m->bumpAmp * 0.01, static_cast<int16_t>(m->bumpFlags));
    }
    return rc;
}

// A scanned word: errOverflow past the path limit.
int32_t scanWord(ChunkFile* f, char* buf) {
    // The buffer must hold 1025 bytes, more than a valid path needs, so that an overlong word is
    // read and then rejected instead of being quietly cut to a legal length.
    if (strmScanf(f->stream, "%1024s", buf) != 1) return errRead;
    return std::strlen(buf) > size_t(kPathLimit) ? errOverflow : 0;
}

// A path in the counted form ("%d" and that many bytes) or as one word.
// The counted form is tried first where a writer of this version wrote
// it; a path that begins with digits and does not fit the count falls
// back to the word form.
int32_t readPath(ChunkFile* f, bool counted, char* out) {
    if (counted) {
        // Remembered so that a failed try at the counted form can start over from the same place.
        int32_t pos = strmTell(f->stream);
        int32_t len = -1;
        // The length is checked before any byte is read: it must fit the caller's buffer and must
        // not run past the end of this chunk.
        if (pos >= 0 && strmScanf(f->stream, " %d", &len) == 1 && len >= 0 && len <= kPathLimit &&
            len <= chunkBytesLeft(f)) {
            if (strmRead(f->stream, out, len) >= 0) {
                out[len] = 0;
                char next = 0;
                // The count is believed only if a blank or a line end follows the path, as the
                // writer puts there.
                if (strmRead(f->stream, &next, 1) >= 0 && (next == ' ' || next == '\n')) return 0;
            }
        } else if (len > kPathLimit) {
            return errOverflow;
        }
        if (strmSeek(f->stream, pos, 0) < 0) return errRead;
    }
    return scanWord(f, out);
}

// Reads labelled subrecords until the chunk runs out or an unknown word comes up. Handles and
// flags go straight into the material; the reals wait in r for matChunkRead to convert.
int32_t readSubrecordsText(MaterialNode* m, ChunkFile* f, bool counted, Real* r) {
    char word[kWordBuffer];
    // Larger than the path limit because the word form may store up to 1025 bytes before its
    // length is checked.
    char path[kWordBuffer];
    for (;;) {
        // Two bytes or more are needed for another label; less is the normal end of the chunk.
        if (chunkBytesLeft(f) < 2) return 0;
        int32_t pos = strmTell(f->stream);
        if (pos < 0 || strmScanf(f->stream, "%1024s", word) != 1) {
            (void)strmSeek(f->stream, pos, 0);
            return 0;
        }
        int16_t flags = 0;
        int32_t rc = 0;
        if (!std::strcmp(word, "environment:")) {
            rc = readPath(f, counted, path);
            if (rc >= 0) rc = chunkScan(f, 1, " flags %hd", &flags);
            if (rc < 0) return rc;
            // The old handle is released only after the whole subrecord has been read, so a failed
            // read leaves the material with a handle it still owns.
            atomRelease(m->envFile);
            m->envFile = atomIntern(path);
            m->envFlags = static_cast<uint8_t>(flags | kMapInUse);
        } else if (!std::strcmp(word, "texture:")) {
            rc = readPath(f, counted, path);
            if (rc >= 0)
                rc = chunkScan(f, 5, " offset %g,%g repeats %g,%g flags %hd", &r->tex[0],
                               &r->tex[1], &r->tex[2], &r->tex[3], &flags);
            if (rc < 0) return rc;
            atomRelease(m->texFile);
            m->texFile = atomIntern(path);
            m->texFlags = static_cast<uint8_t>(flags | kMapInUse);
            // The texture and the procedural kinds exclude each other, so the last one in the
            // chunk decides procKind.
            m->procKind = 0;
        } else if (!std::strcmp(word, "bump:")) {
            rc = readPath(f, counted, path);
            if (rc >= 0)
                rc = chunkScan(f, 6, " offset %g,%g repeats %g,%g amp %g flags %hd", &r->bump[0],
                               &r->bump[1], &r->bump[2], &r->bump[3], &r->bump[4], &flags);
            if (rc < 0) return rc;
            atomRelease(m->bumpFile);
            m->bumpFile = atomIntern(path);
            m->bumpFlags = static_cast<uint8_t>(flags | kMapInUse);
        } else if (!std::strcmp(word, "granite:")) {
            float* v = r->proc;
            int16_t seed = 0;
            rc = chunkScan(f, 8, "\nrgba1 %g,%g,%g,%g rgba2 %g,%g,%g,%g", v, v + 1, v + 2, v + 3,
                           v + 4, v + 5, v + 6, v + 7);
            if (rc >= 0)
                rc = chunkScan(f, 8, "\nrgba3 %g,%g,%g,%g rgba4 %g,%g,%g,%g", v + 8, v + 9, v + 10,
                               v + 11, v + 12, v + 13, v + 14, v + 15);
            if (rc >= 0)
                rc = chunkScan(f, 4, "\namount1 %g amount2 %g amount3 %g amount4 %g", v + 16,
                               v + 17, v + 18, v + 19);
            if (rc >= 0)
                rc = chunkScan(f, 5, "\nsharpness %g scale %g,%g,%g seed %hd", v + 20, v + 21,
                               v + 22, v + 23, &seed);
            if (rc < 0) return rc;
            // Scanned as signed and stored as unsigned, which reverses the cast made when writing.
            r->words[0] = static_cast<uint16_t>(seed);
            m->texFlags = 0;
            m->procKind = 1;
        } else if (!std::strcmp(word, "marble:")) {
            float* v = r->proc;
            int16_t w[3] = {};
            rc = chunkScan(f, 8, "\nstonergba %g,%g,%g,%g veinrgba %g,%g,%g,%g", v, v + 1, v + 2,
                           v + 3, v + 4, v + 5, v + 6, v + 7);
            if (rc >= 0)
                rc = chunkScan(f, 4, "\nsharpness %g scale %g,%g,%g", v + 8, v + 9, v + 10, v + 11);
            if (rc >= 0)
                rc = chunkScan(f, 3, "\nturbulence %hd grain %hd seed %hd", &w[0], &w[1], &w[2]);
            if (rc < 0) return rc;
            for (int i = 0; i < 3; ++i) r->words[i] = static_cast<uint16_t>(w[i]);
            m->texFlags = 0;
            m->procKind = 2;
        } else if (!std::strcmp(word, "wood:")) {
            float* v = r->proc;
            int16_t w[2] = {};
            rc = chunkScan(f, 8, "\nspringrgba %g,%g,%g,%g summerrgba %g,%g,%g,%g", v, v + 1, v + 2,
                           v + 3, v + 4, v + 5, v + 6, v + 7);
            if (rc >= 0)
                rc = chunkScan(f, 4, "\nldratio %g rdensity %g rwidthvar %g rshapevar %g", v + 8,
                               v + 9, v + 10, v + 11);
            if (rc >= 0)
                rc = chunkScan(f, 6, "\ncenter %g,%g,%g scale %g,%g,%g", v + 12, v + 13, v + 14,
                               v + 15, v + 16, v + 17);
            if (rc >= 0) rc = chunkScan(f, 2, "\ngrain %hd seed %hd", &w[0], &w[1]);
            if (rc < 0) return rc;
            r->words[0] = static_cast<uint16_t>(w[0]);
            r->words[1] = static_cast<uint16_t>(w[1]);
            m->texFlags = 0;
            m->procKind = 3;
        } else {
            // An unknown word ends the loop without an error, with the stream put back in front of
            // it.
            return strmSeek(f->stream, pos, 0) < 0 ? errRead : 0;
        }
    }
}

int32_t readCounted(FileStream* s, char* out) {
    int32_t rc = strmReadCountedString(s, out, kPathLimit + 1);
    return rc;
}

int32_t readSubrecordsBinary(MaterialNode* m, ChunkFile* f, Real* r) {
    FileStream* s = f->stream;
    // Exactly the size readCounted passes on as its limit: 149 characters and the terminator.
    char path[kPathLimit + 1];
    for (;;) {
        // An opening takes three bytes, so fewer than that cannot start a subrecord.
        if (chunkBytesLeft(f) < 3) return 0;
        int32_t pos = strmTell(s);
        uint8_t b[3];
        if (pos < 0 || strmRead(s, b, 3) < 0) return 0;
        // Without the colon these bytes are not a subrecord; the stream goes back to where they
        // began and reading ends normally.
        if (b[1] != ':') return strmSeek(s, pos, 0) < 0 ? errRead : 0;
        int32_t rc = 0;
        switch (b[0]) {
            case 'e':
                rc = readCounted(s, path);
                if (rc < 0) return rc;
                atomRelease(m->envFile);
                m->envFile = atomIntern(path);
                m->envFlags = static_cast<uint8_t>(b[2] | kMapInUse);
                break;
            case 't':
                rc = readCounted(s, path);
                if (rc >= 0) rc = strmRead32(s, r->tex, 4);
                if (rc < 0) return rc;
                atomRelease(m->texFile);
                m->texFile = atomIntern(path);
                m->texFlags = static_cast<uint8_t>(b[2] | kMapInUse);
                m->procKind = 0;
                break;
            case 'g':
            case 'm':
            case 'w': {
                // Turns the letter into the procKind number, which also indexes the two count
                // tables.
                int16_t kind = b[0] == 'g' ? 1 : (b[0] == 'm' ? 2 : 3);
                rc = strmRead32(s, r->proc, kProcFloats[kind]);
                if (rc >= 0) rc = strmRead16(s, r->words, kProcWords[kind]);
                if (rc < 0) return rc;
                // The flags byte is kept as stored, without kMapInUse, because no texture file
                // belongs to a procedural kind.
                m->texFlags = b[2];
                m->procKind = kind;
                break;
            }
            case 'b':
                rc = readCounted(s, path);
                if (rc >= 0) rc = strmRead32(s, r->bump, 5);
                if (rc < 0) return rc;
                atomRelease(m->bumpFile);
                m->bumpFile = atomIntern(path);
                m->bumpFlags = static_cast<uint8_t>(b[2] | kMapInUse);
                break;
            default:
                break;  // only its three bytes
        }
    }
}
}  // namespace

// Makes a material node, attached to parent if one is given. When attaching fails, the new node is
// deleted again and the error is returned, so the caller has nothing to clean up.
int32_t matCreate(void* parent, MaterialNode** out) {
    ensureClass();
    int32_t rc = nodeCreate(out, &gMatClass, sizeof(MaterialNode));
    if (rc < 0) return rc;
    (*out)->head.flags |= kNodeMember;
    if (parent) {
        rc = nodeAttachChild(parent, *out);
        if (rc < 0) (void)nodeDeleteAndClear(out);
    }
    return rc;
}

// A free-standing flat, faceted material, or null if the node cannot be made. In stored units,
// alpha 100 is fully opaque, ior 50 is 1.0 and a repeat of 100 is one repeat.
MaterialNode* matNewPlain() {
    MaterialNode* m = nullptr;
    if (matCreate(nullptr, &m) < 0) return nullptr;
    m->shader = kShaderFlat;
    m->facet = kFacetFaceted;
    m->alpha = 100;
    m->ior = 50;
    m->texRepeatU = m->texRepeatV = 100;
    m->bumpRepeatU = m->bumpRepeatV = m->bumpAmp = 100;
    // 0.5585 radians is 32 degrees, the angle used if the facet mode is later set to auto.
    m->facetCos = static_cast<float>(std::cos(0.5585053606382222));
    return m;
}

void matDelete(MaterialNode* m) {
    if (m) (void)nodeDeleteTree(m);
}

// Copies the material and, if it has one, its animation script child. The result has no parent and
// belongs to the caller.
MaterialNode* matClone(MaterialNode* m) {
    void* copy = nullptr;
    if (nodeDuplicate(m, &copy) < 0 || !copy) return nullptr;
    if (void* script = nodeFindChild(m, kClassAnimScript)) {
        void* s2 = nullptr;
        // A script that cannot be copied or attached does not fail the clone. A copy left
        // unattached has no owner, so it is deleted here.
        if (nodeDuplicate(script, &s2) >= 0 && s2 && nodeAttachChild(copy, s2) < 0)
            (void)nodeDeleteTree(s2);
    }
    return static_cast<MaterialNode*>(copy);
}

// Returns 0 for the first slot and also when the material has no owner table or is not listed, so
// 0 alone does not prove membership.
uint16_t matIndexInOwner(const MaterialNode* m) {
    FaceMaterialTable* t = tableOf(m->head.parent);
    if (!t) return 0;
    for (int32_t i = 0; i < t->count; ++i) {
        if (t->entries[i].material == m) return static_cast<uint16_t>(i);
    }
    return 0;
}

int32_t matSerialize(void* obj, ChunkFile* f) {
    MaterialNode* m = static_cast<MaterialNode*>(obj);
    return writing(f) ? matChunkWrite(m, f) : matChunkRead(m, f);
}

int32_t matChunkWrite(MaterialNode* m, ChunkFile* f) {
    uint16_t index = matIndexInOwner(m);
    // Procedural materials are written as PrTx version 0.1 and the others as Mat1 version 0.6. The
    // 6 matters when reading text, as it announces counted paths.
    int32_t rc = m->procKind != 0 ? objfileBeginChunk(f, chunkTag("PrTx"), 0, 1, m, m->head.parent)
                                  : objfileBeginChunk(f, chunkTag("Mat1"), 0, 6, m, m->head.parent);
    if (rc >= 0) rc = text(f) ? writeText(m, f, index) : writeBinary(m, f, index);
    // The chunk is closed even after a failed write, but the earlier error is the one returned.
    int32_t end = objfileEndChunk(f);
    return rc < 0 ? rc : end;
}

// Reads either chunk form, then converts the gathered reals. On an error the shader, facet and
// maps may already have been changed, so the material should not be used as if it were untouched.
int32_t matChunkRead(MaterialNode* m, ChunkFile* f) {
    const bool prtx = f->tag == chunkTag("PrTx");
    if (prtx ? !(f->major == 0 && f->minor == 1)
             : !(f->tag == chunkTag("Mat1") && f->major == 0 && f->minor >= 3 && f->minor <= 6))
        return errWrongVersion;
    const int32_t minor = f->minor;
    // Older Mat1 versions lack fields: 0.3 has two letters and seven reals, 0.4 adds ior, 0.5 adds
    // the angle byte, and 0.6 adds counted paths in text.
    const bool hasAngle = prtx || minor >= 5;
    const bool hasIor = prtx || minor >= 4;
    Real r = {};
    // Stands when the version has no ior; 1.0 is converted to the byte 50 below.
    r.ior = 1.0f;
    int16_t index = 0;
    // Used when the file gives no angle: for binary versions before 0.5, and for faceted or smooth
    // in text.
    int32_t angle = 30;
    char shaderWord[kWordBuffer], facetWord[kWordBuffer];
    int32_t rc = 0;
    if (text(f)) {
        rc = chunkScan(f, 6, "\nmat# %hd\nshader: %1024s facet: %1024s\nrgb %g,%g,%g", &index,
                       shaderWord, facetWord, &r.rgb[0], &r.rgb[1], &r.rgb[2]);
        if (rc >= 0 && (std::strlen(shaderWord) > size_t(kPathLimit) ||
                        std::strlen(facetWord) > size_t(kPathLimit)))
            rc = errOverflow;
        if (rc >= 0)
            rc =
                chunkScan(f, 4, "\nalpha %g  ka %g  ks %g  exp %g", &r.alpha, &r.ka, &r.ks, &r.exp);
        // Scanned on its own because version 0.3 ends the line after exp.
        if (rc >= 0 && hasIor) rc = chunkScan(f, 1, " ior %g", &r.ior);
        if (rc < 0) return rc;
        // Any word other than flat or metal counts as phong, as the binary letters do below.
        m->shader = !std::strcmp(shaderWord, "flat")    ? kShaderFlat
                    : !std::strcmp(shaderWord, "metal") ? kShaderMetal
                                                        : kShaderPhong;
        if (!std::strcmp(facetWord, "faceted")) {
            m->facet = kFacetFaceted;
        } else if (!std::strcmp(facetWord, "smooth")) {
            m->facet = kFacetSmooth;
        } else {
            m->facet = kFacetAuto;
            int16_t a = 0;
            // "auto45" gives 45; a word without a readable number gives 0.
            angle = strScanText(facetWord, "auto%hd", &a) == 1 ? a : 0;
        }
        // PrTx text has counted paths in its one version, Mat1 text only from 0.6 on.
        rc = readSubrecordsText(m, f, !prtx ? minor >= 6 : true, &r);
    } else {
        uint8_t letters[3] = {0, 0, 30};
        rc = strmRead16(f->stream, &index, 1);
        // The third byte is asked for only if the version has it; otherwise the preset 30 remains.
        if (rc >= 0) rc = strmRead(f->stream, letters, hasAngle ? 3 : 2);
        float head[8];
        if (rc >= 0) rc = strmRead32(f->stream, head, hasIor ? 8 : 7);
        if (rc < 0) return rc;
        m->shader =
            letters[0] == 'f' ? kShaderFlat : (letters[0] == 'm' ? kShaderMetal : kShaderPhong);
        m->facet =
            letters[1] == 'f' ? kFacetFaceted : (letters[1] == 's' ? kFacetSmooth : kFacetAuto);
        angle = static_cast<int8_t>(letters[2]);
        std::memcpy(r.rgb, head, sizeof r.rgb);
        r.alpha = head[3], r.ka = head[4], r.ks = head[5], r.exp = head[6];
        if (hasIor) r.ior = head[7];
        rc = readSubrecordsBinary(m, f, &r);
    }
    if (rc < 0) return rc;
    // The index becomes the id and so a table slot. A negative one has to be refused here, because
    // the cast to unsigned below would turn -1 into 65535.
    if (index < 0 || index >= kFaceMaterialLimit) return errBadFormat;
    m->facetCos = static_cast<float>(std::cos(angle * kRad));
    m->red = colourByte(r.rgb[0]);
    m->green = colourByte(r.rgb[1]);
    m->blue = colourByte(r.rgb[2]);
    m->alpha = percentByte(r.alpha);
    m->ka = percentByte(r.ka);
    m->ks = percentByte(r.ks);
    m->exp = percentByte(r.exp);
    // Fiftieths again: 1.5 is stored as 75, and the top of 250 stands for 5.0.
    m->ior = static_cast<uint8_t>(roundClamp(r.ior * 50.0, 0, 250));
    if (m->procKind == 0) {
        if (m->texFile) {
            // Offsets are thousandths held within one full unit either way, so 0.25 becomes 250.
            // Repeats are hundredths up to 300 either way, which keeps them inside int16_t.
            m->texOffsetU = static_cast<int16_t>(roundClamp(r.tex[0] * 1000.0, -1000, 1000));
            m->texOffsetV = static_cast<int16_t>(roundClamp(r.tex[1] * 1000.0, -1000, 1000));
            m->texRepeatU = static_cast<int16_t>(roundClamp(r.tex[2] * 100.0, -30000, 30000));
            m->texRepeatV = static_cast<int16_t>(roundClamp(r.tex[3] * 100.0, -30000, 30000));
        }
    } else {
        // Runs after the subrecords because it needs the final procKind to know how to read
        // r.proc.
        procFromFile(m, r.proc, r.words);
    }
    if (m->bumpFile) {
        m->bumpOffsetU = static_cast<int16_t>(roundClamp(r.bump[0] * 1000.0, -1000, 1000));
        m->bumpOffsetV = static_cast<int16_t>(roundClamp(r.bump[1] * 1000.0, -1000, 1000));
        m->bumpRepeatU = static_cast<int16_t>(roundClamp(r.bump[2] * 100.0, -30000, 30000));
        m->bumpRepeatV = static_cast<int16_t>(roundClamp(r.bump[3] * 100.0, -30000, 30000));
        m->bumpAmp = static_cast<int16_t>(roundClamp(r.bump[4] * 100.0, -30000, 30000));
    }
    m->id = static_cast<uint16_t>(index);
    return 0;
}

// Compares what the material looks like, not its name, id or place in the tree, and skips values
// that have no effect in the current mode.
int32_t matEqual(const MaterialNode* a, const MaterialNode* b) {
    if (a->shader != b->shader || a->red != b->red || a->green != b->green || a->blue != b->blue ||
        a->alpha != b->alpha || a->ka != b->ka || a->ks != b->ks || a->exp != b->exp ||
        a->facet != b->facet || a->ior != b->ior)
        return 0;
    // The angle has a meaning only in auto mode, so faceted or smooth materials may differ in it
    // and still be equal.
    if (a->facet == kFacetAuto && a->facetCos != b->facetCos) return 0;
    if (a->envFile != b->envFile || a->texFile != b->texFile || a->bumpFile != b->bumpFile)
        return 0;
    // The handles are already known to match, so testing a's file covers both. Without a file the
    // placement values are ignored.
    if (a->texFile && (a->texOffsetU != b->texOffsetU || a->texOffsetV != b->texOffsetV ||
                       a->texRepeatU != b->texRepeatU || a->texRepeatV != b->texRepeatV))
        return 0;
    if (a->bumpFile && (a->bumpOffsetU != b->bumpOffsetU || a->bumpOffsetV != b->bumpOffsetV ||
                        a->bumpRepeatU != b->bumpRepeatU || a->bumpRepeatV != b->bumpRepeatV ||
                        a->bumpAmp != b->bumpAmp))
        return 0;
    // With no procedural texture on either side, leftover parameter bytes do not count.
    if (a->procKind == 0 && b->procKind == 0) return 1;
    // A byte comparison of the whole block, so unused bytes must match too and 0.0 differs from
    // -0.0.
    return a->procKind == b->procKind && std::memcmp(&a->proc, &b->proc, sizeof a->proc) == 0 ? 1
                                                                                              : 0;
}

// Compares the groups named by a list of int codes from 1 to 16 that must end with 0, as in
// matFieldsEqual(a, b, 2, 6, 0) for colour and procedural kind. Without the 0 the loop would read
// arguments that were not passed. Returns 1, 0, or errBadInput for a code out of range.
int32_t matFieldsEqual(const MaterialNode* a, const MaterialNode* b, ...) {
    va_list args;
    va_start(args, b);
    int32_t result = 1;
    for (;;) {
        int32_t code = va_arg(args, int32_t);
        if (code == 0) break;
        if (code > 16 || code < 0) {
            result = errBadInput;
            break;
        }
        bool eq = true;
        switch (code) {
            case 1:
                eq = a->shader == b->shader;
                break;
            case 2:
                eq = a->red == b->red && a->green == b->green && a->blue == b->blue &&
                     a->alpha == b->alpha;
                break;
            case 3:
                eq = a->ka == b->ka && a->ks == b->ks && a->exp == b->exp;
                break;
            case 4:
                eq = a->facet == b->facet;
                break;
            case 5:
                eq = a->ior == b->ior;
                break;
            case 6:
                eq = a->procKind == b->procKind;
                break;
            case 7:
                eq = a->texFile == b->texFile;
                break;
            case 8:
                eq = a->envFile == b->envFile;
                break;
            case 9:
                eq = a->bumpFile == b->bumpFile;
                break;
            case 10:
                // Flags and placement only; the file itself is code 7. Codes 11 and 12 leave the
                // file out in the same way.
                eq = a->texFlags == b->texFlags && a->texOffsetU == b->texOffsetU &&
                     a->texOffsetV == b->texOffsetV && a->texRepeatU == b->texRepeatU &&
                     a->texRepeatV == b->texRepeatV;
                break;
            case 11:
                eq = a->envFlags == b->envFlags;
                break;
            case 12:
                eq = a->bumpFlags == b->bumpFlags && a->bumpOffsetU == b->bumpOffsetU &&
                     a->bumpOffsetV == b->bumpOffsetV && a->bumpRepeatU == b->bumpRepeatU &&
                     a->bumpRepeatV == b->bumpRepeatV && a->bumpAmp == b->bumpAmp;
                break;
            case 13:
                eq = a->facetCos == b->facetCos;
                break;
            case 14:
                // Codes 14 to 16 read the block in their own layout without looking at procKind,
                // so they mean something only when the kind is known, for example by also asking
                // for code 6.
                eq = std::memcmp(&a->proc.granite, &b->proc.granite, sizeof(GraniteParams)) == 0;
                break;
            case 15:
                eq = std::memcmp(&a->proc.marble, &b->proc.marble, sizeof(MarbleParams)) == 0;
                break;
            case 16:
                eq = std::memcmp(&a->proc.wood, &b->proc.wood, sizeof(WoodParams)) == 0;
                break;
            default:
                break;
        }
        // The loop goes on after a difference, so a bad code later in the list is still reported.
        if (!eq) result = 0;
    }
    va_end(args);
    return result;
}

// Copies the groups whose bits are set in mask from s to d: 1 colour, 2 shader and surface values,
// 4 facet, 8 texture, 16 bump, 32 environment, 64 procedural. A mask of 5 copies colour and facet.
// Id and parent are left alone, so d keeps its table slot.
void matCopyFields(MaterialNode* d, uint32_t mask, const MaterialNode* s) {
    // The new reference is taken before the old one is released. If both materials share a handle,
    // releasing first could drop its last reference.
    auto file = [](AtomHandle* dst, AtomHandle src) {
        (void)atomAddRef(src);
        atomRelease(*dst);
        *dst = src;
    };
    // Alpha is not part of this group; it goes with the shader values under bit 2.
    if (mask & 1) d->red = s->red, d->green = s->green, d->blue = s->blue;
    if (mask & 2)
        d->shader = s->shader, d->alpha = s->alpha, d->ka = s->ka, d->ks = s->ks, d->exp = s->exp,
        d->ior = s->ior;
    if (mask & 4) d->facet = s->facet, d->facetCos = s->facetCos;
    // Copies the texture file and its settings but not procKind; to switch between a file and a
    // procedural texture, bit 64 is needed as well.
    if (mask & 8) {
        file(&d->texFile, s->texFile);
        d->texFlags = s->texFlags;
        d->texOffsetU = s->texOffsetU, d->texOffsetV = s->texOffsetV;
        d->texRepeatU = s->texRepeatU, d->texRepeatV = s->texRepeatV;
        d->texExtra = s->texExtra;
        d->texFrame = s->texFrame;
        std::memcpy(d->texAux, s->texAux, sizeof d->texAux);
    }
    if (mask & 16) {
        file(&d->bumpFile, s->bumpFile);
        d->bumpFlags = s->bumpFlags;
        d->bumpOffsetU = s->bumpOffsetU, d->bumpOffsetV = s->bumpOffsetV;
        d->bumpRepeatU = s->bumpRepeatU, d->bumpRepeatV = s->bumpRepeatV;
        d->bumpAmp = s->bumpAmp;
        d->bumpFrame = s->bumpFrame;
    }
    if (mask & 32) {
        file(&d->envFile, s->envFile);
        d->envFlags = s->envFlags;
        d->envFrame = s->envFrame;
    }
    // The kind and its parameters travel together, since the kind decides how the block is read.
    if (mask & 64) {
        d->procKind = s->procKind;
        d->proc = s->proc;
    }
}
