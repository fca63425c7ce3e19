// Line lists; see linelist.h.
#include "core/view/linelist.h"

#include <cstring>

#include "core/base/mem.h"
#include "core/view/redraw.h"

// Collects line segments of six floats, two end points each, in linked blocks of up to 30. Adding
// fills the first block and puts a new one in front when it is full; drawing and freeing follow
// the links from there.
void lineListAdd(LineList** head, const float* segment) {
    LineList* b = *head;
    if (!b || b->count >= 30) {
        b = static_cast<LineList*>(memCalloc(sizeof(LineList)));
        // Without memory the segment is dropped and the list stays as it was.
        if (!b) return;
        b->next = *head;
        *head = b;
    }
    std::memcpy(b->seg[b->count++], segment, 6 * sizeof(float));
}

void lineListDraw(LineList* first, DriverInstance* drv) {
    for (LineList* b = first; b; b = b->next)
        for (uint32_t i = 0; i < b->count; ++i) drvDrawLine(drv, b->seg[i], b->seg[i] + 3);
}

void lineListFree(LineList** head) {
    while (LineList* b = *head) {
        *head = b->next;
        memFree(b);
    }
}
