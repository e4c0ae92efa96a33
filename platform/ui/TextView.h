#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Font.h"
#include "platform/ui/ScrollView.h"

namespace ui {

class TextView;

// Ranges are in UTF-16 units.
class TextViewDelegate : public ScrollViewDelegate {
  public:
    virtual bool shouldBeginEditing(TextView&) { return true; }
    virtual void didBeginEditing(TextView&) {}
    virtual bool shouldEndEditing(TextView&) { return true; }
    virtual void didEndEditing(TextView&) {}
    virtual bool shouldChangeText(TextView&, size_t /*location*/, size_t /*length*/,
                                  const std::string& /*replacement*/) {
        return true;
    }
    virtual void didChange(TextView&) {}
};

// Text over many lines, wrapped by word and scrolled when taller than the view; read-only
// unless editable. With a length limit, typing stops at the limit: text that does not fit is
// cut at a character boundary.
class TextView : public ScrollView {
  public:
    static constexpr double kInset = 8;

    explicit TextView(const Rect& frame = {});
    ~TextView() override;

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    gfx::TextAlign textAlignment() const { return align_; }
    void setTextAlignment(gfx::TextAlign a);
    bool isEditable() const { return editable_; }
    void setEditable(bool on);
    // In UTF-16 units; 0 is no limit.
    size_t maxLength() const { return maxLength_; }
    void setMaxLength(size_t units) { maxLength_ = units; }
    // The return key does nothing while there is no text.
    bool enablesReturnKeyAutomatically = false;
    void setDelegate(std::weak_ptr<TextViewDelegate> d);
    bool isEditing() const { return isFirstResponder(); }

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void touchesEnded(const Touches& t) override;
    void layoutSubviews() override;
    void draw(gfx::Context& ctx) override;

  private:
    bool replace(size_t location, size_t length, std::string replacement);
    void remeasure();

    std::string text_;
    gfx::Font font_;
    Color textColor_{0, 0, 0, 1};
    gfx::TextAlign align_ = gfx::TextAlign::kLeft;
    bool editable_ = true;
    size_t maxLength_ = 0;
    std::weak_ptr<TextViewDelegate> textDelegate_;
    double measuredWidth_ = -1;
};

// The longest prefix of the text, cut at a code point boundary, that is at most `units`
// UTF-16 units long.
std::string utf16Prefix(const std::string& text, size_t units);

}  // namespace ui
