// Save and restore undo, start-up dictionaries, the execution loop's tail
// calls, and errors through stopped, $error and the report line.
#include "tests/core/postscript/ps_fixture.h"

#include "core/ui/msgbox_internal.h"

// Each case gives program text, the operand stack it must leave and, where needed, the return code
// and the output. String bytes, array elements and dictionary entries all go back to their values
// at the save. A restore that fails leaves its operands in place, as in "-savetype- 1" for the
// typecheck.
TEST_F(PsTest, SaveRestoreUndoesVm) {
    // In the case with three saves left, exch puts the older save s1 on top, and its restore
    // succeeds although the newer s2 stays on the stack. Two more saves follow, roll brings s2 up,
    // and s2 is refused because the level it named is gone. Elsewhere a string, name or dictionary
    // made after the save blocks the restore while a stack still holds it.
    const Case cases[] = {
        {"/a where save /a 1 def restore /a where", "false false"},
        {"/s (abc) def save s 0 (X) putinterval restore s", "(abc)"},
        {"/s [1 2] def save s 0 9 put s 1 8 put restore s", "[ 1 2 ]"},
        {"/d 1 dict def save d /x 1 put d /x 2 put restore d length", "0"},
        {"/d 2 dict def d /x 1 put save d /x 2 put save d /x 3 put restore restore d /x get", "1"},
        {"save (new) exch restore", "(new) -savetype-", psErrInvalidRestore},
        {"save (new) pop restore 1", "1"},
        {"save /newname exch restore", "/newname -savetype-", psErrInvalidRestore},
        {"save 1 dict begin restore", "-savetype-", psErrInvalidRestore},
        {"save 1 dict begin end restore usertime type", "integertype"},
        {"save save exch restore save save 3 -1 roll restore", "-savetype- -savetype- -savetype-",
         psErrInvalidRestore},
        {"save restore save restore vmstatus pop pop", "0"},
        {"15 {save pop} repeat vmstatus pop pop", "15"},
        {"16 {save pop} repeat", "", psErrLimitCheck},
        {"save true setpacking restore currentpacking", "false"},
        {"save /f 1 def 1 restore", "-savetype- 1", psErrTypeCheck},
        {"save 20 { 60000 string pop } repeat restore vmstatus pop exch pop 100000 lt", "true"},
        {"5000 { 100 string pop } repeat vmstatus pop exch pop 400000 gt", "true"},
        {"70000 array length", "70000", psErrRangeCheck},
        {"60000 string length 30000 string length", "60000 30000"},
    };
    expectCases(cases);
}

TEST_F(PsTest, RestoreGivesBackVm) {
    run("1000 string pop");
    const uint32_t before = gPsVm.used;
    // The string and the array are both newer than the save, so the bytes in use must come back to
    // exactly the earlier figure, not just near it.
    const PsRun r = run("save 1000 string pop 3000 array pop restore");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(gPsVm.used, before);
    // This first run takes whatever VM a first use of the operator needs, so that the second run
    // below can report the same figure as the one read in between.
    run("vmhwm pop pop");
    const uint32_t used = gPsVm.used;
    const PsRun h = run("vmhwm pop");
    EXPECT_EQ(h.stack, std::to_string(used));
}

// The handleerror entry in systemdict is a four-element procedure whose elements 2 and 3 are
// already operators rather than names. The mark and [ operators compare unequal, so they are
// separate entries.
TEST_F(PsTest, StartupDictionaries) {
    const Case cases[] = {
        {"systemdict /systemdict get systemdict eq userdict /#copies get version wcheck",
         "true 1 false"},
        {"errordict /typecheck get errordict /handleerror get", "--.error-- --.handleerror--"},
        {"systemdict /handleerror get dup length exch dup 2 get type exch 3 get type",
         "4 operatortype operatortype"},
        {"$error /newerror get", "false"},
        {"/mark load ([) cvn load eq /.error load /.handleerror load",
         "false --.error-- --.handleerror--"},
        {"/showpage load type", "operatortype"},
        {"showpage", ""},
        {"_E 1", "1"},
    };
    expectCases(cases);
    // Positions count here as well as the size: an operator inserted in the middle moves those
    // after it. With 237 entries the last index is 236, checked below.
    EXPECT_EQ(gPs.opCount, 237);
    EXPECT_STREQ(gPs.ops[0].name, ".error");
    EXPECT_STREQ(gPs.ops[2].name, "mark");
    EXPECT_STREQ(gPs.ops[3].name, "[");
    EXPECT_STREQ(gPs.ops[67].name, "ifelse");
    EXPECT_STREQ(gPs.ops[68].name, "index");
    EXPECT_STREQ(gPs.ops[133].name, "xor");
    EXPECT_STREQ(gPs.ops[134].name, "concat");
    EXPECT_STREQ(gPs.ops[186].name, "arc");
    EXPECT_STREQ(gPs.ops[236].name, "_E");
}

// Both recursions go 10000 deep. In the first the counter is in a dictionary and in the second on
// the operand stack, so neither place may disturb the tail call.
TEST_F(PsTest, TailCallsAndRecursion) {
    const Case cases[] = {
        // The recursive call is the last element: the stack does not grow.
        {"/n 0 def /p { /n n 1 add def n 10000 lt { p } if } def p n", "10000"},
        {"/p { 1 add dup 10000 lt {p} if } def 0 p", "10000"},
        // The call before the last element grows the stack until it overflows;
        // a full execution stack is reported at once, even inside stopped.
        {"/q { q 1 } def { q } stopped", "", psErrExecStackOverflow},
    };
    expectCases(cases);
    fresh();
    // Without stopped around it the same overflow ends the run, and the execution stack it filled
    // must be empty afterwards, ready for the next run.
    const PsRun r = run("/q { q 1 } def q");
    EXPECT_EQ(r.rc, psErrExecStackOverflow);
    EXPECT_EQ(gPs.esCount, 0);
}

// A failing operator gets its operands back before stopped pushes true, so 1 0 idiv leaves "1 0
// true". The nested case shows this twice: the inner stopped leaves 1 0 and its true is eaten by
// if, then the outer one adds 1 0 true.
TEST_F(PsTest, StoppedAndErrorRecord) {
    // Calling handleerror clears newerror, so the second call in the fourth case prints nothing
    // and the output has one line. An errordict entry that returns normally lets the program go on
    // with code 0, while an empty handleerror silences the report but not the error code.
    const Case cases[] = {
        {"{undefinedname} stopped $error /errorname get $error /newerror get",
         "true /undefined true", 0, ""},
        {"{1 0 idiv} stopped $error /command get", "1 0 true --idiv--"},
        {"1 2 {3 foo} stopped pop $error /ostack get", "1 2 3 [ 1 2 3 ]"},
        {"{1 0 idiv} stopped pop pop pop handleerror $error /newerror get handleerror", "false", 0,
         "PostScript: error: undefinedresult, command --idiv--\n"},
        {"errordict /typecheck {(caught) print} put 1 (a) add", "1 (a)", 0, "caught"},
        {"errordict /handleerror {} put foo", "", psErrUndefined, ""},
        {"1 2 foo", "1 2", psErrUndefined, "PostScript: error: undefined, command foo\n"},
        {"{ {1 0 idiv} stopped {(inner) print} if 1 0 idiv } stopped", "1 0 1 0 true", 0, "inner"},
    };
    expectCases(cases);
    fresh();
    PsRun r = run("/verylongundefinedname");
    r = run("1 2 nosuchname");
    EXPECT_STREQ(psReportErrorName(), "undefined");
    EXPECT_STREQ(psReportCommand(), "nosuchname");
    // Operands outlive a run, so without clear the leftovers of the failed run would stand below
    // the 7.
    r = run("clear 3 4 add");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.stack, "7");
    // A run that succeeds leaves no report of the one before it.
    EXPECT_STREQ(psReportErrorName(), "");
    EXPECT_STREQ(psReportCommand(), "");
}

TEST_F(PsTest, ReportOfLongCommandIsCut) {
    const std::string name(200, 'z');
    // The name goes in as a string and is made executable, so the lookup sees all 200 characters.
    // The report keeps the first 128.
    const PsRun r = run("(" + name + ") cvn cvx exec");
    EXPECT_EQ(r.rc, psErrUndefined);
    EXPECT_EQ(std::string(psReportCommand()), name.substr(0, 128));
}

TEST_F(PsTest, InitSizesAndFailures) {
    // The running interpreter is ended first, so that psInit can apply the sizes given here. It
    // returns -1 when it succeeds: the run that follows works.
    psTerminate();
    PsInitParams p{};
    p.segmentSize = 1;
    ASSERT_EQ(psInit(&p), -1);
    // vmstatus pushes the level, the bytes used and the maximum, and the two exch pop pairs leave
    // the maximum. A segment size of 1 is raised to 5000, and 63 slots of that size give 315000.
    const PsRun r = run("vmstatus exch pop exch pop");
    EXPECT_EQ(r.stack, std::to_string(63 * 5000));
    psTerminate();
    p.segmentSize = 0x2000000;
    ASSERT_EQ(psInit(&p), -1);
    // Sizes are also capped from above. A VmRef has its slot number above bit 24, which leaves 24
    // bits of offset, and 0x1000000 is 2 to the power 24.
    EXPECT_EQ(gPsVm.segSize, 0x1000000u);
}

TEST_F(PsTest, CallextfuncChecks) {
    psTerminate();
    static const uint32_t kFns[2] = {11, 22};
    PsInitParams p{};
    p.hostFunctionCount = 2;
    p.hostFunctions = kFns;
    ASSERT_EQ(psInit(&p), -1);
    // Host functions add one operator, callextfunc, to the usual 237.
    EXPECT_EQ(gPs.opCount, 238);
    // From the top down, the operands are the function index, the argument count, the arguments
    // and a value that stands for the result: null leaves nothing, 0 leaves an integer. With two
    // functions index 2 is out of range, and a count of 21 exceeds the limit.
    const Case cases[] = {
        {"null 1 2 2 0 callextfunc", ""},
        {"0 7 1 1 callextfunc", "0"},
        {"0 1 21 0 callextfunc", "0 1 21 0", psErrLimitCheck},
        {"0 1 1 2 callextfunc", "0 1 1 2", psErrRangeCheck},
        {"0 /a 1 0 callextfunc", "0 /a 1 0", psErrTypeCheck},
        {"0 1 -1 0 callextfunc", "0 1 -1 0", psErrRangeCheck},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A refused call leaves its operands, so the stack is emptied by hand while the
        // interpreter with the host functions stays in use.
        gPs.osCount = 0;
        const PsRun r = run(c.text);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.stack, c.stack);
    }
}

TEST_F(PsTest, FlushHoldsNest) {
    // psHostFlush is the weak stand-in; only the hold arithmetic is visible.
    EXPECT_EQ(psFlushHold(-1), 0);
    EXPECT_EQ(psFlushHold(-1), 1);
    // Pending ranges merge into one that covers both: the lower start of 10 and 5, and the higher
    // end of 20 and 12.
    psFlushRange(10, 20);
    psFlushRange(5, 12);
    EXPECT_EQ(gPs.bandLow, 5);
    EXPECT_EQ(gPs.bandHigh, 20);
    // Two holds were taken, so giving one back must leave the band pending. The call with 0 then
    // clears it.
    EXPECT_EQ(psFlushHold(1), 1);
    EXPECT_EQ(gPs.pendingBand, 1);
    EXPECT_EQ(psFlushHold(0), 0);
    EXPECT_EQ(gPs.pendingBand, 0);
}

TEST_F(PsTest, ErrorsOutsideExecutionShowABox) {
    const MsgBoxShown* shown = msgBoxLastShown();
    // The record is updated in place, so the count is copied before the call.
    const int32_t before = shown->count;
    // The percent signs show that the file name reaches the box as plain text and is not read as a
    // format.
    const std::string missing = "/nonexistent/dir/%s%d.ps";
    EXPECT_EQ(psInterpret(missing.c_str(), -1, psRunFile), -1);
    EXPECT_EQ(shown->count, before + 1);
    EXPECT_STREQ(shown->title, "PostScript Error");
    EXPECT_EQ(std::string(shown->text), "undefinedfilename, file " + missing);
    // The interpreter is still usable.
    EXPECT_EQ(run("1 2 add").stack, "3");
}

// Execution resumes after the failing name: 1 is pushed, nosuch is reported, then 2 is pushed.
TEST_F(PsTest, InteractiveRunGoesOnAfterAnError) {
    const PsRun r = run("1 nosuch 2", psRunText | psRunInteractive);
    EXPECT_EQ(r.rc, 0);  // an interactive error is not left unhandled
    EXPECT_EQ(r.out, std::string(psBanner()) + "\nPostScript: error: undefined, command nosuch\n");
    EXPECT_EQ(r.stack, "1 2");
}

TEST_F(PsTest, ResetStacksFlag) {
    const PsRun r = run("1 2 3 10 dict begin", psRunText | psRunResetStacks);
    EXPECT_EQ(r.stack, "");
    // The dictionary begun by the text is taken off too, which leaves the two at the bottom,
    // systemdict and userdict.
    EXPECT_EQ(gPs.dsCount, 2);
    EXPECT_EQ(gPs.esCount, 0);
}

TEST_F(PsTest, SegmentsGrowInSlots) {
    // Start-up allocated into slot 1, the first VM slot; slot 0 is for
    // mapped outside text.
    EXPECT_EQ(gPsVm.first, 1);
    EXPECT_NE(gPsVm.seg[1].base, nullptr);
    EXPECT_EQ(gPsVm.seg[0].base, nullptr);
    const int32_t before = gPsVm.current;
    // 120000 bytes take three 50000-byte slots; only the last holds memory,
    // and what it has left serves the next allocation.
    const VmRef big = psVmAlloc(120000);
    // The top byte of a VmRef is its slot number.
    EXPECT_EQ(static_cast<int32_t>(big >> 24), before + 3);
    EXPECT_EQ(gPsVm.seg[before + 1].base, nullptr);
    EXPECT_EQ(gPsVm.seg[before + 2].base, nullptr);
    // Offsets run on through the skipped slots, so the end is 3 * 50000 and 30000 bytes remain
    // after the big block.
    EXPECT_EQ(gPsVm.seg[before + 3].end, 150000u);
    const VmRef next = psVmAlloc(100);
    EXPECT_EQ(next, big + 120000);
    const VmRef three = psVmAlloc(3);
    EXPECT_EQ(psVmAlloc(4), three + 4);  // sizes round up to 4
}

// Nested runs, as the graphics engine makes them for BuildChar or image
// procedures: a context of their own that counts only its own execution
// stack and undoes its saves when it ends.
TEST_F(PsTest, NestedContexts) {
    // countexecstack must give 1 although an outer entry lies below, and the two saves are left
    // open for psPopContext to undo.
    run("/p { countexecstack save pop save pop 1 pop } def");
    PsObject p;
    PsObject key;
    psMakeName(&key, "p", -1, 0);
    ASSERT_GE(psLookup(&key, &p), 0);
    gPs.mode = kPsModeRunning;
    try {
        gPs.es[gPs.esCount++] = PsObject{psTypeNull, 0, 0, 0};  // an outer entry
        psPushContext();
        EXPECT_EQ(gPs.ctxDepth, 1);
        psExecute(&p);
        EXPECT_EQ(gPsVm.level, 2);
        psPopContext();
    } catch (const PsUnwind&) {
        ADD_FAILURE() << "unexpected unwind";
    }
    gPs.mode = kPsModeIdle;
    // The outer entry was pushed by hand, so it is also removed by hand.
    gPs.esCount = 0;
    EXPECT_EQ(gPs.ctxDepth, 0);
    EXPECT_EQ(gPsVm.level, 0);
    EXPECT_EQ(stackText(), "1");
    for (int32_t i = 0; i < kPsContextMax; ++i) psPushContext();
    EXPECT_THROW(psPushContext(), PsUnwind);  // a tenth context: limitcheck
    EXPECT_EQ(gPs.errCode, psErrLimitCheck);
}
