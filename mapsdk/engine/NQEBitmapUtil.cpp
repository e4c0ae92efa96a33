#include "mapsdk/engine/NQEBitmapUtil.h"

#include "mapengine/map/render/GLBitmap.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Image.h"

vodiziva::engine::graphics::GLBitmap* NQEBitmapUtil::toSkBitmap(const gfx::Image* image) {
    if (image == nullptr) return nullptr;
    // Images keep blue, green, red, alpha; the engine's bitmaps take red, green, blue, alpha.
    gfx::Bitmap pixels;
    if (!image->toBitmap(pixels)) return nullptr;
    return new vodiziva::engine::graphics::GLBitmap(std::move(pixels));
}
