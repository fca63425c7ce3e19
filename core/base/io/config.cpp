// Settings file. Values go into the store raw (svSet): reading the file
// runs no command. A key that matches no entry consumes only its own word,
// so its value is taken as the next key, as older files expect.
#include "core/base/io/config.h"

#include <cstring>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/savedstates.h"
#include "core/base/statevars.h"

namespace {
constexpr int16_t kStateSettings = 0;
constexpr int16_t kStateProgramDir = 30;
constexpr int16_t kStateDisplayChoice = 46;
constexpr uint16_t kSettingsSaveState = 0x100;

int32_t configPath(char* out) {
    const char* dir = atomGetString(svGet(kStateProgramDir));
    return fsJoinPath(dir ? dir : "", "voxlane.cfg", out);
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

int32_t readValue(ChunkFile* f, const SavedStateEntry* e) {
    int16_t index = static_cast<int16_t>(e->index);
    if (e->kind == 1 || e->kind == 2) {
        uint16_t v = 0;
        int32_t n = strmScanf(f->stream, e->kind == 1 ? "%hd" : "%4hx", &v);
        if (n != 1) return n;
        svSet(index, v);
        return 1;
    }
    char text[1025];
    int32_t n = strmScanf(f->stream, " %[^\n]", text);
    if (n != 1) return n;
    AtomHandle old = svGet(index);
    AtomHandle h = std::strcmp(text, "(None)") == 0 ? 0 : atomIntern(text);
    svSet(index, h);
    if (old && old != h) atomRelease(old);
    return 1;
}

int32_t readStates(ChunkFile* f) {
    if (f->major != 0 || f->minor != 11) return errWrongVersion;
    char word[1025];
    int32_t n = strmScanf(f->stream, "%s", word);
    if (n != 1) return n;
    if (std::strcmp(word, "nosavestate") == 0) {
        svSet(kStateSettings, static_cast<uint16_t>(svGet(kStateSettings) & ~kSettingsSaveState));
        return 0;
    }
    if (svGet(kStateDisplayChoice) & 1) return 0;
    if (std::strcmp(word, "savestate") != 0) return errBadInput;
    int16_t count = 0;
    n = strmScanf(f->stream, "\nnumstates %hd", &count);
    if (n != 1) return n;
    for (int16_t i = 0; i < count; ++i) {
        n = strmScanf(f->stream, "\n%s", word);
        if (n != 1) return n;
        const SavedStateEntry* e = findKey(word);
        if (!e) continue;
        n = readValue(f, e);
        if (n != 1) return n;
    }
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
    int32_t rc = configPath(path);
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
    int32_t rc = configPath(path);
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
