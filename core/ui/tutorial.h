// The tutorial player as the boxes, dialogs and drag loops see it. Until
// the player exists no tutorial ever plays and nothing is recorded.
#pragma once

#include <cstdint>

// Non-zero while a recorded tutorial plays.
[[nodiscard]] int32_t tutorialIsPlaying();
// The next recorded file name of an open dialog into *atom (0 = none was
// recorded); 0 when it was read, negative when the recording has none.
[[nodiscard]] int32_t tutorialReadOpenFileName(uint16_t* atom);
// The same for a save dialog, as text of at most size - 1 characters.
[[nodiscard]] int32_t tutorialReadFileName(char* buffer, int32_t size);
// Records the file name a dialog gave (null = cancelled) while recording.
void tutorialRecordFileName(const char* name);

// Plays a tutorial file (null: the one of state 33); negative when it ended
// or could not start.
int32_t tutorialPlay(const char* fileName);
// Lets the user choose a tutorial and plays it; 0 when cancelled.
int32_t tutorialPlayChosen();
// Records a caption text into the running recording.
void tutorialRecordText();
// Keeps a top-level command while a recording runs.
void tutorialRecordState(uint16_t index, uint16_t value);
// Plays the recorded demonstration of a command for the 3D tool guide.
void tutorialToolGuide(uint16_t index, uint16_t value);
