// Word reading over one RSD text file (see rsdtext.h).
#include "core/base/io/fsutil.h"
#include "core/formats/rsdtext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "core/base/err.h"

namespace {
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
}  // namespace

bool rsdIsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int32_t rsdTextLoad(RsdText* t, const std::string& path) {
    int64_t size = 0;
    FILE* f = fsOpenRegular(path.c_str(), nullptr, &size);
    if (!f) return errFileNotFound;
    // The old text and position are dropped only after the open has succeeded, so a missing file
    // leaves the caller's RsdText as it was.
    t->text.clear();
    t->pos = 0;
    bool failed = false;
    try {
        t->text.resize(size_t(size));
    } catch (const std::exception&) {
        // The flag replaces an early return so that the file is still closed below.
        failed = true;
    }
    // A file that shrank since it was opened gives what it still holds.
    if (!failed) t->text.resize(std::fread(t->text.data(), 1, t->text.size(), f));
    failed = failed || std::ferror(f);
    std::fclose(f);
    return failed ? errFileNotFound : 0;
}

int32_t rsdTextWord(RsdText* t, std::string* word) {
    const std::string& s = t->text;
    for (;;) {
        while (t->pos < s.size() && blank(s[t->pos])) ++t->pos;
        if (t->pos >= s.size()) return errRead;
        // A '#' opens a comment only as the first character of a line; after an indent or another
        // word it belongs to an ordinary word, so "1 #2" yields "1" and "#2".
        const bool lineStart = t->pos == 0 || s[t->pos - 1] == '\n' || s[t->pos - 1] == '\r';
        if (s[t->pos] != '#' || !lineStart) break;
        size_t end = s.find('\n', t->pos);
        if (end == std::string::npos) {
            t->pos = s.size();
            return errEndOfFile;
        }
        // Stopping just behind the '\n' lets the next round see a line start, so comment lines can
        // follow one another.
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
    // The whole word must be a number: "12x" stops at 'x' and fails. The INT32 limits matter where
    // long is wider, since strtol then accepts 3000000000 without setting errno.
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
    // The unsigned difference cannot wrap, because the word reader stops pos at the text size.
    return t->text.size() - t->pos;
}
