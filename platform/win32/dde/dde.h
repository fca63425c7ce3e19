// DDEML as the world browser uses it, over Unix-domain sockets: a service
// is a socket "<service>" in the folder "voxlane-dde" of the user's runtime
// folder ($XDG_RUNTIME_DIR, else $HOME/.cache), mode 0700. A server's
// conversations arrive through the message loop, which watches its socket;
// a client's transaction waits for the answer (at most its timeout). One
// request, one answer, on a connection of its own: topic, type, format,
// item and data go over, and the callback's answer comes back.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

using HSZ = void*;
using HCONV = void*;
using HDDEDATA = void*;
using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT format, HCONV conv, HSZ topic, HSZ item,
                                 HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);

inline constexpr UINT XTYP_CONNECT = 0x1062;
inline constexpr UINT XTYP_EXECUTE = 0x4050;
inline constexpr UINT XTYP_POKE = 0x4090;
inline constexpr UINT XTYP_REQUEST = 0x20B0;
inline constexpr UINT XTYP_UNREGISTER = 0x80D2;
inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT DDE_FACK = 0x8000;
inline constexpr int CP_WINANSI = 1004;
inline constexpr UINT APPCLASS_STANDARD = 0;
inline constexpr UINT DNS_REGISTER = 1;
inline constexpr UINT DNS_UNREGISTER = 2;
inline constexpr UINT DMLERR_NO_ERROR = 0;
inline constexpr UINT DMLERR_DLL_NOT_INITIALIZED = 0x4003;
inline constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
inline constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
inline constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;
inline constexpr UINT DMLERR_POKEACKTIMEOUT = 0x400B;
inline constexpr UINT DMLERR_SYS_ERROR = 0x400F;
inline constexpr UINT DMLERR_DATAACKTIMEOUT = 0x4002;
inline constexpr UINT TIMEOUT_ASYNC = 0xFFFFFFFF;

UINT DdeInitialize(DWORD* instance, PFNCALLBACK callback, DWORD commands, DWORD reserved);
BOOL DdeUninitialize(DWORD instance);
UINT DdeGetLastError(DWORD instance);
HSZ DdeCreateStringHandle(DWORD instance, LPCSTR text, int codePage);
BOOL DdeFreeStringHandle(DWORD instance, HSZ handle);
DWORD DdeQueryString(DWORD instance, HSZ handle, LPSTR buffer, DWORD size, int codePage);
int DdeCmpStringHandles(HSZ a, HSZ b);
HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ reserved, UINT command);
HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, void* context);
BOOL DdeDisconnect(HCONV conv);
HDDEDATA DdeClientTransaction(const BYTE* data, DWORD length, HCONV conv, HSZ item, UINT format,
                              UINT type, DWORD timeoutMs, DWORD* result);
HDDEDATA DdeCreateDataHandle(DWORD instance, const BYTE* bytes, DWORD length, DWORD offset,
                             HSZ item, UINT format, UINT command);
DWORD DdeGetData(HDDEDATA data, BYTE* buffer, DWORD size, DWORD offset);
BOOL DdeFreeDataHandle(HDDEDATA data);
// The total time a request to a server of this process may take to arrive
// (all of its bytes), in milliseconds; the connection is dropped after it.
// The server reads on the message loop's thread, so this is also the
// longest the loop waits for a peer. ms < 1 restores the default.
inline constexpr int kDdeRequestTimeLimitMs = 1000;
void ddeSetRequestTimeLimit(int ms);
// The folder of the service sockets ("" when it cannot be made).
const char* ddeSocketFolder();
