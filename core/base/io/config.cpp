// Settings file. Values go into the store raw (svSet): reading the file
// runs no command. A key that matches no entry consumes only its own word,
// so its value is taken as the next key, as older files expect.
#include "core/base/io/config.h"

#include <cstring>
#include <vector>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/savedstates.h"
#include "core/base/io/userfile.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"

namespace {
constexpr uint16_t kSettingsSaveState = 0x100;

// The user's settings file; the program directory's copy is read while
// the user has none.
int32_t configPath(char* out, int32_t mode) {
    return fsUserFilePath("voxlane.cfg", mode, out);
}

int32_t writeStates(ChunkFile* f) {
    if (!(svGet(kStateSettings) & kSettingsSaveState)) return chunkPrintf(f, "\nnosavestate");
    int32_t rc = chunkPrintf(f, "\nsavestate");
    if (rc >= 0) rc = chunkPrintf(f, "\nnumstates %hd", static_cast<int16_t>(kSavedStateCount));
    for (const SavedStateEntry* e = kSavedStates; rc >= 0 && e->index != 0xFFFF; ++e) {
        uint16_t v = svGet(static_cast<int16_t>(e->index));
        if (e->kind == 1) {
            rc = chunkPrintf(f, "\n%s %hd", e->key, static_cast<int16_t>(v));
        } else if (e->kind == 2) {
            rc = chunkPrintf(f, "\n%s %04hx", e->key, v);
        } else {
            const char* t = atomGetString(v);
            rc = chunkPrintf(f, "\n%s %s", e->key, (t && *t) ? t : "(None)");
        }
    }
    return rc;
}

const SavedStateEntry* findKey(const char* key) {
    for (const SavedStateEntry* e = kSavedStates; e->index != 0xFFFF; ++e) {
        if (std::strcmp(e->key, key) == 0) return e;
    }
    return nullptr;
}

// A value read from the file, applied only when the whole chunk parsed.
struct StagedValue {
    int16_t index;
    uint16_t value;
    bool isAtom;
};

// A scan that matched nothing is a damaged file, not the end of the chunk.
int32_t scanFailure(int32_t n) {
    return n < 0 ? n : errBadFormat;
}

int32_t readValue(ChunkFile* f, const SavedStateEntry* e, std::vector<StagedValue>* staged) {
    int16_t index = static_cast<int16_t>(e->index);
    if (e->kind == 1 || e->kind == 2) {
        uint16_t v = 0;
        int32_t n = strmScanf(f->stream, e->kind == 1 ? "%hd" : "%4hx", &v);
        if (n != 1) return scanFailure(n);
        staged->push_back({index, v, false});
        return 1;
    }
    char text[1025];
    int32_t n = strmScanf(f->stream, " %[^\n]", text);
    if (n != 1) return scanFailure(n);
    AtomHandle h = std::strcmp(text, "(None)") == 0 ? 0 : atomIntern(text);
    staged->push_back({index, h, true});
    return 1;
}

void applyStaged(const std::vector<StagedValue>& staged) {
    for (const StagedValue& s : staged) {
        AtomHandle old = svGet(s.index);
        svSet(s.index, s.value);
        if (s.isAtom && old && old != s.value) atomRelease(old);
    }
}

void dropStaged(const std::vector<StagedValue>& staged) {
    for (const StagedValue& s : staged)
        if (s.isAtom && s.value) atomRelease(s.value);
}

int32_t readStates(ChunkFile* f) {
    if (f->major != 0 || f->minor != 11) return errWrongVersion;
    char word[1025];
    int32_t n = strmScanf(f->stream, "%s", word);
    if (n != 1) return scanFailure(n);
    if (std::strcmp(word, "nosavestate") == 0) {
        svSet(kStateSettings, static_cast<uint16_t>(svGet(kStateSettings) & ~kSettingsSaveState));
        return 0;
    }
    if (svGet(kStateSkipSettings) & 1) return 0;
    if (std::strcmp(word, "savestate") != 0) return errBadInput;
    int16_t count = 0;
    n = strmScanf(f->stream, "\nnumstates %hd", &count);
    if (n != 1) return scanFailure(n);
    // The values go into the store only when every line parsed, so a
    // damaged file leaves the defaults as they were.
    std::vector<StagedValue> staged;
    for (int16_t i = 0; i < count; ++i) {
        n = strmScanf(f->stream, "\n%s", word);
        if (n != 1) {
            dropStaged(staged);
            return scanFailure(n);
        }
        const SavedStateEntry* e = findKey(word);
        if (!e) continue;
        n = readValue(f, e, &staged);
        if (n != 1) {
            dropStaged(staged);
            return n;
        }
    }
    applyStaged(staged);
    return 0;
}
}  // namespace

int32_t configInit() {
    return 0;
}
void configShutdown() {}

int32_t configLoad() {
    return configReadFile();
}

int32_t configReadFile() {
    char path[kFsPathMax];
    int32_t rc = configPath(path, kUserFileRead);
    if (rc < 0) return rc;
    ChunkFile f;
    rc = chunkOpenRead(&f, path);
    if (rc >= 0) rc = chunkFind(&f, chunkTag("cfig"));
    if (rc >= 0) rc = configSerialize(&f);
    if (rc >= 0) rc = chunkFind(&f, chunkTag("cpos"));
    if (rc >= 0) rc = panelPositionsChunk(&f);
    chunkClose(&f);
    return rc;
}

int32_t configSave() {
    char path[kFsPathMax];
    int32_t rc = configPath(path, kUserFileWrite);
    if (rc < 0) return rc;
    ChunkFile f;
    rc = chunkOpenWrite(&f, path, kChunkFormText);
    if (rc >= 0) rc = configSerialize(&f);
    if (rc >= 0) rc = panelPositionsChunk(&f);
    if (rc >= 0) return chunkWriteEndAndClose(&f);
    chunkClose(&f);
    return rc;
}

int32_t configSerialize(ChunkFile* f) {
    if (f->form != kChunkFormText) return errGeneric;
    if (f->mode == kChunkModeRead) return readStates(f);
    f->tag = chunkTag("cfig");
    f->major = 0;
    f->minor = 11;
    f->id = 0;
    f->parentId = 0;
    f->size = 4;
    int32_t rc = chunkWriteHeader(f);
    if (rc >= 0) rc = writeStates(f);
    int32_t end = chunkEnd(f);
    return rc < 0 ? rc : end;
}
