#include "platform/ui/Style.h"

#include <algorithm>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"

namespace ui {

void StyleContext::addShapePath() const {
    const Rect r = frame;
    switch (shape) {
        case Shape::kRectangle:
            ctx.addRect(r);
            break;
        case Shape::kRoundedRect:
            ctx.addRoundedRect(r, radius);
            break;
        case Shape::kRoundedRightArrow: {
            // A rounded left end and a point on the right, half the height deep.
            const double point = r.height / 2, rad = std::min(radius, r.height / 2);
            ctx.moveTo(r.x + rad, r.y);
            ctx.lineTo(r.maxX() - point, r.y);
            ctx.lineTo(r.maxX(), r.midY());
            ctx.lineTo(r.maxX() - point, r.maxY());
            ctx.lineTo(r.x + rad, r.maxY());
            ctx.arc(r.x + rad, r.maxY() - rad, rad, M_PI / 2, M_PI, false);
            ctx.arc(r.x + rad, r.y + rad, rad, M_PI, 3 * M_PI / 2, false);
            ctx.closePath();
            break;
        }
    }
}

void Style::drawChain(StyleContext& c) const {
    for (const Style* s = this; s; s = s->next.get()) {
        if (s->draw(c)) return;
    }
}

size_t Style::length() const {
    size_t n = 0;
    for (const Style* s = this; s; s = s->next.get()) ++n;
    return n;
}

std::shared_ptr<TextStyle> TextStyle::make(std::optional<gfx::Font> font,
                                           std::optional<Color> color) {
    auto s = std::make_shared<TextStyle>();
    s->font = std::move(font);
    s->color = color;
    return s;
}

bool TextStyle::draw(StyleContext& c) const {
    if (font) c.font = *font;
    if (color) c.textColor = *color;
    if (c.text.empty() || !c.font.valid()) return false;
    c.ctx.save();
    c.ctx.setFillColor(c.textColor);
    const double h = c.font.lineHeight();
    c.ctx.drawText(c.text, Rect{c.frame.x, c.frame.midY() - h / 2, c.frame.width, h}, c.font,
                   gfx::LineBreak::kTail, alignment, 1);
    c.ctx.restore();
    return false;
}

std::shared_ptr<SolidFillStyle> SolidFillStyle::make(Color c) {
    auto s = std::make_shared<SolidFillStyle>();
    s->color = c;
    return s;
}

bool SolidFillStyle::draw(StyleContext& c) const {
    if (color.a <= 0) return false;
    c.ctx.setFillColor(color);
    c.ctx.beginPath();
    c.addShapePath();
    c.ctx.fill();
    return false;
}

std::shared_ptr<FourBorderStyle> FourBorderStyle::make(Color top, Color right, Color bottom,
                                                       Color left, double width) {
    auto s = std::make_shared<FourBorderStyle>();
    s->top = top, s->right = right, s->bottom = bottom, s->left = left, s->width = width;
    return s;
}

bool FourBorderStyle::draw(StyleContext& c) const {
    const Rect r = c.frame;
    const double w = width;
    auto side = [&](Color col, const Rect& band) {
        if (col.a <= 0 || w <= 0) return;
        c.ctx.setFillColor(col);
        c.ctx.fillRect(band);
    };
    side(top, {r.x, r.y, r.width, w});
    side(bottom, {r.x, r.maxY() - w, r.width, w});
    side(left, {r.x, r.y, w, r.height});
    side(right, {r.maxX() - w, r.y, w, r.height});
    return false;
}

std::shared_ptr<SolidBorderStyle> SolidBorderStyle::make(Color c, double width) {
    auto s = std::make_shared<SolidBorderStyle>();
    s->color = c;
    s->width = width;
    return s;
}

bool SolidBorderStyle::draw(StyleContext& c) const {
    if (color.a <= 0 || width <= 0) return false;
    StyleContext inner = c;
    inner.frame = c.frame.inset(width / 2, width / 2);
    c.ctx.setStrokeColor(color);
    c.ctx.setLineWidth(width);
    c.ctx.beginPath();
    inner.addShapePath();
    c.ctx.stroke();
    return false;
}

std::shared_ptr<InsetStyle> InsetStyle::make(const EdgeInsets& inset) {
    auto s = std::make_shared<InsetStyle>();
    s->inset = inset;
    return s;
}

bool InsetStyle::draw(StyleContext& c) const {
    c.frame = inset.apply(c.frame);
    return false;
}

std::shared_ptr<ShadowStyle> ShadowStyle::make(Color c, double blur, Size offset) {
    auto s = std::make_shared<ShadowStyle>();
    s->color = c, s->blur = blur, s->offset = offset;
    return s;
}

bool ShadowStyle::draw(StyleContext& c) const {
    // The rest of the chain casts the shadow.
    c.ctx.save();
    c.ctx.setShadow(offset, blur, color);
    if (next) next->drawChain(c);
    c.ctx.restore();
    return true;
}

std::shared_ptr<InnerShadowStyle> InnerShadowStyle::make(Color c, double blur, Size offset) {
    auto s = std::make_shared<InnerShadowStyle>();
    s->color = c, s->blur = blur, s->offset = offset;
    return s;
}

bool InnerShadowStyle::draw(StyleContext& c) const {
    // A frame around the outline, clipped to it, casts its shadow inwards.
    c.ctx.save();
    c.ctx.beginPath();
    c.addShapePath();
    c.ctx.clip();
    c.ctx.setShadow(offset, blur, color);
    c.ctx.setFillColor(color);
    const Rect out = c.frame.inset(-blur - 20, -blur - 20);
    c.ctx.beginPath();
    c.ctx.addRect(out);
    c.addShapePath();
    c.ctx.fill(gfx::FillRule::kEvenOdd);
    c.ctx.restore();
    return false;
}

std::shared_ptr<ShapeStyle> ShapeStyle::make(StyleContext::Shape shape, double radius) {
    auto s = std::make_shared<ShapeStyle>();
    s->shape = shape;
    s->radius = radius;
    return s;
}

bool ShapeStyle::draw(StyleContext& c) const {
    c.shape = shape;
    c.radius = radius;
    return false;
}

std::shared_ptr<BoxStyle> BoxStyle::make(const EdgeInsets& margin, const EdgeInsets& padding,
                                         Size minSize, Position position) {
    auto s = std::make_shared<BoxStyle>();
    s->margin = margin, s->padding = padding, s->minSize = minSize, s->position = position;
    return s;
}

bool BoxStyle::draw(StyleContext& c) const {
    c.frame = padding.apply(margin.apply(c.frame));
    return false;
}

std::shared_ptr<gfx::Image> imageForURL(const std::string& url) {
    static const std::string kBundle = "bundle://";
    if (url.rfind(kBundle, 0) != 0) return nullptr;
    return gfx::Image::named(url.substr(kBundle.size()));
}

std::shared_ptr<ImageStyle> ImageStyle::make(std::string url,
                                             std::shared_ptr<gfx::Image> defaultImage,
                                             ContentMode mode, Size size) {
    auto s = std::make_shared<ImageStyle>();
    s->url = std::move(url), s->defaultImage = std::move(defaultImage);
    s->contentMode = mode, s->size = size;
    return s;
}

std::shared_ptr<gfx::Image> ImageStyle::image() const {
    auto img = url.empty() ? nullptr : imageForURL(url);
    return img ? img : defaultImage;
}

bool ImageStyle::draw(StyleContext& c) const {
    const auto img = image();
    if (!img) return false;
    const Size s = size.width > 0 && size.height > 0 ? size : img->size();
    c.ctx.drawImage(img.get(), contentRect(contentMode, s, c.frame));
    return false;
}

std::shared_ptr<BlendStyle> BlendStyle::make(Mode mode) {
    auto s = std::make_shared<BlendStyle>();
    s->mode = mode;
    return s;
}

bool BlendStyle::draw(StyleContext& c) const {
    if (mode == Mode::kNormal) return false;
    c.ctx.save();
    c.ctx.beginPath();
    c.addShapePath();
    c.ctx.clip();
    if (next) next->drawChain(c);
    c.ctx.restore();
    return true;
}

void StyleView::draw(gfx::Context& ctx) {
    if (!style) return;
    StyleContext c{ctx, bounds(), text, font};
    ctx.save();
    style->drawChain(c);
    ctx.restore();
}

}  // namespace ui
