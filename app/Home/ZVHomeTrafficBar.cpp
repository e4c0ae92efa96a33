#include "app/Home/ZVHomeTrafficBar.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Log.h"

namespace {
float usable(float v) {
    return std::isfinite(v) && v > 0 ? v : 0;
}
}  // namespace

void drawTrafficBorder(gfx::Context& ctx, const ui::Rect& r) {
    auto border = gfx::Image::named("traffic_border");
    if (!border) return;
    const auto size = border->size();
    ctx.drawImage(border->stretchable(int(size.width / 2), int(size.height / 2)).get(), r);
}

ZVHomeTrafficBar::ZVHomeTrafficBar(const ui::Rect& frame, int style)
    : ui::View(frame), style_(style) {
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
}

void ZVHomeTrafficBar::applyStatuses(std::vector<int> statuses, std::vector<float> values) {
    if (statuses.size() != values.size()) {
        ns::Log::error("status and values should be same count");
        return;
    }
    total_ = 0;
    for (auto& v : values) {
        v = usable(v);
        total_ += v;
    }
    statuses_ = std::move(statuses);
    values_ = std::move(values);
    setNeedsDisplay();
}

void ZVHomeTrafficBar::enumerateTrafficStatusUsingBlock(
    const std::function<void(int, float, float, size_t, size_t)>& block) const {
    for (size_t i = 0; i < statuses_.size(); ++i)
        block(statuses_[i], values_[i], total_, i, statuses_.size());
}

ui::Color ZVHomeTrafficBar::colorForStatus(int status) {
    switch (status) {
        case 0:
            return ui::Color::hex(0xCAD3DA);
        case 1:
            return ui::Color::hex(0x97E749);
        case 2:
            return ui::Color::hex(0xE9EE61);
        case 3:
            return ui::Color::hex(0xF05C5C);
        default:
            return ui::Color::hex(0x007AFF);  // the platform's standard blue
    }
}

std::vector<ZVHomeTrafficBar::Piece> ZVHomeTrafficBar::pieces() const {
    const double w = std::max(0.0, bounds().width - 2 * kInset);
    if (statuses_.empty()) return {};
    if (!(total_ > 0)) return {{0, kInset, w}};
    std::vector<Piece> out;
    double used = 0;
    enumerateTrafficStatusUsingBlock([&](int status, float value, float total, size_t i, size_t n) {
        double piece = i + 1 == n ? w - used : double(std::lround(w * value / total));
        piece = std::clamp(piece, 0.0, w - used);
        out.push_back({status, kInset + used, piece});
        used += piece;
    });
    return out;
}

void ZVHomeTrafficBar::draw(gfx::Context& ctx) {
    if (style_ != kHorizontal) return;
    drawTrafficBorder(ctx, bounds());
    const double h = bounds().height - 2 * kInset;
    for (const Piece& p : pieces()) {
        ctx.setFillColor(colorForStatus(p.status));
        ctx.fillRect({p.x, kInset, p.width, h});
    }
}
