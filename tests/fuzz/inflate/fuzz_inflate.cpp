// Our inflater against zlib on arbitrary input: both decoders must accept
// exactly what zlib accepts and produce the same bytes; any difference
// aborts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/net/inflate.h"
#include "tests/core/net/zref.h"

namespace {
int32_t append(void* ctx, const uint8_t* p, size_t n) {
    static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(p), n);
    return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string in(reinterpret_cast<const char*>(data), size);
    std::string want;
    bool zok = zrefGunzip(in, &want);
    for (int32_t dec : {gzDecoderFast, gzDecoderPlain}) {
        std::string got;
        GzSink sink{&got, nullptr, append};
        int32_t rc = gzInflateBuffer(data, size, &sink, dec);
        if ((rc >= 0) != zok) abort();
        if (zok && got != want) abort();
    }
    return 0;
}
