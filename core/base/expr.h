// The expression evaluator of numeric fields: 2*(1.5+3)/4 instead of a
// plain number. Recursive descent over a context record; the first error
// shows its box ("Expression Error") and stops the evaluation, and the
// caller uses the result only while the error flag is 0. Texts longer than
// 511 characters and tokens longer than 255 are refused with a syntax error.
#pragma once

#include <cstdint>

struct ExprContext {
    char text[512];
    char token[256];
    int32_t tokenKind;  // 1 delimiter, 2 name, 3 number, 0 at the end
    const char* pos;
    float variables[26];
    int32_t running;
    int32_t error;
};

inline constexpr int32_t kExprDelimiter = 1;
inline constexpr int32_t kExprName = 2;
inline constexpr int32_t kExprNumber = 3;
inline constexpr int32_t kExprSyntax = 0;
inline constexpr int32_t kExprParens = 1;
inline constexpr int32_t kExprEmpty = 2;
inline constexpr int32_t kExprDivZero = 3;

// Zeroes the context, copies the text (refused when too long) and starts
// it; 0, or errBadInput after the syntax-error box.
int32_t exprPrepare(ExprContext* ctx, const char* text);
// 1 when an expression was present (its value in *result), 0 when not.
int32_t exprEvaluate(ExprContext* ctx, float* result);
void exprNextToken(ExprContext* ctx);
void exprError(ExprContext* ctx, int32_t code);
[[nodiscard]] int32_t exprCharIn(char c, const char* set);
[[nodiscard]] int32_t exprIsTerminator(char c);
void exprPutBack(ExprContext* ctx);
