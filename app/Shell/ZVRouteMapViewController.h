#pragma once

#include <memory>

#include "app/Kit/ZVBaseViewController.h"

class NVMMapViewInternal;

// The screen of "Zuvo://routeMap": the base screen and nothing of its own; no screen opens it.
class ZVRouteMapViewController : public ZVBaseViewController {
  public:
    // Nothing sets it.
    std::shared_ptr<NVMMapViewInternal> mapView;
};
