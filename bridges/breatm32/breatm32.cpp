// The type manager behind the bridge is fontconfig: the installed Type 1
// fonts are its fonts, found by their PostScript names; the menu name of a
// font is its PostScript name. Font enumeration replays the fonts through an
// exchange buffer, one at a time, as the type manager's records would come.
// Outlines are drawn from the font selected into a device context, which no
// font of this type manager can be, so that entry answers "missing".
#include "bridges/breatm32/breatm32.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr uint16_t kVersion = 0x0104;  // 4.1: low byte major, high byte minor

bool gSetUp = false;
bool gExchange = false;  // an enumeration is replaying its records

// The Type 1 fonts that fontconfig knows, optionally of one PostScript name.
FcFontSet* typeOneFonts(const char* postscriptName) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return nullptr;
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("Type 1"));
    if (postscriptName != nullptr)
        FcPatternAddString(pattern, FC_POSTSCRIPT_NAME,
                           reinterpret_cast<const FcChar8*>(postscriptName));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT,
                                            FC_SPACING, FC_FAMILY, nullptr);
    FcFontSet* set = objects != nullptr ? FcFontList(nullptr, pattern, objects) : nullptr;
    if (objects != nullptr) FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return set;
}

std::string text(FcPattern* p, const char* object) {
    FcChar8* v = nullptr;
    if (FcPatternGetString(p, object, 0, &v) != FcResultMatch || v == nullptr) return {};
    return reinterpret_cast<const char*>(v);
}

int32_t integer(FcPattern* p, const char* object) {
    int v = 0;
    return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : 0;
}

void copyPath(char* slot, const std::string& path) {
    std::memset(slot, 0, kAtmPathSize);
    if (path.size() < static_cast<size_t>(kAtmPathSize))
        std::memcpy(slot, path.data(), path.size());
}

// The font metrics file beside an outline file ("x.t1" -> "x.afm"), if any.
std::string metricsBeside(const std::string& file) {
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos) return {};
    for (const char* ext : {".afm", ".pfm", ".AFM", ".PFM"}) {
        const std::string m = file.substr(0, dot) + ext;
        if (FILE* f = std::fopen(m.c_str(), "rb")) {
            std::fclose(f);
            return m;
        }
    }
    return {};
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t breATMProperlyLoaded() {
    if (gSetUp) return 1;
    if (!FcInit()) return 0;
    gSetUp = true;
    return 1;
}

__attribute__((visibility("default"))) int32_t breATMGetVersion() {
    return gSetUp ? kVersion : 0;
}

__attribute__((visibility("default"))) int32_t breATMGetMenuName(const char* postscriptName,
                                                                 char* menuName) {
    if (!gSetUp) return atmNotSetUp;
    if (postscriptName == nullptr || menuName == nullptr) return atmNoFont;
    const size_t n = std::strlen(postscriptName);
    if (n == 0 || n >= static_cast<size_t>(kAtmMenuNameSize)) return atmNoFont;
    FcFontSet* set = typeOneFonts(postscriptName);
    const bool found = set != nullptr && set->nfont > 0;
    if (set != nullptr) FcFontSetDestroy(set);
    if (!found) return atmNoFont;
    std::memset(menuName, 0, kAtmMenuNameSize);
    std::memcpy(menuName, postscriptName, n);
    return atmOk;
}

__attribute__((visibility("default"))) int32_t breATMGetFontPaths(const char* menuName,
                                                                  char* paths) {
    if (!gSetUp) return atmNotSetUp;
    if (menuName == nullptr || paths == nullptr) return atmNoFont;
    FcFontSet* set = typeOneFonts(menuName);
    std::string file;
    if (set != nullptr && set->nfont > 0) file = text(set->fonts[0], FC_FILE);
    if (set != nullptr) FcFontSetDestroy(set);
    if (file.empty() || file.size() >= static_cast<size_t>(kAtmPathSize)) return atmNoFont;
    copyPath(paths, file);
    copyPath(paths + kAtmPathSize, metricsBeside(file));
    copyPath(paths + 2 * kAtmPathSize, "");
    copyPath(paths + 3 * kAtmPathSize, "");
    return atmOk;
}

__attribute__((visibility("default"))) int32_t breATMGetOutline(void*, int32_t, const void*,
                                                                AtmMoveTo, AtmLineTo, AtmCurveTo,
                                                                AtmClosePath, void*) {
    return gSetUp ? atmEntryMissing : atmNotSetUp;
}

__attribute__((visibility("default"))) int32_t breATMEnumFonts(AtmFontProc proc, void* user) {
    if (!gSetUp) return atmNotSetUp;
    if (gExchange) return atmBusy;
    FcFontSet* set = typeOneFonts(nullptr);
    if (set == nullptr) return atmNoBuffer;
    // The exchange buffer: each font as the type manager appends it, a
    // 52-byte head (a word, five values, 8 and 32 bytes) and its name.
    std::vector<uint8_t> buffer;
    for (int i = 0; i < set->nfont; ++i) {
        const std::string name = text(set->fonts[i], FC_POSTSCRIPT_NAME).substr(0, 63);
        if (name.empty()) continue;
        uint8_t head[52] = {};
        const int16_t values[5] = {static_cast<int16_t>(integer(set->fonts[i], FC_WEIGHT)),
                                   static_cast<int16_t>(integer(set->fonts[i], FC_SLANT)),
                                   static_cast<int16_t>(integer(set->fonts[i], FC_SPACING)), 0, 0};
        std::memcpy(head + 2, values, sizeof values);
        const std::string family = text(set->fonts[i], FC_FAMILY).substr(0, 31);
        std::memcpy(head + 20, family.data(), family.size());
        buffer.insert(buffer.end(), head, head + 52);
        buffer.insert(buffer.end(), name.begin(), name.end());
        buffer.push_back(0);
    }
    FcFontSetDestroy(set);
    if (proc == nullptr) return atmNullProcedure;
    gExchange = true;
    int32_t result = atmOk;
    for (size_t at = 0; at + 52 <= buffer.size();) {
        uint8_t copy[116] = {};
        std::memcpy(copy, buffer.data() + at, std::min<size_t>(116, buffer.size() - at));
        copy[115] = 0;
        AtmFontRecord record{};
        int16_t values[5];
        std::memcpy(values, copy + 2, sizeof values);
        for (int k = 0; k < 5; ++k) record.values[k] = values[k];
        std::memcpy(record.info8, copy + 12, 8);
        std::memcpy(record.info32, copy + 20, 32);
        uint32_t first;
        std::memcpy(&first, copy, 4);
        const char* name = reinterpret_cast<const char*>(copy + 52);
        const size_t length = std::strlen(name);
        if (proc(&record, name, first, user) == 0) {
            result = atmStopped;
            break;
        }
        at += 52 + length + 1;
    }
    gExchange = false;
    return result;
}
}
