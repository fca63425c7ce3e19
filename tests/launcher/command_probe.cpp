// modeler with a command feeder for the desktop tests: the same start-up
// and resources as modeler; a timer looks for "$HOME/commands" and runs
// each of its lines "state value" through the state setter, as the
// program's icons and menus do, then renames the file "commands.done".
// A line "? state" writes the state's value, "@ name" the panel's screen
// rectangle and dock code, to "$HOME/answers" (one line each).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/app/winmain.h"
#include "core/base/statevars.h"
#include "core/ui/panels.h"
#include "core/ui/stateset.h"

namespace {

std::string homeFile(const char* name) {
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/" + name;
}

void CALLBACK feed(HWND, UINT, UINT_PTR, DWORD) {
    const std::string path = homeFile("commands");
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return;
    std::vector<std::string> lines;
    char line[256];
    while (std::fgets(line, sizeof line, f)) lines.push_back(line);
    std::fclose(f);
    (void)std::rename(path.c_str(), homeFile("commands.run").c_str());
    FILE* answers = std::fopen(homeFile("answers").c_str(), "w");
    for (const std::string& l : lines) {
        unsigned state = 0, value = 0;
        char name[128] = "";
        if (std::sscanf(l.c_str(), "? %u", &state) == 1) {
            if (answers) std::fprintf(answers, "%u\n", svGet(int16_t(state)));
        } else if (std::sscanf(l.c_str(), "@ %127s", name) == 1) {
            PanelEntry* e = panelFindByName(name);
            RECT r = {0, 0, 0, 0};
            if (e && e->box) GetWindowRect(e->box->window, &r);
            if (answers)
                std::fprintf(answers, "%ld %ld %ld %ld %d\n", long(r.left), long(r.top),
                             long(r.right), long(r.bottom), e && e->box ? dockCodeOf(e->box) : 1);
        } else if (std::sscanf(l.c_str(), "%u %u", &state, &value) == 2) {
            stateSet(uint16_t(state), uint16_t(value));
            svFlush(1);
        }
    }
    if (answers) std::fclose(answers);
    (void)std::rename(homeFile("commands.run").c_str(), homeFile("commands.done").c_str());
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int showCmd) {
    (void)SetTimer(nullptr, 0, 100, feed);
    return vlx_WinMain(instance, prevInstance, cmdLine, showCmd);
}
