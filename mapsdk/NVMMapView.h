#pragma once

#include <memory>
#include <vector>

#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMGeometry.h"
#include "mapsdk/QMMapViewDelegate.h"
#include "platform/ui/View.h"

class NVMMapView;

// What the latitude/longitude map view tells its delegate; every message is optional.
class NVMMapViewDelegate {
  public:
    virtual ~NVMMapViewDelegate() = default;
    virtual void mapViewDidAddAnnotationViews(NVMMapView&,
                                              const std::vector<std::shared_ptr<NVMAnnotation>>&) {}
    virtual void mapViewDidAddOverlayViews(NVMMapView&,
                                           const std::vector<std::shared_ptr<NVMOverlay>>&) {}
    virtual void mapViewDidSelectAnnotationView(NVMMapView&, NVMAnnotationView&) {}
    virtual void mapViewAnnotationViewForBubble(NVMMapView&, NVMAnnotationView&) {}
    virtual void mapViewDidDeselectAnnotationView(NVMMapView&, NVMAnnotationView&) {}
    virtual void mapViewAnnotationView(NVMMapView&, NVMAnnotationView&, uint32_t /*newState*/,
                                       uint32_t /*oldState*/) {}
    virtual void mapViewRegionWillChangeAnimated(NVMMapView&, bool) {}
    virtual void mapViewRegionDidChangeAnimated(NVMMapView&, bool) {}
    virtual void mapViewWillStartLocatingUser(NVMMapView&) {}
    virtual void mapViewDidStopLocatingUser(NVMMapView&) {}
    virtual void mapViewDidUpdateUserLocation(NVMMapView&, NVMUserLocation&) {}
    virtual void mapViewDidFailToLocateUserWithError(NVMMapView&, const ns::Error&) {}
    virtual std::shared_ptr<NVMAnnotationView> mapViewViewForAnnotation(
        NVMMapView&, const std::shared_ptr<NVMAnnotation>&) {
        return nullptr;
    }
    virtual std::shared_ptr<NVMOverlayView> mapViewViewForOverlay(
        NVMMapView&, const std::shared_ptr<NVMOverlay>&) {
        return nullptr;
    }
};

// A map view for callers that think in latitude, longitude and regions: one inner map view
// whose delegate messages come out under this view's own names. Main thread only.
class NVMMapView : public ui::View, public QMMapViewDelegate, public NVMAnnotationViewDelegate {
  public:
    // Map type bits.
    enum : unsigned { kStandard = 1, kTraffic = 2, kSatellite = 4 };

    static std::shared_ptr<NVMMapView> initWithFrame(const ui::Rect& frame);
    const std::shared_ptr<NVMMapViewInternal>& internal() const { return internal_; }
    void setDelegate(std::weak_ptr<NVMMapViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<NVMMapViewDelegate> delegate() const { return delegate_.lock(); }

    void setMapType(unsigned bits);
    // The bits of the inner map: standard or satellite (hybrid included), plus traffic; throws
    // std::invalid_argument for inner types the bits cannot say (e-city, image map, none).
    unsigned mapType();

    void setRegion(const NVMCoordinateRegion& region, bool animated = false);
    NVMCoordinateRegion region();
    NVMCoordinateRegion regionThatFits(const NVMCoordinateRegion& region);
    void setCenterCoordinate(NVMCoordinate c, bool animated = false);
    NVMCoordinate centerCoordinate();
    void setZoomLevel(int level);
    int zoomLevel();
    void zoomIn();
    void zoomOut();
    void setVisibleMapRect(const NVMMapRect& r, bool animated = false);
    void setVisibleMapRect(const NVMMapRect& r, ui::EdgeInsets padding, bool animated);
    NVMMapRect visibleMapRect();
    NVMMapRect mapRectThatFits(const NVMMapRect& r, ui::EdgeInsets padding = {});

    ui::Point convertCoordinateToPoint(NVMCoordinate c, const ui::View* to);
    NVMCoordinate convertPointToCoordinate(ui::Point p, const ui::View* from);
    ui::Rect convertMapRectToRect(const NVMMapRect& r, const ui::View* to);
    NVMMapRect convertRectToMapRect(const ui::Rect& r, const ui::View* from);
    ui::Rect convertRegionToRect(const NVMCoordinateRegion& region, const ui::View* to);
    NVMCoordinateRegion convertRectToRegion(const ui::Rect& r, const ui::View* from);

    void setZoomEnabled(bool on);
    bool isZoomEnabled();
    void setScrollEnabled(bool on);
    bool isScrollEnabled();

    void setShowsUserLocation(bool on);
    bool showsUserLocation() const;
    std::shared_ptr<NVMUserLocation> userLocation() const;
    bool isUserLocationVisible();

    void addAnnotation(const std::shared_ptr<NVMAnnotation>& a);
    void addAnnotations(const std::vector<std::shared_ptr<NVMAnnotation>>& list);
    void removeAnnotation(const std::shared_ptr<NVMAnnotation>& a);
    void removeAnnotations(const std::vector<std::shared_ptr<NVMAnnotation>>& list);
    std::vector<std::shared_ptr<NVMAnnotation>> annotations() const;
    std::shared_ptr<NVMAnnotationView> viewForAnnotation(const std::shared_ptr<NVMAnnotation>& a);
    std::shared_ptr<NVMAnnotationView> dequeueReusableAnnotationViewWithIdentifier(
        const std::string& identifier);
    void selectAnnotation(const std::shared_ptr<NVMAnnotation>& a, bool animated);
    void deselectAnnotation(const std::shared_ptr<NVMAnnotation>& a, bool animated);

    void addOverlay(const std::shared_ptr<NVMOverlay>& overlay);
    void addOverlays(const std::vector<std::shared_ptr<NVMOverlay>>& list);
    void insertOverlayAtIndex(const std::shared_ptr<NVMOverlay>& overlay, size_t index);
    void insertOverlayAboveOverlay(const std::shared_ptr<NVMOverlay>& overlay,
                                   const std::shared_ptr<NVMOverlay>& sibling);
    void insertOverlayBelowOverlay(const std::shared_ptr<NVMOverlay>& overlay,
                                   const std::shared_ptr<NVMOverlay>& sibling);
    void removeOverlay(const std::shared_ptr<NVMOverlay>& overlay);
    void removeOverlays(const std::vector<std::shared_ptr<NVMOverlay>>& list);
    void exchangeOverlayAtIndex(size_t i, size_t j);
    std::vector<std::shared_ptr<NVMOverlay>> overlays();
    std::shared_ptr<NVMOverlayView> viewForOverlay(const std::shared_ptr<NVMOverlay>& overlay);

    // As the inner view's delegate.
    void mapViewDidSelectLocationAnnotation(NVMMapViewInternal&, NVMAnnotationView& v) override;
    void mapViewWillStartLocatingUser(NVMMapViewInternal&) override;
    void mapViewDidStopLocatingUser(NVMMapViewInternal&) override;
    void mapViewDidUpdateUserLocation(NVMMapViewInternal&, NVMUserLocation& user) override;
    void mapViewDidFailToLocateUserWithError(NVMMapViewInternal&, const ns::Error& e) override;
    void mapViewWillBeginChangeVisibleMapRect(NVMMapViewInternal&) override;
    void mapViewDidChangeVisiableMapRect(NVMMapViewInternal&) override;
    std::shared_ptr<NVMAnnotationView> mapViewViewForAnnotation(
        NVMMapViewInternal&, const std::shared_ptr<NVMAnnotation>& a) override;
    std::shared_ptr<NVMOverlayView> mapViewViewForOverlay(
        NVMMapViewInternal&, const std::shared_ptr<NVMOverlay>& overlay) override;
    // As the delegate of the annotation views its delegate supplies.
    void didSelectAnnotationView(NVMAnnotationView& v) override;
    void didDeselectAnnotationView(NVMAnnotationView& v) override;
    void didSelectAnnotationCallout(NVMAnnotationView& v) override;
    void annotationViewDidChangeDragState(NVMAnnotationView& v, uint32_t newState,
                                          uint32_t oldState) override;

  protected:
    explicit NVMMapView(const ui::Rect& frame);

  private:
    std::shared_ptr<NVMMapViewInternal> internal_;
    std::weak_ptr<NVMMapViewDelegate> delegate_;
};
