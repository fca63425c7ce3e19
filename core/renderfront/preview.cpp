// Material previews (see preview.h). Holds: the queue is appended at the
// tail and worked from the head, one request per idle turn; a request is
// queued (0), being rendered (1) or cancelled (2), and a cancelled one never
// reaches its writer again. A queued render pumps messages between rows, so
// the loop stays responsive while a panel of swatches renders. Each row
// buffer is cleared after its row went to the writer, because the renderer
// composites into what the buffer holds.
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/renderfront/preview.h"

#include <cmath>
#include <cstring>

#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/render/camera.h"
#include "core/render/context.h"
#include "core/render/image_desc.h"
#include "core/render/prims/prim_data.h"
#include "core/render/renderer/renderer.h"
#include "core/renderfront/imgsession.h"
#include "core/renderfront/renderout.h"
#include "core/ext/plug.h"
#include "core/renderfront/rstatus.h"
#include "core/scene/material/matprop.h"

namespace {

// newRequest picks one of these two from bit 0 of the shape state, and expandSwatch turns it into
// polygons; a new shape needs a branch in both.
constexpr int16_t kShapeSphere = 43;
constexpr int16_t kShapeSquare = 45;
// previewRenderNow clears this bit of the settings state while it renders and puts the saved value
// back afterwards.
constexpr uint16_t kSettingsPreviewBit = 0x8000;
constexpr int32_t kTextPool = 65536;
constexpr int32_t kDescSlots = 256;

// runQueue moves a request from queued to rendering, and previewRenderNow starts in rendering
// directly. previewQueueInvalidate or a non-zero answer from the message pump sets cancelled, and
// nothing takes a request out of that state again.
enum : uint16_t { kQueued = 0, kRendering = 1, kCancelled = 2 };

constexpr const char* kLights[4] = {
    "infinite direction=4,2,-1 color=0.7,0.7,0.7",
    "ambient color=1.0,1.0,1.0",
    "infinite direction=0,0.1,-1 color=0.7,0.7,0.7",
    "infinite direction=-2,0,1 color=0.7,0.7,0.7",
};

// One swatch from request to release. It comes zeroed from newRequest, so the buffer pointers
// start null, and it is freed by runQueue or previewRenderNow. The row and filter buffers live
// only while renderRequest runs. The material is borrowed: nothing here frees it.
struct PreviewRequest {
    PreviewRequest* next;
    uint16_t state;
    int16_t width, height;
    uintptr_t target;
    PreviewRowWriter rowWriter;
    MaterialNode* material;
    PreviewFetchMaterial fetchMaterial;
    uint8_t* row;
    uint16_t smooth;
    // Set for queued requests only, and switched off while a selection mask renders; outRow pumps
    // messages only when it is set.
    uint16_t abortable;
    int16_t shape;
    uint16_t immediate;
    uint8_t* filter;  // RGB copy of the picture for filter plug-ins
    // While a filter plug-in's selection mask renders: the mask and its mode.
    uint8_t* mask;
    // Read only while mask is non-null, so renderMask sets the two together before it starts a
    // run.
    int32_t maskMode;
};

// What the output callbacks receive: the library's description first.
struct PreviewImage {
    // Has to stay the first member: the library hands the callbacks a pointer to this description,
    // and imageOf casts it back to the whole PreviewImage.
    vlr::ImageDesc desc;
    PreviewRequest* request;
    int32_t stopped;  // the writer asked to stop
};

PreviewRequest* gQueue = nullptr;

PreviewImage* imageOf(vlr::ImageDesc* d) {
    return reinterpret_cast<PreviewImage*>(d);
}

bool sizeOk(int32_t w, int32_t h) {
    return w >= 1 && h >= 1 && w <= kPreviewMaxSide && h <= kPreviewMaxSide;
}

// Announces the picture to the writer with row -1. A mask run skips this, because its output goes
// to the plug-in and the writer must not see a second start. A refusal is noted in stopped so that
// renderRequest can tell it from an error and show no message.
int outBegin(vlr::ImageDesc* d) {
    PreviewImage* img = imageOf(d);
    PreviewRequest* req = img->request;
    if (!req->mask && req->rowWriter(req->target, req->row, -1, 1) != 0) {
        img->stopped = 1;
        return 1;
    }
    std::memset(req->row, 0, size_t(req->width) * 4);
    return 0;
}

// Takes one finished row from the library, whose rows count from 1, and passes it on as row y - 1.
// Rows outside 1 to height are dropped, but the buffer is still cleared for the next one.
// Returning 1 ends the run.
int outRow(vlr::ImageDesc* d, int32_t y, int32_t) {
    PreviewImage* img = imageOf(d);
    PreviewRequest* req = img->request;
    // Pump first, then test the state: a message handled here may call previewQueueInvalidate on
    // this very request, and its writer must not be called after that.
    if (req->abortable && appPumpMessages()) req->state = kCancelled;
    if (req->state == kCancelled) return 1;
    const int32_t w = req->width;
    uint8_t* px = req->row;
    if (y >= 1 && y <= req->height) {
        // Pixel offset of the row in the whole picture: with a width of 48, y = 3 gives 96, which
        // is byte 96 of the mask and byte 288 of the three-byte filter copy.
        const size_t at = size_t(y - 1) * size_t(w);
        // The mask is built from the alpha byte of each pixel: an alpha of 200 is stored as 200 in
        // modes 2 and 4 and as 55 in the others.
        if (req->mask) {
            const bool plain = req->maskMode == 2 || req->maskMode == 4;
            for (int32_t x = 0; x < w; ++x)
                req->mask[at + x] = plain ? px[4 * x + 3] : uint8_t(~px[4 * x + 3]);
        } else {
            // The copy drops alpha. The writer still gets the unfiltered row below, so with
            // filters active it sees the picture twice: first as rendered, then again through
            // writeFiltered.
            if (req->filter)
                for (int32_t x = 0; x < w; ++x)
                    std::memcpy(req->filter + 3 * (at + x), px + 4 * x, 3);
            if (req->rowWriter(req->target, px, y - 1, 1) != 0) {
                img->stopped = 1;
                return 1;
            }
        }
    }
    std::memset(px, 0, size_t(w) * 4);
    return 0;
}

// Vertex: position, its copy as normal when smooth, (u, v), solid point.
void putVertex(float* out, const float p[3], float u, float v, bool smooth) {
    std::memcpy(out, p, 3 * sizeof(float));
    out += 3;
    // On a unit sphere around the origin the position is its own normal, so this holds for no
    // other shape.
    if (smooth) {
        std::memcpy(out, p, 3 * sizeof(float));
        out += 3;
    }
    out[0] = u;
    out[1] = v;
    // Moves the solid point close to 0.5: a coordinate of -1 becomes 0.495, 0 becomes 0.5 and 1
    // becomes 0.505.
    for (int32_t k = 0; k < 3; ++k) out[2 + k] = (p[k] + 100.0f) * 0.005f;
}

// Builds one polygon and hands it to the renderer; 0 on success, 1 on any failure. The data
// belongs to this function until primCreate has taken it into a primitive.
int addPolygon(vlr::Renderer* r, vlr::RenderContext* ctx, const float (*pos)[3],
               const float (*uv)[2], int16_t n, bool smooth) {
    // Floats per vertex, which must match what putVertex writes: 3 position + 2 texture + 3 solid
    // = 8, and 3 more for the normal = 11.
    const int16_t stride = smooth ? 11 : 8;
    vlr::PolygonDesc desc = {n, stride};
    void* data = nullptr;
    if (vlr::primNewData(ctx, vlr::kPrimPolygon, &desc, &data) != 0) return 1;
    auto* pd = static_cast<vlr::PolygonData*>(data);
    for (int16_t i = 0; i < n; ++i)
        putVertex(pd->vertices + i * stride, pos[i], uv[i][0], uv[i][1], smooth);
    // Bit 0 is set exactly when normals were written, so the layout agrees with the stride.
    pd->layout = uint16_t(6 | (smooth ? 1 : 0));
    pd->attribute = 0;
    pd->flags = 0;
    vlr::Primitive* prim = nullptr;
    // No primitive took the data over, so it has to be freed here.
    if (vlr::primCreate(ctx, &prim, pd, vlr::kPrimPolygon) != 0) {
        (void)vlr::primFreeData(ctx, vlr::kPrimPolygon, pd);
        return 1;
    }
    prim->flags |= vlr::kPrimMadeByLibrary;
    return vlr::rendererAddPrimitive(r, prim, nullptr) != 0 ? 1 : 0;
}

// Ring j (1..7), point k: polar angle j pi/8, azimuth k pi/8 + pi.
void ringPoint(int32_t j, int32_t k, float out[3]) {
    // The modulo makes k = 16 give exactly the same point as k = 0, so the last column closes the
    // sphere without a rounding gap. For example j = 4, k = 0 lies on the equator at about (-1, 0,
    // 0).
    const double theta = j * M_PI / 8, phi = (k % 16) * M_PI / 8 + M_PI;
    out[0] = float(std::cos(phi) * std::sin(theta));
    out[1] = float(std::cos(theta));
    out[2] = float(std::sin(phi) * std::sin(theta));
}

// Makes 128 polygons: 16 triangles around the top pole, six bands of 16 quads and 16 triangles
// around the bottom pole. The first failure ends the expansion with 1.
int expandSphere(vlr::Renderer* r, vlr::RenderContext* ctx, bool smooth) {
    const float top[3] = {0, 1, 0}, bottom[3] = {0, -1, 0};
    for (int32_t k = 0; k < 16; ++k) {
        float p[3][3];
        std::memcpy(p[0], top, sizeof top);
        ringPoint(1, k + 1, p[1]);
        ringPoint(1, k, p[2]);
        const float uv[3][2] = {{k / 16.0f, 1.0f}, {(k + 1) / 16.0f, 0.875f}, {k / 16.0f, 0.875f}};
        if (addPolygon(r, ctx, p, uv, 3, smooth)) return 1;
    }
    for (int32_t j = 1; j <= 6; ++j)
        for (int32_t k = 0; k < 16; ++k) {
            float p[4][3];
            ringPoint(j, k, p[0]);
            ringPoint(j, k + 1, p[1]);
            ringPoint(j + 1, k + 1, p[2]);
            ringPoint(j + 1, k, p[3]);
            // v falls by an eighth per ring: the band at j = 3 runs from 0.625 to 0.5.
            const float v0 = 1.0f - j / 8.0f, v1 = 1.0f - (j + 1) / 8.0f;
            // u1 reaches 1.0 in the last column although ringPoint wraps its position back to k =
            // 0; wrapping u as well would squeeze the whole texture backwards into that column.
            const float u0 = k / 16.0f, u1 = (k + 1) / 16.0f;
            const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
            if (addPolygon(r, ctx, p, uv, 4, smooth)) return 1;
        }
    for (int32_t k = 0; k < 16; ++k) {
        float p[3][3];
        ringPoint(7, k, p[0]);
        ringPoint(7, k + 1, p[1]);
        std::memcpy(p[2], bottom, sizeof bottom);
        const float uv[3][2] = {{k / 16.0f, 0.0f}, {(k + 1) / 16.0f, 0.0f}, {k / 16.0f, 0.0f}};
        if (addPolygon(r, ctx, p, uv, 3, smooth)) return 1;
    }
    return 0;
}

int expandSquare(vlr::Renderer* r, vlr::RenderContext* ctx) {
    const float p[4][3] = {{-0.9f, 0.9f, 0}, {0.9f, 0.9f, 0}, {0.9f, -0.9f, 0}, {-0.9f, -0.9f, 0}};
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    // Not smooth, because putVertex would store the corner positions as normals, and those do not
    // stand upright on a flat square.
    return addPolygon(r, ctx, p, uv, 4, false);
}

// Callback that turns the application object into primitives. The object word is the request that
// loadSwatch registered with rendererAddAppObject, so the request must outlive the run.
int expandSwatch(vlr::Renderer* r, vlr::AppWord object) {
    auto* req = reinterpret_cast<PreviewRequest*>(object);
    vlr::RenderContext* ctx = nullptr;
    (void)vlr::rendererGetContext(r, &ctx);
    switch (req->shape) {
        case kShapeSphere:
            return expandSphere(r, ctx, req->smooth != 0);
        case kShapeSquare:
            return expandSquare(r, ctx);
        default:
            return int(vlr::rsFailure);
    }
}

void showError(const char* text) {
    (void)msgBoxInfoFmt("Error", "%s", text);
}

// Installs the swatch's surface, lights and object; false after a message.
bool loadSwatch(vlr::Renderer* r, PreviewRequest* req) {
    char* pool = static_cast<char*>(memAlloc(kTextPool));
    auto** descs = static_cast<char**>(memCalloc(kDescSlots * sizeof(char*)));
    bool ok = pool && descs;
    // When either buffer could not be allocated, no message appears, yet runSwatch still marks the
    // failure as shown, which keeps it silent.
    if (ok) {
        int32_t count = 0;
        const int16_t slot = 0;
        ok = matToRenderDesc(req->material, nullptr, pool, descs, &count, 0.0f, 1.0f, 0.0f, 1.0f, 0,
                             0, -1, nullptr) != nullptr &&
             count > 0 && vlr::rendererSurfaceProcs(r, descs, count, &slot, 1) == 0;
        if (!ok) {
            char text[256];
            (void)resLoadString(kStrMaterialError, text, sizeof text);
            showError(text);
        }
    }
    // Freed on success and failure alike. The description texts lie in the pool and descs points
    // to them, so both had to last until rendererSurfaceProcs returned.
    memFree(descs);
    memFree(pool);
    if (!ok) return false;
    // The light texts are passed as writable char pointers, so the constants are copied first.
    // Each has to fit in 63 characters and its terminator.
    char lights[4][64];
    char* texts[4];
    const int16_t slots[4] = {0, 1, 2, 3};
    for (int32_t i = 0; i < 4; ++i) {
        std::strcpy(lights[i], kLights[i]);
        texts[i] = lights[i];
    }
    // Minimum and maximum corner of the object. It encloses the unit sphere and the square, which
    // reaches 0.9; a larger shape needs a larger box.
    const float box[6] = {-1, -1, -1, 1, 1, 1};
    if (vlr::rendererLightProcs(r, texts, 4, slots, 4) != 0 ||
        vlr::rendererAddAppObject(r, reinterpret_cast<vlr::AppWord>(req), box) != 0) {
        showError("Error");
        return false;
    }
    return true;
}

// Returns a camera the caller must release, or null without memory. From z = -5.8 the unit sphere
// lies at distances 4.8 to 6.8, well inside the near and far limits of 1 and 100.
vlr::RenderCamera* swatchCamera() {
    vlr::RenderCamera* cam = vlr::newDefaultCamera();
    if (!cam) return nullptr;
    cam->projection = vlr::kCameraPerspective;
    cam->eye[0] = cam->eye[1] = 0;
    cam->eye[2] = -5.8f;
    cam->fieldOfView = 20.0f;
    cam->nearDist = 1.0f;
    cam->farDist = 100.0f;
    return cam;
}

// One run of the renderer over the swatch. The status of the run, with
// *shown set when a failure has already been shown, *stopped when the
// writer asked to stop.
vlr::RenderStatus runSwatch(PreviewRequest* req, bool* shown, bool* stopped) {
    *shown = *stopped = false;
    // Each run opens its own session and closes it again, so the mask run that renderMask starts
    // shares only the request with the main run.
    ImageSession* session = nullptr;
    if (imgSessionOpen(&session) != 0) {
        *shown = true;  // quietly: allocation failures go to nobody
        return vlr::rsNoMemory;
    }
    (void)vlr::contextSetErrorCallback(session->context, renderErrorCallback);
    PreviewImage img{};
    img.request = req;
    // The description wants the address of a row pointer, so this local has to live until the
    // renderer is destroyed.
    void* cell = req->row;
    img.desc.xRes = req->width;
    img.desc.yRes = req->height;
    img.desc.pixelAspectX = float(req->width);
    img.desc.pixelAspectY = float(req->height);
    img.desc.filterType = 2;
    img.desc.rayTraceFilterType = 0;
    img.desc.rowBuffer = &cell;
    vlr::RenderCamera* cam = swatchCamera();
    vlr::Renderer* r = nullptr;
    // Stays in force when there is no camera, so that case is reported as lack of memory.
    vlr::RenderStatus st = vlr::rsNoMemory;
    if (cam)
        st = vlr::rendererCreate(session->context, vlr::kRendererScanline, &r,
                                 reinterpret_cast<vlr::AppWord>(req), &img.desc, cam, nullptr,
                                 nullptr);
    if (st == 0) {
        (void)vlr::rendererSetOutputCallbacks(r, outBegin, outRow, nullptr);
        (void)vlr::rendererSetPrimCallbacks(r, expandSwatch, vlr::primReleaseCallback);
        if (loadSwatch(r, req))
            st = vlr::rendererRun(r, 0);
        else {
            st = vlr::rsFailure;
            *shown = true;
        }
        (void)vlr::rendererDestroy(r);
    }
    // The renderer was created with this camera and this session's context, so it is destroyed
    // first, then the camera is released and the session closed.
    if (cam) (void)vlr::libRelease(&cam->obj);
    imgSessionClose(session);
    *stopped = img.stopped != 0;
    return st;
}

// Row writer for plugRunPostFilters. Indices already start at -1 and count from 0, so they pass
// through unshifted, unlike those in outRow. A cancelled request answers 1 and leaves its writer
// alone.
int32_t writeFiltered(void* arg, uint8_t* row, int32_t rowIndex, int32_t) {
    auto* req = static_cast<PreviewRequest*>(arg);
    if (req->state == kCancelled) return 1;
    return req->rowWriter(req->target, row, rowIndex, 1);
}

// The selection mask a filter plug-in asks for: the swatch again, one byte
// a pixel (alpha with modes 2 and 4, else its complement).
int32_t renderMask(void* arg, uint8_t* mask, int32_t mode, const char*) {
    auto* req = static_cast<PreviewRequest*>(arg);
    if (req->state == kCancelled) return -8;
    // A non-null mask diverts outBegin and outRow from the writer to this buffer. It is reset
    // after the run, because later output of the request would otherwise still go there.
    req->mask = mask;
    req->maskMode = mode;
    // The mask is made inside the post filters' run: pumping messages here
    // could start another filtered render over the filters' one context.
    const uint16_t abortable = req->abortable;
    req->abortable = 0;
    bool shown, stopped;
    const vlr::RenderStatus st = runSwatch(req, &shown, &stopped);
    req->abortable = abortable;
    req->mask = nullptr;
    // Reports an error only when nobody has done so and the request was not cancelled. The stopped
    // flag is not needed, since the writer is not called in a mask run.
    if (st != 0 && !shown && !(st & vlr::rsErrorCallbackAbort) && req->state != kCancelled)
        (void)renderErrorCallback(st, 0);
    return st == 0 ? 0 : -1;
}

// Renders one request: 1 on success, 0 on failure.
int32_t renderRequest(PreviewRequest* req) {
    if (!sizeOk(req->width, req->height)) return 0;
    req->row = static_cast<uint8_t*>(memCalloc(uint32_t(req->width) * 4));
    if (!req->row) return 0;
    // The material is asked for when the render starts, not when it was queued; if the requester
    // supplies none, the request fails without a message.
    if (!req->material && req->fetchMaterial) req->fetchMaterial(req->target, &req->material);
    int32_t ok = 0;
    if (req->material) {
        // A facet cosine of 1 or more gives flat facets, and anything below it smooth normals.
        req->smooth = matFacetCosine(req->material) < 1.0f ? 1 : 0;
        const bool filters = plugAnyFilterActive() != 0;
        // Three bytes a pixel and one row more than outRow fills: a 48 by 48 swatch takes 48 * 49
        // * 3 = 7056 bytes.
        if (filters)
            req->filter = static_cast<uint8_t*>(
                memAlloc(uint32_t(req->width) * uint32_t(req->height + 1) * 3));
        if (!filters || req->filter) {
            bool shown, stopped;
            const vlr::RenderStatus st = runSwatch(req, &shown, &stopped);
            // Tested before the status, because cancelling makes outRow end the run early; it
            // counts as success and shows no message.
            if (req->state == kCancelled) {
                ok = 1;
            } else if (st == 0) {
                ok = 1;
                if (filters && plugRunPostFilters(writeFiltered, req, renderMask, req, req->filter, 3,
                                                  req->width, req->height) < 0) ok = 0;
            } else if (!shown && !stopped && !(st & vlr::rsErrorCallbackAbort)) {
                (void)renderErrorCallback(st, 0);
            }
        }
        memFree(req->filter);
        req->filter = nullptr;
    }
    memFree(req->row);
    req->row = nullptr;
    return ok;
}

// The callers have checked the size with sizeOk, so both sides fit in 16 bits. The shape is fixed
// here, and a later change of the state does not affect requests already waiting.
PreviewRequest* newRequest(PreviewRowWriter rowWriter, uintptr_t target, int32_t width,
                           int32_t height, MaterialNode* material) {
    auto* req = static_cast<PreviewRequest*>(memCalloc(sizeof(PreviewRequest)));
    if (!req) return nullptr;
    req->rowWriter = rowWriter;
    req->target = target;
    req->width = int16_t(width);
    req->height = int16_t(height);
    req->material = material;
    req->shape = (svGet(kStatePreviewShape) & 1) ? kShapeSquare : kShapeSphere;
    return req;
}

void unlink(PreviewRequest* req) {
    // Walks the links rather than the nodes, so removing the head needs no special case; a request
    // that is not in the list changes nothing.
    for (PreviewRequest** p = &gQueue; *p; p = &(*p)->next)
        if (*p == req) {
            *p = req->next;
            return;
        }
}

// Handles the head of the queue, one request per posted call. A cancelled head is dropped without
// rendering and uses up its turn.
void runQueue(int32_t) {
    PreviewRequest* head = gQueue;
    if (!head) return;
    if (head->state == kQueued) {
        // The request stays linked while it renders, so that previewQueueInvalidate can find it
        // and cancel it.
        head->state = kRendering;
        (void)renderRequest(head);
    }
    unlink(head);
    memFree(head);
}

}  // namespace

void previewQueueAdd(PreviewRowWriter rowWriter, uintptr_t target, int32_t width, int32_t height,
                     MaterialNode* material, PreviewFetchMaterial fetchMaterial) {
    if (!rowWriter || !sizeOk(width, height)) return;
    PreviewRequest* req = newRequest(rowWriter, target, width, height, material);
    if (!req) return;
    req->fetchMaterial = fetchMaterial;
    req->abortable = 1;
    PreviewRequest** tail = &gQueue;
    while (*tail) tail = &(*tail)->next;
    *tail = req;
    // Each request relies on its own posted call. Without one it could stay in the queue for good,
    // so it is taken out again.
    if (!appPostDeferredCall(runQueue, 0)) {
        unlink(req);
        memFree(req);
    }
}

// Only marks the requests. One of them may be rendering further up the call stack, so unlinking
// and freeing is left to runQueue.
void previewQueueInvalidate(PreviewRowWriter rowWriter, uintptr_t target) {
    for (PreviewRequest* r = gQueue; r; r = r->next)
        if (r->rowWriter == rowWriter && r->target == target) r->state = kCancelled;
}

// This request never enters gQueue, so previewQueueInvalidate cannot reach it, and without the
// abortable flag no messages are pumped between its rows.
int32_t previewRenderNow(PreviewRowWriter rowWriter, uintptr_t target, uint32_t, int32_t width,
                         int32_t height, MaterialNode* material) {
    if (!rowWriter || !sizeOk(width, height)) return 0;
    PreviewRequest* req = newRequest(rowWriter, target, width, height, material);
    if (!req) return 0;
    req->immediate = 1;
    req->state = kRendering;
    // Only the preview bit is put back afterwards, so other bits changed during the render
    // survive: 0x8003 is lowered to 0x0003, and if the render leaves 0x0007 the result is 0x8007.
    const uint16_t saved = svGet(kStateSettings);
    (void)svSet(kStateSettings, uint16_t(saved & ~kSettingsPreviewBit));
    const int32_t ok = renderRequest(req);
    (void)svSet(kStateSettings, uint16_t((svGet(kStateSettings) & ~kSettingsPreviewBit) |
                                         (saved & kSettingsPreviewBit)));
    memFree(req);
    return ok;
}

// Counts the request being rendered and cancelled ones that runQueue has not yet removed.
int32_t previewQueueLength() {
    int32_t n = 0;
    for (PreviewRequest* r = gQueue; r; r = r->next) ++n;
    return n;
}
