// Our inflater against zlib's inflate on the same 100 MB of gzip data
// (numeric VRML-like text with some incompressible stretches, level 6).
// Both decode into a discarding sink and both compute the CRC-32; the
// figure to read is the ratio of the two throughputs. The CRC-32 alone is
// timed beside zlib's on 16 MB.
#include <benchmark/benchmark.h>

#include <string>

#include <zlib.h>

#include "core/net/inflate.h"
#include "bench/common/pairs.h"

namespace {

// Compressed once, on the first call, and kept, so every decoder reads the same bytes. The callers
// fetch it before their loops, which leaves the compression untimed.
const std::string& gzData() {
    static std::string gz = [] {
        std::string out;
        z_stream s{};
        // 31 is a window of 15 bits plus 16, which makes zlib write a gzip header and trailer
        // instead of its own.
        deflateInit2(&s, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
        // A fixed seed gives the same data on each run. It must not be 0, as the xorshift below
        // would then yield nothing but zeros.
        uint64_t seed = 0x9E3779B97F4A7C15ull;
        auto rnd = [&] {
            seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
            return static_cast<uint32_t>(seed);
        };
        std::string chunk;
        std::string buf(1 << 20, '\0');
        // total_out counts compressed bytes, so the limit applies to the gzip data and not to the
        // text. It is tested once per chunk, so the result ends somewhat above 100 MB.
        while (s.total_out < 100u * 1000 * 1000) {
            chunk.clear();
            while (chunk.size() < (4u << 20)) {
                // One turn in 64 on average adds 2000 random bytes. The other 63 add lines of
                // about 30 bytes, some 1900 in all, so roughly half of the input is
                // incompressible.
                if (rnd() % 64 == 0) {
                    for (int i = 0; i < 2000; ++i) chunk += static_cast<char>(rnd());
                    continue;
                }
                chunk += "        " + std::to_string(rnd() % 2000 - 1000) + "." +
                         std::to_string(rnd() % 100000) + " " + std::to_string(rnd() % 100) + "." +
                         std::to_string(rnd() % 1000) + " 0.5,\n";
            }
            s.next_in = reinterpret_cast<Bytef*>(chunk.data());
            s.avail_in = static_cast<uInt>(chunk.size());
            // deflate reads straight from chunk, so all its input must be used up before the next
            // turn clears the string.
            while (s.avail_in) {
                s.next_out = reinterpret_cast<Bytef*>(buf.data());
                s.avail_out = static_cast<uInt>(buf.size());
                deflate(&s, Z_NO_FLUSH);
                out.append(buf.data(), buf.size() - s.avail_out);
            }
        }
        int rc;
        // One call may not have room for all that is pending, so finishing repeats until
        // Z_STREAM_END. Stopping earlier would cut off the end of the stream, with its CRC and
        // length.
        do {
            s.next_out = reinterpret_cast<Bytef*>(buf.data());
            s.avail_out = static_cast<uInt>(buf.size());
            rc = deflate(&s, Z_FINISH);
            out.append(buf.data(), buf.size() - s.avail_out);
        } while (rc != Z_STREAM_END);
        deflateEnd(&s);
        return out;
    }();
    return gz;
}

void inflateOurs(benchmark::State& state, int32_t decoder) {
    const std::string& gz = gzData();
    GzSink sink{nullptr, nullptr, [](void*, const uint8_t*, size_t) { return int32_t{0}; }};
    for (auto _ : state) {
        int32_t rc =
            gzInflateBuffer(reinterpret_cast<const uint8_t*>(gz.data()), gz.size(), &sink, decoder);
        if (rc < 0) state.SkipWithError("inflate failed");
    }
    // The rate is per compressed byte. The zlib benchmark counts the same way, so the ratio of the
    // two holds.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(gz.size()));
}

void BM_InflateOurs(benchmark::State& state) {
    inflateOurs(state, gzDecoderFast);
}
void BM_InflateOursPlain(benchmark::State& state) {
    inflateOurs(state, gzDecoderPlain);
}

void BM_InflateZlib(benchmark::State& state) {
    const std::string& gz = gzData();
    // Each inflate call writes over the same 256 KiB, so the output is discarded.
    std::string buf(1 << 18, '\0');
    for (auto _ : state) {
        z_stream s{};
        inflateInit2(&s, 31);
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
        // The whole input is handed over at once, which works as long as its size fits zlib's
        // 32-bit count.
        s.avail_in = static_cast<uInt>(gz.size());
        int rc;
        // Z_OK means there is more to come. Z_STREAM_END arrives only after the gzip trailer has
        // been checked, so any other code, such as the one for truncated input, ends the loop and
        // is reported as a failure.
        do {
            s.next_out = reinterpret_cast<Bytef*>(buf.data());
            s.avail_out = static_cast<uInt>(buf.size());
            rc = inflate(&s, Z_NO_FLUSH);
        } while (rc == Z_OK);
        if (rc != Z_STREAM_END) state.SkipWithError("zlib failed");
        inflateEnd(&s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(gz.size()));
}

}  // namespace

BENCHMARK(BM_InflateZlib)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InflateOurs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Runs a single pass instead of a minimum time, and has no entry in the pairs below.
BENCHMARK(BM_InflateOursPlain)->Unit(benchmark::kMillisecond)->Iterations(1);
// CRC-32 alone, ours beside zlib's crc32, over the same 16 MB of bytes.
const std::string& crcData() {
    static std::string d = [] {
        std::string out(16u << 20, '\0');
        uint64_t seed = 0x2545F4914F6CDD1Dull;
        for (char& c : out) {
            seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
            // Keeps the low byte of each new state, one step per byte.
            c = static_cast<char>(seed);
        }
        return out;
    }();
    return d;
}

void BM_Crc32Zlib(benchmark::State& state) {
    const std::string& d = crcData();
    // Each pass starts again from CRC 0 over the same bytes. The result goes to DoNotOptimize, as
    // nothing else uses it.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            crc32(0, reinterpret_cast<const Bytef*>(d.data()), static_cast<uInt>(d.size())));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.size()));
}

void BM_Crc32Ours(benchmark::State& state) {
    const std::string& d = crcData();
    for (auto _ : state)
        benchmark::DoNotOptimize(gzCrc32(0, reinterpret_cast<const uint8_t*>(d.data()), d.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.size()));
}
BENCHMARK(BM_Crc32Zlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32Ours)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return benchMainWithPairs(argc, argv,
                              {
                                  {"gzip inflate", "BM_InflateOurs", "zlib", "BM_InflateZlib"},
                                  {"CRC-32", "BM_Crc32Ours", "zlib", "BM_Crc32Zlib"},
                              });
}
