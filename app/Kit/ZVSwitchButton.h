#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"

namespace ui {
class Button;
class GestureRecognizer;
}  // namespace ui

class ZVSwitchButton;

class ZVSwitchButtonDelegate {
  public:
    virtual ~ZVSwitchButtonDelegate() = default;
    virtual void switchButtonSwitchOn(ZVSwitchButton&, bool) {}
};

// A two-sided switch: a track with a title on each half and a thumb over the selected half.
// A tap on a half or a swipe selects a side; every selection tells the delegate, even of the
// side already selected.
class ZVSwitchButton : public ui::ImageView {
  public:
    static constexpr double kSlideSeconds = 0.3;

    explicit ZVSwitchButton(const ui::Rect& frame = {});
    ~ZVSwitchButton() override;

    void setOnAnimate(bool animated);
    void setOffAnimate(bool animated);
    void switchOn() { setOnAnimate(true); }
    void switchOff() { setOffAnimate(true); }
    void onTapped(ui::GestureRecognizer& tap);
    void onSwiped(ui::GestureRecognizer& swipe);

    const std::string& onName() const { return onName_; }
    void setOnName(const std::string& name);
    const std::string& offName() const { return offName_; }
    void setOffName(const std::string& name);
    void setDelegate(std::weak_ptr<ZVSwitchButtonDelegate> d) { delegate_ = std::move(d); }
    bool isOn() const { return isOn_; }

    ui::Button& onButton() { return *on_; }
    ui::Button& offButton() { return *off_; }
    ui::ImageView& switcher() { return *switcher_; }

    void layoutSubviews() override;

  private:
    ui::Rect thumbRect(bool on) const;
    void select(bool on, bool animated);

    std::shared_ptr<ui::Button> on_;
    std::shared_ptr<ui::Button> off_;
    std::shared_ptr<ui::ImageView> switcher_;
    std::string onName_;
    std::string offName_;
    std::weak_ptr<ZVSwitchButtonDelegate> delegate_;
    bool isOn_ = true;
};
