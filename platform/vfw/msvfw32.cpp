// The compressor choice. The one compressor offered is the uncompressed
// form ("DIB "), so the choice is made without asking.
#include "platform/vfw/vfw.h"

#define VFW_EXPORT extern "C" __attribute__((visibility("default")))

VFW_EXPORT BOOL ICCompressorChoose(HWND, UINT, void*, void*, COMPVARS* vars, const char*) {
    if (vars == nullptr || vars->cbSize < static_cast<LONG>(sizeof(LONG))) return 0;
    vars->fccType = vfwFourCC('v', 'i', 'd', 'c');
    vars->fccHandler = kHandlerDIB;
    if (!(vars->dwFlags & ICMF_COMPVARS_VALID)) {
        vars->lKey = 1;
        vars->lQ = 10000;
        vars->lDataRate = 0;
    }
    return 1;
}

VFW_EXPORT void ICCompressorFree(COMPVARS* vars) {
    if (vars != nullptr) vars->hic = nullptr;
}
