// Texture registry; see texreg.h.
#include "core/scene/material/texreg.h"

#include <cstdio>
#include <strings.h>

#include <cstring>

#include "core/base/err.h"
#include "core/base/io/fsutil.h"
#include "core/base/mem.h"

// Stores file names in a linked chain of fixed-size blocks and addresses them by small integer
// handles, block base plus slot index. texRegLookup hashes a name, scans the chain for it and
// either raises its use count or passes it to texRegAdd, which fills a slot or puts a new block in
// front. Callers later attach a resolved path by handle, and the copy functions read that path's
// last part as the target name. texRegInit has to run first, since without a head block nothing
// can be added.
struct TexRegEntry {
    char* text;
    uint16_t count;
    uint16_t hash;
    AtomHandle resolved;
};

// base is the handle of slot 0 and free counts the slots whose count is 0; texRegAdd relies on the
// two agreeing.
struct TexRegBlock {
    TexRegBlock* next;
    TexRegEntry entries[64];
    uint16_t base;
    uint16_t free;
};

namespace {
TexRegBlock* gHead = nullptr;

TexRegEntry* entryOf(uint16_t handle) {
    for (TexRegBlock* b = gHead; b; b = b->next) {
        if (handle >= b->base && handle < b->base + 64) return &b->entries[handle - b->base];
    }
    return nullptr;
}

TexRegBlock* newBlock(uint16_t base) {
    TexRegBlock* b = static_cast<TexRegBlock*>(memCalloc(sizeof(TexRegBlock)));
    if (!b) return nullptr;
    b->base = base;
    b->free = 64;
    return b;
}

// Every failure, an unreadable source included, comes back as errWrite.
int32_t copyFile(const char* from, const char* to) {
    FILE* in = std::fopen(from, "rb");
    if (!in) return errWrite;
    FILE* out = std::fopen(to, "wb");
    if (!out) {
        std::fclose(in);
        return errWrite;
    }
    char buf[8192];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
        if (std::fwrite(buf, 1, n, out) != n) {
            ok = false;
            break;
        }
    }
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    // Buffered data may reach the disk only at the close, so a full disk can show up here first.
    if (std::fclose(out) != 0) ok = false;
    return ok ? 0 : errWrite;
}
}  // namespace

// Adds the characters, each shifted left by its position modulo 4: "ab" gives 97 + (98 << 1) =
// 293. The sum wraps at 16 bits, so equal hashes still need the strcmp in texRegLookup.
uint16_t texRegHash(const char* name, uint16_t* length) {
    uint16_t h = 0;
    uint16_t i = 0;
    for (; name[i]; ++i) {
        int16_t c = static_cast<int8_t>(name[i]);
        h = static_cast<uint16_t>(h + static_cast<uint16_t>(c << (i % 4)));
    }
    if (length) *length = i;
    return h;
}

// The empty name takes slot 0, which frees the value 0 to mean "no handle" elsewhere.
int32_t texRegInit() {
    texRegFree();
    gHead = newBlock(0);
    if (!gHead) return errNoMemory;
    (void)texRegAddNew("");
    return 0;
}

void texRegFree() {
    while (gHead) {
        TexRegBlock* next = gHead->next;
        for (TexRegEntry& e : gHead->entries) memFree(e.text);
        memFree(gHead);
        gHead = next;
    }
}

TexRegBlock* texRegHead() {
    return gHead;
}

uint16_t texRegAdd(const char* name, uint16_t length, uint16_t hash) {
    if (!gHead) return 0;
    TexRegBlock* b = gHead;
    while (b && b->free == 0) b = b->next;
    if (!b) {
        // The head has the highest base. From 32640 one more block at 32704 still fits, its last
        // handle being 32767; after that names are refused with 0.
        if (gHead->base > 0x7FFF - 64) return 0;  // handles stay positive 16-bit numbers
        b = newBlock(static_cast<uint16_t>(gHead->base + 64));
        if (!b) return 0;
        b->next = gHead;
        gHead = b;
    }
    for (int32_t i = 0; i < 64; ++i) {
        TexRegEntry& e = b->entries[i];
        // A count of 0 marks a free slot.
        if (e.count != 0) continue;
        char* copy = static_cast<char*>(memAlloc(size_t(length) + 1));
        if (!copy) return 0;
        std::memcpy(copy, name, length);
        copy[length] = 0;
        memFree(e.text);
        e.text = copy;
        e.count = 1;
        e.hash = hash;
        e.resolved = 0;
        --b->free;
        return static_cast<uint16_t>(b->base + i);
    }
    return 0;
}

uint16_t texRegAddNew(const char* name) {
    uint16_t len = 0;
    uint16_t h = texRegHash(name, &len);
    return texRegAdd(name, len, h);
}

// The sign tells the caller whether the name is new: the first call for a name may return -5, the
// next one 5 with the count raised to 2.
int16_t texRegLookup(const char* name) {
    if (!name || !*name) return 0;
    uint16_t len = 0;
    uint16_t h = texRegHash(name, &len);
    for (TexRegBlock* b = gHead; b; b = b->next) {
        for (int32_t i = 0; i < 64; ++i) {
            TexRegEntry& e = b->entries[i];
            if (e.count && e.text && e.hash == h && std::strcmp(e.text, name) == 0) {
                if (b->base + i == 0) continue;  // the empty name is never counted
                ++e.count;
                return static_cast<int16_t>(b->base + i);
            }
        }
    }
    return static_cast<int16_t>(-static_cast<int32_t>(texRegAdd(name, len, h)));
}

void texRegSetResolved(uint16_t handle, AtomHandle atom) {
    if (TexRegEntry* e = entryOf(handle)) e->resolved = atom;
}

AtomHandle texRegGetResolved(uint16_t handle) {
    TexRegEntry* e = entryOf(handle);
    return e ? e->resolved : 0;
}

uint16_t texRegCount(uint16_t handle) {
    TexRegEntry* e = entryOf(handle);
    return e ? e->count : 0;
}

int32_t texRegCopyFiles(const char* targetDir) {
    for (TexRegBlock* b = gHead; b; b = b->next) {
        for (TexRegEntry& e : b->entries) {
            if (!e.count || !e.text || !e.text[0]) continue;
            char target[kFsPathMax + 64];
            // An entry may carry the name its copy takes (the archive gives
            // same-named files from different folders names of their own).
            const char* as = e.resolved ? atomGetString(e.resolved) : nullptr;
            std::snprintf(target, sizeof target, "%s%s", targetDir,
                          as && *as ? fsFileNamePart(as) : fsFileNamePart(e.text));
            // Opening the target for writing would empty the source if both were the same path.
            if (std::strcmp(target, e.text) == 0) continue;
            if (copyFile(e.text, target) < 0) return errWrite;
        }
    }
    return 0;
}

// Derives the copy name by the same rule as texRegCopyFiles; the two must change together.
bool texRegCopyNameTaken(const char* name, const char* except) {
    for (TexRegBlock* b = gHead; b; b = b->next) {
        for (const TexRegEntry& e : b->entries) {
            if (!e.count || !e.text || !e.text[0] || std::strcmp(e.text, except) == 0) continue;
            const char* as = e.resolved ? atomGetString(e.resolved) : nullptr;
            const char* copy = as && *as ? fsFileNamePart(as) : fsFileNamePart(e.text);
            if (strcasecmp(copy, name) == 0) return true;
        }
    }
    return false;
}
