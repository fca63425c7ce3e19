// modeler started as a user starts it: without a display, or with one
// that cannot be opened, it says so and fails.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
    int status = -1;
    std::string err;
    double seconds = 0;
};

// Runs modeler with the environment minus DISPLAY and VOXLANE_HEADLESS,
// plus extra, and collects its standard error.
Outcome runModeler(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("VOXLANE_HEADLESS=", 0) == 0) continue;
        env.push_back(v);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);

    int pipeFd[2];
    Outcome r;
    if (pipe(pipeFd) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipeFd[1], 2);
    posix_spawn_file_actions_addclose(&fa, pipeFd[0]);
    std::string exe = VLX_MODELER;
    char* argv[] = {exe.data(), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(pipeFd[1]);
    if (rc != 0) {
        close(pipeFd[0]);
        return r;
    }
    char buf[512];
    for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;)
        r.err.append(buf, static_cast<size_t>(n));
    close(pipeFd[0]);
    waitpid(pid, &r.status, 0);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

TEST(Modeler, WithoutDisplaySaysSoAndFails) {
    Outcome r = runModeler({});
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_NE(WEXITSTATUS(r.status), 0);
    EXPECT_NE(r.err.find("display"), std::string::npos) << r.err;
}

// A display that cannot be opened ends the start-up with a message and a
// non-zero exit code (scripts that start the program see the failure).
TEST(Modeler, UnreachableDisplayFailsWithAMessage) {
    Outcome r = runModeler({"DISPLAY=:9999"});
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_NE(WEXITSTATUS(r.status), 0);
    EXPECT_NE(r.err.find("display"), std::string::npos) << r.err;
    EXPECT_LT(r.seconds, 10.0);
}

// The core finds the resources through the executable's dynamic symbols,
// so the directory must be exported, not only linked in.
TEST(Modeler, ExportsItsResourceDirectory) {
    std::string cmd = std::string("nm -D --defined-only '") + VLX_MODELER + "' 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    ASSERT_EQ(pclose(f), 0);
    EXPECT_NE(out.find(" vlxResourceDirectory\n"), std::string::npos);
}

}  // namespace

// `make run` builds the "program" target: the program and the modules it
// loads by name, and no test. Read from the build's own plan.
TEST(Modeler, TheProgramTargetBuildsNoTest) {
    const std::string dir = VLX_BINARY_DIR;
    if (access((dir + "/build.ninja").c_str(), F_OK) != 0) GTEST_SKIP() << "not a Ninja build";
    FILE* p = popen(("ninja -C '" + dir + "' -t commands program 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string plan;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) plan.append(buf, n);
    ASSERT_EQ(pclose(p), 0) << plan.substr(0, 400);
    for (const char* made : {"-o bin/modeler ", "-o bin/libvlxapi.so", "-o bin/breatm32.so",
                             "-o bin/avifil32.so", "-o bin/msvfw32.so"})
        EXPECT_NE(plan.find(made), std::string::npos) << made;
    EXPECT_EQ(plan.find(" -o tests/"), std::string::npos) << "a test program is built";
}
