#include "mapengine/interface/ios/mapsdk/QMScaleView.h"

#include <algorithm>
#include <cstdio>

#include "platform/gfx/Context.h"

namespace {
constexpr double kFontSize = 12;
constexpr double kHeight = 24;
constexpr double kTextHeight = 14;
}  // namespace

QMScaleView::QMScaleView() : ui::View(ui::Rect{}), font_(gfx::Font::system(kFontSize)) {
    setBackgroundColor(ui::Color{0, 0, 0, 0});
}

std::shared_ptr<QMScaleView> QMScaleView::initWithFrame(const ui::Rect&) {
    return std::shared_ptr<QMScaleView>(new QMScaleView());
}

const std::vector<double>& QMScaleView::standardScaleSizes() {
    static const std::vector<double> sizes = {
        5000000, 2000000, 1000000, 500000, 200000, 100000, 50000, 25000, 20000, 10000,
        5000,    2000,    1000,    500,    200,    100,    50,    20,    10};
    return sizes;
}

const std::vector<double>& QMScaleView::ecityScaleSizes() {
    static const std::vector<double> sizes(standardScaleSizes().begin() + 1,
                                           standardScaleSizes().end());
    return sizes;
}

std::string QMScaleView::textForLength(double metres) {
    char buf[64];
    if (metres >= 1000)
        std::snprintf(buf, sizeof buf, "%.0f公里", metres / 1000);
    else
        std::snprintf(buf, sizeof buf, "%.0f米", metres);
    return buf;
}

void QMScaleView::sizeToFit() {
    if (!(pointLength_ > 0) || scaleSizes_.empty()) return;
    // The e-city list is one entry shorter than the levels, and a level may come from outside
    // any list: such levels take the nearest entry instead of reading past the list.
    const size_t last = scaleSizes_.size() - 1;
    const size_t index = static_cast<size_t>(std::clamp<long>(level_, 0, static_cast<long>(last)));
    double distance = scaleSizes_[index];
    double width = distance / pointLength_;
    if (maxWidth_ > 0 && width > maxWidth_ && index < last) {
        distance = scaleSizes_[index + 1];
        width = distance / pointLength_;
    }
    text_ = textForLength(distance);
    width_ = static_cast<float>(width);
    const double textWidth = font_.measure(text_).width;
    const ui::Rect b = bounds();
    setBounds({b.x, b.y, std::max<double>(width_, textWidth), kHeight});
}

void QMScaleView::layoutInMapView(const ui::View& mapView, ui::Point offset) {
    sizeToFit();
    const ui::Size size = bounds().size();
    setCenter({offset.x + size.width / 2, mapView.bounds().height - offset.y - size.height / 2});
    setNeedsDisplay();
}

void QMScaleView::draw(gfx::Context& context) {
    const double h = bounds().height;
    const double w = width_;
    const ui::Color black{0, 0, 0, 1};
    context.save();
    context.setFillColor(black);
    context.setStrokeColor(black);
    context.setShadow({1, 1}, 0, ui::Color{1, 1, 1, 1});
    context.beginPath();
    context.moveTo(0, h - 2);
    context.lineTo(w - 1, h - 2);
    context.lineTo(w - 1, h - 8);
    context.lineTo(w - 3, h - 8);
    context.lineTo(w - 3, h - 4);
    context.lineTo(2, h - 4);
    context.lineTo(2, h - 8);
    context.lineTo(0, h - 8);
    context.closePath();
    context.fill();
    if (!text_.empty()) context.drawText(text_, ui::Rect{2, 0, bounds().width, kTextHeight}, font_);
    context.restore();
}
