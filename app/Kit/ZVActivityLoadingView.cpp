#include "app/Kit/ZVActivityLoadingView.h"

#include "app/Kit/ZVLoadingBars.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"

namespace {

// Stored values below this count as unset.
constexpr float kUnset = 0.00001f;

ui::View* navigatorWindow() {
    return ui::Navigator::shared().window();
}

void orDefault(float& value, double fallback) {
    if (value < kUnset) value = static_cast<float>(fallback);
}

}  // namespace

ZVActivityLoadingView::ZVActivityLoadingView(ui::View* parent, const std::string& text,
                                             bool hideParent, bool touchCancel)
    : ui::View(parent ? parent->bounds() : ui::Rect{}),
      bar_(ZVAsyncLoadingBar::loadingBar()),
      label_(std::make_shared<ui::Label>()),
      box_(std::make_shared<ui::View>(ui::Rect{})),
      hideParent_(hideParent),
      touchCancel_(touchCancel),
      parent_(parent) {
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    label_->setBackgroundColor(ui::Color::clear());
    label_->setTextAlignment(gfx::TextAlign::kCenter);
    label_->setFont(gfx::Font::system(14));
    label_->setLineBreakMode(gfx::LineBreak::kWordWrap);
    label_->setNumberOfLines(0);
    label_->setText(text);
    label_->setTextColor(ui::Color::white(1));
    ui::Rect barFrame = bar_->frame();
    bar_->setFrame({barFrame.x, barFrame.y, kBarWidth, kBarHeight});
    box_->layer().setCornerRadius(5);
    box_->setBackgroundColor(ui::Color{0, 0, 0, 0.5});
    box_->addSubview(label_);
    box_->addSubview(bar_);
    addSubview(box_);
    if (touchCancel_) setUserInteractionEnabled(true);
}

ZVActivityLoadingView::~ZVActivityLoadingView() {
    bar_->stopAnimating();
}

std::shared_ptr<ZVActivityLoadingView> ZVActivityLoadingView::showInView(ui::View* view,
                                                                         const std::string& text) {
    auto loading = std::make_shared<ZVActivityLoadingView>(view, text);
    loading->show();
    return loading;
}

std::shared_ptr<ZVActivityLoadingView> ZVActivityLoadingView::showFullScreenLoadingWithText(
    const std::string& text) {
    return showInView(navigatorWindow(), text);
}

void ZVActivityLoadingView::hideFromView(ui::View* view) {
    if (!view) return;
    for (const auto& v : view->subviews()) {
        if (auto loading = std::dynamic_pointer_cast<ZVActivityLoadingView>(v)) {
            loading->hide();
            return;
        }
    }
}

void ZVActivityLoadingView::hideFullScreenLoading() {
    hideFromView(navigatorWindow());
}

void ZVActivityLoadingView::show() {
    setNeedsLayout();
    ui::View* parent = parent_ ? parent_ : navigatorWindow();
    if (parent) parent->addSubview(shared_from_this());
    bar_->startAnimating();
}

void ZVActivityLoadingView::hide() {
    auto self = shared_from_this();
    removeFromSuperview();
    bar_->stopAnimating();
}

void ZVActivityLoadingView::setText(const std::string& text) {
    label_->setText(text);
    setNeedsLayout();
}

void ZVActivityLoadingView::setFontSize(double size) {
    label_->setFont(gfx::Font::system(size));
    setNeedsLayout();
}

void ZVActivityLoadingView::layoutSubviews() {
    ui::View* parent = parent_ ? parent_ : navigatorWindow();
    const ui::Size p = parent ? parent->frame().size() : ui::Size{};
    orDefault(topPadding, kDefaultTopPadding);
    orDefault(gap, kDefaultGap);
    orDefault(bottomPadding, kDefaultBottomPadding);
    orDefault(boxWidth, kDefaultBoxWidth);
    orDefault(boxHeight, kDefaultBoxHeight);
    // Kept once worked out: a later change of the parent's height leaves the box where it is.
    orDefault(boxOriginY, (p.height - boxHeight) / 2);
    const double x = (p.width - boxWidth) / 2;
    const ui::Rect box{x, boxOriginY, boxWidth, boxHeight};
    if (hideParent_) {
        box_->setFrame(box);
    } else {
        setFrame(box);
        box_->setFrame(bounds());
    }
    if (!label_->text().empty()) {
        const ui::Size bar = bar_->frame().size();
        bar_->setFrame({(boxWidth - bar.width) / 2, topPadding, bar.width, bar.height});
        label_->sizeToFit();
        const ui::Size l = label_->frame().size();
        label_->setFrame(
            {(boxWidth - l.width) / 2, bar_->frame().maxY() + gap - 2, l.width, l.height});
    } else {
        bar_->setFrame(
            {(boxWidth - kBarWidth) / 2, (boxHeight - kBarHeight) / 2, kBarWidth, kBarHeight});
    }
}

void ZVActivityLoadingView::touchesEnded(const ui::Touches& touches) {
    touchedAt(touches);
}

void ZVActivityLoadingView::touchesCancelled(const ui::Touches& touches) {
    touchedAt(touches);
}

void ZVActivityLoadingView::touchedAt(const ui::Touches& touches) {
    if (touches.empty() || !touchCancel_) return;
    const ui::Point p = touches.front()->locationIn(this);
    if (box_->frame().contains(p)) return;
    auto self = shared_from_this();
    if (auto d = delegate_.lock()) d->touchCancelActivityLoadingView(*this);
    hide();
}
