#pragma once

// The guidance screen's plain widgets: the bottom progress panel (next road, distances, turn
// icon, roundabout exit, time left), the loading strip shown while the engine reroutes, and the
// junction picture. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace ui {
class Label;
class ImageView;
}  // namespace ui
namespace gfx {
class Image;
}

class ZVNavProgressView : public ui::View {
  public:
    static constexpr double kHeight = 72;
    explicit ZVNavProgressView(const ui::Rect& frame);

    void setTimeToEnd(int seconds);
    void setProgress(float progress);
    const std::string& enteringRoad() const { return enteringRoad_; }
    void setEnteringRoad(const std::string& road);
    void setDistanceToDest(int metres);
    void setLeftTurnDistance(int metres);
    void setDriveHintImage(const std::string& name, std::shared_ptr<gfx::Image> image);
    void setTurnIndexNumber(std::optional<std::string> number);

    int timeToEnd() const { return timeToEnd_; }
    float progress() const { return progress_; }
    int distanceToDest() const { return distanceToDest_; }
    int leftTurnDistance() const { return leftTurnDistance_; }
    const std::string& driveHintImageName() const { return hintName_; }
    const std::optional<std::string>& turnIndexNumber() const { return turnIndex_; }
    // What the labels read.
    std::string roadText() const;
    std::string turnDistanceText() const;
    std::string summaryText() const;

    // Taps on the time and on the turn icon.
    std::function<void()> onTapTime, onTapTurn;

    static std::string distanceText(int metres);

    void layoutSubviews() override;
    void touchesEnded(const ui::Touches& touches) override;

  private:
    void refreshSummary();

    std::string enteringRoad_;
    std::string hintName_;
    std::optional<std::string> turnIndex_;
    int timeToEnd_ = 0;
    float progress_ = 0;
    int distanceToDest_ = 0;
    int leftTurnDistance_ = 0;
    std::shared_ptr<ui::ImageView> icon_;
    std::shared_ptr<ui::Label> index_, turnDistance_, road_, summary_;
    std::shared_ptr<ui::View> bar_;
};

class ZVNavLoadingBar : public ui::View {
  public:
    explicit ZVNavLoadingBar(const ui::Rect& frame);
    void setMessage(int type, const std::string& message);
    const std::string& message() const { return message_; }
    int type() const { return type_; }

  private:
    std::string message_;
    int type_ = 0;
    std::shared_ptr<ui::Label> label_;
};

class ZVNavRoadGuideView : public ui::View {
  public:
    explicit ZVNavRoadGuideView(const ui::Rect& frame);
    // False when the picture cannot be read (nothing is shown then).
    bool show(const std::string& path, int distance, const std::string& roadName);
    const std::string& path() const { return path_; }
    std::function<void()> onTouchEnd;
    void touchesEnded(const ui::Touches& touches) override;

  private:
    std::string path_;
    std::shared_ptr<ui::ImageView> picture_;
    std::shared_ptr<ui::Label> caption_;
};
