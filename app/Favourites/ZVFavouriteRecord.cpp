#include "app/Favourites/ZVFavouriteRecord.h"

#include "app/Favourites/ZVFavouritePayloads.h"

namespace {

class RecordArchive : public ns::Archivable {
  public:
    ZVFavourite record;

    std::string archiveClassName() const override { return "ZVFavourite"; }
    void encode(ns::KeyedArchiver& c) const override {
        const auto text = [&c](const std::string& key, const std::string& value) {
            if (!value.empty()) c.encodeString(key, value);
        };
        text("Favor.dataId", record.dataId);
        if (record.cloudId) c.encodeString("Favor.cloudId", *record.cloudId);
        text("Favor.rId", record.rId);
        text("Favor.version", record.version);
        text("Favor.createTime", record.createTime);
        text("Favor.name", record.caption);
        c.encodeInt32("Favor.type", record.type);
        c.encodeInt32("Favor.flag", record.flag);
        c.encodeInt32("Favor.status", record.status);
        if (!record.data.empty()) c.encodeBytes("Favor.data", record.data);
    }
    bool init(ns::KeyedUnarchiver& d) override {
        record.dataId = d.decodeString("Favor.dataId");
        if (d.contains("Favor.cloudId")) record.cloudId = d.decodeString("Favor.cloudId");
        record.rId = d.decodeString("Favor.rId");
        record.version = d.decodeString("Favor.version");
        record.createTime = d.decodeString("Favor.createTime");
        record.caption = d.decodeString("Favor.name");
        record.type = d.decodeInt32("Favor.type");
        record.flag = d.decodeInt32("Favor.flag");
        record.status = d.decodeInt32("Favor.status");
        record.data = d.decodeBytes("Favor.data");
        return true;
    }
};

[[maybe_unused]] const bool kRegistered =
    (ns::ArchiveClasses::add<RecordArchive>("ZVFavourite"), true);

}  // namespace

namespace favourite {

std::string archive(const ZVFavourite& f) {
    RecordArchive a;
    a.record = f;
    a.record.originCache.reset();
    a.record.originDecoded = false;
    return ns::KeyedArchiver::archivedData(a);
}

std::shared_ptr<ZVFavourite> unarchive(std::string_view data) {
    auto a = ns::KeyedUnarchiver::unarchive<RecordArchive>(data);
    if (!a) return nullptr;
    auto record = std::make_shared<ZVFavourite>(a->record);
    // What the row answers from its payload comes from the copy's own data.
    record->address = address(*record);
    record->placeType = placeType(*record);
    return record;
}

std::shared_ptr<ns::Archivable> origin(const ZVFavourite& f) {
    if (!f.originDecoded) {
        f.originDecoded = true;
        if (!f.data.empty()) f.originCache = ns::KeyedUnarchiver::unarchive(f.data);
    }
    return f.originCache;
}

bool isHome(const ZVFavourite& f) {
    auto place = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(origin(f));
    return place && place->placeType() == 0;
}

bool isCompany(const ZVFavourite& f) {
    auto place = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(origin(f));
    return place && place->placeType() != 0;
}

std::string address(const ZVFavourite& f) {
    auto payload = origin(f);
    if (auto poi = std::dynamic_pointer_cast<ZVFavouritePoi>(payload)) return poi->address;
    if (auto place = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(payload))
        return place->address();
    if (auto marker = std::dynamic_pointer_cast<ZVFavouriteMarker>(payload)) return marker->caption;
    return {};
}

void setAddress(const ZVFavourite& f, const std::string& text) {
    auto payload = origin(f);
    if (auto poi = std::dynamic_pointer_cast<ZVFavouritePoi>(payload)) poi->address = text;
    if (auto place = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(payload))
        place->setAddress(text);
    if (auto marker = std::dynamic_pointer_cast<ZVFavouriteMarker>(payload)) marker->caption = text;
}

std::string telephone(const ZVFavourite& f) {
    auto poi = std::dynamic_pointer_cast<ZVFavouritePoi>(origin(f));
    return poi ? poi->telephone : std::string();
}

std::string city(const ZVFavourite& f) {
    auto poi = std::dynamic_pointer_cast<ZVFavouritePoi>(origin(f));
    return poi ? poi->city : std::string();
}

CoordPtr coordinate(const ZVFavourite& f) {
    auto payload = origin(f);
    if (auto poi = std::dynamic_pointer_cast<ZVFavouritePoi>(payload))
        return Coord::coordWithX(poi->longitude, poi->latitude);
    if (auto marker = std::dynamic_pointer_cast<ZVFavouriteMarker>(payload))
        return Coord::coordWithX(marker->longitude, marker->latitude);
    if (auto place = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(payload))
        return Coord::coordWithX(place->longitude(), place->latitude());
    return nullptr;
}

void setCoordinate(const ZVFavourite& f, const Coord* c) {
    if (!c) return;
    auto payload = origin(f);
    if (auto poi = std::dynamic_pointer_cast<ZVFavouritePoi>(payload)) {
        poi->longitude = c->x();
        poi->latitude = c->y();
    }
    if (auto marker = std::dynamic_pointer_cast<ZVFavouriteMarker>(payload)) {
        marker->longitude = c->x();
        marker->latitude = c->y();
    }
    if (auto place = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(payload)) {
        place->setLongitude(c->x());
        place->setLatitude(c->y());
    }
}

int placeType(const ZVFavourite& f) {
    auto place = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(origin(f));
    return place ? place->placeType() : f.placeType;
}

int status(const std::string& word) {
    if (word == "versionUpdated") return 1;
    if (word == "summaryUpdated") return 2;
    if (word == "detailUpdated") return 3;
    if (word == "removed") return 5;
    return 6;
}

}  // namespace favourite
