// The timing and memory report. Silent until timerInit names a target.
// Elapsed time comes from the monotonic clock, in hundredths of a second.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/render/memory.h"
#include "core/render/util.h"

namespace vlr {
namespace {

// Prints elapsed time and allocator figures to a target that timerInit picks and timerClose lets
// go. Both work on the same three globals, and timerReport prints nothing while gTarget is null.
// timerTicks measures from gBase, so timerInit has to run before its value means time since a
// start.
FILE* gTarget = nullptr;
// True only for a file opened here, which keeps timerClose from closing stdout or stderr.
bool gOwned = false;
int64_t gBase = 0;

int64_t nowHundredths() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const int64_t ms = static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    // Both divisions round down: 1239 ms gives 123.
    return ms * 100 / 1000;
}

}  // namespace

// Drops the previous target first. If the file cannot be opened, reports stay silent, but the
// clock still restarts.
int64_t timerInit(const char* target) {
    timerClose();
    if (target != nullptr) {
        if (std::strcmp(target, "stdout") == 0 || std::strcmp(target, "STDOUT") == 0) {
            gTarget = stdout;
        } else if (std::strcmp(target, "stderr") == 0 || std::strcmp(target, "STDERR") == 0) {
            gTarget = stderr;
        } else {
            gTarget = std::fopen(target, "w");
            gOwned = gTarget != nullptr;
        }
    }
    gBase = nowHundredths();
    return gBase;
}

void timerClose() {
    if (gOwned && gTarget != nullptr) std::fclose(gTarget);
    gTarget = nullptr;
    gOwned = false;
}

void timerReport(const char* label) {
    if (gTarget == nullptr) return;
    std::fprintf(gTarget, "%7.2f secs: %8ld curr, %8ld high",
                 static_cast<double>(timerTicks()) / 100.0, static_cast<long>(getBytesCurrent()),
                 static_cast<long>(getBytesHigh()));
    if (label != nullptr)
        std::fprintf(gTarget, ",  %s\n", label);
    else
        std::fputc('\n', gTarget);
    // Pushes each line out at once, so it is not lost if the program dies later.
    std::fflush(gTarget);
}

int64_t timerTicks() {
    return nowHundredths() - gBase;
}

// Spins on the clock without sleeping; 50 waits about half a second.
void busyWait(int64_t n) {
    if (n <= 0) return;
    const int64_t until = nowHundredths() + n;
    while (nowHundredths() < until) {
    }
}

// The text lives in one static buffer that the next call overwrites.
const char* timeText() {
    static char text[32];
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // The C library's fixed format without the weekday: "Mmm dd hh:mm:ss yyyy\n".
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::snprintf(text, sizeof text, "%s %2d %02d:%02d:%02d %d\n", kMonths[local.tm_mon % 12],
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
    return text;
}

}  // namespace vlr
