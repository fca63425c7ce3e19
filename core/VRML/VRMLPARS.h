// The VRML 1.0 parser: one top-level item per step (a node, a DEF or USE,
// or a closing brace), so a document can wait for a download between
// steps. Node records (VRMLNODE.h) are built at once by the builders.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/VRML/VRMLSTATE.h"

struct ChunkedArray;
struct VRMLNode;

inline constexpr int32_t kVRMLWantBool = -10;  // VRMLExpectToken: a boolean

// Open groups of one document (the owner group's entry included): a
// deeper group is refused with kVRMLErrTooDeep before anything is built,
// since the scene tree's own walks recurse once per level.
inline constexpr int32_t kVRMLMaxNesting = 1000;
inline constexpr int32_t kVRMLErrTooDeep = -15;  // errOverflow

// Module start: the global keyword index and the dispatch array. 0 or -2.
[[nodiscard]] int32_t VRMLParseTableInit();
void VRMLParseTableFree();
[[nodiscard]] VRMLHashTable* VRMLKeywords();

// Life of a parse state (the caller allocates the state zeroed).
[[nodiscard]] int32_t VRMLParseStateInit(VRMLInputSource* input, void* ownerGroup,
                                         VRMLParseState* s);
// A state for a nested document (an inline): the traversal of from, shared,
// fresh DEF table, transforms and groups, with ownerGroup as the owner; it
// gets its input from VRMLParseStateReset. 0 or -2 (release what was made).
[[nodiscard]] int32_t VRMLParseStateCopy(const VRMLParseState* from, void* ownerGroup,
                                         VRMLParseState* s);
[[nodiscard]] int32_t VRMLParseStateReset(VRMLInputSource* input, VRMLParseState* s,
                                          const VRMLMatrix* matrix);
void VRMLParseStateRelease(VRMLParseState* s);
void VRMLParseStateFree(VRMLParseState** var);

// Token expectations: 0 and the next token read, or -1 without advancing.
void VRMLAdvance(VRMLParseState* s);
[[nodiscard]] int32_t VRMLExpectToken(VRMLParseState* s, int32_t wanted, void* out);
[[nodiscard]] int32_t VRMLExpectFloat(VRMLParseState* s, float* out);
[[nodiscard]] int32_t VRMLExpectText(VRMLParseState* s, char** owned);  // replaces *owned

// Value readers (the field name is consumed; the value is consumed).
[[nodiscard]] int32_t VRMLReadPartsMask(VRMLParseState* s, uint16_t* out, int32_t nodeCode);
[[nodiscard]] int32_t VRMLReadFontStyleMask(VRMLParseState* s, uint16_t* out);
[[nodiscard]] int32_t VRMLReadMFVec3f(VRMLParseState* s, ChunkedArray* a);
[[nodiscard]] int32_t VRMLReadMFVec2f(VRMLParseState* s, ChunkedArray* a);
[[nodiscard]] int32_t VRMLReadMFLong(VRMLParseState* s, ChunkedArray* a, int32_t* count,
                                     int32_t countedValue);
[[nodiscard]] int32_t VRMLReadMFFloat(VRMLParseState* s, ChunkedArray* a);
[[nodiscard]] int32_t VRMLReadMFString(VRMLParseState* s, ChunkedArray* a);
// Reads and discards a value of one shape: perValue elements (VRMLTOK_FLOAT
// a number, VRMLTOK_LONG an integer, VRMLTOK_STRING a text, VRMLTOK_ID a
// word of a bit set, kVRMLWantBool a boolean); with an open code (not
// VRMLTOK_ERROR), either one value or open, values between separators (a
// list's comma may follow the last), close. 0 or -1.
[[nodiscard]] int32_t VRMLSkipValue(VRMLParseState* s, int32_t element, int32_t perValue,
                                    int32_t open, int32_t close, int32_t separator);
// Frees the texts of a string list and empties it.
void VRMLFreeStrings(ChunkedArray* a);

// The parse step and what it uses. *code receives the item's code (the
// node's code, VRMLTOK_USE, VRMLTOK_RCURLY or VRMLTOK_EOF).
[[nodiscard]] int32_t VRMLParseStep(VRMLParseState* s, int32_t* code);
[[nodiscard]] int32_t VRMLCloseGroup(VRMLParseState* s, VRMLNode** out);
[[nodiscard]] int32_t VRMLReadDef(VRMLParseState* s, int32_t* kind, char** name);
[[nodiscard]] int32_t VRMLUse(VRMLParseState* s, VRMLNode** out);
[[nodiscard]] int32_t VRMLDefRegister(VRMLParseState* s, VRMLNode* node, const char* name);
void VRMLNameFromNumber(VRMLParseState* s);
[[nodiscard]] int32_t VRMLSkipNode(VRMLParseState* s, const char* defName, VRMLNode** out);
[[nodiscard]] int32_t VRMLReadUnknownNode(VRMLParseState* s, const char* defName, VRMLNode** out,
                                          int32_t* code);
[[nodiscard]] int32_t VRMLReadIsA(VRMLParseState* s, const char* defName, VRMLNode** out,
                                  int32_t* code);
[[nodiscard]] int32_t VRMLReadField(VRMLParseState* s, int32_t* endFlag);
[[nodiscard]] int32_t VRMLSkipFieldDecls(VRMLParseState* s);

// The innermost open group's record (null for the owner group).
[[nodiscard]] VRMLNode* VRMLCurrentGroupRecord(VRMLParseState* s);
