// Programs that a test starts: the program sees only the environment the
// test gives it, reads /dev/null, and writes where the test says (by
// default to /dev/null); no descriptor of the test leaks into it but the
// one the test asks to keep.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts argv[0] (a full path) with env; outFd and errFd become its standard
// output and error when not -1, keepFd stays open under its own number.
// Returns the child's process id, or -1 when fork failed; a program that
// cannot be run exits with 127.
pid_t testSpawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                int outFd = -1, int errFd = -1, int keepFd = -1);

// Ends a child with sig and reaps it; pid becomes -1. Nothing when pid <= 0.
void testStop(pid_t& pid, int sig);

bool testFileExists(const std::string& path);
