#include "mapsdk/QMCalloutView.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "mapsdk/QMMapSDKResources.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Layer.h"

namespace {

enum Piece { kContent, kBottomLeft, kBottomRight, kBottom, kArrow };

// Blank space between the content and the bottom edge pieces.
constexpr double kContentBottomGap = 3;
// The least room beside the corners and arrow, so a tiny content still shows a bubble.
constexpr double kMinSideRoom = 10;
constexpr double kFitMargin = 5;
constexpr double kRecentreSeconds = 0.2;

std::mutex& apperanceMutex() {
    static std::mutex m;
    return m;
}

QMCalloutView::ApperanceFactory& apperanceFactory() {
    static QMCalloutView::ApperanceFactory factory;
    return factory;
}

ui::Size sizeOf(const std::shared_ptr<gfx::Image>& image) {
    return image ? image->size() : ui::Size{};
}

}  // namespace

QMCalloutApperance::ImagePtr QMCalloutDefaultApperance::load(Piece piece, bool highlighted) {
    static const char* const kNames[kPieces] = {"popview_bg", "popview_bottom_left",
                                                "popview_bottom_right", "popview_bottom",
                                                "popview_arrow"};
    ImagePtr& slot = images_[highlighted ? 1 : 0][piece];
    if (slot) return slot;
    std::string name = kNames[piece];
    if (highlighted) name += "_highlight";
    auto path = QMMapSDKResources::pathForImageWithName(name);
    if (!path) return nullptr;
    slot = gfx::Image::fromFile(*path);
    if (slot && piece == kContent) slot = slot->stretchable(10, 25);
    return slot;
}

QMCalloutApperance::ImagePtr QMCalloutDefaultApperance::contentImage() {
    return load(kContent, false);
}
QMCalloutApperance::ImagePtr QMCalloutDefaultApperance::bottomLeftImage() {
    return load(kBottomLeft, false);
}
QMCalloutApperance::ImagePtr QMCalloutDefaultApperance::bottomRightImage() {
    return load(kBottomRight, false);
}
QMCalloutApperance::ImagePtr QMCalloutDefaultApperance::bottomImage() {
    return load(kBottom, false);
}
QMCalloutApperance::ImagePtr QMCalloutDefaultApperance::arrowImage() {
    return load(kArrow, false);
}
QMCalloutApperance::ImagePtr QMCalloutDefaultApperance::contentHighlightedImage() {
    return load(kContent, true);
}
QMCalloutApperance::ImagePtr QMCalloutDefaultApperance::bottomLeftHighlightedImage() {
    return load(kBottomLeft, true);
}
QMCalloutApperance::ImagePtr QMCalloutDefaultApperance::bottomRightHighlightedImage() {
    return load(kBottomRight, true);
}
QMCalloutApperance::ImagePtr QMCalloutDefaultApperance::bottomHighlightedImage() {
    return load(kBottom, true);
}
QMCalloutApperance::ImagePtr QMCalloutDefaultApperance::arrowHighlightedImage() {
    return load(kArrow, true);
}

void QMCalloutView::setApperanceClass(ApperanceFactory factory) {
    std::lock_guard<std::mutex> lock(apperanceMutex());
    apperanceFactory() = std::move(factory);
}

namespace {
std::shared_ptr<QMCalloutApperance> makeApperance() {
    QMCalloutView::ApperanceFactory factory;
    {
        std::lock_guard<std::mutex> lock(apperanceMutex());
        factory = apperanceFactory();
    }
    std::shared_ptr<QMCalloutApperance> made = factory ? factory() : nullptr;
    return made ? made : std::make_shared<QMCalloutDefaultApperance>();
}
}  // namespace

QMCalloutView::QMCalloutView(const ui::Rect& frame) : QMCalloutView(frame, makeApperance()) {}

QMCalloutView::QMCalloutView(const ui::Rect& frame, std::shared_ptr<QMCalloutApperance> provider)
    : ui::Control(frame), apperance_(std::move(provider)) {
    setOpaque(false);
    setBackgroundColor(ui::Color::clear());
    QMCalloutApperance& a = *apperance_;
    images_[0][kContent] = a.contentImage();
    images_[0][kBottomLeft] = a.bottomLeftImage();
    images_[0][kBottomRight] = a.bottomRightImage();
    images_[0][kBottom] = a.bottomImage();
    images_[0][kArrow] = a.arrowImage();
    images_[1][kContent] = a.contentHighlightedImage();
    images_[1][kBottomLeft] = a.bottomLeftHighlightedImage();
    images_[1][kBottomRight] = a.bottomRightHighlightedImage();
    images_[1][kBottom] = a.bottomHighlightedImage();
    images_[1][kArrow] = a.arrowHighlightedImage();
    maxWidth_ = a.maxWidth();
    contentHeightInArrowImage_ = a.arrowImageContentHeight();
    accessoryPadding_ = a.accessoryPadding();
    contentPadding_ = a.contentPadding();
    arrowImageSize_ = sizeOf(images_[0][kArrow]);
    bottomLeftCornerImageSize_ = sizeOf(images_[0][kBottomLeft]);
    bottomRightCornerImageSize_ = sizeOf(images_[0][kBottomRight]);
    minSize_ = {bottomLeftCornerImageSize_.width + arrowImageSize_.width +
                    bottomRightCornerImageSize_.width + kMinSideRoom,
                sizeOf(images_[0][kContent]).height + arrowImageSize_.height};
}

QMCalloutView::~QMCalloutView() {
    for (auto* accessory : {leftAccessory_.get(), rightAccessory_.get()})
        if (auto* control = dynamic_cast<ui::Control*>(accessory)) control->removeTargets(this);
}

void QMCalloutView::setLeftAccessoryView(std::shared_ptr<ui::View> view) {
    setAccessory(leftAccessory_, std::move(view), true);
}

void QMCalloutView::setRightAccessoryView(std::shared_ptr<ui::View> view) {
    setAccessory(rightAccessory_, std::move(view), false);
}

void QMCalloutView::setAccessory(std::shared_ptr<ui::View>& slot, std::shared_ptr<ui::View> view,
                                 bool left) {
    if (slot == view) return;
    if (slot) {
        if (slot->superview() == this) slot->removeFromSuperview();
        if (auto* control = dynamic_cast<ui::Control*>(slot.get())) control->removeTargets(this);
    }
    slot = std::move(view);
    if (!slot) return;
    const ui::Size own = slot->bounds().size();
    const double y = std::round(
        (bounds().height - arrowImageSize_.height + contentHeightInArrowImage_ - own.height) / 2);
    const double contentWidth = contentView_ ? contentView_->bounds().width : 0;
    const double x = left ? contentPadding_ : contentPadding_ + contentWidth;
    slot->setFrame({x, y, own.width, own.height});
}

void QMCalloutView::takeTaps(ui::View& accessory, bool left) {
    auto* control = dynamic_cast<ui::Control*>(&accessory);
    if (!control) return;
    // An accessory answers only through the callout, whoever wired it before.
    control->removeAllTargets();
    control->addTarget(
        ui::control::kTouchUpInside,
        [this, left](ui::Control& tapped) {
            if (!delegate_) return;
            if (left)
                delegate_->calloutViewLeftAccessoryViewTapped(*this, tapped);
            else
                delegate_->calloutViewRightAccessoryViewTapped(*this, tapped);
        },
        this);
}

void QMCalloutView::sizeToFit() {
    if (!contentView_ && delegate_) contentView_ = delegate_->contentViewForCalloutView(*this);
    const double right = rightAccessory_ ? rightAccessory_->bounds().width + accessoryPadding_ : 0;
    const double left = leftAccessory_ ? leftAccessory_->bounds().width + accessoryPadding_ : 0;
    if (contentView_ && delegate_)
        delegate_->calloutViewLayoutContentView(*this, *contentView_,
                                                maxWidth_ - 2 * contentPadding_ - right - left);
    const ui::Size content = contentView_ ? contentView_->bounds().size() : ui::Size{};
    const double width = content.width + 2 * contentPadding_ + right + left;
    const double height = content.height + kContentBottomGap + arrowImageSize_.height;
    setBounds({0, 0, std::max(minSize_.width, std::min(maxWidth_, width)),
               std::max(minSize_.height, height)});
}

void QMCalloutView::applyBase(double x, double height) {
    basePoint_ = {x, height};
    const double width = bounds().width;
    layer().setAnchorPoint({width > 0 ? basePoint_.x / width : 0.5, 1.0});
    setNeedsDisplay();
}

void QMCalloutView::sizeToFitRect(const ui::Rect& rect, ui::Point anchor) {
    sizeToFit();
    const double w = bounds().width;
    const double half = w / 2;
    const double dx = anchor.x - rect.x;
    const double mLeft = bottomLeftCornerImageSize_.width + arrowImageSize_.width / 2;
    const double mRight = bottomRightCornerImageSize_.width + arrowImageSize_.width / 2;
    double arrowX = half;
    if (dx <= half)
        arrowX = std::max(mLeft, dx);
    else if (dx + half >= rect.width)
        arrowX = std::min(w - mRight, w - (rect.width - dx));
    applyBase(std::floor(arrowX), bounds().height);
}

void QMCalloutView::sizeToFitAndKeepAnchorPoint() {
    double a = basePoint_.x;
    const double b = bounds().width / 2;
    sizeToFit();
    const double w = bounds().width;
    if (a == std::floor(b))
        a = std::floor(w / 2);
    else if (a > b)
        a = std::floor(arrowImageSize_.width / 2 + w - bottomRightCornerImageSize_.width -
                       arrowImageSize_.width);
    applyBase(a, bounds().height);
}

void QMCalloutView::layoutSubviews() {
    sizeToFit();
    const double body = bounds().height - arrowImageSize_.height + contentHeightInArrowImage_;
    auto place = [&](ui::View& v, double x) {
        const ui::Size own = v.bounds().size();
        v.setFrame({x, std::round((body - own.height) / 2), own.width, own.height});
        if (v.superview() != this) addSubview(v.shared_from_this());
    };
    if (leftAccessory_) {
        place(*leftAccessory_, contentPadding_);
        takeTaps(*leftAccessory_, true);
    }
    if (contentView_)
        place(*contentView_, leftAccessory_ ? leftAccessory_->frame().maxX() + accessoryPadding_
                                            : contentPadding_);
    if (rightAccessory_) {
        const double x =
            contentView_ ? contentView_->frame().maxX() + accessoryPadding_ : contentPadding_;
        place(*rightAccessory_, x);
        takeTaps(*rightAccessory_, false);
    }
    applyBase(basePoint_.x, basePoint_.y);
}

void QMCalloutView::setHighlighted(bool on) {
    ui::Control::setHighlighted(on);
    setNeedsDisplay();
}

void QMCalloutView::draw(gfx::Context& ctx) {
    const auto& set = images_[isHighlighted() && !disableHighlightDrawing ? 1 : 0];
    const ui::Rect b = bounds();
    const double y0 = b.height - arrowImageSize_.height;
    const ui::Size bl = bottomLeftCornerImageSize_, br = bottomRightCornerImageSize_;
    const double aw = arrowImageSize_.width, x = basePoint_.x;
    const double bottomHeight = sizeOf(images_[0][kBottom]).height;
    ctx.drawImage(set[kContent].get(), {0, 0, b.width, y0});
    ctx.drawImage(set[kBottomLeft].get(), {0, y0, bl.width, bl.height});
    ctx.drawImage(set[kBottom].get(), {bl.width, y0, x - bl.width - aw / 2, bottomHeight});
    ctx.drawImage(set[kArrow].get(), {x - aw / 2, y0, aw, arrowImageSize_.height});
    ctx.drawImage(set[kBottom].get(),
                  {x + aw / 2, y0, b.width - br.width - (x + aw / 2), bottomHeight});
    ctx.drawImage(set[kBottomRight].get(), {b.width - br.width, y0, br.width, br.height});
}

ui::Point QMFitCalloutInContainer(QMCalloutView& callout, const ui::View& container,
                                  const ns::EdgeInsets& padding, ui::Point anchor,
                                  QMCalloutMapHost& map, bool fitMap, const ui::View* owner) {
    const ui::Rect fit = padding.apply(container.bounds()).inset(kFitMargin, kFitMargin);
    const bool moving = map.isAnimating();
    const ui::Point tip = moving ? fit.center() : anchor;
    // Only horizontal distances from the rectangle's edge matter, the same in any coordinates.
    callout.sizeToFitRect(fit, tip);
    if (!fitMap || moving) return {};
    const ui::View* parent = owner ? owner : callout.superview();

    const ui::Rect frame =
        parent ? parent->convertRectTo(callout.frame(), &container) : callout.frame();
    auto correction = [](double low, double high, double fitLow, double fitHigh) {
        // A callout as wide as the room (the widest one beside the columns) can never stand the
        // margin inside it on both sides: centred, it is where every later fit leaves it, rather
        // than a few points off at each, the map moving under a finger on its way to the star.
        if (high - low + 2 * kFitMargin > fitHigh - fitLow)
            return (low + high) / 2 - (fitLow + fitHigh) / 2;
        if (low < fitLow + kFitMargin) return low - fitLow - kFitMargin;
        if (high > fitHigh - kFitMargin) return high + kFitMargin - fitHigh;
        return 0.0;
    };
    const double dx = correction(frame.minX(), frame.maxX(), fit.minX(), fit.maxX());
    const double dy = correction(frame.minY(), frame.maxY(), fit.minY(), fit.maxY());
    if (dx == 0 && dy == 0) return {};
    const ui::Rect cb = container.bounds();
    map.recentreOnContainerPoint({cb.midX() + dx, cb.midY() + dy}, kRecentreSeconds);
    return {dx, dy};
}
