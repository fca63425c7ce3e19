// The page device: the description the host gives at start-up (the master
// copy), the default matrix it fixes, band changes spread over every state,
// the null device, the graphics start-up, paint preparation and erasepage.
// The raster itself receives nothing: painted paths go to the import's
// output device, and only the band bookkeeping is kept here.
#include <cstring>

#include "core/base/mem.h"
#include "core/postscript/ps_graphics.h"

PsGraphics gPsG;

void psDeviceInit(const uint8_t* description, int32_t pathStep) {
    psDeviceFree();
    std::memcpy(&gPsG.master, description, sizeof gPsG.master);
    gPsG.pathBlockSize = pathStep / 3;
    gPsG.edgeBlockSize = pathStep - pathStep / 3;
}

void psDeviceFree() {
    memFree(gPsG.path);
    memFree(gPsG.work);
    memFree(gPsG.scratch);
    const PsDevice master = gPsG.master;
    const int32_t pathBlock = gPsG.pathBlockSize, edgeBlock = gPsG.edgeBlockSize;
    gPsG = PsGraphics{};
    gPsG.master = master;
    gPsG.pathBlockSize = pathBlock;
    gPsG.edgeBlockSize = edgeBlock;
}

namespace {
void matrixOf(const PsDevice& d, float out[6]) {
    out[0] = static_cast<float>(d.xRes) / 72.0f;
    out[1] = 0.0f;
    out[2] = 0.0f;
    out[3] = static_cast<float>(d.yRes) / 72.0f;
    out[4] = static_cast<float>(-d.xOffset);
    out[5] = static_cast<float>(-d.yOffset);
    if (d.yDir < 0) {
        out[3] = -out[3];
        out[5] = static_cast<float>(d.yOffset + d.pageHeight);
    }
}
}  // namespace

void psDefaultMatrix(float out[6]) {
    matrixOf(gPsG.gs.device, out);
}

void psSetDevice(const PsDevice* device) {
    gPsG.master = *device;
    for (int32_t i = 0; i < gPs.gDepth; ++i)
        if (!gPsG.stack[i].cacheDevice) gPsG.stack[i].device = gPsG.master;
    if (!gPsG.gs.cacheDevice) gPsG.gs.device = gPsG.master;
    if (gPs.gDepth > 0) matrixOf(gPsG.stack[0].device, gPsG.stack[0].ctm);
}

void psNullDevice() {
    PsGState& g = gPsG.gs;
    g.device = PsDevice{};
    g.device.xRes = g.device.yRes = 72;
    g.device.yDir = 1;
    g.clipFlag = 0;
    g.cacheDevice = 0;
    psPathShift(0);
    gPsG.colorMark = 32;
    psDefaultMatrix(g.ctm);
}

void psGraphicsStartup() {
    const PsDevice& m = gPsG.master;
    if (m.width > kPsDeviceMax || m.bandHeight > kPsDeviceMax || m.pageHeight > kPsDeviceMax)
        psError(psErrLimitCheck);
    PsGState& g = gPsG.gs;
    g = PsGState{};
    g.device = m;
    gPsG.colorMark = 32;
    gPsG.halftoneDone = 0;
    gPsG.scanCount = 0;
    g.font = PsObject{};
    g.pathBase = g.pathStart = g.pathEnd = 0;

    // The procedure {dup mul exch dup mul add 1.0 exch sub}, kept with
    // length 0: the transfer, undercolour-removal and black-generation
    // procedures start out empty.
    static const char* const kNames[9] = {"dup", "mul",   "exch", "dup", "mul",
                                          "add", nullptr, "exch", "sub"};
    const VmRef body = psVmAlloc(9 * sizeof(PsObject));
    for (int32_t i = 0; i < 9; ++i) {
        PsObject el;
        if (kNames[i] == nullptr)
            el = psMakeReal(1.0f);
        else
            psMakeName(&el, kNames[i], -1, psAttrExec);
        reinterpret_cast<PsObject*>(psVmPtr(body))[i] = el;
    }
    PsObject proc{psTypeArray, psAttrExec, 9, body};
    psBind(&proc, 0);
    proc.len = 0;
    g.transfer[0] = proc;
    g.undercolorRemoval = proc;
    g.blackGeneration = proc;
    g.transferCount = 1;

    g.flatness = 1.0f;
    g.cacheDevice = 0;
    gPs.gDepth = 0;
    gPsG.stack = static_cast<PsGState*>(psVmAllocPtr(kPsGStateBlock));
    psColorStartup();
    psInitGraphics();
    psGsave();
    gPsVm.rec[0].gDepth = 1;
}

void psPreparePaint() {
    if (gPs.ctx.flags & 1) psError(psErrUndefined);
    if (gPs.gDepth < gPsG.colorMark) psColorStateRefresh();
    if (!gPsG.gs.deviceColorCurrent) psDeviceColorUpdate();
    if (!gPsG.halftoneDone) {
        (void)psHalftonePrepare(gPsG.gs.deviceColor);
        gPsG.halftoneDone = 1;
    }
}

void psErasePage() {
    if (gPs.ctx.flags & 1) psError(psErrUndefined);
    if (gPs.gDepth < gPsG.colorMark) psColorStateRefresh();
    static const float kWhite[3] = {1.0f, 1.0f, 1.0f};
    (void)psHalftonePrepare(psToDeviceColor(kWhite, 0));
    const PsDevice& d = gPsG.gs.device;
    psFlushRange(d.bandFirst, d.bandFirst + d.bandHeight);
}
