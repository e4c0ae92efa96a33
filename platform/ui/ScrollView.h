#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/View.h"

namespace ui {

class ScrollView;
class PanGestureRecognizer;
class GestureRecognizerDelegate;

class ScrollViewDelegate {
  public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

// A window onto content larger than itself: the content offset is the bounds' origin. A pan
// drags the content (rubber-banding past the edges when it bounces); released with speed it
// decelerates on the clock, and past an edge it springs back. With paging it settles on a
// multiple of its size. Motion advances in steps of kStepSeconds on the main run loop.
class ScrollView : public View {
  public:
    static constexpr double kStepSeconds = 1.0 / 60;
    static constexpr double kDecelerationNormal = 0.998;  // speed kept per millisecond
    static constexpr double kDecelerationFast = 0.99;
    // Below this speed (points per second) deceleration ends.
    static constexpr double kStopSpeed = 10;
    static constexpr double kAnimationSeconds = 0.3;
    static constexpr double kBounceSeconds = 0.3;

    explicit ScrollView(const Rect& frame = {});
    ~ScrollView() override;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin(); }
    // Animated moves take kAnimationSeconds and end with did-end-scrolling-animation.
    void setContentOffset(Point offset, bool animated = false);
    EdgeInsets contentInset() const { return inset_; }
    void setContentInset(const EdgeInsets& inset);
    // The smallest and largest offsets that show no space beyond the content and its insets.
    Point minimumOffset() const;
    Point maximumOffset() const;
    void scrollRectToVisible(const Rect& rect, bool animated);

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on);
    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool on) { paging_ = on; }
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool showsVerticalScrollIndicator = true;
    bool showsHorizontalScrollIndicator = true;
    double decelerationRate = kDecelerationNormal;

    // The vertical and horizontal indicators, shown while the content moves.
    const View& verticalScrollIndicator() const { return *indicators_[1]; }
    const View& horizontalScrollIndicator() const { return *indicators_[0]; }

    // Whether the content moves that way: larger than the view, or told to bounce anyway.
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;

    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isTracking() const { return dragging_; }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    PanGestureRecognizer& panGestureRecognizer() { return *pan_; }

    // The steps of a drag, as the pan recogniser drives them: the finger's translation since
    // the drag began and its speed at release (points per second, window coordinates).
    void beginDrag();
    void dragTo(Point translation);
    void endDrag(Point velocity);

    void touchesBegan(const Touches& t) override;

  protected:
    // After every change of the offset, before the delegate hears of it.
    virtual void contentOffsetDidChange() {}

  private:
    enum class Motion { kNone, kDecelerate, kAnimate, kBounce, kPage };
    void applyOffset(Point p);
    Point clamp(Point p) const;
    void startMotion(Motion m);
    void stopMotion();
    void step();
    void animateTo(Point to, double seconds, Motion kind);
    void finishMotion(Motion kind);
    void updateIndicators();

    Size contentSize_;
    EdgeInsets inset_;
    bool scrollEnabled_ = true;
    bool paging_ = false;
    bool bounces_ = true;
    bool dragging_ = false;
    bool decelerating_ = false;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<GestureRecognizerDelegate> panGate_;
    std::shared_ptr<View> indicators_[2];
    Point dragStart_;
    // Motion on the clock.
    Motion motion_ = Motion::kNone;
    uint64_t tick_ = 0;
    Point velocity_;  // of the offset, points per second
    Point from_, to_;
    double begin_ = 0, duration_ = 0;
};

namespace test {
// A finger dragging the content by dy points (negative: upwards, towards the end) and lifted
// at `velocity` points per second; what follows runs on the clock.
void drag(ScrollView& view, double dy, double velocity);
void dragBy(ScrollView& view, Point translation, Point velocity);
}  // namespace test

}  // namespace ui
