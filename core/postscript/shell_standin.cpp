// Weak stand-ins (see shell_standin.h): the status line and the information
// box write one line to standard error, the host function answers 0 and the
// band flush does nothing.
#include "core/postscript/shell_standin.h"

#include <cstdarg>
#include <cstdio>

__attribute__((weak)) void statusShowMessageString(uint16_t, const char*) {}

__attribute__((weak)) void msgBoxInfoFmt(const char* title, const char* format, ...) {
    char text[500];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    std::fprintf(stderr, "%s: %s\n", title, text);
}

__attribute__((weak)) uint32_t psHostCallFunction(uint32_t, const uintptr_t*, int32_t) { return 0; }

__attribute__((weak)) void psHostFlush(int32_t, int32_t) {}
