// Ghostscript as a peer: runs a program with -dNODISPLAY and gives back
// what it printed.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include "tests/common/testtemp.h"

// Writes the program to a temporary file, runs gs on it through the shell and returns all it
// printed, error messages included because 2>&1 folds stderr into the pipe. A failed temp file
// gives the text <mkstemp>, a failed popen an empty string.
inline std::string gsOutput(const std::string& program) {
    char path[] = "/tmp/vlxpsgsXXXXXX";
    const int fd = testMkstemp(path);
    if (fd < 0) return "<mkstemp>";
    close(fd);
    {
        // The inner block closes the stream, so the program is on disk before gs opens the path.
        std::ofstream f(path);
        f << program << "\n";
    }
    const std::string cmd = std::string("gs -dNODISPLAY -dBATCH -dNOPAUSE -q ") + path + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    if (p != nullptr) {
        std::array<char, 4096> buf;
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
        pclose(p);
    }
    unlink(path);
    return out;
}

inline bool haveGhostscript() {
    return std::system("gs --version > /dev/null 2>&1") == 0;
}
