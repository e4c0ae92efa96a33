#include "app/Kit/ZVKitHelpers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Json.h"

namespace {

// A view tiled with a picture.
class PatternView : public ui::View {
  public:
    explicit PatternView(const ui::Rect& frame, std::shared_ptr<gfx::Image> tile)
        : ui::View(frame), tile_(std::move(tile)) {}
    void draw(gfx::Context& ctx) override {
        if (!tile_) return;
        ctx.setFillPattern(tile_);
        ctx.fillRect(bounds());
    }

  private:
    std::shared_ptr<gfx::Image> tile_;
};

// A number beyond 64 bits answers nothing, as a value that is no number does; a text keeps
// strtoll's clamping, as the platform's text reading does.
std::optional<int64_t> longLongValue(const Json::Value& v) {
    if (const auto whole = ns::json::integer(v, INT64_MIN, INT64_MAX)) return whole;
    if (v.isDouble()) {
        const double d = v.asDouble();
        if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) return int64_t(d);
        return std::nullopt;
    }
    if (v.isString()) return std::strtoll(v.asCString(), nullptr, 10);
    return std::nullopt;
}

// Seconds since 1970 times `scale`, truncated; a date no 64-bit count holds gives the nearest
// end of the range, and no date at all gives 0.
int64_t scaledSince1970(double date, double scale) {
    const double v = date * scale;
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775808.0) return INT64_MAX;
    if (v < -9223372036854775808.0) return INT64_MIN;
    return int64_t(v);
}

}  // namespace

std::shared_ptr<ui::View> ZVTableViewCell::selectionBackground(bool useHighlightedColor) {
    const ui::Rect b = contentView().bounds();
    if (useHighlightedColor && highlightedColor) {
        auto back = std::make_shared<ui::View>(b);
        back->setBackgroundColor(*highlightedColor);
        return back;
    }
    return std::make_shared<PatternView>(b, gfx::Image::named("cell_select.png"));
}

void ZVTableViewCell::setHighlighted(bool highlighted, bool animated) {
    setBackgroundView(highlighted ? selectionBackground(true) : nullptr);
    ui::TableViewCell::setHighlighted(highlighted, animated);
}

namespace LongLong1970 {

std::optional<double> dateWithLongLongMicrosecondsSince1970(const Json::Value& v) {
    auto n = longLongValue(v);
    if (!n) return std::nullopt;
    return static_cast<double>(*n) / 1000000;
}

std::optional<double> dateWithLongLongMillisecondsSince1970(const Json::Value& v) {
    auto n = longLongValue(v);
    if (!n) return std::nullopt;
    return static_cast<double>(*n) / 1000;
}

int64_t longLongMicrosecondsSince1970(double date) {
    return scaledSince1970(date, 1000000);
}

int64_t longLongMillisecondsSince1970(double date) {
    return scaledSince1970(date, 1000);
}

int64_t longLongMicrosecondsSince1970() {
    return longLongMicrosecondsSince1970(ns::Clock::now());
}

int64_t longLongMillisecondsSince1970() {
    return longLongMillisecondsSince1970(ns::Clock::now());
}

}  // namespace LongLong1970
