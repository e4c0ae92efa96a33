#pragma once

// The map screens' relay for the platform views they make or borrow (map labels tapped on the
// map, speed cameras, the user's own position): the view speaks to the relay, the relay to the
// screen it was last given, and to nobody once that screen is gone.

#include <memory>

#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"

namespace ui {
class View;
}

// What a map screen does with its platform views' events.
class ZVPlatformViewScreen {
  public:
    virtual void didSelectPlatformView(NVMAnnotationView& view) = 0;
    virtual void didSelectPlatformCallout(NVMAnnotationView& view) = 0;
    // The callout came up: its accessories get their larger touch areas.
    virtual void platformCalloutDisplayed(NVMAnnotationView& view) = 0;
    virtual void platformStarTapped(NVMAnnotationView& view, ui::View& star) = 0;
    virtual void platformRouteTapped(NVMAnnotationView& view) = 0;

  protected:
    ~ZVPlatformViewScreen() = default;
};

class ZVPlatformViewRelay : public NVMAnnotationViewDelegate {
  public:
    explicit ZVPlatformViewRelay(std::weak_ptr<ZVPlatformViewScreen> screen = {})
        : screen_(std::move(screen)) {}
    void setScreen(std::weak_ptr<ZVPlatformViewScreen> screen) { screen_ = std::move(screen); }

    void didSelectAnnotationView(NVMAnnotationView& v) override {
        if (auto s = screen_.lock()) s->didSelectPlatformView(v);
    }
    void didSelectAnnotationCallout(NVMAnnotationView& v) override {
        if (auto s = screen_.lock()) s->didSelectPlatformCallout(v);
    }
    void didDisplayAnnotationCallout(NVMAnnotationView& v) override {
        if (auto s = screen_.lock()) s->platformCalloutDisplayed(v);
    }
    void annotationViewLeftAccessoryControllTapped(NVMAnnotationView& v, ui::View& c) override {
        if (auto s = screen_.lock()) s->platformStarTapped(v, c);
    }
    void annotationViewRightAccessoryControllTapped(NVMAnnotationView& v, ui::View&) override {
        if (auto s = screen_.lock()) s->platformRouteTapped(v);
    }

  private:
    std::weak_ptr<ZVPlatformViewScreen> screen_;
};

// The user's position's view, lent to a screen's relay while the screen shows: whom it spoke to
// before is kept and given it back when the screen goes.
class ZVUserLocationViewLoan {
  public:
    void take(NVMMapViewInternal& map, NVMAnnotationViewDelegate* relay) {
        auto user = map.userLocationView();
        if (!user) return;
        if (user->delegate() != relay) before_ = user->delegate();
        user->setDelegate(relay);
    }
    // The view given back; none when it was not the relay's.
    std::shared_ptr<NVMAnnotationView> giveBack(NVMMapViewInternal& map,
                                                NVMAnnotationViewDelegate* relay) {
        auto user = map.userLocationView();
        if (!user || user->delegate() != relay) return nullptr;
        user->setDelegate(before_);
        before_ = nullptr;
        return user;
    }

  private:
    NVMAnnotationViewDelegate* before_ = nullptr;
};
