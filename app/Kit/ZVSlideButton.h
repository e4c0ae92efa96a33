#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

// A two-state slide switch: a track with a blue slider over its left ("开启") or right
// ("关闭") half. A tap on a half or a swipe moves the slider there, logs the usage event
// (1605 on, 1604 off) when it moved, and tells the action either way. Main thread only.
class ZVSlideButton : public ui::View {
  public:
    using Action = std::function<void(ZVSlideButton&)>;
    static constexpr int kEventSwitchedOn = 1605;
    static constexpr int kEventSwitchedOff = 1604;

    static std::shared_ptr<ZVSlideButton> make(const ui::Rect& frame);
    explicit ZVSlideButton(const ui::Rect& frame);

    bool on() const { return on_; }
    // Places the slider at once; neither logs nor tells the action.
    void setOn(bool on);
    void setAction(Action action) { action_ = std::move(action); }

    const std::optional<std::string>& firstTitle() const { return firstTitle_; }
    const std::optional<std::string>& secondTitle() const { return secondTitle_; }
    // None shows the default title.
    void setFirstTitle(std::optional<std::string> title);
    void setSecondTitle(std::optional<std::string> title);
    void setBackImageName(const std::string& name);
    void setSlideImageName(const std::string& name);

    ui::ImageView& backGroundView() { return *backGroundView_; }
    ui::ImageView& sliderView() { return *sliderView_; }
    ui::Button& firstButton() { return *firstButton_; }
    ui::Button& secondButton() { return *secondButton_; }

    // The user's switch to the side of `button` (the first or the second).
    void switchBlueView(ui::Button& button);

  private:
    void installGestures();
    void onTapped(ui::Point at);
    void place(bool on);
    double offX() const;
    void setTitleInsets();

    std::shared_ptr<ui::ImageView> backGroundView_;
    std::shared_ptr<ui::ImageView> sliderView_;
    std::shared_ptr<ui::Button> firstButton_;
    std::optional<std::string> firstTitle_;
    std::shared_ptr<ui::Button> secondButton_;
    std::optional<std::string> secondTitle_;
    bool on_ = false;
    Action action_;
};
