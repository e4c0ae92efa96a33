#include "app/Route/ZVNavTitleView.h"

#include <cmath>

#include "Common/UI/UIKitExtensions.h"
#include "platform/gfx/Font.h"

ZVNavTitleView::ZVNavTitleView(const ui::Rect& frame)
    : ui::View(frame),
      startLabel_(std::make_shared<ZVLineLabel>()),
      endLabel_(std::make_shared<ZVLineLabel>()),
      fromlabel_(std::make_shared<ui::Label>()),
      destImageView_(std::make_shared<ui::ImageView>()) {
    setClipsToBounds(false);
    startLabel_->setDelegate(this);
    endLabel_->setDelegate(this);
    fromlabel_->setText("从");
    fromlabel_->setBackgroundColor(ui::Color::clear());
    fromlabel_->setTextColor(ui::Color::white(1));
    fromlabel_->setFont(gfx::Font::system(18));
    // Never laid out: a label without size would still draw its text here.
    fromlabel_->setHidden(true);
    destImageView_->setImage(UIImageCommonExtension::imageWithName("title_dest.png"));
    addSubview(startLabel_);
    addSubview(endLabel_);
    addSubview(fromlabel_);
}

std::string ZVNavTitleView::truncString(const std::string& text, size_t length) {
    if (ZVTextLength(text) <= length) return text;
    return ZVTextPrefix(text, length) + "...";
}

void ZVNavTitleView::setTitleViewFirstText(const std::string* first, const std::string* second,
                                           bool firstLabelInteraction, bool secondLabelInteraction,
                                           bool showDestIcon) {
    setStartLabelInteraction(firstLabelInteraction);
    setEndLabelInteraction(secondLabelInteraction);
    setShowDestIcon(showDestIcon);
    setStartText(first);
    setEndText(second);
}

void ZVNavTitleView::setStartText(const std::string* text) {
    startText_ = text ? std::optional<std::string>(*text) : std::nullopt;
    layoutIfNeeded();
}

void ZVNavTitleView::setEndText(const std::string* text) {
    endText_ = text ? std::optional<std::string>(*text) : std::nullopt;
    setNeedsLayout();
}

void ZVNavTitleView::setShowDestIcon(bool show) {
    showDestIcon_ = show;
    addSubview(destImageView_);  // on top
    setNeedsLayout();
}

void ZVNavTitleView::layoutSubviews() {
    if (!endText_) return;
    endLabel_->setText(truncString(*endText_, kMaxCharacters));
    const ns::Size size = endLabel_->font().measure(endLabel_->text());
    const double w = std::ceil(size.width), h = std::ceil(size.height);
    const double icon = showDestIcon_ ? kIconSize : 0;
    const double total = icon + w;
    const ui::Rect f = frame();
    const double available = f.width - f.x;
    const double x0 = total > available ? 0 : std::floor((available - total) / 2);
    if (showDestIcon_) {
        destImageView_->setHidden(false);
        const ui::Rect iconFrame{x0, (f.height - kIconSize) / 2, kIconSize, kIconSize};
        destImageView_->setFrame(iconFrame);
        endLabel_->setFrame({iconFrame.maxX() + kIconGap, iconFrame.y + (kIconSize - h) / 2, w, h});
    } else {
        destImageView_->setHidden(true);
        endLabel_->setFrame({x0, (f.height - h) / 2, w, h});
    }
    endLabel_->setUserInteractionEnabled(endLabelInteraction_);
    endLabel_->setShowDashLine(endLabelInteraction_);
}

void ZVNavTitleView::ZVLineLabelTouched(ZVLineLabel& label) {
    if (!delegate_) return;
    if (&label == startLabel_.get())
        delegate_->didStartLabelTouched(*this, label);
    else if (&label == endLabel_.get())
        delegate_->didEndLabelTouched(*this, label);
}
