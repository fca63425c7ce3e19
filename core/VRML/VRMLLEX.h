// The VRML lexer: characters from the input source become tokens (Part of
// the parse state), words are looked up in the keyword index, lines are
// counted in the parse state and the input source together.
#pragma once

#include "core/VRML/VRMLSTATE.h"

// The next character as a signed char (-1 at the end, and for a 0xFF byte).
[[nodiscard]] int32_t VRMLReadChar(VRMLParseState* s);
void VRMLUnreadChar(VRMLParseState* s, int32_t c);
void VRMLSkipLine(VRMLParseState* s);
// Completes a number whose first character is in buffer: 2 a number, 1 not
// a number (the text goes on as a word). *length is the text's length.
[[nodiscard]] int32_t VRMLScanNumber(VRMLParseState* s, char* buffer, int32_t* length);
// Scans the next token into t.
void VRMLNextToken(VRMLParseState* s, VRMLTokenRecord* t);
// One element of a number list read straight from the read-ahead, after a
// "," was taken: count plain numbers (integers: VRMLTOK_LONG ones only,
// into int32_t; else either kind, as floats) and the "," after them, each
// after white space. Their values are the tokens'. False, with the
// position and line counts as they were, for anything else (a comment, a
// "]", the end of the read-ahead, a number the full scan reads); the
// tokens are then read as usual. Off with the quick numbers.
[[nodiscard]] bool VRMLLexListElement(VRMLParseState* s, int32_t count, bool integers, void* out);
// Test hook: plain numbers are read straight from the read-ahead (on, the
// default) or, like every other number, byte by byte through the full
// scan (off); the tokens are the same either way.
void VRMLLexerUseQuickNumbers(int32_t on);
