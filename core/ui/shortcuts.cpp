// Shortcut keys: the table, its defaults, the dialog's commands, the key
// list and the shortcut file; see shortcuts.h.
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/ui/shortcuts.h"

#include <cstdio>
#include <cstring>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/userfile.h"
#include "core/base/mem.h"
#include "core/base/statevars.h"
#include "core/base/shell.h"
#include "core/ui/msgbox.h"
#include "core/ui/resource.h"
#include "core/ui/shellres.h"
#include "core/ui/stateset.h"
#include "core/ui/statusbar.h"
#include "platform/win32/win32.h"

namespace {

constexpr int32_t kBlockEntries = 32;
constexpr uint32_t kTagKeyS = chunkTag("KeyS");
constexpr const char* kShortcutFile = "voxlane.key";
constexpr const char* kKeyListFile = "keylist.txt";
// Bits of a help row's kind. The first makes shortcutAssign mark an entry as a toggle;
// shortcutsOpenDialog requires the second before it opens the dialog.
constexpr uint16_t kHelpKindToggle = 0x4;
constexpr uint16_t kHelpKindCommand = 0x2;

constexpr uint16_t kCmdNewKey = 0x1 | 0x10;
// One bit for each key slot of the dialog, in the order shortcutsKeysOf returns the keys: 0x20
// removes the second key.
constexpr uint16_t kCmdUnset[3] = {0x2, 0x20, 0x200};
constexpr uint16_t kCmdFind = 0x1000;
constexpr uint16_t kCmdSaveList = 0x2000;

// Entries live in fixed blocks linked newest first. Blocks are never moved, so a pointer to an
// entry stays usable until shortcutsFree, although a removed entry's slot can be filled again with
// another command.
struct ShortcutBlock {
    ShortcutBlock* next;
    ShortcutEntry entries[kBlockEntries];
    // Number of entries whose key is 0. It must change together with the key, because shortcutAdd
    // passes over a block by this count alone.
    uint16_t freeCount;
    uint16_t firstIndex;
};

ShortcutBlock* gHead = nullptr;
// The command the dialog is showing. shortcutsOpenDialog fills it and clears it again when the
// dialog returns; shortcutsCommand moves it to another command after a successful find.
StatusTopic gDialogTopic = {};
uint32_t gEdits = 0;  // keys added or removed, so the dialog knows to save

constexpr uint16_t ctrl(uint16_t vk) {
    // The modifiers lie above the low byte, so they combine with the virtual key without overlap:
    // Ctrl with 'Z' (0x5A) gives 0x45A.
    return static_cast<uint16_t>(vk | kShortcutCtrl);
}
constexpr uint16_t alt(uint16_t vk) {
    return static_cast<uint16_t>(vk | kShortcutAlt);
}
constexpr uint16_t shift(uint16_t vk) {
    return static_cast<uint16_t>(vk | kShortcutShift);
}

// Alt with a letter and neither Shift nor Ctrl belongs to the menus.
bool isMenuKey(uint16_t key) {
    uint16_t vk = key & 0xFF;
    // The modifier bits must equal Alt exactly, so Ctrl Alt S is not a menu key. Alt F4 is not one
    // either, since 0x73 lies above 'Z' (0x5A).
    return (key & 0xF00) == kShortcutAlt && vk >= 'A' && vk <= 'Z';
}

// Visits entries in table order (oldest block first, so that the first
// three keys of a command are the ones assigned first).
template <typename Fn>
void forEachEntry(Fn fn) {
    ShortcutBlock* blocks[2048];
    int32_t n = 0;
    // The list can only be followed from newest to oldest, so the blocks are collected first and
    // then visited backwards.
    for (ShortcutBlock* b = gHead; b && n < 2048; b = b->next) blocks[n++] = b;
    for (int32_t i = n - 1; i >= 0; --i) {
        for (ShortcutEntry& e : blocks[i]->entries) {
            // Free slots are skipped. The callback returns true to go on and false to end the
            // whole visit, not just the current block.
            if (e.key && !fn(e)) return;
        }
    }
}

int32_t newBlock() {
    auto* b = static_cast<ShortcutBlock*>(memAlloc(sizeof(ShortcutBlock)));
    if (!b) return errNoMemory;
    memset(b, 0, sizeof *b);
    b->freeCount = kBlockEntries;
    b->firstIndex = gHead ? static_cast<uint16_t>(gHead->firstIndex + kBlockEntries) : 0;
    b->next = gHead;
    gHead = b;
    return 0;
}

void addDefaults() {
    const uint16_t kReserved[] = {VK_F1,         shift(VK_F1),   ctrl(VK_F1),
                                  ctrl(VK_F4),   alt(VK_F4),     alt(VK_TAB),
                                  alt(VK_SPACE), alt(VK_ESCAPE), VK_ESCAPE};
    // Reserved keys go in through shortcutAdd because they need the fixed flag, which
    // shortcutAssign never sets. The flag makes later attempts to assign or remove them fail.
    for (uint16_t k : kReserved) (void)shortcutAdd(-1, 0, k, kShortcutFixed);
    const struct {
        uint16_t key;
        int16_t state;
        uint16_t value;
    } kDirect[] = {
        {ctrl('Z'), 70, 1}, {alt(VK_BACK), 70, 1}, {ctrl('C'), 70, 4}, {ctrl(VK_INSERT), 70, 4},
        {VK_DELETE, 70, 8}, {ctrl('S'), 1, 1024},  {ctrl('O'), 1, 16}, {ctrl('A'), 1, 32},
    };
    // These entries bypass shortcutAssign, so there is no menu-key test, no removal of an earlier
    // use and no toggle flag. Two keys may share a command: Ctrl Z and Alt Backspace both run (70,
    // 1).
    for (const auto& d : kDirect) (void)shortcutAdd(d.state, d.value, d.key, 0);
    const struct {
        uint16_t key;
        int16_t state;
        uint16_t value;
    } kAssigned[] = {
        {VK_F8, 32, 1},     {VK_F9, 32, 2},    {VK_F10, 32, 128},
        {VK_UP, 315, 1},    {VK_DOWN, 315, 2}, {VK_TAB, 315, 4},
        {VK_RIGHT, 315, 4}, {VK_LEFT, 315, 8}, {VK_SPACE, 36, 0x8000},
        {'Z', 314, 8},      {'X', 314, 16},    {'C', 314, 32},
        {'A', 312, 1},      {'S', 312, 2},     {'D', 312, 4},
        {'Q', 313, 1},      {'W', 313, 2},     {'E', 313, 4},
        {'P', 48, 4},       {'1', 0, 128},     {'2', 446, 256},
        {'3', 446, 16},     {'4', 3, 8},       {'5', 3, 4},
        {'6', 3, 1},
    };
    // Going through shortcutAssign lets the help table decide which of these are toggles. With the
    // 9 reserved and 8 direct keys, these 25 make 42 entries: 32 fill the first block and 10 go
    // into a second.
    for (const auto& d : kAssigned) (void)shortcutAssign(d.state, d.value, d.key);
}

void setAtomState(uint16_t index, const char* text) {
    // Null or empty text stores 0 instead of interning an atom.
    stateSet(index, text && *text ? atomIntern(text) : 0);
}

int32_t readChunk(ChunkFile* f) {
    if (f->form == kChunkFormText) return -1;
    if (f->major != 0 || f->minor != 1) return errWrongVersion;
    while (!chunkAtDataEnd(f)) {
        uint16_t pair[2];
        if (int32_t rc = strmRead16(f->stream, pair, 2); rc < 0) return rc;
        // A pair of zeros ends the list even when chunk data follows.
        if (pair[0] == 0 && pair[1] == 0) break;
        StateHelpEntry e;
        // A command id with no help row is skipped, so one unknown command does not lose the
        // remaining keys. Assigning a known one replaces whatever default held that key.
        if (stateHelpFindByString(pair[0], &e) != 0) continue;
        (void)shortcutAssign(static_cast<int16_t>(e.state), e.bit, pair[1]);
    }
    return 0;
}

int32_t writeChunk(ChunkFile* f) {
    f->tag = kTagKeyS;
    f->major = 0;
    f->minor = 1;
    f->id = 0;
    f->parentId = 0;
    f->size = 4;
    if (int32_t rc = chunkWriteHeader(f); rc < 0) return rc;
    int32_t rc = 0;
    forEachEntry([&](ShortcutEntry& e) {
        // Fixed keys and entries without a command are rebuilt by addDefaults, so they are not
        // written.
        if (e.flags & kShortcutFixed || e.state < 0) return true;
        StateHelpEntry h;
        // The file names a command by its string id; an entry with no help row has none and is
        // left out.
        if (stateHelpFind(static_cast<uint16_t>(e.state), e.value, &h) != 0) return true;
        uint16_t pair[2] = {h.stringId, e.key};
        rc = strmWrite16(f->stream, pair, 2);
        // A failed write ends the visit, and rc carries the error out of the callback.
        return rc >= 0;
    });
    if (rc < 0) return rc;
    uint16_t end[2] = {0, 0};
    if ((rc = strmWrite16(f->stream, end, 2)) < 0) return rc;
    return chunkEnd(f);
}

}  // namespace

// Puts the entry in the first free slot of the newest block that has room, adding a block when all
// are full. The key must not be 0, which marks a free slot. Duplicates are not looked for;
// shortcutAssign removes the old entry first.
int32_t shortcutAdd(int16_t state, uint16_t value, uint16_t key, uint16_t flags) {
    ShortcutBlock* b = gHead;
    while (b && b->freeCount == 0) b = b->next;
    if (!b) {
        if (int32_t rc = newBlock(); rc < 0) return rc;
        b = gHead;
    }
    for (ShortcutEntry& e : b->entries) {
        if (e.key) continue;
        e = {state, value, key, flags};
        --b->freeCount;
        ++gEdits;
        break;
    }
    return 0;
}

int32_t shortcutRemoveKey(uint16_t key) {
    int32_t rc = 0;
    for (ShortcutBlock* b = gHead; b; b = b->next) {
        for (ShortcutEntry& e : b->entries) {
            // Key 0 would match the free slots, so it is ignored and the call returns 0.
            if (e.key != key || !key) continue;
            if (e.flags & kShortcutFixed) {
                rc = -1;
                // The search goes on after a fixed entry, so other entries with the same key are
                // still removed although the result is -1.
                continue;
            }
            e.key = 0;
            ++b->freeCount;
            ++gEdits;
        }
    }
    return rc;
}

int32_t shortcutAssign(int16_t state, uint16_t value, uint16_t key) {
    // This test comes before the removal, so a refused key leaves the table unchanged.
    if (isMenuKey(key)) {
        (void)msgBoxInfo(kStrAlert, kStrShortcutUnusable);
        return -1;
    }
    // Removing the old use first keeps one command per key; a fixed key stops the assignment here.
    if (shortcutRemoveKey(key) < 0) return -1;
    uint16_t flags = 0;
    StateHelpEntry e;
    if (state >= 0 && stateHelpFind(static_cast<uint16_t>(state), value, &e) == 0 &&
        (e.kind & kHelpKindToggle))
        flags = kShortcutToggle;
    return shortcutAdd(state, value, key, flags) < 0 ? -1 : 0;
}

int32_t shortcutAssignChecked(int16_t state, uint16_t value, uint16_t key) {
    if (key == VK_F8 || key == VK_F9 || key == VK_F10) {
        (void)msgBoxInfo(kStrAlert, kStrShortcutReserved);
        return -1;
    }
    // The question is asked only when the key is taken, and answering no keeps the old command.
    if (shortcutsFind(key) && !msgBoxYesNo(kStrAlert, kStrShortcutExists)) return -1;
    return shortcutAssign(state, value, key);
}

const ShortcutEntry* shortcutsFind(uint16_t key) {
    if (!key) return nullptr;
    const ShortcutEntry* found = nullptr;
    forEachEntry([&](ShortcutEntry& e) {
        if (e.key != key) return true;
        found = &e;
        return false;
    });
    return found;
}

int32_t shortcutsKeysOf(uint16_t state, uint16_t bit, uint16_t* keys) {
    uint16_t k[3] = {0, 0, 0};
    int32_t n = 0;
    forEachEntry([&](ShortcutEntry& e) {
        // The value must be equal here, unlike in stateHelpFind, where one shared bit is enough.
        if (e.state < 0 || static_cast<uint16_t>(e.state) != state || e.value != bit) return true;
        k[n++] = e.key;
        return n < 3;
    });
    if (keys) memcpy(keys, k, sizeof k);
    return n;
}

int32_t shortcutKeyName(uint16_t key, char* buffer, int32_t size) {
    if (!buffer || size <= 0) return 0;
    char text[128] = "";
    if (key & kShortcutCtrl) strcat(text, "Ctrl ");
    if (key & kShortcutAlt) strcat(text, "Alt ");
    if (key & kShortcutShift) strcat(text, "Shift ");
    UINT vk = key & 0xFF;
    // GetKeyNameText expects the scan code from bit 16 upwards, as in a key message.
    LONG lParam = static_cast<LONG>(MapVirtualKey(vk, MAPVK_VK_TO_VSC) << 16);
    // Virtual keys 33 to 46 include the arrows, Home, End, Insert and Delete. Bit 24 marks the
    // extended key; without it the numeric pad's name would come back.
    if (vk >= 33 && vk <= 46) lParam |= (1 << 24) | (1 << 25);
    size_t used = strlen(text);
    (void)GetKeyNameText(lParam, text + used, static_cast<int>(sizeof text - used));
    int32_t n = 0;
    for (; text[n] && n < size - 1; ++n) buffer[n] = text[n];
    buffer[n] = 0;
    return n;
}

int32_t shortcutsRun(uint16_t keyCode) {
    if (isMenuKey(keyCode)) return 0;
    if (keyCode == ctrl(VK_F1)) shortcutsOpenDialog();
    const ShortcutEntry* e = shortcutsFind(keyCode);
    // Unknown and reserved keys are reported as not consumed. That includes Ctrl F1, even though
    // it has just opened the dialog.
    if (!e || e->state < 0) return 0;
    auto state = static_cast<uint16_t>(e->state);
    // A disabled command still consumes its key but changes nothing.
    if (svIsDisabled(e->state, e->value)) return 1;
    if (e->flags & kShortcutToggle) {
        // A toggle flips its own bits and keeps the others: with the state at 0x5 and value 0x4,
        // it sets 0x1.
        stateSet(state, static_cast<uint16_t>(svGet(e->state) ^ e->value));
    } else {
        stateSet(state, e->value);
    }
    return 1;
}

int32_t shortcutsLoad() {
    shortcutsFree();
    if (int32_t rc = newBlock(); rc < 0) return rc;
    (void)stateRegisterHandler(14, 14, shortcutsCommand);
    // Defaults must precede the file, so that the user's assignments replace them and not the
    // reverse.
    addDefaults();
    (void)shortcutsReadFile();
    return 0;
}

void shortcutsFree() {
    while (gHead) {
        ShortcutBlock* next = gHead->next;
        memFree(gHead);
        gHead = next;
    }
}

void shortcutsOpenDialog() {
    statusGetTopic(&gDialogTopic);
    StateHelpEntry e;
    // Without a help row of the command kind, no dialog opens.
    if (stateHelpFind(gDialogTopic.state, gDialogTopic.bit, &e) == 0 &&
        (e.kind & kHelpKindCommand)) {
        gDialogTopic.stringId = e.stringId;
        gDialogTopic.kind = e.kind;
        shortcutsDialogSync();
        (void)optDlgRun(1122);
    }
    gDialogTopic = {};
}

void shortcutsDialogSync() {
    StateHelpEntry e;
    char text[256] = "";
    if (stateHelpFind(gDialogTopic.state, gDialogTopic.bit, &e) == 0)
        (void)resLoadString(e.stringId & 0x1FFF, text, sizeof text);
    setAtomState(15, text);
    // Every command is enabled first, since the state may still hold bits disabled for the command
    // shown before. With one key assigned, the loop then disables 0x20 and 0x200.
    svEnable(kStateShortcuts, 0xFFFF);
    uint16_t keys[3];
    (void)shortcutsKeysOf(gDialogTopic.state, gDialogTopic.bit, keys);
    for (int32_t i = 0; i < 3; ++i) {
        char name[64] = "";
        if (keys[i]) {
            (void)shortcutKeyName(keys[i], name, sizeof name);
        } else {
            (void)svDisable(kStateShortcuts, kCmdUnset[i]);
        }
        // States 17 to 19 hold the names of the three keys; a missing key clears its name.
        setAtomState(static_cast<uint16_t>(17 + i), name);
    }
    // With the third slot filled, the new-key bit 0x1 is disabled.
    if (keys[2]) (void)svDisable(kStateShortcuts, 0x1);
}

void shortcutsCommand(uint16_t, uint16_t value, uint16_t) {
    // Only a difference from this count matters, because loading the table raises it too.
    uint32_t edits = gEdits;
    uint16_t keys[3];
    (void)shortcutsKeysOf(gDialogTopic.state, gDialogTopic.bit, keys);
    for (int32_t i = 0; i < 3; ++i) {
        // The keys were read before the loop, so removing the first does not shift the second when
        // both bits are set.
        if (value & kCmdUnset[i] && keys[i]) (void)shortcutRemoveKey(keys[i]);
    }
    if (value & kCmdNewKey) {
        // Clearing the captured key keeps one left from an earlier dialog from being assigned when
        // nothing is pressed this time.
        svSet(kStateCapturedKey, 0);
        if (optDlgRun(1123) && svGet(kStateCapturedKey))
            (void)shortcutAssignChecked(static_cast<int16_t>(gDialogTopic.state), gDialogTopic.bit,
                                        svGet(kStateCapturedKey));
    }
    if (value & kCmdFind) {
        svSet(kStateCapturedKey, 0);
        const ShortcutEntry* e =
            optDlgRun(1124) ? shortcutsFind(svGet(kStateCapturedKey)) : nullptr;
        // A reserved key has no command to show, so the dialog stays on its present one.
        if (e && e->state >= 0) {
            gDialogTopic.state = static_cast<uint16_t>(e->state);
            gDialogTopic.bit = e->value;
        }
    }
    if (value & kCmdSaveList) (void)shortcutsWriteList();
    // The user's keys are kept as soon as the dialog changes them.
    if (gEdits != edits) (void)shortcutsWriteFile();
    shortcutsDialogSync();
}

int32_t shortcutsWriteList() {
    char path[kFsPathMax];
    if (int32_t rc = fsUserFilePath(kKeyListFile, kUserFileWrite, path); rc < 0) return rc;
    FILE* out = fopen(path, "w");
    if (!out) return errFromErrno();
    int32_t rc = 0;
    forEachEntry([&](ShortcutEntry& e) {
        StateHelpEntry h;
        if (e.state < 0 || stateHelpFind(static_cast<uint16_t>(e.state), e.value, &h) != 0)
            return true;
        char name[21], text[256] = "";
        (void)shortcutKeyName(e.key, name, sizeof name);
        (void)resLoadString(h.stringId & 0x1FFF, text, sizeof text);
        if (fprintf(out, "%20s     %s\n", name, text) < 0) rc = errWrite;
        return rc == 0;
    });
    // Buffered text may reach the disk only on closing, so a failure here counts as a write error
    // unless one is already recorded.
    if (fclose(out) != 0 && rc == 0) rc = errWrite;
    if (rc < 0) return rc;
    (void)msgBoxInfoFmt("Key list", "List of keys was saved in %s", path);
    return 0;
}

int32_t shortcutsChunk(ChunkFile* f) {
    return f->mode == kChunkModeWrite ? writeChunk(f) : readChunk(f);
}

int32_t shortcutsReadFile() {
    char path[kFsPathMax];
    if (int32_t rc = fsUserFilePath(kShortcutFile, kUserFileRead, path); rc < 0) return rc;
    ChunkFile f;
    int32_t rc = chunkOpenRead(&f, path);
    if (rc >= 0) rc = chunkFind(&f, kTagKeyS);
    if (rc >= 0) rc = shortcutsChunk(&f);
    (void)chunkClose(&f);
    return rc;
}

int32_t shortcutsWriteFile() {
    char path[kFsPathMax];
    if (int32_t rc = fsUserFilePath(kShortcutFile, kUserFileWrite, path); rc < 0) return rc;
    ChunkFile f;
    int32_t rc = chunkOpenWrite(&f, path, kChunkFormBinary);
    if (rc >= 0) rc = shortcutsChunk(&f);
    // On success this call both ends and closes the file; the plain close below is for the failure
    // path alone.
    if (rc >= 0) return chunkWriteEndAndClose(&f);
    (void)chunkClose(&f);
    return rc;
}
