// The writer registry: a program-wide list, newest entry first.
#include "core/renderfront/writereg.h"

#include <cstdlib>
#include <cstring>

namespace {

// Keeps named values in a linked list on the heap: registering copies the name into a new entry,
// and lookup and removal walk from the newest entry and stop at the first match.
constexpr size_t kNameBytes = 256;

struct WriterRegistryEntry {
    WriterRegistryEntry* next;
    uint16_t kind;
    uint16_t subKind;
    char name[kNameBytes];
    uintptr_t value;
};

WriterRegistryEntry* gWriters = nullptr;

}  // namespace

int32_t writerRegister(const char* name, uint16_t kind, uintptr_t value, uint16_t subKind) {
    if (std::strlen(name) >= kNameBytes) return -2;
    auto* e = static_cast<WriterRegistryEntry*>(std::calloc(1, sizeof(WriterRegistryEntry)));
    if (e == nullptr) return -2;
    std::strcpy(e->name, name);
    e->kind = kind;
    e->subKind = subKind;
    e->value = value;
    // Duplicates are not refused: a second entry of the same name, kind and sub-kind hides the
    // first until it is unregistered.
    e->next = gWriters;
    gWriters = e;
    return 0;
}

int32_t writerLookup(const char* name, uint16_t kind, uintptr_t* valueOut, uint16_t subKind) {
    for (const WriterRegistryEntry* e = gWriters; e != nullptr; e = e->next)
        if (e->kind == kind && e->subKind == subKind && std::strcmp(e->name, name) == 0) {
            *valueOut = e->value;
            return 0;
        }
    return errWriterNotFound;
}

uintptr_t writerUnregister(const char* name, uint16_t kind) {
    // link is the address of the pointer that leads to the entry, either gWriters or a
    // predecessor's next, so the head needs no special case.
    for (WriterRegistryEntry** link = &gWriters; *link != nullptr; link = &(*link)->next) {
        WriterRegistryEntry* e = *link;
        if (e->kind != kind || std::strcmp(e->name, name) != 0) continue;
        const uintptr_t value = e->value;
        *link = e->next;
        std::free(e);
        return value;
    }
    return 0;
}
