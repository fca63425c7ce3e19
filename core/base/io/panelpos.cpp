// The panel-position chunk "cpos": one line per panel row, its name and
// its x and y. The rows belong to the panel manager, which binds them here
// at start-up; without a binding the chunk has no rows and the rows read
// are passed over.
#include <cstdio>
#include <cstring>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/config.h"

namespace {
PanelPositionRows gRows = {};

// Splits "name (x,y)" at the last " (" of the line; 1 when it scans.
int32_t splitLine(char* line, char* name, int32_t nameSize, int16_t* x, int16_t* y) {
    char* open = nullptr;
    for (char* p = strstr(line, " ("); p; p = strstr(p + 1, " (")) open = p;
    if (!open) return 0;
    int hx = 0, hy = 0;
    char close = 0;
    if (sscanf(open + 2, "%d,%d%c", &hx, &hy, &close) != 3 || close != ')') return 0;
    size_t n = static_cast<size_t>(open - line);
    if (n >= static_cast<size_t>(nameSize)) n = static_cast<size_t>(nameSize) - 1;
    memcpy(name, line, n);
    name[n] = 0;
    *x = static_cast<int16_t>(hx);
    *y = static_cast<int16_t>(hy);
    return 1;
}
}  // namespace

void panelPositionsBind(const PanelPositionRows* rows) {
    gRows = rows ? *rows : PanelPositionRows{};
}

int32_t panelPositionsChunk(ChunkFile* f) {
    if (f->form != kChunkFormText) return errGeneric;
    const int32_t rows = gRows.count ? gRows.count() : 0;
    if (f->mode == kChunkModeRead) {
        if (f->major != 0 || f->minor != 5) return errWrongVersion;
        int32_t count = 0;
        int32_t n = strmScanf(f->stream, "\nnumwins %d", &count);
        if (n != 1) return n;
        char line[256];
        char name[kPanelNameMax];
        for (int32_t i = 0; i < count; ++i) {
            n = strmScanLine(f->stream, line, 255, "\n");
            if (n < 0) return 0;  // rows cut short: the positions read so far stand
            int16_t x = 0, y = 0;
            if (!splitLine(line, name, kPanelNameMax, &x, &y)) return 0;
            for (int32_t r = 0; r < rows; ++r)
                if (strcmp(gRows.name(r), name) == 0) gRows.set(r, x, y);
        }
        return 0;
    }
    f->tag = chunkTag("cpos");
    f->major = 0;
    f->minor = 5;
    f->id = 0;
    f->parentId = 0;
    f->size = 0;
    int32_t rc = chunkWriteHeader(f);
    if (rc >= 0) rc = chunkPrintf(f, "\nnumwins %d", rows);
    for (int32_t r = 0; r < rows && rc >= 0; ++r) {
        int16_t x = 0, y = 0;
        gRows.get(r, &x, &y);
        rc = chunkPrintf(f, "\n%s (%hd,%hd)", gRows.name(r), x, y);
    }
    int32_t end = chunkEnd(f);
    return rc < 0 ? rc : end;
}
