// Files: a table of 20 entries over buffered C streams; slots 0-2 are the
// standard files and are never closed. A file object carries its slot's
// generation, which every close increments, so old objects go stale. The
// character reader folds line ends, skips the headers of PFB font segments
// and decrypts eexec sections.
//
// A document is a program from outside: it may read only regular files
// inside the folders the host allowed (the interpreter's resource folders)
// and, while the host runs it, inside its own folder (hidden names, those
// that start with ".", excepted); it never creates or truncates a file, and
// its standard input is an empty stream, never the process's input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/io/fsutil.h"
#include "core/postscript/ps_internal.h"
#include "core/postscript/psatm.h"

PsFileEntry gPsFiles[kPsFileSlots];

namespace {
std::vector<std::string> gFolders;
std::string gDocFolder;  // the folder of the file the host is running

// True when no component of `rest` (a resolved path below a folder) is a
// hidden name.
bool visible(const char* rest) {
    if (*rest == '.') return false;
    for (const char* p = rest; *p; ++p)
        if (p[0] == '/' && p[1] == '.') return false;
    return true;
}

// "dir/" form of a real folder path, or empty.
std::string realFolder(const char* path) {
    char buf[PATH_MAX];
    if (realpath(path, buf) == nullptr) return {};
    std::string s(buf);
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

// 1 allowed (the resolved path in `resolved`, which is what gets opened),
// 0 outside the allowed folders, -1 cannot be resolved.
int32_t readAllowed(const char* path, char (&resolved)[PATH_MAX]) {
    char* buf = resolved;
    if (realpath(path, buf) == nullptr) return -1;
    const size_t n = std::strlen(buf);
    for (const std::string& f : gFolders)
        if (n > f.size() && std::memcmp(buf, f.data(), f.size()) == 0) return 1;
    const std::string& d = gDocFolder;
    if (!d.empty() && n > d.size() && std::memcmp(buf, d.data(), d.size()) == 0 &&
        visible(buf + d.size()))
        return 1;
    return 0;
}

void setDocFolder(const char* path) {
    char buf[PATH_MAX];
    gDocFolder.clear();
    if (realpath(path, buf) == nullptr) return;
    char* slash = std::strrchr(buf, '/');
    if (slash == nullptr) return;
    slash[1] = 0;
    gDocFolder = buf;
}

inline int32_t rawByte(PsFileEntry* e) {
    if (e->kind != psStreamFile || e->fp == nullptr) return -1;
    if (--e->bytesLeft >= 0) return getc_unlocked(e->fp);
    return psPfbGetc(e);
}

inline void unrawByte(PsFileEntry* e, int32_t c) {
    if (c == -1 || e->fp == nullptr) return;
    ++e->bytesLeft;
    ungetc(c, e->fp);
}

[[noreturn]] void endError(PsFileEntry* e) {
    psError(e->fp != nullptr && ferror(e->fp) ? psErrIoError : psErrSyntaxError);
}

// One step of the eexec key over a cipher byte.
int32_t cipherStep(int32_t key, int32_t cipher) {
    return static_cast<int32_t>(
        ((static_cast<uint32_t>(cipher) + static_cast<uint32_t>(key)) * 52845u + 22719u) & 0xFFFFu);
}

bool isEexecSpace(int32_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int32_t decrypt(PsFileEntry* e, int32_t cipher, int32_t prompt) {
    int32_t plain = cipher ^ (e->key >> 8);
    e->key = cipherStep(e->key, cipher);
    if (plain == '\r' && prompt != -2) plain = '\n';
    return plain;
}

// The next cipher byte of a hex section (two digits, white space skipped).
int32_t eexecHexByte(PsFileEntry* e) {
    int32_t c;
    do c = rawByte(e);
    while (isEexecSpace(c));
    const int32_t hi = c == -1 ? 99 : psDigitValue(c);
    if (hi >= 16) endError(e);
    do c = rawByte(e);
    while (isEexecSpace(c));
    const int32_t lo = c == -1 ? 99 : psDigitValue(c);
    if (lo >= 16) endError(e);
    return hi << 4 | lo;
}

// The next cipher byte; a binary section's stays small enough to inline
// where bytes are read in runs.
int32_t eexecByte(PsFileEntry* e) {
    if (e->eexec != 1) return eexecHexByte(e);
    const int32_t b = rawByte(e);
    if (b == -1) endError(e);
    return b;
}

void setSlot(PsFileEntry* e, int32_t mode, FILE* fp, bool fontLookup) {
    e->saveLevel = gPsVm.level;
    e->mode = mode;
    e->last = -1;
    e->unread = 0;
    e->segType = fontLookup ? -1 : 0;
    e->bytesLeft = 0;
    e->eexec = 0;
    e->key = 0;
    e->fp = fp;
    e->kind = psStreamFile;
}

// Positions a file at the PostScript section of a DOS EPS file.
void skipEpsHeader(FILE* fp) {
    uint8_t h[4];
    if (std::fread(h, 1, 4, fp) != 4) return;  // fewer than 4 bytes: reads as empty
    if (h[0] == 0xC5 && h[1] == 0xD0 && h[2] == 0xD3 && h[3] == 0xC6) {
        uint8_t o[4];
        if (std::fread(o, 1, 4, fp) == 4) {
            const long off = static_cast<long>(o[0] | o[1] << 8 | o[2] << 16 |
                                               static_cast<uint32_t>(o[3]) << 24);
            std::fseek(fp, off, SEEK_SET);
            return;
        }
    }
    std::fseek(fp, 0, SEEK_SET);
}

int32_t freeSlot() {
    for (int32_t i = 3; i < kPsFileSlots; ++i)
        if (gPsFiles[i].mode == 0) return i;
    psError(psErrLimitCheck);
}

void finishOpen(PsObject* out, int32_t slot, int32_t mode, FILE* fp, bool fontLookup) {
    PsFileEntry* e = &gPsFiles[slot];
    setSlot(e, mode & 3, fp, fontLookup);
    if ((mode & 3) == 1) skipEpsHeader(fp);
    *out = PsObject{psTypeFile, 0, static_cast<uint16_t>(slot), e->generation};
}

FILE* openFontByBaseName(const char* name) {
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == ':' || *p == '/') base = p + 1;
    char path[PATH_MAX];
    if (psFindFontFile(base, path, sizeof path) == 0) return nullptr;
    bool irregular;
    return fsOpenRegular(path, &irregular, nullptr);
}
}  // namespace

void psAllowFolder(const char* path) {
    const std::string f = realFolder(path);
    if (f.empty()) return;
    for (const std::string& g : gFolders)
        if (g == f) return;
    gFolders.push_back(f);
}

void psForgetFolders() {
    gFolders.clear();
    gDocFolder.clear();
}

void psEndDocument() {
    gDocFolder.clear();
}

void psFilesInit() {
    std::memset(gPsFiles, 0, sizeof gPsFiles);
    gPsFiles[0].mode = 1;
    gPsFiles[0].kind = psStreamEmpty;
    gPsFiles[0].last = '\n';
    for (int32_t i = 1; i <= 2; ++i) {
        gPsFiles[i].mode = 2;
        gPsFiles[i].kind = psStreamStdout;
        gPsFiles[i].fp = psStdout();
        gPsFiles[i].last = -1;
    }
}

void psFileOpen(PsObject* out, int32_t mode, const char* name, int32_t length) {
    const size_t len = length < 0 ? std::strlen(name) : static_cast<size_t>(length);
    if (len > static_cast<size_t>(kPsNameMax)) psError(psErrLimitCheck);
    if (std::memchr(name, 0, len) != nullptr) psError(psErrRangeCheck);
    char path[kPsNameMax + 1];
    std::memcpy(path, name, len);
    path[len] = 0;
    static const char* const kSpecial[3] = {"%stdin", "%stdout", "%stderr"};
    for (int32_t i = 0; i < 3; ++i) {
        if (std::strcmp(path, kSpecial[i]) != 0) continue;
        if (gPsFiles[i].mode == 0) psError(psErrUndefinedFileName);
        if (gPsFiles[i].mode != (mode & 3)) psError(psErrInvalidFileAccess);
        *out = PsObject{psTypeFile, 0, static_cast<uint16_t>(i), gPsFiles[i].generation};
        return;
    }
    if ((mode & 3) != 1) psError(psErrInvalidFileAccess);  // documents never write files
    const int32_t slot = freeSlot();
    FILE* fp = nullptr;
    char resolved[PATH_MAX];
    const int32_t allowed = readAllowed(path, resolved);
    if (allowed == 0) psError(psErrInvalidFileAccess);
    if (allowed == 1) {
        bool irregular;
        fp = fsOpenRegular(resolved, &irregular, nullptr);
        if (irregular) psError(psErrInvalidFileAccess);
    }
    if (fp == nullptr && (mode & 4)) fp = openFontByBaseName(path);
    if (fp == nullptr) psError(psErrUndefinedFileName);
    finishOpen(out, slot, mode, fp, (mode & 4) != 0);
}

void psFileOpenHost(PsObject* out, const char* path, int32_t length) {
    const std::string name =
        length < 0 ? std::string(path) : std::string(path, static_cast<size_t>(length));
    if (name.find('\0') != std::string::npos) psError(psErrRangeCheck);
    const int32_t slot = freeSlot();
    bool irregular;
    FILE* fp = fsOpenRegular(name.c_str(), &irregular, nullptr);
    if (irregular) psError(psErrInvalidFileAccess);
    const bool document = fp != nullptr;
    if (document) setDocFolder(name.c_str());
    if (fp == nullptr) fp = openFontByBaseName(name.c_str());
    if (fp == nullptr) psError(psErrUndefinedFileName);
    finishOpen(out, slot, 1 | 4, fp, true);
    // A document is sniffed for PFB segments like a font, but an empty one
    // is an empty program, not a broken font.
    if (document) gPsFiles[slot].segType = -2;
}

void psFileClose(const PsObject* file) {
    const int32_t slot = file->len;
    if (slot < 3 || slot >= kPsFileSlots) return;
    PsFileEntry* e = &gPsFiles[slot];
    if (e->mode == 0 || e->generation != file->val) return;
    FILE* fp = e->fp;
    const int32_t mode = e->mode;
    ++e->generation;
    e->mode = 0;
    e->fp = nullptr;
    if (fp != nullptr && std::fclose(fp) != 0 && mode == 2) psError(psErrIoError);
}

PsFileEntry* psFileEntry(const PsObject* file, int32_t modes) {
    if (file->type != psTypeFile || file->len >= kPsFileSlots) return nullptr;
    PsFileEntry* e = &gPsFiles[file->len];
    if (e->generation != file->val || (e->mode & modes) == 0) return nullptr;
    return e;
}

int32_t psGetc(PsObject* source, int32_t prompt) {
    if (source->type == psTypeString) {
        if (source->len == 0) return -1;
        const int32_t c = *psVmPtr(source->val);
        ++source->val;
        --source->len;
        return c;
    }
    PsFileEntry* e = &gPsFiles[source->len < kPsFileSlots ? source->len : 0];
    if (e->unread) {
        e->unread = 0;
        return e->last;
    }
    if (e->eexec == 1 || e->eexec == 2) {
        e->last = decrypt(e, eexecByte(e), prompt);
        return e->last;
    }
    if (e->eexec != 0) {
        e->last = -1;
        return -1;
    }
    if (e->last == '\n' && e == &gPsFiles[0] && gPs.interactive) {
        if (gPs.interrupt) {
            gPs.interrupt = 0;
            gPs.nullCurrent = PsObject{};
            gPs.current = &gPs.nullCurrent;
            psError(psErrInterrupt);
        }
        if (prompt >= 0) psPuts(psStdout(), prompt == 0 ? gPs.prompt1 : gPs.prompt2);
    }
    int32_t c = rawByte(e);
    if (c == '\r' && prompt != -2) {
        const int32_t next = rawByte(e);
        if (next != '\n') unrawByte(e, next);
        c = '\n';
    }
    if (c == -1 && e->fp != nullptr && e->kind == psStreamFile && ferror(e->fp))
        psError(psErrIoError);
    e->last = c;
    return c;
}

uint32_t psGetBytes(PsObject* source, uint8_t* out, uint32_t n) {
    uint32_t i = 0;
    PsFileEntry* e = &gPsFiles[source->len < kPsFileSlots ? source->len : 0];
    if (source->type != psTypeString && e->eexec == 1) {
        // Binary eexec (a charstring read by RD): psGetc's steps for it,
        // byte by byte, without the call and its tests for other sources.
        if (n > 0 && e->unread) out[i++] = static_cast<uint8_t>(psGetc(source, -2));
        for (; i < n; ++i) {
            e->last = decrypt(e, eexecByte(e), -2);
            out[i] = static_cast<uint8_t>(e->last);
        }
        return i;
    }
    for (; i < n; ++i) {
        const int32_t c = psGetc(source, -2);
        if (c == -1) break;
        out[i] = static_cast<uint8_t>(c);
    }
    return i;
}

void psUngetc(PsObject* source, int32_t c) {
    if (source->type == psTypeString) {
        if (c != -1) {
            --source->val;
            ++source->len;
        }
        return;
    }
    if (source->len < kPsFileSlots) gPsFiles[source->len].unread = 1;
}

int32_t psPfbGetc(PsFileEntry* e) {
    e->bytesLeft = 0;
    FILE* fp = e->fp;
    if (e->segType == -1 || e->segType == -2) {
        const int32_t c = getc_unlocked(fp);
        if (c == -1 && e->segType == -2 && !ferror(fp)) {
            e->segType = 0;
            return -1;
        }
        if (c == -1) psError(psErrIoError);
        ungetc(c, fp);
        e->segType = c == 128 ? 4 : 0;
    }
    if (e->segType == 0) {
        e->bytesLeft = 0x7FFFFFFF - 1;
        return getc_unlocked(fp);
    }
    for (;;) {
        const int32_t m = getc_unlocked(fp);
        if (m == -1) {
            if (ferror(fp)) psError(psErrIoError);
            return -1;
        }
        if (m != 128) psError(psErrIoError);
        const int32_t t = getc_unlocked(fp);
        if (t == -1) psError(psErrIoError);
        e->segType = t;
        if (t == 3) continue;
        if (t != 1 && t != 2) psError(psErrIoError);
        uint32_t len = 0;
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t b = getc_unlocked(fp);
            if (b == -1) psError(psErrIoError);
            len |= static_cast<uint32_t>(b) << (8 * i);
        }
        if (len == 0) continue;
        if (len > 0x7FFFFFFFu) len = 0x7FFFFFFFu;
        e->bytesLeft = static_cast<int32_t>(len - 1);
        return getc_unlocked(fp);
    }
}

void psEexecBegin(const PsObject* file) {
    PsFileEntry* e = psFileEntry(file, 1);
    if (e == nullptr) psError(psErrIoError);
    PsObject src = *file;
    int32_t c;
    do c = psGetc(&src, -2);
    while (e->segType != 2 && isEexecSpace(c));
    psUngetc(&src, c);
    int32_t key = 55665;
    int32_t mode = 2;
    int32_t ch[4];
    for (int32_t& x : ch) {
        x = psGetc(&src, -2);
        if (x == -1) endError(e);
        if (psDigitValue(x) >= 16) mode = 1;
        key = cipherStep(key, x);
    }
    if (mode == 2) {
        key = 55665;
        int32_t digits[8];
        for (int32_t i = 0; i < 8; ++i) {
            const int32_t x = i < 4 ? ch[i] : psGetc(&src, -2);
            if (x == -1) endError(e);
            digits[i] = psDigitValue(x);
            if (digits[i] >= 16) psError(psErrSyntaxError);
        }
        for (int32_t i = 0; i < 4; ++i)
            key = cipherStep(key, digits[2 * i] * 16 + digits[2 * i + 1]);
    }
    e->key = key;
    e->eexec = mode;
    e->unread = 0;
}

FILE* gPsStdout = nullptr;

FILE* psStdout() {
    return gPsStdout != nullptr ? gPsStdout : stdout;
}

void psPutc(FILE* s, int32_t c) {
    if (std::fputc(c, s) == EOF && !gPs.quietWrites) psError(psErrIoError);
}

void psPuts(FILE* s, const char* text) {
    if (std::fputs(text, s) == EOF && !gPs.quietWrites) psError(psErrIoError);
}

void psWrite(FILE* s, const void* bytes, size_t n) {
    if (n > 0 && std::fwrite(bytes, 1, n, s) != n && !gPs.quietWrites) psError(psErrIoError);
}

void psCloseFilesAbove(int32_t level) {
    for (int32_t i = 3; i < kPsFileSlots; ++i) {
        PsFileEntry* e = &gPsFiles[i];
        if (e->mode == 0 || e->saveLevel <= level) continue;
        if (e->fp != nullptr) std::fclose(e->fp);
        e->fp = nullptr;
        ++e->generation;
        e->mode = 0;
    }
}

void psCloseAllFiles() {
    for (int32_t i = 3; i < kPsFileSlots; ++i) {
        if (gPsFiles[i].mode != 0 && gPsFiles[i].fp != nullptr) std::fclose(gPsFiles[i].fp);
    }
    std::memset(gPsFiles, 0, sizeof gPsFiles);
    psVmFreeAll();
}
