// The selection mask a filter plug-in asks for (see renderout.h): one byte a
// pixel of the main render's picture. Modes 4 and 16 come straight from the
// main render's alpha; any other mode renders the scene again with the
// surfaces in flat mask colours (the named top-level object, or every
// object, in the mode-1 colour) and keeps the main alpha where a pixel
// belongs to the mask. Holds: the second render has description pools and
// a row buffer of its own, so the main render's stay untouched.
#include <cstring>

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/stringids.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/shell.h"
#include "core/render/context.h"
#include "core/render/prims/prims.h"
#include "core/render/renderer/renderer.h"
#include "core/renderfront/imgsession.h"
#include "core/renderfront/renderout.h"
#include "core/renderfront/render.h"
#include "core/renderfront/walkctx.h"
#include "core/view/view.h"

namespace {

// The mask render's walk context and where its rows go.
struct MaskRender {
    // Must stay the first member: the callbacks get a RenderWalkContext pointer from the image
    // descriptor, and maskOf casts that pointer straight to MaskRender.
    RenderWalkContext walk;
    uint8_t* mask;
    // One byte a pixel with rows packed at xRes, like mask. May be null, in which case maskRow
    // takes 255 for each pixel.
    const uint8_t* alpha;  // the main render's
    int32_t mode;
};

MaskRender* maskOf(vlr::ImageDesc* d) {
    return reinterpret_cast<MaskRender*>(renderWalkOf(d));
}

// Compares addresses only and never reads through the argument, so it can be asked about a view
// that has left the list. The callbacks call it before they touch a view's flags.
bool viewListed(const View* view) {
    for (const View* v = viewFirst(); v; v = v->next)
        if (v == view) return true;
    return false;
}

// Marks the view as rendering and clears the row buffer. maskRow clears it again after each row,
// so a row starts out as zero bytes, which the test there counts as outside the mask.
int maskBegin(vlr::ImageDesc* d) {
    MaskRender* m = maskOf(d);
    if (m->walk.view && viewListed(m->walk.view)) m->walk.view->renderFlags |= kViewRendering;
    std::memset(*d->rowBuffer, 0, size_t(d->xRes) * 4);
    return 0;
}

// Turns one finished row into mask bytes. A user abort or the view's stop flag stores errCancelled
// in the walk context before returning -1, so that runMaskRender can tell a cancelled render from
// a failed one.
int maskRow(vlr::ImageDesc* d, int32_t row, int32_t) {
    MaskRender* m = maskOf(d);
    View* v = m->walk.view;
    if (appCheckAbort(0) || (v && viewListed(v) && (v->renderFlags & kViewStopRender))) {
        m->walk.result = errCancelled;
        return -1;
    }
    const int32_t w = d->xRes;
    auto* px = static_cast<uint8_t*>(*d->rowBuffer);
    // Rows are counted from 1, so row 1 fills the mask from offset 0; a number outside 1 to yRes
    // writes nothing.
    if (row >= 1 && row <= d->yRes) {
        const size_t at = size_t(row - 1) * size_t(w);
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = px + 4 * x;
            // A pixel is outside when its first byte is 0 and either its third byte is 255 or its
            // fourth is below 255. So 0,0,255,255 and the cleared 0,0,0,0 are outside, while
            // 0,0,0,255 and anything with a nonzero first byte belong.
            const bool belongs = !(p[0] == 0 && (p[2] == 255 || p[3] < 255));
            const uint8_t a = m->alpha ? m->alpha[at + x] : 255;
            // Mode 2 keeps the alpha inside the mask and gives 0 outside; the other modes write
            // the exact complement. An alpha of 200 inside becomes 200 in mode 2 and 55 otherwise,
            // and a pixel outside becomes 0 or 255.
            if (m->mode == 2)
                m->mask[at + x] = belongs ? a : 0;
            else
                m->mask[at + x] = belongs ? uint8_t(~a) : 255;
        }
    }
    std::memset(px, 0, size_t(w) * 4);
    return 0;
}

// Drops the stop request together with the rendering mark, so that a stop meant for this render
// does not linger in the view's flags.
int maskEnd(vlr::ImageDesc* d) {
    MaskRender* m = maskOf(d);
    View* v = m->walk.view;
    if (v && viewListed(v)) v->renderFlags &= uint16_t(~(kViewRendering | kViewStopRender));
    return 0;
}

// The first top-level object of the scene bearing the name exactly.
void* findMaskObject(void* scene, const char* name) {
    for (void* o = nodeFirstSubobject(scene); o; o = nodeNextSubobject(o)) {
        // An object whose name cannot be read is passed over, and the search goes on with the next
        // one.
        char text[256];
        if (nodeGetName(o, text, sizeof text) >= 0 && std::strcmp(text, name) == 0) return o;
    }
    return nullptr;
}

// Runs the second render on a context that renderSelectionMask has prepared. It shows no message
// for its own setup errors but returns the code, which the caller reports. After the row buffer is
// allocated every path runs through the release block at the end.
int32_t runMaskRender(MaskRender* m, const char* name) {
    RenderWalkContext* c = &m->walk;
    vlr::ImageDesc* desc = &c->outDesc.desc;
    const int32_t w = desc->xRes, h = desc->yRes;
    // Four bytes a pixel for one row, and at least one pixel, so that a width of 0 does not ask
    // for an empty block.
    uint8_t* row = static_cast<uint8_t*>(memCalloc(uint32_t(w > 0 ? w : 1) * 4));
    if (!row) return errNoMemory;
    // The copied descriptor still holds the main render's row buffer pointer. It is redirected to
    // a cell in this context, which is why the callbacks dereference rowBuffer once more to reach
    // the pixels.
    c->rowCell = row;
    desc->rowBuffer = &c->rowCell;
    desc->filterType = 2;
    desc->rayTraceFilterType = 1;
    ImageSession* session = nullptr;
    int32_t rc = 0;
    if (uint32_t st = imgSessionOpen(&session); st != 0) rc = renderMapStatus(st);
    vlr::Renderer* r = nullptr;
    ObjectCluster* clusters = nullptr;
    if (rc == 0) {
        c->session = session;
        vlr::RenderStatus st = vlr::rendererCreate(session->context, vlr::kRendererScanline, &r,
                                                   reinterpret_cast<vlr::AppWord>(c), desc,
                                                   c->camera, renderTableCache(), "flags=0");
        if (st == 0) {
            (void)vlr::contextSetErrorCallback(session->context, renderErrorCallback);
            (void)vlr::rendererSetOutputCallbacks(r, maskBegin, maskRow, maskEnd);
            (void)vlr::rendererSetPrimCallbacks(r, primExpandObject, vlr::primReleaseCallback);
            (void)vlr::rendererSetAbortCallback(r, renderAbortPoll);
            rc = renderWalkScene(c->sceneRoot, r, c, w, h, &clusters);
            if (rc >= 0) {
                statusShowMessageString(kStrMaskFor, name);
                st = vlr::rendererRun(r, 0);
            }
        }
        // A walk error in rc stands as it is. Otherwise the abort flag comes first, then the code
        // a callback left in the context, and only then the library status, so a cancelled render
        // is not reported as a rendering error.
        if (rc >= 0 && st != 0) {
            if (renderAbortFlag())
                rc = errCancelled;
            else if (c->result < 0)
                rc = c->result;
            else
                rc = renderStatusResult(st);
        }
    }
    // The renderer goes before the session whose context it was created in, and the row buffer
    // goes last because the renderer's descriptor points at it.
    renderClusterFree(&clusters);
    if (r) (void)vlr::rendererDestroy(r);
    imgSessionClose(session);
    renderDescPoolsFree(c);
    memFree(row);
    return rc;
}

}  // namespace

// The mask must hold xRes times yRes bytes of the main render's picture. Without a scene, a
// context or a mask it returns 0 and writes nothing.
int32_t renderSelectionMask(void* walkContext, uint8_t* mask, int32_t mode,
                            const char* objectName) {
    auto* main = static_cast<RenderWalkContext*>(walkContext);
    void* scene = sceneGetCurrent();
    if (!scene || !main || !mask) return 0;
    const vlr::ImageDesc& out = main->outDesc.desc;
    const size_t n = size_t(out.xRes > 0 ? out.xRes : 0) * size_t(out.yRes > 0 ? out.yRes : 0);
    if (mode == 4 || mode == 16) {
        for (size_t i = 0; i < n; ++i) {
            // A missing alpha counts as 0 here, so mode 4 then fills the mask with 0 and mode 16
            // with 255.
            const uint8_t a = main->filterAlpha ? main->filterAlpha[i] : 0;
            mask[i] = mode == 4 ? a : uint8_t(~a);
        }
        return 0;
    }
    auto* m = static_cast<MaskRender*>(memCalloc(sizeof(MaskRender)));
    if (!m) return errReport(errNoMemory);
    // Copies the whole context, pointers included. The main render's pools must be detached from
    // the copy below, because runMaskRender frees the pools of the context it is given.
    m->walk = *main;
    RenderWalkContext* c = &m->walk;
    // Pools, buffers and outputs belong to the main render.
    c->textPool = nullptr, c->textCapacity = c->textUsed = 0;
    c->descs = nullptr, c->descCapacity = 0;
    c->slots = nullptr, c->slotCapacity = 0;
    c->rowBuffer = nullptr, c->halfRows[0] = c->halfRows[1] = nullptr;
    c->filterRgb = c->filterAlpha = nullptr;
    c->result = 0;
    // The copy still names the main context as its walk. It has to name itself, or the callbacks
    // would treat the main render's context as a MaskRender.
    c->outDesc.walk = c;
    c->selMaskMode = uint16_t(mode);
    c->maskObject = nullptr;
    m->mask = mask;
    // Taken from the main context, since the copy's own pointer has just been cleared.
    m->alpha = main->filterAlpha;
    m->mode = mode;
    const char* name = objectName ? objectName : "";
    int32_t rc = 0;
    // An empty name leaves maskObject null, which stands for every object. A name that matches
    // nothing is therefore an error; going on would mask the whole scene.
    if (*name) {
        c->maskObject = findMaskObject(scene, name);
        if (!c->maskObject) rc = errGeneric;
    }
    if (rc == 0) {
        cursorBeginWait();
        statusShowMessage(kStrStartRendering);
        rc = runMaskRender(m, name);
        statusShowMessage(0);
        cursorEndWait();
    }
    memFree(m);
    return errReport(rc);
}
