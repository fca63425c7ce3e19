// Profile files, read whole at each call and rewritten whole at each write:
// the program's ini files are a few lines long and written rarely, and so a
// change by another program is always seen. Lines keep their text as read;
// lines are "[section]", "key=value", comments (';') and anything else,
// which is kept as it stands. Files are written with '\n' line ends and
// read with '\n' or "\r\n". A write goes to "<name>.<hex>.new", made new, and
// replaces the file only when all of it was written.
#include "platform/win32/kernel/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/kernel/error.h"
#include "platform/win32/kernel/path.h"

namespace {

const char kWinIni[] = "WIN.INI";

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

bool sameNoCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// The Linux path of a profile file. Bare names live in the configuration
// folder, matched there without regard to case.
std::string profilePath(LPCSTR fileName) {
    std::string name = fileName ? fileName : kWinIni;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.find('/') != std::string::npos) return name;
    char dirBuf[4096];
    if (!kernelConfigDirectory(dirBuf, sizeof dirBuf)) return {};
    std::string dir = dirBuf;
    if (DIR* d = opendir(dir.c_str())) {
        std::string found;
        while (dirent* e = readdir(d))
            if (strcasecmp(e->d_name, name.c_str()) == 0 && (found.empty() || name == e->d_name))
                found = e->d_name;
        closedir(d);
        if (!found.empty()) return dir + found;
    }
    return dir + name;
}

// The file's lines; a missing file has none. False when the file is there
// but cannot be read, so that a write does not replace what it never saw.
bool readLines(const std::string& path, std::vector<std::string>* out) {
    std::vector<std::string>& lines = *out;
    lines.clear();
    FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f) return path.empty() || errno == ENOENT;
    std::string line;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty()) lines.push_back(line);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// "[name]" gives name; other lines give false.
bool sectionName(const std::string& line, std::string* name) {
    std::string t = trim(line);
    if (t.size() < 2 || t[0] != '[') return false;
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    *name = trim(t.substr(1, close - 1));
    return true;
}

// "key=value" gives both; a comment or a line without '=' gives false.
bool keyValue(const std::string& line, std::string* key, std::string* value) {
    std::string t = trim(line);
    if (t.empty() || t[0] == ';') return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    *key = trim(t.substr(0, eq));
    *value = trim(t.substr(eq + 1));
    return !key->empty();
}

std::string unquote(const std::string& v) {
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
        return v.substr(1, v.size() - 2);
    return v;
}

// The range of a section's body: lines (begin, end). False when missing.
bool findSection(const std::vector<std::string>& lines, const char* section, size_t* head,
                 size_t* end) {
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!sectionName(lines[i], &name) || !sameNoCase(name, section)) continue;
        *head = i;
        size_t j = i + 1;
        while (j < lines.size() && !sectionName(lines[j], &name)) ++j;
        *end = j;
        return true;
    }
    return false;
}

DWORD copyValue(const std::string& v, LPSTR buffer, DWORD size) {
    DWORD n = static_cast<DWORD>(v.size() < size ? v.size() : size - 1);
    std::memcpy(buffer, v.data(), n);
    buffer[n] = '\0';
    return n;
}

// Copies names as a list ended by two terminators; a cut list ends in two
// terminators within size and gives size - 2. Names may already fill the
// buffer to size - 1 when the next one does not fit: nothing of it is copied.
DWORD copyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
    buffer[0] = '\0';
    if (size < 2) return 0;
    buffer[1] = '\0';
    DWORD at = 0;
    for (const std::string& n : names) {
        if (at + n.size() + 1 > size - 1) {
            size_t fit = at < size - 2 ? size - 2 - at : 0;
            std::memcpy(buffer + at, n.data(), fit);
            buffer[size - 2] = '\0';
            buffer[size - 1] = '\0';
            return size - 2;
        }
        std::memcpy(buffer + at, n.c_str(), n.size() + 1);
        at += static_cast<DWORD>(n.size() + 1);
    }
    buffer[at] = '\0';
    return at;
}

// The temporary file a write goes to, made new and never through a link, so
// that a link planted in its place cannot make a save write elsewhere. One
// left by a save that was killed is removed (the name itself, never what a
// link points to) and made again. Null with errno set on failure.
// A new file beside path under a name of this write's own
// ("<path>.<8 hex digits>.new"), so that two writers of one file never
// share or remove each other's unfinished file.
FILE* openTemporary(const std::string& path, std::string* tmp) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    static uint32_t counter = 0;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        uint32_t r = 0;
        if (getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r))
            r = static_cast<uint32_t>(getpid()) * 2654435761u;
        r ^= ++counter * 40503u;
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%08x.new", r);
        *tmp = path + suffix;
        fd = open(tmp->c_str(), flags, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        int e = errno;
        close(fd);
        unlink(tmp->c_str());
        errno = e;
    }
    return f;
}

bool writeLines(const std::string& path, const std::vector<std::string>& lines) {
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) {
        // Make the folder and its parents (the configuration folder may be new).
        std::string dir = path.substr(0, slash);
        for (size_t p = 1; p <= dir.size(); ++p)
            if (p == dir.size() || dir[p] == '/') mkdir(dir.substr(0, p).c_str(), 0700);
    }
    std::string tmp;
    FILE* f = openTemporary(path, &tmp);
    if (!f) {
        kernelSetErrorFromErrno(errno);
        return false;
    }
    bool ok = true;
    for (const std::string& l : lines)
        ok = ok && std::fputs(l.c_str(), f) >= 0 && std::fputc('\n', f) != EOF;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        kernelSetErrorFromErrno(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                              DWORD size, LPCSTR fileName) {
    if (!buffer || size == 0) return 0;
    std::vector<std::string> lines;
    (void)readLines(profilePath(fileName), &lines);  // an unreadable file reads as empty
    std::string name, k, v;
    if (!section) {
        std::vector<std::string> names;
        for (const std::string& l : lines)
            if (sectionName(l, &name)) names.push_back(name);
        return copyList(names, buffer, size);
    }
    size_t head = 0, end = 0;
    bool found = findSection(lines, section, &head, &end);
    if (!key) {
        std::vector<std::string> names;
        for (size_t i = head + 1; found && i < end; ++i)
            if (keyValue(lines[i], &k, &v)) names.push_back(k);
        return copyList(names, buffer, size);
    }
    for (size_t i = head + 1; found && i < end; ++i)
        if (keyValue(lines[i], &k, &v) && sameNoCase(k, key))
            return copyValue(unquote(v), buffer, size);
    std::string def = defaultValue ? defaultValue : "";
    while (!def.empty() && def.back() == ' ') def.pop_back();
    return copyValue(def, buffer, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    char buf[64];
    // A marker that no real value holds tells a missing key from a present one.
    static const char kMissing[] = "\x01missing";
    GetPrivateProfileString(section, key, kMissing, buf, sizeof buf, fileName);
    if (std::strcmp(buf, kMissing) == 0) return static_cast<UINT>(defaultValue);
    char* end = nullptr;
    long v = std::strtol(buf, &end, 10);
    if (end == buf || v < 0) return 0;
    return static_cast<UINT>(v);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path = profilePath(fileName);
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::vector<std::string> lines;
    if (!readLines(path, &lines)) {
        kernelSetErrorFromErrno(errno);
        return FALSE;
    }
    size_t head = 0, end = 0;
    bool found = findSection(lines, section, &head, &end);
    if (!key) {
        if (found)
            lines.erase(lines.begin() + static_cast<long>(head),
                        lines.begin() + static_cast<long>(end));
        return found ? (writeLines(path, lines) ? TRUE : FALSE) : TRUE;
    }
    std::string k, v;
    for (size_t i = head + 1; found && i < end; ++i) {
        if (!keyValue(lines[i], &k, &v) || !sameNoCase(k, key)) continue;
        if (value)
            lines[i] = k + "=" + value;
        else
            lines.erase(lines.begin() + static_cast<long>(i));
        return writeLines(path, lines) ? TRUE : FALSE;
    }
    if (!value) return TRUE;  // deleting a key that is not there
    std::string entry = std::string(key) + "=" + value;
    if (found) {
        // After the section's last non-blank line, so blank separators stay.
        size_t at = end;
        while (at > head + 1 && trim(lines[at - 1]).empty()) --at;
        lines.insert(lines.begin() + static_cast<long>(at), entry);
    } else {
        if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
        // Built by appending: g++ 12 at -O3 gives a false -Wrestrict on "[" + std::string.
        std::string header = "[";
        header.append(section).append("]");
        lines.push_back(header);
        lines.push_back(entry);
    }
    return writeLines(path, lines) ? TRUE : FALSE;
}

DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
    return GetPrivateProfileString(section, key, defaultValue, buffer, size, kWinIni);
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, INT defaultValue) {
    return GetPrivateProfileInt(section, key, defaultValue, kWinIni);
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
    return WritePrivateProfileString(section, key, value, kWinIni);
}
