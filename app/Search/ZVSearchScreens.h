#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Model/Poi.h"
#include "app/Kit/ZVPlaceholderViewController.h"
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

// The search input screen ("Zuvo://searchInput/(type)/(pop)/(city)"): search type 0 destination,
// 1 home, 2 company. The stand-in keeps its three arguments and the flags callers set.
class ZVSearchInputViewController : public ZVPlaceholderViewController {
  public:
    ZVSearchInputViewController(int searchType, bool popWithAnimation, bool needQueryCity)
        : ZVPlaceholderViewController("ZVSearchInputViewController", "输入"),
          searchType_(searchType),
          popWithAnimation_(popWithAnimation),
          needQueryCity_(needQueryCity) {}

    int searchType() const { return searchType_; }
    bool popWithAnimation() const { return popWithAnimation_; }
    bool needQueryCity() const { return needQueryCity_; }
    void setNeedUpdateInputPreference(bool on) { needUpdateInputPreference_ = on; }
    bool needUpdateInputPreference() const { return needUpdateInputPreference_; }
    void setFromMainPage(bool on) { fromMainPage_ = on; }
    bool fromMainPage() const { return fromMainPage_; }

  private:
    int searchType_;
    bool popWithAnimation_;
    bool needQueryCity_;
    bool needUpdateInputPreference_ = false;
    bool fromMainPage_ = false;
};
