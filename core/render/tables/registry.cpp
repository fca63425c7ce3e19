// The table format registry of a render context, format identification and
// the search of table files. Per format a dimension count, a setup function
// and an identify function, in three parallel arrays: the built-in arrays
// are constant; the first registration replaces them by owned copies
// (formatCount above 13 means owned). Indices stay stable until a reset.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/render/options.h"
#include "core/render/stream.h"
#include "core/render/stubs.h"
#include "core/render/tables/table_internal.h"
#include "core/render/util.h"

namespace vlr {
namespace {

// Resolves a table file name to a format index and an open descriptor, and keeps the list of
// formats that a render context knows. identifyTableFormat picks the index from the options or by
// asking the identify functions, and statTableFile then opens a temporary table with it to report
// size and flags. openTableFile looks for the name as given and then along the search path.
// Registration, reset and release share the three format arrays and formatCount in the context,
// which must change together because the count also tells whether the arrays may be freed.
constexpr int32_t kDataTypeSizes[kBuiltinDataTypes] = {4, 8, 6, 1, 2, 4, 4, 8, 8, 4, 8, 3};
// Holds the highest dimension index of each format, one less than the dimension count: 1 means
// two-dimensional and 0 means one-dimensional. registerTableFormat subtracts 1 to match.
constexpr int32_t kFormatMaxDim[kBuiltinFormats] = {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1};

// The entry number is a template argument because the identify array holds plain function
// pointers, which cannot carry a number of their own.
template <int Entry>
int nativeIdentify(const char* searchPath, const char* fileName) {
    return nativeStorageEntry(searchPath, fileName) == Entry ? 1 : 0;
}

constexpr TableSetupFn kFormatSetup[kBuiltinFormats] = {
    nativeTableSetup,  nativeTableSetup,   nativeTableSetup, nativeTableSetup, nativeTableSetup,
    nativeTableSetup,  nativeTableSetup,   nativeTableSetup, bitmapTableSetup, targaTableSetup,
    PxlTblExtGIFSetup, PxlTblExtTIFFSetup, pixTableSetup,
};
constexpr TableIdentifyFn kFormatIdentify[kBuiltinFormats] = {
    nativeIdentify<0>, nativeIdentify<1>, nativeIdentify<2>,    nativeIdentify<3>,
    nativeIdentify<4>, nativeIdentify<5>, nativeIdentify<6>,    nativeIdentify<7>,
    bitmapIdentify,    targaIdentify,     PxlTblExtGIFIdentify, PxlTblExtTIFFIdentify,
    pixIdentify,
};

// Data type statTableFile assumes for each built-in format.
constexpr int32_t kStatDataType[kBuiltinFormats] = {0, 0, 0, 0, 8, 3, 0, 10, 0, 0, 0, 0, 0};

bool owned(const RenderContext* ctx) {
    return ctx->formatCount > kBuiltinFormats;
}

// Returns a new array with add at index count and leaves the old one alone, so the caller can
// still drop the copy if another allocation fails.
template <typename T>
T* grow(const T* old, uint32_t count, T add) {
    T* a = static_cast<T*>(getBytes((count + 1) * sizeof(T)));
    if (a == nullptr) return nullptr;
    for (uint32_t i = 0; i < count; ++i) a[i] = old[i];
    a[count] = add;
    return a;
}

// Frees only arrays made by registerTableFormat; the built-in ones are static and must not reach
// freeBytes. The context keeps its old pointers and count, so each caller has to replace them
// right after.
void freeOwned(RenderContext* ctx) {
    if (!owned(ctx)) return;
    freeBytes(const_cast<int32_t*>(ctx->formatMaxDim));
    freeBytes(const_cast<TableSetupFn*>(ctx->formatSetup));
    freeBytes(const_cast<TableIdentifyFn*>(ctx->formatIdentify));
}

}  // namespace

// Overwrites the fields without freeing anything, so a context that has been in use must go
// through tableRegistryFree instead.
void tableRegistryInit(RenderContext* ctx) {
    ctx->searchPath = nullptr;
    ctx->dataTypeCount = kBuiltinDataTypes;
    ctx->formatCount = kBuiltinFormats;
    ctx->dataTypeSizes = kDataTypeSizes;
    ctx->formatMaxDim = kFormatMaxDim;
    ctx->formatSetup = kFormatSetup;
    ctx->formatIdentify = kFormatIdentify;
}

// Freeing comes first because tableRegistryInit overwrites both the pointers to be freed and the
// count that owned tests. Afterwards the context is back to the built-in formats with no search
// path.
void tableRegistryFree(RenderContext* ctx) {
    clearTableSearchPath(ctx);
    freeOwned(ctx);
    tableRegistryInit(ctx);
}

// The three copies are made before anything in the context changes, so running out of memory
// leaves the registry as it was. The first format registered gets index 13, the next 14.
RenderStatus registerTableFormat(RenderContext* ctx, TableIdentifyFn identify, TableSetupFn setup,
                                 int32_t dimensions, int32_t* outIndex) {
    const uint32_t n = ctx->formatCount;
    int32_t* dims = grow(ctx->formatMaxDim, n, dimensions - 1);
    TableSetupFn* setups = grow(ctx->formatSetup, n, setup);
    TableIdentifyFn* ids = grow(ctx->formatIdentify, n, identify);
    if (dims == nullptr || setups == nullptr || ids == nullptr) {
        freeBytes(dims);
        freeBytes(setups);
        freeBytes(ids);
        return tableErr(rsNoMemory);
    }
    // Must run while formatCount still has its old value. On the first registration that is 13, so
    // the constant arrays are not freed; with the new count they would be.
    freeOwned(ctx);
    ctx->formatMaxDim = dims;
    ctx->formatSetup = setups;
    ctx->formatIdentify = ids;
    ctx->formatCount = n + 1;
    if (outIndex) *outIndex = static_cast<int32_t>(n);
    return 0;
}

// Drops the registered formats, so indices from 13 up are no longer valid. The search path is
// kept.
RenderStatus resetTableFormats(RenderContext* ctx) {
    freeOwned(ctx);
    ctx->formatMaxDim = kFormatMaxDim;
    ctx->formatSetup = kFormatSetup;
    ctx->formatIdentify = kFormatIdentify;
    ctx->formatCount = kBuiltinFormats;
    return 0;
}

RenderStatus identifyTableFormat(const char* searchPath, const char* fileName, RenderContext* ctx,
                                 int32_t* out, const char* options) {
    *out = -1;
    if (options != nullptr && *options != '\0') {
        int32_t format = -1;
        const OptionDesc desc[] = {{"format", &format, optInt, 1, 0}, {nullptr, nullptr, 0, 0, 0}};
        if (RenderStatus rc = parseOptions(desc, options); rc != 0) return rc;
        // A format of -1 in the options means the same as none given, and detection goes on. Any
        // other value is checked against the registry but not against the file.
        if (format != -1) {
            if (format < 0 || format >= static_cast<int32_t>(ctx->formatCount))
                return tableErr(rsFormatNotSupported);
            *out = format;
            return 0;
        }
    }
    // Goes from the newest format down, so a registered format is asked before the built-in ones.
    // The loop ends at 8 because a single call to nativeStorageEntry below covers entries 0 to 7.
    for (int32_t f = static_cast<int32_t>(ctx->formatCount) - 1; f >= 8; --f) {
        if (ctx->formatIdentify[f] != nullptr && ctx->formatIdentify[f](searchPath, fileName)) {
            *out = f;
            return 0;
        }
    }
    const int entry = nativeStorageEntry(searchPath, fileName);
    if (entry >= 0) {
        *out = entry;
        return 0;
    }
    // Nothing recognised the file, so it is opened once to tell a file that cannot be opened from
    // one whose format is unknown.
    int fd = -1;
    if (openTableFile(fileName, kAccessRead, searchPath, &fd) != 0) return tableErr(rsOpenError);
    close(fd);
    return tableErr(rsCantDetermineFormat);
}

// The copy is made before the old path is freed. The old path thus survives a failed allocation,
// and the argument may be the context's own string. A null path clears the setting.
RenderStatus setTableSearchPath(RenderContext* ctx, const char* path) {
    char* copy = nullptr;
    if (path != nullptr) {
        copy = copyString(path);
        if (copy == nullptr) return tableErr(rsNoMemory);
    }
    freeBytes(ctx->searchPath);
    ctx->searchPath = copy;
    return 0;
}

RenderStatus clearTableSearchPath(RenderContext* ctx) {
    freeBytes(ctx->searchPath);
    ctx->searchPath = nullptr;
    return 0;
}

// The string belongs to the context and is valid only until the path is next set or cleared.
const char* getTableSearchPath(const RenderContext* ctx) {
    return ctx->searchPath;
}

// Accepts names that stay below the folder they are joined to: no leading separator and no
// component that is exactly two dots. So a/../b is refused while a..b passes. Either slash counts
// as a separator, and an empty name is accepted.
bool tableNameConfined(const char* name) {
    if (name == nullptr || name[0] == '/' || name[0] == '\\') return false;
    for (const char* p = name; *p != '\0';) {
        const char* end = p;
        while (*end != '\0' && *end != '/' && *end != '\\') ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
        p = *end ? end + 1 : end;
    }
    return true;
}

int tableOpenFlags(uint32_t access) {
    int flags = O_RDONLY;
    if ((access & kAccessReadWrite) && (access & kAccessWrite))
        flags = O_ACCMODE;  // no valid access: open() rejects it
    else if (access & kAccessReadWrite)
        flags = O_RDWR;
    else if (access & kAccessWrite)
        flags = O_WRONLY;
    if (access & kAccessTruncate) flags |= O_TRUNC;
    if (access & kAccessCreate) flags |= O_CREAT;
    if (access & kAccessExclusive) flags |= O_EXCL;
    return flags;
}

namespace {

// Opens path; when it is missing, the last component is matched without
// regard to case inside its folder (names in scenes were written on a
// system that ignored case).
int openCaseBlind(const char* path, int flags) {
    int fd = open(path, flags);
    // Only a missing file leads to the search by case; other errors, such as denied access, are
    // returned at once.
    if (fd >= 0 || errno != ENOENT) return fd;
    const char* slash = std::strrchr(path, '/');
    const std::string dir =
        slash ? std::string(path, static_cast<size_t>(slash - path)) : std::string(".");
    const char* base = slash ? slash + 1 : path;
    if (*base == '\0') return -1;
    // For a path like /wood.tga the part before the slash is empty, which stands for the root
    // folder. The folder part itself must match in case, and if several entries match, the first
    // one readdir returns is taken.
    DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
    if (d == nullptr) return -1;
    std::string found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, base) == 0) {
            found = dir + "/" + e->d_name;
            break;
        }
    }
    closedir(d);
    return found.empty() ? -1 : open(found.c_str(), flags);
}

}  // namespace

// On failure *fd is -1. When creating, the name is used exactly as given, with no slash
// conversion, case matching or search path, and a new file gets permissions for its owner only.
RenderStatus openTableFile(const char* fileName, uint32_t access, const char* searchPath, int* fd) {
    *fd = -1;
    if (fileName == nullptr) return tableErr(rsOpenError);
    int flags = tableOpenFlags(access) | O_CLOEXEC;
    if (access & kAccessCreate) {
        // A file is created to be written: without a write request it opens
        // read-write rather than read-only.
        if (!(access & (kAccessWrite | kAccessReadWrite))) flags = (flags & ~O_ACCMODE) | O_RDWR;
        *fd = open(fileName, flags, 0600);
        return *fd < 0 ? tableErr(rsCreateError) : 0;
    }
    // Names from scene files may use backslashes.
    std::string name = fileName;
    for (char& c : name)
        if (c == '\\') c = '/';
    *fd = openCaseBlind(name.c_str(), flags);
    if (*fd >= 0) return 0;
    // The name is tried by itself first, whatever its form. Only names confined to a folder are
    // then joined to the search path.
    if (searchPath == nullptr || !tableNameConfined(name.c_str())) return tableErr(rsOpenError);
    // strtok_r writes into the string it splits, so it works on a copy. Folders are separated by
    // spaces, and the first one that yields a file wins.
    char* copy = copyString(searchPath);
    if (copy == nullptr) return tableErr(rsNoMemory);
    RenderStatus rc = tableErr(rsOpenError);
    char* save = nullptr;
    for (char* dir = strtok_r(copy, " ", &save); dir != nullptr;
         dir = strtok_r(nullptr, " ", &save)) {
        char* path = tableJoinPath(dir, name.c_str());
        if (path == nullptr) {
            rc = tableErr(rsNoMemory);
            break;
        }
        *fd = openCaseBlind(path, flags);
        freeBytes(path);
        if (*fd >= 0) {
            rc = 0;
            break;
        }
    }
    freeBytes(copy);
    return rc;
}

RenderStatus seekTableFileForRead(int fd, BlockStream* s, int64_t position) {
    if (lseek(fd, position, SEEK_SET) < 0) return tableErr(rsReadError);
    // Buffered bytes belong to the old position, so they are dropped once the descriptor has
    // moved.
    if (s != nullptr) blockStreamDiscard(s);
    return 0;
}

RenderStatus seekTableFileForWrite(int fd, BlockStream* s, int64_t position) {
    // Pending bytes belong at the old position and must be written before the descriptor moves.
    if (s != nullptr && s->flush(s, 1) != 0) return tableErr(rsWriteError);
    if (lseek(fd, position, SEEK_SET) < 0) return tableErr(rsSeekError);
    return 0;
}

RenderStatus statTableFile(const char* searchPath, const char* fileName, RenderContext* ctx,
                           TableFileInfo* info, char* nameBuf, size_t nameSize,
                           const char* options) {
    int32_t format = -1;
    if (RenderStatus rc = identifyTableFormat(searchPath, fileName, ctx, &format, options); rc != 0)
        return rc;
    Table* t = nullptr;
    if (format < static_cast<int32_t>(kBuiltinFormats)) {
        if (RenderStatus rc = newTableObject(&t, ctx, kFileResident); rc != 0) return rc;
        if (RenderStatus rc =
                openTable(t, kStatDataType[format], searchPath, fileName, kAccessRead, options);
            rc != 0) {
            releaseTable(t);
            return rc;
        }
    } else {
        // A registered format has no preset data type, so the types are tried in turn with a fresh
        // table object each time. Only an unsupported data type leads to the next try; any other
        // error ends the search.
        RenderStatus last = tableErr(rsDatatypeNotSupported);
        for (int32_t dt = 0; dt < static_cast<int32_t>(ctx->dataTypeCount); ++dt) {
            if (RenderStatus rc = newTableObject(&t, ctx, kFileResident); rc != 0) return rc;
            last = openTable(t, dt, searchPath, fileName, kAccessRead, options);
            if (last == 0) break;
            releaseTable(t);
            t = nullptr;
            if (statusCode(last) != rsDatatypeNotSupported) return last;
        }
        if (t == nullptr) return last;
    }
    if (options != nullptr && *options != '\0') {
        int32_t aspect[2] = {t->aspect[0], t->aspect[1]};
        const OptionDesc desc[] = {{"aspect", aspect, optIntList, 1, 0},
                                   {nullptr, nullptr, 0, 0, 0}};
        // Failure to parse is ignored here, and the aspect found by openTable then stays.
        if (parseOptions(desc, options) == 0 && std::strstr(options, "aspect=") != nullptr) {
            t->aspect[0] = aspect[0];
            t->aspect[1] = aspect[1];
        }
    }
    info->format = t->format;
    info->flags = t->flags;
    info->dimensions = t->maxDim + 1;
    for (int i = 0; i < 3; ++i) {
        // Dimensions the table does not have are reported as 0.
        info->resolution[i] = i <= t->maxDim ? t->resolution[i] : 0;
        info->aspect[i] = i <= t->maxDim ? t->aspect[i] : 0;
    }
    if (nameBuf != nullptr && nameSize >= 1) getTableName(t, nameBuf, nameSize);
    return releaseTable(t);
}

void PxlTableVer(VersionRecord* v) {
    getSystemVersion(v);
}

}  // namespace vlr
