#include "engine/JpegImage.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

namespace engine {

namespace {

// libjpeg reports a fault by calling error_exit, whose default ends the process: this one jumps back
// to the decoding call with the message instead.
struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jumpBack(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, err->message);
    longjmp(err->back, 1);
}

// A warning is data cut short or corrupt: libjpeg would go on with grey blocks, the game refuses the
// picture as it refuses a damaged PNG. Trace lines (level 1 and up) are dropped.
void onMessage(j_common_ptr info, int level) {
    if (level < 0) jumpBack(info);
}

void quiet(j_common_ptr) {}

// A progressive file may repeat scans without end, each a full pass over the coefficients: a few
// hundred bytes could keep the decoder busy for minutes. Real pictures have about ten.
constexpr int kMaxScans = 100;

void onProgress(j_common_ptr info) {
    if (!info->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= kMaxScans) return;
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxScans);
    longjmp(err->back, 1);
}

// The decoder's own working memory (a progressive picture keeps every coefficient): enough for the
// largest picture allowed, and a bound on what a crafted header can make it ask for.
constexpr long kMaxWorkingMemory = 256L << 20;

}  // namespace

bool isJpeg(const std::string& bytes) {
    return bytes.size() >= 3 && uint8_t(bytes[0]) == 0xff && uint8_t(bytes[1]) == 0xd8 && uint8_t(bytes[2]) == 0xff;
}

JpegImage::Result decodeJpeg(const std::string& bytes, int maxSide, JpegImage& out, std::string& why) {
    jpeg_decompress_struct info{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = jumpBack;
    err.base.emit_message = onMessage;
    err.base.output_message = quiet;
    progress.progress_monitor = onProgress;
    out = JpegImage();
    // Nothing with a destructor lives in this frame: the jump back skips none.
    if (setjmp(err.back)) {
        jpeg_destroy_decompress(&info);
        out.rgba.clear();
        why = std::string("not a readable JPEG picture: ") + err.message;
        return JpegImage::Result::Refused;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxWorkingMemory;
    info.progress = &progress;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    out.width = int(info.image_width);
    out.height = int(info.image_height);
    if (out.width <= 0 || out.height <= 0 || out.width > maxSide || out.height > maxSide) {
        jpeg_destroy_decompress(&info);
        return JpegImage::Result::TooLarge;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.rgba.data() + size_t(info.output_scanline) * size_t(out.width) * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return JpegImage::Result::Decoded;
}

}  // namespace engine
