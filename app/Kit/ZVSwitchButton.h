#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

class ZVSwitchButton;

class ZVSwitchButtonDelegate {
  public:
    virtual ~ZVSwitchButtonDelegate() = default;
    virtual void switchButton(ZVSwitchButton&, bool /*on*/) {}
};

// A two-way selector for navigation bars: a track titled on both halves and a thumb over the
// selected half. Every selection, by the user or the program, tells the delegate, also when
// that side was selected already. Main thread only.
class ZVSwitchButton : public ui::ImageView {
  public:
    static constexpr double kSlideSeconds = 0.3;

    static std::shared_ptr<ZVSwitchButton> make(const ui::Rect& frame = {});
    explicit ZVSwitchButton(const ui::Rect& frame = {});

    bool isOn() const { return isOn_; }
    void setOnAnimate(bool animated) { select(true, animated); }
    void setOffAnimate(bool animated) { select(false, animated); }
    void switchOn() { setOnAnimate(true); }
    void switchOff() { setOffAnimate(true); }

    const std::string& onName() const { return onName_; }
    const std::string& offName() const { return offName_; }
    void setOnName(const std::string& name);
    void setOffName(const std::string& name);
    void setDelegate(std::weak_ptr<ZVSwitchButtonDelegate> d) { delegate_ = std::move(d); }

    ui::Button& onButton() { return *onButton_; }
    ui::Button& offButton() { return *offButton_; }
    ui::ImageView& switcher() { return *switcher_; }

    void layoutSubviews() override;

  private:
    void installGestures();
    void onTapped(ui::Point at);
    void select(bool on, bool animated);
    ui::Rect thumbRect(bool on) const;

    std::shared_ptr<ui::Button> onButton_;
    std::shared_ptr<ui::Button> offButton_;
    std::shared_ptr<ui::ImageView> switcher_;
    std::string onName_, offName_;
    std::weak_ptr<ZVSwitchButtonDelegate> delegate_;
    bool isOn_ = true;
};
