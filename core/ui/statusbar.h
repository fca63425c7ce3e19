// The help bar at the bottom of the main window: one control (a button of
// a panel, null until a panel attaches it) showing, by priority, the
// message, the help text of the control under the mouse (its topic), or
// the help text. String ids are masked with 0x1FFF. Every setter repaints
// the bar at once when there is one: only its text field while the rest
// stands as the last whole paint left it.
#pragma once

#include <cstdint>

#include "core/base/shell.h"
#include "platform/win32/win32.h"

struct StatusTopic {
    uint16_t state;
    uint16_t bit;
    uint16_t stringId;
    uint16_t kind;
    HMODULE module;
};

struct CtlButton;

// Makes the button the help bar: it paints the texts in its rectangle and
// stops being the bar when it is destroyed.
void statusAttach(CtlButton* control);
// Forgets the bar when it is this control; gives the previous bar.
CtlButton* statusDetach(CtlButton* control);
void statusShowMessageInts(uint32_t id, int32_t a, int32_t b);
void statusShowMessageInts3(uint32_t id, int32_t a, int32_t b, int32_t c);
void statusSetHelpComposed(uint32_t templateId, uint32_t wordId1, uint32_t wordId2);
void statusSetTopic(uint16_t state, uint16_t bit);
void statusGetTopic(StatusTopic* out);
// Paints the bar into the button's rectangle of dc (its box's).
void statusPaint(CtlButton* control, HDC dc, int32_t force);
// The text the bar shows now (message, topic text or help text), or null.
[[nodiscard]] const char* statusCurrentText();
// The width of the key field for a bar of this height.
[[nodiscard]] int32_t statusKeyFieldWidth(int32_t height);
