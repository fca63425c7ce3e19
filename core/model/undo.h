// Undo and redo. A command makes its change undoable by pushing an undo
// record on the object it changed: the record is an attribute of that
// object (deleting the object deletes its history) and carries a handler
// that stores, undoes, redoes and frees the step. Records sit on an undo
// stack and a redo stack (newest first); at most 15 exist. A push empties
// the redo stack; an undo that uses up a record's steps moves it to the
// redo stack and a redo moves it back. State 317 (UndoType) filters which
// records Undo and Redo reach; the disabled bits 0x1 and 0x2 of state 70
// grey Undo and Redo.
#pragma once

#include <cstdint>

#include "core/base/node.h"
#include "core/base/stateids.h"

struct UndoRecord;
// op: kUndoQuery, kUndoStore (payload = the pusher's data), kUndoFree,
// kUndoUndo, kUndoRedo; the other ops get a null payload pointer.
using UndoHandler = int32_t (*)(UndoRecord* rec, int32_t op, void* payload);

struct UndoRecord {
    AttrHeader head;
    UndoRecord* stackNext;
    UndoHandler handler;
    int16_t steps;
    int16_t stepLimit;
    // payload bytes follow
};

inline void* undoPayload(UndoRecord* r) {
    return r + 1;
}

inline constexpr int32_t kUndoQuery = 0;
inline constexpr int32_t kUndoStore = 1;
inline constexpr int32_t kUndoFree = 2;
inline constexpr int32_t kUndoUndo = 3;
inline constexpr int32_t kUndoRedo = 4;
inline constexpr int32_t kUndoNoUndo = 0x1;
inline constexpr int32_t kUndoNoRedo = 0x2;
inline constexpr int32_t kUndoRedoOnlyUnapplied = 0x4;
inline constexpr int16_t kUndoHistoryLimit = 15;

// errNullPointer for a null handler, errNoMemory, the store's failure, or 0.
int32_t undoPush(void* owner, UndoHandler handler, const void* data, int32_t payloadSize);
void undoDropRedo();
void undoTrim();
// The first record from the top of a stack (undoStackHead / redoStackHead)
// that the UndoType filter accepts.
[[nodiscard]] UndoRecord* undoTopRecord(UndoRecord* stack);
[[nodiscard]] UndoRecord* undoStackHead();
[[nodiscard]] UndoRecord* redoStackHead();
[[nodiscard]] int32_t undoRecordCount();
void undoUpdateAvailability();
// 1 when an undo (redo) was possible and, with doIt, done; else 0.
int32_t undoStep(int32_t doIt);
int32_t redoStep(int32_t doIt);
void undoClearAll();
void undoDropHandler(UndoHandler handler);
int32_t undoCallHandler(UndoRecord* rec, int32_t op);
int32_t undoRecordDestroy(void* rec);
