// The walks of line lists that the drivers make (the hardware drivers all
// of them, the wire driver its index strips), each driver writing what a
// walk finds in its own form through a sink.
//
// Index strips: runs of vertex indices, -2 or -3 ending a run with more to
// come, -1 (or any other negative) ending the list; a run of one index is a
// point. Indices past the vertex count break the run. Polylines: one or two
// rings of points in the plane z = 0, each walked until it comes back to its
// first point or ends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/scratch.h"
#include "core/view/view.h"

// The twelve edges of a box's eight corners (in bboxCorners' order) as
// index strips: the bounds display of every driver.
inline constexpr int32_t kDrvBoxEdgeStrips[] = {0,  1, 2, 3,  0, 4, 5,  6, 7, 4,
                                                -2, 1, 5, -2, 2, 6, -2, 3, 7, -1};

// A point of a polyline ring.
struct DrvPointNode {
    DrvPointNode* next;
    float x, y;
};

// What a sink of drvWalkStrips supplies:
//   void point(LineContext*)      a lone index, projected into lc
//   bool segment(LineContext*, bool open, int32_t* emitted)
//                                 a segment lc's clip kept; open says the
//                                 sink's last vertex is the segment's start;
//                                 returns whether it still is at its end
//   int32_t continued(bool open)  lc->continued after a segment
// eye holds the count vertices in eye space. Returns four times the
// vertices and points emitted.
template <typename Sink>
int32_t drvWalkStrips(LineContext* lc, const float* eye, uint32_t count, const int32_t* strips,
                      Sink& sink) {
    int32_t emitted = 0;
    for (const int32_t* p = strips;;) {
        const int32_t first = *p;
        if (first < 0) {
            if (first == -2 || first == -3) {
                ++p;
                continue;
            }
            break;
        }
        lc->continued = 0;
        if (p[1] < 0) {
            if (uint32_t(first) < count) {
                std::memcpy(lc->p0, eye + 3 * first, sizeof lc->p0);
                if (lc->projectPoint(lc)) {
                    sink.point(lc);
                    ++emitted;
                }
            }
            ++p;
        } else {
            bool open = false;
            for (; p[1] >= 0; ++p) {
                if (uint32_t(p[0]) >= count || uint32_t(p[1]) >= count) {
                    // The next segment's start is projected afresh: the
                    // clip's last end is no longer its start.
                    open = false;
                    lc->continued = 0;
                    continue;
                }
                std::memcpy(lc->p0, eye + 3 * p[0], sizeof lc->p0);
                std::memcpy(lc->p1, eye + 3 * p[1], sizeof lc->p1);
                open = lc->clipSegment(lc) && sink.segment(lc, open, &emitted);
                lc->continued = sink.continued(open);
            }
            ++p;
        }
        const int32_t end = *p;
        if (end == -2 || end == -3) {
            ++p;
            continue;
        }
        break;
    }
    return 4 * emitted;
}

// The strips over vertices taken through the object and eye matrices, with
// the sink's begin() once the eye positions are made and its end() after
// the walk, and lc's outcode union cleared. 0 without strips or memory.
template <typename Sink>
int32_t drvWalkIndexedLines(LineContext* lc, const float* vertices, uint32_t count,
                            const int32_t* strips, const Mx34* objectMatrix, const Mx34* eyeMatrix,
                            Sink& sink) {
    if (!strips) return 0;
    const size_t bytes = size_t(std::max<uint32_t>(count, 1)) * 3 * sizeof(float);
    bool scratch = true;
    auto* eye = static_cast<float*>(scratchAlloc(bytes));
    if (!eye) {
        scratch = false;
        eye = static_cast<float*>(memAlloc(bytes));
    }
    if (!eye) return 0;
    Mx34 m;
    if (objectMatrix)
        mxCompose3f(objectMatrix, eyeMatrix, &m);
    else
        m = *eyeMatrix;
    if (count) mxTransformVecs3f(vertices, eye, &m, int32_t(count));
    sink.begin();
    lc->outcodeUnion = 0;
    const int32_t result = drvWalkStrips(lc, eye, count, strips, sink);
    sink.end();
    if (scratch)
        scratchFree(eye);
    else
        memFree(eye);
    return result;
}

// What a sink of drvWalkPolylines supplies:
//   void begin()                  once, when there is a ring to walk
//   void ring()                   before each ring
//   void segment(LineContext*)    a segment lc's clip kept
// Returns 1 when the last ring walked drew a segment.
template <typename Sink>
int32_t drvWalkPolylines(LineContext* lc, void* listA, void* listB, const Mx34* matrix,
                         Sink& sink) {
    auto firstOf = [](void* list) { return list ? *static_cast<DrvPointNode**>(list) : nullptr; };
    DrvPointNode* lists[2] = {firstOf(listA), firstOf(listB)};
    if (!lists[0]) std::swap(lists[0], lists[1]);
    if (!lists[0]) return 0;
    sink.begin();
    int32_t result = 0;
    for (DrvPointNode* first : lists) {
        if (!first) continue;
        sink.ring();
        result = 0;
        lc->continued = 0;
        for (DrvPointNode* n = first; n->next;) {
            const float a[2] = {n->x, n->y}, b[2] = {n->next->x, n->next->y};
            mxTransformPointXY3f(a, lc->p0, matrix);
            mxTransformPointXY3f(b, lc->p1, matrix);
            if (lc->clipSegment(lc)) {
                sink.segment(lc);
                result = 1;
            }
            lc->continued = 1;
            n = n->next;
            if (n == first) break;
        }
    }
    return result;
}

// The segment p0-p1 taken through the eye's projection and clipped in lc:
// false when the eye is missing or nothing of it shows.
inline bool drvProjectLine3D(LineContext* lc, const float* p0, const float* p1) {
    if (!lc->eye) return false;
    lc->outcodeUnion = 0;
    lc->continued = 0;
    mxTransformPoint3f(p0, lc->p0, &lc->eye->projection);
    mxTransformPoint3f(p1, lc->p1, &lc->eye->projection);
    return lc->clipSegment(lc) != 0;
}
