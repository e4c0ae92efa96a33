#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"

namespace gfx {
class Context;
class Image;
}  // namespace gfx

namespace ui {

class Layer;
class Window;
class GestureRecognizer;

namespace autoresizing {
enum : unsigned {
    kNone = 0,
    kFlexibleLeftMargin = 1 << 0,
    kFlexibleWidth = 1 << 1,
    kFlexibleRightMargin = 1 << 2,
    kFlexibleTopMargin = 1 << 3,
    kFlexibleHeight = 1 << 4,
    kFlexibleBottomMargin = 1 << 5,
};
}

// Options of View::animate and View::transition, with the platform's bit values.
namespace animation {
enum : unsigned {
    kLayoutSubviews = 1 << 0,
    kAllowUserInteraction = 1 << 1,
    kBeginFromCurrentState = 1 << 2,
    kRepeat = 1 << 3,
    kAutoreverse = 1 << 4,
    kCurveEaseInOut = 0 << 16,
    kCurveEaseIn = 1 << 16,
    kCurveEaseOut = 2 << 16,
    kCurveLinear = 3 << 16,
    kTransitionNone = 0 << 20,
    kTransitionFlipFromLeft = 1 << 20,
    kTransitionFlipFromRight = 2 << 20,
    kTransitionCurlUp = 3 << 20,
    kTransitionCurlDown = 4 << 20,
    kTransitionCrossDissolve = 5 << 20,
};
}

enum class ContentMode {
    kScaleToFill,
    kScaleAspectFit,
    kScaleAspectFill,
    kRedraw,
    kCenter,
    kTop,
    kBottom,
    kLeft,
    kRight,
    kTopLeft,
    kTopRight,
    kBottomLeft,
    kBottomRight,
};

// A rectangle on screen with its subviews. Main thread only. Geometry and look live in the
// view's layer, so animations of either show in the same presentation.
class View : public Responder, public std::enable_shared_from_this<View> {
  public:
    View();
    explicit View(const Rect& frame);
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Tree. Adding a view to itself or to one of its own subviews is refused (logged, false).
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    bool addSubview(std::shared_ptr<View> view);
    // Virtual, with sendSubviewToBack, so that bars can keep a background view behind the rest.
    virtual bool insertSubview(std::shared_ptr<View> view, size_t index);
    bool insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
    bool insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
    void bringSubviewToFront(const View* view);
    virtual void sendSubviewToBack(const View* view);
    void removeFromSuperview();
    bool isDescendantOf(const View* view) const;
    // This view or the first descendant with the tag, depth first.
    View* viewWithTag(int tag);
    Window* window() const;

    // Geometry.
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const;
    virtual void setBounds(const Rect& bounds);
    Point center() const;
    void setCenter(Point center);
    AffineTransform transform() const;
    void setTransform(const AffineTransform& t);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Look.
    bool isHidden() const;
    void setHidden(bool hidden);
    double alpha() const;
    void setAlpha(double alpha);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    Color backgroundColor() const;
    void setBackgroundColor(Color color);
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    bool isUserInteractionEnabled() const { return interaction_; }
    void setUserInteractionEnabled(bool on) { interaction_ = on; }
    bool isMultipleTouchEnabled() const { return multiTouch_; }
    void setMultipleTouchEnabled(bool on) { multiTouch_ = on; }
    unsigned autoresizingMask() const { return autoresizing_; }
    void setAutoresizingMask(unsigned mask) { autoresizing_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
    double contentScaleFactor() const;
    void setContentScaleFactor(double scale) { contentScale_ = scale; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);
    Layer& layer() const { return *layer_; }
    const std::shared_ptr<Layer>& layerPtr() const { return layer_; }

    // Layout: layoutSubviews runs before each render and each loop turn while marked.
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout() const { return needsLayout_; }
    virtual Size sizeThatFits(Size) const { return bounds().size(); }
    void sizeToFit();

    // Drawing, in the view's bounds coordinates, over its background.
    virtual void draw(gfx::Context&) {}
    void setNeedsDisplay();
    // Only `r` (bounds coordinates) of what the view draws changed: the window repaints that
    // much of itself, with whatever lies over it.
    void setNeedsDisplayInRect(const Rect& r);

    // Tree hooks.
    virtual void willMoveToSuperview(View*) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window*) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View*) {}
    virtual void willRemoveSubview(View*) {}

    // Hit testing, in this view's coordinates. Hidden, transparent (alpha < 0.01),
    // non-interactive and interaction-blocking animated views are skipped.
    virtual View* hitTest(Point p);
    virtual bool pointInside(Point p) const;
    // Between views of one window; a null view means the window's coordinates.
    Point convertPointTo(Point p, const View* to) const;
    Point convertPointFrom(Point p, const View* from) const;
    Rect convertRectTo(const Rect& r, const View* to) const;
    Rect convertRectFrom(const Rect& r, const View* from) const;

    // Responder chain: the controller that owns the view (when set), else the superview.
    Responder* nextResponder() const override;
    void setViewController(Responder* controller) { controller_ = controller; }
    Responder* viewController() const { return controller_; }

    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return recognizers_;
    }

    // Animates the changes made to views inside `changes` (frame, bounds, center, transform,
    // alpha, background colour): the model changes at once and the presentation follows.
    // The completion runs on the main loop once every animation of the call has stopped;
    // `finished` is false when one was removed or replaced first.
    static void animate(double duration, double delay, unsigned options,
                        const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {});
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {});
    // Changes inside `view` shown by a flip, curl or dissolve over it.
    static void transition(View& view, double duration, unsigned options,
                           const std::function<void()>& changes,
                           std::function<void(bool finished)> completion = {});
    // Replaces `from` by `to` in from's superview under a transition.
    static void transitionFromView(View& from, std::shared_ptr<View> to, double duration,
                                   unsigned options,
                                   std::function<void(bool finished)> completion = {});
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();

    // Draws the view and its subviews as presented now, in its superview's coordinates.
    void render(gfx::Context& ctx) const;
    // The view alone, in its bounds, as an image.
    std::shared_ptr<gfx::Image> snapshot(double scale = 0) const;

  protected:
    // Moves subviews by their autoresizing masks after the bounds' size changed.
    void resizeSubviews(Size oldSize);

  private:
    friend class Window;
    void setWindow(Window* window);
    bool canAdopt(const View& view) const;
    void adopt(std::shared_ptr<View> view, size_t index);
    // Off the superview; `moving` when another takes it at once, `windowStays` when that one
    // is in the same window.
    void detach(bool moving, bool windowStays);
    void markDirty();
    void recordChange(const char* key);

    std::shared_ptr<Layer> layer_;
    View* superview_ = nullptr;
    Window* window_ = nullptr;
    Responder* controller_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    int tag_ = 0;
    bool opaque_ = true;
    bool interaction_ = true;
    bool multiTouch_ = false;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = false;
    unsigned autoresizing_ = autoresizing::kNone;
    double contentScale_ = 0;
    ContentMode contentMode_ = ContentMode::kScaleToFill;
};

}  // namespace ui
