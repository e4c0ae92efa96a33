#include "app/Route/NVMMapViewInternalFavourite.h"

#include <algorithm>
#include <map>

#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Route/ZVFavouriteAnnotation.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/dispatch/Queue.h"

namespace {

using Pins = std::vector<std::shared_ptr<ZVFavouriteAnnotation>>;

// The lists by map view. A list is dropped once its map view is gone, so a new map view at the
// same address starts empty.
struct Kept {
    std::weak_ptr<const ui::View> map;
    Pins pins;
};

std::map<const NVMMapViewInternal*, Kept>& lists() {
    static auto* m = new std::map<const NVMMapViewInternal*, Kept>;
    return *m;
}

Pins& pinsOf(const NVMMapViewInternal& map) {
    auto& all = lists();
    std::erase_if(all, [](const auto& entry) { return entry.second.map.expired(); });
    Kept& kept = all[&map];
    if (kept.map.expired()) kept = {map.weak_from_this(), {}};
    return kept.pins;
}

std::shared_ptr<ZVFavouriteAnnotation> pinFor(const std::shared_ptr<ZVFavourite>& f) {
    const CoordPtr at = favourite::coordinate(*f);
    if (!at) return nullptr;
    auto pin = std::make_shared<ZVFavouriteAnnotation>(at->mapPoint());
    pin->setTitle(f->caption);
    pin->setSubtitle(f->address);
    pin->favourite = f;
    return pin;
}

Pins::iterator pinWithDataId(Pins& pins, const std::string& dataId) {
    return std::find_if(pins.begin(), pins.end(),
                        [&](const auto& p) { return p->favourite->dataId == dataId; });
}

}  // namespace

namespace NVMMapViewInternalFavourite {

Pins favorAnnotations(const NVMMapViewInternal& map) {
    return pinsOf(map);
}

void addFavourite(NVMMapViewInternal& map, const std::shared_ptr<ZVFavourite>& favourite) {
    if (!favourite) return;
    Pins pins = pinsOf(map);
    if (auto old = pinWithDataId(pins, favourite->dataId); old != pins.end()) {
        map.removeAnnotation(*old);
        pins.erase(old);
    }
    if (auto pin = pinFor(favourite)) {
        pins.push_back(pin);
        map.addAnnotation(pin);
    }
    pinsOf(map) = std::move(pins);
}

void cancelFavourite(NVMMapViewInternal& map, const std::shared_ptr<ZVFavourite>& favourite) {
    if (!favourite) return;
    Pins& pins = pinsOf(map);
    auto found = pinWithDataId(pins, favourite->dataId);
    if (found == pins.end()) return;
    map.removeAnnotation(*found);
    Pins changed = pins;
    changed.erase(changed.begin() + (found - pins.begin()));
    pins = std::move(changed);
}

void loadFavourites(NVMMapViewInternal& map) {
    std::weak_ptr<NVMMapViewInternal> target =
        std::static_pointer_cast<NVMMapViewInternal>(map.shared_from_this());
    dispatch::globalQueue().async([target] {
        auto& store = ZVFavouritesManager::sharedInstance();
        auto favourites = ZVAccountCenter::sharedInstance().isLogin()
                              ? store.addressFavourites()
                              : store.synchronizeFavourites();
        dispatch::mainQueue().async([target, favourites] {
            auto map = target.lock();
            if (!map) return;
            Pins pins;
            for (const auto& f : favourites) {
                if (auto pin = f ? pinFor(f) : nullptr) {
                    map->addAnnotation(pin);
                    pins.push_back(pin);
                }
            }
            pinsOf(*map) = std::move(pins);
        });
    });
}

void clearFavourites(NVMMapViewInternal& map) {
    Pins& pins = pinsOf(map);
    for (const auto& pin : pins) map.removeAnnotation(pin);
    pins.clear();
}

}  // namespace NVMMapViewInternalFavourite
