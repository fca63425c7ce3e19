// Best-run timing for benchmarks whose work includes an outside program or
// a pass that Google Benchmark should not time by itself: each iteration is
// timed by the wall clock and given as the iteration's manual time
// (register the benchmark with UseManualTime), and the best iteration of
// each named work is kept, so that the program's own lines at the end
// compare best runs with best runs.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

// The best seconds of one iteration per work name.
inline std::map<std::string, double>& benchBestSeconds() {
    static std::map<std::string, double> best;
    return best;
}

// Runs body once per iteration of state, timing it as name.
template <typename F>
void benchTimeBest(benchmark::State& state, const std::string& name, F body) {
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        auto& best = benchBestSeconds();
        auto it = best.find(name);
        if (it == best.end() || s < it->second) best[name] = s;
    }
}

// The best seconds of name, 0 when it did not run.
inline double benchBest(const std::string& name) {
    const auto& best = benchBestSeconds();
    auto it = best.find(name);
    return it == best.end() ? 0.0 : it->second;
}

// The same in milliseconds, -1 (a missing figure for benchPrintPair) when it
// did not run.
inline double benchBestMs(const std::string& name) {
    const double s = benchBest(name);
    return s > 0 ? 1e3 * s : -1.0;
}

// Runs a peer's command line with its output thrown away; says so on the
// error stream when it fails.
inline void benchRunQuiet(const std::string& cmd) {
    if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", cmd.c_str());
}
