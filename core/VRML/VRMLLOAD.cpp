// World loading and installation. Holds: the old scene is replaced only in
// the reader's finish step, so a world that fails to load leaves the scene
// as it was; while a top-level load runs the loading flag is set and the
// navigation commands refuse; a command that would discard a changed scene
// asks to save it first.
#include "core/anim/path.h"
#include "core/VRML/VRMLLOAD.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/VRML/DDELINK.h"
#include "core/VRML/NETHTTP.h"
#include "core/VRML/NETINET.h"
#include "core/VRML/VRMLBILD.h"
#include "core/VRML/VRMLFILE.h"
#include "core/VRML/VRMLHASH.h"
#include "core/VRML/VRMLHIST.h"
#include "core/VRML/VRMLINLN.h"
#include "core/VRML/VRMLPARS.h"
#include "core/VRML/carray.h"
#include "core/base/stateids.h"
#include "core/standins/views.h"
#include "core/standins/vrml.h"
#include "core/view/sceneview.h"
#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/bbox.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/model/sceneadd.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/net/cache.h"
#include "core/net/gunzip.h"
#include "core/net/url.h"
#include "core/scene/nodes/scenelive.h"
#include "core/scene/nodes/camera.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/nodes/scene.h"
#include "core/view/view.h"
#include "platform/net/winsock.h"

namespace {

// State the loading code shares: VRMLLoadWorld raises loading, VRMLStopLoading raises stop,
// VRMLSetupCamera raises redrawPending, and VRMLOpenURL takes a non-empty currentUrl to mean that
// a base URL is already in force.
VRMLBrowseState gBrowse;
VRMLHashTable* gKeywordHash = nullptr;
Mx34 gYupToZup, gZupToYup;

bool containsNoCase(const char* text, const char* part) {
    size_t n = strlen(part);
    // Tries a match at each character; strncasecmp stops at the terminator, so a part longer than
    // the remaining text cannot read past it. An empty text never matches.
    for (const char* p = text; *p; ++p)
        if (strncasecmp(p, part, n) == 0) return true;
    return false;
}

// Bit 0 of the scene changed word is cleared: a freshly shown world has
// no unsaved changes.
void afterSwitch() {
    appSceneSwitching = 0;
    fileMarkSceneChanged(0);
    VRMLUpdateNavButtons();
}

void navButtons(uint16_t, uint16_t v, uint16_t) {
    // The value is compared whole, not bit by bit: 3 does nothing, although 1 and 2 are both
    // commands.
    switch (v) {
        case 1:
            (void)VRMLHistoryForward();
            break;
        case 2:
            (void)VRMLHistoryBack();
            break;
        case 4:
            (void)VRMLStopLoading();
            break;
        case 8:
            (void)VRMLGoHome();
            break;
        default:
            break;
    }
}

void historyList(uint16_t, uint16_t v, uint16_t) {
    (void)VRMLHistoryGoTo(v);
}

void saveNeighbourhood(uint16_t, uint16_t, uint16_t) {
    (void)placesSave();
}

void publish(uint16_t, uint16_t v, uint16_t) {
    if (v & 1) netPublishToolActivate();
}

// Compares pointers only and never looks inside r. The top index is itself an entry, so -1 means
// an empty stack.
bool onStack(const VRMLReader* r) {
    for (int32_t i = 0; i <= gVRMLReaderStack.top; ++i)
        if (gVRMLReaderStack.entries[i].reader == r) return true;
    return false;
}


// The box of the object's tree, each node with its own transform.
void addObjectBox(void* obj, BBox6* box) {
    BBox6 b;
    bboxInit(&b);
    (void)nodeGetBBox(obj, nullptr, &b);
    // Widens box axis by axis and never shrinks it, so calls for several objects add up to their
    // common box.
    for (int k = 0; k < 3; ++k) {
        if (b.min[k] < box->min[k]) box->min[k] = b.min[k];
        if (b.max[k] > box->max[k]) box->max[k] = b.max[k];
    }
}

}  // namespace

VRMLBrowseState* VRMLBrowse() {
    return &gBrowse;
}

// A world is drawn once, when its load ends (after its default lights):
// the camera set-up only marks the views, and every end of a load that
// installed a world redraws them or draws what is pending.
void VRMLRedrawViews() {
    // Lowered here so that a later VRMLRedrawIfPending in the same load does not draw the world a
    // second time.
    gBrowse.redrawPending = 0;
    viewsRedrawScene();
}

void VRMLRedrawIfPending() {
    if (gBrowse.redrawPending) VRMLRedrawViews();
}

uint16_t VRMLLoadMode() {
    return svGet(kStateVRMLLoadInlines);
}

// ---- module start and stop

int32_t VRMLInit() {
    const float axis[3] = {1, 0, 0};
    // A quarter turn (-pi/2) about the x axis; this one call fills both matrices.
    mxMakeRotMx3f(nullptr, axis, -1.5707964f, &gYupToZup, &gZupToYup);
    VRMLInlineQueueStart();
    // A failing step ends the start-up with its own code, so the state handlers further down are
    // registered only after all the steps that can fail have succeeded.
    if (int32_t rc = VRMLKeywordHashInit(&gKeywordHash); rc < 0) return rc;
    (void)ddeStartup();
    if (int32_t rc = VRMLParseTableInit(); rc < 0) return rc;
    VRMLBuildTableInit();
    if (int32_t rc = VRMLHistoryCreate(); rc < 0) return rc;
    if (int32_t rc = VRMLCacheCreate(kVRMLCacheSlots); rc < 0) return rc;
    netDownloadTableClear();
    (void)stateRegisterHandler(kStateHistoryList, kStateHistoryList, historyList);
    (void)stateRegisterHandler(kStateNavButtons, kStateNavButtons, navButtons);
    (void)stateRegisterHandler(kStateSaveNeighbourhood, kStateSaveNeighbourhood, saveNeighbourhood);
    (void)stateRegisterHandler(kStatePublish, kStatePublish, publish);
    gBrowse = VRMLBrowseState{};
    return 0;
}

void VRMLShutdown() {
    netDownloadsFreeAll();
    VRMLHistoryDestroy();
    VRMLHashFree(&gKeywordHash);
    VRMLInlineQueueFree();
    VRMLCacheDestroy();
    ddeShutdown();
}

// ---- loading

int32_t VRMLLoadWorld(const char* url, const char* localFile, VRMLParseState* owner,
                      int32_t install) {
    // A stop request may remain from an earlier VRMLStopLoading, so it is dropped before this load
    // begins.
    gBrowse.stop = 0;
    gBrowse.loading = 1;
    gBrowse.redrawPending = 0;
    VRMLCacheClearRefs();
    VRMLReader* r = nullptr;
    int32_t rc =
        VRMLReaderCreate(&r, url, localFile, owner, nullptr, static_cast<uint16_t>(install), 0);
    if (rc < 0) {
        gBrowse.loading = 0;
        return rc;
    }
    // A reader that could not be pushed has no stack entry, so it is freed here and the loading
    // flag is lowered again.
    if (VRMLReaderStackPush(r, 0) < 0) {
        VRMLReaderFree(&r);
        appSetBusy(0);
        gBrowse.loading = 0;
        return -1;
    }
    // The reader's own place on the stack, taken before its steps run. Pushed on an empty stack it
    // is 0; once the reader has finished and been popped, top is -1 and the test below lets the
    // function go on to the clean-up.
    int32_t level = gVRMLReaderStack.top;
    rc = VRMLReaderRunSteps(r);
    // Still on the stack without an error, the reader is waiting for data. It must not be freed,
    // and loading stays set so that anchors and the home command keep refusing.
    if (rc >= 0 && gVRMLReaderStack.top >= level) return rc;  // the network goes on
    if (VRMLLoadMode() & 1) gBrowse.stop = gBrowse.loading = 0;
    if (rc < 0) {
        gBrowse.stop = gBrowse.loading = 0;
        // Frees only a reader that has left the stack; otherwise the clean-up below would meet an
        // entry pointing at freed memory.
        if (!onStack(r)) VRMLReaderFree(&r);
        appSetBusy(0);
        VRMLCleanupReaderStack();
        VRMLRedrawIfPending();
        return rc;
    }
    VRMLReaderFree(&r);
    // VRMLFitMainEye accepts a null view, so a missing main view needs no test here.
    if (sceneGetCurrent()) VRMLFitMainEye(viewMain());
    viewsFlushTextures();
    fileMarkSceneChanged(0);
    VRMLUpdateNavButtons();
    if (url) (void)fileSetSceneTitle(url);
    return rc;
}

int32_t VRMLLoadWorldAndRecord(const char* path) {
    int32_t rc = VRMLLoadWorld(path, nullptr, nullptr, 1);
    // Success includes a world that is still arriving, so the URL field and the history may be set
    // before all of it is there.
    if (rc >= 0) {
        stateSet(kStateUrlField, atomIntern(path));
        (void)VRMLHistoryAdd(VRMLHistoryGet(), path);
    }
    // The caller redraws a loaded scene; a world still arriving is drawn
    // when it has come.
    if (rc < 0 && gVRMLReaderStack.top < 0) VRMLRedrawIfPending();
    return rc;
}

int32_t VRMLOpenURL(const char* url) {
    if (!url || !*url) return 0;
    // Asked before anything is touched: a refusal leaves the scene, the URL field and the
    // switching flag as they were.
    if (fileConfirmSceneChange() < 0) return 0;
    appSceneSwitching = 1;
    // Matches anywhere in the URL and in any case, so "Places.NBR" with a path in front also takes
    // this branch, which loads no world.
    if (containsNoCase(url, "places.nbr")) {
        (void)placesLoad();
        (void)VRMLHistoryAdd(VRMLHistoryGet(), url);
        uint16_t old = svGet(kStateLinkField);
        (void)svSet(kStateLinkField, atomIntern(url));
        // The old atom goes only after the field holds the new one, so the field never names a
        // released atom.
        if (old) atomRelease(old);
        afterSwitch();
        return 1;
    }
    // A copy: the URL may be the buffer a load empties.
    char given[kVRMLUrlBufferSize];
    snprintf(given, sizeof given, "%s", url);
    int32_t rc = 0;
    // With no current URL the given one is loaded by itself. Otherwise the current URL is passed
    // first and the given one second, with the base copied for the same reason as the given URL.
    if (!gBrowse.currentUrl[0]) {
        snprintf(gBrowse.currentUrl, sizeof gBrowse.currentUrl, "%s", given);
        rc = VRMLLoadWorld(given, nullptr, nullptr, 1);
    } else {
        char base[kVRMLUrlBufferSize];
        snprintf(base, sizeof base, "%s", gBrowse.currentUrl);
        rc = VRMLLoadWorld(base, given, nullptr, 1);
    }
    if (gBrowse.currentUrl[0]) stateSet(kStateUrlField, atomIntern(gBrowse.currentUrl));
    // The steps below need a finished world, so history, default lights and drawing are skipped
    // here, and currentUrl keeps its text.
    if (gVRMLReaderStack.top >= 0) return 1;  // still arriving
    int32_t shown = 0;
    if (rc >= 0 && (VRMLIsWrlName(gBrowse.currentUrl) || VRMLIsGzipName(gBrowse.currentUrl)))
        (void)VRMLHistoryAdd(VRMLHistoryGet(), gBrowse.currentUrl);
    if (gBrowse.currentUrl[0]) stateSet(kStateUrlField, atomIntern(gBrowse.currentUrl));
    // Emptied so that the next open takes the branch without a base URL.
    gBrowse.currentUrl[0] = 0;
    if (rc >= 0) {
        // The lights come before the redraw, so the single drawing already shows them. That redraw
        // also lowers the pending flag, which leaves the call further down to draw only after a
        // failed load.
        if (void* scene = sceneGetCurrent()) (void)sceneCreateDefaultLights(scene);
        VRMLRedrawViews();
        statusShowMessage(0);
        shown = 1;
    }
    VRMLRedrawIfPending();
    afterSwitch();
    return shown;
}

int32_t VRMLFollowAnchor(void* object) {
    if (gBrowse.loading) return 0;
    // Climbs from the object towards the root, so the nearest anchor wins: one on the object
    // itself hides one on its parent.
    for (void* o = object; o; o = nodeGetParent(o)) {
        if (auto* a = static_cast<UrlAnchor*>(VRMLObjectFirstAnchor(o))) {
            // Copied because opening the URL can replace the scene the anchor belongs to. Text
            // beyond 312 characters is cut.
            char url[313];
            snprintf(url, sizeof url, "%s", a->url);
            return VRMLOpenURL(url);
        }
    }
    return 0;
}

int32_t VRMLStopLoading() {
    // Cancelling makes a blocked Winsock call return; the flag below is only a request, and
    // loading is not lowered here.
    if (WSAIsBlocking()) (void)WSACancelBlockingCall();
    gBrowse.stop = 1;
    return 0;
}

int32_t VRMLGoHome() {
    const char* home = atomGetString(svGet(kStateStartupFile));
    if (!gBrowse.loading && home && *home) {
        char url[512];
        snprintf(url, sizeof url, "%s", home);
        statusShowMessage(0);
        (void)VRMLOpenURL(url);
    }
    fileMarkSceneChanged(0);
    VRMLUpdateNavButtons();
    return 0;
}

// ---- installing a world

int32_t VRMLSceneReplace() {
    appSceneSwitching = 1;
    void** holder = sceneLiveHolder();
    // The old scene is set aside, not destroyed, until its successor exists. If sceneCreate fails,
    // the partial scene is deleted and the old one goes back into the holder.
    void* old = *holder;
    *holder = nullptr;
    int32_t rc = sceneCreate(holder);
    if (rc >= 0) {
        auto* scene = static_cast<SceneNode*>(*holder);
        VRMLPendingLightsHandOver(scene);
        if (old) {
            sceneLetLiveGo(&old, 0);
            stateSet(kStateTool, kToolObject);
        }
    } else {
        (void)nodeDeleteAndClear(holder);
        *holder = old;
    }
    appSceneSwitching = 0;
    return rc;
}

int32_t VRMLSceneApplyInfo(VRMLParseState* s) {
    auto* scene = static_cast<SceneNode*>(sceneGetCurrent());
    if (!scene || !s) return 0;
    // Clamps before converting, since a float outside the range of uint8_t has no defined
    // conversion: -0.2 gives 0, 0.5 gives 127 (127.5 truncated), and 1.7 gives 255.
    auto byte = [](float f) { return static_cast<uint8_t>(f < 0 ? 0 : (f > 1 ? 255 : f * 255)); };
    const auto& info = s->sceneInfo;
    scene->fogEnable = static_cast<uint8_t>(info.fog != 0);
    for (int k = 0; k < 3; ++k) {
        scene->fogColor[k] = byte(info.fogColor[k]);
        scene->envColor[k] = byte(info.environColor[k]);
        scene->bgColor[k] = byte(info.backgroundColor[k]);
    }
    // Limits to 16 bits instead of wrapping: 70000 becomes 65535, where a bare cast would give
    // 4464.
    auto u16 = [](int32_t v) { return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v)); };
    scene->fogNear = u16(info.fogNear);
    scene->fogFar = u16(info.fogFar);
    if (scene->bgName) atomRelease(scene->bgName);
    if (scene->envName) atomRelease(scene->envName);
    // 0 stands for no name, which is why the releases above test for it.
    scene->bgName = info.backgroundName ? atomIntern(info.backgroundName) : 0;
    scene->envName = info.environName ? atomIntern(info.environName) : 0;
    // The render settings' states mirror the world's (the render panel shows
    // them); the scene's draw slot also tells the views of the background.
    (void)sceneDraw(scene, nullptr);
    return 0;
}

int32_t VRMLSetupCamera(VRMLParseState* s) {
    void* camera = nullptr;
    ChunkedArray* cams = s ? s->traversal.cameras : nullptr;
    if (cams && cams->count > 0) {
        void* c = nullptr;
        if (s->cameraToSelect) {
            // Ends at the first exact, case-sensitive match or when carrGetAt reports no more
            // entries; among cameras of the same name the first is taken.
            for (int32_t i = 0; carrGetAt(cams, i, &c) == 0 && !camera; ++i) {
                char name[256];
                (void)nodeGetName(c, name, sizeof name);
                if (strcmp(name, s->cameraToSelect) == 0) camera = c;
            }
        }
        // A wanted name that is not found falls back to the first camera of the world, as does
        // having no wanted name.
        if (!camera && carrGetAt(cams, 0, &c) == 0) camera = c;
    }
    // The world brought no camera, so one is made and aimed at the whole scene. Until
    // sceneAddObject succeeds the camera belongs to this function, which deletes it on failure.
    if (!camera) {
        int32_t rc = cameraCreate(&camera);
        if (rc < 0) return rc;
        static_cast<CameraNode*>(camera)->number = 0;
        (void)nodeSetName(camera, "Camera def", 0);
        float eye[3], centre[3];
        VRMLSceneBounds(eye, centre);
        cameraPlaceLookAt(camera, eye, centre);
        rc = sceneAddObject(camera, 7);
        if (rc < 0) {
            (void)nodeDeleteTree(camera);
            return rc;
        }
        if (selGetCurrobj()) mtoolNotifySelection(0);
        (void)selSetCurrobj(nullptr, 3, 0);
    }
    if (View* v = viewMain()) {
        (void)viewSetPreset(v, 4);
        // The view type states lie in a row, so view 1 reads kStateViewType1 itself and view 2 the
        // one after it.
        if (svGet(static_cast<int16_t>(kStateViewType1 - 1 + viewGetId(v))) & 0x10)
            eyeLinkDetach(v);
        (void)eyeLinkAttach(v, camera);
    }
    gBrowse.redrawPending = 1;
    return 0;
}

int32_t VRMLMoveRootToScene(VRMLParseState*, void* root) {
    if (!root) return 0;
    // Each pass detaches the first child, so the next child becomes first and the loop ends when
    // root is empty. Root itself is not deleted.
    while (void* child = nodeFirstSubobject(root)) {
        (void)nodeAttachChild(nullptr, child);
        // Stays empty for anything but a group, so another kind of node named "Separator" is not
        // taken apart.
        char name[16] = "";
        if (nodeGetClassId(child) == kClassGroup) (void)nodeGetName(child, name, sizeof name);
        if (strcmp(name, "Separator") == 0) {
            // Removes one level only: a root holding Separator{A, Separator{B}} and C gives the
            // scene A, Separator{B} and C.
            while (void* c = nodeFirstSubobject(child)) {
                (void)nodeAttachChild(nullptr, c);
                // The object is already detached and has no other owner, so a failure must delete
                // it together with what is left of its group. Objects added earlier stay in the
                // scene.
                if (int32_t rc = sceneAddObject(c, kAddKeepMarks); rc < 0) {
                    (void)nodeDeleteTree(c);
                    (void)nodeDeleteTree(child);
                    return rc;
                }
            }
            (void)nodeDeleteTree(child);
            continue;
        }
        if (int32_t rc = sceneAddObject(child, kAddKeepMarks); rc < 0) {
            (void)nodeDeleteTree(child);
            return rc;
        }
    }
    return 0;
}

void VRMLSceneBounds(float eye[3], float centre[3]) {
    BBox6 box;
    bboxInit(&box);
    if (void* scene = sceneGetCurrent())
        for (void* o = nodeFirstSubobject(scene); o; o = nodeNextSubobject(o))
            if (nodeGetAspect(o, kAspectXform)) addObjectBox(o, &box);
    // A minimum above the maximum means that no object widened the box; it then shrinks to the
    // origin.
    if (box.min[0] > box.max[0]) {
        for (int k = 0; k < 3; ++k) box.min[k] = box.max[k] = 0;
    }
    // Sums the squares of the half extents, so its root is half the box's diagonal. A box from
    // (-1,-2,-2) to (1,2,2) gives 1+4+4 = 9, root 3, and an eye at y = -8.4 looking at the origin.
    float d2 = 0;
    for (int k = 0; k < 3; ++k) {
        centre[k] = (box.min[k] + box.max[k]) / 2;
        float d = box.max[k] - centre[k];
        d2 += d * d;
    }
    eye[0] = centre[0];
    eye[1] = -2.8f * std::sqrt(d2);
    eye[2] = centre[2];
}

void VRMLFitMainEye(View* view) {
    // Only a view with preset 0 is refitted; a view with another preset keeps its eye.
    if (!view || view->preset != 0 || !view->eye) return;
    float eye[3], centre[3];
    VRMLSceneBounds(eye, centre);
    eyeInit(view->eye, eye, centre, 1);
    if (view->driver) eyeUpdateProjection(view->driver, view->eye);
}
