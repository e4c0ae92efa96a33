#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/Queries/DriveNavigationInfo.h"
#include "app/Queries/DriveNavigationRecords.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/StyledTextLabel.h"

class ZVHomeTrafficBar;
class ZVVariableTextLabel;

using ZVTrafficSpans = std::vector<std::shared_ptr<DriveNavigationTrafficSegment>>;

// How congested a route is now, 1 (smooth) to 5 (at a standstill), from its live-traffic spans:
// the heavy length and a third of the slow length over the whole length, in the single precision
// the bounds were tuned on. The picture's stars and the share panel's sentence both say it.
namespace ZVTrafficJam {
float ratio(const ZVTrafficSpans& spans, double slowShare);
int levelOfRatio(float ratio);
int level(const ZVTrafficSpans& spans);
}  // namespace ZVTrafficJam

// The card the traffic share screen shares: where the user goes, a verdict with stars, the
// travel and arrival times, the traffic bar with the length, a tip and an icon, over a picture
// chosen by the verdict.
class ZVTrafficShareOverview : public ui::View {
  public:
    struct Look {
        const char* verdict;
        int litStars;
        const char* picture;
    };
    static const Look& lookOfLevel(int level);

    explicit ZVTrafficShareOverview(const ui::Rect& frame = {});

    void setTrafficInfo(const ZVTrafficSpans& spans);
    void setRouteInfo(const DriveNavigationInfoPtr& route);
    void setDestination(const std::string& destination);
    int trafficJamLevel() const { return ZVTrafficJam::level(trafficInfo_); }

    const ZVTrafficSpans& trafficInfo() const { return trafficInfo_; }
    const DriveNavigationInfoPtr& routeInfo() const { return routeInfo_; }
    const std::string& destination() const { return destination_; }
    const std::shared_ptr<ui::ImageView>& trafficImageView() const { return background_; }
    const ui::Label& destinationLabel() const { return *destinationLabel_; }
    const ui::StyledTextLabel& verdictLabel() const { return *verdict_; }
    const ui::Label& tipLabel() const { return *tip_; }
    const ui::Label& distanceLabel() const { return *distance_; }
    const ZVVariableTextLabel& noteLabel() const { return *note_; }
    const ZVHomeTrafficBar& trafficBar() const { return *bar_; }
    // The verdict's markup: the text in bold and five stars, the lit ones first.
    static std::string verdictMarkup(int level);

    void layoutSubviews() override;

  private:
    void drawTrafficBar();

    ZVTrafficSpans trafficInfo_;
    DriveNavigationInfoPtr routeInfo_;
    std::string destination_;
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::Label> destinationLabel_;
    std::shared_ptr<ui::StyledTextLabel> verdict_;
    std::shared_ptr<ZVVariableTextLabel> note_;
    std::shared_ptr<ZVHomeTrafficBar> bar_;
    std::shared_ptr<ui::Label> distance_;
    std::shared_ptr<ui::Label> tip_;
    std::shared_ptr<ui::ImageView> icon_;
};
