// The orderly stop of the core, after the message loop has ended and its
// windows are gone, or from a start-up that failed. Runs once per start;
// it reports nothing and ignores the results of its steps.
#pragma once

#include <cstdint>

void appTerminate(int32_t unused);
void appShutdown();
