#include "app/Kit/ZVTabBar.h"

#include "app/Kit/UIButtonExtentions.h"
#include "app/Kit/ZVStyleSheet.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {
const ui::Size kButton{50, 29};
constexpr double kButtonTop = 10;
constexpr double kSideMargin = 8;
}  // namespace

ZVTabBar::ZVTabBar(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
}

ZVTabBar::~ZVTabBar() = default;

// The bar owns its buttons, so their actions never outlive it.
ui::Button& ZVTabBar::leftButton() {
    if (!left_) {
        left_ =
            UIButtonExtentions::whiteGreenButtonWithImage({}, {}, [this] { touchOnLeftButton(); });
        left_->setImage(leftImage_, ui::control::kNormal);
        left_->setImage(leftHighlightImage_, ui::control::kHighlighted);
        left_->setTag(kLeftTag);
        addSubview(left_);
    }
    return *left_;
}

ui::Button& ZVTabBar::rightButton() {
    if (!right_) {
        right_ =
            UIButtonExtentions::whiteGreenButtonWithImage({}, {}, [this] { touchOnRightButton(); });
        right_->setImage(rightImage_, ui::control::kNormal);
        right_->setImage(rightHighlightImage_, ui::control::kHighlighted);
        right_->setTag(kRightTag);
        addSubview(right_);
    }
    return *right_;
}

ui::Button& ZVTabBar::middleButton() {
    if (!middle_) {
        middle_ = ui::Button::make(ui::Button::Type::kCustom);
        middle_->setImage(middleImage_, ui::control::kNormal);
        middle_->setImage(middleHighlightImage_, ui::control::kHighlighted);
        middle_->addTarget(ui::control::kTouchUpInside,
                           [this](ui::Control&) { touchOnMiddleButton(); });
        middle_->setTag(kMiddleTag);
        addSubview(middle_);
    }
    return *middle_;
}

ui::Label& ZVTabBar::textLabel() {
    if (!label_) {
        auto sheet = ZVStyleSheet::globalSheet();
        label_ = std::make_shared<ui::Label>(ui::Rect{});
        label_->setBackgroundColor(ui::Color::clear());
        label_->setTextAlignment(gfx::TextAlign::kCenter);
        label_->setFont(sheet->largeTextFont());
        label_->setTextColor(sheet->blackTextColor());
        label_->setTag(kTextTag);
        addSubview(label_);
    }
    return *label_;
}

void ZVTabBar::setImage(std::shared_ptr<gfx::Image>& held, std::shared_ptr<gfx::Image> image,
                        ui::Button& button) {
    held = std::move(image);
    button.setImage(held, ui::control::kNormal);
    button.setEnabled(held != nullptr);
    setNeedsLayout();
}

void ZVTabBar::setHighlight(std::shared_ptr<gfx::Image>& held, std::shared_ptr<gfx::Image> image,
                            ui::Button& button) {
    held = std::move(image);
    button.setImage(held, ui::control::kHighlighted);
    setNeedsLayout();
}

void ZVTabBar::setLeftImage(std::shared_ptr<gfx::Image> image) {
    if (image == leftImage_) return;
    setImage(leftImage_, std::move(image), leftButton());
}
void ZVTabBar::setMiddleImage(std::shared_ptr<gfx::Image> image) {
    if (image == middleImage_) return;
    setImage(middleImage_, std::move(image), middleButton());
}
void ZVTabBar::setRightImage(std::shared_ptr<gfx::Image> image) {
    if (image == rightImage_) return;
    setImage(rightImage_, std::move(image), rightButton());
}
void ZVTabBar::setLeftHighlightImage(std::shared_ptr<gfx::Image> image) {
    if (image == leftHighlightImage_) return;
    setHighlight(leftHighlightImage_, std::move(image), leftButton());
}
void ZVTabBar::setMiddleHighlightImage(std::shared_ptr<gfx::Image> image) {
    if (image == middleHighlightImage_) return;
    setHighlight(middleHighlightImage_, std::move(image), middleButton());
}
void ZVTabBar::setRightHighlightImage(std::shared_ptr<gfx::Image> image) {
    if (image == rightHighlightImage_) return;
    setHighlight(rightHighlightImage_, std::move(image), rightButton());
}

void ZVTabBar::setBackgroundImage(std::shared_ptr<gfx::Image> image) {
    if (image == backgroundImage_) return;
    backgroundImage_ = std::move(image);
    if (!background_) {
        background_ = std::make_shared<ui::ImageView>(backgroundImage_);
        background_->setUserInteractionEnabled(true);
        // Beneath everything even when set after the buttons, so it never hides them or
        // takes their touches.
        insertSubview(background_, 0);
    } else {
        background_->setImage(backgroundImage_);
    }
    setNeedsLayout();
}

void ZVTabBar::setText(const std::optional<std::string>& text) {
    if (text == text_) return;
    text_ = text;
    textLabel().setText(text_.value_or(""));
    setNeedsLayout();
}

void ZVTabBar::layoutSubviews() {
    const ui::Rect b = bounds();
    if (leftImage_) leftButton().setFrame({kSideMargin, kButtonTop, kButton.width, kButton.height});
    if (rightImage_) {
        rightButton().setFrame(
            {b.width - kButton.width - kSideMargin, kButtonTop, kButton.width, kButton.height});
    }
    if (middleImage_) {
        middleButton().setFrame(
            {(b.width - kButton.width) / 2, kButtonTop, kButton.width, kButton.height});
    }
    if (text_) {
        ui::Label& label = textLabel();
        const ui::Size s = label.font().measure(*text_, b.size(), gfx::LineBreak::kTail, 1);
        label.setFrame({(b.width - s.width) / 2, (b.height - s.height) / 2, s.width, s.height});
    }
}

void ZVTabBar::touched(ui::Button& button, int type) {
    auto self = shared_from_this();
    if (auto d = delegate_.lock()) d->tabBarButtonTouched(*this, button, type);
}

void ZVTabBar::touchOnLeftButton() {
    touched(leftButton(), 0);
}
void ZVTabBar::touchOnMiddleButton() {
    touched(middleButton(), 1);
}
void ZVTabBar::touchOnRightButton() {
    touched(rightButton(), 2);
}
