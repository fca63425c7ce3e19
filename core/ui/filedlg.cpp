// The file dialogs; see filedlg.h.
#include "core/base/stateids.h"
#include "core/ui/filedlg.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/arrayutil.h"
#include "core/base/statevars.h"
#include "core/ui/appstate.h"
#include "core/ui/mainwin.h"
#include "core/ui/resource.h"
#include "core/ui/shellres.h"
#include "core/ui/tutorial.h"

namespace {
// Runs the system open and save dialogs from a FileDialogRecord that uiFileDlgPrepare fills for
// one kind and direction. uiFileDlgOpen or uiFileDlgSave then works out a start folder, shows the
// dialog and returns 0 with the chosen path in the record, or 1 when there is none. The hook finds
// the running dialog's record through gActive, which is set just around the dialog call, and
// passes the ASCII box back in gAsciiAtOk. The filter text sits in one shared buffer, so a
// prepared record has to be used before the next one is prepared.
constexpr int32_t kFilterSize = 800;
constexpr int32_t kSecondFilterSize = 400;
constexpr int32_t kFileSize = 256;
constexpr uint16_t kSettingsAscii = 0x200;
constexpr int kAsciiCheckBox = 801;
constexpr int kHiddenControl = 109;
constexpr int kTypeList = 1136;
constexpr int kNameField = 1152;

// The dir fields are state variable ids, with -1 for a kind that remembers no path. filterOpen2
// names text appended to filterOpen, and a filterSave of 0 makes saving reuse the open filters.
struct KindRow {
    int16_t dirOpen, dirSave;
    const char* ext;
    uint16_t filterOpen, filterOpen2, filterSave;
    uint16_t titleOpen, titleSave;
    bool overwriteCheck;
};

// By kind; a filter id of 0 means none, kind 6 is not defined.
constexpr KindRow kKinds[kFileDlgKinds] = {
    {-1, -1, nullptr, 9504, 0, 9504, 9000, 9001, true},
    {25, 26, "qob", 9506, 9507, 9514, 9002, 9003, true},
    {27, 27, "scn", 9516, 0, 9554, 9004, 9005, true},
    {29, 29, nullptr, 9519, 9520, 0, 9006, 9007, true},
    {29, 29, nullptr, 9524, 9525, 0, 9008, 9009, true},
    {21, 21, nullptr, 9529, 9530, 0, 9010, 9011, true},
    {0, 0, nullptr, 0, 0, 0, 0, 0, false},
    {22, 23, "avi", 9534, 0, 9534, 9014, 9015, true},
    {24, 24, "mlb", 9536, 0, 9536, 9016, 9017, true},
    {24, 24, "plb", 9537, 0, 9537, 9018, 9019, true},
    {-1, -1, "vxn", 9505, 0, 9505, 9000, 9001, true},
    {142, 142, "set", 9538, 0, 9538, 9053, 9053, true},
    {404, 404, "8bf", 9539, 0, 9539, 9056, 9056, true},
    {504, 504, "exe", 9545, 0, 9545, 9063, 9063, true},
    {529, 529, "wav", 9547, 0, 9547, 9064, 9064, true},
    {550, 550, "wrl", 9548, 0, 9548, 9065, 9065, true},
    {567, 567, "*", 9552, 0, 9552, 9066, 9066, true},
    {660, 660, "*", 9552, 0, 9552, 0, 0, true},
    {663, 663, "avi", 9560, 0, 9560, 9070, 9070, false},
    {672, 672, "avi", 9560, 0, 9560, 9070, 9070, false},
};

char gFilter[kFilterSize];
FileDialogRecord* gActive = nullptr;
// Latched by the hook when OK is pressed, because the check box can't be read any more once the
// dialog call has returned.
uint16_t gAsciiAtOk = 0;

// Null and empty paths count as missing, so callers can pass the result of dirStatePath unchecked.
// A folder counts as existing too.
bool fileExists(const char* path) {
    struct stat st;
    return path && *path && stat(path, &st) == 0;
}

// Where the file-name part of a path begins (after the last / or \).
const char* fileNamePart(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

// The buffer is emptied first, so id 0 gives an empty string instead of leftover bytes.
void loadInto(uint16_t id, char* buffer, int32_t size) {
    buffer[0] = 0;
    if (id) (void)resLoadString(id, buffer, size);
}

// Splits a path into the initial directory and file name.
void splitInitial(const char* path, char* dir, char* file) {
    dir[0] = file[0] = 0;
    if (!path || !*path) return;
    const char* name = fileNamePart(path);
    // For "/home/a/b.scn" the name starts at 8, so dirLen is 8 and drops to 7, giving "/home/a"
    // and "b.scn". For "/b.scn" it is 1 and the root's slash stays.
    size_t dirLen = static_cast<size_t>(name - path);
    // The separator before the name goes (a root's stays).
    if (dirLen > 1 && (path[dirLen - 1] == '\\' || path[dirLen - 1] == '/')) --dirLen;
    if (dirLen >= MAX_PATH) dirLen = MAX_PATH - 1;
    std::memcpy(dir, path, dirLen);
    dir[dirLen] = 0;
    strCopyBounded(name, file, kFileSize);
}

// Gives null for a kind without a directory state, which keeps the index -1 away from svGet.
const char* dirStatePath(const FileDialogRecord* rec) {
    if (rec->dirState < 0) return nullptr;
    return atomGetString(svGet(rec->dirState));
}

bool isFolder(const char* path) {
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// A dialog starts in the folder of the kind's last file while that folder
// is there, else in the user's home; never in the folder the program
// happens to run in.
void startFolder(char* dir) {
    if (isFolder(dir)) return;
    // HOME may be unset; isFolder is false for the null that getenv then returns, and the root is
    // used.
    const char* home = std::getenv("HOME");
    strCopyBounded(isFolder(home) ? home : "/", dir, MAX_PATH);
}

// The filter text with its newlines turned into the double-null list.
void systemFilter(const FileDialogRecord* rec, char* out) {
    // The length counts the final newline: "Scene\n*.scn\n" has 12 characters, both newlines
    // become nulls, and the nulls written at 12 and 13 close the list. Callers must supply at
    // least kFilterSize bytes.
    size_t n = rec->filter ? strCopyBounded(rec->filter, out, kFilterSize - 1) : 0;
    for (size_t i = 0; i < n; ++i)
        if (out[i] == '\n') out[i] = 0;
    out[n] = 0;
    out[n + 1 < kFilterSize ? n + 1 : n] = 0;
}

// Clears the whole structure, so callers must set Flags and any template name afterwards. file,
// filter and dir are borrowed and must outlive the dialog call; file carries the suggested name in
// and the full path out.
void fillOfn(OPENFILENAME* ofn, FileDialogRecord* rec, char* filter, char* file, char* dir) {
    std::memset(ofn, 0, sizeof *ofn);
    ofn->lStructSize = sizeof *ofn;
    ofn->hwndOwner = nullptr;
    ofn->hInstance = resGetModule();
    ofn->lpstrFilter = filter;
    ofn->nFilterIndex = static_cast<DWORD>(rec->filterIndex);
    ofn->lpstrFile = file;
    ofn->nMaxFile = kFileSize;
    ofn->lpstrInitialDir = dir[0] ? dir : nullptr;
    ofn->lpstrTitle = rec->title[0] ? rec->title : nullptr;
    ofn->lpstrDefExt = rec->defExt;
    ofn->lCustData = reinterpret_cast<LPARAM>(rec);
    ofn->lpfnHook = fileDlgHook;
}

// The state variable gets its own reference through atomAddRef, beside the one kept in
// rec->chosen. Kinds with a negative dirState only fill the record.
void choose(FileDialogRecord* rec, const char* file) {
    rec->chosen = atomIntern(file);
    if (rec->dirState >= 0) (void)stateSet(rec->dirState, atomAddRef(rec->chosen));
}

// The save check: 1 accept, 0 ask again, -1 cancel.
int32_t confirmOverwrite(const FileDialogRecord* rec, const char* file) {
    if (!rec->saveCheck || !fileExists(file)) return 1;
    char question[100];
    loadInto(5030, question, sizeof question);
    // Room for a path of 255 characters, the newline, a question of 99 and the final null, 356
    // bytes in all.
    char text[kFileSize + 104];
    std::snprintf(text, sizeof text, "%s\n%s", file, question);
    switch (MessageBox(appGetMainWindow(), text, rec->title, MB_ICONEXCLAMATION | MB_YESNOCANCEL)) {
        case IDYES:
            return 1;
        case IDNO:
            return 0;
        // Reached by Cancel, and also by the 0 that MessageBox returns when it can't be shown, so
        // a file isn't replaced without a clear Yes.
        default:
            return -1;
    }
}
// The pattern of filter item `index` (0-based): "*.mlb" of "Material
// Library *.mlb\n*.mlb\n".
bool patternOf(const FileDialogRecord* rec, int32_t index, char* out, int32_t size) {
    const char* p = rec->filter;
    for (int32_t line = 0; p && *p; ++line) {
        const char* end = std::strchr(p, '\n');
        size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (line == 2 * index + 1) {
            if (len >= static_cast<size_t>(size)) len = static_cast<size_t>(size) - 1;
            std::memcpy(out, p, len);
            out[len] = 0;
            return true;
        }
        p = end ? end + 1 : nullptr;
    }
    return false;
}

// The name in the name field keeps its stem and takes the extension of the
// selected type's first pattern; "*" patterns leave it alone.
void reExtend(HWND dialog, const FileDialogRecord* rec) {
    LRESULT sel = SendDlgItemMessage(dialog, kTypeList, CB_GETCURSEL, 0, 0);
    char pattern[64];
    // The list reports a negative index when nothing is selected.
    if (sel < 0 || !patternOf(rec, static_cast<int32_t>(sel), pattern, sizeof pattern)) return;
    // Only the first of several patterns counts: "*.jpg;*.jpeg" is cut to "*.jpg", and the
    // extension found below is ".jpg".
    if (char* semi = std::strchr(pattern, ';')) *semi = 0;
    const char* ext = std::strrchr(pattern, '.');
    if (!ext || std::strchr(ext, '*')) return;
    char name[kFileSize];
    GetDlgItemText(dialog, kNameField, name, sizeof name);
    if (!name[0]) return;
    char* dot = std::strrchr(name, '.');
    // The dot must lie inside the file name and not start it. "a.b/scene" therefore keeps its
    // folder intact and ".scene" keeps its stem, while "scene.old" becomes "scene".
    if (dot && dot > fileNamePart(name)) *dot = 0;
    size_t used = std::strlen(name);
    strCopyBounded(ext, name + used, static_cast<int32_t>(sizeof name - used));
    SetDlgItemText(dialog, kNameField, name);
}
}  // namespace

void uiFileDlgPrepare(FileDialogRecord* rec, int32_t kind, int32_t open) {
    std::memset(rec, 0, sizeof *rec);
    // Set before the kind is checked, so an undefined kind leaves a record without a directory
    // state; 0 would name a real state index.
    rec->dirState = -1;
    if (kind < 0 || kind >= kFileDlgKinds || kind == 6) return;
    const KindRow& k = kKinds[kind];
    rec->dirState = open ? k.dirOpen : k.dirSave;
    rec->defExt = k.ext;
    rec->filterIndex = 1;
    // Saving kind 1 loads 9514 alone, while saving kind 3, which has no save filter, loads 9519
    // and then appends 9520 just as opening does.
    uint16_t filterId = open ? k.filterOpen : (k.filterSave ? k.filterSave : k.filterOpen);
    loadInto(filterId, gFilter, kFilterSize);
    uint16_t second = (open || !k.filterSave) ? k.filterOpen2 : 0;
    if (second) {
        char more[kSecondFilterSize];
        loadInto(second, more, kSecondFilterSize);
        size_t used = std::strlen(gFilter);
        // Appends at the old terminator with only the remaining space as the limit, so the joined
        // text stays within gFilter.
        strCopyBounded(more, gFilter + used, static_cast<int32_t>(kFilterSize - used));
    }
    rec->filter = gFilter;
    loadInto(open ? k.titleOpen : k.titleSave, rec->title, sizeof rec->title);
    if (open) return;
    rec->saveCheck = k.overwriteCheck ? 1 : 0;
    if (kind == 1 || kind == 2) rec->flags |= kFileDlgAsciiBox;
    if (kind == 2) {
        char title[251];
        appGetTitleText(title, sizeof title);
        AtomHandle scene = svGet(kStateSceneFilename);
        const char* path = scene ? atomGetString(scene) : nullptr;
        const char* name = path ? fileNamePart(path) : nullptr;
        // The title has to begin with the complete file name, extension included. With the path
        // "/a/house.scn", the title "house.scn" matches and the scene's own path is the default;
        // the title "house" doesn't, and "house.scn" is built from it.
        if (name && *name && std::strncmp(title, name, std::strlen(name)) == 0) {
            rec->defaultName = scene;
        } else {
            char made[251 + 4];
            std::snprintf(made, sizeof made, "%s.scn", title);
            rec->defaultName = atomIntern(made);
        }
    }
}

int32_t uiFileDlgOpen(FileDialogRecord* rec) {
    if (tutorialIsPlaying()) {
        AtomHandle recorded = 0;
        // A negative result means no recorded name could be read, and the real dialog is shown
        // instead. A recorded handle of 0 stands for a dialog that ended without a choice.
        if (tutorialReadOpenFileName(&recorded) >= 0) {
            rec->chosen = recorded;
            return recorded ? 0 : 1;
        }
    }
    char dir[MAX_PATH], file[kFileSize], filter[kFilterSize + 1];
    const char* pre = rec->preselected ? atomGetString(rec->preselected) : nullptr;
    // An existing preselected file wins over the last file of this kind. Both are checked on disk
    // because either may have been removed since it was stored.
    const char* from =
        fileExists(pre) ? pre : (fileExists(dirStatePath(rec)) ? dirStatePath(rec) : nullptr);
    splitInitial(from, dir, file);
    if (!from) {
        // The kind's last file is gone; its folder may be left.
        splitInitial(dirStatePath(rec), dir, file);
        // Only the folder of the missing file is kept; its old name must not be suggested, as the
        // dialog accepts existing files only.
        file[0] = 0;
    }
    startFolder(dir);
    systemFilter(rec, filter);
    OPENFILENAME ofn;
    fillOfn(&ofn, rec, filter, file, dir);
    ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST | OFN_LONGNAMES;
    gActive = rec;
    // The dialog has no owner window to disable, so the program's own windows are shut off here
    // and must be enabled again whatever the result.
    appEnableInput(0);
    BOOL ok = GetOpenFileName(&ofn);
    appEnableInput(1);
    gActive = nullptr;
    if (!ok) {
        // CommDlgExtendedError returns 0 after a plain cancel, so a message appears only for a
        // real failure.
        if (DWORD err = CommDlgExtendedError()) fileDlgReportError(err);
    }
    // Recorded before the early return, so a cancelled dialog goes into the tutorial as well, as a
    // null name.
    tutorialRecordFileName(ok ? file : nullptr);
    if (!ok) {
        rec->cancelled = 1;
        return 1;
    }
    choose(rec, file);
    return 0;
}

int32_t uiFileDlgSave(FileDialogRecord* rec) {
    bool asciiBox = rec->flags & kFileDlgAsciiBox;
    int32_t result = 1;
    char file[kFileSize];
    if (tutorialIsPlaying() && tutorialReadFileName(file, kFileSize) >= 0) {
        // An empty recorded name replays a cancelled dialog. In playback rec->ascii keeps the
        // value it had on entry.
        if (file[0]) {
            choose(rec, file);
            result = 0;
        } else {
            rec->cancelled = 1;
        }
    } else {
        char dir[MAX_PATH], filter[kFilterSize + 1];
        const char* pre = rec->preselected ? atomGetString(rec->preselected) : nullptr;
        splitInitial(dirStatePath(rec), dir, file);
        // The last path supplies only the folder here. The suggested name comes from the
        // preselected file or, for kinds with a directory state, from the default name.
        file[0] = 0;
        startFolder(dir);
        if (pre && *pre) {
            strCopyBounded(fileNamePart(pre), file, kFileSize);
        } else if (rec->dirState >= 0 && rec->defaultName) {
            strCopyBounded(fileNamePart(atomGetString(rec->defaultName)), file, kFileSize);
        }
        systemFilter(rec, filter);
        gAsciiAtOk = 0;
        // Answering No to the overwrite question shows the dialog again. The structure is rebuilt
        // each time, but file still holds the refused path, so the user can edit it.
        for (;;) {
            OPENFILENAME ofn;
            fillOfn(&ofn, rec, filter, file, dir);
            ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_LONGNAMES;
            ofn.lpTemplateName = "filedlg";
            gActive = rec;
            appEnableInput(0);
            BOOL ok = GetSaveFileName(&ofn);
            appEnableInput(1);
            gActive = nullptr;
            if (!ok) {
                if (DWORD err = CommDlgExtendedError()) fileDlgReportError(err);
                rec->cancelled = 1;
                break;
            }
            int32_t answer = confirmOverwrite(rec, file);
            if (answer == 0) continue;
            if (answer < 0) {
                rec->cancelled = 1;
                break;
            }
            choose(rec, file);
            result = 0;
            break;
        }
        tutorialRecordFileName(result == 0 ? file : nullptr);
        if (asciiBox) rec->ascii = gAsciiAtOk;
    }
    uint16_t settings = svGet(kStateSettings);
    // The bit follows rec->ascii on every return, a cancelled save included, and the other
    // settings bits are kept.
    settings = rec->ascii ? (settings | kSettingsAscii) : (settings & ~kSettingsAscii);
    (void)stateSet(kStateSettings, settings);
    return result;
}

UINT_PTR CALLBACK fileDlgHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
        case WM_INITDIALOG:
            if (HWND c = GetDlgItem(dialog, kHiddenControl)) {
                EnableWindow(c, FALSE);
                ShowWindow(c, SW_HIDE);
            }
            return 0;
        case WM_COMMAND:
            // The box is read while the dialog window still exists. The flag test keeps kinds
            // without the box from touching the latch.
            if (LOWORD(wParam) == IDOK && gActive && (gActive->flags & kFileDlgAsciiBox))
                gAsciiAtOk = IsDlgButtonChecked(dialog, kAsciiCheckBox) ? 1 : 0;
            if (LOWORD(wParam) == kTypeList && HIWORD(wParam) == CBN_SELCHANGE && gActive)
                reExtend(dialog, gActive);
            return 0;
        default:
            // Returning 0 leaves the message to the dialog's own handling.
            return 0;
    }
}

// Codes 1, 10 and 4107 share one text, and unlisted codes get a general one. Code 0 means no error
// and shows nothing.
void fileDlgReportError(DWORD code) {
    const char* text;
    switch (code) {
        case 0:
            return;
        case 1:
        case 10:
        case 4107:
            text = "Struct Size";
            break;
        case 2:
            text = "Initialization Error";
            break;
        case 3:
            text = "No Template";
            break;
        case 4:
            text = "No Instance";
            break;
        case 5:
            text = "LoasStrFailure";
            break;
        case 6:
            text = "FindResFailure";
            break;
        case 7:
            text = "LoasResFailure";
            break;
        case 8:
            text = "LockResFailure";
            break;
        case 9:
            text = "MemMallocFailure";
            break;
        case 11:
            text = "No Hook";
            break;
        case 4097:
            text = "Setup Failure";
            break;
        case 4098:
            text = "Parse Failure";
            break;
        case 4099:
            text = "RetDefFailure";
            break;
        case 4100:
            text = "LoadDrvFailure";
            break;
        case 4101:
            text = "GetDevModeFail";
            break;
        case 4102:
            text = "Init Failure";
            break;
        case 4103:
            text = "No Devices";
            break;
        case 4104:
            text = "No Default Printer";
            break;
        case 4105:
            text = "DNDM Mismatch";
            break;
        case 4106:
            text = "CreateICFailure";
            break;
        case 8193:
            text = "No Fonts";
            break;
        case 12289:
            text = "SubClass Failure";
            break;
        case 12290:
            text = "Invalid filename";
            break;
        case 12291:
            // For the file dialogs this means the chosen path didn't fit the kFileSize bytes given
            // in nMaxFile.
            text = "Buffer is too small";
            break;
        case 65535:
            text = "Dialog Failure";
            break;
        default:
            text = "Unknown Error";
            break;
    }
    MessageBox(nullptr, text, nullptr, MB_OK);
}
