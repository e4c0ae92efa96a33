#pragma once

#include <memory>

namespace gfx {
class Image;
}
namespace vodiziva::engine::graphics {
class GLBitmap;
}

class NQEBitmapUtil {
  public:
    // A new engine bitmap with the image's pixels in the engine's byte order, owned by the
    // caller (the engine, once handed over); null for no image.
    static vodiziva::engine::graphics::GLBitmap* toSkBitmap(const gfx::Image* image);
};
