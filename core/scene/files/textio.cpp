// Bounded text fields; see textio.h.
#include "core/scene/files/textio.h"

#include <cstdio>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"

int32_t readWordLine(ChunkFile* f, const char* label, char* out, int32_t size) {
    out[0] = 0;
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, "%s%%n", label);
    // Stays -1 unless the scan gets through the whole label to the closing %n.
    int32_t matched = -1;
    (void)strmScanf(f->stream, pattern, &matched);
    if (matched < 0) return errRead;
    int32_t n = 0;
    bool inWord = false, done = false;
    for (;;) {
        char c = 0;
        if (strmRead(f->stream, &c, 1) < 0 || c == '\n')
            break;  // the end of the file ends the line
        // Leading blanks are skipped; a blank after the word ends it, yet reading goes on to the
        // line feed: "  ab cd" gives "ab".
        if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) done = true;
            continue;
        }
        inWord = true;
        // With size 4, "abcdef" is stored as "abc".
        if (!done && n < size - 1) out[n++] = c;
    }
    out[n] = 0;
    return 0;
}
