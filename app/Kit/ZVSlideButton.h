#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {
class Button;
class GestureRecognizer;
class ImageView;
struct Touch;
}  // namespace ui

// A two-state slide switch for the settings screen: a track, a blue slider and a title on each
// half. Each user switch logs the chosen side (1605 on, 1604 off) when the slider moves, and
// always tells the action.
class ZVSlideButton : public ui::View {
  public:
    static constexpr int kEventOn = 1605;
    static constexpr int kEventOff = 1604;
    static constexpr double kSlideSeconds = static_cast<double>(0.3f);

    explicit ZVSlideButton(const ui::Rect& frame);
    ~ZVSlideButton() override;

    bool on() const { return on_; }
    // Places the slider at once; neither logs nor tells the action.
    void setOn(bool on);
    void setAction(std::function<void(ZVSlideButton&)> action) { action_ = std::move(action); }
    const std::string& firstTitle() const { return firstTitle_; }
    void setFirstTitle(const std::string& title);
    const std::string& secondTitle() const { return secondTitle_; }
    void setSecondTitle(const std::string& title);
    void setBackImageName(const std::string& name);
    void setSlideImageName(const std::string& name);

    void onTapped(ui::GestureRecognizer& tap);
    void onSwiped(ui::GestureRecognizer& swipe);
    void switchBlueView(ui::Button& button);

    ui::ImageView& backGroundView() { return *track_; }
    ui::ImageView& sliderView() { return *slider_; }
    ui::Button& firstButton() { return *first_; }
    ui::Button& secondButton() { return *second_; }

  private:
    void placeSlider(bool on);
    void colourTitles(bool on);
    void insetTitles();
    double offX() const;

    std::shared_ptr<ui::ImageView> track_;
    std::shared_ptr<ui::ImageView> slider_;
    std::shared_ptr<ui::Button> first_;
    std::shared_ptr<ui::Button> second_;
    std::string firstTitle_;
    std::string secondTitle_;
    bool on_ = false;
    std::function<void(ZVSlideButton&)> action_;
};

// A label drawn bold at 18 points whatever its own font, optionally underlined.
class ZVUnderLineLabel : public ui::Label {
  public:
    using ui::Label::Label;
    bool underline = false;
    void drawText(gfx::Context& ctx, const ui::Rect& rect) override;
};

// Whether the touch lies inside the view's bounds.
bool locateInView(const ui::Touch& touch, const ui::View& view);
