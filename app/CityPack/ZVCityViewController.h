#pragma once

#include "app/Kit/ZVPlaceholderViewController.h"

// The city pack screen ("Zuvo://city/(initWithUpdateAvailable:)").
class ZVCityViewController : public ZVPlaceholderViewController {
  public:
    explicit ZVCityViewController(bool updateAvailable)
        : ZVPlaceholderViewController("ZVCityViewController", "离线地图"),
          updateAvailable_(updateAvailable) {}
    bool updateAvailable() const { return updateAvailable_; }

  private:
    bool updateAvailable_;
};
