#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

namespace ui {

namespace {
constexpr double kTitlePoints = 15;
constexpr double kRoundedRadius = 8;
constexpr Color kRoundedTitle = Color::hex(0x324F85);

// Sets a state's value; false when it already held that one. A value set again changes nothing
// on screen: screens that set their buttons' pictures at every position fix must not have the
// window repainted for it.
template <typename T>
bool storeForState(std::map<unsigned, T>& table, unsigned state, T value) {
    auto [it, added] = table.try_emplace(state, value);
    if (added) return true;
    if (it->second == value) return false;
    it->second = std::move(value);
    return true;
}
}  // namespace

std::shared_ptr<Button> Button::make(Type type) {
    return std::make_shared<Button>(Rect{}, type);
}

Button::Button(const Rect& frame, Type type) : Control(frame), type_(type) {
    setOpaque(false);
    title_ = std::make_shared<Label>();
    title_->setFont(gfx::Font::boldSystem(kTitlePoints));
    title_->setTextAlignment(gfx::TextAlign::kCenter);
    title_->setLineBreakMode(gfx::LineBreak::kMiddle);
    image_ = std::make_shared<ImageView>();
    addSubview(image_);
    addSubview(title_);
    titleColors_[control::kNormal] = type == Type::kRoundedRect ? kRoundedTitle : Color::white(1);
    refresh();
}

template <typename T>
const T* Button::lookup(const std::map<unsigned, T>& table, unsigned state) {
    auto it = table.find(state);
    if (it == table.end() && (state & control::kSelected)) it = table.find(control::kSelected);
    if (it == table.end()) it = table.find(control::kNormal);
    return it == table.end() ? nullptr : &it->second;
}

void Button::setTitle(const std::string& title, unsigned state) {
    if (storeForState(titles_, state, title)) refresh();
}

std::string Button::title(unsigned state) const {
    const auto* t = lookup(titles_, state);
    return t ? *t : std::string();
}

void Button::setTitleColor(Color c, unsigned state) {
    if (storeForState(titleColors_, state, c)) refresh();
}

Color Button::titleColor(unsigned state) const {
    const auto* c = lookup(titleColors_, state);
    return c ? *c : Color::white(1);
}

void Button::setTitleShadowColor(Color c, unsigned state) {
    if (storeForState(shadowColors_, state, c)) refresh();
}

void Button::setImage(std::shared_ptr<gfx::Image> image, unsigned state) {
    if (storeForState(images_, state, std::move(image))) refresh();
}

std::shared_ptr<gfx::Image> Button::image(unsigned state) const {
    const auto* i = lookup(images_, state);
    return i ? *i : nullptr;
}

void Button::setBackgroundImage(std::shared_ptr<gfx::Image> image, unsigned state) {
    if (storeForState(backgrounds_, state, std::move(image))) refresh();
}

std::shared_ptr<gfx::Image> Button::backgroundImage(unsigned state) const {
    const auto* i = lookup(backgrounds_, state);
    return i ? *i : nullptr;
}

void Button::setHighlighted(bool on) {
    Control::setHighlighted(on);
    refresh();
}

void Button::setSelected(bool on) {
    Control::setSelected(on);
    refresh();
}

void Button::setEnabled(bool on) {
    Control::setEnabled(on);
    refresh();
}

void Button::refresh() {
    const unsigned s = state();
    title_->setText(title(s));
    title_->setTextColor(titleColor(s));
    const auto* shadow = lookup(shadowColors_, s);
    title_->setShadowColor(shadow ? *shadow : Color::clear());
    image_->setImage(image(s));
    // A state without its own image shows the normal one darkened or faded.
    const bool own = images_.count(s) > 0;
    double alpha = 1;
    if (!own && !isEnabled() && adjustsImageWhenDisabled) alpha = 0.5;
    image_->setAlpha(alpha);
    setNeedsLayout();
    setNeedsDisplay();
}

Rect Button::imageRectForContentRect(const Rect& content) const {
    const auto img = currentImage();
    if (!img) return {content.midX(), content.midY(), 0, 0};
    // The insets take room from the content, and the picture sits in what is left at its own
    // size, made smaller only where it does not fit: a wide button with insets around a small
    // picture keeps the picture whole in its middle rather than shrinking it by the insets.
    const Rect in = imageEdgeInsets.apply(content);
    const Size own = img->size();
    const Size is{std::min(own.width, std::max(0.0, in.width)),
                  std::min(own.height, std::max(0.0, in.height))};
    const Size ts = title_->text().empty() ? Size{} : title_->sizeThatFits({});
    const double total = is.width + std::min(ts.width, std::max(0.0, in.width - is.width));
    return {in.midX() - total / 2, in.midY() - is.height / 2, is.width, is.height};
}

Rect Button::titleRectForContentRect(const Rect& content) const {
    if (title_->text().empty()) return {content.midX(), content.midY(), 0, 0};
    const auto img = currentImage();
    const double iw = img ? img->size().width : 0;
    const Size ts = title_->sizeThatFits({});
    const double w = std::min(ts.width, std::max(0.0, content.width - iw));
    const double total = iw + w;
    const Rect r{content.midX() - total / 2 + iw, content.midY() - ts.height / 2, w, ts.height};
    // Insets larger than the text's own height move the text rather than squash it: it keeps its
    // height, centred where the inset rectangle is (an icon above its caption insets the top).
    Rect in = titleEdgeInsets.apply(r);
    if (in.height < ts.height)
        in = {in.x, in.y + in.height / 2 - ts.height / 2, in.width, ts.height};
    return in;
}

Size Button::sizeThatFits(Size) const {
    const auto img = currentImage();
    const Size is = img ? img->size() : Size{};
    const Size ts = title_->text().empty() ? Size{} : title_->sizeThatFits({});
    Size s{is.width + ts.width + contentEdgeInsets.left + contentEdgeInsets.right,
           std::max(is.height, ts.height) + contentEdgeInsets.top + contentEdgeInsets.bottom};
    if (const auto bg = currentBackgroundImage()) {
        s.width = std::max(s.width, bg->size().width);
        s.height = std::max(s.height, bg->size().height);
    }
    return s;
}

void Button::layoutSubviews() {
    const Rect content = contentRectForBounds(bounds());
    image_->setFrame(imageRectForContentRect(content));
    title_->setFrame(titleRectForContentRect(content));
}

void Button::draw(gfx::Context& ctx) {
    const Rect b = backgroundRectForBounds(bounds());
    if (const auto bg = currentBackgroundImage()) {
        ctx.drawImage(bg.get(), b);
    } else if (type_ == Type::kRoundedRect) {
        ctx.setFillColor(isHighlighted() ? Color::hex(0x3B7BE0) : Color::white(1));
        ctx.setStrokeColor(Color::white(0.6));
        ctx.setLineWidth(1);
        ctx.beginPath();
        ctx.addRoundedRect(b.inset(0.5, 0.5), kRoundedRadius);
        ctx.fillAndStroke();
    }
}

}  // namespace ui
