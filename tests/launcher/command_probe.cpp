// modeler with a command feeder for the desktop tests: the same start-up
// and resources as modeler; a timer looks for "$HOME/commands" and runs
// each of its lines "state value" through the state setter, as the
// program's icons and menus do, then renames the file "commands.done".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/app/winmain.h"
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
    std::vector<std::pair<unsigned, unsigned>> commands;
    unsigned state = 0, value = 0;
    while (std::fscanf(f, "%u %u", &state, &value) == 2) commands.push_back({state, value});
    std::fclose(f);
    (void)std::rename(path.c_str(), homeFile("commands.run").c_str());
    for (const auto& c : commands) stateSet(uint16_t(c.first), uint16_t(c.second));
    (void)std::rename(homeFile("commands.run").c_str(), homeFile("commands.done").c_str());
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int showCmd) {
    (void)SetTimer(nullptr, 0, 100, feed);
    return vlx_WinMain(instance, prevInstance, cmdLine, showCmd);
}
