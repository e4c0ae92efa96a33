#include "app/Route/ZVNavFromFav.h"

#include "Common/Util/JsonAccess.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Favourites/ZVFavouritesSyncRequests.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "platform/dispatch/Queue.h"
#include "platform/net/Request.h"
#include "platform/ns/Json.h"

ZVNavFromFav::~ZVNavFromFav() {
    cancelRequest();
}

void ZVNavFromFav::getRouteFromFavStart(const Coord& start, const Coord& end,
                                        const std::string& routeId, bool isSavedInServer,
                                        const std::string& cloudId, int tactic, double gpsRange) {
    routeId_ = routeId;
    cloudId_ = cloudId;
    isSavedInServer_ = isSavedInServer;
    tactic_ = tactic;
    gpsRange_ = gpsRange;
    destination_ = end;
    if (!isSavedInServer) {
        start_ = start;
        searchRoute(start_, destination_, gpsRange_);
        return;
    }
    start_ = Coord(0, 0);
    if (!routeId_.empty())
        searchSavedRoute(routeId_, Coord(0, 0), gpsRange_);
    else
        sendMatch();
}

void ZVNavFromFav::requestNewFavRoute(const Coord& start, double gpsRange) {
    start_ = start;
    if (searcher_) searcher_->setDelegate({});
    searcher_.reset();
    if (routeId_.empty()) return;
    searchSavedRoute(routeId_, start_, gpsRange);
}

void ZVNavFromFav::requestNewRoute(const Coord& start, double gpsRange) {
    start_ = start;
    searchRoute(start_, destination_, gpsRange);
}

void ZVNavFromFav::cancelRequest() {
    ++*matchSerial_;
    if (match_) {
        match_->setFinished(nullptr);
        match_->setFailed(nullptr);
        match_->cancel();
        match_.reset();
    }
    delegate_.reset();
    if (searcher_) searcher_->setDelegate({});
    searcher_.reset();
}

void ZVNavFromFav::replaceSearcher() {
    if (searcher_) searcher_->setDelegate({});
    searcher_ = std::make_shared<ZVHomePageRouteSearcher>();
    searcher_->setDelegate(weak_from_this());
}

void ZVNavFromFav::searchSavedRoute(const std::string& routeId, const Coord& origin,
                                    double gpsRange) {
    replaceSearcher();
    searcher_->searchRouteWithFavoriteRouteID(routeId, Coord::coordWithX(origin.x(), origin.y()),
                                              gpsRange);
}

void ZVNavFromFav::searchRoute(const Coord& origin, const Coord& destination, double gpsRange) {
    replaceSearcher();
    searcher_->setSearchType(1);
    searcher_->searchRouteFromOrigin(origin, destination, kNewRouteTactic, gpsRange);
}

void ZVNavFromFav::sendMatch() {
    if (match_) {
        match_->setFinished(nullptr);
        match_->setFailed(nullptr);
        match_->cancel();
        match_.reset();
    }
    const uint64_t serial = ++*matchSerial_;
    const auto account = ZVAccountCenter::sharedInstance().account().value_or(ZVAccount{});
    const std::string url = ZVUserCenterBase() + "/usercenter/bmsync/routematch?token=" +
                            favourite_sync::escape(account.token) +
                            "&bmid=" + favourite_sync::escape(cloudId_) + "&format=json";
    std::weak_ptr<ZVNavFromFav> weak = weak_from_this();
    // Making and starting a request may touch the disk (its cache): not on the main thread.
    // The main thread sees the request only once it has started, so a cancel never races it.
    // One queue for every match starts them in the order they were asked for, and a match moved
    // on before its turn is never sent; one already under way is cancelled and its answer
    // dropped, wherever it arrives.
    static auto* queue = new dispatch::SerialQueue("Zuvo.favourites.routematch");
    queue->async([weak, url, serial, serials = matchSerial_] {
        if (serials->load() != serial) return;
        auto request = net::Request::create(url);
        auto current = [weak, serial]() -> std::shared_ptr<ZVNavFromFav> {
            auto self = weak.lock();
            return self && self->matchSerial_->load() == serial ? self : nullptr;
        };
        // Read and written on the main thread only: the answer may come before the hand-over.
        auto answered = std::make_shared<bool>(false);
        request->setFinished([current, answered](net::Request& r) {
            *answered = true;
            if (auto self = current()) self->didFinishRequest(r);
        });
        request->setFailed([current, answered](net::Request&) {
            *answered = true;
            if (auto self = current()) self->didFailRequest();
        });
        request->start();
        dispatch::mainQueue().async([current, request, answered] {
            auto self = current();
            if (!self) return request->cancel();
            if (!*answered) self->match_ = request;
        });
    });
}

void ZVNavFromFav::didFinishRequest(net::Request& request) {
    match_.reset();
    if (request.status() < 200 || request.status() >= 300) return didFailRequest();
    const auto& data = request.responseData();
    const auto root =
        ns::json::parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!root || !root->isObject()) return didFailRequest();
    const Json::Value& ret = (*root)["ret"];
    const int code = ns::json::integerOf<int>(ret).value_or(ZVBaseJsonRequestModel::kNoResultCode);
    const std::string route = QMJsonText(QMJsonMember(*root, "response")).value_or("");
    if (code != 0 || route.empty()) {
        if (auto d = delegate_.lock())
            d->failedNavFav(code != 0 ? code : ZVBaseJsonRequestModel::kNoResultCode);
        return;
    }
    routeId_ = route;
    auto& manager = manager_ ? *manager_ : ZVFavouritesManager::sharedInstance();
    if (auto favourite = manager.favouriteWithCloudId(cloudId_)) {
        if (auto navi = std::dynamic_pointer_cast<ZVFavouriteNavi>(favourite::origin(*favourite));
            navi && navi->driveNaviInfo)
            navi->driveNaviInfo->routeId = route;
        favourite->dataId = route;
        favourite->flag = ZVFavourite::kSynchronised;
        const std::string cloudId = cloudId_;
        // The row keeps its place under its new id, or stays as it was.
        manager.inTransaction([&](ZVFavouritesDataBase& db, const std::string& table) {
            return db.database()->executeUpdate("DELETE FROM " +
                                                    ZVFavouritesDataBase::quotedTableName(table) +
                                                    " WHERE CLOUDID = ?;",
                                                {cloudId}) &&
                   db.insertFavourite(*favourite, table);
        });
    }
    searchSavedRoute(route, Coord(0, 0), gpsRange_);
}

void ZVNavFromFav::didFailRequest() {
    match_.reset();
    if (auto d = delegate_.lock()) d->failedNavFav(kMatchTransportFailed);
}

void ZVNavFromFav::successWithRouteSearcher(ZVRouteSearcher& searcher,
                                            const DriveNavigationInfoPtr& route,
                                            const DriveNavigationTrafficSegments& traffic,
                                            const ZVRouteSummaries&) {
    if (route) route->tactic = tactic_;
    if (auto d = delegate_.lock())
        d->completeWithFavTraffic(traffic, route, isSavedInServer_, routeId_, searcher);
}

void ZVNavFromFav::failWithRouteSearcher(ZVRouteSearcher& searcher) {
    if (auto d = delegate_.lock()) d->failedNavFav(searcher.routeError());
}
