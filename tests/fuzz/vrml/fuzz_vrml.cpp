// The VRML parser on arbitrary text after a good header, and the scene
// builder on it: every input ends in a result, never a crash, a hang or a
// leak of node records or scene objects. Inputs with USE are only parsed:
// each USE of a group that USEs another builds its copies again, so a few
// lines can ask for millions of objects.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/base/mem.h"
#include "tests/core/VRML/vrmldrive.h"

// The window layer keeps the standard cursors it makes for the first
// message box until exit, and fontconfig its caches, filled lazily by the
// boxes' and the glyphs' font look-ups; neither is the parser's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:userInit\nleak:libfontconfig\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool warm = [] {
        // The keyword index and the first message box allocate once and
        // for good; only what a parse leaves behind counts.
        VrmlRun run;
        vrmlParseText("#VRML V1.0 ascii\nCube { size 3 }\n", &run);
        return true;
    }();
    (void)warm;
    std::string text =
        "#VRML V1.0 ascii\n" + std::string(reinterpret_cast<const char*>(data), size);
    uint32_t before = 0, after = 0;
    memGetCounts(&before, nullptr);
    {
        VrmlRun run;
        vrmlParseText(text, &run);
    }
    if (text.find("USE") == std::string::npos) {
        VrmlRun run;
        vrmlBuildText(text, &run);
    }
    memGetCounts(&after, nullptr);
    if (after != before) abort();  // a record or list was not freed
    return 0;
}
