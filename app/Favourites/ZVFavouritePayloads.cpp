#include "app/Favourites/ZVFavouritePayloads.h"

#include "app/Queries/DriveNavigationInfo.h"

namespace {

[[maybe_unused]] const bool kRegistered =
    (ns::ArchiveClasses::add<ZVFavouritePoi>("ZVFavouritePoi"),
     ns::ArchiveClasses::add<ZVFavouriteMarker>("ZVFavouriteMarker"),
     ns::ArchiveClasses::add<ZVFavouriteMyPlace>("ZVFavouriteMyPlace"),
     ns::ArchiveClasses::add<ZVNaviViaInfo>("ZVNaviViaInfo"),
     ns::ArchiveClasses::add<ZVNavigationExtra>("ZVNavigationExtra"),
     ns::ArchiveClasses::add<ZVFavouriteNavi>("ZVFavouriteNavi"),
     ns::ArchiveClasses::add<ZVFavouriteTravelBook>("ZVFavouriteTravelBook"), true);

// Texts that were never set stay out of the archive, so they read back as none. Keys that a
// later build added to a payload are kept with it and written back after an edit, so that
// moving or renaming a favourite here loses nothing the other build keeps.
void text(ns::KeyedArchiver& coder, const std::string& key, const std::string& value) {
    if (!value.empty()) coder.encodeString(key, value);
}

std::shared_ptr<ZVFavourite> record(const ns::Archivable& payload, const std::string& dataId,
                                    const std::string& caption, int32_t type) {
    auto favourite = std::make_shared<ZVFavourite>();
    favourite->dataId = dataId;
    favourite->caption = caption;
    favourite->type = type;
    favourite->data = ns::KeyedArchiver::archivedData(payload);
    return favourite;
}

}  // namespace

std::shared_ptr<ZVFavourite> ZVFavouritePoi::favourite() {
    auto f = record(*this, dataId, caption, ZVFavourite::kPlace);
    f->address = address;
    return f;
}

void ZVFavouritePoi::encode(ns::KeyedArchiver& c) const {
    text(c, "FavorPoi.dataId", dataId);
    text(c, "FavorPoi.caption", caption);
    text(c, "FavorPoi.telephone", telephone);
    text(c, "FavorPoi.address", address);
    text(c, "FavorPoi.city", city);
    text(c, "FavorPoi.stationId", stationId);
    text(c, "FavorPoi.mid", mid);
    c.encodeDouble("FavorPoi.longitude", longitude);
    c.encodeDouble("FavorPoi.latitude", latitude);
    c.encodeKept(unread_);
}

bool ZVFavouritePoi::init(ns::KeyedUnarchiver& d) {
    dataId = d.decodeString("FavorPoi.dataId");
    caption = d.decodeString("FavorPoi.caption");
    telephone = d.decodeString("FavorPoi.telephone");
    address = d.decodeString("FavorPoi.address");
    city = d.decodeString("FavorPoi.city");
    stationId = d.decodeString("FavorPoi.stationId");
    mid = d.decodeString("FavorPoi.mid");
    longitude = d.decodeDouble("FavorPoi.longitude");
    latitude = d.decodeDouble("FavorPoi.latitude");
    unread_ = d.unreadMembers();
    return true;
}

std::shared_ptr<ZVFavourite> ZVFavouriteMarker::favourite() {
    auto f = record(*this, dataId, caption, ZVFavourite::kMarker);
    f->address = caption;
    return f;
}

void ZVFavouriteMarker::encode(ns::KeyedArchiver& c) const {
    text(c, "FavorMarker.dataId", dataId);
    text(c, "FavorMarker.caption", caption);
    text(c, "FavorMarker.city", city);
    text(c, "FavorMarker.remarker", remarker);
    c.encodeDouble("FavorMarker.longitude", longitude);
    c.encodeDouble("FavorMarker.latitude", latitude);
    c.encodeKept(unread_);
}

bool ZVFavouriteMarker::init(ns::KeyedUnarchiver& d) {
    dataId = d.decodeString("FavorMarker.dataId");
    caption = d.decodeString("FavorMarker.caption");
    city = d.decodeString("FavorMarker.city");
    remarker = d.decodeString("FavorMarker.remarker");
    longitude = d.decodeDouble("FavorMarker.longitude");
    latitude = d.decodeDouble("FavorMarker.latitude");
    unread_ = d.unreadMembers();
    return true;
}

std::shared_ptr<ZVFavourite> ZVFavouriteMyPlace::favourite() {
    auto f = record(*this, dataId_, caption_, ZVFavourite::kHomeOrCompany);
    f->address = address_;
    f->placeType = placeType_;
    return f;
}

void ZVFavouriteMyPlace::encode(ns::KeyedArchiver& c) const {
    text(c, "FavorMyPlace.dataId", dataId_);
    text(c, "FavorMyPlace.caption", caption_);
    text(c, "FavorMyPlace.address", address_);
    c.encodeDouble("FavorMyPlace.longitude", longitude_);
    c.encodeDouble("FavorMyPlace.latitude", latitude_);
    c.encodeInt32("FavorMyPlace.type", placeType_);
    c.encodeKept(unread_);
}

bool ZVFavouriteMyPlace::init(ns::KeyedUnarchiver& d) {
    dataId_ = d.decodeString("FavorMyPlace.dataId");
    caption_ = d.decodeString("FavorMyPlace.caption");
    address_ = d.decodeString("FavorMyPlace.address");
    longitude_ = d.decodeDouble("FavorMyPlace.longitude");
    latitude_ = d.decodeDouble("FavorMyPlace.latitude");
    placeType_ = d.decodeInt32("FavorMyPlace.type");
    unread_ = d.unreadMembers();
    return true;
}

void ZVNaviViaInfo::encode(ns::KeyedArchiver& c) const {
    text(c, "NaviViaInfo.ID", ID);
    text(c, "NaviViaInfo.name", name);
    text(c, "NaviViaInfo.address", address);
    c.encodeDouble("NaviViaInfo.longitude", longitude);
    c.encodeDouble("NaviViaInfo.latitude", latitude);
    c.encodeKept(unread_);
}

bool ZVNaviViaInfo::init(ns::KeyedUnarchiver& d) {
    ID = d.decodeString("NaviViaInfo.ID");
    name = d.decodeString("NaviViaInfo.name");
    address = d.decodeString("NaviViaInfo.address");
    longitude = d.decodeDouble("NaviViaInfo.longitude");
    latitude = d.decodeDouble("NaviViaInfo.latitude");
    unread_ = d.unreadMembers();
    return true;
}

void ZVNavigationExtra::encode(ns::KeyedArchiver& c) const {
    text(c, "NavigationExtra.startName", startName);
    text(c, "NavigationExtra.endName", endName);
    Json::Value groups(Json::arrayValue);
    for (const auto& via : vias)
        if (via) groups.append(ns::KeyedArchiver::value(*via));
    c.encodeArray("NavigationExtra.vias", std::move(groups));
    c.encodeKept(unread_);
}

bool ZVNavigationExtra::init(ns::KeyedUnarchiver& d) {
    startName = d.decodeString("NavigationExtra.startName");
    endName = d.decodeString("NavigationExtra.endName");
    vias.clear();
    for (const auto& group : d.decodeArray("NavigationExtra.vias"))
        if (auto via = ns::KeyedUnarchiver::object(group)) vias.push_back(std::move(via));
    unread_ = d.unreadMembers();
    return true;
}

void ZVFavouriteNavi::encode(ns::KeyedArchiver& c) const {
    text(c, "FavouriteNavi.requestURL", requestURL);
    text(c, "FavouriteNavi.fromURL", fromURL);
    text(c, "FavouriteNavi.tinyURL", tinyURL);
    if (driveNaviInfo) c.encodeObject("FavouriteNavi.driveNaviInfo", driveNaviInfo.get());
    if (extra) c.encodeObject("FavouriteNavi.extra", extra.get());
    text(c, "FavouriteNavi.name", name);
    c.encodeKept(unread_);
}

bool ZVFavouriteNavi::init(ns::KeyedUnarchiver& d) {
    requestURL = d.decodeString("FavouriteNavi.requestURL");
    fromURL = d.decodeString("FavouriteNavi.fromURL");
    tinyURL = d.decodeString("FavouriteNavi.tinyURL");
    driveNaviInfo = d.decodeObject<DriveNavigationInfo>("FavouriteNavi.driveNaviInfo");
    extra = d.decodeObject<ZVNavigationExtra>("FavouriteNavi.extra");
    name = d.decodeString("FavouriteNavi.name");
    unread_ = d.unreadMembers();
    return true;
}

void ZVFavouriteTravelBook::encode(ns::KeyedArchiver& c) const {
    text(c, "FavouriteTravelBook.requestURL", requestURL);
    text(c, "FavouriteTravelBook.fromURL", fromURL);
    text(c, "FavouriteTravelBook.detail", detail);
    text(c, "FavouriteTravelBook.name", name);
    text(c, "FavouriteTravelBook.tinyURL", tinyURL);
    c.encodeKept(unread_);
}

bool ZVFavouriteTravelBook::init(ns::KeyedUnarchiver& d) {
    requestURL = d.decodeString("FavouriteTravelBook.requestURL");
    fromURL = d.decodeString("FavouriteTravelBook.fromURL");
    detail = d.decodeString("FavouriteTravelBook.detail");
    name = d.decodeString("FavouriteTravelBook.name");
    tinyURL = d.decodeString("FavouriteTravelBook.tinyURL");
    unread_ = d.unreadMembers();
    return true;
}
