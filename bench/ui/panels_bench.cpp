// svFlush with every panel of the table open, headless: one state changes
// per message (a slider dragged), and every open box refreshes its
// controls against the store.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/base/statevars.h"
#include "core/ui/mainwin.h"
#include "core/ui/panels.h"
#include "platform/win32/win32.h"

namespace {

HWND openEveryPanel() {
    setenv("VOXLANE_HEADLESS", "1", 1);
    (void)appRegisterWindowClasses(GetModuleHandle(nullptr));
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "PanelsBenchApp";
    RegisterClass(&wc);
    HWND app = CreateWindowEx(0, "PanelsBenchApp", "", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 1024,
                              nullptr, nullptr, nullptr, nullptr);
    svResetAll();
    panelTableReset();
    (void)dockCreate(app, nullptr);
    PanelEntry* t = panelTable();
    for (int32_t i = 0; i < panelRowCount(); ++i)
        if (t[i].state >= 0)
            (void)svSet(t[i].state, static_cast<uint16_t>(svGet(t[i].state) | t[i].mask));
    svFlush(1);
    return app;
}

void BM_FlushEveryPanelOpen(benchmark::State& state) {
    static HWND app = openEveryPanel();
    (void)app;
    int32_t open = 0;
    for (int32_t i = 0; i < panelRowCount(); ++i) open += panelTable()[i].box ? 1 : 0;
    uint16_t v = 0;
    for (auto _ : state) {
        (void)svSet(231, static_cast<uint16_t>(v++ & 0xFF));
        svFlush(1);
    }
    state.counters["panels"] = open;
}
BENCHMARK(BM_FlushEveryPanelOpen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
