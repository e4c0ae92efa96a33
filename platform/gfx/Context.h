#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/ns/Geometry.h"

namespace gfx {

class Image;
class Font;
struct TextRun;

enum class FillRule { kNonZero, kEvenOdd };
enum class LineJoin { kMiter, kRound, kBevel };
enum class LineCap { kButt, kRound, kSquare };
enum class TextAlign { kLeft, kCenter, kRight };
// How text that does not fit its rectangle is cut: wrapped at words or characters, clipped,
// or shortened to one line with "…" at the head, middle or tail.
enum class LineBreak { kWordWrap, kCharWrap, kClip, kHead, kTail, kMiddle };

// Drawing for the screens over a Cairo surface. Coordinates are points with y downwards; the
// surface holds points × scale pixels, premultiplied ARGB32 (bytes B, G, R, A). One context
// belongs to one thread at a time; different contexts draw on different threads at once.
class Context {
  public:
    // A transparent surface of width × height points at the scale; null when the size is not
    // positive or too large.
    static std::unique_ptr<Context> bitmap(int width, int height, double scale = 1);
    // As bitmap(), or filled black when opaque; image() hands back what was drawn.
    static std::unique_ptr<Context> imageContext(ns::Size size, bool opaque, double scale);
    // Over caller memory in the same pixel layout, kept alive by the caller.
    static std::unique_ptr<Context> wrap(void* pixels, int widthPx, int heightPx, int stride,
                                         double scale = 1);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    int pixelWidth() const;
    int pixelHeight() const;
    double scale() const { return scale_; }
    ns::Size size() const { return {pixelWidth() / scale_, pixelHeight() / scale_}; }

    // State.
    void save();
    void restore();
    void translate(double dx, double dy);
    void scaleBy(double sx, double sy);
    void rotate(double radians);
    void concat(const Matrix& m);
    Matrix ctm() const;  // in points
    // Makes y run upwards over a surface `height` points tall, as bottom-up drawings expect.
    void flip(double height);
    void setFillColor(Color c);
    void setStrokeColor(Color c);
    void setFillPattern(std::shared_ptr<Image> tile);
    void setLineWidth(double w);
    void setLineJoin(LineJoin j);
    void setLineCap(LineCap c);
    void setMiterLimit(double limit);
    void setDash(std::vector<double> lengths, double phase = 0);
    void setAntialias(bool on);
    void setAlpha(double alpha);
    double alpha() const;
    // A box-blurred shadow under everything painted until it is cleared or state restored;
    // the offset is in points, y downwards, unaffected by the current transform.
    void setShadow(ns::Size offset, double blur, Color color);
    void clearShadow();

    // Paths.
    void beginPath();
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void quadTo(double cx, double cy, double x, double y);
    void curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    // Angles in radians from +x, growing towards +y (clockwise on screen) unless anticlockwise.
    void arc(double cx, double cy, double radius, double start, double end, bool anticlockwise);
    void addRect(const ns::Rect& r);
    void addRoundedRect(const ns::Rect& r, double radius);
    void addEllipse(const ns::Rect& r);
    void closePath();

    // Painting; each consumes the current path.
    void fill(FillRule rule = FillRule::kNonZero);
    void stroke();
    void fillAndStroke(FillRule rule = FillRule::kNonZero);
    void fillRect(const ns::Rect& r);
    void strokeRect(const ns::Rect& r);
    void clearRect(const ns::Rect& r);
    // Whether the current path, filled or stroked, covers the point (path kept).
    bool pathContains(ns::Point p, FillRule rule = FillRule::kNonZero) const;
    bool strokeContains(ns::Point p) const;
    // Intersects the clip with the current path, or with a rectangle.
    void clip(FillRule rule = FillRule::kNonZero);
    void clipToRect(const ns::Rect& r);
    ns::Rect clipBounds() const;

    // A linear gradient over the clip, optionally extended past its ends.
    void drawLinearGradient(const std::vector<Color>& colors, const std::vector<double>& locations,
                            ns::Point start, ns::Point end, bool extendBefore = true,
                            bool extendAfter = true);
    // Draws the image into the rectangle: stretched, or nine-sliced when it has caps or
    // insets. A null image draws nothing.
    void drawImage(const Image* image, const ns::Rect& r, double alpha = 1);
    // Premultiplied ARGB32 pixels of another size drawn into the rectangle.
    void drawPixels(const void* bgra, int widthPx, int heightPx, int stride, const ns::Rect& r,
                    double alpha = 1);

    // Drawing until the matching end goes to a scratch layer, composited at once, so that
    // overlapping parts fade or mask as one.
    void beginGroup();
    void endGroup(double alpha = 1);
    // Keeps only what the mask covers; `drawMask` draws it (its alpha counts).
    void endGroupMasked(const std::function<void()>& drawMask);

    // Text in the fill colour. At a point: one line whose top-left is the point. In a rectangle:
    // broken into lines by the mode, aligned, and clipped to the rectangle's height. Invalid
    // UTF-8 is skipped byte by byte, so the valid part draws. Both return the size used.
    ns::Size drawText(std::string_view utf8, ns::Point at, const Font& font);
    ns::Size drawText(std::string_view utf8, const ns::Rect& r, const Font& font,
                      LineBreak mode = LineBreak::kWordWrap, TextAlign align = TextAlign::kLeft,
                      int maxLines = 0);
    // Runs of several fonts, colours and underlines as one paragraph, the same way.
    ns::Size drawRuns(const std::vector<TextRun>& runs, const ns::Rect& r,
                      LineBreak mode = LineBreak::kWordWrap, TextAlign align = TextAlign::kLeft,
                      int maxLines = 0);
    void setUnderline(bool on) { underline_ = on; }

    // What was drawn, as an image at the context's scale (a copy).
    std::shared_ptr<Image> image() const;
    // The same without a copy, for a context made by bitmap(): the context then starts over,
    // blank and with its state reset. Others copy.
    std::shared_ptr<Image> finish();
    // The pixel at (x, y) in pixels, not premultiplied; transparent outside.
    Argb pixel(int x, int y) const;
    const uint8_t* data() const;
    int stride() const;
    // Finishes pending drawing before data() is read by others.
    void flush();
    bool writePng(const std::string& path) const;

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    Context(std::unique_ptr<Impl> impl, double scale);
    void attach();
    // Draws, first as a shadow when one is set; `box` bounds what it covers, in user space.
    void paint(const std::function<void(void* cr)>& draw, const ns::Rect& box);
    std::unique_ptr<Impl> impl_;
    double scale_ = 1;
    bool underline_ = false;
};

}  // namespace gfx
