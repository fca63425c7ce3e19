// The expression evaluator; see expr.h.
#include "core/base/expr.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/base/err.h"
#include "core/base/shell.h"
#include "core/base/stringids.h"

namespace {
// Each parser level leaves the first token it cannot use in the context, where the level above
// tests it for its own operators. Sums call products, products call signed factors, and a factor
// is a number, a name or a sum in parentheses. exprPrepare must run first, since it sets the read
// position and the running flag; exprEvaluate then reads the first token and descends. An error
// clears running, and the levels test it before they go on, so the recursion unwinds with one box.
constexpr uint32_t kFirstTextId = 5600;

void expression(ExprContext* c, double* out);

bool isDelim(const ExprContext* c, char ch) {
    return c->tokenKind == kExprDelimiter && c->token[0] == ch && c->token[1] == 0;
}

void primary(ExprContext* c, double* out) {
    if (!c->running) return;
    if (isDelim(c, '(')) {
        exprNextToken(c);
        expression(c, out);
        if (!c->running) return;
        if (!isDelim(c, ')')) {
            exprError(c, kExprParens);
            return;
        }
        exprNextToken(c);
        return;
    }
    if (c->tokenKind == kExprName) {
        // Only the first letter counts, in either case: b, B and beta all read variables[1].
        // exprPrepare zeroes the variables, so values must be stored after it.
        int letter = std::toupper(static_cast<unsigned char>(c->token[0])) - 'A';
        *out = (letter >= 0 && letter < 26) ? c->variables[letter] : 0.0;
        exprNextToken(c);
        return;
    }
    if (c->tokenKind == kExprNumber) {
        *out = static_cast<float>(std::atof(c->token));
        exprNextToken(c);
        return;
    }
    exprError(c, kExprSyntax);
}

// Takes at most one sign: 2*-3 gives -6, but in --3 the second minus reaches primary, which
// reports a syntax error.
void factor(ExprContext* c, double* out) {
    if (!c->running) return;
    bool negate = false;
    if (isDelim(c, '+') || isDelim(c, '-')) {
        negate = isDelim(c, '-');
        exprNextToken(c);
    }
    primary(c, out);
    if (negate) *out = static_cast<float>(-*out);
}

void apply(ExprContext* c, char op, double* a, double b) {
    switch (op) {
        case '+':
            *a = static_cast<float>(*a + b);
            break;
        case '-':
            *a = static_cast<float>(*a - b);
            break;
        case '*':
            *a = static_cast<float>(*a * b);
            break;
        case '/':
            // Divisors within about a millionth of zero count as zero, so 1/0.0000001 is an error,
            // not ten million.
            if (b >= -1e-6 && b < 1e-6) {
                exprError(c, kExprDivZero);
                return;
            }
            *a = static_cast<float>(*a / b);
            break;
    }
}

void term(ExprContext* c, double* out) {
    factor(c, out);
    while (c->running && (isDelim(c, '*') || isDelim(c, '/'))) {
        // Saved first, because exprNextToken overwrites the token.
        char op = c->token[0];
        exprNextToken(c);
        double b = 0;
        factor(c, &b);
        // After an error b may still be 0, and apply would then show a second box for a division,
        // as in "2/(".
        if (!c->running) return;
        apply(c, op, out, b);
    }
}

// Operators of one level apply from left to right and term binds tighter: 1+2*3 adds 6 to 1, and
// 8-4-2 gives 2.
void expression(ExprContext* c, double* out) {
    term(c, out);
    while (c->running && (isDelim(c, '+') || isDelim(c, '-'))) {
        char op = c->token[0];
        exprNextToken(c);
        double b = 0;
        term(c, &b);
        if (!c->running) return;
        apply(c, op, out, b);
    }
}
}  // namespace

int32_t exprPrepare(ExprContext* ctx, const char* text) {
    std::memset(ctx, 0, sizeof *ctx);
    ctx->pos = ctx->text;
    ctx->running = 1;
    size_t n = text ? std::strlen(text) : 0;
    // 511 characters and the terminator just fit. The context is already set up here, so
    // exprError's clearing of running lasts and exprEvaluate will return 0.
    if (n >= sizeof ctx->text) {
        exprError(ctx, kExprSyntax);
        return errBadInput;
    }
    if (n) std::memcpy(ctx->text, text, n + 1);
    return 0;
}

int32_t exprEvaluate(ExprContext* ctx, float* result) {
    ctx->error = 0;
    if (!ctx->running) return 0;
    exprNextToken(ctx);
    if (!ctx->running) return 0;
    // Reached for blank text and also for a first character that starts no token, such as "=".
    if (ctx->token[0] == 0) {
        exprError(ctx, kExprEmpty);
        return 0;
    }
    // A name is looked at and put back: the place an assignment would be
    // recognised; the equals sign is no token, so none ever is.
    if (ctx->tokenKind == kExprName) {
        exprPutBack(ctx);
        exprNextToken(ctx);
    }
    // The old *result is the starting value, so it must be set on entry; the text ")" leaves it
    // unchanged.
    double value = *result;
    expression(ctx, &value);
    *result = static_cast<float>(value);
    // Also returned when the descent failed, which only ctx->error tells.
    return 1;
}

void exprNextToken(ExprContext* c) {
    c->tokenKind = 0;
    c->token[0] = 0;
    while (*c->pos && std::isspace(static_cast<unsigned char>(*c->pos))) ++c->pos;
    char ch = *c->pos;
    if (ch == 0) return;
    if (exprCharIn(ch, "+-*/()")) {
        c->token[0] = ch;
        c->token[1] = 0;
        c->tokenKind = kExprDelimiter;
        ++c->pos;
        return;
    }
    int32_t kind = 0;
    if (std::isalpha(static_cast<unsigned char>(ch))) kind = kExprName;
    if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '.') kind = kExprNumber;
    if (!kind) return;  // anything else ends the expression
    size_t n = 0;
    while (!exprIsTerminator(c->pos[n])) ++n;
    if (n >= sizeof c->token) {
        exprError(c, kExprSyntax);  // longer than a token can hold
        return;
    }
    std::memcpy(c->token, c->pos, n);
    c->token[n] = 0;
    c->pos += n;
    c->tokenKind = kind;
}

// The codes count up from the first text id, so kExprDivZero shows string 5603.
void exprError(ExprContext* ctx, int32_t code) {
    (void)msgBoxInfo(kStrExpressionError, kFirstTextId + static_cast<uint32_t>(code));
    ctx->running = 0;
    ctx->error = 1;
}

int32_t exprCharIn(char c, const char* set) {
    for (; *set; ++set)
        if (*set == c) return 1;
    return 0;
}

int32_t exprIsTerminator(char c) {
    // Zero needs its own test, because exprCharIn stops at the end of its set without comparing
    // it.
    return c == 0 || exprCharIn(c, " +-/*()\t\r\n");
}

// Works once per token read, while pos stands just behind the token; a second call would step back
// too far.
void exprPutBack(ExprContext* ctx) {
    ctx->pos -= std::strlen(ctx->token);
}
