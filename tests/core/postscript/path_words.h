// The words and numbers of a path that a program printed with pathforall
// (one letter per element: m, l, c, z), for comparing two interpreters.
#pragma once

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// The numbers of a printed path, and its words; a lineto back to the
// subpath's start just before its closepath is left out (Ghostscript's
// charstring closepath draws one, ours closes with the closepath alone).
inline void splitPathRaw(const std::string& text, std::vector<double>* numbers,
                         std::string* words) {
    std::string w;
    std::istringstream in(text);
    while (in >> w) {
        const char c = w[0];
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            numbers->push_back(std::strtod(w.c_str(), nullptr));
        } else {
            while (!w.empty() && std::isalpha(static_cast<unsigned char>(w[0]))) {
                *words += w[0];
                w.erase(0, 1);
            }
            if (!w.empty()) numbers->push_back(std::strtod(w.c_str(), nullptr));
        }
    }
}
inline void splitPath(const std::string& text, std::vector<double>* numbers, std::string* words) {
    std::vector<double> n;
    std::string w;
    splitPathRaw(text, &n, &w);
    size_t at = 0, start = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const size_t count = w[i] == 'c' ? 6 : (w[i] == 'z' ? 0 : 2);
        if (w[i] == 'm') start = at;
        const bool closing = w[i] == 'l' && i + 1 < w.size() && w[i + 1] == 'z' &&
                             std::fabs(n[at] - n[start]) < 1 &&
                             std::fabs(n[at + 1] - n[start + 1]) < 1;
        if (!closing) {
            *words += w[i];
            numbers->insert(numbers->end(), n.begin() + static_cast<long>(at),
                            n.begin() + static_cast<long>(at + count));
        }
        at += count;
    }
    numbers->insert(numbers->end(), n.begin() + static_cast<long>(at), n.end());
}
