// The Wavefront reader over hostile text: references, continuations,
// material names, long words and lines.
#include "core/formats/formats.h"
#include "tests/fuzz/fmtfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzImport(
        "in.obj", std::string(reinterpret_cast<const char*>(data), size), 0, 0,
        [](const char*, FileStream* s, void** tree) { return fmtReadWavefront(s, tree); });
}
