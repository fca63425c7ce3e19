// What the message boxes showed, read from the headless window layer.
#pragma once

#include <cstdint>

#include "platform/win32/backend/headless.h"

inline int32_t boxesShown() {
    return static_cast<int32_t>(headlessMessageBoxCount());
}
inline const HeadlessMessageBox* lastBox() {
    size_t n = headlessMessageBoxCount();
    return n ? headlessMessageBoxAt(n - 1) : nullptr;
}
