// Start-up code of a program: joins the arguments into one command line, as
// the system hands it to WinMain, quoting those with blanks.
#include "platform/win32/kernel/kernel.h"

#include <string>

int main(int argc, char** argv) {
    std::string cmdLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) cmdLine += ' ';
        std::string arg = argv[i];
        if (arg.find_first_of(" \t") != std::string::npos)
            cmdLine += '"' + arg + '"';
        else
            cmdLine += arg;
    }
    return WinMain(GetModuleHandle(nullptr), nullptr, cmdLine.data(), SW_SHOWDEFAULT);
}
