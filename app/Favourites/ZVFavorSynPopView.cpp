#include "app/Favourites/ZVFavorSynPopView.h"

#include "Common/UI/UIKitExtensions.h"
#include "app/Kit/CAAnimationZuvo.h"
#include "app/Kit/ZVStyleSheet.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace {

constexpr const char* kPopupKey = "popup";
constexpr const char* kPopdownKey = "popdown";
constexpr const char* kTypeKey = "animationtype";
constexpr const char* kPopdownType = "animationpopdown";
constexpr double kArrowLeft = 22;

std::shared_ptr<ui::Label> lineLabel() {
    auto l = std::make_shared<ui::Label>();
    l->setBackgroundColor(ui::Color::clear());
    l->setFont(gfx::Font::system(12));
    l->setTextColor(ZVStyleSheet::globalSheet()->blackTextColor());
    l->setTextAlignment(gfx::TextAlign::kLeft);
    l->setLineBreakMode(gfx::LineBreak::kTail);
    return l;
}

double textHeight(const std::string& text) {
    return gfx::Font::system(12)
        .measure(text, {ZVFavorSynPopView::kTextWidth, 50}, gfx::LineBreak::kTail)
        .height;
}

}  // namespace

ZVFavorSynPopView::ZVFavorSynPopView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    bubble_ = std::make_shared<ui::ImageView>(UIImageCommonExtension::imageWithName("pop_favor"));
    bubble_->setUserInteractionEnabled(true);
    arrow_ = std::make_shared<ui::ImageView>(UIImageCommonExtension::imageWithName("arrow_down"));
    arrow_->setAlpha(1);
    button_ = std::make_shared<ui::Button>();
    button_->setBackgroundColor(ui::Color::clear());
    button_->addTarget(ui::control::kTouchUpInside,
                       [this](ui::Control& c) { buttonTouched(static_cast<ui::Button&>(c)); });
    firstLabel_ = lineLabel();
    secondLabel_ = lineLabel();
    addSubview(bubble_);
    addSubview(arrow_);
    bubble_->addSubview(button_);
    bubble_->addSubview(firstLabel_);
    bubble_->addSubview(secondLabel_);
    setInteraction(false);
}

ZVFavorSynPopView::~ZVFavorSynPopView() = default;

void ZVFavorSynPopView::setFirst(const std::string& text) {
    first_ = text;
    firstLabel_->setText(text);
    setNeedsLayout();
}

void ZVFavorSynPopView::setSecond(const std::string& text) {
    second_ = text;
    secondLabel_->setText(text);
    setNeedsLayout();
}

void ZVFavorSynPopView::setInteraction(bool on) {
    interaction_ = on;
    button_->setEnabled(on);
}

void ZVFavorSynPopView::layoutSubviews() {
    const ui::Rect bubble{0, 0, bounds().width, kBubbleHeight};
    bubble_->setFrame(bubble);
    const ui::Size arrow = arrow_->image() ? arrow_->image()->size() : ui::Size{14, 8};
    arrow_->setFrame({kArrowLeft, bubble.height - 2, arrow.width, arrow.height});
    button_->setFrame({0, 0, bubble.width, bubble.height});
    const double first = textHeight(first_);
    if (!second_.empty()) {
        firstLabel_->setFrame({kTextLeft, 9, kTextWidth, first});
        secondLabel_->setFrame({kTextLeft, 26, kTextWidth, textHeight(second_)});
        secondLabel_->setHidden(false);
    } else {
        firstLabel_->setFrame({kTextLeft, (bubble.height - first) / 2, kTextWidth, first});
        secondLabel_->setHidden(true);
    }
}

ui::Point ZVFavorSynPopView::growPoint() const {
    return {31, ns::Device::current().screen.height - 108};
}

void ZVFavorSynPopView::popupAnnimated(bool animated) {
    if (popuped_) return;
    if (animated) {
        layer().remove(kPopdownKey);
        setHidden(false);
        layer().add(CAAnimationZuvo::popUpAnimationWithView(this, growPoint()), kPopupKey);
    } else {
        setHidden(false);
    }
    popuped_ = true;
    popdowned_ = false;
}

void ZVFavorSynPopView::popdownAnnimated(bool animated) {
    if (popdowned_) return;
    if (animated) {
        auto anim = CAAnimationZuvo::popDownAnimationWithView(this, growPoint());
        anim->delegate = std::static_pointer_cast<ZVFavorSynPopView>(shared_from_this());
        anim->values[kTypeKey] = kPopdownType;
        layer().remove(kPopupKey);
        layer().add(anim, kPopdownKey);
    } else {
        setHidden(true);
    }
    popdowned_ = true;
    popuped_ = false;
}

void ZVFavorSynPopView::animationDidStop(ui::Animation& animation, bool) {
    if (animation.values.get(kTypeKey, "").asString() == kPopdownType) setHidden(true);
}

void ZVFavorSynPopView::buttonTouched(ui::Button& sender) {
    if (!interaction_) return;
    if (auto d = delegate_.lock()) d->favorSynPopViewTouchedWithSender(*this, sender);
}
