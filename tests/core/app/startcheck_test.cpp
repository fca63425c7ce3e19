// The start-up's warnings, each case in a process of its own (fontconfig
// reads its configuration once per process): no warning when a font and a
// writable settings folder are there, and one box naming what failed when
// fontconfig knows no font or the settings folder cannot be made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/app/startcheck.h"
#include "core/ui/dispres.h"
#include "platform/win32/backend/headless.h"
#include "tests/common/testtemp.h"

namespace {
namespace fs = std::filesystem;

struct Outcome {
    int told = -1;
    std::string texts;
};

// Runs the check in a child with the environment changes; the child
// reports the count and the boxes' texts through a file.
Outcome checkIn(const fs::path& dir, const char* fontConfig, const std::string& configHome) {
    const fs::path report = dir / "report.txt";
    pid_t pid = fork();
    if (pid == 0) {
        if (fontConfig) setenv("FONTCONFIG_FILE", fontConfig, 1);
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        if (!freopen("/dev/null", "w", stderr)) _exit(3);
        (void)appCreateFonts();
        const int told = appWarnStartProblems();
        std::ofstream out(report);
        out << told << "\n";
        for (size_t i = 0; i < headlessMessageBoxCount(); ++i)
            out << headlessMessageBoxAt(i)->text << "\n";
        out.close();
        _exit(0);
    }
    Outcome o;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return o;
    std::ifstream in(report);
    in >> o.told;
    std::string line;
    while (std::getline(in, line)) o.texts += line;
    return o;
}

TEST(StartCheck, EachFailureIsToldOnceAndNamed) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vlxstartXXXXXX";
    ASSERT_NE(testMkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path noFonts = dir / "nofonts.conf";
    std::ofstream(noFonts) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << (dir / "fc").string()
                           << "</cachedir></fontconfig>\n";
    std::ofstream(dir / "plainfile") << "x";  // a file where the settings folder's parent should be
    const struct {
        const char* what;
        const char* fontConfig;  // null: the system's
        std::string configHome;
        int told;
        const char* names;  // a word the box must hold
    } kCases[] = {
        {"all is well", nullptr, (dir / "config").string(), 0, nullptr},
        {"no font", noFonts.c_str(), (dir / "config").string(), 1, "font"},
        {"settings folder under a file", nullptr, (dir / "plainfile").string(), 1,
         "plainfile/voxlane/"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const Outcome o = checkIn(dir, c.fontConfig, c.configHome);
        EXPECT_EQ(o.told, c.told) << o.texts;
        if (c.names) {
            EXPECT_NE(o.texts.find(c.names), std::string::npos) << o.texts;
        }
    }
    EXPECT_TRUE(fs::is_directory(dir / "config" / "voxlane")) << "the folder is made when missing";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
