#include "app/Home/ZVSmallPoiSearch.h"

#include <stdexcept>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Util/JsonAccess.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Home/QMSmallPointLoader.h"
#include "platform/net/Request.h"

namespace {

std::string moblog() {
    return "moblog=d:" + UIDeviceExtension::keychainUDID() +
           ",u:" + UIApplicationExtension::UVID() + ",pd:" +
           QMJsonText(QMJsonMember(UIApplicationExtension::environments(), "_product.id"))
               .value_or("");
}

}  // namespace

ZVSmallPoiSearch::~ZVSmallPoiSearch() {
    *alive_ = false;
    cancel();
}

void ZVSmallPoiSearch::queryWithTiles(const std::vector<std::shared_ptr<QMTileMetaData>>& tiles,
                                      const std::string& keyword) {
    // Requests of an earlier query would otherwise mix their tiles into this one's answer.
    cancel();
    tiles_ = tiles;
    keyword_ = keyword;
    startQueryWithTiles(tiles, isPetrolKeyword(keyword) ? kPetrolAllKeyword : keyword);
}

void ZVSmallPoiSearch::startQueryWithTiles(
    const std::vector<std::shared_ptr<QMTileMetaData>>& tiles, const std::string& requestKeyword) {
    if (tiles.empty()) throw std::invalid_argument("瓦片不能为空");
    if (requestKeyword.empty()) throw std::invalid_argument("关键字不能为空");
    const std::string document =
        stringByAddingPercentEscapesUsingEncoding(R"({"kw":")" + requestKeyword + R"(","cb":"_"})");
    std::weak_ptr<bool> alive = alive_;
    for (const auto& tile : tiles) {
        if (!tile) continue;
        const std::string key = tile->description() + "_" + requestKeyword;
        auto request = net::Request::create(QMSmallPointLoader::tileURL(*tile, document, false) +
                                            stringByAddingPercentEscapesUsingEncoding(moblog()));
        request->setTimeout(kSmallPointTimeoutSeconds);
        request->setDefaultResponseCharset(net::kGb18030);
        request->setFinished([this, alive, key](net::Request& r) {
            if (alive.lock()) requestFinished(key, r);
        });
        request->setFailed([this, alive, key](net::Request& r) {
            if (alive.lock()) requestFailed(key, r);
        });
        if (auto old = requests_.find(key); old != requests_.end()) old->second->cancel();
        requests_[key] = request;
        tileOfKey_[key] = tile;
        request->start();
    }
}

void ZVSmallPoiSearch::cancel() {
    for (auto& [key, request] : requests_) request->cancel();
    requests_.clear();
    tileOfKey_.clear();
    pointsByTile_.clear();
}

void ZVSmallPoiSearch::requestFinished(const std::string& key, net::Request& request) {
    auto it = requests_.find(key);
    if (it == requests_.end() || it->second.get() != &request) return;
    if (request.status() != 200) return requestFailed(key, request);
    const auto tile = tileOfKey_[key];
    const std::string requestKeyword = key.substr(key.rfind('_') + 1);
    pointsByTile_[*tile] = parseSmallPointReply(request.responseString(), tile, false);
    requests_.erase(it);
    tileOfKey_.erase(key);
    finishIfDone(requestKeyword);
}

void ZVSmallPoiSearch::requestFailed(const std::string& key, net::Request& request) {
    auto it = requests_.find(key);
    if (it == requests_.end() || it->second.get() != &request) return;
    const std::string requestKeyword = key.substr(key.rfind('_') + 1);
    if (pointsByTile_.empty()) {
        const std::optional<ns::Error> error = request.error();
        cancel();
        if (auto d = delegate_.lock()) d->ZVSmallPoiSearchError(*this, error);
        return;
    }
    requests_.erase(it);
    tileOfKey_.erase(key);
    finishIfDone(requestKeyword);
}

void ZVSmallPoiSearch::finishIfDone(const std::string& requestKeyword) {
    if (!requests_.empty()) return;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (requestKeyword != kPetrolAllKeyword || keyword_ == kPetrolAllKeyword) {
        delegate->ZVSmallPoiSearchSmallPoints(*this, pointsByTile_);
        return;
    }
    const PetrolBrand wanted = keyword_ == kPetrolChinaKeyword ? PetrolBrand::kPetroChina
                               : keyword_ == kSinopecKeyword   ? PetrolBrand::kSinopec
                                                               : PetrolBrand::kOther;
    SmallPointsByTile sorted;
    for (const auto& [tile, points] : pointsByTile_) {
        SmallPointList& mine = sorted[tile];
        for (const auto& p : points)
            if (petrolBrandOfTitle(p->pointTitle) == wanted) mine.push_back(p);
    }
    delegate->ZVSmallPoiSearchSmallPoints(*this, sorted);
}

ZVOtherGasSearch::ZVOtherGasSearch() : poiSearch_(std::make_shared<PoiSearch>(0)) {}

ZVOtherGasSearch::~ZVOtherGasSearch() {
    poiSearch_->cancel();
}

void ZVOtherGasSearch::query() {
    poiSearch_->cancel();
    poiSearch_->bound = bound_;
    poiSearch_->keyword = kPetrolAllKeyword;
    poiSearch_->delegate = weak_from_this();
    poiSearch_->numPerPage = kOtherGasPageSize;
    poiSearch_->startQuery();
}

void ZVOtherGasSearch::cancel() {
    poiSearch_->cancel();
}

void ZVOtherGasSearch::poiSearchWithResult(PoiSearch&, std::shared_ptr<PoiQueryResult> result) {
    if (!result) result = std::make_shared<PoiQueryResult>();
    std::vector<PoiFeaturePtr> kept;
    for (const auto& f : result->features) {
        if (kept.size() >= kOtherGasShownStations) break;
        if (f && petrolBrandOfTitle(f->caption) == PetrolBrand::kOther) kept.push_back(f);
    }
    result->features = std::move(kept);
    if (auto d = delegate_.lock()) d->ZVOtherGasSearchWithResult(*this, result);
}

void ZVOtherGasSearch::poiSearchWithError(PoiSearch&, const ns::Error& error,
                                          std::shared_ptr<PoiQueryResult>) {
    if (auto d = delegate_.lock()) d->ZVOtherGasSearchWithError(*this, error);
}
