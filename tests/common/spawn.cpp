// Starting and ending the programs a test runs. The child's descriptors are
// set up between fork and exec with calls that are safe there only.
#include "tests/common/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

pid_t testSpawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                int outFd, int errFd, int keepFd) {
    // Built before fork: the child must not allocate.
    std::vector<char*> a, e;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    pid_t pid = fork();
    if (pid != 0) return pid;
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(outFd >= 0 ? outFd : devnull, 1);
    dup2(errFd >= 0 ? errFd : devnull, 2);
    const long last = sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (last > 0 && last < 65536 ? last : 1024); ++fd)
        if (fd != keepFd) close(fd);
    execve(a[0], a.data(), e.data());
    _exit(127);
}

void testStop(pid_t& pid, int sig) {
    if (pid > 0) {
        kill(pid, sig);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

bool testFileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}
