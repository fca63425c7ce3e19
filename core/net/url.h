// URL splitting, scheme codes, resolution against a base, file URLs and
// classification of names by their ending. Plain NUL-terminated 8-bit
// text; only VRMLResolveUrl allocates.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kUrlPartSize = 256;  // each output of netSplitUrl

inline constexpr int16_t netSchemeNone = 0;
inline constexpr int16_t netSchemeHttp = 1;
inline constexpr int16_t netSchemeFtp = 2;
inline constexpr int16_t netSchemeOther = 3;  // known, but not fetched

// The scheme code of a URL, its prefix compared without regard to case.
[[nodiscard]] int16_t netUrlScheme(const char* url);

// Splits a URL into its parts (each buffer kUrlPartSize bytes; longer parts
// are cut). Without a scheme the URL is taken as "http" host and path.
// Without a port: 80 for http, 0 otherwise.
void netSplitUrl(const char* url, char* scheme, char* user, char* password, char* host,
                 uint16_t* port, char* path);

// Resolves reference against base into a new text the caller frees with
// memFree. Returns 0, -1 when ".." segments climb above the base's first
// folder, or -2 when memory runs out. *out is null on failure.
[[nodiscard]] int32_t VRMLResolveUrl(const char* base, const char* reference, char** out);

// 1 when the reference begins with no separator and holds no colon.
[[nodiscard]] int32_t VRMLUrlIsRelative(const char* reference);
// 0 for a name that begins with ".", a separator, or a drive ("C:\").
[[nodiscard]] int32_t VRMLIsRemotePath(const char* name);
// 1 for a name that begins with a separator or a drive ("C:\").
[[nodiscard]] int32_t VRMLIsLocalPath(const char* name);
// 1 when the name begins with "file:///" (exact case).
[[nodiscard]] int32_t VRMLIsFileUrl(const char* name);

// Endings, without regard to case.
[[nodiscard]] int32_t VRMLIsWrlName(const char* name);         // ".wrl": 1
[[nodiscard]] int32_t VRMLIsScnName(const char* name);         // ".scn": 1
[[nodiscard]] int32_t VRMLIsPngName(const char* name);         // ".png": 4, a reader result flag
[[nodiscard]] int32_t VRMLIsCompressedName(const char* name);  // ".gz", ".wrz": 1; null: 0
[[nodiscard]] int32_t VRMLIsGzipName(const char* name);        // ".wrl.gz", ".wrz": 1
[[nodiscard]] int32_t VRMLIsKnownFileName(const char* name);   // what the world browser reads: 1

// "file:///" URL to local path and back. The path is a Linux path: the
// URL's text after "file://" with "|" turned into ":" and "\" into "/";
// the URL is "file://" and the absolute path with ":" turned into "|" and
// "\" into "/". out must hold the input's length plus 9 bytes. Both
// return out.
char* netFileUrlToPath(const char* url, char* out);
char* netMakeFileUrl(const char* path, char* out);
