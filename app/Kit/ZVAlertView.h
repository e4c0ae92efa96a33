#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ns {
class Timer;
}
namespace ui {
class Animation;
class Button;
class Label;
class TextView;
}  // namespace ui

class ZVAlertView;

class ZVAlertViewDelegate {
  public:
    virtual ~ZVAlertViewDelegate() = default;
    // 0 for the cancel button, 1 for the other.
    virtual void alertViewClickedButtonAtIndex(ZVAlertView&, int) {}
};

inline constexpr const char* kZVAlertStopControlHideNotification = "stopcontrolhidenotification";
inline constexpr const char* kZVAlertStartControlHideNotification = "startcontrolhidenotification";

// The application's alert: a brown rounded box with a title, a message and one or two buttons
// over the navigator's whole window, holding off touches beneath until a button is pressed.
// Showing one removes the alert already shown; it comes up 0.2 s after it is asked to.
class ZVAlertView : public ui::View {
  public:
    static constexpr double kShowDelaySeconds = static_cast<double>(0.2f);
    static constexpr double kBoxWidth = 257;
    static constexpr double kButtonWidth = 87;
    static constexpr double kButtonHeight = 35;
    static constexpr double kButtonBottom = 16;
    static constexpr double kMessageWidth = 209;
    static constexpr double kMaxHeight = 236;
    static constexpr const char* kPopupAnimationKey = "popupanimationkey";

    // The message area and box heights, and the gap under the title, for a message that
    // measures `a` points high.
    struct Metrics {
        double gap;
        double messageHeight;
        double boxHeight;
    };
    static Metrics metricsForMessageHeight(double a);

    ZVAlertView(const std::string& title, const std::string& message,
                std::weak_ptr<ZVAlertViewDelegate> delegate, const std::string& cancelButtonTitle,
                const std::optional<std::string>& otherButtonTitle);
    ~ZVAlertView() override;
    static std::shared_ptr<ZVAlertView> alertViewWithTitle(
        const std::string& title, const std::string& message,
        std::weak_ptr<ZVAlertViewDelegate> delegate, const std::string& cancelButtonTitle,
        const std::optional<std::string>& otherButtonTitle);
    // Without a message.
    static std::shared_ptr<ZVAlertView> alertViewWithTitle(
        const std::string& title, std::weak_ptr<ZVAlertViewDelegate> delegate,
        const std::string& cancelButtonTitle, const std::optional<std::string>& otherButtonTitle);

    void show();
    // Takes this alert off the window, or stops it from coming up when it is still waiting.
    void dismiss();
    void cancel();
    void doAction();

    bool scrollable() const { return scrollable_; }
    void setScrollable(bool on);
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const std::string& message() const { return message_; }
    void setMessage(const std::string& message);
    void setDelegate(std::weak_ptr<ZVAlertViewDelegate> d) { delegate_ = std::move(d); }
    ui::View& alertView() { return *box_; }
    const std::shared_ptr<ui::Animation>& popUpAnimation() const { return popUp_; }
    void setPopUpAnimation(std::shared_ptr<ui::Animation> a) { popUp_ = std::move(a); }
    bool isPending() const { return !pendingShow_.expired(); }

    ui::Label& titleLabel() { return *titleLabel_; }
    ui::TextView& messageView() { return *messageView_; }
    ui::Button& cancelButton() { return *cancelButton_; }
    ui::Button* otherButton() { return otherButton_.get(); }
    ui::View& backgroundView() { return *background_; }

    void layoutSubviews() override;

  private:
    void showAlertView();
    void takeOffWindow();
    void clicked(int index);
    static ui::Rect screenBounds();

    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::TextView> messageView_;
    std::shared_ptr<ui::Button> cancelButton_;
    std::shared_ptr<ui::Button> otherButton_;
    std::shared_ptr<ui::View> box_;
    std::shared_ptr<ui::View> background_;
    std::string title_;
    std::string message_;
    std::weak_ptr<ZVAlertViewDelegate> delegate_;
    bool scrollable_ = false;
    std::shared_ptr<ui::Animation> popUp_;
    // The run loop keeps the timer and the timer keeps the alert; the alert only looks.
    std::weak_ptr<ns::Timer> pendingShow_;
    std::vector<uint64_t> keyboardObservers_;
};
