#include "app/Favourites/ZVFavouritesSyncRequests.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <mutex>

#include "Common/Query/ServerHosts.h"
#include "Common/Util/JsonAccess.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouriteRouteJson.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/UserDefaults.h"

namespace favourite_sync {
namespace {

std::mutex& providerMutex() {
    static std::mutex m;
    return m;
}
std::function<ZVRoutePageView()>& provider() {
    static std::function<ZVRoutePageView()> p;
    return p;
}

}  // namespace

std::string accountKey(const std::string& suffix) {
    const auto account = ZVAccountCenter::sharedInstance().account();
    return (account ? account->ID : std::string()) + "_" + suffix;
}

std::string storedCursor() {
    return ns::UserDefaults::standard().string(accountKey(kCursorSuffix));
}

std::string escape(const std::string& text) {
    return ZVBaseJsonRequestModel::urlEncode(text);
}

void setRoutePageViewProvider(std::function<ZVRoutePageView()> p) {
    std::lock_guard lock(providerMutex());
    provider() = std::move(p);
}

ZVRoutePageView routePageView() {
    std::lock_guard lock(providerMutex());
    return provider() ? provider()() : ZVRoutePageView{};
}

}  // namespace favourite_sync

namespace {

using favourite_sync::Favourites;
using route_json::int64Text;
using route_json::text;

std::string nowText() {
    return std::to_string(ns::Clock::nowMs());
}

const ZVAccount signingAccount(const char* what) {
    auto account = ZVAccountCenter::sharedInstance().account().value_or(ZVAccount{});
    if (account.token.empty()) ns::Log::error(std::string("must param") + what);
    return account;
}

Json::Value orNull(const std::string& s) {
    return s.empty() ? Json::Value() : Json::Value(s);
}

std::string sixDecimals(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

// Lists through the reply's own forms: a single object is a list of one.
Json::Value listOf(Json::Value v) {
    if (v.isNull()) return Json::Value(Json::arrayValue);
    if (v.isArray()) return v;
    Json::Value one(Json::arrayValue);
    one.append(v);
    return one;
}

// A member taken out of an object, leaving null in its place: no copy of its tree is made.
Json::Value takeMember(Json::Value& object, const char* key) {
    Json::Value taken;
    if (object.isObject() && object.isMember(key)) taken.swap(object[key]);
    return taken;
}

std::string statusWord(const Json::Value& item) {
    return text(QMJsonMember(item, "status"));
}

// A cursor the server can be asked from again: a whole number that is not negative, else
// nothing, so a reply with a missing or unreadable cursor leaves the stored one.
std::string cursorText(const Json::Value& v) {
    if (const auto whole = ns::json::integer(v, 0, INT64_MAX)) return std::to_string(*whole);
    if (v.isDouble() && v.asDouble() >= 0 && v.asDouble() < 9.2e18)
        return std::to_string(int64_t(v.asDouble()));
    if (v.isString()) {
        const std::string s = v.asString();
        if (!s.empty() && s.size() < 20 && s.find_first_not_of("0123456789") == std::string::npos)
            return s;
    }
    return {};
}

const char* travelBookLink() {
    return "/#s=m==nav!!from==%u9AD8%u5BB6%u56ED%u4E09%u533A|12965926,4835038|1_D1000055207260|"
           "uid!!to==%u77F3%u666F%u5C71%u53E4%u57CE-%u516C%u4EA4%u8F66%u7AD9|12933633,4824650|"
           "1_D999000079610651|uid!!fromidx==!!toidx==!!tactic==1!!mode==1!!exactroute==1&c="
           "12949778,4830560,12";
}

}  // namespace

// Upload.

ZVFavorSynUploadRequestModel::ZVFavorSynUploadRequestModel() {
    setParseAsynchronise(true);
}

std::string ZVFavorSynUploadRequestModel::createURL() {
    const ZVAccount account = signingAccount("");
    const std::string now = nowText();
    const std::string code = ZVUserCenterDigest(account.token + now + account.key);
    return ZVUserCenterBase() +
           "/usercenter/bmsync/upload?token=" + favourite_sync::escape(account.token) +
           "&format=json&now=" + now + "&code=" + favourite_sync::escape(code);
}

Json::Value ZVFavorSynUploadRequestModel::dictionaryWithFavourite(const ZVFavourite& f) {
    Json::Value item(Json::objectValue);
    item["id"] = f.cloudId ? Json::Value(*f.cloudId) : Json::Value();
    item["version"] = orNull(f.version);
    item["rid"] = orNull(f.rId);
    const int64_t created = std::strtoll(f.createTime.c_str(), nullptr, 10);
    item["createTime"] = Json::Int64(created);
    item["localCreateTime"] = Json::Int64(created);
    item["status"] = "unknown";
    auto payload = favourite::origin(f);
    Json::Value data(Json::objectValue);
    const auto coordinate = favourite::coordinate(f);
    auto putCoordinate = [&] {
        data["x"] = sixDecimals(coordinate ? coordinate->x() : 0);
        data["y"] = sixDecimals(coordinate ? coordinate->y() : 0);
    };
    switch (f.type) {
        case ZVFavourite::kPlace:
            data["dataid"] = f.dataId;
            data["caption"] = f.caption;
            data["address"] = favourite::address(f);
            data["city"] = favourite::city(f);
            data["phone"] = favourite::telephone(f);
            putCoordinate();
            item["data"] = data;
            return item;
        case ZVFavourite::kMarker: {
            auto marker = std::dynamic_pointer_cast<ZVFavouriteMarker>(payload);
            data["caption"] = f.caption;
            data["city"] = marker ? marker->city : "";
            putCoordinate();
            item["data"] = data;
            return item;
        }
        case ZVFavourite::kHomeOrCompany:
            data["caption"] = favourite::address(f);
            putCoordinate();
            data["type"] = favourite::placeType(f) == 0 ? "MY_HOME" : "MY_WORK";
            item["data"] = data;
            return item;
        default:
            break;
    }
    item["name"] = f.caption;
    item["tinyurl"] = Json::Value();
    if (auto navi = std::dynamic_pointer_cast<ZVFavouriteNavi>(payload)) {
        // A link made for the body only: the stored payload keeps none.
        std::string fromURL = navi->fromURL;
        if (fromURL.empty() && navi->driveNaviInfo)
            fromURL = ZVRouteSummaryUrl(*navi->driveNaviInfo, favourite_sync::routePageView());
        item["tinyurl"] = orNull(navi->tinyURL);
        data["request"] = navi->requestURL;
        data["fromUrl"] = fromURL;
        data["extra"] = route_json::extraObject(navi->extra.get());
        data["detail"] =
            navi->driveNaviInfo ? route_json::detailObject(*navi->driveNaviInfo) : Json::Value();
        item["data"] = data;
    } else if (auto book = std::dynamic_pointer_cast<ZVFavouriteTravelBook>(payload)) {
        item["tinyurl"] = orNull(book->tinyURL);
        data["request"] = book->requestURL;
        data["fromUrl"] =
            book->fromURL.empty() ? ServerHosts::mapSiteHost() + travelBookLink() : book->fromURL;
        data["detail"] = book->detail;
        item["data"] = data;
    }
    return item;
}

void ZVFavorSynUploadRequestModel::generatePostParameters() {
    ZVBaseJsonRequestModel::generatePostParameters();
    body_ = Json::Value(Json::objectValue);
    const std::pair<const char*, const Favourites*> lists[] = {
        {"pois", &uploadingPois},         {"markers", &uploadingMarkers},
        {"myPlaces", &uploadingMyplaces}, {"navs", &uploadingNavis},
        {"travelBooks", &uploadingBooks},
    };
    for (const auto& [key, list] : lists) {
        if (list->empty()) continue;
        Json::Value items(Json::arrayValue);
        for (const auto& f : *list) items.append(dictionaryWithFavourite(*f));
        body_[key] = items;
    }
    Json::Value deletes(Json::arrayValue);
    for (const auto& f : uploadingDeletes)
        if (f->cloudId && !f->cloudId->empty()) deletes.append(*f->cloudId);
    if (!deletes.empty()) body_["delBookmarks"] = deletes;
}

std::string ZVFavorSynUploadRequestModel::generatePostBody() {
    return ns::json::compact(body_);
}

Favourites ZVFavorSynUploadRequestModel::uploadedFavors() const {
    Favourites all;
    for (const auto* list :
         {&uploadedPois, &uploadedMarkers, &uploadedMyplaces, &uploadedNavis, &uploadedBooks})
        all.insert(all.end(), list->begin(), list->end());
    return all;
}

unsigned ZVFavorSynUploadRequestModel::uploadedAddresses() const {
    unsigned n = unsigned(uploadedPois.size() + uploadedMarkers.size() + uploadedMyplaces.size());
    for (const auto& f : uploadedDeletes) n += f->type <= ZVFavourite::kHomeOrCompany;
    return n;
}

unsigned ZVFavorSynUploadRequestModel::uploadedLines() const {
    unsigned n = unsigned(uploadedNavis.size() + uploadedBooks.size());
    for (const auto& f : uploadedDeletes) n += f->type >= ZVFavourite::kBusPlan;
    return n;
}

void ZVFavorSynUploadRequestModel::parserJSONData() {
    if (parseCanceled()) return;
    if (errCode() == 0) {
        uploadedDeletes = uploadingDeletes;
        const Json::Value& response = QMJsonMember(json(), "response");
        parseList(listOf(QMJsonMember(response, "pois")), uploadingPois, uploadedPois, false);
        parseList(listOf(QMJsonMember(response, "markers")), uploadingMarkers, uploadedMarkers,
                  true);
        const Json::Value& places = QMJsonMember(response, "myPlaces");
        if (places.isArray()) parseList(places, uploadingMyplaces, uploadedMyplaces, true);
        parseList(listOf(QMJsonMember(response, "navs")), uploadingNavis, uploadedNavis, true);
        parseList(listOf(QMJsonMember(response, "travelBooks")), uploadingBooks, uploadedBooks,
                  true);
        if (!uploadedFavors().empty() || !uploadedDeletes.empty())
            from = int64Text(QMJsonMember(response, "from"));
    }
    parseFinish = true;
}

void ZVFavorSynUploadRequestModel::parseList(const Json::Value& items, const Favourites& sent,
                                             Favourites& answered, bool stopsOnCancel) {
    answered.clear();
    for (Json::ArrayIndex i = 0; i < items.size() && i < sent.size(); ++i) {
        if (stopsOnCancel && parseCanceled()) return;
        const Json::Value& item = items[i];
        ZVFavourite& f = *sent[i];
        const int code = favourite::status(item.isObject() ? statusWord(item) : std::string());
        sent_.emplace(&f, f);
        f.status = code;
        answered.push_back(sent[i]);
        // An item the server did not take stays pending and is sent again next time.
        if (code == 6) continue;
        f.flag = ZVFavourite::kSynchronised;
        if (code == 5) {
            if (f.cloudId) removedCloudIds.push_back(*f.cloudId);
            continue;
        }
        route_json::applyAnswer(f, item, code, /*download=*/false, replacedDataIds);
    }
}

std::optional<ZVFavourite> ZVFavorSynUploadRequestModel::sentCopy(const ZVFavourite& f) const {
    auto it = sent_.find(&f);
    if (it == sent_.end()) return std::nullopt;
    return it->second;
}

// Download.

ZVFavorSynDownloadRequestModel::ZVFavorSynDownloadRequestModel(ZVFavouritesManager* manager)
    : manager_(manager) {
    setBPost(false);
    setParseAsynchronise(true);
}

ZVFavouritesManager& ZVFavorSynDownloadRequestModel::manager() const {
    return manager_ ? *manager_ : ZVFavouritesManager::sharedInstance();
}

std::string ZVFavorSynDownloadRequestModel::from() const {
    std::lock_guard lock(fromMutex_);
    return from_;
}

void ZVFavorSynDownloadRequestModel::setFrom(const std::string& from) {
    std::lock_guard lock(fromMutex_);
    if (cursorStored_ && from == from_) return;
    from_ = from;
    cursorStored_ = true;
    auto& defaults = ns::UserDefaults::standard();
    const std::string key = favourite_sync::accountKey(favourite_sync::kCursorSuffix);
    if (from.empty())
        defaults.remove(key);
    else
        defaults.setString(key, from);
    defaults.synchronize();
}

std::string ZVFavorSynDownloadRequestModel::createURL() {
    const ZVAccount account = signingAccount("");
    const std::string now = nowText();
    const std::string cursor = favourite_sync::storedCursor();
    setFrom(cursor);
    lastFrom = cursor;
    const std::string code =
        ZVUserCenterDigest(account.token + now + (cursor.empty() ? "0" : cursor) + account.key);
    std::string url = ZVUserCenterBase() +
                      "/usercenter/bmsync/download?token=" + favourite_sync::escape(account.token) +
                      "&format=json&now=" + now;
    if (!cursor.empty()) url += "&from=" + favourite_sync::escape(cursor);
    return url + "&code=" + favourite_sync::escape(code) + "&bmtype=" + favourite_sync::kKinds;
}

void ZVFavorSynDownloadRequestModel::didCancelRequest() {
    setFrom(lastFrom);
}

Favourites ZVFavorSynDownloadRequestModel::downloadedFavors() const {
    Favourites all;
    for (const auto* list :
         {&poiFavors, &markerFavors, &myPlaceFavors, &naviFavors, &travelBookFavors})
        all.insert(all.end(), list->begin(), list->end());
    return all;
}

void ZVFavorSynDownloadRequestModel::parserJSONData() {
    if (parseCanceled()) return;
    if (errCode() == 0) {
        // The lists are taken out of the reply as they are read, and each item is let go once
        // it has become a record: the tree never stands beside a copy of itself, and shrinks
        // as the records grow.
        Json::Value response = takeMember(mutableJson(), "response");
        updated = QMJsonBool(QMJsonMember(response, "updated"));
        parseList(listOf(takeMember(response, "pois")), ZVFavourite::kPlace, poiFavors);
        parseList(listOf(takeMember(response, "rectifyPois")), ZVFavourite::kPlace, poiFavors);
        parseList(listOf(takeMember(response, "markers")), ZVFavourite::kMarker, markerFavors);
        Json::Value places = takeMember(response, "myPlaces");
        if (places.isArray())
            parseList(std::move(places), ZVFavourite::kHomeOrCompany, myPlaceFavors);
        parseList(listOf(takeMember(response, "navs")), ZVFavourite::kDriveRoute, naviFavors);
        parseList(listOf(takeMember(response, "travelBooks")), ZVFavourite::kTravelBook,
                  travelBookFavors);
        for (const auto& id : listOf(QMJsonMember(response, "delBookmarks"))) {
            if (parseCanceled()) break;
            if (auto cloudId = QMJsonText(id)) deleteFavors.push_back(*cloudId);
        }
        // The cursor moves only once the rows it covers are written. A reply with changes and
        // no cursor reads as 0: the next download asks for everything again, which the rows
        // it brings merge into by their cloud ids. A cursor that is there but no count is a
        // bad value and leaves the stored one.
        const Json::Value& cursor = QMJsonMember(response, "from");
        const bool any =
            !downloadedFavors().empty() || !deleteFavors.empty() || !removedCloudIds.empty();
        if (!parseCanceled() && any) receivedFrom_ = cursor.isNull() ? "0" : cursorText(cursor);
    }
    parseFinish = true;
}

std::shared_ptr<ZVFavourite> ZVFavorSynDownloadRequestModel::localRow(const std::string& cloudId) {
    if (!localRead_) {
        localRead_ = true;
        for (const auto& f : manager().favourites())
            if (f->cloudId) local_.emplace(*f->cloudId, f);
    }
    auto it = local_.find(cloudId);
    if (it == local_.end()) return nullptr;
    // Each answer changes its own copy of the row.
    return std::make_shared<ZVFavourite>(*it->second);
}

void ZVFavorSynDownloadRequestModel::parseList(Json::Value&& items, int type, Favourites& out) {
    std::vector<std::string> unused;
    for (auto& slot : items) {
        if (parseCanceled()) return;
        Json::Value item;
        item.swap(slot);  // freed at the end of this turn, whatever it became
        if (!item.isObject()) continue;
        const int code = favourite::status(statusWord(item));
        const auto cloudId = QMJsonText(QMJsonMember(item, "id"));
        if (!cloudId || cloudId->empty()) continue;
        if (code == 5) {
            removedCloudIds.push_back(*cloudId);
            continue;
        }
        if (code != 1 && code != 2 && code != 3) continue;
        auto record = localRow(*cloudId);
        if (!record) {
            if (code != 3) continue;
            record = std::make_shared<ZVFavourite>();
            record->type = type;
        }
        record->status = code;
        route_json::applyAnswer(*record, item, code, /*download=*/true, unused);
        if (record->dataId.empty()) record->dataId = *cloudId;
        if (record->caption.empty()) continue;  // a row without a name cannot be stored
        out.push_back(record);
    }
}

// Update check.

ZVFavorSynCheckUpdateRequestModel::ZVFavorSynCheckUpdateRequestModel() {
    setBPost(false);
}

std::string ZVFavorSynCheckUpdateRequestModel::createURL() {
    const ZVAccount account = signingAccount(":token");
    const std::string cursor = favourite_sync::storedCursor();
    return ZVUserCenterBase() +
           "/usercenter/bmsync/checkupdate?token=" + favourite_sync::escape(account.token) +
           "&format=json&from=" + favourite_sync::escape(cursor.empty() ? "0" : cursor) +
           "&bmtype=" + favourite_sync::kKinds;
}

void ZVFavorSynCheckUpdateRequestModel::parserJSONData() {
    available = errCode() == 0 && QMJsonBool(QMJsonMember(json(), "response"));
}
