#include "app/Kit/ZVSwitchButton.h"

#include "app/Kit/ZVStyleSheet.h"
#include "platform/gfx/Image.h"
#include "platform/ui/GestureRecognizer.h"

namespace {

// The thumb and the titles keep this far inside the track.
constexpr double kInset = 1.5;
// The titles reach above and below the track, so that a finger near it still hits them.
constexpr double kTitleAbove = 6.5;
constexpr double kTitleExtraHeight = 14.5;

std::shared_ptr<ui::Button> titleButton() {
    auto b = ui::Button::make(ui::Button::Type::kCustom);
    b->titleLabel().setFont(ZVStyleSheet::globalSheet()->middleTextFont());
    b->setBackgroundColor(ui::Color::clear());
    b->setUserInteractionEnabled(false);
    return b;
}

}  // namespace

std::shared_ptr<ZVSwitchButton> ZVSwitchButton::make(const ui::Rect& frame) {
    auto button = std::make_shared<ZVSwitchButton>(frame);
    button->installGestures();
    return button;
}

ZVSwitchButton::ZVSwitchButton(const ui::Rect& frame)
    : ui::ImageView(frame),
      onButton_(titleButton()),
      offButton_(titleButton()),
      switcher_(std::make_shared<ui::ImageView>(gfx::Image::named("switcher.png"))) {
    switcher_->setFrame({});
    switcher_->setBackgroundColor(ui::Color::clear());
    switcher_->setUserInteractionEnabled(true);
    addSubview(switcher_);
    onButton_->addTarget(ui::control::kTouchUpInside, [this](ui::Control&) { switchOn(); });
    addSubview(onButton_);
    offButton_->addTarget(ui::control::kTouchUpInside, [this](ui::Control&) { switchOff(); });
    addSubview(offButton_);
    setUserInteractionEnabled(true);
    setImage(gfx::Image::named("bg_switcher.png"));
    const auto sheet = ZVStyleSheet::globalSheet();
    onButton_->setTitleColor(sheet->whiteColor(), ui::control::kNormal);
    offButton_->setTitleColor(sheet->darkGreenTextColor(), ui::control::kNormal);
    switcher_->setFrame(thumbRect(true));
}

void ZVSwitchButton::installGestures() {
    std::weak_ptr<View> weak = weak_from_this();
    addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([this, weak](ui::GestureRecognizer& g) {
            if (weak.lock()) onTapped(g.locationIn(this));
        }));
    for (auto direction : {ui::SwipeGestureRecognizer::kRight, ui::SwipeGestureRecognizer::kLeft}) {
        auto swipe = std::make_shared<ui::SwipeGestureRecognizer>(
            [this, weak, direction](ui::GestureRecognizer&) {
                if (!weak.lock()) return;
                if (direction == ui::SwipeGestureRecognizer::kRight) {
                    switchOff();
                } else {
                    switchOn();
                }
            });
        swipe->direction = direction;
        addGestureRecognizer(swipe);
    }
}

ui::Rect ZVSwitchButton::thumbRect(bool on) const {
    const ui::Size s = bounds().size();
    return {on ? kInset : s.width / 2 + kInset, kInset, s.width / 2 - 2 * kInset,
            s.height - 2 * kInset};
}

void ZVSwitchButton::layoutSubviews() {
    ui::ImageView::layoutSubviews();
    const ui::Size s = bounds().size();
    const double w = s.width / 2 - 2 * kInset, h = s.height + kTitleExtraHeight;
    onButton_->setFrame({kInset, -kTitleAbove, w, h});
    offButton_->setFrame({s.width / 2 + kInset, -kTitleAbove, w, h});
}

void ZVSwitchButton::onTapped(ui::Point at) {
    if (onButton_->frame().contains(at)) {
        switchOn();
    } else if (offButton_->frame().contains(at)) {
        switchOff();
    }
}

void ZVSwitchButton::select(bool on, bool animated) {
    isOn_ = on;
    const ui::Rect target = thumbRect(on);
    if (animated) {
        ui::View::animate(kSlideSeconds, [&] { switcher_->setFrame(target); });
    } else {
        switcher_->setFrame(target);
    }
    const auto sheet = ZVStyleSheet::globalSheet();
    (on ? onButton_ : offButton_)->setTitleColor(sheet->whiteColor(), ui::control::kNormal);
    (on ? offButton_ : onButton_)->setTitleColor(sheet->darkGreenTextColor(), ui::control::kNormal);
    if (auto delegate = delegate_.lock()) delegate->switchButton(*this, on);
}

void ZVSwitchButton::setOnName(const std::string& name) {
    if (name == onName_) return;
    onName_ = name;
    onButton_->setTitle(name, ui::control::kNormal);
    setNeedsLayout();
}

void ZVSwitchButton::setOffName(const std::string& name) {
    if (name == offName_) return;
    offName_ = name;
    offButton_->setTitle(name, ui::control::kNormal);
    setNeedsLayout();
}
