#include "mapsdk/QMScaleView.h"

#include <algorithm>
#include <cstdio>

#include "mapsdk/NVMMapViewInternal.h"
#include "platform/gfx/Context.h"
#include "platform/ui/Window.h"

QMScaleView::QMScaleView(const ui::Rect&) : ui::View(ui::Rect{}), font_(gfx::Font::system(12)) {
    setOpaque(false);
    setBackgroundColor(ui::Color::clear());
}

std::string QMScaleView::textForLength(double metres) {
    char text[64];
    if (metres >= 1000)
        std::snprintf(text, sizeof text, "%.0f公里", metres / 1000);
    else
        std::snprintf(text, sizeof text, "%.0f米", metres);
    return text;
}

void QMScaleView::sizeToFit() {
    if (!(pointLength_ > 0) || scaleSizes_.empty()) return;
    const int last = int(scaleSizes_.size()) - 1;
    const int at = std::clamp(level_, 0, last);
    double distance = scaleSizes_[at];
    double width = distance / pointLength_;
    if (maxWidth_ > 0 && width > maxWidth_ && at + 1 <= last) {
        distance = scaleSizes_[at + 1];
        width = distance / pointLength_;
    }
    width_ = width;
    text_ = textForLength(distance);
    const double textWidth = font_.measure(text_).width;
    const ui::Rect b = bounds();
    setBounds({b.x, b.y, std::max(width_, textWidth), 24});
}

void QMScaleView::layoutInMapView(NVMMapViewInternal& mapView) {
    sizeToFit();
    const ui::Point offset = mapView.scaleViewLeftBottomOffset();
    const ui::Rect b = bounds();
    setCenter({offset.x + b.width / 2, mapView.bounds().height - offset.y - b.height / 2});
    setNeedsDisplay();
}

void QMScaleView::draw(gfx::Context& ctx) {
    const double h = bounds().height, w = width_;
    ctx.save();
    ctx.setFillColor(ui::Color::hex(0x000000));
    ctx.setStrokeColor(ui::Color::hex(0x000000));
    ctx.setShadow({1, 1}, 0, ui::Color::hex(0xFFFFFF));
    ctx.beginPath();
    ctx.moveTo(0, h - 2);
    ctx.lineTo(w - 1, h - 2);
    ctx.lineTo(w - 1, h - 8);
    ctx.lineTo(w - 3, h - 8);
    ctx.lineTo(w - 3, h - 4);
    ctx.lineTo(2, h - 4);
    ctx.lineTo(2, h - 8);
    ctx.lineTo(0, h - 8);
    ctx.closePath();
    ctx.fill();
    if (!text_.empty()) ctx.drawText(text_, ui::Rect{2, 0, bounds().width, 14}, font_);
    ctx.restore();
}
