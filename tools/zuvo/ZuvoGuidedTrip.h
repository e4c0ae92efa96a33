#pragma once

// The guided trip of `zuvo --drive`: a route planned from the user's position across the city,
// handed to the guidance screen as the route screen's start does (the engine to the application
// delegate, "Zuvo://nav" opened, the route, traffic, line and pins set on it), and what the
// guidance screen hands back at the end. Each spoken prompt can be kept as a WAV.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Model/Coord.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Route/ZVRouteSearcher.h"

class ZuvoAppDelegate;

namespace tools {

class ZuvoGuidedTrip : public ZVRouteSearcherDelegate,
                       public ZVNavViewControllerDelegate,
                       public std::enable_shared_from_this<ZuvoGuidedTrip> {
  public:
    // Where the trip goes: east of the lake, across the river from the default position.
    static Coord destination();

    // Plans now; false when there is no position to start from.
    bool start(ZuvoAppDelegate& delegate);
    // Guidance a screen of the application started (the route screen's start button): the trip
    // follows it to its end and passes on to that screen what guidance hands back.
    void follow(ZuvoAppDelegate& delegate, const std::shared_ptr<ZVNavViewController>& screen);
    // Runs once guidance has ended, by the driver or at arrival.
    void setOnEnded(std::function<void()> ended) { onEnded_ = std::move(ended); }
    // Every prompt spoken from now on is copied into `folder` as NN.wav, its text listed in
    // prompts.txt.
    static void keepPrompts(const std::filesystem::path& folder);

    // The terminal's line for the end of guidance: where it ended and after how far.
    static std::string endedLine(bool arrived, int metres);

    bool failed() const { return failed_; }
    bool guiding() const { return guiding_; }
    bool ended() const { return ended_; }
    bool arrived() const { return arrived_; }
    int reroutes() const { return reroutes_; }
    int metresDriven() const { return metres_; }
    const std::shared_ptr<ZVNavViewController>& screen() const { return screen_; }

    void successWithRouteSearcher(ZVRouteSearcher& searcher, const DriveNavigationInfoPtr& route,
                                  const DriveNavigationTrafficSegments& traffic,
                                  const ZVRouteSummaries& summaries) override;
    void failWithRouteSearcher(ZVRouteSearcher& searcher) override;
    void navYawRoute() override;
    void navMoreThan100m() override;
    void exitNavigationWithRouteInfo(const DriveNavigationInfoPtr& routeInfo,
                                     const DriveNavigationTrafficSegments& trafficInfo,
                                     int distance, int32_t saveTime, const ZVPlace& startPoi,
                                     bool isArrival,
                                     const std::shared_ptr<ZVRouteOverlayView>& routeOverlay,
                                     const std::shared_ptr<QMAnnotationView>& originView,
                                     const std::shared_ptr<QMAnnotationView>& destView) override;

  private:
    std::weak_ptr<ZuvoAppDelegate> delegate_;
    std::shared_ptr<ZVHomePageRouteSearcher> searcher_;
    std::shared_ptr<ZVNavViewController> screen_;
    std::weak_ptr<ZVNavViewControllerDelegate> starter_;  // the screen that started guidance
    std::function<void()> onEnded_;
    bool failed_ = false, guiding_ = false, ended_ = false, arrived_ = false;
    int reroutes_ = 0, metres_ = 0;
};

}  // namespace tools
