// JPEG images (".jpg") over libjpeg: read and written as tables of data
// type 0 (alpha 255 on reading, dropped on writing) or 11. The file always
// holds three-component RGB. Access is sequential: a read takes the whole
// image in one request, writes come row by row from the top.
//
// Every library call sequence runs under the record's recovery point: the
// library's error exit returns there by longjmp, and the operation fails with
// READ_ERROR or WRITE_ERROR. The functions that set the recovery point hold
// no objects with destructors, so the jump skips nothing that must run.
//
// A header is believed only as far as the file could hold its picture:
// Huffman-coded data spends at least one bit on every block of a component
// (its DC code), so a file of n bytes cannot fill more than 8n blocks of the
// component with the fewest. Arithmetic coding has no such floor; its
// pictures are bounded by the tables' pixel limit alone.
//
// A compressed file that was not finished (fewer rows than its height) is
// removed on close rather than left truncated under the user's name.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <sys/stat.h>

#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/render/table.h"
#include "core/renderfront/imgdrivers.h"
#include "core/renderfront/imgfile.h"

using namespace vlr;

namespace {

constexpr uint32_t kTableSequential = 0x20;

struct JpegState {
    jpeg_error_mgr errors;
    bool inLibrary;
    std::jmp_buf recovery;
    jpeg_compress_struct* compressor;
    jpeg_decompress_struct* decompressor;
    int32_t width, height;
    int32_t nextRow;
    bool started;
    FILE* file;
    char* fileName;  // kept to remove an unfinished output
    uint8_t* rowBuffer;
    JSAMPROW rowPointer;
    int32_t quality;
};

JpegState* stateOf(Table* t) {
    return static_cast<JpegState*>(t->formatData);
}

RenderStatus err(RenderStatus code) {
    return rsTableError | code;
}

void outputMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    char title[80];
    resLoadString(kStrJpegError, title, sizeof title);
    msgBoxInfoFmt(title, "%s", text);
}

// The error manager is the record's first member, so the library's error
// pointer is the record.
[[noreturn]] void errorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    JpegState* st = reinterpret_cast<JpegState*>(cinfo->err);
    std::longjmp(st->recovery, 1);
}

RenderStatus jpegOpen(Table* t, const char* searchPath, const char* name, uint32_t flags,
                      const char* options) {
    if (flags & kAccessReadWrite) return err(rsNotSupported);
    const char* mode = (flags & (kAccessWrite | kAccessCreate)) ? "wb" : "rb";
    FILE* f = nullptr;
    if (RenderStatus rc = imgOpenFile(searchPath, name, flags, mode, &f); rc != 0) return rc;
    auto* st = static_cast<JpegState*>(std::calloc(1, sizeof(JpegState)));
    char* kept = mode[0] == 'w' ? strdup(name) : nullptr;
    if (st == nullptr || (mode[0] == 'w' && kept == nullptr)) {
        std::fclose(f);
        std::free(st);
        std::free(kept);
        return err(rsNoMemory);
    }
    st->file = f;
    st->fileName = kept;
    jpeg_std_error(&st->errors);
    st->errors.error_exit = errorExit;
    st->errors.output_message = outputMessage;
    st->quality = 75;
    for (const char* p = options; p != nullptr && *p != '\0';) {
        while (*p == ' ') ++p;
        if (std::strncmp(p, "quality=", 8) == 0) {
            st->quality = std::atoi(p + 8);
            break;
        }
        p = std::strchr(p, ' ');
    }
    t->formatData = st;
    return 0;
}

// The library part of reading the header; false when the library failed.
// Rows come out in the table's own pixel form: three bytes, or four with
// the library filling the fourth with 255.
bool startDecompressor(JpegState* st, J_COLOR_SPACE outSpace) {
    jpeg_decompress_struct* d = st->decompressor;
    if (setjmp(st->recovery) != 0) {
        st->inLibrary = false;
        return false;
    }
    st->inLibrary = true;
    jpeg_create_decompress(d);
    d->err = &st->errors;
    jpeg_stdio_src(d, st->file);
    jpeg_read_header(d, TRUE);
    d->out_color_space = outSpace;
    jpeg_calc_output_dimensions(d);
    st->inLibrary = false;
    return true;
}

// True when the file's bytes could hold the blocks its header claims.
bool dataCanFill(const jpeg_decompress_struct* d, FILE* f) {
    if (d->arith_code) return true;
    struct stat info {};
    if (fstat(fileno(f), &info) != 0) return false;
    int64_t fewest = -1;
    for (int c = 0; c < d->num_components; ++c) {
        const int64_t blocks = static_cast<int64_t>(d->comp_info[c].width_in_blocks) *
                               d->comp_info[c].height_in_blocks;
        if (fewest < 0 || blocks < fewest) fewest = blocks;
    }
    return fewest <= static_cast<int64_t>(info.st_size) * 8;
}

RenderStatus jpegReadHeader(Table* t) {
    JpegState* st = stateOf(t);
    st->decompressor =
        static_cast<jpeg_decompress_struct*>(std::calloc(1, sizeof(jpeg_decompress_struct)));
    if (st->decompressor == nullptr) return err(rsNoMemory);
    st->decompressor->err = &st->errors;
    if (!startDecompressor(st, t->dataType == kDataRGBA8 ? JCS_EXT_RGBA : JCS_RGB))
        return err(rsReadError);
    const jpeg_decompress_struct* d = st->decompressor;
    if (!dataCanFill(d, st->file)) return err(rsBadFile);
    st->width = static_cast<int32_t>(d->output_width);
    st->height = static_cast<int32_t>(d->output_height);
    const int32_t res[2] = {st->width, st->height};
    // The extent carries the pixel aspect of the JFIF densities; without a
    // vertical density the image is taken as square-pixelled.
    int32_t extent[2] = {st->width, st->height};
    if (d->Y_density != 0)
        extent[1] =
            static_cast<int32_t>(static_cast<double>(d->X_density) / d->Y_density * st->height);
    setTableResolution(t, res);
    setTableAspect(t, extent);
    t->flags |= kTableSequential | kTableOpaque;
    return 0;
}

RenderStatus ensureRowBuffer(JpegState* st) {
    if (st->rowBuffer == nullptr) {
        st->rowBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(st->width) * 3));
        if (st->rowBuffer == nullptr) return err(rsNoMemory);
        st->rowPointer = st->rowBuffer;
    }
    return 0;
}

// Decodes rows into out (elem bytes per pixel, the library's output form):
// rows go straight into the caller's buffer, several at a call. False when
// the library failed or the source ran dry.
bool decodeRows(JpegState* st, int32_t rows, int elem, uint8_t* out, int32_t* countDone) {
    jpeg_decompress_struct* d = st->decompressor;
    if (setjmp(st->recovery) != 0) {
        st->inLibrary = false;
        return false;
    }
    st->inLibrary = true;
    if (!st->started) {
        jpeg_start_decompress(d);
        st->started = true;
    }
    const size_t stride = static_cast<size_t>(st->width) * static_cast<size_t>(elem);
    for (int32_t i = 0; i < rows;) {
        JSAMPROW batch[8];
        const int32_t want = rows - i < 8 ? rows - i : 8;
        for (int32_t k = 0; k < want; ++k) batch[k] = out + static_cast<size_t>(i + k) * stride;
        const auto got =
            static_cast<int32_t>(jpeg_read_scanlines(d, batch, static_cast<JDIMENSION>(want)));
        if (got < 1) break;  // a suspended source: the rows stay unread
        i += got;
        *countDone += got * st->width;
        st->nextRow += got;
    }
    st->inLibrary = false;
    return *countDone == rows * st->width;
}

RenderStatus readRows(Table* t, const int32_t* pos, int32_t count, int32_t* countDone, void* buffer,
                      int elem) {
    JpegState* st = stateOf(t);
    *countDone = 0;
    if (static_cast<int64_t>(count) != static_cast<int64_t>(st->width) * st->height)
        return rsNeedsMemResident;
    if (st->decompressor->jpeg_color_space == JCS_GRAYSCALE) {
        msgBoxInfo(kStrJpegError, kStrJpegGrayscale);
        stateSet(kStateTextureName, 0);
        svSet(kStateTextureFlags, 0);
        return 0;
    }
    if (pos[0] != 0 || st->width == 0 || count % st->width != 0 || pos[1] != st->nextRow)
        return err(rsReadError);
    const int32_t rows = count / st->width;
    if (pos[1] + rows > st->height) return err(rsReadError);
    if (!decodeRows(st, rows, elem, static_cast<uint8_t*>(buffer), countDone))
        return err(rsReadError);
    return 0;
}

RenderStatus jpegRead4(Table* t, const int32_t* pos, int32_t count, int32_t* countDone,
                       void* buffer) {
    return readRows(t, pos, count, countDone, buffer, 4);
}

RenderStatus jpegRead3(Table* t, const int32_t* pos, int32_t count, int32_t* countDone,
                       void* buffer) {
    return readRows(t, pos, count, countDone, buffer, 3);
}

bool startCompressor(JpegState* st) {
    jpeg_compress_struct* c = st->compressor;
    if (setjmp(st->recovery) != 0) {
        st->inLibrary = false;
        return false;
    }
    st->inLibrary = true;
    jpeg_create_compress(c);
    c->err = &st->errors;
    jpeg_stdio_dest(c, st->file);
    c->image_width = static_cast<JDIMENSION>(st->width);
    c->image_height = static_cast<JDIMENSION>(st->height);
    c->input_components = 3;
    c->in_color_space = JCS_RGB;
    jpeg_set_defaults(c);
    jpeg_set_quality(c, static_cast<int16_t>(st->quality), TRUE);
    st->inLibrary = false;
    return true;
}

RenderStatus jpegWriteHeader(Table* t) {
    JpegState* st = stateOf(t);
    if (t->maxDim != 1) return err(rsNotSupported);
    // closeTable asks again after the rows; a read table has no header to write.
    if (st->compressor != nullptr || st->decompressor != nullptr) return 0;
    st->width = t->resolution[0];
    st->height = t->resolution[1];
    st->compressor =
        static_cast<jpeg_compress_struct*>(std::calloc(1, sizeof(jpeg_compress_struct)));
    if (st->compressor == nullptr) return err(rsNoMemory);
    st->compressor->err = &st->errors;
    if (!startCompressor(st)) return err(rsWriteError);
    return 0;
}

bool encodeRows(JpegState* st, int32_t rows, int elem, const uint8_t* in, int32_t* countDone) {
    jpeg_compress_struct* c = st->compressor;
    if (setjmp(st->recovery) != 0) {
        st->inLibrary = false;
        return false;
    }
    st->inLibrary = true;
    if (!st->started) {
        jpeg_start_compress(c, TRUE);
        st->started = true;
    }
    for (int32_t i = 0; i < rows; ++i) {
        uint8_t* dst = st->rowBuffer;
        const uint8_t* src = in + static_cast<size_t>(i) * st->width * elem;
        for (int32_t x = 0; x < st->width; ++x, dst += 3, src += elem) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
        jpeg_write_scanlines(c, &st->rowPointer, 1);
        *countDone += st->width;
        st->nextRow += 1;
    }
    st->inLibrary = false;
    return true;
}

RenderStatus writeRows(Table* t, const int32_t* pos, int32_t count, int32_t* countDone,
                       void* buffer, int elem) {
    JpegState* st = stateOf(t);
    *countDone = 0;
    if (st->compressor == nullptr)
        if (RenderStatus rc = jpegWriteHeader(t); rc != 0) return rc;
    if (RenderStatus rc = ensureRowBuffer(st); rc != 0) return rc;
    if (pos[0] != 0 || st->width == 0 || count % st->width != 0 || pos[1] != st->nextRow)
        return err(rsWriteError);
    const int32_t rows = count / st->width;
    if (pos[1] + rows > st->height) return err(rsWriteError);
    if (!encodeRows(st, rows, elem, static_cast<const uint8_t*>(buffer), countDone))
        return err(rsWriteError);
    return 0;
}

RenderStatus jpegWrite4(Table* t, const int32_t* pos, int32_t count, int32_t* countDone,
                        void* buffer) {
    return writeRows(t, pos, count, countDone, buffer, 4);
}

RenderStatus jpegWrite3(Table* t, const int32_t* pos, int32_t count, int32_t* countDone,
                        void* buffer) {
    return writeRows(t, pos, count, countDone, buffer, 3);
}

RenderStatus jpegFlush(Table* t) {
    JpegState* st = stateOf(t);
    if (st != nullptr && st->file != nullptr) std::fflush(st->file);
    return 0;
}

// Finishes and destroys the library objects; false when the library failed.
bool finishLibrary(JpegState* st, bool* finished) {
    if (setjmp(st->recovery) != 0) {
        st->inLibrary = false;
        if (st->compressor != nullptr) jpeg_destroy_compress(st->compressor);
        if (st->decompressor != nullptr) jpeg_destroy_decompress(st->decompressor);
        return false;
    }
    st->inLibrary = true;
    const bool complete = st->started && st->nextRow == st->height;
    if (st->compressor != nullptr) {
        if (complete) jpeg_finish_compress(st->compressor);
        *finished = complete;
        jpeg_destroy_compress(st->compressor);
    }
    if (st->decompressor != nullptr) {
        if (complete) jpeg_finish_decompress(st->decompressor);
        jpeg_destroy_decompress(st->decompressor);
    }
    st->inLibrary = false;
    return true;
}

RenderStatus jpegClose(Table* t) {
    JpegState* st = stateOf(t);
    if (st == nullptr) return 0;
    bool finished = false;
    const bool ok = finishLibrary(st, &finished);
    const bool failed = std::fclose(st->file) != 0;
    if (st->fileName != nullptr && (!finished || failed || !ok)) std::remove(st->fileName);
    std::free(st->fileName);
    std::free(st->rowBuffer);
    std::free(st->compressor);
    std::free(st->decompressor);
    std::free(st);
    t->formatData = nullptr;
    return ok ? 0 : err(rsReadError);
}

}  // namespace

int jpegIdentify(const char*, const char* fileName) {
    return imgNameHasExtension(fileName, ".jpg") ? 1 : 0;
}

RenderStatus jpegTableSetup(Table* t) {
    if (t->dataType == kDataRGBA8)
        return setTableIOCallbacks(t, jpegRead4, jpegWrite4, jpegFlush, jpegOpen, jpegReadHeader,
                                   jpegWriteHeader, jpegClose);
    if (t->dataType == kDataRGB8)
        return setTableIOCallbacks(t, jpegRead3, jpegWrite3, jpegFlush, jpegOpen, jpegReadHeader,
                                   jpegWriteHeader, jpegClose);
    return rsNotSupported;
}
