// Text forms of objects: psCvs (the cvs text), psPrint (the "=" form) and
// psPrintSyntax (the "==" form, with brackets, slashes, parentheses and
// escapes). The "==" form stops descending at the scanner's nesting limit,
// and one top-level text stops after kPsTextMax bytes: an array that holds
// itself twice has 2^320 nodes. Each node printed counts as a step of the
// host's step limit and abort test, except inside the error report, which
// must not raise (its writes are quiet).
#include <cstring>

#include "core/postscript/ps_internal.h"

// Turns objects into text for conversion and printing. psCvsText is the common base: it hands back
// a pointer and a length, which psCvs copies out, psPrint writes by way of psCvs, and printNode
// wraps in syntax. psPrintSyntax starts the recursive printNode walk, whose output passes through
// small writers that charge every byte to the shared gBound. The names here are indexed by the
// object's type code, so their order must match those codes.
const char* const kPsTypeNames[14] = {"nulltype",  "marktype",        "savetype",   "operatortype",
                                      "filetype",  "integertype",     "realtype",   "booleantype",
                                      "arraytype", "packedarraytype", "stringtype", "nametype",
                                      "dicttype",  "fonttype"};

namespace {
constexpr char kNoStringVal[] = "--nostringval--";

// What is left of the current top-level "==" text, and whether it was cut.
struct TextBound {
    // Stops at zero and does not wrap, since a single write may be longer than what is left.
    uint32_t left;
    // Set only when another node is due and nothing is left, so a text that uses up its bytes
    // exactly at its last node still counts as whole.
    bool cut;
};
TextBound gBound;

void out(FILE* s, const void* bytes, size_t n) {
    psWrite(s, bytes, n);
    // The bytes are written in full before they are charged: with 3 left, a write of 10 goes out
    // whole and leaves 0. A long string can therefore run past the limit, which takes effect at
    // the next node.
    gBound.left = n < gBound.left ? gBound.left - static_cast<uint32_t>(n) : 0;
}

void outc(FILE* s, int32_t c) {
    psPutc(s, c);
    if (gBound.left > 0) --gBound.left;
}

void writeText(FILE* s, const char* t) {
    out(s, t, std::strlen(t));
}

// Bytes outside 32 to 126 become a short escape or three octal digits: 7 gives \007 and 200 gives
// \310.
void escaped(FILE* s, const uint8_t* bytes, int32_t n) {
    int32_t plain = 0;  // a run of printable bytes goes out in one write
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t b = bytes[i];
        if (b >= 32 && b <= 126) {
            ++plain;
            continue;
        }
        // The pending run ends just before byte i. For the five bytes a, b, newline, c, d this
        // writes two bytes from offset 0, then the escape; the write after the loop sends the last
        // two from offset 3.
        out(s, bytes + i - plain, static_cast<size_t>(plain));
        plain = 0;
        char esc[8];
        switch (b) {
            case '\n':
                std::memcpy(esc, "\\n", 3);
                break;
            case '\r':
                std::memcpy(esc, "\\r", 3);
                break;
            case '\t':
                std::memcpy(esc, "\\t", 3);
                break;
            case '\b':
                std::memcpy(esc, "\\b", 3);
                break;
            case '\f':
                std::memcpy(esc, "\\f", 3);
                break;
            default:
                std::snprintf(esc, sizeof esc, "\\%03o", b);
                break;
        }
        writeText(s, esc);
    }
    out(s, bytes + n - plain, static_cast<size_t>(plain));
}

void printNode(FILE* s, const PsObject* obj, int32_t depth, int32_t separate);
}  // namespace

// The text may lie in the caller's buffer, in a constant, in the operator table, in VM or in name
// storage, so callers must use the returned length and not expect a terminator. The max argument
// is not applied here: the buffer must hold at least 32 bytes for an integer, and psCvs does its
// own length check.
int32_t psCvsText(const PsObject* obj, char* buffer, int32_t max, const char** text) {
    (void)max;
    switch (obj->type) {
        case psTypeOperator: {
            const char* n =
                obj->val < static_cast<uint32_t>(gPs.opCount) ? gPs.ops[obj->val].name : "";
            *text = n;
            return static_cast<int32_t>(std::strlen(n));
        }
        case psTypeInteger:
            *text = buffer;
            return std::snprintf(buffer, 32, "%d", psIntValue(obj));
        case psTypeReal: {
            char tmp[48];
            int32_t n =
                std::snprintf(tmp, sizeof tmp - 1, "%g", static_cast<double>(psRealValue(*obj)));
            // A real without a point gets one, so 2.0, formatted as "2", becomes "2." and does not
            // read back as an integer. The size passed to snprintf keeps a byte free for it.
            if (std::strchr(tmp, '.') == nullptr) tmp[n++] = '.';
            std::memcpy(buffer, tmp, static_cast<size_t>(n));
            *text = buffer;
            return n;
        }
        case psTypeBoolean:
            *text = obj->val ? "true" : "false";
            return obj->val ? 4 : 5;
        case psTypeString:
            // An unreadable string yields the placeholder here, while psCvs raises an error for it
            // before coming this far.
            if (obj->attr & psAttrNoRead) {
                *text = kNoStringVal;
                return static_cast<int32_t>(sizeof kNoStringVal - 1);
            }
            *text = reinterpret_cast<const char*>(psVmPtr(obj->val));
            return obj->len;
        case psTypeName: {
            uint32_t n;
            *text = psNameText(obj, &n);
            return static_cast<int32_t>(n);
        }
        default:
            *text = kNoStringVal;
            return static_cast<int32_t>(sizeof kNoStringVal - 1);
    }
}

int32_t psCvs(const PsObject* obj, char* buffer, int32_t max) {
    if (obj->type == psTypeString && (obj->attr & psAttrNoRead)) psError(psErrInvalidAccess);
    // Numbers are formatted locally first, so a result that is too long raises rangecheck before
    // the caller's buffer is touched: 12345 with a max of 3 leaves it unchanged.
    char local[48];
    const char* text = nullptr;
    const int32_t n = psCvsText(obj, local, max, &text);
    if (n > max) psError(psErrRangeCheck);
    // A string's text is its own VM storage, which may overlap the destination, hence memmove.
    if (text != buffer) std::memmove(buffer, text, static_cast<size_t>(n));
    return n;
}

void psPrint(FILE* s, const PsObject* obj) {
    // Strings are written directly, so their length is not bound by kPsNameMax as the copy through
    // nameBuf is, and an unreadable one prints the placeholder where psCvs would raise.
    if (obj->type == psTypeString) {
        if (obj->attr & psAttrNoRead)
            writeText(s, kNoStringVal);
        else
            psWrite(s, psVmPtr(obj->val), obj->len);
        return;
    }
    const int32_t n = psCvs(obj, gPs.nameBuf, kPsNameMax);
    psWrite(s, gPs.nameBuf, static_cast<size_t>(n));
}

void psWriteEscaped(FILE* s, const uint8_t* bytes, int32_t n) {
    escaped(s, bytes, n);
}

// Returns false when the text was cut short. Only a call at depth 0 renews the byte allowance; a
// call at another depth goes on with what is left.
bool psPrintSyntax(FILE* s, const PsObject* obj, int32_t depth, int32_t separate) {
    if (depth == 0) gBound = TextBound{kPsTextMax, false};
    printNode(s, obj, depth, separate);
    return !gBound.cut;
}

namespace {
void printNode(FILE* s, const PsObject* obj, int32_t depth, int32_t separate) {
    if (gBound.left == 0) {
        gBound.cut = true;
        return;
    }
    if (!gPs.quietWrites) psStep();
    // Array elements ask for a leading blank, which with the closing text gives forms such as "[ 1
    // 2 ]".
    if (separate) outc(s, ' ');
    switch (obj->type) {
        case psTypeOperator: {
            const char* text;
            char buf[48];
            const int32_t n = psCvsText(obj, buf, kPsNameMax, &text);
            writeText(s, "--");
            out(s, text, static_cast<size_t>(n));
            writeText(s, "--");
            return;
        }
        case psTypeArray:
        case psTypePacked:
            // An unreadable array, or one at the depth limit, leaves the switch and prints as its
            // type name in dashes, which ends the descent into an array that contains itself.
            if (!(obj->attr & psAttrNoRead) && depth < kPsDepthMax) {
                const bool exec = (obj->attr & psAttrExec) != 0;
                outc(s, exec ? '{' : '[');
                uint32_t off = 0;
                for (uint32_t i = 0; i < obj->len; ++i) {
                    PsObject el;
                    if (obj->type == psTypeArray) {
                        el = reinterpret_cast<const PsObject*>(psVmPtr(obj->val))[i];
                    } else {
                        // Packed elements differ in size, so the next offset is known only after
                        // unpacking the current one; they must be read in order from the start.
                        off += static_cast<uint32_t>(psUnpackObject(&el, psVmPtr(obj->val) + off));
                    }
                    printNode(s, &el, depth + 1, 1);
                    // A cut unwinds through all enclosing arrays without writing their closing
                    // brackets.
                    if (gBound.cut) return;
                }
                writeText(s, exec ? " }" : " ]");
                return;
            }
            break;
        case psTypeString:
            if (!(obj->attr & psAttrNoRead)) {
                outc(s, '(');
                escaped(s, psVmPtr(obj->val), obj->len);
                outc(s, ')');
                return;
            }
            break;
        case psTypeName: {
            // The slash marks a literal name; an executable one prints bare.
            if (!(obj->attr & psAttrExec)) outc(s, '/');
            uint32_t n;
            const char* t = psNameText(obj, &n);
            escaped(s, reinterpret_cast<const uint8_t*>(t), static_cast<int32_t>(n));
            return;
        }
        case psTypeInteger:
        case psTypeReal:
        case psTypeBoolean: {
            const char* text;
            char buf[48];
            const int32_t n = psCvsText(obj, buf, kPsNameMax, &text);
            escaped(s, reinterpret_cast<const uint8_t*>(text), n);
            return;
        }
        default:
            break;
    }
    outc(s, '-');
    // Reached by types without a syntax of their own and by unreadable arrays and strings. A type
    // code outside the table falls back to entry 0, so it prints as -nulltype-.
    writeText(s, kPsTypeNames[obj->type < 14 ? obj->type : 0]);
    outc(s, '-');
}
}  // namespace
