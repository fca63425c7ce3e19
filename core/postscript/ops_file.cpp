// File, output and VM operators. Reading operators check: file type,
// readable, open for reading (ioerror for a stale or closed file); writing
// operators the same for writing. Only read and token close a file at its
// end; the three standard files are never closed. Output goes to the
// process's standard output, and a failed write raises ioerror.
#include <cstring>

#include "core/postscript/ps_internal.h"
#include "core/postscript/ps_ops.h"
#include "core/postscript/psinterp.h"

namespace {
// Mode 1 asks for reading and 2 for writing. Type and access are tested before the file table is
// consulted, so a closed file without the needed access gives invalidaccess, not ioerror.
PsFileEntry* fileFor(const PsObject* f, int32_t mode) {
    if (f->type != psTypeFile) psError(psErrTypeCheck);
    if (f->attr & (mode == 1 ? psAttrNoRead : psAttrNoWrite)) psError(psErrInvalidAccess);
    PsFileEntry* e = psFileEntry(f, mode);
    if (e == nullptr) psError(psErrIoError);
    return e;
}

// The pointer leads into the operand stack itself, so callers that later overwrite or pop that
// slot take a copy of the object first.
PsObject* writableString(int32_t i) {
    PsObject* s = psTop(i);
    if (s->type != psTypeString) psError(psErrTypeCheck);
    if (s->attr & psAttrNoWrite) psError(psErrInvalidAccess);
    return s;
}

const PsObject* readableString(int32_t i) {
    const PsObject* s = psTop(i);
    if (s->type != psTypeString) psError(psErrTypeCheck);
    if (s->attr & psAttrNoRead) psError(psErrInvalidAccess);
    return s;
}

FILE* streamOf(PsFileEntry* e) {
    return e->fp;
}

// Result of the reading operators: the filled part of the string and a flag.
void readResult(const PsObject* s, uint32_t n, bool flag) {
    PsObject r = *s;
    // The result shares the operand's bytes and attributes; only the length shrinks. Callers pass
    // an n no greater than s->len, so the narrowing cast loses nothing.
    r.len = static_cast<uint16_t>(n);
    *psTop(1) = r;
    *psTop(0) = psMakeBool(flag);
}
}  // namespace

void opFile() {
    psNeed(2);
    const PsObject* name = readableString(1);
    const PsObject* access = readableString(0);
    const uint8_t* a = psVmPtr(access->val);
    // The length test comes first, so a[0] is not looked at when the access string is empty.
    if (access->len != 1 || (a[0] != 'r' && a[0] != 'w')) psError(psErrRangeCheck);
    PsObject f;
    psFileOpen(&f, a[0] == 'r' ? 1 : 2, reinterpret_cast<const char*>(psVmPtr(name->val)),
               name->len);
    *psTop(1) = f;
    // The file has replaced the name in the lower slot, so dropping the access string leaves it as
    // the single result.
    --gPs.osCount;
}

void opFontfile() {
    psNeed(1);
    const PsObject* name = readableString(0);
    PsObject f;
    psFileOpen(&f, 1 | 4, reinterpret_cast<const char*>(psVmPtr(name->val)), name->len);
    *psTop(0) = f;
}

void opClosefile() {
    psNeed(1);
    const PsObject* f = psTop(0);
    if (f->type != psTypeFile) psError(psErrTypeCheck);
    // Mask 3 joins the reading and writing bits, so a file open in either direction is found.
    PsFileEntry* e = psFileEntry(f, 3);
    if (e == nullptr) psError(psErrIoError);
    // While eexec is non-zero, closing ends only the eexec state: the entry is marked -1 and stays
    // open. Otherwise the file itself is closed.
    if (e->eexec != 0) {
        e->eexec = -1;
        e->unread = 0;
    } else {
        psFileClose(f);
    }
    --gPs.osCount;
}

// A stale or closed file is a normal answer here, false, where the other file operators raise
// ioerror.
void opStatus() {
    psNeed(1);
    PsObject* f = psTop(0);
    if (f->type != psTypeFile) psError(psErrTypeCheck);
    *f = psMakeBool(psFileEntry(f, 3) != nullptr);
}

void opResetfile() {
    psNeed(1);
    const PsObject* f = psTop(0);
    if (f->type != psTypeFile) psError(psErrTypeCheck);
    if (psFileEntry(f, 3) == nullptr) psError(psErrIoError);
    --gPs.osCount;
}

void opCurrentfile() {
    psRoom(1);
    // The search runs from the top down, so the innermost file being executed wins and procedures
    // lying above it are passed over.
    for (int32_t i = gPs.esCount - 1; i >= 0; --i) {
        if (gPs.es[i].type == psTypeFile) {
            PsObject f = gPs.es[i];
            // The low four attribute bits are cleared on the pushed copy only; the entry on the
            // execution stack keeps its own.
            f.attr &= 0xF0;
            gPs.os[gPs.osCount++] = f;
            return;
        }
    }
    psError(psErrUndefinedResult);
}

void opRead() {
    psNeed(1);
    // Success turns one operand into two results. Room is checked before the character is read, so
    // a full stack does not cost the program a character.
    psRoom(1);
    PsObject* f = psTop(0);
    fileFor(f, 1);
    PsObject src = *f;
    const int32_t c = psGetc(&src, -2);
    if (c == -1) {
        // The close must come before the slot is overwritten, because f points at that slot and
        // still holds the file object.
        psFileClose(f);
        *f = psMakeBool(false);
        return;
    }
    *f = psMakeInt(c);
    gPs.os[gPs.osCount++] = psMakeBool(true);
}

void opReadstring() {
    psNeed(2);
    PsObject src = *psTop(1);
    fileFor(&src, 1);
    const PsObject s = *writableString(0);
    // This has to run before the first byte changes, since afterwards the old contents of the
    // string would be gone. The whole string is announced, even if the input ends early.
    psSaveBeforeWrite(s.val, s.len);
    const uint32_t n = psGetBytes(&src, psVmPtr(s.val), s.len);
    // A short read is no error: the program gets the part that was filled and false.
    readResult(&s, n, n == s.len);
}

void opReadhexstring() {
    psNeed(2);
    PsObject src = *psTop(1);
    fileFor(&src, 1);
    const PsObject s = *writableString(0);
    psSaveBeforeWrite(s.val, s.len);
    uint32_t n = 0;
    // Holds the first digit of a pair until the second arrives, or -1 when none is waiting. Input
    // 4, 1 first sets high to 4, then stores 4 << 4 | 1 = 0x41.
    int32_t high = -1;
    bool full = true;
    // The loop stops as soon as the string is full and leaves the following characters unread. An
    // empty string reads nothing and returns true.
    while (n < s.len) {
        const int32_t c = psGetc(&src, -2);
        // A single digit still waiting in high at the end of the input is dropped, not stored as
        // half a byte.
        if (c == -1) {
            full = false;
            break;
        }
        const int32_t d = psDigitValue(c);
        // Whatever is not a hex digit is skipped, even between the two digits of a pair.
        if (d >= 16) continue;
        if (high < 0) {
            high = d;
        } else {
            psVmPtr(s.val)[n++] = static_cast<uint8_t>(high << 4 | d);
            high = -1;
        }
    }
    readResult(&s, n, full);
}

void opReadline() {
    psNeed(2);
    PsObject src = *psTop(1);
    fileFor(&src, 1);
    const PsObject s = *writableString(0);
    psSaveBeforeWrite(s.val, s.len);
    uint32_t n = 0;
    for (;;) {
        const int32_t c = psGetc(&src, -1);
        if (c == -1) {
            readResult(&s, n, false);
            return;
        }
        // The newline is consumed but not stored. It is tested before the length, so a string of 3
        // takes "abc" plus newline, while "abcd" raises rangecheck at the d.
        if (c == '\n') break;
        if (n >= s.len) psError(psErrRangeCheck);
        psVmPtr(s.val)[n++] = static_cast<uint8_t>(c);
    }
    readResult(&s, n, true);
}

// After the checks every file gets -1, PostScript's answer when the count cannot be told.
void opBytesavailable() {
    psNeed(1);
    PsObject* f = psTop(0);
    fileFor(f, 1);
    *f = psMakeInt(-1);
}

void opWrite() {
    psNeed(2);
    PsFileEntry* e = fileFor(psTop(1), 2);
    if (psTop(0)->type != psTypeInteger) psError(psErrTypeCheck);
    // Only the low eight bits are written: 321 goes out as 65, and -1 as 255.
    psPutc(streamOf(e), static_cast<int32_t>(psTop(0)->val & 0xFF));
    gPs.osCount -= 2;
}

void opWritestring() {
    psNeed(2);
    PsFileEntry* e = fileFor(psTop(1), 2);
    const PsObject* s = readableString(0);
    psWrite(streamOf(e), psVmPtr(s->val), s->len);
    gPs.osCount -= 2;
}

void opWritehexstring() {
    psNeed(2);
    PsFileEntry* e = fileFor(psTop(1), 2);
    const PsObject* s = readableString(0);
    static const char kHex[] = "0123456789abcdef";
    const uint8_t* p = psVmPtr(s->val);
    for (uint32_t i = 0; i < s->len; ++i) {
        // The high half comes first, so byte 0x4F is written as "4f".
        const char pair[2] = {kHex[p[i] >> 4], kHex[p[i] & 15]};
        psWrite(streamOf(e), pair, 2);
    }
    gPs.osCount -= 2;
}

// For an input file this discards everything up to the end without closing it; for an output file
// it flushes the stream. The null test on fp matters because fflush(nullptr) would flush all open
// output streams.
void opFlushfile() {
    psNeed(1);
    const PsObject* f = psTop(0);
    if (f->type != psTypeFile) psError(psErrTypeCheck);
    PsFileEntry* e = psFileEntry(f, 3);
    if (e == nullptr) psError(psErrIoError);
    if (e->mode == 1) {
        // The segment fields are reset before the loop, so draining does not start from the
        // remaining count of a half-read segment.
        e->segType = 0;
        e->bytesLeft = 0x7FFFFFFF;
        PsObject src = *f;
        while (psGetc(&src, -2) != -1) {
        }
    } else if (e->fp != nullptr && std::fflush(e->fp) != 0) {
        psError(psErrIoError);
    }
    // The -1 that ends the loop does not tell an end of input from a failed read, so the stream's
    // error flag is asked afterwards.
    if (e->fp != nullptr && e->kind == psStreamFile && std::ferror(e->fp)) psError(psErrIoError);
    --gPs.osCount;
}

void opFlush() {
    if (std::fflush(psStdout()) != 0) psError(psErrIoError);
}

void opEexec() {
    psNeed(1);
    const PsObject* f = psTop(0);
    if (f->type != psTypeFile) psError(psErrTypeCheck);
    const PsObject* top = gPs.esCount > 0 ? &gPs.es[gPs.esCount - 1] : nullptr;
    // The operand must be the very file on top of the execution stack, matched by both len and
    // val.
    if (top == nullptr || top->type != psTypeFile || top->len != f->len || top->val != f->val)
        psError(psErrUndefined);
    // Both stack limits are tested before psEexecBegin, so an overflow cannot leave the file in
    // its eexec state without the dictionary and execution entries that belong to it.
    if (gPs.dsCount >= kPsDictStackMax) psError(psErrDictStackOverflow);
    if (gPs.esCount >= kPsExecStackMax) psError(psErrExecStackOverflow);
    psEexecBegin(f);
    // The bottom dictionary is pushed again on top, so its names are found first. The change to
    // the dictionary stack makes remembered lookups stale, hence the invalidation that follows.
    gPs.ds[gPs.dsCount++] = gPs.ds[0];
    psLookupInvalidate();
    PsObject x = *f;
    x.attr |= psAttrExec;
    gPs.es[gPs.esCount++] = x;
    --gPs.osCount;
}

void opPrint() {
    psNeed(1);
    const PsObject* s = readableString(0);
    psWrite(psStdout(), psVmPtr(s->val), s->len);
    --gPs.osCount;
}

void opPrintEq() {
    psNeed(1);
    psPrint(psStdout(), psTop(0));
    psPutc(psStdout(), '\n');
    --gPs.osCount;
}

void opPrintEqEq() {
    psNeed(1);
    const bool whole = psPrintSyntax(psStdout(), psTop(0), 0, 0);
    psPutc(psStdout(), '\n');
    // The error is raised after the newline, so the cut-off output still ends its line, and the
    // operand stays on the stack.
    if (!whole) psError(psErrLimitCheck);
    --gPs.osCount;
}

// Prints from the top of the stack down and pops nothing.
void opStack() {
    for (int32_t i = gPs.osCount - 1; i >= 0; --i) {
        psPrint(psStdout(), &gPs.os[i]);
        psPutc(psStdout(), '\n');
    }
}

void opPstack() {
    for (int32_t i = gPs.osCount - 1; i >= 0; --i) {
        const bool whole = psPrintSyntax(psStdout(), &gPs.os[i], 0, 0);
        psPutc(psStdout(), '\n');
        if (!whole) psError(psErrLimitCheck);
    }
}

void opPrompts() {
    psNeed(2);
    const PsObject* a = readableString(1);
    // At most 20 characters are taken, plus the closing zero. Both strings are checked before
    // either is copied, so a bad second one leaves the first prompt unchanged.
    if (a->len > 20) psError(psErrRangeCheck);
    const PsObject* b = readableString(0);
    if (b->len > 20) psError(psErrRangeCheck);
    std::memcpy(gPs.prompt1, psVmPtr(a->val), a->len);
    gPs.prompt1[a->len] = 0;
    std::memcpy(gPs.prompt2, psVmPtr(b->val), b->len);
    gPs.prompt2[b->len] = 0;
    gPs.osCount -= 2;
}

void opSave() {
    // Room is checked before psSave, so a full stack cannot leave a save level whose save object
    // the program never received.
    psRoom(1);
    PsObject s;
    psSave(&s);
    gPs.os[gPs.osCount++] = s;
}

void opRestore() {
    psNeed(1);
    const PsObject s = *psTop(0);
    if (s.type != psTypeSave) psError(psErrTypeCheck);
    psRestore(s.len, s.val);
    --gPs.osCount;
}

void opVmstatus() {
    // Space for all three results is checked at once, so the operator pushes either all of them or
    // none.
    if (gPs.osCount + 3 > kPsOpStackMax) psError(psErrStackOverflow);
    gPs.os[gPs.osCount++] = psMakeInt(gPsVm.level);
    gPs.os[gPs.osCount++] = psMakeInt(static_cast<int32_t>(gPsVm.used));
    gPs.os[gPs.osCount++] = psMakeInt(static_cast<int32_t>(gPsVm.limit));
}

void opVmhwm() {
    if (gPs.osCount + 2 > kPsOpStackMax) psError(psErrStackOverflow);
    gPs.os[gPs.osCount++] = psMakeInt(static_cast<int32_t>(gPsVm.hwm));
    gPs.os[gPs.osCount++] = psMakeInt(static_cast<int32_t>(gPsVm.limit));
    // Reading the high-water mark resets it to the present use, so the next call reports the peak
    // since this one.
    gPsVm.hwm = gPsVm.used;
}

void opUsertime() {
    psPush(psMakeInt(psUsertime()));
}
