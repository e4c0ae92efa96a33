#include "Common/UI/QMToastView.h"

#include <algorithm>
#include <cmath>

#include "Common/Query/QMEngineError.h"
#include "platform/gfx/Context.h"
#include "platform/net/Error.h"
#include "platform/ns/Timer.h"
#include "platform/ui/BarItem.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kSystemFontSize = 14;
const ui::Size kTextBound{250, 100};
constexpr double kMinTextHeight = 36;
constexpr double kMaxWidth = 280;
constexpr const char* kNetworkFailure = "网络连接失败，请确认网络正确设置。";
constexpr const char* kUnknownFailure = "抱歉，发生未知错误，请稍候重试。";

}  // namespace

QMToastView::QMToastView(const std::string& text, double duration)
    : ui::View(ui::Rect{}), duration_(duration), label_(std::make_shared<ui::Label>()) {
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
    label_->setFont(gfx::Font::system(kSystemFontSize));
    label_->setTextColor(ui::Color::white(1));
    label_->setBackgroundColor(ui::Color::clear());
    label_->setLineBreakMode(gfx::LineBreak::kCharWrap);
    label_->setAutoresizingMask(ui::autoresizing::kFlexibleWidth);
    label_->setText(text);
    addSubview(label_);
}

QMToastView::~QMToastView() = default;

ui::Window* QMToastView::lastWindow() {
    auto windows = ui::Window::windows();
    return windows.empty() ? nullptr : windows.back();
}

std::shared_ptr<QMToastView> QMToastView::findOn(ui::Window& window) {
    for (const auto& v : window.subviews()) {
        if (auto toast = std::dynamic_pointer_cast<QMToastView>(v)) return toast;
    }
    return nullptr;
}

std::shared_ptr<QMToastView> QMToastView::showToast(const std::string& text, double duration,
                                                    ui::Window* window) {
    if (!window) return nullptr;
    auto toast = findOn(*window);
    if (toast) {
        // The toast on screen keeps the duration it was made with.
        toast->stopDismissTimer();
    } else {
        toast = std::make_shared<QMToastView>(text, duration);
    }
    toast->label().setText(text);
    toast->showInWindow(*window);
    return toast;
}

std::shared_ptr<QMToastView> QMToastView::showToast(const std::string& text, double duration) {
    return showToast(text, duration, lastWindow());
}

std::shared_ptr<QMToastView> QMToastView::showNetworkErrorToast() {
    return showToast(kNetworkFailure, kQMToastDurationShort);
}

std::shared_ptr<QMToastView> QMToastView::makeToast(const ns::Error& error) {
    std::string text = kUnknownFailure;
    if (error.domain == QMEngineErrorDomain) {
        text = QMEngineError::errorWithNSError(error).fullMessage();
    } else if (error.domain == net::kErrorDomain) {
        // A server that answered, with a status other than 200, is no broken connection.
        text = kNetworkFailure;
    }
    return showToast(text, kQMToastDurationShort);
}

ui::Size QMToastView::textSize() const {
    if (label_->text().empty()) return {0, kMinTextHeight};
    ui::Size s = label_->font().measure(label_->text(), kTextBound, gfx::LineBreak::kCharWrap);
    return {s.width, std::max(s.height, kMinTextHeight)};
}

ui::Size QMToastView::toastSize() const {
    ui::Size text = textSize();
    return {std::min(text.width + 50, kMaxWidth), text.height + 20};
}

ui::Size QMToastView::sizeThatFits(ui::Size) const {
    return toastSize();
}

void QMToastView::layoutSubviews() {
    ui::Size text = textSize();
    ui::Size box = toastSize();
    double lineHeight = label_->font().lineHeight();
    label_->setNumberOfLines(lineHeight > 0 ? static_cast<int>(text.height / lineHeight) : 0);
    // Set only when it changes: a new size asks for another layout.
    if (!(bounds().size() == box)) {
        ui::Rect b = bounds();
        b.width = box.width;
        b.height = box.height;
        setBounds(b);
    }
    label_->setFrame({(box.width - text.width) / 2, labelTop(), text.width, text.height});
    setNeedsDisplay();
}

void QMToastView::draw(gfx::Context& ctx) {
    ui::Rect r = bounds();
    ctx.save();
    ctx.setShadow({0, 2}, 7, ui::Color{0, 0, 0, 1.0 / 3});
    ctx.beginPath();
    ctx.addRoundedRect({3, 7, r.width - 6, r.height - 14}, 10);
    ctx.setFillColor(ui::Color{0.04, 0.1, 0.26, 0.8});
    ctx.setStrokeColor(ui::Color{0.87, 0.87, 0.9, 1});
    ctx.setLineWidth(1);
    ctx.fillAndStroke();
    ctx.restore();
}

void QMToastView::showInWindow(ui::Window& window) {
    layoutSubviews();
    ui::Rect screen = ui::Screen::main().bounds();
    ui::Size box = bounds().size();
    setFrame({(screen.width - box.width) / 2, screen.height - kBottomMargin - box.height, box.width,
              box.height});
    if (superview() == &window) {
        window.bringSubviewToFront(this);
        // Shown again while it faded: it comes back to full strength.
        if (alpha() < 1) ui::View::animate(kFadeSeconds, [this] { setAlpha(1); });
    } else {
        window.addSubview(shared_from_this());
        setAlpha(kFadedAlpha);
        ui::View::animate(kFadeSeconds, [this] { setAlpha(1); });
    }
    setNeedsLayout();
    // The timer holds the toast until it fires, so a toast nobody else keeps still fades.
    auto self = std::static_pointer_cast<QMToastView>(shared_from_this());
    dismissTimer_ = ns::Timer::scheduled(duration_ + 1, false, [self] { self->fadeIn(); });
}

void QMToastView::stopDismissTimer() {
    if (auto timer = dismissTimer_.lock()) timer->invalidate();
    dismissTimer_.reset();
}

void QMToastView::fadeIn() {
    // The superview holds the toast while it fades; the animation lives on the toast's own
    // layer, so holding the toast from its completion would keep both alive forever when the
    // window goes before the fade ends.
    std::weak_ptr<ui::View> self = shared_from_this();
    ui::View::animate(
        kFadeSeconds, [this] { setAlpha(kFadedAlpha); },
        [self](bool) {
            // A toast shown again during its fade has a timer of its own again: it stays.
            auto toast = std::static_pointer_cast<QMToastView>(self.lock());
            if (toast && !toast->hasDismissTimer()) toast->removeFromSuperview();
        });
    stopDismissTimer();
}

QMLoadingView::QMLoadingView(const std::string& text)
    : contentView_(std::make_shared<ui::View>(ui::Rect{0, 0, 260, 50})),
      indicatorView_(
          std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::kWhite)),
      textLabel_(std::make_shared<ui::Label>(ui::Rect{50, 15, 0, 0})) {
    setBackgroundColor(ui::Color{0, 0, 0, 0.5});
    contentView_->setBackgroundColor(ui::Color{0.04, 0.1, 0.26, 0.8});
    contentView_->layer().setBorderColor(ui::Color{0.87, 0.87, 0.9, 1});
    contentView_->layer().setBorderWidth(2);
    contentView_->layer().setCornerRadius(10);
    indicatorView_->setCenter({30, 25});
    textLabel_->setFont(gfx::Font::system(17));
    textLabel_->setTextColor(ui::Color::white(1));
    textLabel_->setBackgroundColor(ui::Color::clear());
    textLabel_->setTextAlignment(gfx::TextAlign::kCenter);
    contentView_->addSubview(indicatorView_);
    contentView_->addSubview(textLabel_);
    addSubview(contentView_);
    setText(text);
}

void QMLoadingView::setText(const std::string& text) {
    textLabel_->setText(text);
    textLabel_->sizeToFit();
}

void QMLoadingView::layoutSubviews() {
    ui::Rect b = bounds();
    contentView_->setCenter({b.midX(), b.midY()});
}

void QMLoadingView::showInView(ui::View& view, bool animated) {
    auto self = shared_from_this();
    removeFromSuperview();
    setFrame(view.bounds());
    indicatorView_->startAnimating();
    if (!animated) {
        view.addSubview(self);
        return;
    }
    setAlpha(0);
    contentView_->setAlpha(0);
    view.addSubview(self);
    ui::View::animate(kFadeSeconds, [this] {
        setAlpha(1);
        contentView_->setAlpha(1);
    });
}

void QMLoadingView::dismissWithAnimation(bool animated) {
    if (!superview()) return;
    if (!animated) {
        removeFromSuperview();
        return;
    }
    setUserInteractionEnabled(false);
    auto self = shared_from_this();
    ui::View::animate(
        kFadeSeconds, [this] { setAlpha(0.02); },
        [self, this](bool) {
            setUserInteractionEnabled(true);
            removeFromSuperview();
        });
}
