// Runs a peer's command line and returns what it printed, for the
// benchmarks that time an outside program beside our own code.
#pragma once

#include <array>
#include <cstdio>
#include <string>

inline std::string benchCapture(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
    return out;
}
