#include "app/Search/ZVPoi.h"

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Model/QMMarkedPlace.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "app/Queries/PoiFeature.h"
#include "mapsdk/NVMMapViewInternal.h"

namespace {

[[maybe_unused]] const bool kRegistered = (ns::ArchiveClasses::add<ZVPoi>("ZVPoi"), true);

constexpr std::string_view kHomeMark = "home";
constexpr std::string_view kCompanyMark = "company";

std::string_view markOf(int32_t type) {
    if (type == ZVPoi::kHome) return kHomeMark;
    if (type == ZVPoi::kCompany) return kCompanyMark;
    return {};
}

}  // namespace

std::shared_ptr<ZVPoi> ZVPoi::initWithQMUserLocationView(NVMMapViewInternal& /*mapView*/) {
    // The map's user location has no fix at launch; the relay fills the coordinate and the
    // address in as fixes arrive.
    auto poi = std::make_shared<ZVPoi>();
    poi->setName(kMyPositionName);
    poi->setDataID(createNewDataId());
    return poi;
}

std::shared_ptr<ZVPoi> ZVPoi::make(const std::string& name, const std::string& address,
                                   const std::string& dataId, CoordPtr coordinate, int32_t type) {
    auto poi = std::make_shared<ZVPoi>();
    poi->type_ = type;
    poi->dataID_ = dataId;
    if (!dataId.empty()) poi->dataID_ += markOf(type);
    poi->name_ = name;
    poi->coordinate_ = std::move(coordinate);
    if (type == kOther) poi->address_ = address;
    return poi;
}

std::shared_ptr<ZVPoi> ZVPoi::routeStart(const std::string& name,
                                         const DriveNavigationInfo* route) {
    auto start = std::make_shared<ZVPoi>();
    start->setName(name);
    if (route) {
        start->setDataID(route->startUID);
        start->setAddress(route->startCity);
        start->setCoordinate(route->startCoord);
    }
    return start;
}

std::shared_ptr<ZVPoi> ZVPoi::initWithPoi(const Poi& from, int32_t type) {
    CoordPtr c = from.coord ? Coord::coordWithX(from.coord->x(), from.coord->y()) : nullptr;
    std::string address = from.address;
    // A suggestion without an address is described by its province and city.
    if (auto* detail = dynamic_cast<const QueryRecommendDetail*>(&from); detail && address.empty())
        address = detail->province + detail->city;
    return make(from.name, address, from.dataid, std::move(c), type);
}

std::shared_ptr<ZVPoi> ZVPoi::initWithPoi(const ZVPoi& from, int32_t type) {
    auto poi = make(from.name_, from.address_, from.dataID_, from.coordinate_, type);
    poi->stationId_ = from.stationId_;
    return poi;
}

std::shared_ptr<ZVPoi> ZVPoi::initWithPoi(const PoiFeature& from, int32_t type) {
    // The content provider qualifies a feature's id, as the favourites read it.
    const std::string id =
        from.dataId.empty() ? std::string() : std::to_string(from.cpid) + "_" + from.dataId;
    return make(from.caption, from.address, id, from.coordinate(), type);
}

std::shared_ptr<ZVPoi> ZVPoi::initWithPoi(const QMMarkedPlace& from, int32_t type) {
    // A marked place's second line is its caption.
    const std::string caption = from.caption().value_or(std::string());
    return make(caption, caption, from.dataId.value_or(std::string()), from.coordinate, type);
}

std::shared_ptr<ZVPoi> ZVPoi::initWithPoi(const std::shared_ptr<const ns::Archivable>& from,
                                          int32_t type) {
    if (auto p = std::dynamic_pointer_cast<const ZVPoi>(from)) return initWithPoi(*p, type);
    if (auto p = std::dynamic_pointer_cast<const Poi>(from)) return initWithPoi(*p, type);
    if (auto p = std::dynamic_pointer_cast<const PoiFeature>(from)) return initWithPoi(*p, type);
    if (auto p = std::dynamic_pointer_cast<const QMMarkedPlace>(from)) return initWithPoi(*p, type);
    return nullptr;
}

std::string ZVPoi::createNewDataId() {
    return kUserLocationPrefix + QMGenerateUUID();
}

const std::string& ZVPoi::createNewDataIdwithprefix(const std::string& prefix) {
    dataID_ = prefix + QMGenerateUUID();
    return dataID_;
}

void ZVPoi::setType(int32_t type) {
    type_ = type;
    const std::string_view mark = markOf(type);
    if (mark.empty() || dataID_.empty()) return;
    // A place that is set home again (the home page does so on every refresh) keeps one mark;
    // one that moves between home and company trades the mark.
    const std::string_view id = dataID_;
    if (id.ends_with(mark)) return;
    for (std::string_view other : {kHomeMark, kCompanyMark})
        if (id.ends_with(other)) {
            dataID_.resize(dataID_.size() - other.size());
            break;
        }
    dataID_ += mark;
}

std::string ZVPoi::description() const {
    return "id: " + dataID_ + " 名称: " + name_ + ", 地址: " + address_;
}

void ZVPoi::encode(ns::KeyedArchiver& coder) const {
    coder.encodeString("name", name_);
    coder.encodeString("address", address_);
    coder.encodeString("id", dataID_);
    coder.encodeObject("coordinate", coordinate_.get());
    coder.encodeInt32("poitype", type_);
    if (stationId_) coder.encodeString("stationId", *stationId_);
    coder.encodeKept(unread_);
}

bool ZVPoi::init(ns::KeyedUnarchiver& decoder) {
    name_ = decoder.decodeString("name");
    address_ = decoder.decodeString("address");
    // The stored id already carries its mark: decoding adds none.
    dataID_ = decoder.decodeString(decoder.contains("id") ? "id" : "dataID");
    coordinate_ = decoder.decodeObject<Coord>("coordinate");
    type_ = decoder.decodeInt32(decoder.contains("poitype") ? "poitype" : "type");
    if (decoder.contains("stationId")) stationId_ = decoder.decodeString("stationId");
    unread_ = decoder.unreadMembers();
    return true;
}
