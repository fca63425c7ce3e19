// Image sessions (see imgsession.h). Holds: a session's context carries the
// library's 13 built-in formats, then AVI, FLC, JPG, CTI and TIM in that
// order; the library asks the registered formats from the last one back, so
// the front end's extensions are always claimed before the library looks at
// a file's contents.
#include "core/renderfront/imgsession.h"

#include <strings.h>

#include <cstring>

#include "core/base/mem.h"
#include "core/render/context.h"
#include "core/renderfront/flic.h"
#include "core/renderfront/imgdrivers.h"

namespace {
constexpr ImageFormatEntry kFormats[] = {
    {"AVI", aviIdentify, aviTableSetup, 2, 0},   {"FLC", flicIdentify, flicTableSetup, 2, 0},
    {"JPG", jpegIdentify, jpegTableSetup, 2, 0}, {"CTI", ctiIdentify, ctiTableSetup, 2, 0},
    {"TIM", timIdentify, timTableSetup, 2, 0},   {nullptr, nullptr, nullptr, 0, 0},
};
constexpr int kFormatEntries = sizeof kFormats / sizeof kFormats[0];
static_assert(kFormatEntries == 6);
}  // namespace

uint32_t imgSessionOpen(ImageSession** out) {
    *out = nullptr;
    auto* s = static_cast<ImageSession*>(memCalloc(sizeof(ImageSession)));
    if (!s) return vlr::rsNoMemory;
    vlr::RenderStatus rc = vlr::createRenderContext(&s->context);
    if (rc == 0) {
        s->formats = static_cast<ImageFormatEntry*>(memAlloc(sizeof kFormats));
        if (!s->formats) rc = vlr::rsNoMemory;
    }
    if (rc == 0) {
        std::memcpy(s->formats, kFormats, sizeof kFormats);
        for (ImageFormatEntry* e = s->formats; e->name && rc == 0; ++e)
            rc = vlr::registerTableFormat(s->context, e->identify, e->setup,
                                          static_cast<int32_t>(e->dimensions), &e->formatIndex);
    }
    if (rc != 0) {
        imgSessionClose(s);
        return rc;
    }
    *out = s;
    return 0;
}

void imgSessionClose(ImageSession* s) {
    if (!s) return;
    memFree(s->formats);
    if (s->context) {
        (void)vlr::resetTableFormats(s->context);
        vlr::destroyRenderContext(s->context);
    }
    memFree(s);
}

int32_t imgSessionFindFormat(const ImageSession* s, const char* name) {
    if (!s || !name) return -1;
    for (const ImageFormatEntry* e = s->formats; e->name; ++e)
        if (strcasecmp(e->name, name) == 0) return e->formatIndex;
    return -1;
}
