// The PostScript side of error handling. errordict maps every error name
// to .error and handleerror to .handleerror. .error records the error in
// $error and hands it to an enclosing stopped, or ends the run and lets
// .handleerror report it; an error is reported once (newerror goes false).
#include "core/postscript/ps_internal.h"
#include "core/postscript/ps_ops.h"

void opDotError() {
    gPs.errValues[0] = psMakeBool(true);
    gPs.mode = kPsModeRecording;
    for (int32_t i = 0; i < 6; ++i)
        psDictPut(gPs.dollarError.val, &gPs.errKeys[i], &gPs.errValues[i]);
    gPs.mode = kPsModeRunning;
    psStopUnwind();
    psErrorReset();
    PsObject handler;
    if (psDictGet(gPs.errordict.val, &gPs.errNames[0], &handler, 0))
        gPs.es[gPs.esCount++] = handler;
    else
        psErrorReport();
    psUnwind(0, 1);
}

void opDotHandleError() {
    gPs.mode = kPsModeRecording;
    for (int32_t i = 0; i < 6; ++i) {
        PsObject v;
        if (psDictGet(gPs.dollarError.val, &gPs.errKeys[i], &v, 0)) gPs.errValues[i] = v;
    }
    const PsObject no = psMakeBool(false);
    psDictPut(gPs.dollarError.val, &gPs.errKeys[0], &no);
    gPs.mode = kPsModeRunning;
    const PsObject& n = gPs.errValues[0];
    if (n.type == psTypeBoolean && n.val) psErrorReport();
}
