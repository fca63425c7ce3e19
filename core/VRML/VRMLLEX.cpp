// The lexer. Holds: characters are signed, so a 0xFF byte reads as the end
// of input, as does every byte from 128 up inside a number; token texts are
// cut at 1023 characters (the rest of a long word or string is read and
// dropped); a string ends at the end of input with what it has.
#include "core/VRML/VRMLLEX.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/VRML/VRMLHASH.h"
#include "core/VRML/VRMLINPT.h"
#include "core/VRML/VRMLTOKS.h"

namespace {

constexpr int32_t kTextMax = kVRMLTokenTextSize - 1;

// Character classes by table (bytes from 128 up are negative chars and in
// no class).
enum : uint8_t { kSpace = 1, kWord = 2, kPunct = 4, kNumEnd = 8, kQuickEnd = 16 };
struct CharClasses {
    uint8_t c[128];
};
constexpr CharClasses makeClasses() {
    CharClasses t{};
    for (int ch = 0; ch < 128; ++ch) {
        bool alnum =
            (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        if (ch == ' ' || (ch >= '\t' && ch <= '\r')) t.c[ch] |= kSpace;
        if (alnum || ch == '_' || ch == '=' || ch == '-') t.c[ch] |= kWord;
    }
    for (const char* p = ".$%^&*+/:?"; *p; ++p) t.c[static_cast<int>(*p)] |= kPunct;
    for (const char* p = " \"#&',[\\]{}"; *p; ++p) t.c[static_cast<int>(*p)] |= kNumEnd | kQuickEnd;
    // Where the full scan also ends a number and puts the byte back: the
    // white space it breaks at, a sign not after an exponent, a second
    // point.
    for (const char* p = "\t\n\r+-."; *p; ++p) t.c[static_cast<int>(*p)] |= kQuickEnd;
    return t;
}
constexpr CharClasses kClass = makeClasses();

bool is(int32_t c, uint8_t cls) {
    return c >= 0 && c < 128 && (kClass.c[c] & cls);
}
bool isWordPunct(int32_t c) {
    return c > 0 && is(c, kPunct);
}
bool isWordChar(int32_t c) {
    return c > 0 && is(c, kWord);
}

bool gQuickNumbers = true;

// The next byte: from the read-ahead while it lasts (the source promises
// that bytes [pos, len) of its buffer come next), else through getc.
inline int32_t readChar(VRMLParseState* s) {
    VRMLInputSource* in = s->input;
    int32_t c = in->pos < in->len ? in->buf[in->pos++] : in->getc(in);
    if (c == '\n') {
        s->line++;
        in->line++;
    }
    return static_cast<signed char>(c);
}

// Skips white space in the read-ahead, its line ends counted in lines; the
// first other byte's place, or null at the end of the read-ahead.
inline const uint8_t* skipSpaceInPlace(const uint8_t* p, const uint8_t* end, int32_t* lines) {
    constexpr uint64_t kSpaces = 0x2020202020202020ull;
    for (;;) {
        // Runs of blanks (indentation) eight at a time.
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if (word != kSpaces) break;
            p += 8;
        }
        if (p == end) return nullptr;
        const uint8_t b = *p;
        if (b >= 128 || !(kClass.c[b] & kSpace)) return p;
        *lines += b == '\n';
        ++p;
    }
}

// Skips white space and gives the first byte after it, read: the bytes of
// the read-ahead are looked at in place, lines counted as readChar counts
// them.
int32_t skipSpace(VRMLParseState* s) {
    VRMLInputSource* in = s->input;
    for (;;) {
        int32_t lines = 0;
        const uint8_t* p = skipSpaceInPlace(in->buf + in->pos, in->buf + in->len, &lines);
        s->line += lines;
        in->line += lines;
        if (p) {
            in->pos = static_cast<int32_t>(p + 1 - in->buf);
            return static_cast<signed char>(*p);
        }
        in->pos = in->len;
        const int32_t c = readChar(s);
        if (!is(c, kSpace)) return c;
    }
}

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Plain decimal text ("-12", "3.25", ".5") converted without the C
// library: the digits form an exact integer below 2^53 and the scale is an
// exact power of ten, so the one division rounds exactly as strtod does.
// False for anything else (exponents, hexadecimal, octal, long digit runs).
bool fastDecimal(const char* text, bool isFloat, double* out) {
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!isFloat && p[0] == '0' && p[1] != 0) return false;  // octal
    uint64_t m = 0;
    int digits = 0, scale = 0;
    bool point = false;
    for (; *p; ++p) {
        if (*p == '.' && !point) {
            point = true;
            continue;
        }
        if (*p < '0' || *p > '9') return false;
        if (++digits > 15) return false;
        m = m * 10 + static_cast<uint64_t>(*p - '0');
        if (point) ++scale;
    }
    if (digits == 0) return false;
    double v = static_cast<double>(m) / kPow10[scale];
    *out = negative ? -v : v;
    return true;
}

// The common number, first already taken and the rest from p on: a sign
// or none, 1 to 15 digits with one point or none, no exponent, no integer
// with a leading 0 (octal), ended by a byte at which the full scan ends a
// number and puts it back (kQuickEnd). Gives the place of that byte (the
// number's kind and fastDecimal's value set), or null for anything else
// (the end of the read-ahead included).
inline const uint8_t* plainNumber(int32_t first, const uint8_t* const start,
                                  const uint8_t* const end, bool* isFloat, double* value) {
    const uint8_t* p = start;
    const bool sign = first == '-' || first == '+';
    bool point = first == '.';
    uint64_t m = 0;  // wraps past 19 digits, but then the number is refused
    int32_t digits = 0, scale = 0;
    if (!sign && !point) {
        m = static_cast<uint64_t>(first - '0');
        digits = 1;
    }
    const uint8_t* run = p;
    while (p < end && static_cast<uint8_t>(*p - '0') < 10) m = m * 10 + (*p++ - '0');
    digits += static_cast<int32_t>(p - run);
    if (point) {
        scale = static_cast<int32_t>(p - run);
    } else if (p < end && *p == '.') {
        point = true;
        run = ++p;
        while (p < end && static_cast<uint8_t>(*p - '0') < 10) m = m * 10 + (*p++ - '0');
        scale = static_cast<int32_t>(p - run);
        digits += scale;
    }
    if (p == end || *p >= 128 || !(kClass.c[*p] & kQuickEnd)) return nullptr;
    if (digits == 0 || digits > 15) return nullptr;
    const int32_t lead = sign ? start[0] : first;
    if (!point && lead == '0' && digits > 1) return nullptr;
    const double v = static_cast<double>(m) / kPow10[scale];
    *value = first == '-' ? -v : v;
    *isFloat = point;
    return p;
}

// The common number read straight from the read-ahead (plainNumber), first
// already taken. Its ending byte stays unread, so the position and the
// line count are the full scan's. False, with nothing read, for anything
// else: the full scan reads it.
bool quickNumber(VRMLParseState* s, int32_t first, VRMLTokenRecord* t) {
    VRMLInputSource* in = s->input;
    bool isFloat = false;
    double v = 0;
    const uint8_t* p = plainNumber(first, in->buf + in->pos, in->buf + in->len, &isFloat, &v);
    if (!p) return false;
    if (isFloat) {
        t->kind = VRMLTOK_FLOAT;
        t->value.f = static_cast<float>(v);
    } else {
        t->kind = VRMLTOK_LONG;
        t->value.i = static_cast<int32_t>(static_cast<long>(v));
    }
    in->pos = static_cast<int32_t>(p - in->buf);
    return true;
}

// Reads the rest of a word whose first n characters are in t's text.
void scanWord(VRMLParseState* s, VRMLTokenRecord* t, int32_t n, int32_t last) {
    char* text = t->value.text;
    int32_t c = last;
    for (;;) {
        if (t->kind == VRMLTOK_ID && isWordPunct(c)) t->kind = VRMLTOK_STRING;
        c = readChar(s);
        if (isWordChar(c) || isWordPunct(c)) {
            if (n < kTextMax) text[n++] = static_cast<char>(c);
            continue;
        }
        break;
    }
    VRMLUnreadChar(s, c);
    text[n] = 0;
    int32_t kind = static_cast<int32_t>(t->kind);
    VRMLHashLookup(s->keywords, text, &kind);
    t->kind = static_cast<uint32_t>(kind);
}

// A quoted string; a backslash before a quote becomes the quote. Past the
// 1023 characters kept, the rest is read and dropped by the same rule, so
// an escaped quote there never ends the string.
void scanString(VRMLParseState* s, VRMLTokenRecord* t) {
    char* text = t->value.text;
    int32_t n = 0;
    int32_t last = 0;  // the string's last character, kept or dropped
    bool lastKept = false;
    for (;;) {
        int32_t c = readChar(s);
        if (c == -1) break;
        if (c == '"') {
            if (last == '\\') {
                if (lastKept) text[n - 1] = '"';
                last = '"';
                continue;
            }
            break;
        }
        lastKept = n < kTextMax;
        if (lastKept) text[n++] = static_cast<char>(c);
        last = c;
    }
    text[n] = 0;
    t->kind = VRMLTOK_STRING;
}

// Kept out of line: its text buffer would otherwise make every token's
// call set up a kilobyte of stack.
[[gnu::noinline]] void scanNumber(VRMLParseState* s, VRMLTokenRecord* t, int32_t first) {
    char buf[kVRMLTokenTextSize];
    buf[0] = static_cast<char>(first);
    int32_t n = 1;
    if (VRMLScanNumber(s, buf, &n) == 1) {
        memcpy(t->value.text, buf, static_cast<size_t>(n) + 1);
        t->kind = VRMLTOK_ID;
        // The word scan goes on from the last character already read.
        for (int32_t i = 0; i < n; ++i)
            if (isWordPunct(static_cast<unsigned char>(buf[i]))) t->kind = VRMLTOK_STRING;
        scanWord(s, t, n, n > 0 ? static_cast<unsigned char>(buf[n - 1]) : 0);
        return;
    }
    char* end = nullptr;
    errno = 0;
    bool pointOrExponent = false;
    for (const char* p = buf; *p; ++p) pointOrExponent |= *p == '.' || *p == 'e' || *p == 'E';
    bool isFloat = !(buf[1] == 'x' || buf[1] == 'X' || !pointOrExponent);
    double quick = 0;
    if (fastDecimal(buf, isFloat, &quick)) {
        if (isFloat) {
            t->kind = VRMLTOK_FLOAT;
            t->value.f = static_cast<float>(quick);
        } else {
            t->kind = VRMLTOK_LONG;
            t->value.i = static_cast<int32_t>(static_cast<long>(quick));
        }
        return;
    }
    if (!isFloat) {
        long v = strtol(buf, &end, 0);
        t->kind = VRMLTOK_LONG;
        t->value.i = static_cast<int32_t>(v);
    } else {
        double v = strtod(buf, &end);
        t->kind = VRMLTOK_FLOAT;
        t->value.f = static_cast<float>(v);
    }
    if (end == buf || *end != 0) {
        t->kind = VRMLTOK_ERROR;
        memcpy(t->value.text, buf, static_cast<size_t>(n) + 1);
    }
}

}  // namespace

int32_t VRMLReadChar(VRMLParseState* s) {
    return readChar(s);
}

bool VRMLLexListElement(VRMLParseState* s, int32_t count, bool integers, void* out) {
    if (!gQuickNumbers) return false;
    VRMLInputSource* in = s->input;
    const uint8_t* p = in->buf + in->pos;
    const uint8_t* const end = in->buf + in->len;
    int32_t lines = 0;  // taken only with the whole element
    for (int32_t i = 0; i < count; ++i) {
        p = skipSpaceInPlace(p, end, &lines);
        if (!p) return false;
        const int32_t c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+')) return false;
        bool isFloat = false;
        double v = 0;
        p = plainNumber(c, p + 1, end, &isFloat, &v);
        if (!p || (integers && isFloat)) return false;
        // As the tokens give them: an integer through its 32 bits.
        const int32_t asLong = isFloat ? 0 : static_cast<int32_t>(static_cast<long>(v));
        if (integers)
            static_cast<int32_t*>(out)[i] = asLong;
        else
            static_cast<float*>(out)[i] =
                isFloat ? static_cast<float>(v) : static_cast<float>(asLong);
    }
    p = skipSpaceInPlace(p, end, &lines);
    if (!p || *p != ',') return false;
    in->pos = static_cast<int32_t>(p + 1 - in->buf);
    s->line += lines;
    in->line += static_cast<uint32_t>(lines);
    return true;
}

void VRMLLexerUseQuickNumbers(int32_t on) {
    gQuickNumbers = on != 0;
}

void VRMLUnreadChar(VRMLParseState* s, int32_t c) {
    if (c == '\n') {
        s->line--;
        s->input->line--;
    }
    s->input->ungetc(s->input, c < 0 ? -1 : c);
}

void VRMLSkipLine(VRMLParseState* s) {
    for (int32_t c = readChar(s); c != '\n' && c != -1; c = readChar(s)) {
    }
}

int32_t VRMLScanNumber(VRMLParseState* s, char* buf, int32_t* length) {
    int32_t n = *length;
    bool hex = false, point = buf[0] == '.', exponent = false;
    int32_t mark = -1;  // position of the last "e" or "x"
    int32_t result = 2;
    int32_t c;
    for (;;) {
        c = readChar(s);
        if (c == '\r' || c == '\t' || c == '\n') break;
        if (c < 14) {
            result = 1;
            break;
        }
        if (is(c, kNumEnd)) break;
        if (c == '+' || c == '-') {
            char prev = buf[n - 1];
            if ((prev == 'e' || prev == 'E') && !hex) {
                // continues the exponent
            } else {
                break;
            }
        } else if (c == '.') {
            if (point || exponent || hex) break;
            point = true;
        } else if (c >= 0 && isdigit(c)) {
        } else if ((c >= 'A' && c <= 'D') || c == 'F' || (c >= 'a' && c <= 'd') || c == 'f') {
            if (!hex) {
                result = 1;
                break;
            }
        } else if (c == 'E' || c == 'e') {
            if (!hex) {
                if (exponent) {
                    result = 1;
                    break;
                }
                exponent = true;
                mark = n;
            }
        } else if (c == 'X' || c == 'x') {
            if (n == 1 && !point) {
                hex = true;
                mark = n;
            } else {
                result = 1;
                break;
            }
        } else {
            result = 1;
            break;
        }
        if (n >= kTextMax) {
            result = 1;
            break;
        }
        buf[n++] = static_cast<char>(c);
    }
    VRMLUnreadChar(s, c);
    if (result == 2 && mark >= 0 && mark == n - 1) {
        VRMLUnreadChar(s, static_cast<unsigned char>(buf[n - 1]));
        --n;
        result = 1;
    }
    buf[n] = 0;
    *length = n;
    return result;
}

void VRMLNextToken(VRMLParseState* s, VRMLTokenRecord* t) {
    for (;;) {
        t->kind = VRMLTOK_ERROR;
        int32_t c = skipSpace(s);
        if (c == -1) {
            t->kind = VRMLTOK_EOF;
            t->value.text[0] = 0;
            return;
        }
        if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+') {
            if (gQuickNumbers && quickNumber(s, c, t)) return;
            return scanNumber(s, t, c);
        }
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
            t->kind = VRMLTOK_ID;
            t->value.text[0] = static_cast<char>(c);
            return scanWord(s, t, 1, c);
        }
        t->value.text[0] = static_cast<char>(c);
        t->value.text[1] = 0;
        switch (c) {
            case ',':
                t->kind = VRMLTOK_COMMA;
                return;
            case ')':
                t->kind = VRMLTOK_RPAREN;
                return;
            case '(':
                t->kind = VRMLTOK_LPAREN;
                return;
            case '[':
                t->kind = VRMLTOK_LBRACKET;
                return;
            case ']':
                t->kind = VRMLTOK_RBRACKET;
                return;
            case '{':
                t->kind = VRMLTOK_LCURLY;
                return;
            case '|':
                t->kind = VRMLTOK_BAR;
                return;
            case '}':
                t->kind = VRMLTOK_RCURLY;
                return;
            case '~':
                t->kind = VRMLTOK_TILDE;
                return;
            case '"':
                return scanString(s, t);
            case '#':
                VRMLSkipLine(s);
                continue;
            default:
                return;  // VRMLTOK_ERROR
        }
    }
}
