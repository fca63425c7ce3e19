// Atom look-up and sibling numbering, each beside the standard containers
// doing the same bookkeeping: 1,000,000 interns over 60,000 live texts, and
// 100,000 siblings of one text numbered on attach (docs/benchmarks.md says
// what each side counts). The plain block walk
// of the atom table is timed on a few look-ups for comparison.
//
// On a shared machine the load comes and goes within seconds, so the pair
// of interning figures comes from rounds that run the two sides one after
// the other, the best round of each side counting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/atom.h"
#include "core/base/atom_internal.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "bench/common/pairs.h"

namespace {
constexpr int kLiveTexts = 60000;
constexpr int kInterns = 1000000;
constexpr int kSiblings = 100000;

std::vector<std::string> makeTexts() {
    std::vector<std::string> t;
    t.reserve(kLiveTexts);
    for (int i = 0; i < kLiveTexts; ++i)
        t.push_back("texture_" + std::to_string(i * 7919) + ".txr");
    return t;
}

std::vector<int> makeOrder() {
    std::mt19937 rng(1);
    std::vector<int> o(kInterns);
    for (int& i : o) i = static_cast<int>(rng() % kLiveTexts);
    return o;
}

const std::vector<std::string>& texts() {
    static const auto t = makeTexts();
    return t;
}

const std::vector<int>& order() {
    static const auto o = makeOrder();
    return o;
}

// One pass of look-ups on a table filled with every text once: each
// interned and released again. The atom table takes plain texts, so each
// call also measures the text, which the map's keys carry with them.
struct AtomSide {
    AtomSide() {
        (void)atomTableInit();
        for (const auto& t : texts()) (void)atomIntern(t.c_str());
    }
    ~AtomSide() { atomTableFree(); }
    void pass() const {
        const auto& t = texts();
        for (int i : order()) {
            AtomHandle h = atomIntern(t[i].c_str());
            benchmark::DoNotOptimize(h);
            atomRelease(h);
        }
    }
};

// The same texts, handles and reference counts kept in std::unordered_map.
struct MapSide {
    struct Entry {
        uint16_t handle;
        uint16_t refs;
    };
    std::unordered_map<std::string, Entry> map;
    MapSide() {
        uint16_t next = 1;
        for (const auto& t : texts()) map.emplace(t, Entry{next++, 1});
    }
    void pass() {
        const auto& t = texts();
        for (int i : order()) {
            auto it = map.find(t[i]);
            it->second.refs += 1;
            benchmark::DoNotOptimize(it->second.handle);
            it->second.refs -= 1;
        }
    }
};

template <class Side>
void internPasses(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            Side side;
            state.ResumeTiming();
            side.pass();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kInterns);
}

void BM_AtomIntern(benchmark::State& state) {
    internPasses<AtomSide>(state);
}
BENCHMARK(BM_AtomIntern)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapIntern(benchmark::State& state) {
    internPasses<MapSide>(state);
}
BENCHMARK(BM_UnorderedMapIntern)->Unit(benchmark::kMillisecond);

// Both sides in turns, 15 rounds: the best pass of each, in milliseconds.
void BM_InternRounds(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    auto timed = [](auto& side) {
        const auto start = Clock::now();
        side.pass();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    double atoms = 1e300, map = 1e300;
    for (auto _ : state) {
        AtomSide a;
        MapSide m;
        for (int round = 0; round < 15; ++round) {
            atoms = std::min(atoms, timed(a));
            map = std::min(map, timed(m));
        }
    }
    state.counters["atoms_ms"] = atoms;
    state.counters["map_ms"] = map;
}
BENCHMARK(BM_InternRounds)->Iterations(1)->Unit(benchmark::kMillisecond);

// The block walk without the index, on 1,000 of the look-ups.
void BM_AtomPlainWalk(benchmark::State& state) {
    AtomSide side;
    for (auto _ : state) {
        for (int k = 0; k < 1000; ++k) {
            const char* s = texts()[order()[k]].c_str();
            uint16_t hash = 0;
            (void)atomHash(s, &hash);
            benchmark::DoNotOptimize(atomFindPlain(s, hash));
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AtomPlainWalk)->Unit(benchmark::kMillisecond);

struct BenchNode {
    NodeHeader head;
};
NodeClassRecord gClass = {};

void* newNode() {
    if (!gClass.base.destroy) {
        nodeClassInit(&gClass, 4);
        gClass.base.aspect = nodeAspectStandard;
    }
    void* n = nullptr;
    (void)nodeCreate(&n, &gClass, sizeof(BenchNode));
    return n;
}

void BM_NumberSiblings(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        void* parent = newNode();
        std::vector<void*> kids(kSiblings);
        for (auto& k : kids) {
            k = newNode();
            (void)nodeSetName(k, "Cube", 0);
        }
        state.ResumeTiming();
        for (void* k : kids) (void)nodeAttachChild(parent, k);
        state.PauseTiming();
        (void)nodeDeleteTree(parent);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSiblings);
}
BENCHMARK(BM_NumberSiblings)->Unit(benchmark::kMillisecond);

// The same numbering with the standard containers: each child a record of
// its text and number made beforehand, as ours are named before the timing;
// attaching one looks its text up in the parent's index (the highest number
// of the text and the numbers taken), gives it the highest plus 1 when its
// number is taken, records it and links it at the end of the parent's
// children.
struct MapChild {
    std::string text;
    int number = 0;
    void* parent = nullptr;
};

struct MapParent {
    struct Taken {
        int highest = -1;
        std::unordered_set<int> numbers;
    };
    std::unordered_map<std::string, Taken> index;
    std::vector<MapChild*> children;

    void attach(MapChild* c) {
        Taken& t = index[c->text];
        if (t.numbers.count(c->number) != 0) c->number = t.highest + 1;
        t.numbers.insert(c->number);
        if (c->number > t.highest) t.highest = c->number;
        children.push_back(c);
        c->parent = this;
    }
};

void BM_UnorderedMapSiblings(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto* parent = new MapParent;
        std::vector<MapChild> kids(kSiblings);
        for (MapChild& k : kids) k.text = "Cube";
        state.ResumeTiming();
        for (MapChild& k : kids) parent->attach(&k);
        state.PauseTiming();
        benchmark::DoNotOptimize(parent->children.data());
        delete parent;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSiblings);
}
BENCHMARK(BM_UnorderedMapSiblings)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    return benchMainWithPairs(
        argc, argv,
        {
            {"atom interning, best of 15 rounds", "BM_InternRounds@atoms_ms", "std::unordered_map",
             "BM_InternRounds@map_ms"},
            {"sibling numbering", "BM_NumberSiblings", "std::unordered_map and unordered_set",
             "BM_UnorderedMapSiblings"},
        });
}
