// The 3D Studio binary reader over hostile files: chunk lengths, counts,
// face and material-group indices, names without their zero.
#include "core/formats/formats.h"
#include "tests/fuzz/fmtfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzImport("in.3ds", std::string(reinterpret_cast<const char*>(data), size), 0, 0,
                      [](const char* path, FileStream* s, void** tree) {
                          return fmtRead3dsBinary(path, s, tree, 2);
                      });
}
