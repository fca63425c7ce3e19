// The reader stack and the document header. Holds: top is -1 when empty
// and never reaches kVRMLReaderStackSize; a push beyond that is refused.
// The reader's steps come with world loading; what stands here is what the
// parser writes into and the checks every document passes first.
#include "core/VRML/VRMLFILE.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/VRML/VRMLINPT.h"
#include "core/base/err.h"
#include "core/base/shell.h"
#include "core/base/stringids.h"

VRMLReaderStack gVRMLReaderStack = {{}, -1};

namespace {
uint32_t gMessagesShown = 0;
}  // namespace

uint32_t VRMLMessageCount() {
    return gMessagesShown;
}

VRMLReaderStackEntry* VRMLReaderStackTop() {
    return gVRMLReaderStack.top >= 0 ? &gVRMLReaderStack.entries[gVRMLReaderStack.top] : nullptr;
}

int32_t VRMLReaderStackPush(VRMLReader* reader, int32_t kind) {
    if (gVRMLReaderStack.top + 1 >= kVRMLReaderStackSize) return -1;
    VRMLReaderStackEntry* e = &gVRMLReaderStack.entries[++gVRMLReaderStack.top];
    *e = VRMLReaderStackEntry{};
    e->reader = reader;
    e->kind = kind;
    e->defFlagToken = 13;
    return 0;
}

void VRMLReaderStackPop() {
    if (gVRMLReaderStack.top >= 0) gVRMLReaderStack.top--;
}

int32_t VRMLCheckHeader(VRMLInputSource* input) {
    char head[16];
    if (input->seek(input, 0, 0) < 0 || input->read(input, head, 16) < 0) return errRead;
    if (memcmp(head, "#VRML V1.0 ascii", 16) == 0 || memcmp(head, "#Inventor V2.0 a", 16) == 0) {
        // The header is a comment line: the rest of it ("scii" of an
        // Inventor header, a comment after "ascii") is no token.
        int32_t c = input->getc(input);
        while (c != '\n' && c != -1) c = input->getc(input);
        if (c == '\n') input->line++;
        return 0;
    }
    if (memcmp(head, "#VRML V2.0", 10) == 0) {
        gMessagesShown++;
        msgBoxInfo(kStrError,
                   kStrNoVrml2Browsing);  // "Browsing of VRML 2.0 files is not supported!"
    }
    return errRead;
}

void VRMLShowParseError(int32_t line, const char* url, const char* why) {
    gMessagesShown++;
    if (why)
        msgBoxInfoFmt("Parsing Error", "Error at line: %d\nFile: %s\n%s", line, url, why);
    else
        msgBoxInfoFmt("Parsing Error", "Error at line: %d\nFile: %s", line, url);
}

namespace {
void boxV(const char* title, uint32_t textId, va_list args) {
    char format[256] = "";
    (void)resLoadString(textId, format, sizeof format);
    char text[500];
    vsnprintf(text, sizeof text, format, args);
    gMessagesShown++;
    (void)msgBoxInfoFmt(title, "%s", text);
}
}  // namespace

void VRMLMessageBox(uint32_t titleId, uint32_t textId, ...) {
    char title[80] = "";
    (void)resLoadString(titleId, title, sizeof title);
    va_list args;
    va_start(args, textId);
    boxV(title, textId, args);
    va_end(args);
}

void VRMLMessageBoxTitled(const char* title, uint32_t textId, ...) {
    va_list args;
    va_start(args, textId);
    boxV(title, textId, args);
    va_end(args);
}

void VRMLMessageText(const char* title, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gMessagesShown++;
    (void)msgBoxInfoFmt(title, "%s", text);
}
