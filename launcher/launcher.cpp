// modeler: hands its four start-up arguments to the core and returns what
// the core returns. The executable's other role is to carry the resources.
#include "core/app/winmain.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int showCmd) {
    return vlx_WinMain(instance, prevInstance, cmdLine, showCmd);
}
