#pragma once

#include <functional>
#include <memory>

#include "app/Route/ZVMoveTouchView.h"
#include "app/Route/ZVTouchDispatcherView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

class ZVExpandableView;

class ZVExpandableViewDelegate {
  public:
    virtual ~ZVExpandableViewDelegate() = default;
    virtual void expandableViewWillStartDraging(ZVExpandableView& view, double height) = 0;
    virtual void expandableViewDidChangeToHeight(ZVExpandableView& view, double height) = 0;
    virtual void expandableViewWillAnimateToHeight(ZVExpandableView& view, double height) = 0;
    virtual void expandableViewEndedDrag(ZVExpandableView& view, double height) = 0;
};

// The bottom-anchored panel of the route details: dragged by its grab handle between a
// minimum and a maximum height, gliding on after a quick release and snapping open when let go
// high enough. Its bottom edge stays on its super view's bottom edge. Main thread only.
//
// idle → dragging (touch in the grab area) → idle (release, tap, cancelled pan)
//                                          → gliding (release faster than 100 pt/s)
// gliding → idle (glide ends, or a touch anywhere stops it where it is shown)
class ZVExpandableView : public ui::View,
                         public ZVTouchDispatcherViewDelegate,
                         public ui::GestureRecognizerDelegate,
                         public ui::AnimationDelegate {
  public:
    static constexpr double kHandleHeight = ZVMoveTouchView::kHeight;
    static constexpr double kGrabAbove = 8, kGrabBelow = 3;
    static constexpr double kAnimationSeconds = 0.3;
    static constexpr double kSnapFraction = 3 * 0.25;

    static std::shared_ptr<ZVExpandableView> initWithWidth(double width, double maxHeight,
                                                           double minHeight,
                                                           double parentViewHeight);

    ZVExpandableViewDelegate* delegate() const { return delegate_; }
    void setDelegate(ZVExpandableViewDelegate* d) { delegate_ = d; }
    double width() const { return width_; }
    double minHeight() const { return minHeight_; }
    void setMinHeight(double h) { minHeight_ = h; }
    double maxHeight() const { return maxHeight_; }
    void setMaxHeight(double h) { maxHeight_ = h; }
    double height() const { return frame().height; }
    bool isScrolledToTop() const { return height() > maxHeight_ - 0.001; }
    bool top() const { return isScrolledToTop(); }
    bool bottom() const { return height() < minHeight_ + 0.001; }
    bool isMaximum() const { return isMaximum_; }
    bool isDecelerating() const;
    bool isExpanding() const { return isExpanding_; }
    bool dragable() const { return dragable_; }
    void setDragable(bool on);
    ZVMoveTouchView& moveTouchView() const { return *moveTouchView_; }
    ui::PanGestureRecognizer& panGestureRecognizer() const { return *pan_; }
    ui::Rect effectFrame() const;

    void changeToHeight(double h, bool animated, std::function<void()> finish = {});
    void shrinkToMinHeightAnimated(bool animated) { changeToHeight(minHeight_, animated); }
    void expendsToMaxHeightAnimated(bool) { changeToHeight(maxHeight_, true); }
    void expandToMaxHeight() { expendsToMaxHeightAnimated(true); }
    void shrinkToMinHeight() { shrinkToMinHeightAnimated(true); }
    void resetMaximumStatus() { isMaximum_ = isScrolledToTop(); }
    void resetHeader();

    // Starts a glide for a release at `v` points per second (positive when growing).
    bool startDeceleratingWithOriginVelocity(double v);
    void handlePanGesture(ui::PanGestureRecognizer& pan);

    ui::View* hitTest(ui::Point p) override;
    void touchesBegan(const ui::Touches& touches) override;
    void touchesEnded(const ui::Touches& touches) override;
    void touchesBeginAtPoint(ui::Point point, ZVTouchDispatcherView& view) override;
    bool shouldRecognizeSimultaneously(ui::GestureRecognizer&, ui::GestureRecognizer&) override {
        return true;
    }
    void animationDidStop(ui::Animation& animation, bool finished) override;

    ZVExpandableView(double width, double maxHeight, double minHeight, double parentViewHeight);

  private:
    double superHeight() const;
    void placeAtHeight(double h);
    void endDrag();

    double width_, minHeight_, maxHeight_, parentViewHeight_;
    ZVExpandableViewDelegate* delegate_ = nullptr;
    std::shared_ptr<ZVMoveTouchView> moveTouchView_;
    std::shared_ptr<ui::PanGestureRecognizer> pan_;
    ui::Rect frameWhenTouchesBegin_;
    bool isExpanding_ = false;
    bool isMaximum_ = false;
    bool dragable_ = true;
};
