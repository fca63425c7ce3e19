// URL splitting, classification and resolution, with hostile inputs.
#include "core/net/url.h"

#include "core/base/mem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct Split {
    std::string scheme, user, password, host, path;
    uint16_t port;
};
Split split(const std::string& url) {
    char s[kUrlPartSize], u[kUrlPartSize], pw[kUrlPartSize], h[kUrlPartSize], p[kUrlPartSize];
    Split r;
    netSplitUrl(url.c_str(), s, u, pw, h, &r.port, p);
    r.scheme = s, r.user = u, r.password = pw, r.host = h, r.path = p;
    return r;
}

TEST(Url, SplitTable) {
    const struct {
        const char* url;
        Split want;
    } kCases[] = {
        {"http://joe:secret@www.example.org:8080/worlds/a.wrl",
         {"http", "joe", "secret", "www.example.org", "/worlds/a.wrl", 8080}},
        {"www.example.org/a.wrl", {"http", "", "", "www.example.org", "/a.wrl", 80}},
        {"ftp://ftp.example.org/pub/x.wrz", {"ftp", "", "", "ftp.example.org", "/pub/x.wrz", 0}},
        {"ftp://anon@ftp.example.org/", {"ftp", "anon", "", "ftp.example.org", "/", 0}},
        {"HTTP://Host", {"HTTP", "", "", "Host", "", 80}},
        {"http://host:/p", {"http", "", "", "host", "/p", 0}},
        {"gopher://g.org/1", {"gopher", "", "", "g.org", "/1", 0}},
        {"", {"http", "", "", "", "", 80}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        Split r = split(c.url);
        EXPECT_EQ(r.scheme, c.want.scheme);
        EXPECT_EQ(r.user, c.want.user);
        EXPECT_EQ(r.password, c.want.password);
        EXPECT_EQ(r.host, c.want.host);
        EXPECT_EQ(r.path, c.want.path);
        EXPECT_EQ(r.port, c.want.port);
    }
}

TEST(Url, VeryLongPartsAreCutInsideTheirBuffers) {
    std::string host(5000, 'h'), path = "/" + std::string(70000, 'p');
    Split r = split("http://" + std::string(3000, 'u') + "@" + host + path);
    EXPECT_EQ(r.user.size(), kUrlPartSize - 1);
    EXPECT_EQ(r.host.size(), kUrlPartSize - 1);
    EXPECT_EQ(r.path.size(), kUrlPartSize - 1);
    EXPECT_EQ(r.path[0], '/');
}

TEST(Url, SchemeCodes) {
    const struct {
        const char* url;
        int16_t code;
    } kCases[] = {{"http://a", 1},  {"HtTp:a", 1},      {"ftp://a", 2},    {"FTP:", 2},
                  {"file:///x", 3}, {"mailto:a@b", 3},  {"prospero:x", 3}, {"tn3270:h", 3},
                  {"https://a", 0}, {"www.a.org/x", 0}, {"", 0},           {"htt", 0}};
    for (const auto& c : kCases) EXPECT_EQ(netUrlScheme(c.url), c.code) << c.url;
}

TEST(Url, ResolveTable) {
    const struct {
        const char* base;
        const char* ref;
        int32_t rc;
        const char* want;
    } kCases[] = {
        {"C:\\worlds\\a\\room.wrl", "tex\\wood.jpg", 0, "C:\\worlds\\a\\tex\\wood.jpg"},
        {"C:\\worlds\\a\\room.wrl", "..\\wood.jpg", 0, "C:\\worlds\\wood.jpg"},
        {"C:\\worlds\\a\\room.wrl", "..\\..\\wood.jpg", 0, "C:\\wood.jpg"},
        {"C:\\worlds\\a\\room.wrl", "..\\..\\..\\wood.jpg", -1, nullptr},
        {"C:\\worlds\\a\\room.wrl", "..\\..\\..\\..\\..\\etc\\passwd", -1, nullptr},
        {"\\a\\room.wrl", "..\\..\\x", -1, nullptr},
        {"C:\\worlds\\a\\room.wrl", "D:\\other\\x.wrl", 0, "D:\\other\\x.wrl"},
        {"C:\\worlds\\a\\room.wrl", "http://h/x.wrl", 0, "http://h/x.wrl"},
        {"C:\\worlds\\a\\room.wrl", "\\root.wrl", 0, "\\root.wrl"},
        {"http://h.org/w/a/room.wrl", "tex/wood.jpg", 0, "http://h.org/w/a/tex/wood.jpg"},
        {"http://h.org/w/a/room.wrl", "../../../../x.jpg", 0, "http://h.org/w/a/../../../../x.jpg"},
        {"/home/u/w/room.wrl", "in.wrl", 0, "/home/u/w/in.wrl"},
        {"/home/u/w/room.wrl", "/etc/passwd", 0, "/etc/passwd"},
        {"room.wrl", "in.wrl", 0, "in.wrl"},
        {nullptr, "in.wrl", 0, "in.wrl"},
        {"room.wrl", nullptr, 0, "room.wrl"},
        {nullptr, nullptr, -1, nullptr},
        {"C:\\a\\b\\c.wrl", "x\\...\\y", 0,
         "C:\\a\\b.\\y"},  // "\.." collapses even before a third point
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.base ? c.base : "(null)") + " + " + (c.ref ? c.ref : "(null)"));
        char* out = reinterpret_cast<char*>(1);
        EXPECT_EQ(VRMLResolveUrl(c.base, c.ref, &out), c.rc);
        if (c.want) {
            ASSERT_NE(out, nullptr);
            EXPECT_STREQ(out, c.want);
        } else {
            EXPECT_EQ(out, nullptr);
        }
        memFree(out);
    }
}

TEST(Url, ResolveVeryLongReference) {
    std::string ref;
    for (int i = 0; i < 20000; ++i) ref += "d\\";
    for (int i = 0; i < 20000; ++i) ref += "..\\";
    ref += "w.wrl";
    char* out = nullptr;
    ASSERT_EQ(VRMLResolveUrl("C:\\w\\a.wrl", ref.c_str(), &out), 0);
    EXPECT_STREQ(out, "C:\\w\\w.wrl");
    memFree(out);
    ref = std::string(100000, '.') + "\\..\\..\\..";
    EXPECT_EQ(VRMLResolveUrl("C:\\w\\a.wrl", ref.c_str(), &out), -1);
    EXPECT_EQ(out, nullptr);
}

TEST(Url, Classification) {
    const struct {
        const char* name;
        int32_t relative, remote, local, fileUrl;
    } kPaths[] = {
        {"tex/wood.jpg", 1, 1, 0, 0}, {"..\\x.wrl", 1, 0, 0, 0},  {".\\x.wrl", 1, 0, 0, 0},
        {"\\x.wrl", 0, 0, 1, 0},      {"C:\\x.wrl", 0, 0, 1, 0},  {"C:x.wrl", 0, 1, 0, 0},
        {"/home/x.wrl", 0, 0, 1, 0},  {"http://h/x", 0, 1, 0, 0}, {"file:///C|/x", 0, 1, 0, 1},
        {"FILE:///x", 0, 1, 0, 0},    {"", 1, 1, 0, 0},
    };
    for (const auto& c : kPaths) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VRMLUrlIsRelative(c.name), c.relative);
        EXPECT_EQ(VRMLIsRemotePath(c.name), c.remote);
        EXPECT_EQ(VRMLIsLocalPath(c.name), c.local);
        EXPECT_EQ(VRMLIsFileUrl(c.name), c.fileUrl);
    }
    const struct {
        const char* name;
        int32_t wrl, scn, png, compressed, gzip, known;
    } kNames[] = {
        {"a.wrl", 1, 0, 0, 0, 0, 1},     {"A.WRL", 1, 0, 0, 0, 0, 1},
        {"a.wrl.gz", 0, 0, 0, 1, 1, 1},  {"a.WRZ", 0, 0, 0, 1, 1, 1},
        {"a.tar.gz", 0, 0, 0, 1, 0, 1},  {"s.scn", 0, 1, 0, 0, 0, 0},
        {"t.PNG", 0, 0, 4, 0, 0, 0},     {"t.jpeg", 0, 0, 0, 0, 0, 1},
        {"t.avi", 0, 0, 0, 0, 0, 1},     {"wrl", 0, 0, 0, 0, 0, 0},
        {".gz", 0, 0, 0, 1, 0, 1},       {"", 0, 0, 0, 0, 0, 0},
        {"page.html", 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : kNames) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VRMLIsWrlName(c.name), c.wrl);
        EXPECT_EQ(VRMLIsScnName(c.name), c.scn);
        EXPECT_EQ(VRMLIsPngName(c.name), c.png);
        EXPECT_EQ(VRMLIsCompressedName(c.name), c.compressed);
        EXPECT_EQ(VRMLIsGzipName(c.name), c.gzip);
        EXPECT_EQ(VRMLIsKnownFileName(c.name), c.known);
    }
    EXPECT_EQ(VRMLIsCompressedName(nullptr), 0);
}

TEST(Url, FileUrlsRoundTrip) {
    const struct {
        const char* path;
        const char* url;
    } kCases[] = {
        {"/home/u/a b.wrl", "file:///home/u/a b.wrl"},
        {"C:\\a\\b.wrl", "file:///C|/a/b.wrl"},
    };
    char buf[64];
    for (const auto& c : kCases) {
        EXPECT_STREQ(netMakeFileUrl(c.path, buf), c.url);
    }
    EXPECT_STREQ(netFileUrlToPath("file:///home/u/a b.wrl", buf), "/home/u/a b.wrl");
    EXPECT_STREQ(netFileUrlToPath("file:///C|/a/b.wrl", buf), "/C:/a/b.wrl");
    EXPECT_STREQ(netFileUrlToPath(netMakeFileUrl("/x/y.wrl", buf), buf + 32), "/x/y.wrl");
}

}  // namespace
