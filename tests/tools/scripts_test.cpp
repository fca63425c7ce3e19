// The runners behind `make bench` and `make fuzz`, run over fake builds:
// the benchmark runner runs every program file of a benchmark build and no
// folder; the fuzz runner runs every fuzz target CTest knows, several at
// once, and sums up what each did and whether it stopped. The build's
// checks that no weak stand-in sits beside a real definition or outside
// the stand-ins, and that no name is declared in two headers. The icon
// drawer's check that the pictures in the tree are what it draws, the
// name generator's that the named-constant headers are what their tables
// give, and the check that include arrows run down the layers.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/testtemp.h"

namespace {

class Scripts : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vlx_scripts_test.XXXXXX";
        ASSERT_NE(testMkdtemp(tmpl), nullptr);
        root_ = tmpl;
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + root_ + "'").c_str()), 0); }
    void write(const std::string& rel, const std::string& text, bool program = false) {
        std::string path = root_ + "/" + rel;
        ASSERT_EQ(std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str()), 0);
        std::ofstream(path, std::ios::binary) << text;
        if (program) chmod(path.c_str(), 0755);
    }
    std::string read(const std::string& rel) {
        std::ifstream f(root_ + "/" + rel, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    // Runs a script of tools/ with arguments; gives its exit status and
    // leaves what it printed (both streams) in out_.
    int run(const std::string& script, const std::string& args) {
        std::string cmd = std::string(VLX_SOURCE_DIR) + "/tools/" + script + " " + args + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return -1;
        out_.clear();
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out_.append(buf, n);
        int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool has(const std::string& text) const { return out_.find(text) != std::string::npos; }
    std::string root_, out_;
};

TEST_F(Scripts, BenchRunsEveryProgramAndNoFolder) {
    // A benchmark build's folder holds the build's own folders beside the
    // programs, and files that are no programs.
    write("b/bench/CMakeFiles/x.dir/flags.make", "");
    write("b/bench/cmake_install.cmake", "");
    write("b/bench/bench_one", "#!/bin/sh\necho one ran\n", true);
    write("b/bench/bench_two", "#!/bin/sh\necho two ran\n", true);
    EXPECT_EQ(run("bench-all.sh", root_ + "/b"), 0) << out_;
    EXPECT_TRUE(has("one ran") && has("two ran")) << out_;
    EXPECT_TRUE(has("2 benchmark programs ran")) << out_;
    // A pattern picks programs by name.
    EXPECT_EQ(run("bench-all.sh", root_ + "/b 'bench_t*'"), 0) << out_;
    EXPECT_TRUE(has("two ran") && !has("one ran")) << out_;
    EXPECT_NE(run("bench-all.sh", root_ + "/b 'bench_none*'"), 0) << out_;
    // A failing program is named, the others still run.
    write("b/bench/bench_a_fails", "#!/bin/sh\nexit 3\n", true);
    EXPECT_NE(run("bench-all.sh", root_ + "/b"), 0) << out_;
    EXPECT_TRUE(has("failed: bench_a_fails") && has("one ran") && has("two ran")) << out_;
}

// A stand-in for a libFuzzer target: it prints status lines as libFuzzer
// does and fails as a crashing target does when its seed says "crash".
const char kFakeFuzzer[] = R"(#!/bin/bash
for a; do case $a in -artifact_prefix=*) prefix=${a#-artifact_prefix=};; -*) ;; *) dirs+=("$a");; esac; done
echo "INFO: Seed: 1" >&2
echo "#2	INITED cov: 10 ft: 11 corp: 1/4b exec/s: 0 rss: 30Mb" >&2
if grep -q crash "${dirs[1]}"/*; then
  echo "==1==ERROR: AddressSanitizer: heap-buffer-overflow" >&2
  echo boom >"${prefix}crash-0123"
  exit 1
fi
echo found >"${dirs[0]}/new-input"
echo "#5000	DONE   cov: 123 ft: 456 corp: 7/99b lim: 4 exec/s: 2500 rss: 40Mb" >&2
echo "stat::number_of_executed_units: 5000" >&2
echo "stat::peak_rss_mb: 41" >&2
)";

TEST_F(Scripts, FuzzRunsEveryTargetAndSumsUp) {
    write("f/fuzz/fuzz_good", kFakeFuzzer, true);
    write("f/fuzz/fuzz_bad", kFakeFuzzer, true);
    write("seeds/good/a", "fine");
    write("seeds/bad/a", "crash");
    // The targets as CTest lists them in a fuzz build.
    write("f/CTestTestfile.cmake",
          "add_test(fuzz_good \"" + root_ + "/f/fuzz/fuzz_good\" \"-runs=0\" \"" + root_ +
              "/seeds/good\")\n"
              "set_tests_properties(fuzz_good PROPERTIES LABELS \"fuzz\")\n"
              "add_test(fuzz_bad \"" +
              root_ + "/f/fuzz/fuzz_bad\" \"-runs=0\" \"" + root_ +
              "/seeds/bad\")\n"
              "set_tests_properties(fuzz_bad PROPERTIES LABELS \"fuzz\")\n");
    EXPECT_EQ(run("fuzz-all.sh", root_ + "/f 5 2"), 1) << out_;
    // One row per target: inputs, coverage, features, corpus, peak memory
    // and the result.
    EXPECT_TRUE(has("fuzz_good                      5000      123      456       7      41  ran"))
        << out_;
    EXPECT_TRUE(has("fuzz_bad")) << out_;
    EXPECT_TRUE(has("STOPPED (status 1) " + root_ + "/f/fuzz-runs/fuzz_bad-crash-0123")) << out_;
    EXPECT_NE(read("f/fuzz-runs/fuzz_bad.log").find("heap-buffer-overflow"), std::string::npos);
    // What the fuzzer found stays in the build, not among the seeds.
    EXPECT_EQ(read("f/fuzz-runs/fuzz_good/new-input"), "found\n");
    struct stat st {};
    EXPECT_NE(stat((root_ + "/seeds/good/new-input").c_str(), &st), 0);
    // Without a stop the status is 0.
    write("seeds/bad/a", "fine now");
    EXPECT_EQ(run("fuzz-all.sh", root_ + "/f 5 2"), 0) << out_;
    EXPECT_FALSE(has("STOPPED")) << out_;
}

TEST_F(Scripts, WeakCheckFindsAStandInBesideItsRealBody) {
    // Objects made by the compiler: weak stand-ins, the real bodies (one
    // whose signature drifted from its stand-in's), and inline functions
    // that every object using them holds as weak, one of them an overload
    // of a real member function.
    write("standin.cpp",
          "__attribute__((weak)) int sampleCreate(void**) { return -1; }\n"
          "__attribute__((weak)) void sampleShow(unsigned short, const char*) {}\n");
    write("real.cpp",
          "#include \"inline.h\"\nint sampleCreate(void** out) { *out = nullptr; return 0; }\n"
          "void sampleShow(unsigned int, const char*) {}\n"
          "int Sample::get(int v) const { return v; }\n");
    write("inline.h",
          "inline int twice(int v) { return 2 * v; }\n"
          "struct Sample { int get() const { return 1; } int get(int v) const; };\n");
    write("use1.cpp",
          "#include \"inline.h\"\nint one(int v) { return twice(v) + Sample{}.get(); }\n");
    write("use2.cpp", "#include \"inline.h\"\nint two(int v) { return twice(v) + 1; }\n");
    std::string cmd = "cd '" + root_ + "' && for f in standin real use1 use2; do c++ -O0 -c $f.cpp";
    cmd += " -o $f.o || exit 1; done && ar rcs libstandin.a standin.o";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string o = root_ + "/";
    EXPECT_EQ(run("check-weak.sh", o + "libstandin.a " + o + "real.o " + o + "use1.o"), 1);
    // Names compare without their parameters: both pairs are found.
    EXPECT_TRUE(has("weak and strong definitions of sampleCreate\n")) << out_;
    EXPECT_TRUE(has("weak and strong definitions of sampleShow\n")) << out_;
    EXPECT_TRUE(has("libstandin.a:standin.o") && has("real.o")) << out_;
    EXPECT_EQ(run("check-weak.sh", o + "real.o " + o + "use1.o " + o + "use2.o"), 0) << out_;
    EXPECT_EQ(run("check-weak.sh", o + "libstandin.a " + o + "use1.o " + o + "use2.o"), 0) << out_;
    // And this build's own areas, as libvlxapi.so takes them.
    EXPECT_EQ(run("check-weak.sh", std::string(VLX_BINARY_DIR) + "/lib/libvlx_*.a"), 0) << out_;
}

TEST_F(Scripts, WeakCheckFindsAStandInOutsideTheStandIns) {
    // A weak body in the stand-ins' archive is in its place; one in
    // another area's archive is not, though nothing defines it strongly.
    write("standin.cpp", "__attribute__((weak)) int sampleCreate(void**) { return -1; }\n");
    write("area.cpp",
          "__attribute__((weak)) int sampleShow(int) { return 0; }\n"
          "inline int twice(int v) { return 2 * v; }\nint use(int v) { return twice(v); }\n");
    write("plain.cpp", "inline int twice(int v) { return 2 * v; }\nint more(int v) { return twice(v); }\n");
    std::string cmd = "cd '" + root_ + "' && for f in standin area plain; do c++ -O0 -c $f.cpp";
    cmd += " -o $f.o || exit 1; done && ar rcs libstandins.a standin.o && ar rcs libarea.a area.o";
    cmd += " && ar rcs libplain.a plain.o";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string o = root_ + "/";
    const std::string s = "--standins " + o + "libstandins.a " + o + "libstandins.a ";
    EXPECT_EQ(run("check-weak.sh", s + o + "libarea.a"), 1);
    EXPECT_TRUE(has("weak definition of sampleShow outside the stand-ins: " + o + "libarea.a:area.o"))
        << out_;
    EXPECT_FALSE(has("sampleCreate") || has("twice")) << out_;
    // Inline functions are weak everywhere and never count.
    EXPECT_EQ(run("check-weak.sh", s + o + "libplain.a"), 0) << out_;
    // Without the option only the pairs of weak and strong count.
    EXPECT_EQ(run("check-weak.sh", o + "libstandins.a " + o + "libarea.a"), 0) << out_;
    // This build's areas keep their stand-ins in vlx_standins.
    const std::string lib = std::string(VLX_BINARY_DIR) + "/lib/";
    EXPECT_EQ(run("check-weak.sh", "--standins " + lib + "libvlx_standins.a " + lib + "libvlx_*.a"), 0)
        << out_;
}

TEST_F(Scripts, DeclarationCheckFindsANameDeclaredTwice) {
    const struct {
        const char* what;
        const char* a;
        const char* b;
        int rc;
        const char* name;  // named in the report
    } kCases[] = {
        {"one name in two headers", "int sampleOpen(int id);\n", "void sampleOpen(void);\n", 1,
         "sampleOpen"},
        {"nodiscard and plain", "[[nodiscard]] int sampleOpen(int id);\n", "int sampleOpen(int);\n", 1,
         "sampleOpen"},
        {"wrapped over two lines", "[[nodiscard]] int sampleOpen(int id,\n                     int mode);\n",
         "int sampleOpen(int);\n", 1, "sampleOpen"},
        {"extern data", "extern int sampleCount;\n", "extern int sampleCount;\n", 1, "sampleCount"},
        {"overloads in one header", "int sampleOpen(int);\nint sampleOpen(const char*);\n",
         "int sampleClose(int);\n", 0, nullptr},
        {"member of the same name", "int sampleOpen(int);\n",
         "struct Sample {\n    int sampleOpen(int);\n};\n", 0, nullptr},
        {"another namespace", "int sampleOpen(int);\n",
         "namespace vlr {\nint sampleOpen(int);\n}  // namespace vlr\n", 0, nullptr},
        {"inline and comment", "int sampleOpen(int);\n",
         "// int sampleOpen(int);\ninline int sampleOpen() { return 0; }\n", 0, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(std::system(("rm -rf '" + root_ + "/h'").c_str()), 0);
        write("h/one/a.h", std::string("#pragma once\n") + c.a);
        write("h/two/b.h", std::string("#pragma once\n") + c.b);
        EXPECT_EQ(run("check-decls.py", root_ + "/h"), c.rc) << out_;
        if (c.name) {
            EXPECT_TRUE(has(std::string(c.name) + " is declared in 2 headers:\n  " + root_ +
                            "/h/one/a.h:2\n  " + root_ + "/h/two/b.h:2"))
                << out_;
        }
    }
    // The tree's own headers declare each name once.
    const std::string src = VLX_SOURCE_DIR;
    EXPECT_EQ(run("check-decls.py", src + "/core " + src + "/include"), 0) << out_;
}

TEST_F(Scripts, IconCheckNamesPicturesNotAsDrawn) {
    // The tree's own pictures are those their recipes draw.
    EXPECT_EQ(run("icons/icons.py", "--check"), 0) << out_;
    // One picture touched by hand is named, the untouched one is not.
    const std::string src = std::string(VLX_SOURCE_DIR) + "/launcher/resources/bitmaps/";
    write("b/.keep", "");
    ASSERT_EQ(std::system(("cp '" + src + "pedit.bmp' '" + src + "moveobj.bmp' '" + src +
                           "red.bmp' '" + root_ + "/b/'")
                              .c_str()),
              0);
    std::string bmp = read("b/pedit.bmp");
    ASSERT_GT(bmp.size(), 60u);
    const auto bits =
        static_cast<size_t>(static_cast<uint8_t>(bmp[10]) | static_cast<uint8_t>(bmp[11]) << 8);
    bmp[bits] = static_cast<char>(bmp[bits] == 0 ? 1 : 0);  // another colour of its table
    write("b/pedit.bmp", bmp);
    EXPECT_EQ(run("icons/icons.py", "--check --bitmaps " + root_ + "/b"), 1);
    EXPECT_TRUE(has("not as drawn (run make icons): pedit\n")) << out_;
    // A picture without a recipe is refused by name.
    write("b/nosuchicon.bmp", read("b/moveobj.bmp"));
    EXPECT_EQ(run("icons/icons.py", "--check --bitmaps " + root_ + "/b"), 1);
    EXPECT_TRUE(has("no recipe for: nosuchicon")) << out_;
}

// A small tree of the name generator's inputs: the state-name table, the
// settings table, the resource script and the error codes.
struct NameInputs {
    std::string table = "# comment\n0    Settings  # settings bits\n"
                        "36   Tool      kToolObject=0x8000  # tool buttons\n";
    std::string saved = "inline constexpr SavedStateEntry kSavedStates[] = {\n"
                        "    {0, \"Settings\", 2},\n    {0xFFFF, nullptr, 0},\n};\n";
    std::string rc = "STRINGTABLE\nBEGIN\n    5001, \"Error\"  // kStrError\n"
                     "    5002, \"a \"\"quoted\"\" // text\"\n"
                     "    5003, \"http://host/\"   // kStrHost\nEND\n";
    std::string errH = "inline constexpr int32_t errGeneric = -1;\n";
    std::string errCpp = "constexpr ErrorCodeEntry ErrorCodeTable[] = {\n    {-1, 7001}, {0, 0},\n};\n";
};

TEST_F(Scripts, NameHeadersAreWhatTheTablesGive) {
    // The tree's own headers are current.
    EXPECT_EQ(run("names/gennames.py", "--check"), 0) << out_;

    auto writeInputs = [&](const NameInputs& in) {
        write("n/core/base/statenames.tbl", in.table);
        write("n/core/base/io/savedstates.h", in.saved);
        write("n/launcher/resources/voxlane.rc", in.rc);
        write("n/core/base/err.h", in.errH);
        write("n/core/base/err.cpp", in.errCpp);
    };
    const std::string tree = "--root " + root_ + "/n";
    writeInputs(NameInputs{});
    ASSERT_EQ(run("names/gennames.py", tree), 0) << out_;
    const std::string states = read("n/core/base/stateids.h");
    EXPECT_NE(states.find("inline constexpr int16_t kStateSettings = 0;  // settings bits\n"
                          "inline constexpr int16_t kStateTool = 36;  // tool buttons\n"
                          "inline constexpr uint16_t kToolObject = 0x8000;\n"),
              std::string::npos)
        << states;
    // A "//" inside a string is text, not a name.
    const std::string strings = read("n/core/base/stringids.h");
    EXPECT_NE(strings.find("inline constexpr uint32_t kStrError = 5001;  // \"Error\"\n"
                           "inline constexpr uint32_t kStrHost = 5003;"),
              std::string::npos)
        << strings;
    EXPECT_EQ(strings.find("5002"), std::string::npos) << strings;
    EXPECT_EQ(run("names/gennames.py", tree + " --check"), 0) << out_;
    // A header edited by hand is named.
    write("n/core/base/stringids.h", strings + "// edited\n");
    EXPECT_EQ(run("names/gennames.py", tree + " --check"), 1);
    EXPECT_TRUE(has("core/base/stringids.h: not as generated")) << out_;

    // Tables that disagree are refused, and nothing is written.
    const struct {
        const char* what;
        void (*edit)(NameInputs&);
        const char* message;
    } kFaults[] = {
        {"an index named twice", [](NameInputs& in) { in.table += "36 Tools\n"; },
         "index 36 is named twice: kStateTool and kStateTools"},
        {"a name on two indices", [](NameInputs& in) { in.table += "37 Tool\n"; },
         "kStateTool names two indices: 36 and 37"},
        {"a value named twice", [](NameInputs& in) { in.table += "37 Other kToolObject=1\n"; },
         "kToolObject is named twice"},
        {"an index outside the store", [](NameInputs& in) { in.table += "674 Beyond\n"; },
         "index 674 is outside the store"},
        {"a settings key under another name",
         [](NameInputs& in) { in.saved.insert(in.saved.find("    {0xFFFF"), "    {36, \"Tools\", 2},\n"); },
         "key \"Tools\" is index 36, which core/base/statenames.tbl names kStateTool, not kStateTools"},
        {"a settings key without a row",
         [](NameInputs& in) { in.saved.insert(in.saved.find("    {0xFFFF"), "    {35, \"Strips\", 2},\n"); },
         "names nothing, not kStateStrips"},
        {"a string name used twice",
         [](NameInputs& in) { in.rc.insert(in.rc.find("END"), "    5004, \"Again\"  // kStrError\n"); },
         "kStrError names two strings: 5001 and 5004"},
        {"a code of the message table without a name",
         [](NameInputs& in) { in.errCpp.insert(in.errCpp.find("{0, 0}"), "{-163, 7041}, "); },
         "code -163 (string 7041) has no name in core/base/err.h"},
    };
    for (const auto& c : kFaults) {
        SCOPED_TRACE(c.what);
        NameInputs in;
        c.edit(in);
        writeInputs(in);
        ASSERT_EQ(std::system(("rm -f '" + root_ + "/n/core/base/stateids.h'").c_str()), 0);
        EXPECT_EQ(run("names/gennames.py", tree), 1);
        EXPECT_TRUE(has(c.message)) << out_;
        EXPECT_TRUE(read("n/core/base/stateids.h").empty());
    }
}

TEST_F(Scripts, LayerCheckKeepsTheArrowsRunningDown) {
    // A tree whose arrows all run down: ui includes from anywhere, base
    // only from itself, the platform and a file beside it, the scene
    // reader from base, scene and the stand-ins; a listed drawer.
    const std::vector<std::pair<std::string, std::string>> kClean = {
        {"core/base/a.cpp",
         "#include \"core/base/a.h\"\n#include <cstdio>\n#include \"platform/win32/w.h\"\n"
         "#include \"a_internal.h\"\n"},
        {"core/scene/nodes/n.cpp", "#include \"core/model/m.h\"\n#include \"core/base/a.h\"\n"},
        {"core/scene/files/f.cpp",
         "#include \"core/scene/files/f.h\"\n#include \"core/scene/nodes/n.h\"\n"
         "#include \"core/standins/s.h\"\n#include \"core/base/a.h\"\n"},
        {"core/view/layout.cpp", "#include \"core/ui/mainwin.h\"\n"},
        {"core/ui/u.cpp", "#include \"core/view/v.h\"\n#include \"core/app/x.h\"\n"},
        {"core/app/x.cpp", "#include \"core/ui/u.h\"\n"},
        {"docs/ui-drawers.txt", "# files below core/ui that draw for real\n\ncore/view/layout.cpp  view frames\n"},
    };
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // written over the clean tree
        const char* args;
        int rc;
        const char* message;
    } kCases[] = {
        {"the clean tree", {}, "", 0, ""},
        {"a scene file asks the shell",
         {{"core/scene/nodes/n.cpp", "int x;\n  #  include \"core/ui/msgbox.h\"\n"}}, "", 1,
         "layers (ui): core/scene/nodes/n.cpp:2 includes core/ui/msgbox.h and is not in "
         "docs/ui-drawers.txt"},
        {"a header below ui", {{"core/anim/a.h", "#include \"core/ui/stateset.h\"\n"}}, "", 1,
         "core/anim/a.h:1 includes core/ui/stateset.h"},
        {"the same, reported only",
         {{"core/scene/nodes/n.cpp", "#include \"core/ui/msgbox.h\"\n"}}, "--report-only base,ui", 0,
         "layers (ui, not enforced yet): core/scene/nodes/n.cpp:1"},
        {"a drawer that no longer draws", {{"core/view/layout.cpp", "#include \"core/view/v.h\"\n"}},
         "", 1, "names core/view/layout.cpp, which includes no core/ui header: take it off the list"},
        {"a drawer that is gone",
         {{"docs/ui-drawers.txt", "core/view/layout.cpp\ncore/view/gone.cpp\n"}}, "", 1,
         "names core/view/gone.cpp, which does not exist"},
        {"a drawer in ui itself", {{"docs/ui-drawers.txt", "core/view/layout.cpp\ncore/ui/u.cpp\n"}},
         "", 1, "names core/ui/u.cpp, which is not below core/ui"},
        {"base asks the scene", {{"core/base/io/s.cpp", "#include \"core/scene/nodes/n.h\"\n"}}, "", 1,
         "layers (base): core/base/io/s.cpp:1 includes core/scene/nodes/n.h"},
        {"base climbs out of its folder",
         {{"core/base/b.cpp", "#include \"core/base/../ui/u.h\"\n#include \"../view/v.h\"\n"}}, "", 1,
         "layers (base): core/base/b.cpp:1 includes core/ui/u.h\n"
         "layers (base): core/base/b.cpp:2 includes ../view/v.h"},
        {"the scene reader asks the model",
         {{"core/scene/files/g.cpp", "#include \"core/base/a.h\"\n#include \"core/model/m.h\"\n"}}, "",
         1, "layers (files): core/scene/files/g.cpp:2 includes core/model/m.h"},
        {"the scene reader asks the views, reported only",
         {{"core/scene/files/g.cpp", "#include \"core/view/v.h\"\n"}}, "--report-only files", 0,
         "layers (files, not enforced yet): core/scene/files/g.cpp:1 includes core/view/v.h"},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const auto& c = kCases[i];
        SCOPED_TRACE(c.what);
        const std::string tree = "l" + std::to_string(i);
        for (const auto& f : kClean) write(tree + "/" + f.first, f.second);
        for (const auto& f : c.files) write(tree + "/" + f.first, f.second);
        EXPECT_EQ(run("check-layers.sh", "--root " + root_ + "/" + tree + " " + c.args), c.rc) << out_;
        EXPECT_TRUE(has(c.message)) << out_;
        if (c.rc == 0 && !*c.message) {
            EXPECT_EQ(out_, "");
        }
    }
}

}  // namespace
