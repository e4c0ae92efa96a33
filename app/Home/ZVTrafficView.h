#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Queries/DriveNavigationInfo.h"
#include "app/Queries/DriveNavigationRecords.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

namespace ui {
class Button;
class Label;
}  // namespace ui
class ZVAnimationTrafficBar;
class ZVFlyingLabel;
class ZVHomeTrafficBar;
class ZVVariableTextLabel;

using TrafficSegments = std::vector<std::shared_ptr<DriveNavigationTrafficSegment>>;

class ZVTrafficView;

class ZVTrafficViewDelegate {
  public:
    virtual ~ZVTrafficViewDelegate() = default;
    virtual void touchUpInside(ZVTrafficView&) {}
    virtual void shareTrafficWithTrafficView(ZVTrafficView&) {}
};

// The traffic card beside an address button: the driving time, arrival time, length and the
// traffic bar of the route to the button's place, a loading bar while it is planned, or a hint
// to add the place. It rests pulled in behind its button (moved 178 points to the left) and is
// pulled out to the right; the content is laid out from the left content edge, so it keeps its
// place while the card is widened by 50 points for the overshoot of the pull-out.
class ZVTrafficView : public ui::View, public ui::AnimationDelegate {
  public:
    static constexpr double kWidth = 202;
    static constexpr double kHeight = 55.5;
    static constexpr double kPulledInShift = -178;
    static constexpr double kOvershootWidth = 50;
    enum Tag : int {
        kTrafficBarTag = 10100,
        kTimeLabelTag = 10101,
        kSamplePictureTag = 10102,
        kHintLabelTag = 10103,
        kDistanceLabelTag = 10104,
        kBackgroundTag = 10105,
    };

    ZVTrafficView();
    ~ZVTrafficView() override;

    // The list itself when some span has traffic, else none.
    static std::optional<TrafficSegments> verifiedTrafficInfo(const TrafficSegments& segments);
    // A span's jam level outside 0 to 2 is drawn as 3; no spans give one grey piece as long as
    // the route.
    static void applyTrafficInfo(const TrafficSegments& segments, const DriveNavigationInfo* route,
                                 ZVHomeTrafficBar& bar);

    void setBackgroundImageView(std::shared_ptr<ui::View> view);
    void setTrueOrigin(ui::Point p);
    ui::Point trueOrigin() const { return trueOrigin_; }
    // Frame accessors on the untransformed frame.
    ui::Point origin() const;
    void setOrigin(ui::Point p);
    void setWidth(double width);

    void setRouteInfo(DriveNavigationInfoPtr route);
    const DriveNavigationInfoPtr& routeInfo() const { return routeInfo_; }
    void setTrafficInfo(std::optional<TrafficSegments> traffic);
    const std::optional<TrafficSegments>& trafficInfo() const { return trafficInfo_; }
    void setHintText(const std::optional<std::string>& hint);
    const std::optional<std::string>& hintText() const { return hint_; }
    bool isShowingSampleText() const { return hint_.has_value(); }
    void clearContents();

    std::optional<std::string> timeText() const;
    std::optional<std::vector<std::string>> timeTextComponents() const;
    // What the card reads now, for the page and its tests.
    virtual std::string text() const;

    void pulloutAnimated(bool animated, std::function<void()> completion);
    void pullinAnimated(bool animated, std::function<void()> completion);
    void setPulledOutStatus();
    void setPulledInStatus();
    std::shared_ptr<ui::KeyframeAnimation> pulloutAnimation();
    std::shared_ptr<ui::KeyframeAnimation> pullinAnimation();
    void animationDidStop(ui::Animation& animation, bool finished) override;
    void stopPullAndPushAnimations();
    // Pulled out or on its way out.
    bool isOut() const { return out_; }

    virtual void flyInWithCompletionBlock(std::function<void()> completion);
    virtual void stopFlyIn();
    virtual bool isFlying() const;
    ZVFlyingLabel* flyingLabel() const { return flyingLabel_.get(); }

    virtual void showStaticLoading();
    virtual void startLoading();
    virtual void resumeLoading();
    virtual void stopLoading();
    virtual void stopAndRemoveLoadingView();
    virtual void setLoadingAlpha(double alpha);
    ZVAnimationTrafficBar* animationTrafficBar() const { return loadingBar_.get(); }
    bool isLoading() const { return loadingBar_ != nullptr; }

    void shareTraffic();
    ui::Button& shareButton() const { return *shareButton_; }
    void setDelegate(std::weak_ptr<ZVTrafficViewDelegate> d) { delegate_ = std::move(d); }

    void layoutSubviews() override;
    void touchesBegan(const ui::Touches&) override {}
    void touchesMoved(const ui::Touches&) override {}
    void touchesEnded(const ui::Touches& touches) override { touched(touches); }
    void touchesCancelled(const ui::Touches& touches) override { touched(touches); }

  protected:
    // The left content edge: 0 at rest, 50 while widened.
    double contentLeft() const { return bounds().width - kWidth; }
    void layoutCard();
    ui::View* tagged(int tag) { return viewWithTag(tag); }

  private:
    void touched(const ui::Touches& touches);
    std::shared_ptr<ui::KeyframeAnimation> pullAnimation(std::vector<ui::AnimValue> values,
                                                         std::vector<double> times, double duration,
                                                         ui::TimingFunction timing, const char* id);
    void placeLoadingBar();
    void bringLoadingBarToFront();
    template <typename F>
    void untransformed(F&& f);

    ui::Point trueOrigin_;
    DriveNavigationInfoPtr routeInfo_;
    std::optional<TrafficSegments> trafficInfo_;
    std::optional<std::string> hint_;
    bool out_ = false;
    std::shared_ptr<ZVAnimationTrafficBar> loadingBar_;
    std::shared_ptr<ZVFlyingLabel> flyingLabel_;
    std::shared_ptr<ZVVariableTextLabel> timeLabel_;
    std::shared_ptr<ui::Label> distanceLabel_;
    std::shared_ptr<ui::Button> shareButton_;
    std::function<void()> pullinCompletion_, pulloutCompletion_;
    std::weak_ptr<ZVTrafficViewDelegate> delegate_;
};
