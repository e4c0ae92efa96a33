#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

struct ZVFavourite;
class ZVInsetsTextField;
namespace ui {
class Button;
class Label;
}  // namespace ui

class ZVFavouriteRenameViewDelegate {
  public:
    virtual ~ZVFavouriteRenameViewDelegate() = default;
    // After the favourite's caption was set to the accepted name; saving it is the
    // delegate's work.
    virtual void completeRenameFavourite(const std::shared_ptr<ZVFavourite>&) {}
    virtual void cancelRenameFavourite(const std::shared_ptr<ZVFavourite>&) {}
    virtual void inputTextShouldClear() {}
    virtual void inputTextShouldChangeCharacters() {}
};

// The pop-up in which the user names a favourite: a title, a field of at most 20 characters
// and OK and cancel, over the whole screen and above the keyboard. It names the favourite
// only; it stores nothing.
class ZVFavouriteRenameView : public ui::View {
  public:
    static constexpr size_t kMaxNameLength = 20;  // UTF-16 units
    static constexpr double kEmptyNameToastSeconds = 2.5;
    static constexpr double kCloseSeconds = 0.3;
    static constexpr double kMaxPanelHeight = 161;
    static constexpr double kButtonWidth = 87;
    static constexpr double kButtonHeight = 35;
    static constexpr double kInputHeight = 41;
    static constexpr const char* kPopupAnimationKey = "popupanimation";
    static constexpr const char* kPopdownAnimationKey = "popdownanimation";
    static constexpr const char* kEmptyNameText = "名称不能为空哦";
    static constexpr const char* kPlaceholder = "可输入你喜欢的名字哦";

    // Without a text the field starts with the favourite's caption.
    ZVFavouriteRenameView(std::shared_ptr<ZVFavourite> favourite, const std::string& caption,
                          std::optional<std::string> text = std::nullopt);
    ZVFavouriteRenameView();
    explicit ZVFavouriteRenameView(const ui::Rect& frame);
    ~ZVFavouriteRenameView() override;

    const std::shared_ptr<ZVFavourite>& favourite() const { return favourite_; }
    void setFavourite(std::shared_ptr<ZVFavourite> favourite);
    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& caption);
    const std::optional<std::string>& text() const { return text_; }
    void setText(const std::optional<std::string>& text);
    void setDelegate(std::weak_ptr<ZVFavouriteRenameViewDelegate> d) { delegate_ = std::move(d); }

    // Over the navigator's window, popping up, with the keyboard on the field.
    void show();
    // Off the window at once, without telling anyone.
    void hide();
    void ok();
    void cancel();

    ui::View& baseView() const { return *baseView_; }
    ui::View& backView() const { return *backView_; }
    ui::Label& captionLabel() const { return *captionLabel_; }
    ZVInsetsTextField& textField() const { return *textField_; }
    ui::Button& okButton() const { return *btnOK_; }
    ui::Button& cancelButton() const { return *btnCancel_; }
    bool isLayouted() const { return layouted_; }

    void layoutSubviews() override;

  private:
    class InputDelegate;
    void build();
    void keyboardWillShow();
    void close();
    // The field shows the text, or the favourite's caption when there is none.
    void showTextInField();
    std::shared_ptr<ZVFavouriteRenameViewDelegate> delegate() const { return delegate_.lock(); }

    std::shared_ptr<ZVFavourite> favourite_;
    std::string caption_;
    std::optional<std::string> text_;
    std::weak_ptr<ZVFavouriteRenameViewDelegate> delegate_;
    std::shared_ptr<ui::View> baseView_, backView_;
    std::shared_ptr<ui::Label> captionLabel_;
    std::shared_ptr<ZVInsetsTextField> textField_;
    std::shared_ptr<ui::Button> btnOK_, btnCancel_;
    std::shared_ptr<InputDelegate> inputDelegate_;
    std::vector<uint64_t> keyboardObservers_;
    bool layouted_ = false;
};
