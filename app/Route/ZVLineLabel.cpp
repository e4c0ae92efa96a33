#include "app/Route/ZVLineLabel.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"

namespace {

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

std::string ZVTextPrefix(std::string_view utf8, size_t n) {
    size_t i = 0;
    for (size_t count = 0; i < utf8.size(); ++i) {
        if (isContinuation(static_cast<unsigned char>(utf8[i]))) continue;
        if (count++ == n) break;
    }
    return std::string(utf8.substr(0, i));
}

size_t ZVTextLength(std::string_view utf8) {
    size_t count = 0;
    for (char c : utf8)
        if (!isContinuation(static_cast<unsigned char>(c))) ++count;
    return count;
}

ZVLineLabel::ZVLineLabel(const ui::Rect& frame) : ui::Label(frame) {
    setFont(gfx::Font::system(18));
    setTextAlignment(gfx::TextAlign::kCenter);
    setTextColor(ui::Color::hex(kTextColor, 1));
    setBackgroundColor(ui::Color::clear());
    setUserInteractionEnabled(true);
}

std::shared_ptr<ZVLineLabel> ZVLineLabel::initWithText(const std::string& text) {
    const ns::Size size = gfx::Font::system(18).measure(text, {180, 44}, gfx::LineBreak::kTail);
    auto label = std::make_shared<ZVLineLabel>(ui::Rect{0, 0, 180, size.height});
    label->setText(text);
    return label;
}

void ZVLineLabel::setShowDashLine(bool on) {
    if (showDashLine_ == on) return;
    showDashLine_ = on;
    setNeedsDisplay();
}

void ZVLineLabel::touchesEnded(const ui::Touches& touches) {
    if (touches.empty() || !delegate_) return;
    if (bounds().contains(touches.front()->locationIn(this))) delegate_->ZVLineLabelTouched(*this);
}

void ZVLineLabel::drawText(gfx::Context& ctx, const ui::Rect& rect) {
    ui::Label::drawText(ctx, rect);
    if (!showDashLine_ || text().empty()) return;
    const ui::Rect b = bounds();
    const ns::Size t = font().measure(text(), {b.width, 0}, gfx::LineBreak::kTail);
    ctx.save();
    ctx.setStrokeColor(textColor().withAlpha(1));
    ctx.setLineWidth(3);
    ctx.setDash({19, 2}, 0);
    ctx.beginPath();
    ctx.moveTo(b.width / 2 - t.width / 2, b.height / 2 + t.height / 2);
    ctx.lineTo(b.width / 2 + t.width / 2, b.height / 2 + t.height / 2);
    ctx.stroke();
    ctx.restore();
}
