#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Queries/DriveNavigationInfo.h"
#include "app/Queries/DriveNavigationRecords.h"
#include "platform/ui/View.h"

namespace ui {
class Label;
}

using TrafficSegments = std::vector<std::shared_ptr<DriveNavigationTrafficSegment>>;

class ZVCompositeTrafficView;

class ZVTrafficViewDelegate {
  public:
    virtual ~ZVTrafficViewDelegate() = default;
    virtual void touchUpInside(ZVCompositeTrafficView&) {}
    virtual void shareTrafficWithTrafficView(ZVCompositeTrafficView&) {}
};

// The traffic card beside an address button: the travel time and traffic of the route to its
// place, a hint to add the place, or a short message; it rests under its button and slides out.
class ZVCompositeTrafficView : public ui::View {
  public:
    static constexpr double kWidth = 163;
    static constexpr double kHeight = 56;

    ZVCompositeTrafficView();

    // The list itself when some segment has traffic, else none.
    static std::optional<TrafficSegments> verifiedTrafficInfo(const TrafficSegments& segments);

    void setTrueOrigin(ui::Point p) { trueOrigin_ = p; }
    ui::Point trueOrigin() const { return trueOrigin_; }
    void setRouteInfo(DriveNavigationInfoPtr route);
    const DriveNavigationInfoPtr& routeInfo() const { return route_; }
    void setTrafficInfo(std::optional<TrafficSegments> traffic);
    const std::optional<TrafficSegments>& trafficInfo() const { return traffic_; }
    void setHintText(const std::optional<std::string>& hint);
    bool isShowingSampleText() const { return hint_.has_value(); }
    const std::optional<std::string>& hintText() const { return hint_; }
    // A message clears route, traffic and hint.
    void setMessage(const std::optional<std::string>& message);
    const std::optional<std::string>& message() const { return message_; }
    void clearContents();

    void showStaticLoading() { loading_ = true; }
    void startLoading() { loading_ = loadingAnimating_ = true; }
    void stopLoading() { loadingAnimating_ = false; }
    void resumeLoading() { loadingAnimating_ = loading_; }
    void stopAndRemoveLoadingView() { loading_ = loadingAnimating_ = false; }
    void setLoadingAlpha(double) {}
    bool isLoading() const { return loading_; }

    void flyInWithCompletionBlock(std::function<void()> completion);
    void stopFlyIn() { flying_ = false; }
    bool isFlying() const { return flying_; }

    bool isOut() const { return out_; }
    void pulloutAnimated(bool animated, std::function<void()> completion);
    void pullinAnimated(bool animated, std::function<void()> completion);
    void setDelegate(std::weak_ptr<ZVTrafficViewDelegate> d) { delegate_ = std::move(d); }

    // What the card reads now.
    std::string text() const;

  private:
    void refresh();
    void slide(bool out, bool animated, std::function<void()> completion);

    ui::Point trueOrigin_;
    DriveNavigationInfoPtr route_;
    std::optional<TrafficSegments> traffic_;
    std::optional<std::string> hint_, message_;
    bool loading_ = false, loadingAnimating_ = false, flying_ = false, out_ = false;
    std::shared_ptr<ui::Label> label_;
    std::weak_ptr<ZVTrafficViewDelegate> delegate_;
};
