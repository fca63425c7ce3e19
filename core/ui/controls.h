// The control kinds of the panels: frame items, icon items, numeric fields
// and sliders, and the drawing helpers the dock uses while a panel is
// dragged. Every control shows its state variable and changes it only
// through the state setter.
#pragma once

#include <cstdint>

#include "core/ui/ctlbox.h"

void frameItemsPaint(HDC dc, FrameItem* first);
void frameItemsDestroy(FrameItem* first);

void iconItemPaint(HDC dc, IconItem* item, int32_t pressed);
// Repaints the items whose disabled, auxiliary or on state changed.
void iconItemsRefresh(HDC dc, IconItem* first);
void iconItemsPaintAll(HDC dc, IconItem* first);
// 1 when an item took the press.
int32_t iconItemMouse(ControlBox* box, IconItem* first, int32_t x, int32_t y, uint32_t buttons);
int32_t iconItemHelp(const ControlBox* box, const IconItem* first, int32_t x, int32_t y,
                     int16_t* state, uint16_t* value);
void iconItemApply(uint16_t flags, uint16_t state, uint16_t value);
void iconItemsDestroy(IconItem* first);

[[nodiscard]] NumField* numFieldCreate(ControlBox* box, int32_t x0, int32_t y0, int32_t x1,
                                       int32_t y1);
void numFieldRefresh(NumField* field, HDC dc, int32_t force);
void numFieldDrawArrow(HDC dc, const NumField* field, int32_t pressed);
int32_t numFieldMouse(NumField* field, int32_t x, int32_t y, uint32_t buttons);
int32_t numFieldNotify(NumField* field, UINT message, WPARAM wParam, LPARAM lParam);
void numFieldHelp(const NumField* field, int16_t* state, uint16_t* value);
void numFieldDestroy(NumField* field);
void numFieldShow(NumField* field, int32_t value);
// The edit's value (the current value when the text is no number).
[[nodiscard]] int32_t numFieldRead(NumField* field, int32_t current);
void numFieldFocus(NumField* field);
LRESULT CALLBACK numFieldEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

[[nodiscard]] Slider* sliderCreate(ControlBox* box, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void sliderSetRange(Slider* slider, int16_t minimum, int16_t maximum);
void sliderRefresh(Slider* slider, HDC dc);
void sliderPaint(Slider* slider, HDC dc);
void sliderDrawThumb(Slider* slider, HDC dc, int32_t draw);
int32_t sliderMouse(Slider* slider, int32_t x, int32_t y, uint32_t buttons);
void sliderHelp(const Slider* slider, int16_t* state, uint16_t* value);
void sliderDestroy(Slider* slider);
// Thumb position for a value, and value for a position.
[[nodiscard]] int32_t sliderPosOf(const Slider* slider, int32_t value);
[[nodiscard]] int32_t sliderValueOf(const Slider* slider, int32_t position);

struct DragRect;
[[nodiscard]] DragRect* dragRectBegin(HWND window, const RECT* rect);
void dragRectMove(DragRect* drag, const RECT* rect);
void dragRectEnd(DragRect* drag);
void ctlDrawCross(HWND window);

// Right click on a control: the option panels of (state, value) open next
// to the box.
void stateControlClick(uint16_t state, uint16_t value, ControlBox* box);
