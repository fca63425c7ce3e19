// Node names and paths. A name is a text and a number (Cube,2), unique
// among siblings: attaching a child whose text and number clash gets it
// the highest number of that text plus 1. The name word of a node is 0 (no
// name), a number below 0x10000 (empty text), or a tracked block {u16
// number, text}. Names with a second number (Cube#3) take no part in
// numbering or comparison. Paths join names from below a root with ">"
// (Group,1>Cube,2). Texts hold at most 20 characters; an empty text is
// shown as "NoName" and "NoName" reads back as empty.
#pragma once

#include <cstdint>

#include "core/base/atom.h"

struct NodeNameRef {
    char* text;  // the name's text; for parsing a buffer of the caller
    uint16_t number;
    uint16_t second;  // a second qualifier
    void* node;       // result of the next-free and find-child ops
};

inline constexpr int16_t kNameOpCompare = 0;
inline constexpr int16_t kNameOpGet = 1;
inline constexpr int16_t kNameOpSet = 2;
inline constexpr int16_t kNameOpNextFree = 3;
inline constexpr int16_t kNameOpFindChild = 4;
inline constexpr int32_t kNameMaxText = 20;
// A buffer that holds any parsed name text.
inline constexpr int32_t kNameTextBuffer = kNameMaxText + 1;

// The nameOp default of node classes: compare, get, set, next free, find.
int32_t nodeNameOpDefault(void* obj, int16_t op, NodeNameRef* ref);
// 0, errNoMemory, or errNotImplemented for a class without a name word.
int32_t nodeSetName(void* node, const char* text, uint16_t number);
// Writes the text form; returns its length, or the error with an empty text.
int32_t nodeGetName(void* node, char* buffer, int32_t size);
int32_t nodeCopyName(void* from, void* to);
int32_t nodeSetNameText(void* node, AtomHandle name);
// The text form cut to fit size bytes; returns the length written.
int32_t nameFormat(const NodeNameRef* ref, char* buffer, int32_t size);
// Parses one name of a path into ref (ref->text a buffer of at least
// kNameTextBuffer); the characters used including the ">" that ended it,
// 0 when nothing was left, errNameTooLong or errBadName.
int32_t nameParse(const char* text, NodeNameRef* ref);
// The path of node below root (null: below the top-level object); its
// counted length, or errNotSubobject with an empty buffer.
int32_t nodeGetPathName(void* root, void* node, char* buffer, int32_t size);
int32_t nodeFindByPath(void* root, void** out, const char* path);
// Copies a tree with copy (null: the duplicate slot) over the nodes a walk
// of that mode visits; nodes that cannot be copied are left out with their
// subtrees. 0 with *out the copy (null when nothing was copied), or the
// error with *out null.
int32_t nodeCopyTree(void* root, void** out, int32_t (*copy)(void* obj, void** out), uint32_t mode);

// The source-file attribute: the lower-cased path the object came from.
int32_t nodeSetFileName(void* obj, const char* path);
[[nodiscard]] void* nodeFindFileAttr(void* root, const char* path);
[[nodiscard]] void* nodeFindByFileName(void* root, const char* path);
int32_t nodeClaimFileName(void* root, void* obj, const char* path);
// The path an object's attribute holds, or null.
[[nodiscard]] const char* nodeGetFileName(void* obj);
