// Procedure instances and their descriptions: the built-in lookup, the
// run-time loader fallback, description parsing with links, and the
// directory lookup that makes an instance on first use.
// Holds: every failure but TERMINATE is reported once, with ATTR_ERROR, by
// descToProc itself; the failed instance stays in its entry. A link to an
// entry whose instance is still being made (a cycle) and links nested
// deeper than kMaxLinkDepth answer LINK_FAILURE instead of recursing.
#include <cstring>

#include "core/render/options.h"
#include "core/render/procs/procs.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/stubs.h"

namespace vlr {

namespace {

// Turns description texts into procedure instances and keeps them in directories that build an
// instance on first request. getProcByIdx returns an entry's stored instance or calls descToProc,
// which splits the text, finds the slots by the first word, applies the other words and asks
// declare for the mask and result type. A word with '@' leads applyWord back into getProcByIdx, so
// these functions recurse along links, bounded by gLinkDepth and the entry's making flag.
// Directory entries and link parameters each hold a reference to the instance they point at.
constexpr int32_t kMaxLinkDepth = 64;
int32_t gLinkDepth = 0;  // one thread: the nesting of descToProc

RenderContext* envContext(const ShadingView* env) {
    return env ? env->context : nullptr;
}

uint16_t envOptionFlags(const ShadingView* env) {
    return (env && env->renderer) ? env->renderer->optionFlags : 0;
}

void parseParam(const ParamDescriptor* d, const char* value) {
    // Type codes outside 1 to 41 and parameters without storage are ignored: the word has no
    // effect and raises no error.
    if (d->typeCode < 1 || d->typeCode > 41 || d->cell == nullptr || d->cell->storage == nullptr)
        return;
    void* dst = d->cell->storage;
    switch (d->typeCode) {
        // For `name=` with nothing after the sign, value[0] is the terminator, so 0 is stored.
        case 5:
            *static_cast<char*>(dst) = value[0];
            return;
        case 40:
        case 41:
            parseMatrix(value, static_cast<float*>(dst), 3, 3);
            return;
        case 25:
            parseQuotedString(value, static_cast<char*>(dst), 64);
            return;
        default:
            parseValue(d->typeCode, value, dst, 64);
            return;
    }
}

// Applies one key=value or key@n word. Returns 0 or a status to fail with.
RenderStatus applyWord(ProcDirectory* dir, ShadingView* env, int32_t group, ProcInstance* p,
                       char* word, uint32_t* linkMask) {
    // Whichever of '=' and '@' comes first splits the word, so `a=b@2` gives parameter a the value
    // `b@2`. Words with neither sign are skipped, and so are names missing from the parameter
    // list.
    char* cut = std::strpbrk(word, "=@");
    if (cut == nullptr) return 0;
    char kind = *cut;
    *cut = '\0';
    const char* value = cut + 1;
    ParamDescriptor* d = p->params;
    for (; d != nullptr && d->name != nullptr; ++d)
        if (std::strcmp(d->name, word) == 0) break;
    if (d == nullptr || d->name == nullptr) return 0;
    if (kind == '=') {
        parseParam(d, value);
        return 0;
    }
    // These bits let procEvaluate and procListRun skip walking the list when the instance has no
    // link of that kind.
    if (d->linkKind == kLinkBefore) p->linkFlags |= 1;
    if (d->linkKind == kLinkAfter) p->linkFlags |= 2;
    long n = 0;
    readInteger(value, &n);
    if (d->linked != nullptr) {  // a second link replaces the first
        libRelease(&d->linked->obj);
        d->linked = nullptr;
    }
    uint32_t mask = 0;
    ProcInstance* linked = nullptr;
    // The link number is relative to the same group. With groups[group] at 10, `key@3` reaches
    // entry 13; without a group table it reaches entry 3.
    RenderStatus rc = getProcByIdx(dir, env, group, static_cast<int32_t>(n), &mask, &linked);
    // The reference is taken even when rc reports a failure, because a failed instance is handed
    // back too. procDestroy later releases it through d->linked.
    if (linked != nullptr) {
        libHold(&linked->obj);
        d->linked = linked;
    }
    // Has to come before the type check, since linked can be null when rc is nonzero.
    if (rc != 0) return rc;
    if (linked->resultType != d->typeCode) return rsReturnTypeMismatch;
    *linkMask |= mask;
    return 0;
}

// Calls destroy directly because a new instance has not been held by anyone yet, so there is no
// reference to release.
RenderStatus destroyInstance(ProcInstance* p) {
    return p ? p->obj.destroy(&p->obj) : 0;
}

}  // namespace

ProcInstance* procNewInstance(ShadingView* env) {
    auto* p = reinterpret_cast<ProcInstance*>(newLibObject(sizeof(ProcInstance)));
    if (p == nullptr) return nullptr;
    // Clears only what follows the LibObject header, leaving that as newLibObject returned it. The
    // null slots and params let procDestroy run on an instance whose creation stopped early.
    std::memset(reinterpret_cast<uint8_t*>(p) + sizeof(LibObject), 0,
                sizeof(ProcInstance) - sizeof(LibObject));
    p->obj.destroy = procDestroy;
    p->env = env;
    return p;
}

RenderStatus findBuiltInProc(RenderContext*, const char* name, ProcInstance* p) {
    for (const ProcRecord* r = builtInProcs(); r->name != nullptr; ++r) {
        if (std::strcmp(r->name, name) != 0) continue;
        p->obj.destroy = procDestroy;
        p->linkFlags = 0;
        p->slots = r->slots;
        return 0;
    }
    return rsUnknownShader;
}

RenderStatus procCreateByName(RenderContext* ctx, const char* name, ProcInstance* p) {
    RenderStatus rc = findBuiltInProc(ctx, name, p);
    if (rc == rsUnknownShader) rc = RTLProc();
    if (rc != 0) return rc;
    return p->slots.create ? p->slots.create(p) : 0;
}

RenderStatus procDestroy(LibObject* obj) {
    auto* p = reinterpret_cast<ProcInstance*>(obj);
    // Clears the entry's pointer so that the directory cannot hand out the instance once it is
    // freed.
    if (p->dirEntry != nullptr) p->dirEntry->instance = nullptr;
    // Links are released before the destroy slot runs, because a slot that calls procRelease frees
    // the list being walked here.
    for (ParamDescriptor* d = p->params; d != nullptr && d->name != nullptr; ++d) {
        if (d->linked == nullptr) continue;
        ProcInstance* l = d->linked;
        d->linked = nullptr;
        libRelease(&l->obj);
    }
    if (p->slots.destroy) p->slots.destroy(p);
    freeBytes(p);
    return 0;
}

RenderStatus descToProc(ProcDirectory* dir, ShadingView* env, const char* text, int32_t group,
                        ProcInstance** out) {
    *out = nullptr;
    ProcInstance* p = procNewInstance(env);
    if (p == nullptr) return rsNoMemory;
    RenderStatus rc = 0;
    char* copy = nullptr;
    uint32_t linkMask = 0;
    // Counts the nested calls made through applyWord. No return lies between here and the
    // decrement, so the count balances on failure too. The outermost call sees 1, and a call that
    // would raise it to 65 is refused.
    ++gLinkDepth;
    if (text == nullptr) {
        rc = rsNullDescriptor;
    } else if (gLinkDepth > kMaxLinkDepth) {
        rc = rsLinkFailure;
    } else if ((copy = copyString(text)) == nullptr) {
        rc = rsNoMemory;
    }
    // The words point into copy, so it is freed only after the last one is applied. applyWord
    // writes terminators into them, which is why the entry's own text is not split directly.
    char* words[kMaxWords + 1];
    int count = 0;
    if (rc == 0 && splitWords(copy, 1, " \t", &count, words) != 0) rc = rsNullDescriptor;
    if (rc == 0) rc = procCreateByName(envContext(env), words[0], p);
    for (int i = 1; rc == 0 && i < count; ++i)
        rc = applyWord(dir, env, group, p, words[i], &linkMask);
    if (rc == 0 && p->slots.declare) rc = p->slots.declare(p, &p->requirementMask, &p->resultType);
    --gLinkDepth;
    freeBytes(copy);
    if (rc == 0) {
        // Tested before linkMask is merged, so only bits from this procedure's own declare count.
        // With the option set, a mask of 0x4000 becomes 0x807000.
        if ((envOptionFlags(env) & 0x4000) && (p->requirementMask & 0x4000))
            p->requirementMask |= 0x800000 | 0x2000 | 0x1000;
        p->requirementMask |= linkMask;
        *out = p;
        return 0;
    }
    if (rc & rsTerminate) {
        destroyInstance(p);
        return rc;
    }
    RenderStatus answer = errorHandler(statusAddCategory(rc, rsAttrError), envContext(env), 0);
    // A nonzero answer leaves no instance behind, so the entry stays empty and the next lookup
    // parses the text again. An answer of 0 keeps the failed instance, and its entry then answers
    // without parsing.
    if (answer != 0) {
        destroyInstance(p);
        return answer;
    }
    p->stateFlags |= kProcFailed;
    *out = p;
    return rsLinkFailure;
}

RenderStatus getProcByIdx(ProcDirectory* dir, ShadingView* env, int32_t group, int32_t index,
                          uint32_t* mask, ProcInstance** out) {
    *mask = 0;
    *out = nullptr;
    if (dir == nullptr) return rsMissingAttrList;
    ProcDirEntry* e = nullptr;
    if (RenderStatus rc = getEntByIdx(dir, group, index, &e); rc != 0) return rc;
    if (e->instance != nullptr) {
        *mask = e->instance->requirementMask;
        *out = e->instance;
        return (e->instance->stateFlags & kProcFailed) ? rsLinkFailure : 0;
    }
    if (e->making) return rsLinkFailure;  // a description that links to itself
    if (e->text == nullptr) return rsNullDescriptor;
    // Set only around descToProc, so a link that leads back here during construction meets the
    // check above, while later lookups find the stored instance.
    e->making = 1;
    ProcInstance* p = nullptr;
    RenderStatus rc = descToProc(dir, env, e->text, group, &p);
    e->making = 0;
    if (p != nullptr) {
        e->instance = p;
        p->dirEntry = e;
        libHold(&p->obj);  // the entry's reference
        *out = p;
        if (rc == 0) *mask = p->requirementMask;
    }
    return rc;
}

// --- directories --------------------------------------------------------------

ProcDirectory* procDirCreate(int16_t count, int32_t groupCount) {
    if (count < 0) return nullptr;
    auto* d = reinterpret_cast<ProcDirectory*>(newLibObject(sizeof(ProcDirectory)));
    if (d == nullptr) return nullptr;
    d->obj.destroy = procDirDestroy;
    d->count = count;
    d->entries = nullptr;
    d->groups = nullptr;
    d->groupCount = groupCount > 0 ? groupCount : 0;
    if (count > 0) {
        d->entries = static_cast<ProcDirEntry*>(getBytes(count * sizeof(ProcDirEntry)));
        if (d->entries == nullptr) {
            freeBytes(d);
            return nullptr;
        }
        // Zeroed entries have no instance, text or value, which is how the lookups recognise an
        // unused one.
        std::memset(d->entries, 0, count * sizeof(ProcDirEntry));
    }
    // Without this table getEntByIdx takes the group number itself as the entry index.
    if (groupCount >= 1) {
        d->groups = static_cast<int16_t*>(getBytes(groupCount * sizeof(int16_t)));
        if (d->groups == nullptr) {
            freeBytes(d->entries);
            freeBytes(d);
            return nullptr;
        }
        std::memset(d->groups, 0, groupCount * sizeof(int16_t));
    }
    return d;
}

ProcDirectory* procDirFromStrings(char** texts, int32_t count, const int16_t* groups,
                                  int32_t groupCount) {
    // The count is stored as int16_t, where 40000 would wrap to -25536. On a null return the texts
    // still belong to the caller.
    if (count > 32767) return nullptr;
    ProcDirectory* d = procDirCreate(static_cast<int16_t>(count), groups ? groupCount : 0);
    if (d == nullptr) return nullptr;
    for (int32_t i = 0; i < count; ++i) d->entries[i].text = texts[i];
    if (groups != nullptr && groupCount > 0)
        std::memcpy(d->groups, groups, groupCount * sizeof(int16_t));
    return d;
}

RenderStatus procDirDestroy(LibObject* obj) {
    auto* d = reinterpret_cast<ProcDirectory*>(obj);
    for (int32_t i = 0; i < d->count; ++i) {
        ProcDirEntry* e = &d->entries[i];
        freeBytes(e->text);
        if (e->instance != nullptr) {
            ProcInstance* p = e->instance;
            // The instance may outlive the directory through links that still hold it. Without
            // this its procDestroy would later write into the freed entry.
            p->dirEntry = nullptr;
            e->instance = nullptr;
            libRelease(&p->obj);
        }
    }
    freeBytes(d->entries);
    freeBytes(d->groups);
    freeBytes(d);
    return 0;
}

RenderStatus procDirGetValue(ProcDirectory* dir, int32_t group, uint32_t* value, int32_t* has) {
    ProcDirEntry* e;
    // Index -1 selects the group's own entry. When no value was set, *value is left untouched and
    // *has is 0.
    if (RenderStatus rc = getEntByIdx(dir, group, -1, &e); rc != 0) return rc;
    *has = e->hasValue;
    if (e->hasValue) *value = e->value;
    return 0;
}

RenderStatus procDirSetValue(ProcDirectory* dir, int32_t group, uint32_t value) {
    ProcDirEntry* e;
    if (RenderStatus rc = getEntByIdx(dir, group, -1, &e); rc != 0) return rc;
    e->value = value;
    e->hasValue = 1;
    return 0;
}

int32_t procDirGroupCount(const ProcDirectory* dir) {
    if (dir == nullptr) return 0;
    return dir->groups ? dir->groupCount : dir->count;
}

// --- procedure memory -----------------------------------------------------------

void* procAlloc(size_t n) {
    return getBytes(n);
}
RenderStatus procFree(void* p) {
    return freeBytes(p);
}

void procMemCopy(void* dst, const void* src, size_t n) {
    auto* d = static_cast<uint8_t*>(dst);
    const auto* s = static_cast<const uint8_t*>(src);
    // Whole 4-byte words go first and the loop copies the rest: n = 10 gives 8 bytes, then 2. The
    // ranges must not overlap, as memcpy requires.
    size_t words = n / 4;
    std::memcpy(d, s, words * 4);
    for (size_t i = words * 4; i < n; ++i) d[i] = s[i];
}

}  // namespace vlr
