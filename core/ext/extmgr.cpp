// The extension manager: slots, module loading, turning extensions on and
// off, the panel buttons of state 597, the remembered paths of states
// 601-608, and the notifications relayed to the modules.
#include <cfenv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/mtool.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/ext/api.h"
#include "core/ext/ext.h"
#include "platform/win32/win32.h"

namespace {

using GetDataFn = int (*)(vlxEXTENSION_DATA*, int);
using LeftClickFn = int (*)();
using VoidFn = void (*)();

constexpr uint16_t kStateButtons = 597;
constexpr uint16_t kStatePathBase = 600;
constexpr int32_t kPathChars = 512;
constexpr const char* kLoadTitle = "Voxlane eXtension Load Error";

// One button of the extension panel: its images (1: the blank image bound
// to the plain bit; 2: the blank one and the module's, bound to the pressed
// bit) and the one shown.
struct ExtButton {
    int32_t images;
    uint16_t bits[2];
    int32_t current;
    uint32_t serial;  // changes with the images
};

struct ExtensionSlot {
    int32_t number;
    vlxEXTENSION_DATA data;
    HMODULE module;
    char fileName[kPathChars];
    int32_t dirLength;
    int32_t active;
    GetDataFn getData;
    LeftClickFn onLeftClick;
    VoidFn deactivate;
    VoidFn onRightClick;
    vlxNOTIFY selectionChanged;
    vlxNOTIFY activeTimeChanged;
    ExtButton button;
};

// One registered extension attribute type: its callbacks, the slot that
// registered it and the manager's copy of its data description.
struct ExtAttrEntry {
    vlxATTR_CALLBACKS callbacks;
    int32_t owner;
    std::vector<uint16_t> description;
};

void resetFloatingPoint() {
    std::fesetenv(FE_DFL_ENV);
}

struct ExtensionManager {
    int32_t buttonCount = kExtSlotCount;
    ExtensionSlot slots[kExtSlotCount] = {};
    char lastDir[kPathChars] = "";
    ExtAttrEntry attrs[16];
    uint32_t serial = 0;

    ExtensionManager() {
        for (int32_t i = 0; i < kExtSlotCount; ++i) {
            slots[i].number = i + 1;
            slots[i].button = {1, {static_cast<uint16_t>(1u << i), 0}, 0, ++serial};
        }
    }
    // Process exit: every module goes, the active one turned off first. The
    // rest of the core may already be gone, so only the modules are told.
    ~ExtensionManager() {
        for (ExtensionSlot& s : slots) {
            if (!s.module) continue;
            if (s.active && s.deactivate) s.deactivate();
            s.active = 0;
            FreeLibrary(s.module);
            s.module = nullptr;
            resetFloatingPoint();
        }
    }
};
ExtensionManager gManager;

// The extension tool: one description shared by all extensions, whose
// handlers call the active module's.
vlxMTOOL_MOUSE gToolMouse = nullptr;
vlxMTOOL_EVENT gToolEvent = nullptr;
int32_t toolMouse(ModelingTool* t, int32_t x, int32_t y, uint32_t flags) {
    return gToolMouse ? gToolMouse(reinterpret_cast<vlxMTOOL*>(t), x, y, flags) : 0;
}
int32_t toolEvent(ModelingTool* t, int32_t message, int32_t x, int32_t y, intptr_t argument) {
    return gToolEvent ? gToolEvent(reinterpret_cast<vlxMTOOL*>(t), message, x, y, argument) : 0;
}
ModelingToolDesc gExtTool = {kExtToolId, toolMouse, toolEvent, 0};

ExtensionSlot* slotAt(int32_t n) {
    return n >= 1 && n <= gManager.buttonCount ? &gManager.slots[n - 1] : nullptr;
}
ExtensionSlot* activeSlot() {
    for (ExtensionSlot& s : gManager.slots)
        if (s.active) return &s;
    return nullptr;
}

void loadBox(const char* text, UINT icon) {
    (void)MessageBox(appGetMainWindow(), text, kLoadTitle, MB_OK | icon);
}
void lastErrorBox() {
    char text[160];
    const DWORD code = GetLastError();
    if (code == ERROR_MOD_NOT_FOUND)
        std::snprintf(text, sizeof text, "The specified module could not be found.");
    else if (code == ERROR_PROC_NOT_FOUND)
        std::snprintf(text, sizeof text, "The specified procedure could not be found.");
    else
        std::snprintf(text, sizeof text, "The module could not be loaded (error %u).",
                      static_cast<unsigned>(code));
    loadBox(text, MB_ICONSTOP);
}

void removeExtTool() {
    if (ModelingTool* t = mtoolFind(kExtToolId)) mtoolRemove(t);
}

void releasePath(int32_t n) {
    const int16_t index = static_cast<int16_t>(kStatePathBase + n);
    atomRelease(svGet(index));
    (void)svSet(index, 0);
}
void storePath(int32_t n, const char* name) {
    const int16_t index = static_cast<int16_t>(kStatePathBase + n);
    const AtomHandle a = atomIntern(name);
    atomRelease(svGet(index));
    (void)svSet(index, a);
}

// The slot a value of 597 names: the low byte below 255, else the high
// byte; its lowest set bit. 0 when none fits.
int32_t decodeSlot(uint16_t value) {
    const uint16_t bits = value < 255 ? (value & 0xFF) : static_cast<uint16_t>(value >> 8);
    if (!bits) return 0;
    int32_t n = 1;
    while (!(bits & (1u << (n - 1)))) ++n;
    return n <= gManager.buttonCount ? n : 0;
}
int32_t decodeOrReport(uint16_t index, uint16_t value, const char* tag) {
    const int32_t n = decodeSlot(value);
    if (n || !tag) return n;
    char text[300];
    std::snprintf(text, sizeof text, "%s Couldn't determine valid Plug-in Number!", tag);
    (void)MessageBox(nullptr, text, "Voxlane", MB_OK | MB_TASKMODAL | MB_ICONSTOP);
    const uint16_t low = value < 255 ? (value & 0xFF) : static_cast<uint16_t>(value >> 8);
    std::snprintf(text, sizeof text,
                  "sv_index = %d, SV_USRPLUG = %d, difference = %d\nsv_val = %d, iPiNbr = %d, "
                  "0x8000 = %d, mask = 0x%x",
                  index, kStateButtons, index - kStateButtons, value, n, 32768, low);
    (void)MessageBox(nullptr, text, "Voxlane", MB_OK | MB_TASKMODAL | MB_ICONSTOP);
    return 0;
}

uint16_t plainBit(int32_t n) {
    return static_cast<uint16_t>(1u << (n - 1));
}
uint16_t pressedBit(int32_t n) {
    return static_cast<uint16_t>(256u << (n - 1));
}

// The button bound to 597 with an image that carries the bit: the image
// the user just picked on it (the panel makes a picked image the current
// one before it sends the bit).
ExtButton* findButtonControl(uint16_t index, uint16_t bit, const char* tag) {
    if (index == kStateButtons) {
        for (ExtensionSlot& s : gManager.slots)
            for (int32_t i = 0; i < s.button.images; ++i)
                if (s.button.bits[i] & bit) return &s.button;
    }
    if (tag) {
        char text[120];
        std::snprintf(text, sizeof text, "%.40s Couldnt get the control for selected Button!", tag);
        (void)MessageBox(nullptr, text, "Voxlane", MB_OK | MB_TASKMODAL | MB_ICONSTOP);
    }
    return nullptr;
}

// A flush redraws the panels' controls; storing 597's own value again
// makes sure there is one.
void repaintButtons() {
    (void)svSet(kStateButtons, svGet(kStateButtons));
    svFlush(1);
}

// The button's images changed: the panel loads them again.
void imagesChanged(ExtButton& b) {
    b.serial = ++gManager.serial;
}

// Gives the button its two images once a module sits in the slot.
void showModuleImage(int32_t n) {
    ExtButton& b = gManager.slots[n - 1].button;
    b = {2, {plainBit(n), pressedBit(n)}, 1, 0};
    imagesChanged(b);
    repaintButtons();
}

// Loads a module into the slot for a button: the given file, else one the
// user chooses.
int32_t bindButton(int32_t n, const char* fileName) {
    if (!extSlotLoadFile(n, fileName)) return 0;
    showModuleImage(n);
    return 1;
}

}  // namespace

int32_t extIsActive(int32_t id) {
    const ExtensionSlot* s = activeSlot();
    return s && s->number == id;
}
int32_t extSlotOfId(int32_t id) {
    const ExtensionSlot* s = slotAt(id);
    return s && s->module ? id : 0;
}
const char* extSlotFileName(int32_t id) {
    const ExtensionSlot* s = slotAt(id);
    return s && s->module ? s->fileName : nullptr;
}
int32_t extSlotDirLength(int32_t id) {
    const ExtensionSlot* s = slotAt(id);
    return s && s->module ? s->dirLength : 0;
}

void extSetAttrCallbacks(int32_t id, int32_t frameType, const vlxATTR_CALLBACKS* callbacks) {
    const int32_t api = apiAttrTypeFromInternal(frameType);
    if (api < VLX_ATTR_EXTENSION_FIRST || api > VLX_ATTR_EXTENSION_LAST) return;
    ExtAttrEntry& e = gManager.attrs[api - VLX_ATTR_EXTENSION_FIRST];
    e.callbacks = callbacks ? *callbacks : vlxATTR_CALLBACKS{};
    e.owner = id;
}

const uint16_t* extKeepDescription(int32_t id, int32_t frameType, const uint16_t* description,
                                   int32_t length) {
    const int32_t api = apiAttrTypeFromInternal(frameType);
    if (api < VLX_ATTR_EXTENSION_FIRST || api > VLX_ATTR_EXTENSION_LAST) return nullptr;
    ExtAttrEntry& e = gManager.attrs[api - VLX_ATTR_EXTENSION_FIRST];
    e.owner = id;
    const size_t codes = description && length > 0 ? size_t(length) / 2 : 0;
    e.description.assign(description, description + codes);
    return e.description.empty() ? nullptr : e.description.data();
}

int32_t extSlotLoad(int32_t n, const char* fileName, int32_t dirLength, int32_t showMessages) {
    ExtensionSlot* s = slotAt(n);
    if (!s || !fileName) return 0;
    HMODULE m = LoadLibrary(fileName);
    if (!m) {
        if (showMessages) lastErrorBox();
        return 0;
    }
    resetFloatingPoint();
    auto getData = reinterpret_cast<GetDataFn>(GetProcAddress(m, "vlxGetData"));
    auto onLeft = reinterpret_cast<LeftClickFn>(GetProcAddress(m, "vlxOnLeftClick"));
    auto deact = reinterpret_cast<VoidFn>(GetProcAddress(m, "vlxDeactivate"));
    auto onRight = reinterpret_cast<VoidFn>(GetProcAddress(m, "vlxOnRightClick"));
    if (!getData || !onLeft || !deact || !onRight) {
        FreeLibrary(m);
        resetFloatingPoint();
        if (showMessages) loadBox("Not a valid Voxlane eXtension", MB_ICONEXCLAMATION);
        return 0;
    }
    vlxEXTENSION_DATA data;
    std::memset(&data, 0, sizeof data);
    const int rc = getData(&data, n);
    resetFloatingPoint();
    if (rc == -1) {
        FreeLibrary(m);
        resetFloatingPoint();
        if (showMessages)
            loadBox("Initialization failed. eXtension not installed.", MB_ICONEXCLAMATION);
        return 0;
    }
    extSlotUnload(n);
    std::snprintf(s->fileName, sizeof s->fileName, "%s", fileName);
    s->dirLength = dirLength;
    s->module = m;
    s->getData = getData;
    s->onLeftClick = onLeft;
    s->deactivate = deact;
    s->onRightClick = onRight;
    s->active = 0;
    s->data = data;
    return 1;
}

void extSlotUnload(int32_t n) {
    ExtensionSlot* s = slotAt(n);
    if (!s) return;
    if (s->module) {
        if (s->active) extManagerDeactivate(n);
        FreeLibrary(s->module);
        resetFloatingPoint();
        s->module = nullptr;
        s->getData = nullptr;
        s->onLeftClick = nullptr;
        s->deactivate = nullptr;
        s->onRightClick = nullptr;
        s->selectionChanged = nullptr;
        s->activeTimeChanged = nullptr;
        // The module's attribute types lose their callbacks and their
        // description: their keys keep their bytes and step.
        for (int32_t i = 0; i < 16; ++i) {
            ExtAttrEntry& e = gManager.attrs[i];
            if (e.owner != n) continue;
            e.callbacks = vlxATTR_CALLBACKS{};
            e.owner = 0;
            animAttrDropDescription(VLX_ATTR_EXTENSION_FIRST + 3 + i);
            e.description.clear();
        }
    }
    s->fileName[0] = 0;
}

int32_t extSlotActivate(int32_t n) {
    ExtensionSlot* s = slotAt(n);
    if (!s) return 0;
    if (s->active) {
        extSlotDeactivate(n);
        return 0;
    }
    if (!s->onLeftClick) return 0;
    s->active = 1;
    const int rc = s->onLeftClick();
    resetFloatingPoint();
    if (!rc) s->active = 0;
    return rc;
}

void extSlotDeactivate(int32_t n) {
    ExtensionSlot* s = slotAt(n);
    if (!s) return;
    if (s->active && s->deactivate) s->deactivate();
    s->active = 0;
    resetFloatingPoint();
}

void extManagerDeactivate(int32_t n) {
    ExtensionSlot* s = n ? slotAt(n) : activeSlot();
    if (!s || !s->active) return;
    removeExtTool();
    extSlotDeactivate(s->number);
    (void)svSet(kStateButtons, static_cast<uint16_t>(~pressedBit(s->number)));
    repaintButtons();
}

void extSetButtonPressed(int32_t n) {
    if (slotAt(n)) (void)svSet(kStateButtons, pressedBit(n));
}

int32_t extChooseFile(char* path, int32_t size) {
    char filter[256];
    if (resLoadString(9553, filter, sizeof filter) <= 0)
        std::snprintf(filter, sizeof filter, "Voxlane Xtension (*.vlx)|*.vlx|");
    const size_t len = std::strlen(filter);
    if (len) {
        const char sep = filter[len - 1];
        for (size_t i = 0; i < len; ++i)
            if (filter[i] == sep) filter[i] = 0;
    }
    path[0] = 0;
    OPENFILENAME ofn;
    std::memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = appGetMainWindow();
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = static_cast<DWORD>(size);
    ofn.lpstrInitialDir = gManager.lastDir[0] ? gManager.lastDir : nullptr;
    ofn.lpstrTitle = "Open Voxlane Xtension";
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_SHOWHELP |
                OFN_LONGNAMES;
    if (!GetOpenFileName(&ofn) || !path[0]) return -1;
    return ofn.nFileOffset;
}

int32_t extSlotLoadFile(int32_t n, const char* fileName) {
    if (!slotAt(n)) return 0;
    char path[kPathChars];
    int32_t dirLength = 0;
    const bool chosen = !fileName || !fileName[0];
    if (!chosen) {
        std::snprintf(path, sizeof path, "%s", fileName);
        for (int32_t i = 0; path[i]; ++i)
            if (path[i] == '\\' || path[i] == '/' || path[i] == ':') dirLength = i + 1;
    } else {
        dirLength = extChooseFile(path, sizeof path);
        if (dirLength < 0) {
            releasePath(n);
            return 0;
        }
    }
    extManagerDeactivate(n);
    if (chosen)
        std::snprintf(gManager.lastDir, sizeof gManager.lastDir, "%.*s", int(dirLength), path);
    if (extSlotLoad(n, path, dirLength, chosen)) {
        if (chosen) storePath(n, path);
        return 1;
    }
    releasePath(n);
    return 0;
}

void extUnloadAll() {
    for (int32_t n = 1; n <= kExtSlotCount; ++n) {
        extSlotUnload(n);
        gManager.slots[n - 1].button = {1, {plainBit(n), 0}, 0, 0};
        imagesChanged(gManager.slots[n - 1].button);
    }
    repaintButtons();
}

int32_t extOnButtonClick(uint16_t index, uint16_t value) {
    return extClickWithFile(index, value, nullptr);
}

int32_t extClickWithFile(uint16_t index, uint16_t value, const char* fileName) {
    const int32_t n = decodeOrReport(index, value, "UPA6.1");
    if (!n) return 0;
    const uint16_t bit = value < 255 ? plainBit(n) : pressedBit(n);
    ExtButton* b = findButtonControl(index, bit, nullptr);
    if (!b) return 0;
    ExtensionSlot& s = gManager.slots[n - 1];
    const int32_t wasActive = s.active;
    extManagerDeactivate(0);
    if (b->images == 1) return bindButton(n, fileName);
    if (bit == plainBit(n)) {
        // The blank image was picked: the images change places and another
        // module goes into the slot. When none does, the button shows what
        // the slot still holds.
        b->current = 1;
        if (!extSlotLoadFile(n, fileName) && !s.module) {
            b->images = 1;
            b->current = 0;
        }
        imagesChanged(*b);
        repaintButtons();
        return 1;
    }
    if (svGet(static_cast<int16_t>(kStatePathBase + n)) == 0) storePath(n, s.fileName);
    if (wasActive) return 1;
    if (extSlotActivate(n)) extSetButtonPressed(n);
    return 1;
}

void extOnButtonRightClick(uint16_t index, uint16_t value) {
    const int32_t n = decodeOrReport(index, value, "UPA7.1");
    if (!n) return;
    const uint16_t bit = value < 255 ? plainBit(n) : pressedBit(n);
    ExtButton* b = findButtonControl(index, bit, "UPA7.2");
    if (!b || b->images != 2) return;
    ExtensionSlot& s = gManager.slots[n - 1];
    if (bit == plainBit(n)) {
        releasePath(n);
        return;
    }
    if (svGet(static_cast<int16_t>(kStatePathBase + n)) == 0) storePath(n, s.fileName);
    if (s.onRightClick) {
        s.onRightClick();
        resetFloatingPoint();
    }
}

void* extButtonModule(uint16_t index, uint16_t value) {
    if (index != kStateButtons || value < 255) return nullptr;
    const int32_t n = decodeSlot(value);
    return n ? static_cast<void*>(gManager.slots[n - 1].module) : nullptr;
}

int32_t extButtonImageCount(int32_t n) {
    const ExtensionSlot* s = slotAt(n);
    return s ? s->button.images : 0;
}
uint16_t extButtonCurrentBit(int32_t n) {
    const ExtensionSlot* s = slotAt(n);
    return s ? s->button.bits[s->button.current] : 0;
}
int32_t extButtonView(int32_t n, ExtButtonView* out) {
    const ExtensionSlot* s = slotAt(n);
    if (!s || !out) return 0;
    const ExtButton& b = s->button;
    // An image of the module needs the module.
    const bool pictured = b.images == 2 && s->module;
    *out = {pictured ? 2 : 1, {b.bits[0], pictured ? b.bits[1] : uint16_t(0)},
            pictured ? b.current : 0, pictured ? s->data.bitmapId : uint16_t(0),
            pictured ? s->data.helpId : uint16_t(0), b.serial};
    return 1;
}

void extOnStateChange(int32_t depth, uint16_t index, uint16_t value) {
    if (depth >= 2 || !activeSlot()) return;
    if (index == kStateButtons && value >= 256) return;
    switch (index) {
        case 20:
        case 306:
        case 312:
        case 313:
        case 314:
        case 315:
        case 479:
            return;
        case 492:
            if (!(value & 2)) return;
            break;
        case 536:
            if (!(value & 1)) return;
            break;
        default:
            if ((index >= 37 && index <= 40) || (index >= 437 && index <= 442) ||
                (index >= 449 && index <= 451) || (index >= 467 && index <= 470))
                return;
            break;
    }
    extManagerDeactivate(0);
}

void extReloadButtons() {
    bool any = false;
    for (int32_t n = 1; n <= kExtSlotCount; ++n)
        any = any || svGet(static_cast<int16_t>(kStatePathBase + n)) != 0;
    if (!any) return;
    const bool opened = !(svGet(6) & 0x100);
    if (opened) stateSet(6, static_cast<uint16_t>(svGet(6) | 0x100));
    for (int32_t n = 1; n <= kExtSlotCount; ++n) {
        const AtomHandle a = svGet(static_cast<int16_t>(kStatePathBase + n));
        if (!a) continue;
        const char* text = atomGetString(a);
        const std::string name = text ? text : "";
        if (name.empty()) {
            releasePath(n);
            continue;
        }
        (void)extClickWithFile(kStateButtons, plainBit(n), name.c_str());
    }
    if (opened) stateSet(6, static_cast<uint16_t>(svGet(6) & ~0x100));
}

void extFireSelectionChanged() {
    for (ExtensionSlot& s : gManager.slots)
        if (s.active && s.selectionChanged) {
            s.selectionChanged();
            return;
        }
}

int32_t extFireActiveTimeChanged() {
    for (ExtensionSlot& s : gManager.slots)
        if (s.activeTimeChanged) s.activeTimeChanged();
    return 0;
}

namespace {
vlxATTR_CALLBACKS* attrCallbacks(int32_t frameType) {
    const int32_t api = apiAttrTypeFromInternal(frameType);
    if (api < VLX_ATTR_EXTENSION_FIRST || api > VLX_ATTR_EXTENSION_LAST) return nullptr;
    return &gManager.attrs[api - VLX_ATTR_EXTENSION_FIRST].callbacks;
}
}  // namespace

int32_t extAttrOnTrackCreate(int32_t frameType, void* obj) {
    const vlxATTR_CALLBACKS* c = attrCallbacks(frameType);
    if (!c || !c->takeBase) return 0;
    c->takeBase(apiHandle<vlxSOBJ>(obj), apiAttrTypeFromInternal(frameType));
    return 1;
}
int32_t extAttrOnRefresh(int32_t frameType, void* obj) {
    const vlxATTR_CALLBACKS* c = attrCallbacks(frameType);
    if (!c || !c->restoreBase) return 0;
    c->restoreBase(apiHandle<vlxSOBJ>(obj), apiAttrTypeFromInternal(frameType));
    return 1;
}
int32_t extAttrOnSetKey(int32_t frameType, void* obj, float time) {
    const vlxATTR_CALLBACKS* c = attrCallbacks(frameType);
    if (!c || !c->setKey) return 0;
    c->setKey(apiHandle<vlxSOBJ>(obj), apiAttrTypeFromInternal(frameType), time);
    return 1;
}
int32_t extAttrOnUnsetKey(int32_t frameType, void* obj, float time) {
    const vlxATTR_CALLBACKS* c = attrCallbacks(frameType);
    if (!c || !c->unsetKey) return 0;
    c->unsetKey(apiHandle<vlxSOBJ>(obj), apiAttrTypeFromInternal(frameType), time);
    return 1;
}
int32_t extAttrOnApply(int32_t frameType, void* obj, float time) {
    const vlxATTR_CALLBACKS* c = attrCallbacks(frameType);
    if (!c || !c->apply) return 0;
    c->apply(apiHandle<vlxSOBJ>(obj), apiAttrTypeFromInternal(frameType), time);
    return 1;
}

namespace {
void buttonState(uint16_t index, uint16_t value, uint16_t) {
    (void)extOnButtonClick(index, value);
}
}  // namespace

void extRegisterStateHandlers() {
    (void)stateRegisterHandler(kStateButtons, kStateButtons, buttonState);
}

void apiExitHook() {}

extern "C" {

vlxNOTIFY vlxSelectionChangedCB(int extension, vlxNOTIFY fn) {
    ExtensionSlot* s = activeSlot();
    if (!s || s->number != extension) return nullptr;
    vlxNOTIFY old = s->selectionChanged;
    s->selectionChanged = fn;
    return old;
}
vlxNOTIFY vlxActiveTimeChangedCB(int extension, vlxNOTIFY fn) {
    ExtensionSlot* s = activeSlot();
    if (!s || s->number != extension) return nullptr;
    vlxNOTIFY old = s->activeTimeChanged;
    s->activeTimeChanged = fn;
    return old;
}
int vlxMtoolInstall(int extension, vlxMTOOL_MOUSE mouse, vlxMTOOL_EVENT event) {
    if (!mouse || !event || !extIsActive(extension)) return -4;
    gToolMouse = mouse;
    gToolEvent = event;
    removeExtTool();
    return mtoolActivate(&gExtTool);
}
void vlxMtoolRemove(int extension) {
    if (extIsActive(extension)) removeExtTool();
}
int vlxForceLeftClick(int extension) {
    const int32_t n = extSlotOfId(extension);
    if (!n) return -4;
    if (!extIsActive(extension)) stateSet(536, 1);
    stateSet(kStateButtons, pressedBit(n));
    return 0;
}
void vlxPanelOpen(int panel) {
    if (panel == 1) stateSet(8, static_cast<uint16_t>(svGet(8) | 4));
    if (panel == 2) stateSet(12, static_cast<uint16_t>(svGet(12) | 0x4000));
}
void vlxPanelClose(int panel) {
    if (panel == 1) stateSet(8, static_cast<uint16_t>(svGet(8) & ~4));
    if (panel == 2) stateSet(12, static_cast<uint16_t>(svGet(12) & ~0x4000));
}

}  // extern "C"
