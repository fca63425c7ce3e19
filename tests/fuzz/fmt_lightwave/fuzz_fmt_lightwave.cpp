// The LightWave reader over hostile chunks: the input is the body of an
// "LWOB" form (its header is added here, as the dispatcher has read it).
#include "core/formats/formats.h"
#include "tests/fuzz/fmtfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    const uint32_t n = uint32_t(body.size() + 4);
    std::string file = std::string("FORM") + char(n >> 24) + char(n >> 16) + char(n >> 8) +
                       char(n) + "LWOB" + body;
    return fuzzImport("in.lwo", file, 1, 12, [n](const char*, FileStream* s, void** tree) {
        return fmtReadLightWave(s, tree, n + 8);
    });
}
