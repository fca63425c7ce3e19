// Least forms of the view services the scene calls; see viewsvc.h. Weak,
// so the views' own definitions take their place.
#include "core/view/scenesvc/viewsvc.h"

#include "core/view/redraw.h"

// Gives the scene's calls into the views something to link against when nothing else defines them.
// A normal definition of the same function replaces the weak one at link time, and the fallbacks
// do nothing or return a neutral value such as 0, null or -1.
#define VLX_WEAK __attribute__((weak))

VLX_WEAK void viewsBackgroundChanged() {}
VLX_WEAK int32_t viewsWriteChunk(ChunkFile*, void*) {
    return 0;
}
VLX_WEAK int32_t viewsReadChunk(ChunkFile*) {
    return 0;
}
VLX_WEAK int32_t viewLooksThrough(ViewRedrawRequest*, void*) {
    return 0;
}
VLX_WEAK void viewsReleaseObject(void*) {}
VLX_WEAK int32_t drvDrawLight(ViewRedrawRequest*, const int16_t*, void*) {
    return 0;
}
VLX_WEAK void drvSetColour(ViewRedrawRequest*, int32_t) {}
// Passes the matrix through unchanged, so *out is filled either way.
VLX_WEAK void viewEyeMatrix(View*, const Mx34* m, Mx34* out) {
    *out = *m;
}
// requests.cpp holds normal definitions of this and the next two functions, and those win when
// both are linked.
VLX_WEAK void viewsRedrawObject(void*) {}
VLX_WEAK void viewsRedrawCurrent() {}
VLX_WEAK void viewsRedrawScene() {}
VLX_WEAK View* viewOfRequest(ViewRedrawRequest*) {
    return nullptr;
}
VLX_WEAK void* viewFindRenderRecord(void*, View*) {
    return nullptr;
}
// Reports failure and leaves the position unwritten, so callers must test the result first.
VLX_WEAK int32_t viewEyePosition(View*, float*) {
    return -1;
}
VLX_WEAK void lodShowRecordLevel(void*, void*) {}
VLX_WEAK int32_t viewClassifyBox(View*, const BBox6*, const Mx34*) {
    return 0;
}
VLX_WEAK int32_t viewClassifyBoxD3D(View*, const BBox6*, const Mx34*) {
    return 0;
}
VLX_WEAK void drvGroupHook(ViewRedrawRequest*, void*) {}
// Clears the whole request, so no field is left undefined.
VLX_WEAK void viewMainViewRequest(ViewRedrawRequest* req) {
    *req = ViewRedrawRequest{};
}
VLX_WEAK int32_t viewRequestIsMainView(const ViewRedrawRequest*) {
    return 0;
}
VLX_WEAK int32_t viewMainEye(float*) {
    return -1;
}
VLX_WEAK void navApplyToTree(void*, TransformRecord*) {}
// Writes all three entries; the caller's array needs room for them.
VLX_WEAK void viewPickLists(View*, ListHeader** lists) {
    lists[0] = lists[1] = lists[2] = nullptr;
}
VLX_WEAK void* viewWindowOf(View*) {
    return nullptr;
}
VLX_WEAK int32_t viewIdOf(View*) {
    return 1;
}
VLX_WEAK View* viewMain() {
    return nullptr;
}
VLX_WEAK void viewsRedrawSelectionDelta(void*, void*, uint16_t) {}
VLX_WEAK void viewsRedrawSelectionChange(void*, uint16_t) {}
VLX_WEAK void viewsResetRedrawTimes() {}
VLX_WEAK void viewsRedrawNoRequest() {}
VLX_WEAK void markerDeleteAll(void*) {}
VLX_WEAK void markerCreate(void*, View*) {}
VLX_WEAK View* viewFindById(int16_t) {
    return nullptr;
}
