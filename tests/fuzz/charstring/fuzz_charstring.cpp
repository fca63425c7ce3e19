// Type 1 charstrings from arbitrary bytes: the input gives up to three
// subroutines and a glyph (each a length byte and its cipher bytes, the
// glyph taking the rest), a lenIV and a matrix; the glyph is shown,
// measured and taken as a charpath. The same bytes then run as an eexec
// section. Every fault must be invalidfont (or another error), never a
// crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/postscript/ps_graphics.h"
#include "core/base/node.h"
#include "core/postscript/psimport.h"
#include "core/postscript/psinterp.h"

namespace {
constexpr uint32_t kSteps = 200000;

FILE* nullOutput() {
    static FILE* f = std::fopen("/dev/null", "w");
    return f;
}

std::string hex(const uint8_t* p, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "<";
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s + ">";
}

const char* const kMatrices[4] = {"1000 scalefont", "12 scalefont", "[0 700 -700 0 0 0] makefont",
                                  "[500 300 -200 400 0 0] makefont"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 20000) return 0;
    gPsStdout = nullOutput();
    PsInitParams params{};
    PsDevice d{};
    d.width = d.bandHeight = d.pageHeight = 1000;
    d.xRes = d.yRes = 72;
    d.yDir = 1;
    std::memcpy(params.device, &d, sizeof d);
    if (psInit(&params) != -1) {
        psTerminate();
        return 0;
    }
    psSetStepLimit(kSteps, nullptr, nullptr);
    const int32_t lenIV = data[0] & 3 ? (data[0] & 3) + 1 : 0;
    const char* matrix = kMatrices[(data[0] >> 2) & 3];
    const int32_t subrCount = (data[0] >> 4) & 3;
    size_t at = 1;
    std::string subrs;
    for (int32_t i = 0; i < subrCount && at < size; ++i) {
        const size_t n = data[at] < size - at - 1 ? data[at] : size - at - 1;
        subrs += " " + hex(data + at + 1, n);
        at += 1 + n;
    }
    const std::string glyph = hex(data + at, size - at);
    const std::string program =
        "12 dict begin /FontType 1 def /FontMatrix [0.001 0 0 0.001 0 0] def "
        "/FontBBox [0 0 1000 1000] def /PaintType 0 def /Encoding StandardEncoding def "
        "/Private 8 dict dup begin /lenIV " +
        std::to_string(lenIV) +
        " def /BlueValues [-15 0 700 715] def /OtherBlues [-250 -240] def /Subrs [" + subrs +
        "] def end def /CharStrings 4 dict dup begin /.notdef <> def /A " + glyph + " def /B " +
        glyph + " def end def currentdict end /T exch definefont " + matrix +
        " setfont { 0 0 moveto (BA) show } stopped pop { (AB) stringwidth } stopped pop "
        "{ newpath 0 0 moveto (B) true charpath pathbbox } stopped pop clear";
    (void)psInterpret(program.data(), static_cast<int32_t>(program.size()),
                      psRunText | psRunResetStacks);
    std::string eexec = "currentfile eexec ";
    eexec.append(reinterpret_cast<const char*>(data), size);
    (void)psInterpret(eexec.data(), static_cast<int32_t>(eexec.size()),
                      psRunText | psRunResetStacks);
    (void)psInterpret("clear (ok) print", -1, psRunText);
    psTerminate();
    // What the pages built (no import owns them here).
    if (gPsImport.result != nullptr) (void)nodeDeleteTree(gPsImport.result);
    psImportDeviceFree();
    return 0;
}
