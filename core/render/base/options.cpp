// The option parser: blank-separated key=value words mapped onto a caller's
// descriptor table. The caller's text is not changed. A word without "="
// has no value and is skipped.
#include <cstring>

#include "core/render/memory.h"
#include "core/render/options.h"

namespace vlr {

RenderStatus parseOptions(const OptionDesc* desc, const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    char* copy = copyString(text);
    if (copy == nullptr) return rsTableError | rsNoMemory;
    char* words[kMaxWords + 1];
    int count = 0;
    (void)splitWords(copy, 0, " \t", &count, words);
    for (int w = 0; w < count; ++w) {
        char* eq = std::strchr(words[w], '=');
        if (eq == nullptr) continue;
        *eq = '\0';
        for (const OptionDesc* d = desc; d != nullptr && d->name != nullptr; ++d) {
            if (std::strcmp(d->name, words[w]) != 0) continue;
            parseValue(d->type, eq + 1, d->destination, d->capacity);
            break;
        }
    }
    freeBytes(copy);
    return 0;
}

}  // namespace vlr
