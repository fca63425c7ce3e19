// The scene's environment, fog and background image as the renderer and
// the output rows see them. The background image is used as it is when it
// has the output's size and can be read in any order; otherwise a copy
// resized to the output is kept as "back#00#.tmp" in the private temporary
// folder, and reused while file, frame and size stay those of the last
// conversion.
#include <cstdio>
#include <cstring>

#include "core/base/atom.h"
#include "core/base/io/fsutil.h"
#include "core/base/stateids.h"
#include "core/base/io/privtemp.h"
#include "core/base/statevars.h"
#include "core/render/table.h"
#include "core/renderfront/imgsession.h"
#include "core/renderfront/render.h"
#include "core/renderfront/walkctx.h"
#include "core/scene/material/texfind.h"
#include "core/scene/nodes/scene.h"

namespace {
constexpr uint16_t kOptEnvironmentCube = 8;
constexpr uint32_t kTableSequential = 0x20;
constexpr int32_t kRawFormat = 12;
constexpr int32_t kTempTable = 101;

// The last conversion of a background image.
struct BackgroundCopy {
    AtomHandle file;  // holds a reference
    int32_t frame, width, height;
} gLastCopy = {0, -1, 0, 0};

// The frame of a movie map: the current frame, or -1 for a still image.
int32_t frameOf(uint8_t movie) {
    return (movie & 1) ? static_cast<int16_t>(svGet(kStateCurrentFrame)) : -1;
}

void frameName(AtomHandle file, int32_t frame, char* out) {
    const char* t = atomGetString(file);
    (void)seqFrameFileName(frame, t ? t : "", out);
}

vlr::Table* newTable(ImageSession* s, int32_t org) {
    vlr::Table* t = nullptr;
    return vlr::newTableObject(&t, s->context, org) == 0 ? t : nullptr;
}

// Opens the raw copy in the temporary folder: the table, or null.
vlr::Table* openCopy(ImageSession* s, const char* path, int32_t w, int32_t h) {
    char options[64];
    std::snprintf(options, sizeof options, "format=%d resolution=%d,%d", kRawFormat, w, h);
    vlr::Table* t = newTable(s, vlr::kFileResident);
    if (t && vlr::openTable(t, vlr::kDataRGBA8, nullptr, path, 1, options) == 0) return t;
    if (t) (void)vlr::releaseTable(t);
    return nullptr;
}

// Writes the image resized to w x h as the raw copy; 0 on success.
vlr::RenderStatus writeCopy(ImageSession* s, vlr::Table* image, const char* path, int32_t w,
                            int32_t h) {
    vlr::Table* source = image;
    vlr::Table* staged = nullptr;
    vlr::RenderStatus rc = 0;
    if (image->flags & kTableSequential) {
        // The resampler reads rows out of order: stage the image in memory.
        int32_t res[2] = {0, 0};
        (void)vlr::getTableResolution(image, res);
        staged = newTable(s, vlr::kMemResident);
        rc = staged ? vlr::CreateTable(staged, vlr::kDataRGBA8, res, kTempTable, "temp", 0, nullptr)
                    : vlr::rsNoMemory;
        if (rc == 0) rc = vlr::copyTable(image, staged, nullptr);
        source = staged;
    }
    vlr::Table* copy = rc == 0 ? newTable(s, vlr::kFileResident) : nullptr;
    if (rc == 0 && !copy) rc = vlr::rsNoMemory;
    const int32_t res[2] = {w, h};
    if (rc == 0) rc = vlr::CreateTable(copy, vlr::kDataRGBA8, res, kRawFormat, path, 2, nullptr);
    if (rc == 0) rc = vlr::resizeTable(source, copy, nullptr);
    if (copy) {
        if (rc == 0) rc = vlr::closeTable(copy);
        (void)vlr::releaseTable(copy);
    }
    if (staged) (void)vlr::releaseTable(staged);
    return rc;
}

void forgetCopy() {
    atomRelease(gLastCopy.file);
    gLastCopy = {0, -1, 0, 0};
}
}  // namespace

void renderEnvironmentAndFog(vlr::Renderer* r, float cameraScale, RenderWalkContext* c) {
    auto* s = static_cast<SceneNode*>(c->sceneRoot);
    if (!s) return;
    char text[kFsPathMax + 128];
    if (s->envName) {
        char name[kFsPathMax + 8], props[40] = "";
        const int32_t frame = frameOf(s->envMovie);
        frameName(s->envName, frame, name);
        if (frame >= 0) std::snprintf(props, sizeof props, " properties=frame=%d", frame);
        std::snprintf(text, sizeof text, "environment name=%s type=%d sp=1.0%s", name,
                      (svGet(kStateRenderOptions) & kOptEnvironmentCube) ? 2 : 1, props);
    } else {
        std::snprintf(text, sizeof text, "flat color=%g,%g,%g,0.0", s->envColor[0] / 255.0,
                      s->envColor[1] / 255.0, s->envColor[2] / 255.0);
    }
    char* list[1] = {text};
    (void)vlr::rendererBackgroundProcs(r, list, 1);
    c->fogFraction = 0;
    if (!(s->fogEnable & 1)) return;
    const double fraction = s->fogMax * 0.01;
    std::snprintf(text, sizeof text, "fog nearDist=%g farDist=%g color=%g,%g,%g farPct=%g",
                  s->fogNear * double(cameraScale) * 0.1, s->fogFar * double(cameraScale) * 0.1,
                  s->fogColor[0] / 255.0, s->fogColor[1] / 255.0, s->fogColor[2] / 255.0, fraction);
    (void)vlr::rendererAtmosphereProcs(r, list, 1);
    std::memcpy(c->fogColor, s->fogColor, 3);
    c->fogFraction = static_cast<float>(fraction);
    for (int k = 0; k < 3; ++k)
        c->backgroundColor[k] = static_cast<uint8_t>(c->backgroundColor[k] * (1 - fraction) +
                                                     c->fogColor[k] * fraction);
}

void renderBackgroundImage(RenderWalkContext* c, RenderImageDesc* desc) {
    auto* s = static_cast<SceneNode*>(c->sceneRoot);
    if (!s || !s->bgName || !c->session) return;
    const int32_t w = desc->desc.xRes, h = desc->desc.yRes;
    const int32_t frame = frameOf(s->bgMovie);
    char name[kFsPathMax + 8], options[32] = "";
    frameName(s->bgName, frame, name);
    if (frame >= 0) std::snprintf(options, sizeof options, "frame=%d", frame);
    vlr::Table* image = newTable(c->session, vlr::kFileResident);
    if (!image) return;
    if (vlr::openTable(image, vlr::kDataRGBA8, nullptr, name, 1, options) != 0 ||
        image->maxDim != 1) {
        (void)vlr::releaseTable(image);
        return;
    }
    int32_t res[2] = {0, 0};
    (void)vlr::getTableResolution(image, res);
    const bool random = !(image->flags & kTableSequential);
    if (res[0] == w && res[1] == h && random) {
        c->background = image;
        c->backgroundWidth = w;
        c->backgroundHeight = h;
        return;
    }
    char path[kFsPathMax];
    if (privtempPath("back#00#.tmp", path, sizeof path) < 0) {
        (void)vlr::releaseTable(image);
        return;
    }
    const bool same = gLastCopy.file == s->bgName && gLastCopy.frame == frame &&
                      gLastCopy.width == w && gLastCopy.height == h && random;
    if (!same) {
        forgetCopy();
        if (writeCopy(c->session, image, path, w, h) == 0) {
            gLastCopy = {atomAddRef(s->bgName), frame, w, h};
        }
    }
    (void)vlr::releaseTable(image);
    if (gLastCopy.file == s->bgName && (c->background = openCopy(c->session, path, w, h))) {
        c->backgroundWidth = w;
        c->backgroundHeight = h;
    }
}
