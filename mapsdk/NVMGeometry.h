#pragma once

// The map SDK's geometry: the shared coordinate types and functions, and the location
// service's values in map terms.

#include "geo/MapGeometry.h"

namespace loc {
struct Location;
struct Heading;
}  // namespace loc

// The location service's values in map terms.
NVMMapPoint NVMMapPointForLocation(const loc::Location& location);
// The square of the fix's accuracy around it, the metres taken as map units.
NVMMapRect NVMMapRectWithAccuracy(const loc::Location& location);
// The true heading when there is one, else the magnetic one.
double NVMHeadingDirection(const loc::Heading& heading);
