// Texture file location and image sequences; see texfind.h.
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/scene/material/texfind.h"

#include <dirent.h>
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/fsutil.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/scene/material/material.h"
#include "core/scene/material/texreg.h"

namespace {
// Finds the image files that materials name, on a file system whose case and separators may differ
// from the stored names, and works out the file for a frame of an image sequence.
// matResolveTextureFiles runs each map through resolveMap, which tries the stored path, then lets
// texFindFile search the known directories and perhaps ask the user. Names that stay missing
// gather in one text, which texWarnMissing can show. The searches share the state variables for
// paths and settings, and two flags here keep the user from being told the same thing repeatedly.
constexpr int32_t kListSize = 1024;
// Cleared once the warning about a full path list was shown, and set again when a path is added or
// texWarnMissing has shown its box.
bool gWarnTooLong = true;
// Set by texFindFile when it asked the user to locate the file and the file
// stayed missing: the user has been told, and the load's report of missing
// files leaves it out.
bool gUserToldMissing = false;

// Cuts the text to fit and ends it with a zero; a null source gives an empty text. size must be at
// least 1, since size - 1 would wrap at 0. memmove allows source and target to overlap.
void copyText(char* dst, size_t size, const char* src) {
    size_t n = src ? std::strlen(src) : 0;
    if (n >= size) n = size - 1;
    if (n) std::memmove(dst, src, n);
    dst[n] = 0;
}

// a then b, cut to the buffer.
void concat(char* out, size_t size, const char* a, const char* b) {
    copyText(out, size, a);
    size_t n = std::strlen(out);
    copyText(out + n, size - n, b);
}

bool isSep(char c) {
    return c == '/' || c == '\\';
}

// Converts separators; a leading drive letter ("C:") is dropped.
void toLocal(const char* in, char* out, size_t size) {
    // For example, C:\maps\oak.tga becomes /maps/oak.tga.
    if (in[0] && in[1] == ':') in += 2;
    size_t n = 0;
    for (; *in && n + 1 < size; ++in) out[n++] = *in == '\\' ? '/' : *in;
    out[n] = 0;
}

// Finds a component in a directory without regard to case.
bool matchInDir(const char* dir, const char* comp, char* out, size_t size) {
    // An empty directory stands for the current one, which is how the walk in existsLoose starts
    // on a relative path.
    DIR* d = opendir(dir[0] ? dir : ".");
    if (!d) return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        // The first entry that matches wins, so among names differing only in case the directory
        // order decides.
        if (strcasecmp(e->d_name, comp) == 0) {
            copyText(out, size, e->d_name);
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

// Tries the converted path as it stands, then looks up each component without regard to case. out
// needs kFsPathMax bytes and holds the spelling found on disk on success; after a failure its
// content means nothing, as the converted path may already be in it.
bool existsLoose(const char* candidate, char* out) {
    char local[kFsPathMax];
    toLocal(candidate, local, sizeof local);
    if (std::strlen(candidate) > 259) return false;
    copyText(out, kFsPathMax, local);
    if (fsExists(local) == 0) return true;
    // Component by component, each matched without regard to case.
    char built[kFsPathMax] = "";
    const char* p = local;
    // An absolute path starts the walk at the root; otherwise built stays empty and the first
    // look-up is in the current directory.
    if (*p == '/') {
        std::strcpy(built, "/");
        while (*p == '/') ++p;
    }
    while (*p) {
        const char* end = std::strchr(p, '/');
        size_t len = end ? size_t(end - p) : std::strlen(p);
        char comp[kFsPathMax];
        // The size passed is one more than the component's length, so the copy stops right before
        // the slash.
        copyText(comp, len + 1 < sizeof comp ? len + 1 : sizeof comp, p);
        char real[256];
        if (!matchInDir(built, comp, real, sizeof real)) return false;
        size_t bl = std::strlen(built);
        // The 2 leaves room for a slash and the closing zero.
        if (bl + std::strlen(real) + 2 >= sizeof built) return false;
        if (bl && built[bl - 1] != '/') std::strcat(built, "/");
        std::strcat(built, real);
        p += len;
        while (*p == '/') ++p;
    }
    if (fsExists(built) != 0) return false;
    copyText(out, kFsPathMax, built);
    return true;
}

// Falls back to fixed names when the string table yields an empty text. The names end in a
// separator because texFindInDir puts the file name directly behind them.
void subdirText(uint32_t id, char* out, size_t size) {
    char t[32];
    (void)resLoadString(id, t, sizeof t);
    if (!t[0]) std::strcpy(t, id == 9549 ? "Textures\\" : (id == 9551 ? "Bumps\\" : "Envirmnt\\"));
    copyText(out, size, t);
}

// An empty text becomes the root directory, so callers skip empty path entries beforehand. The
// buffer must hold kFsPathMax bytes; a full one is left without a separator.
void appendSep(char* dir) {
    size_t n = std::strlen(dir);
    if (n == 0 || !isSep(dir[n - 1])) {
        if (n + 1 < kFsPathMax) {
            dir[n] = '/';
            dir[n + 1] = 0;
        }
    }
}

// The new text is interned before the old atom is released, so setting an equal text does not drop
// its last reference in between.
void setAtomState(int16_t index, const char* text) {
    AtomHandle old = svGet(index);
    (void)svSet(index, atomIntern(text));
    atomRelease(old);
}

// The last separator is kept: maps/wood/oak.tga gives maps/wood/, and a bare file name gives an
// empty text.
void dirOf(const char* path, char* out) {
    copyText(out, kFsPathMax, path);
    char* cut = out;
    for (char* p = out; *p; ++p) {
        if (isSep(*p)) cut = p + 1;
    }
    *cut = 0;
}

// Resolves one map of a material (texFile/texFlags and its kin).
void resolveMap(AtomHandle* file, uint8_t* flags, uint16_t missingBit, float* aux, char** missing) {
    if (!*file) {
        *flags &= static_cast<uint8_t>(~kMapInUse);
        return;
    }
    const char* path = atomGetString(*file);
    char local[kFsPathMax];
    if (path && texLocalPath(path, local) == 0) {
        *flags |= kMapInUse;
        // The path was found with other separators or another case, so the material takes over the
        // spelling that exists on disk.
        if (std::strcmp(local, path) != 0) {
            AtomHandle a = atomIntern(local);
            atomRelease(*file);
            *file = a;
        }
        return;
    }
    // A positive handle is a name looked up before, a negative one a new entry whose result is
    // still to be filled in, and 0 means there is no registry.
    int16_t h = texRegHead() ? texRegLookup(path) : 0;
    char found[kFsPathMax];
    if (texFindFile(path, found, h)) {
        *flags |= kMapInUse;
        AtomHandle a =
            h > 0 ? atomAddRef(texRegGetResolved(static_cast<uint16_t>(h))) : atomIntern(found);
        // Records the result under the new entry, so that later materials with the same name can
        // share it.
        if (h < 0) texRegSetResolved(static_cast<uint16_t>(-h), a);
        atomRelease(*file);
        *file = a;
    } else {
        // The first look-up of a name reports it, unless the user was just
        // asked about it; a later one was reported (or not) by the first.
        const bool report = h < 1 && !gUserToldMissing;
        if (report) {
            const char* ext = std::strrchr(path, '.');
            // A movie that is not an .avi file is a run of numbered images, and the report marks
            // it so.
            if ((*flags & kMapMovie) && !(ext && strcasecmp(ext, ".avi") == 0)) {
                char line[kFsPathMax + 16];
                std::snprintf(line, sizeof line, "%s  (sequence)", path);
                msgAppendLine(line, missing);
            } else {
                msgAppendLine(path, missing);
            }
        }
        // A map that was not found loses its file name, and the flag is cleared below to match.
        atomRelease(*file);
        *file = 0;
        if (report) (void)svSet(kStateMissing, svGet(kStateMissing) | missingBit);
        if (aux) std::memset(aux, 0, 4 * sizeof(float));
    }
    // Also covers a registry entry whose resolved atom is 0: texFindFile may report success for a
    // known name without having found a file.
    if (!*file) *flags &= static_cast<uint8_t>(~kMapInUse);
}
}  // namespace

// Returns 0 for success, unlike texFindFile and texFindInDir, which return 1.
int32_t texLocalPath(const char* name, char* out) {
    return existsLoose(name, out) ? 0 : errFileNotFound;
}

// Tries the directory itself, then its texture, bump and environment subdirectories; the first hit
// wins. dir is changed in place by the added separator, so it must be a writable buffer of
// kFsPathMax bytes.
int32_t texFindInDir(char* dir, const char* name, char* out) {
    appendSep(dir);
    static const uint32_t kSubdirs[3] = {9549, 9551, 9550};
    char candidate[kFsPathMax * 2];
    std::snprintf(candidate, sizeof candidate, "%s%s", dir, name);
    if (existsLoose(candidate, out)) return 1;
    for (uint32_t id : kSubdirs) {
        char sub[32];
        subdirText(id, sub, sizeof sub);
        std::snprintf(candidate, sizeof candidate, "%s%s%s", dir, sub, name);
        if (existsLoose(candidate, out)) return 1;
    }
    return 0;
}

// Takes the first entry off the list and returns its length, or -1 once the list is empty. An
// empty entry gives 0, so callers must not take 0 for the end: "a;;b" yields 1, 0, 1, -1.
int32_t texPathListNext(char* list, char* entry) {
    if (!list[0]) {
        entry[0] = 0;
        return -1;
    }
    char* semi = std::strchr(list, ';');
    size_t len = semi ? size_t(semi - list) : std::strlen(list);
    int32_t n = 0;
    for (size_t i = 0; i < len && n < kFsPathMax - 1; ++i) {
        unsigned char c = static_cast<unsigned char>(list[i]);
        if (c < 32 || c > 127) continue;
        // A doubled backslash counts as one.
        if (c == '\\' && i + 1 < len && list[i + 1] == '\\') ++i;
        entry[n++] = static_cast<char>(c);
    }
    entry[n] = 0;
    const char* rest = semi ? semi + 1 : list + len;
    // The ranges overlap, hence memmove; the extra byte carries the closing zero along.
    std::memmove(list, rest, std::strlen(rest) + 1);
    return n;
}

// Searches by file name alone, the stored directory being dropped: texture paths, program
// directory, recent directories, then optionally whole trees, and last the user. Returns 1 on
// success, but with a positive registryHandle also when nothing was found and asking is on; out is
// then not usable and the caller takes the registry's result.
int32_t texFindFile(const char* path, char* out, int16_t registryHandle) {
    gUserToldMissing = false;
    char name[kFsPathMax];
    copyText(name, sizeof name, fsFileNamePart(path));
    char list[kListSize];
    // Works on a copy because texPathListNext uses up the list it is given.
    copyText(list, sizeof list, atomGetString(svGet(kStateTextureDir)));
    char entry[kFsPathMax];
    for (int32_t n; (n = texPathListNext(list, entry)) >= 0;) {
        if (n == 0) continue;
        if (texFindInDir(entry, name, out)) return 1;
    }
    char dir[kFsPathMax];
    copyText(dir, sizeof dir, atomGetString(svGet(kStateProgramDir)));
    if (dir[0] && texFindInDir(dir, name, out)) return 1;
    // The directories where files were found lately.
    for (int32_t i = 0; i < 8; ++i) {
        const char* recent = atomGetString(fsRecentDir(i));
        if (!recent || !recent[0]) continue;
        copyText(dir, sizeof dir, recent);
        if (texFindInDir(dir, name, out)) return 1;
    }
    if (svGet(kStateSettings2) & 0x1) {
        char here[kFsPathMax];
        // The tree search may move the current directory, so it runs only if that directory could
        // be read and can be restored afterwards.
        if (fsGetCurrentDir(here) >= 0) {
            bool found = false;
            // The first pass used up the list, so it is fetched again.
            copyText(list, sizeof list, atomGetString(svGet(kStateTextureDir)));
            for (int32_t n; !found && (n = texPathListNext(list, entry)) >= 0;) {
                if (n == 0) continue;
                size_t l = std::strlen(entry);
                // The trailing separator goes, except where it is the whole entry, the root.
                if (l > 1 && isSep(entry[l - 1])) entry[l - 1] = 0;
                toLocal(entry, dir, sizeof dir);
                if (fsSearchTree(dir, kFsPathMax, name) == 0) found = true;
            }
            if (!found) {
                copyText(dir, sizeof dir, here);
                if (fsSearchTree(dir, kFsPathMax, name) == 0) found = true;
            }
            (void)fsChangeDir(here);
            if (found) {
                // dir served as the starting point and now names the directory where the file was
                // found.
                appendSep(dir);
                concat(out, kFsPathMax, dir, name);
                return 1;
            }
        }
    }
    if (svGet(kStateAskMissing) != 1) return 0;
    // The name was dealt with earlier, so the user is not asked again for each material that uses
    // it.
    if (registryHandle > 0) return 1;
    char format[200];
    (void)resLoadString(kStrLocateMissingFile, format, sizeof format);
    if (!format[0])
        std::strcpy(format, "File %s was not found.\nDo you want to locate it manually?");
    int32_t answer = msgBoxYesNoCancelFmt("", format, name);
    gUserToldMissing = true;  // the box named the file
    // Cancel turns the question off for later files as well; a plain no skips only this one.
    if (answer == errCancelled) {
        (void)svSet(kStateAskMissing, 0);
        return 0;
    }
    if (answer != 1) return 0;
    setAtomState(660, atomGetString(svGet(kStateProgramDir)));
    FileDialogRecord rec = {};
    fileDlgPrepare(&rec, 17, 1);
    char title[100];
    (void)resLoadString(kStrBrowseFor, title, sizeof title);
    concat(rec.title, sizeof rec.title, title[0] ? title : "Browse for: ", name);
    if (fileDlgOpen(&rec) != 0 || !rec.chosen) return 0;
    dirOf(atomGetString(rec.chosen), dir);
    // The state variable takes over the reference in rec.chosen, so it is not released here,
    // unlike in texDirSelect.
    AtomHandle old = svGet(kStateTextureFolder);
    (void)svSet(kStateTextureFolder, rec.chosen);
    atomRelease(old);
    char chosenDir[kFsPathMax];
    copyText(chosenDir, sizeof chosenDir, dir);
    // Only the folder of the chosen file counts. If the wanted name is not in it, the search still
    // fails.
    if (!texFindInDir(dir, name, out)) return 0;
    const char* cur = atomGetString(svGet(kStateTextureDir));
    size_t curLen = cur ? std::strlen(cur) : 0;
    // The 1 is for the semicolon, and the closing zero must fit too: 1000 characters plus a folder
    // of 22 fit, one of 23 does not. The file was found either way, so the result stays 1.
    if (curLen + 1 + std::strlen(chosenDir) >= kListSize) {
        if (gWarnTooLong) {
            (void)msgBoxInfoFmt("Texture paths", "%s",
                                "You can't add new path, string is too long.");
            gWarnTooLong = false;
        }
        return 1;
    }
    if (msgBoxYesNoFmt("Load Texture", "Add %s to texture paths ?", chosenDir) != 1) return 1;
    char grown[kListSize + kFsPathMax];
    std::snprintf(grown, sizeof grown, "%s%s%s", cur ? cur : "",
                  (curLen && cur[curLen - 1] != ';') ? ";" : "", chosenDir);
    setAtomState(567, grown);
    gWarnTooLong = true;
    return 1;
}

// Any file picked in the wanted folder will do, since only its directory is kept. It replaces the
// stored value instead of being appended, and a cancelled dialog changes nothing.
void texDirSelect() {
    FileDialogRecord rec = {};
    fileDlgPrepare(&rec, 16, 1);
    char title[80];
    (void)resLoadString(kStrSelectTexturesPath, title, sizeof title);
    copyText(rec.title, sizeof rec.title, title);
    if (fileDlgOpen(&rec) != 0 || !rec.chosen) return;
    char dir[kFsPathMax];
    dirOf(atomGetString(rec.chosen), dir);
    // dirOf has copied the text by now, so the reference can go.
    atomRelease(rec.chosen);
    setAtomState(567, dir);
}

void matResolveTextureFiles(MaterialNode* m, char** missing) {
    // Written as a negated range test so that NaN is caught as well; the replacement 0.5 is 60
    // degrees.
    if (!(m->facetCos <= 1.0f && m->facetCos >= -1.0f)) m->facetCos = 0.5f;
    resolveMap(&m->texFile, &m->texFlags, 2, m->texAux, missing);
    // A procedural texture wins over a file. This runs after the look-up, so a missing file can
    // still be reported for such a material.
    if (m->procKind != 0 && m->texFile) {
        atomRelease(m->texFile);
        m->texFile = 0;
        m->texFlags &= static_cast<uint8_t>(~kMapInUse);
    }
    resolveMap(&m->bumpFile, &m->bumpFlags, 1, nullptr, missing);
    resolveMap(&m->envFile, &m->envFlags, 4, nullptr, missing);
}

// *text must be null or a memory block owned by the caller, which is replaced as it grows. If an
// allocation fails, the text stays as it was and the line is lost.
void msgAppendLine(const char* line, char** text) {
    if (!*text) {
        void* copy = nullptr;
        if (memDup(line, &copy, std::strlen(line) + 1) >= 0) *text = static_cast<char*>(copy);
        return;
    }
    size_t old = std::strlen(*text), add = std::strlen(line);
    char* grown = nullptr;
    // The 2 covers the line break and the closing zero.
    if (old + add + 2 < 255 && strCountLines(*text) < 10) {
        grown = static_cast<char*>(memAlloc(old + add + 2));
        if (grown) std::sprintf(grown, "%s\n%s", *text, line);
    } else if ((*text)[old - 1] != '.' && old + 7 < 255) {
        grown = static_cast<char*>(memAlloc(old + 7));
        if (grown) std::sprintf(grown, "%s\n.\n.\n.", *text);
    }
    if (grown) {
        memFree(*text);
        *text = grown;
    }
}

// Counts line breaks, so a text of two lines gives 1 and a null text 0.
int32_t strCountLines(const char* text) {
    int32_t n = 0;
    for (const char* p = text; p && *p; ++p) n += *p == '\n';
    return n;
}

// Expands the format by hand, so a percent sign in a file name is plain text and a fourth %s is
// copied as it stands. missing is only read and stays with the caller; null shows no box.
void texWarnMissing(const char* kindText, const char* missing) {
    if (!missing) return;
    char title[80], format[400];
    (void)resLoadString(kStrWarning, title, sizeof title);
    (void)resLoadString(kStrMissingFiles, format, sizeof format);
    char text[1044];
    // The format is the string table's and takes three texts.
    int n = 0;
    const char* args[3] = {kindText, missing, kindText};
    int used = 0;
    for (const char* p = format; *p && n < int(sizeof text) - 1; ++p) {
        if (p[0] == '%' && p[1] == 's' && used < 3) {
            n += std::snprintf(text + n, sizeof text - size_t(n), "%s", args[used++]);
            // snprintf returns the length it wanted to write, so a cut text would push n past the
            // buffer.
            if (n >= int(sizeof text)) n = int(sizeof text) - 1;
            ++p;
        } else {
            text[n++] = *p;
        }
    }
    text[n] = 0;
    (void)msgBoxInfoFmt(title, "%s", text);
    gWarnTooLong = true;
}

// Adds frame to the last number in the file name: img007.tga with frame 3 gives img010.tga.
// Returns 0 when that file exists, or -1 with the unchanged name in out when there is no usable
// number or image.
int32_t seqFrameFileName(int32_t frame, const char* name, char* out) {
    copyText(out, kFsPathMax, name);
    const char* ext = std::strrchr(fsFileNamePart(name), '.');
    if ((ext && strcasecmp(ext, ".avi") == 0) || frame < 1) return -1;
    const char* file = fsFileNamePart(name);
    const char* fileEnd = ext ? ext : file + std::strlen(file);
    // Scans backwards over anything between the number and the extension: fire12b.tga has the run
    // 12 and the suffix b.tga.
    const char* q = fileEnd;
    while (q > file && !(q[-1] >= '0' && q[-1] <= '9')) --q;
    const char* runEnd = q;
    while (q > file && q[-1] >= '0' && q[-1] <= '9') --q;
    const char* runStart = q;
    // A name without digits, or one that begins with the run, is not treated as a sequence.
    if (runStart == runEnd || runStart == file) return -1;
    const int32_t width = int32_t(runEnd - runStart);
    // Nine digits keep the value within a 32-bit long.
    if (width > 9) return -1;
    long first = 0;
    for (const char* p = runStart; p < runEnd; ++p) first = first * 10 + (*p - '0');
    // A leading zero means a fixed width, so the new number is padded to the length of the old
    // one.
    const bool padded = *runStart == '0';
    const int32_t headLen = int32_t(runStart - name);
    const char* suffix = runEnd;  // the rest after the run, extension included
    int32_t k = frame;
    bool stepping = false;
    for (;;) {
        char number[24];
        if (padded)
            std::snprintf(number, sizeof number, "%0*ld", width, first + k);
        else
            std::snprintf(number, sizeof number, "%ld", first + k);
        std::snprintf(out, kFsPathMax, "%.*s%s%s", headLen, name, number, suffix);
        if (fsExists(out) == 0) {
            if (!stepping) return 0;
            // Stepping down has found the last image at offset k, so the sequence has k + 1 images
            // and the frame wraps around. With img000 to img004, frame 7 steps down to 4, and 7 %
            // 5 gives img002.
            k = frame % (k + 1);
            stepping = false;
            continue;
        }
        if (k < 2) {
            copyText(out, kFsPathMax, name);
            return -1;
        }
        stepping = true;
        --k;
    }
}
