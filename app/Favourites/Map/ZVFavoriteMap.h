#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/Favourites/Map/ZVFavoritePinIndex.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Route/ZVAnnotationView.h"

class NVMMapViewInternal;
class ZVCalloutAnnotationView;
struct ZVFavourite;

// The screen that is the shared map's delegate takes the pins' events.
class ZVFavoriteMapDelegate : public ZVAnnotationViewDelegate {};

// What the pins take from the shell: the shared map view and the looks of a favourite's
// callout and of a plain place's callout.
struct ZVFavoriteMapEnvironment {
    using Style = std::function<void(QMAnnotationView&, const ZVFavourite&)>;
    std::function<std::shared_ptr<NVMMapViewInternal>()> mapView;
    Style favoriteStyle;
    Style normalStyle;

    static void install(ZVFavoriteMapEnvironment environment);
    static const ZVFavoriteMapEnvironment& current();
};

// The user's saved places, marked points, home and work as pins on the shared map view, so
// every map screen shows them. It follows the favourites manager and the account. Pins change
// on the main thread only: whatever reaches it elsewhere is moved there first.
// A store may hold tens of thousands of places: the current set is read on another thread into
// an index of where they lie, and a pin is made only for a place in or near the map's visible
// rectangle (of places whose pins would cover one another at the map's scale, for the newest),
// made when the map comes to it and dropped when it leaves. Home and work always have theirs
// while in view.
class ZVFavoriteMap : public ZVFavouritesManagerDelegate,
                      public std::enable_shared_from_this<ZVFavoriteMap> {
  public:
    static constexpr const char* kReuseIdentifier = "favourite.identifier";
    static constexpr int kPlainCalloutTag = 9876;
    static constexpr double kNavButtonWidth = 38;
    static constexpr double kNavButtonHeight = 59;
    // The room a pin takes on the screen, in points.
    static constexpr double kPinRoomPoints = 48;
    // Pins are made this share of the visible size beyond each edge, so a moving map finds
    // them there.
    static constexpr double kAheadShare = 0.5;

    // Made on first use; takes the environment's map view, follows the manager and the
    // account notifications, and shows the current set.
    static ZVFavoriteMap& sharedInstance();
    ~ZVFavoriteMap() override;

    void setDelegate(std::weak_ptr<ZVFavoriteMapDelegate> d);
    std::shared_ptr<ZVFavoriteMapDelegate> delegate() const { return delegate_.lock(); }

    // Types 3 to 5 get no pin; a pin of the same place (or the same one of home and work) is
    // replaced.
    void addFavourite(const ZVFavourite& favourite);
    void addFavourites(const std::vector<std::shared_ptr<ZVFavourite>>& favourites);
    void removeFavorite(const ZVFavourite& favourite);
    void removeAllFavirtes();
    // The account's listed places when logged in, else those not yet synchronised.
    void showFavourites();
    void validNavFavoriteViews();
    void invalidNavFavoriteViews();
    std::shared_ptr<ZVAnnotationView> QMAnnotaitonForFavor(const ZVFavourite& favourite) const;

    // The pins made now: those on show, in the order they were made.
    const std::vector<std::shared_ptr<ZVAnnotationView>>& favoritePois() const { return pins_; }
    // How many places of the current set there are, with or without a pin made.
    size_t favouriteCount() const;
    // While the current set is being read.
    bool loading() const { return loading_; }
    const std::shared_ptr<ZVCalloutAnnotationView>& currentSelectedView() const {
        return currentSelectedView_;
    }
    void setCurrentSelectedView(std::shared_ptr<ZVCalloutAnnotationView> view);
    // A map screen tells of every callout that closed: when it was the plain callout left by a
    // removed favourite, nothing is open any more for a new save of that place to take over.
    void calloutDidClose(const QMAnnotationView& view);

    void collectFavourite(const ZVFavourite& f, bool success) override;
    void cancelCollectFavourite(const ZVFavourite& f, bool success) override;
    void userLogin();
    void userEnroll() { userLogin(); }
    void userLogout();

    // A new shared map view (the first, or one made after the old was dropped) gets the pins.
    void followMapView();
    // For a new process in tests: the pins go, the map view, the observers and the current
    // set are taken again.
    void reset();

  private:
    class Relay;
    struct Loaded;
    ZVFavoriteMap();
    void start();
    std::shared_ptr<ZVAnnotationView> makePin(const ZVFavourite& favourite);
    void place(const std::shared_ptr<ZVAnnotationView>& pin);
    void unpin(const std::shared_ptr<ZVAnnotationView>& pin);
    void turnIntoPlainCallout(const std::shared_ptr<ZVAnnotationView>& pin);
    void reload(bool loggedIn);
    void install(uint64_t generation, Loaded loaded);
    // Forgets the place (and drops its pin) that a new one of this favourite replaces.
    void forgetSame(const ZVFavourite& favourite);
    void forget(const std::string& dataId);
    // The rectangle pins are made for, in map points, and a pin's room there; none without a
    // map of some size.
    bool viewRect(ZVFavoritePinIndex::Rect& rect, double& cell) const;
    // Makes the pins the map shows now and drops those it no longer does.
    void refreshShown();
    void scheduleRefresh();
    void noteChangesSoon();
    void observeMap();
    std::shared_ptr<ZVAnnotationView> pinOf(const std::string& dataId) const;
    bool keepsOpen(const ZVAnnotationView& pin) const;

    std::shared_ptr<NVMMapViewInternal> map() const { return mapView_.lock(); }

    // The application delegate keeps the map view.
    std::weak_ptr<NVMMapViewInternal> mapView_;
    std::vector<std::shared_ptr<ZVAnnotationView>> pins_;
    std::unordered_map<std::string, std::shared_ptr<ZVAnnotationView>> pinById_;
    // Where the places of the current set lie; home and work apart (home first), one each.
    ZVFavoritePinIndex index_;
    std::array<std::optional<ZVFavourite>, 2> myPlaces_;
    // The records given while running, so their pins need not read them back.
    std::unordered_map<std::string, ZVFavourite> given_;
    // Changes made while the current set was being read, made again over what was read.
    std::vector<std::string> givenSinceLoad_;
    std::unordered_set<std::string> forgottenSinceLoad_;
    uint64_t loadGeneration_ = 0;
    // The person's saves and removals so far: the store's notes wait for the last of a run.
    uint64_t changes_ = 0;
    bool loading_ = false;
    bool refreshPending_ = false;
    // Whether the callouts have navigate buttons, once a screen said so.
    std::optional<bool> navButtons_;
    // Pins asked for by id: they stay until the map has shown them once.
    std::unordered_set<std::string> held_;
    std::weak_ptr<NVMMapViewInternal> observed_;
    uint64_t cameraToken_ = 0;
    std::weak_ptr<ZVFavoriteMapDelegate> delegate_;
    // The pins' delegate: it passes their events to whichever screen is the delegate now.
    std::shared_ptr<Relay> relay_;
    std::shared_ptr<ZVCalloutAnnotationView> currentSelectedView_;
    std::string currentSelectedDataId_;
    std::vector<uint64_t> observers_;
};
