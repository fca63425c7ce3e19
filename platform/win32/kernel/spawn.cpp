// Starting another program. Holds: the program is started by an
// intermediate child that exits at once, so the program is never a child
// of ours that would have to be waited for.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win32/kernel/kernel.h"

extern char** environ;

UINT WinExecArgument(LPCSTR program, LPCSTR argument, UINT) {
    if (!program || !*program) return 2;
    int report[2];
    if (pipe(report) < 0) return 2;
    pid_t mid = fork();
    if (mid < 0) {
        close(report[0]);
        close(report[1]);
        return 2;
    }
    if (mid == 0) {
        close(report[0]);
        setsid();
        char* argv[3] = {const_cast<char*>(program), const_cast<char*>(argument ? argument : ""),
                         nullptr};
        pid_t pid = 0;
        char ok = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) == 0 ? 1 : 0;
        (void)!write(report[1], &ok, 1);
        _exit(0);
    }
    close(report[1]);
    char ok = 0;
    if (read(report[0], &ok, 1) != 1) ok = 0;
    close(report[0]);
    int status = 0;
    (void)waitpid(mid, &status, 0);
    return ok ? 33 : 2;
}
