// The D3D driver's commands: selection (the batch begun, the handler
// chosen), running (the handler, then the batch executed and shown) and the
// report of a command that ran out of video memory.
#pragma once

#include <cstdint>

struct DriverInstance;

void d3dSelectCommand(DriverInstance* driver, int32_t code, void* request);
// The handler's result, or -1 when a second command in a row ran out of
// video memory.
int32_t d3dRunCommand(DriverInstance* driver);
