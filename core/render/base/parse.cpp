// Word splitting of option and description texts, in place. A word may hold
// a double-quoted stretch in which separators do not split; at most 32
// words are taken and the rest of the text is not looked at.
#include <cstring>

#include "core/render/options.h"

namespace vlr {

int splitWords(char* text, int minWords, const char* separators, int* count, char** words) {
    auto isSep = [separators](char c) {
        return c != '\0' && std::strchr(separators, c) != nullptr;
    };
    int n = 0;
    char* p = text;
    while (p != nullptr && *p != '\0' && n < kMaxWords) {
        while (isSep(*p)) ++p;
        if (*p == '\0') break;
        if (*p == '"') {
            words[n++] = ++p;
            char* close = std::strchr(p, '"');
            if (close == nullptr) break;  // the rest is the last word
            *close = '\0';
            p = close + 1;
            continue;
        }
        words[n++] = p;
        bool last = false;
        while (*p != '\0' && !isSep(*p)) {
            if (*p == '"') {
                char* close = std::strchr(p + 1, '"');
                if (close == nullptr) {  // runs to the end: the last word
                    last = true;
                    p += std::strlen(p);
                    break;
                }
                p = close;
            }
            ++p;
        }
        if (last) break;
        if (*p != '\0') *p++ = '\0';
    }
    words[n] = nullptr;
    *count = n;
    return n < minWords ? 1 : 0;
}

}  // namespace vlr
