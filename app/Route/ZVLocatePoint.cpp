#include "app/Route/ZVLocatePoint.h"

#include "Common/Query/QMGeoLocator.h"

std::shared_ptr<QMGeoLocator> ZVLocatePoint(NVMMapPoint point,
                                            std::weak_ptr<QMGeoLocatorDelegate> delegate) {
    auto locator = std::make_shared<QMGeoLocator>();
    locator->coordinate = Coord::coordWithX(point.x, point.y);
    locator->delegate = std::move(delegate);
    locator->locate();
    return locator;
}
