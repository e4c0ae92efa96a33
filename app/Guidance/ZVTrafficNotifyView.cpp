#include "app/Guidance/ZVTrafficNotifyView.h"

#include <cmath>
#include <cstdio>

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace {

std::string oneLine(const std::string& distance) {
    return "前方" + distance + "拥堵";
}

}  // namespace

ZVTrafficNotifyView::ZVTrafficNotifyView(float distance, int showType, const ui::Rect& frame)
    : ui::View(frame), distance_(distance), showType_(showType) {
    build();
}

std::string ZVTrafficNotifyView::jamTextWithLength(float length) {
    if (!(length > 0)) length = 0;
    char buf[32];
    if (length < 1000)
        std::snprintf(buf, sizeof buf, "%dm", static_cast<int>(length));
    else if (length < 100000)
        std::snprintf(buf, sizeof buf, "%0.1fkm", double(length) / 1000);
    else
        std::snprintf(buf, sizeof buf, "%0.0fkm", double(length) / 1000);
    return buf;
}

std::string ZVTrafficNotifyView::text() const {
    if (label_) return label_->text();
    if (firstLine_ && secondLine_) return firstLine_->text() + secondLine_->text();
    return {};
}

void ZVTrafficNotifyView::build() {
    const ui::Rect b = bounds();
    if (showType_ >= kPortrait && showType_ <= kLandscapeBesidePicture) {
        background_ = std::make_shared<ui::ImageView>(b);
        auto bg = gfx::Image::named("traffic_notify_bg.png");
        if (bg) {
            background_->setImage(
                bg->stretchable(18, showType_ == kLandscapeBesidePicture ? 17 : 0));
        } else {
            background_->setBackgroundColor(gfx::Color::hex(0xFFFFFF, 0.92));
            background_->layer().setCornerRadius(6);
        }
        if (bg) background_->setBackgroundColor(gfx::Color::clear());
        background_->setTag(kBackgroundTag);
        addSubview(background_);
    }
    const std::string distance = jamTextWithLength(distance_);
    if (showType_ == kLandscapeBesidePicture) {
        auto line = [&](double y, int tag, const std::string& text) {
            auto l = std::make_shared<ui::Label>(ui::Rect{0, y, b.width, 15});
            l->setFont(gfx::Font::system(15));
            l->setTextColor(gfx::Color::hex(0x000000));
            l->setTextAlignment(gfx::TextAlign::kCenter);
            l->setBackgroundColor(gfx::Color::clear());
            l->setTag(tag);
            l->setText(text);
            addSubview(l);
            return l;
        };
        firstLine_ = line(6, kFirstLineTag, "前方" + distance);
        secondLine_ = line(27, kSecondLineTag, "拥堵");
    } else {
        label_ = std::make_shared<ui::Label>(ui::Rect{18, 8, 119, 18});
        label_->setTextColor(gfx::Color::hex(0x363533));
        label_->setTextAlignment(gfx::TextAlign::kCenter);
        label_->setBackgroundColor(gfx::Color::clear());
        label_->setTag(kLabelTag);
        label_->setText(oneLine(distance));
        addSubview(label_);
    }
    button_ = ui::Button::make();
    button_->setFrame(b);
    button_->setBackgroundColor(gfx::Color::clear());
    button_->setTag(kButtonTag);
    button_->addTarget(
        ui::control::kTouchUpInside, [this](ui::Control&) { clickTraffic(); }, this);
    addSubview(button_);
}

void ZVTrafficNotifyView::updateText(float length) {
    const std::string distance = jamTextWithLength(length);
    if (label_)
        label_->setText(oneLine(distance));
    else if (firstLine_)
        firstLine_->setText("前方" + distance);
}

void ZVTrafficNotifyView::removeAllSubviews() {
    while (!subviews().empty()) subviews().back()->removeFromSuperview();
    background_.reset();
    label_.reset();
    firstLine_.reset();
    secondLine_.reset();
    button_.reset();
}

void ZVTrafficNotifyView::changeToType(int type) {
    showType_ = type;
    removeAllSubviews();
    build();
}

void ZVTrafficNotifyView::clickTraffic() {
    if (auto d = delegate()) d->clickTraffic();
}
