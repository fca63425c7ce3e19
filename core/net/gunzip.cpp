// gunzipToTempFile: the file side of the inflater. Holds: at most one
// output file exists at a time (the previous one is deleted on the next
// call); the output lies in the inflater's own private folder and is
// created exclusively, so the stored name in a hostile header can neither
// climb out of the folder nor take or replace a name of the download
// cache; no output grows beyond the limit (a few kilobytes of deflate data
// can announce gigabytes).
#include "core/net/gunzip.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "core/base/io/stream.h"
#include "core/net/inflate.h"
#include "core/net/privdir.h"

namespace {

char gOutPath[512];
int32_t gLastResult = 0;
uint64_t gLimit = kGzDefaultOutputLimit;

struct FileJob {
    FILE* in;
    FILE* out;
    uint64_t written;
};

int32_t fileRead(void* ctx, uint8_t* buf, int32_t cap) {
    FileJob* j = static_cast<FileJob*>(ctx);
    size_t n = fread(buf, 1, static_cast<size_t>(cap), j->in);
    if (n == 0 && ferror(j->in)) return gzErrRead;
    return static_cast<int32_t>(n);
}

// Opens the output under the stored name, else "uc.out".
int32_t fileBegin(void* ctx, const char* stored) {
    FileJob* j = static_cast<FileJob*>(ctx);
    const char* dir = netInflateDir();
    if (!dir) return gzErrWrite;
    char name[256];
    gzPlainFileName(stored, name);
    const char* tries[2] = {name, "uc.out"};
    for (const char* t : tries) {
        if (t[0] == 0) continue;
        int n = snprintf(gOutPath, sizeof gOutPath, "%s%s", dir, t);
        if (n < 0 || static_cast<size_t>(n) >= sizeof gOutPath) continue;
        int fd = netCreateExclusive(gOutPath);
        if (fd < 0) continue;
        j->out = fdopen(fd, "wb");
        if (!j->out) {
            close(fd);
            break;
        }
        return 0;
    }
    gOutPath[0] = 0;
    return gzErrWrite;
}

int32_t fileWrite(void* ctx, const uint8_t* bytes, size_t count) {
    FileJob* j = static_cast<FileJob*>(ctx);
    if (count > gLimit - j->written) return gzErrTooLarge;
    j->written += count;
    return fwrite(bytes, 1, count, j->out) == count ? 0 : gzErrWrite;
}

}  // namespace

void gzPlainFileName(const char* stored, char* out) {
    const char* base = stored;
    for (const char* p = stored; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    size_t n = strlen(base);
    if (n > 255) n = 255;
    memcpy(out, base, n);
    out[n] = 0;
    if (strcmp(out, ".") == 0 || strcmp(out, "..") == 0) out[0] = 0;
}

int32_t gunzipLastResult() {
    return gLastResult;
}

void gzSetOutputLimit(uint64_t bytes) {
    gLimit = bytes ? bytes : kGzDefaultOutputLimit;
}

uint64_t gzOutputLimit() {
    return gLimit;
}

const char* gunzipToTempFile(const char* path) {
    FileJob job{strmFopen(path, "rb"), nullptr, 0};
    gLastResult = errOpenFile;
    if (!job.in) return nullptr;
    unsigned char magic[2];
    if (fread(magic, 1, 2, job.in) != 2 || magic[0] != 0x1F || magic[1] != 0x8B) {
        fclose(job.in);
        gLastResult = gzErrNotGzip;
        return nullptr;
    }
    rewind(job.in);
    if (gOutPath[0]) unlink(gOutPath);
    gOutPath[0] = 0;

    GzSource src{&job, fileRead};
    GzSink sink{&job, fileBegin, fileWrite};
    int32_t rc = gzInflateStream(&src, &sink, gzDecoderFast);
    fclose(job.in);
    if (job.out && fclose(job.out) != 0 && rc >= 0) rc = gzErrWrite;
    gLastResult = rc < 0 ? rc : 0;
    if (rc < 0) {
        if (gOutPath[0]) unlink(gOutPath);
        gOutPath[0] = 0;
        return nullptr;
    }
    return gOutPath;
}
