#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Common/Model/Poi.h"
#include "app/Route/ZVMoveTouchView.h"
#include "app/Route/ZVPoiCustomCell.h"
#include "app/Route/ZVTouchDispatcherView.h"
#include "geo/MapGeometry.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"

class ZVMoveView;

// Every message has an empty default: a screen hears only what it handles.
class ZVMoveViewDelegate {
  public:
    virtual ~ZVMoveViewDelegate() = default;
    virtual void moveToCell(ZVMoveView&, ZVPoiCustomCell&) {}
    virtual void CellTouched(ZVMoveView&, ZVPoiCustomCell&) {}
    virtual void CellNavButtonTouched(ZVMoveView&, ZVPoiCustomCell&) {}
    // The panel came to rest: (0, V, width, V) with V the visible height, and the map point of
    // the first candidate.
    virtual void ZVMoveViewDidChangeFrame(const ui::Rect&, NVMMapPoint) {}
};

// The candidate places of an unclear destination, in a panel that slides up over the map: a
// grab handle and a list of up to three rows in sight. It is dragged, flung (it glides as the
// route details panel does), picked from, and tells the screen where it rests so the map can
// centre the first candidate in the space it leaves. Main thread only.
class ZVMoveView : public ui::View,
                   public ZVPoiCustomCellDelegate,
                   public ui::TableViewDataSource,
                   public ui::TableViewDelegate,
                   public ZVTouchDispatcherViewDelegate,
                   public ui::AnimationDelegate {
  public:
    static constexpr double kHandleHeight = ZVMoveTouchView::kHeight;
    static constexpr double kRowHeight = 40;
    static constexpr size_t kRowsInSight = 3;
    static constexpr double kSlideSeconds = 0.5;
    static constexpr double kCollapseBand = 40;
    static constexpr double kShadowHeight = 6;

    // The frame is (0, S, width, S) with S the height of the view it will live in.
    static std::shared_ptr<ZVMoveView> initWithFrame(const ui::Rect& frame);
    explicit ZVMoveView(const ui::Rect& frame);

    void setDelegate(ZVMoveViewDelegate* d) { delegate_ = d; }
    const std::vector<QueryRecommendDetailPtr>& pois() const { return pois_; }
    void setPois(std::vector<QueryRecommendDetailPtr> pois);
    double defaultOriginY() const { return defaultOriginY_; }
    ui::Rect currentFrame() const { return currentFrame_; }
    bool haveLocate() const { return haveLocate_; }
    void setHaveLocate(bool on) { haveLocate_ = on; }
    ZVPoiCustomCell* selectedCell() const { return selectedCell_.get(); }
    ui::TableView& tableView() const { return *tableView_; }
    ZVMoveTouchView& touchView() const { return *touchView_; }
    ui::ImageView& bottomGradient() const { return *bottomGradient_; }
    double maxHeight() const { return frame().height; }
    double minHeight() const { return kHandleHeight; }
    double currentHeight() const { return frame().height - frame().y; }
    bool isDecelerating() const;
    // The picked row, else the first visible row.
    ZVPoiCustomCell* currentFirstCell() const;

    void moveUpInView(ui::View& view, const std::vector<QueryRecommendDetailPtr>* pois,
                      bool animated, std::function<void()> finished);
    void moveDownInView(ui::View& view, bool animated, std::function<void()> finished);
    void moveDownInView(ui::View& view, double toHeight, bool animated,
                        std::function<void()> finished);
    void scrollToQueryDetail() { haveLocate_ = false; }

    bool startDeceleratingWithOriginVelocity(double v);
    void handlePanGesture(ui::PanGestureRecognizer& pan);

    ui::View* hitTest(ui::Point p) override;
    void touchesBegan(const ui::Touches& touches) override;
    void touchesEnded(const ui::Touches& touches) override;
    void touchesBeginAtPoint(ui::Point point, ZVTouchDispatcherView& view) override;
    void animationDidStop(ui::Animation& animation, bool finished) override;

    void selectPoiFeature(ZVPoiCustomCell& cell, const QueryRecommendDetailPtr&) override;
    void startNav(ZVPoiCustomCell& cell, const QueryRecommendDetailPtr&) override;
    int numberOfRows(ui::TableView&, int) override { return static_cast<int>(pois_.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath&) override;
    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath&) override {
        return kRowHeight;
    }
    void scrollViewWillBeginDragging(ui::ScrollView&) override;
    void scrollViewDidEndDecelerating(ui::ScrollView&) override;

  private:
    void build();
    double superHeight() const;
    void moveBottomShadow();
    void reportFrame();
    void slideTo(double y, std::function<void()> done);

    std::vector<QueryRecommendDetailPtr> pois_;
    ZVMoveViewDelegate* delegate_ = nullptr;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ZVMoveTouchView> touchView_;
    std::shared_ptr<ui::ImageView> topGradient_, bottomGradient_;
    std::shared_ptr<ui::PanGestureRecognizer> pan_;
    std::shared_ptr<ZVPoiCustomCell> selectedCell_;
    double superViewHeight_;
    double defaultOriginY_ = 0;
    ui::Rect currentFrame_;
    bool haveLocate_ = false;
};
