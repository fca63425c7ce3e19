// The world browser in the running program: worlds opened by path and by
// URL from python3's HTTP server on loopback (plain and gzip'd, cached on
// the second visit), a scripted server's faults (each ends with the
// system's box or result, never a hang or a half-built world), inlines in
// each load mode, history and the neighbourhood file.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>
#include <zlib.h>

#include "core/VRML/DDELINK.h"
#include "core/VRML/NETHTTP.h"
#include "core/VRML/NETINET.h"
#include "platform/win32/dde/dde.h"
#include "core/VRML/VRMLFILE.h"
#include "core/VRML/VRMLHIST.h"
#include "core/VRML/VRMLINLN.h"
#include "core/VRML/VRMLLOAD.h"
#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/net/gunzip.h"
#include "core/net/privdir.h"
#include "core/base/io/privtemp.h"
#include "core/base/mem.h"
#include "core/net/cache.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/light.h"
#include "core/ui/stateset.h"
#include "core/scene/nodes/scene.h"
#include "core/ui/filecmd.h"
#include "tests/core/VRML/browsedrive.h"

namespace {

using Browse = browse::Run;
using browse::Step;

std::string nameOf(void* node) {
    char buf[128] = "";
    (void)nodeGetName(node, buf, sizeof buf);
    return buf;
}

// The names of a scene's top-level objects.
std::multiset<std::string> sceneNamesOf(void* scene) {
    std::multiset<std::string> names;
    if (scene)
        for (void* c = nodeFirstSubobject(scene); c; c = nodeNextSubobject(c))
            names.insert(nameOf(c));
    return names;
}
std::multiset<std::string> sceneNames() {
    return sceneNamesOf(sceneGetCurrent());
}

bool browserIdle() {
    return gVRMLReaderStack.top < 0 && netDownloadCount() == 0 && !VRMLBrowse()->loading;
}

std::string lastBoxText() {
    size_t n = headlessMessageBoxCount();
    if (n == 0) return "";
    const HeadlessMessageBox* b = headlessMessageBoxAt(n - 1);
    return b ? b->caption + ": " + b->text : "";
}

std::string gzipOf(const std::string& text) {
    std::string out(text.size() + 64, '\0');
    z_stream z = {};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

const char* kWorld = "#VRML V1.0 ascii\nSeparator { Cube { width 2 } Sphere { radius 1 } }\n";

class BrowseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headlessClearMessageBoxes();
        dir_ = browse::tempRoot() + "/" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        mkdir(dir_.c_str(), 0700);
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        worlds_ = dir_ + "/worlds";
        mkdir(worlds_.c_str(), 0700);
        netSetIdleSeconds(0);
        // One runtime folder for the whole program: the DDE service of the
        // program run here is found there by the second start.
        std::string run = browse::tempRoot() + "/run";
        mkdir(run.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    }
    // Waits for the load to end, then gives what the scene holds.
    Step settle(std::multiset<std::string>* names) {
        return [names] {
            if (!browserIdle()) return false;
            *names = sceneNames();
            return true;
        };
    }
    std::string dir_;
    std::string worlds_;
};

TEST_F(BrowseTest, LocalWorldReplacesTheSceneWithItsOwnCamera) {
    browse::writeFile(worlds_ + "/room.wrl", kWorld);
    std::multiset<std::string> names;
    std::string url;
    Browse run({[&] {
                    (void)VRMLOpenURL((worlds_ + "/room.wrl").c_str());
                    return true;
                },
                settle(&names),
                [&] {
                    url = atomGetString(svGet(535));
                    return true;
                }});
    EXPECT_EQ(run.run(), 0);
    EXPECT_FALSE(run.timedOut());
    EXPECT_EQ(names.count("Cube"), 1u);
    EXPECT_EQ(names.count("Sphere"), 1u);
    EXPECT_EQ(names.count("Camera def"), 1u);
    EXPECT_EQ(url, worlds_ + "/room.wrl");
    EXPECT_EQ(headlessMessageBoxCount(), 0u) << lastBoxText();
}

// A world cut off inside an open group is an error, not a world.
TEST_F(BrowseTest, AWorldCutOffInsideAGroupIsNotBuilt) {
    browse::writeFile(worlds_ + "/cut.wrl", "#VRML V1.0 ascii\nSeparator { Cube { }\n");
    std::multiset<std::string> names;
    Browse run({[&] {
                    (void)VRMLOpenURL((worlds_ + "/cut.wrl").c_str());
                    return true;
                },
                settle(&names)});
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(names.count("Cube"), 0u);
    EXPECT_NE(lastBoxText().find("Parsing Error"), std::string::npos) << lastBoxText();
}

TEST_F(BrowseTest, WorldsByHttpAreDownloadedCachedAndBuilt) {
    browse::writeFile(worlds_ + "/world.wrl", kWorld);
    browse::writeFile(worlds_ + "/packed.wrz", gzipOf(kWorld));
    std::string log = dir_ + "/http.log";
    browse::Peer server(browse::kHttpServer, {worlds_}, log);
    ASSERT_TRUE(server.ok());
    std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    std::multiset<std::string> first, second, packed;
    Browse run({[&] {
                    (void)VRMLOpenURL((base + "/world.wrl").c_str());
                    return true;
                },
                settle(&first),
                [&] {
                    (void)VRMLOpenURL((base + "/world.wrl").c_str());
                    return true;
                },
                settle(&second),
                [&] {
                    (void)VRMLOpenURL((base + "/packed.wrz").c_str());
                    return true;
                },
                settle(&packed)});
    EXPECT_EQ(run.run(), 0);
    EXPECT_FALSE(run.timedOut());
    for (const auto* names : {&first, &second, &packed}) {
        EXPECT_EQ(names->count("Cube"), 1u);
        EXPECT_EQ(names->count("Sphere"), 1u);
    }
    // One HEAD and one GET each: the second visit came from the cache.
    EXPECT_EQ(browse::countLines(log, "\"GET /world.wrl"), 1) << browse::readFile(log);
    EXPECT_EQ(browse::countLines(log, "\"HEAD /world.wrl"), 1);
    EXPECT_EQ(browse::countLines(log, "\"GET /packed.wrz"), 1);
    EXPECT_EQ(headlessMessageBoxCount(), 0u) << lastBoxText();
}

// Each fault of a server ends the load with the system's box or result;
// a failed load leaves the scene as it was and nothing behind.
TEST_F(BrowseTest, ServerFaultsEndTheLoadCleanly) {
    const std::string body = std::string(kWorld) + "#END Separator { Cube {\n";
    const struct {
        const char* mode;
        bool built;
        const char* box;  // part of the last box's text, or null for none
    } kCases[] = {
        {"v11", true, nullptr},
        {"long", true, nullptr},
        {"short", false, "closed the connection before /w.wrl was complete"},
        {"missing", false, "Host (127.0.0.1) could not find /w.wrl"},
        {"early", false, "Host (127.0.0.1) gave no HTTP reply for /w.wrl."},
        {"hugeheader", false, "Host (127.0.0.1) answered /w.wrl with a header too long to read."},
        {"emptyget", false, "Host (127.0.0.1) sent nothing for /w.wrl."},
        {"silent", false, "Attempt to form connection to 127.0.0.1 timed out."},
        // The download limit holds without a length and against one too big.
        {"endless", false, "/w.wrl on host (127.0.0.1) is larger than the download limit of 64"},
        {"hugelength", false, "/w.wrl on host (127.0.0.1) is larger than the download limit"},
    };
    gzSetOutputLimit(64 * 1024);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        headlessClearMessageBoxes();
        browse::Peer server(browse::kScriptedServer, {c.mode, body}, dir_ + "/peer.log");
        ASSERT_TRUE(server.ok());
        std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/w.wrl";
        std::multiset<std::string> names;
        void* before = nullptr;
        bool clean = false;
        Browse run({[&] {
                        netSetIdleSeconds(1);
                        before = sceneGetCurrent();
                        (void)VRMLOpenURL(url.c_str());
                        return true;
                    },
                    settle(&names),
                    [&] {
                        clean = gVRMLReaderStack.top == -1 && netDownloadCount() == 0 &&
                                (c.built || sceneGetCurrent() == before);
                        return true;
                    }},
                   20);
        EXPECT_EQ(run.run(), 0);
        EXPECT_FALSE(run.timedOut());
        EXPECT_TRUE(clean);
        EXPECT_EQ(names.count("Cube"), c.built ? 1u : 0u);
        // One message per failure, and no partial file left behind.
        if (c.box) {
            EXPECT_NE(lastBoxText().find(c.box), std::string::npos) << lastBoxText();
            EXPECT_EQ(headlessMessageBoxCount(), 1u) << lastBoxText();
        } else {
            EXPECT_EQ(headlessMessageBoxCount(), 0u) << lastBoxText();
        }
        if (DIR* d = opendir(netPrivateDir())) {
            while (dirent* e = readdir(d))
                EXPECT_EQ(browse::readFile(std::string(netPrivateDir()) + e->d_name)
                              .find("endless filler"),
                          std::string::npos)
                    << e->d_name;
            closedir(d);
        }
    }
    gzSetOutputLimit(0);
}

}  // namespace

namespace {

// The inline group of the scene (the first group with the inline flag).
GroupNode* inlineGroup(void* node) {
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) {
        if (nodeGetClassId(c) == kClassGroup &&
            (static_cast<GroupNode*>(c)->groupFlags & kGroupInline))
            return static_cast<GroupNode*>(c);
        if (GroupNode* g = inlineGroup(c)) return g;
    }
    return nullptr;
}

// The names below a node, at any depth.
std::multiset<std::string> treeNames(void* node) {
    std::multiset<std::string> names;
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) {
        names.insert(nameOf(c));
        for (const std::string& n : treeNames(c)) names.insert(n);
    }
    return names;
}

// An inline over HTTP with a texture of its own, read in each load mode:
// at once, by the background queue, or when its group asks (as its draw
// in view does).
TEST_F(BrowseTest, InlinesAndTheirTexturesLoadInEachMode) {
    browse::writeFile(
        worlds_ + "/main.wrl",
        "#VRML V1.0 ascii\nSeparator {\n WWWInline { name \"part.wrl\" bboxSize 1 1 1 }\n"
        " Cube { }\n}\n");
    browse::writeFile(
        worlds_ + "/part.wrl",
        "#VRML V1.0 ascii\nSeparator { Texture2 { filename \"wood.jpg\" } Sphere { } }\n");
    browse::writeFile(worlds_ + "/wood.jpg", std::string("\xFF\xD8\xFF\xE0 not decoded here", 22));
    const struct {
        uint16_t mode;
        const char* what;
    } kCases[] = {{2, "On Demand"}, {1, "Immediately"}, {4, "In Background"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        headlessClearMessageBoxes();
        std::string log = dir_ + "/http.log";
        browse::Peer server(browse::kHttpServer, {worlds_}, log);
        ASSERT_TRUE(server.ok());
        std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/main.wrl";
        std::multiset<std::string> top, inner;
        int partGetsAtFirst = -1;
        std::string texture;
        Browse run({[&] {
                        (void)svSet(502, c.mode);
                        (void)VRMLOpenURL(url.c_str());
                        return true;
                    },
                    [&] {
                        if (gVRMLReaderStack.top >= 0 || netDownloadCount() > 0) return false;
                        top = sceneNames();
                        partGetsAtFirst = browse::countLines(log, "\"GET /part.wrl");
                        GroupNode* g = inlineGroup(sceneGetCurrent());
                        if (g && g->inlineRecord && c.mode == 2)
                            (void)VRMLInlineLoadNow(g->inlineRecord, g);
                        return true;
                    },
                    [&] {
                        GroupNode* g = inlineGroup(sceneGetCurrent());
                        if (!g || VRMLInlineQueueBusy() || gVRMLReaderStack.top >= 0) return false;
                        if (g->inlineRecord && !VRMLInlineIsLoaded(g->inlineRecord)) return false;
                        if (g->inlineRecord) {
                            // What its next draw does: the content goes under the group.
                            (void)VRMLInlinePlace(g->inlineRecord, g);
                            VRMLInlineRelease(&g->inlineRecord, 1);
                        }
                        inner = treeNames(g);
                        return true;
                    }});
        EXPECT_EQ(run.run(), 0);
        EXPECT_FALSE(run.timedOut());
        EXPECT_EQ(top.count("Cube"), 1u);
        EXPECT_GE(inner.count("Sphere"), 1u);
        // Immediately reads the inline before the world shows; the others
        // after it (the queue's timer, or the first draw of the group).
        if (c.mode == 1) {
            EXPECT_EQ(partGetsAtFirst, 1);
        }
        EXPECT_EQ(browse::countLines(log, "\"GET /part.wrl"), 1);
        EXPECT_EQ(browse::countLines(log, "\"GET /wood.jpg"), 1);
        EXPECT_EQ(headlessMessageBoxCount(), 0u) << lastBoxText();
    }
}

// A world that includes itself, directly or through another, is read once.
TEST_F(BrowseTest, AWorldThatIncludesItselfStops) {
    browse::writeFile(worlds_ + "/a.wrl",
                      "#VRML V1.0 ascii\nSeparator { WWWInline { name \"b.wrl\" } Cube { } }\n");
    browse::writeFile(worlds_ + "/b.wrl",
                      "#VRML V1.0 ascii\nSeparator { WWWInline { name \"a.wrl\" } Sphere { } }\n");
    for (uint16_t mode : {1, 4}) {
        SCOPED_TRACE(mode);
        std::multiset<std::string> names;
        Browse run({[&] {
                        (void)svSet(502, mode);
                        (void)VRMLOpenURL((worlds_ + "/a.wrl").c_str());
                        return true;
                    },
                    [&] {
                        if (gVRMLReaderStack.top >= 0 || VRMLInlineQueueBusy()) return false;
                        names = treeNames(sceneGetCurrent());
                        return true;
                    }},
                   20);
        EXPECT_EQ(run.run(), 0);
        EXPECT_FALSE(run.timedOut());
        EXPECT_EQ(names.count("Cube"), 1u);
        if (mode == 1) {
            EXPECT_GE(names.count("Sphere"), 1u);
        }
    }
}

}  // namespace

namespace {

// An image in the file becomes a 32-bit "CTI" image file of the cache:
// one black and one white opaque pixel, and a grey with alpha 128.
TEST_F(BrowseTest, ImagesInTheFileBecomeImageFiles) {
    browse::writeFile(worlds_ + "/img.wrl",
                      "#VRML V1.0 ascii\nSeparator { Texture2 { image 2 1 1 0 255 } Cube { } }\n"
                      "Separator { Texture2 { image 1 1 2 65408 } Cube { } }\n");
    std::string first, second;
    Browse run({[&] {
                    (void)VRMLOpenURL((worlds_ + "/img.wrl").c_str());
                    return true;
                },
                [&] {
                    if (!browserIdle()) return false;
                    first = browse::readFile(std::string(netPrivateDir()) + "vxtxtr00.cti");
                    second = browse::readFile(std::string(netPrivateDir()) + "vxtxtr01.cti");
                    return true;
                }});
    EXPECT_EQ(run.run(), 0);
    auto le32 = [](uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    const std::string magic = "\x68\x10\x08\x4D";
    EXPECT_EQ(first, magic + le32(2) + le32(1) + std::string("\0\0\0\xFF\xFF\xFF\xFF\xFF", 8));
    EXPECT_EQ(second, magic + le32(1) + le32(1) + std::string("\xFF\xFF\xFF\x7F", 4));
    EXPECT_EQ(headlessMessageBoxCount(), 0u) << lastBoxText();
}

}  // namespace

namespace {

// A second start of the program with a world on its command line hands it
// to the running one (this test program, headless) over DDE and ends with
// 0; the running one shows the world.
TEST_F(BrowseTest, ASecondStartHandsItsWorldToTheRunningOne) {
    browse::writeFile(worlds_ + "/given.wrl", kWorld);
    std::string socket = std::string(ddeSocketFolder()) + "/brenmoor";
    pid_t second = -1;
    int status = -1;
    std::multiset<std::string> names;
    Browse run({[&] {
                    if (access(socket.c_str(), F_OK) != 0) return false;
                    std::string exe = std::string(VLX_PROGRAM_DIR) + "/modeler";
                    std::string file = worlds_ + "/given.wrl";
                    second = fork();
                    if (second == 0) {
                        execl(exe.c_str(), exe.c_str(), file.c_str(), static_cast<char*>(nullptr));
                        _exit(127);
                    }
                    return second > 0;
                },
                [&] { return waitpid(second, &status, WNOHANG) == second; },
                [&] {
                    if (!browserIdle()) return false;
                    names = sceneNames();
                    return true;
                }},
               60);
    EXPECT_EQ(run.run(), 0);
    EXPECT_FALSE(run.timedOut());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(names.count("Cube"), 1u);
    EXPECT_EQ(headlessMessageBoxCount(), 0u) << lastBoxText();
}

// A document the world browser does not read goes to the configured
// browser as the one argument of its command line.
TEST_F(BrowseTest, OtherDocumentsGoToTheBrowserAsOneArgument) {
    std::string script = dir_ + "/browser.sh";
    std::string out = dir_ + "/browser.out";
    browse::writeFile(script, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > " + out + "\n");
    chmod(script.c_str(), 0700);
    std::string page = "http://127.0.0.1:9/a page; $(touch x).html";
    Browse run({[&] {
                    (void)WritePrivateProfileString("Browsers", "html_browser", script.c_str(),
                                                    "BRENMOOR.INI");
                    (void)VRMLOpenURL(page.c_str());
                    return true;
                },
                [&] { return access(out.c_str(), F_OK) == 0 && !browse::readFile(out).empty(); }},
               20);
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(browse::readFile(out), "1|" + page);
}

}  // namespace

namespace {

std::vector<std::string> historyUrls() {
    std::vector<std::string> urls;
    if (VRMLHistory* h = VRMLHistoryGet())
        for (VRMLHistoryEntry* e = h->newest; e; e = e->older) urls.push_back(e->url);
    return urls;
}

// Visiting A, B, C, going back twice and opening D leaves D, A; Next is
// greyed. The neighbourhood file takes an added copy and shows it.
TEST_F(BrowseTest, HistoryAndTheNeighbourhoodFile) {
    for (const char* n : {"a", "b", "c", "d"})
        browse::writeFile(worlds_ + "/" + n + ".wrl", kWorld);
    auto open = [&](const char* n) -> Step {
        return [this, n] {
            (void)VRMLOpenURL((worlds_ + "/" + n + ".wrl").c_str());
            return true;
        };
    };
    std::vector<std::string> afterBack, afterD;
    std::string currentAfterBack;
    uint16_t greyed = 0;
    size_t placesBefore = 0, placesAfter = 0, shown = 0;
    std::string added;
    Browse run({open("a"), open("b"), open("c"), open("c"),
                [&] {
                    stateSet(501, 2);
                    stateSet(501, 2);
                    afterBack = historyUrls();
                    currentAfterBack = VRMLHistoryGet()->current->url;
                    return true;
                },
                open("d"),
                [&] {
                    afterD = historyUrls();
                    greyed = svGetDisabled(501);
                    // The neighbourhood: the program folder holds places.nbr.
                    (void)svSet(30, atomIntern((dir_ + "/").c_str()));
                    char path[1024];
                    placesFilePath(path, sizeof path);
                    EXPECT_EQ(objfileSaveScene(sceneGetCurrent(), path, 0), 0);
                    EXPECT_GE(placesOpenScene(), 0);
                    std::multiset<std::string> first = sceneNamesOf(placesScene());
                    placesBefore = first.size();
                    void* cube = nullptr;
                    for (void* o = nodeFirstSubobject(sceneGetCurrent()); o;
                         o = nodeNextSubobject(o))
                        if (nameOf(o) == "Cube") cube = o;
                    EXPECT_EQ(placesAddObject(cube), 0);
                    EXPECT_EQ(placesSave(), 0);
                    EXPECT_GE(placesOpenScene(), 0);
                    std::multiset<std::string> now = sceneNamesOf(placesScene());
                    placesAfter = now.size();
                    for (const std::string& n : now)
                        if (now.count(n) > first.count(n)) added = n;
                    (void)VRMLOpenURL((dir_ + "/Places.NBR").c_str());
                    shown = sceneNames().count(added);
                    return true;
                }});
    EXPECT_EQ(run.run(), 0);
    const std::string a = worlds_ + "/a.wrl", b = worlds_ + "/b.wrl", c = worlds_ + "/c.wrl",
                      d = worlds_ + "/d.wrl";
    EXPECT_EQ(afterBack, (std::vector<std::string>{c, b, a}));
    EXPECT_EQ(currentAfterBack, a);
    EXPECT_EQ(afterD, (std::vector<std::string>{d, a}));
    EXPECT_TRUE(greyed & 1);  // nothing newer than D
    EXPECT_EQ(placesAfter, placesBefore + 1);
    EXPECT_FALSE(added.empty());
    EXPECT_GE(shown, 1u) << added;  // the copy is in the neighbourhood shown
}

}  // namespace

namespace {

// The internet-library transfers against pyftpdlib on loopback: a world by
// an ftp URL, a wrong password, and a saved scene sent up (the Publish
// tool's transfer) that comes back identical.
TEST_F(BrowseTest, FtpTransfersGetAndPut) {
    std::string home = dir_ + "/ftp";
    mkdir(home.c_str(), 0700);
    mkdir((home + "/up").c_str(), 0700);
    browse::writeFile(home + "/world.wrl", kWorld);
    browse::Peer server(browse::kFtpServer, {home, "maker", "secret"}, dir_ + "/ftp.log");
    ASSERT_TRUE(server.ok());
    std::string host = "127.0.0.1:" + std::to_string(server.port());
    std::multiset<std::string> names;
    int32_t badPassword = -1, put = -1, got = -1, big = -1;
    std::string badBox, bigBox, saved = dir_ + "/scene.scn", back = dir_ + "/back.scn",
                                bigCopy = dir_ + "/big.wrl";
    browse::writeFile(home + "/big.wrl", std::string(kWorld) + std::string(8000, '#') + "\n");
    Browse run({[&] {
                    (void)VRMLOpenURL(("ftp://maker:secret@" + host + "/world.wrl").c_str());
                    return true;
                },
                [&] {
                    if (!browserIdle()) return false;
                    names = sceneNames();
                    headlessClearMessageBoxes();
                    badPassword = netFtpDownload(host.c_str(), "maker", "wrong", "/world.wrl",
                                                 (dir_ + "/x.wrl").c_str(), "ftp://maker@host/");
                    badBox = lastBoxText();
                    EXPECT_EQ(objfileSaveScene(sceneGetCurrent(), saved.c_str(), 0), 0);
                    put = netFtpUpload(host.c_str(), "maker", "secret", "up/scene.scn",
                                       saved.c_str(), "ftp://x/up/");
                    got = netFtpDownload(host.c_str(), "maker", "secret", "/up/scene.scn",
                                         back.c_str(), "ftp://x/up/scene.scn");
                    // The download limit holds for these transfers too.
                    headlessClearMessageBoxes();
                    gzSetOutputLimit(2048);
                    big = netFtpDownload(host.c_str(), "maker", "secret", "/big.wrl",
                                         bigCopy.c_str(), "ftp://x/big.wrl");
                    gzSetOutputLimit(0);
                    bigBox = headlessMessageBoxCount() == 1 ? lastBoxText() : "";
                    return true;
                }});
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(names.count("Cube"), 1u);
    EXPECT_EQ(badPassword, 0);
    EXPECT_NE(badBox.find("Bad or missing password."), std::string::npos) << badBox;
    EXPECT_EQ(put, 1);
    EXPECT_EQ(got, 1);
    std::string original = browse::readFile(saved);
    EXPECT_FALSE(original.empty());
    EXPECT_EQ(browse::readFile(home + "/up/scene.scn"), original);
    EXPECT_EQ(browse::readFile(back), original);
    EXPECT_EQ(big, 0);
    EXPECT_NE(bigBox.find("is larger than the download limit of 2 Kbytes."), std::string::npos)
        << bigBox;
    EXPECT_NE(access(bigCopy.c_str(), F_OK), 0);
}

}  // namespace

namespace {

// A world that inflates past the limit is refused with the system's box
// and nothing of it is built; a changed scene is asked about first and
// Cancel keeps it; a URL of a scheme that is not fetched goes to the
// browser.
TEST_F(BrowseTest, RefusalsLeaveTheSceneAlone) {
    std::string big = std::string(kWorld) + std::string(4000, '#') + "\n";
    browse::writeFile(worlds_ + "/big.wrz", gzipOf(big));
    browse::writeFile(worlds_ + "/room.wrl", kWorld);
    std::string script = dir_ + "/browser.sh", out = dir_ + "/browser.out";
    browse::writeFile(script, "#!/bin/sh\nprintf '%s' \"$1\" > " + out + "\n");
    chmod(script.c_str(), 0700);
    std::multiset<std::string> afterBig, afterCancel;
    std::string bigBox;
    Browse run({[&] {
                    gzSetOutputLimit(1000);
                    (void)VRMLOpenURL((worlds_ + "/big.wrz").c_str());
                    return true;
                },
                [&] {
                    if (!browserIdle()) return false;
                    gzSetOutputLimit(0);
                    afterBig = sceneNames();
                    bigBox = lastBoxText();
                    fileMarkSceneChanged(1);
                    headlessQueueMessageBoxAnswer(IDCANCEL);
                    (void)VRMLOpenURL((worlds_ + "/room.wrl").c_str());
                    afterCancel = sceneNames();
                    fileMarkSceneChanged(0);
                    (void)WritePrivateProfileString("Browsers", "html_browser", script.c_str(),
                                                    "BRENMOOR.INI");
                    (void)VRMLOpenURL("gopher://127.0.0.1/world.wrl");
                    return true;
                },
                [&] { return !browse::readFile(out).empty(); }},
               20);
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(afterBig.count("Cube"), 0u);
    EXPECT_NE(bigBox.find("Could not uncompress file"), std::string::npos) << bigBox;
    EXPECT_EQ(afterCancel.count("Cube"), 0u);
    EXPECT_EQ(browse::readFile(out), "gopher://127.0.0.1/world.wrl");
}

}  // namespace

namespace {

// Lights of a world are on the chain of the scene that shows them, and
// each light knows that scene: a second world and the end of the program
// then free them once (the sanitizer build sees any read of a freed one).
TEST_F(BrowseTest, LightsOfAWorldBelongToItsScene) {
    browse::writeFile(worlds_ + "/lit.wrl",
                      "#VRML V1.0 ascii\nSeparator { PointLight { } SpotLight { } Cube { } }\n");
    int lights[2] = {-1, -1};
    bool known[2] = {false, false};
    auto open = [&]() -> Step {
        return [this] {
            (void)VRMLOpenURL((worlds_ + "/lit.wrl").c_str());
            return true;
        };
    };
    auto count = [&](int i) -> Step {
        return [&, i] {
            if (!browserIdle()) return false;
            auto* scene = static_cast<SceneNode*>(sceneGetCurrent());
            lights[i] = 0;
            known[i] = true;
            for (LightNode* l = scene->lightChain; l; l = l->next) {
                ++lights[i];
                known[i] = known[i] && l->chainScene == scene;
            }
            return true;
        };
    };
    Browse run({open(), count(0), open(), count(1)});
    EXPECT_EQ(run.run(), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lights[i], 2) << i;
        EXPECT_TRUE(known[i]) << i;
    }
    EXPECT_EQ(headlessMessageBoxCount(), 0u) << lastBoxText();
}

// An inline that cannot be read (missing, not a world, a parse error)
// leaves the rest of the world in place, and one message names each; the
// world's own nodes after it are still read.
TEST_F(BrowseTest, AFailingInlineLeavesTheRestOfTheWorld) {
    browse::writeFile(worlds_ + "/main.wrl",
                      "#VRML V1.0 ascii\nSeparator {\n"
                      " DEF Outer Separator { WWWInline { name \"missing.wrl\" } Cube { } }\n"
                      " WWWInline { name \"plain.wrl\" }\n"
                      " WWWInline { name \"broken.wrl\" }\n"
                      " DEF Ball Sphere { }\n}\n");
    browse::writeFile(worlds_ + "/plain.wrl", "just some text, no header at all\n");
    browse::writeFile(worlds_ + "/broken.wrl",
                      "#VRML V1.0 ascii\nSeparator { Cone { } Cube { noSuchField 1 } }\n");
    for (uint16_t mode : {1, 4}) {
        SCOPED_TRACE(mode);
        headlessClearMessageBoxes();
        std::multiset<std::string> names;
        Browse run({[&] {
                        (void)svSet(502, mode);
                        (void)VRMLOpenURL((worlds_ + "/main.wrl").c_str());
                        return true;
                    },
                    [&] {
                        if (!browserIdle() || VRMLInlineQueueBusy()) return false;
                        names = treeNames(sceneGetCurrent());
                        return true;
                    }},
                   20);
        EXPECT_EQ(run.run(), 0);
        EXPECT_FALSE(run.timedOut());
        EXPECT_EQ(names.count("Cube"), 1u);
        EXPECT_GE(names.count("Ball"), 1u);
        EXPECT_EQ(names.count("Cone"), 0u);
        ASSERT_EQ(headlessMessageBoxCount(), 3u) << lastBoxText();
        const char* files[] = {"missing.wrl", "plain.wrl", "broken.wrl"};
        for (size_t i = 0; i < 3; ++i) {
            const HeadlessMessageBox* b = headlessMessageBoxAt(i);
            EXPECT_NE(b->text.find(files[i]), std::string::npos) << b->text;
        }
    }
    (void)svSet(502, 1);
}

// What a world names as its inlines is never handed to the web browser
// while it loads: each inline that is not a world is skipped with one
// message, and the world shows.
TEST_F(BrowseTest, InlinesThatAreNotWorldsNeverReachTheBrowser) {
    std::string script = dir_ + "/browser.sh", out = dir_ + "/browser.out";
    browse::writeFile(script, "#!/bin/sh\necho \"$1\" >> " + out + "\n");
    chmod(script.c_str(), 0700);
    browse::writeFile(worlds_ + "/page.html", "<html></html>\n");
    const char* names[] = {"page.html",
                           "file:///etc/passwd",
                           "smb://host/share/w.wrl",
                           "mailto:someone@example.com",
                           "custom-scheme:open?x=1",
                           "saved.scn"};
    std::string world = "#VRML V1.0 ascii\nSeparator {\n";
    for (const char* n : names) world += std::string(" WWWInline { name \"") + n + "\" }\n";
    world += " Cube { }\n}\n";
    browse::writeFile(worlds_ + "/links.wrl", world);
    std::multiset<std::string> shown;
    Browse run(
        {[&] {
             (void)svSet(502, 1);
             (void)WritePrivateProfileString("Browsers", "html_browser", script.c_str(),
                                             "BRENMOOR.INI");
             // A scene file the world names is no world either.
             EXPECT_EQ(objfileSaveScene(sceneGetCurrent(), (worlds_ + "/saved.scn").c_str(), 0), 0);
             (void)VRMLOpenURL((worlds_ + "/links.wrl").c_str());
             return true;
         },
         settle(&shown)},
        20);
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(shown.count("Cube"), 1u);
    EXPECT_NE(access(out.c_str(), F_OK), 0) << browse::readFile(out);
    ASSERT_EQ(headlessMessageBoxCount(), 6u) << lastBoxText();
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NE(headlessMessageBoxAt(i)->text.find(names[i]), std::string::npos)
            << headlessMessageBoxAt(i)->text;
}

}  // namespace

namespace {

// A peer that asks where to write a world gets a name in the program's
// private folder, also when the download cache has no free slot: a file of
// the shared temporary folder is never the answer, and never removed.
TEST_F(BrowseTest, APeerNeverNamesAFileToRemove) {
    std::string shared = dir_ + "/shared";
    mkdir(shared.c_str(), 0700);
    browse::writeFile(shared + "/vrmltmp.wrl", "someone else's file\n");
    std::string answerFile = dir_ + "/answer.txt";
    pid_t peer = -1;
    int status = -1;
    std::string privateDir;
    Browse run({[&] {
                    (void)svSet(28, atomIntern((shared + "/").c_str()));
                    // Every slot of the cache taken.
                    for (int i = 0; i < 1000; ++i) {
                        char* local = nullptr;
                        std::string url = "http://127.0.0.1/taken" + std::to_string(i) + ".wrl";
                        if (VRMLTempFileName(url.c_str(), 0, &local, nullptr) < 0) break;
                        memFree(local);
                    }
                    privateDir = privtempDir() ? privtempDir() : "";
                    peer = fork();
                    if (peer == 0) {
                        char answer[1024] = "";
                        int32_t rc = ddeTransact("Brenmoor", XTYP_REQUEST, "WWW_QueryViewer",
                                                 "\"http://127.0.0.1/world.wrl\",\"\"", answer,
                                                 sizeof answer);
                        browse::writeFile(answerFile, rc == 0 ? answer : "failed");
                        _exit(0);
                    }
                    return peer > 0;
                },
                [&] { return waitpid(peer, &status, WNOHANG) == peer; }},
               30);
    EXPECT_EQ(run.run(), 0);
    std::string answer = browse::readFile(answerFile);
    ASSERT_FALSE(privateDir.empty());
    EXPECT_EQ(answer, privateDir + "vrmltmp.wrl");
    EXPECT_EQ(browse::readFile(shared + "/vrmltmp.wrl"), "someone else's file\n");
}

}  // namespace

namespace {

// Over HTTP: an inline and a texture the server does not have each get
// the server's one message and the world shows without them.
TEST_F(BrowseTest, WhatTheServerLacksIsToldOnceAndTheWorldShows) {
    browse::writeFile(worlds_ + "/main.wrl",
                      "#VRML V1.0 ascii\nSeparator {\n WWWInline { name \"gone.wrl\" }\n"
                      " Separator { Texture2 { filename \"gone.jpg\" } Cube { } }\n"
                      " DEF Ball Sphere { }\n}\n");
    std::string log = dir_ + "/http.log";
    browse::Peer server(browse::kHttpServer, {worlds_}, log);
    ASSERT_TRUE(server.ok());
    std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    std::multiset<std::string> names;
    std::vector<std::string> boxes;
    auto takeBoxes = [](std::vector<std::string>* out) {
        for (size_t i = 0; i < headlessMessageBoxCount(); ++i)
            out->push_back(headlessMessageBoxAt(i)->text);
        headlessClearMessageBoxes();
    };
    Browse run({[&] {
                    (void)svSet(502, 1);
                    (void)VRMLOpenURL((base + "/main.wrl").c_str());
                    return true;
                },
                [&] {
                    if (!browserIdle()) return false;
                    names = treeNames(sceneGetCurrent());
                    takeBoxes(&boxes);
                    return true;
                }},
               30);
    EXPECT_EQ(run.run(), 0);
    EXPECT_FALSE(run.timedOut());
    EXPECT_EQ(names.count("Cube"), 1u);
    EXPECT_GE(names.count("Ball"), 1u);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("could not find /gone.wrl"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("could not find /gone.jpg"), std::string::npos) << boxes[1];
}

}  // namespace
