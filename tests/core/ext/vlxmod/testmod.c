/* An extension module for the tests, in plain C against vlxapi.h only.
 * Built in variants:
 *   TESTMOD_NO_RIGHT_CLICK  lacks vlxOnRightClick
 *   TESTMOD_DATA_RESULT     what vlxGetData answers (default 0)
 *   TESTMOD_ROUNDING        every entry point leaves the rounding mode
 *                           turned towards zero
 * A test that wants to hear the module sets vlxTestHook; each entry point
 * and callback reports its name there. */
#include <fenv.h>
#include <stddef.h>

#include "vlxapi.h"

#ifndef TESTMOD_DATA_RESULT
#define TESTMOD_DATA_RESULT 0
#endif

void (*vlxTestHook)(const char* what) = NULL;
int vlxTestId = 0;
int vlxTestAccept = 1;

static void tell(const char* what) {
    if (vlxTestHook) vlxTestHook(what);
}
static void leave(void) {
#ifdef TESTMOD_ROUNDING
    fesetround(FE_TOWARDZERO);
#endif
}

static void onSelection(void) {
    tell("selection");
}
static void onTime(void) {
    tell("time");
}

int vlxGetData(vlxEXTENSION_DATA* data, int extension) {
    vlxTestId = extension;
    data->bitmapId = 7001;
    data->helpId = 7002;
    tell("getdata");
    leave();
    return TESTMOD_DATA_RESULT;
}

int vlxOnLeftClick(void) {
    tell("left");
    vlxSelectionChangedCB(vlxTestId, onSelection);
    vlxActiveTimeChangedCB(vlxTestId, onTime);
    leave();
    return vlxTestAccept;
}

void vlxDeactivate(void) {
    tell("deactivate");
    leave();
}

#ifndef TESTMOD_NO_RIGHT_CLICK
void vlxOnRightClick(void) {
    tell("right");
    leave();
}
#endif
