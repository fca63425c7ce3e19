// Scan engine. Reads straight from a C file (or a text) one character at a
// time and pushes back at most one character per field; allocates nothing.
// Floats are collected into a stack buffer of the field width.
#include "core/base/io/scan.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {
// Reads scanf-like fields from a C file or a text and turns digit strings into doubles. Both entry
// points wrap their source in an Input and pass it to engine, which walks the format, sends number
// fields to scanInt and scanFloat, and stores results through the variable arguments. A parser
// sees the end of its field only by reading one character too many, so it must hand that one back
// with unget, or the next field and the count behind %n would be off. Float fields are gathered
// first, then converted by strToDouble, which scales with strPow10.
struct Input {
    // A non-null file is the source; otherwise characters come from text, which must end in a zero
    // byte.
    FILE* file;
    const char* text;
    int32_t used;  // characters consumed, for %n
    int get() {
        int c;
        if (file) {
            c = getc_unlocked(file);
        } else {
            // The cast keeps bytes from 0x80 up positive, so none is mistaken for EOF. At the
            // terminator text does not advance, so further calls keep returning EOF.
            c = *text ? static_cast<unsigned char>(*text++) : EOF;
        }
        if (c != EOF) ++used;
        return c;
    }
    // c must be the character get returned last, because a text just steps back without looking at
    // c. EOF was never counted, so it is ignored and callers may hand back whatever ended their
    // field.
    void unget(int c) {
        if (c == EOF) return;
        --used;
        if (file) {
            ungetc(c, file);
        } else {
            --text;
        }
    }
    int peek() {
        int c = get();
        unget(c);
        return c;
    }
};

bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void skipSpace(Input& in) {
    int c;
    do {
        c = in.get();
    } while (isSpace(c));
    in.unget(c);
}

// A digit too large for the base gives -1 as well, so '8' ends an octal field and 'f' a decimal
// one.
int digitValue(int c, int base) {
    int v;
    if (c >= '0' && c <= '9') {
        v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        v = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        v = c - 'A' + 10;
    } else {
        return -1;
    }
    return v < base ? v : -1;
}

// Reads an integer of the base (0: decimal, or hex after 0x); false when
// no digit was taken.
bool scanInt(Input& in, int base, int32_t width, uint32_t* out) {
    skipSpace(in);
    int32_t taken = 0;
    bool negative = false;
    int c = in.get();
    // The sign uses up one character of the width.
    if ((c == '+' || c == '-') && taken < width) {
        negative = c == '-';
        ++taken;
        c = in.get();
    }
    if (base == 0 || base == 16) {
        if (c == '0' && taken < width) {
            int next = in.get();
            // The prefix is taken only if a hex digit follows and still fits the width: on "0x1",
            // %3i gives 1, while %2i gives 0 and leaves "x1" unread.
            if ((next == 'x' || next == 'X') && taken + 2 < width &&
                digitValue(in.peek(), 16) >= 0) {
                base = 16;
                taken += 2;
                c = in.get();
            } else {
                in.unget(next);
                if (base == 0) base = 10;
            }
        } else if (base == 0) {
            base = 10;
        }
    }
    if (taken >= width || digitValue(c, base) < 0) {
        in.unget(c);
        return false;
    }
    // Unsigned arithmetic wraps modulo 2^32 without an error, so 4294967295 read by %d arrives as
    // -1. Negation is done the same way: -5 is stored as 0xFFFFFFFB.
    uint32_t value = 0;
    while (taken < width && digitValue(c, base) >= 0) {
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digitValue(c, base));
        ++taken;
        c = in.get();
    }
    in.unget(c);
    *out = negative ? 0u - value : value;
    return true;
}

// Collects a float field; false when it is empty.
bool scanFloat(Input& in, int32_t width, double* out) {
    skipSpace(in);
    // One byte more than the width cap below, for the terminator.
    char buf[1025];
    if (width > 1024) width = 1024;
    int32_t n = 0;
    bool point = false, exponent = false, signOk = true;
    int c = in.get();
    // signOk holds only at the start and right after the exponent letter, so "1.5e-3" is taken
    // whole while "1-2" stops at the minus. A second point, a second exponent letter or a point
    // inside the exponent also ends the field.
    while (n < width && c != EOF) {
        if (c >= '0' && c <= '9') {
            signOk = false;
        } else if (c == '.' && !point && !exponent) {
            point = true;
            signOk = false;
        } else if ((c == 'e' || c == 'E') && !exponent && n > 0) {
            exponent = true;
            signOk = true;
        } else if ((c == '+' || c == '-') && signOk) {
            signOk = false;
        } else {
            break;
        }
        buf[n++] = static_cast<char>(c);
        c = in.get();
    }
    in.unget(c);
    if (n == 0) return false;
    buf[n] = 0;
    *out = strToDouble(buf, nullptr);
    return true;
}

// Storing conversions take their pointers from args in format order. Text targets are fetched
// before the field is read, number targets only after it succeeded; a failed field ends the scan,
// so no later pointer is taken out of step.
int32_t engine(Input& in, const char* f, va_list args) {
    int32_t assigned = 0;
    while (*f) {
        unsigned char fc = static_cast<unsigned char>(*f);
        // White space in the format matches any amount in the input, including none.
        if (isSpace(fc)) {
            skipSpace(in);
            ++f;
            continue;
        }
        // "%%" is compared like an ordinary character. Literals do not skip white space first, and
        // a mismatch goes back to the input and ends the scan.
        if (fc != '%' || f[1] == '%') {
            if (fc == '%') ++f;
            int c = in.get();
            if (c != static_cast<unsigned char>(*f)) {
                in.unget(c);
                break;
            }
            ++f;
            continue;
        }
        ++f;
        bool store = true;
        // A starred field is read and checked as usual but takes no argument and is not counted.
        if (*f == '*') {
            store = false;
            ++f;
        }
        int32_t width = 0;
        bool haveWidth = false;
        while (*f >= '0' && *f <= '9') {
            width = width * 10 + (*f - '0');
            // Clamping at each digit keeps the product at 1000009 or less, so a long digit run
            // cannot overflow.
            if (width > 100000) width = 100000;
            haveWidth = true;
            ++f;
        }
        char size = 0;
        if (*f == 'h' || *f == 'l' || *f == 'L') size = *f++;
        char conv = *f;
        // Leaves f on the terminator when the format ends inside a conversion.
        if (!conv) break;
        ++f;
        if (!haveWidth || width == 0) width = conv == 'c' ? 1 : 1024;
        bool ok = true;
        switch (conv) {
            case 'd':
            case 'u':
            case 'i':
            case 'o':
            case 'x':
            case 'X':
            case 'p': {
                int base = conv == 'i'                                   ? 0
                           : conv == 'o'                                 ? 8
                           : (conv == 'x' || conv == 'X' || conv == 'p') ? 16
                                                                         : 10;
                uint32_t v = 0;
                ok = scanInt(in, base, width, &v);
                if (ok && store) {
                    // Only h narrows the store: 70000 read by %hd is kept as 4464. %p writes 32
                    // bits even with h.
                    if (size == 'h' && conv != 'p') {
                        *va_arg(args, uint16_t*) = static_cast<uint16_t>(v);
                    } else {
                        *va_arg(args, uint32_t*) = v;
                    }
                    ++assigned;
                }
                break;
            }
            case 'e':
            case 'E':
            case 'f':
            case 'g':
            case 'G': {
                double v = 0;
                ok = scanFloat(in, width, &v);
                if (ok && store) {
                    if (size == 'l' || size == 'L') {
                        *va_arg(args, double*) = v;
                    } else {
                        *va_arg(args, float*) = static_cast<float>(v);
                    }
                    ++assigned;
                }
                break;
            }
            case 's': {
                skipSpace(in);
                // The target needs width + 1 bytes, which is 1025 when the format gives no width.
                // An empty field leaves it unwritten.
                char* out = store ? va_arg(args, char*) : nullptr;
                int32_t n = 0;
                int c = in.get();
                while (n < width && c != EOF && !isSpace(c)) {
                    if (out) out[n] = static_cast<char>(c);
                    ++n;
                    c = in.get();
                }
                in.unget(c);
                ok = n > 0;
                if (out && ok) {
                    out[n] = 0;
                    ++assigned;
                }
                break;
            }
            case 'c': {
                // Skips no white space and writes no terminator. If the input ends early, the
                // field still counts once one character was read.
                char* out = store ? va_arg(args, char*) : nullptr;
                int32_t n = 0;
                for (; n < width; ++n) {
                    int c = in.get();
                    if (c == EOF) break;
                    if (out) out[n] = static_cast<char>(c);
                }
                ok = n > 0;
                if (out && ok) ++assigned;
                break;
            }
            case '[': {
                // The set runs from here to the closing bracket; each
                // character listed is a member by itself (no ranges).
                const char* set = f;  // f points after '['
                bool negate = false;
                if (*set == '^') {
                    negate = true;
                    ++set;
                }
                const char* end = set;
                // A ']' in first place, also after '^', is a member and not the end: %[^]] reads
                // up to the next ']'.
                if (*end == ']') ++end;
                while (*end && *end != ']') ++end;
                size_t setLen = static_cast<size_t>(end - set);
                // An unclosed set leaves f on the terminator, which makes it the last field.
                f = *end ? end + 1 : end;
                char* out = store ? va_arg(args, char*) : nullptr;
                int32_t n = 0;
                int c = in.get();
                while (n < width && c != EOF) {
                    bool member = std::memchr(set, c, setLen) != nullptr;
                    if (member == negate) break;
                    if (out) out[n] = static_cast<char>(c);
                    ++n;
                    c = in.get();
                }
                in.unget(c);
                ok = n > 0;
                if (out && ok) {
                    out[n] = 0;
                    ++assigned;
                }
                break;
            }
            case 'n':
                // Characters pushed back are not included: after %d on "12 x" this stores 2.
                if (store) *va_arg(args, int32_t*) = in.used;
                break;
            default:
                break;  // unknown letters are skipped
        }
        // The breaks above leave only the switch; this one ends the scan.
        if (!ok) break;
    }
    // %d gives 0 on "abc", where input remains, but -1 on an empty input.
    if (assigned == 0 && in.peek() == EOF) return -1;
    return assigned;
}
}  // namespace

int32_t strmScanEngine(FILE* file, const char* format, va_list args) {
    Input in{file, nullptr, 0};
    va_list copy;
    // engine consumes the list it is given; working on a copy leaves the caller's own list where
    // it was.
    va_copy(copy, args);
    int32_t rc = engine(in, format, copy);
    va_end(copy);
    return rc;
}

int32_t strScanText(const char* text, const char* format, ...) {
    Input in{nullptr, text, 0};
    va_list args;
    va_start(args, format);
    int32_t rc = engine(in, format, args);
    va_end(args);
    return rc;
}

// n of zero or less gives 1, and 3 gives 1000. From 309 on the result is infinity, which
// strToDouble uses as a divisor to bring a value down to zero.
double strPow10(int32_t n) {
    double v = 1.0;
    // Stops once the value is infinite, so a hostile exponent cannot hang.
    for (int32_t i = 0; i < n && v <= 1.7976931348623157e308; ++i) v *= 10.0;
    return v;
}

double strToDouble(const char* text, char** end) {
    const char* p = text;
    while (isSpace(static_cast<unsigned char>(*p))) ++p;
    // Set before any check, so text without a number leaves *end at its very start, before the
    // skipped white space.
    if (end) *end = const_cast<char*>(text);
    if (!*p || !(*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9'))) return 0.0;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Returned with the number's sign when overflow is flagged, together with ERANGE. Success
    // leaves errno alone, so a caller that tests it must clear it first.
    const double kHuge = 8e18;
    // Integer digits, summed from the last to the first.
    const char* first = p;
    while (*p >= '0' && *p <= '9') ++p;
    double value = 0.0;
    bool range = false;
    double place = 1.0;
    // "123" is summed as 3 + 20 + 100, with place growing tenfold per digit.
    for (const char* q = p; q > first;) {
        --q;
        double before = value;
        value += (*q - '0') * place;
        place *= 10.0;
        if (!(value >= before)) range = true;
    }
    if (*p == '.') {
        ++p;
        // Each further digit counts a tenth of the one before: ".25" adds 2/10, then 5/100.
        double div = 10.0;
        while (*p >= '0' && *p <= '9') {
            value += (*p - '0') / div;
            div *= 10.0;
            ++p;
        }
    }
    if (*p == 'e' || *p == 'E') {
        // q looks ahead and p follows only once an exponent digit is found, so "2e+" gives 2 with
        // *end at the 'e'.
        const char* q = p + 1;
        bool expNeg = false;
        if (*q == '+' || *q == '-') expNeg = *q++ == '-';
        if (*q >= '0' && *q <= '9') {
            // 64 bits hold the one step past INT32_MAX that sets expOverflow; without that flag e
            // fits the cast to int32_t below.
            int64_t e = 0;
            bool expOverflow = false;
            // Digits past the range are still taken, no longer added.
            while (*q >= '0' && *q <= '9') {
                if (!expOverflow) {
                    e = e * 10 + (*q - '0');
                    if (e > INT32_MAX) expOverflow = true;
                }
                ++q;
            }
            p = q;
            if (expOverflow) {
                errno = ERANGE;
                if (end) *end = const_cast<char*>(p);
                if (expNeg) return 0.0;
                return negative ? -kHuge : kHuge;
            }
            double scale = strPow10(static_cast<int32_t>(e));
            if (expNeg) {
                double before = value;
                value /= scale;
                // A nonzero value divided down to zero, such as 1e-400, reports ERANGE; a true
                // zero such as 0e-5 does not.
                if (before != 0.0 && value == 0.0) {
                    errno = ERANGE;
                    if (end) *end = const_cast<char*>(p);
                    return 0.0;
                }
            } else {
                double before = value;
                value *= scale;
                if (!(value >= before)) range = true;
            }
        }
    }
    if (end) *end = const_cast<char*>(p);
    if (range) {
        errno = ERANGE;
        return negative ? -kHuge : kHuge;
    }
    return negative ? -value : value;
}
