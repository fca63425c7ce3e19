// The File commands: new, load and save of the scene, load and save of an
// object, exit, and the library entries of state 1; see filecmd.h.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/fsdir.h"
#include "core/base/io/fsutil.h"
#include "core/base/list.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/model/sceneadd.h"
#include "core/base/statevars.h"
#include "core/scene/xformtree.h"
#include "core/formats/formats.h"
#include "core/model/pick.h"
#include "core/ext/plug.h"
#include "core/standins/objecttools.h"
#include "core/sim/phys.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scenelive.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/light.h"
#include "core/scene/material/material.h"
#include "core/scene/material/texfind.h"
#include "core/scene/material/texreg.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/ui/cursor.h"
#include "core/ui/filecmd.h"
#include "core/ui/filedlg.h"
#include "core/ui/matlib.h"
#include "core/ui/msgbox.h"
#include "core/ui/pathlib.h"
#include "core/ui/msgloop.h"
#include "core/ui/resource.h"
#include "core/ui/stateset.h"
#include "core/ui/tutorial.h"
#include "core/ui/statusbar.h"
#include "core/view/selcontrols.h"
#include "platform/win32/win32.h"

namespace {

// Tested in the settings state by saveForm. When the bit is set, scenes and objects are written in
// the text form, otherwise in the binary form.
constexpr uint16_t kSettingsAscii = 0x200;

// fileTidyLoaded compares a group's parent with this class, and leaves a group lying directly
// under such a parent in place, however few objects it holds.
constexpr uint16_t kClassMetaballGroup = 44;
constexpr uint8_t kMapMotionPicture = 0x04;

// Reads through the holder on every call, so the result is right even after a load or New has put
// another scene there. Do not keep the pointer across such a call.
void* liveScene() {
    return *sceneLiveHolder();
}

int32_t saveForm() {
    return (svGet(kStateSettings) & kSettingsAscii) ? kChunkFormText : kChunkFormBinary;
}

// The high bit tells whether the key is down at the moment of the call. The loaders ask after the
// file has been read, so Ctrl must still be held then to skip the tidying.
bool ctrlHeld() {
    return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}

// Registers every frame of a motion picture from the play start to the
// play end frame (none when the end lies before the start).
void registerFrames(const char* firstName) {
    // Both states are cut to signed 16 bits, while the counter has 32, so the loop also ends when
    // the last frame is 32767. A start of 0 and an end of 3 give four frames.
    const int16_t first = int16_t(svGet(kStatePlayStart)), last = int16_t(svGet(kStatePlayEnd));
    char frame[kFsPathMax];
    for (int32_t f = first; f <= last; ++f) {
        // The lookup is made for its side effect of entering the file in the texture registry,
        // from which texRegCopyFiles later copies. A frame whose name cannot be built is skipped.
        if (seqFrameFileName(f, firstName, frame) == 0) (void)texRegLookup(frame);
    }
}

// Undoes cursorBeginWait and the status message. Every way out of a command that has begun the
// wait must pass through here once; loadSceneFrom does it on behalf of its callers.
void endBusy() {
    statusShowMessage(0);
    cursorEndWait();
}

// The scene takes path as its file: state 34, the scene node and the title.
void nameScene(const char* path) {
    stateSet(kStateSceneFilename, atomIntern(path));
    (void)nodeClaimFileName(liveScene(), liveScene(), path);
    (void)fileSetSceneTitle(path);
}

// Steps 4-8 of loading a scene file: the native reader, then the world
// reader; 0 when no scene was left, else 1.
int32_t loadSceneFrom(const char* path, bool timed) {
    void** holder = sceneLiveHolder();
    // Reading the views sets each view's type, driver and display states,
    // and each setter redraws its view: the scene is drawn once, below (or
    // by the new scene when none is left).
    viewsHoldSceneRedraws(1);
    // The reader gets the holder itself, so it may replace the live scene or leave it empty. That
    // is why *holder is tested again below and not just the return code.
    int32_t rc = objfileLoadScene(path, holder, 0);
    viewsHoldSceneRedraws(0);
    // Four outcomes: the native reader succeeded, the world reader did, no scene is left and an
    // empty one is made, or both failed and the old scene is still there. The last case takes none
    // of the branches, keeps its file name, and goes on to the lights and the redraw.
    if (rc >= 0 && *holder) {
        if (!ctrlHeld())
            while (fileTidyLoaded(holder)) {
            }
        fileMarkSceneChanged(0);
        nameScene(path);
    } else if (fmtOpenVrmlFile(path) >= 0 && *holder) {
        nameScene(path);
    } else if (!*holder) {
        (void)fileNewScene();
        endBusy();
        return 0;
    }
    // A scene read without lights gets the white set; lights it did not
    // bring are no change of the user's to save.
    const bool changed = fileGetSceneFlags() & kSceneChanged;
    if (!static_cast<SceneNode*>(liveScene())->lightChain) (void)svSet(kStateDefaultLight, 1);
    (void)sceneCreateDefaultLights(liveScene());
    // Making the lights may set the change bit. It is cleared again only if it was clear before
    // them; an old scene that outlived a failed load with unsaved edits keeps its bit, so the
    // save-changes step still asks.
    if (!changed) fileMarkSceneChanged(0);
    if (timed) {
        viewsRedrawSceneTimed();
    } else {
        viewsRedrawScene();
    }
    endBusy();
    navActivateTool(1);
    return 1;
}

int32_t saveObjectTo(const char* path) {
    void* object = selGetCurrobj();
    if (!object) return errNotFound;
    cursorBeginWait();
    statusShowMessage(kStrSavingObject);
    int32_t rc = objfileSaveObject(object, path, saveForm());
    // The busy display ends before the result is looked at, so the error report appears with the
    // normal cursor and status line.
    endBusy();
    if (rc < 0) return errReport(rc);
    (void)nodeClaimFileName(liveScene(), object, path);
    return 0;
}

void fileCommandHandler(uint16_t, uint16_t value, uint16_t) {
    fileMenuCommand(value);
}

}  // namespace

// The value is compared as a whole, not bit by bit: 3 is neither 1 nor 2 and runs nothing. The
// results are dropped here, since a state handler has nobody to return them to.
void fileMenuCommand(uint16_t value) {
    switch (value) {
        case 8:
            (void)fileNewScene();
            break;
        case 16:
            (void)fileLoadScene(1);
            break;
        case 1024:
            (void)fileSaveScene();
            break;
        case 32:
            (void)fileSaveSceneAs();
            break;
        case 1:
            (void)fileLoadObject(1);
            break;
        case 2:
            (void)fileSaveObject();
            break;
        case 4:
            (void)fileSaveObjectAs();
            break;
        case 512:
            (void)appQuit();
            break;
        // The archive command, which has the top bit of the unsigned 16-bit value.
        case 0x8000:
            (void)fileArchiveScene();
            break;
        default:
            break;
    }
}

int32_t fileCommandsRegister() {
    return stateRegisterHandler(kStateFileCommand, kStateFileCommand, fileCommandHandler);
}

// A negative result means stop, 0 means go on. Without the change bit nothing is asked. A positive
// answer returns the result of the save itself, so a save that fails or is cancelled stops the
// caller just as a cancelled question does.
int32_t uiFileConfirmSceneChange() {
    if (!(fileGetSceneFlags() & kSceneChanged)) return 0;
    char title[80], text[256];
    (void)resLoadString(kStrSceneChanged, title, sizeof title);
    (void)resLoadString(kStrSaveScene, text, sizeof text);
    int32_t answer = msgBoxYesNoCancelFmt(title, "%s", text);
    if (answer < 0) return answer;
    if (answer == 0) return 0;
    return fileSaveScene();
}

int32_t fileNewScene() {
    if (fileConfirmSceneChange() < 0) return errCancelled;
    // The state is read again for every bit, so each call clears one bit of the current value: 15
    // goes to 14, 12, 8 and 0 when nothing else changes it in between.
    for (uint16_t bit : {1, 2, 4, 8})
        stateSet(kStateShowBack, static_cast<uint16_t>(svGet(kStateShowBack) & ~bit));
    svSet(kStateHideObject, 0);
    void** holder = sceneLiveHolder();
    // From here there is no way back to the old scene. If no new one can be made, the function
    // leaves before the name, tool and change bit are reset.
    sceneLetLiveGo(holder, 128);
    if (sceneCreate(holder) < 0 || !*holder) {
        (void)msgBoxInfo(kStrError, kStrCannotCreateScene);
        return -1;
    }
    // The render settings' states mirror the new scene, as a loaded
    // scene's draw slot makes them, so the render panel shows its settings.
    (void)sceneDraw(*holder, nullptr);
    // A failure here does not stop the reset; the code is kept and returned at the end.
    int32_t rc = sceneCreateDefaultLights(*holder);
    viewsRedrawScene();
    plugSyncFilterState();

    // The new scene is named after the old one's place. With an existing "C:/work/car.scn" and the
    // default name "new" the path becomes "C:/work/new.scn". If the old file is gone, the
    // program's folder is used, but the old extension stays.
    const char* old = atomGetString(svGet(kStateSceneFilename));
    char drive[kFsPathMax] = "", dir[kFsPathMax] = "", ext[kFsPathMax] = "";
    if (old && *old) fsSplitPath(old, drive, dir, nullptr, ext);
    char folder[kFsPathMax];
    const char* base = atomGetString(svGet(kStateProgramDir));
    int n = old && *old && fsExists(old) == 0
                ? std::snprintf(folder, sizeof folder, "%s%s", drive, dir)
                : std::snprintf(folder, sizeof folder, "%s", base ? base : "");
    char name[64], path[kFsPathMax];
    (void)resLoadString(kStrNewSceneName, name, sizeof name);
    // snprintf returns the length it needed, so a result not below the buffer size means the text
    // was cut. A cut folder or path leaves the scene without a file name rather than with a wrong
    // one.
    if (n >= static_cast<int>(sizeof folder) ||
        std::snprintf(path, sizeof path, "%s%s%s", folder, name, *ext ? ext : ".scn") >=
            static_cast<int>(sizeof path))
        path[0] = 0;
    // The old atom is released only after the state holds the new one, because the state and the
    // pointer "old" refer to it until then.
    AtomHandle prev = svGet(kStateSceneFilename);
    svSet(kStateSceneFilename, *path ? atomIntern(path) : 0);
    if (prev) atomRelease(prev);
    (void)fileSetSceneTitle(name);

    animSyncTimeToObject(nullptr, 0);
    selUpdateControls();
    stateSet(kStateTool, kToolObject);
    stateSet(kStateEditCommands, kEditResetView);
    physSceneDefaults();
    // Comes last, so that whatever the steps above did to the change bit is wiped and the fresh
    // scene counts as unchanged.
    fileMarkSceneChanged(0);
    return rc;
}

int32_t fileLoadScene(int32_t run) {
    if (!run) return 1;
    if (fileConfirmSceneChange() < 0) return 1;
    cursorBeginWait();
    FileDialogRecord rec;
    // The second argument is 2 for scene files and 1 for object files; the third is 1 for the load
    // dialogs and 0 for the save dialogs.
    fileDlgPrepare(&rec, 2, 1);
    if (fileDlgOpen(&rec) != 0 || !rec.chosen) {
        endBusy();
        return 0;
    }
    // The text is copied out of the atom because its reference is handed to the loaded-file state
    // below, after which this function no longer owns it.
    char path[kFsPathMax];
    std::snprintf(path, sizeof path, "%s", atomGetString(rec.chosen));
    statusShowMessage(kStrLoadingSceneFile);
    stateSet(kStateLoadedFile, rec.chosen);  // the dialog's reference
    animSyncTimeToObject(nullptr, 0);
    return loadSceneFrom(path, true);
}

// Loads without a dialog and without the save-changes question, so a caller that must protect
// unsaved edits has to ask first. A null or empty path gives 0 and leaves the live scene alone.
int32_t uiFileLoadSceneFile(const char* path) {
    if (!path || !*path) return 0;
    char copy[kFsPathMax];
    std::snprintf(copy, sizeof copy, "%s", path);
    cursorBeginWait();
    statusShowMessage(kStrLoadingSceneFile);
    return loadSceneFrom(copy, false);
}

int32_t fileLoadObject(int32_t run) {
    if (!run) return 1;
    cursorBeginWait();
    FileDialogRecord rec;
    fileDlgPrepare(&rec, 1, 1);
    if (fileDlgOpen(&rec) != 0 || !rec.chosen) {
        endBusy();
        return 0;
    }
    char path[kFsPathMax];
    std::snprintf(path, sizeof path, "%s", atomGetString(rec.chosen));
    stateSet(kStateLoadedFile, rec.chosen);
    statusShowMessage(kStrLoadingObjectFile);
    void* object = nullptr;
    int32_t rc = objfileLoadObject(&object, path);
    // The importers get their turn only when the native reader does not recognise the file. Any
    // other error, such as a damaged native file, is reported as it is.
    if (rc == errWrongFileType) rc = fmtImportFile(&object, path);
    // A reader may fail and still leave a partly built object, which is deleted here, or succeed
    // without one, which is reported as errGeneric.
    if (rc < 0 || !object) {
        if (object) (void)nodeDeleteAndClearRaw(&object);
        endBusy();
        (void)errReport(rc < 0 ? rc : errGeneric);
        return 0;
    }
    stateSet(kStateTool, kToolObject);
    if (!ctrlHeld()) {
        while (fileTidyLoaded(&object)) {
        }
        // Tidying can remove everything, for instance when the file held just an empty polyhedron.
        // That ends the command with 0 and no error message.
        if (!object) {
            endBusy();
            return 0;
        }
    }
    // A visible object with no script and no parent gets 3 | 4 = 7; a hidden one that has a script
    // gets 1. A parent adds 16 in either case.
    uint16_t flags = (static_cast<NodeHeader*>(object)->flags & kNodeHidden) ? 1 : 3;
    if (!animGetScript(object)) {
        flags |= 4;
        (void)nodeResetAxes(object, nullptr);
    }
    if (nodeGetParent(object)) flags |= 16;
    // The object still belongs to this function when adding fails, so it is deleted here.
    if ((rc = sceneAddObject(object, flags)) < 0) {
        (void)nodeDeleteAndClearRaw(&object);
        endBusy();
        (void)errReport(rc);
        return 0;
    }
    (void)nodeClaimFileName(liveScene(), selGetCurrobj(), path);
    endBusy();
    return 1;
}

// Leaves the scene's name and the change bit alone, which lets the archive command write the scene
// twice without it counting as saved.
int32_t fileWriteScene(const char* path) {
    int32_t rc = objfileSaveScene(liveScene(), path, saveForm());
    return rc < 0 ? errReport(rc) : 0;
}

int32_t fileSaveSceneTo(const char* path) {
    // fileSaveScene passes the text of the scene-name state itself, and nameScene replaces that
    // state, so the path must be copied before use.
    char copy[kFsPathMax];
    std::snprintf(copy, sizeof copy, "%s", path);
    cursorBeginWait();
    statusShowMessage(kStrSavingScene);
    int32_t rc = fileWriteScene(copy);
    endBusy();
    // After a failed write the scene keeps its former name and its change bit, so the edits still
    // count as unsaved.
    if (rc < 0) return rc;
    nameScene(copy);
    fileMarkSceneChanged(0);
    return 0;
}

int32_t fileSaveScene() {
    const char* path = atomGetString(svGet(kStateSceneFilename));
    // A tutorial does not write over the user's file: it stops, and the
    // user chooses where the scene goes.
    if (path && *path && !(fsExists(path) == 0 && tutorialStopForUserFile(path)))
        return fileSaveSceneTo(path);
    return fileSaveSceneAs();
}

int32_t fileSaveSceneAs() {
    FileDialogRecord rec;
    fileDlgPrepare(&rec, 2, 0);
    if (fileDlgSave(&rec) != 0 || !rec.chosen) return errCancelled;
    int32_t rc = fileSaveSceneTo(atomGetString(rec.chosen));
    // The dialog's reference belongs to this function. It is released after the save, as the path
    // is read from it until then; the load commands instead pass theirs to a state.
    atomRelease(rec.chosen);
    return rc;
}

int32_t fileSaveObjectAs() {
    FileDialogRecord rec;
    fileDlgPrepare(&rec, 1, 0);
    if (fileDlgSave(&rec) != 0 || !rec.chosen) return errCancelled;
    int32_t rc = saveObjectTo(atomGetString(rec.chosen));
    atomRelease(rec.chosen);
    return rc;
}

int32_t fileSaveObject() {
    void* object = selGetCurrobj();
    const char* path = object ? nodeGetFileName(object) : nullptr;
    if (!path || !*path) return fileSaveObjectAs();
    if (fsExists(path) == 0 && tutorialStopForUserFile(path)) return fileSaveObjectAs();
    // The path is the object's own file name, which saveObjectTo sets again after writing, so it
    // works on a copy.
    char copy[kFsPathMax];
    std::snprintf(copy, sizeof copy, "%s", path);
    return saveObjectTo(copy);
}

// Makes at most one change per call, working from the top down. Take a group of an empty and a
// good polyhedron, both gluable: the first call deletes the empty one, the second puts the good
// one in the group's place, the third finds nothing and returns 0.
int32_t fileTidyLoaded(void** root) {
    void* node = *root;
    if (!node) return 0;
    const uint16_t cls = nodeGetClassId(node);
    if (cls == kClassPolyhedron) {
        const auto* p = static_cast<Polyhedron*>(node);
        if (!p->vertices || !p->faces) {
            // The selection is dropped before the node is deleted; otherwise the current object
            // would point to freed memory.
            if (node == selGetCurrobj()) (void)selSetCurrobj(nullptr, 3, 128);
            (void)nodeDeleteAndClearRaw(root);
            *root = nullptr;
            return 1;
        }
    }
    // The raw parent: a group straight under a scene has the scene, which
    // nodeGetParent hides, and its single child must move up into it.
    void* parent = nodeGetParentRaw(node);
    if (cls == kClassGroup && nodeGetClassId(parent) != kClassMetaballGroup) {
        int32_t glued = 0;
        void* only = nullptr;
        for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) {
            if (nodeGetAspectValue(c, kAspectGluable)) {
                ++glued;
                only = c;
            }
        }
        if (glued < 2) {
            if (node == selGetCurrobj()) (void)selSetCurrobj(nullptr, 3, 128);
            // The single child takes the group's place: under its parent,
            // or as the loaded tree itself.
            if (only) (void)nodeAttachChild(parent, only);
            (void)nodeDeleteAndClearRaw(&node);
            *root = parent ? nullptr : only;
            return 1;
        }
    }
    // The list ends in a node whose succ is null, which is not a child. The recursion gets a local
    // pointer, so clearing it leaves the list links alone, and the walk stops at once after a
    // change because siblings may have moved.
    for (auto* c = static_cast<ListNode*>(nodeFirstChild(node)); c && c->succ;) {
        ListNode* next = c->succ;
        void* child = c;
        if (fileTidyLoaded(&child)) return 1;
        c = next;
    }
    return 0;
}

// Takes over the caller's reference to name and returns one in its place: the archive path, or
// name itself when there is nothing to copy. No file is copied here; that is left to
// texRegCopyFiles, once all names are settled.
AtomHandle uiFileArchiveCopyTexture(const char* path, const char* directory, AtomHandle name) {
    if (!name || !path || !*path) return name;
    const int16_t h = texRegLookup(path);
    // Same-named files from different folders get names of their own in
    // the archive, so that no copy overwrites another.
    char base[kFsPathMax];
    std::snprintf(base, sizeof base, "%s", fsFileNamePart(path));
    // A positive index is a file already registered, and its chosen copy name is used again, so
    // materials sharing an image share one copy. A negative one is an entry that gets its name
    // now. Zero keeps the plain file name.
    if (h > 0) {
        if (const char* given = atomGetString(texRegGetResolved(uint16_t(h))); given && *given)
            std::snprintf(base, sizeof base, "%s", given);
    } else if (h < 0) {
        char unique[kFsPathMax];
        std::snprintf(unique, sizeof unique, "%s", base);
        const char* dot = std::strrchr(base, '.');
        const int stem = dot ? int(dot - base) : int(std::strlen(base));
        // Each try is built from base, so suffixes do not pile up: a second "wood.jpg" has a stem
        // of 4 characters and becomes "wood_2.jpg", then "wood_3.jpg". The last number tried is
        // 9999.
        for (int32_t n = 2; texRegCopyNameTaken(unique, path) && n < 10000; ++n)
            std::snprintf(unique, sizeof unique, "%.*s_%d%s", stem, base, n, dot ? dot : "");
        std::snprintf(base, sizeof base, "%s", unique);
        texRegSetResolved(uint16_t(-h), atomIntern(base));
    }
    char target[kFsPathMax + 64];
    // No separator is put in between, so directory must end in a slash.
    std::snprintf(target, sizeof target, "%s%s", directory, base);
    const AtomHandle result = atomIntern(target);
    atomRelease(name);
    return result;
}

int32_t fileArchiveMaterialTextures(MaterialNode* m, const char* directory) {
    struct Map {
        uint8_t flags;
        AtomHandle* file;
    } maps[3] = {
        {m->texFlags, &m->texFile}, {m->bumpFlags, &m->bumpFile}, {m->envFlags, &m->envFile}};
    // The file handles are replaced in the material itself, so the next write of the scene stores
    // the archive paths. A map whose flags are zero is left as it is.
    for (Map& map : maps) {
        if (!map.flags) continue;
        char path[kFsPathMax];
        std::snprintf(path, sizeof path, "%s",
                      atomGetString(*map.file) ? atomGetString(*map.file) : "");
        // All frames must be in the registry before texRegCopyFiles runs, or only the file named
        // in the material would reach the archive.
        if (map.flags & kMapMotionPicture) registerFrames(path);
        *map.file = fileArchiveCopyTexture(path, directory, *map.file);
    }
    (void)animArchiveFrameFiles(m, directory);
    return 0;
}

int32_t fileArchiveMaterialsTree(void* node, const char* directory) {
    if (nodeGetClassId(node) == kClassMaterial) {
        (void)fileArchiveMaterialTextures(static_cast<MaterialNode*>(node), directory);
        return 0;
    }
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
        (void)fileArchiveMaterialsTree(c, directory);
    return 0;
}

int32_t fileArchiveSceneTextures(SceneNode* scene, const char* directory) {
    const struct {
        uint16_t state, oldState;
        bool movie;
    } kImages[2] = {{kStateBackgroundFilename, kStateOldBackgroundName, scene->bgMovie != 0},
                    {kStateGlobalEnvName, kStateOldEnvName, scene->envMovie != 0}};
    for (const auto& k : kImages) {
        const AtomHandle name = svGet(int16_t(k.state));
        if (!name) continue;
        char path[kFsPathMax];
        std::snprintf(path, sizeof path, "%s", atomGetString(name) ? atomGetString(name) : "");
        if (k.movie) registerFrames(path);
        // The copy function uses up one reference while the state still holds its own, hence the
        // extra one.
        const AtomHandle copy = fileArchiveCopyTexture(path, directory, atomAddRef(name));
        stateSet(k.state, copy);
        if (!copy) stateSet(k.oldState, 0);
    }
    (void)animArchiveFrameFiles(scene, directory);
    return 0;
}

int32_t fileArchiveScene() {
    cursorBeginWait();
    statusShowMessage(kStrArchivingScene);
    char drive[8], folder[kFsPathMax], name[kFsPathMax], ext[kFsPathMax];
    const char* sceneName = atomGetString(svGet(kStateSceneFilename));
    fsSplitPath(sceneName ? sceneName : "", drive, folder, name, ext);
    const char* program = atomGetString(svGet(kStateProgramDir));
    std::string folderPath = program ? program : "";
    if (!folderPath.empty() && folderPath.back() != '/') folderPath += '/';
    folderPath += "archive";
    (void)fsMakeDir(folderPath.c_str());
    // The folders are made one level at a time, parent first. The results are ignored, as a folder
    // may remain from an earlier archive; one that is really missing shows up as a failed write
    // below.
    folderPath.append("/").append(name);
    (void)fsMakeDir(folderPath.c_str());
    folderPath += '/';
    // With the program in "C:/app", the scene "D:/work/car.scn" goes to
    // "C:/app/archive/car/car.scn".
    const std::string scenePathText = folderPath + name + ext;
    // Equal length is too long as well, since the closing zero needs a place. The test comes
    // before the scene's name is swapped, so there is nothing to put back.
    if (scenePathText.size() >= kFsPathMax) {
        endBusy();
        return errReport(errPathTooLong);  // the path is too long
    }
    const char* dir = folderPath.c_str();
    const char* scenePath = scenePathText.c_str();
    // The extra reference keeps the old name alive while the state holds the archive name; it is
    // handed back to the state below.
    const AtomHandle old = atomAddRef(svGet(kStateSceneFilename));
    stateSet(kStateSceneFilename, atomIntern(scenePath));
    (void)nodeClaimFileName(liveScene(), liveScene(), scenePath);
    // This first write shows that the folder can be written to before any texture name is changed.
    int32_t rc = fileWriteScene(scenePath);
    bool registry = false;
    if (rc >= 0) {
        // The registry must exist before the texture walks, which look up every image in it. The
        // flag records that it was set up, so it is freed even when a later step fails.
        rc = texRegInit();
        registry = rc >= 0;
    }
    if (rc >= 0) {
        auto* scene = static_cast<SceneNode*>(liveScene());
        (void)fileArchiveSceneTextures(scene, dir);
        (void)fileArchiveMaterialsTree(scene, dir);
        rc = texRegCopyFiles(dir);
    }
    // The second write replaces the first file, now with the archive's texture paths. It is
    // skipped when copying the images failed.
    if (rc >= 0) rc = fileWriteScene(scenePath);
    // Reached on success and on failure alike, so the scene gets its own name back whatever
    // happened after the swap.
    stateSet(kStateSceneFilename, old);
    const char* oldName = atomGetString(old);
    (void)nodeClaimFileName(liveScene(), liveScene(), oldName ? oldName : "");
    if (rc >= 0)
        (void)msgBoxInfoFmt("Archive scene", "Scene and materials were saved in directory %s", dir);
    if (registry) texRegFree();
    endBusy();
    return rc;
}
