// The compressor choice. Two compressors are offered: full frames ("DIB ",
// uncompressed) and Motion JPEG ("MJPG"). The choice is made without a
// window: a choice queued beforehand is taken (a queued zero handler
// cancels), else the previous valid choice is kept, else full frames.
#include <deque>

#include "platform/vfw/vfw.h"

#define VFW_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Choice {
    DWORD handler;
    LONG quality;  // 0-10000, or -1 for the compressor's default
};

std::deque<Choice> gQueued;

bool offered(DWORD handler) {
    return handler == kHandlerDIB || handler == kHandlerMJPG;
}

}  // namespace

// Queues the answer of the next ICCompressorChoose: handler 0 cancels it; a
// handler not offered is refused (0).
VFW_EXPORT BOOL vfwQueueCompressorChoice(DWORD handler, LONG quality) {
    if (handler != 0 && !offered(handler)) return 0;
    gQueued.push_back({handler, quality});
    return 1;
}

VFW_EXPORT BOOL ICCompressorChoose(HWND, UINT, void*, void*, COMPVARS* vars, const char*) {
    if (vars == nullptr || vars->cbSize < static_cast<LONG>(sizeof(LONG))) return 0;
    const bool valid = (vars->dwFlags & ICMF_COMPVARS_VALID) && offered(vars->fccHandler);
    Choice c{valid ? vars->fccHandler : kHandlerDIB, valid ? vars->lQ : 10000};
    if (!gQueued.empty()) {
        c = gQueued.front();
        gQueued.pop_front();
        if (c.handler == 0) return 0;
    }
    vars->fccType = vfwFourCC('v', 'i', 'd', 'c');
    vars->fccHandler = c.handler;
    vars->lQ = c.quality;
    vars->lKey = 1;
    vars->lDataRate = 0;
    return 1;
}

VFW_EXPORT void ICCompressorFree(COMPVARS* vars) {
    if (vars != nullptr) vars->hic = nullptr;
}
