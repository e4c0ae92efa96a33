#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/gfx/Color.h"
#include "platform/gfx/ColorMatrix.h"
#include "platform/gfx/Geometry.h"

namespace gfx {

class Bitmap;
class Path;
struct Paint;

// Draws into a bitmap. 8888 bitmaps are drawn in place; the other formats are drawn into a
// 32-bit scratch that flush() (and the destructor) packs back, so while a canvas lives its
// bitmap is written only through it. One canvas per thread; canvases on different bitmaps
// may draw at the same time.
class Canvas {
  public:
    explicit Canvas(Bitmap& target);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // False when the bitmap had no pixels: every draw is then ignored.
    bool valid() const;
    int width() const;
    int height() const;
    // Writes what was drawn since the last flush into the bitmap.
    void flush();

    int save();
    void restore();
    int saveCount() const { return saveCount_; }
    void restoreToCount(int count);

    void translate(float dx, float dy);
    void scale(float sx, float sy);
    void rotate(float degrees);
    void concat(const Matrix& m);
    void setMatrix(const Matrix& m);
    Matrix totalMatrix() const;
    // Intersects the clip with the rectangle (in current coordinates), snapped to pixels.
    void clipRect(const Rect& r);

    // A colour filter applied to every later draw (paint colours, halos and bitmaps);
    // nullopt removes it.
    void setDrawFilter(std::optional<ColorMatrix> filter);

    // Replaces the pixels inside the clip by the colour.
    void clear(Argb color);
    // Paints the colour over everything inside the clip.
    void drawColor(Argb color);
    void drawPath(const Path& path, const Paint& paint);
    // The pixels drawPath gives a path of straight lines with an opaque, aliased fill, set
    // here row by row: for many small polygons, whose cost through Cairo is mostly its fixed
    // cost per call. False, with nothing drawn, where the canvas is turned, scaled or not over
    // 32-bit pixels, or the path has curves: drawPath is then the way.
    bool fillAliased(const Path& path, Argb color);
    // Paints an opaque colour through a coverage mask of `width` x `height` bytes (0 leaves a
    // pixel, 255 covers it) whose first byte is device pixel (x, y), blending each pixel as
    // Cairo blends an opaque colour over the coverage it computed: a mask holding the coverage
    // Cairo gives a path yields the pixels drawPath gives it. False, with nothing drawn, where
    // the colour is not opaque, the canvas is turned or scaled, or the mask reaches past the
    // clip.
    bool blendCoverage(const uint8_t* coverage, int width, int height, int x, int y, Argb color);
    void drawRect(const Rect& r, const Paint& paint);
    void drawRoundRect(const Rect& r, float rx, float ry, const Paint& paint);
    void drawCircle(float cx, float cy, float radius, const Paint& paint);

    // Bitmaps: a paint's alpha fades the bitmap; A8 bitmaps are masks painted in the paint's
    // colour. Null `src` takes the whole bitmap; a scaled bitmap is filtered unless the paint
    // says otherwise.
    void drawBitmap(const Bitmap& bitmap, float x, float y, const Paint* paint = nullptr);
    void drawBitmapRect(const Bitmap& bitmap, const Rect* src, const Rect& dst,
                        const Paint* paint = nullptr);
    void drawBitmapMatrix(const Bitmap& bitmap, const Matrix& m, const Paint* paint = nullptr);

    // UTF-8 text on one line, its baseline starting at (x, y), with the paint's halo.
    void drawText(std::string_view utf8, float x, float y, const Paint& paint);
    // Glyph by glyph along the path's first contour: a glyph's middle goes to distance
    // h + its pen position along the path, turned to the tangent there, and moved v along the
    // normal (positive v is below the path for a path running left to right). Glyphs whose
    // middle falls off either end of the path are left out.
    void drawTextOnPathHV(std::string_view utf8, const Path& path, float h, float v,
                          const Paint& paint);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
    int saveCount_ = 1;
};

}  // namespace gfx
