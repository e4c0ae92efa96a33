#include "app/Shell/ZVMap3OperateView.h"

#include <cassert>

#include "Common/UI/UIKitExtensions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"

using UIImageCommonExtension::imageWithName;

namespace {

constexpr double kCornerRadius = 20;
constexpr double kBackgroundAlpha = 0.8;
// Below the locate button in a column of three.
constexpr double kTrafficTopInThree = 32 + 24;
constexpr double kLastBottomGapInThree = 19;
constexpr double kLastBottomGapInTwo = 11;

// Normal and highlighted locate pictures by mode.
constexpr const char* kLocateImages[3][2] = {{"locatenormal.png", "locatehighlight.png"},
                                             {"2Dlocatenormal.png", "2Dlocatehighlight.png"},
                                             {"3Dlocatenormal.png", "3Dlocatehighlight.png"}};

std::shared_ptr<ui::Button> roundButton(const char* normal, const char* selected) {
    auto b = std::make_shared<ui::Button>(
        ui::Rect{0, 0, ZVMap3OperateView::kButtonSide, ZVMap3OperateView::kButtonSide});
    b->setImage(imageWithName(normal), ui::control::kNormal);
    if (selected) b->setImage(imageWithName(selected), ui::control::kSelected);
    b->setHidden(true);
    return b;
}

}  // namespace

ZVMap3OperateView::ZVMap3OperateView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::white(1, kBackgroundAlpha));
    layer().setCornerRadius(kCornerRadius);
    locate_ = roundButton(kLocateImages[0][0], nullptr);
    locate_->setImage(imageWithName(kLocateImages[0][1]), ui::control::kHighlighted);
    trafficButton_ = roundButton("trafficbuttonnormal.png", "trafficbuttonselected.png");
    layer_ = roundButton("searchbuttonnormal.png", "searchbuttonselect.png");
    camera_ = roundButton("camerabutton.png", "camera_touch.png");
    locate_->addTarget(ui::control::kTouchUpInside, [this](ui::Control&) { onLocate(); });
    trafficButton_->addTarget(ui::control::kTouchUpInside, [this](ui::Control&) { onTraffic(); });
    layer_->addTarget(ui::control::kTouchUpInside, [this](ui::Control&) { onLayer(); });
    camera_->addTarget(ui::control::kTouchUpInside, [this](ui::Control&) { onCamera(); });
    for (const auto& b : {locate_, trafficButton_, layer_, camera_}) addSubview(b);
    setCount(3);
    setType(0);
}

void ZVMap3OperateView::setCount(int count) {
    if (count < 1 || count > 3) {
        assert(!"0");
        return;
    }
    locate_->setHidden(false);
    trafficButton_->setHidden(count == 1);
    if (count == 3) {
        layer_->setHidden(type_ != 0);
        camera_->setHidden(type_ != 1);
    } else {
        layer_->setHidden(true);
        camera_->setHidden(true);
    }
    count_ = count;
    setNeedsLayout();
}

void ZVMap3OperateView::setType(int type) {
    if (type != 0 && type != 1) {
        assert(!"t==0||t==1");
        return;
    }
    layer_->setHidden(type != 0);
    camera_->setHidden(type != 1);
    type_ = type;
    setNeedsLayout();
}

void ZVMap3OperateView::setMode(int mode) {
    if (mode < 0 || mode > 2) return;
    mode_ = mode;
    locate_->setImage(imageWithName(kLocateImages[mode][0]), ui::control::kNormal);
    locate_->setImage(imageWithName(kLocateImages[mode][1]), ui::control::kHighlighted);
}

void ZVMap3OperateView::setTraffic(bool on) {
    traffic_ = on;
    trafficButton_->setSelected(on);
}

void ZVMap3OperateView::setCammera(bool on) {
    cammera_ = on;
    camera_->setSelected(on);
}

void ZVMap3OperateView::setLayers(bool on) {
    layers_ = on;
    layer_->setSelected(on);
}

void ZVMap3OperateView::layoutSubviews() {
    ui::View::layoutSubviews();
    const double w = bounds().width, h = bounds().height;
    const double x = (w - kButtonSide) / 2;
    auto place = [&](ui::Button& b, double y) { b.setFrame({x, y, kButtonSide, kButtonSide}); };
    switch (count_) {
        case 3:
            place(*locate_, 0);
            place(*trafficButton_, kTrafficTopInThree);
            place(type_ == 1 ? *camera_ : *layer_, h - kLastBottomGapInThree - kButtonSide);
            break;
        case 2:
            place(*locate_, 0);
            place(*trafficButton_, h - kLastBottomGapInTwo - kButtonSide);
            break;
        default:
            place(*locate_, (h - kButtonSide) / 2);
            break;
    }
}

void ZVMap3OperateView::onLocate() {
    setMode((mode_ + 1) % 3);
    if (auto d = delegate_.lock()) d->map3OperateViewOnLocateButton(*this, *locate_);
}

void ZVMap3OperateView::onTraffic() {
    trafficButton_->setSelected(!trafficButton_->isSelected());
    if (auto d = delegate_.lock()) d->map3OperateViewOnTrafficButton(*this, *trafficButton_);
}

void ZVMap3OperateView::onCamera() {
    camera_->setSelected(!camera_->isSelected());
    if (auto d = delegate_.lock()) d->map3OperateViewOnCammeraButton(*this, *camera_);
}

void ZVMap3OperateView::onLayer() {
    // The delegate sees the state before the tap.
    if (auto d = delegate_.lock()) d->map3OperateViewOnLayerButton(*this, *layer_);
    layer_->setSelected(!layer_->isSelected());
}
