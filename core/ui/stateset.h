// The state setter: every user action and most internal commands reach the
// program as "set state i to value v". stateSet tells the extension
// manager, records top-level steps for tutorials, lets an armed tool guide
// explain the command instead, and runs the handler of the index.
//
// The catalogue gives each index 0-671 one way of handling: a plain store,
// an atom-valued store (the old atom is released), the setter's own rule,
// or a handler that belongs to another subsystem. Those handlers are filled
// in through stateRegisterHandler by their subsystems, so the catalogue is
// never edited for them; until one registers, its indices keep the least
// behaviour of their kind (a command does nothing, a setting is stored).
// Indices 672 and 673 are only stored; larger ones are refused.
#pragma once

#include <cstdint>

#include "core/base/shell.h"

// How the setter treats an index (see the catalogue in stateset.cpp).
enum class StateKind : uint8_t {
    plain,      // stored
    atom,       // the old atom is released, stored
    command,    // the handler runs; not stored
    selfStore,  // the handler runs and stores what it keeps; plain store without one
    storeThen,  // stored, then the handler runs
    own,        // the setter's own rule (it may run a registered handler too)
};

// 1 after stateSet(index, value); while the tool guide is armed it sets
// (index, 0xFFFF) instead, so the press is explained, and gives 0.
int32_t stateSetFromControl(uint16_t index, uint16_t value);

[[nodiscard]] StateHandler stateHandlerOf(uint16_t index);
// Runs the handler registered for handlerIndex with (index, value); 0 when
// it ran, errNotFound when none is registered.
int32_t stateRunHandler(uint16_t handlerIndex, uint16_t index, uint16_t value);
[[nodiscard]] StateKind stateKindOf(uint16_t index);

// The nesting counter: 1 inside a top-level call.
[[nodiscard]] int32_t stateSetDepth();
// 1 while the 3D tool guide waits for the command to explain.
[[nodiscard]] int32_t stateToolGuideArmed();
// Drops every registered handler and disarms the guide (tests, start-up).
void stateResetHandlers();
