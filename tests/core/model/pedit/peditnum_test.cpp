// The numeric entry of the Sweep panel: fields shown in the display unit,
// typed expressions read back, and fields that do not evaluate kept.
#include "core/model/pedit/peditnum.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "tests/core/base/shown.h"

namespace {

std::string field(int16_t state) {
    return atomGetString(svGet(state));
}

void type(int16_t state, const std::string& text) {
    const AtomHandle old = svGet(state);
    (void)svSet(state, atomIntern(text.c_str()));
    if (old) atomRelease(old);
}

struct NumericEntryTest : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(atomTableInit(), 0);
        (void)svSet(43, 0);
        (void)svSet(44, 1);  // world unit centimetres
        (void)svSet(45, 4);  // object unit inches
        peditResetNumericEntry();
    }
};

TEST_F(NumericEntryTest, FieldsFollowTheDisplayUnitAndTypedExpressions) {
    EXPECT_EQ(field(117), "0.000");
    EXPECT_EQ(field(118), "0.000");
    EXPECT_EQ(field(119), "50.000");

    type(117, "2*10");
    EXPECT_EQ(peditParseNumericEntry(), 1);
    EXPECT_FLOAT_EQ(peditNumericEntry()[0], 0.2f);
    EXPECT_FLOAT_EQ(peditNumericEntry()[2], 0.5f);

    // Another unit shows the same vector; the vector itself stays.
    const struct {
        uint16_t flags, world;
        const char* x;
        const char* z;
    } kUnits[] = {
        {0, 0, "200.000", "500.000"},  // mm
        {0, 2, "0.200", "0.500"},      // m
        {0, 5, "0.656", "1.640"},      // foot
        {1, 2, "7.874", "19.685"},     // the object unit (inch) wins
    };
    for (const auto& u : kUnits) {
        SCOPED_TRACE(u.x);
        (void)svSet(43, u.flags);
        (void)svSet(44, u.world);
        peditShowNumericEntry();
        EXPECT_EQ(field(117), u.x);
        EXPECT_EQ(field(119), u.z);
        EXPECT_FLOAT_EQ(peditNumericEntry()[0], 0.2f);
        EXPECT_FLOAT_EQ(peditNumericEntry()[2], 0.5f);
    }
    // Read back in inches.
    type(118, "(1+1)*0.5");
    (void)peditParseNumericEntry();
    EXPECT_NEAR(peditNumericEntry()[1], 0.0254f, 1e-6f);
}

TEST_F(NumericEntryTest, FieldsThatDoNotEvaluateKeepTheirComponent) {
    const struct {
        const char* text;
        const char* box;
    } kCases[] = {
        {"", "No Expression Present."},
        {"(3", "Unbalanced Parentheses."},
        {"4/0", "Division By Zero."},
        {"*", "Syntax Error."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        type(119, c.text);
        const int32_t before = boxesShown();
        EXPECT_EQ(peditParseNumericEntry(), 0);
        ASSERT_EQ(boxesShown(), before + 1);
        EXPECT_EQ(lastBox()->caption, "Expression Error");
        EXPECT_EQ(lastBox()->text, c.box);
        EXPECT_FLOAT_EQ(peditNumericEntry()[2], 0.5f);
    }
    // Text beyond the evaluator's buffer is refused whole, not cut short.
    type(117, std::string(600, '1'));
    const int32_t before = boxesShown();
    float out = 7;
    EXPECT_FALSE(peditEvalNumericField(&out, svGet(117)));
    EXPECT_EQ(out, 7);
    ASSERT_EQ(boxesShown(), before + 1);
    EXPECT_EQ(lastBox()->caption, "Expression Error");
    EXPECT_EQ(lastBox()->text, "Syntax Error.");
    (void)peditParseNumericEntry();
    EXPECT_FLOAT_EQ(peditNumericEntry()[0], 0);
}

}  // namespace
