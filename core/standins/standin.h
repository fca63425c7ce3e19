// The mark of a stand-in body, and the hooks through which a test observes
// or replaces one. A stand-in is weak, so the real subsystem's definition
// takes its place at link time; stand-ins are defined only in this folder
// (the build's weak-symbol check fails on a weak body anywhere else).
// A stand-in with a hook calls it when a test has set it, else does its
// least. The change that builds a subsystem deletes its stand-ins here and
// their hooks, and points the tests at the real bodies.
#pragma once

#include <cstdint>

#define VLX_WEAK __attribute__((weak))

struct ModelingTool;
struct View;

// No stand-in has a hook at present.
struct StandinHooks {};

// All null until a test sets one.
extern StandinHooks standinHooks;
