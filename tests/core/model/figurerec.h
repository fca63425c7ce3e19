// A recording display driver for the draw slots of model nodes: every
// figure it is handed is kept with its pen and the points of each strip.
#pragma once

#include <cstdint>
#include <vector>

#include "core/view/redraw.h"
#include "core/view/view.h"

struct RecordedFigure {
    int pen;
    std::vector<std::vector<int32_t>> runs;  // point indices of each strip
    std::vector<float> points;
};

inline std::vector<RecordedFigure> gFigures;
inline int gFigurePen = -1;

inline void figureSetColor(DriverInstance*, uint16_t pen) {
    gFigurePen = pen;
}
inline void figureResetDirty(DriverInstance* d) {
    d->dirtyRect = {10, 20, 30, 40};
}
inline int32_t figureLines(LineContext*, const float* v, uint32_t count, const int32_t* strips, const Mx34*,
                           const Mx34*) {
    RecordedFigure f{gFigurePen, {{}}, std::vector<float>(v, v + 3 * count)};
    for (const int32_t* s = strips; *s != -1; ++s) {
        if (*s == -2)
            f.runs.emplace_back();
        else
            f.runs.back().push_back(*s);
    }
    gFigures.push_back(f);
    return 1;
}

// The driver and a request on it, both cleared.
struct FigureRecorder {
    DriverInstance drv{};
    DrawContext req{};
    FigureRecorder() {
        drv.slots.setColor = figureSetColor;
        drv.slots.resetDirtyRect = figureResetDirty;
        drv.slots.drawIndexedLines = figureLines;
        req.driver = &drv;
        req.line.driver = &drv;
        req.screenRect = kEmptyDrawRect;
        req.displayMode = 1;
        req.viewMatrix = kMxIdentity;
        gFigures.clear();
        gFigurePen = -1;
    }
    // Projects as the view does.
    void lookThrough(const View* view) {
        drv.halfWidth = view->driver->halfWidth;
        drv.halfHeight = view->driver->halfHeight;
        drv.centreX = view->driver->centreX;
        drv.centreY = view->driver->centreY;
        req.viewMatrix = view->eye->projection;
    }
};
