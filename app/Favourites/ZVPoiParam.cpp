#include "app/Favourites/ZVPoiParam.h"

#include <mutex>
#include <vector>

#include "Common/Model/Poi.h"
#include "Common/Model/QMMarkedPlace.h"
#include "Common/Model/ZVFavourite.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Queries/PoiFeature.h"
#include "platform/ns/Log.h"

namespace {

std::optional<std::string> text(const std::string& value) {
    return value;
}

std::mutex readersMutex;
std::vector<PoiParam::Reader>& readers() {
    static std::vector<PoiParam::Reader> list;
    return list;
}

template <typename T>
std::optional<ZVPoiParams> read(const std::any& object) {
    if (const auto* p = std::any_cast<std::shared_ptr<T>>(&object); p && *p)
        return PoiParam::of(**p);
    if (const auto* p = std::any_cast<std::shared_ptr<const T>>(&object); p && *p)
        return PoiParam::of(**p);
    return std::nullopt;
}

std::optional<ZVPoiParams> paramsOf(const std::any& object) {
    if (auto p = read<PoiFeature>(object)) return p;
    if (auto p = read<QueryRecommendDetail>(object)) return p;
    if (auto p = read<QMMarkedPlace>(object)) return p;
    if (auto p = read<ZVFavourite>(object)) return p;
    if (auto p = read<ZVFavouriteMyPlace>(object)) return p;
    std::vector<PoiParam::Reader> extra;
    {
        std::lock_guard lock(readersMutex);
        extra = readers();
    }
    for (const auto& reader : extra)
        if (auto p = reader(object)) return p;
    ns::Log::error(std::string("PoiParam: a new data type: ") + object.type().name());
    return std::nullopt;
}

}  // namespace

namespace PoiParam {

ZVPoiParams of(const PoiFeature& feature) {
    return {text(std::to_string(feature.cpid) + "_" + feature.dataId),
            text(std::to_string(feature.uid)), text(feature.caption), text(feature.address),
            feature.coordinate()};
}

ZVPoiParams of(const QueryRecommendDetail& detail) {
    // The suggestion's display address: its own, else its province and city.
    std::string address = detail.address;
    if (address.empty())
        address = detail.province + (detail.city == detail.province ? "" : detail.city);
    return {text(detail.dataid), text(detail.uid), text(detail.name), text(address), detail.coord};
}

ZVPoiParams of(const QMMarkedPlace& place) {
    return {place.dataId, std::nullopt, place.caption(), place.caption(), place.coordinate};
}

ZVPoiParams of(const ZVFavourite& f) {
    return {text(f.dataId), std::nullopt, text(f.caption), text(favourite::address(f)),
            favourite::coordinate(f)};
}

ZVPoiParams of(const ZVFavouriteMyPlace& place) {
    return {text(place.dataId()), std::nullopt, text(place.caption()), text(place.address()),
            Coord::coordWithX(place.longitude(), place.latitude())};
}

void addReader(Reader reader) {
    std::lock_guard lock(readersMutex);
    readers().push_back(std::move(reader));
}

std::optional<std::string> getPoiDataid(const std::any& object) {
    auto p = paramsOf(object);
    if (p && p->dataId) return p->dataId;
    ns::Log::error("PoiParam: a place without a data id");
    return std::nullopt;
}

std::optional<std::string> getPoiuid(const std::any& object) {
    if (const auto* p = std::any_cast<std::shared_ptr<ZVFavouriteMyPlace>>(&object); p && *p) {
        ns::Log::error("PoiParam: a home or company has no uid");
        return std::nullopt;
    }
    auto p = paramsOf(object);
    return p ? p->uid : std::nullopt;
}

std::optional<std::string> getPoiName(const std::any& object) {
    auto p = paramsOf(object);
    return p ? p->name : std::nullopt;
}

std::optional<std::string> getPoiAddress(const std::any& object) {
    auto p = paramsOf(object);
    return p ? p->address : std::nullopt;
}

CoordPtr getPoiCoord(const std::any& object) {
    auto p = paramsOf(object);
    return p ? p->coord : nullptr;
}

}  // namespace PoiParam
