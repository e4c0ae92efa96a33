#include "app/Favourites/Map/ZVFavoriteMap.h"

#include <algorithm>
#include <chrono>

#include "Common/Model/ZVFavourite.h"
#include "Common/UI/UIKitExtensions.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Route/ZVCalloutAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Log.h"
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

// Home is the first of the two, work the second.
size_t myPlaceSlot(const ZVFavourite& f) {
    return favourite::placeType(f) == 0 ? 0 : 1;
}

// Past this many places in view, pins that would cover one another show the newest only.
constexpr size_t kPinBudget = 300;
// How long after the last save or removal the store's notes are brought up to date.
constexpr double kNotesAfterSeconds = 3;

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
    bool annotationViewHearsShare(const ZVAnnotationView& v) const override {
        const auto d = owner_.delegate();
        return d && d->annotationViewHearsShare(v);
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
    observeMap();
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

void ZVFavoriteMap::observeMap() {
    if (auto old = observed_.lock()) old->unobserveVisibleMapRect(cameraToken_);
    observed_.reset();
    cameraToken_ = 0;
    auto m = map();
    if (!m) return;
    std::weak_ptr<ZVFavoriteMap> weak = weak_from_this();
    cameraToken_ = m->observeVisibleMapRect([weak] {
        if (auto self = weak.lock()) self->scheduleRefresh();
    });
    observed_ = m;
}

void ZVFavoriteMap::reset() {
    removeAllFavirtes();
    currentSelectedView_.reset();
    currentSelectedDataId_.clear();
    delegate_.reset();
    navButtons_.reset();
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

struct ZVFavoriteMap::Loaded {
    ZVFavoritePinIndex index;
    std::array<std::optional<ZVFavourite>, 2> myPlaces;
};

// The current set is read away from the main thread, only the places' positions (the store
// reads them out of the records without decoding them); the records of the pins on show are
// read again when they are made.
void ZVFavoriteMap::reload(bool loggedIn) {
    const uint64_t generation = ++loadGeneration_;
    loading_ = true;
    givenSinceLoad_.clear();
    forgottenSinceLoad_.clear();
    std::weak_ptr<ZVFavoriteMap> weak = weak_from_this();
    dispatch::globalQueue(dispatch::Priority::kBackground).async([weak, generation, loggedIn] {
        auto loaded = std::make_shared<Loaded>();
        const auto started = std::chrono::steady_clock::now();
        ZVFavouritesManager::whileShared([&loaded, loggedIn](ZVFavouritesManager& manager) {
            // The places' list becomes the index's own: a launch touches it once.
            auto pins = manager.database().placedPins(!loggedIn);
            // As when added one by one in order: a later home replaces an earlier.
            for (const auto& record : pins.myPlaces)
                loaded->myPlaces[myPlaceSlot(*record)] = *record;
            loaded->index.assign(std::move(pins.spots));
        });
        ns::Log::debug("Favourite pins: " + std::to_string(loaded->index.size()) +
                       " places read in " +
                       std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - started)
                                          .count()) +
                       " ms");
        dispatch::mainQueue().async([weak, generation, loaded] {
            if (auto self = weak.lock()) self->install(generation, std::move(*loaded));
        });
    });
}

void ZVFavoriteMap::install(uint64_t generation, Loaded loaded) {
    if (generation != loadGeneration_) return;
    loading_ = false;
    index_ = std::move(loaded.index);
    myPlaces_ = std::move(loaded.myPlaces);
    // What was saved and removed while the set was read counts over what was read.
    for (const auto& id : forgottenSinceLoad_) {
        index_.remove(id);
        for (auto& slot : myPlaces_)
            if (slot && slot->dataId == id) slot.reset();
    }
    for (const auto& id : givenSinceLoad_) {
        auto it = given_.find(id);
        if (it == given_.end()) continue;
        const ZVFavourite& f = it->second;
        const CoordPtr c = favourite::coordinate(f);
        if (!c) continue;
        if (f.type == ZVFavourite::kHomeOrCompany)
            myPlaces_[myPlaceSlot(f)] = f;
        else
            index_.put({f.dataId, c->x(), c->y(), index_.newestOrder() + 1});
    }
    givenSinceLoad_.clear();
    forgottenSinceLoad_.clear();
    refreshShown();
}

size_t ZVFavoriteMap::favouriteCount() const {
    size_t n = index_.size();
    for (const auto& slot : myPlaces_)
        if (slot) ++n;
    return n;
}

void ZVFavoriteMap::addFavourites(const std::vector<std::shared_ptr<ZVFavourite>>& favourites) {
    for (const auto& f : favourites)
        if (f) addFavourite(*f);
}

bool ZVFavoriteMap::viewRect(ZVFavoritePinIndex::Rect& rect, double& cell) const {
    auto m = map();
    if (!m) return false;
    const ui::Rect bounds = m->bounds();
    if (bounds.width <= 0 || bounds.height <= 0) return false;
    const NVMMapRect visible = m->visiableMapRect();
    if (NVMMapRectIsNull(visible) || !(visible.size.width > 0) || !(visible.size.height > 0))
        return false;
    const double aheadX = visible.size.width * kAheadShare;
    const double aheadY = visible.size.height * kAheadShare;
    rect = {visible.origin.x - aheadX, visible.origin.y - aheadY,
            visible.origin.x + visible.size.width + aheadX,
            visible.origin.y + visible.size.height + aheadY};
    cell = kPinRoomPoints * visible.size.width / bounds.width;
    return true;
}

void ZVFavoriteMap::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    std::weak_ptr<ZVFavoriteMap> weak = weak_from_this();
    dispatch::mainQueue().async([weak] {
        if (auto self = weak.lock()) self->refreshShown();
    });
}

bool ZVFavoriteMap::keepsOpen(const ZVAnnotationView& pin) const {
    auto m = map();
    const auto shown = m ? m->calloutShownAnnotation() : nullptr;
    return shown && shown.get() == static_cast<const NVMAnnotation*>(&pin);
}

std::shared_ptr<ZVAnnotationView> ZVFavoriteMap::pinOf(const std::string& dataId) const {
    auto it = pinById_.find(dataId);
    return it == pinById_.end() ? nullptr : it->second;
}

void ZVFavoriteMap::refreshShown() {
    refreshPending_ = false;
    ZVFavoritePinIndex::Rect rect;
    double cell = 0;
    if (!viewRect(rect, cell)) return;
    // Every place in view has its pin while they are few; past that, places whose pins would
    // cover one another show the newest one's.
    auto spots = index_.shown(rect, 0, kPinBudget);
    if (spots.empty()) spots = index_.shown(rect, cell);
    std::vector<std::string> wanted;
    wanted.reserve(spots.size() + 2);
    for (const auto* spot : spots) wanted.push_back(spot->dataId);
    for (const auto& slot : myPlaces_) {
        if (!slot) continue;
        const CoordPtr c = favourite::coordinate(*slot);
        if (c && rect.contains(c->x(), c->y())) wanted.push_back(slot->dataId);
    }
    const std::unordered_set<std::string> wantedSet(wanted.begin(), wanted.end());
    std::erase_if(held_, [&wantedSet](const std::string& id) { return wantedSet.count(id) != 0; });
    for (const auto& pin : std::vector(pins_)) {
        const ZVFavourite* f = favouriteOf(*pin);
        const std::string id = f ? f->dataId : std::string();
        if (wantedSet.count(id) || held_.count(id) || keepsOpen(*pin)) continue;
        unpin(pin);
    }
    // The records of the new pins: those given while running are at hand, the rest are read.
    std::vector<ZVFavourite> records;
    std::vector<std::string> toRead;
    for (const auto& id : wanted) {
        if (pinById_.count(id)) continue;
        if (auto it = given_.find(id); it != given_.end()) {
            records.push_back(it->second);
            continue;
        }
        bool mine = false;
        for (const auto& slot : myPlaces_)
            if (slot && slot->dataId == id) {
                records.push_back(*slot);
                mine = true;
            }
        if (!mine) toRead.push_back(id);
    }
    if (!toRead.empty())
        for (const auto& f : ZVFavouritesManager::sharedInstance().favouritesWithDataIds(toRead))
            records.push_back(*f);
    for (const auto& f : records)
        if (!pinById_.count(f.dataId))
            if (auto pin = makePin(f)) place(pin);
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
    if (navButtons_) {
        if (*navButtons_)
            pin->setRightCalloutAccessoryMaker(navigateButton);
        else
            pin->setRightCalloutAccessoryView(nullptr);
    }
    return pin;
}

void ZVFavoriteMap::unpin(const std::shared_ptr<ZVAnnotationView>& pin) {
    pin->setDelegate(nullptr);
    if (auto m = map()) m->removeAnnotationView(pin);
    std::erase(pins_, pin);
    if (const ZVFavourite* f = favouriteOf(*pin)) {
        auto it = pinById_.find(f->dataId);
        if (it != pinById_.end() && it->second == pin) pinById_.erase(it);
    }
}

void ZVFavoriteMap::place(const std::shared_ptr<ZVAnnotationView>& pin) {
    if (auto m = map()) m->insertAnnotationView(pin);
    pins_.push_back(pin);
    if (const ZVFavourite* f = favouriteOf(*pin)) pinById_[f->dataId] = pin;
}

void ZVFavoriteMap::forget(const std::string& dataId) {
    index_.remove(dataId);
    for (auto& slot : myPlaces_)
        if (slot && slot->dataId == dataId) slot.reset();
    given_.erase(dataId);
    held_.erase(dataId);
    if (loading_) forgottenSinceLoad_.insert(dataId);
}

void ZVFavoriteMap::forgetSame(const ZVFavourite& favourite) {
    std::vector<std::string> ids = {favourite.dataId};
    if (favourite.type == ZVFavourite::kHomeOrCompany)
        if (const auto& slot = myPlaces_[myPlaceSlot(favourite)]) ids.push_back(slot->dataId);
    for (const auto& id : ids) {
        forget(id);
        if (auto pin = pinOf(id)) unpin(pin);
    }
}

void ZVFavoriteMap::addFavourite(const ZVFavourite& favourite) {
    if (!showsPin(favourite)) return;
    forgetSame(favourite);
    const CoordPtr at = favourite::coordinate(favourite);
    if (!at) return;
    given_[favourite.dataId] = favourite;
    if (loading_) givenSinceLoad_.push_back(favourite.dataId);
    if (favourite.type == ZVFavourite::kHomeOrCompany)
        myPlaces_[myPlaceSlot(favourite)] = favourite;
    else
        index_.put({favourite.dataId, at->x(), at->y(), index_.newestOrder() + 1});

    const bool reopens = currentSelectedView_ && currentSelectedDataId_ == favourite.dataId;
    ZVFavoritePinIndex::Rect rect;
    double cell = 0;
    const bool inView = viewRect(rect, cell) && rect.contains(at->x(), at->y());
    if (!reopens && !inView) return;
    auto pin = makePin(favourite);
    if (!pin) return;

    auto open = currentSelectedView_;
    if (!open || currentSelectedDataId_ != favourite.dataId) {
        place(pin);
        // A crowd this pin joins may now show it alone.
        return scheduleRefresh();
    }
    // The place whose pin was taken away while its callout stayed open is saved again: the
    // open callout's star turns yellow, then the pin takes its place with its own callout.
    if (!open->leftCalloutAccessoryView()) pin->setLeftCalloutAccessoryView(nullptr);
    if (!open->rightCalloutAccessoryView()) pin->setRightCalloutAccessoryView(nullptr);
    auto finish = [self = shared_from_this(), open, pin, id = favourite.dataId] {
        // The map may have made the place's pin meanwhile: this one, with the callout, stays.
        if (auto made = self->pinOf(id); made && made != pin) self->unpin(made);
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
    auto pin = pinOf(favourite.dataId);
    forget(favourite.dataId);
    if (!pin) return;
    if (keepsOpen(*pin)) return turnIntoPlainCallout(pin);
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
    pinById_.clear();
    index_.clear();
    for (auto& slot : myPlaces_) slot.reset();
    given_.clear();
    held_.clear();
    givenSinceLoad_.clear();
    forgottenSinceLoad_.clear();
    // A set still being read is not shown any more.
    ++loadGeneration_;
    loading_ = false;
}

void ZVFavoriteMap::validNavFavoriteViews() {
    navButtons_ = true;
    for (const auto& pin : pins_) pin->setRightCalloutAccessoryMaker(navigateButton);
}

void ZVFavoriteMap::invalidNavFavoriteViews() {
    navButtons_ = false;
    for (const auto& pin : pins_) pin->setRightCalloutAccessoryView(nullptr);
}

std::shared_ptr<ZVAnnotationView> ZVFavoriteMap::QMAnnotaitonForFavor(
    const ZVFavourite& favourite) const {
    if (auto pin = pinOf(favourite.dataId)) return pin;
    // A place off the map gets its pin now, to be shown where it is: it stays until the map has
    // shown it once.
    auto* self = const_cast<ZVFavoriteMap*>(this);
    const bool known = index_.find(favourite.dataId) ||
                       std::any_of(myPlaces_.begin(), myPlaces_.end(), [&](const auto& slot) {
                           return slot && slot->dataId == favourite.dataId;
                       });
    if (!known) return nullptr;
    std::optional<ZVFavourite> record;
    if (auto it = given_.find(favourite.dataId); it != given_.end()) record = it->second;
    for (const auto& slot : myPlaces_)
        if (!record && slot && slot->dataId == favourite.dataId) record = *slot;
    if (!record) {
        auto read = ZVFavouritesManager::sharedInstance().favouriteWithDataId(favourite.dataId);
        if (!read) return nullptr;
        record = *read;
    }
    auto pin = self->makePin(*record);
    if (!pin) return nullptr;
    self->held_.insert(favourite.dataId);
    self->place(pin);
    return pin;
}

void ZVFavoriteMap::collectFavourite(const ZVFavourite& f, bool success) {
    if (!success) return;
    onMain([self = shared_from_this(), f] {
        self->addFavourite(f);
        self->noteChangesSoon();
    });
}

void ZVFavoriteMap::cancelCollectFavourite(const ZVFavourite& f, bool) {
    onMain([self = shared_from_this(), f] {
        self->removeFavorite(f);
        self->noteChangesSoon();
    });
}

// Once the person's saves and removals stop for a while, the store's notes are brought up to
// date away from the main thread: the next launch then neither checks the file whole nor reads
// every record for the pins, which a long list makes the longest part of a launch.
void ZVFavoriteMap::noteChangesSoon() {
    const uint64_t change = ++changes_;
    std::weak_ptr<ZVFavoriteMap> weak = weak_from_this();
    dispatch::mainQueue().after(kNotesAfterSeconds, [weak, change] {
        auto self = weak.lock();
        if (!self || change != self->changes_) return;
        const bool loggedIn = ZVAccountCenter::sharedInstance().isLogin();
        dispatch::globalQueue(dispatch::Priority::kBackground).async([loggedIn] {
            ZVFavouritesManager::whileShared([loggedIn](ZVFavouritesManager& manager) {
                manager.database().bringNotesUpToDate(!loggedIn);
            });
        });
    });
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
