#include "mapengine/map/render/GLBitmap.h"

#include <GLES/gl.h>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/ImageCodec.h"

namespace vodiziva::engine::graphics {

namespace {

int powerOfTwo(int n) {
    if (n <= 0) return 0;
    int p = 2;
    while (p < n) p <<= 1;
    return p;
}

bool isPowerOfTwo(int n) {
    return n == 0 || (n >= 2 && (n & (n - 1)) == 0);
}

}  // namespace

int GLBitmap::releaseGL() {
    if (hasTexture) {
        glDeleteTextures(1, &textureId);
        textureId = 0;
        hasTexture = false;
        uploaded = false;
    }
    return 0;
}

int GLBitmap::bindToGL() {
    if (!hasTexture) {
        glGenTextures(1, &textureId);
        hasTexture = true;
    }
    glBindTexture(GL_TEXTURE_2D, textureId);
    if (uploaded || bitmap.empty()) return 1;
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    GLenum format = 0, type = 0;
    switch (bitmap.format()) {
        case gfx::PixelFormat::kA8:
            format = GL_ALPHA, type = GL_UNSIGNED_BYTE;
            break;
        case gfx::PixelFormat::kRGB565:
            format = GL_RGB, type = GL_UNSIGNED_SHORT_5_6_5;
            break;
        case gfx::PixelFormat::kARGB4444:
            format = GL_RGBA, type = GL_UNSIGNED_SHORT_4_4_4_4;
            break;
        case gfx::PixelFormat::kARGB8888:
            format = GL_RGBA, type = GL_UNSIGNED_BYTE;
            break;
        default:
            break;
    }
    if (format != 0) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), bitmap.width(), bitmap.height(), 0, format,
                     type, bitmap.pixels());
    }
    uploaded = true;
    return 1;
}

bool GLBitmap::isGLAllowed() const {
    return isPowerOfTwo(bitmap.width()) && isPowerOfTwo(bitmap.height());
}

GLBitmap* GLBitmap::copyGLAllowed() const {
    auto* out = new GLBitmap();
    const int w = powerOfTwo(bitmap.width()), h = powerOfTwo(bitmap.height());
    if (w > 0 && h > 0 && out->bitmap.allocPixels(bitmap.format(), w, h)) {
        gfx::Canvas canvas(out->bitmap);
        canvas.drawBitmap(bitmap, 0, 0);
    }
    out->glTextureWidth = w > 0 ? float(bitmap.width()) / float(w) : 1.0f;
    out->glTextureHeight = h > 0 ? float(bitmap.height()) / float(h) : 1.0f;
    out->oriWidth = bitmap.width();
    out->oriHeight = bitmap.height();
    return out;
}

zedor::core::AutoPtr<GLBitmap> GLBitmap::toGLAllowed() const {
    return zedor::core::AutoPtr<GLBitmap>(copyGLAllowed());
}

bool ImageDecoder::DecodeMemory(const void* data, unsigned long length, gfx::Bitmap* out) {
    if (out == nullptr || data == nullptr) return false;
    // The WebP fallback premultiplies as the other decoders do, so pictures blend alike.
    return gfx::decodeImage(data, size_t(length), *out);
}

}  // namespace vodiziva::engine::graphics

namespace mapengine {

gfx::ColorMatrix getColorMatrix(float, float, float saturation) {
    return gfx::ColorMatrix::saturation(saturation);
}

}  // namespace mapengine
