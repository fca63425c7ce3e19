// What a reader of packet dumps needs: the packet filter (a stack of input
// dumps, an optional output dump, a selection), the selection text, a line
// parser for packets written as text, and the byte-order swaps for dumps of
// the other order. Holds: a filter's inputs are held by it and closed when
// popped; the standard streams are never closed.
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "core/render/renderer/packet.h"
#include "core/render/stream.h"

namespace vlr {

// One entry of a filter's input stack, linked through below to the entry pushed before it. The
// descriptor is kept beside the stream so that packetFilterPopInput can tell standard input from a
// file it has to close.
struct PacketInput {
    PacketInput* below;
    Stream* stream;
    int32_t fd;
};

namespace {

constexpr uint32_t kInputBuffer = 4096;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Parses "key=number" or "key=number/mask"; false for anything else.
bool selectionWord(PacketSelection* sel, const char* w) {
    const char* eq = std::strchr(w, '=');
    if (eq == nullptr) return false;
    const size_t keyLen = static_cast<size_t>(eq - w);
    bool type;
    if ((keyLen == 1 && w[0] == 'T') || (keyLen == 4 && std::strncmp(w, "type", 4) == 0)) {
        type = true;
    } else if ((keyLen == 1 && w[0] == 'V') || (keyLen == 5 && std::strncmp(w, "value", 5) == 0)) {
        type = false;
    } else {
        return false;
    }
    // Without a slash the mask text stays "-1", which becomes all ones as uint32_t, so the whole
    // number must match.
    char number[64], mask[64] = "-1";
    const char* slash = std::strchr(eq + 1, '/');
    const size_t nLen = slash ? static_cast<size_t>(slash - eq - 1) : std::strlen(eq + 1);
    if (nLen == 0 || nLen >= sizeof number) return false;
    // The number is copied out because it ends at the slash, while pacTextSigned needs a
    // terminated string. The copies hold at most 63 characters.
    std::memcpy(number, eq + 1, nLen);
    number[nLen] = '\0';
    if (slash) {
        const size_t mLen = std::strlen(slash + 1);
        if (mLen == 0 || mLen >= sizeof mask) return false;
        std::memcpy(mask, slash + 1, mLen + 1);
    }
    int32_t v = 0, m = 0;
    if (pacTextSigned(number, &v) != 0 || pacTextSigned(mask, &m) != 0) return false;
    if (type) {
        sel->type = static_cast<uint32_t>(v);
        sel->typeMask = static_cast<uint32_t>(m);
    } else {
        sel->value = static_cast<uint32_t>(v);
        sel->valueMask = static_cast<uint32_t>(m);
    }
    return true;
}

}  // namespace

// Returns 0 only if at least one word was parsed. Null, blank text and text starting with '-' give
// 1 with the defaults in *sel, while a bad later word gives 1 with the earlier words already
// stored. "^T=3" clears include and selects type 3.
int parseSelection(PacketSelection* sel, const char* text) {
    *sel = PacketSelection{0, 0, 0, 0, 1};
    if (text == nullptr) return 1;
    const char* p = text;
    while (isBlank(*p)) ++p;
    if (*p == '-') return 1;
    if (*p == '^') {
        sel->include = 0;
        ++p;
    }
    int words = 0;
    while (*p) {
        while (isBlank(*p)) ++p;
        // Trailing blanks end here, so they do not count as an empty word.
        if (*p == '\0') break;
        char w[128];
        size_t n = 0;
        while (p[n] && !isBlank(p[n])) ++n;
        if (n >= sizeof w) return 1;
        std::memcpy(w, p, n);
        w[n] = '\0';
        p += n;
        if (!selectionWord(sel, w)) return 1;
        ++words;
    }
    return words == 0 ? 1 : 0;
}

// Puts a new input on top of the stack, and packetFilterInput returns that one until it is popped.
// The stack changes only after the stream exists, so a failure leaves the filter as it was.
RenderStatus packetFilterPushInput(PacketFilter* f, const char* name) {
    const int32_t fd = openInputFile("PACPATH", name, O_RDONLY);
    if (fd < 0) return rsOpenError;
    auto* in = static_cast<PacketInput*>(getBytes(sizeof(PacketInput)));
    Stream* s = in ? newFileStream(fd, kInputBuffer, kStreamRead) : nullptr;
    if (s == nullptr) {
        freeBytes(in);
        if (fd != STDIN_FILENO) close(fd);
        return rsNoMemory;
    }
    libHold(&s->obj);
    *in = PacketInput{f->inputs, s, fd};
    f->inputs = in;
    return 0;
}

// Returns 0 while another input remains and 1 once the stack is empty, including when it was empty
// at the start.
int packetFilterPopInput(PacketFilter* f) {
    PacketInput* in = f->inputs;
    if (in == nullptr) return 1;
    f->inputs = in->below;
    if (in->fd >= 0 && in->fd != STDIN_FILENO) close(in->fd);
    (void)destroyStream(in->stream);
    freeBytes(in);
    return f->inputs == nullptr ? 1 : 0;
}

Stream* packetFilterInput(PacketFilter* f) {
    return f->inputs ? f->inputs->stream : nullptr;
}

RenderStatus packetFilterDestroy(PacketFilter* f) {
    if (f == nullptr) return 0;
    // With two inputs the first pop returns 0 and the second 1, so the loop ends with the stack
    // empty.
    while (packetFilterPopInput(f) == 0) {
    }
    if (f->output) {
        (void)alignPacketStream(f->output);
        (void)destroyStream(f->output);
        if (f->outputFd >= 0 && f->outputFd != STDOUT_FILENO) close(f->outputFd);
    }
    freeBytes(f);
    return 0;
}

RenderStatus packetFilterCreate(PacketFilter** out, void* callerWord, const char* input,
                                const char* output, const char* selection) {
    *out = nullptr;
    auto* f = reinterpret_cast<PacketFilter*>(newLibObject(sizeof(PacketFilter)));
    if (f == nullptr) return rsPacketError | rsNoMemory;
    // Every field gets a defined value before the first step that can fail, because the error
    // paths hand f to packetFilterDestroy.
    f->callerWord = callerWord;
    f->inputs = nullptr;
    f->output = nullptr;
    f->outputFd = -1;
    f->selection = PacketSelection{0, 0, 0, 0, 1};
    if (selection != nullptr && parseSelection(&f->selection, selection) != 0) {
        packetFilterDestroy(f);
        return rsPacketError | rsMatchParseError;
    }
    if (input != nullptr)
        if (RenderStatus rc = packetFilterPushInput(f, input); rc != 0) {
            packetFilterDestroy(f);
            return statusAddCategory(rc, rsPacketError);
        }
    if (output != nullptr) {
        f->outputFd = openOutputFile(output, 0644);
        f->output =
            f->outputFd >= 0 ? newFileStream(f->outputFd, kInputBuffer, kStreamWrite) : nullptr;
        if (f->output == nullptr) {
            // packetFilterDestroy closes outputFd only when there is an output stream, so a
            // descriptor without a stream has to be closed here.
            if (f->outputFd >= 0 && f->outputFd != STDOUT_FILENO) close(f->outputFd);
            f->outputFd = -1;
            packetFilterDestroy(f);
            return rsPacketError | rsCreateError;
        }
        libHold(&f->output->obj);
    }
    *out = f;
    return 0;
}

// Reads up to the next multiple of four. Position 5 gives 4 - 1 = 3 bytes, and position 8 gives 4,
// which the outer mask turns into 0. Returns 1 if the input ends inside the padding.
int skipReadPad(Stream* s) {
    const uint32_t pad = (4 - (s->position & 3)) & 3;
    for (uint32_t i = 0; i < pad; ++i)
        if (streamGetByte(s) < 0) return 1;
    return 0;
}

// --- packets as text ------------------------------------------------------------

namespace {

// The words point into buffer and are valid only until the next line is read. words has 65 slots
// because split writes a null after as many as 64 words.
struct TextReader {
    FILE* file = nullptr;
    int32_t line = 0;
    char buffer[513] = {};
    char* words[65] = {};
    int32_t count = 0;
};

// There is a single reader for the whole process, so only one text file can be parsed at a time.
TextReader& reader() {
    static TextReader r;
    return r;
}

// Cuts the text in place by writing terminators over separators. strchr also finds the terminating
// null of seps, so each loop tests *p before isSep. words needs room for max + 1 pointers.
int32_t split(char* text, const char* seps, char** words, int32_t max) {
    int32_t n = 0;
    char* p = text;
    auto isSep = [&](char c) { return c == '\n' || c == '\r' || std::strchr(seps, c) != nullptr; };
    while (*p && n < max) {
        while (*p && isSep(*p)) ++p;
        if (*p == '\0') break;
        words[n++] = p;
        while (*p && !isSep(*p)) ++p;
        if (*p) *p++ = '\0';
    }
    words[n] = nullptr;
    return n;
}

}  // namespace

void pacTextBegin(FILE* f) {
    TextReader& r = reader();
    r.file = f;
    r.line = 0;
    r.count = 0;
    r.words[0] = nullptr;
}

// At the end of the file a caller that needs words gets the premature-end status, and one that
// passes 0 gets the plain end status. After too few arguments the words read can still be fetched
// with pacTextWords.
RenderStatus pacTextNextLineSep(int32_t minWords, const char* separators) {
    TextReader& r = reader();
    for (;;) {
        if (r.file == nullptr || std::fgets(r.buffer, sizeof r.buffer, r.file) == nullptr) {
            r.count = 0;
            return minWords > 0 ? rsPacParsePremEof : rsPacParseEof;
        }
        ++r.line;
        r.count = split(r.buffer, separators ? separators : " \t,", r.words, 64);
        // Blank lines and lines starting with '#' are skipped, but they have already been counted,
        // so pacTextLineNumber matches the file.
        if (r.count == 0 || r.words[0][0] == '#') continue;
        return r.count < minWords ? rsPacParseTooFewArgs : 0;
    }
}

RenderStatus pacTextNextLine(int32_t minWords) {
    return pacTextNextLineSep(minWords, nullptr);
}

char** pacTextWords(int32_t* count) {
    *count = reader().count;
    return reader().words;
}

int32_t pacTextLineNumber() {
    return reader().line;
}

// The prefix selects the base: "0x1F" gives 1 * 16 + 15 = 31 and "017" gives 8 + 7 = 15. Parsing
// stops at a blank, and *value stays 0 on an error.
RenderStatus pacTextUnsigned(const char* w, uint32_t* value) {
    *value = 0;
    while (isBlank(*w)) ++w;
    uint32_t base = 10;
    if (w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
        base = 16;
        w += 2;
    } else if (w[0] == '0') {
        base = 8;
    }
    uint32_t v = 0;
    for (; *w && !isBlank(*w); ++w) {
        uint32_t d;
        if (*w >= '0' && *w <= '9') {
            d = static_cast<uint32_t>(*w - '0');
        } else if (*w >= 'A' && *w <= 'Z') {
            d = static_cast<uint32_t>(*w - 'A' + 10);
        } else if (*w >= 'a' && *w <= 'z') {
            d = static_cast<uint32_t>(*w - 'a' + 10);
        } else {
            return rsPacParseIllegalDigit;
        }
        // Letters past F and digits such as the 8 in "08" are turned away here, since their value
        // is not below the base.
        if (d >= base) return rsPacParseIllegalDigit;
        v = v * base + d;
    }
    *value = v;
    return 0;
}

// The sign comes before the base prefix, so "-0x10" gives -16.
RenderStatus pacTextSigned(const char* w, int32_t* value) {
    *value = 0;
    while (isBlank(*w)) ++w;
    const bool negative = *w == '-';
    if (negative) ++w;
    uint32_t u = 0;
    if (RenderStatus rc = pacTextUnsigned(w, &u); rc != 0) return rc;
    *value = negative ? -static_cast<int32_t>(u) : static_cast<int32_t>(u);
    return 0;
}

// Names are compared exactly and come before numbers. The table ends at an entry with a null name,
// and a null table goes straight to the number.
RenderStatus pacTextSymbol(const PacSymbol* table, const char* word, int32_t* value) {
    for (const PacSymbol* s = table; s && s->name; ++s)
        if (std::strcmp(s->name, word) == 0) {
            *value = s->value;
            return 0;
        }
    return pacTextSigned(word, value);
}

// count must not exceed the number of words read, because the entry after the last word is null.
// Text that is no number gives 0.
void pacTextFloats(int32_t count, char* const* words, float* out) {
    for (int32_t i = 0; i < count; ++i) out[i] = static_cast<float>(std::atof(words[i]));
}

void pacTextShorts(int32_t count, char* const* words, int16_t* out) {
    for (int32_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(std::atoi(words[i]));
}

// --- byte order ---------------------------------------------------------------

void* swapShorts(void* values, int32_t count) {
    auto* b = static_cast<uint8_t*>(values);
    for (int32_t i = 0; i < count; ++i, b += 2) std::swap(b[0], b[1]);
    return b;
}

// Reverses each group of four bytes, 01 02 03 04 becoming 04 03 02 01. It works bytewise, so the
// data need not be aligned.
void swapLongs(void* values, int32_t count) {
    auto* b = static_cast<uint8_t*>(values);
    for (int32_t i = 0; i < count; ++i, b += 4) {
        std::swap(b[0], b[3]);
        std::swap(b[1], b[2]);
    }
}

}  // namespace vlr
