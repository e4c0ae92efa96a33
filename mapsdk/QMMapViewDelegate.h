#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "mapsdk/NVMGeometry.h"
#include "platform/ui/Geometry.h"

namespace ns {
struct Error;
}
class NVMMapViewInternal;
class NVMAnnotation;
class NVMAnnotationView;
class NVMOverlay;
class NVMOverlayView;
class NVMUserLocation;
class NVMMapPoiAnnotation;
class QMAnnotationView;

// Tap types, the bits of the map view's enabled tap types.
enum QMMapTapType : unsigned {
    kQMMapTapTypeSingle = 1,
    kQMMapTapTypeDouble = 2,
    kQMMapTapTypeTwoFinger = 4,
    kQMMapTapTypeLongPress = 8,
};

// Posted on the default centre.
inline constexpr const char* kQMMapViewWillStartLocatingNotification =
    "QMMapViewWillStartLocatingNotification";
inline constexpr const char* kQMMapViewDidStopLocatingNotification =
    "QMMapViewDidStopLocatingNotification";
inline constexpr const char* kQMMapViewCoordinateSystemWillChangeNotification =
    "QMMapViewCoordinateSystemWillChangeNotification";
inline constexpr const char* kQMMapViewCoordinateSystemDidChangeNotification =
    "QMMapViewCoordinateSystemDidChangeNotification";
inline constexpr const char* kQMMapViewNotificationDidFinishRender =
    "QMMapViewNotificationDidFinishRender";
inline constexpr const char* kQMMapViewWillRefreshTraffic = "QMMapViewWillRefreshTraffic";
// User-info key of the traffic notification: the refresh date, seconds since 1970 as a double
// (made from the engine's milliseconds in double precision, so it is exact to the millisecond).
inline constexpr const char* kQMMapViewRefreshTrafficDate = "QMMapViewRefreshTrafficDate";

// What the map view tells its one delegate, on the main thread. Every message is optional; the
// ones whose answer matters return an empty optional when not implemented.
class QMMapViewDelegate {
  public:
    virtual ~QMMapViewDelegate() = default;

    // A one- or more-finger drag starts at a view point.
    virtual void mapViewTouchBeginAtPoint(NVMMapViewInternal&, ui::Point) {}
    // A tap of an enabled type.
    virtual void mapViewDidDetectTapWithType(NVMMapViewInternal&, unsigned /*type*/, NVMMapPoint) {}
    virtual void mapViewDidChangeMapType(NVMMapViewInternal&, int /*mapType*/, int /*oldMapType*/) {
    }
    virtual void mapViewDidSelectLocationAnnotation(NVMMapViewInternal&, NVMAnnotationView&) {}
    virtual void mapViewDidSelectLocationAnnotationCallout(NVMMapViewInternal&,
                                                           NVMAnnotationView&) {}
    // One tap hit several mergeable engine-drawn annotations: the ones to show.
    virtual std::optional<std::vector<std::shared_ptr<QMAnnotationView>>>
    mapViewWillShowMergedCalloutWithAnnotations(
        NVMMapViewInternal&, const std::vector<std::shared_ptr<QMAnnotationView>>&) {
        return std::nullopt;
    }

    virtual void mapViewWillStartLocatingUser(NVMMapViewInternal&) {}
    virtual void mapViewDidStopLocatingUser(NVMMapViewInternal&) {}
    // False keeps the map where it is for this fix.
    virtual std::optional<bool> mapViewWillUpdateUserLocation(NVMMapViewInternal&,
                                                              NVMUserLocation&) {
        return std::nullopt;
    }
    virtual void mapViewDidUpdateUserLocation(NVMMapViewInternal&, NVMUserLocation&) {}
    virtual void mapViewDidUpdateUserHeading(NVMMapViewInternal&, double /*degrees*/) {}
    virtual void mapViewDidChangeUserTrackingMode(NVMMapViewInternal&, int /*mode*/) {}
    virtual void mapViewDidFailToLocateUserWithError(NVMMapViewInternal&, const ns::Error&) {}
    virtual std::optional<bool> mapViewShouldDisplayHeadingCalibration(NVMMapViewInternal&) {
        return std::nullopt;
    }
    virtual void mapViewDidChangeLocationServiceAuthorizationStatus(NVMMapViewInternal&,
                                                                    int /*status*/) {}
    // Declared for delegates; the map view never sends it.
    virtual void mapViewDidFailLoadTileWithError(NVMMapViewInternal&, const ns::Error&) {}

    virtual void mapViewWillBeginZooming(NVMMapViewInternal&) {}
    virtual void mapViewDidEndZooming(NVMMapViewInternal&) {}
    virtual void mapViewWillBeginDragging(NVMMapViewInternal&) {}
    virtual void mapViewDidEndDragging(NVMMapViewInternal&) {}
    virtual void mapViewWillBeginChangeVisibleMapRect(NVMMapViewInternal&) {}
    virtual void mapViewDidEndChangeVisibleMapRect(NVMMapViewInternal&) {}
    // The camera moved; at most once a second, and the last move of a burst is never lost.
    virtual void mapViewDidChangeVisiableMapRect(NVMMapViewInternal&) {}

    // The platform view of an annotation model; none by default.
    virtual std::shared_ptr<NVMAnnotationView> mapViewViewForAnnotation(
        NVMMapViewInternal&, const std::shared_ptr<NVMAnnotation>&) {
        return nullptr;
    }
    virtual std::shared_ptr<NVMOverlayView> mapViewViewForOverlay(
        NVMMapViewInternal&, const std::shared_ptr<NVMOverlay>&) {
        return nullptr;
    }
    virtual void mapViewDidTapOnPoi(NVMMapViewInternal&, NVMMapPoiAnnotation&) {}
    virtual void mapViewDidTapOnCompass(NVMMapViewInternal&) {}
};
