// A program that calls a shell service before the shell is installed: a
// debug build says so on stderr, once per service, and nothing once the
// table is installed; a release build stays silent. The calls still get the
// defaults' answers.
#include <gtest/gtest.h>

#include <string>

#include "core/base/shell.h"
#include "core/base/statevars.h"

namespace {

[[maybe_unused]] int32_t countOf(const std::string& text, const std::string& what) {
    int32_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(ShellReport, CallsBeforeInstallationAreReportedOncePerService) {
    ASSERT_FALSE(shellIsInstalled());
    testing::internal::CaptureStderr();
    stateSet(12, 5);
    stateSet(12, 6);
    statusShowMessage(4013);
    EXPECT_EQ(msgBoxYesNo(5001, 7030), 1);
    std::string before = testing::internal::GetCapturedStderr();
    EXPECT_EQ(svGet(12), 6);  // the default setter stores

    shellInstall(shellDefaults());
    testing::internal::CaptureStderr();
    stateSet(12, 7);
    statusShowMessage(4013);
    std::string after = testing::internal::GetCapturedStderr();

#ifdef NDEBUG
    EXPECT_EQ(before, "");
#else
    EXPECT_EQ(countOf(before, "shell service stateSet called before the shell was installed\n"), 1)
        << before;
    EXPECT_EQ(countOf(before, "shell service statusShowMessage called before"), 1) << before;
    EXPECT_EQ(countOf(before, "shell service msgBoxYesNo called before"), 1) << before;
    EXPECT_EQ(countOf(before, "\n"), 3) << before;
#endif
    EXPECT_EQ(after, "");
}

}  // namespace
