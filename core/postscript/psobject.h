// PostScript values: every value the interpreter handles is one eight-byte
// PsObject {type, attributes, length, value}. Composite values live in the
// interpreter's virtual memory and are reached through a VmRef (segment in
// the top 8 bits, byte offset in the low 24). Holds: the four low attribute
// bits occur only on execution-stack entries, never inside arrays.
#pragma once

#include <cstdint>

using VmRef = uint32_t;

enum PsType : uint8_t {
    psTypeNull = 0,
    psTypeMark = 1,
    psTypeSave = 2,
    psTypeOperator = 3,
    psTypeFile = 4,
    psTypeInteger = 5,
    psTypeReal = 6,
    psTypeBoolean = 7,
    psTypeArray = 8,
    psTypePacked = 9,
    psTypeString = 10,
    psTypeName = 11,
    psTypeDict = 12,
    psTypeFont = 13,
    psTypeShortInt = 14,  // packed elements only
    psTypeLongOp = 15,    // packed elements only
};

enum PsAttr : uint8_t {
    psAttrExec = 0x80,
    psAttrNoWrite = 0x40,
    psAttrNoRead = 0x20,
    psAttrNoExec = 0x10,
    psAttrCont = 0x08,
    psAttrLoop = 0x04,
    psAttrRun = 0x02,
    psAttrStopped = 0x01,
};

struct PsObject {
    uint8_t type;
    uint8_t attr;
    uint16_t len;
    uint32_t val;
};
static_assert(sizeof(PsObject) == 8);

enum PsErrorCode : int32_t {
    psErrNone = 0,
    psErrDictFull = 1,
    psErrDictStackOverflow = 2,
    psErrDictStackUnderflow = 3,
    psErrExecStackOverflow = 4,
    psErrInterrupt = 5,
    psErrInvalidAccess = 6,
    psErrInvalidExit = 7,
    psErrInvalidFileAccess = 8,
    psErrInvalidFont = 9,
    psErrInvalidRestore = 10,
    psErrInvalidStop = 11,
    psErrIoError = 12,
    psErrLimitCheck = 13,
    psErrNoCurrentPoint = 14,
    psErrRangeCheck = 15,
    psErrStackOverflow = 16,
    psErrStackUnderflow = 17,
    psErrSyntaxError = 18,
    psErrTimeout = 19,
    psErrTypeCheck = 20,
    psErrUndefined = 21,
    psErrUndefinedFileName = 22,
    psErrUndefinedResult = 23,
    psErrUnmatchedMark = 24,
    psErrUnregistered = 25,
    psErrVmError = 26,
    psErrMemoryAllocation = 27,
    psErrKill = 28,
};

inline PsObject psMakeInt(int32_t v) {
    return PsObject{psTypeInteger, 0, 0, static_cast<uint32_t>(v)};
}
inline PsObject psMakeBool(bool v) {
    return PsObject{psTypeBoolean, 0, 0, v ? 1u : 0u};
}
PsObject psMakeReal(float v);
float psRealValue(const PsObject& o);

// Writes the packed-element form of one object; returns its size 1, 2, 5, 6 or 7.
int32_t psPackObject(const PsObject* obj, uint8_t* dst);
// Decodes one packed element; returns the bytes consumed.
int32_t psUnpackObject(PsObject* dst, const uint8_t* src);
// Packs count objects into new VM (read in place from the free space).
VmRef psPackArray(const PsObject* objs, int32_t count);
void psUnpackArray(PsObject* dst, const uint8_t* src, int32_t count);
// Equality as eq sees it: 0 or 1; raises invalidaccess for unreadable values.
int32_t psObjEqual(const PsObject* a, const PsObject* b);
// Ordering as lt sees it: negative, 0 or positive, or kPsUnordered when a
// number is compared with a NaN (every ordering is then false); raises
// typecheck or invalidaccess.
constexpr int32_t kPsUnordered = INT32_MIN;
int32_t psObjCompare(const PsObject* a, const PsObject* b);
