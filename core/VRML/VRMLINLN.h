// Inline worlds: one reference-counted record per included world, read at
// once, when its group is first drawn in view, or from a queue pumped by a
// 100 ms timer; and the look-ups of an object's anchor and inline nodes.
#pragma once

#include <cstdint>

struct VRMLParseState;
struct VRMLReader;

struct VRMLInlineRecord {
    int32_t references;
    VRMLParseState* state;  // owned
    uint16_t flags;         // kInline...
    void* content;          // root group of the read objects, owned until placed
    void* group;            // the scene group that shows the inline
    void* target;           // where the content goes (the group at creation)
    char* url;              // resolved against the enclosing document
    // Ours besides: the inline whose document holds this one (a reference)
    // and the top-level world's URL, so a world never includes itself.
    VRMLInlineRecord* parent;
    char* rootUrl;
};

inline constexpr uint16_t kInlineLoaded = 1;
inline constexpr uint16_t kInlinePlaced = 2;
inline constexpr uint16_t kInlineCancelled = 4;
inline constexpr uint16_t kInlineLoading = 8;

// 0, or -2 with nothing left made.
[[nodiscard]] int32_t VRMLInlineCreate(VRMLParseState* enclosing, void* group, const char* url,
                                       VRMLInlineRecord** out);
void VRMLInlineAddRef(VRMLInlineRecord* record);
// The variable is cleared; with cancel the record is marked cancelled first.
void VRMLInlineRelease(void** var, int32_t cancel);
int32_t VRMLInlinePlace(void* record, void* target);
int32_t VRMLInlineLoadNow(void* record, void* caller);
// 1 when the record is loaded or placed.
[[nodiscard]] int32_t VRMLInlineIsLoaded(void* record);

[[nodiscard]] int32_t VRMLInlineQueueAdd(VRMLInlineRecord* record);
void VRMLInlineQueueStart();
void VRMLInlineQueueStop();
void VRMLInlineQueueFree();
// One turn of the queue's timer (also run by tests).
void VRMLInlineQueueTick();
// 1 while the queue holds records or loads one.
[[nodiscard]] int32_t VRMLInlineQueueBusy();
// A background inline that had to wait for the network went onto the
// reader stack; its end there ends the queue's current load.
void VRMLInlineQueueBackgroundDone();
// The queue's current reader went onto the reader stack, which owns it now.
void VRMLInlineQueueHandOff(VRMLReader* reader);

void VRMLRedrawObject(void* object);
// The inline the background queue's reader fills with the state, or null.
[[nodiscard]] VRMLInlineRecord* VRMLInlineOfState(const VRMLParseState* s);
// The first URL anchor child that marks an inline (flag bit 0 set) or a
// hyperlink (bit 0 clear), or null.
[[nodiscard]] void* VRMLObjectFirstInline(void* obj);
[[nodiscard]] void* VRMLObjectFirstAnchor(void* obj);
