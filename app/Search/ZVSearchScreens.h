#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Model/Poi.h"
#include "app/Kit/ZVPlaceholderViewController.h"
#include "app/Search/ZVSearchInputViewController.h"
#include "app/Search/ZVVoiceRecognizer.h"

// The map search screen ("Zuvo://search"). The search itself comes with its subsystem; until
// then the screen says so and remembers that locating was asked for.
class ZVSearchViewController : public ZVPlaceholderViewController {
  public:
    ZVSearchViewController() : ZVPlaceholderViewController("ZVSearchViewController", "搜索") {}
    // Starts locating the user in follow mode.
    void startLocate() { ++locateRequests_; }
    int locateRequests() const { return locateRequests_; }

  private:
    int locateRequests_ = 0;
};
