// Peak resident size of a command, ours or a peer's, measured the same way
// for both: the benchmark program starts itself as a small helper
// ("--vlx-peak-rss cmd args..."), which forks the command, waits for it and
// prints getrusage(RUSAGE_CHILDREN).ru_maxrss. The helper is needed because
// the kernel carries a process's high-water mark across exec: a command
// forked straight from a benchmark that holds a large scene would report
// the benchmark's own peak. Forked from the fresh helper it reports its own.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/common/capture.h"

inline constexpr const char* kPeakRssFlag = "--vlx-peak-rss";
inline constexpr const char* kPeakRssMark = "vlx-peak-rss-kib: ";

// Call first in main: in the helper role it runs argv[2...] and returns
// the exit code to leave with; otherwise it returns -1.
inline int benchPeakRssHelper(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], kPeakRssFlag) != 0) return -1;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) return 127;
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return 127;
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::printf("\n%s%ld\n", kPeakRssMark, ok ? static_cast<long>(ru.ru_maxrss) : -1L);
    return ok ? 0 : 1;
}

// Runs `args` (a shell-quoted command line) under the helper; returns its
// peak resident size in MiB (negative when the command failed) and what it
// printed in *log.
inline double benchPeakRssMiB(const std::string& args, std::string* log) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = 0;
    *log = benchCapture("'" + std::string(self) + "' " + kPeakRssFlag + " " + args + " 2>&1");
    const size_t at = log->rfind(kPeakRssMark);
    if (at == std::string::npos) return -1;
    const long kib = std::atol(log->c_str() + at + std::strlen(kPeakRssMark));
    return kib < 0 ? -1 : kib / 1024.0;
}

// Runs this program again with `args` (its child role) under the helper.
inline double benchPeakRssSelfMiB(const std::string& args, std::string* log) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = 0;
    return benchPeakRssMiB("'" + std::string(self) + "' " + args, log);
}
