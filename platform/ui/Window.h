#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

namespace gfx {
class Context;
class Image;
}  // namespace gfx

namespace ui {

// The main screen, as the device description gives it.
class Screen {
  public:
    static Screen& main();
    Rect bounds() const;
    // The bounds less the 20-pt status bar.
    Rect applicationFrame() const;
    double scale() const;
};

// What a window asks of its root view controller.
class WindowRoot {
  public:
    virtual ~WindowRoot() = default;
    virtual std::shared_ptr<View> rootView() = 0;
};

// The top of a view tree, shown on the screen. Touches enter here; snapshots leave here.
class Window : public View {
  public:
    explicit Window(const Rect& frame);
    ~Window() override;

    void makeKeyAndVisible();
    void makeKey();
    bool isKeyWindow() const;
    static Window* keyWindow();
    // Visible windows, lowest level first (then the order they were shown).
    static std::vector<Window*> windows();
    // The visible window of the highest level, where toasts go.
    static Window* topmost();
    double windowLevel() const { return level_; }
    void setWindowLevel(double level) { level_ = level; }

    void setRootViewController(std::shared_ptr<WindowRoot> root);
    const std::shared_ptr<WindowRoot>& rootViewController() const { return root_; }

    // Runs pending layout over the tree (done before each render and on the next loop turn).
    void layoutTree();
    // The window as presented now, at points × scale (the screen's scale when 0). A window of
    // zero size gives an empty image (no pixels), never null.
    std::shared_ptr<gfx::Image> snapshot(double scale = 0);
    // Draws the window as snapshot() does onto `ctx`, a transparent surface of the window's
    // size at its scale (the window host draws straight into its desktop window's memory).
    void drawSnapshot(gfx::Context& ctx);
    bool writeSnapshot(const std::string& path, double scale = 0);

    // Scripted fingers: every point is one finger, by index. Began adds the fingers beyond
    // those already down; moved moves them; ended and cancelled lift every finger. Recognisers
    // see each phase before the views; `time` stamps the touches (seconds, monotonic).
    void touch(TouchPhase phase, const std::vector<Point>& points, double time);
    size_t fingersDown() const { return active_.size(); }
    // While one screen replaces another (a push, a pop, a sheet rising or falling), a finger
    // put down lands on nothing: the second click of a double click must not reach the control
    // that started the change, through or beside the screen coming in. `seconds` from now;
    // a longer hold already running is kept.
    void holdTouchesFor(double seconds);
    bool touchesHeld() const;

    // What changed on screen since the last call, in the window's coordinates: nothing, a few
    // rectangles, or the whole window (the window host repaints that much).
    struct Damage {
        bool whole = false;
        std::vector<Rect> rects;
        bool empty() const { return !whole && rects.empty(); }
    };
    // Runs pending layout first: what layout moves is part of the change.
    Damage takeDamage();
    // A rectangle of the window's picture in whole pixels, rows from the top.
    struct PixelRect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // Repaints `damage` into `pixels`, the window's picture as the last repaint left it
    // (premultiplied ARGB32, `width` x `height` pixels at `scale`, rows `stride` bytes apart):
    // each damaged rectangle rounded out to whole pixels, cleared, and the window drawn into it
    // alone, which leaves every pixel as a whole repaint would. The rectangles repainted.
    std::vector<PixelRect> repaint(const Damage& damage, uint8_t* pixels, int width, int height,
                                   int stride, double scale);
    // Whether anything changed on screen since the last call.
    bool takeDirty() { return !takeDamage().empty(); }
    void markDirty() { damage_.whole = true; }
    // Only `r` (window coordinates) changed.
    void markDirty(const Rect& r);
    void scheduleLayout();

  private:
    void damageInPlace(const Layer& layer);
    // A surface with the window drawn on it, as snapshot() and writeSnapshot() take it; null
    // for a window of zero size.
    std::unique_ptr<gfx::Context> drawnSnapshot(double scale);

    friend class GestureRecognizer;
    void recognizerChanged(GestureRecognizer& r, GestureState from);
    bool simultaneous(GestureRecognizer& a, GestureRecognizer& b) const;
    void cancelViewTouches(GestureRecognizer& r);
    void deliver(TouchPhase phase, const std::vector<Touch*>& touches);
    void settle();

    std::shared_ptr<WindowRoot> root_;
    std::shared_ptr<View> rootView_;
    double level_ = 0;
    Damage damage_{true, {}};
    bool layoutPosted_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<std::unique_ptr<Touch>> active_;
    std::set<uint64_t> viewCancelled_;
    std::vector<std::shared_ptr<GestureRecognizer>> tracking_;
    std::vector<std::shared_ptr<View>> touchedViews_;
    uint64_t nextTouchId_ = 1;
    double touchesHeldUntil_ = 0;
};

}  // namespace ui
