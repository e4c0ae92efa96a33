#pragma once

#include <memory>
#include <vector>

#include "platform/gfx/Color.h"

namespace gfx {

class Typeface;

// How a draw looks. Plain data: callers set what they need and reuse it across draws.
struct Paint {
    enum class Style { kFill, kStroke, kStrokeAndFill };
    enum class Join { kMiter, kRound, kBevel };
    enum class Cap { kButt, kRound, kSquare };

    Argb color = kBlack;
    Style style = Style::kFill;
    // 0 strokes a one-pixel hairline.
    float strokeWidth = 0;
    float miterLimit = 4;
    Join join = Join::kMiter;
    Cap cap = Cap::kButt;
    bool antiAlias = false;
    // Accepted for the callers' sake; the working pixels are 32-bit, so nothing needs it.
    bool dither = false;
    // Bilinear filtering when a bitmap is scaled; off samples the nearest pixel.
    bool filterBitmap = true;
    // On/off lengths, repeated; fewer than two values or an odd count strokes solid.
    std::vector<float> dashIntervals;
    float dashPhase = 0;

    float textSize = 12;
    // Null draws with the registry's default face.
    std::shared_ptr<Typeface> typeface;
    // A halo of this width is stroked round every glyph, under the glyphs, when its colour
    // is not transparent and the width is positive.
    Argb haloColor = kTransparent;
    float haloWidth = 0;
};

}  // namespace gfx
