#include "app/Search/ZVPoi.h"

#include "Common/Identity/DeviceIdentity.h"
#include "mapsdk/NVMMapViewInternal.h"

namespace {

[[maybe_unused]] const bool kRegistered = (ns::ArchiveClasses::add<ZVPoi>("ZVPoi"), true);

constexpr const char* kHomeDataId = "home";
constexpr const char* kCompanyDataId = "company";

}  // namespace

std::shared_ptr<ZVPoi> ZVPoi::initWithQMUserLocationView(NVMMapViewInternal& /*mapView*/) {
    // The map's user location has no fix at launch; the relay fills the coordinate and the
    // address in as fixes arrive.
    auto poi = std::make_shared<ZVPoi>();
    poi->setName(kMyPositionName);
    poi->setDataID(createNewDataId());
    return poi;
}

std::shared_ptr<ZVPoi> ZVPoi::initWithPoi(const Poi& from, int32_t type) {
    auto poi = std::make_shared<ZVPoi>();
    poi->name_ = from.name;
    poi->address_ = from.address;
    poi->dataID_ = from.dataid;
    if (from.coord) poi->coordinate_ = Coord::coordWithX(from.coord->x(), from.coord->y());
    poi->setType(type);
    return poi;
}

std::string ZVPoi::createNewDataId() {
    return "usrlocation" + QMGenerateUUID();
}

void ZVPoi::setType(int32_t type) {
    type_ = type;
    if (type == kHome)
        dataID_ = kHomeDataId;
    else if (type == kCompany)
        dataID_ = kCompanyDataId;
}

void ZVPoi::encode(ns::KeyedArchiver& coder) const {
    coder.encodeString("name", name_);
    coder.encodeString("address", address_);
    coder.encodeString("dataID", dataID_);
    coder.encodeObject("coordinate", coordinate_.get());
    coder.encodeInt32("type", type_);
}

bool ZVPoi::init(ns::KeyedUnarchiver& decoder) {
    name_ = decoder.decodeString("name");
    address_ = decoder.decodeString("address");
    dataID_ = decoder.decodeString("dataID");
    coordinate_ = decoder.decodeObject<Coord>("coordinate");
    type_ = decoder.decodeInt32("type");
    return true;
}
