// The packet stream of the packet-dump renderer: a 20-byte header (magic
// 0x11223344, class, two format bytes, type, user word, payload length)
// before each payload, every header at a multiple of 4 bytes, values in the
// writer's order (little-endian here; the magic tells a reader). Also what
// a reader of dumps needs: the packet filter with its input stack and
// selection, a line parser for packets written as text, byte-order swaps.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/render/memory.h"
#include "core/render/status.h"

namespace vlr {

struct Stream;
struct Primitive;
struct RenderCamera;
struct ImageDesc;

inline constexpr uint32_t kPacketMagic = 0x11223344u;
inline constexpr uint32_t kPacHeaderBytes = 20;

inline constexpr uint8_t kPacClassState = 1;
inline constexpr uint8_t kPacClassGeometry = 2;
inline constexpr uint8_t kPacClassRenderer = 3;

inline constexpr uint32_t kPacMatrix = 1;
inline constexpr uint32_t kPacCamera = 2;
inline constexpr uint32_t kPacProcList = 8;
inline constexpr uint32_t kPacRendererStart = 0x10;
inline constexpr uint32_t kPacPolygon = 0x80;
inline constexpr uint32_t kPacSphere = 0x100;
inline constexpr uint32_t kPacMesh = 0x400;
inline constexpr uint32_t kPacSS = 0x800;
inline constexpr uint32_t kPacBound = 0x100000;
inline constexpr uint32_t kPacMarker = 0x200000;
inline constexpr uint32_t kPacText = 0x40000000;

inline constexpr int32_t kMatrixPush = 1;
inline constexpr int32_t kMatrixConcat = 4;
inline constexpr int32_t kMatrixPop = 8;

// What a renderer-start packet carries.
struct RendererStartInfo {
    int32_t kind;
    const ImageDesc* image;
    const char* options;  // or null
    const char* const* tableNames;
    int32_t tableNameCount;
};

// A procedure list as it is dumped: the texts are not parsed.
struct ProcListPac {
    uint16_t kind;  // 1 surface, 2 light, 4 background, 8 atmosphere
    const char* const* strings;
    int16_t count;
    const int16_t* attributes;
    int16_t attributeCount;
};

// 0 or WRITE_ERROR.
[[nodiscard]] RenderStatus putPacketHeader(Stream* s, uint8_t cls, uint32_t type, uint32_t user,
                                           uint32_t length);
[[nodiscard]] RenderStatus putMatrixPac(Stream* s, int32_t op, const float m[16], uint32_t user);
[[nodiscard]] RenderStatus putCameraPac(Stream* s, const RenderCamera* cam, uint32_t user);
[[nodiscard]] RenderStatus putPrcLstPac(Stream* s, const ProcListPac* list, uint32_t user);
[[nodiscard]] RenderStatus putRdrNewPac(Stream* s, const RendererStartInfo* info, uint32_t user);
[[nodiscard]] RenderStatus putPolyPrimP(Stream* s, const Primitive* p, uint32_t user);
[[nodiscard]] RenderStatus putSphPrmPac(Stream* s, const Primitive* p, uint32_t user);
[[nodiscard]] RenderStatus putTMeshPrmP(Stream* s, const Primitive* p, uint32_t user);
// op 1 begin, 2 end.
[[nodiscard]] RenderStatus putSSPrimPac(Stream* s, int32_t op, uint32_t user);
// A box (kind 3) or none (kind 1, box null).
[[nodiscard]] RenderStatus putGenExtPac(Stream* s, const float* box, uint32_t user);
[[nodiscard]] RenderStatus putGMPac(Stream* s, int32_t op, uint32_t user);
[[nodiscard]] RenderStatus putTextPac(Stream* s, const char* text, uint32_t user);
// Polygon, sphere and mesh by the primitive's type; PACKET_ERROR with
// UNSUPPORTED_PRIMITIVE_PAC for another, a writer's failure with
// PACKET_ERROR added.
[[nodiscard]] RenderStatus PrimPutPac(Stream* s, const Primitive* p, uint32_t user);
// Writes a header and reserves the payload in the stream's buffer; the
// payload's address, or null when the buffer cannot hold it.
[[nodiscard]] uint8_t* putPacketRaw(Stream* s, uint8_t cls, uint32_t type, uint32_t user,
                                    uint32_t length);
// Writes zero bytes up to the next multiple of 4 of the stream position.
[[nodiscard]] RenderStatus alignPacketStream(Stream* s);

// --- reading --------------------------------------------------------------

struct PacketSelection {
    uint32_t type, value, typeMask, valueMask;
    int32_t include;
};

struct PacketInput;

struct PacketFilter {
    LibObject obj;
    void* callerWord;
    PacketInput* inputs;  // the top of the input stack
    Stream* output;
    int32_t outputFd;
    PacketSelection selection;
};

[[nodiscard]] RenderStatus packetFilterCreate(PacketFilter** out, void* callerWord,
                                              const char* input, const char* output,
                                              const char* selection);
RenderStatus packetFilterDestroy(PacketFilter* f);
[[nodiscard]] RenderStatus packetFilterPushInput(PacketFilter* f, const char* name);
// 1 when the stack is then empty, else 0.
int packetFilterPopInput(PacketFilter* f);
// The top input's stream, or null.
Stream* packetFilterInput(PacketFilter* f);
// 0, or 1 for a text that is not a selection.
int parseSelection(PacketSelection* sel, const char* text);
// Skips to the next multiple of 4 of the read position; non-zero on failure.
int skipReadPad(Stream* s);

// --- packets as text --------------------------------------------------------

struct PacSymbol {
    const char* name;
    int32_t value;
};

void pacTextBegin(FILE* f);
[[nodiscard]] RenderStatus pacTextNextLine(int32_t minWords);
[[nodiscard]] RenderStatus pacTextNextLineSep(int32_t minWords, const char* separators);
// The words of the current line and the line number.
char** pacTextWords(int32_t* count);
int32_t pacTextLineNumber();
[[nodiscard]] RenderStatus pacTextSymbol(const PacSymbol* table, const char* word, int32_t* value);
[[nodiscard]] RenderStatus pacTextSigned(const char* word, int32_t* value);
[[nodiscard]] RenderStatus pacTextUnsigned(const char* word, uint32_t* value);
void pacTextFloats(int32_t count, char* const* words, float* out);
void pacTextShorts(int32_t count, char* const* words, int16_t* out);

// --- byte order ---------------------------------------------------------------

// Swaps the bytes of each 16-bit value in place; the address after the last.
void* swapShorts(void* values, int32_t count);
void swapLongs(void* values, int32_t count);

}  // namespace vlr
