// The plain look-up of the atom table, kept beside the indexed one so that
// tests and the benchmark can compare the two, and the index's key and text
// compare, which its tests check at every length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/atom.h"

// The handle a walk of the blocks (newest first, entries 0-63) finds for
// the text with that hash, or 0 when there is none; no reference is taken.
[[nodiscard]] AtomHandle atomFindPlain(const char* text, uint16_t hash);
// The same through the index.
[[nodiscard]] AtomHandle atomFindIndexed(const char* text);

[[gnu::always_inline]] inline uint64_t atomLoad64(const char* s) {
    uint64_t w;
    std::memcpy(&w, s, 8);
    return w;
}

[[gnu::always_inline]] inline uint64_t atomLoad32(const char* s) {
    uint32_t w;
    std::memcpy(&w, s, 4);
    return w;
}

// The two halves of the 128-bit product, folded: every bit of either
// factor reaches the low bits through the high half.
[[gnu::always_inline]] inline uint64_t atomFold(uint64_t a, uint64_t b) {
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(p) ^ static_cast<uint64_t>(p >> 64);
}

constexpr uint64_t kAtomKeyA = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kAtomKeyB = 0xC4CEB9FE1A85EC53ull;
constexpr uint64_t kAtomKeyC = 0xFF51AFD7ED558CCDull;

// The index key of a text of n bytes: sixteen bytes at a time folded into
// the running key, the last sixteen read whole, overlapping the bytes
// before, so no byte-wise tail is needed. Texts of up to sixteen bytes are
// read as two overlapping words, halves, or their first, middle and last
// bytes. Two more folds spread the last pair over all 64 bits.
[[gnu::always_inline]] inline uint64_t atomTextKey(const char* s, size_t n) {
    uint64_t seed = kAtomKeyA ^ (n * kAtomKeyB);
    uint64_t a = 0;
    uint64_t b = 0;
    if (n > 16) {
        const char* last = s + n - 16;
        for (; s < last; s += 16)
            seed = atomFold(atomLoad64(s) ^ kAtomKeyB, atomLoad64(s + 8) ^ seed);
        a = atomLoad64(last);
        b = atomLoad64(last + 8);
    } else if (n >= 8) {
        a = atomLoad64(s);
        b = atomLoad64(s + n - 8);
    } else if (n >= 4) {
        a = atomLoad32(s);
        b = atomLoad32(s + n - 4);
    } else if (n > 0) {
        const auto* u = reinterpret_cast<const unsigned char*>(s);
        a = uint64_t{u[0]} << 16 | uint64_t{u[n >> 1]} << 8 | u[n - 1];
    }
    return atomFold(atomFold(a ^ kAtomKeyB, b ^ seed) ^ kAtomKeyC, seed ^ kAtomKeyA);
}

// Whether two texts of n bytes (n > 0, each with its terminator after it)
// are equal: from sixteen bytes on, 16-byte vectors where the processor has
// them, else whole words, the last one overlapping the bytes before, with
// one branch at the end; shorter texts as two overlapping words or halves,
// or as their first, middle and last bytes.
[[gnu::always_inline]] inline bool atomSameText(const char* a, const char* b, size_t n) {
#if defined(__SSE2__)
    if (n >= 16) {
        auto equal = [a, b](size_t at) {
            return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
        };
        __m128i same = equal(n - 16);
        for (size_t i = 0; i + 16 < n; i += 16) same = _mm_and_si128(same, equal(i));
        return _mm_movemask_epi8(same) == 0xFFFF;
    }
#endif
    auto word = [a, b](size_t at) { return atomLoad64(a + at) ^ atomLoad64(b + at); };
    uint64_t diff;
    if (n >= 8) {
        diff = word(n - 8);
        for (size_t i = 0; i + 8 < n; i += 8) diff |= word(i);
    } else if (n >= 4) {
        diff = (atomLoad32(a) ^ atomLoad32(b)) | (atomLoad32(a + n - 4) ^ atomLoad32(b + n - 4));
    } else {
        diff =
            static_cast<uint64_t>((a[0] ^ b[0]) | (a[n >> 1] ^ b[n >> 1]) | (a[n - 1] ^ b[n - 1]));
    }
    return diff == 0;
}
