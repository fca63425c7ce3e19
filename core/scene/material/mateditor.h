// The material editor: the working values of the current material are
// numbered state variables (159-286) that the editor's panels are bound to;
// this module turns them into a material and back, keeps the material being
// edited, remembers the surface values of each shader, and keeps each RGB
// triple and its HSV triple in step.
#pragma once

#include <cstdint>

#include "core/base/atom.h"

struct MaterialNode;

// Copies the editor's values into the material; 1 when any field changed
// (or the change mark, state 243, was set), else 0.
int16_t matFromEditor(MaterialNode* material);
// A new material from the editor's values, or null when it cannot be made.
[[nodiscard]] MaterialNode* matNewFromEditor();
// Loads the material into the editor's states through the state setter.
void matToEditor(MaterialNode* material);

void matEditedSet(MaterialNode* material);
void matEditedClear();
[[nodiscard]] MaterialNode* matEditedGet();

// The state setter's handler for the editor's states.
void matEditorStateSet(uint16_t state, uint16_t value, uint16_t oldValue);
// Registers matEditorStateSet for its states (before the defaults run).
void matEditorRegister();
// Keeps the surface values of the old shader and restores the new one's.
void matEditorSaveStates(uint16_t oldShader, uint16_t newShader);
void matRgbToHsvStates(uint16_t hsvFirst, uint16_t rgbFirst);
void matHsvToRgbStates(uint16_t rgbFirst, uint16_t hsvFirst);
// 1 when the text after the first '.' of the path is "e2d" in any case.
[[nodiscard]] int32_t texIsE2dFile(AtomHandle file);
// The per-shader memory back to its start values (tests, start-up).
void matEditorReset();
