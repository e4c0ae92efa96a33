#pragma once

// The junction picture panel of the guidance screen and, left of the picture, the turn-distance
// bar: the distance to the junction and a column of blocks that fills as the junction nears.
// Main thread only.

#include <memory>
#include <string>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace ui {
class ImageView;
class Label;
class StyledTextLabel;
}  // namespace ui

class ZVTurnDistanceBar : public ui::View {
  public:
    static constexpr double kWidth = 65;
    static constexpr double kColumnWidth = 19;
    static constexpr double kPortraitColumn = 169, kLandscapeColumn = 234;
    static constexpr unsigned kPortraitBlocks = 12, kLandscapeBlocks = 17;
    static constexpr int kFirstBlockTag = 50001;
    static constexpr double kBlockStep = 13;

    explicit ZVTurnDistanceBar(const ui::Rect& frame);

    int distance() const { return distance_; }
    void setDistance(int metres);
    float progress() const { return progress_; }
    void setProgress(float progress);
    void changeToPotrait();
    void changeToLandscape();

    int blockCount() const { return blockCount_; }
    unsigned maxBlockCount() const { return maxBlockCount_; }
    // Blocks needed for a progress on a column of height `h`, at most `max`.
    static int neededBlocks(float progress, double h, unsigned max);
    ui::View& column() { return *column_; }
    bool hasHeadCap() const { return head_ != nullptr; }
    bool hasBottomCap() const { return bottom_ != nullptr; }
    const std::string& distanceMarkup() const { return markup_; }

  private:
    void reset(double columnHeight, unsigned maxBlocks);

    int distance_ = 0;
    float progress_ = 0;
    int blockCount_ = 0;
    unsigned maxBlockCount_ = kPortraitBlocks;
    std::string markup_;
    std::shared_ptr<ui::StyledTextLabel> label_;
    std::shared_ptr<ui::View> column_;
    std::shared_ptr<ui::ImageView> columnBackground_, head_, bottom_;
};

class ZVRoadGuideViewDelegate {
  public:
    virtual ~ZVRoadGuideViewDelegate() = default;
    virtual void touchViewEnd() {}
};

class ZVRoadGuideView : public ui::View {
  public:
    enum PicType : int { kUnspecified = 0, kPattern = 1, kReal = 2, kBoard = 3 };
    static constexpr const char* kSignSample = "中关村东西南路";
    // The picture supplier's attribution, shown under real pictures from source 1.
    static constexpr const char* kAttribution = "图片由路口影像服务提供";

    explicit ZVRoadGuideView(const std::string& picName);

    const std::string& picName() const { return picName_; }
    int picSource() const { return picSource_; }
    void setPicSource(int s) { picSource_ = s; }
    int picType() const { return picType_; }
    void setPicType(int t) { picType_ = t; }
    const std::string& roadName() const { return roadName_; }
    void setRoadName(const std::string& r) { roadName_ = r; }
    float baseDistance() const { return baseDistance_; }
    void setBaseDistance(float d) { baseDistance_ = d; }
    float leftDistance() const { return leftDistance_; }
    void setLeftDistance(float d);
    void setDelegate(std::weak_ptr<ZVRoadGuideViewDelegate> d) { delegate_ = std::move(d); }

    void show();
    void changeToPortrait();
    void changeToLandscape();

    const std::shared_ptr<ZVTurnDistanceBar>& distanceBar() const { return bar_; }
    const std::shared_ptr<ui::View>& container() const { return container_; }
    const std::shared_ptr<ui::View>& sign() const { return sign_; }
    const std::shared_ptr<ui::Label>& signLabel() const { return signLabel_; }
    const std::shared_ptr<ui::Label>& attribution() const { return attribution_; }
    bool pictureRead() const { return pictureRead_; }

    // Landscape panel width and view shift for the screen's long side.
    static double landscapeWidth(double longSide) { return longSide == 568 ? 307 : 274; }
    static double landscapeShift(double longSide) { return longSide == 568 ? 130.5 : 137; }

    void touchesEnded(const ui::Touches& touches) override;

  private:
    void layoutBarAndContainer(bool landscape);

    std::string picName_;
    int picSource_ = 0;
    int picType_ = 0;
    std::string roadName_;
    float baseDistance_ = 0;
    float leftDistance_ = 0;
    std::weak_ptr<ZVRoadGuideViewDelegate> delegate_;
    std::shared_ptr<ZVTurnDistanceBar> bar_;
    std::shared_ptr<ui::View> container_;
    std::shared_ptr<ui::View> sign_;
    std::shared_ptr<ui::Label> signLabel_, attribution_;
    bool pictureRead_ = false;
};
