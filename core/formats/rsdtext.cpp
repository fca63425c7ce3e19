// Word reading over one RSD text file (see rsdtext.h).
#include "core/formats/rsdtext.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/base/err.h"

namespace {
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
}  // namespace

int32_t rsdTextLoad(RsdText* t, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return errFileNotFound;
    t->text.clear();
    t->pos = 0;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) t->text.append(buf, n);
    const bool failed = std::ferror(f);  // a directory opens but does not read
    std::fclose(f);
    return failed ? errFileNotFound : 0;
}

int32_t rsdTextWord(RsdText* t, std::string* word) {
    const std::string& s = t->text;
    for (;;) {
        while (t->pos < s.size() && blank(s[t->pos])) ++t->pos;
        if (t->pos >= s.size()) return errRead;
        const bool lineStart = t->pos == 0 || s[t->pos - 1] == '\n' || s[t->pos - 1] == '\r';
        if (s[t->pos] != '#' || !lineStart) break;
        size_t end = s.find('\n', t->pos);
        if (end == std::string::npos) {
            t->pos = s.size();
            return errEndOfFile;
        }
        t->pos = end + 1;
    }
    size_t start = t->pos;
    while (t->pos < s.size() && !blank(s[t->pos])) ++t->pos;
    word->assign(s, start, t->pos - start);
    return 0;
}

int32_t rsdTextInt(RsdText* t, int32_t* out, int32_t base) {
    std::string w;
    if (int32_t rc = rsdTextWord(t, &w); rc < 0) return rc == errEndOfFile ? rc : errRead;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(w.c_str(), &end, base);
    if (end == w.c_str() || *end || errno || v < INT32_MIN || v > INT32_MAX) return errRead;
    *out = int32_t(v);
    return 0;
}

int32_t rsdTextFloat(RsdText* t, float* out) {
    std::string w;
    if (int32_t rc = rsdTextWord(t, &w); rc < 0) return rc == errEndOfFile ? rc : errRead;
    char* end = nullptr;
    float v = std::strtof(w.c_str(), &end);
    if (end == w.c_str() || *end) return errRead;
    *out = v;
    return 0;
}

size_t rsdTextLeft(const RsdText* t) {
    return t->text.size() - t->pos;
}
