// Packet writers: each packet is written field by field in the writer's
// byte order (little-endian), after a header that starts at a multiple of
// 4 bytes of the stream; variable payloads end in zero bytes to the next
// multiple of 4. The words a payload begins with that held the original
// writer's bookkeeping are written 0.
#include "core/render/renderer/packet.h"

#include <cstring>

#include "core/render/camera.h"
#include "core/render/image_desc.h"
#include "core/render/prims/prim_data.h"
#include "core/render/stream.h"
#include "core/render/table_format.h"
#include "core/render/util.h"

namespace vlr {

namespace {

// Field writer over a stream; the first failure sticks.
struct Out {
    Stream* s;
    // Once this is non-zero the field writers do nothing, so a packet writer can chain its fields
    // and return rc once at the end.
    RenderStatus rc = 0;
    // A length of 0 never reaches the stream, which lets text() pass a null pointer with no
    // characters. Whatever code storeStream fails with becomes WRITE_ERROR.
    void bytes(const void* p, uint32_t n) {
        if (rc == 0 && n > 0 && storeStream(s, p, n) != 0) rc = rsWriteError;
    }
    void u8(uint8_t v) { bytes(&v, 1); }
    // Shifts fix the order whatever the host's own byte order: 0x1234 is written as 34 12.
    void u16(uint16_t v) {
        const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        bytes(b, 2);
    }
    void u32(uint32_t v) {
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        bytes(b, 4);
    }
    // The bits are copied, not converted: 1.0f goes out as 0x3F800000, in bytes 00 00 80 3F.
    void f32(float v) {
        uint32_t w;
        std::memcpy(&w, &v, 4);
        u32(w);
    }
    void floats(const float* v, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) f32(v[i]);
    }
    void zeros(uint32_t n) {
        static const uint8_t kZero[64] = {};
        // Written in blocks of up to 64 bytes, so 100 zeros take 64 and then 36; the test of rc
        // ends the loop after a failure.
        while (n > 0 && rc == 0) {
            const uint32_t k = n < 64 ? n : 64;
            bytes(kZero, k);
            n -= k;
        }
    }
    // A text field of n bytes, NUL-padded (at most n - 1 characters kept).
    void text(const char* t, uint32_t n) {
        // n must be at least 1, as n - 1 is unsigned. In a 16-byte field "PxlTable" gives 8
        // characters and 8 zeros; a 70-character text in 64 bytes keeps 63 and a closing zero. A
        // null text gives zeros throughout.
        const size_t len = t ? std::strlen(t) : 0;
        const uint32_t k = static_cast<uint32_t>(len < n - 1 ? len : n - 1);
        bytes(t, k);
        zeros(n - k);
    }
};

// Bytes missing to the next multiple of 4: 5 gives 3, and 8 gives 0 because the outer mask turns 4
// into 0.
uint32_t pad4(uint32_t n) {
    return (4 - (n & 3)) & 3;
}

// Copies a header failure into the caller's Out, so the writer can return o.rc and later field
// writes would be skipped.
RenderStatus header(Out* o, uint8_t cls, uint32_t type, uint32_t user, uint32_t length) {
    if (RenderStatus rc = putPacketHeader(o->s, cls, type, user, length); rc != 0) o->rc = rc;
    return o->rc;
}

// Counts the closing NUL, and gives 1 for null to match the empty text written in its place. The
// result has 16 bits, so a text may hold at most 65534 characters.
uint16_t strLength(const char* t) {
    return static_cast<uint16_t>((t ? std::strlen(t) : 0) + 1);
}

}  // namespace

// Goes by the stream's running position: at 22 it writes 2 zeros, at 24 none.
RenderStatus alignPacketStream(Stream* s) {
    Out o{s};
    o.zeros(pad4(s->position));
    return o.rc;
}

// The alignment zeros come before the header and belong to no packet's length. The length is
// written ahead of the payload and not patched later, so a writer must know its exact size in
// advance: a wrong sum would make a reader lose the next header.
RenderStatus putPacketHeader(Stream* s, uint8_t cls, uint32_t type, uint32_t user,
                             uint32_t length) {
    if (RenderStatus rc = alignPacketStream(s); rc != 0) return rc;
    Out o{s};
    o.u32(kPacketMagic);
    o.u8(cls);
    o.u8(1);
    o.u8(1);
    o.u8(0);
    o.u32(type);
    o.u32(user);
    o.u32(length);
    return o.rc;
}

RenderStatus putMatrixPac(Stream* s, int32_t op, const float m[16], uint32_t user) {
    Out o{s};
    // 76 = two zero words (8) + op (4) + 16 floats (64).
    if (header(&o, kPacClassState, kPacMatrix, user, 76) != 0) return o.rc;
    o.u32(0), o.u32(0);
    o.u32(static_cast<uint32_t>(op));
    o.floats(m, 16);
    return o.rc;
}

RenderStatus putCameraPac(Stream* s, const RenderCamera* c, uint32_t user) {
    Out o{s};
    // 144 = two zero words (8) + projection and flags (4) + four vectors (48) + four distances and
    // angles (16) + matrix (64) + spare (4). A field added below has to be added to this sum.
    if (header(&o, kPacClassGeometry, kPacCamera, user, 144) != 0) return o.rc;
    o.u32(0), o.u32(0);
    o.u16(c->projection);
    o.u16(c->cameraFlags);
    o.floats(c->eye, 3);
    o.floats(c->target, 3);
    o.floats(c->forward, 3);
    o.floats(c->up, 3);
    o.f32(c->fieldOfView);
    o.f32(c->viewSize);
    o.f32(c->nearDist);
    o.f32(c->farDist);
    o.floats(c->matrix, 16);
    o.u32(c->spare);
    return o.rc;
}

RenderStatus putPrcLstPac(Stream* s, const ProcListPac* l, uint32_t user) {
    const int16_t n = l->count < 0 ? 0 : l->count;
    // Attributes count only when there is both an array and a positive count; a negative text
    // count is likewise taken as 0.
    const int16_t a = l->attributes && l->attributeCount > 0 ? l->attributeCount : 0;
    // 24 bytes of fixed fields, then 2 for each attribute and each text length, then the texts
    // with their NULs. One text "abc" without attributes gives 24 + 2 + 4 = 30, padded to 32.
    uint32_t len = 24 + 2u * a + 2u * n;
    for (int16_t i = 0; i < n; ++i) len += strLength(l->strings[i]);
    const uint32_t pad = pad4(len);
    Out o{s};
    // The padding is counted in the length here, unlike in putTextPac.
    if (header(&o, kPacClassState, kPacProcList, user, len + pad) != 0) return o.rc;
    o.u32(0), o.u32(0);
    o.u16(l->kind);
    o.u16(0);
    o.u16(static_cast<uint16_t>(n));
    o.u16(static_cast<uint16_t>(a));
    o.u32(0), o.u32(0);
    for (int16_t i = 0; i < a; ++i) o.u16(static_cast<uint16_t>(l->attributes[i]));
    // All lengths precede the texts, so a reader can locate each text before reading any. They
    // come from the same strLength that made up the packet length, which keeps the two in step.
    for (int16_t i = 0; i < n; ++i) o.u16(strLength(l->strings[i]));
    for (int16_t i = 0; i < n; ++i) {
        const char* t = l->strings[i] ? l->strings[i] : "";
        o.bytes(t, strLength(t));
    }
    o.zeros(pad);
    return o.rc;
}

namespace {

// Pairs a name with the function that fills in its version; the table in putRdrNewPac is written
// in its own order.
struct Component {
    const char* name;
    void (*version)(VersionRecord*);
};

// Reports the system version for components listed without a version function of their own.
void presentVersion(VersionRecord* v) {
    getSystemVersion(v);
}

}  // namespace

void PxlLogVer(VersionRecord* v) {
    presentVersion(v);
}

RenderStatus putRdrNewPac(Stream* s, const RendererStartInfo* info, uint32_t user) {
    static const Component kComponents[] = {
        {"PxlCommon", presentVersion}, {"PxlLnDraw", PxlLnDrawVerS}, {"PxlLog", PxlLogVer},
        {"PxlRender", PxlRenderVerS},  {"PxlScanLn", PxlScanLnVerS}, {"PxlSdwVol", PxlSdwVolVerS},
        {"PxlStub", PxlStubVer},       {"PxlSystem", PxlSystemVer},  {"PxlTable", PxlTableVer},
        {"PxlTbXInt", PxlTbXIntVerS},  {"PxlTbXFmt", PxlTbXFmtVerS},
    };
    constexpr uint16_t c = sizeof kComponents / sizeof kComponents[0];
    // 0 stands for no options at all; an empty option text has length 1 for its NUL, so a reader
    // can tell the two apart.
    const uint16_t optLen = info->options ? strLength(info->options) : 0;
    const int32_t t = info->tableNames ? info->tableNameCount : 0;
    // 152 covers the fields up to the 12 zeros, and each component takes 16 + 3 * 2 + 9 + 129 =
    // 160. With 11 components and neither options nor tables the payload is 152 + 1760 = 1912
    // bytes, which needs no padding.
    uint32_t len = 152 + 160u * c + optLen + 2u * static_cast<uint32_t>(t);
    for (int32_t i = 0; i < t; ++i) len += strLength(info->tableNames[i]);
    const uint32_t pad = pad4(len);
    Out o{s};
    if (header(&o, kPacClassRenderer, kPacRendererStart, user, len + pad) != 0) return o.rc;
    const ImageDesc* img = info->image;
    // Without an image an empty descriptor is written in its place, so the fixed part keeps its
    // layout.
    ImageDesc none{};
    if (img == nullptr) img = &none;
    o.u32(0), o.u32(0);
    o.u32(static_cast<uint32_t>(info->kind));
    o.u16(static_cast<uint16_t>(img->xRes));
    o.u16(static_cast<uint16_t>(img->yRes));
    o.f32(img->pixelAspectX);
    o.f32(img->pixelAspectY);
    o.u16(static_cast<uint16_t>(img->filterType));
    o.u16(static_cast<uint16_t>(img->rayTraceFilterType));
    o.u16(static_cast<uint16_t>(img->cropX));
    o.u16(static_cast<uint16_t>(img->cropY));
    o.u16(static_cast<uint16_t>(img->cropWidth));
    o.u16(static_cast<uint16_t>(img->cropHeight));
    o.u16(img->imageFlags);
    o.u16(c);
    o.u16(optLen);
    o.u16(static_cast<uint16_t>(t));
    o.text("Intel x86 Windows NT", 64);
    o.text(timeText(), 32);
    o.zeros(12);
    for (const Component& k : kComponents) {
        // A fresh record for each component, so fields one version function leaves unset do not
        // show the previous component's values.
        VersionRecord v{};
        k.version(&v);
        o.text(k.name, 16);
        o.u16(v.major);
        o.u16(v.minor);
        o.u16(v.patch);
        o.text(v.date, 9);
        o.text(v.name, 129);
    }
    // The name lengths come first, then the option text, then the names; the option length was
    // already among the fixed fields.
    for (int32_t i = 0; i < t; ++i) o.u16(strLength(info->tableNames[i]));
    if (optLen) o.bytes(info->options, optLen);
    for (int32_t i = 0; i < t; ++i) {
        const char* n = info->tableNames[i] ? info->tableNames[i] : "";
        o.bytes(n, strLength(n));
    }
    o.zeros(pad);
    return o.rc;
}

RenderStatus putPolyPrimP(Stream* s, const Primitive* p, uint32_t user) {
    const auto* d = static_cast<const PolygonData*>(p->typeData);
    // Three vertices of 6 floats make 18 floats and a payload of 20 + 72 = 92 bytes. Being made of
    // whole words, it needs no padding.
    const uint32_t nf =
        static_cast<uint32_t>(d->vertexCount) * static_cast<uint32_t>(d->floatsPerVertex);
    Out o{s};
    if (header(&o, kPacClassGeometry, kPacPolygon, user, 20 + 4 * nf) != 0) return o.rc;
    o.u32(p->flags);
    o.u32(static_cast<uint32_t>(p->ownerTag));
    o.u16(static_cast<uint16_t>(d->vertexCount));
    o.u16(static_cast<uint16_t>(d->floatsPerVertex));
    o.u16(d->layout);
    o.u16(d->attribute);
    o.u32(d->flags);
    o.floats(d->vertices, nf);
    return o.rc;
}

RenderStatus putSphPrmPac(Stream* s, const Primitive* p, uint32_t user) {
    // typeData is cast unchecked, here as in the polygon and mesh writers. PrimPutPac chooses the
    // writer by type; a direct caller must pass the matching primitive.
    const auto* d = static_cast<const SphereData*>(p->typeData);
    Out o{s};
    if (header(&o, kPacClassGeometry, kPacSphere, user, 56) != 0) return o.rc;
    o.u32(p->flags);
    o.u32(static_cast<uint32_t>(p->ownerTag));
    o.floats(d->centre, 3);
    o.f32(d->radius);
    o.floats(d->poleAxis, 3);
    o.floats(d->seamAxis, 3);
    o.u16(d->attribute);
    o.u16(d->layout);
    o.u16(static_cast<uint16_t>(d->bands));
    // Fills the last half word, bringing the payload to the 56 bytes announced.
    o.u16(0);
    return o.rc;
}

RenderStatus putTMeshPrmP(Stream* s, const Primitive* p, uint32_t user) {
    const auto* d = static_cast<const MeshData*>(p->typeData);
    const uint32_t nf =
        static_cast<uint32_t>(d->vertexCount) * static_cast<uint32_t>(d->floatsPerVertex);
    const uint32_t ni = 3u * static_cast<uint32_t>(d->triangleCount);
    Out o{s};
    // For 8 vertices of 6 floats and 12 triangles: 48 floats and 36 indices, so 28 + 4 * 84 = 364
    // bytes. Indices go out as 32-bit words.
    if (header(&o, kPacClassGeometry, kPacMesh, user, 28 + 4 * (nf + ni)) != 0) return o.rc;
    o.u32(p->flags);
    o.u32(static_cast<uint32_t>(p->ownerTag));
    o.u32(static_cast<uint32_t>(d->vertexCount));
    o.u32(static_cast<uint32_t>(d->triangleCount));
    o.u32(ni);
    o.u16(static_cast<uint16_t>(d->floatsPerVertex));
    o.u16(d->layout);
    o.u16(d->meshFlags);
    o.u16(d->attribute);
    o.floats(d->vertices, nf);
    for (uint32_t i = 0; i < ni; ++i) o.u32(static_cast<uint32_t>(d->indices[i]));
    return o.rc;
}

RenderStatus putSSPrimPac(Stream* s, int32_t op, uint32_t user) {
    Out o{s};
    if (header(&o, kPacClassGeometry, kPacSS, user, 20) != 0) return o.rc;
    o.u32(0), o.u32(0), o.u32(0), o.u32(0);
    o.u32(static_cast<uint32_t>(op));
    return o.rc;
}

RenderStatus putGenExtPac(Stream* s, const float* box, uint32_t user) {
    Out o{s};
    if (header(&o, kPacClassGeometry, kPacBound, user, 40) != 0) return o.rc;
    o.u32(0), o.u32(0);
    o.u32(box ? 3 : 1);
    o.u32(0);
    const float none[6] = {0, 0, 0, 0, 0, 0};
    // Without a box six zeros are still written, so the payload is 40 bytes either way and the
    // kind tells a reader whether they count.
    o.floats(box ? box : none, 6);
    return o.rc;
}

RenderStatus putGMPac(Stream* s, int32_t op, uint32_t user) {
    Out o{s};
    if (header(&o, kPacClassGeometry, kPacMarker, user, 16) != 0) return o.rc;
    o.u32(0), o.u32(0);
    o.u32(static_cast<uint32_t>(op));
    o.u32(0);
    return o.rc;
}

RenderStatus putTextPac(Stream* s, const char* text, uint32_t user) {
    const uint16_t n = strLength(text);
    Out o{s};
    // The length leaves out the padding: "hello" announces 6 bytes and 2 zeros follow, so a reader
    // has to skip to the next multiple of 4.
    if (header(&o, kPacClassState, kPacText, user, n) != 0) return o.rc;
    o.bytes(text ? text : "", n);
    o.zeros(pad4(n));
    return o.rc;
}

RenderStatus PrimPutPac(Stream* s, const Primitive* p, uint32_t user) {
    RenderStatus rc;
    switch (p->primClass->type) {
        case kPrimPolygon:
            rc = putPolyPrimP(s, p, user);
            break;
        case kPrimSphere:
            rc = putSphPrmPac(s, p, user);
            break;
        case kPrimMesh:
            rc = putTMeshPrmP(s, p, user);
            break;
        default:
            return rsPacketError | rsUnsupportedPrimitivePac;
    }
    return rc == 0 ? 0 : statusAddCategory(rc, rsPacketError);
}

uint8_t* putPacketRaw(Stream* s, uint8_t cls, uint32_t type, uint32_t user, uint32_t length) {
    if (putPacketHeader(s, cls, type, user, length) != 0) return nullptr;
    // Flushes only when the payload does not fit in the space left. One larger than the whole
    // buffer still fails after that, and by then its header has been written.
    if (s->available < length && flushStream(s) != 0) return nullptr;
    if (s->available < length) return nullptr;
    uint8_t* at = s->cursor;
    // Cleared so that fields the caller does not fill read as zero.
    std::memset(at, 0, length);
    s->cursor += length;
    s->available -= length;
    // The position has to move with the cursor, since the next header's alignment is worked out
    // from it.
    s->position += length;
    // The address points into the stream's own buffer: the caller must fill the payload before
    // anything else writes to or flushes the stream.
    return at;
}

}  // namespace vlr
