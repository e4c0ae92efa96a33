#include "platform/ui/Label.h"

#include <algorithm>

namespace ui {

namespace {
constexpr double kSystemFontPoints = 17;
}

Label::Label() : Label(Rect{}) {}

Label::Label(const Rect& frame) : View(frame), font_(gfx::Font::system(kSystemFontPoints)) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void Label::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    setNeedsDisplay();
}

void Label::setFont(const gfx::Font& font) {
    font_ = font;
    setNeedsDisplay();
}

void Label::setTextColor(Color c) {
    textColor_ = c;
    setNeedsDisplay();
}

void Label::setHighlighted(bool on) {
    highlighted_ = on;
    setNeedsDisplay();
}

void Label::setEnabled(bool on) {
    enabled_ = on;
    setNeedsDisplay();
}

void Label::setTextAlignment(gfx::TextAlign a) {
    align_ = a;
    setNeedsDisplay();
}

void Label::setLineBreakMode(gfx::LineBreak mode) {
    lineBreak_ = mode;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
    lines_ = std::max(0, lines);
    setNeedsDisplay();
}

Size Label::sizeThatFits(Size bound) const {
    if (text_.empty()) return {0, 0};
    // A single-line label measures unbroken; truncation only applies when drawn.
    if (lines_ == 1) return font_.measure(text_);
    return font_.measure(text_, {bound.width, 0}, lineBreak_, lines_);
}

Rect Label::textRectForBounds(const Rect& b, int lines) const {
    const Size used =
        font_.measure(text_, {b.width, 0}, lines == 1 ? gfx::LineBreak::kClip : lineBreak_, lines);
    const double h = std::min(b.height, used.height);
    return {b.x, b.y + (b.height - h) / 2, b.width, h};
}

void Label::drawText(gfx::Context& ctx, const Rect& rect) {
    Color c = highlighted_ && highlightedColor_.a > 0 ? highlightedColor_ : textColor_;
    if (!enabled_) c = c.withAlpha(c.a * 0.5);
    if (shadowColor_.a > 0) ctx.setShadow(shadowOffset_, 0, shadowColor_);
    ctx.setFillColor(c);
    ctx.drawText(text_, rect, font_, lineBreak_, align_, lines_);
    ctx.clearShadow();
}

void Label::draw(gfx::Context& ctx) {
    if (text_.empty() || !font_.valid()) return;
    drawText(ctx, textRectForBounds(bounds(), lines_));
}

}  // namespace ui
