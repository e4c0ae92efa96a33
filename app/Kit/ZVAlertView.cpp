#include "app/Kit/ZVAlertView.h"

#include <algorithm>
#include <cmath>

#include "app/Kit/CAAnimationZuvo.h"
#include "app/Kit/UIButtonExtentions.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

const ui::Color kBoxColor = ui::Color::hex(0x806952);
constexpr double kBoxCornerRadius = 20;
constexpr double kBackgroundAlpha = 0.7;
constexpr double kTitleTop = 16;
constexpr double kMessageLeft = 24;

gfx::Font titleFont() {
    return gfx::Font::system(20);
}
gfx::Font messageFont() {
    return gfx::Font::system(15);
}

void post(const char* name) {
    ns::NotificationCenter::defaultCenter().post(name);
}

}  // namespace

ZVAlertView::Metrics ZVAlertView::metricsForMessageHeight(double a) {
    const bool tall = std::trunc(a - 72) >= 0;
    const double gap = tall ? 10 : 14;
    const double base = tall ? 185 : 175;
    if (a + 10 < 82) return {gap, 82, base};
    if (a >= 118) return {gap, 118, kMaxHeight};
    return {gap, a + 10, base + a - 52};
}

ui::Rect ZVAlertView::screenBounds() {
    ui::Rect b = ui::Screen::main().bounds();
    if (ui::orientation::isLandscape(ui::Application::shared().statusBarOrientation())) {
        return {0, 0, b.height, b.width};
    }
    return b;
}

ZVAlertView::ZVAlertView(const std::string& title, const std::string& message,
                         std::weak_ptr<ZVAlertViewDelegate> delegate,
                         const std::string& cancelButtonTitle,
                         const std::optional<std::string>& otherButtonTitle)
    : ui::View(screenBounds()), title_(title), message_(message), delegate_(std::move(delegate)) {
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);

    background_ = std::make_shared<ui::View>(bounds());
    background_->setBackgroundColor(ui::Color::clear());
    background_->setAlpha(kBackgroundAlpha);
    insertSubview(background_, 0);

    box_ = std::make_shared<ui::View>(ui::Rect{});
    box_->setBackgroundColor(kBoxColor);
    box_->layer().setCornerRadius(kBoxCornerRadius);
    box_->setUserInteractionEnabled(true);
    addSubview(box_);

    titleLabel_ = std::make_shared<ui::Label>();
    titleLabel_->setBackgroundColor(ui::Color::clear());
    titleLabel_->setTextColor(ui::Color::white(1));
    titleLabel_->setTextAlignment(gfx::TextAlign::kCenter);
    titleLabel_->setFont(titleFont());
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setText(title_);
    box_->addSubview(titleLabel_);

    messageView_ = std::make_shared<ui::TextView>();
    messageView_->setBackgroundColor(ui::Color::clear());
    messageView_->setTextColor(ui::Color::white(1));
    messageView_->setTextAlignment(gfx::TextAlign::kCenter);
    messageView_->setFont(messageFont());
    messageView_->setScrollEnabled(scrollable_);
    messageView_->setEditable(false);
    messageView_->setText(message_);
    box_->addSubview(messageView_);

    // The alert owns its buttons, so they never outlive it.
    auto tapper = [this](int index) { return [this, index] { clicked(index); }; };
    cancelButton_ = UIButtonExtentions::whiteBrownButtonWithTitle(cancelButtonTitle, tapper(0));
    box_->addSubview(cancelButton_);
    if (otherButtonTitle) {
        otherButton_ = UIButtonExtentions::whiteBrownButtonWithTitle(*otherButtonTitle, tapper(1));
        box_->addSubview(otherButton_);
    }
    popUp_ = CAAnimationZuvo::ZUVOAlertAnimation();
    // The box keeps clear of the keyboard as it comes and goes. The alert ends its watching
    // when it goes, so the plain pointer never outlives it.
    auto& center = ns::NotificationCenter::defaultCenter();
    for (const char* name : {ns::notify::kKeyboardWillShow, ns::notify::kKeyboardWillHide})
        keyboardObservers_.push_back(
            center.addObserver(name, nullptr, [this](const auto&) { setNeedsLayout(); }));
    setNeedsLayout();
}

ZVAlertView::~ZVAlertView() {
    for (auto token : keyboardObservers_) ns::NotificationCenter::defaultCenter().remove(token);
}

std::shared_ptr<ZVAlertView> ZVAlertView::alertViewWithTitle(
    const std::string& title, const std::string& message,
    std::weak_ptr<ZVAlertViewDelegate> delegate, const std::string& cancelButtonTitle,
    const std::optional<std::string>& otherButtonTitle) {
    return std::make_shared<ZVAlertView>(title, message, std::move(delegate), cancelButtonTitle,
                                         otherButtonTitle);
}

std::shared_ptr<ZVAlertView> ZVAlertView::alertViewWithTitle(
    const std::string& title, std::weak_ptr<ZVAlertViewDelegate> delegate,
    const std::string& cancelButtonTitle, const std::optional<std::string>& otherButtonTitle) {
    return alertViewWithTitle(title, "", std::move(delegate), cancelButtonTitle, otherButtonTitle);
}

void ZVAlertView::setScrollable(bool on) {
    if (on == scrollable_) return;
    scrollable_ = on;
    messageView_->setScrollEnabled(on);
    messageView_->setTextAlignment(on ? gfx::TextAlign::kLeft : gfx::TextAlign::kCenter);
}

void ZVAlertView::setTitle(const std::string& title) {
    title_ = title;
    titleLabel_->setText(title);
    setNeedsLayout();
}

void ZVAlertView::setMessage(const std::string& message) {
    message_ = message;
    messageView_->setText(message);
    setNeedsLayout();
}

void ZVAlertView::layoutSubviews() {
    setFrame(screenBounds());
    background_->setFrame(bounds());
    const ui::Rect b = bounds();

    double a = message_.empty()
                   ? 0
                   : messageFont()
                         .measure(message_, {kMessageWidth, kMaxHeight}, gfx::LineBreak::kWordWrap)
                         .height;
    const Metrics m = metricsForMessageHeight(std::min(a, kMaxHeight));
    // Centred in what the keyboard leaves; a box taller than that keeps its buttons above the
    // keyboard and lets its top go instead.
    double room = b.height;
    if (ui::Keyboard::isVisible())
        room = std::clamp(ui::Keyboard::frame().y - frame().y, 0.0, room);
    const double top = m.boxHeight <= room ? (room - m.boxHeight) / 2 : room - m.boxHeight;
    box_->setFrame({(b.width - kBoxWidth) / 2, top, kBoxWidth, m.boxHeight});

    double h = title_.empty()
                   ? 0
                   : titleFont()
                         .measure(title_, {kBoxWidth, kMaxHeight}, gfx::LineBreak::kWordWrap)
                         .height;
    titleLabel_->setFrame({0, kTitleTop, kBoxWidth, h + 10});
    const ui::Rect t = titleLabel_->frame();
    messageView_->setFrame({kMessageLeft, t.y + t.height + m.gap, kMessageWidth, m.messageHeight});

    const double buttonTop = m.boxHeight - kButtonHeight - kButtonBottom;
    if (otherButton_) {
        cancelButton_->setFrame({23, buttonTop, kButtonWidth, kButtonHeight});
        otherButton_->setFrame({150, buttonTop, kButtonWidth, kButtonHeight});
    } else {
        cancelButton_->setFrame(
            {(kBoxWidth - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight});
    }
}

void ZVAlertView::show() {
    if (auto* window = ui::Navigator::shared().window()) {
        // The alert already up leaves without telling its delegate.
        for (const auto& v : std::vector<std::shared_ptr<ui::View>>(window->subviews())) {
            auto other = std::dynamic_pointer_cast<ZVAlertView>(v);
            if (other && other.get() != this) {
                other->takeOffWindow();
                break;
            }
        }
    }
    post(kZVAlertStopControlHideNotification);
    if (auto pending = pendingShow_.lock()) pending->invalidate();
    // The timer holds the alert until it comes up.
    auto self = std::static_pointer_cast<ZVAlertView>(shared_from_this());
    pendingShow_ = ns::Timer::scheduled(kShowDelaySeconds, false, [self] {
        self->pendingShow_.reset();
        self->showAlertView();
    });
}

void ZVAlertView::showAlertView() {
    auto* window = ui::Navigator::shared().window();
    if (!window) return;
    if (popUp_) box_->layer().add(popUp_, kPopupAnimationKey);
    window->addSubview(shared_from_this());
}

void ZVAlertView::takeOffWindow() {
    box_->layer().remove(kPopupAnimationKey);
    post(kZVAlertStartControlHideNotification);
    removeFromSuperview();
}

void ZVAlertView::dismiss() {
    if (auto pending = pendingShow_.lock()) {
        // Asked to leave before it came up: it never comes up, and screens hear it went.
        pending->invalidate();
        pendingShow_.reset();
        post(kZVAlertStartControlHideNotification);
        return;
    }
    auto* window = ui::Navigator::shared().window();
    if (!window || superview() != window) return;
    takeOffWindow();
}

void ZVAlertView::cancel() {
    clicked(0);
}

void ZVAlertView::doAction() {
    clicked(1);
}

void ZVAlertView::clicked(int index) {
    // Keeps the alert alive through its delegate's call and its own removal.
    auto self = shared_from_this();
    if (auto d = delegate_.lock()) d->alertViewClickedButtonAtIndex(*this, index);
    dismiss();
}
