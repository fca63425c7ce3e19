// Text forms of objects: psCvs (the cvs text), psPrint (the "=" form) and
// psPrintSyntax (the "==" form, with brackets, slashes, parentheses and
// escapes). The "==" form stops descending at the scanner's nesting limit.
#include <cstring>

#include "core/postscript/ps_internal.h"

const char* const kPsTypeNames[14] = {"nulltype",  "marktype",        "savetype",   "operatortype",
                                      "filetype",  "integertype",     "realtype",   "booleantype",
                                      "arraytype", "packedarraytype", "stringtype", "nametype",
                                      "dicttype",  "fonttype"};

namespace {
constexpr char kNoStringVal[] = "--nostringval--";

void writeText(FILE* s, const char* t) {
    psWrite(s, t, std::strlen(t));
}
}  // namespace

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
            if (std::strchr(tmp, '.') == nullptr) tmp[n++] = '.';
            std::memcpy(buffer, tmp, static_cast<size_t>(n));
            *text = buffer;
            return n;
        }
        case psTypeBoolean:
            *text = obj->val ? "true" : "false";
            return obj->val ? 4 : 5;
        case psTypeString:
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
    char local[48];
    const char* text = nullptr;
    const int32_t n = psCvsText(obj, local, max, &text);
    if (n > max) psError(psErrRangeCheck);
    if (text != buffer) std::memmove(buffer, text, static_cast<size_t>(n));
    return n;
}

void psPrint(FILE* s, const PsObject* obj) {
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
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t b = bytes[i];
        if (b >= 32 && b <= 126) {
            psPutc(s, b);
            continue;
        }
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
}

void psPrintSyntax(FILE* s, const PsObject* obj, int32_t depth, int32_t separate) {
    if (separate) psPutc(s, ' ');
    switch (obj->type) {
        case psTypeOperator: {
            const char* text;
            char buf[48];
            const int32_t n = psCvsText(obj, buf, kPsNameMax, &text);
            writeText(s, "--");
            psWrite(s, text, static_cast<size_t>(n));
            writeText(s, "--");
            return;
        }
        case psTypeArray:
        case psTypePacked:
            if (!(obj->attr & psAttrNoRead) && depth < kPsDepthMax) {
                const bool exec = (obj->attr & psAttrExec) != 0;
                psPutc(s, exec ? '{' : '[');
                uint32_t off = 0;
                for (uint32_t i = 0; i < obj->len; ++i) {
                    PsObject el;
                    if (obj->type == psTypeArray) {
                        el = reinterpret_cast<const PsObject*>(psVmPtr(obj->val))[i];
                    } else {
                        off += static_cast<uint32_t>(psUnpackObject(&el, psVmPtr(obj->val) + off));
                    }
                    psPrintSyntax(s, &el, depth + 1, 1);
                }
                writeText(s, exec ? " }" : " ]");
                return;
            }
            break;
        case psTypeString:
            if (!(obj->attr & psAttrNoRead)) {
                psPutc(s, '(');
                psWriteEscaped(s, psVmPtr(obj->val), obj->len);
                psPutc(s, ')');
                return;
            }
            break;
        case psTypeName: {
            if (!(obj->attr & psAttrExec)) psPutc(s, '/');
            uint32_t n;
            const char* t = psNameText(obj, &n);
            psWriteEscaped(s, reinterpret_cast<const uint8_t*>(t), static_cast<int32_t>(n));
            return;
        }
        case psTypeInteger:
        case psTypeReal:
        case psTypeBoolean: {
            const char* text;
            char buf[48];
            const int32_t n = psCvsText(obj, buf, kPsNameMax, &text);
            psWriteEscaped(s, reinterpret_cast<const uint8_t*>(text), n);
            return;
        }
        default:
            break;
    }
    psPutc(s, '-');
    writeText(s, kPsTypeNames[obj->type < 14 ? obj->type : 0]);
    psPutc(s, '-');
}
