// The panel-position chunk "cpos". Until the panel manager keeps its table
// of panel rows here, the chunk is written with no rows and the rows read
// are passed over (names not in the table are ignored anyway).
#include <cstdio>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/config.h"

int32_t panelPositionsChunk(ChunkFile* f) {
    if (f->form != kChunkFormText) return errGeneric;
    if (f->mode == kChunkModeRead) {
        if (f->major != 0 || f->minor != 5) return errWrongVersion;
        int32_t count = 0;
        int32_t n = strmScanf(f->stream, "\nnumwins %d", &count);
        if (n != 1) return n;
        char line[256];
        for (int32_t i = 0; i < count; ++i) {
            n = strmScanLine(f->stream, line, 255, "\n");
            if (n < 0) return 0;  // the rows end early; nothing depends on them yet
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
    if (rc >= 0) rc = chunkPrintf(f, "\nnumwins %d", 0);
    int32_t end = chunkEnd(f);
    return rc < 0 ? rc : end;
}
