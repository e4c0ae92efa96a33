#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Font.h"
#include "platform/ui/View.h"

namespace gfx {
class Context;
class Image;
}  // namespace gfx

namespace ui {

// Where a style chain draws: the rectangle (insets move it for the elements after them), the
// outline that fills and borders follow, and the text of the view it decorates.
struct StyleContext {
    gfx::Context& ctx;
    Rect frame;
    std::string text;
    gfx::Font font;
    Color textColor{0, 0, 0, 1};
    enum class Shape { kRectangle, kRoundedRect, kRoundedRightArrow } shape = Shape::kRectangle;
    double radius = 0;
    void addShapePath() const;
};

// One element of a style: a chain of elements applied in order when a view is drawn.
class Style {
  public:
    virtual ~Style() = default;
    std::shared_ptr<Style> next;

    // Appends `s` at the end of the chain and returns `s`, so chains read in order:
    // fill->then(border)->then(text).
    template <typename S>
    std::shared_ptr<S> then(std::shared_ptr<S> s) {
        Style* last = this;
        while (last->next) last = last->next.get();
        last->next = s;
        return s;
    }
    // This element, then the rest of the chain.
    void drawChain(StyleContext& c) const;
    // The first element of the chain of the type, or null.
    template <typename S>
    const S* find() const {
        for (const Style* s = this; s; s = s->next.get()) {
            if (auto* hit = dynamic_cast<const S*>(s)) return hit;
        }
        return nullptr;
    }
    size_t length() const;

  protected:
    // Draws this element; elements that wrap the rest (shadows, blends) draw it themselves
    // and answer true.
    virtual bool draw(StyleContext& c) const = 0;
};

// Font and/or colour of text, for labels and styled-text spans.
class TextStyle : public Style {
  public:
    std::optional<gfx::Font> font;
    std::optional<Color> color;
    gfx::TextAlign alignment = gfx::TextAlign::kLeft;
    static std::shared_ptr<TextStyle> make(std::optional<gfx::Font> font,
                                           std::optional<Color> color = {});

  protected:
    bool draw(StyleContext& c) const override;
};

class SolidFillStyle : public Style {
  public:
    Color color;
    static std::shared_ptr<SolidFillStyle> make(Color c);

  protected:
    bool draw(StyleContext& c) const override;
};

// One colour per side (clear: no line there) and one width.
class FourBorderStyle : public Style {
  public:
    Color top = Color::clear(), right = Color::clear(), bottom = Color::clear(),
          left = Color::clear();
    double width = 1;
    static std::shared_ptr<FourBorderStyle> make(Color top, Color right, Color bottom, Color left,
                                                 double width);

  protected:
    bool draw(StyleContext& c) const override;
};

class SolidBorderStyle : public Style {
  public:
    Color color;
    double width = 1;
    static std::shared_ptr<SolidBorderStyle> make(Color c, double width);

  protected:
    bool draw(StyleContext& c) const override;
};

// Moves the frame in by the insets (out, when negative) for the elements after it.
class InsetStyle : public Style {
  public:
    EdgeInsets inset;
    static std::shared_ptr<InsetStyle> make(const EdgeInsets& inset);

  protected:
    bool draw(StyleContext& c) const override;
};

class ShadowStyle : public Style {
  public:
    Color color;
    double blur = 0;
    Size offset;
    static std::shared_ptr<ShadowStyle> make(Color c, double blur, Size offset);

  protected:
    bool draw(StyleContext& c) const override;
};

// A shadow cast inwards from the outline's edges.
class InnerShadowStyle : public ShadowStyle {
  public:
    static std::shared_ptr<InnerShadowStyle> make(Color c, double blur, Size offset);

  protected:
    bool draw(StyleContext& c) const override;
};

class ShapeStyle : public Style {
  public:
    StyleContext::Shape shape = StyleContext::Shape::kRectangle;
    double radius = 0;
    static std::shared_ptr<ShapeStyle> make(StyleContext::Shape shape, double radius);

  protected:
    bool draw(StyleContext& c) const override;
};

// Layout hints for the content the style decorates.
class BoxStyle : public Style {
  public:
    enum class Position { kStatic, kAbsolute, kFloatLeft, kFloatRight };
    EdgeInsets margin, padding;
    Size minSize;
    Position position = Position::kStatic;
    static std::shared_ptr<BoxStyle> make(const EdgeInsets& margin, const EdgeInsets& padding,
                                          Size minSize, Position position);

  protected:
    bool draw(StyleContext& c) const override;
};

// A picture by URL ("bundle://name" from the bundle), or the default image when there is none.
class ImageStyle : public Style {
  public:
    std::string url;
    std::shared_ptr<gfx::Image> defaultImage;
    ContentMode contentMode = ContentMode::kScaleToFill;
    Size size;  // zero: the image's own
    static std::shared_ptr<ImageStyle> make(std::string url,
                                            std::shared_ptr<gfx::Image> defaultImage,
                                            ContentMode mode, Size size);
    std::shared_ptr<gfx::Image> image() const;

  protected:
    bool draw(StyleContext& c) const override;
};

// How the elements after it combine with what is drawn: source-atop keeps them to the outline.
class BlendStyle : public Style {
  public:
    enum class Mode { kNormal, kSourceAtop };
    Mode mode = Mode::kNormal;
    static std::shared_ptr<BlendStyle> make(Mode mode);

  protected:
    bool draw(StyleContext& c) const override;
};

// The picture of an image URL: "bundle://name" is Image::named(name); others give null.
std::shared_ptr<gfx::Image> imageForURL(const std::string& url);

// A view drawn by a style chain, with a text for its text elements.
class StyleView : public View {
  public:
    explicit StyleView(const Rect& frame = {}) : View(frame) { setOpaque(false); }
    std::shared_ptr<Style> style;
    std::string text;
    gfx::Font font = gfx::Font::system(14);
    void draw(gfx::Context& ctx) override;
};

}  // namespace ui
