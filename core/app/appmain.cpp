// Start-up of the core; see appmain.h. Steps marked "stop" end the start-up
// with their code: appInit reports it once, stops what was made and
// appMain skips the loop.
#include "core/app/appmain.h"

#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/renderfront/preview.h"
#include "core/scene/material/mateditor.h"
#include "core/ui/behave.h"
#include "core/ui/matlib.h"
#include "core/ui/tutorial.h"
#include "core/ui/cmds.h"

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app/display.h"
#include "core/app/startcheck.h"
#include "core/app/markers.h"
#include "core/app/seams.h"
#include "core/app/shutdown.h"
#include "core/app/tempdir.h"
#include "core/base/atom.h"
#include "core/base/costable.h"
#include "core/base/err.h"
#include "core/base/io/config.h"
#include "core/base/io/fsutil.h"
#include "core/base/io/userfile.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/VRML/DDELINK.h"
#include "core/VRML/NETHTTP.h"
#include "core/VRML/VRMLLOAD.h"
#include "core/renderfront/render.h"
#include "core/ext/plug.h"
#include "core/standins/views.h"
#include "core/view/display.h"
#include "core/view/drivers/d3d/d3dprobe.h"
#include "core/view/sceneview.h"
#include "core/view/timing.h"
#include "core/view/view.h"
#include "core/ui/appglobals.h"
#include "core/ui/dispres.h"
#include "core/ui/filecmd.h"
#include "core/ui/library.h"
#include "core/ui/mainwin.h"
#include "core/ui/msgbox.h"
#include "core/ui/msgloop.h"
#include "core/ui/resource.h"
#include "core/ui/shellfill.h"
#include "core/ui/stateset.h"
#include "core/special/metaball.h"
#include "core/special/paint3d.h"
#include "core/special/plasti.h"

namespace {

constexpr uint16_t kSettingsReloadLast = 0x8;
constexpr int32_t kExitFailed = 1;

View* gMainView = nullptr;

void storeAtom(int16_t index, const char* text) {
    (void)svSet(index, atomIntern(text));
}

// The program directory, with its trailing separator; the current
// directory when the module name cannot be read.
void keepProgramDir(HINSTANCE instance) {
    char module[256];
    DWORD n = GetModuleFileName(instance, module, sizeof module);
    char dir[kFsPathMax];
    if (n == 0 || n >= sizeof module) {
        if (fsGetCurrentDir(dir) < 0) dir[0] = 0;
    } else {
        char drive[kFsPathMax], folder[kFsPathMax];
        fsSplitPath(module, drive, folder, nullptr, nullptr);
        if (std::snprintf(dir, sizeof dir, "%s%s", drive, folder) >= static_cast<int>(sizeof dir))
            dir[0] = 0;
    }
    storeAtom(kStateProgramDir, dir);
}

// "3dr.ini" is looked for where the per-user files are, then beside the
// program.
bool threeDrIniExists() {
    char path[kFsPathMax];
    return fsUserFilePath("3dr.ini", kUserFileRead, path) == 0 && fsExists(path) == 0;
}

// The driver of a set of display states is made unavailable: states
// 467-470 (views 1-4) lose bit viewBit, state 479 (new views) bit newBit,
// and a state that chose that driver falls back to wireframe (1).
void greyDriver(uint16_t viewBit, uint16_t newBit) {
    for (int16_t s = 467; s <= 470; ++s) {
        svDisable(s, viewBit);
        if (svGet(s) & viewBit) (void)svSet(s, 1);
    }
    svDisable(kStateNewViewDriver, newBit);
    if (svGet(kStateNewViewDriver) & newBit) (void)svSet(kStateNewViewDriver, 1);
}

// Set when the command line named the scene to open.
bool gSceneNamedByUser = false;

// Box 5001 "Error" / 5142 "Could not open %s" for the scene file.
void tellNotOpened(const char* path) {
    char title[80], format[128];
    (void)resLoadString(kStrError, title, sizeof title);
    (void)resLoadString(kStrCannotOpen, format, sizeof format);
    (void)msgBoxInfoFmt(title, format, path);
}

// A command-line file name: leading blanks and one pair of quotes go.
void unquote(const char* in, char* out, size_t size) {
    while (*in == ' ') ++in;
    size_t n = std::strlen(in);
    while (n > 0 && in[n - 1] == ' ') --n;
    if (n >= 2 && in[0] == '"' && in[n - 1] == '"') {
        ++in;
        n -= 2;
    }
    if (n >= size) n = size - 1;
    std::memcpy(out, in, n);
    out[n] = 0;
}

// Floating-point exceptions masked, round to nearest: the program's
// default control word (precision control has no meaning on SSE).
void resetFloatControl() {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
}

}  // namespace

int32_t appMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int32_t showCmd) {
    (void)showCmd;
    int32_t code = 0;
    appInstallSeams();
    appProbeSystem();
    if (atomTableInit() < 0) return kExitFailed;
    svResetAll();
    stateRegisterShellCommands();
    mbRegisterStateHandlers();
    plastiRegisterStateHandlers();
    paint3dRegisterStateHandlers();
    stateRegisterCommandHandlers();
    matEditorRegister();
    appResetMessageLoop();
    keepProgramDir(instance);
    if (ddeSendToRunningInstance(cmdLine, instance)) {
        atomTableFree();
        resetFloatControl();
        return 0;
    }
    if (appInitInstance(instance, prevInstance, cmdLine) < 0) {
        resetFloatControl();
        return kExitFailed;
    }
    (void)svSet(kStateSkipSettings, 0);
    if (GetAsyncKeyState(VK_CONTROL) & 0x8000) dispConfigDialog();
    if (appInit(cmdLine) < 0) {
        resetFloatControl();
        return kExitFailed;
    }
    appRegisterTutorialFiles(instance, cmdLine);
    code = appRunMessageLoop();
    appTerminate(0);
    resetFloatControl();
    return code;
}

void appInstallSeams() {
    uiShellInstall();
    appRegisterChunks();
}

void appProbeSystem() {
    AppGlobals* g = appGlobals();
    g->version = {};
    g->version.dwOSVersionInfoSize = sizeof g->version;
    if (!GetVersionEx(&g->version))
        MessageBox(nullptr, "GetVersionEx() failed, the Operating System Version is unknown",
                   nullptr, MB_OK);
    g->newMetrics = GetSystemMetrics(61) != 0 ? 1 : 0;
}

int32_t appInitInstance(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine) {
    AppGlobals* g = appGlobals();
    g->commandLine = cmdLine;
    g->instance = instance;
    HDC dc = userDisplayAvailable() ? GetDC(nullptr) : nullptr;
    if (!dc) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "modeler: cannot open the display %s\n", name ? name : "");
        return -1;
    }
    appSetScreenSize(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
    ReleaseDC(nullptr, dc);
    if (!prevInstance && !appRegisterWindowClasses(instance)) return -1;
    return 0;
}

void appGetProgramDir(char* buffer, int32_t size) {
    char module[256];
    DWORD n = GetModuleFileName(nullptr, module, sizeof module);
    if (n == 0 || n >= sizeof module || size < 1) return;
    char* cut = std::strrchr(module, '/');
    if (char* back = std::strrchr(module, '\\'); back && (!cut || back > cut)) cut = back;
    if (cut) cut[1] = 0;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", module);
}

int32_t appInit(char* cmdLine) {
    int32_t rc = appInitDisplay();
    if (rc >= 0) rc = init_brenmoor(1, &cmdLine);
    if (rc >= 0) return 0;
    (void)errReport(rc);
    // The loop will not run to destroy the windows: they go before the stop.
    appDestroyWindows();
    appTerminate(0);
    return rc;
}

int32_t init_brenmoor(int32_t mode, char** cmdLine) {
    (void)mode;
    AppGlobals* g = appGlobals();
    g->starting = 1;
    char text[kFsPathMax];
    appGetTempDir(text);
    stateSet(kStateTempDir, atomIntern(text));
    int32_t rc = configInit();
    if (rc < 0) {
        stateSet(kStateTempDir, 0);
        return rc;
    }
    if (fsGetCurrentDir(text) < 0) text[0] = 0;
    stateSet(kStateCurrentDir, atomIntern(text));
    if ((rc = mxCosTableInit()) != 0) return rc;
    if ((rc = VRMLInit()) != 0) return rc;
    if ((rc = appCreateFonts()) < 0) return rc;
    if ((rc = appCreatePens()) < 0) return rc;
    // Without the main windows nothing can be shown: stop like the other
    // steps (the windows made so far are already gone).
    if (!appCreateWindows()) return errGeneric;
    if ((rc = renderLibraryInit()) < 0) return rc;
    viewMeasureLoopSpeed();
    if ((rc = settingsCreate()) < 0) return rc;
    tutorialSetStateDefaults(InitState);         // a tutorial's reset runs them again
    matLibSetPreviewRenderer(previewRenderNow);  // library thumbnails
    behaveSetPreviewQueue(previewQueueAdd, previewQueueInvalidate);  // material swatches
    InitState();
    // A settings file that cannot be read is told once; its values are
    // applied only when the whole file parsed, so the defaults stand.
    rc = configLoad();
    if (rc < 0 && rc != errFileNotFound) (void)errReport(rc);
    (void)appWarnStartProblems();  // no font, a settings folder that takes no file
    uint16_t settings = svGet(kStateSettings);
    (void)svSet(kStateSettings, 0);
    stateSet(kStateSettings, settings);
    auto threshold = static_cast<int16_t>(svGet(kStateBCubeThreshold));
    redrawBoxThreshold =
        threshold < 0 ? 0 : (threshold > 10000 ? 10000 : static_cast<uint16_t>(threshold));
    if (!threeDrIniExists()) greyDriver(0x2, 0x2);
    if (d3dStartup() != 0) greyDriver(0x10, 0x8);
    if ((rc = matLibOpen()) < 0) return rc;
    if ((rc = pathLibOpen()) < 0) return rc;
    if ((rc = appCreateMarkerMeshes()) < 0) return rc;
    ViewSize size = {0, static_cast<uint16_t>(g->workWidth * 3 / 4),
                     static_cast<uint16_t>(g->workHeight * 3 / 4)};
    if ((rc = viewCreate(&gMainView, &size)) < 0) return rc;
    (void)svSet(kStateViewType1, 1);
    plugInit();
    (void)start_winsock_use();
    const char* line = cmdLine && *cmdLine ? *cmdLine : "";
    char file[kFsPathMax];
    unquote(line, file, sizeof file);
    if (*file) {
        AtomHandle prev = svGet(kStateSceneFilename);
        storeAtom(kStateSceneFilename, file);
        if (prev) atomRelease(prev);
        gSceneNamedByUser = true;
        (void)svSet(kStateSettings, svGet(kStateSettings) | kSettingsReloadLast);
        ddeQueryUrlFile(file);
    } else if (AtomHandle start = svGet(kStateStartupFile)) {
        (void)svSet(kStateSceneFilename, atomAddRef(start));
    }
    rc = appLoadInitialScene();
    drvApplySettings(viewMain());
    viewsRedrawSceneTimed();
    g->starting = 0;
    return 0;
}

int32_t appLoadInitialScene() {
    void** scene = sceneLiveHolder();
    *scene = nullptr;
    viewMeasureDrawSpeed(viewMain());
    bool loaded = false;
    bool tutorial = svGet(kStateTutorialFile) != 0;
    if (!tutorial && (svGet(kStateSettings) & kSettingsReloadLast)) {
        AtomHandle name = atomAddRef(svGet(kStateSceneFilename));
        if (name) {
            char path[kFsPathMax];
            std::snprintf(path, sizeof path, "%s", atomGetString(name));
            stateSet(kStateLoadedFile, atomIntern(path));
            AtomHandle found = atomAddRef(name);
            if (fsLocate(&found) == 0) {
                std::snprintf(path, sizeof path, "%s", atomGetString(found));
                if (objfileLoadScene(path, scene, 0) >= 0 && *scene) {
                    loaded = true;
                    (void)nodeClaimFileName(*scene, *scene, path);
                    stateSet(kStateSceneFilename, atomIntern(path));
                    (void)fileSetSceneTitle(path);
                } else {
                    (void)selSetCurrobj(nullptr, 3, 128);
                }
            } else if (gSceneNamedByUser && !appIsTutorialFileName(path)) {
                // A name the user gave that leads nowhere is said, not
                // passed over with an empty scene.
                tellNotOpened(path);
            }
            atomRelease(found);
            atomRelease(name);
        }
    } else if (!tutorial) {
        // A fresh name beside the old file when it exists, else in the
        // program directory: "newscene" and the old extension.
        const char* old = atomGetString(svGet(kStateSceneFilename));
        char drive[kFsPathMax] = "", dir[kFsPathMax] = "", ext[kFsPathMax] = "";
        const char* base = atomGetString(svGet(kStateProgramDir));
        char folder[kFsPathMax];
        if (old && *old) fsSplitPath(old, drive, dir, nullptr, ext);
        int folderLength = old && *old && fsExists(old) == 0
                               ? std::snprintf(folder, sizeof folder, "%s%s", drive, dir)
                               : std::snprintf(folder, sizeof folder, "%s", base ? base : "");
        char name[64];
        (void)resLoadString(kStrNewSceneName, name, sizeof name);
        char path[kFsPathMax];
        // A folder or name that does not fit leaves no name at all.
        if (folderLength >= static_cast<int>(sizeof folder) ||
            std::snprintf(path, sizeof path, "%s%s%s", folder, name, *ext ? ext : ".scn") >=
                static_cast<int>(sizeof path))
            path[0] = 0;
        AtomHandle prev = svGet(kStateSceneFilename);
        storeAtom(kStateSceneFilename, path);
        if (prev) atomRelease(prev);
    }
    if (!loaded) {
        int32_t rc = sceneCreate(scene);
        if (rc < 0) return rc;
        (void)selSetCurrobj(nullptr, 1, 0);
        char name[64];
        (void)resLoadString(kStrNewSceneName, name, sizeof name);
        (void)fileSetSceneTitle(name);
        plugSyncFilterState();
    }
    int32_t rc = sceneCreateDefaultLights(*scene);
    fileMarkSceneChanged(0);
    return rc;
}

int32_t appIsTutorialFileName(const char* name) {
    if (!name) return 0;
    char lower[kFsPathMax];
    size_t i = 0;
    for (; name[i] && i + 1 < sizeof lower; ++i)
        lower[i] = static_cast<char>(name[i] >= 'A' && name[i] <= 'Z' ? name[i] + 32 : name[i]);
    lower[i] = 0;
    return std::strstr(lower, ".vxn") || std::strstr(lower, ".qpr") ? 1 : 0;
}

int32_t appFindTutorialWord(const char* cmdLine, char* out, int32_t size) {
    if (!cmdLine || size < 1) return 0;
    out[0] = 0;
    static constexpr char kMatch[] = ".vxn";
    size_t start = 0;
    int32_t matched = 0;
    bool quoted = false;
    for (size_t i = 0; cmdLine[i]; ++i) {
        char c = cmdLine[i];
        char lc = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        // A blank starts a new word, unless it stands inside quotes: a
        // path with blanks is one word.
        if (c == '"') quoted = !quoted;
        if (c == ' ' && !quoted) {
            start = i + 1;
            matched = 0;
            continue;
        }
        if (lc == '.')
            matched = 1;
        else if (matched > 0 && lc == kMatch[matched])
            ++matched;
        else
            matched = 0;
        if (matched == 4) {
            size_t from = start, to = i + 1;
            if (cmdLine[from] == '"') ++from;
            size_t n = to - from;
            if (n >= static_cast<size_t>(size)) n = static_cast<size_t>(size) - 1;
            std::memcpy(out, cmdLine + from, n);
            out[n] = 0;
            return 1;
        }
    }
    return 0;
}

void appRegisterTutorialFiles(HINSTANCE instance, const char* cmdLine) {
    char module[256];
    DWORD n = GetModuleFileName(instance, module, sizeof module);
    if (n > 0 && n < sizeof module) {
        char value[300];
        std::snprintf(value, sizeof value, "%s ^.vxn", module);
        WriteProfileString("Extensions", "vxn", value);
    }
    char word[kFsPathMax];
    if (!appFindTutorialWord(cmdLine, word, sizeof word)) return;
    AtomHandle h = atomIntern(word);
    if (fsLocate(&h) == 0)
        stateSet(kStateTutorialFile, h);
    else
        atomRelease(h);
}
