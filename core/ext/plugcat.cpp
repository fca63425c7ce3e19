// The plug-in catalogue of the chosen plug-in folder and the list of loaded
// plug-ins. Cataloguing reads each module's resources from its file and
// runs nothing; a module is loaded only when a slot uses one of its filters.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/VRML/carray.h"
#include "core/anim/anim.h"
#include "core/base/io/fsutil.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/ext/plug_internal.h"

namespace {

// Both headers are built statically as empty lists, so a search or a free that runs before
// plugInit just finds nothing.
ListHeader gCatalogue = {listEndMarker(&gCatalogue), nullptr, listAsNode(&gCatalogue)};
ListHeader gLoaded = {listEndMarker(&gLoaded), nullptr, listAsNode(&gLoaded)};

// The cast holds only while link stays the first member of PluginCatalogueEntry. The freeing
// functions below rely on the same layout when they pass a node straight to memFree.
PluginCatalogueEntry* entryOf(ListNode* n) {
    return reinterpret_cast<PluginCatalogueEntry*>(n);
}
// Calls fn on the entries in list order until it returns true. The successor is read before the
// call, so fn may unlink and free its own entry, as plugUnloadIdle does, but not the entry after
// it.
template <class Fn>
void forEach(ListHeader* list, Fn fn) {
    for (ListNode* n = list->head; n->succ;) {
        ListNode* next = n->succ;
        if (fn(entryOf(n))) return;
        n = next;
    }
}

// The length test keeps the comparison from starting before the name. For "blur.8BF" and ".8bf" it
// compares from offset 4 and matches. An empty tail matches every name.
bool endsWithNoCase(const char* name, const char* tail) {
    const size_t a = std::strlen(name), b = std::strlen(tail);
    return a >= b && strcasecmp(name + a - b, tail) == 0;
}

// Lists the folder of the path for every name with the path's extension
// and catalogues each module found; -151 when it cannot be listed.
int32_t scanDirectory(const char* path) {
    // The path names a file inside the folder, and its extension selects what is listed:
    // "C:\plug\blur.8bf" gives the pattern "C:\plug\*.8bf".
    char drive[kFsPathMax], dir[kFsPathMax], name[kFsPathMax], ext[kFsPathMax];
    fsSplitPath(path, drive, dir, name, ext);
    char folder[kFsPathMax * 2], pattern[kFsPathMax * 4];
    std::snprintf(folder, sizeof folder, "%s%s", drive, dir);
    std::snprintf(pattern, sizeof pattern, "%s*%s", folder, ext);
    WIN32_FIND_DATA fd;
    HANDLE find = FindFirstFile(pattern, &fd);
    // INVALID_FILE_ATTRIBUTES has all bits set, so the directory bit alone would also accept a
    // missing folder; the second comparison rules that out. An empty folder string stands for the
    // current directory.
    if (find == INVALID_HANDLE_VALUE) {
        // An empty folder lists nothing; a missing one is an error.
        return GetFileAttributes(*folder ? folder : ".") & FILE_ATTRIBUTE_DIRECTORY &&
                       GetFileAttributes(*folder ? folder : ".") != INVALID_FILE_ATTRIBUTES
                   ? 0
                   : -151;
    }
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY || fd.cFileName[0] == '.') continue;
        // A Windows wildcard can also match through a file's short name and return longer
        // extensions, so the real ending is compared again.
        if (!endsWithNoCase(fd.cFileName, ext) && !endsWithNoCase(fd.cFileName, ".8bp")) continue;
        char full[kFsPathMax];
        if (fsJoinPath(folder, fd.cFileName, full) < 0) continue;
        // The error is dropped on purpose: one unreadable module must not end the scan. Index -1
        // only catalogues, which is why a null record is allowed here.
        int32_t error = 0;
        (void)plugLoadModule(nullptr, -1, full, &error);
    } while (FindNextFile(find, &fd));
    FindClose(find);
    return 0;
}

// The selection is sent only after the control has its list. Control 1 reads kStatePlugSlot1,
// control 2 the state after it, and so on.
void fillDeferred(int32_t control) {
    if (plugScanFolder(control) == 0)
        (void)panelSendControlMessage(control, int16_t(svGet(int16_t(kStatePlugSlot1 + control - 1))));
}

}  // namespace

void plugPanelFill(uint16_t controlId) {
    (void)appPostDeferredCall(fillDeferred, controlId);
}

// Clearing the top bit keeps times non-negative, so -1 stays free to mean "in use" in lastUse. The
// value wraps to 0 after about 24.8 days.
int32_t plugTickCount() {
    return int32_t(GetTickCount() & 0x7FFFFFFF);
}

// Both lists are emptied first, so nothing from an earlier start remains. Either host error, -14
// or -13, comes back as -1.
int32_t plugInit() {
    plugFreeCatalogue();
    plugFreeLoaded();
    plugRegisterStateHandlers();
    return plugHostLoad() < 0 ? -1 : 0;
}

void plugShutdown() {
    plugFreeCatalogue();
    plugHostUnload();
}

// The entry is a copy with no module or entry point, so the catalogue never holds a handle it
// would have to release. Entries arrive unsorted; plugScanFolder sorts once after the whole scan.
int32_t plugCatalogueAppend(const PluginRecord* record) {
    auto* e = static_cast<PluginCatalogueEntry*>(memCalloc(sizeof(PluginCatalogueEntry)));
    if (!e) return -6;
    e->record = *record;
    e->record.module = nullptr;
    e->record.entry = nullptr;
    listAddTail(&gCatalogue, &e->link);
    return 0;
}

// Case is ignored for sorting only; the lookups by name below use strcmp and need the exact
// spelling.
int32_t plugCompareNames(ListNode* a, ListNode* b) {
    return strcasecmp(entryOf(a)->record.name, entryOf(b)->record.name);
}

// A negative control catalogues without filling a list. A catalogue that already has entries is
// reused, so a changed folder shows up only after plugFreeCatalogue.
int32_t plugScanFolder(int32_t control) {
    cursorBeginWait();
    int32_t rc = 0;
    if (listIsEmpty(&gCatalogue)) {
        // Only control 1 or -1 may ask for a folder. For the others an unset path leaves the
        // catalogue empty, and their list holds just the "none" text.
        if (svGet(kStateFilterPluginPath) == 0 && (control == 1 || control == -1)) {
            FileDialogRecord rec{};
            fileDlgPrepare(&rec, 12, 1);
            if (fileDlgOpen(&rec) >= 0 && !rec.cancelled && rec.chosen) {
                const AtomHandle old = svGet(kStateFilterPluginPath);
                (void)svSet(kStateFilterPluginPath, rec.chosen);
                if (old) atomRelease(old);
            } else if (rec.chosen) {
                // A failed or cancelled dialog can still leave an atom that was not stored in the
                // state, so it is released here.
                atomRelease(rec.chosen);
            }
        }
        const char* path = atomGetString(svGet(kStateFilterPluginPath));
        if (path && *path) {
            rc = scanDirectory(path);
            listSort(&gCatalogue, plugCompareNames);
        }
    }
    if (rc == 0 && control >= 0) {
        const int32_t n = plugCatalogueCount();
        // Room for the "none" text, n names and a closing null left by the zeroed allocation: 3
        // filters need 5 pointers.
        auto* list = static_cast<const char**>(memCalloc(sizeof(char*) * size_t(n + 2)));
        char* none = static_cast<char*>(memCalloc(32));
        if (!list || !none) {
            rc = -2;
        } else {
            (void)resLoadString(kStrPlugNone, none, 32);
            list[0] = none;
            int32_t i = 1;
            forEach(&gCatalogue, [&](PluginCatalogueEntry* e) {
                // The array borrows the names from the catalogue entries, so only the array and
                // the "none" text are freed below.
                list[i++] = e->record.name;
                return false;
            });
            (void)panelCallControl(control, list, nullptr);
        }
        memFree(none);
        memFree(list);
    }
    statusShowMessage(0);
    cursorEndWait();
    return rc;
}

// With index > 0 the module is loaded and one filter is read into the record, which must not be
// null. Otherwise the file is only catalogued and the result is always null, so success shows in
// *error alone.
HMODULE plugLoadModule(PluginRecord* record, int32_t index, const char* path, int32_t* error) {
    PlugModuleImage* image = plugImageOpen(path);
    if (!image) {
        *error = -1;
        return nullptr;
    }
    HMODULE module = nullptr;
    if (index > 0) {
        module = LoadLibrary(path);
        if (!module) {
            *error = -1;
        } else {
            record->module = module;
            *error = plugReadPiPL(record, uint32_t(index), 0, path, image);
            // The index is tried first as a PiPL resource id and then, if that fails, as a PiMI
            // pair number. The second error replaces the first.
            if (*error != 0) *error = plugReadPiMI(record, index, path, image);
            if (*error != 0) {
                (void)FreeLibrary(module);
                // The handle has just been released; clearing it stops plugFreeRecord from
                // releasing it again.
                record->module = nullptr;
                module = nullptr;
            }
        }
    } else {
        PluginRecord scratch{};
        if (plugEnumPiPL(image, path, &scratch, error) != 0) *error = plugReadPiMI(&scratch, 0, path, image);
    }
    plugImageClose(image);
    return module;
}

// Not a plain lookup: a hit sets lastUse to -1, which bars idle unloading until someone stores a
// tick count there again.
PluginRecord* plugFindLoaded(const char* name) {
    if (!name || !*name) return nullptr;
    PluginRecord* found = nullptr;
    forEach(&gLoaded, [&](PluginCatalogueEntry* e) {
        if (std::strcmp(e->record.name, name) != 0) return false;
        found = &e->record;
        return true;
    });
    if (found) found->lastUse = -1;
    return found;
}

// Looks among the loaded plug-ins first and otherwise loads the module named by the catalogue
// entry, so the folder must have been scanned before. The record belongs to gLoaded; callers must
// not free it.
PluginRecord* plugFindByName(const char* name) {
    if (!name || !*name) return nullptr;
    if (PluginRecord* r = plugFindLoaded(name)) return r;
    const PluginRecord* cat = nullptr;
    forEach(&gCatalogue, [&](PluginCatalogueEntry* e) {
        if (std::strcmp(e->record.name, name) != 0) return false;
        cat = &e->record;
        return true;
    });
    if (!cat) return nullptr;
    auto* e = static_cast<PluginCatalogueEntry*>(memCalloc(sizeof(PluginCatalogueEntry)));
    auto* block = static_cast<FilterRecord*>(memCalloc(sizeof(FilterRecord)));
    int32_t error = -6;
    if (e && block) {
        e->record = *cat;
        (void)plugLoadModule(&e->record, cat->resourceIndex, cat->path, &error);
    }
    statusShowMessage(0);
    // Nothing is linked into the list yet, and plugLoadModule has already released a module it
    // could not read, so freeing the two allocations undoes everything.
    if (!e || !block || error != 0) {
        memFree(block);
        memFree(e);
        return nullptr;
    }
    e->record.block = block;
    listAddTail(&gLoaded, &e->link);
    plugHostInitFilterRecord(block);
    for (FilterHandle& h : e->record.slotParameters) h = nullptr;
    e->record.lastUse = -1;
    return &e->record;
}

int32_t plugCatalogueCount() {
    int32_t n = 0;
    forEach(&gCatalogue, [&](PluginCatalogueEntry*) {
        ++n;
        return false;
    });
    return n;
}

// Positions start at 1 because 0 is the "none" line that plugScanFolder puts at the top of the
// list.
int32_t plugCatalogueIndex(const char* name) {
    char none[32] = "";
    (void)resLoadString(kStrPlugNone, none, sizeof none);
    if (!name || !*name || std::strcmp(name, none) == 0) return 0;
    int32_t i = 0, at = -1;
    forEach(&gCatalogue, [&](PluginCatalogueEntry* e) {
        ++i;
        if (std::strcmp(e->record.name, name) != 0) return false;
        at = i;
        return true;
    });
    return at;
}

// The whole name array is copied, so the buffer needs kPlugNameMax + 1 bytes. An index outside 1
// to the count leaves it empty.
void plugCatalogueNameAt(int32_t index, char* buffer) {
    *buffer = 0;
    int32_t i = 0;
    forEach(&gCatalogue, [&](PluginCatalogueEntry* e) {
        if (++i != index) return false;
        std::memcpy(buffer, e->record.name, sizeof e->record.name);
        return true;
    });
}

// Returns 1 when there was a handle to drop. The word is cleared in any case, so a second call
// does nothing.
int32_t plugFreeGlobalBlock(PluginRecord* record, FilterHandle* word) {
    if (!*word) return 0;
    // The host's handle table knows its handles and the blocks they lock;
    // a word it does not know is left alone.
    if (record->block && record->block->handleProcs && record->block->handleProcs->dispose)
        record->block->handleProcs->dispose(*word);
    *word = nullptr;
    return 1;
}

// The order matters: handles are disposed through the block's own handleProcs, and the data is
// released, while block and module still exist. The final clearing makes a repeated call stop at
// the module test.
void plugFreeRecord(PluginRecord* r) {
    if (!r->module) return;
    for (FilterHandle& h : r->slotParameters) (void)plugFreeGlobalBlock(r, &h);
    if (r->data) plugHostGlobalFree(r);
    memFree(r->block);
    (void)FreeLibrary(r->module);
    std::memset(r, 0, sizeof *r);
}

void plugFreeLoaded() {
    while (ListNode* n = listRemHead(&gLoaded)) {
        plugFreeRecord(&entryOf(n)->record);
        memFree(n);
    }
}

void plugFreeCatalogue() {
    while (ListNode* n = listRemHead(&gCatalogue)) memFree(n);
}

// Goes through the slots until plugFilterNodeAt returns null. A keyed slot that names a plug-in
// counts as a use of every name, so no plug-in is unloaded while one exists.
int32_t plugNameInUse(const char* name) {
    for (int32_t i = 0;; ++i) {
        FilterNode* f = plugFilterNodeAt(i);
        if (!f) break;
        if (std::strcmp(f->plugin, name) == 0) return 1;
        if (f->plugin[0] && animPluginFilterKeyed(f)) return 1;
    }
    return 0;
}

// A record released at tick 100000 survives at 280000 and goes at 280001. Time 0 moves the clock
// on by the idle period, so every unused record whose last use lies before the current tick goes
// at once.
void plugUnloadIdle(int32_t time) {
    const int32_t now = time != 0 ? time : plugTickCount() + kPlugIdleMs;
    forEach(&gLoaded, [&](PluginCatalogueEntry* e) {
        PluginRecord& r = e->record;
        if (r.lastUse >= 0 && int64_t(now) - r.lastUse > kPlugIdleMs && !plugNameInUse(r.name)) {
            listRemove(&e->link);
            plugFreeRecord(&r);
            memFree(e);
        }
        return false;
    });
}

UINT_PTR plugHostTimerId();

// A masked time of 0 is passed as 1, because plugUnloadIdle takes 0 as a request to skip the
// waiting period.
void CALLBACK plugIdleTimerProc(HWND, UINT, UINT_PTR id, DWORD time) {
    if (id != plugHostTimerId()) return;
    plugUnloadIdle(int32_t(time & 0x7FFFFFFF) ? int32_t(time & 0x7FFFFFFF) : 1);
}

void plugReportError(const char* name, int32_t code) {
    char format[64] = "", title[64] = "";
    (void)resLoadString(kStrPlugFilterError, format, sizeof format);
    (void)resLoadString(kStrError, title, sizeof title);
    (void)msgBoxInfoFmt(title, format, name, int(code));
}
