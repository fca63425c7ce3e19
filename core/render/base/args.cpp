// Comma or blank separated argument lists. A word in double quotes may hold
// blanks; a comma (blanks before it allowed) ends a word and is consumed; a
// line end or an empty word ends the list.
#include <cstring>

#include "core/render/memory.h"
#include "core/render/stream.h"

namespace vlr {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool endsWord(char c) {
    return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

}  // namespace

int getArgs(char* text, int max, char** words) {
    int n = 0;
    char* p = text;
    while (n < max) {
        while (isBlank(*p)) ++p;
        if (*p == '\0' || *p == '\r' || *p == '\n') break;
        char* word;
        if (*p == '"') {
            word = ++p;
            char* close = std::strchr(p, '"');
            if (close == nullptr) {
                p += std::strlen(p);
            } else {
                *close = '\0';
                p = close + 1;
            }
        } else {
            word = p;
            while (!endsWord(*p)) ++p;
        }
        // What ends the word: blanks, then an optional comma.
        char* end = p;
        while (isBlank(*p)) ++p;
        bool lineEnd = (*p == '\r' || *p == '\n');
        if (*p == ',') ++p;
        if (*end != '\0') *end = '\0';
        if (*word == '\0') break;  // an empty word ends the list
        words[n++] = word;
        if (lineEnd) break;
    }
    words[n] = nullptr;
    return n;
}

int countArgs(const char* text) {
    char* copy = copyString(text);
    if (copy == nullptr) return 0;
    const size_t len = std::strlen(copy);
    char** words = static_cast<char**>(getBytes((len / 2 + 2) * sizeof(char*)));
    int n = 0;
    if (words != nullptr) n = getArgs(copy, static_cast<int>(len / 2 + 1), words);
    freeBytes(words);
    freeBytes(copy);
    return n;
}

}  // namespace vlr
