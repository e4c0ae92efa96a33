#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <memory>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/ImageCodec.h"

namespace gfx {

namespace {

// libjpeg reports fatal errors by calling error_exit, which must not return: we jump back to
// the decoder. Everything the jump crosses is plain C, and the decoder keeps its C++ objects
// in a job made before setjmp, so no destructor is skipped.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool corrupt;
};

void onError(j_common_ptr c) {
    auto* e = reinterpret_cast<ErrorManager*>(c->err);
    (*c->err->format_message)(c, e->message);
    std::longjmp(e->jump, 1);
}

// libjpeg only warns about damaged data and fills the rest with grey; for us that is a
// corrupt picture.
void onMessage(j_common_ptr c, int level) {
    if (level >= 0) return;
    auto* e = reinterpret_cast<ErrorManager*>(c->err);
    switch (c->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_EXTRANEOUS_DATA:
            if (!e->corrupt) (*c->err->format_message)(c, e->message);
            e->corrupt = true;
            break;
        default:
            break;
    }
}

struct Job {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    Bitmap bitmap;
    bool created = false;
    ~Job() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

}  // namespace

bool decodeJpeg(const void* data, size_t size, Bitmap& out, std::string* error, ImageLimit limit) {
    out.reset();
    auto fail = [&](const std::string& why) {
        out.reset();
        if (error) *error = "jpeg: " + why;
        return false;
    };
    if (!data || size < 4) return fail("too short");
    const auto job = std::make_unique<Job>();
    job->cinfo.err = jpeg_std_error(&job->err.pub);
    job->err.pub.error_exit = onError;
    job->err.pub.emit_message = onMessage;
    if (setjmp(job->err.jump)) return fail(job->err.message);
    jpeg_create_decompress(&job->cinfo);
    job->created = true;
    jpeg_mem_src(&job->cinfo, static_cast<const unsigned char*>(data), (unsigned long)size);
    if (jpeg_read_header(&job->cinfo, TRUE) != JPEG_HEADER_OK) return fail("no picture");
    if (const char* why =
            detail::refusedSize(job->cinfo.image_width, job->cinfo.image_height, limit))
        return fail(why);
    job->cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&job->cinfo);
    if (!job->bitmap.allocPixels(PixelFormat::kARGB8888, int(job->cinfo.output_width),
                                 int(job->cinfo.output_height))) {
        return fail("out of memory");
    }
    while (job->cinfo.output_scanline < job->cinfo.output_height) {
        JSAMPROW row = job->bitmap.row(int(job->cinfo.output_scanline));
        jpeg_read_scanlines(&job->cinfo, &row, 1);
    }
    jpeg_finish_decompress(&job->cinfo);
    if (job->err.corrupt) return fail(job->err.message);
    // Opaque pixels are premultiplied already.
    out = std::move(job->bitmap);
    return true;
}

}  // namespace gfx
