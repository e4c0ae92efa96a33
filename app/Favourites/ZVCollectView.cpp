#include "app/Favourites/ZVCollectView.h"

#include <algorithm>

#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"

namespace {

constexpr double kSeperatorInset = 4;

std::shared_ptr<ui::ImageView> imageView(const char* name) {
    auto v = std::make_shared<ui::ImageView>(gfx::Image::named(name));
    v->setBackgroundColor(ui::Color::clear());
    v->setOpaque(false);
    return v;
}

}  // namespace

ZVCollectView::ZVCollectView(const ui::Rect& frame)
    : ui::Control(frame), frontImage_(gfx::Image::named("collection_front_view")) {
    whiteView_ = imageView("collection_white_view");
    yellowView_ = imageView("collection_yellow_view");
    frontView_ = imageView("collection_front_view");
    seperator_ = imageView("seperator_popwin.png");
    addSubview(whiteView_);
    addSubview(yellowView_);
    addSubview(frontView_);
    addSubview(seperator_);

    // The separator is placed once, from the size the control starts with.
    const double sepWidth = seperator_->image() ? seperator_->image()->size().width : 0;
    seperator_->setFrame({frame.width - sepWidth, kSeperatorInset, sepWidth,
                          std::max(0.0, frame.height - 2 * kSeperatorInset)});

    // Not a favourite: the yellow star waits one star's height below the white one, where
    // the clipping hides it.
    const auto& white = whiteView_->image();
    yellowVerticalOffset_ = white ? white->size().height : kStarSize;
    setClipsToBounds(true);
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    setNeedsLayout();
}

ZVCollectView::~ZVCollectView() = default;

void ZVCollectView::setFavored(bool favored) {
    setFavored(favored, true);
}

void ZVCollectView::setFavored(bool favored, bool annimated) {
    change(favored, annimated, {});
}

void ZVCollectView::changeToYellowAnimate(bool animated, const std::function<void()>& finished) {
    change(true, animated, finished);
}

void ZVCollectView::changeToWhiteAnimate(bool animated, const std::function<void()>& finished) {
    change(false, animated, finished);
}

void ZVCollectView::setFrontImage(std::shared_ptr<gfx::Image> image) {
    frontImage_ = std::move(image);
    setNeedsLayout();
}

void ZVCollectView::setOffsetX(int x) {
    offsetX_ = x;
    setNeedsLayout();
}

void ZVCollectView::setOffsetY(int y) {
    offsetY_ = y;
    setNeedsLayout();
}

ui::Rect ZVCollectView::yellowFrame() const {
    return {imageFrame_.x, imageFrame_.y + yellowVerticalOffset_, imageFrame_.width,
            imageFrame_.height};
}

void ZVCollectView::layoutSubviews() {
    const ui::Rect b = bounds();
    const double cx = b.width / 2 + offsetX_, cy = b.height / 2 + offsetY_;
    imageFrame_ = {cx - kStarSize / 2, cy - kStarSize / 2, kStarSize, kStarSize};
    whiteView_->setFrame(imageFrame_);
    yellowView_->setFrame(yellowFrame());
    frontView_->setImage(frontImage_);
    const ui::Size front = frontImage_ ? frontImage_->size() : ui::Size{};
    frontView_->setFrame({cx - front.width / 2, cy - front.height / 2, front.width, front.height});
}

void ZVCollectView::change(bool favored, bool animated, const std::function<void()>& finished) {
    favored_ = favored;
    const auto& white = whiteView_->image();
    yellowVerticalOffset_ = favored ? 0 : (white ? white->size().height : kStarSize);
    layoutIfNeeded();
    auto self = std::static_pointer_cast<ZVCollectView>(weak_from_this().lock());
    if (!animated || !self) {
        yellowView_->setFrame(yellowFrame());
        if (finished) finished();
        return;
    }
    // Only the star waits for its slide to end; the rest of the screen keeps taking touches.
    setUserInteractionEnabled(false);
    ui::View::animate(
        kAnimationSeconds, 0, ui::animation::kAllowUserInteraction,
        [this] { yellowView_->setFrame(yellowFrame()); },
        // The slide lives on the yellow star's layer, which this view owns: holding the view
        // from it would keep both alive forever when the cell goes before the slide ends.
        [weak = std::weak_ptr<ZVCollectView>(self), finished](bool) {
            if (auto view = weak.lock()) view->setUserInteractionEnabled(true);
            if (finished) finished();
        });
}
