#include "app/Kit/ZVSwitchButton.h"

#include "app/Kit/ZVStyleSheet.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"

namespace {

std::shared_ptr<ui::Button> titleButton(std::function<void()> action) {
    auto b = ui::Button::make(ui::Button::Type::kCustom);
    b->addTarget(ui::control::kTouchUpInside,
                 [action = std::move(action)](ui::Control&) { action(); });
    b->titleLabel().setFont(ZVStyleSheet::globalSheet()->middleTextFont());
    b->setBackgroundColor(ui::Color::clear());
    b->setUserInteractionEnabled(false);
    return b;
}

}  // namespace

ZVSwitchButton::ZVSwitchButton(const ui::Rect& frame)
    : ui::ImageView(gfx::Image::named("bg_switcher.png")) {
    setFrame(frame);
    switcher_ = std::make_shared<ui::ImageView>(gfx::Image::named("switcher.png"));
    switcher_->setFrame({});
    switcher_->setBackgroundColor(ui::Color::clear());
    switcher_->setUserInteractionEnabled(true);
    addSubview(switcher_);
    // The switch owns its buttons and recognisers, so their actions never outlive it.
    on_ = titleButton([this] { switchOn(); });
    addSubview(on_);
    off_ = titleButton([this] { switchOff(); });
    addSubview(off_);
    setUserInteractionEnabled(true);
    auto sheet = ZVStyleSheet::globalSheet();
    on_->setTitleColor(ui::Color::white(1), ui::control::kNormal);
    off_->setTitleColor(sheet->darkGreenTextColor(), ui::control::kNormal);
    switcher_->setFrame(thumbRect(true));

    auto tap = std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer& g) { onTapped(g); });
    addGestureRecognizer(tap);
    for (unsigned direction :
         {ui::SwipeGestureRecognizer::kRight, ui::SwipeGestureRecognizer::kLeft}) {
        auto swipe = std::make_shared<ui::SwipeGestureRecognizer>(
            [this](ui::GestureRecognizer& g) { onSwiped(g); });
        swipe->direction = direction;
        addGestureRecognizer(swipe);
    }
}

ZVSwitchButton::~ZVSwitchButton() = default;

ui::Rect ZVSwitchButton::thumbRect(bool on) const {
    const ui::Size s = bounds().size();
    return {on ? 1.5 : s.width / 2 + 1.5, 1.5, s.width / 2 - 3, s.height - 3};
}

void ZVSwitchButton::layoutSubviews() {
    ui::ImageView::layoutSubviews();
    const ui::Size s = bounds().size();
    on_->setFrame({1.5, -6.5, s.width / 2 - 3, s.height + 14.5});
    off_->setFrame({s.width / 2 + 1.5, -6.5, s.width / 2 - 3, s.height + 14.5});
}

void ZVSwitchButton::select(bool on, bool animated) {
    isOn_ = on;
    const ui::Rect target = thumbRect(on);
    if (animated) {
        ui::View::animate(kSlideSeconds, [this, target] { switcher_->setFrame(target); });
    } else {
        switcher_->setFrame(target);
    }
    const ui::Color green = ZVStyleSheet::globalSheet()->darkGreenTextColor();
    on_->setTitleColor(on ? ui::Color::white(1) : green, ui::control::kNormal);
    off_->setTitleColor(on ? green : ui::Color::white(1), ui::control::kNormal);
    auto self = shared_from_this();
    if (auto d = delegate_.lock()) d->switchButtonSwitchOn(*this, on);
}

void ZVSwitchButton::setOnAnimate(bool animated) {
    select(true, animated);
}

void ZVSwitchButton::setOffAnimate(bool animated) {
    select(false, animated);
}

void ZVSwitchButton::onTapped(ui::GestureRecognizer& tap) {
    layoutIfNeeded();
    const ui::Point p = tap.locationIn(this);
    if (on_->frame().contains(p)) {
        switchOn();
    } else if (off_->frame().contains(p)) {
        switchOff();
    }
}

void ZVSwitchButton::onSwiped(ui::GestureRecognizer& swipe) {
    auto* s = dynamic_cast<ui::SwipeGestureRecognizer*>(&swipe);
    if (!s) return;
    if (s->direction == ui::SwipeGestureRecognizer::kRight) {
        switchOff();
    } else if (s->direction == ui::SwipeGestureRecognizer::kLeft) {
        switchOn();
    }
}

void ZVSwitchButton::setOnName(const std::string& name) {
    if (name == onName_) return;
    onName_ = name;
    on_->setTitle(name, ui::control::kNormal);
    setNeedsLayout();
}

void ZVSwitchButton::setOffName(const std::string& name) {
    if (name == offName_) return;
    offName_ = name;
    off_->setTitle(name, ui::control::kNormal);
    setNeedsLayout();
}
