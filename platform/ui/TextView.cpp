#include "platform/ui/TextView.h"

#include <algorithm>

#include "platform/gfx/Context.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Text.h"
#include "platform/ui/Caret.h"
#include "platform/ui/Keyboard.h"

namespace ui {

namespace {

// The caret stands after the text, on its last line, as in a text field.
void drawViewCaret(gfx::Context& ctx, const Rect& content, const std::string& text,
                   const gfx::Font& font, gfx::TextAlign align) {
    const auto lines = font.layout(text, content.width, gfx::LineBreak::kWordWrap, 0);
    double y = content.y, width = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i + 1 < lines.size()) y += lines[i].height;
        width = lines[i].width;
    }
    // A text ending in a new line types on the line below it.
    if (!text.empty() && text.back() == '\n' && !lines.empty() && !lines.back().glyphs.empty()) {
        y += lines.back().height;
        width = 0;
    }
    double x = content.x + width;
    if (align == gfx::TextAlign::kCenter)
        x = content.midX() + width / 2;
    else if (align == gfx::TextAlign::kRight)
        x = content.maxX();
    x = std::clamp(x, content.x, std::max(content.x, content.maxX() - kCaretWidth));
    ctx.setFillColor(kCaretColor);
    ctx.fillRect({x, y, kCaretWidth, font.lineHeight()});
}

}  // namespace

std::string utf16Prefix(const std::string& text, size_t units) {
    size_t used = 0, at = 0;
    while (at < text.size()) {
        size_t next = at + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        const size_t cost = ns::text::utf16Length(std::string_view(text).substr(at, next - at));
        if (used + cost > units) break;
        used += cost;
        at = next;
    }
    return text.substr(0, at);
}

TextView::TextView(const Rect& frame) : ScrollView(frame), font_(gfx::Font::system(12)) {
    setBackgroundColor(Color::white(1));
}

TextView::~TextView() {
    // A view that goes away while editing takes the keyboard with it, untold.
    if (isFirstResponder()) {
        ScrollView::resignFirstResponder();
        Keyboard::hide();
    }
}

void TextView::setText(const std::string& text) {
    text_ = text;
    remeasure();
}

void TextView::setFont(const gfx::Font& f) {
    font_ = f;
    remeasure();
}

void TextView::setTextColor(Color c) {
    textColor_ = c;
    setNeedsDisplay();
}

void TextView::setTextAlignment(gfx::TextAlign a) {
    align_ = a;
    setNeedsDisplay();
}

void TextView::setEditable(bool on) {
    editable_ = on;
    if (!on && isFirstResponder()) resignFirstResponder();
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> d) {
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
    textDelegate_ = std::move(d);
}

void TextView::remeasure() {
    measuredWidth_ = bounds().width;
    const double w = std::max(0.0, measuredWidth_ - 2 * kInset);
    const Size s = font_.valid() ? font_.measure(text_, {w, 0}, gfx::LineBreak::kWordWrap) : Size{};
    // A new content size asks for another layout pass: set it only when it changes, or the
    // pass that measures would ask for the next one forever.
    const Size content{measuredWidth_, s.height + 2 * kInset};
    if (!(content == contentSize())) setContentSize(content);
    setNeedsDisplay();
}

void TextView::layoutSubviews() {
    // Text and font changes measure at once; a layout pass only has to follow the width.
    if (bounds().width != measuredWidth_) remeasure();
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (auto d = textDelegate_.lock(); d && !d->shouldBeginEditing(*this)) return false;
    {
        Keyboard::Handover handover;
        if (!ScrollView::becomeFirstResponder()) return false;
    }
    Keyboard::show();
    setNeedsDisplay();
    if (auto d = textDelegate_.lock()) d->didBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (auto d = textDelegate_.lock(); d && !d->shouldEndEditing(*this)) return false;
    ScrollView::resignFirstResponder();
    if (!Keyboard::Handover::active()) Keyboard::hide();
    setNeedsDisplay();
    if (auto d = textDelegate_.lock()) d->didEndEditing(*this);
    return true;
}

bool TextView::replace(size_t location, size_t length, std::string replacement) {
    if (maxLength_ > 0) {
        const size_t kept =
            ns::text::utf16Length(text_) - std::min(length, ns::text::utf16Length(text_));
        const size_t room = maxLength_ > kept ? maxLength_ - kept : 0;
        replacement = utf16Prefix(replacement, room);
        if (replacement.empty() && length == 0) return false;
    }
    if (auto d = textDelegate_.lock();
        d && !d->shouldChangeText(*this, location, length, replacement))
        return false;
    auto next = ns::text::utf16Replace(text_, location, length, replacement);
    if (!next || *next == text_) return false;
    text_ = std::move(*next);
    remeasure();
    ns::NotificationCenter::defaultCenter().post(ns::notify::kTextDidChange, this);
    if (auto d = textDelegate_.lock()) d->didChange(*this);
    return true;
}

void TextView::insertText(const std::string& text) {
    if (!isFirstResponder()) return;
    if (text == "\n" && enablesReturnKeyAutomatically && text_.empty()) return;
    replace(ns::text::utf16Length(text_), 0, text);
}

void TextView::deleteBackward() {
    if (!isFirstResponder() || text_.empty()) return;
    size_t at = text_.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(text_[at]) & 0xC0) == 0x80) --at;
    const size_t units = ns::text::utf16Length(std::string_view(text_).substr(at));
    replace(ns::text::utf16Length(text_) - units, units, "");
}

void TextView::touchesEnded(const Touches& t) {
    ScrollView::touchesEnded(t);
    if (editable_ && !t.empty() && bounds().contains(t.front()->locationIn(this)))
        becomeFirstResponder();
}

void TextView::draw(gfx::Context& ctx) {
    if (!font_.valid()) return;
    const Rect content{kInset, kInset, std::max(0.0, bounds().width - 2 * kInset),
                       std::max(0.0, contentSize().height - 2 * kInset)};
    if (!text_.empty()) {
        ctx.setFillColor(textColor_);
        ctx.drawText(text_, content, font_, gfx::LineBreak::kWordWrap, align_);
    }
    if (isEditing()) drawViewCaret(ctx, content, text_, font_, align_);
}

}  // namespace ui
