#pragma once

// The jam-ahead notice of the guidance screen: "前方…拥堵" with the distance to the jam, on one
// line (portrait, and landscape beside the exit button) or on two (landscape beside the junction
// picture). A tap is handed to the delegate. Main thread only.

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

class ZVTrafficNotifyViewDelegate {
  public:
    virtual ~ZVTrafficNotifyViewDelegate() = default;
    virtual void clickTraffic() {}
};

class ZVTrafficNotifyView : public ui::View {
  public:
    enum ShowType : int { kPortrait = 0, kLandscapeBesideExit = 1, kLandscapeBesidePicture = 2 };
    static constexpr int kBackgroundTag = 50110;
    static constexpr int kLabelTag = 50111;
    static constexpr int kFirstLineTag = 50112;
    static constexpr int kSecondLineTag = 50113;
    static constexpr int kButtonTag = 50114;

    ZVTrafficNotifyView(float distance, int showType, const ui::Rect& frame);

    int showType() const { return showType_; }
    float distance() const { return distance_; }
    std::shared_ptr<ZVTrafficNotifyViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZVTrafficNotifyViewDelegate> d) { delegate_ = std::move(d); }

    // "950m", "1.3km", "120km"; a negative length reads as 0.
    static std::string jamTextWithLength(float length);
    // The text shown now: one line, or the two lines joined.
    std::string text() const;
    void updateText(float length);
    void changeToType(int type);
    void changeToLandscapeRightSide() { changeToType(kLandscapeBesidePicture); }
    void changeToTypePortrait() { changeToType(kPortrait); }
    void removeAllSubviews();
    void clickTraffic();

  private:
    void build();

    float distance_;
    int showType_;
    std::weak_ptr<ZVTrafficNotifyViewDelegate> delegate_;
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::Label> label_, firstLine_, secondLine_;
    std::shared_ptr<ui::Button> button_;
};
