#pragma once

#include "mapengine/utility/core/AutoPtr.h"
#include "mapengine/utility/core/AutoRelease.h"
#include "platform/gfx/Bitmap.h"

namespace vodiziva::engine::annotation {

// Root of every label object; shared through AutoPtr.
class AnnotObject : public zedor::core::AutoRelease {
  public:
    ~AnnotObject() override = default;
};

// A counted 32-bit image that label images are made of.
class Bitmap : public gfx::Bitmap, public AnnotObject {
  public:
    Bitmap() = default;
    ~Bitmap() override { gfx::Bitmap::reset(); }
};

// A power-of-two image of which only the top-left u x v fraction holds content.
class TextureBitmap : public AnnotObject {
  public:
    zedor::core::AutoPtr<Bitmap> image;
    double u = 0;
    double v = 0;

    // Smallest power of two not below n; 1 for n <= 1.
    static int power(int n);
    int width() const { return image.isNull() ? 0 : image->width(); }
    int height() const { return image.isNull() ? 0 : image->height(); }
    // The used size: width x u and height x v, truncated.
    int usedWidth() const { return int(width() * u); }
    int usedHeight() const { return int(height() * v); }
};

}  // namespace vodiziva::engine::annotation
