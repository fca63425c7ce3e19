// The player's context, shared by the player, the tool guide and the
// caption window. One context exists while a tutorial plays.
#pragma once

#include <cstdint>

#include "core/base/atom.h"

struct FileStream;

inline constexpr AtomHandle kTutNoName = 65535;

struct TutorialContext {
    uint16_t mode;  // 1 playing
    uint16_t sameScreen;
    uint16_t oldFormat;
    AtomHandle pendingName;  // kTutNoName: none
    uint16_t pendingState;
    FileStream* file;
    uint32_t startTick;
    uint32_t previousTime;
    uint32_t code;
    uint32_t time;
    uint32_t playedAt;
    uint32_t skipNext;
    float scaleX, scaleY;
    int32_t lastX, lastY;  // the pointer of the last view, pointer or magnet event
    uint32_t lastFlags;
    uint16_t trusted;  // the program's own tutorial
    uint16_t asking;   // the reset's questions go to the user
    int32_t stopped;   // a refused step: the code the replay ends with
};

// The context while a tutorial plays, else null.
extern TutorialContext* gTutorial;

// A zeroed context (mode 1, no pending name); -2 without memory, -1 when
// one exists already.
[[nodiscard]] int32_t tutorialBegin();
// Closes the file and frees the context.
void tutorialEnd();
// The screen check of an entry or file recorded at width x height: the
// warning box when it differs, the same-screen flag and the factors.
void tutorialCheckScreen(uint32_t width, uint32_t height);
// The next event header into the context (the common step of every
// reader); the stream's error.
[[nodiscard]] int32_t tutorialTakeEvent();
// The bits of state 466 re-applied one by one (after configLoad when
// Settings has 0x100), as the end of a replay does.
void tutorialRestoreSettings();
// Whether the file at path lies in the program directory (state 30).
[[nodiscard]] bool tutorialIsOwnFile(const char* path);
// Shows the caption text in the caption dialog (state 32 bit 0x200).
void tutorialShowCaption(const char* text);
