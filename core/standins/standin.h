// The mark of a stand-in body: weak, so the real subsystem's definition
// takes its place at link time. Stand-ins are defined only in this folder
// (the build's weak-symbol check fails on a weak body anywhere else).
#pragma once

#define VLX_WEAK __attribute__((weak))
