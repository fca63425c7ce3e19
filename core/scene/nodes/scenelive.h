// Letting the live scene go: the one way the scene on screen is given up
// (a new scene, a scene loaded over it, a world read into a fresh scene).
// Areas that hold on to the live scene (the current object and the tool
// watching it, the key-frame editor, painting sessions) register a hook
// from their own start-up; the hooks run in rank order, then the tree is
// deleted. What differs between callers stays with them.
#pragma once
#include <cstdint>

struct SceneLetGoHook {
    const char* name;
    uint16_t rank;
    // currentFlags: the flags the current object is cleared with.
    void (*run)(uint16_t currentFlags);
};

// Hook ranks, gaps of 100.
inline constexpr uint16_t kLetGoToolNotify = 100;     // the tool is told the selection goes
inline constexpr uint16_t kLetGoKeyEditor = 200;      // the key-frame editor lets its tracks go
inline constexpr uint16_t kLetGoPaint3d = 300;        // a 3D paint session ends
inline constexpr uint16_t kLetGoPlasti = 400;         // soft bodies are freed
inline constexpr uint16_t kLetGoCurrentObject = 500;  // the current object is cleared

// Registers a hook (copied); a second hook at one rank asserts. Returns 0.
int32_t sceneRegisterLetGo(const SceneLetGoHook* h);
// Runs the hooks in rank order, then deletes the tree *holder holds and
// clears *holder (nothing to delete when it is null).
void sceneLetLiveGo(void** holder, uint16_t currentFlags);
// Forgets every hook (tests that install their own).
void sceneLetGoReset();
