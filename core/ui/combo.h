// List combos and labelled value fields with a scroll bar; see combo.cpp.
#pragma once

#include <cstdint>

#include "core/ui/ctlbox.h"

[[nodiscard]] CtlCombo* comboCreate(ControlBox* box, int32_t x0, int32_t y0, int32_t x1,
                                    int32_t y1);
void comboRefresh(CtlCombo* combo, HDC dc);
// Takes the strings (copied; the list ends at the first null) and the
// state value the first one stands for.
void comboSetList(CtlCombo* combo, const char* const* strings, int16_t firstValue);
void comboSetValue(CtlCombo* combo, int16_t value);
int32_t comboNotify(CtlCombo* combo, UINT message, WPARAM wParam, LPARAM lParam);
void comboDestroy(CtlCombo* combo);
// The list combo of a box with a control id, or null.
[[nodiscard]] CtlCombo* boxFindCombo(const ControlBox* box, uint16_t id);

// Null when a window cannot be made (nothing is left behind).
[[nodiscard]] CtlScrollField* scrollFieldCreate(ControlBox* box, int32_t x0, int32_t y0, int32_t x1,
                                                int32_t y1);
void scrollFieldSetRange(CtlScrollField* field, int16_t minimum, int16_t maximum);
void scrollFieldRefresh(CtlScrollField* field, HDC dc);
void scrollFieldPaintLabel(CtlScrollField* field, HDC dc);
int32_t scrollFieldNotify(CtlScrollField* field, UINT message, WPARAM wParam, LPARAM lParam);
void scrollFieldDestroy(CtlScrollField* field);
// The value a scroll code gives from the current one (the range applied);
// codes that are not handled give -32768... as "none" (kScrollNone).
inline constexpr int32_t kScrollNone = -100000;
[[nodiscard]] int32_t scrollFieldStep(const CtlScrollField* field, int32_t code, int32_t thumb,
                                      int32_t current);
