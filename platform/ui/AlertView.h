#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace ui {

class AlertView;

class AlertViewDelegate {
  public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView&, int /*index*/) {}
    virtual void willPresent(AlertView&) {}
    virtual void didPresent(AlertView&) {}
    virtual void willDismiss(AlertView&, int /*index*/) {}
    virtual void didDismiss(AlertView&, int /*index*/) {}
};

// The system alert: a box with a title, a message and buttons, over a dimmed key window. The
// box is the view itself, so screens may add their own subviews to it (a progress bar) in its
// coordinates. Buttons are numbered in the order given, the cancel button first. Every alert
// shown is recorded as "alert" (title, message, buttons) and every dismissal as
// "alert.dismiss" (title, index). Main thread only.
class AlertView : public View {
  public:
    static constexpr double kWidth = 284;
    static constexpr double kButtonHeight = 43;
    static constexpr double kFadeSeconds = 0.2;

    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
              const std::string& cancelButtonTitle, const std::vector<std::string>& otherTitles);
    ~AlertView() override;

    const std::string& title() const { return title_->text(); }
    void setTitle(const std::string& t);
    const std::string& message() const { return message_->text(); }
    void setMessage(const std::string& m);
    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }
    // Adds a button; its index.
    int addButton(const std::string& title);
    int numberOfButtons() const { return int(buttons_.size()); }
    std::string buttonTitle(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    int firstOtherButtonIndex() const { return cancelIndex_ == 0 ? 1 : 0; }
    Button* button(int index) const;

    void show();
    // Takes the alert away as if button `index` closed it (the delegate hears will- and
    // did-dismiss, not clicked).
    void dismiss(int index, bool animated);
    bool isVisible() const { return visible_; }

    // As if a person tapped button `index`: clicked, then dismissal. False for no such button.
    bool tapButton(int index);
    // The alerts on screen now, in the order they were shown.
    static std::vector<std::shared_ptr<AlertView>> visible();
    // Takes every alert away at once, unrecorded and untold (a fresh process in tests).
    static void removeAll();

    Size sizeThatFits(Size) const override;
    void layoutSubviews() override;
    void draw(gfx::Context& ctx) override;

  private:
    std::shared_ptr<Label> title_, message_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::shared_ptr<View> overlay_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    int cancelIndex_ = -1;
    bool visible_ = false;
};

}  // namespace ui
