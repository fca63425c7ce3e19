// A whole repaint of the track view, headless, over 500 objects with ten
// tracks of 200 keys each, every row expanded: at the zooms 1, 3 and 30,
// scrolled to the middle of the rows and of the keys. Only the rows and
// keys on the screen should cost anything.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/win32/win32.h"
#include "ruxeditor/ruxapp.h"

namespace {

constexpr int kObjects = 500;
constexpr int kTracks = 10;
constexpr int kKeys = 200;
constexpr float kKeyStep = 5;

struct Model {
    CRuxEditDoc doc;
    CTreeCtrl tree;
    CTrackView view;
    std::vector<std::unique_ptr<CRuxItem>> items;
    HWND top = nullptr;
    int rows = 0;

    CRuxItem* add(CRuxItem* parent, int kind, HTREEITEM under) {
        items.push_back(std::make_unique<CRuxItem>());
        CRuxItem* i = items.back().get();
        i->kind = kind;
        i->parent = parent;
        i->name = "item";
        i->row = tree.InsertItem("item", 1, under, TVI_LAST, reinterpret_cast<LPARAM>(i));
        tree.Expand(i->row, TRUE);
        ++rows;
        return i;
    }

    Model() {
        setenv("VOXLANE_HEADLESS", "1", 1);
        doc.tree = &tree;
        doc.AddView(&view);
        CRuxItem* scene = add(nullptr, kRuxObject, TVI_ROOT);
        for (int o = 0; o < kObjects; ++o) {
            CRuxItem* obj = add(scene, kRuxObject, scene->row);
            obj->spanStart = 0;
            obj->spanEnd = kKeyStep * (kKeys - 1);
            CRuxItem* folder = add(obj, kRuxFolder, obj->row);
            folder->spanEnd = obj->spanEnd;
            for (int t = 0; t < kTracks; ++t) {
                CRuxItem* track = add(folder, kRuxTrack, folder->row);
                for (int k = 0; k < kKeys; ++k) {
                    track->keys.push_back(std::make_unique<CKeyMarker>());
                    track->keys.back()->track = track;
                    track->keys.back()->time = float(k + t % 2) * kKeyStep;
                }
            }
        }
        WNDCLASS wc = {};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "RuxBenchTop";
        RegisterClass(&wc);
        top = CreateWindowEx(0, "RuxBenchTop", "", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 1024,
                             nullptr, nullptr, nullptr, nullptr);
        view.Create("", WS_CHILD | WS_VISIBLE | WS_HSCROLL, 0, 0, 1280, 1024, top);
        view.m_firstRow = rows / 2;
    }
};

Model& model() {
    static Model m;
    return m;
}

void BM_TrackViewRepaint(benchmark::State& state) {
    Model& m = model();
    m.doc.setZoom(float(state.range(0)));
    m.doc.curFrame = 100;
    // The middle of the keys at this zoom.
    m.view.scrollTo(m.doc.frameToPixel(kKeyStep * kKeys / 2) - 640);
    for (auto _ : state)
        RedrawWindow(m.view.m_hWnd, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RECT client{};
    GetClientRect(m.view.m_hWnd, &client);
    state.counters["rows"] = m.rows;
    state.counters["shownRows"] = double(client.bottom / m.view.m_rowHeight + 1);
}
BENCHMARK(BM_TrackViewRepaint)->Arg(1)->Arg(3)->Arg(30)->Unit(benchmark::kMillisecond);

// The part of a repaint that walks every row: the list of the rows shown
// with every ancestor expanded, out of which the screen's rows are taken.
void BM_VisibleRowList(benchmark::State& state) {
    Model& m = model();
    for (auto _ : state) benchmark::DoNotOptimize(m.tree.visibleItems());
    state.counters["rows"] = m.rows;
}
BENCHMARK(BM_VisibleRowList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
