#include "app/Favourites/Map/ZVFavoriteMap.h"

#include <algorithm>

#include "Common/Model/ZVFavourite.h"
#include "Common/UI/UIKitExtensions.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Route/ZVCalloutAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

namespace {

ZVFavoriteMapEnvironment& environment() {
    static auto* e = new ZVFavoriteMapEnvironment;
    return *e;
}

const ZVFavourite* favouriteOf(const QMAnnotationView& pin) {
    return std::any_cast<ZVFavourite>(&pin.data);
}

bool showsPin(const ZVFavourite& f) {
    return f.type == ZVFavourite::kPlace || f.type == ZVFavourite::kMarker ||
           f.type == ZVFavourite::kHomeOrCompany;
}

// Home and work are one pin each, whatever their data ids.
bool samePin(const ZVFavourite& shown, const ZVFavourite& f) {
    if (shown.dataId == f.dataId) return true;
    return shown.type == ZVFavourite::kHomeOrCompany && f.type == ZVFavourite::kHomeOrCompany &&
           favourite::placeType(shown) == favourite::placeType(f);
}

std::shared_ptr<gfx::Image> image(const char* name) {
    return UIImageCommonExtension::imageWithName(name);
}

std::shared_ptr<ui::View> navigateButton() {
    auto button = ui::Button::make();
    button->setBounds({0, 0, ZVFavoriteMap::kNavButtonWidth, ZVFavoriteMap::kNavButtonHeight});
    button->setImage(image("nav_right_normal_view.png"), ui::control::kNormal);
    button->setImage(image("nav_right_highlight_view.png"), ui::control::kHighlighted);
    auto separator = std::make_shared<ui::ImageView>(image("seperator_popwin.png"));
    const double width = separator->image() ? separator->image()->size().width : 0;
    separator->setFrame({0, 8.5, width, ZVFavoriteMap::kNavButtonHeight - 17});
    button->addSubview(separator);
    return button;
}

// Runs `fn` now on the main thread, or posts it there.
void onMain(std::function<void()> fn) {
    if (ns::isMainThread())
        fn();
    else
        ns::performOnMain(std::move(fn));
}

}  // namespace

void ZVFavoriteMapEnvironment::install(ZVFavoriteMapEnvironment e) {
    environment() = std::move(e);
}

const ZVFavoriteMapEnvironment& ZVFavoriteMapEnvironment::current() {
    return environment();
}

// Passes each pin event to the delegate of the moment; a screen that is gone hears nothing.
class ZVFavoriteMap::Relay : public ZVAnnotationViewDelegate {
  public:
    explicit Relay(ZVFavoriteMap& owner) : owner_(owner) {}
    void didSelectAnnotationView(QMAnnotationView& v) override {
        if (auto d = owner_.delegate()) d->didSelectAnnotationView(v);
    }
    void didDeselectAnnotationView(QMAnnotationView& v) override {
        if (auto d = owner_.delegate()) d->didDeselectAnnotationView(v);
    }
    void didSelectAnnotationCallout(QMAnnotationView& v) override {
        if (auto d = owner_.delegate()) d->didSelectAnnotationCallout(v);
    }
    void didDisplayAnnotationCallout(QMAnnotationView& v) override {
        if (auto d = owner_.delegate()) d->didDisplayAnnotationCallout(v);
    }
    void didDismissAnnotationCallout(QMAnnotationView& v) override {
        if (auto d = owner_.delegate()) d->didDismissAnnotationCallout(v);
    }
    void annotationViewLeftAccessoryControllTapped(QMAnnotationView& v, ui::View& s) override {
        if (auto d = owner_.delegate()) d->annotationViewLeftAccessoryControllTapped(v, s);
    }
    void annotationViewRightAccessoryControllTapped(QMAnnotationView& v, ui::View& s) override {
        if (auto d = owner_.delegate()) d->annotationViewRightAccessoryControllTapped(v, s);
    }
    void annotationViewShare(ZVAnnotationView& v, ui::View& s) override {
        if (auto d = owner_.delegate()) d->annotationViewShare(v, s);
    }

  private:
    ZVFavoriteMap& owner_;
};

ZVFavoriteMap::ZVFavoriteMap() : relay_(std::make_shared<Relay>(*this)) {}

ZVFavoriteMap::~ZVFavoriteMap() {
    for (auto token : observers_) ns::NotificationCenter::defaultCenter().remove(token);
}

ZVFavoriteMap& ZVFavoriteMap::sharedInstance() {
    static auto* held = [] {
        auto* map = new std::shared_ptr<ZVFavoriteMap>(new ZVFavoriteMap);
        (*map)->start();
        return map;
    }();
    return **held;
}

void ZVFavoriteMap::start() {
    mapView_ = environment().mapView ? environment().mapView() : nullptr;
    ZVFavouritesManager::sharedInstance().addObserver(shared_from_this());
    showFavourites();
    auto& centre = ns::NotificationCenter::defaultCenter();
    observers_ = {
        centre.addObserver(
            kNotifyLogin, nullptr, [this](const auto&) { userLogin(); }, this),
        centre.addObserver(
            kNotifyUserEnroll, nullptr, [this](const auto&) { userEnroll(); }, this),
        centre.addObserver(
            kNotifyLogout, nullptr, [this](const auto&) { userLogout(); }, this),
    };
}

void ZVFavoriteMap::reset() {
    removeAllFavirtes();
    currentSelectedView_.reset();
    currentSelectedDataId_.clear();
    delegate_.reset();
    for (auto token : observers_) ns::NotificationCenter::defaultCenter().remove(token);
    observers_.clear();
    ZVFavouritesManager::sharedInstance().removeObserver(shared_from_this());
    start();
}

void ZVFavoriteMap::followMapView() {
    auto now = environment().mapView ? environment().mapView() : nullptr;
    if (now && now != map()) reset();
}

void ZVFavoriteMap::setDelegate(std::weak_ptr<ZVFavoriteMapDelegate> d) {
    delegate_ = std::move(d);
}

void ZVFavoriteMap::setCurrentSelectedView(std::shared_ptr<ZVCalloutAnnotationView> view) {
    currentSelectedView_ = std::move(view);
    if (!currentSelectedView_) currentSelectedDataId_.clear();
}

void ZVFavoriteMap::showFavourites() {
    reload(ZVAccountCenter::sharedInstance().isLogin());
}

void ZVFavoriteMap::reload(bool loggedIn) {
    auto& manager = ZVFavouritesManager::sharedInstance();
    addFavourites(loggedIn ? manager.addressFavourites() : manager.synchronizeFavourites());
}

void ZVFavoriteMap::addFavourites(const std::vector<std::shared_ptr<ZVFavourite>>& favourites) {
    for (const auto& f : favourites)
        if (f) addFavourite(*f);
}

std::shared_ptr<ZVAnnotationView> ZVFavoriteMap::makePin(const ZVFavourite& favourite) {
    const CoordPtr at = favourite::coordinate(favourite);
    if (!at) return nullptr;
    auto pin = std::make_shared<ZVAnnotationView>(at->mapPoint(), kReuseIdentifier);
    pin->setTopImage(image("route_share.png"));
    pin->setTopImageHighlighted(image("route_share_h.png"));
    pin->setDelegate(relay_.get());
    pin->data = favourite;
    if (environment().favoriteStyle) environment().favoriteStyle(*pin, favourite);
    pin->setCenterOffset({0, 0});
    // Home and work are cleared on the home page, not from their pins.
    if (favourite.type == ZVFavourite::kHomeOrCompany) pin->setLeftCalloutAccessoryView(nullptr);
    return pin;
}

void ZVFavoriteMap::unpin(const std::shared_ptr<ZVAnnotationView>& pin) {
    pin->setDelegate(nullptr);
    if (auto m = map()) m->removeAnnotationView(pin);
    std::erase(pins_, pin);
}

void ZVFavoriteMap::place(const std::shared_ptr<ZVAnnotationView>& pin) {
    if (auto m = map()) m->insertAnnotationView(pin);
    pins_.push_back(pin);
}

void ZVFavoriteMap::addFavourite(const ZVFavourite& favourite) {
    if (!showsPin(favourite)) return;
    const auto shown = pins_;
    for (const auto& pin : shown) {
        const ZVFavourite* f = favouriteOf(*pin);
        if (f && samePin(*f, favourite)) {
            unpin(pin);
            break;
        }
    }
    auto pin = makePin(favourite);
    if (!pin) return;

    auto open = currentSelectedView_;
    if (!open || currentSelectedDataId_ != favourite.dataId) return place(pin);
    // The place whose pin was taken away while its callout stayed open is saved again: the
    // open callout's star turns yellow, then the pin takes its place with its own callout.
    if (!open->leftCalloutAccessoryView()) pin->setLeftCalloutAccessoryView(nullptr);
    if (!open->rightCalloutAccessoryView()) pin->setRightCalloutAccessoryView(nullptr);
    auto finish = [self = shared_from_this(), open, pin] {
        if (self->currentSelectedView_ != open) return self->place(pin);
        auto m = self->map();
        if (m) {
            m->dismissCallout();
            m->removeAnnotationView(open);
        }
        self->setCurrentSelectedView(nullptr);
        self->place(pin);
        if (m) m->selectAnnotationView(pin);
    };
    if (auto star = std::dynamic_pointer_cast<ZVCollectView>(open->leftCalloutAccessoryView()))
        star->changeToYellowAnimate(true, finish);
    else
        finish();
}

void ZVFavoriteMap::calloutDidClose(const QMAnnotationView& view) {
    if (currentSelectedView_ &&
        static_cast<const QMAnnotationView*>(currentSelectedView_.get()) == &view)
        setCurrentSelectedView(nullptr);
}

void ZVFavoriteMap::removeFavorite(const ZVFavourite& favourite) {
    auto found = std::find_if(pins_.begin(), pins_.end(), [&](const auto& pin) {
        const ZVFavourite* f = favouriteOf(*pin);
        return f && f->dataId == favourite.dataId;
    });
    if (found == pins_.end()) return;
    auto pin = *found;
    auto m = map();
    const auto shown = m ? m->calloutShownAnnotation() : nullptr;
    const bool open = shown && shown.get() == static_cast<NVMAnnotation*>(pin.get());
    if (open) return turnIntoPlainCallout(pin);
    unpin(pin);
}

// The user removed the favourite from its open callout: the callout stays, as a plain
// place's with a white star, so the place can be saved again from it.
void ZVFavoriteMap::turnIntoPlainCallout(const std::shared_ptr<ZVAnnotationView>& pin) {
    const NVMMapPoint at = pin->mapPoint().value_or(NVMMapPoint{0, 0});
    auto view = std::make_shared<ZVCalloutAnnotationView>(map().get(), at);
    view->setTopImage(image("route_share.png"));
    view->setTopImageHighlighted(image("route_share_h.png"));
    view->tag = kPlainCalloutTag;
    const ZVFavourite* f = favouriteOf(*pin);
    currentSelectedView_ = view;
    currentSelectedDataId_ = f ? f->dataId : std::string();
    pin->setImage(nullptr);
    auto finish = [self = shared_from_this(), pin, view, record = f ? *f : ZVFavourite{}] {
        view->setDisplayWithAnimation(false);
        view->data = pin->data;
        view->setDelegate(self->relay_.get());
        if (environment().normalStyle) environment().normalStyle(*view, record);
        if (!pin->leftCalloutAccessoryView()) view->setLeftCalloutAccessoryView(nullptr);
        if (!pin->rightCalloutAccessoryView()) view->setRightCalloutAccessoryView(nullptr);
        if (auto m = self->map()) m->addAnnotationView(view);
        self->unpin(pin);
    };
    if (auto star = std::dynamic_pointer_cast<ZVCollectView>(pin->leftCalloutAccessoryView()))
        star->changeToWhiteAnimate(true, finish);
    else
        finish();
}

void ZVFavoriteMap::removeAllFavirtes() {
    const auto shown = pins_;
    for (const auto& pin : shown) unpin(pin);
    pins_.clear();
}

void ZVFavoriteMap::validNavFavoriteViews() {
    for (const auto& pin : pins_) pin->setRightCalloutAccessoryView(navigateButton());
}

void ZVFavoriteMap::invalidNavFavoriteViews() {
    for (const auto& pin : pins_) pin->setRightCalloutAccessoryView(nullptr);
}

std::shared_ptr<ZVAnnotationView> ZVFavoriteMap::QMAnnotaitonForFavor(
    const ZVFavourite& favourite) const {
    for (const auto& pin : pins_) {
        const ZVFavourite* f = favouriteOf(*pin);
        if (f && f->dataId == favourite.dataId) return pin;
    }
    return nullptr;
}

void ZVFavoriteMap::collectFavourite(const ZVFavourite& f, bool success) {
    if (!success) return;
    onMain([self = shared_from_this(), f] { self->addFavourite(f); });
}

void ZVFavoriteMap::cancelCollectFavourite(const ZVFavourite& f, bool) {
    onMain([self = shared_from_this(), f] { self->removeFavorite(f); });
}

void ZVFavoriteMap::userLogin() {
    onMain([self = shared_from_this()] {
        self->removeAllFavirtes();
        self->reload(true);
    });
}

void ZVFavoriteMap::userLogout() {
    onMain([self = shared_from_this()] {
        self->removeAllFavirtes();
        self->reload(false);
    });
}
