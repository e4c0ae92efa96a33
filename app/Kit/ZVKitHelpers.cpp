#include "app/Kit/ZVKitHelpers.h"

#include <cstdlib>
#include <string>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"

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

std::optional<int64_t> longLongValue(const Json::Value& v) {
    if (v.isNumeric()) return v.asInt64();
    if (v.isString()) return std::strtoll(v.asCString(), nullptr, 10);
    return std::nullopt;
}

}  // namespace

void ZVTableViewCell::setHighlighted(bool highlighted, bool animated) {
    if (highlighted) {
        const ui::Rect b = contentView().bounds();
        std::shared_ptr<ui::View> back;
        if (highlightedColor) {
            back = std::make_shared<ui::View>(b);
            back->setBackgroundColor(*highlightedColor);
        } else {
            back = std::make_shared<PatternView>(b, gfx::Image::named("cell_select.png"));
        }
        setBackgroundView(back);
    } else {
        setBackgroundView(nullptr);
    }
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
    return static_cast<int64_t>(date * 1000000);
}

int64_t longLongMillisecondsSince1970(double date) {
    return static_cast<int64_t>(date * 1000);
}

int64_t longLongMicrosecondsSince1970() {
    return longLongMicrosecondsSince1970(ns::Clock::now());
}

int64_t longLongMillisecondsSince1970() {
    return longLongMillisecondsSince1970(ns::Clock::now());
}

}  // namespace LongLong1970
