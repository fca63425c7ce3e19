// The VRML reader and the reader stack: one reader per document being
// loaded; readers whose documents wait for a nested one (an inline world,
// a texture image) stay on the stack until it is done. The parser writes
// the node under construction into the top entry.
#pragma once

#include <cstdint>

struct FileStream;
struct VRMLInputSource;
struct VRMLNode;
struct VRMLParseState;
struct VRMLReader;
struct VRMLInlineRecord;

using VRMLReaderStep = int32_t (*)(VRMLReader* reader);

struct VRMLReader {
    VRMLParseState* ownerState;
    VRMLInlineRecord* inlineRecord;
    VRMLParseState* state;
    VRMLReaderStep nextStep;
    char* url;
    char* localFile;
    VRMLInputSource* input;
    void* rootGroup;
    uint16_t install;
    int32_t cacheSlot;
    FileStream* downloadStream;
    int32_t kind;          // 0 a VRML document, 1 an image
    uint16_t resultFlags;  // 4: an image refused as a type that is not read
    // Ours besides: the box count when the reader was made.
    uint32_t messagesAtStart;
};

struct VRMLReaderStackEntry {
    VRMLReader* reader;
    VRMLReaderStep resume;
    int32_t kind;  // 0 top-level world, 1 inline world, 2 Texture2 image
    VRMLNode* nodeRecord;
    VRMLNode** nodeSlot;
    void* inlineGroup;
    int32_t nodeToken;
    int32_t defFlagToken;
    char* defName;  // borrowed from the parse step while it runs
};

inline constexpr int32_t kVRMLReaderStackSize = 128;

struct VRMLReaderStack {
    VRMLReaderStackEntry entries[kVRMLReaderStackSize];
    int32_t top;  // -1: empty
};

extern VRMLReaderStack gVRMLReaderStack;

// The top entry, or null when the stack is empty.
[[nodiscard]] VRMLReaderStackEntry* VRMLReaderStackTop();
// Pushes a zeroed entry of a kind for a reader; -1 when the stack is full.
[[nodiscard]] int32_t VRMLReaderStackPush(VRMLReader* reader, int32_t kind);
void VRMLReaderStackPop();

// Checks the 16-byte header of a document: "#VRML V1.0 ascii" or
// "#Inventor V2.0 a". 0, or -154 (a VRML 2.0 header also shows its box).
[[nodiscard]] int32_t VRMLCheckHeader(VRMLInputSource* input);

// Shows the "Parsing Error" box with the line and the file, and a line
// giving the reason when there is one.
void VRMLShowParseError(int32_t line, const char* url, const char* why = nullptr);

// ---- the reader (VRMLREAD.cpp)

// Makes a reader for a document (url and localFile may be null; a
// "file:///" URL of a world becomes a path) and sets the busy flag. 0, or
// -2 with *out null.
[[nodiscard]] int32_t VRMLReaderCreate(VRMLReader** out, const char* url, const char* localFile,
                                       VRMLParseState* owner, VRMLInlineRecord* record,
                                       uint16_t install, int32_t kind);
// 1 when the reader has no step pending.
[[nodiscard]] int32_t VRMLReaderDone(const VRMLReader* reader);
void VRMLReaderDestroy(VRMLReader* reader);
void VRMLReaderFree(VRMLReader** var);

// The four steps; each gives 0 or a negative code and names the next.
[[nodiscard]] int32_t VRMLReaderStartRequest(VRMLReader* reader);
[[nodiscard]] int32_t VRMLReaderOpen(VRMLReader* reader);
[[nodiscard]] int32_t VRMLReaderParse(VRMLReader* reader);
[[nodiscard]] int32_t VRMLReaderFinish(VRMLReader* reader);
// Runs the reader's steps until it is done or one fails; the last result.
[[nodiscard]] int32_t VRMLReaderRunSteps(VRMLReader* reader);

// Continue the reader on top of the stack after its download ended (0) or
// failed (negative).
void VRMLAsyncFinishToplevel(int32_t result);
void VRMLAsyncFinishInline(int32_t result);
void VRMLAsyncFinishTexture2(int32_t result);
// An inline's reader failed at level (its own): that level and those
// above it go with their readers, the reader is freed, and the world goes
// on without the inline; one message names it unless the reader already
// said why.
void VRMLInlineReaderFailed(VRMLReader* reader, int32_t level);
// The message of a failed inline reader that is on no stack level.
void VRMLInlineReportFailure(const VRMLReader* reader);
// Unwinds the stack after an error or a stop, level by level, down to the
// end of the top-level load.
void VRMLCleanupReaderStack();

// A box whose title and text are string ids; the text is a format the
// arguments fill (500 characters at most).
void VRMLMessageBox(uint32_t titleId, uint32_t textId, ...);
// The same with a title given as text.
void VRMLMessageBoxTitled(const char* title, uint32_t textId, ...);
// A box with a title and a formatted text (1000 characters at most).
void VRMLMessageText(const char* title, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// How many boxes the world browser has shown so far: a failure that finds
// the count unchanged since it began has not been told yet.
[[nodiscard]] uint32_t VRMLMessageCount();
