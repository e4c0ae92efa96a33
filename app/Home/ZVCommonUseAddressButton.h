#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

class ZVCommonUseAddressButton;

class ZVCommonUseAddressButtonDelegate {
  public:
    virtual ~ZVCommonUseAddressButtonDelegate() = default;
    virtual void singleTapCommonUseAddressButton(ZVCommonUseAddressButton&) {}
    virtual void longPressedOnCommonUseAddressButton(ZVCommonUseAddressButton&) {}
    virtual void touchedTrashcanOnCommonUseAddressButton(ZVCommonUseAddressButton&) {}
    virtual void beginPulloutCommonUseAddressButton(ZVCommonUseAddressButton&) {}
    virtual void endPulloutCommonUseAddressButton(ZVCommonUseAddressButton&) {}
    virtual void beginPullinCommonUseAddressButtone(ZVCommonUseAddressButton&) {}
    virtual void endPullinCommonUseAddressButtone(ZVCommonUseAddressButton&) {}
    virtual void beginMoveupCommonUseAddressButton(ZVCommonUseAddressButton&) {}
    virtual void endMoveupCommonUseAddressButton(ZVCommonUseAddressButton&) {}
};

// One of the home page's address buttons: its name at rest on green, its address with a trash
// can on red when pulled out to the right (145 to 250 points wide, as the address needs). A
// finger held on it for kLongPressSeconds asks the delegate to pull it out; the trash can is a
// button of its own. Pulling out and in and moving up are 0.35 s view animations.
class ZVCommonUseAddressButton : public ui::View {
  public:
    static constexpr double kWidth = 104;
    static constexpr double kHeight = 56;
    static constexpr double kLongPressSeconds = 0.5;
    static constexpr double kMinPulledOutWidth = 145;
    static constexpr double kMaxPulledOutWidth = 250;
    static constexpr double kPullSeconds = 0.35;
    enum Style { kUnpressed = 0, kPressed = 1, kHighlighted = 2, kHighlightedPressed = 3 };

    static std::shared_ptr<ZVCommonUseAddressButton> commonUseAddressButton();
    ZVCommonUseAddressButton();

    std::string name, address, caption;
    // The long press is heard only where the home page allows it (a place is set).
    bool surpportPress = false;
    bool pullin() const { return !pullout_; }
    bool pullout() const { return pullout_; }
    void setPullout(bool out) { pullout_ = out; }
    void reset();
    void pulloutAnimatedCompletion(std::function<void()> completion);
    void pullinAnimatedCompletion(std::function<void()> completion);
    void setBackgroundColor(int style, bool animated, std::function<void()> completion = {});
    // The width pulled out: the address wrapped within 250 points, its margins and the trash can.
    double dynamicWidth() const;
    double widthUseAddress() const { return widthUseAddress_; }
    bool canPullout() const { return !caption.empty(); }
    int backgroundStyle() const { return style_; }
    int actionType() const { return actionType_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool on) { selected_ = on; }
    ui::Point origin() const { return frame().origin(); }
    void setOrigin(ui::Point p);
    static constexpr double kMoveSeconds = 0.35;
    // Whether moveupToPoint moves the button at all.
    bool moveable = true;
    // Slides the button to the left edge at the point's height; the completion runs when it is
    // there.
    void moveupToPoint(ui::Point p, std::function<void()> completion);
    void setDelegate(std::weak_ptr<ZVCommonUseAddressButtonDelegate> d) {
        delegate_ = std::move(d);
    }

    // A tap as a finger makes it.
    void tap();
    // The long press as the finger makes it: heard only while the edit bar is in, the caption
    // shows and the button allows it.
    void longPress();
    // Shown with the edit bar out.
    ui::Button& trashcan() { return *trashcan_; }
    void touchesEnded(const ui::Touches& touches) override;
    void layoutSubviews() override;

  private:
    void refresh();
    double trashWidth() const;

    bool pullout_ = false;
    bool selected_ = false;
    int style_ = kUnpressed;
    int actionType_ = 0;
    double widthUseAddress_ = kWidth;
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<ui::Button> trashcan_;
    std::weak_ptr<ZVCommonUseAddressButtonDelegate> delegate_;
};
