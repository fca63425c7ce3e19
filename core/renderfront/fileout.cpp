// Render output to files and memory images (see fileout.h). The output the
// walk context holds between begin and end is the one its output type
// names: a table (Targa, memory image, FLC, JPEG), the bitmap stream, the
// AVI writer of the options, or a QuantFrame for TIM. Rows arrive top row
// first; the bitmap is stored bottom row first, as its header says.
// Bitmaps are written under a temporary name beside the target and renamed
// over it when the picture is complete, so a stopped or failed render
// leaves the user's old file as it was.
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/renderfront/fileout.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/stream.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/render/table.h"
#include "core/renderfront/accbuf.h"
#include "core/renderfront/aviwrite.h"
#include "core/renderfront/imgfile.h"
#include "core/renderfront/imgsession.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/renderout.h"
#include "core/ext/plug.h"
#include "core/renderfront/quant.h"
#include "core/renderfront/render.h"
#include "core/renderfront/walkctx.h"
#include "core/view/view.h"

namespace {
constexpr int32_t kTargaFormat = 9;
constexpr int32_t kPathSize = 300;
// Three combinations matter: 0 is a plain render, kFieldsOn alone is the first field, which goes
// to the spool, and a value with kSecondField is the pass that merges the spool with its own rows.
constexpr uint16_t kFieldsOn = 1, kSecondField = 2;

// The bitmap output: its stream, the final name and the temporary one.
struct BitmapOut {
    FileStream* stream;
    int32_t width, height, rowBytes;
    uint8_t* line;  // one stored row
    char path[kPathSize];
    char temp[kPathSize + 16];
};

void tempPath(char* out, size_t size, const char* name) {
    std::snprintf(out, size, "%s", imgTempPath(name).c_str());
}

// Returns an empty string, not null, when there are no options or no name, so callers can hand the
// result straight to string functions.
const char* outputName(const RenderWalkContext* ctx) {
    const char* name = ctx->options ? atomGetString(ctx->options->file) : nullptr;
    return name ? name : "";
}

// The descriptor holds the address of the row pointer, so the pointer is fetched again on each
// call. Null at either level gives null, which the row callbacks turn into errNullPointer.
uint8_t* rowOf(vlr::ImageDesc* desc) {
    return desc->rowBuffer ? static_cast<uint8_t*>(*desc->rowBuffer) : nullptr;
}

// Compares addresses only and never reads through the argument, so it can be asked about a view
// that has since left the list. Code here calls it before touching ctx->view.
bool viewListed(const View* view) {
    for (const View* v = viewFirst(); v; v = v->next)
        if (v == view) return true;
    return false;
}

// The output's size: the crop window in region renders, else the picture.
void outputSize(const RenderWalkContext* ctx, const vlr::ImageDesc* desc, int32_t* w, int32_t* h) {
    if (ctx->sceneRegion) {
        *w = desc->cropWidth;
        *h = desc->cropHeight;
    } else {
        *w = desc->xRes;
        *h = desc->yRes;
    }
}

// An intermediate pass of motion blur: the rows only add to the sums.
bool intermediatePass(const RenderWalkContext* ctx) {
    const auto* acc = static_cast<const AccumBuffer*>(ctx->accumulation);
    return acc && !(acc->flags & kAccumWrite);
}

// False only for the first field, whose rows are spooled: flags 0 give true, 1 gives false, 3
// gives true.
bool writesOutput(const RenderWalkContext* ctx) {
    return !(ctx->fieldFlags & kFieldsOn) || (ctx->fieldFlags & kSecondField);
}

// Records the code only if no error stands yet, so the first failure is the one reported. The
// returned -1 is what callers pass back as their own failure.
int stopWith(RenderWalkContext* ctx, int32_t code) {
    if (ctx->result >= 0) ctx->result = code;
    return -1;
}

// The name is fixed because two separate passes must meet at the same file: the first field writes
// it, the second reads it and then deletes it.
int32_t spoolPath(char* out, size_t size) {
    tempPath(out, size, "vxfrend.tmp");
    return 0;
}

// A table of the session's context, created for writing.
vlr::Table* newOutputTable(RenderWalkContext* ctx, int32_t format, const char* name, int32_t w,
                           int32_t h, const char* options, const vlr::ImageDesc* desc,
                           bool header) {
    // The FLC and JPEG cases pass the result of imgSessionFindFormat straight in, so a negative
    // index is refused here.
    if (!ctx->session || format < 0) return nullptr;
    vlr::Table* t = nullptr;
    if (vlr::newTableObject(&t, ctx->session->context, vlr::kFileResident) != 0) return nullptr;
    const int32_t res[2] = {w, h};
    if (vlr::CreateTable(t, vlr::kDataRGBA8, res, format, name, vlr::kAccessWrite, options) != 0) {
        (void)vlr::releaseTable(t);
        return nullptr;
    }
    const int32_t extent[2] = {int32_t(desc->pixelAspectX), int32_t(desc->pixelAspectY)};
    // The aspect is optional: a value that becomes zero or negative as an integer is skipped, and
    // a failure to set it does not fail the table.
    if (extent[0] > 0 && extent[1] > 0) (void)vlr::setTableAspect(t, extent);
    // Targa and JPEG tables write their header in their close step, which
    // readies them for rows.
    if (header && vlr::closeTable(t) != 0) {
        (void)vlr::releaseTable(t);
        return nullptr;
    }
    return t;
}

int32_t putTableRow(vlr::Table* t, const uint8_t* px, int32_t width, int32_t r) {
    const int32_t pos[2] = {0, r};
    int32_t n = 0;
    // A run counts as written only when the table took all the pixels, so a short write is a
    // failure even if the call itself returned 0.
    return t->putRun(t, pos, width, &n, const_cast<uint8_t*>(px)) == 0 && n == width ? 0 : -1;
}

// The Targa written uncompressed into "brentemp.tga", copied compressed
// into the output file, last row first.
int32_t compressTarga(RenderWalkContext* ctx, const vlr::ImageDesc* desc) {
    statusShowMessage(kStrCompressing);
    char temp[kPathSize];
    tempPath(temp, sizeof temp, "brentemp.tga");
    int32_t w, h;
    outputSize(ctx, desc, &w, &h);
    vlr::Table* in = nullptr;
    // Starts as failure, so an input that won't open, a missing output table and a failed
    // allocation all return 1 without code of their own.
    int32_t rc = 1;
    if (vlr::newTableObject(&in, ctx->session->context, vlr::kFileResident) == 0 &&
        vlr::openTable(in, vlr::kDataRGBA8, nullptr, temp, vlr::kAccessRead, nullptr) == 0) {
        const char* opts =
            ctx->options->pixelDepth == 24 ? "pixeldepth=24 compress=1" : "compress=1";
        vlr::Table* out =
            newOutputTable(ctx, kTargaFormat, outputName(ctx), w, h, opts, desc, true);
        auto* row = static_cast<uint8_t*>(std::malloc(size_t(w) * 4));
        if (out && row) {
            rc = 0;
            // Stops at the first row that can't be read or written whole. Each row keeps its index
            // y, so only the order changes, not the picture's orientation.
            for (int32_t y = h - 1; y >= 0 && rc == 0; --y) {
                const int32_t pos[2] = {0, y};
                int32_t n = 0;
                rc = in->getRun(in, pos, w, &n, row) == 0 && n == w ? 0 : 1;
                if (rc == 0) rc = putTableRow(out, row, w, y) == 0 ? 0 : 1;
            }
        }
        std::free(row);
        if (out) (void)vlr::releaseTable(out);
    }
    if (in) (void)vlr::releaseTable(in);
    // The temporary file goes whether or not the copy worked, and only after the table reading it
    // has been released.
    unlink(temp);
    return rc;
}

void closeBitmap(BitmapOut* b, bool keep) {
    // The error state must be read before strmClose, because the stream can't be asked afterwards.
    const bool written = b->stream && strmGetError(b->stream) == 0;
    strmClose(b->stream);
    // The rename happens only for a wanted bitmap with no stream error. In every other case, a
    // failed rename included, the temporary file is removed and the target is not touched.
    if (!(keep && written && std::rename(b->temp, b->path) == 0)) unlink(b->temp);
    std::free(b->line);
    std::free(b);
}

// Rows outside the bitmap are dropped and wide rows are cut to its width. Write errors are not
// returned: outPutRow asks the stream for them after the call.
void putBitmapRow(BitmapOut* b, const uint8_t* px, int32_t width, int32_t r) {
    if (r < 0 || r >= b->height) return;
    uint8_t* line = b->line;
    const int32_t n = width < b->width ? width : b->width;
    for (int32_t x = 0; x < n; ++x) {
        // Incoming pixels are four bytes in red, green, blue, alpha order. The bitmap stores blue,
        // green, red, and alpha is dropped.
        line[3 * x] = px[4 * x + 2];
        line[3 * x + 1] = px[4 * x + 1];
        line[3 * x + 2] = px[4 * x];
    }
    // Skips the 54 header bytes and counts rows from the bottom. With height 4 and rowBytes 16,
    // row 0 lands at 54 + 3 * 16 = 102 and row 3 at 54.
    const int32_t at = 54 + (b->height - 1 - r) * b->rowBytes;
    if (strmSeek(b->stream, at, SEEK_SET) >= 0) (void)strmWrite(b->stream, line, b->rowBytes);
}

void putTimRow(QuantFrame* f, const uint8_t* px, int32_t width, int32_t r) {
    if (r < 0 || r >= f->height) return;
    const int32_t n = width < f->width ? width : f->width;
    // The frame keeps red, green and blue in separate planes with one entry per pixel, so row 2 of
    // a frame 100 wide starts at entry 200 in each.
    const size_t base = size_t(r) * size_t(f->width);
    for (int32_t x = 0; x < n; ++x) {
        f->red[base + x] = px[4 * x];
        f->green[base + x] = px[4 * x + 1];
        f->blue[base + x] = px[4 * x + 2];
    }
}

// Shows a row in the view, centred or decimated.
void showRow(RenderWalkContext* ctx, const vlr::ImageDesc* desc, const uint8_t* px) {
    const int32_t viewRow = outViewRowNext(ctx, desc->yRes);
    View* v = ctx->view;
    // A negative view row means that this picture row is not drawn. The list test comes before
    // v->driver is read, since the view may no longer exist.
    if (viewRow >= 0 && v && viewListed(v) && v->driver)
        outPutViewRow(ctx, px, desc->xRes, v->driver, viewRow);
}

int32_t openSpool(RenderWalkContext* ctx, const char* mode) {
    char path[kPathSize];
    (void)spoolPath(path, sizeof path);
    FileStream* s = nullptr;
    const int32_t rc = strmOpen(&s, path, mode);
    ctx->spool = s;
    return rc < 0 ? -1 : 0;
}

void closeSpool(RenderWalkContext* ctx, bool remove) {
    if (!ctx->spool) return;
    strmClose(static_cast<FileStream*>(ctx->spool));
    ctx->spool = nullptr;
    // Removal is asked for only after the second field. After the first, the file must stay on
    // disk for the next pass.
    if (remove) {
        char path[kPathSize];
        (void)spoolPath(path, sizeof path);
        unlink(path);
    }
}

// Steps common to both begin callbacks: the output or the spool, the view
// rows, the message and the first background row.
int beginOutput(vlr::ImageDesc* desc, bool checkOptions) {
    RenderWalkContext* ctx = renderWalkOf(desc);
    if (checkOptions && !ctx->options) return -1;
    if (ctx->view && viewListed(ctx->view)) ctx->view->renderFlags |= kViewRendering;
    ctx->outputType = ctx->options ? ctx->options->outputType : 0;
    if (!intermediatePass(ctx)) {
        if (writesOutput(ctx)) {
            // The second field needs both files: the spool of the first field to read from and the
            // real output to write to.
            if ((ctx->fieldFlags & kSecondField) && openSpool(ctx, "rb") != 0) return -1;
            if (outOpenByType(ctx, desc) != 0) return -1;
        } else if (openSpool(ctx, "wb") != 0) {
            return -1;
        }
    }
    outViewRowsBegin(ctx, desc->yRes);
    // A region render starts at the crop's top row, so the view's row counter must start there too
    // and not at 0.
    if (ctx->sceneRegion) ctx->viewRow = desc->cropY;
    if (ctx->options && ctx->options->frameRange)
        statusShowMessageFloats(kStrRenderingFrame, float(ctx->options->currentFrame), 0.0f);
    else
        statusShowMessage(kStrRenderingFile);
    // The row buffer has to hold the background before row 0 is rendered. Later rows are filled at
    // the end of each row callback.
    if (uint8_t* row = rowOf(desc)) outFillBackground(ctx, row, desc->xRes, 0);
    return 0;
}

// Steps 2-5 of a row: the sums of motion blur, the fields and the output.
int writeRow(RenderWalkContext* ctx, vlr::ImageDesc* desc, uint8_t* px, int32_t r) {
    if (auto* acc = static_cast<AccumBuffer*>(ctx->accumulation)) {
        if (accbufAddRow(acc, px, 0, r, desc->xRes, desc->xRes) < 0) return stopWith(ctx, -1);
        if (!(acc->flags & kAccumWrite)) return 0;
    }
    // Spooled rows are always the full picture width, even in region renders. The crop is applied
    // only on the way to the output, so both passes agree on the row size.
    const int32_t rowBytes = desc->xRes * 4;
    if ((ctx->fieldFlags & kFieldsOn) && !(ctx->fieldFlags & kSecondField)) {
        auto* spool = static_cast<FileStream*>(ctx->spool);
        if (!spool || strmWrite(spool, px, rowBytes) < 0) return stopWith(ctx, -1);
        return 0;
    }
    if (ctx->fieldFlags & kSecondField) {
        // Odd rows come from the first field, even rows from this one.
        auto* spool = static_cast<FileStream*>(ctx->spool);
        if (!spool) return stopWith(ctx, -1);
        // Every row moves the spool on by exactly rowBytes, by reading or by skipping, so rows
        // must arrive once each and in order. Row 0 skips 0 to rowBytes and keeps its own pixels;
        // row 1 reads the next rowBytes over px.
        if (r & 1) {
            if (strmRead(spool, px, rowBytes) < 0) return stopWith(ctx, -1);
        } else if (strmSeek(spool, rowBytes, SEEK_CUR) < 0) {
            return stopWith(ctx, -1);
        }
    }
    int32_t width = desc->xRes, index = r;
    if (ctx->sceneRegion) {
        width = desc->cropWidth;
        // The output file has only the rows of the crop, so with cropY 40 picture row 40 becomes
        // output row 0.
        index = r - desc->cropY;
    }
    if (outPutRow(ctx, desc, px, width, index) != 0) return stopWith(ctx, -1);
    return 0;
}

// The end shared by both sets: the spool and the output are closed.
void closeOutputs(RenderWalkContext* ctx, vlr::ImageDesc* desc) {
    if (intermediatePass(ctx)) return;
    if (writesOutput(ctx)) {
        closeSpool(ctx, (ctx->fieldFlags & kSecondField) != 0);
        (void)outCloseByType(ctx, desc);
    } else {
        closeSpool(ctx, false);
    }
}

void endView(RenderWalkContext* ctx) {
    if (ctx->view && viewListed(ctx->view))
        ctx->view->renderFlags &= uint16_t(~(kViewRendering | kViewStopRender));
}

bool stopAsked(const RenderWalkContext* ctx) {
    return appCheckAbort(0) ||
           (ctx->view && viewListed(ctx->view) && (ctx->view->renderFlags & kViewStopRender));
}
}  // namespace

// On success ctx->output owns the new BitmapOut until outCloseByType takes it. On failure
// everything made so far is released and ctx->output is not set.
int32_t bmpWriteHeader(vlr::ImageDesc* desc, const char* path, RenderWalkContext* ctx) {
    int32_t w, h;
    outputSize(ctx, desc, &w, &h);
    auto* b = static_cast<BitmapOut*>(std::calloc(1, sizeof(BitmapOut)));
    if (!b || w < 1 || h < 1) {
        std::free(b);
        return kErrBitmapCreate;
    }
    b->width = w;
    b->height = h;
    // Bitmap rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes
    // (15 + 3) & ~3 = 16. The line buffer starts zeroed and pixels never reach the padding, so it
    // is stored as zeros.
    b->rowBytes = (w * 3 + 3) & ~3;
    b->line = static_cast<uint8_t*>(std::calloc(size_t(b->rowBytes), 1));
    if (!b->line) {
        std::free(b);
        return kErrBitmapCreate;
    }
    std::snprintf(b->path, sizeof b->path, "%s", path);
    if (strmCreateBeside(&b->stream, b->path, b->temp, sizeof b->temp) < 0) {
        std::free(b->line);
        std::free(b);
        return kErrBitmapCreate;
    }
    const uint32_t image = uint32_t(b->rowBytes) * uint32_t(h);
    uint8_t head[54] = {'B', 'M'};
    // Header numbers are stored low byte first, one byte at a time, so the result doesn't depend
    // on the machine's byte order or on alignment.
    auto put16 = [&head](int at, uint32_t v) {
        head[at] = uint8_t(v);
        head[at + 1] = uint8_t(v >> 8);
    };
    auto put32 = [&](int at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    put32(2, image + 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    // A positive height in a bitmap header means bottom row first, which is the order putBitmapRow
    // stores. The two must change together.
    put32(22, uint32_t(h));
    put16(26, 1);
    put16(28, 24);
    put32(34, image);
    if (strmWrite(b->stream, head, sizeof head) < 0) {
        closeBitmap(b, false);
        return kErrBitmapCreate;
    }
    ctx->output = b;
    return 0;
}

int32_t outOpenByType(RenderWalkContext* ctx, vlr::ImageDesc* desc) {
    RenderOutputOptions* o = ctx->options;
    int32_t w, h;
    outputSize(ctx, desc, &w, &h);
    // Cleared first, so a failed open leaves null behind and the close step has nothing stale to
    // release.
    ctx->output = nullptr;
    switch (ctx->outputType) {
        case kOutTarga: {
            char name[kPathSize];
            // With this flag the rows go to a temporary Targa, and the user's file is made from it
            // by compressTarga when the output is closed.
            if (ctx->targaFlags & 1)
                tempPath(name, sizeof name, "brentemp.tga");
            else
                std::snprintf(name, sizeof name, "%s", outputName(ctx));
            const char* opts = o && o->pixelDepth == 32 ? nullptr : "pixeldepth=24";
            ctx->output = newOutputTable(ctx, kTargaFormat, name, w, h, opts, desc, true);
            return ctx->output ? 0 : -1;
        }
        case kOutBitmap:
            return bmpWriteHeader(desc, outputName(ctx), ctx) == 0 ? 0 : -1;
        case kOutAvi:
            // Nothing is put in ctx->output for AVI: the writer is reached through the options in
            // the row and close steps.
            return o ? 0 : -1;
        case kOutMemory:
            if (!o || !o->memoryTable) return -1;
            // Borrowed from the options, not created here, which is why outCloseByType has no
            // release for this type.
            ctx->output = o->memoryTable;
            return 0;
        case kOutTim: {
            // Depth 4 asks for 16 colours, depth 8 for 255, and depth 15 passes 0. Other depths
            // also get 0 but are refused on the next line.
            const uint16_t colours = o->pixelDepth == 4 ? 16 : o->pixelDepth == 8 ? 255 : 0;
            if (o->pixelDepth != 4 && o->pixelDepth != 8 && o->pixelDepth != 15) return -1;
            QuantFrame* f = nullptr;
            if (quantFrameCreate(&f, int16_t(w), int16_t(h), colours,
                                 svGet(kStateRenderFlags) & 1) != 0)
                return -1;
            ctx->output = f;
            return 0;
        }
        case kOutFlc: {
            const char* name = outputName(ctx);
            ctx->output =
                newOutputTable(ctx, imgSessionFindFormat(ctx->session, "FLC"),
                               *name ? name : "brenmoor.flc", w, h, "pixeldepth=24", desc, false);
            return ctx->output ? 0 : -1;
        }
        case kOutJpeg: {
            char opts[32];
            // The text fits whatever the number: 8 characters, at most 11 for a 32-bit integer and
            // the terminator make 20 of the 32 bytes.
            std::snprintf(opts, sizeof opts, "quality=%d", ctx->jpegQuality);
            ctx->output = newOutputTable(ctx, imgSessionFindFormat(ctx->session, "JPG"),
                                         outputName(ctx), w, h, opts, desc, true);
            return ctx->output ? 0 : -1;
        }
        default:
            return -1;
    }
}

int32_t outPutRow(RenderWalkContext* ctx, vlr::ImageDesc* desc, uint8_t* row, int32_t width,
                  int32_t rowIndex) {
    // A region's pixels stand at their own columns of the full-width row.
    const uint8_t* px = ctx->sceneRegion ? row + 4 * desc->cropX : row;
    switch (ctx->outputType) {
        case kOutAvi:
            return aviWriterPutRow(ctx->options, width, rowIndex, px) < 0 ? -1 : 0;
        case kOutTarga:
        case kOutMemory:
        case kOutFlc:
        case kOutJpeg: {
            auto* t = static_cast<vlr::Table*>(ctx->output);
            return t ? putTableRow(t, px, width, rowIndex) : -1;
        }
        case kOutBitmap:
            if (!ctx->output) return -1;
            putBitmapRow(static_cast<BitmapOut*>(ctx->output), px, width, rowIndex);
            // Also catches the errors that putBitmapRow leaves unreported, so a full disk stops
            // the render at the row where the stream notices it.
            return strmGetError(static_cast<BitmapOut*>(ctx->output)->stream) == 0 ? 0 : -1;
        case kOutTim:
            if (!ctx->output) return -1;
            putTimRow(static_cast<QuantFrame*>(ctx->output), px, width, rowIndex);
            return 0;
        default:
            return -1;
    }
}

int32_t outCloseByType(RenderWalkContext* ctx, vlr::ImageDesc* desc) {
    void* out = ctx->output;
    // Detached before any release, so a second close finds null and can't free the same output
    // twice.
    ctx->output = nullptr;
    // Decides whether a bitmap replaces the target, a TIM is written and a Targa is compressed.
    // Errors recorded by stopWith count, as does the abort flag.
    const bool complete = ctx->result >= 0 && !renderAbortFlag();
    switch (ctx->outputType) {
        case kOutTarga:
            if (out) (void)vlr::releaseTable(static_cast<vlr::Table*>(out));
            // Must follow the release above, since the temporary file is opened again for reading.
            if (ctx->options && complete && (ctx->targaFlags & 1)) return compressTarga(ctx, desc);
            return out ? 0 : 1;
        case kOutBitmap:
            if (out) closeBitmap(static_cast<BitmapOut*>(out), complete);
            return 0;
        case kOutAvi:
            if (const int32_t rc = aviWriterWriteFrame(ctx->options); rc != 0) {
                if (ctx->result >= 0) ctx->result = rc;
                return 1;
            }
            return 0;
        case kOutTim: {
            if (!out) return 1;
            // timWriteFile frees the frame whatever happens.
            if (!complete) {
                quantFrameFree(static_cast<QuantFrame*>(out));
                return 0;
            }
            if (const int32_t rc = timWriteFile(static_cast<QuantFrame*>(out), outputName(ctx));
                rc != 0) {
                // A failure while closing is recorded only if the render had none, so it doesn't
                // hide the earlier cause.
                if (ctx->result >= 0) ctx->result = rc;
                return 1;
            }
            return 0;
        }
        case kOutFlc:
        case kOutJpeg:
            if (out) (void)vlr::releaseTable(static_cast<vlr::Table*>(out));
            return 0;
        default:
            return 0;
    }
}

int fileOutBegin(vlr::ImageDesc* desc) {
    return beginOutput(desc, true);
}

// Rows are numbered from 1 here, while everything below counts from 0. The first call has row 1:
// it writes and shows index 0, then fills the background for index 1.
int fileOutRow(vlr::ImageDesc* desc, int32_t row, int32_t height) {
    RenderWalkContext* ctx = renderWalkOf(desc);
    uint8_t* px = rowOf(desc);
    if (!px) return stopWith(ctx, errNullPointer);
    // Tested before the row is used, so a cancelled render writes nothing more, and the recorded
    // code makes the close step treat the output as incomplete.
    if (stopAsked(ctx)) return stopWith(ctx, errCancelled);
    outProgress(ctx, row, height);
    if (int rc = writeRow(ctx, desc, px, row - 1); rc != 0) return rc;
    showRow(ctx, desc, px);
    outFillBackground(ctx, px, desc->xRes, row);
    return 0;
}

int fileOutEnd(vlr::ImageDesc* desc) {
    RenderWalkContext* ctx = renderWalkOf(desc);
    endView(ctx);
    closeOutputs(ctx, desc);
    return 0;
}

int filterOutBegin(vlr::ImageDesc* desc) {
    return beginOutput(desc, false);
}

// Writes nothing to the output. It collects the picture in the filter buffers, and filterOutEnd
// sends it on through filteredRowWriter once all rows are there.
int filterOutRow(vlr::ImageDesc* desc, int32_t row, int32_t height) {
    RenderWalkContext* ctx = renderWalkOf(desc);
    uint8_t* px = rowOf(desc);
    if (!px) return stopWith(ctx, errNullPointer);
    if (stopAsked(ctx)) return stopWith(ctx, errCancelled);
    outProgress(ctx, row, height);
    const int32_t r = row - 1, w = desc->xRes;
    if (ctx->filterRgb && ctx->filterAlpha && r >= 0 && r <= desc->yRes) {
        // Colour is packed three bytes to a pixel and alpha has a buffer of its own: at width 100,
        // row 2 starts at byte 600 in the first and 200 in the second.
        uint8_t* rgb = ctx->filterRgb + size_t(r) * size_t(w) * 3;
        uint8_t* alpha = ctx->filterAlpha + size_t(r) * size_t(w);
        for (int32_t x = 0; x < w; ++x) {
            rgb[3 * x] = px[4 * x];
            rgb[3 * x + 1] = px[4 * x + 1];
            rgb[3 * x + 2] = px[4 * x + 2];
            alpha[x] = px[4 * x + 3];
        }
    }
    // The view shows the unfiltered row for now; filteredRowWriter can draw it again later.
    showRow(ctx, desc, px);
    outFillBackground(ctx, px, w, row);
    return 0;
}

int filterOutEnd(vlr::ImageDesc* desc) {
    RenderWalkContext* ctx = renderWalkOf(desc);
    endView(ctx);
    int rc = 0;
    // A failed or aborted render has an incomplete picture in the buffers, so the filters are
    // skipped, but the outputs are still closed below.
    if (ctx->result >= 0 && !renderAbortFlag()) {
        const int32_t r =
            plugRunPostFilters(filteredRowWriter, ctx, renderSelectionMask, ctx, ctx->filterRgb, 3,
                               ctx->outDesc.desc.xRes, ctx->outDesc.desc.yRes);
        if (r < 0) rc = stopWith(ctx, r);
    }
    // Must come after the filters, whose rows go into these outputs. A filter error is already in
    // ctx->result by now, so a bitmap is then discarded.
    closeOutputs(ctx, desc);
    return rc;
}

// A negative index carries no pixels: it restarts the view rows, which the unfiltered pass has
// already run through. For real rows, a zero write flag means show only. Indexes count from 0,
// unlike those of the row callbacks.
int32_t filteredRowWriter(void* walkContext, uint8_t* row, int32_t rowIndex, int32_t write) {
    auto* ctx = static_cast<RenderWalkContext*>(walkContext);
    vlr::ImageDesc* desc = &ctx->outDesc.desc;
    if (rowIndex < 0) {
        outViewRowsBegin(ctx, desc->yRes);
        if (ctx->sceneRegion) ctx->viewRow = desc->cropY;
        return 0;
    }
    if (write && ctx->options && writeRow(ctx, desc, row, rowIndex) != 0) return -1;
    showRow(ctx, desc, row);
    return 0;
}
