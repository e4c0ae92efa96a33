#include "app/Kit/ZVProgressBar.h"

#include <cmath>

#include "app/Kit/CAAnimationZuvo.h"
#include "app/Kit/UIButtonExtentions.h"
#include "platform/gfx/Image.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

std::shared_ptr<gfx::Image> stretched(const char* name, int leftCap) {
    auto image = gfx::Image::named(name);
    return image ? image->stretchable(leftCap, 0) : nullptr;
}

double pictureHeight(const std::shared_ptr<gfx::Image>& image) {
    return image ? image->size().height : 0;
}

// A weak pointer to another base of a view held by a shared pointer (none while unowned).
template <typename T, typename V>
std::weak_ptr<T> weakAs(V& view) {
    auto owner = view.weak_from_this().lock();
    if (!owner) return {};
    return std::shared_ptr<T>(owner, static_cast<T*>(&view));
}

}  // namespace

ZVProgressBar::ZVProgressBar(const ui::Rect& frame) : ui::View(frame) {
    track_ = std::make_shared<ui::ImageView>(backgroundImage());
    track_->setFrame(bounds());
    fill_ = std::make_shared<ui::ImageView>(progressImage());
    fill_->setFrame({});
    track_->addSubview(fill_);
    addSubview(track_);
}

ZVProgressBar::~ZVProgressBar() = default;

const std::shared_ptr<gfx::Image>& ZVProgressBar::progressImage() {
    if (!progressImage_) progressImage_ = stretched("progress_inner.png", 4);
    return progressImage_;
}

const std::shared_ptr<gfx::Image>& ZVProgressBar::backgroundImage() {
    if (!backgroundImage_) backgroundImage_ = stretched("progress_outer.png", 8);
    return backgroundImage_;
}

void ZVProgressBar::setBackgroundImage(std::shared_ptr<gfx::Image> image) {
    if (image == backgroundImage_) return;
    backgroundImage_ = std::move(image);
    if (track_) track_->setImage(backgroundImage_);
}

ui::Rect ZVProgressBar::fillFrame() const {
    const double h = pictureHeight(progressImage_);
    return {kFillInset, (bounds().height - h) / 2,
            progress_ * (track_->bounds().width - 2 * kFillInset), h};
}

void ZVProgressBar::layoutSubviews() {
    track_->setFrame(bounds());
    fill_->setFrame(fillFrame());
}

void ZVProgressBar::setProgress(float progress) {
    progress_ = progress;
    if (!track_ || !fill_) return;
    fill_->setImage(progressImage());
    const ui::Rect target = fillFrame();
    std::weak_ptr<ui::View> weak = weak_from_this();
    ui::View::animate(
        kFillSeconds, 0, ui::animation::kBeginFromCurrentState,
        [this, target] { fill_->setFrame(target); },
        [weak, this](bool) {
            if (!weak.lock()) return;
            if (auto d = delegate_.lock())
                d->progressBarAnimiatedFinishedWithProgress(*this, progress_);
        });
}

void ZVProgressBar::startGradualChange() {
    stopGradualChange();
    // The timer holds the bar while the highlight runs; its owner stops it first.
    auto self = std::static_pointer_cast<ZVProgressBar>(shared_from_this());
    timer_ = ns::Timer::scheduled(kHighlightTickSeconds, true, [self] { self->onTimer(); });
    onTimer();
}

void ZVProgressBar::stopGradualChange() {
    if (auto timer = timer_.lock()) timer->invalidate();
    timer_.reset();
}

void ZVProgressBar::setGradualChangeOrigin() {
    if (!highlight_) return;
    ui::Rect f = highlight_->frame();
    f.x = -f.width / 3;
    highlight_->setFrame(f);
}

void ZVProgressBar::onTimer() {
    if (!highlight_) {
        highlight_ = std::make_shared<ui::ImageView>(gfx::Image::named("gradual_progress.png"));
        highlight_->sizeToFit();
        fill_->addSubview(highlight_);
        fill_->setClipsToBounds(true);
        highlight_->setBackgroundColor(ui::Color::clear());
        highlight_->setHidden(true);
        ui::Rect f = highlight_->frame();
        highlight_->setFrame({-f.width, f.y, f.width, f.height});
    }
    ui::Rect f = highlight_->frame();
    if (f.x >= fill_->bounds().width) {
        highlight_->setFrame({-f.width, f.y, f.width, f.height});
        highlight_->setHidden(false);
        return;
    }
    highlight_->setHidden(false);
    const double step = progress_ * (track_->bounds().width + 12) * 0.01;
    highlight_->setFrame({f.x + step, 0, f.width, f.height});
}

ZVProgressView::ZVProgressView(const std::string& caption)
    : ui::View(screenBounds()), caption_(caption) {
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    const ui::Rect screen = screenBounds();
    box_ = std::make_shared<ui::View>(ui::Rect{
        (screen.width - kBoxWidth) / 2, (screen.height - kBoxHeight) / 2, kBoxWidth, kBoxHeight});
    box_->setUserInteractionEnabled(true);
    box_->setBackgroundColor(ui::Color::hex(0x806952));
    box_->layer().setCornerRadius(20);
    insertSubview(box_, 0);

    captionLabel_ = std::make_shared<ui::Label>();
    captionLabel_->setBackgroundColor(ui::Color::clear());
    captionLabel_->setTextColor(ui::Color::white(1));
    captionLabel_->setTextAlignment(gfx::TextAlign::kCenter);
    captionLabel_->setFont(gfx::Font::system(20));
    captionLabel_->setText(caption_);
    box_->addSubview(captionLabel_);

    descriptionLabel_ = std::make_shared<ui::Label>();
    descriptionLabel_->setBackgroundColor(ui::Color::clear());
    descriptionLabel_->setTextColor(ui::Color::white(1));
    descriptionLabel_->setTextAlignment(gfx::TextAlign::kCenter);
    descriptionLabel_->setFont(gfx::Font::system(15));
    descriptionLabel_->setLineBreakMode(gfx::LineBreak::kWordWrap);
    descriptionLabel_->setNumberOfLines(0);
    box_->addSubview(descriptionLabel_);

    bar_ = std::make_shared<ZVProgressBar>();
    bar_->setBackgroundColor(ui::Color::clear());
    box_->addSubview(bar_);

    // The dialog owns its button, so the button never outlives it.
    cancelButton_ = UIButtonExtentions::whiteBrownButtonWithTitle("取 消", [this] { cancel(); });
    cancelButton_->setFrame({0, 0, 87, 35});
    box_->addSubview(cancelButton_);
}

ZVProgressView::~ZVProgressView() {
    bar_->setDelegate({});
}

ui::Rect ZVProgressView::screenBounds() {
    ui::Rect b = ui::Screen::main().bounds();
    if (ui::orientation::isLandscape(ui::Application::shared().statusBarOrientation())) {
        return {0, 0, b.height, b.width};
    }
    return b;
}

void ZVProgressView::layoutSubviews() {
    const ui::Rect screen = screenBounds();
    box_->setFrame(
        {(screen.width - kBoxWidth) / 2, (screen.height - kBoxHeight) / 2, kBoxWidth, kBoxHeight});
    const ui::Size within{kBoxWidth, kBoxHeight};
    const double ch =
        captionLabel_->font().measure(caption_, within, gfx::LineBreak::kWordWrap).height;
    captionLabel_->setFrame({0, 9, kBoxWidth, ch});
    const double dh =
        descriptionLabel_->font().measure(description_, within, gfx::LineBreak::kWordWrap).height;
    descriptionLabel_->setFrame({0, 48, kBoxWidth, dh});
    bar_->setFrame({16.5, descriptionLabel_->frame().maxY() + 4, 226, 17});
    cancelButton_->setFrame({(kBoxWidth - 87) / 2, kBoxHeight - 35 - 16, 87, 35});
}

void ZVProgressView::setCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    captionLabel_->setText(caption);
    setNeedsLayout();
}

void ZVProgressView::setDescription(const std::string& description) {
    if (description == description_) return;
    description_ = description;
    descriptionLabel_->setText(description);
    setNeedsLayout();
}

float ZVProgressView::progress() const {
    return bar_->progress();
}

void ZVProgressView::setProgress(float progress) {
    if (progress == progress_) return;
    progress_ = progress;
    bar_->setDelegate(weakAs<ZVProgressBarDelegate>(*this));
    bar_->setProgress(progress);
    bar_->setNeedsDisplay();
}

void ZVProgressView::progressBarAnimiatedFinishedWithProgress(ZVProgressBar& bar, float) {
    if (auto d = delegate_.lock())
        d->progressViewAnimiatedFinishedWithProgress(*this, bar.progress());
}

void ZVProgressView::showAnimated(bool animated) {
    box_->layer().remove(kPopupKey);
    auto* window = ui::Navigator::shared().window();
    if (!window) return;
    bar_->setDelegate(weakAs<ZVProgressBarDelegate>(*this));
    window->addSubview(shared_from_this());
    if (animated) box_->layer().add(CAAnimationZuvo::ZuvoPopupAnimation(), kPopupKey);
}

void ZVProgressView::removeFirstDialog() {
    auto* window = ui::Navigator::shared().window();
    if (!window) return;
    for (const auto& v : window->subviews()) {
        if (dynamic_cast<ZVProgressView*>(v.get())) {
            v->removeFromSuperview();
            return;
        }
    }
}

void ZVProgressView::dismissAnimated(bool animated, std::function<void()> finished) {
    block = std::move(finished);
    if (!ui::Navigator::shared().window()) return;
    if (!animated) {
        removeFirstDialog();
        return;
    }
    auto a = ui::KeyframeAnimation::make("transform");
    a->keyValues = {ui::Transform3D::scale(1, 1, 1), ui::Transform3D::scale(0.1, 0.1, 1)};
    a->keyTimes = {0, 1};
    a->timing = ui::TimingFunction::easeInEaseOut();
    a->fillMode = ui::FillMode::kForwards;
    a->removedOnCompletion = false;
    a->duration = kPopDownSeconds;
    a->delegate = weakAs<ui::AnimationDelegate>(*this);
    a->values[kTypeKey] = kPopdownKey;
    box_->layer().remove(kPopdownKey);
    box_->layer().add(a, kPopdownKey);
    // The box vanishes at once; the dialog blocks touches until the animation ends.
    box_->setAlpha(0);
}

void ZVProgressView::animationDidStop(ui::Animation& animation, bool) {
    if (animation.values.get(kTypeKey, "").asString() != kPopdownKey) return;
    auto self = shared_from_this();
    removeFirstDialog();
    if (block) block();
}

void ZVProgressView::cancel() {
    std::weak_ptr<ui::View> weak = weak_from_this();
    ns::RunLoop::main().post([weak, this] {
        if (!weak.lock()) return;
        if (auto d = delegate_.lock()) d->cancelProgress();
    });
}
