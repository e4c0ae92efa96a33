#include "mapsdk/NVMGeometry.h"

#include "platform/loc/Location.h"

NVMMapPoint NVMMapPointForLocation(const loc::Location& location) {
    return NVMMapPointForCoordinate({location.latitude, location.longitude});
}

NVMMapRect NVMMapRectWithAccuracy(const loc::Location& location) {
    const NVMMapPoint p = NVMMapPointForLocation(location);
    const double a = location.horizontalAccuracy;
    return {{p.x - a, p.y - a}, {2 * a, 2 * a}};
}

double NVMHeadingDirection(const loc::Heading& heading) {
    return heading.trueHeading > 0 ? heading.trueHeading : heading.magneticHeading;
}
