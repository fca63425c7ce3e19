// Small array and text helpers; see arrayutil.h.
#include "core/base/arrayutil.h"

int32_t floatArrayCompare(const float* a, const float* b, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        // A NaN on either side counts as a difference and gives -1, since the greater-than test
        // fails too.
        if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    }
    return 0;
}

int32_t strCopyBounded(const char* src, char* dst, int32_t capacity) {
    if (capacity <= 1) {
        if (capacity == 1) dst[0] = 0;
        return 0;
    }
    int32_t n = 0;
    // The bound is tested first, so src is not read beyond its first capacity - 1 characters.
    while (n < capacity - 1 && src[n]) {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = 0;
    return n;
}

uint16_t timeDosDate() {
    return 0;
}
uint16_t timeDosTime() {
    return 0;
}
