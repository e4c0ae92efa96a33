#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "mapsdk/engine/NQEOverlay.h"

namespace gfx {
class Image;
}

class NQEOverPointWrapper;

// A marker the engine draws in its GL pass: an image whose `anchor` (points from its top-left
// corner) sits on a map point. Once on a map its getters read the engine's values.
class NQEOverPoint : public std::enable_shared_from_this<NQEOverPoint> {
  public:
    virtual ~NQEOverPoint() = default;

    void setMapPoint(NQEMapPoint p);
    NQEMapPoint mapPoint() const;
    void setSize(ui::Size s);
    ui::Size size() const;
    void setAnchor(ui::Point p);
    ui::Point anchor() const;
    void setImage(std::shared_ptr<gfx::Image> image);
    const std::shared_ptr<gfx::Image>& image() const { return image_; }
    void setOrder(int order);
    int order() const;
    void setDisplayLevelRange(NQELevelRange range);
    NQELevelRange displayLevelRange() const { return range_; }
    NQEOverPointWrapper* attached() const { return attached_.load(); }
    void setAttached(NQEOverPointWrapper* w) { attached_.store(w); }
    // Clears the link only if it still points at `w` (a wrapper going after a new one came).
    void attached_compare_clear(NQEOverPointWrapper* w) {
        attached_.compare_exchange_strong(w, nullptr);
    }

  private:
    std::shared_ptr<gfx::Image> image_;
    NQEMapPoint mapPoint_;
    ui::Size size_;
    ui::Point anchor_;
    int order_ = 0;
    NQELevelRange range_;
    std::atomic<NQEOverPointWrapper*> attached_{nullptr};
};

// Told which markers a tap hit: every marker under the tap, in the engine's order.
class NQEOverPointClickListener {
  public:
    virtual ~NQEOverPointClickListener() = default;
    virtual void overPoint(const std::vector<std::shared_ptr<NQEOverPoint>>& points,
                           NQEMapPoint at) = 0;
};

class NQEOverPointWrapper : public vodiziva::engine::core::OverPoint {
  public:
    NQEOverPointWrapper(std::shared_ptr<NQEOverPoint> marker, NQEOverlayLayer* layer);
    ~NQEOverPointWrapper() override;

    void setBitmap(vodiziva::engine::graphics::GLBitmap* bitmap) override;
    // Refresh thread: claims the tap when it lands on this marker and a listener waits for it;
    // the listener hears on the main thread about every marker under the tap.
    bool checkAndTrigerClick(const vodiziva::engine::core::OverlayPoint& p) override;

    const std::shared_ptr<NQEOverPoint>& ocPoint() const { return marker_; }

  private:
    std::shared_ptr<NQEOverPoint> marker_;
    NQEOverlayLayer* const layer_;
    std::atomic<bool> hasBitmap_{false};
};
