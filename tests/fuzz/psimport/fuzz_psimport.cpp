// The PostScript import end to end over hostile documents: the prologue's
// resource comments, the interpreter under a step limit, and the objects
// built from whatever was painted. A failure hands nothing back, and no
// tracked block may be left over.
#include "core/postscript/psimportfile.h"
#include "core/postscript/psimportdev.h"
#include "tests/fuzz/fmtfuzz.h"

namespace {
constexpr uint32_t kSteps = 200000;

int32_t importDocument(const char* path, FileStream*, void** tree) {
    gPsImportSettings.stepLimit = kSteps;
    return psImportFile(path, tree, 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 100000) return 0;
    // The first import interns the settings' texts and loads the resource
    // strings; it runs once before any run is measured.
    static const bool warm = [] {
        fuzzSetUp();
        void* tree = nullptr;
        const std::string path =
            fuzzWrite("warm.eps", "%!PS\n0 0 moveto 10 0 lineto 0 10 lineto fill\n");
        if (importDocument(path.c_str(), nullptr, &tree) == 0 && tree) (void)nodeDeleteTree(tree);
        return true;
    }();
    (void)warm;
    return fuzzImport("in.eps", std::string(reinterpret_cast<const char*>(data), size), 0, 0,
                      importDocument);
}
