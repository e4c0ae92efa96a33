#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"

namespace gfx {
class Image;
}

namespace ui {

class TextField;

// Ranges are in UTF-16 units, as the application counts text.
class TextFieldDelegate {
  public:
    virtual ~TextFieldDelegate() = default;
    virtual bool shouldBeginEditing(TextField&) { return true; }
    virtual void didBeginEditing(TextField&) {}
    virtual bool shouldEndEditing(TextField&) { return true; }
    virtual void didEndEditing(TextField&) {}
    virtual bool shouldChangeCharacters(TextField&, size_t /*location*/, size_t /*length*/,
                                        const std::string& /*replacement*/) {
        return true;
    }
    virtual bool shouldClear(TextField&) { return true; }
    virtual bool shouldReturn(TextField&) { return true; }
};

// One line of editable text. Editing starts when it becomes first responder (a tap, or
// becomeFirstResponder), which shows the keyboard; typed text goes through the delegate's
// should-change, then the field sends editing-changed and posts ns::notify::kTextDidChange.
class TextField : public Control {
  public:
    enum class BorderStyle { kNone, kLine, kBezel, kRoundedRect };
    enum class ViewMode { kNever, kWhileEditing, kUnlessEditing, kAlways };
    // The platform's return key values.
    enum class ReturnKey {
        kDefault,
        kGo,
        kGoogle,
        kJoin,
        kNext,
        kRoute,
        kSearch,
        kSend,
        kYahoo,
        kDone,
        kEmergencyCall
    };
    enum class KeyboardType {
        kDefault,
        kAscii,
        kNumbersAndPunctuation,
        kUrl,
        kNumberPad,
        kPhonePad,
        kNamePhonePad,
        kEmail,
        kDecimalPad
    };
    static constexpr double kClearButtonSize = 19;

    explicit TextField(const Rect& frame = {});
    ~TextField() override;

    const std::string& text() const { return text_; }
    // Programmatic: no delegate question, no notification.
    void setText(const std::string& text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& p);
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    gfx::TextAlign textAlignment() const { return align_; }
    void setTextAlignment(gfx::TextAlign a);
    BorderStyle borderStyle() const { return border_; }
    void setBorderStyle(BorderStyle b);
    void setBackground(std::shared_ptr<gfx::Image> image);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool on);
    ViewMode clearButtonMode() const { return clearMode_; }
    void setClearButtonMode(ViewMode m);
    ReturnKey returnKeyType = ReturnKey::kDefault;
    KeyboardType keyboardType = KeyboardType::kDefault;
    void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    bool isEditing() const { return editing_; }
    // Whether the clear button shows now.
    bool clearButtonShown() const;

    // Geometry for subclasses to move the text, placeholder and clear button.
    virtual Rect textRectForBounds(const Rect& b) const;
    virtual Rect editingRectForBounds(const Rect& b) const { return textRectForBounds(b); }
    virtual Rect placeholderRectForBounds(const Rect& b) const { return textRectForBounds(b); }
    virtual Rect clearButtonRectForBounds(const Rect& b) const;
    virtual void drawText(gfx::Context& ctx, const Rect& rect);
    virtual void drawPlaceholder(gfx::Context& ctx, const Rect& rect);

    // The clear button's action: asks should-clear, then empties the text.
    void clear();
    // The return key: asks should-return; yes sends editing-did-end-on-exit.
    void pressReturn();

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void touchesEnded(const Touches& t) override;
    void layoutSubviews() override;
    void draw(gfx::Context& ctx) override;

  private:
    // Replaces a UTF-16 range after asking the delegate; true when the text changed.
    bool replace(size_t location, size_t length, const std::string& replacement);
    void changed();

    std::string text_, placeholder_;
    gfx::Font font_;
    Color textColor_{0, 0, 0, 1};
    gfx::TextAlign align_ = gfx::TextAlign::kLeft;
    BorderStyle border_ = BorderStyle::kNone;
    std::shared_ptr<gfx::Image> background_;
    bool secure_ = false;
    ViewMode clearMode_ = ViewMode::kNever;
    bool editing_ = false;
    std::weak_ptr<TextFieldDelegate> delegate_;
    std::shared_ptr<Button> clearButton_;
};

// What text a secure field shows for its text: one bullet per character.
std::string secureText(const std::string& text);

}  // namespace ui
