// The start-up's small rules: default view sizes from the screen, the
// display gamma, the tutorial word of the command line and the tutorial
// file names.
#include <gtest/gtest.h>

#include <string>

#include "core/app/appmain.h"
#include "core/app/display.h"
#include "core/ui/appglobals.h"

namespace {

TEST(Startup, DefaultViewWindowFromTheScreen) {
    const struct {
        int32_t w, h;
        uint16_t dw, dh;
    } kCases[] = {{640, 480, 254, 190}, {1024, 768, 342, 256}, {800, 600, 266, 200},
                  {1280, 1024, 426, 341}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        appSetScreenSize(c.w, c.h);
        EXPECT_EQ(appGlobals()->defaultViewWidth, c.dw);
        EXPECT_EQ(appGlobals()->defaultViewHeight, c.dh);
        EXPECT_EQ(appGlobals()->workWidth, c.w);
        EXPECT_EQ(appGlobals()->viewHeight, c.h);
    }
}

TEST(Startup, GammaTexts) {
    const struct {
        const char* text;
        int16_t gamma;
    } kCases[] = {{"1.0", 10}, {"2.2", 22}, {"0.8", 10}, {"22", 10}, {"", 10}, {"9.9x", 99}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(appParseGamma(c.text), c.gamma);
    }
    EXPECT_EQ(appGammaCorrect(255, 10), 255);
    EXPECT_EQ(appGammaCorrect(128, 10), 128);
    EXPECT_EQ(appGammaCorrect(128, 22), 186);  // 255 x (128/255)^(1/2.2)
    EXPECT_EQ(appGammaCorrect(0, 22), 0);
}

// The word is found as the scan describes, but a blank inside quotes (the
// launcher quotes an argument with blanks) stays part of it.
TEST(Startup, TutorialWordOfTheCommandLine) {
    const struct {
        const char* line;
        const char* word;  // null: none
    } kCases[] = {
        {"tut.vxn", "tut.vxn"},
        {"-x /home/me/Lesson.VXN", "/home/me/Lesson.VXN"},
        {"\"/home/me/my lessons/one.vxn\"", "/home/me/my lessons/one.vxn"},
        {"x.vxnq", "x.vxn"},
        {"scene.scn", nullptr},
        {"a.vx.vxn", "a.vx.vxn"},
        {"", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        char word[260] = "?";
        int32_t found = appFindTutorialWord(c.line, word, sizeof word);
        EXPECT_EQ(found, c.word ? 1 : 0);
        if (c.word) {
            EXPECT_STREQ(word, c.word);
        }
    }
}

TEST(Startup, TutorialFileNamesAreLeftAsTheyWere) {
    char name[] = "C:\\Tutor\\INTRO.QPR";
    EXPECT_EQ(appIsTutorialFileName(name), 1);
    EXPECT_STREQ(name, "C:\\Tutor\\INTRO.QPR");
    EXPECT_EQ(appIsTutorialFileName("/a/b/Intro.Vxn"), 1);
    EXPECT_EQ(appIsTutorialFileName("/a/b/intro.cpr"), 0);
    EXPECT_EQ(appIsTutorialFileName("/a/b/intro.scn"), 0);
    EXPECT_EQ(appIsTutorialFileName(nullptr), 0);
}

}  // namespace
