#include "platform/ui/AlertView.h"

#include <algorithm>

#include "platform/gfx/Context.h"
#include "platform/ns/Log.h"
#include "platform/ns/Record.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

constexpr double kMargin = 12;
constexpr double kGap = 8;
constexpr Color kBoxColor = Color::hex(0x0B2059, 0.92);

std::vector<std::shared_ptr<AlertView>>& shown() {
    static std::vector<std::shared_ptr<AlertView>> list;
    return list;
}

const bool kRegistered = [] {
    platform::test::Sandbox::registerReset("ui.alerts", [] { AlertView::removeAll(); });
    return true;
}();

}  // namespace

AlertView::AlertView(std::string title, std::string message,
                     std::weak_ptr<AlertViewDelegate> delegate,
                     const std::string& cancelButtonTitle,
                     const std::vector<std::string>& otherTitles)
    : View(Rect{0, 0, kWidth, 120}), delegate_(std::move(delegate)) {
    setOpaque(false);
    title_ = std::make_shared<Label>();
    title_->setFont(gfx::Font::boldSystem(18));
    title_->setTextColor(Color::white(1));
    title_->setTextAlignment(gfx::TextAlign::kCenter);
    title_->setNumberOfLines(0);
    title_->setLineBreakMode(gfx::LineBreak::kWordWrap);
    title_->setText(title);
    message_ = std::make_shared<Label>();
    message_->setFont(gfx::Font::system(16));
    message_->setTextColor(Color::white(1));
    message_->setTextAlignment(gfx::TextAlign::kCenter);
    message_->setNumberOfLines(0);
    message_->setLineBreakMode(gfx::LineBreak::kWordWrap);
    message_->setText(message);
    addSubview(title_);
    addSubview(message_);
    if (!cancelButtonTitle.empty()) cancelIndex_ = addButton(cancelButtonTitle);
    for (const auto& t : otherTitles) addButton(t);
}

AlertView::~AlertView() {
    if (overlay_) overlay_->removeFromSuperview();
}

void AlertView::setTitle(const std::string& t) {
    title_->setText(t);
    setNeedsLayout();
}

void AlertView::setMessage(const std::string& m) {
    message_->setText(m);
    setNeedsLayout();
}

int AlertView::addButton(const std::string& title) {
    auto b = Button::make();
    b->setTitle(title, control::kNormal);
    b->setTitleColor(Color::white(1), control::kNormal);
    b->setBackgroundColor(Color::white(1, 0.2));
    b->layer().setCornerRadius(6);
    b->layer().setBorderWidth(1);
    b->layer().setBorderColor(Color::white(1, 0.6));
    const int index = int(buttons_.size());
    b->addTarget(control::kTouchUpInside, [this, index](Control&) { tapButton(index); });
    buttons_.push_back(b);
    addSubview(b);
    setNeedsLayout();
    return index;
}

std::string AlertView::buttonTitle(int index) const {
    return index >= 0 && index < numberOfButtons() ? buttons_[size_t(index)]->title(0) : "";
}

Button* AlertView::button(int index) const {
    return index >= 0 && index < numberOfButtons() ? buttons_[size_t(index)].get() : nullptr;
}

Size AlertView::sizeThatFits(Size) const {
    const double inner = kWidth - 2 * kMargin;
    double h = kMargin;
    if (!title_->text().empty()) h += title_->sizeThatFits({inner, 0}).height + kGap;
    if (!message_->text().empty()) h += message_->sizeThatFits({inner, 0}).height + kGap;
    const int rows = buttons_.size() == 2 ? 1 : int(buttons_.size());
    h += rows * (kButtonHeight + kGap) + kMargin - (rows > 0 ? kGap : 0);
    return {kWidth, h};
}

void AlertView::layoutSubviews() {
    const double inner = kWidth - 2 * kMargin;
    double y = kMargin;
    if (!title_->text().empty()) {
        const double h = title_->sizeThatFits({inner, 0}).height;
        title_->setFrame({kMargin, y, inner, h});
        y += h + kGap;
    }
    if (!message_->text().empty()) {
        const double h = message_->sizeThatFits({inner, 0}).height;
        message_->setFrame({kMargin, y, inner, h});
        y += h + kGap;
    }
    const double bottom = bounds().height - kMargin;
    if (buttons_.size() == 2) {
        // Side by side, the cancel button on the left.
        const double w = (inner - kGap) / 2;
        buttons_[0]->setFrame({kMargin, bottom - kButtonHeight, w, kButtonHeight});
        buttons_[1]->setFrame({kMargin + w + kGap, bottom - kButtonHeight, w, kButtonHeight});
        return;
    }
    // Stacked, the cancel button at the bottom.
    double by = bottom - double(buttons_.size()) * (kButtonHeight + kGap) + kGap;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const size_t at = cancelIndex_ == 0 ? (i + 1) % buttons_.size() : i;
        buttons_[at]->setFrame({kMargin, by, inner, kButtonHeight});
        by += kButtonHeight + kGap;
    }
}

void AlertView::draw(gfx::Context& ctx) {
    ctx.setFillColor(kBoxColor);
    ctx.setStrokeColor(Color::white(1, 0.8));
    ctx.setLineWidth(2);
    ctx.addRoundedRect(bounds().inset(1, 1), 10);
    ctx.fillAndStroke();
}

void AlertView::show() {
    if (visible_) return;
    // Shown, the alert keeps itself alive, so it must be shared to begin with.
    auto self = std::static_pointer_cast<AlertView>(weak_from_this().lock());
    if (!self) {
        ns::Log::error("ui: an alert not made with make_shared cannot be shown");
        return;
    }
    visible_ = true;
    shown().push_back(self);
    Json::Value record(Json::objectValue);
    record["title"] = title();
    record["message"] = message();
    record["buttons"] = Json::arrayValue;
    for (int i = 0; i < numberOfButtons(); ++i) record["buttons"].append(buttonTitle(i));
    platform::Record::add("alert", record);
    if (auto d = delegate_.lock()) d->willPresent(*this);

    Window* window = Window::keyWindow() ? Window::keyWindow() : Window::topmost();
    const Size s = sizeThatFits({});
    if (!window) {
        setFrame({0, 0, s.width, s.height});
        if (auto d = delegate_.lock()) d->didPresent(*this);
        return;
    }
    overlay_ = std::make_shared<View>(window->bounds());
    overlay_->setBackgroundColor(Color::white(0, 0.4));
    overlay_->setOpaque(false);
    const Rect b = overlay_->bounds();
    setFrame({b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height});
    overlay_->addSubview(self);
    window->addSubview(overlay_);
    overlay_->setAlpha(0);
    std::weak_ptr<AlertView> weak = self;
    View::animate(
        kFadeSeconds, [this] { overlay_->setAlpha(1); },
        [weak](bool) {
            auto a = weak.lock();
            if (!a || !a->visible_) return;
            if (auto d = a->delegate_.lock()) d->didPresent(*a);
        });
}

void AlertView::dismiss(int index, bool animated) {
    if (!visible_) return;
    visible_ = false;
    auto self = std::static_pointer_cast<AlertView>(weak_from_this().lock());
    auto& list = shown();
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    Json::Value record(Json::objectValue);
    record["title"] = title();
    record["index"] = index;
    platform::Record::add("alert.dismiss", record);
    if (auto d = delegate_.lock()) d->willDismiss(*this, index);
    auto done = [self, index](bool) {
        if (self->overlay_) self->overlay_->removeFromSuperview();
        self->overlay_.reset();
        self->removeFromSuperview();
        if (auto d = self->delegate_.lock()) d->didDismiss(*self, index);
    };
    if (animated && overlay_ && overlay_->window()) {
        View::animate(
            kFadeSeconds, [this] { overlay_->setAlpha(0); }, done);
    } else {
        done(true);
    }
}

bool AlertView::tapButton(int index) {
    if (!visible_ || index < 0 || index >= numberOfButtons()) return false;
    auto keep = weak_from_this().lock();
    if (auto d = delegate_.lock()) d->clickedButtonAtIndex(*this, index);
    dismiss(index, true);
    return true;
}

std::vector<std::shared_ptr<AlertView>> AlertView::visible() {
    return shown();
}

void AlertView::removeAll() {
    auto list = std::move(shown());
    shown().clear();
    for (auto& a : list) {
        a->visible_ = false;
        // The overlay holds the alert and the alert its overlay: break the pair.
        if (a->overlay_) a->overlay_->removeFromSuperview();
        a->overlay_.reset();
        a->removeFromSuperview();
    }
}

}  // namespace ui
