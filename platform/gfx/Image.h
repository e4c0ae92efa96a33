#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/ns/Geometry.h"

namespace gfx {

class Bitmap;

// An immutable picture: premultiplied ARGB32 pixels (bytes B, G, R, A) at a scale, so its size
// in points is its pixel size ÷ scale. Caps or insets mark the edges that keep their size
// when it is drawn larger; the part between them stretches.
class Image {
  public:
    // Null when the file or bytes are not a complete PNG, JPEG or WebP within `limit`. A file
    // name ending in "@2x" gives scale 2 unless a scale is given. Files are the device's own
    // (the bundle, pictures this program wrote); bytes are taken as a server's.
    static std::shared_ptr<Image> fromFile(const std::string& path, double scale = 0,
                                           ImageLimit limit = kOwnImageLimit);
    static std::shared_ptr<Image> fromBytes(const void* data, size_t size, double scale = 1,
                                            ImageLimit limit = kScreenImageLimit);
    // A kARGB8888 bitmap (bytes R, G, B, A) copied into an image.
    static std::shared_ptr<Image> fromBitmap(const Bitmap& bitmap, double scale = 1);
    static std::shared_ptr<Image> fromPixels(std::vector<uint8_t> bgra, int width, int height,
                                             double scale);
    // From the main bundle by name: "<name>@2x.png" at scale 2 (first "<name>-568h@2x.png" on
    // the tall screen), then "<name>.png"; a name may carry its own extension. Cached; null when
    // nothing matches.
    static std::shared_ptr<Image> named(const std::string& name);
    static void clearCache();

    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    double scale() const { return scale_; }
    ns::Size size() const { return {width_ / scale_, height_ / scale_}; }
    const uint8_t* data() const { return pixels_.get(); }
    int stride() const { return width_ * 4; }
    // Not premultiplied; transparent outside.
    Argb pixel(int x, int y) const;

    // Left and top caps in points; the single column and row after them stretch.
    std::shared_ptr<Image> stretchable(int leftCap, int topCap) const;
    // Insets in points; everything between them stretches.
    std::shared_ptr<Image> resizable(const ns::EdgeInsets& insets) const;
    const ns::EdgeInsets& capInsets() const { return insets_; }
    int leftCapWidth() const { return leftCap_; }
    int topCapHeight() const { return topCap_; }

    bool encodePng(std::vector<uint8_t>& out) const;
    bool writePng(const std::string& path) const;
    // The pixels as a kARGB8888 bitmap (bytes R, G, B, A).
    bool toBitmap(Bitmap& out) const;

    Image(std::vector<uint8_t> bgra, int width, int height, double scale);
    // Pixels already in place (a finished drawing), kept alive by the pointer.
    Image(std::shared_ptr<const uint8_t> bgra, int width, int height, double scale);

  private:
    // Shared by the stretchable copies of one picture.
    std::shared_ptr<const uint8_t> pixels_;
    int width_ = 0;
    int height_ = 0;
    double scale_ = 1;
    ns::EdgeInsets insets_;
    int leftCap_ = 0;
    int topCap_ = 0;
};

}  // namespace gfx
