// Binding the host, cataloguing a folder of plug-ins without running them,
// loading on demand and unloading idle plug-ins.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/common/testtemp.h"

#include "plugtest.h"

namespace {

using Catalogue = PlugTest;

std::string nameAt(int32_t i) {
    char b[kPlugNameMax + 1];
    plugCatalogueNameAt(i, b);
    return b;
}

TEST_F(Catalogue, AMissingHostIsShownOnceAndEveryCallIsRefused) {
    host_ = "/nonexistent/filtbay32.so";
    gPlugHostLibrary = host_.c_str();
    EXPECT_EQ(plugInit(), -1);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->caption, "Plug-in Error");
    EXPECT_EQ(headlessMessageBoxAt(0)->text,
              "Could not load Brenmoor Plug-in DLL (filtbay32.dll).\nVoxlane will not be able to "
              "utilize Photoshop Plug-ins.");
    EXPECT_EQ(plugHostLoaded(), 0);
    EXPECT_EQ(plugHostGetVersion(), 0);
    PluginRecord r{};
    r.entry = [](int16_t, void*, intptr_t*, int16_t* result) { *result = 0; };
    EXPECT_EQ(plugHostCallPlugin(&r, nullptr, nullptr, nullptr, nullptr, 1), -128);
    EXPECT_EQ(headlessMessageBoxCount(), 1u);
}

TEST_F(Catalogue, AWrongVersionIsRefused) {
    host_ = std::string(VLX_BINARY_DIR) + "/tests/fake_filtbay.so";
    gPlugHostLibrary = host_.c_str();
    EXPECT_EQ(plugInit(), -1);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->text,
              "The wrong version of the Plug-in DLL (filtbay32.dll) has been found.\nVoxlane will not "
              "be able to utilize Photoshop Plug-ins.");
    EXPECT_EQ(plugHostLoaded(), 0);
}

TEST_F(Catalogue, TheFolderIsReadWithoutRunningAModule) {
    for (int k = 1; k <= 8; ++k) unsetenv(("VLX_PLUG_LOADED_" + std::to_string(k)).c_str());
    catalogue();
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(std::getenv(("VLX_PLUG_LOADED_" + std::to_string(k)).c_str()), nullptr) << k;
    // Sorted without regard to case; the damaged file, the module that wants
    // another host and the one whose property runs past its resource are
    // left out; the older form gives pairs 1 and 3 only; a long name keeps
    // its first 29 characters.
    const char* expected[] = {"A Plug-in Name Of Exactly For", "Box Blur", "Brighten", "Channel Swap",
                              "Failing", "Host 8BIM", "Invert", "invert", "Old One", "Old Three",
                              "Outside", "Services"};
    ASSERT_EQ(plugCatalogueCount(), 12);
    for (int i = 0; i < 12; ++i) {
        if (i == 6 || i == 7) continue;  // "Invert" and "invert" compare equal
        EXPECT_EQ(nameAt(i + 1), expected[i]) << i;
    }
    EXPECT_TRUE((nameAt(7) == "Invert" && nameAt(8) == "invert") ||
                (nameAt(7) == "invert" && nameAt(8) == "Invert"));
    EXPECT_EQ(nameAt(13), "");
    EXPECT_EQ(plugCatalogueIndex("Box Blur"), 2);
    EXPECT_EQ(plugCatalogueIndex("(None)"), 0);
    EXPECT_EQ(plugCatalogueIndex(""), 0);
    EXPECT_EQ(plugCatalogueIndex("box blur"), -1);
    EXPECT_EQ(plugCatalogueIndex("Other Host"), -1);
    EXPECT_EQ(plugCatalogueIndex("Old Two"), -1);

    // Loading on demand runs the module; the two names differing in case are
    // two plug-ins.
    PluginRecord* a = plugFindByName("Invert");
    PluginRecord* b = plugFindByName("invert");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_NE(std::getenv("VLX_PLUG_LOADED_1"), nullptr);
    EXPECT_EQ(a->lastUse, -1);
    EXPECT_EQ(a->block->hostSig, 0x4352434Bu);
    EXPECT_EQ(plugFindLoaded("Invert"), a);
    EXPECT_EQ(plugFindLoaded("Box Blur"), nullptr);
    EXPECT_EQ(plugFindByName("Nothing"), nullptr);
    // The older form loads by its pair number and entry point.
    PluginRecord* old = plugFindByName("Old Three");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->resourceIndex, 3);
    EXPECT_STREQ(old->category, "Old");
}

TEST_F(Catalogue, ThePathsExtensionChoosesTheFilesInAnyCase) {
    ASSERT_EQ(plugInit(), 0);
    setPath(kPlugDir + "/SOMETHING.8BF");
    ASSERT_EQ(plugScanFolder(-2), 0);
    EXPECT_EQ(plugCatalogueCount(), 12);
    plugFreeCatalogue();
    setPath(kPlugDir + "/x.8bp");  // no ".8bp" files there
    ASSERT_EQ(plugScanFolder(-2), 0);
    EXPECT_EQ(plugCatalogueCount(), 0);
}

TEST_F(Catalogue, ReadingErrorsOfOneResource) {
    struct Case {
        const char* file;
        int32_t code;
    } cases[] = {{"otherhost", -4}, {"cut", -5}, {"noentry", -2}, {"oldstyle", -3}, {"bim", 0}};
    for (const Case& c : cases) {
        const std::string path = kPlugDir + "/" + c.file + ".8bf";
        PlugModuleImage* image = plugImageOpen(path.c_str());
        ASSERT_NE(image, nullptr) << c.file;
        PluginRecord r{};
        EXPECT_EQ(plugReadPiPL(&r, 16000, 1, path.c_str(), image), c.code) << c.file;
        plugImageClose(image);
    }
    EXPECT_EQ(plugImageOpen((kPlugDir + "/broken.8bf").c_str()), nullptr);
    int32_t error = 0;
    EXPECT_EQ(plugLoadModule(nullptr, -1, (kPlugDir + "/broken.8bf").c_str(), &error), nullptr);
    EXPECT_EQ(error, -1);
}

// Damaged modules: bytes of a real plug-in's file changed at random, most
// of them in its resource section and its section table, are read without
// a fault and give either an entry or a reading error.
TEST_F(Catalogue, DamagedModulesAreReadSafely) {
    std::ifstream in(kPlugDir + "/bim.8bf", std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(original.size(), 1000u);
    const size_t pipl = original.find(std::string("PiPL\0\0\0\0", 8));
    ASSERT_NE(pipl, std::string::npos);
    uint64_t sectionTable = 0;
    std::memcpy(&sectionTable, original.data() + 0x28, 8);
    char pattern[] = "/tmp/vlx-damagedXXXXXX";
    const std::string dir = testMkdtemp(pattern);
    const std::string path = dir + "/damaged.8bf";
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    int32_t read = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string bytes = original;
        const int changes = 1 + int(next() % 6);
        for (int c = 0; c < changes; ++c) {
            const uint32_t where = next() % 3;
            size_t at = where == 0 ? pipl + next() % 300
                        : where == 1 ? size_t(sectionTable + next() % 2048)
                                     : next() % bytes.size();
            if (at >= bytes.size()) at = next() % bytes.size();
            bytes[at] = char(next() >> 24);
        }
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        PlugModuleImage* image = plugImageOpen(path.c_str());
        if (!image) continue;
        uint32_t ids[64];
        const int32_t n = plugImageResourceIds(image, "PiPL", ids, 64);
        for (int32_t i = 0; i < n; ++i) {
            PluginRecord r{};
            if (plugReadPiPL(&r, ids[i], 1, path.c_str(), image) == 0) ++read;
        }
        PluginRecord r{};
        (void)plugReadPiMI(&r, 0, path.c_str(), image);
        plugImageClose(image);
        for (int32_t i = 1; i <= plugCatalogueCount(); ++i) {
            char name[kPlugNameMax + 1];
            plugCatalogueNameAt(i, name);
            EXPECT_LE(std::strlen(name), size_t(kPlugNameMax));
        }
        plugFreeCatalogue();
    }
    EXPECT_GT(read, 0);  // many changes leave the resource readable
}

TEST_F(Catalogue, AFolderThatCannotBeListed) {
    ASSERT_EQ(plugInit(), 0);
    setPath("/nonexistent/folder/x.8bf");
    EXPECT_EQ(plugScanFolder(-2), -151);
    EXPECT_EQ(plugCatalogueCount(), 0);
}

TEST_F(Catalogue, IdlePluginsAreFreedAfterThreeMinutesUnlessNamed) {
    catalogue();
    PluginRecord* r = plugFindByName("Brighten");
    ASSERT_NE(r, nullptr);
    // Parameters kept for a slot and the plug-in's own block go with it.
    r->block->parameters = nullptr;
    int16_t rc = plugHostCallPlugin(r, nullptr, nullptr, nullptr, nullptr, kFilterSelectorParameters);
    ASSERT_EQ(rc, 0);
    r->slotParameters[0] = r->block->parameters;
    EXPECT_NE(r->data, 0);
    r->lastUse = 1000;
    plugUnloadIdle(1000 + 180000);
    ASSERT_EQ(plugFindLoaded("Brighten"), r);
    r->lastUse = 1000;
    plugUnloadIdle(1000 + 180001);
    EXPECT_EQ(plugFindLoaded("Brighten"), nullptr);

    // A slot naming it keeps it.
    r = slot(0, "Brighten");
    ASSERT_NE(r, nullptr);
    r->lastUse = 1000;
    plugUnloadIdle(1000 + 500000);
    EXPECT_EQ(plugFindLoaded("Brighten"), r);
    // The memory-compacting call frees what nobody claims at once.
    PluginRecord* other = plugFindByName("Box Blur");
    ASSERT_NE(other, nullptr);
    other->lastUse = plugTickCount() - 5;
    plugUnloadIdle(0);
    EXPECT_EQ(plugFindLoaded("Box Blur"), nullptr);
    EXPECT_NE(plugFindLoaded("Brighten"), nullptr);
}

}  // namespace
