// Shading utilities: batch operations, solid noise and sparse transforms.
#include "core/render/shading_utils.h"

#include <cmath>
#include <cstring>

#include "core/render/memory.h"
#include "core/render/util.h"

namespace vlr {

// Each product and the sum are formed in long double and rounded to float once, so nearly
// cancelling terms lose less precision than in float arithmetic.
void dotProducts(const float* a, const float* b, float* out, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const long double s = static_cast<long double>(a[3 * i]) * b[3 * i] +
                              static_cast<long double>(a[3 * i + 1]) * b[3 * i + 1] +
                              static_cast<long double>(a[3 * i + 2]) * b[3 * i + 2];
        out[i] = static_cast<float>(s);
    }
}

// The strides differ: colours has four floats per entry and sums three, so the fourth component is
// skipped. Results are added to sums, which the caller must have initialised.
void accumulateScaled(const float* s, const float* colours, float* sums, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) sums[3 * i + c] += colours[4 * i + c] * s[i];
}

// NaN compares false and is left as it is.
void clampNegative(float* v, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (v[i] < 0) v[i] = 0;
}

// The shift count is taken modulo 32, which avoids an undefined shift: n = 33 gives 2. The value
// passes through int32_t, so n = 31 gives -2147483648.
double powerOfTwo(int32_t n) {
    const uint32_t bits = 1u << (n & 31);
    return static_cast<double>(static_cast<int32_t>(bits));
}

// Squares each value p times, which raises it to the power 2^p, where p is ten times the exponent,
// truncated. An exponent of 0.3 gives p = 3, so 0.5 becomes 0.5^8 = 0.00390625 before scaling.
// Values at or below the threshold become 0.
void specularPower(SpecularState* s, int32_t n) {
    const double pe = std::trunc(static_cast<double>(s->exponent) * 10 + 0.005);
    // After 64 squarings every finite value but 1 has reached 0 or infinity,
    // so a larger exponent changes nothing (and stays clear of overflow).
    const int32_t p = !(pe > 0) ? 0 : pe >= 64 ? 64 : static_cast<int32_t>(pe);
    for (int32_t i = 0; i < n; ++i) {
        float v = s->values[i];
        if (s->threshold >= v) {
            s->values[i] = 0;
            continue;
        }
        for (int32_t k = 0; k < p; ++k) v *= v;
        s->values[i] = s->scale * v;
    }
}

RenderStatus noiseTableInit(uint16_t* state, float** out, int32_t count) {
    *out = nullptr;
    // Raising a small count keeps the fill loop, which writes kNoiseTableSize entries, inside the
    // allocation.
    if (count < kNoiseTableSize) count = kNoiseTableSize;
    auto* t = static_cast<float*>(getBytes(static_cast<size_t>(count) * sizeof(float)));
    if (t == nullptr) return rsNoMemory;
    // Fifteen random bits are scaled to the range from 0 to about 1.
    for (int i = 0; i < kNoiseTableSize; ++i)
        t[i] = static_cast<float>(nextRandom(state) & 0x7FFF) * 3.0518509e-05f;
    *out = t;
    return 0;
}

void noiseTableFree(float* table) {
    freeBytes(table);
}

namespace {

struct AxisHash {
    int32_t h0, h1;
    float f;
};

// Hashes the cell that holds coord and the next one to table offsets, using the fractional part of
// multiples of g. For coord 2.5 and n = 173, i is 2, so h0 = 40 (0.2360678 * 173), h1 = 147
// (0.8541017 * 173) and f = 0.5.
AxisHash hashAxis(float coord, int32_t n) {
    constexpr double g = 0.6180339;
    const double i = std::trunc(static_cast<double>(coord));
    auto frac = [](double u) { return u - std::trunc(u); };
    const double a = g * i;
    AxisHash h{};
    h.h0 = static_cast<int32_t>(frac(a) * n);
    h.h1 = static_cast<int32_t>(frac(a + g) * n);
    h.f = static_cast<float>(coord - i);
    return h;
}

// Eases the blend weight with two parabolas that meet at 0.5: 0.25 becomes 0.125 and 0.75 becomes
// 0.875.
float smooth(float f) {
    return f > 0.5f ? 1 - 2 * (1 - f) * (1 - f) : 2 * f * f;
}

}  // namespace

// Blends the table values of the eight cell corners, first along z, then y, then x.
float solidNoise(const float* T, float x, float y, float z) {
    // NaN and infinity have no usable cell, and converting them to an integer in hashAxis would be
    // undefined.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return T[0];
    const AxisHash hx = hashAxis(x, 173), hy = hashAxis(y, 263), hz = hashAxis(z, 337);
    // The mask bounds the index to 0 through 726 even when the offsets of negative coordinates add
    // up to a negative sum, so T needs at least 727 entries.
    auto v = [T](int32_t a, int32_t b, int32_t c) { return T[(a + b + c) & 726]; };
    const float sx = smooth(hx.f), sy = smooth(hy.f), sz = smooth(hz.f);
    auto lerp = [](float a, float b, float w) { return a * (1 - w) + b * w; };
    const int32_t xs[2] = {hx.h0, hx.h1}, ys[2] = {hy.h0, hy.h1};
    float alongY[2];
    for (int ix = 0; ix < 2; ++ix) {
        float alongZ[2];
        for (int iy = 0; iy < 2; ++iy)
            alongZ[iy] = lerp(v(xs[ix], ys[iy], hz.h0), v(xs[ix], ys[iy], hz.h1), sz);
        alongY[ix] = lerp(alongZ[0], alongZ[1], sy);
    }
    return lerp(alongY[0], alongY[1], sx);
}

// Treats p as a row vector with w = 1, so the translation sits in m[12] to m[14]. Skipping zero
// factors keeps 0 times infinity from turning the sum into NaN. The result is built in r, so out
// may be the same array as p.
void shaderTransformPoint(const float m[16], const float p[3], float out[3]) {
    float r[4];
    for (int c = 0; c < 4; ++c) {
        float s = m[12 + c];
        for (int k = 0; k < 3; ++k)
            if (p[k] != 0 && m[4 * k + c] != 0) s += p[k] * m[4 * k + c];
        r[c] = s;
    }
    // The perspective divide is skipped for w = 1, where it changes nothing, and for w = 0, where
    // it would divide by zero.
    if (r[3] != 0 && r[3] != 1.0f)
        for (int c = 0; c < 3; ++c) r[c] /= r[3];
    std::memcpy(out, r, 3 * sizeof(float));
}

// Uses only the upper 3x3 part of m, as directions ignore translation, and scales the result to
// unit length. The caller supplies a matrix that suits normals; nothing is inverted or transposed
// here.
void shaderTransformNormal(const float m[16], const float v[3], float out[3]) {
    float r[3];
    for (int c = 0; c < 3; ++c) {
        float s = 0;
        for (int k = 0; k < 3; ++k)
            if (v[k] != 0 && m[4 * k + c] != 0) s += v[k] * m[4 * k + c];
        r[c] = s;
    }
    const float inv = 1.0f / std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    for (int c = 0; c < 3; ++c) out[c] = r[c] * inv;
}

}  // namespace vlr
