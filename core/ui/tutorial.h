// Tutorials: recorded runs of the program (".vxn" files) that the player
// re-creates so that the program demonstrates itself, and the 3D tool
// guide, which plays the recorded demonstration of one control from the
// guide index "vx3.cth". While a tutorial plays, message boxes answer Yes
// without showing, file dialogs take the recorded names and drag loops the
// recorded drag steps.
//
// A tutorial that is not the program's own (one outside the program
// directory) is untrusted: it cannot set the states that name programs or
// folders to run or load, and a step that would overwrite a file of the
// user's stops it and leaves the question to the user. No tutorial writes
// a raw number into a state that holds an atom.
#pragma once

#include <cstdint>

#include "core/base/atom.h"
#include "core/base/shell.h"

// Event codes of the tutorial file.
inline constexpr uint32_t kTutMagic = 0xC0DEDBADu;
inline constexpr uint32_t kTutState = 1565;
inline constexpr uint32_t kTutDrag = 1566;
inline constexpr uint32_t kTutDragScreen = 1567;
inline constexpr uint32_t kTutViewInput = 1568;
inline constexpr uint32_t kTutEnd = 1569;
inline constexpr uint32_t kTutFileName = 1570;
inline constexpr uint32_t kTutUnknown = 1571;
inline constexpr uint32_t kTutKey = 1572;
inline constexpr uint32_t kTutControlText = 1573;
inline constexpr uint32_t kTutEndOfEntry = 1574;
inline constexpr uint32_t kTutCaption = 1575;
inline constexpr uint32_t kTutClick = 1576;
inline constexpr uint32_t kTutPointer = 1577;
inline constexpr uint32_t kTutViewClosed = 1578;
inline constexpr uint32_t kTutViewMoved = 1579;
inline constexpr uint32_t kTutMagnet = 1580;

// Non-zero while a recorded tutorial plays.
[[nodiscard]] int32_t tutorialIsPlaying();
// The next recorded file name of an open dialog into *atom (0 = none was
// found); 0 when it was read, negative when the recording has none here.
[[nodiscard]] int32_t tutorialReadOpenFileName(AtomHandle* atom);
// The same for a save dialog, as text of at most size - 1 characters. A
// recorded name of an existing file of the user's stops an untrusted
// tutorial instead (negative), so that the dialog asks.
[[nodiscard]] int32_t tutorialReadFileName(char* buffer, int32_t size);
// A recorded drag step (1566) or drag position (1567); 0, or -1 when the
// recording has none here (which ends the caller's drag loop).
[[nodiscard]] int32_t tutorialReadDrag(int32_t* dx, int32_t* dy, uint32_t* keys);
[[nodiscard]] int32_t tutorialReadDragScreen(int32_t* x, int32_t* y, uint32_t* keys);
void tutorialGetScreenSize(int32_t* width, int32_t* height);
// File state numbering to current, and back for the writers.
[[nodiscard]] uint16_t tutorialMapStateIn(uint32_t index);
[[nodiscard]] uint16_t tutorialMapStateOut(uint32_t index);
// The atom of the first existing file among the recorded name and its name
// in the program directory and its subdirectories; 0 when none exists.
[[nodiscard]] AtomHandle tutorialLocateFile(const char* recorded);

// Lets the user choose a tutorial and plays it; 0 when cancelled.
int32_t tutorialPlayChosen();
// The replay loop of the open tutorial: 0 at the end of the recording, -8
// on abort, -5 for an unknown event, -1 for an overlong text, -4 for a
// refused step, or the stream's error.
int32_t tutorialReplay();
// The reset before a replay; -8 when the user cancels a question.
int32_t tutorialResetForReplay();
// Plays the recorded demonstration of a control for the 3D tool guide.
int32_t tutorialToolGuide(uint16_t index, uint16_t value);
// What start-up gives the reset for the state defaults (InitState).
void tutorialSetStateDefaults(void (*initState)());

// The caption window and dialog.
[[nodiscard]] int32_t tutorialRegisterCaptionClass();

// A recording to path (through a part file beside it, which becomes the
// file when the recording stops); -1 while one runs, else the stream's
// error. Nothing in the program's commands starts one.
int32_t tutorialRecordStart(const char* path);
// Writes the end of the recording and puts the file in place; -1 when
// none runs.
int32_t tutorialRecordStop();
[[nodiscard]] int32_t tutorialIsRecording();
// The writers: each returns -1 at once unless a recording runs, 0 when the
// event was written; a failed write ends the recording with a message and
// gives the stream's error. State changes of state 32 are not recorded.
int32_t tutorialRecordState(uint16_t index, uint16_t value);
int32_t tutorialRecordControlText(uint16_t index, const char* text);
int32_t tutorialRecordDrag(int32_t dx, int32_t dy, uint32_t keys);
int32_t tutorialRecordDragScreen(int32_t x, int32_t y, uint32_t keys);
int32_t tutorialRecordClick(uint16_t index, uint16_t bit);
int32_t tutorialRecordFileName(const char* name);
int32_t tutorialRecordText();
int32_t tutorialRecordViewMoved(uint16_t view, uint32_t position);
int32_t tutorialRecordMagnetPick(uint16_t message, int32_t x, int32_t y, uint16_t keys);
