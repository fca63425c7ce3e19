// The sampled-image engine behind image, imagemask and colorimage: it sets
// up the sample layout and the mapping to the device, then runs the data
// procedures and consumes exactly the bytes the image needs, row range by
// row range. The row transfer into the raster does nothing in this program,
// so an image leaves no geometry; what matters is that the document's data
// is read correctly (the rest is left to the next operator) and that errors
// in it are reported.
#include <cmath>

#include "core/postscript/ps_graphics.h"

namespace {
struct ImageParams {
    int32_t width;
    int32_t height;
    int32_t bits;
    int32_t log2Bits;
    int32_t maxSample;
    int32_t components;
    int32_t procCount;
    int32_t pixelBits;  // of one procedure's data
    int64_t rowBytes;
    int32_t kind;       // -1 sampled, 0 or 1 mask polarity
    float toDevice[6];  // image space to device
    float toImage[6];   // device to image
    int32_t fast;       // 0 general, 1 or -1 unscaled 1-bit, y kept or flipped
    int32_t originX;
    int32_t originY;
    int32_t stepX;  // one device pixel in x, in image space (1/65536)
    int32_t stepY;
};

void psImageRows(int32_t, int32_t, int32_t, int32_t) {}  // the raster receives nothing
void psImageRowsFast(int32_t, int32_t, int32_t) {}

int32_t roundToInt(float v) {
    const double d = std::floor(static_cast<double>(v) + 0.5);
    if (!(d > -2147483648.0 && d < 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

void setUp(ImageParams& ip, const float matrix[6]) {
    static const int32_t kLog2[9] = {3, 0, 1, 3, 2, 3, 3, 3, 3};
    ip.log2Bits = ip.bits >= 1 && ip.bits <= 8 ? kLog2[ip.bits] : 3;
    ip.maxSample = (1 << (1 << ip.log2Bits)) - 1;
    ip.pixelBits = ip.procCount == 1 ? ip.components * ip.bits : ip.bits;
    ip.rowBytes = (static_cast<int64_t>(ip.pixelBits) * ip.width + 7) / 8;
    psCheckInvertible(matrix);
    float inverse[6];
    psMatrixInvert(inverse, matrix);
    psMatrixConcat(ip.toDevice, inverse, gPsG.gs.ctm);
    ip.fast = 0;
    const PsGState& g = gPsG.gs;
    if (!g.clipFlag && ip.components == 1 && ip.bits == 1) {
        const int32_t a = roundToInt(ip.toDevice[0] * ip.width);
        const int32_t b = roundToInt(ip.toDevice[1] * ip.width);
        const int32_t c = roundToInt(ip.toDevice[2] * ip.height);
        const int32_t d = roundToInt(ip.toDevice[3] * ip.height);
        if (a == ip.width && b == 0 && c == 0 && d == ip.height) ip.fast = 1;
        if (a == ip.width && b == 0 && c == 0 && d == -ip.height) ip.fast = -1;
        ip.originX = roundToInt(ip.toDevice[4]);
        ip.originY = roundToInt(ip.toDevice[5]);
        if (ip.originX < 0 || static_cast<int64_t>(ip.originX) + ip.width > g.device.width)
            ip.fast = 0;
    }
    if (ip.fast == 0) {
        const float det = ip.toDevice[0] * ip.toDevice[3] - ip.toDevice[1] * ip.toDevice[2];
        if (det != 0.0f && std::isfinite(det)) {
            psMatrixInvert(ip.toImage, ip.toDevice);
            PsPathElement step{0, 1.0f, 0.0f};
            psDTransform(&step, ip.toImage);
            const double sx = std::trunc(static_cast<double>(step.x) * 65536);
            const double sy = std::trunc(static_cast<double>(step.y) * 65536);
            ip.stepX = std::fabs(sx) < 2147483647.0 ? static_cast<int32_t>(sx) : 0;
            ip.stepY = std::fabs(sy) < 2147483647.0 ? static_cast<int32_t>(sy) : 0;
        }
    }
}

// Runs one data procedure in its own restricted context; returns the
// length of the string it left.
int32_t callDataProc(const PsObject& proc) {
    psPushContext();
    gPs.ctx.flags |= 1;
    psExecute(&proc);
    psPopContext();  // before any check: an error must unwind from the outer context
    if (gPs.osCount == 0) psError(psErrStackUnderflow);
    const PsObject s = *psTop(0);
    if (s.type != psTypeString) psError(psErrTypeCheck);
    if (s.attr & psAttrNoRead) psError(psErrInvalidAccess);
    --gPs.osCount;
    return s.len;
}
}  // namespace

void psImage(int32_t width, int32_t height, int32_t bits, const float matrix[6], int32_t kind,
             int32_t components, int32_t multiple, const PsObject* procs) {
    if (gPs.ctx.flags & 1) psError(psErrUndefined);
    ImageParams ip{};
    ip.width = width;
    ip.height = height;
    ip.bits = bits;
    ip.kind = kind;
    ip.components = components;
    ip.procCount = multiple ? components : 1;
    PsObject proc[4];
    for (int32_t i = 0; i < ip.procCount; ++i) proc[i] = procs[i];
    const int32_t hold = psFlushHold(-1);
    setUp(ip, matrix);
    uint32_t row = 4u * static_cast<uint32_t>(gPsG.gs.device.width > 0 ? gPsG.gs.device.width : 0);
    if (kind == -1 && components == 1) row += 16u * static_cast<uint32_t>(ip.maxSample + 1);
    psScratchReserve(row);
    if (gPs.gDepth < gPsG.colorMark) psColorStateRefresh();
    if (kind != -1) psPreparePaint();  // a sampled image's grey table needs nothing built

    // Consume the data: whole rows where a piece begins at a row start,
    // else up to the end of the row it begins in.
    int64_t y = 0, x = 0;  // the next byte: row and byte within it
    int64_t left = 0;      // bytes left of the current strings
    while (y < ip.height) {
        psStep();
        if (left == 0) {
            int32_t length = -1;
            for (int32_t i = 0; i < ip.procCount; ++i) {
                const int32_t n = callDataProc(proc[i]);
                if (length >= 0 && n != length) psError(psErrRangeCheck);
                length = n;
            }
            if (length == 0) break;
            left = length;
        }
        int64_t piece;
        if (x == 0) {
            const int64_t rows = left / ip.rowBytes;
            piece = rows > 0 ? std::min<int64_t>(rows, ip.height - y) * ip.rowBytes : left;
        } else {
            piece = std::min(left, ip.rowBytes - x);
        }
        const int64_t firstSample = x * 8 >> ip.log2Bits;
        const int64_t endByte = x + piece;
        if (ip.fast != 0)
            psImageRowsFast(static_cast<int32_t>(firstSample), static_cast<int32_t>(y),
                            static_cast<int32_t>(piece));
        else
            psImageRows(static_cast<int32_t>(firstSample), static_cast<int32_t>(y),
                        static_cast<int32_t>(endByte * 8 >> ip.log2Bits),
                        static_cast<int32_t>(y + endByte / ip.rowBytes));
        left -= piece;
        x += piece;
        y += x / ip.rowBytes;
        x %= ip.rowBytes;
    }
    psFlushHold(hold);
}
