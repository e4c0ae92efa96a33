#include "platform/ui/TextField.h"

#include <algorithm>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Text.h"
#include "platform/ui/Caret.h"
#include "platform/ui/Keyboard.h"

namespace ui {

namespace {
constexpr double kTextPoints = 17;
constexpr double kInset = 7;
constexpr Color kPlaceholderColor = Color::white(0.7);

// UTF-16 units of the last code point of the text (0 when empty).
size_t lastCharUnits(const std::string& text) {
    if (text.empty()) return 0;
    size_t at = text.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return ns::text::utf16Length(std::string_view(text).substr(at));
}

// Typing always goes to the end of the text; a text wider than its room shows its end.
void drawFieldCaret(gfx::Context& ctx, const Rect& rect, const gfx::Font& font,
                    const std::string& shown, gfx::TextAlign align) {
    const double h = font.lineHeight();
    const double width = std::min(font.measure(shown).width, rect.width);
    double x = rect.x + width;
    if (align == gfx::TextAlign::kCenter)
        x = rect.midX() + width / 2;
    else if (align == gfx::TextAlign::kRight)
        x = rect.maxX();
    x = std::clamp(x, rect.x, std::max(rect.x, rect.maxX() - kCaretWidth));
    ctx.setFillColor(kCaretColor);
    ctx.fillRect({x, rect.midY() - h / 2, kCaretWidth, h});
}

// A circled cross, drawn.
struct ClearMark : View {
    using View::View;
    void draw(gfx::Context& ctx) override {
        const Rect b = bounds();
        ctx.setFillColor(Color::white(0.7));
        ctx.addEllipse(b);
        ctx.fill();
        ctx.setStrokeColor(Color::white(1));
        ctx.setLineWidth(1.5);
        const double d = b.width * 0.25;
        ctx.moveTo(b.x + d, b.y + d);
        ctx.lineTo(b.maxX() - d, b.maxY() - d);
        ctx.moveTo(b.maxX() - d, b.y + d);
        ctx.lineTo(b.x + d, b.maxY() - d);
        ctx.stroke();
    }
};
}  // namespace

std::string secureText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < gfx::decodeUtf8Lenient(text).size(); ++i) out += "•";
    return out;
}

TextField::TextField(const Rect& frame) : Control(frame), font_(gfx::Font::system(kTextPoints)) {
    setOpaque(false);
    clearButton_ = Button::make();
    auto mark = std::make_shared<ClearMark>(Rect{0, 0, kClearButtonSize, kClearButtonSize});
    mark->setUserInteractionEnabled(false);
    mark->setOpaque(false);
    clearButton_->addSubview(mark);
    // A tap on the cross is a tap on the field: one that was not editing starts, before it
    // empties, so the keyboard is on it for what comes next (a field always showing its cross
    // can be cleared after its keyboard went away).
    clearButton_->addTarget(control::kTouchUpInside, [this](Control&) {
        if (isEnabled()) becomeFirstResponder();
        clear();
    });
    clearButton_->setHidden(true);
    addSubview(clearButton_);
}

TextField::~TextField() {
    // A field that goes away while editing takes the keyboard with it, untold.
    if (isFirstResponder()) {
        Control::resignFirstResponder();
        Keyboard::hide();
    }
}

void TextField::setText(const std::string& text) {
    text_ = text;
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setPlaceholder(const std::string& p) {
    placeholder_ = p;
    setNeedsDisplay();
}

void TextField::setFont(const gfx::Font& f) {
    font_ = f;
    setNeedsDisplay();
}

void TextField::setTextColor(Color c) {
    textColor_ = c;
    setNeedsDisplay();
}

void TextField::setTextAlignment(gfx::TextAlign a) {
    align_ = a;
    setNeedsDisplay();
}

void TextField::setBorderStyle(BorderStyle b) {
    border_ = b;
    setNeedsDisplay();
}

void TextField::setBackground(std::shared_ptr<gfx::Image> image) {
    background_ = std::move(image);
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool on) {
    secure_ = on;
    setNeedsDisplay();
}

void TextField::setClearButtonMode(ViewMode m) {
    clearMode_ = m;
    setNeedsLayout();
}

bool TextField::clearButtonShown() const {
    if (text_.empty()) return false;
    switch (clearMode_) {
        case ViewMode::kNever:
            return false;
        case ViewMode::kWhileEditing:
            return editing_;
        case ViewMode::kUnlessEditing:
            return !editing_;
        case ViewMode::kAlways:
            return true;
    }
    return false;
}

Rect TextField::textRectForBounds(const Rect& b) const {
    Rect r = border_ == BorderStyle::kNone ? b : b.inset(kInset, 0);
    if (clearButtonShown()) r.width -= kClearButtonSize + kInset;
    r.width = std::max(0.0, r.width);
    return r;
}

Rect TextField::clearButtonRectForBounds(const Rect& b) const {
    return {b.maxX() - kInset - kClearButtonSize, b.midY() - kClearButtonSize / 2, kClearButtonSize,
            kClearButtonSize};
}

bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (auto d = delegate_.lock(); d && !d->shouldBeginEditing(*this)) return false;
    {
        Keyboard::Handover handover;
        if (!Control::becomeFirstResponder()) return false;
    }
    editing_ = true;
    Keyboard::show();
    setNeedsLayout();
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->didBeginEditing(*this);
    sendActions(control::kEditingDidBegin);
    return true;
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (auto d = delegate_.lock(); d && !d->shouldEndEditing(*this)) return false;
    Control::resignFirstResponder();
    editing_ = false;
    if (!Keyboard::Handover::active()) Keyboard::hide();
    setNeedsLayout();
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->didEndEditing(*this);
    sendActions(control::kEditingDidEnd);
    return true;
}

bool TextField::replace(size_t location, size_t length, const std::string& replacement) {
    if (auto d = delegate_.lock();
        d && !d->shouldChangeCharacters(*this, location, length, replacement))
        return false;
    auto next = ns::text::utf16Replace(text_, location, length, replacement);
    if (!next || *next == text_) return false;
    text_ = std::move(*next);
    changed();
    return true;
}

void TextField::changed() {
    setNeedsLayout();
    setNeedsDisplay();
    sendActions(control::kEditingChanged);
    ns::NotificationCenter::defaultCenter().post(ns::notify::kTextDidChange, this);
}

void TextField::insertText(const std::string& text) {
    if (!editing_) return;
    if (text == "\n") {
        pressReturn();
        return;
    }
    replace(ns::text::utf16Length(text_), 0, text);
}

void TextField::deleteBackward() {
    if (!editing_ || text_.empty()) return;
    const size_t units = lastCharUnits(text_);
    replace(ns::text::utf16Length(text_) - units, units, "");
}

void TextField::clear() {
    if (auto d = delegate_.lock(); d && !d->shouldClear(*this)) return;
    if (text_.empty()) return;
    text_.clear();
    changed();
}

void TextField::pressReturn() {
    auto d = delegate_.lock();
    if (!d || d->shouldReturn(*this)) sendActions(control::kEditingDidEndOnExit);
}

void TextField::touchesEnded(const Touches& t) {
    const bool inside = !t.empty() && bounds().contains(t.front()->locationIn(this));
    Control::touchesEnded(t);
    if (inside && isEnabled()) becomeFirstResponder();
}

void TextField::layoutSubviews() {
    clearButton_->setFrame(clearButtonRectForBounds(bounds()));
    clearButton_->setHidden(!clearButtonShown());
}

void TextField::drawText(gfx::Context& ctx, const Rect& rect) {
    ctx.setFillColor(textColor_);
    const std::string shown = secure_ ? secureText(text_) : text_;
    const double h = font_.lineHeight();
    ctx.drawText(shown, Rect{rect.x, rect.midY() - h / 2, rect.width, h}, font_,
                 editing_ ? gfx::LineBreak::kHead : gfx::LineBreak::kTail, align_, 1);
}

void TextField::drawPlaceholder(gfx::Context& ctx, const Rect& rect) {
    ctx.setFillColor(kPlaceholderColor);
    const double h = font_.lineHeight();
    ctx.drawText(placeholder_, Rect{rect.x, rect.midY() - h / 2, rect.width, h}, font_,
                 gfx::LineBreak::kTail, align_, 1);
}

void TextField::draw(gfx::Context& ctx) {
    const Rect b = bounds();
    if (background_) {
        ctx.drawImage(background_.get(), b);
    } else if (border_ == BorderStyle::kRoundedRect || border_ == BorderStyle::kBezel) {
        ctx.setFillColor(Color::white(1));
        ctx.setStrokeColor(Color::white(0.6));
        ctx.setLineWidth(1);
        ctx.addRoundedRect(b.inset(0.5, 0.5), border_ == BorderStyle::kRoundedRect ? 6 : 0);
        ctx.fillAndStroke();
    } else if (border_ == BorderStyle::kLine) {
        ctx.setStrokeColor(Color::white(0));
        ctx.setLineWidth(1);
        ctx.strokeRect(b.inset(0.5, 0.5));
    }
    if (!font_.valid()) return;
    if (text_.empty()) {
        if (!placeholder_.empty()) drawPlaceholder(ctx, placeholderRectForBounds(b));
    } else {
        drawText(ctx, editing_ ? editingRectForBounds(b) : textRectForBounds(b));
    }
    if (editing_)
        drawFieldCaret(ctx, editingRectForBounds(b), font_, secure_ ? secureText(text_) : text_,
                       align_);
}

}  // namespace ui
