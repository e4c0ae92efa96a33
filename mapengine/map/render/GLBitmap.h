#pragma once

#include <string>

#include "mapengine/utility/core/AutoPtr.h"
#include "mapengine/utility/core/AutoRelease.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/ColorMatrix.h"

namespace vodiziva::engine::graphics {

// A counted bitmap uploaded as a texture, for icons and overlay pictures. GL calls on the GL
// thread only; owners release the texture there before they let the bitmap go.
class GLBitmap : public zedor::core::AutoRelease {
  public:
    GLBitmap() = default;
    explicit GLBitmap(gfx::Bitmap&& pixels) : bitmap(std::move(pixels)) {}

    virtual int releaseGL();
    virtual int bindToGL();
    virtual void setGlDirty() { glDirty = true; }
    virtual bool getGlDirty() const { return glDirty; }
    // A copy enlarged to powers of two (at least 2), the picture at the top left.
    virtual zedor::core::AutoPtr<GLBitmap> toGLAllowed() const;
    virtual GLBitmap* copyGLAllowed() const;
    virtual bool isGLAllowed() const;
    virtual float getGlTextureWidth() const { return glTextureWidth; }
    virtual float getGlTextureHeight() const { return glTextureHeight; }
    virtual int getOriWidth() const { return oriWidth > 0 ? oriWidth : bitmap.width(); }
    virtual int getOriHeight() const { return oriHeight > 0 ? oriHeight : bitmap.height(); }

    gfx::Bitmap bitmap;
    unsigned textureId = 0;
    bool hasTexture = false;
    bool uploaded = false;
    bool glDirty = false;
    float glTextureWidth = 1.0f;
    float glTextureHeight = 1.0f;
    int oriWidth = -1;
    int oriHeight = -1;
};

// Decodes tile pictures: PNG and JPEG, then WebP; premultiplied 8888 in every case.
class ImageDecoder {
  public:
    static bool DecodeMemory(const void* data, unsigned long length, gfx::Bitmap* out);
};

}  // namespace vodiziva::engine::graphics

namespace mapengine {

// Identity with the given saturation; the first two arguments are not used.
gfx::ColorMatrix getColorMatrix(float, float, float saturation);

}  // namespace mapengine
