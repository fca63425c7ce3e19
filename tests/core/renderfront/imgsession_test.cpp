/*
 * Opens an image session and checks which formats it holds, which file names its drivers claim,
 * and how a table on its context picks a driver. The fixture opens the session before each test
 * and closes it afterwards; the tests walk its format list, which ends at an entry with a null
 * name. The last test creates a real JPEG with ImageMagick and loads it to join lookup, claiming
 * and reading.
 */
#include "core/renderfront/imgsession.h"

#include <gtest/gtest.h>

#include <string>

#include "core/render/table.h"
#include "tests/core/render/tables/fixture.h"
#include "tests/common/testtemp.h"

namespace {

struct Session : ::testing::Test {
    ImageSession* s = nullptr;
    void SetUp() override { ASSERT_EQ(imgSessionOpen(&s), 0u); }
    void TearDown() override { imgSessionClose(s); }
    // The name of the one format of the session that claims the file, "" when
    // none does, "many" when more than one does.
    std::string claimant(const char* file) const {
        std::string who;
        for (const ImageFormatEntry* e = s->formats; e->name; ++e) {
            if (!e->identify(nullptr, file)) continue;
            // A second match turns the name into "many", and further matches leave it so, because
            // the string is no longer empty.
            who = who.empty() ? e->name : "many";
        }
        return who;
    }
};

TEST_F(Session, RegistersTheFiveFormatsAfterTheLibrarysOwn) {
    const char* names[] = {"AVI", "FLC", "JPG", "CTI", "TIM"};
    // The expected index follows the order of the names: AVI is 13, JPG 15 and TIM 17.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(imgSessionFindFormat(s, names[i]), 13 + i) << names[i];
    EXPECT_EQ(imgSessionFindFormat(s, "jpg"), 15);
    EXPECT_EQ(imgSessionFindFormat(s, "Jpg"), 15);
    EXPECT_EQ(imgSessionFindFormat(s, "TGA"), -1);
    EXPECT_EQ(imgSessionFindFormat(s, ""), -1);
}

// The dot counts among the four characters: "photo.jpeg" ends in "jpeg", not ".jpg", and "tim" is
// too short to match.
TEST_F(Session, DriversClaimFilesByTheirLastFourCharacters) {
    const struct {
        const char* file;
        const char* who;
    } kCases[] = {
        {"PICTURE.TIM", "TIM"}, {"a.b", ""},          {"tim", ""},
        {"photo.jpeg", ""},     {"clip.FLI", "FLC"},  {"clip.flc", "FLC"},
        {"x.avi", "AVI"},       {"dir/y.cti", "CTI"}, {"z.Jpg", "JPG"},
    };
    for (const auto& c : kCases) EXPECT_EQ(claimant(c.file), c.who) << c.file;
}

TEST_F(Session, TwoSessionsAreIndependentAndNullClosesNothing) {
    ImageSession* other = nullptr;
    ASSERT_EQ(imgSessionOpen(&other), 0u);
    EXPECT_NE(other->context, s->context);
    EXPECT_EQ(imgSessionFindFormat(other, "TIM"), 17);
    imgSessionClose(other);
    imgSessionClose(nullptr);
}

// A JPEG written by ImageMagick opens on the session's context without a
// "format=" option: the name reaches the front end's driver.
TEST_F(Session, OpensAJpegByItsName) {
    char tmpl[] = "/tmp/vlx_session_XXXXXX";
    ASSERT_NE(testMkdtemp(tmpl), nullptr);
    const std::string file = std::string(tmpl) + "/grad.jpg";
    ASSERT_EQ(vlr::test::sh(std::string(vlr::test::convertTool()) +
                            " -size 24x10 gradient:red-blue '" + file + "'"),
              0);
    vlr::Table* t = nullptr;
    ASSERT_EQ(vlr::newTableObject(&t, s->context, vlr::kFileResident), 0u);
    EXPECT_EQ(vlr::openTable(t, vlr::kDataRGBA8, nullptr, file.c_str(), 1, nullptr), 0u);
    // The index stored in the table is the one the session's lookup returns, so the two can be
    // compared directly.
    EXPECT_EQ(t->format, imgSessionFindFormat(s, "JPG"));
    int32_t res[2] = {0, 0};
    (void)vlr::getTableResolution(t, res);
    EXPECT_EQ(res[0], 24);
    EXPECT_EQ(res[1], 10);
    EXPECT_EQ(vlr::releaseTable(t), 0u);
    (void)vlr::test::sh(std::string("rm -rf '") + tmpl + "'");
}

}  // namespace
