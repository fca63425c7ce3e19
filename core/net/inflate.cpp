// The inflater: gzip members (RFC 1952) holding deflate data (RFC 1951).
//
// Holds: output is produced into one linear buffer whose last 32768 bytes
// are the history; when the buffer fills, the new bytes go to the sink (and
// into the member's CRC-32) and the history slides to the front, so a match
// copy never wraps. A distance may reach back only to the start of its
// member. The bit buffer is filled from the least significant end; the fast
// refill may leave the next input byte's bits above the count, which every
// later refill writes again with the same value.
//
// A stream is refused exactly where zlib refuses it: bad magic, method
// other than 8, reserved flag bits, a header CRC that does not match, code
// sets that are over-subscribed or incomplete (only a single one-bit code,
// or no distance code at all, may be incomplete), a repeat with nothing
// before it or past the announced count, no end-of-block code, codes 286,
// 287, 30 and 31, a distance before the member's start, a stored length
// whose complement disagrees, a trailer whose CRC-32 or length disagree,
// and input that ends inside a member.
#include "core/net/inflate.h"

#include "core/base/mem.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int kMaxBits = 15;
constexpr int kFastBits = 11;
constexpr size_t kHistory = 32768;
constexpr size_t kOutSize = kHistory + 262144;
constexpr size_t kMaxMatch = 258;
constexpr size_t kInSize = 65536;

// A Huffman code in canonical form (count per length, symbols in code
// order) for the plain decoder, plus a table of the codes up to kFastBits
// long, indexed by the next kFastBits input bits: symbol << 4 | length,
// 0 where the code is longer or unused.
struct Huffman {
    uint16_t count[kMaxBits + 1];
    uint16_t symbol[288];
    uint16_t fast[1 << kFastBits];
};

constexpr uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

// Slicing tables: t[k][n] is the CRC of byte n followed by k zero bytes.
struct CrcTables {
    uint32_t t[16][256];
};
constexpr CrcTables makeCrcTables() {
    CrcTables c{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t v = n;
        for (int k = 0; k < 8; ++k) v = (v & 1) ? 0xEDB88320u ^ (v >> 1) : v >> 1;
        c.t[0][n] = v;
    }
    for (uint32_t n = 0; n < 256; ++n)
        for (int k = 1; k < 16; ++k)
            c.t[k][n] = (c.t[k - 1][n] >> 8) ^ c.t[0][c.t[k - 1][n] & 0xFF];
    return c;
}
constexpr CrcTables kCrc = makeCrcTables();

enum class CodeKind { lengths, literals, distances };

struct Inflater {
    const GzSource* src;
    const GzSink* sink;
    bool plain;
    // input
    uint8_t* in;
    const uint8_t* next;
    const uint8_t* end;
    bool eof;
    uint64_t bits;
    uint32_t nbits;
    // output
    uint8_t* out;
    size_t pos;        // next byte to write
    size_t flushed;    // bytes before this were handed to the sink
    size_t histStart;  // oldest byte a distance may reach
    uint32_t crc;      // of this member's output handed on so far
    uint32_t size;     // of this member's output, modulo 2^32
    int32_t err;       // first failure; 0 while all is well
    bool begun;
    Huffman lit, dist;
};

uint64_t load64(const uint8_t* p) {
    uint64_t v;
    memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// Returns false at the end of input or on a source failure (err is set for
// the latter).
bool refillInput(Inflater* z) {
    if (z->eof) return false;
    int32_t n = z->src->read(z->src->ctx, z->in, static_cast<int32_t>(kInSize));
    if (n < 0) {
        if (z->err == 0) z->err = gzErrRead;
        z->eof = true;
        return false;
    }
    if (n == 0) {
        z->eof = true;
        return false;
    }
    z->next = z->in;
    z->end = z->in + n;
    return true;
}

// Makes at least n (<= 57) bits valid; false when the input ran out.
bool need(Inflater* z, uint32_t n) {
    while (z->nbits < n) {
        if (z->next == z->end && !refillInput(z)) return false;
        z->bits |= static_cast<uint64_t>(*z->next++) << z->nbits;
        z->nbits += 8;
    }
    return true;
}

void fail(Inflater* z, int32_t code) {
    if (z->err == 0) z->err = code;
}

// Takes n bits (n <= 32); on a short input records gzErrTruncated and gives 0.
uint32_t getBits(Inflater* z, uint32_t n) {
    if (!need(z, n)) {
        fail(z, gzErrTruncated);
        return 0;
    }
    uint32_t v = static_cast<uint32_t>(z->bits & ((uint64_t{1} << n) - 1));
    z->bits >>= n;
    z->nbits -= n;
    return v;
}

uint32_t word32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

#if defined(__x86_64__)
// CRC-32 by carry-less multiplication: four 128-bit lanes are folded
// forward over 64 bytes at a time (x^(512+32) and x^(512-32) mod P), then
// into one lane (x^(128+32), x^(128-32)), reduced to 64 and 32 bits and
// finished by Barrett reduction. The constants are those powers of x mod
// the reflected polynomial, bit-reflected and shifted as the reflected
// register needs. n is at least 64 and a multiple of 16; the register
// (already inverted) goes in and comes out.
#define VLX_CLMUL __attribute__((target("pclmul,sse4.1")))
VLX_CLMUL inline __m128i crcLoad(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
VLX_CLMUL inline __m128i crcFold(__m128i x, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}
VLX_CLMUL uint32_t crcClmul(uint32_t state, const uint8_t* p, size_t n) {
    const __m128i k12 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i k34 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    __m128i x0 = _mm_xor_si128(crcLoad(p), _mm_cvtsi32_si128(int32_t(state)));
    __m128i x1 = crcLoad(p + 16), x2 = crcLoad(p + 32), x3 = crcLoad(p + 48);
    p += 64;
    n -= 64;
    while (n >= 64) {
        x0 = _mm_xor_si128(crcFold(x0, k12), crcLoad(p));
        x1 = _mm_xor_si128(crcFold(x1, k12), crcLoad(p + 16));
        x2 = _mm_xor_si128(crcFold(x2, k12), crcLoad(p + 32));
        x3 = _mm_xor_si128(crcFold(x3, k12), crcLoad(p + 48));
        p += 64;
        n -= 64;
    }
    x0 = _mm_xor_si128(crcFold(x0, k34), x1);
    x0 = _mm_xor_si128(crcFold(x0, k34), x2);
    x0 = _mm_xor_si128(crcFold(x0, k34), x3);
    for (; n >= 16; p += 16, n -= 16) x0 = _mm_xor_si128(crcFold(x0, k34), crcLoad(p));
    // 128 bits to 64, then to 32, then Barrett reduction.
    x0 = _mm_xor_si128(_mm_srli_si128(x0, 8), _mm_clmulepi64_si128(x0, k34, 0x10));
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
    x0 = _mm_xor_si128(_mm_srli_si128(x0, 4),
                       _mm_clmulepi64_si128(_mm_and_si128(x0, low32), k5, 0x00));
    const __m128i poly = _mm_set_epi64x(0x1F7011641, 0x1DB710641);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x0, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    return uint32_t(_mm_extract_epi32(_mm_xor_si128(x0, t), 1));
}

bool haveClmul() {
    static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return yes;
}
#endif

uint32_t crcUpdate(uint32_t crc, const uint8_t* p, size_t n) {
    crc = ~crc;
#if defined(__x86_64__)
    if (n >= 64 && haveClmul()) {
        const size_t whole = n & ~size_t{15};
        crc = crcClmul(crc, p, whole);
        p += whole;
        n -= whole;
    }
#endif
    while (n >= 16) {
        const uint32_t a = crc ^ word32(p), b = word32(p + 4), c = word32(p + 8),
                       d = word32(p + 12);
        crc = kCrc.t[15][a & 0xFF] ^ kCrc.t[14][(a >> 8) & 0xFF] ^ kCrc.t[13][(a >> 16) & 0xFF] ^
              kCrc.t[12][a >> 24] ^ kCrc.t[11][b & 0xFF] ^ kCrc.t[10][(b >> 8) & 0xFF] ^
              kCrc.t[9][(b >> 16) & 0xFF] ^ kCrc.t[8][b >> 24] ^ kCrc.t[7][c & 0xFF] ^
              kCrc.t[6][(c >> 8) & 0xFF] ^ kCrc.t[5][(c >> 16) & 0xFF] ^ kCrc.t[4][c >> 24] ^
              kCrc.t[3][d & 0xFF] ^ kCrc.t[2][(d >> 8) & 0xFF] ^ kCrc.t[1][(d >> 16) & 0xFF] ^
              kCrc.t[0][d >> 24];
        p += 16;
        n -= 16;
    }
    while (n >= 8) {
        uint32_t a = crc ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                            uint32_t{p[3]} << 24);
        crc = kCrc.t[7][a & 0xFF] ^ kCrc.t[6][(a >> 8) & 0xFF] ^ kCrc.t[5][(a >> 16) & 0xFF] ^
              kCrc.t[4][a >> 24] ^ kCrc.t[3][p[4]] ^ kCrc.t[2][p[5]] ^ kCrc.t[1][p[6]] ^
              kCrc.t[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n--) crc = kCrc.t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Hands the bytes produced since the last flush to the sink.
void flushOut(Inflater* z) {
    size_t n = z->pos - z->flushed;
    if (n == 0) return;
    z->crc = crcUpdate(z->crc, z->out + z->flushed, n);
    z->size += static_cast<uint32_t>(n);
    int32_t rc = z->sink->write(z->sink->ctx, z->out + z->flushed, n);
    if (rc < 0) fail(z, rc);
    z->flushed = z->pos;
}

// Makes room for at least one more match (plus the fast copy's overshoot).
void makeRoom(Inflater* z) {
    flushOut(z);
    size_t shift = z->pos - kHistory;
    memmove(z->out, z->out + shift, kHistory);
    z->pos = kHistory;
    z->flushed = kHistory;
    z->histStart = z->histStart > shift ? z->histStart - shift : 0;
}

constexpr size_t kRoomLimit = kOutSize - kMaxMatch - 16;

// Builds a code from n lengths. Returns 0, or -1 for a set that zlib
// refuses: over-subscribed, or incomplete unless it is a single code of
// length 1 or (distances only) no code at all.
int buildHuffman(Huffman* h, const uint8_t* lengths, int n, CodeKind kind) {
    memset(h->count, 0, sizeof h->count);
    for (int s = 0; s < n; ++s) h->count[lengths[s]]++;
    int maxLen = 0;
    for (int len = 1; len <= kMaxBits; ++len)
        if (h->count[len]) maxLen = len;
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
        left <<= 1;
        left -= h->count[len];
        if (left < 0) return -1;
    }
    if (left > 0) {
        if (kind == CodeKind::lengths) return -1;
        if (maxLen > 1) return -1;
        if (maxLen == 0 && kind != CodeKind::distances) return -1;
    }
    uint16_t offs[kMaxBits + 2];
    offs[1] = 0;
    for (int len = 1; len <= kMaxBits; ++len)
        offs[len + 1] = static_cast<uint16_t>(offs[len] + h->count[len]);
    for (int s = 0; s < n; ++s)
        if (lengths[s]) h->symbol[offs[lengths[s]]++] = static_cast<uint16_t>(s);

    memset(h->fast, 0, sizeof h->fast);
    uint32_t code = 0;
    int idx = 0;
    for (int len = 1; len <= kFastBits; ++len) {
        for (int k = 0; k < h->count[len]; ++k, ++idx, ++code) {
            uint32_t rev = 0;  // codes are sent most significant bit first
            for (int b = 0; b < len; ++b) rev |= ((code >> b) & 1u) << (len - 1 - b);
            uint16_t entry = static_cast<uint16_t>(h->symbol[idx] << 4 | len);
            for (uint32_t i = rev; i < (1u << kFastBits); i += 1u << len) h->fast[i] = entry;
        }
        code <<= 1;
    }
    return 0;
}

// The plain decoder: one bit at a time through the canonical code.
// Returns the symbol, or -1 (unused code or short input; err says which).
int decodePlain(Inflater* z, const Huffman* h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
        code |= static_cast<int>(getBits(z, 1));
        if (z->err) return -1;
        int count = h->count[len];
        if (code - count < first) return h->symbol[index + (code - first)];
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    fail(z, gzErrFormat);
    return -1;
}

// The canonical walk over bits already in the buffer, for codes longer
// than the fast table. Returns symbol << 4 | length, or 0 for an unused code.
uint32_t decodeLong(const Huffman* h, uint64_t bits) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
        code |= static_cast<int>(bits & 1);
        bits >>= 1;
        int count = h->count[len];
        if (code - count < first)
            return static_cast<uint32_t>(h->symbol[index + (code - first)] << 4 | len);
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    return 0;
}

// Decodes one symbol through the fast table. Needs 15 valid bits, except
// near the end of input, where it falls back to the plain walk.
int decodeFast(Inflater* z, const Huffman* h) {
    if (z->nbits < kMaxBits && !need(z, kMaxBits)) return decodePlain(z, h);
    uint32_t e = h->fast[z->bits & ((1u << kFastBits) - 1)];
    if (e == 0) e = decodeLong(h, z->bits);
    if (e == 0) {
        fail(z, gzErrFormat);
        return -1;
    }
    z->bits >>= (e & 15);
    z->nbits -= (e & 15);
    return static_cast<int>(e >> 4);
}

int decodeSym(Inflater* z, const Huffman* h) {
    return z->plain ? decodePlain(z, h) : decodeFast(z, h);
}

// Copies a match of len bytes from dist back; false for a distance before
// the member's start.
bool copyMatch(Inflater* z, size_t len, size_t dist) {
    if (dist > z->pos - z->histStart) return false;
    uint8_t* d = z->out + z->pos;
    const uint8_t* s = d - dist;
    if (!z->plain && dist >= 8) {
        // 8 bytes at a time; may write up to 7 bytes past the end, inside
        // the room kept free.
        for (size_t i = 0; i < len; i += 8) memcpy(d + i, s + i, 8);
    } else {
        for (size_t i = 0; i < len; ++i) d[i] = s[i];
    }
    z->pos += len;
    return true;
}

// The fast path: runs while at least 8 input bytes and room for a whole
// match remain, so one refill covers a symbol with its match (15 + 5 + 15
// + 13 bits) and no check is needed inside. State lives in locals here,
// since every byte written to the output could otherwise alias it.
// Returns 1 at the end of the block, -1 on a failure (recorded), 0 when
// the careful path or a flush must take over.
int fastLoop(Inflater* z, const Huffman* lit, const Huffman* dist) {
    uint64_t bits = z->bits;
    uint32_t nbits = z->nbits;
    const uint8_t* next = z->next;
    const uint8_t* const inLimit = z->end - 8;
    uint8_t* const out = z->out;
    size_t pos = z->pos;
    const size_t histStart = z->histStart;
    constexpr uint64_t kMask = (1u << kFastBits) - 1;
    int result = 0;
    while (next <= inLimit && pos < kRoomLimit) {
        bits |= load64(next) << nbits;
        next += (63 - nbits) >> 3;
        nbits |= 56;
        uint32_t e = lit->fast[bits & kMask];
        if (e == 0) e = decodeLong(lit, bits);
        if (e == 0) {
            result = -1;
            break;
        }
        bits >>= (e & 15);
        nbits -= (e & 15);
        uint32_t sym = e >> 4;
        if (sym < 256) {
            out[pos++] = static_cast<uint8_t>(sym);
            // A second literal often fits in what is left.
            if (nbits >= kMaxBits) {
                e = lit->fast[bits & kMask];
                if (e != 0 && (e >> 4) < 256) {
                    bits >>= (e & 15);
                    nbits -= (e & 15);
                    out[pos++] = static_cast<uint8_t>(e >> 4);
                }
            }
            continue;
        }
        if (sym == 256) {
            result = 1;
            break;
        }
        sym -= 257;
        if (sym >= 29) {
            result = -1;
            break;
        }
        uint32_t len = kLenBase[sym] + static_cast<uint32_t>(bits & ((1u << kLenExtra[sym]) - 1));
        bits >>= kLenExtra[sym];
        nbits -= kLenExtra[sym];
        e = dist->fast[bits & kMask];
        if (e == 0) e = decodeLong(dist, bits);
        if (e == 0) {
            result = -1;
            break;
        }
        bits >>= (e & 15);
        nbits -= (e & 15);
        uint32_t ds = e >> 4;
        if (ds >= 30) {
            result = -1;
            break;
        }
        size_t d = kDistBase[ds] + static_cast<uint32_t>(bits & ((1u << kDistExtra[ds]) - 1));
        bits >>= kDistExtra[ds];
        nbits -= kDistExtra[ds];
        if (d > pos - histStart) {
            result = -1;
            break;
        }
        uint8_t* dst = out + pos;
        const uint8_t* src = dst - d;
        if (d >= 8) {
            // 8 bytes at a time; may write up to 7 bytes past the end,
            // inside the room kept free.
            for (size_t i = 0; i < len; i += 8) memcpy(dst + i, src + i, 8);
        } else if (d == 1) {
            memset(dst, *src, len);
        } else {
            for (size_t i = 0; i < len; ++i) dst[i] = src[i];
        }
        pos += len;
    }
    z->bits = bits;
    z->nbits = nbits;
    z->next = next;
    z->pos = pos;
    if (result < 0) fail(z, gzErrFormat);
    return result;
}

// Decodes the symbols of one Huffman block until its end-of-block code.
// Symbols 0-255 are literals; lit and dist hold the block's codes.
void inflateCodes(Inflater* z) {
    const Huffman* lit = &z->lit;
    const Huffman* dist = &z->dist;
    for (;;) {
        if (z->pos >= kRoomLimit) makeRoom(z);
        if (z->err) return;
        if (!z->plain && z->end - z->next >= 8) {
            int r = fastLoop(z, lit, dist);
            if (r != 0) return;  // end of block, or a failure recorded
            continue;
        }
        // Careful path: bit by bit checks, near the end of the input.
        int sym = decodeSym(z, lit);
        if (sym < 0) return;
        if (sym < 256) {
            z->out[z->pos++] = static_cast<uint8_t>(sym);
            continue;
        }
        if (sym == 256) return;
        sym -= 257;
        if (sym >= 29) return fail(z, gzErrFormat);
        size_t len = kLenBase[sym] + getBits(z, kLenExtra[sym]);
        int ds = decodeSym(z, dist);
        if (ds < 0) return;
        if (ds >= 30) return fail(z, gzErrFormat);
        size_t d = kDistBase[ds] + getBits(z, kDistExtra[ds]);
        if (z->err) return;
        if (!copyMatch(z, len, d)) return fail(z, gzErrFormat);
    }
}

void inflateStored(Inflater* z) {
    z->bits >>= (z->nbits & 7);
    z->nbits -= (z->nbits & 7);
    uint32_t len = getBits(z, 16);
    uint32_t nlen = getBits(z, 16);
    if (z->err) return;
    if (len != (~nlen & 0xFFFF)) return fail(z, gzErrFormat);
    while (len > 0) {
        if (z->pos >= kRoomLimit) makeRoom(z);
        if (z->err) return;
        // First the whole bytes still in the bit buffer, then straight from
        // the input buffer.
        if (z->nbits >= 8) {
            z->out[z->pos++] = static_cast<uint8_t>(getBits(z, 8));
            --len;
            continue;
        }
        if (z->next == z->end && !refillInput(z)) return fail(z, gzErrTruncated);
        size_t n = static_cast<size_t>(z->end - z->next);
        if (n > len) n = len;
        if (n > kOutSize - z->pos) n = kOutSize - z->pos;
        memcpy(z->out + z->pos, z->next, n);
        z->next += n;
        z->pos += n;
        len -= static_cast<uint32_t>(n);
        // Bits left above the count by a fast refill belong to bytes now
        // copied; drop them.
        z->bits = 0;
    }
}

void buildFixed(Inflater* z) {
    static Huffman fixedLit, fixedDist;
    static bool built = false;
    if (!built) {
        uint8_t l[288];
        for (int i = 0; i < 144; ++i) l[i] = 8;
        for (int i = 144; i < 256; ++i) l[i] = 9;
        for (int i = 256; i < 280; ++i) l[i] = 7;
        for (int i = 280; i < 288; ++i) l[i] = 8;
        (void)buildHuffman(&fixedLit, l, 288, CodeKind::literals);
        uint8_t d[32];
        for (int i = 0; i < 32; ++i) d[i] = 5;
        (void)buildHuffman(&fixedDist, d, 32, CodeKind::distances);
        built = true;
    }
    z->lit = fixedLit;
    z->dist = fixedDist;
}

void readDynamic(Inflater* z) {
    uint32_t nlen = getBits(z, 5) + 257;
    uint32_t ndist = getBits(z, 5) + 1;
    uint32_t ncode = getBits(z, 4) + 4;
    if (z->err) return;
    if (nlen > 286 || ndist > 30) return fail(z, gzErrFormat);
    uint8_t lengths[320] = {};
    for (uint32_t i = 0; i < ncode; ++i)
        lengths[kLengthOrder[i]] = static_cast<uint8_t>(getBits(z, 3));
    if (z->err) return;
    Huffman lencode;
    if (buildHuffman(&lencode, lengths, 19, CodeKind::lengths) < 0) return fail(z, gzErrFormat);
    uint32_t index = 0;
    while (index < nlen + ndist) {
        int sym = decodeSym(z, &lencode);
        if (sym < 0) return;
        if (sym < 16) {
            lengths[index++] = static_cast<uint8_t>(sym);
            continue;
        }
        uint8_t value = 0;
        uint32_t repeat;
        if (sym == 16) {
            if (index == 0) return fail(z, gzErrFormat);
            value = lengths[index - 1];
            repeat = 3 + getBits(z, 2);
        } else if (sym == 17) {
            repeat = 3 + getBits(z, 3);
        } else {
            repeat = 11 + getBits(z, 7);
        }
        if (z->err) return;
        if (index + repeat > nlen + ndist) return fail(z, gzErrFormat);
        while (repeat--) lengths[index++] = value;
    }
    if (lengths[256] == 0) return fail(z, gzErrFormat);
    if (buildHuffman(&z->lit, lengths, static_cast<int>(nlen), CodeKind::literals) < 0)
        return fail(z, gzErrFormat);
    if (buildHuffman(&z->dist, lengths + nlen, static_cast<int>(ndist), CodeKind::distances) < 0)
        return fail(z, gzErrFormat);
}

// Decodes the deflate blocks of one member.
void inflateBlocks(Inflater* z) {
    for (;;) {
        uint32_t last = getBits(z, 1);
        uint32_t type = getBits(z, 2);
        if (z->err) return;
        switch (type) {
            case 0:
                inflateStored(z);
                break;
            case 1:
                buildFixed(z);
                inflateCodes(z);
                break;
            case 2:
                readDynamic(z);
                if (z->err == 0) inflateCodes(z);
                break;
            default:
                fail(z, gzErrFormat);
                break;
        }
        if (z->err || last) return;
    }
}

// One header byte, also fed into the header's CRC.
uint32_t headerByte(Inflater* z, uint32_t* hcrc) {
    uint8_t b = static_cast<uint8_t>(getBits(z, 8));
    *hcrc = crcUpdate(*hcrc, &b, 1);
    return b;
}

// Reads a member header after its magic. The stored name of the first
// member goes to the sink's begin.
void gzReadHeader(Inflater* z) {
    uint32_t hcrc = crcUpdate(0, reinterpret_cast<const uint8_t*>("\x1f\x8b"), 2);
    uint32_t method = headerByte(z, &hcrc);
    uint32_t flags = headerByte(z, &hcrc);
    for (int i = 0; i < 6; ++i) (void)headerByte(z, &hcrc);  // time, extra flags, system
    if (z->err) return;
    if (method != 8) return fail(z, gzErrFormat);
    if (flags & 0xE0) return fail(z, gzErrFormat);
    if (flags & 0x04) {
        uint32_t xlen = headerByte(z, &hcrc);
        xlen |= headerByte(z, &hcrc) << 8;
        while (xlen-- && z->err == 0) (void)headerByte(z, &hcrc);
    }
    char name[512];
    size_t nameLen = 0;
    if (flags & 0x08) {
        for (;;) {
            uint32_t c = headerByte(z, &hcrc);
            if (z->err || c == 0) break;
            if (nameLen < sizeof name - 1) name[nameLen++] = static_cast<char>(c);
        }
    }
    name[nameLen] = 0;
    if (flags & 0x10) {
        while (z->err == 0 && headerByte(z, &hcrc) != 0) {
        }
    }
    if (flags & 0x02) {
        uint32_t want = hcrc & 0xFFFF;
        uint32_t got = getBits(z, 16);
        if (z->err) return;
        if (got != want) return fail(z, gzErrFormat);
    }
    if (z->err) return;
    if (!z->begun) {
        z->begun = true;
        if (z->sink->begin) {
            int32_t rc = z->sink->begin(z->sink->ctx, name);
            if (rc < 0) fail(z, rc);
        }
    }
}

// True when at least one more byte of input exists; peeks two bytes into
// the bit buffer when it can.
bool moreInput(Inflater* z) {
    if (z->nbits >= 8) return true;
    if (z->next < z->end) return true;
    return refillInput(z);
}

bool peekMagic(Inflater* z) {
    if (!need(z, 16)) return false;
    return (z->bits & 0xFFFF) == 0x8B1F;
}

int32_t runMembers(Inflater* z) {
    bool first = true;
    for (;;) {
        if (!first) {
            // Align: the trailer was read byte-wise, so nbits is whole bytes.
            if (!moreInput(z)) break;
            if (!peekMagic(z)) break;  // trailing bytes that start no member
        } else if (!peekMagic(z)) {
            return z->err ? z->err : gzErrNotGzip;
        }
        (void)getBits(z, 16);
        first = false;
        z->pos = 0;
        z->flushed = 0;
        z->histStart = 0;
        z->crc = 0;
        z->size = 0;
        gzReadHeader(z);
        if (z->err) return z->err;
        inflateBlocks(z);
        if (z->err) return z->err;
        flushOut(z);
        if (z->err) return z->err;
        z->bits >>= (z->nbits & 7);
        z->nbits -= (z->nbits & 7);
        uint32_t crc = getBits(z, 16);
        crc |= getBits(z, 16) << 16;
        uint32_t size = getBits(z, 16);
        size |= getBits(z, 16) << 16;
        if (z->err) return z->err;
        if (crc != z->crc || size != z->size) return gzErrFormat;
    }
    return z->err;
}

}  // namespace

uint32_t gzCrc32(uint32_t crc, const uint8_t* bytes, size_t count) {
    return crcUpdate(crc, bytes, count);
}

int32_t gzInflateStream(const GzSource* in, const GzSink* out, int32_t decoder) {
    Inflater* z = static_cast<Inflater*>(memCalloc(sizeof(Inflater)));
    uint8_t* inBuf = static_cast<uint8_t*>(memAlloc(kInSize));
    uint8_t* outBuf = static_cast<uint8_t*>(memAlloc(kOutSize));
    int32_t rc = gzErrNoMemory;
    if (z && inBuf && outBuf) {
        z->src = in;
        z->sink = out;
        z->plain = decoder == gzDecoderPlain;
        z->in = inBuf;
        z->next = z->end = inBuf;
        z->out = outBuf;
        rc = runMembers(z);
    }
    memFree(outBuf);
    memFree(inBuf);
    memFree(z);
    return rc;
}

namespace {
struct MemSource {
    const uint8_t* p;
    size_t left;
};
int32_t memRead(void* ctx, uint8_t* buf, int32_t cap) {
    MemSource* m = static_cast<MemSource*>(ctx);
    size_t n = m->left < static_cast<size_t>(cap) ? m->left : static_cast<size_t>(cap);
    memcpy(buf, m->p, n);
    m->p += n;
    m->left -= n;
    return static_cast<int32_t>(n);
}
}  // namespace

int32_t gzInflateBuffer(const uint8_t* bytes, size_t count, const GzSink* out, int32_t decoder) {
    MemSource m{bytes, count};
    GzSource src{&m, memRead};
    return gzInflateStream(&src, out, decoder);
}
