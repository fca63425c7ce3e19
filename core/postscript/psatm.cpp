// The type-manager bridge binding. An entry that the loaded bridge does not
// export answers as the bridge does for a missing entry (0 for the two
// queries, -5 for the others), and every wrapper answers -6 (0 for the
// queries) while no bridge is loaded, so a broken or absent bridge file
// disables Type 1 fonts from the type manager and nothing else.
#include "core/base/stringids.h"
#include "core/postscript/psatm.h"

#include <cstring>

#include "core/base/shell.h"
#include "platform/win32/win32.h"

// Forwards font queries to a bridge library loaded at run time. The state shared by the wrappers
// is in gAtm: psAtmBind fills in the module, resolve looks entries up in it on demand, and
// psAtmUnbind clears it. psFindFontFile chains two of the wrappers, turning a font name into a
// menu name and that into a file path.
const char* gPsAtmLibrary = "BREATM32.DLL";

namespace {
// Indexes kDecorated, entry and tried alike, so the order here must match the name table.
enum Entry : int32_t { eFontPaths, eMenuName, eOutline, eEnumFonts, eVersion, eProperlyLoaded };
constexpr const char* kDecorated[6] = {"_breATMGetFontPaths@8", "_breATMGetMenuName@8",
                                       "_breATMGetOutline@32",  "_breATMEnumFonts@8",
                                       "_breATMGetVersion@0",   "_breATMProperlyLoaded@0"};
constexpr uint32_t kNoBridge = 5105;
constexpr uint32_t kNoTypeManager = 5106;
constexpr uint32_t kTooOld = 5107;

// tried tells an entry not yet looked up from one looked up and found absent, as both have a null
// pointer.
struct Binding {
    HMODULE module;
    FARPROC entry[6];
    bool tried[6];
    int32_t resolves;
};
Binding gAtm;

// A failed look-up is remembered too, so an absent export costs one GetProcAddress per load. The
// cast is unchecked: Fn must match the entry's signature.
template <typename Fn>
Fn resolve(Entry e) {
    if (gAtm.module == nullptr) return nullptr;
    if (!gAtm.tried[e]) {
        gAtm.tried[e] = true;
        ++gAtm.resolves;
        gAtm.entry[e] = GetProcAddress(gAtm.module, kDecorated[e]);
    }
    return reinterpret_cast<Fn>(gAtm.entry[e]);
}

int32_t missing() {
    return gAtm.module != nullptr ? atmEntryMissing : atmNotSetUp;
}
}  // namespace

int32_t psAtmGetVersion() {
    const auto fn = resolve<int32_t (*)()>(eVersion);
    return fn ? fn() : 0;
}

int32_t psAtmProperlyLoaded() {
    const auto fn = resolve<int32_t (*)()>(eProperlyLoaded);
    return fn ? fn() : 0;
}

int32_t psAtmGetFontPaths(const char* menuName, char* paths) {
    const auto fn = resolve<int32_t (*)(const char*, char*)>(eFontPaths);
    return fn ? fn(menuName, paths) : missing();
}

int32_t psAtmGetMenuName(const char* postscriptName, char* menuName) {
    const auto fn = resolve<int32_t (*)(const char*, char*)>(eMenuName);
    return fn ? fn(postscriptName, menuName) : missing();
}

int32_t psAtmEnumFonts(AtmFontProc proc, void* user) {
    const auto fn = resolve<int32_t (*)(AtmFontProc, void*)>(eEnumFonts);
    return fn ? fn(proc, user) : missing();
}

int32_t psAtmGetOutline(int16_t dc, int16_t character, const void* matrix, AtmMoveTo moveTo,
                        AtmLineTo lineTo, AtmCurveTo curveTo, AtmClosePath closePath, void* user) {
    using Fn = int32_t (*)(void*, int32_t, const void*, AtmMoveTo, AtmLineTo, AtmCurveTo,
                           AtmClosePath, void*);
    const auto fn = resolve<Fn>(eOutline);
    if (!fn) return missing();
    return fn(reinterpret_cast<void*>(static_cast<intptr_t>(dc)), character, matrix, moveTo, lineTo,
              curveTo, closePath, user);
}

namespace {
// The major number is in the low byte and the minor in the next: 0x0602 is 2.6 and passes, 0x0502
// fails, 0x0003 is 3.0 and passes. The 0 of an absent version entry fails.
bool versionUsable(int32_t v) {
    const int32_t major = v & 0xFF, minor = (v >> 8) & 0xFF;
    return major > 2 || (major == 2 && minor >= 6);
}
}  // namespace

// The module stays loaded when a later check fails, so psAtmUnbind is still needed then; another
// call skips the load but repeats the checks.
int32_t psAtmBind() {
    if (gAtm.module == nullptr) {
        gAtm = Binding{};
        gAtm.module = LoadLibrary(gPsAtmLibrary);
    }
    if (gAtm.module == nullptr) {
        msgBoxInfo(kStrPostScriptWarning, kNoBridge);
        return psAtmNoBridge;
    }
    if (psAtmProperlyLoaded() == 0) {
        msgBoxInfo(kStrPostScriptWarning, kNoTypeManager);
        return psAtmNoTypeManager;
    }
    if (!versionUsable(psAtmGetVersion())) {
        msgBoxInfo(kStrPostScriptWarning, kTooOld);
        return psAtmTooOld;
    }
    return 0;
}

void psAtmUnbind() {
    if (gAtm.module == nullptr) return;
    FreeLibrary(gAtm.module);
    // The cached entry pointers would dangle once the module is freed.
    gAtm = Binding{};
}

int32_t psAtmUsable() {
    if (gAtm.module == nullptr) return 0;
    return psAtmProperlyLoaded() != 0 && versionUsable(psAtmGetVersion()) ? 1 : 0;
}

int32_t psAtmResolveCount() {
    return gAtm.resolves;
}

// path is written only on success.
int32_t psFindFontFile(const char* fontName, char* path, size_t pathSize) {
    if (psAtmUsable() == 0 || pathSize == 0) return 0;
    char menu[kAtmMenuNameSize] = {};
    // Only the low 16 bits of the result decide.
    if (static_cast<int16_t>(psAtmGetMenuName(fontName, menu)) != 0) return 0;
    menu[kAtmMenuNameSize - 1] = 0;
    char paths[kAtmPathRecordSize] = {};
    if (psAtmGetFontPaths(menu, paths) != 0) return 0;
    const size_t n = strnlen(paths, kAtmPathSize);
    // A path that does not fit is refused, not cut: with pathSize 8, 7 characters pass and 8 fail,
    // leaving room for the terminator.
    if (n == 0 || n >= kAtmPathSize || n >= pathSize) return 0;
    std::memcpy(path, paths, n);
    path[n] = 0;
    return 1;
}
