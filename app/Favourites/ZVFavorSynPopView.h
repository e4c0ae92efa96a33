#pragma once

#include <memory>
#include <string>

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

class ZVFavorSynPopView;

class ZVFavorSynPopViewDelegate {
  public:
    virtual ~ZVFavorSynPopViewDelegate() = default;
    virtual void favorSynPopViewTouchedWithSender(ZVFavorSynPopView&, ui::Button&) {}
};

// The speech bubble above the synchronise button: one or two lines of news, tappable when
// asked, growing out of and shrinking into a point near the bottom of the screen.
class ZVFavorSynPopView : public ui::View, public ui::AnimationDelegate {
  public:
    static constexpr double kBubbleHeight = 47;
    static constexpr double kTextWidth = 189;
    static constexpr double kTextLeft = 14;

    explicit ZVFavorSynPopView(const ui::Rect& frame = {});
    ~ZVFavorSynPopView() override;

    const std::string& first() const { return first_; }
    void setFirst(const std::string& text);
    const std::string& second() const { return second_; }
    void setSecond(const std::string& text);
    bool interaction() const { return interaction_; }
    void setInteraction(bool on);
    void setDelegate(std::weak_ptr<ZVFavorSynPopViewDelegate> d) { delegate_ = std::move(d); }
    bool popuped() const { return popuped_; }
    bool popdowned() const { return popdowned_; }

    void popupAnnimated(bool animated);
    void popdownAnnimated(bool animated);
    void buttonTouched(ui::Button& sender);

    ui::Label& firstLabel() { return *firstLabel_; }
    ui::Label& secondLabel() { return *secondLabel_; }
    ui::Button& button() { return *button_; }

    void layoutSubviews() override;
    void animationDidStop(ui::Animation& animation, bool finished) override;

  private:
    ui::Point growPoint() const;

    std::string first_, second_;
    bool interaction_ = false;
    bool popuped_ = false, popdowned_ = false;
    std::weak_ptr<ZVFavorSynPopViewDelegate> delegate_;
    std::shared_ptr<ui::ImageView> bubble_, arrow_;
    std::shared_ptr<ui::Button> button_;
    std::shared_ptr<ui::Label> firstLabel_, secondLabel_;
};
