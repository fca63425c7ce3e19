// Look-ups in the control help table; see shellres.h.
#include "core/ui/shellres.h"

#include "core/base/err.h"
#include "core/ui/helptable.h"

namespace {
// The table row carries no module, so the copy gets a null one.
void copyRow(const HelpRow& r, StateHelpEntry* out) {
    *out = {r.state, r.bit, r.stringId, r.kind, nullptr};
}
}  // namespace

int32_t stateHelpFind(uint16_t state, uint16_t bit, StateHelpEntry* out) {
    const HelpRow* rows = helpTableRows();
    for (int32_t i = 0; i < kHelpRowCount; ++i) {
        // The bits are tested as a mask: a search for 0x6 stops at a row with bit 0x4, while a
        // search for 0 matches no row.
        if (rows[i].state != state || !(rows[i].bit & bit)) continue;
        if (out) copyRow(rows[i], out);
        return 0;
    }
    return errNotFound;
}

int32_t stateHelpFindByString(uint16_t stringId, StateHelpEntry* out) {
    const HelpRow* rows = helpTableRows();
    for (int32_t i = 0; i < kHelpRowCount; ++i) {
        if (rows[i].stringId != stringId) continue;
        if (out) copyRow(rows[i], out);
        return 0;
    }
    return errNotFound;
}

int32_t stateHelpFindButton(uint16_t state, StateHelpEntry* out) {
    // The extension buttons ask for one row many times: it is kept.
    static int32_t kept = -1;
    const HelpRow* rows = helpTableRows();
    // The test of kept comes first because -1 must not index the table. A call for another state
    // drops the kept row and searches again.
    if (kept < 0 || rows[kept].state != state) {
        kept = -1;
        // Searching from the end yields the last matching row. A miss leaves kept at -1, so the
        // next call searches again.
        for (int32_t i = kHelpRowCount - 1; i >= 0; --i)
            if (rows[i].state == state && (rows[i].bit & 256)) {
                kept = i;
                break;
            }
    }
    if (kept < 0) return errNotFound;
    if (out) copyRow(rows[kept], out);
    return 0;
}
