// Texture cache of the hardware drivers, ThreeDR forms: one texture per
// image file and frame value, made at the view's texture resolution and
// shared by every material that names the file; the handle each material
// holds for the view lets drawing skip the lookup. An image that cannot be
// read shows the placeholder picture. A material whose file is missing
// keeps its file name (the next save must not lose it): it is drawn
// untextured, and the name is told once in the help bar.
#include "core/base/stateids.h"
#include "core/view/drivers/hardware/texload.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "core/base/io/fsutil.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stringids.h"
#include "core/render/table.h"
#include "core/renderfront/imgsession.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/material/texfind.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/view/drivers/hardware/record.h"
#include "core/view/drivers/threedr/threedr.h"
#include "platform/r3d/r3d.h"

namespace {
constexpr uint32_t kTableSequential = 0x20;
constexpr int32_t kTempTable = 101;
// The largest image the loaders take, in pixels: larger claims are refused
// before anything is allocated.
constexpr int64_t kLargestImage = int64_t{64} << 20;
}  // namespace

// A driver without a view is treated as view 1 and so uses slot 0.
uint32_t threeDRTextureSlot(const DriverInstance* d) {
    return drvTextureSlot(d->view ? d->view->id : 1);
}

namespace {
// Gives null on failure. The caller owns the table and must release it before closing the session
// whose context it was made with.
vlr::Table* newTable(ImageSession* s, int32_t org) {
    vlr::Table* t = nullptr;
    return vlr::newTableObject(&t, s->context, org) == 0 ? t : nullptr;
}

// The file names already told missing in this run.
std::set<std::string>& toldMissing() {
    static std::set<std::string> names;
    return names;
}

void tellMissing(const char* name) {
    // The insert reports false for a name already in the set, so each name reaches the help bar
    // once, however many materials or redraws ask for it.
    if (!toldMissing().insert(name).second) return;
    statusShowMessageString(kStrCannotOpen, name);
}

// Frames are floats, so they match within a tolerance: 3.0 and 3.000001 share an entry, 3.0 and
// 3.5 do not. The entry returned still belongs to the cache.
ThreeDRTextureEntry* findEntry(ThreeDRDriver* t, const char* name, float frame) {
    for (ThreeDRTextureEntry* e = t->textureCache; e; e = e->next)
        if (std::strcmp(e->fileName, name) == 0 && std::fabs(e->frame - frame) < 1e-5f) return e;
    return nullptr;
}

// Puts a new entry at the head of the list with its own copy of the name, so the caller's string
// may go away afterwards. On -2 the list is unchanged and the texture is not recorded.
int32_t pushEntry(ThreeDRDriver* t, uint32_t texture, const char* name, float frame) {
    auto* e = static_cast<ThreeDRTextureEntry*>(memAlloc(sizeof(ThreeDRTextureEntry)));
    const size_t n = std::strlen(name) + 1;
    char* copy = e ? static_cast<char*>(memAlloc(n)) : nullptr;
    // One test covers both allocations, since copy is also null when e is. memFree may therefore
    // be handed null.
    if (!copy) {
        memFree(e);
        return -2;
    }
    std::memcpy(copy, name, n);
    *e = ThreeDRTextureEntry{t->textureCache, texture, copy, frame};
    t->textureCache = e;
    return 0;
}

// Makes the texture, stores it on the material, fills it from the file.
int32_t loadInto(ThreeDRDriver* t, MaterialNode* m, const char* file, const char* options,
                 const char* key, float frame) {
    // An unknown resolution code has no side; the material is left untouched then.
    const int32_t side = drvTextureSide(t->resolutionInUse);
    if (side == 0) return -1;
    const uint32_t tex = R3dNewTexture(t->renderContext, 0, 32, uint16_t(side), uint16_t(side));
    m->viewTextures[threeDRTextureSlot(&t->base)] = tex;
    // A zero handle counts as success: the material is drawn untextured, nothing is cached, and a
    // walk over the scene goes on to the next material.
    if (!tex) return 0;
    uint8_t* pixels = static_cast<uint8_t*>(memAlloc(size_t(side) * side * 4));
    if (!pixels) return -2;
    int32_t rc = drvLoadImagePixels(file, options, side, side, 0, pixels);
    if (rc == 0) {
        (void)R3dLoadTexture(t->renderContext, 0, 32, 0, side, side, 4 * side, tex, 0, pixels);
        // The entry is filed under key, the name the material carries, and not under file, which
        // may be the name of a single frame. findEntry searches by the material's name and would
        // otherwise miss it.
        rc = pushEntry(t, tex, key, frame);
    }
    memFree(pixels);
    return rc;
}

// Base-2 logarithm of a texture side, where base is the value for code 1. Base 5 agrees with
// drvTextureSide: code 4 gives 7, and 1 << 7 is 128. Base 6 gives twice that side. An unknown code
// gives 0 whatever the base.
int32_t logSide(int32_t code, int32_t base) {
    switch (code) {
        case 1:
            return base;
        case 2:
            return base + 1;
        case 4:
            return base + 2;
        case 8:
            return base + 3;
        default:
            return 0;
    }
}
}  // namespace

// The image file of a material, or null when it has none or it is missing
// (told once).
const char* drvMaterialImageFile(MaterialNode* m, float* frame) {
    const char* name = nullptr;
    float f = 0;
    (void)matGetProp(m, kMatPropTexFile, &name, kMatPropTexFrame, &f, 0);
    // The frame is handed out before the name is tested, so the caller gets it even when the
    // result is null.
    if (frame) *frame = f;
    if (!name || !*name) return nullptr;
    if (fsExists(name) != 0) {
        tellMissing(name);
        return nullptr;
    }
    return name;
}

// Turns a frame value above zero into a file name and an open option; for zero or less it returns
// false and leaves both buffers unwritten. The fraction is cut off: frame 2.7 gives n = 2 and the
// option "frame=2". The longest option text, with an eleven-character number, still fits the 24
// bytes.
bool drvTextureFrameFile(const char* name, float frame, char* file, char options[24]) {
    if (!(frame > 0)) return false;
    const int32_t n = int32_t(frame);
    (void)seqFrameFileName(n, name, file);
    std::snprintf(options, 24, "frame=%d", n);
    return true;
}

// Zeroes the handles in one view's slot for every polyhedron material under node, children
// included. It frees no texture; it only makes the materials forget theirs. slot indexes
// viewTextures directly, so it should come from drvTextureSlot.
void drvClearTextureSlots(void* node, uint32_t slot) {
    if (!node) return;
    if (nodeGetClassId(node) == kClassPolyhedron) {
        auto* p = static_cast<Polyhedron*>(node);
        for (int32_t i = 0; i < p->materials.count; ++i)
            if (auto* m = static_cast<MaterialNode*>(p->materials.entries[i].material))
                m->viewTextures[slot] = 0;
    }
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) drvClearTextureSlots(c, slot);
}


// Finds a 24-bit bitmap in the program's resources and hands out the address of its last pixel
// byte, for reading backwards. The address points into the loaded resource, so the caller frees
// nothing. With a 40-byte header, a 4 by 2 picture ends at offset 40 + 4 * 2 * 3 - 1 = 63.
int32_t texLoadBitmapResource(const char* name, const uint8_t** lastPixelByte, int32_t* width,
                              int32_t* height) {
    *lastPixelByte = nullptr;
    HMODULE module = resGetModule();
    HRSRC res = FindResource(module, name, RT_BITMAP);
    HGLOBAL data = res ? LoadResource(module, res) : nullptr;
    const auto* info = static_cast<const BITMAPINFOHEADER*>(data ? LockResource(data) : nullptr);
    // info is null when finding, loading or locking the resource failed, so this one test covers
    // all three.
    if (!info || info->biBitCount != 24 || info->biClrUsed != 0) return -1;
    const int32_t w = info->biWidth, h = info->biHeight < 0 ? -info->biHeight : info->biHeight;
    if (w <= 0 || h <= 0 || SizeofResource(module, res) < info->biSize + DWORD(w) * DWORD(h) * 3)
        return -1;
    *width = w;
    *height = h;
    // 24 bits and no colour count: no colour table.
    *lastPixelByte = reinterpret_cast<const uint8_t*>(info) + info->biSize + size_t(w) * h * 3 - 1;
    return 0;
}

// Replaces *table by a resident table holding the placeholder picture. The table passed in is
// released first, and the new one is stored in *table even if a later step fails, so the caller
// releases whatever *table holds in either case.
int32_t texOpenOrPlaceholder(ImageSession* session, vlr::Table** table) {
    if (*table) (void)vlr::releaseTable(*table);
    *table = newTable(session, vlr::kMemResident);
    if (!*table) return -1;
    const uint8_t* last = nullptr;
    int32_t w = 0, h = 0;
    if (texLoadBitmapResource("brokentxtr", &last, &w, &h) < 0 || !last) return -1;
    const int32_t res[2] = {w, h};
    if (vlr::CreateTable(*table, vlr::kDataRGBA8, res, kTempTable, "broken", 0, nullptr) != 0)
        return -1;
    auto* row = static_cast<uint8_t*>(memAlloc(size_t(w) * 4));
    if (!row) return -2;
    // Bitmap pixels are stored blue, green, red, so the last byte is a red one and p[0], p[-1],
    // p[-2] read as red, green, blue. In a bottom-up bitmap the last stored row is the top one, so
    // row 0 of the table receives the top of the picture. Alpha is set to opaque.
    const uint8_t* p = last;
    int32_t rc = 0;
    for (int32_t y = 0; y < h && rc == 0; ++y) {
        for (int32_t x = 0; x < w; ++x, p -= 3) {
            row[4 * x] = p[0];
            row[4 * x + 1] = p[-1];
            row[4 * x + 2] = p[-2];
            row[4 * x + 3] = 255;
        }
        const int32_t pos[2] = {0, y};
        int32_t n = 0;
        if (vlr::writeTableRun(*table, pos, w, &n, row) != 0) rc = -1;
    }
    memFree(row);
    return rc;
}

// Reads an image through its own session, scales it to width by height and writes RGBA bytes to
// out, which must hold width * height * 4. Each stage runs only while rc is 0, so the first
// failure falls through to the common release at the end. out may be partly written when the
// result is negative.
int32_t drvLoadImagePixels(const char* file, const char* options, int32_t width, int32_t height,
                           int32_t filter, uint8_t* out) {
    // The product is taken in 64 bits so that it cannot overflow before the comparison. The limit
    // is 67108864 pixels, which 8192 by 8192 just meets.
    if (width <= 0 || height <= 0 || int64_t(width) * height > kLargestImage) return -1;
    ImageSession* session = nullptr;
    if (imgSessionOpen(&session) != 0) return -1;
    int32_t rc = 0;
    vlr::Table* image = newTable(session, vlr::kFileResident);
    vlr::Table* staged = nullptr;
    vlr::Table* fitted = nullptr;
    if (!image) rc = -2;
    // A file that cannot be opened is not an error by itself: the placeholder takes its place in
    // image and goes through the same scaling. Only a failure to build the placeholder sets rc.
    if (rc == 0 && vlr::openTable(image, vlr::kDataRGBA8, nullptr, file, vlr::kAccessRead,
                                  options) != 0) {
        if (int32_t p = texOpenOrPlaceholder(session, &image); p < 0) rc = p;
    }
    vlr::Table* source = image;
    int32_t res[2] = {0, 0};
    if (rc == 0) {
        if (image->maxDim != 1) rc = -1;
        (void)vlr::getTableResolution(image, res);
        // The file's own size is held to the same limit as the requested one, before a resident
        // copy of it is made.
        if (int64_t(res[0]) * res[1] <= 0 || int64_t(res[0]) * res[1] > kLargestImage) rc = -1;
    }
    if (rc == 0 && (image->flags & kTableSequential)) {
        // The resampler reads rows out of order: the image is made resident.
        staged = newTable(session, vlr::kMemResident);
        if (!staged ||
            vlr::CreateTable(staged, vlr::kDataRGBA8, res, kTempTable, "temp", 0, nullptr) != 0 ||
            vlr::copyTable(image, staged, nullptr) != 0)
            rc = -1;
        // source only points at staged or image and is never released itself. It may be null after
        // a failure, but rc then keeps the resize from using it.
        source = staged;
    }
    if (rc == 0) {
        fitted = newTable(session, vlr::kMemResident);
        const int32_t size[2] = {width, height};
        if (!fitted ||
            vlr::CreateTable(fitted, vlr::kDataRGBA8, size, kTempTable, "foo", 0, nullptr) != 0)
            rc = -1;
    }
    if (rc == 0) {
        char text[16];
        std::snprintf(text, sizeof text, "type=%d", filter);
        if (vlr::resizeTable(source, fitted, text) != 0) rc = -1;
    }
    for (int32_t y = 0; rc == 0 && y < height; ++y) {
        const int32_t pos[2] = {0, y};
        int32_t n = 0;
        if (vlr::readTableRun(fitted, pos, width, &n, out + size_t(y) * width * 4) != 0) rc = -1;
    }
    // Tables go before the session, whose context they were made with. Each may be null if an
    // earlier stage failed.
    if (fitted) (void)vlr::releaseTable(fitted);
    if (staged) (void)vlr::releaseTable(staged);
    if (image) (void)vlr::releaseTable(image);
    imgSessionClose(session);
    return rc;
}

ThreeDRTextureEntry* threeDRFindTexture(DriverInstance* d, const char* name, float frame) {
    return findEntry(threeDR(d), name, frame);
}

int32_t threeDRCacheTexture(DriverInstance* d, uint32_t texture, const char* name, float frame) {
    return pushEntry(threeDR(d), texture, name, frame);
}

// Sets the material's handle for this view, from the cache when the file and frame are already
// there, otherwise by loading. Without a usable file the handle becomes 0 and the result is -1.
int32_t threeDRLookupTexture(MaterialNode* m, DriverInstance* d) {
    ThreeDRDriver* t = threeDR(d);
    float frame = 0;
    const char* name = drvMaterialImageFile(m, &frame);
    if (!name) {
        m->viewTextures[threeDRTextureSlot(d)] = 0;
        return -1;
    }
    if (ThreeDRTextureEntry* e = findEntry(t, name, frame)) {
        m->viewTextures[threeDRTextureSlot(d)] = e->texture;
        return 0;
    }
    ++t->textureCount;
    // The name is copied so that the load does not depend on the pointer obtained from the
    // material's properties.
    const std::string key = name;
    char file[kFsPathMax + 16], options[24];
    if (drvTextureFrameFile(key.c_str(), frame, file, options))
        return loadInto(t, m, file, options, key.c_str(), frame);
    return loadInto(t, m, key.c_str(), nullptr, key.c_str(), frame);
}

int32_t threeDRLoadSceneTextures(DriverInstance* d) {
    return drvLoadTreeTextures(sceneGetCurrent(), d, threeDRLookupTexture);
}

void threeDRClearSceneTextureSlots(DriverInstance* d) {
    drvClearTextureSlots(sceneGetCurrent(), threeDRTextureSlot(d));
}

int32_t threeDRFlushTextures(DriverInstance* d) {
    ThreeDRDriver* t = threeDR(d);
    t->textureCount = 0;
    threeDRFreeTextures(d);
    t->textureCountBefore = t->textureCount;
    return 0;
}

// Makes the driver's single scratch texture and returns the buffer the caller fills for it;
// threeDRLoadTexture then uploads that buffer. The former scratch texture is freed first, so an
// earlier handle is no longer valid. Code 2 gives log 7, a 128 by 128 texture of 65536 bytes,
// which is drvTextureBufferBytes(2) less its extra byte. An unknown code gives logs and handle 0,
// but the buffer is still returned.
void* threeDRNewTexture(DriverInstance* d, uint16_t* logWidth, uint16_t* logHeight,
                        uint32_t* handleOut, void**) {
    ThreeDRDriver* t = threeDR(d);
    if (t->rectTexture) R3dFreeTexture(t->renderContext, t->rectTexture);
    t->rectTexture = 0;
    const int32_t lg = logSide(t->resolutionInUse, 6);
    *logWidth = *logHeight = uint16_t(lg);
    if (lg) t->rectTexture = R3dNewTexture(t->renderContext, 0, 32, uint16_t(1 << lg),
                                           uint16_t(1 << lg));
    if (handleOut) *handleOut = t->rectTexture;
    return t->textureBuffer;
}

// Replaces a cached picture and its name together: both are set on success and both are null on
// failure, when 0 is returned. The old pair is freed before file is read, so file must not point
// at *name.
int32_t drvLoadMaterialPixels(uint8_t** pixels, char** name, const char* file, int32_t side) {
    memFree(*pixels);
    memFree(*name);
    *pixels = nullptr;
    *name = nullptr;
    if (side <= 0) return 0;
    const size_t n = std::strlen(file) + 1;
    auto* px = static_cast<uint8_t*>(memAlloc(size_t(side) * side * 4));
    auto* copy = px ? static_cast<char*>(memAlloc(n)) : nullptr;
    if (!copy || drvLoadImagePixels(file, nullptr, side, side, 0, px) != 0) {
        memFree(px);
        memFree(copy);
        return 0;
    }
    std::memcpy(copy, file, n);
    *pixels = px;
    *name = copy;
    return 1;
}

void* threeDRMaterialTexture(DriverInstance* d, void* material, uint16_t* logWidth,
                             uint16_t* logHeight) {
    ThreeDRDriver* t = threeDR(d);
    const char* name = drvMaterialImageFile(static_cast<MaterialNode*>(material), nullptr);
    if (!name) return nullptr;
    const int32_t lg = logSide(t->resolutionInUse, 5);
    *logWidth = *logHeight = uint16_t(lg);
    // The cache holds one picture. Asking for the same name again returns it without reading the
    // file; another name replaces it and frees the pixels returned before.
    if (t->pixelCacheName && std::strcmp(t->pixelCacheName, name) == 0) return t->pixelCache;
    const std::string key = name;
    return drvLoadMaterialPixels(&t->pixelCache, &t->pixelCacheName, key.c_str(),
                                 drvTextureSide(t->resolutionInUse))
               ? t->pixelCache
               : nullptr;
}

int32_t threeDRLoadTexture(DriverInstance* d, uint8_t logWidth, uint8_t logHeight) {
    ThreeDRDriver* t = threeDR(d);
    // Limits a side to 1 << 12 = 4096 texels. A row takes 1 << (logWidth + 2) bytes, four a texel:
    // log 7 gives 512.
    if (logWidth > 12 || logHeight > 12) return -1;
    return R3dLoadTexture(t->renderContext, 0, 32, 0, 1 << logWidth, 1 << logHeight,
                          1 << (logWidth + 2), t->rectTexture, 0, t->textureBuffer);
}

void threeDRTextureMode(DriverInstance* d, int32_t mode) {
    if (mode == 1) threeDRState(threeDR(d), 4, 1);
    if (mode == 2) threeDRState(threeDR(d), 4, 3);
}

// For each view driven by ThreeDR, drops the cache entries of the object's image files and looks
// the textures up again, which reads the files anew. Other drivers' views are passed over.
void threeDRReloadObjectTextures(Polyhedron* p) {
    if (!p) return;
    cursorBeginWait();
    for (View* v = viewFirst(); v; v = v->next) {
        DriverInstance* d = v->driver;
        if (!d || std::strcmp(d->name, "ThreeDR") != 0) continue;
        ThreeDRDriver* t = threeDR(d);
        for (int32_t i = 0; i < p->materials.count; ++i) {
            auto* m = static_cast<MaterialNode*>(p->materials.entries[i].material);
            int32_t kind = 0;
            if (m) (void)matGetProp(m, kMatPropTexKind, &kind, 0);
            // A null material leaves kind at 0 and is skipped here, before m is used below.
            if (kind != 4) continue;
            // The entry of the material's file goes, so that the image is
            // read again.
            float frame = 0;
            const char* name = drvMaterialImageFile(m, &frame);
            // e points at the link leading to the entry, not at the entry, so unlinking the first
            // one updates t->textureCache with no special case. Without a usable file name the
            // loop does not run.
            for (ThreeDRTextureEntry** e = &t->textureCache; name && *e; e = &(*e)->next) {
                if (std::strcmp((*e)->fileName, name) != 0 || std::fabs((*e)->frame - frame) >= 1e-5f)
                    continue;
                ThreeDRTextureEntry* gone = *e;
                *e = gone->next;
                R3dFreeTexture(t->renderContext, gone->texture);
                memFree(gone->fileName);
                memFree(gone);
                break;
            }
            m->viewTextures[threeDRTextureSlot(d)] = 0;
            // A failure ends the work for this view only; the remaining views are still tried, and
            // the wait cursor is taken down in any case.
            if (threeDRLookupTexture(m, d) < 0) break;
        }
    }
    cursorEndWait();
}
