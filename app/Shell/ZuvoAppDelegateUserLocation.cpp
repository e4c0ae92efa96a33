// TEMPORARY until the map's user location lands: relays only.
#include "app/Shell/ZuvoAppDelegate.h"
#include "mapengine/interface/ios/mapsdk/NVMMapViewInternal.h"

void ZuvoAppDelegate::prepareUserLocation(NVMMapViewInternal&) {}
void ZuvoAppDelegate::locateUserPosition(const NVMMapPoint&) {}
void ZuvoAppDelegate::mapViewDidSelectLocationAnnotation(NVMMapViewInternal& m,
                                                         NVMAnnotationView& v) {
    relay([&](QMMapViewDelegate& d) { d.mapViewDidSelectLocationAnnotation(m, v); });
}
void ZuvoAppDelegate::dismissUserLocationCallout() {}
std::optional<bool> ZuvoAppDelegate::mapViewWillUpdateUserLocation(NVMMapViewInternal& m,
                                                                   NVMUserLocation& u) {
    relay([&](QMMapViewDelegate& d) { d.mapViewWillUpdateUserLocation(m, u); });
    return !isNavigation_;
}
void ZuvoAppDelegate::mapViewDidUpdateUserLocation(NVMMapViewInternal& m, NVMUserLocation& u) {
    relay([&](QMMapViewDelegate& d) { d.mapViewDidUpdateUserLocation(m, u); });
}
void ZuvoAppDelegate::geoLocator(QMGeoLocator&, const std::optional<QMGeoLocation>&) {}
