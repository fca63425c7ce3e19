/* An extension module for the tests, in plain C against vlxapi.h only.
 * Built in variants:
 *   TESTMOD_NO_RIGHT_CLICK  lacks vlxOnRightClick
 *   TESTMOD_DATA_RESULT     what vlxGetData answers (default 0)
 *   TESTMOD_ROUNDING        every entry point leaves the rounding mode
 *                           turned towards zero
 *   TESTMOD_WORK            turned on, it uses every family of the
 *                           interface and tells "work 0" (or the failed step)
 *   TESTMOD_CUBE            turned on, it adds a cube to the scene and
 *                           redraws the views
 * A variant built with the resource script pictured.rc carries the button
 * bitmap (7001) and help text (7002) that vlxGetData names.
 * A test that wants to hear the module sets vlxTestHook; each entry point
 * and callback reports its name there. */
#include <fenv.h>
#include <stddef.h>
#include <stdio.h>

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

#ifdef TESTMOD_WORK
/* The module's own work when it is turned on: every family of the
 * interface once, each failure told by its step number. */
static int gStep;
#define CHECK(cond)              \
    do {                         \
        ++gStep;                 \
        if (!(cond)) return gStep; \
    } while (0)

static int gApplied;
static int onApply(vlxSOBJ* obj, int type, float time) {
    (void)obj, (void)type, (void)time;
    ++gApplied;
    return 0;
}

static int work(int id) {
    vlxSCENE* scene = vlxGetScene();
    vlxGNODE* n;
    vlxPOLYHEDRON* p = NULL;
    vlxMATERIAL* m = NULL;
    vlxKEYFRAME* k = NULL;
    float pos[3], to[3] = {1, 2, 3}, v[3] = {0, 0, 0};
    int count = 0, type, seg;
    unsigned char red[4] = {200, 10, 10, 255}, got[4];
    static const uint16_t desc[] = {VLX_DESC_F32, 0, 0};
    vlxATTR_CALLBACKS calls = {NULL, NULL, NULL, NULL, NULL};
    float value, first, last;
    gStep = 0;
    /* Walk the scene. */
    CHECK(scene != NULL);
    /* Build a polyhedron with faces and add it. */
    p = vlxCreateCube(1, 1, 1, 1);
    CHECK(p != NULL);
    CHECK(vlxPolyhGetNbrFaces(p) == 6);
    CHECK(vlxSceneAddObject((vlxSOBJ*)p, 1) >= 0);
    CHECK((void*)vlxGetCurrentSelection() == (void*)p);
    for (n = vlxSceneGetFirstNode(scene); n; n = vlxGNodeGetNext(n)) ++count;
    CHECK(count == 1);
    /* Move and scale it with a key. */
    vlxAnimSetActiveFrame(0, 10);
    CHECK(vlxGNodeTranslate((vlxGNODE*)p, v, 0) == 0);
    vlxGNodeSetLocation((vlxGNODE*)p, to);
    vlxGNodeGetLocation((vlxGNODE*)p, pos);
    CHECK(pos[0] == 1 && pos[2] == 3);
    vlxGNodeScaleUniform((vlxGNODE*)p, 2, 1);
    CHECK(vlxSobjSetFrame((vlxSOBJ*)p, VLX_ATTR_MOVE) >= 0);
    CHECK(vlxSobjGetFrame((vlxSOBJ*)p, VLX_ATTR_MOVE, 0, 10) != NULL);
    /* A material. */
    CHECK(vlxMaterialCreate(&m) == 0);
    vlxMaterialSetColor(m, red);
    CHECK(vlxPolyhPaint(p, m) >= 0);
    CHECK(vlxPolyhGetMaterial(p, 0, m) == 1);
    vlxMaterialGetColor(m, got);
    CHECK(got[0] == 200);
    vlxMaterialDestroy(m);
    /* A light and a camera; the view. */
    CHECK(vlxLightCreateInScene(3) >= 0);
    CHECK(vlxSobjGetType(vlxGetCurrentSelection()) == VLX_TYPE_LIGHT);
    CHECK(vlxLightSetSpotRatio((vlxLIGHT*)vlxGetCurrentSelection(), 0.5f) == 0.5f);
    CHECK(vlxCameraCreateInScene() >= 0);
    CHECK(vlxSobjGetType(vlxGetCurrentSelection()) == VLX_TYPE_CAMERA);
    vlxAViewGetPosition(pos);
    vlxSceneDraw();
    /* Time and play range. */
    vlxAnimSetActiveTime(5);
    CHECK(vlxAnimGetActiveTime() == 5);
    vlxAnimSetPlayRanges(0, 40);
    vlxAnimGetPlayRanges(&first, &last);
    CHECK(last == 40);
    /* Keys and segments. */
    CHECK(vlxFrameCreate(&k, VLX_ATTR_MOVE) == 0);
    CHECK(vlxSobjInsertFrame((vlxSOBJ*)p, k, 0, 20) == 0);
    CHECK(vlxFrameGetNextFrame(k) == NULL);
    CHECK(vlxFrameGetPrevFrame(k) != NULL);
    seg = vlxSobjGetFirstSegment((vlxSOBJ*)p, VLX_ATTR_MOVE);
    CHECK(seg == 0);
    CHECK(vlxFrameRemove(k) == 0);
    CHECK(vlxFrameDelete(k) == 0);
    CHECK(vlxSobjGetFrame((vlxSOBJ*)p, VLX_ATTR_MOVE, 0, 20) == NULL);
    /* An attribute type of the module's own, whose keys interpolate. */
    calls.apply = onApply;
    type = vlxAnimCreateAttribute(id, "glow", &calls, 0, desc, sizeof desc);
    CHECK(type >= VLX_ATTR_EXTENSION_FIRST);
    for (value = 0; value <= 10; value += 10) {
        CHECK(vlxFrameCreate(&k, type) == 0);
        CHECK(vlxFrameSetData(k, &value, sizeof value) == 4);
        CHECK(vlxSobjInsertFrame((vlxSOBJ*)p, k, 0, value) == 0);
    }
    value = -1;
    CHECK(vlxSobjGetInterpolatedData((vlxSOBJ*)p, type, 0, 5, &value, 4) == 4);
    CHECK(value > 4.99f && value < 5.01f);
    return 0;
}
#endif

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
#ifdef TESTMOD_WORK
    {
        char text[16];
        sprintf(text, "work %d", work(vlxTestId));
        tell(text);
    }
#endif
#ifdef TESTMOD_CUBE
    {
        vlxPOLYHEDRON* p = vlxCreateCube(1, 2, 2, 2);
        if (p && vlxSceneAddObject((vlxSOBJ*)p, 1) >= 0) tell("cube");
        vlxAllViewsRefresh();
    }
#endif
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
