#pragma once

#include <functional>
#include <memory>

#include "platform/ui/View.h"

namespace gfx {
class Image;
}

// Posted, with the handle as its object, when the turned-up corner could not be drawn; the
// owner lays its cover again.
inline constexpr const char* kZVPageCurlDrawErrorNotification = "ZVPageCurlDrawErrorNotification";

// The turned-up corner of the home page's cover. Dragging it curls the cover away; it tells
// its owner when a drag begins, where the curl ended (its own resting point when the cover
// fell back) and when it was tapped without a drag.
class ZVPageCurlHandle : public ui::View {
  public:
    static constexpr double kSize = 80;
    // A drag shorter than this falls back to the resting point.
    static constexpr double kSnapDistance = 120;

    explicit ZVPageCurlHandle(const ui::Rect& frame);

    // Where the corner rests, in the page's coordinates.
    ui::Point bottomPoint() const { return bottom_; }
    bool isDragging() const { return dragging_; }

    std::function<void()> onDragBegan;
    std::function<void(ui::Point end, bool snapped)> onCurlEnded;
    std::function<void()> onReleasedWithoutDrag;

    // A finger's path in the page's coordinates, as the touch handlers feed it.
    void dragBy(ui::Point from, ui::Point to);
    void release();
    // The drag was taken away (a call, an alert): the cover falls back to where it rests.
    void cancel();

    void touchesBegan(const ui::Touches& touches) override;
    void touchesMoved(const ui::Touches& touches) override;
    void touchesEnded(const ui::Touches& touches) override;
    void touchesCancelled(const ui::Touches& touches) override;
    void draw(gfx::Context& ctx) override;

    // The turned-up corner at the handle's size and the screen's scale; none when no picture
    // of that size can be made.
    std::shared_ptr<gfx::Image> curlPicture() const;
    // How far a drag has lifted the corner: 0 at rest, 1 from the snapping distance on.
    double curlProgress() const;

  private:
    ui::Point bottom_;
    ui::Point start_, last_;
    bool dragging_ = false;
    bool touched_ = false;
};
