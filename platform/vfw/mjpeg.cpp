// Motion JPEG through libjpeg. The library's error exit returns here by
// longjmp; the functions that set the jump point hold nothing that needs a
// destructor, so the jump leaves no object half alive.
#include "platform/vfw/mjpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
// after jpeglib.h, which it needs
#include <jerror.h>

namespace {

struct ErrorTrap {
    jpeg_error_mgr errors;
    std::jmp_buf recovery;
};

[[noreturn]] void errorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->recovery, 1);
}

void quiet(j_common_ptr) {}

// A destination that grows a buffer of its own; the caller frees data on
// every path, so a failure half-way leaks nothing.
struct Sink {
    jpeg_destination_mgr pub;
    unsigned char* data;
    size_t capacity;
};

void sinkInit(j_compress_ptr c) {
    Sink* s = reinterpret_cast<Sink*>(c->dest);
    s->capacity = 65536;
    s->data = static_cast<unsigned char*>(std::malloc(s->capacity));
    if (s->data == nullptr) {
        c->err->msg_code = JERR_OUT_OF_MEMORY;
        c->err->error_exit(reinterpret_cast<j_common_ptr>(c));
    }
    s->pub.next_output_byte = s->data;
    s->pub.free_in_buffer = s->capacity;
}

boolean sinkGrow(j_compress_ptr c) {
    Sink* s = reinterpret_cast<Sink*>(c->dest);
    auto* bigger = static_cast<unsigned char*>(std::realloc(s->data, s->capacity * 2));
    if (bigger == nullptr) {
        c->err->msg_code = JERR_OUT_OF_MEMORY;
        c->err->error_exit(reinterpret_cast<j_common_ptr>(c));
    }
    s->data = bigger;
    s->pub.next_output_byte = bigger + s->capacity;
    s->pub.free_in_buffer = s->capacity;
    s->capacity *= 2;
    return TRUE;
}

void sinkTerm(j_compress_ptr) {}

bool compress(const uint8_t* bottomUp, int32_t w, int32_t h, size_t stride, int quality,
              Sink* sink) {
    jpeg_compress_struct c{};
    ErrorTrap trap{};
    c.err = jpeg_std_error(&trap.errors);
    trap.errors.error_exit = errorExit;
    trap.errors.output_message = quiet;
    if (setjmp(trap.recovery) != 0) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    c.dest = &sink->pub;
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // JPEG rows run from the top: the bitmap's last row first.
        JSAMPROW row = const_cast<JSAMPROW>(bottomUp + stride * (h - 1 - c.next_scanline));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

// Huffman-coded data spends at least one bit on every block of a component
// (its DC code): size bytes cannot fill more than 8 x size blocks of the
// component with the fewest, whatever the header claims. Arithmetic coding
// has no such floor.
bool holdsBlocks(const jpeg_decompress_struct& d, size_t size) {
    if (d.arith_code) return true;
    uint64_t fewest = UINT64_MAX;
    for (int c = 0; c < d.num_components; ++c) {
        const uint64_t blocks =
            static_cast<uint64_t>(d.comp_info[c].width_in_blocks) * d.comp_info[c].height_in_blocks;
        if (blocks < fewest) fewest = blocks;
    }
    return fewest <= static_cast<uint64_t>(size) * 8;
}

}  // namespace

bool mjpegEncode(const uint8_t* bottomUp, int32_t w, int32_t h, size_t stride, int quality,
                 std::vector<uint8_t>* out) {
    if (w < 1 || h < 1 || w > JPEG_MAX_DIMENSION || h > JPEG_MAX_DIMENSION) return false;
    Sink sink{};
    sink.pub.init_destination = sinkInit;
    sink.pub.empty_output_buffer = sinkGrow;
    sink.pub.term_destination = sinkTerm;
    const bool ok = compress(bottomUp, w, h, stride,
                             quality < 1     ? 1
                             : quality > 100 ? 100
                                             : quality,
                             &sink);
    if (ok) out->assign(sink.data, sink.data + (sink.capacity - sink.pub.free_in_buffer));
    std::free(sink.data);
    return ok;
}

bool mjpegDecode(const uint8_t* data, size_t size, int32_t w, int32_t h, size_t lead,
                 std::vector<uint8_t>* out) {
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) return false;
    jpeg_decompress_struct d{};
    ErrorTrap trap{};
    d.err = jpeg_std_error(&trap.errors);
    trap.errors.error_exit = errorExit;
    trap.errors.output_message = quiet;
    if (setjmp(trap.recovery) != 0) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d, TRUE);
    // The frame's size is the stream's, and its data must be able to hold
    // it (see holdsBlocks): both checked before anything is decoded.
    if (!holdsBlocks(d, size) || d.image_width != static_cast<JDIMENSION>(w) ||
        d.image_height != static_cast<JDIMENSION>(h) ||
        (d.jpeg_color_space != JCS_YCbCr && d.jpeg_color_space != JCS_RGB &&
         d.jpeg_color_space != JCS_GRAYSCALE)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    out->assign(lead + stride * static_cast<size_t>(h), 0);
    uint8_t* bottomUp = out->data() + lead;
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = bottomUp + stride * (h - 1 - d.output_scanline);
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}
