#include "app/Kit/ZVSlideButton.h"

#include "app/Kit/WebLogger.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/GestureRecognizer.h"

namespace {

constexpr double kOnX = 3;
constexpr double kSliderY = 2.75;
constexpr double kTitleGap = 5;
// The slide took a single-precision 0.3 s.
const double kSlideSeconds = double(0.3f);
constexpr const char* kDefaultFirstTitle = "开启";
constexpr const char* kDefaultSecondTitle = "关闭";

std::shared_ptr<ui::Button> halfButton(const ui::Rect& frame, ui::Color titleColor,
                                       const std::string& title) {
    auto b = std::make_shared<ui::Button>(frame, ui::Button::Type::kCustom);
    b->titleLabel().setFont(gfx::Font::system(15));
    b->setTitleColor(titleColor, ui::control::kNormal);
    b->setTitle(title, ui::control::kNormal);
    b->setUserInteractionEnabled(false);
    return b;
}

}  // namespace

std::shared_ptr<ZVSlideButton> ZVSlideButton::make(const ui::Rect& frame) {
    auto button = std::make_shared<ZVSlideButton>(frame);
    button->installGestures();
    return button;
}

ZVSlideButton::ZVSlideButton(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    const double w = frame.width, h = frame.height;
    backGroundView_ = std::make_shared<ui::ImageView>(gfx::Image::named("openclosebutton"));
    backGroundView_->setBackgroundColor(ui::Color::clear());
    const ui::Size track = backGroundView_->image() ? backGroundView_->image()->size() : ui::Size{};
    backGroundView_->setBounds({0, 0, track.width, track.height});
    backGroundView_->setCenter({w / 2, h / 2});
    sliderView_ = std::make_shared<ui::ImageView>(gfx::Image::named("blueslider"));
    const ui::Size slider = sliderView_->image() ? sliderView_->image()->size() : ui::Size{};
    sliderView_->setFrame({kOnX, kSliderY, slider.width, slider.height});
    sliderView_->setBackgroundColor(ui::Color::clear());
    backGroundView_->addSubview(sliderView_);

    firstButton_ = halfButton({0, 0, w / 2, h}, ui::Color::white(1), kDefaultFirstTitle);
    firstButton_->addTarget(ui::control::kTouchUpInside,
                            [this](ui::Control&) { switchBlueView(*firstButton_); });
    secondButton_ = halfButton({w / 2, 0, w / 2, h}, ui::Color::white(0), kDefaultSecondTitle);
    secondButton_->addTarget(ui::control::kTouchUpInside,
                             [this](ui::Control&) { switchBlueView(*secondButton_); });
    setTitleInsets();
    addSubview(backGroundView_);
    addSubview(firstButton_);
    addSubview(secondButton_);
    setUserInteractionEnabled(true);
}

void ZVSlideButton::installGestures() {
    std::weak_ptr<View> weak = weak_from_this();
    auto tap = std::make_shared<ui::TapGestureRecognizer>([this, weak](ui::GestureRecognizer& g) {
        if (weak.lock()) onTapped(g.locationIn(this));
    });
    addGestureRecognizer(tap);
    for (auto direction : {ui::SwipeGestureRecognizer::kRight, ui::SwipeGestureRecognizer::kLeft}) {
        auto swipe = std::make_shared<ui::SwipeGestureRecognizer>(
            [this, weak, direction](ui::GestureRecognizer&) {
                if (!weak.lock()) return;
                switchBlueView(direction == ui::SwipeGestureRecognizer::kRight ? *secondButton_
                                                                               : *firstButton_);
            });
        swipe->direction = direction;
        addGestureRecognizer(swipe);
    }
}

void ZVSlideButton::setTitleInsets() {
    const ui::Rect track = backGroundView_->frame();
    firstButton_->titleEdgeInsets = {track.y, track.x + kTitleGap, track.y, 0};
    secondButton_->titleEdgeInsets = {track.y, 0, track.y,
                                      (frame().width - track.width) / 2 + kTitleGap};
    firstButton_->setNeedsLayout();
    secondButton_->setNeedsLayout();
}

double ZVSlideButton::offX() const {
    return backGroundView_->bounds().width - kOnX - sliderView_->frame().width;
}

void ZVSlideButton::onTapped(ui::Point at) {
    if (firstButton_->frame().contains(at)) {
        switchBlueView(*firstButton_);
    } else if (secondButton_->frame().contains(at)) {
        switchBlueView(*secondButton_);
    }
}

void ZVSlideButton::place(bool on) {
    ui::Rect f = sliderView_->frame();
    f.x = on ? kOnX : offX();
    sliderView_->setFrame(f);
    firstButton_->setTitleColor(ui::Color::white(on ? 1 : 0), ui::control::kNormal);
    secondButton_->setTitleColor(ui::Color::white(on ? 0 : 1), ui::control::kNormal);
}

void ZVSlideButton::switchBlueView(ui::Button& button) {
    const bool toOn = &button == firstButton_.get();
    const double target = toOn ? kOnX : offX();
    if (sliderView_->frame().x != target) {
        WebLogger::ZuvoLogger().sendEvenLogWithParam(toOn ? kEventSwitchedOn : kEventSwitchedOff);
        on_ = toOn;
        ui::View::animate(kSlideSeconds, [&] { place(toOn); });
    }
    if (action_) action_(*this);
}

void ZVSlideButton::setOn(bool on) {
    on_ = on;
    place(on);
}

void ZVSlideButton::setFirstTitle(std::optional<std::string> title) {
    if (title == firstTitle_) return;
    firstTitle_ = std::move(title);
    firstButton_->setTitle(firstTitle_.value_or(kDefaultFirstTitle), ui::control::kNormal);
}

void ZVSlideButton::setSecondTitle(std::optional<std::string> title) {
    if (title == secondTitle_) return;
    secondTitle_ = std::move(title);
    secondButton_->setTitle(secondTitle_.value_or(kDefaultSecondTitle), ui::control::kNormal);
}

void ZVSlideButton::setBackImageName(const std::string& name) {
    auto image = gfx::Image::named(name);
    if (!image) return;
    backGroundView_->setImage(image);
    backGroundView_->setBounds({0, 0, image->size().width, image->size().height});
    backGroundView_->setCenter({bounds().width / 2, bounds().height / 2});
    setTitleInsets();
}

void ZVSlideButton::setSlideImageName(const std::string& name) {
    auto image = gfx::Image::named(name);
    if (!image) return;
    sliderView_->setImage(image);
    sliderView_->setFrame({kOnX, kOnX, image->size().width, image->size().height});
}
