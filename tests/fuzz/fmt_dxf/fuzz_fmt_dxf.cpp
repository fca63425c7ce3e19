// The DXF import over hostile files: truncated sections, numbers that do
// not parse, inserts of blocks that insert themselves, huge and nested
// arrays and mesh counts, vertex numbers outside their polyline. The face
// limit is lowered so that a run that reaches it stays short.
#include "core/formats/formats.h"
#include "tests/fuzz/fmtfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The width text the import keeps in the state store is interned once,
    // before the first run is measured.
    static const AtomHandle width = [] {
        fuzzSetUp();
        dxfSetFaceLimit(20000);
        return atomIntern("0.050000");
    }();
    (void)width;
    return fuzzImport(
        "in.dxf", std::string(reinterpret_cast<const char*>(data), size), 0, 0,
        [](const char*, FileStream* s, void** tree) { return dxfImportFile(s, tree, 1); });
}
