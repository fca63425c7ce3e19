// Import and export dispatch. Import opens one stream on the file, tests
// the signature in a fixed order (the first match decides), then the DXF
// and older-native tests, and only then the extension. Holds: the stream
// is closed before fmtImportFile returns, and *outTree is null unless the
// result is 0.
#include <strings.h>

#include <cctype>
#include <cstring>

#include "core/anim/path.h"
#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/io/fsutil.h"
#include "core/base/io/stream.h"
#include "core/base/shell.h"
#include "core/base/node.h"
#include "core/base/stringids.h"
#include "core/formats/formats.h"
#include "core/formats/readcommon.h"
#include "core/VRML/VRMLLOAD.h"
#include "core/postscript/psimportfile.h"
#include "core/model/selection.h"
#include "core/scene/files/objfile.h"

namespace {
// The motion file holds a copy of the current object's motion tree.
int32_t saveMotion(const char* path) {
    void* copy = nullptr;
    int32_t rc = pathMakeMotionCopy(&copy);
    if (rc < 0 || !copy) return rc < 0 ? rc : errGeneric;
    rc = objfileSaveMotion(copy, path);
    (void)nodeDeleteTree(copy);
    return rc;
}

constexpr int32_t kTokenSize = 16;

int32_t readIff(FileStream* s, void** outTree) {
    uint32_t length = 0;
    char type[4];
    if (strmSeek(s, 4, 0) < 0) return errRead;
    (void)strmSetByteSwap(s, kStrmSwap, 1);
    if (strmRead32(s, &length, 1) < 0 || strmRead(s, type, 4) < 0) return errRead;
    // The form's end as a position; a length beyond the file just meets
    // the end of the file first.
    uint32_t end = length > 0xFFFFFFF7u ? 0xFFFFFFFFu : length + 8;
    if (!std::memcmp(type, "LWOB", 4)) return fmtReadLightWave(s, outTree, end);
    if (!std::memcmp(type, "TDDD", 4)) return fmtReadImagine(s, outTree, end);
    (void)strmSetByteSwap(s, kStrmSwap, 0);
    return errRead;
}

// The DXF test: a first token starting with '0', then "SECTION". 1 when
// it matched, 0 when not, or the failing read's code.
int32_t looksLikeDxf(FileStream* s) {
    char token[kTokenSize] = {};
    if (strmSeek(s, 0, 0) < 0) return errRead;
    if (int32_t rc = fmtReadToken(s, token); rc < 0) return rc;
    if (token[0] != '0') return 0;
    std::memset(token, 0, sizeof token);
    if (int32_t rc = fmtReadToken(s, token); rc < 0) return rc;
    return std::memcmp(token, "SECTION", 7) == 0 ? 1 : 0;
}

// The older native header: "BRE", 'A' or 'B', "SOBJVERS", four digits.
// 1 when the reader ran (its code in *rc), 0 when the file is not one.
int32_t readOldNative(FileStream* s, void** outTree, int32_t* rc) {
    uint8_t head[16];
    if (strmSeek(s, 0, 0) < 0 || strmRead(s, head, 16) < 0) {
        *rc = errRead;
        return 1;
    }
    if (std::memcmp(head, "BRE", 3) != 0) return 0;
    (void)strmSetByteSwap(s, kStrmSwap, 1);
    if ((head[3] != 'A' && head[3] != 'B') || std::memcmp(head + 4, "SOBJVERS", 8) != 0) {
        *rc = errRead;
        return 1;
    }
    int32_t version = 0;
    for (int i = 12; i < 16 && std::isdigit(head[i]); ++i) version = version * 10 + (head[i] - '0');
    if (static_cast<int16_t>(version) > 2) {
        *rc = errWrongVersion;
        return 1;
    }
    uint16_t remaining = 0xFFFF;
    *rc = fmtReadOldSobj(s, outTree, head[3] == 'A' ? 1 : 2, version, &remaining);
    return 1;
}

int32_t byExtension(FileStream* s, void** outTree, const char* path) {
    char drive[kFsPathMax], dir[kFsPathMax], name[kFsPathMax], ext[kFsPathMax];
    if (strmSeek(s, 0, 0) < 0) return errRead;
    fsSplitPath(path, drive, dir, name, ext);
    if (!strcasecmp(ext, ".obj")) return fmtReadWavefront(s, outTree);
    if (!strcasecmp(ext, ".asc")) return fmtRead3dsAscii(s, outTree, 1);
    if (!strcasecmp(ext, ".rsd")) return fmtReadRsd(path, outTree, 1);
    if (!strcasecmp(ext, ".dxf")) return dxfImportFile(s, outTree, 1);
    return errBadFormat;
}

int32_t dispatch(FileStream* s, void** outTree, const char* path) {
    uint8_t sig[4];
    if (strmRead(s, sig, 4) < 0) return errRead;
    if (!std::memcmp(sig, "3DG1", 4)) return fmtReadVideoscape(s, outTree, 1);
    if (!std::memcmp(sig, "box", 3) || !std::memcmp(sig, "srf", 3) || !std::memcmp(sig, "v ", 2) ||
        !std::memcmp(sig, "g ", 2)) {
        if (strmSeek(s, 0, 0) < 0) return errRead;
        return fmtReadWavefront(s, outTree);
    }
    if (!std::memcmp(sig, "#VRM", 4)) {
        (void)VRMLLoadWorld(path, 0, 0, 0);
        return errGeneric;
    }
    if (!std::memcmp(sig, "Ambi", 4)) {
        if (strmSeek(s, 0, 0) < 0) return errRead;
        return fmtRead3dsAscii(s, outTree, 1);
    }
    if ((sig[0] == 'M' && sig[1] == 'M') || (sig[0] == '=' && (sig[1] == 0xC2 || sig[1] == '='))) {
        if (strmSeek(s, 0, 0) < 0) return errRead;
        return fmtRead3dsBinary(path, s, outTree, 2);
    }
    if (!std::memcmp(sig, "%!", 2)) return psImportFile(path, outTree, 1);
    if (!std::memcmp(sig, "@RSD", 4)) return fmtReadRsd(path, outTree, 1);
    if (!std::memcmp(sig, "FORM", 4)) return readIff(s, outTree);
    int32_t dxf = looksLikeDxf(s);
    if (dxf < 0) return dxf;
    if (dxf == 1) {
        if (strmSeek(s, 0, 0) < 0) return errRead;
        return dxfImportFile(s, outTree, 1);
    }
    int32_t rc = 0;
    if (readOldNative(s, outTree, &rc)) return rc;
    return byExtension(s, outTree, path);
}
}  // namespace

int32_t fmtReadToken(FileStream* s, char* buffer) {
    uint8_t c = 0;
    do {
        if (int32_t rc = strmRead(s, &c, 1); rc < 0) return rc;
    } while (std::isspace(c));
    int32_t n = 0;
    for (;;) {
        buffer[n++] = static_cast<char>(c);
        if (n == kTokenSize) return 0;
        if (int32_t rc = strmRead(s, &c, 1); rc < 0) return rc;
        if (std::isspace(c)) return 0;
    }
}

int32_t fmtImportFile(void** outTree, const char* path) {
    *outTree = nullptr;
    FileStream* s = nullptr;
    if (strmOpen(&s, path, "rb") < 0) return errFileNotFound;
    fmtDroppedFacesReset();
    int32_t rc = dispatch(s, outTree, path);
    if (rc != 0) {
        *outTree = nullptr;
    } else {
        fmtDroppedFacesReport();
    }
    strmClose(s);
    return rc;
}

int32_t fmtExportFile(void* root, const char* path, int32_t saveMode) {
    const char* ext = fsFindExtension(path);
    if (!ext) return errBadFormat;
    if (!strcasecmp(ext, "asc")) return fmtWrite3dsAscii(root, path, saveMode);
    if (!strcasecmp(ext, "dxf")) return fmtWriteDxf(root, path, saveMode);
    if (!strcasecmp(ext, "zan")) return saveMotion(path);
    if (!strcasecmp(ext, "rsd")) return fmtWriteRsd(root, path, saveMode);
    return errBadFormat;
}

int32_t fmtOpenVrmlFile(const char* path) {
    FileStream* s = nullptr;
    int32_t rc = 0;
    if (strmOpen(&s, path, "rb") < 0) {
        rc = errFileNotFound;
    } else {
        uint8_t sig[4];
        if (strmRead(s, sig, 4) < 0 ||
            (std::memcmp(sig, "#VRM", 4) != 0 && !(sig[0] == 0x1F && sig[1] == 0x8B)))
            rc = errRead;
        strmClose(s);
    }
    if (rc < 0) {
        (void)msgBoxInfo(kStrError, kStrCannotLoadScene);
        return rc;
    }
    return VRMLLoadWorldAndRecord(path);
}
