// Error codes. Every function that can fail returns an i32: 0 or positive
// is success, negative names the failure. Codes go up unchanged until a
// command handler reports them once with errReport, which shows the
// message and returns errReported so that no caller above reports again.
// errCancelled and errReported are never shown.
#pragma once

#include <cstdint>

inline constexpr int32_t errGeneric = -1;
inline constexpr int32_t errNoMemory = -2;
inline constexpr int32_t errNullPointer = -3;
inline constexpr int32_t errBadInput = -4;
inline constexpr int32_t errBadFormat = -5;
inline constexpr int32_t errCancelled = -8;
inline constexpr int32_t errReported = -10;
inline constexpr int32_t errNotImplemented = -11;
inline constexpr int32_t errInvalidId = -12;
inline constexpr int32_t errWrongVersion = -13;
inline constexpr int32_t errNotFound = -14;
inline constexpr int32_t errOverflow = -15;
inline constexpr int32_t errRange = -16;
inline constexpr int32_t errTimeout = -17;
inline constexpr int32_t errStdio = -50;
inline constexpr int32_t errWindows = -51;
inline constexpr int32_t errFileNotFound = -150;
inline constexpr int32_t errDirNotFound = -151;
inline constexpr int32_t errDeviceNotFound = -152;
inline constexpr int32_t errWrite = -153;
inline constexpr int32_t errRead = -154;
inline constexpr int32_t errSeek = -155;
inline constexpr int32_t errEndOfFile = -156;
inline constexpr int32_t errFileInUse = -157;
inline constexpr int32_t errFileExists = -158;
inline constexpr int32_t errCorrupt = -161;
inline constexpr int32_t errNoSpace = -162;
inline constexpr int32_t errPathTooLong = -163;
inline constexpr int32_t errTooManyFiles = -167;
inline constexpr int32_t errAccessDenied = -168;
inline constexpr int32_t errDeadlock = -169;
inline constexpr int32_t errWrongFileType = -170;
inline constexpr int32_t errRecordNotFound = -172;
inline constexpr int32_t errOpenFile = -174;
inline constexpr int32_t errCreateFile = -175;
inline constexpr int32_t errCloseFile = -176;
inline constexpr int32_t errArgListTooLong = -601;
inline constexpr int32_t errUnknownObjectType = -700;
inline constexpr int32_t errBadName = -701;
inline constexpr int32_t errNameTooLong = -702;
inline constexpr int32_t errNotSubobject = -703;

// The string id of a code's message: 0 for 0, positive codes,
// errCancelled and errReported; 7000 "Unknown Error." for a negative code
// missing from the table.
[[nodiscard]] uint16_t errMessageId(int32_t code);
// Shows the message of a failure in an "Error" box and returns errReported.
// 0, errCancelled and errReported come back unchanged with no box; a
// positive code gives errReported with no box.
int32_t errReport(int32_t code);
// The code for the C library's current errno; errGeneric when it has none.
[[nodiscard]] int32_t errFromErrno();
