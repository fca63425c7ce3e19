#include "tests/core/postscript/ps_fixture.h"

TEST_F(PsTest, Smoke) {
    PsRun r = run("1 2 add (x) /y {z 1} [1 2.5] 3 4 mul");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.stack, "3 (x) /y { z 1 } [ 1 2.5 ] 12");
    r = run("clear 1 0 idiv");
    EXPECT_EQ(r.rc, 23);
    EXPECT_EQ(r.out, "PostScript: error: undefinedresult, command --idiv--\n");
}
