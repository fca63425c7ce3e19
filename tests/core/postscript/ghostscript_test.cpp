// Differential check against Ghostscript: small programs that print
// integers, booleans, names and plain strings must print the same in both.
// (Reals and escaped strings print differently on purpose, restore brings
// back the bytes of strings, and the peer's integers are 64-bit, so those
// stay out of the table.)
#include "tests/core/postscript/gs_peer.h"
#include "tests/core/postscript/ps_fixture.h"

namespace {
// An entry is a whole program, run from a fresh state, so operands or definitions it leaves behind
// don't reach the next one. Results must be printed with = or ==, because the comparison looks at
// output text and not at the stack. Take `1 2 3 4 5 3 -1 roll 5 {=} repeat`: the roll leaves 1 2 4
// 5 3, and the loop prints 3, 5, 4, 2, 1 from the top down.
const char* const kPrograms[] = {
    "1 2 add = 7 3 idiv = -7 2 mod = 2147483647 1 sub = -2147483648 = 3 4 mul neg =",
    "1 1 eq = (abc) (abd) lt = true false and = 5 not = 1 30 bitshift = 1024 -3 bitshift = 12 10 "
    "xor =",
    "3 4 gt = 3 3 ge = (a) (b) eq = /a (a) eq = 1 1.0 eq = null null eq =",
    "/abc = /abc == (xyz) = (hello world) print () = /abc cvx ==",
    "0 1 1 100 {add} for = 1 1 5 {} for 5 {=} repeat",
    "1 2 3 4 5 3 -1 roll 5 {=} repeat 1 2 3 3 1 roll 3 {=} repeat",
    "(hello world) (o w) search pop = = = (abc) 1 1 getinterval = (xabc) (xa) anchorsearch = = =",
    "123 10 string cvs = 255 16 3 string cvrs = (16#FF) cvi = (  42) token pop = =",
    "/d 5 dict def d /a 1 put d /a get = d length = d /a known = d /b known =",
    "{1 0 idiv} stopped = $error /errorname get = {nosuch} stopped = $error /errorname get =",
    "{(x) 1 add} stopped = $error /errorname get = clear {[1] 5 get} stopped = $error /errorname "
    "get =",
    "[1 2 3] length = (abc) length = /abcd length = 5 array length = 0 dict length =",
    "1 type = (a) type = /a type == [1] type = 1 dict type = null type = true type =",
    "10 dict begin /x 5 def x x mul = end /x where =",
    "true {(yes)} {(no)} ifelse = false {(yes)} {(no)} ifelse = (3 4 add) cvx exec =",
    "(AB) {=} forall mark 1 2 3 counttomark = cleartomark count =",
    "0 { 1 add dup 10 ge {exit} if } loop = /n 0 def 100 { /n n 1 add def } repeat n =",
    "(abc) dup 0 65 put = save /x 1 def restore /x where = save 5 dict begin /y 2 def end restore "
    "/y where =",
    "1 dict dup /a 1 put {exch = =} forall (ab) (abc) lt = (b) (abc) gt =",
    "/f { dup 1 le { pop 1 } { dup 1 sub f mul } ifelse } def 10 f = 12 f =",
    "/fib { dup 2 lt { } { dup 1 sub fib exch 2 sub fib add } ifelse } def 20 fib =",
    "[ 1 2 3 ] aload pop add add = 1 2 3 3 array astore length = 1 2 3 2 copy add add add add =",
    "{ /x } stopped = pop (a) cvn = (a) cvn cvx xcheck = 5 cvlit xcheck = /x cvx xcheck =",
    "65 (x) dup 0 4 -1 roll put = (abcdef) 2 3 getinterval = (ab) (cd) 2 copy pop = pop =",
    "10 {1} repeat count = clear 1 2 3 2 index = clear 0 5 { 1 add } repeat =",
    "(%stdout) (w) file (direct) writestring (\\n) print 1 2 ne = 4 3 sub =",
};

}  // namespace

TEST_F(PsTest, AgreesWithGhostscript) {
    // GTEST_SKIP returns from the test body, so without gs the loop is not reached and the result
    // is a skip, not a failure.
    if (!haveGhostscript()) GTEST_SKIP() << "gs is not installed (tools/setup.sh installs it)";
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        fresh();
        const PsRun ours = run(program);
        // Entries that provoke an error catch it with `stopped` and print the error's name, so a
        // nonzero code here means an error escaped the program.
        EXPECT_EQ(ours.rc, 0);
        // The output must match character for character, line breaks included; there is no numeric
        // tolerance, which is why the table prints no reals.
        EXPECT_EQ(ours.out, gsOutput(program));
    }
}
