#pragma once

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"

namespace ui {

class View;
class GestureRecognizer;

// possible → began → changed… → ended | cancelled for continuous gestures; possible → ended
// (recognised) for discrete ones; possible → failed when the touches are not the gesture.
// Back to possible once every touch has lifted.
enum class GestureState { kPossible, kBegan, kChanged, kEnded, kCancelled, kFailed };

class GestureRecognizerDelegate {
  public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    virtual bool shouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
    virtual bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) {
        return false;
    }
};

// Watches the touches of its view and its subviews before the views see them; when it
// recognises its gesture it calls its targets, and by default cancels the views' touches.
class GestureRecognizer {
  public:
    using Action = std::function<void(GestureRecognizer&)>;
    GestureRecognizer() = default;
    explicit GestureRecognizer(Action action) { addTarget(std::move(action)); }
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    void addTarget(Action action) { actions_.push_back(std::move(action)); }
    GestureState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    // Disabling cancels a gesture under way.
    void setEnabled(bool enabled);
    View* view() const { return view_; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    bool cancelsTouchesInView = true;
    // Recognising waits until `other` has failed, and fails if it recognises.
    void requireToFail(std::shared_ptr<GestureRecognizer> other) { mustFail_ = other; }

    // The centroid of the touches, or of the last ones after they lifted.
    Point locationIn(const View* v) const;
    size_t numberOfTouches() const { return touches_.size(); }
    Point locationOfTouch(size_t index, const View* v) const;

    // Whether it recognises alongside every other recogniser (raw touch watchers do).
    virtual bool recognizesAlongsideAll() const { return false; }

  protected:
    virtual void touchesBegan(const Touches&) {}
    virtual void touchesMoved(const Touches&) {}
    virtual void touchesEnded(const Touches&) {}
    virtual void touchesCancelled(const Touches&) { setState(GestureState::kCancelled); }
    // Back to possible; subclasses drop their own tracking too.
    virtual void reset();
    void setState(GestureState state);
    const std::vector<Touch*>& touches() const { return touches_; }
    Point centroid() const;  // in the window

  private:
    friend class View;
    friend class Window;
    void setView(View* view) { view_ = view; }
    void fire();
    void settleWaiting();

    std::vector<Action> actions_;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::weak_ptr<GestureRecognizer> mustFail_;
    View* view_ = nullptr;
    GestureState state_ = GestureState::kPossible;
    bool enabled_ = true;
    bool waiting_ = false;  // recognised, held until mustFail_ fails
    std::vector<Touch*> touches_;
    Point lastCentroid_;
};

class TapGestureRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    ~TapGestureRecognizer() override;
    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;
    // A finger that moves further than this is no tap.
    double allowableMovement = 10;
    // The next tap of a multiple tap must come within this.
    static constexpr double kTapIntervalSeconds = 0.35;

  protected:
    void touchesBegan(const Touches&) override;
    void touchesMoved(const Touches&) override;
    void touchesEnded(const Touches&) override;
    void reset() override;

  private:
    int taps_ = 0;
    int down_ = 0;
    Point start_;
};

class PanGestureRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    size_t minimumNumberOfTouches = 1;
    size_t maximumNumberOfTouches = std::numeric_limits<size_t>::max();
    // Movement before the pan begins.
    static constexpr double kHysteresis = 10;

    Point translationIn(const View* v) const;
    void setTranslation(Point t, const View* v);
    // Points per second over the last tenth of a second.
    Point velocityIn(const View* v) const;

  protected:
    void touchesBegan(const Touches&) override;
    void touchesMoved(const Touches&) override;
    void touchesEnded(const Touches&) override;
    void reset() override;

  private:
    struct Sample {
        double time;
        Point at;
    };
    void sample();
    Point start_;
    std::deque<Sample> samples_;
};

class SwipeGestureRecognizer : public GestureRecognizer {
  public:
    enum Direction : unsigned { kRight = 1, kLeft = 2, kUp = 4, kDown = 8 };
    using GestureRecognizer::GestureRecognizer;
    unsigned direction = kRight;
    size_t numberOfTouchesRequired = 1;
    static constexpr double kMinimumDistance = 50;
    static constexpr double kMaximumSeconds = 0.5;

  protected:
    void touchesBegan(const Touches&) override;
    void touchesMoved(const Touches&) override;
    void touchesEnded(const Touches&) override;
    void reset() override;

  private:
    Point start_;
    double startTime_ = 0;
};

class LongPressGestureRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    double minimumPressDuration = 0.5;
    double allowableMovement = 10;
    size_t numberOfTouchesRequired = 1;

  protected:
    void touchesBegan(const Touches&) override;
    void touchesMoved(const Touches&) override;
    void touchesEnded(const Touches&) override;
    void reset() override;

  private:
    Point start_;
    uint64_t timer_ = 0;
};

// Hands every touch over as it comes, with how many fingers are down, and never cancels the
// views' touches: for views that read gestures themselves (the map).
class TouchRecognizer : public GestureRecognizer {
  public:
    using Handler = std::function<void(TouchPhase, const Touches&, size_t fingersDown)>;
    explicit TouchRecognizer(Handler handler) : handler_(std::move(handler)) {
        cancelsTouchesInView = false;
    }
    bool recognizesAlongsideAll() const override { return true; }

  protected:
    void touchesBegan(const Touches&) override;
    void touchesMoved(const Touches&) override;
    void touchesEnded(const Touches&) override;
    void touchesCancelled(const Touches&) override;

  private:
    Handler handler_;
};

}  // namespace ui
