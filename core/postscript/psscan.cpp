// Scanner: one token per call from a file or a string object. A string
// source is consumed in place (its value advances, its length shrinks).
// Strings are written straight into the free space above the VM top and
// allocated in place; procedure elements are gathered on the operand stack
// and copied once into their array. Holds: an error leaves the source
// consumed up to the failure and the operand stack as it was.
#include <cstdlib>
#include <cstring>

#include "core/postscript/ps_internal.h"

namespace {
// Turns characters into objects, one token per psScanToken call, reading files and strings alike
// through get and unget. The first character picks the path: strings go to ScratchWriter, braces
// to scanProcedure, and what remains to scanNameOrNumber, which tries psParseNumber before making
// a name. scanProcedure and psScanToken call each other for nested procedures, with depth both
// limiting the recursion and serving as the prompt value for file reads. Procedure elements rest
// on the operand stack that running programs use, so its height must be restored on each way out.
struct Source {
    PsObject* obj;
    bool file;
};

inline int32_t get(Source& s, int32_t prompt) {
    if (s.file) return psGetc(s.obj, prompt);
    if (s.obj->len == 0) return -1;
    const int32_t c = *psVmPtr(s.obj->val);
    ++s.obj->val;
    --s.obj->len;
    return c;
}

// Undoes just the last get. For a string it steps back over a byte still in place, and the end
// mark -1 must not move it, since get did not advance there.
inline void unget(Source& s, int32_t c) {
    if (s.file) {
        psUngetc(s.obj, c);
    } else if (c != -1) {
        --s.obj->val;
        ++s.obj->len;
    }
}

inline bool isWhite(int32_t c) {
    return c == ' ' || c == '\t' || c == '\n';
}

inline bool isDelimiter(int32_t c) {
    switch (c) {
        // End of input counts as a delimiter, so a name or number may be the last thing in a
        // source.
        case -1:
        case '%':
        case '(':
        case ')':
        case '/':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
            return true;
        default:
            return false;
    }
}

// Restores the operand stack height when a procedure scan fails.
struct StackGuard {
    int32_t height;
    bool armed = true;
    ~StackGuard() {
        if (armed) gPs.osCount = height;
    }
};

// Bytes go to the scratch space above the VM top; n counts them so far.
class ScratchWriter {
  public:
    ~ScratchWriter() {
        // Left without finish, as when an error ends the scan, the bytes written above the VM top
        // are scrubbed.
        if (!finished_) psVmScrubScratch(n_);
    }
    void put(uint8_t b) {
        // A string's length field has 16 bits, so 65535 bytes is the most it can describe.
        if (n_ >= 65535) psError(psErrLimitCheck);
        if (n_ >= avail_) {
            // psVmScratch answers with the address after the n_ bytes already written; taking n_
            // off gives the start, so p_[n_] is the next free byte. The room left is then read
            // again from the current segment.
            p_ = psVmScratch(n_, 256) - n_;
            const PsSegment& s = gPsVm.seg[gPsVm.current];
            avail_ = s.end - s.top;
            if (avail_ > 65535) avail_ = 65535;
        }
        p_[n_++] = b;
    }
    PsObject finish() {
        finished_ = true;
        // Claims the bytes where they already lie, so nothing may allocate VM between the first
        // put and this call.
        const VmRef r = psVmAlloc(n_);
        return PsObject{psTypeString, 0, static_cast<uint16_t>(n_), r};
    }

  private:
    uint8_t* p_ = nullptr;
    uint32_t n_ = 0;
    uint32_t avail_ = 0;
    bool finished_ = false;
};

inline bool isOctal(int32_t c) {
    return c >= '0' && c <= '7';
}

PsObject scanString(Source& s) {
    ScratchWriter w;
    // The opening parenthesis has been consumed by psScanToken. Balanced inner ones are kept as
    // text, so (a(b)c) yields a(b)c.
    int32_t level = 1;
    for (;;) {
        int32_t c = get(s, -1);
        if (c == -1) psError(psErrSyntaxError);
        if (c == '\\') {
            c = get(s, -1);
            switch (c) {
                case -1:
                    psError(psErrSyntaxError);
                case '\n':
                    // A backslash before a line end joins the lines: neither character reaches the
                    // string.
                    continue;
                case 'n':
                    c = 10;
                    break;
                case 'r':
                    c = 13;
                    break;
                case 't':
                    c = 9;
                    break;
                case 'b':
                    c = 8;
                    break;
                case 'f':
                    c = 12;
                    break;
                default:
                    // Up to three octal digits make one byte. \53x gives 43 and leaves the x to be
                    // read next; \777 is 511, cut to 255. Other characters, parentheses and
                    // backslash included, stand for themselves and do not touch the nesting level.
                    if (isOctal(c)) {
                        int32_t v = c - '0';
                        for (int32_t k = 0; k < 2; ++k) {
                            const int32_t d = get(s, -1);
                            if (!isOctal(d)) {
                                unget(s, d);
                                break;
                            }
                            v = v * 8 + (d - '0');
                        }
                        c = v & 0xFF;
                    }
                    break;
            }
        } else if (c == '(') {
            ++level;
        } else if (c == ')') {
            if (--level == 0) break;
        }
        w.put(static_cast<uint8_t>(c));
    }
    return w.finish();
}

int32_t nextHexDigit(Source& s, bool second, bool* end) {
    int32_t c;
    do c = get(s, -1);
    while (isWhite(c));
    // Returning 0 at the closing bracket pads an odd last digit: <ABC> becomes the bytes AB and
    // C0.
    if (c == '>') {
        *end = true;
        return 0;
    }
    const int32_t d = c == -1 ? 99 : psDigitValue(c);
    if (d >= 16) psError(psErrSyntaxError);
    (void)second;
    return d;
}

PsObject scanHex(Source& s) {
    ScratchWriter w;
    for (;;) {
        bool end = false;
        const int32_t hi = nextHexDigit(s, false, &end);
        // Ending before a first digit adds no byte, so <> is an empty string.
        if (end) break;
        const int32_t lo = nextHexDigit(s, true, &end);
        w.put(static_cast<uint8_t>(hi << 4 | lo));
        if (end) break;
    }
    return w.finish();
}

void scanProcedure(PsObject* out, Source& s, int32_t depth) {
    if (depth >= kPsDepthMax) psError(psErrLimitCheck);
    StackGuard guard{gPs.osCount};
    const int32_t start = gPs.osCount;
    for (;;) {
        const int32_t c = get(s, depth + 1);
        if (c == -1) psError(psErrSyntaxError);
        // Blanks and comments are eaten here and not left to psScanToken, which would pass over
        // them and then raise syntaxerror at the closing brace.
        if (isWhite(c)) continue;
        if (c == '%') {
            int32_t d;
            do d = get(s, depth + 1);
            while (d != '\n' && d != -1);
            if (d == -1) psError(psErrSyntaxError);
            continue;
        }
        if (c == '}') break;
        unget(s, c);
        if (gPs.osCount >= kPsOpStackMax) psError(psErrStackOverflow);
        // The slot is claimed before the nested scan, which gathers its own elements above it and
        // drops back to this height. In {1 {2} 3} the inner procedure is finished first and fills
        // the second of three slots.
        PsObject* slot = &gPs.os[gPs.osCount++];
        *slot = PsObject{};
        if (!psScanToken(slot, s.obj, depth + 1)) psError(psErrSyntaxError);
    }
    const int32_t n = gPs.osCount - start;
    PsObject proc;
    if (gPsVm.packing) {
        proc = PsObject{psTypePacked, psAttrExec | psAttrNoWrite, static_cast<uint16_t>(n),
                        psPackArray(&gPs.os[start], n)};
    } else {
        const VmRef r = psVmAlloc(static_cast<uint32_t>(n) * 8u);
        if (n > 0) std::memcpy(psVmPtr(r), &gPs.os[start], static_cast<size_t>(n) * 8u);
        proc = PsObject{psTypeArray, psAttrExec, static_cast<uint16_t>(n), r};
    }
    // Set by hand before the guard is disarmed: the elements now live in VM, and the stack must
    // look as it did at the opening brace.
    gPs.osCount = start;
    guard.armed = false;
    *out = proc;
}

void scanNameOrNumber(PsObject* out, Source& s, int32_t c, int32_t depth) {
    bool literal = false, immediate = false;
    if (c == '/') {
        literal = true;
        c = get(s, depth);
        if (c == '/') {
            immediate = true;
            c = get(s, depth);
        }
    }
    char* buf = gPs.nameBuf;
    int32_t n = 0;
    for (;;) {
        if (isDelimiter(c)) {
            unget(s, c);
            break;
        }
        // The single blank that ends a token is consumed, while a delimiter is put back: 12 add
        // leaves add, but 12[ leaves the bracket.
        if (isWhite(c)) break;
        if (n >= kPsNameMax) psError(psErrLimitCheck);
        buf[n++] = static_cast<char>(c);
        c = get(s, depth);
    }
    // The added blank is the end mark psParseNumber tests for, and the zero byte stops strtod;
    // nameBuf must have room for both after kPsNameMax characters.
    buf[n] = ' ';
    buf[n + 1] = 0;
    // A leading slash rules out a number, so /12 is a name.
    if (!literal && psParseNumber(out, buf)) return;
    psMakeName(out, buf, n, literal ? 0 : psAttrExec);
    if (immediate) {
        PsObject v;
        // For a double slash the value found now replaces the name, so later redefinitions do not
        // affect what was scanned.
        if (psLookup(out, &v) < 0) psError(psErrUndefined);
        *out = v;
    }
}
}  // namespace

// 99 lies above the highest base, 36, so callers reject bad characters with a single comparison
// against their base.
int32_t psDigitValue(int32_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return 99;
}

// Answers 0 when the text is not a number, and the caller then makes a name of it. The text must
// end in a blank followed by a zero byte.
int32_t psParseNumber(PsObject* out, const char* text) {
    const char* p = text;
    bool sign = false, neg = false;
    if (*p == '+' || *p == '-') {
        sign = true;
        neg = *p == '-';
        ++p;
    }
    uint64_t v = 0;
    int32_t digits = 0;
    bool overflow = false;
    // The negative limit is one larger, so -2147483648 stays an integer.
    const uint64_t max = neg ? 2147483648ull : 2147483647ull;
    while (*p >= '0' && *p <= '9') {
        // Once over the limit the sum is frozen so that it cannot wrap, however many digits
        // follow; such a value becomes a real further down.
        if (!overflow) {
            v = v * 10 + static_cast<uint64_t>(*p - '0');
            if (v > max) overflow = true;
        }
        ++digits;
        ++p;
    }
    if (*p != '.' && digits == 0) return 0;
    if (*p == '#') {
        if (sign || overflow || v < 1 || v > 36) return 0;
        const int32_t base = static_cast<int32_t>(v);
        ++p;
        const char* q = p;
        // The digits are all checked before any are added up, so a malformed token is a name even
        // if its value would be too big. The first test also turns down 16# with nothing after it.
        if (psDigitValue(*q) >= base) return 0;
        while (*q != ' ') {
            if (psDigitValue(static_cast<unsigned char>(*q)) >= base) return 0;
            ++q;
        }
        uint64_t acc = 0;
        for (; p < q; ++p) {
            acc = acc * static_cast<uint64_t>(base) + static_cast<uint64_t>(psDigitValue(*p));
            // Radix numbers may use the full 32 bits and are kept as a bit pattern: 16#FFFFFFFF is
            // -1, and one digit more raises limitcheck.
            if (acc > 0xFFFFFFFFull) psError(psErrLimitCheck);
        }
        *out = PsObject{psTypeInteger, 0, 0, static_cast<uint32_t>(acc)};
        return 1;
    }
    bool real = false;
    int32_t fraction = 0;
    if (*p == '.') {
        real = true;
        ++p;
        while (*p >= '0' && *p <= '9') {
            ++fraction;
            ++p;
        }
    }
    // Lets .5 and 5. through but not a lone point.
    if (digits == 0 && fraction == 0) return 0;
    if (*p == 'e' || *p == 'E') {
        real = true;
        ++p;
        if (*p == '+' || *p == '-') ++p;
        if (!(*p >= '0' && *p <= '9')) return 0;
        while (*p >= '0' && *p <= '9') ++p;
    }
    // Leftover characters make the token a name, as in 12abc or 1.2.3.
    if (*p != ' ') return 0;
    if (real || overflow) {
        *out = psMakeReal(static_cast<float>(std::strtod(text, nullptr)));
    } else {
        const int64_t s = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
        *out = psMakeInt(static_cast<int32_t>(s));
    }
    return 1;
}

// Returns 1 with a token in out, or 0 when the source ends before one begins; an end inside a
// string or procedure is a syntaxerror instead.
int32_t psScanToken(PsObject* out, PsObject* source, int32_t depth) {
    Source s{source, source->type == psTypeFile};
    if (s.file && psFileEntry(source, 1) == nullptr) psError(psErrIoError);
    if (source->attr & psAttrNoExec) psError(psErrInvalidAccess);
    for (;;) {
        const int32_t c = get(s, depth);
        switch (c) {
            case -1:
                return 0;
            case ' ':
            case '\t':
            case '\n':
                continue;
            case '%': {
                int32_t d;
                do d = get(s, depth);
                while (d != '\n' && d != -1);
                if (d == -1) return 0;
                continue;
            }
            case ')':
            case '>':
            case '}':
                // Relies on psError not returning, since control would otherwise fall into the
                // bracket case.
                psError(psErrSyntaxError);
            case '[':
            case ']': {
                const char t = static_cast<char>(c);
                // A bracket is a whole token and becomes an executable name, so its meaning is
                // looked up when it runs.
                psMakeName(out, &t, 1, psAttrExec);
                return 1;
            }
            case '(':
                *out = scanString(s);
                return 1;
            case '<':
                *out = scanHex(s);
                return 1;
            case '{':
                scanProcedure(out, s, depth);
                return 1;
            default:
                scanNameOrNumber(out, s, c, depth);
                return 1;
        }
    }
}
