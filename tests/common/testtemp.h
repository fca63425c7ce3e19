// Temporary files and folders of the tests. Each one made or named through
// these helpers is removed, with everything under it, when the process that
// made it exits; a forked child's exit leaves them to its parent. A test
// killed before its end leaves its folders behind.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testtemp_detail {
struct Made {
    pid_t owner;
    std::vector<std::string> paths;
};
// Never destroyed, so that it is still there when the exit handler runs
// after the static destructors.
inline Made* made() {
    static Made* m = [] {
        auto* r = new Made{getpid(), {}};
        std::atexit([] {
            Made* s = made();
            if (getpid() != s->owner) return;
            for (auto it = s->paths.rbegin(); it != s->paths.rend(); ++it) {
                std::error_code ec;
                std::filesystem::remove_all(*it, ec);
            }
        });
        return r;
    }();
    return m;
}
}  // namespace testtemp_detail

// Removes path (a file or a whole folder) when this process exits.
inline void testRemoveAtExit(const std::string& path) {
    testtemp_detail::Made* m = testtemp_detail::made();
    if (getpid() == m->owner) m->paths.push_back(path);
}

// mkdtemp, with the folder removed at exit.
inline char* testMkdtemp(char* pattern) {
    char* dir = mkdtemp(pattern);
    if (dir) testRemoveAtExit(dir);
    return dir;
}

// mkstemp, with the file removed at exit.
inline int testMkstemp(char* pattern) {
    const int fd = mkstemp(pattern);
    if (fd >= 0) testRemoveAtExit(pattern);
    return fd;
}
