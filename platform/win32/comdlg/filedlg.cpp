// The open and save file dialogs in their classic form: a file name field
// (1152), the files of the current folder that match the chosen type
// (1120), the folders (1121) under the folder name (1088), the file types
// of the double-NUL filter (1136), a drive list (1137) and the read-only
// box (1040). A custom template replaces the whole dialog and may add
// controls; the hook procedure sees every message first.
#include "platform/win32/comdlg/comdlg.h"
#include "platform/win32/user/control_internal.h"
#include "platform/win32/user/dlgbuild.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/kernel/resource.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <strings.h>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// Holds the result of the latest dialog call, for file and font dialogs alike. Each call sets it
// to 0 first, so a FALSE return with 0 here means the user cancelled, while any other value names
// a failure.
DWORD gError = 0;
// Prepared answers, path and 1-based filter index, used up first in, first out. While one is
// waiting, a call takes it instead of opening a window.
std::deque<std::pair<std::string, int32_t>> gAnswers;

// One entry of the type list. The patterns stay as the caller wrote them, separated by semicolons,
// and matchesAny splits them on use.
struct Filter {
    std::string text, patterns;
};

// State of one running dialog. It lives on the stack of runFileDialog, and fileProc reaches it
// through a window property.
struct FileDlg {
    OPENFILENAME* ofn;
    bool save;
    std::vector<Filter> filters;
    // The folder shown, without a trailing slash when reached by browsing. The ".." step cuts this
    // text at its last slash.
    std::string dir;
    // Stays "*" when the caller gives no filter, so every file is listed.
    std::string pattern = "*";
};

// Walks pairs of strings up to the empty string that ends the list. "Text\0*.txt\0\0" gives one
// entry. A text with no pattern after it is dropped and ends the walk.
std::vector<Filter> parseFilters(LPCSTR f) {
    std::vector<Filter> out;
    if (!f) return out;
    while (*f) {
        Filter x;
        x.text = f;
        f += strlen(f) + 1;
        if (!*f) break;
        x.patterns = f;
        f += strlen(f) + 1;
        out.push_back(x);
    }
    return out;
}

bool isDir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// Only a name that starts with a slash replaces the folder. The root is a special case so that "/"
// and "etc" give "/etc" and not "//etc".
std::string joinPath(const std::string& dir, const std::string& name) {
    if (name.empty()) return dir;
    if (name[0] == '/') return name;
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// Names from a file dialog may use either separator.
std::string slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// Tries each pattern of the list in turn, ignoring case. For "*.txt; *.DOC" the second piece
// starts with a space, which is removed, and "a.doc" then matches. Empty pieces, as after a
// trailing semicolon, match nothing.
bool matchesAny(const std::string& name, const std::string& patterns) {
    size_t at = 0;
    while (at <= patterns.size()) {
        size_t semi = patterns.find(';', at);
        std::string p =
            patterns.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
        while (!p.empty() && p.front() == ' ') p.erase(p.begin());
        // fnmatch takes the dot literally, so "*.*" would miss names such as "Makefile". In a
        // Windows filter it means all files.
        if (p == "*.*") p = "*";
        if (!p.empty() && fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
        if (semi == std::string::npos) break;
        at = semi + 1;
    }
    return false;
}

// Rebuilds both lists from dir and pattern, so it must run after any change to either of them. It
// leaves the name field alone.
void fillLists(HWND dlg, FileDlg* s) {
    SendDlgItemMessage(dlg, lst1, LB_RESETCONTENT, 0, 0);
    SendDlgItemMessage(dlg, lst2, LB_RESETCONTENT, 0, 0);
    SetDlgItemText(dlg, stc1, s->dir.c_str());
    // Added before the folder is opened, so a folder that can't be read still offers a way up. The
    // root has no parent and gets no entry.
    if (s->dir != "/")
        SendDlgItemMessage(dlg, lst2, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(".."));
    DIR* d = opendir(s->dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        // Folders are listed whatever the pattern is, except those whose name starts with a dot.
        // Files with a leading dot get no such treatment and appear when the pattern matches.
        if (isDir(joinPath(s->dir, n))) {
            if (n[0] != '.')
                SendDlgItemMessage(dlg, lst2, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
        } else if (matchesAny(n, s->pattern)) {
            SendDlgItemMessage(dlg, lst1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
        }
    }
    closedir(d);
}

// The name field takes the focus with its whole text selected.
void selectName(HWND dlg) {
    if (HWND name = GetDlgItem(dlg, edt1)) {
        SetFocus(name);
        SendMessage(name, EM_SETSEL, 0, -1);
    }
}

// Fills the caller's record from the chosen path; false when its buffer
// is too small (the needed size is then in its first two bytes).
bool finish(FileDlg* s, const std::string& path, int32_t filterIndex, bool readOnly) {
    OPENFILENAME* o = s->ofn;
    // The buffer size counts the closing NUL: "/a/b.txt" has 8 characters and needs 9. A one-byte
    // buffer can't even hold the two-byte size, so it is left untouched.
    if (path.size() + 1 > o->nMaxFile) {
        if (o->nMaxFile >= 2) {
            WORD need = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
            memcpy(o->lpstrFile, &need, 2);
        }
        gError = FNERR_BUFFERTOOSMALL;
        return false;
    }
    memcpy(o->lpstrFile, path.c_str(), path.size() + 1);
    // Offsets count from the start of the path. For "/home/a.txt" the name starts at 6 and the
    // extension at 8.
    size_t slash = path.find_last_of('/');
    size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    o->nFileOffset = static_cast<WORD>(nameAt);
    size_t dot = path.find_last_of('.');
    // The dot must come after the first character of the name, so ".profile" has no extension, and
    // neither does a name whose only dot is in a folder. The offset then points at the closing
    // NUL.
    o->nFileExtension =
        static_cast<WORD>(dot != std::string::npos && dot > nameAt ? dot + 1 : path.size());
    if (o->lpstrFileTitle && o->nMaxFileTitle) {
        std::string title = path.substr(nameAt);
        // A title that doesn't fit is cut, not refused: "report.txt" in a 5-byte buffer becomes
        // "repo" and a NUL.
        size_t n = std::min<size_t>(title.size(), o->nMaxFileTitle - 1);
        memcpy(o->lpstrFileTitle, title.data(), n);
        o->lpstrFileTitle[n] = 0;
    }
    // The index is 1-based. Zero means that no type was selected, and the caller's value stays.
    if (filterIndex > 0) o->nFilterIndex = static_cast<DWORD>(filterIndex);
    if (readOnly)
        o->Flags |= OFN_READONLY;
    else
        o->Flags &= ~static_cast<DWORD>(OFN_READONLY);
    // Compared without regard to case, so "A.TXT" doesn't differ from a default of "txt". A path
    // without an extension doesn't set the flag.
    if (o->lpstrDefExt && o->nFileExtension < path.size() &&
        strcasecmp(path.c_str() + o->nFileExtension, o->lpstrDefExt) != 0)
        o->Flags |= OFN_EXTENSIONDIFFERENT;
    return true;
}

// The name typed, made a full path with the default extension; an empty
// string when the dialog is to stay (a pattern or a folder was typed, or a
// check failed and the user was told).
std::string acceptName(HWND dlg, FileDlg* s) {
    char buf[MAX_PATH * 4] = {};
    GetDlgItemText(dlg, edt1, buf, sizeof buf);
    std::string name = slashes(buf);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    if (name.empty()) return "";
    if (name.find_first_of("*?") != std::string::npos) {
        std::string full = joinPath(s->dir, name);
        size_t slash = full.find_last_of('/');
        // A slash at position 0 means the root, whose name is the slash itself, so one character
        // is kept instead of none.
        if (slash != std::string::npos && isDir(full.substr(0, slash ? slash : 1)))
            s->dir = slash ? full.substr(0, slash) : "/";
        s->pattern = full.substr(slash + 1);
        fillLists(dlg, s);
        SetDlgItemText(dlg, edt1, s->pattern.c_str());
        selectName(dlg);
        return "";
    }
    std::string full = joinPath(s->dir, name);
    if (isDir(full)) {
        char real[PATH_MAX];
        // realpath removes ".." parts and links, so typing ".." in "/usr/lib" gives "/usr" and not
        // "/usr/lib/..". Later steps up, which only cut the text, depend on this.
        s->dir = realpath(full.c_str(), real) ? real : full;
        fillLists(dlg, s);
        SetDlgItemText(dlg, edt1, s->pattern.c_str());
        selectName(dlg);
        return "";
    }
    OPENFILENAME* o = s->ofn;
    size_t slash = full.find_last_of('/');
    size_t dot = full.find_last_of('.');
    // "report" with the default "txt" becomes "report.txt". A dot before the last slash belongs to
    // a folder and doesn't count. A file that exists under the exact name typed is taken as it is.
    if (o->lpstrDefExt && *o->lpstrDefExt && (dot == std::string::npos || dot < slash) &&
        !exists(full))
        full += std::string(".") + o->lpstrDefExt;
    // The slash position found earlier still holds here, since the extension was added behind it.
    std::string folder = slash == std::string::npos ? s->dir : full.substr(0, slash ? slash : 1);
    // OFN_FILEMUSTEXIST also brings the folder check, so a wrong folder gets the more exact
    // message.
    if ((o->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !isDir(folder)) {
        MessageBox(
            dlg,
            (full + "\nPath does not exist.\nPlease verify the correct path was given.").c_str(),
            o->lpstrTitle ? o->lpstrTitle : (s->save ? "Save As" : "Open"),
            MB_OK | MB_ICONEXCLAMATION);
        return "";
    }
    if ((o->Flags & OFN_FILEMUSTEXIST) && !exists(full)) {
        MessageBox(
            dlg,
            (full + "\nFile not found.\nPlease verify the correct filename was given.").c_str(),
            o->lpstrTitle ? o->lpstrTitle : "Open", MB_OK | MB_ICONEXCLAMATION);
        return "";
    }
    // Any answer but Yes returns the empty string, so the dialog stays open with the name still in
    // the field.
    if (s->save && (o->Flags & OFN_OVERWRITEPROMPT) && exists(full)) {
        if (MessageBox(dlg, (full + " already exists.\nDo you want to replace it?").c_str(),
                       o->lpstrTitle ? o->lpstrTitle : "Save As",
                       MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return "";
    }
    return full;
}

INT_PTR CALLBACK fileProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored it. Messages that arrive earlier are left to the default
    // handling and don't reach the hook.
    auto* s = static_cast<FileDlg*>(GetProp(dlg, "vlx.ofn"));
    if (msg == WM_INITDIALOG) {
        s = reinterpret_cast<FileDlg*>(lParam);
        SetProp(dlg, "vlx.ofn", s);
        OPENFILENAME* o = s->ofn;
        if (o->lpstrTitle) SetWindowText(dlg, o->lpstrTitle);
        for (const Filter& f : s->filters)
            SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0,
                               reinterpret_cast<LPARAM>(f.text.c_str()));
        // The caller counts from 1. With three types, 2 selects the second, while 0 or 7 falls
        // back to the first.
        int32_t idx = o->nFilterIndex ? static_cast<int32_t>(o->nFilterIndex) - 1 : 0;
        if (idx >= static_cast<int32_t>(s->filters.size())) idx = 0;
        if (!s->filters.empty()) {
            SendDlgItemMessage(dlg, cmb1, CB_SETCURSEL, static_cast<WPARAM>(idx), 0);
            s->pattern = s->filters[static_cast<size_t>(idx)].patterns;
        }
        SendDlgItemMessage(dlg, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("/"));
        SendDlgItemMessage(dlg, cmb2, CB_SETCURSEL, 0, 0);
        std::string initial = o->lpstrFile ? slashes(o->lpstrFile) : "";
        size_t slash = initial.find_last_of('/');
        // A folder in the caller's file name wins over the initial folder: "/tmp/a.txt" shows
        // "/tmp" with "a.txt" in the field. If that folder doesn't exist, the whole path stays in
        // the field.
        if (slash != std::string::npos && isDir(initial.substr(0, slash ? slash : 1))) {
            s->dir = initial.substr(0, slash ? slash : 1);
            initial = initial.substr(slash + 1);
        }
        SetDlgItemText(dlg, edt1, initial.empty() ? s->pattern.c_str() : initial.c_str());
        if (HWND ro = GetDlgItem(dlg, chx1)) {
            // The box is hidden, not removed, and still gets its check mark. OK reads it either
            // way, so the caller's OFN_READONLY setting survives.
            if (o->Flags & OFN_HIDEREADONLY) ShowWindow(ro, SW_HIDE);
            CheckDlgButton(dlg, chx1, (o->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
        }
        if (HWND help = GetDlgItem(dlg, pshHelp))
            if (!(o->Flags & OFN_SHOWHELP)) ShowWindow(help, SW_HIDE);
        fillLists(dlg, s);
        // For this message the hook runs last, when the controls are filled and can be changed. It
        // gets the caller's OPENFILENAME in lParam rather than the internal state, and its result
        // is ignored.
        if ((o->Flags & OFN_ENABLEHOOK) && o->lpfnHook)
            (void)o->lpfnHook(dlg, msg, wParam, reinterpret_cast<LPARAM>(o));
        // The name field has the focus with its text selected, so what the
        // user types replaces the name or pattern shown.
        selectName(dlg);
        // FALSE tells the dialog manager that the focus is already set, so it doesn't move it to
        // the first control.
        return FALSE;
    }
    if (!s) return FALSE;
    OPENFILENAME* o = s->ofn;
    // A nonzero result from the hook ends the handling here, so a hook can take over OK, Cancel or
    // any list event.
    if ((o->Flags & OFN_ENABLEHOOK) && o->lpfnHook)
        if (UINT_PTR r = o->lpfnHook(dlg, msg, wParam, lParam)) return static_cast<INT_PTR>(r);
    if (msg != WM_COMMAND) {
        if (msg == WM_NCDESTROY) RemoveProp(dlg, "vlx.ofn");
        return FALSE;
    }
    WORD id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
        case IDOK: {
            std::string path = acceptName(dlg, s);
            if (path.empty()) return TRUE;
            int32_t f = static_cast<int32_t>(SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0));
            bool ro = IsDlgButtonChecked(dlg, chx1) == BST_CHECKED;
            // The list index becomes 1-based, and no selection (-1) becomes 0. If finish fails,
            // the dialog closes with -1, which the caller sees as FALSE with the error set.
            EndDialog(dlg, finish(s, path, f >= 0 ? f + 1 : 0, ro) ? IDOK : -1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        case lst1: {
            int32_t i = static_cast<int32_t>(SendDlgItemMessage(dlg, lst1, LB_GETCURSEL, 0, 0));
            if (i < 0) return TRUE;
            char name[MAX_PATH * 2];
            SendDlgItemMessage(dlg, lst1, LB_GETTEXT, static_cast<WPARAM>(i),
                               reinterpret_cast<LPARAM>(name));
            if (code == LBN_SELCHANGE) SetDlgItemText(dlg, edt1, name);
            // The double click doesn't copy the name itself. It accepts what the name field holds,
            // which the selection change has filled in.
            if (code == LBN_DBLCLK) SendMessage(dlg, WM_COMMAND, IDOK, 0);
            return TRUE;
        }
        case lst2:
            if (code == LBN_DBLCLK) {
                int32_t i = static_cast<int32_t>(SendDlgItemMessage(dlg, lst2, LB_GETCURSEL, 0, 0));
                if (i < 0) return TRUE;
                char name[MAX_PATH * 2];
                SendDlgItemMessage(dlg, lst2, LB_GETTEXT, static_cast<WPARAM>(i),
                                   reinterpret_cast<LPARAM>(name));
                // Going up from "/usr/lib" cuts at position 4 and gives "/usr". From "/usr" the
                // cut would be at 0, so at least one character is kept and the result is "/".
                std::string next =
                    strcmp(name, "..") == 0
                        ? s->dir.substr(0, std::max<size_t>(1, s->dir.find_last_of('/')))
                        : joinPath(s->dir, name);
                // A folder that has vanished since it was listed leaves dir as it was, and the
                // refill then drops it from the list.
                if (isDir(next)) s->dir = next;
                fillLists(dlg, s);
            }
            return TRUE;
        case cmb1:
            if (code == CBN_SELCHANGE) {
                int32_t i = static_cast<int32_t>(SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0));
                if (i >= 0 && i < static_cast<int32_t>(s->filters.size())) {
                    s->pattern = s->filters[static_cast<size_t>(i)].patterns;
                    fillLists(dlg, s);
                    char buf[MAX_PATH];
                    GetDlgItemText(dlg, edt1, buf, sizeof buf);
                    // Only a wildcard in the name field is replaced by the new pattern. A file
                    // name already typed survives a change of type.
                    if (strpbrk(buf, "*?")) SetDlgItemText(dlg, edt1, s->pattern.c_str());
                }
            }
            return TRUE;
        default:
            return FALSE;
    }
}

// The standard dialog, when the caller brings no template.
std::vector<uint8_t> standardTemplate(bool save) {
    DlgBuilder b;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    dlgBuildBegin(&b, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 20, 20, 264, 134,
                  save ? "Save As" : "Open", 8, "MS Sans Serif");
    dlgBuildItem(&b, child | SS_LEFT, 0, 6, 6, 76, 9, stc3, 0x82, nullptr, "File &Name:");
    dlgBuildItem(&b, child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 6, 16, 90, 12, edt1, 0x81,
                 nullptr, "");
    // LBS_NOTIFY makes the list report selections and double clicks, on which fileProc depends.
    // LBS_SORT is needed because readdir returns names in no useful order.
    dlgBuildItem(&b, child | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT | LBS_NOTIFY, 0, 6, 32,
                 90, 68, lst1, 0x83, nullptr, "");
    dlgBuildItem(&b, child | SS_LEFT, 0, 110, 6, 92, 9, 0xFFFF, 0x82, nullptr, "&Directories:");
    // SS_NOPREFIX shows an "&" in a folder name as it is instead of underlining the next letter.
    dlgBuildItem(&b, child | SS_LEFT | SS_NOPREFIX, 0, 110, 18, 92, 9, stc1, 0x82, nullptr, "");
    dlgBuildItem(&b, child | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT | LBS_NOTIFY, 0, 110,
                 32, 92, 68, lst2, 0x83, nullptr, "");
    dlgBuildItem(&b, child | SS_LEFT, 0, 6, 104, 90, 9, stc2, 0x82, nullptr,
                 "List Files of &Type:");
    dlgBuildItem(&b, child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 6, 114, 90, 60, cmb1,
                 0x85, nullptr, "");
    dlgBuildItem(&b, child | SS_LEFT, 0, 110, 104, 92, 9, stc4, 0x82, nullptr, "Dri&ves:");
    dlgBuildItem(&b, child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 110, 114, 92, 60, cmb2,
                 0x85, nullptr, "");
    dlgBuildItem(&b, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 208, 6, 50, 14, IDOK, 0x80, nullptr,
                 "OK");
    dlgBuildItem(&b, child | WS_TABSTOP, 0, 208, 24, 50, 14, IDCANCEL, 0x80, nullptr, "Cancel");
    dlgBuildItem(&b, child | WS_TABSTOP, 0, 208, 46, 50, 14, pshHelp, 0x80, nullptr, "&Help");
    dlgBuildItem(&b, child | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 208, 68, 50, 12, chx1, 0x80, nullptr,
                 "&Read Only");
    return b.bytes;
}

// The record is checked first, then the template is found, then a queued answer is used, and only
// then is a window made. A queued answer therefore meets the same parameter and template errors as
// a real dialog.
BOOL runFileDialog(LPOPENFILENAME ofn, bool save) {
    gError = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAME)) {
        gError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        gError = CDERR_INITIALIZATION;
        return FALSE;
    }
    if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
        gError = CDERR_NOHOOK;
        return FALSE;
    }
    FileDlg s;
    s.ofn = ofn;
    s.save = save;
    s.filters = parseFilters(ofn->lpstrFilter);
    char cwd[PATH_MAX];
    // The caller's folder is used only if it exists, then the current folder, then the root.
    s.dir = ofn->lpstrInitialDir && isDir(slashes(ofn->lpstrInitialDir))
                ? slashes(ofn->lpstrInitialDir)
            : getcwd(cwd, sizeof cwd) ? cwd
                                      : "/";
    // Keeps the standard template alive, since bytes points into it until the dialog has been
    // created.
    std::vector<uint8_t> own;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    if (ofn->Flags & OFN_ENABLETEMPLATE) {
        if (!ofn->hInstance) {
            gError = CDERR_NOHINSTANCE;
            return FALSE;
        }
        if (!ofn->lpTemplateName) {
            gError = CDERR_NOTEMPLATE;
            return FALSE;
        }
        HRSRC r = FindResource(ofn->hInstance, ofn->lpTemplateName, RT_DIALOG);
        if (!r) {
            gError = CDERR_FINDRESFAILURE;
            return FALSE;
        }
        bytes = static_cast<const uint8_t*>(LockResource(LoadResource(ofn->hInstance, r)));
        size = SizeofResource(ofn->hInstance, r);
        if (!bytes) {
            gError = CDERR_LOCKRESFAILURE;
            return FALSE;
        }
    } else {
        own = standardTemplate(save);
        bytes = own.data();
        size = own.size();
    }
    // A queued answer skips acceptName: no default extension, no existence check and no message
    // box. "a.txt" in "/tmp" gives "/tmp/a.txt". An empty path acts as Cancel and leaves the error
    // at 0.
    if (!gAnswers.empty()) {
        auto [path, filter] = gAnswers.front();
        gAnswers.pop_front();
        if (path.empty()) return FALSE;
        return finish(&s, joinPath(s.dir, slashes(path)), filter, false) ? TRUE : FALSE;
    }
    // In headless mode a window is opened only if an idle hook is set. Otherwise the call returns
    // at once, like a cancelled dialog.
    if (headlessActive() && !userRunIdleHookSet()) return FALSE;
    // The caller may pass a child control. The top-level window that contains it becomes the
    // owner.
    HWND owner = ofn->hwndOwner ? GetAncestor(ofn->hwndOwner, GA_ROOT) : nullptr;
    HWND dlg = userCreateDialog(ofn->hInstance, bytes, size, owner, fileProc,
                                reinterpret_cast<LPARAM>(&s));
    if (!dlg) {
        gError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    INT_PTR r = userRunModal(dlg, owner);
    // Cancel and the -1 of a failed finish both give FALSE, and only the error code tells them
    // apart.
    return r == IDOK ? TRUE : FALSE;
}

}  // namespace

// A null path is stored as empty and so stands for Cancel. Open and save dialogs draw from the
// same queue, so answers must be added in the order of the calls.
void headlessQueueFileDialogAnswer(const char* path, int32_t filterIndex) {
    gAnswers.push_back({path ? path : "", filterIndex});
}

BOOL GetOpenFileName(LPOPENFILENAME ofn) {
    return runFileDialog(ofn, false);
}
BOOL GetSaveFileName(LPOPENFILENAME ofn) {
    return runFileDialog(ofn, true);
}
// Reading doesn't clear the value. It stays until the next dialog call.
DWORD CommDlgExtendedError() {
    return gError;
}

// Returns 0 when the title was copied, -1 without a file name, and otherwise the size needed with
// its NUL. "C:\docs\a.txt" gives "a.txt", which needs 6 bytes; with 5 the result is 6 and the
// buffer isn't touched.
short GetFileTitle(LPCSTR file, LPSTR title, WORD size) {
    if (!file) return -1;
    std::string f = slashes(file);
    std::string t =
        f.substr(f.find_last_of('/') == std::string::npos ? 0 : f.find_last_of('/') + 1);
    if (!title || size == 0) return static_cast<short>(t.size() + 1);
    if (t.size() + 1 > size) return static_cast<short>(t.size() + 1);
    memcpy(title, t.c_str(), t.size() + 1);
    return 0;
}

// gError is private to this file, so the font dialog sets it through this function.
// CommDlgExtendedError then answers for both dialogs.
void comdlgSetError(DWORD code) {
    gError = code;
}
