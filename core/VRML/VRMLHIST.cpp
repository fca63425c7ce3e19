// Navigation history and neighbourhood. Holds: a new entry always becomes
// the newest and the current one, and the entries newer than the current
// one go first (Next can no longer reach them); the neighbourhood file is
// read afresh before every addition and written after it, so additions
// never overwrite one another.
#include "core/anim/path.h"
#include "core/VRML/VRMLHIST.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/VRML/VRMLLOAD.h"
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/standins/vrml.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/formats/normalise.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/nodes/scene.h"

namespace {

constexpr uint16_t kClassUrlAnchorId = 39;
// The world an added copy points to when the current world has no URL.
constexpr const char* kDefaultHomeWorld = "places.nbr";

// One history for the whole program. VRMLHistoryCreate and VRMLHistoryDestroy reset it, and
// gHistoryMade decides whether VRMLHistoryGet hands it out.
VRMLHistory gHistory;
bool gHistoryMade = false;
// The neighbourhood scene held for adding copies, separate from the live scene and owned here. It
// is null until placesOpenScene reads it, and is dropped by VRMLHistoryDestroy or a successful
// placesLoad.
void* gPlaces = nullptr;

// Compares part at each position of text, ignoring case. An empty text gives false, since the loop
// body never runs.
bool containsNoCase(const char* text, const char* part) {
    size_t n = strlen(part);
    for (const char* p = text; *p; ++p)
        if (strncasecmp(p, part, n) == 0) return true;
    return false;
}

// Does not unlink the entry or lower the count; the caller has to move the list past it.
void freeEntry(VRMLHistoryEntry* e) {
    memFree(e->url);
    memFree(e);
}

// Counts from the newest entry, so the result matches the row order VRMLHistoryFill gives the
// list: 0 is the newest, and -1 means the entry is not in the history.
int32_t positionOf(const VRMLHistory* h, const VRMLHistoryEntry* entry) {
    int32_t i = 0;
    for (VRMLHistoryEntry* e = h->newest; e; e = e->older, ++i)
        if (e == entry) return i;
    return -1;
}

void replaceLink(const char* url) {
    // The old atom is read before the field is overwritten and released only after the new text is
    // interned, so an atom shared by both never loses its last reference in between. A zero field
    // holds nothing to release.
    uint16_t old = svGet(kStateLinkField);
    (void)svSet(kStateLinkField, atomIntern(url));
    if (old) atomRelease(old);
}

// Loads the entry's world, or shows the neighbourhood it names.
void visit(const char* url) {
    if (containsNoCase(url, "places.nbr")) {
        (void)placesLoad();
        replaceLink(url);
        return;
    }
    // The URL and link fields change only when the load succeeds; after a failure they still name
    // the previous world.
    if (VRMLLoadWorld(url, nullptr, nullptr, 1) >= 0) {
        stateSet(kStateUrlField, atomIntern(url));
        if (void* scene = sceneGetCurrent()) (void)sceneCreateDefaultLights(scene);
        VRMLRedrawViews();
        replaceLink(url);
    }
    statusShowMessage(0);
}

int32_t copyLeavingOut(void* obj, void** out) {
    *out = nullptr;
    // The copy takes no anchors from the picked object; placesAddObject sets the current world's
    // URL on the finished copy instead.
    if (nodeGetClassId(obj) == kClassUrlAnchorId) return errNotImplemented;
    if (!nodeIsAttribute(obj) && (nodeHeader(obj)->flags & kNodeClassFlag40))
        return errNotImplemented;
    return nodeCopy(obj, out);
}

// The base position of a top-level object: its axes origin.
bool inCell(void* obj, int32_t x, int32_t y) {
    // Both ends of each range count as inside, so an origin at x = 1.0 occupies cell 0 and cell 1
    // alike. An object without axes, or with its height outside 0 to 1, blocks no cell.
    const float* axes = static_cast<const float*>(nodeGetAspect(obj, kAspectAxes));
    if (!axes) return false;
    return axes[0] >= x && axes[0] <= x + 1 && axes[1] >= y && axes[1] <= y + 1 && axes[2] >= 0 &&
           axes[2] <= 1;
}

bool cellFree(void* scene, int32_t x, int32_t y) {
    for (void* o = nodeFirstSubobject(scene); o; o = nodeNextSubobject(o))
        if (inCell(o, x, y)) return false;
    return true;
}

// Message 1 sets the help text and cursor for picking, and message 2 undoes both; other messages
// are ignored.
int32_t addToolEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    if (message == 1) {
        statusSetHelp(
            kStrPickWorldObject);  // "Pick an object to represent current World in neighborhood."
        cursorSetNamed(18);
    } else if (message == 2) {
        statusSetHelp(0);
        cursorSetNamed(0);
        (void)svSet(kStateNeighbourhood, 0);  // the Add button no longer shows the tool
    }
    return 0;
}

int32_t addToolMouse(ModelingTool*, int32_t x, int32_t y, uint32_t) {
    int32_t point[2] = {x, y};
    void* hit = viewPickByWalk(viewMain(), point);
    void* top = hit ? nodeGetRoot(hit) : nullptr;
    // The picked part's root is used, and only if it carries the places aspect. The file must be
    // read successfully before the addition, otherwise nothing is added or saved.
    if (top && nodeGetAspectValue(top, kAspectPlaces) && placesOpenScene() >= 0) {
        (void)placesAddObject(top);
        (void)placesSave();
    }
    // Runs after a miss or a failure too, so one click always ends the add tool.
    navActivateTool(1);
    return 0;
}

const ModelingToolDesc kAddTool = {140, addToolMouse, addToolEvent, 0};

}  // namespace

// ---- history

int32_t VRMLHistoryCreate() {
    gHistory = VRMLHistory{};
    gHistoryMade = true;
    return 0;
}

void VRMLHistoryDestroy() {
    for (VRMLHistoryEntry* e = gHistory.newest; e;) {
        // The link is read before freeEntry releases the memory that holds it.
        VRMLHistoryEntry* older = e->older;
        freeEntry(e);
        e = older;
    }
    gHistory = VRMLHistory{};
    gHistoryMade = false;
    if (gPlaces) (void)nodeDeleteTree(gPlaces);
    gPlaces = nullptr;
}

VRMLHistory* VRMLHistoryGet() {
    // Null before creation and after destruction; VRMLHistoryAdd and VRMLHistoryFill accept that
    // and do nothing.
    return gHistoryMade ? &gHistory : nullptr;
}

int32_t VRMLHistoryAdd(VRMLHistory* h, const char* url) {
    if (!h || !url) return 0;
    // Revisiting the current URL changes nothing, so the entries ahead of it survive. Only the
    // current entry is compared; the same URL may appear elsewhere in the history.
    if (h->current && strcmp(h->current->url, url) == 0) return 0;
    // With C, B, A from newest to oldest and B current, adding D frees C and leaves D, B, A with a
    // count of 3. If there is no current entry, the loop empties the whole list.
    while (h->newest && h->newest != h->current) {
        VRMLHistoryEntry* gone = h->newest;
        h->newest = gone->older;
        if (h->newest) h->newest->newer = nullptr;
        freeEntry(gone);
        h->count--;
    }
    if (!h->newest) h->current = nullptr;
    auto* e = static_cast<VRMLHistoryEntry*>(memCalloc(sizeof(VRMLHistoryEntry)));
    void* copy = nullptr;
    if (!e || memDup(url, &copy, strlen(url) + 1) < 0) {
        memFree(e);
        return errNoMemory;
    }
    e->url = static_cast<char*>(copy);
    e->older = h->newest;
    if (h->newest) h->newest->newer = e;
    h->newest = h->current = e;
    h->count++;
    (void)VRMLHistoryFill(h);
    (void)panelSendControlMessage(kHistoryListControl, 0);
    return 0;
}

void VRMLHistorySelect(VRMLHistory* h, VRMLHistoryEntry* entry) {
    // Only moves the position and the list's selection; loading the world is left to the caller.
    h->current = entry;
    int32_t pos = positionOf(h, entry);
    if (pos >= 0) (void)panelSendControlMessage(kHistoryListControl, pos);
}

int32_t VRMLHistoryFill(VRMLHistory* h) {
    if (!h) return 0;
    // One slot more than the entries, left zero, so the list ends with a null pointer.
    auto** list = static_cast<char**>(memCalloc(sizeof(char*) * (h->count + 1)));
    if (!list) return errNoMemory;
    int32_t i = 0;
    for (VRMLHistoryEntry* e = h->newest; e && i < h->count; e = e->older) {
        void* copy = nullptr;
        // When memory runs out, the list shown is just shorter, with the newest entries kept.
        if (memDup(e->url, &copy, strlen(e->url) + 1) < 0) break;
        list[i++] = static_cast<char*>(copy);
    }
    // The strings and the array are freed here only if the call fails; after a success they must
    // not be touched again.
    if (panelCallControl(kHistoryListControl, list, nullptr) < 0) {
        for (int32_t k = 0; k < i; ++k) memFree(list[k]);
        memFree(list);
    }
    return 0;
}

void VRMLHistoryRefreshControl(int32_t controlId) {
    if (controlId == kHistoryListControl) (void)VRMLHistoryFill(VRMLHistoryGet());
}

void VRMLUpdateNavButtons() {
    VRMLHistoryEntry* c = gHistory.current;
    // With no current entry the buttons keep their state.
    if (!c) return;
    // Bit 2 stands for an older entry to go back to, bit 1 for a newer one to go forward to.
    if (c->older)
        svEnable(kStateNavButtons, 2);
    else
        (void)svDisable(kStateNavButtons, 2);
    if (c->newer)
        svEnable(kStateNavButtons, 1);
    else
        (void)svDisable(kStateNavButtons, 1);
}

// Index 0 is the newest entry, as in the panel's list. The result is 0 in every case, so a caller
// cannot tell from it whether a world was loaded.
int32_t VRMLHistoryGoTo(int32_t index) {
    if (VRMLBrowse()->loading || index < 0 || index >= gHistory.count) return 0;
    statusShowMessage(0);
    VRMLHistoryEntry* e = gHistory.newest;
    for (int32_t i = 0; i < index && e; ++i) e = e->older;
    if (!e || e == gHistory.current) return 0;
    if (fileConfirmSceneChange() < 0) return 0;
    gHistory.current = e;
    char url[kVRMLUrlBufferSize];
    // The load works from a local copy of the text and so does not depend on the entry staying
    // allocated.
    snprintf(url, sizeof url, "%s", e->url);
    if (VRMLLoadWorld(url, nullptr, nullptr, 1) >= 0) {
        stateSet(kStateUrlField, atomIntern(url));
        if (void* scene = sceneGetCurrent()) (void)sceneCreateDefaultLights(scene);
        VRMLRedrawViews();
        statusShowMessage(0);
    }
    return 0;
}

namespace {
int32_t step(bool forward) {
    if (VRMLBrowse()->loading) return 0;
    statusShowMessage(0);
    VRMLHistoryEntry* c = gHistory.current;
    VRMLHistoryEntry* next = c ? (forward ? c->newer : c->older) : nullptr;
    if (next && fileConfirmSceneChange() >= 0) {
        // The position moves before the load, so a VRMLHistoryAdd of this same URL finds it
        // current and does not discard the entries ahead. If the user's confirmation fails, the
        // position stays put.
        VRMLHistorySelect(&gHistory, next);
        char url[kVRMLUrlBufferSize];
        snprintf(url, sizeof url, "%s", next->url);
        visit(url);
    }
    fileMarkSceneChanged(0);
    VRMLUpdateNavButtons();
    return 0;
}
}  // namespace

int32_t VRMLHistoryForward() {
    return step(true);
}

int32_t VRMLHistoryBack() {
    return step(false);
}

// ---- the neighbourhood

void placesFilePath(char* out, int32_t size) {
    snprintf(out, static_cast<size_t>(size), "%splaces.nbr",
             atomGetString(svGet(kStateProgramDir)));
}

void* placesScene() {
    return gPlaces;
}

int32_t placesLoad() {
    appSceneSwitching = 1;
    // Saved before the load and put back after a success, so showing the neighbourhood leaves the
    // world mode as it was.
    uint16_t mode = svGet(kStateWorldMode);
    char path[1024];
    placesFilePath(path, sizeof path);
    int32_t rc = objfileLoadScene(path, sceneLiveHolder(), 0);
    if (rc >= 0) {
        // The live scene now is the neighbourhood; a copy kept for adding
        // is read again from the file when needed.
        if (gPlaces) (void)nodeDeleteTree(gPlaces);
        gPlaces = nullptr;
        void* scene = sceneGetCurrent();
        for (void* o = scene ? nodeFirstSubobject(scene) : nullptr; o; o = nodeNextSubobject(o)) {
            // Only the first camera among the top-level objects is attached to the main view.
            if (nodeGetClassId(o) == kClassCamera) {
                (void)eyeLinkAttach(viewMain(), o);
                break;
            }
        }
        stateSet(kStateWorldMode, mode);
    }
    viewsRedrawScene();
    appSceneSwitching = 0;
    return rc;
}

int32_t placesOpenScene() {
    char path[1024];
    placesFilePath(path, sizeof path);
    int32_t rc = objfileLoadScene(path, &gPlaces, 0);
    // A partly read scene is dropped, which leaves placesSave with nothing to write over the file.
    if (rc < 0 && gPlaces) {
        (void)nodeDeleteTree(gPlaces);
        gPlaces = nullptr;
    }
    return rc;
}

int32_t placesSave() {
    // Holding no scene counts as success and leaves the file alone.
    if (!gPlaces) return 0;
    char path[1024];
    placesFilePath(path, sizeof path);
    return objfileSaveScene(gPlaces, path, 0);
}

void placesFindFreeCell(void* scene, int32_t* cx, int32_t* cy) {
    // Searches square rings growing outwards from the origin, where ring r spans cells -r to r - 1
    // on both axes. Ring 1 tries (-1, 0), (0, 0), (0, -1) and (-1, -1), so those four fill first;
    // corners are tested twice, with the same answer. If no ring has room, the result is cell (0,
    // 0).
    for (int32_t r = 1; r < 1000; ++r) {
        for (int32_t x = -r; x <= r - 1; ++x)
            if (cellFree(scene, x, r - 1)) return void(*cx = x), void(*cy = r - 1);
        for (int32_t y = r - 1; y >= -r; --y)
            if (cellFree(scene, r - 1, y)) return void(*cx = r - 1), void(*cy = y);
        for (int32_t x = r - 1; x >= -r; --x)
            if (cellFree(scene, x, -r)) return void(*cx = x), void(*cy = -r);
        for (int32_t y = -r; y <= r - 1; ++y)
            if (cellFree(scene, -r, y)) return void(*cx = -r), void(*cy = y);
    }
    *cx = *cy = 0;
}

// Needs a scene from placesOpenScene and returns -1 without one. The picked object stays
// unchanged, as the URL, centring, scaling and offset are applied to the copy.
int32_t placesAddObject(void* object) {
    if (!object || !gPlaces) return -1;
    void* copy = nullptr;
    if (nodeCopyTree(object, &copy, copyLeavingOut, 3) < 0 || !copy) return -1;
    const char* field = atomGetString(svGet(kStateUrlField));
    // A field shorter than two characters counts as no URL.
    const char* url = field && strlen(field) >= 2 ? field : kDefaultHomeWorld;
    (void)urlSetTree(copy, url, "");
    (void)fmtCenterTree(copy, 3);
    float size[3] = {0.45f, 0.45f, 0.45f};
    (void)fmtScaleToFit(nullptr, copy, 3, kFmtSizeFit, 0.45f, size);
    int32_t x = 0, y = 0;
    placesFindFreeCell(gPlaces, &x, &y);
    // Adding 0.5 turns the cell's lower corner into its middle: cell (-1, 0) gives (-0.5, 0.5).
    const float offset[3] = {x + 0.5f, y + 0.5f, 0.45f * size[2]};
    (void)fmtOffsetTree(copy, 3, offset);
    int32_t rc = nodeAttachChild(gPlaces, copy);
    // Until it is attached, the copy belongs to this function, so a failed attach has to delete
    // it.
    if (rc < 0) (void)nodeDeleteTree(copy);
    return rc;
}

void placesAddToolActivate() {
    (void)mtoolActivate(&kAddTool);
}
