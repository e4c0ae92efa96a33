#include "app/Kit/ZVToastView.h"

#include <cmath>
#include <typeinfo>
#include <vector>

#include "Common/Query/QMEngineError.h"
#include "app/Kit/ZVBaseViewController.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Kit/ZVStyleSheet.h"
#include "platform/gfx/Context.h"
#include "platform/net/Error.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {
constexpr const char* kNetLinkError = "网络不给力哦";
constexpr const char* kUnknownError = "抱歉，发生未知错误，请稍候重试。";
constexpr double kHeightTrim = 4;
}  // namespace

ZVToastView::ZVToastView(const std::string& text, double duration, ui::Point origin,
                         int32_t maxSkipPageCount)
    : QMToastView(text, duration), maxSkipPageCount_(maxSkipPageCount) {
    setOrigin(origin);
    label().setTextColor(ZVStyleSheet::globalSheet()->whiteColor());
    observer_ = ns::NotificationCenter::defaultCenter().addObserver(
        kZVBaseViewControllerWillDisappearNotification, nullptr,
        [this](const ns::Notification&) { onZVViewWillDisappear(); });
}

ZVToastView::~ZVToastView() {
    ns::NotificationCenter::defaultCenter().remove(observer_);
}

std::shared_ptr<ZVToastView> ZVToastView::showToast(const std::string& text, double duration,
                                                    ui::Point origin) {
    return showToast(text, duration, origin, lastWindow(), 0);
}

std::shared_ptr<ZVToastView> ZVToastView::showToast(const std::string& text, double duration,
                                                    ui::Point origin, int32_t maxSkipPageCount) {
    return showToast(text, duration, origin, lastWindow(), maxSkipPageCount);
}

std::shared_ptr<ZVToastView> ZVToastView::showToast(const std::string& text, double duration,
                                                    ui::Point origin, ui::Window* window) {
    return showToast(text, duration, origin, window, 0);
}

std::shared_ptr<ZVToastView> ZVToastView::showToast(const std::string& text, double duration,
                                                    ui::Point origin, ui::Window* window,
                                                    int32_t maxSkipPageCount) {
    if (!window) return nullptr;
    if (ZVInstructionManager::sharedInstance().isShowingInstrunction()) return nullptr;
    std::shared_ptr<ZVToastView> toast;
    for (const auto& v : window->subviews()) {
        if ((toast = std::dynamic_pointer_cast<ZVToastView>(v))) break;
    }
    if (toast) {
        // Reused as it is: only the count changes, duration and origin stay.
        toast->stopDismissTimer();
        toast->setMaxSkipPageCount(maxSkipPageCount);
    } else {
        toast = std::make_shared<ZVToastView>(text, duration, origin, maxSkipPageCount);
    }
    toast->label().setText(text);
    toast->sizeToFit();
    toast->showInWindow(*window);
    if (ui::orientation::isLandscape(ui::Application::shared().statusBarOrientation())) {
        // The screen keeps its portrait bounds when turned: centre along the long side.
        ui::Rect screen = ui::Screen::main().bounds();
        ui::Size box = toast->bounds().size();
        toast->setOrigin(
            {(screen.height - box.width) / 2, screen.width - box.height - kLandscapeBottomMargin});
    }
    return toast;
}

void ZVToastView::hideToast() {
    ui::Window* window = lastWindow();
    if (!window) return;
    std::vector<std::shared_ptr<ui::View>> doomed;
    for (const auto& v : window->subviews()) {
        const ui::View& view = *v;
        if (typeid(view) == typeid(ZVToastView)) doomed.push_back(v);
    }
    // Gone for good: the timer lets go of them now rather than at its end.
    for (const auto& v : doomed) {
        static_cast<ZVToastView&>(*v).stopDismissTimer();
        v->removeFromSuperview();
    }
}

std::shared_ptr<ZVToastView> ZVToastView::makeZuvoToast(const ns::Error& error) {
    std::string text = kUnknownError;
    if (error.domain == QMEngineErrorDomain) {
        text = QMEngineError::errorWithNSError(error).fullMessage();
    } else if (error.domain == net::kErrorDomain) {
        // A server that answered, with a status other than 200, is no broken connection.
        text = kNetLinkError;
    }
    return showToast(text, kErrorToastSeconds, {0, 0});
}

std::shared_ptr<ZVToastView> ZVToastView::showNetLinkError() {
    return showToast(kNetLinkError, kErrorToastSeconds, {0, 0});
}

void ZVToastView::setOrigin(ui::Point origin) {
    origin_ = origin;
    ui::Rect f = frame();
    setFrame({origin.x, origin.y, f.width, f.height});
}

// A toast on its window outlives `maxSkipPageCount` screen changes and goes at the next.
void ZVToastView::onZVViewWillDisappear() {
    // Only the toast a person sees counts: one already gone would take a later toast with it.
    if (!superview()) return;
    // The toasts that counted a change in this turn of the main loop: screens closed together
    // (a pop back over several) are one change to the person. The next turn forgets them; a
    // record older than a second is from a turn whose end was never seen.
    static struct {
        std::vector<std::weak_ptr<ui::View>> toasts;
        double at = 0;
    } turn;
    const double now = ns::Clock::monotonic();
    if (std::abs(now - turn.at) > 1) turn.toasts.clear();
    for (const auto& t : turn.toasts)
        if (t.lock().get() == this) return;
    ns::RunLoop::main().post([] { turn.toasts.clear(); });
    turn.toasts.push_back(weak_from_this());
    turn.at = now;
    if (--maxSkipPageCount_ < 0) hideToast();
}

ui::Size ZVToastView::toastSize() const {
    ui::Size s = QMToastView::toastSize();
    return {s.width, s.height - kHeightTrim};
}

void ZVToastView::draw(gfx::Context& ctx) {
    ui::Rect r = bounds();
    ui::Rect box{3, 7, r.width - 6, r.height - 14};
    ctx.save();
    ctx.setShadow({0, 2}, 7, ui::Color{0, 0, 0, 1.0 / 3});
    ctx.beginPath();
    ctx.addRoundedRect(box, kCornerRadius);
    ctx.setFillColor(ZVStyleSheet::globalSheet()->blackTextColor().withAlpha(0.5));
    ctx.fill();
    ctx.restore();
}

void ZVToastView::showInWindow(ui::Window& window) {
    QMToastView::showInWindow(window);
    if (origin_.x != 0 || origin_.y != 0) {
        ui::Rect screen = ui::Screen::main().bounds();
        ui::Size box = bounds().size();
        setFrame({(screen.width - box.width) / 2, origin_.y, box.width, box.height});
    }
    setNeedsLayout();
}
