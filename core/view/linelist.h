// A list of 3-D line segments kept for redrawing: blocks of 30 segments,
// newest block first, reached through a head cell.
#pragma once

#include <cstdint>

struct DriverInstance;

struct LineList {
    LineList* next;
    uint32_t count;    // segments used, 0-30
    float seg[30][6];  // a[3], b[3]
};

// Appends to the newest block (a new block first when it is full or there
// is none); nothing when memory runs out.
void lineListAdd(LineList** head, const float* segment);
// The driver's line method for every segment, newest block first.
void lineListDraw(LineList* first, DriverInstance* drv);
void lineListFree(LineList** head);
