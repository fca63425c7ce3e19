// Pairs of figures: our run and a peer's run on the same work, from the
// same process run. After the benchmark table a program prints each pair
// as one line
//
//   pair<TAB>work<TAB>unit<TAB>ours<TAB>peer<TAB>theirs
//
// ("-" for a figure that is missing: a peer that is not installed, a run
// that failed), and tools/bench-all.sh gathers these lines from every
// program into one table at the end. Times are wall-clock milliseconds per
// iteration; a figure can also be a counter of a run ("BM_PovRay/0@
// pov_trace_ms") or a value measured outside the runs (benchPrintPair).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

struct BenchPair {
    std::string work;    // what both sides did
    std::string ours;    // a run's name, its arguments included, or "name@counter"
    std::string peer;    // who the peer is
    std::string theirs;  // the peer's run, as `ours`
};

// Our figures, keyed by run name without the suffixes the library adds
// ("/min_time:2.000", "/iterations:2", "/real_time", ...).
class BenchResults {
  public:
    // The run's wall-clock milliseconds per iteration, or a counter's
    // value with "name@counter"; false when no such run finished.
    bool value(const std::string& key, double* out) const {
        const size_t at = key.find('@');
        const std::string name = key.substr(0, at);
        for (const Entry& e : entries_) {
            if (e.name != name && e.name.rfind(name + "/", 0) != 0) continue;
            if (e.name.size() > name.size() && !isSuffix(e.name.substr(name.size() + 1))) continue;
            if (at == std::string::npos) {
                *out = e.ms;
                return true;
            }
            const auto c = e.counters.find(key.substr(at + 1));
            if (c == e.counters.end()) return false;
            *out = c->second;
            return true;
        }
        return false;
    }
    void add(const benchmark::BenchmarkReporter::Run& run) {
        if (run.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration) return;
        if (run.error_occurred) return;
        Entry e;
        e.name = run.benchmark_name();
        e.ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
        for (const auto& [k, c] : run.counters) e.counters[k] = c.value;
        entries_.push_back(std::move(e));
    }

  private:
    struct Entry {
        std::string name;
        double ms = 0;
        std::map<std::string, double> counters;
    };
    // The rest of a name after a key's arguments: only the library's own
    // suffixes may follow, so "BM_Scan/1" does not match "BM_Scan/1/0".
    static bool isSuffix(const std::string& rest) {
        size_t from = 0;
        while (from <= rest.size()) {
            const size_t to = rest.find('/', from);
            const std::string part = rest.substr(from, to - from);
            if (part.find(':') == std::string::npos && part != "real_time" &&
                part != "manual_time" && part != "process_time")
                return false;
            if (to == std::string::npos) break;
            from = to + 1;
        }
        return true;
    }
    std::vector<Entry> entries_;
};

// The console table as usual, each finished run also kept.
class BenchCollector : public benchmark::ConsoleReporter {
  public:
    explicit BenchCollector(BenchResults* into)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None), into_(into) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) into_->add(r);
        ConsoleReporter::ReportRuns(runs);
    }

  private:
    BenchResults* into_;
};

// One pair line; a negative figure prints as missing.
inline void benchPrintPair(const std::string& work, const char* unit, double ours,
                           const std::string& peer, double theirs) {
    auto fig = [](double v) {
        char buf[32];
        if (v < 0) return std::string("-");
        std::snprintf(buf, sizeof buf, v >= 1000 ? "%.0f" : "%.4g", v);
        return std::string(buf);
    };
    std::printf("pair\t%s\t%s\t%s\t%s\t%s\n", work.c_str(), unit, fig(ours).c_str(), peer.c_str(),
                fig(theirs).c_str());
}

// Runs the benchmarks the command line selects (benchmark::Initialize has
// run) and prints the pairs; returns the figures for the program's own use.
inline BenchResults benchRunPairs(const std::vector<BenchPair>& pairs) {
    BenchResults results;
    BenchCollector collector(&results);
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::fflush(stdout);
    for (const BenchPair& p : pairs) {
        double a = -1, b = -1;
        if (!results.value(p.ours, &a)) a = -1;
        if (!results.value(p.theirs, &b)) b = -1;
        benchPrintPair(p.work, "ms", a, p.peer, b);
    }
    std::fflush(stdout);
    return results;
}

// The whole main of a program that needs no set-up of its own.
inline int benchMainWithPairs(int argc, char** argv, const std::vector<BenchPair>& pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchRunPairs(pairs);
    benchmark::Shutdown();
    return 0;
}
