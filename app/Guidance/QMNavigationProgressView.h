#pragma once

// The guidance screen's top bar: the turn icon with the roundabout exit, the distance to the
// turn, the road to enter, a strip of the route driven, the distance to the destination and,
// alternating, the arrival time or the time left. Texts are styled spans of the kit's style
// sheet. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace gfx {
class Image;
}
namespace ui {
class Button;
class ImageView;
class Label;
class StyledTextLabel;
}  // namespace ui

class QMNavigationProgressViewDelegate {
  public:
    virtual ~QMNavigationProgressViewDelegate() = default;
    virtual void tapTurnType() {}
    virtual void changeArriveState(bool /*isArriveTime*/) {}
};

class QMNavigationProgressView : public ui::View {
  public:
    static constexpr double kHeight = 86;
    static constexpr double kProgressSeconds = 0.5;
    static constexpr int kBackgroundTag = 10001;

    explicit QMNavigationProgressView(const ui::Rect& frame);

    void setDelegate(std::weak_ptr<QMNavigationProgressViewDelegate> d) {
        delegate_ = std::move(d);
    }

    const std::shared_ptr<gfx::Image>& driveHintImage() const { return hint_; }
    void setDriveHintImage(std::shared_ptr<gfx::Image> image);
    const std::string& enteringRoad() const { return enteringRoad_; }
    void setEnteringRoad(const std::string& road);
    int leftTurnDistance() const { return leftTurnDistance_; }
    void setLeftTurnDistance(int metres);
    const std::optional<std::string>& turnIndexNumber() const { return turnIndex_; }
    void setTurnIndexNumber(std::optional<std::string> number);
    int timeToEnd() const { return timeToEnd_; }
    void setTimeToEnd(int seconds);
    int distanceToDest() const { return distanceToDest_; }
    void setDistanceToDest(int metres);
    // The strip's width over the view's width, as drawn now.
    float progress() const;
    void setProgress(float progress);
    void setProgress(float progress, bool animated);
    bool isArriveTime() const { return isArriveTime_; }
    bool landscape() const { return landscape_; }

    void changeToOrientation(int orientation);
    void changeToLandscape();
    void changeToPortrait();

    // Span texts: "<span class="textFont15">1.2</span>km".
    static std::string distanceFromIntValue(int metres, int valueSize);
    static std::string leftTime(int seconds, int valueSize, int unitSize);
    // At `now` (wall seconds); the arrival day is named by calendar days from today.
    static std::string arriveTime(int seconds, int valueSize, int unitSize, double now);
    std::string arriveTime(int seconds, int valueSize, int unitSize) const;
    static double distanceToEndLabelSizeWithValue(int metres, int valueSize, int unitSize);
    static double arriveTimeLabelSizeWithValue(int seconds, int valueSize, int unitSize,
                                               double now);

    // The markup the labels show now.
    const std::string& roadText() const;
    const std::string& turnDistanceMarkup() const { return turnDistanceMarkup_; }
    const std::string& distanceMarkup() const { return distanceMarkup_; }
    const std::string& timeMarkup() const { return timeMarkup_; }

    void onTapTurn();
    void onTapTime();

  private:
    void showTime();
    void showDistance();
    void showTurnDistance();

    std::weak_ptr<QMNavigationProgressViewDelegate> delegate_;
    std::shared_ptr<gfx::Image> hint_;
    std::string enteringRoad_;
    std::optional<std::string> turnIndex_;
    int leftTurnDistance_ = -1;
    int timeToEnd_ = 0;
    int distanceToDest_ = -1;
    float progress_ = 0;
    bool fistArriveTime_ = true;
    bool isArriveTime_ = true;
    bool landscape_ = false;
    std::string turnDistanceMarkup_, distanceMarkup_, timeMarkup_;
    std::shared_ptr<ui::ImageView> background_, strip_, icon_;
    std::shared_ptr<ui::Button> iconButton_, timeButton_;
    std::shared_ptr<ui::Label> index_, road_;
    std::shared_ptr<ui::StyledTextLabel> turnDistance_, distance_, time_;
    std::shared_ptr<ui::ImageView> bottom_;
};
