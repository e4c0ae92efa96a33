#pragma once

#include <cairo.h>

#include <map>
#include <mutex>

#include "platform/gfx/Typeface.h"

// Cairo's side of a typeface, shared by the canvas and the measurer.
namespace gfx {

struct Typeface::Impl {
    cairo_font_face_t* face = nullptr;
    mutable std::mutex mutex;
    mutable std::map<float, cairo_scaled_font_t*> scaled;  // by pixel size

    ~Impl();
    // A scaled font of the pixel size, owned by the cache (valid while the typeface lives).
    cairo_scaled_font_t* at(float size) const;
};

}  // namespace gfx
