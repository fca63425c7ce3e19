// The FLIC writer. Each frame is assembled in memory and appended whole; the
// 128-byte file header is kept in memory and written at creation and again,
// completed, at close. Pixels in the file are palette index + 1: the palette
// chunk sets colours 1-255 from palette entries 0-254, colour 0 is never set.
//
// Delta frames compare the previous frame's indices with the current ones a
// 16-bit word at a time: a word is unchanged (0xFFFF in the work image) or
// holds two current indices. The first frame's planes and palette are kept
// in "brenflic.tmp" and "brenfpal.tmp" for the ring frame at close.
#include "core/base/stateids.h"
#include "core/renderfront/flic.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/base/arrayutil.h"
#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/render/table.h"
#include "core/renderfront/imgfile.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/quant.h"
#include "core/renderfront/writereg.h"

using namespace vlr;

namespace {

// Turns rendered RGBA pixels into a FLIC file through one long-lived writer, which
// flicWriterCreate builds and registers under the output's file name. For each picture, flicOpen
// finds that writer by name, flicWrite spreads the pixels into the current frame's planes, and
// flicFlush encodes the frame and swaps the two frame buffers. The writer must exist before a
// table is opened on the name, and one flush stands for one whole picture. flicWriterClose comes
// last: it adds the ring frame, completes the header and frees the writer.
constexpr int kHeaderBytes = 128;
constexpr uint16_t kFrameType = 0xF1FA;
constexpr uint16_t kChunkPalette = 4;
constexpr uint16_t kChunkDelta = 7;
constexpr uint16_t kChunkByteRun = 15;
// Free to serve as a mark because the frames are made with 255 colours, so real indices stop at
// 254.
constexpr uint8_t kUnchanged = 255;
constexpr uint16_t kFlicDialog = 1138;  // "flicdlg", bound to FLICFlags

// Allocated with calloc and released with free, so no constructor or destructor runs: the strings
// are held by pointer, and a half-built writer has null members that freeWriter can test.
struct FlicWriter {
    FILE* stream;
    uint8_t header[kHeaderBytes];
    // current and previous only point at frameA or frameB and own nothing. previous stays null
    // until the first flush.
    QuantFrame* current;
    QuantFrame* previous;
    QuantFrame* frameA;
    QuantFrame* frameB;
    // Each cache belongs to the frame it is swapped with, because its entries hold for that
    // frame's palette only. cacheA and cacheB own the memory.
    uint8_t* currentCache;
    uint8_t* previousCache;
    uint8_t* cacheA;
    uint8_t* cacheB;
    uint8_t* work;     // width x height: unchanged marks or current indices
    uint8_t* indices;  // width x height: current indices of the delta frame
    uint8_t* prevRow;  // width: previous indices of one row
    // Pictures flushed so far. The ring frame is never counted.
    int32_t frameCount;
    uint16_t flags;
    int32_t width, height;
    char* name;
    std::string* tempPlanes;
    std::string* tempPalette;
};

using Bytes = std::vector<uint8_t>;

// The put functions append low byte first and the set functions patch in place, since FLIC is
// little-endian whatever the host is.
void put8(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
}

void put16(Bytes& b, uint32_t v) {
    put8(b, v);
    put8(b, v >> 8);
}

void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void set16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void set32(uint8_t* p, uint32_t v) {
    set16(p, v & 0xFFFF);
    set16(p + 2, v >> 16);
}

// The top byte is widened before the shift, as shifting it as an int could reach the sign bit.
uint32_t get32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t dosStamp() {
    return static_cast<uint32_t>(timeDosDate()) << 16 | timeDosTime();
}

void paletteChunk(Bytes& b, const QuantFrame* f) {
    // The 10 bytes are size (4), type (2), packet count (2), colours to skip (1) and colours to
    // set (1), giving 775 with the 765 palette bytes.
    put32(b, 255 * 3 + 10);
    put16(b, kChunkPalette);
    put16(b, 1);
    // Skips colour 0, so the 255 entries land on colours 1 to 255 and match the + 1 on the pixels.
    put8(b, 1);
    put8(b, 255);
    b.insert(b.end(), f->palette, f->palette + 255 * 3);
}

// A frame of the chunks in body; appended to the file and counted in the
// header's size. False when the write failed.
bool appendFrame(FlicWriter* w, const Bytes& body, uint16_t chunks) {
    Bytes head;
    put32(head, static_cast<uint32_t>(body.size() + 16));
    put16(head, kFrameType);
    put16(head, chunks);
    // Size, type and chunk count take 8 bytes; the rest of the 16-byte frame header is zero.
    head.resize(16, 0);
    if (std::fseek(w->stream, 0, SEEK_END) != 0) return false;
    const long at = std::ftell(w->stream);
    // frameCount is raised only after encoding, so 1 here means the second frame, whose offset the
    // header keeps at 84. When a single picture was rendered, the ring frame is the second one and
    // is recorded here.
    if (w->frameCount == 1) set32(w->header + 84, static_cast<uint32_t>(at));
    if (std::fwrite(head.data(), 1, head.size(), w->stream) != head.size() ||
        std::fwrite(body.data(), 1, body.size(), w->stream) != body.size())
        return false;
    // Reached only when both writes succeeded, so a failed frame does not add to the size in the
    // header.
    set32(w->header, get32(w->header) + static_cast<uint32_t>(body.size() + 16));
    return true;
}

// Byte-run packets of one row of file values: a positive count repeats the
// next byte, a negative count copies that many bytes. A run shorter than
// three joins the literal after it; a literal is cut before a pair of equal
// values, which starts a run of its own.
uint32_t byteRunRow(Bytes& b, const uint8_t* v, int32_t n) {
    uint32_t packets = 0;
    auto repeat = [&](int32_t count, uint8_t value) {
        put8(b, static_cast<uint32_t>(count));
        put8(b, value);
        ++packets;
    };
    auto literal = [&](int32_t from, int32_t count) {
        put8(b, static_cast<uint32_t>(-count) & 0xFF);
        b.insert(b.end(), v + from, v + from + count);
        ++packets;
    };
    if (n < 1) return 0;
    int32_t run = 1, start = 0;
    bool repeating = true;
    uint8_t last = v[0];
    for (int32_t x = 1; x < n; ++x) {
        if (v[x] != last) {
            // A short run turns into the start of a literal: start moves back over it and run goes
            // on counting, now as the literal's length.
            if (repeating && run < 3) {
                repeating = false;
                start = x - run;
            } else if (repeating) {
                repeat(run, last);
                repeating = false;
                start = x;
                run = 1;
                last = v[x];
                continue;
            }
            // A count is a signed byte, so a full literal is written out at 127 and the value at x
            // begins a fresh run of one.
            if (run == 127) {
                literal(start, 127);
                repeating = true;
                run = 0;
            }
            ++run;
            last = v[x];
        } else if (repeating) {
            if (run == 127) {
                repeat(127, last);
                run = 0;
            }
            ++run;
        } else {
            // The last value of the literal equals v[x], so it is held back and becomes the first
            // of the new pair. With run at 1 the literal holds nothing else and no packet is
            // written.
            if (run > 1) literal(start, run - 1);
            repeating = true;
            run = 2;
        }
    }
    if (repeating)
        repeat(run, last);
    else
        literal(start, run);
    return packets;
}

// Stores red, green and blue row by row, then the palette; readTemporaries relies on this order.
// Called before the first frame is encoded, because its buffer is reused two pictures later.
bool writeTemporaries(FlicWriter* w, const QuantFrame* f) {
    FILE* planes = std::fopen(w->tempPlanes->c_str(), "wb");
    FILE* pal = std::fopen(w->tempPalette->c_str(), "wb");
    bool ok = planes != nullptr && pal != nullptr;
    const size_t n = static_cast<size_t>(w->width);
    for (int32_t y = 0; ok && y < w->height; ++y) {
        const size_t at = static_cast<size_t>(y) * n;
        ok = std::fwrite(f->red + at, 1, n, planes) == n &&
             std::fwrite(f->green + at, 1, n, planes) == n &&
             std::fwrite(f->blue + at, 1, n, planes) == n;
    }
    ok = ok && std::fwrite(f->palette, 1, kQuantPaletteBytes, pal) == kQuantPaletteBytes;
    // fclose stands before ok so that the file is closed even after a failure, and an error while
    // flushing the last bytes still counts.
    if (planes != nullptr) ok = std::fclose(planes) == 0 && ok;
    if (pal != nullptr) ok = std::fclose(pal) == 0 && ok;
    return ok;
}

// Overwrites the planes and palette of f, so the cache used with that frame has to be emptied
// before it is mapped again.
bool readTemporaries(FlicWriter* w, QuantFrame* f) {
    FILE* planes = std::fopen(w->tempPlanes->c_str(), "rb");
    FILE* pal = std::fopen(w->tempPalette->c_str(), "rb");
    bool ok = planes != nullptr && pal != nullptr;
    const size_t n = static_cast<size_t>(w->width);
    for (int32_t y = 0; ok && y < w->height; ++y) {
        const size_t at = static_cast<size_t>(y) * n;
        ok = std::fread(f->red + at, 1, n, planes) == n &&
             std::fread(f->green + at, 1, n, planes) == n &&
             std::fread(f->blue + at, 1, n, planes) == n;
    }
    ok = ok && std::fread(f->palette, 1, kQuantPaletteBytes, pal) == kQuantPaletteBytes;
    if (planes != nullptr) std::fclose(planes);
    if (pal != nullptr) std::fclose(pal);
    return ok;
}

bool encodeFirstFrame(FlicWriter* w) {
    QuantFrame* f = w->current;
    if (!writeTemporaries(w, f)) return false;
    Bytes body;
    paletteChunk(body, f);
    // Kept as an offset, not a pointer, because the vector may move its storage as the rows are
    // appended.
    const size_t chunkAt = body.size();
    put32(body, 0);
    put16(body, kChunkByteRun);
    std::vector<uint8_t> row(static_cast<size_t>(w->width));
    for (int32_t y = 0; y < w->height; ++y) {
        quantMapRow(f, y, row.data(), w->currentCache, 1);
        for (uint8_t& v : row) v = static_cast<uint8_t>(v + 1);
        const size_t countAt = body.size();
        put8(body, 0);
        // C++17 evaluates the right side of an assignment first, so body[countAt] is looked up
        // after byteRunRow has grown the vector. Taking a reference to that byte beforehand could
        // leave it dangling.
        body[countAt] = static_cast<uint8_t>(byteRunRow(body, row.data(), w->width));
    }
    // The chunk size includes its own 6-byte header, hence the distance from chunkAt.
    set32(body.data() + chunkAt, static_cast<uint32_t>(body.size() - chunkAt));
    return appendFrame(w, body, 2);
}

// One entry of a changed row's run list: a skip of unchanged words, a run
// of one changed word repeated, or (after merging) a literal of words.
struct DeltaEntry {
    enum Kind : uint8_t { kSkip, kRepeat, kLiteral } kind;
    int32_t first;  // first word
    int32_t words;
};

// The run list of a row's words: skips and repeats, the trailing skip
// dropped; then every sequence of two or more adjacent one-word repeats
// becomes one literal, while a lone one-word repeat stays a repeat.
std::vector<DeltaEntry> deltaEntries(const uint8_t* work, int32_t words) {
    // Testing both bytes is enough because changePass marks or fills whole words, never half of
    // one.
    auto unchanged = [&](int32_t i) {
        return work[2 * i] == kUnchanged && work[2 * i + 1] == kUnchanged;
    };
    auto same = [&](int32_t i, int32_t j) {
        return work[2 * i] == work[2 * j] && work[2 * i + 1] == work[2 * j + 1];
    };
    std::vector<DeltaEntry> runs;
    for (int32_t i = 0; i < words;) {
        int32_t n = 1;
        if (unchanged(i)) {
            while (i + n < words && unchanged(i + n)) ++n;
            runs.push_back({DeltaEntry::kSkip, i, n});
        } else {
            while (i + n < words && !unchanged(i + n) && same(i, i + n)) ++n;
            runs.push_back({DeltaEntry::kRepeat, i, n});
        }
        i += n;
    }
    // Neighbouring unchanged words already share one entry, so a single pop removes the whole
    // tail.
    if (!runs.empty() && runs.back().kind == DeltaEntry::kSkip) runs.pop_back();
    std::vector<DeltaEntry> merged;
    for (size_t k = 0; k < runs.size();) {
        size_t end = k;
        // Counts the one-word repeats from k on. Repeats of 1, 1 and 3 words become a literal of 2
        // and a repeat of 3.
        while (end < runs.size() && runs[end].kind == DeltaEntry::kRepeat && runs[end].words == 1)
            ++end;
        if (end - k >= 2) {
            merged.push_back({DeltaEntry::kLiteral, runs[k].first, static_cast<int32_t>(end - k)});
            k = end;
        } else {
            merged.push_back(runs[k++]);
        }
    }
    return merged;
}

// The packets of one changed row; returns the packet count.
uint32_t deltaPackets(Bytes& b, const uint8_t* work, const uint8_t* cur, int32_t words) {
    auto word = [&](int32_t i) {
        // Indices end at 254, so + 1 fits a byte and cannot carry into its neighbour. Indices 4
        // and 9 give 0x0A05, stored as bytes 5 and 10.
        return static_cast<uint32_t>((cur[2 * i] + 1) | (cur[2 * i + 1] + 1) << 8);
    };
    uint32_t packets = 0;
    int32_t skipFrom = 0;  // first word of the pending skip
    for (const DeltaEntry& e : deltaEntries(work, words)) {
        if (e.kind == DeltaEntry::kSkip) continue;
        // Column skips are one byte: 256 bytes or more are bridged by
        // packets of skip 254 and one literal (unchanged) word.
        while ((e.first - skipFrom) * 2 >= 256) {
            put8(b, 254);
            put8(b, 1);
            // Rewrites an unchanged word with the value it already has, just to move on 128 words.
            // For a change at word 300, two such packets bring skipFrom to 256 and leave a skip of
            // 88 bytes.
            put16(b, word(skipFrom + 127));
            skipFrom += 128;
            ++packets;
        }
        uint32_t skip = static_cast<uint32_t>(e.first - skipFrom) * 2;
        for (int32_t done = 0; done < e.words;) {
            // A run of 300 words goes out as 127, 127 and 46; only the first packet carries the
            // skip, since the next ones follow on directly.
            const int32_t n = std::min(e.words - done, 127);
            put8(b, skip);
            if (e.kind == DeltaEntry::kRepeat) {
                // The sign has the opposite meaning to the byte-run chunk: here a negative count
                // repeats one word and a positive count copies words.
                put8(b, static_cast<uint32_t>(-n) & 0xFF);
                put16(b, word(e.first));
            } else {
                put8(b, static_cast<uint32_t>(n));
                for (int32_t k = 0; k < n; ++k) put16(b, word(e.first + done + k));
            }
            skip = 0;
            done += n;
            ++packets;
        }
        skipFrom = e.first + e.words;
    }
    return packets;
}

// The change pass: work gets the unchanged marks and current indices of
// every row, whole words at a time; true when any pixel changed.
bool changePass(FlicWriter* w) {
    const int32_t width = w->width;
    bool changed = false;
    for (int32_t y = 0; y < w->height; ++y) {
        uint8_t* work = w->work + static_cast<size_t>(y) * width;
        uint8_t* cur = w->indices + static_cast<size_t>(y) * width;
        quantMapRow(w->previous, y, w->prevRow, w->previousCache, 1);
        quantMapRow(w->current, y, cur, w->currentCache, 1);
        for (int32_t x = 0; x < width; ++x) {
            if (cur[x] == w->prevRow[x]) {
                work[x] = kUnchanged;
                continue;
            }
            work[x] = cur[x];
            changed = true;
            // A change in the left byte takes the right one along, changed or not, and steps over
            // it. With previous 1 2 3 4 5 6 and current 1 9 3 4 7 6, work becomes 1 9, 255 255, 7
            // 6.
            if (!(x & 1) && x + 1 < width) {
                work[x + 1] = cur[x + 1];
                ++x;
            } else if ((x & 1) && work[x - 1] == kUnchanged) {
                // Only the right byte changed, so the mark already set on the left one is replaced
                // by its index. The last pixel of an odd width has no partner and stands alone.
                work[x - 1] = cur[x - 1];
            }
        }
    }
    return changed;
}

bool encodeDelta(FlicWriter* w, bool palette) {
    const int32_t width = w->width, height = w->height;
    Bytes body;
    if (!changePass(w)) {
        // An unchanged picture still gets a frame, so the frames in the file match the count in
        // the header: a 10-byte chunk with no changed lines and one skip. For height 200 the skip
        // word is 0xFF38, which is -200.
        put32(body, 10);
        put16(body, kChunkDelta);
        put16(body, 0);
        put16(body, 0xC000 | (static_cast<uint32_t>(-height) & 0x3FFF));
        return appendFrame(w, body, 1);
    }
    uint16_t chunks = 1;
    if (palette) {
        paletteChunk(body, w->current);
        ++chunks;
    }
    const size_t chunkAt = body.size();
    put32(body, 0);
    put16(body, kChunkDelta);
    put16(body, 0);
    uint32_t lines = 0, skipped = 0;
    std::vector<uint8_t> work(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        // Works on a copy of the row, so the marks in w->work stay as changePass left them.
        std::memcpy(work.data(), w->work + static_cast<size_t>(y) * width, work.size());
        const uint8_t* cur = w->indices + static_cast<size_t>(y) * width;
        bool any = false;
        for (uint8_t v : work) any = any || v != kUnchanged;
        if (!any) {
            ++skipped;
            continue;
        }
        ++lines;
        // Skipped rows are written only once a changed row follows, so unchanged rows at the
        // bottom cost nothing. Three skipped rows give 0xFFFD.
        if (skipped > 0)
            put16(body, (static_cast<uint32_t>(-static_cast<int32_t>(skipped)) & 0xFFFF) | 0xC000);
        skipped = 0;
        if ((width & 1) && work[width - 1] != kUnchanged) {
            // The word packets cover width / 2 words and cannot reach the last pixel of an odd
            // width. Top bits 10 mark a word whose low byte is that pixel, and it must come before
            // the packet count.
            put16(body, 0x8000 | (cur[width - 1] + 1u));
            work[width - 1] = kUnchanged;
        }
        const size_t countAt = body.size();
        // The packet count is told from the other row words by its clear top two bits. A packet
        // covers at least one word and the widest row, 32767 pixels, has 16383, so the count stays
        // below 0x4000.
        put16(body, 0);
        const uint32_t packets = deltaPackets(body, work.data(), cur, width / 2);
        set16(body.data() + countAt, packets);
    }
    set32(body.data() + chunkAt, static_cast<uint32_t>(body.size() - chunkAt));
    // Offset 6 lies behind the chunk's size and type. Only rows with changes count here, not the
    // skipped ones.
    set16(body.data() + chunkAt + 6, lines);
    return appendFrame(w, body, chunks);
}

void copyPalette(QuantFrame* to, const QuantFrame* from) {
    std::memcpy(to->palette, from->palette, kQuantPaletteBytes);
}

// Encodes the current frame and makes it the previous one.
bool flushFrame(FlicWriter* w) {
    // Both frames are reset, not just the new one, because a delta maps the previous picture again
    // as well.
    quantResetDither(w->frameA);
    quantResetDither(w->frameB);
    QuantFrame* other = w->current == w->frameA ? w->frameB : w->frameA;
    const uint16_t flags = w->flags;
    if (flags & kFlicPaletteEachFrame) {
        if (quantBuildPalette(w->current) != 0) return false;
        // The cached indices refer to the palette just replaced; keeping them would give pixels
        // wrong colours.
        std::memset(w->currentCache, kQuantCacheEmpty, kQuantCacheSize);
        if (w->frameCount == 0 && (flags & kFlicPaletteFirstFrame)) copyPalette(other, w->current);
    } else if (w->frameCount == 0) {
        if (flags & kFlicPaletteFirstFrame) {
            if (quantBuildPalette(w->current) != 0) return false;
            std::memset(w->currentCache, kQuantCacheEmpty, kQuantCacheSize);
            // One palette serves the whole file in this mode, so the other frame needs the same
            // one before it is used for the second picture.
            copyPalette(other, w->current);
        } else if (flags & kFlicUniversalPalette) {
            quantSetUniversalPalette(w->frameA);
            copyPalette(w->frameB, w->frameA);
        }
    }
    const bool ok = w->frameCount == 0 ? encodeFirstFrame(w)
                                       : encodeDelta(w, (flags & kFlicPaletteEachFrame) != 0);
    // Frames and caches have to swap together. From here flicWrite fills the older buffer, whose
    // planes are not cleared, so a picture should write every pixel before its flush.
    w->previous = w->current;
    w->current = other;
    w->previousCache = w->currentCache;
    w->currentCache = w->currentCache == w->cacheA ? w->cacheB : w->cacheA;
    w->frameCount += 1;
    return ok;
}

// Does not touch the registry: a registered writer must be unregistered first, or the name would
// lead to freed memory. It closes the stream, which the callers rely on before they remove the
// file.
void freeWriter(FlicWriter* w) {
    if (w == nullptr) return;
    if (w->stream != nullptr) std::fclose(w->stream);
    if (w->tempPlanes != nullptr) std::remove(w->tempPlanes->c_str());
    if (w->tempPalette != nullptr) std::remove(w->tempPalette->c_str());
    delete w->tempPlanes;
    delete w->tempPalette;
    quantFrameFree(w->frameA);
    quantFrameFree(w->frameB);
    std::free(w->cacheA);
    std::free(w->cacheB);
    std::free(w->work);
    std::free(w->indices);
    std::free(w->prevRow);
    std::free(w->name);
    std::free(w);
}

RenderStatus err(RenderStatus code) {
    return rsTableError | code;
}

FlicWriter* writerOf(Table* t) {
    return static_cast<FlicWriter*>(t->formatData);
}

RenderStatus flicOpen(Table* t, const char*, const char* name, uint32_t flags, const char*) {
    if (flags & (kAccessRead | kAccessReadWrite)) return err(rsNotSupported);
    // Sub-kind 2 is the one flicWriterCreate registers under.
    const uint16_t subKind = (flags & (kAccessWrite | kAccessReadWrite | kAccessCreate)) ? 2 : 1;
    uintptr_t value = 0;
    if (writerLookup(name, kWriterKindFlic, &value, subKind) != 0)
        return err((flags & kAccessCreate) ? rsCreateError : rsOpenError);
    // Borrowed from the registry; the table never frees it.
    t->formatData = reinterpret_cast<void*>(value);
    return 0;
}

RenderStatus flicWrite(Table* t, const int32_t* pos, int32_t count, int32_t* countDone,
                       void* buffer) {
    FlicWriter* w = writerOf(t);
    *countDone = 0;
    if (pos[0] < 0 || pos[0] >= w->width || pos[1] < 0 || pos[1] >= w->height || count < 0)
        return err(rsWriteError);
    // The position is linear, so a write may run on into the following rows. At 320 x 200,
    // position (300, 199) is 63980: 20 pixels just fit and 21 are refused before any is stored.
    const int64_t first = static_cast<int64_t>(pos[1]) * w->width + pos[0];
    if (first + count > static_cast<int64_t>(w->width) * w->height) return err(rsWriteError);
    const uint8_t* px = static_cast<const uint8_t*>(buffer);
    QuantFrame* f = w->current;
    // Steps four bytes per pixel and drops the fourth, which is why flicTableSetup accepts RGBA8
    // only.
    for (int32_t i = 0; i < count; ++i, px += 4) {
        f->red[first + i] = px[0];
        f->green[first + i] = px[1];
        f->blue[first + i] = px[2];
    }
    *countDone = count;
    return 0;
}

RenderStatus flicFlush(Table* t) {
    return flushFrame(writerOf(t)) ? 0 : err(rsWriteError);
}

RenderStatus flicRefuseRead(Table*, const int32_t*, int32_t, int32_t*, void*) {
    return err(rsNotSupported);
}

RenderStatus flicRefuseHeader(Table*) {
    return err(rsNotSupported);
}

// Nothing to do per picture: the file header is written by flicWriterCreate and flicWriterClose.
RenderStatus flicWriteHeader(Table*) {
    return 0;
}

RenderStatus flicClose(Table* t) {
    t->formatData = nullptr;  // the writer lives on until the output closes
    return 0;
}

}  // namespace

int32_t flicWriterCreate(RenderOutputOptions* options) {
    // The options dialog first: cancelled, nothing is made.
    if (!optDlgRun(kFlicDialog)) return errCancelled;
    const char* name = atomGetString(options->file);
    // The upper limit keeps both sizes within the int16_t that quantFrameCreate is given.
    if (name == nullptr || *name == '\0' || options->width < 1 || options->height < 1 ||
        options->width > 0x7FFF || options->height > 0x7FFF)
        return errCreateFile;
    auto* w = static_cast<FlicWriter*>(std::calloc(1, sizeof(FlicWriter)));
    if (w == nullptr) return -2;
    w->width = options->width;
    w->height = options->height;
    w->flags = svGet(kStateFLICFlags);
    // The size starts as the bare header and grows with each appended frame. The frame count at
    // offset 6 stays 0 until close.
    set32(w->header, kHeaderBytes);
    set16(w->header + 4, 0xAF12);
    set16(w->header + 8, static_cast<uint32_t>(w->width));
    set16(w->header + 10, static_cast<uint32_t>(w->height));
    set16(w->header + 12, 8);
    set32(w->header + 22, dosStamp());
    set16(w->header + 38, 1);
    set16(w->header + 40, 1);
    set32(w->header + 80, kHeaderBytes);
    const int dither = (w->flags & kFlicDither) ? 1 : 0;
    const size_t pixels = static_cast<size_t>(w->width) * w->height;
    const auto wide = static_cast<int16_t>(w->width), high = static_cast<int16_t>(w->height);
    // The results are gathered in ok and tested once after all allocations, so one freeWriter call
    // cleans up whatever was made.
    bool ok = quantFrameCreate(&w->frameA, wide, high, 255, dither) == 0 &&
              quantFrameCreate(&w->frameB, wide, high, 255, dither) == 0;
    w->cacheA = static_cast<uint8_t*>(std::malloc(kQuantCacheSize));
    w->cacheB = static_cast<uint8_t*>(std::malloc(kQuantCacheSize));
    w->work = static_cast<uint8_t*>(std::malloc(pixels));
    w->indices = static_cast<uint8_t*>(std::malloc(pixels));
    w->prevRow = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w->width)));
    w->name = strdup(name);
    w->tempPlanes = new (std::nothrow) std::string(imgTempPath("brenflic.tmp"));
    w->tempPalette = new (std::nothrow) std::string(imgTempPath("brenfpal.tmp"));
    ok = ok && w->cacheA && w->cacheB && w->work && w->indices && w->prevRow && w->name &&
         w->tempPlanes && w->tempPalette;
    if (!ok) {
        freeWriter(w);
        return -2;
    }
    std::memset(w->cacheA, kQuantCacheEmpty, kQuantCacheSize);
    std::memset(w->cacheB, kQuantCacheEmpty, kQuantCacheSize);
    w->current = w->frameA;
    w->currentCache = w->cacheA;
    // Opened after all memory is secured, because "wb" empties an existing file of that name.
    w->stream = std::fopen(name, "wb");
    if (w->stream == nullptr) {
        freeWriter(w);
        return errCreateFile;
    }
    if (writerRegister(name, kWriterKindFlic, reinterpret_cast<uintptr_t>(w), 2) != 0) {
        // Closes the stream before the file is removed, as Windows does not delete an open file.
        // name comes from the atom, not from w->name, so it is still valid afterwards.
        freeWriter(w);
        std::remove(name);
        return -2;
    }
    if (std::fwrite(w->header, 1, kHeaderBytes, w->stream) != kHeaderBytes) {
        writerUnregister(name, kWriterKindFlic);
        freeWriter(w);
        std::remove(name);
        return errCreateFile;
    }
    return 0;
}

void flicWriterClose(RenderOutputOptions* options) {
    const char* name = atomGetString(options->file);
    if (name == nullptr) return;
    // Taken out of the registry first, so no table can be opened on a writer that is being freed.
    auto* w = reinterpret_cast<FlicWriter*>(writerUnregister(name, kWriterKindFlic));
    if (w == nullptr) return;
    bool ok = true;
    if (w->frameCount > 0) {
        quantResetDither(w->frameA);
        quantResetDither(w->frameB);
        // The first picture goes into the current frame while previous still holds the last one,
        // so the delta leads from the last picture back to the first.
        ok = readTemporaries(w, w->current);
        if (ok) {
            std::memset(w->currentCache, kQuantCacheEmpty, kQuantCacheSize);
            ok = encodeDelta(w, (w->flags & kFlicPaletteEachFrame) != 0);
        }
    }
    // Without the ring frame the header stays as it was written at creation.
    if (ok) {
        // Flags value 3 marks a finished FLC file. The count leaves out the ring frame, although
        // its bytes are part of the size.
        set16(w->header + 14, 3);
        set16(w->header + 6, static_cast<uint32_t>(w->frameCount));
        set32(w->header + 30, dosStamp());
        ok = std::fseek(w->stream, 0, SEEK_SET) == 0 &&
             std::fwrite(w->header, 1, kHeaderBytes, w->stream) == kHeaderBytes;
    }
    (void)ok;
    freeWriter(w);
}

int flicIdentify(const char*, const char* fileName) {
    return imgNameHasExtension(fileName, ".flc") || imgNameHasExtension(fileName, ".fli") ? 1 : 0;
}

RenderStatus flicTableSetup(Table* t) {
    if (t->dataType != kDataRGBA8) return err(rsNotSupported);
    return setTableIOCallbacks(t, flicRefuseRead, flicWrite, flicFlush, flicOpen, flicRefuseHeader,
                               flicWriteHeader, flicClose);
}
