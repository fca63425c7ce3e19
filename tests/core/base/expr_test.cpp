// The expression evaluator: a table of inputs, results and the boxes shown.
#include "core/base/expr.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/base/shown.h"

namespace {
TEST(ExprTest, InputsResultsAndMessages) {
    const struct {
        const char* text;
        // Expected return of exprEvaluate. It is 0 only for the empty and blank texts; a syntax
        // error or a division by zero still returns 1, so a caller has to look at ctx.error as
        // well.
        int32_t present;
        float value;      // checked when no box is shown
        const char* box;  // the text shown, or null
    } kCases[] = {
        {"2*(1.5+3)/4", 1, 2.25f, nullptr},
        {"-3*-2", 1, 6, nullptr},
        {"10-2-3", 1, 5, nullptr},
        {"(1+2", 1, 0, "Unbalanced Parentheses."},
        {"1/0", 1, 0, "Division By Zero."},
        {"1/0.000001", 1, 0, "Division By Zero."},
        {"1/0.00001", 1, 100000, nullptr},
        {"", 0, 0, "No Expression Present."},
        {"   ", 0, 0, "No Expression Present."},
        {"*3", 1, 0, "Syntax Error."},
        {"2 3", 1, 2, nullptr},
        {"x+1", 1, 1, nullptr},
        {"5%2", 1, 5, nullptr},
        {"2^3", 1, 2, nullptr},
        {"1.5e2", 1, 150, nullptr},
        {"2x", 1, 2, nullptr},
        {"+4", 1, 4, nullptr},
        {"((2))*3", 1, 6, nullptr},
        {"4/", 1, 0, "Syntax Error."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        ExprContext ctx;
        // Preparing succeeds even for empty or malformed text; those errors come up during
        // evaluation.
        ASSERT_EQ(exprPrepare(&ctx, c.text), 0);
        int32_t before = boxesShown();
        float v = 0;
        EXPECT_EQ(exprEvaluate(&ctx, &v), c.present);
        if (c.box) {
            EXPECT_EQ(ctx.error, 1);
            EXPECT_EQ(boxesShown(), before + 1);  // one box only
            EXPECT_EQ(lastBox()->caption, "Expression Error");
            EXPECT_EQ(lastBox()->text, c.box);
        } else {
            EXPECT_EQ(ctx.error, 0);
            EXPECT_EQ(boxesShown(), before);
            EXPECT_FLOAT_EQ(v, c.value);
        }
    }
}

// Two limits apply at different times. The 600 characters are refused by exprPrepare, while a text
// of 302 characters passes it and fails in exprEvaluate, because its first token has 300.
TEST(ExprTest, OverlongTextAndTokensAreRefused) {
    ExprContext ctx;
    std::string longText(600, '1');
    EXPECT_LT(exprPrepare(&ctx, longText.c_str()), 0);
    EXPECT_EQ(ctx.error, 1);
    std::string longToken = std::string(300, '2') + "+1";
    ASSERT_EQ(exprPrepare(&ctx, longToken.c_str()), 0);
    float v = 0;
    exprEvaluate(&ctx, &v);
    EXPECT_EQ(ctx.error, 1);
    EXPECT_EQ(lastBox()->text, "Syntax Error.");
    std::string fits = std::string(255, '0') + "7";  // 256 characters: too long
    ASSERT_EQ(exprPrepare(&ctx, fits.c_str()), 0);
    exprEvaluate(&ctx, &v);
    EXPECT_EQ(ctx.error, 1);
    // 254 zeros and the 7 make 255 characters, the longest token accepted. The leading zeros fill
    // the length without changing the value.
    std::string ok = std::string(254, '0') + "7";
    ASSERT_EQ(exprPrepare(&ctx, ok.c_str()), 0);
    exprEvaluate(&ctx, &v);
    EXPECT_EQ(ctx.error, 0);
    EXPECT_EQ(v, 7);
}
}  // namespace
