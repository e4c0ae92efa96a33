#pragma once

#include <memory>
#include <optional>

#include "mapsdk/engine/NQEListeners.h"

namespace gfx {
class Image;
}
namespace mapengine {
class MapView;
}
class NQEMapView;

// The engine's location marker in platform units: images, colours as platform colours, sizes in
// points. Main thread, except the tap test, which the gesture bridge runs there too.
class NQEGpsView {
  public:
    explicit NQEGpsView(NQEMapView* host) : mapView(host) {}

    void setPointView(std::shared_ptr<gfx::Image> image);
    void setDirectionView(std::shared_ptr<gfx::Image> image);
    const std::shared_ptr<gfx::Image>& pointView() const { return pointView_; }
    const std::shared_ptr<gfx::Image>& directionView() const { return directionView_; }
    void setPointViewVisable(bool v);
    void setDirectionViewVisable(bool v);
    bool pointViewVisable() const;
    bool directionViewVisable() const;
    void setMapPoint(NQEMapPoint p);
    NQEMapPoint mapPoint() const;
    void setDirection(double degrees);
    double direction() const;
    void setCircleRediosGeo(double r);
    double circleRediosGeo() const;
    void setCircleRediosPixelMin(double points);
    double circleRediosPixelMin() const;
    void setCircleFillColor(std::optional<ui::Color> c);
    void setCircleEdgeColor(std::optional<ui::Color> c);
    ui::Color circleFillColor() const;
    ui::Color circleEdgeColor() const;
    void setCircleEdgePixelWidth(int points);
    int circleEdgePixelWidth() const;
    bool moveTo(NQEMapPoint p, bool smooth, double seconds);
    bool rotateTo(double degrees, bool smooth, bool neast, double seconds);
    // Whether a tap at this map point is on the marker: within 20 screen points' worth of ground
    // on both axes, edges excluded.
    bool intersets(NQEMapPoint p) const;

    std::shared_ptr<NQEMapPointClickListener> clickListener() const {
        return clickListener_.lock();
    }
    void setClickListener(std::weak_ptr<NQEMapPointClickListener> l) {
        clickListener_ = std::move(l);
    }
    mapengine::MapView* rizozuVovView() const;

    // Engine colours: alpha, red, green, blue from the highest byte.
    static int packColor(const ui::Color& c);
    static ui::Color unpackColor(int argb);

    NQEMapView* const mapView;

  private:
    std::shared_ptr<gfx::Image> pointView_, directionView_;
    std::weak_ptr<NQEMapPointClickListener> clickListener_;
};
