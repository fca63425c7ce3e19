/*
 * Runs short programs through the shared fixture and checks the result code, operand stack,
 * printed text and the status line that a font definition leaves.
 */
#include "core/ui/statusbar.h"
#include "tests/core/postscript/ps_fixture.h"

TEST_F(PsTest, Smoke) {
    PsRun r = run("1 2 add (x) /y {z 1} [1 2.5] 3 4 mul");
    EXPECT_EQ(r.rc, 0);
    // The name z is undefined but raises no error, since the braces only push the procedure
    // unexecuted.
    EXPECT_EQ(r.stack, "3 (x) /y { z 1 } [ 1 2.5 ] 12");
    r = run("clear 1 0 idiv");
    EXPECT_EQ(r.rc, 23);
    EXPECT_EQ(r.out, "PostScript: error: undefinedresult, command --idiv--\n");
}

// Defining a font's name says so on the status line, cut to 79 characters;
// other keys and values that are not names say nothing.
TEST_F(PsTest, FontNameShowsOnTheStatusLine) {
    // The cut applies to the name alone, so the full message has 24 + 79 + 3 = 106 characters.
    const std::string longName(100, 'N');
    const struct {
        const char* what;
        std::string text;
        std::string status;
    } kCases[] = {
        {"a font name", "/FontName /Serif-Bold def", "Parsing PostScript font Serif-Bold..."},
        {"a long one", "/FontName /" + longName + " def",
         "Parsing PostScript font " + longName.substr(0, 79) + "..."},
        {"a string value", "/FontName (Serif-Bold) def", ""},
        {"another key", "/Name /Serif-Bold def", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Without this reset the silent cases would still see the long name's message.
        statusShowMessage(0);
        ASSERT_EQ(run(c.text).rc, 0);
        const char* shown = statusCurrentText();
        // A null pointer counts as no message, because std::string must not be built from null.
        EXPECT_EQ(shown ? std::string(shown) : std::string(), c.status);
    }
    statusShowMessage(0);
}
