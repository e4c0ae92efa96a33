#include "mapsdk/QMAnnotationCell.h"

#include <cmath>

#include "mapsdk/QMAnnotationView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"

namespace {

constexpr ui::Color kBrown{0.6, 0.4, 0.2, 1};
constexpr double kRightInset = 10;

ui::Control* asControl(const std::shared_ptr<ui::View>& v) {
    return dynamic_cast<ui::Control*>(v.get());
}

}  // namespace

QMAnnotationCell::QMAnnotationCell(Style style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    setAccessoryType(Accessory::kNone);
    setSelectionStyle(SelectionStyle::kNone);
    setBackgroundColor(kBrown);
}

QMAnnotationCell::~QMAnnotationCell() {
    releaseAccessories();
}

void QMAnnotationCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    if (canHighlight)
        setBackgroundColor(highlighted ? ui::Color::white(1, 0.15) : ui::Color::clear());
}

void QMAnnotationCell::leftAccessoryViewTapped() {
    if (annotation_ && leftAccessory_)
        annotation_->send(annotation_->annotationCalloutLeftAccessoryTappedSelector,
                          *leftAccessory_);
}

void QMAnnotationCell::rightAccessoryViewTapped() {
    if (annotation_ && accessoryView())
        annotation_->send(annotation_->annotationCalloutRightAccessoryTappedSelector,
                          *accessoryView());
}

void QMAnnotationCell::layoutSubviews() {
    // The row is rebuilt from its parts, the platform's own content view included.
    const auto old = subviews();
    for (const auto& v : old) v->removeFromSuperview();
    const ui::Rect b = bounds();
    const double lw = leftAccessoryWidth;

    if (leftAccessory_) {
        const ui::Size s = leftAccessory_->bounds().size();
        leftAccessory_->setContentMode(ui::ContentMode::kCenter);
        leftAccessory_->setFrame({std::round((lw - s.width) / 2),
                                  std::round((b.height - s.height) / 2), s.width, s.height});
        addSubview(leftAccessory_);
        if (auto* control = asControl(leftAccessory_)) {
            control->removeTargets(this);
            control->addTarget(
                ui::control::kTouchUpInside, [this](ui::Control&) { leftAccessoryViewTapped(); },
                this);
        }
    }
    double rightEnd = b.width;
    if (const auto& right = accessoryView()) {
        const ui::Size s = right->bounds().size();
        right->setFrame({b.width - s.width - kRightInset, std::round((b.height - s.height) / 2),
                         s.width, s.height});
        addSubview(right);
        rightEnd = right->frame().x;
        if (auto* control = asControl(right)) {
            // Only the row answers a tap on it, whoever wired it before.
            control->removeAllTargets(ui::control::kTouchUpInside);
            control->addTarget(
                ui::control::kTouchUpInside, [this](ui::Control&) { rightAccessoryViewTapped(); },
                this);
        }
    }
    if (!annotation_) return;

    const double x = lw + kTextInset;
    const double width = rightEnd - lw - kTextInset;
    ui::Label& title = *annotation_->calloutTitleLabel();
    ui::Label& subtitle = *annotation_->calloutSubtitleLabel();
    const double titleHeight = title.font().lineHeight();
    if (subtitle.text().empty()) {
        title.setFrame({x, std::round((b.height - titleHeight) / 2), width, titleHeight});
        addSubview(annotation_->calloutTitleLabel());
        return;
    }
    title.setFrame({x, std::round(b.height / 2 - titleHeight), width, titleHeight});
    subtitle.setFrame({x, std::round(b.height / 2), width, subtitle.font().lineHeight()});
    addSubview(annotation_->calloutTitleLabel());
    addSubview(annotation_->calloutSubtitleLabel());
}

void QMAnnotationCell::releaseAccessories() {
    if (auto* control = asControl(leftAccessory_)) control->removeTargets(this);
    if (auto* control = asControl(accessoryView())) control->removeTargets(this);
}

void QMAnnotationCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    releaseAccessories();
    leftAccessory_.reset();
    setAccessoryView(nullptr);
    annotation_.reset();
}
