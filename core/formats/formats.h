// Foreign object files: the one door between the modeller and the 3D
// formats of other programs. Import chooses a reader by the file's first
// bytes and only then by its extension; export chooses a writer by the
// extension. A reader returns 0 and a new object tree (a polyhedron or a
// group of them) through its out-pointer, which the caller then owns; on
// any other result the out-pointer is null and the reader has deleted what
// it built. Nothing here touches the scene.
#pragma once
#include <cstdint>

struct FileStream;

// Export by extension ("asc", "dxf", "zan", "rsd"); errBadFormat for any
// other or none. The writer's result unchanged.
[[nodiscard]] int32_t fmtExportFile(void* root, const char* path, int32_t saveMode);
// 0 with *outTree set; the reader's code, errFileNotFound, errRead,
// errWrongVersion, errBadFormat, or errGeneric when the file was a VRML
// world handed to the world loader. *outTree is null unless 0.
[[nodiscard]] int32_t fmtImportFile(void** outTree, const char* path);
// Loads a local VRML world (plain or gzip); reports its own failures.
[[nodiscard]] int32_t fmtOpenVrmlFile(const char* path);
// One blank-separated token into buffer (16 bytes, not terminated); 0 or
// the first failing read's code.
[[nodiscard]] int32_t fmtReadToken(FileStream* s, char* buffer);

// The readers. Each follows the shared skeleton of readcommon.h unless
// said otherwise.
[[nodiscard]] int32_t fmtReadOldSobj(FileStream* s, void** outTree, int32_t form, int32_t version,
                                     uint16_t* remaining);
[[nodiscard]] int32_t fmtReadVideoscape(FileStream* s, void** outTree, int32_t mode);
[[nodiscard]] int32_t fmtReadWavefront(FileStream* s, void** outTree);
[[nodiscard]] int32_t fmtRead3dsBinary(const char* fileName, FileStream* s, void** out,
                                       int32_t mode);
[[nodiscard]] int32_t fmtRead3dsAscii(FileStream* s, void** out, int32_t mode);
[[nodiscard]] int32_t fmtReadLightWave(FileStream* s, void** out, uint32_t end);
[[nodiscard]] int32_t fmtReadImagine(FileStream* s, void** out, uint32_t end);

// The RSD and DXF readers and the 3DS text, DXF and RSD writers.
[[nodiscard]] int32_t fmtReadRsd(const char* path, void** outTree, int32_t mode);
[[nodiscard]] int32_t dxfImportFile(FileStream* s, void** outTree, int32_t mode);
// The most faces one DXF import may make; a drawing that would make more
// (nested block arrays multiply) is refused with a message.
inline constexpr int64_t kDxfDefaultFaceLimit = 4000000;
void dxfSetFaceLimit(int64_t faces);
[[nodiscard]] int32_t fmtWrite3dsAscii(void* root, const char* path, int32_t saveMode);
[[nodiscard]] int32_t fmtWriteDxf(void* root, const char* path, int32_t saveMode);
[[nodiscard]] int32_t fmtWriteRsd(void* root, const char* path, int32_t saveMode);

// The size in pixels of a TIM image (4- and 8-bit indexed, mixed, 15-bit
// direct); 0, errBadInput for another kind or a bad colour table,
// errWrongVersion, or the read or open error (an open failure is shown).
[[nodiscard]] int32_t rsdTimSize(const char* path, uint16_t* widthOut, uint16_t* heightOut);

// Copies the text between the next two double quotes into buffer (256
// bytes; longer names are cut); 0, or -102 when the quotes are missing.
[[nodiscard]] int32_t tdsReadQuotedName(FileStream* s, char* buffer);
