// iv2vrml [-r repeat] out.wrl model.iv...: writes the models' shapes as one
// VRML 1.0 world (see convert.h). Exit status 1 when a model cannot be read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/iv2vrml/convert.h"

// Coin3D keeps its type system until exit (seen only under LeakSanitizer).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libCoin\n";
}

int main(int argc, char** argv) {
    int repeat = 1;
    int a = 1;
    if (a + 1 < argc && strcmp(argv[a], "-r") == 0) {
        repeat = atoi(argv[a + 1]);
        a += 2;
    }
    if (argc - a < 2 || repeat < 1) {
        fprintf(stderr, "usage: iv2vrml [-r repeat] out.wrl model.iv...\n");
        return 2;
    }
    SoDB::init();
    std::vector<iv2vrml::Shape> all;
    for (int i = a + 1; i < argc; ++i) {
        std::vector<iv2vrml::Shape> shapes;
        if (!iv2vrml::collect(argv[i], &shapes)) {
            fprintf(stderr, "iv2vrml: cannot read %s\n", argv[i]);
            return 1;
        }
        all.insert(all.end(), shapes.begin(), shapes.end());
    }
    std::string text = iv2vrml::write(all, repeat);
    FILE* f = fopen(argv[a], "wb");
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0) {
        fprintf(stderr, "iv2vrml: cannot write %s\n", argv[a]);
        return 1;
    }
    return 0;
}
