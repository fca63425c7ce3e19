// Object and scene file load and save; see objfile.h.
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/scene/files/objfile.h"

#include <strings.h>

#include <climits>
#include <cstdlib>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/objblocks.h"
#include "core/base/mem.h"
#include "core/base/nodename.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/scene/files/chunkreg.h"
#include "core/scene/files/keptchunk.h"
#include "core/scene/material/texfind.h"
#include "core/scene/material/texreg.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelive.h"

namespace {
constexpr uint32_t T(const char (&t)[5]) {
    return chunkTag(t);
}

// Objects a load dropped because their own chunk could not be read (a
// damaged count or size): named once in a report at the end of the load,
// and the file remembered, so that a save over it asks first instead of
// silently losing them.
struct DroppedObjects {
    std::string names;  // the first few, one a line
    int32_t count = 0;
    int32_t refusedTracks = 0;  // animation of an object of the wrong class
};
DroppedObjects* gDropped = nullptr;  // the load under way, if any
std::vector<std::string> gLossyFiles;
constexpr int32_t kDroppedNamesShown = 5;  // the box holds 500 characters

// Makes a load's dropped objects the current record for as long as it lives.
class DroppedScope {
  public:
    DroppedScope() : outer_(gDropped) { gDropped = &list_; }
    ~DroppedScope() { gDropped = outer_; }
    DroppedScope(const DroppedScope&) = delete;
    DroppedScope& operator=(const DroppedScope&) = delete;
    const DroppedObjects& list() const { return list_; }

  private:
    DroppedObjects* outer_;
    DroppedObjects list_;
};

void noteDropped(void* obj) {
    if (!gDropped) return;
    if (++gDropped->count > kDroppedNamesShown) return;
    char name[40] = {};
    (void)nodeGetName(obj, name, sizeof name);
    gDropped->names += "    ";
    gDropped->names += name[0] ? name : "(no name)";
    gDropped->names += "\n";
}

void noteRefusedTrack() {
    if (gDropped) ++gDropped->refusedTracks;
}

// The file's own path, so that two spellings of one file compare equal.
std::string canonicalPath(const char* path) {
    char full[PATH_MAX];
    return realpath(path, full) ? std::string(full) : std::string(path);
}

void rememberLossy(const char* path, bool lossy) {
    const std::string key = canonicalPath(path);
    for (auto it = gLossyFiles.begin(); it != gLossyFiles.end(); ++it) {
        if (*it == key) {
            if (!lossy) gLossyFiles.erase(it);
            return;
        }
    }
    if (lossy) gLossyFiles.push_back(key);
}

// One box per load naming the objects that were left out and counting the
// animation tracks that were refused.
void reportDropped(const DroppedObjects& d, const char* path) {
    if (d.count == 0 && d.refusedTracks == 0) return;
    char title[64];
    (void)resLoadString(kStrWarning, title, sizeof title);
    std::string text;
    if (d.count > 0) {
        text = std::string("These objects of ") + fsFileNamePart(path) +
               " are damaged and could not be read:\n\n" + d.names;
        if (d.count > kDroppedNamesShown)
            text += "    and " + std::to_string(d.count - kDroppedNamesShown) + " more\n";
        text += "\nThey are left out. Saving over the file would lose them.";
    }
    if (d.refusedTracks > 0) {
        if (!text.empty()) text += "\n\n";
        text += std::to_string(d.refusedTracks) + " animation tracks of " +
                fsFileNamePart(path) + " belong to objects of another kind and are left out.";
    }
    (void)msgBoxInfoFmt(title, "%s", text.c_str());
}

// Before a save over a file whose last load left objects out: true when
// the user still wants it written.
bool mayOverwrite(const char* path) {
    if (gLossyFiles.empty()) return true;
    const std::string key = canonicalPath(path);
    bool lossy = false;
    for (const std::string& k : gLossyFiles) lossy = lossy || k == key;
    if (!lossy) return true;
    (void)tutorialStopForUserFile(path);  // a tutorial does not answer this for the user
    char title[64];
    (void)resLoadString(kStrWarning, title, sizeof title);
    return msgBoxYesNoFmt(title,
                          "Some objects of %s could not be read when it was opened.\n"
                          "Saving over it loses them for good.\n\nSave over it anyway?",
                          fsFileNamePart(path)) == 1;
}

constexpr uint16_t kSaveable[] = {1,  3,  4,  7,  8,  12, 19, 20, 29, 30, 32, 33, 34,
                                  35, 39, 41, 44, 46, 47, 49, 50, 51, 53, 55, 56, 57};

bool saveable(uint16_t id) {
    for (uint16_t s : kSaveable) {
        if (s == id) return true;
    }
    return false;
}

// The first chunk of an object file's root.
bool isObjectTag(uint32_t tag) {
    const ChunkHandler* h = chunkFindHandler(tag);
    return h && (h->flags & kChunkObjectRoot);
}

// The common path after a creation: read, link to the parent, record the id.
int32_t commonPath(ChunkFile* f, void* obj) {
    const uint32_t id = f->id, parentId = f->parentId;
    if (nodeSerialize(obj, f) < 0) {
        noteDropped(obj);
        (void)nodeDeleteTree(obj);
        return errGeneric;
    }
    if (!f->root) {
        f->root = obj;
    } else if (parentId != 0) {
        void* parent = chunkLookupId(f, parentId);
        if (!parent || nodeAttachChild(parent, obj) < 0) {
            (void)nodeDeleteTree(obj);
            return errGeneric;
        }
    } else {
        // A second top-level object has nowhere to go: dropped, not leaked.
        (void)nodeDeleteTree(obj);
        return errGeneric;
    }
    if (id != 0) {
        f->id = id;
        (void)chunkMapObject(f, obj);
    }
    return 0;
}

void headerTypeBox(uint32_t tag) {
    char text[5] = {static_cast<char>(tag), static_cast<char>(tag >> 8),
                    static_cast<char>(tag >> 16), static_cast<char>(tag >> 24), 0};
    for (char& c : text) {
        if (c && (c < 32 || c > 126)) c = '?';
    }
    (void)msgBoxInfoFmt("Header type", "%s", text);
}

// Reads headers until the next chunk; before that, the rest of the current
// chunk is skipped by its size so that a chunk read only in part cannot
// derail the next header.
int32_t nextHeader(ChunkFile* f) {
    if (f->endPos > 0) {
        int32_t rc = strmSeek(f->stream, f->endPos, 0);
        if (rc < 0) return rc;
    }
    return chunkReadHeader(f);
}

void freeText(char** t) {
    memFreeAndClear(t);
}

// Formats a string-table text whose only conversions are %s.
void formatTexts(const char* format, const char* const* args, int32_t n, char* out, size_t size) {
    size_t k = 0;
    int32_t used = 0;
    for (const char* p = format; *p && k + 1 < size; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            const char* a = used < n ? args[used] : "";
            ++used;
            for (; *a && k + 1 < size; ++a) out[k++] = *a;
            ++p;
        } else {
            out[k++] = *p;
        }
    }
    out[k] = 0;
}

int32_t writeTree(void* node, ChunkFile* f) {
    int32_t rc = nodeSerialize(node, f);
    if (rc >= 0) rc = keptWriteAttrs(node, f);
    if (rc >= 0) rc = objfileWriteChildren(node, f);
    return rc;
}

// Replaces the live scene by the one just read (the old tree goes first).
// The current object is a borrowed pointer into the old tree: it is let go
// before the tree dies, since clearing it touches the object's flags.
void replaceLive(void** holder, SceneNode* fresh) {
    if (*holder) {
        sceneLetLiveGo(holder, 0);
        (void)stateSet(kStateTool, kToolObject);
    }
    *holder = fresh;
    sceneApplyPendingOptions(fresh);
}

}  // namespace

// A tag nobody registered, and the file-level chunks read only before
// "Scen", answer as an unknown header.
int32_t objfileReadChunk(ChunkFile* f) {
    const uint32_t tag = f->tag;
    const ChunkHandler* h = chunkFindHandler(tag);
    if (h && !(h->flags & kChunkPreScene)) {
        if (h->create) {
            void* obj = nullptr;
            int32_t rc = h->create(f, &obj);
            if (rc < 0) return rc;
            if (rc == 0) return commonPath(f, obj);
        } else if (h->read) {
            if ((h->flags & kChunkLiveOnly) && f->loadMode != 0) return 0;
            return h->read(f);
        }
    }
    headerTypeBox(tag);
    return errRead;
}

void objfileNoteRefusedTrack() {
    noteRefusedTrack();
}

int32_t objfileWriteChildren(void* node, ChunkFile* f) {
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) {
        if (!saveable(nodeGetClassId(c))) continue;
        if (chunkSkipOnWrite(c)) continue;
        int32_t rc = writeTree(c, f);
        if (rc < 0) return rc;
    }
    return 0;
}

int32_t objfileLoadObject(void** holder, const char* path) {
    (void)svSet(kStateMissing, 0);
    DroppedScope dropped;
    ChunkFile f;
    int32_t rc = chunkOpenRead(&f, path);
    if (rc < 0) {
        chunkClose(&f);
        return rc;
    }
    f.loadMode = 1;
    for (;;) {
        rc = chunkReadHeader(&f);
        if (rc < 0 || f.tag == T("END ") || isObjectTag(f.tag)) break;
        // A chunk without data is passed as it stands: the next header
        // follows its own at once.
        if (f.endPos >= 0 && (rc = strmSeek(f.stream, f.endPos, 0)) < 0) break;
    }
    if (rc >= 0 && texRegInit() < 0) rc = errNoMemory;
    while (rc >= 0 && f.tag != T("END ")) {
        (void)objfileReadChunk(&f);
        rc = nextHeader(&f);
    }
    void* root = f.root;
    chunkClose(&f);
    // The names the key readers did not find belong to this load.
    char* missing = nullptr;
    AfterLoadContext after = {0, root, &missing, nullptr, 0};
    chunkRunAfterLoad(kAfterRead, &after);
    if (rc < 0 || !root) {
        texRegFree();
        freeText(&missing);
        if (root) (void)nodeDeleteTree(root);
        *holder = nullptr;
        return rc < 0 ? rc : errGeneric;
    }
    chunkRunAfterLoad(kAfterObjectLoad, &after);
    if (missing) {
        texWarnMissing(path, missing);
        freeText(&missing);
    }
    reportDropped(dropped.list(), path);
    rememberLossy(path, dropped.list().count > 0);
    *holder = root;
    return 0;
}

int32_t objfileLoadScene(const char* path, void** holder, int32_t createMode) {
    (void)svSet(kStateMissing, 0);
    DroppedScope dropped;
    const bool live = holder == sceneLiveHolder();
    ChunkFile f;
    int32_t rc = chunkOpenRead(&f, path);
    bool sawScene = false;
    while (rc >= 0) {
        rc = chunkReadHeader(&f);
        if (rc < 0) break;
        if (f.tag == T("Scen")) {
            sawScene = true;
            break;
        }
        if (f.tag == T("END ")) {
            rc = errBadFormat;
            break;
        }
        const ChunkHandler* h = chunkFindHandler(f.tag);
        if (h && (h->flags & kChunkPreScene) && h->read) {
            rc = h->read(&f);
            if (rc < 0) break;
        }
        if (f.endPos >= 0) rc = strmSeek(f.stream, f.endPos, 0);  // none: no data to pass
    }
    if (rc < 0 && !sawScene) {
        chunkClose(&f);
        // Opening errors and files without a scene change nothing.
        return rc;
    }
    f.root = nullptr;
    f.loadMode = live ? 0 : 1;
    if (texRegInit() < 0) {
        chunkClose(&f);
        return errNoMemory;
    }
    SceneNode* fresh = nullptr;
    while (rc >= 0 && f.tag != T("END ")) {
        (void)objfileReadChunk(&f);
        if (!fresh && nodeGetClassId(f.root) == kClassScene)
            fresh = static_cast<SceneNode*>(f.root);
        rc = nextHeader(&f);
    }
    char* missing = nullptr;
    AfterLoadContext after = {0, fresh, &missing, nullptr, 0};
    chunkRunAfterLoad(kAfterRead, &after);
    int32_t result = 0;
    if (rc < 0 || !fresh) {
        // The new scene did not load: the user's scene stays as it was.
        result = rc < 0 ? rc : errBadFormat;
        if (f.root) (void)nodeDeleteTree(f.root);
        f.root = nullptr;
    } else if (live) {
        replaceLive(holder, fresh);
        chunkRunAfterLoad(kAfterSceneLoad, &after);
    } else {
        if (*holder) (void)nodeDeleteTree(*holder);
        *holder = fresh;
    }
    texRegFree();
    chunkClose(&f);
    if (missing) {
        texWarnMissing(path, missing);
        freeText(&missing);
    }
    if (!*holder) {
        int32_t made = createMode == 1 ? sceneCreateFrom(holder, 1) : sceneCreate(holder);
        if (made < 0 || result == 0) result = made;
        if (live && *holder) sceneApplyPendingOptions(static_cast<SceneNode*>(*holder));
    }
    AfterLoadContext installed = {0, nullptr, nullptr, nullptr, result};
    chunkRunAfterLoad(kAfterSceneInstalled, &installed);
    result = installed.result;
    if (fresh && *holder == fresh) {
        reportDropped(dropped.list(), path);
        rememberLossy(path, dropped.list().count > 0);
    }
    return result;
}

int32_t objfileSaveObject(void* object, const char* path, int32_t form) {
    const char* ext = fsFindExtension(path);
    if (!ext || strcasecmp(ext, "qob") != 0) return chunkExportObject(object, path, form);
    if (!mayOverwrite(path)) return errCancelled;
    ChunkFile f;
    int32_t rc =
        chunkOpenWrite(&f, path, static_cast<uint16_t>(form ? kChunkFormText : kChunkFormBinary));
    if (rc >= 0) {
        f.root = object;
        f.loadMode = 1;
        rc = writeTree(object, &f);
    }
    if (rc < 0) {
        chunkClose(&f);
        return rc;
    }
    rc = chunkWriteEndAndClose(&f);
    if (rc >= 0) rememberLossy(path, false);
    return rc;
}

int32_t objfileSaveScene(void* scene, const char* path, int32_t form) {
    if (!mayOverwrite(path)) return errCancelled;
    ChunkFile f;
    int32_t rc =
        chunkOpenWrite(&f, path, static_cast<uint16_t>(form ? kChunkFormText : kChunkFormBinary));
    if (rc >= 0) {
        f.root = scene;
        f.loadMode = 0;
        rc = chunkWriteAt(kChunkWriteBeforeScene, &f, scene);
        if (rc >= 0) rc = writeTree(scene, &f);
    }
    if (rc < 0) {
        chunkClose(&f);
        return rc;
    }
    rc = chunkWriteEndAndClose(&f);
    if (rc >= 0) rememberLossy(path, false);
    return rc;
}

int32_t objfileSaveMotion(void* tree, const char* path) {
    ChunkFile f;
    int32_t rc = chunkOpenWrite(&f, path, kChunkFormText);
    if (rc >= 0) {
        f.root = tree;
        f.loadMode = 1;
        rc = writeTree(tree, &f);
    }
    if (rc < 0)
        chunkClose(&f);
    else
        rc = chunkWriteEndAndClose(&f);
    return rc;
}

void objfileReportMissing(uint32_t kindStringId, bool filesListed) {
    constexpr uint16_t kListedKinds = 0x1 | 0x2 | 0x4;  // bump, texture, environment maps
    const uint16_t bits =
        static_cast<uint16_t>(svGet(kStateMissing) & (filesListed ? ~kListedKinds : 0xFFFF));
    if (!bits) return;
    char kind[64], title[64], format[400];
    (void)resLoadString(kindStringId, kind, sizeof kind);
    (void)resLoadString(kStrWarning, title, sizeof title);
    (void)resLoadString(kStrMissingReferences, format, sizeof format);
    static const struct {
        uint16_t bit;
        uint32_t id;
    } kLines[7] = {{2, 5651}, {1, 5650}, {4, 5652}, {32, 5659}, {64, 5660}, {8, 5653}, {16, 5654}};
    char lines[7][64];
    const char* args[9];
    args[0] = kind;
    for (int i = 0; i < 7; ++i) {
        lines[i][0] = 0;
        if (bits & kLines[i].bit) (void)resLoadString(kLines[i].id, lines[i], sizeof lines[i]);
        args[1 + i] = lines[i];
    }
    args[8] = kind;
    char text[1100];
    formatTexts(format, args, 9, text, sizeof text);
    (void)msgBoxInfoFmt(title, "%s", text);
}
