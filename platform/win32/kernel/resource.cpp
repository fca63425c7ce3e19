// Resource look-up in a module's exported directory (resource_directory.h).
// Holds: a look-up never writes the directory; a name matches an entry
// whose upper-case name equals the name in upper case (ASCII).
#include "platform/win32/kernel/resource.h"

#include <dlfcn.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/win32/kernel/error.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/resource_directory.h"

namespace {

// Freeing a module counts here: a directory found before names a module
// that is gone (and whose handle another module may get).
std::atomic<unsigned> gModulesFreed{0};

const VlxResourceDirectory* lookUp(HMODULE module) {
    auto* dir =
        static_cast<const VlxResourceDirectory*>(dlsym(module, VLX_RESOURCE_DIRECTORY_SYMBOL));
    return dir && dir->magic == kVlxResourceMagic ? dir : nullptr;
}

// The directories of the program and of the module asked last, kept per
// thread, so that a string or picture loaded asks the dynamic linker only
// for a module other than the last one.
struct KnownDirectories {
    bool programKnown = false;
    const VlxResourceDirectory* program = nullptr;
    HMODULE module = nullptr;
    const VlxResourceDirectory* dir = nullptr;
    unsigned freed = 0;
};

const VlxResourceDirectory* directoryOf(HMODULE module) {
    thread_local KnownDirectories known;
    if (!module) {
        if (!known.programKnown) {
            HMODULE self = GetModuleHandle(nullptr);
            known.program = self ? lookUp(self) : nullptr;
            known.programKnown = true;
        }
        return known.program;
    }
    const unsigned freed = gModulesFreed.load(std::memory_order_acquire);
    if (module != known.module || freed != known.freed) {
        known.dir = lookUp(module);
        known.module = module;
        known.freed = freed;
    }
    return known.dir;
}

bool sameName(const char* stored, const char* asked) {
    for (; *stored && *asked; ++stored, ++asked)
        if (*stored != std::toupper(static_cast<unsigned char>(*asked))) return false;
    return *stored == *asked;
}

// A name as an id: MAKEINTRESOURCE, or "#123". Returns -1 for a name.
long idOf(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return static_cast<long>(reinterpret_cast<ULONG_PTR>(name));
    if (name[0] != '#' || !name[1]) return -1;
    char* end = nullptr;
    long v = std::strtol(name + 1, &end, 10);
    return *end || v < 0 || v > 0xFFFF ? -1 : v;
}

// Windows-1252 for a UTF-16 unit; '?' for what the code page lacks.
char toSingleByte(uint16_t u) {
    static const uint16_t k80[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    if (u < 0x80 || (u >= 0xA0 && u < 0x100)) return static_cast<char>(u);
    for (int i = 0; i < 32; ++i)
        if (k80[i] == u) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

void resourceModuleFreed() {
    gModulesFreed.fetch_add(1, std::memory_order_acq_rel);
}

HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type) {
    const VlxResourceDirectory* dir = directoryOf(module);
    if (!dir) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    long typeId = type ? idOf(type) : -1;
    if (typeId < 0 || !name) {  // named types are not used by this program
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    long id = idOf(name);
    bool typeSeen = false;
    for (uint32_t i = 0; i < dir->count; ++i) {
        const VlxResourceEntry& e = dir->entries[i];
        if (e.type != typeId) continue;
        typeSeen = true;
        bool match = id >= 0 ? (!e.name && e.id == id) : (e.name && sameName(e.name, name));
        if (match) return reinterpret_cast<HRSRC>(const_cast<VlxResourceEntry*>(&e));
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    (void)module;
    if (!resource) return nullptr;
    return const_cast<uint8_t*>(reinterpret_cast<const VlxResourceEntry*>(resource)->data);
}

LPVOID LockResource(HGLOBAL resourceData) {
    return resourceData;
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    (void)module;
    return resource ? reinterpret_cast<const VlxResourceEntry*>(resource)->size : 0;
}

BOOL FreeResource(HGLOBAL resourceData) {
    (void)resourceData;
    return FALSE;  // Win32's answer: nothing was freed
}

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    HRSRC block = FindResource(instance, MAKEINTRESOURCE((id >> 4) + 1), RT_STRING);
    if (!block || id > 0xFFFF) return 0;
    const auto* p = static_cast<const uint8_t*>(LoadResource(instance, block));
    DWORD left = SizeofResource(instance, block);
    auto word = [&](DWORD at) { return static_cast<uint16_t>(p[at] | (p[at + 1] << 8)); };
    DWORD at = 0;
    for (UINT i = 0; i < (id & 15); ++i) {  // skip the strings before it
        if (at + 2 > left) return 0;
        at += 2 + 2u * word(at);
    }
    if (at + 2 > left) return 0;
    DWORD len = word(at);
    at += 2;
    if (at + 2 * len > left) return 0;
    int n = 0;
    for (; n < static_cast<int>(len) && n + 1 < size; ++n)
        buffer[n] = toSingleByte(word(at + 2u * n));
    buffer[n] = '\0';
    return n;
}
