#pragma once

#include <memory>

#include "mapsdk/NVMGeometry.h"

class QMGeoLocator;
class QMGeoLocatorDelegate;

// Starts naming a map point by reverse geocoding for `delegate`; the pins keep the locator,
// and dropping or cancelling it ends the request.
std::shared_ptr<QMGeoLocator> ZVLocatePoint(NVMMapPoint point,
                                            std::weak_ptr<QMGeoLocatorDelegate> delegate);
