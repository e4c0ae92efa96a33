#include "app/Home/ZVVariableTextLabel.h"

#include "platform/gfx/Context.h"

ZVVariableTextLabel::ZVVariableTextLabel(const std::optional<std::string>& text) {
    setTextColor(ui::Color::hex(0x363533));
    setFont(gfx::Font::system(15));
    if (text) setText(*text);
}

std::vector<ZVVariableTextLabel::Run> ZVVariableTextLabel::runs(const std::string& text) {
    std::vector<Run> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('[', at);
        if (open == std::string::npos) {
            out.push_back({text.substr(at), false});
            break;
        }
        if (open > at) out.push_back({text.substr(at, open - at), false});
        const size_t close = text.find(']', open + 1);
        if (close == std::string::npos) {
            if (open + 1 < text.size()) out.push_back({text.substr(open + 1), false});
            break;
        }
        out.push_back({text.substr(open + 1, close - open - 1), true});
        at = close + 1;
    }
    return out;
}

gfx::Font ZVVariableTextLabel::bigFont() const {
    return font().valid() ? font() : gfx::Font::system(15);
}

gfx::Font ZVVariableTextLabel::smallFont() const {
    return smallFont_ && smallFont_->valid() ? *smallFont_ : gfx::Font::system(14);
}

void ZVVariableTextLabel::setSmallFont(const gfx::Font& font) {
    smallFont_ = font;
    setNeedsDisplay();
}

void ZVVariableTextLabel::setFixOriginX(double x) {
    fixOriginX_ = x;
    setNeedsDisplay();
}

ui::Size ZVVariableTextLabel::sizeThatFits(ui::Size) const {
    const gfx::Font big = bigFont(), small = smallFont();
    double width = 0;
    for (const Run& r : runs(text())) width += (r.small ? small : big).measure(r.text).width;
    if (text() == ":") width -= 1;
    double height = bounds().height;
    if (height < 0.5) height = big.lineHeight() + 4;
    return {width, height};
}

void ZVVariableTextLabel::draw(gfx::Context& ctx) {
    const gfx::Font big = bigFont(), small = smallFont();
    const ui::Color colour = textColor();
    ctx.setFillColor(colour);
    double x = fixOriginX_;
    for (const Run& r : runs(text())) {
        if (!r.small) {
            const ui::Size s = big.measure(r.text);
            ctx.drawText(r.text, ui::Point{x, 0}, big);
            x += s.width;
        } else if (r.text == "|") {
            const double w = small.measure("|").width;
            ctx.setStrokeColor(colour);
            ctx.setLineWidth(1);
            ctx.beginPath();
            ctx.moveTo(x + w / 2, 4);
            ctx.lineTo(x + w / 2, big.lineHeight() - 4);
            ctx.stroke();
            x += w;
        } else {
            const ui::Size s = small.measure(r.text);
            ctx.drawText(r.text, ui::Point{x, big.lineHeight() - small.lineHeight() - 0.5}, small);
            x += s.width;
        }
    }
}
