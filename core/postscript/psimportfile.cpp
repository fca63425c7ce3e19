// PostScript import: asks for the settings, finds the procsets the document's
// prologue comments name, runs "init.psp", the procsets and the document in
// an interpreter on an A4 page at 75 dpi, and takes the flat polyhedra the
// import device built (one per page), centred and scaled to fit.
// Holds: the line list, the interpreter, the bridge binding and the procset
// paths live only inside one psImportFile call; the settings live for the
// whole run. Not re-entrant.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/fsutil.h"
#include "core/base/io/stream.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/formats/normalise.h"
#include "core/postscript/psimportdev.h"
#include "core/postscript/ps_graphics.h"
#include "core/postscript/psatm.h"
#include "core/postscript/psimport.h"
#include "core/postscript/psimportfile.h"
#include "core/postscript/psinterp.h"
#include "core/scene/poly/polyh.h"
#include "platform/win32/win32.h"

// Turns one PostScript document into a polyhedron tree. Control runs from psImportFile through the
// settings dialog and psScanDscResources, which fills gProcsets with matching files, to
// runDocument, which executes the set-up file, those procsets and the document in that order. The
// painting ends up in gPsImport, from which the finished tree is taken before the device is freed.
// The settings travel to the dialog and back through state variables. Failures are negative codes
// from look-ups and set-up or non-zero results from the interpreter, and psImportFile folds
// positive ones into errGeneric.
PsImportSettings gPsImportSettings = {1, 1, 0, 8, 0.005f, 2.0f, 0};

void psHostCopyPage(int32_t) {}

namespace {
constexpr uint16_t kFlagCentre = 1, kFlagSpare = 2, kFlagBackdrop = 8;
constexpr int32_t kProcsetSlots = 20;
constexpr int32_t kPathSize = 300;

// Owned strdup copies, filled from the front. The first null entry ends the list for runDocument,
// so there must be no gaps.
char* gProcsets[kProcsetSlots];

// Nulling each slot makes a repeated call harmless and leaves an empty list behind.
void freeProcsets() {
    for (char*& p : gProcsets) {
        std::free(p);
        p = nullptr;
    }
}

// The new text is stored before the old atom is released, so the variable never holds a released
// handle. A zero handle means there was nothing to release.
void setAtom(uint16_t var, const char* text) {
    const AtomHandle old = svGet(int16_t(var));
    stateSet(var, atomIntern(text));
    if (old) atomRelease(old);
}

void settingsToState() {
    const PsImportSettings& s = gPsImportSettings;
    char text[64];
    // The dialog works on text, so a step comes back rounded to four decimals: 0.005 is written as
    // 0.0050.
    std::snprintf(text, sizeof text, "%3.4f", double(s.objectStep));
    setAtom(kStatePostScriptObjectStep, text);
    std::snprintf(text, sizeof text, "%3.4f", double(s.pageStep));
    setAtom(kStatePostScriptPageStep, text);
    // The state holds 1, 2 or 4 for resolutions 4, 8 and 16; any other resolution is written as 2.
    // settingsFromState must keep the reverse mapping.
    stateSet(kStatePostScriptCurveRes, s.curveResolution == 4    ? 1
                                       : s.curveResolution == 16 ? 4
                                                                 : 2);
    // Stored inverted: the state lists what to import, the setting what to skip. A skipMask of 0
    // becomes 0xFFFF.
    stateSet(kStatePostScriptFilter, uint16_t(~s.skipMask));
    stateSet(kStatePostScriptFlags,
             uint16_t((s.centre ? kFlagCentre : 0) | (s.spare ? kFlagSpare : 0) |
                      (s.backdrop ? kFlagBackdrop : 0)));
}

// Reads a leading number and ignores what follows it, so "2.5x" gives 2.5. Without a number *out
// keeps its old value.
bool parseStep(uint16_t var, float* out) {
    const char* text = atomGetString(svGet(int16_t(var)));
    return text && std::sscanf(text, "%f", out) == 1;
}

// 0, or errBadInput when a step is not a number (the settings keep the rest).
int32_t settingsFromState() {
    PsImportSettings& s = gPsImportSettings;
    const uint16_t flags = svGet(kStatePostScriptFlags);
    s.centre = (flags & kFlagCentre) != 0;
    s.spare = (flags & kFlagSpare) != 0;
    s.backdrop = (flags & kFlagBackdrop) != 0;
    switch (svGet(kStatePostScriptCurveRes)) {
    case 1: s.curveResolution = 4; break;
    case 2: s.curveResolution = 8; break;
    case 4: s.curveResolution = 16; break;
    default: break;
    }
    s.skipMask = uint16_t(~svGet(kStatePostScriptFilter));
    // The steps come last, so a bad one leaves the flags, resolution and mask already updated. A
    // bad object step also leaves the page step unread.
    if (!parseStep(kStatePostScriptObjectStep, &s.objectStep)) return errBadInput;
    if (!parseStep(kStatePostScriptPageStep, &s.pageStep)) return errBadInput;
    return 0;
}

// The folder of the running program, with its closing separator.
void programDir(char* out, int32_t size) {
    out[0] = 0;
    char module[kPathSize];
    const DWORD n = GetModuleFileName(nullptr, module, sizeof module);
    // A result of 0 is a failure, and one that fills the buffer means the path was cut. Both leave
    // the empty string set above.
    if (n == 0 || n >= sizeof module) return;
    if (char* cut = std::strrchr(module, '/')) cut[1] = 0;
    std::snprintf(out, size_t(size), "%s", module);
}

bool startsWith(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Scans one procset file; 0 no match, else 3 - level (so 3 exact, 1 name only).
int32_t matchProcset(FILE* f, const char* type, const char* name, const char* version,
                     const char* revision, int32_t level) {
    // Room for the 50 characters that %50s admits plus the terminator; a longer word arrives in
    // pieces.
    char tok[51];
    int32_t state = 0;
    constexpr const char kBegin[] = "%%BeginResource:";
    while (std::fscanf(f, "%50s", tok) == 1) {
        // Only the first word of the file is tested for the header. Any other first word falls
        // through to state 1 and must itself equal the type.
        if (state == 0) {
            if (startsWith(tok, kBegin)) {
                const char* rest = tok + sizeof kBegin - 1;
                // The type may follow the colon directly or after a space. With a space the next
                // word is read in state 1; without one it is compared here and state 1 is skipped.
                if (!*rest) { state = 1; continue; }
                if (std::strcmp(rest, type) != 0) return 0;
                state = 2;
                continue;
            }
            state = 1;
        }
        switch (state) {
        case 1:
            if (std::strcmp(tok, type) != 0) return 0;
            state = 2;
            break;
        case 2:
            if (std::strcmp(tok, name) != 0) return 0;
            // Looser levels stop early. For "procset Foo 1.0 0", level 2 accepts after Foo, level
            // 1 after 1.0, and level 0 needs the final 0 as well. A match returns 1 at whichever
            // level.
            if (level == 2) return 1;
            state = 3;
            break;
        case 3:
            if (std::strcmp(tok, version) != 0) return 0;
            if (level == 1) return 1;
            state = 4;
            break;
        default:
            return std::strcmp(tok, revision) == 0 ? 1 : 0;
        }
    }
    return 0;
}
}  // namespace

// Tries the files in the order readdir gives them and takes the first match, so with several
// candidates the directory order decides. outPath is written only on success and needs room for
// kPathSize characters.
int32_t psFindProcset(const char* type, const char* name, const char* version,
                      const char* revision, const char* programDirectory, char* outPath,
                      int32_t level) {
    char dir[kPathSize];
    if (fsJoinPath(programDirectory, "procsets", dir) < 0) return kPsNoProcsets;
    DIR* d = opendir(dir);
    if (!d) return kPsNoProcsets;
    int32_t rc = kPsNotFound;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        char path[kPathSize];
        if (fsJoinPath(dir, e->d_name, path) < 0) continue;
        struct stat st;
        if (stat(path, &st) != 0 || S_ISDIR(st.st_mode)) continue;
        FILE* f = strmFopen(path, "rb");
        // A file that will not open ends the whole search with kPsNotFound instead of being passed
        // over.
        if (!f) break;
        const int32_t hit = matchProcset(f, type, name, version, revision, level);
        std::fclose(f);
        if (hit) {
            std::strcpy(outPath, path);
            rc = 0;
            break;
        }
    }
    closedir(d);
    return rc;
}

int32_t psScanDscResources(const char* programDirectory, const char* path, int32_t* outLevel) {
    *outLevel = 0;
    freeProcsets();  // each scan fills the table afresh
    FILE* f = strmFopen(path, "rb");
    if (!f) return kPsNotFound;
    constexpr const char kInclude[] = "%%IncludeResource:";
    char tok[51], type[51] = "", name[51] = "", version[21] = "";
    int32_t state = 0, rc = 0, slot = 0;
    while (rc == 0 && std::fscanf(f, "%50s", tok) == 1) {
        switch (state) {
        case 0:
            // Resource comments after the prologue are not looked at; rc is still 0 here.
            if (startsWith(tok, "%%EndProlog")) goto done;
            if (startsWith(tok, kInclude)) {
                const char* rest = tok + sizeof kInclude - 1;
                std::snprintf(type, sizeof type, "%s", rest);
                // As in matchProcset, a type joined to the colon skips the state that reads it as
                // a separate word.
                state = *rest ? 2 : 1;
            }
            break;
        case 1: std::snprintf(type, sizeof type, "%s", tok); state = 2; break;
        case 2: std::snprintf(name, sizeof name, "%s", tok); state = 3; break;
        case 3: std::snprintf(version, sizeof version, "%.20s", tok); state = 4; break;
        default: {
            char revision[21], found[kPathSize];
            std::snprintf(revision, sizeof revision, "%.20s", tok);
            int32_t level = 0;
            // Goes from strict to loose, so an exact match in any file beats a file that matches
            // by name only. If all three levels fail, rc keeps the last failure.
            for (; level < 3; ++level) {
                rc = psFindProcset(type, name, version, revision, programDirectory, found, level);
                if (rc == 0) break;
            }
            // Leaves the switch only; the loop condition then sees rc and ends the scan. This also
            // applies to resources past the twentieth, which are still looked up.
            if (rc < 0) break;
            *outLevel = std::max(*outLevel, level);
            // A document naming more than 20 resources runs with the first 20.
            if (slot < kProcsetSlots) gProcsets[slot++] = strdup(found);
            state = 0;
        }
        }
    }
done:
    std::fclose(f);
    return rc;
}

const char* psErrorText(int32_t code) {
    static char text[100];
    // Codes 1 to 28 select string ids 5550 to 5577. Others, such as the -1 psInterpret returns
    // after an unwind, are shown as a number.
    if (code >= 1 && code <= 28) {
        (void)resLoadString(uint32_t(5549 + code), text, sizeof text);
    } else {
        char format[100];
        (void)resLoadString(kStrCode, format, sizeof format);
        std::snprintf(text, sizeof text, format, int(code));
    }
    return text;
}

// The report must be built before the next run, because psInterpret clears the command name on
// entry. The length of -1 makes it measure the text itself.
int32_t psRunWithReport(void*, const char* text, char* title, int32_t flags) {
    const int32_t rc = psInterpret(text, -1, flags);
    if (rc == 0) return 0;
    char format[100], body[500], command[40];
    (void)resLoadString(kStrErrorParsingFile, format, sizeof format);
    std::sprintf(title, format, text);
    (void)resLoadString(kStrErrorLine, format, sizeof format);
    const char* cmd = psReportCommand();
    if (cmd[0]) {
        (void)resLoadString(kStrCommand, command, sizeof command);
    } else {
        command[0] = 0;
    }
    // Label and command are both empty when no command was recorded, so the format's three strings
    // are still supplied.
    std::snprintf(body, sizeof body, format, psErrorText(rc), command, cmd[0] ? cmd : "");
    (void)msgBoxInfoFmt(title, "%s", body);
    return rc;
}

// Called by runDocument before psInit and, with its partner below, before psTerminate, even when
// psInit failed.
void psImportBeginHook() {}
void psImportEndHook() {}

namespace {
// Escape (or the end of the program) stops a document that runs on.
int32_t userStopped(void*) {
    return appCheckAbort(0);
}

void showBox(uint32_t titleId, uint32_t textId) {
    char title[80], text[256];
    (void)resLoadString(titleId, title, sizeof title);
    (void)resLoadString(textId, text, sizeof text);
    (void)msgBoxInfoFmt(title, "%s", text);
}

PsInitParams pageParams() {
    PsDevice d{};
    // A4 at 75 dpi is about 620 by 877 pixels (210 / 25.4 * 75). The band is as high as the page,
    // so the page is handled as one band.
    d.width = 619;
    d.bandHeight = 876;
    d.bandFirst = 0;
    d.pageHeight = 876;
    d.xRes = d.yRes = 75;
    d.yDir = -1;
    PsInitParams p{};
    std::memcpy(p.device, &d, sizeof d);
    // These four sizes equal the defaults psInit would use for zeros.
    p.segmentSize = 50000;
    p.fontCacheSize = 60000;
    p.pathStep = 10000;
    p.pageMemorySize = 20000;
    return p;
}

// The line list, the interpreter and its runs; the tree the device built
// goes to *tree (freeing the device forgets it).
int32_t runDocument(const char* initPath, const char* path, void** tree) {
    // From the tracked heap: the device grows and frees them there.
    gPsImport.vertices = static_cast<float*>(memAlloc(60000));
    gPsImport.indices = static_cast<uint32_t*>(memAlloc(20000));
    if (!gPsImport.vertices || !gPsImport.indices) {
        psImportDeviceFree();
        return errNoMemory;
    }
    // Capacities count entries, not bytes: 60000 / 12 for three floats per vertex and 20000 / 4
    // per index. Change them together with the allocations.
    gPsImport.vertexCapacity = gPsImport.indexCapacity = 5000;
    psImportDeviceReset();
    const PsInitParams params = pageParams();
    psImportBeginHook();
    psReportErrorName()[0] = 0;
    psReportCommand()[0] = 0;
    // Stands as the result if psInit fails.
    int32_t rc = 1;
    // Here -1 means success; psInit returns 0 or an error code when it fails.
    const bool started = psInit(&params) == -1;
    if (!started) {
        showBox(5013, 5111);
    } else {
        statusShowMessageString(kStrParsingPostScript, "");
        // psInterpret reloads its counter from this limit at every call, so each file below gets
        // the full allowance.
        psSetStepLimit(gPsImportSettings.stepLimit, userStopped, nullptr);
        char title[kPathSize + 64];
        rc = psRunWithReport(nullptr, initPath, title, psRunFile | psRunResetStacks | psRunErasePage);
        for (int32_t i = 0; rc == 0 && i < kProcsetSlots && gProcsets[i]; ++i) {
            // psInterpret resets the stacks after a run, not before. Leaving the flag out here
            // keeps dictionaries and operands a procset leaves behind available to later procsets
            // and the document.
            rc = psRunWithReport(nullptr, gProcsets[i], title, psRunFile | psRunErasePage);
        }
        if (rc == 0) rc = psRunWithReport(nullptr, path, title,
                                          psRunFile | psRunResetStacks | psRunErasePage);
        if (rc == 0) {
            // A run can end without error and still have been aborted by the device; then no
            // objects are built.
            if (gPsImport.abort) {
                rc = 1;
            } else {
                psImportBuildObjects(1);
                if (gPsImportSettings.centre && gPsImport.result) fmtCentreVertices(gPsImport.result);
            }
        }
    }
    psImportEndHook();
    if (rc == 27) gPsImport.abort = true;
    psSetStepLimit(0, nullptr, nullptr);
    if (started) psTerminate();
    *tree = gPsImport.result;
    // The tree now belongs to the caller, even when rc reports a failure.
    gPsImport.result = nullptr;
    psImportDeviceFree();
    return rc;
}
}  // namespace

// On success *outTree receives a tree the caller owns; on any failure it stays null.
int32_t psImportFile(const char* path, void** outTree, int32_t) {
    *outTree = nullptr;
    char dir[kPathSize], initPath[kPathSize];
    programDir(dir, sizeof dir);
    if (fsJoinPath(dir, "init.psp", initPath) < 0) return errGeneric;
    char drive[8], folder[kPathSize], name[kPathSize], ext[kPathSize];
    fsSplitPath(path, drive, folder, name, ext);
    // Polyhedron names are cut to the device's 63 characters.
    const size_t n = std::min(std::strlen(name), sizeof gPsImport.name - 1);
    std::memcpy(gPsImport.name, name, n);
    gPsImport.name[n] = 0;
    freeProcsets();
    settingsToState();
    // Cancelling returns before the settings are read back, so they keep their values, and before
    // the wait cursor is set.
    if (!optDlgRun(1130)) return errCancelled;
    cursorBeginWait();
    int32_t rc = settingsFromState();
    int32_t level = 0;
    if (rc == 0) rc = psScanDscResources(dir, path, &level);
    // A level above 0 means some procset matched without its revision or version. The user is told
    // and the import goes on.
    if (rc == 0 && level > 0) showBox(5014, 5110);
    bool bound = false;
    void* tree = nullptr;
    if (rc == 0) {
        (void)psAtmBind();  // the bridge reports its own failures
        bound = true;
        rc = runDocument(initPath, path, &tree);
    }
    if (rc != 0) {
        if (tree) (void)nodeDeleteAndClearRaw(&tree);
    } else if (!tree) {
        // A document that ran but produced no objects counts as bad input.
        rc = errBadInput;
    } else {
        *outTree = tree;
        char title[80];
        (void)resLoadString(kStrPostScriptImporter, title, sizeof title);
        (void)fmtScaleToFit(title, tree, kFmtWalkTree, svGet(kStatePostScriptImportUnits), 4.0f,
                            nullptr);
    }
    if (bound) psAtmUnbind();
    freeProcsets();
    statusShowMessage(0);
    cursorEndWait();
    // Positive interpreter results become errGeneric, while negative codes such as kPsNotFound
    // pass through unchanged.
    return rc > 0 ? errGeneric : rc;
}
