#include "app/Favourites/ZVFavouritesManager.h"

namespace {

constexpr int kDeletedStatus = 1;

ZVFavouriteMyPlacePtr copyOf(const ZVFavouriteMyPlacePtr& p) {
    return p ? std::make_shared<ZVFavouriteMyPlace>(*p) : nullptr;
}

std::shared_ptr<ZVFavourite> rowOf(const ZVFavouriteMyPlacePtr& p) {
    if (!p) return nullptr;
    auto row = std::make_shared<ZVFavourite>();
    row->dataId = p->dataId();
    row->caption = p->caption();
    row->address = p->address();
    row->type = ZVFavourite::kHomeOrCompany;
    row->placeType = p->placeType();
    return row;
}

}  // namespace

ZVFavouritesManager& ZVFavouritesManager::sharedInstance() {
    static auto* manager = new ZVFavouritesManager;
    return *manager;
}

bool ZVFavouritesManager::isFavourite(const ZVFavourite& row) const {
    for (const auto& r : rows_) {
        if (r.status == kDeletedStatus || r.type == ZVFavourite::kHomeOrCompany) continue;
        if (!row.dataId.empty() && r.dataId == row.dataId) return true;
    }
    return false;
}

ZVFavouriteMyPlacePtr ZVFavouritesManager::home() const {
    return copyOf(home_);
}
ZVFavouriteMyPlacePtr ZVFavouritesManager::company() const {
    return copyOf(company_);
}
void ZVFavouritesManager::setHome(const ZVFavouriteMyPlacePtr& p) {
    home_ = copyOf(p);
}
void ZVFavouritesManager::setCompany(const ZVFavouriteMyPlacePtr& p) {
    company_ = copyOf(p);
}
std::shared_ptr<ZVFavourite> ZVFavouritesManager::homeFavourite() const {
    return rowOf(home_);
}
std::shared_ptr<ZVFavourite> ZVFavouritesManager::companyFavourite() const {
    return rowOf(company_);
}

void ZVFavouritesManager::reset() {
    rows_.clear();
    home_.reset();
    company_.reset();
}

ZVFavoriteMap& ZVFavoriteMap::sharedInstance() {
    static auto* map = new ZVFavoriteMap;
    return *map;
}
