#include "app/Queries/PoiFeature.h"

#include <algorithm>

#include "Common/Util/JsonAccess.h"
#include "app/Queries/ArchiveLists.h"
#include "app/Queries/ReplyValues.h"

using namespace replyvalue;

namespace {

[[maybe_unused]] const bool kRegistered = (ns::ArchiveClasses::add<PoiBusStop>("PoiBusStop"),
                                           ns::ArchiveClasses::add<PoiFeature>("PoiFeature"), true);

}  // namespace

void PoiBusStop::encode(ns::KeyedArchiver& c) const {
    c.encodeString("busName", busName);
    c.encodeString("upStopId", upStopId);
    c.encodeString("downStopId", downStopId);
}

bool PoiBusStop::init(ns::KeyedUnarchiver& d) {
    busName = d.decodeString("busName");
    upStopId = d.decodeString("upStopId");
    downStopId = d.decodeString("downStopId");
    return true;
}

PoiFeature::PoiFeature(const Json::Value& item) : rawJSON(item) {
    uid = integer(item, "id");
    dataId = text(item, "dataid");
    cpid = integer32(item, "cpid");
    level = integer32(item, "level");
    clustering = integer32(item, "clustering");
    typeString = text(item, "type");
    caption = text(item, "caption");
    const Json::Value* geometry = &QMJsonMember(item, "points");
    if (geometry->isNull()) geometry = &QMJsonMember(item, "Points");
    if (!geometry->isNull()) points = featurePoints(*geometry);
    if (const Json::Value& b = QMJsonMember(item, "bounds"); !b.isNull())
        bound = std::make_shared<Bound>(real(b, "minx"), real(b, "miny"), real(b, "maxx"),
                                        real(b, "maxy"));
    const Json::Value* detail = &QMJsonMember(item, "detail");
    if (detail->isNull()) detail = &QMJsonMember(item, "Detail");
    if (!detail->isNull()) {
        category = text(*detail, "category");
        subCategory = text(*detail, "subcategory");
        href = text(*detail, "href");
        address = text(*detail, "address");
        phone = text(*detail, "phone");
        if (subCategory == "公交车站") {
            const std::string desc = text(*detail, "poidesc");
            for (std::string_view part : split(desc, ';')) {
                const size_t colon = part.find(':');
                if (colon != std::string_view::npos)
                    passbyBuses.emplace_back(part.substr(0, colon));
            }
        }
    }
    if (const Json::Value& rc = QMJsonMember(item, "roadcluster"); !rc.isNull()) {
        roadClusterSection = text(rc, "section");
        roadClusterDistance = text(rc, "distance");
    }
}

int32_t PoiFeature::type() const {
    if (!type_) {
        if (typeString == "S") {
            type_ = 0;
        } else if (typeString == "L") {
            type_ = clustering >= 1 && clustering <= 3 ? 1 : 2;
        } else {
            type_ = 3;
        }
    }
    return *type_;
}

CoordPtr PoiFeature::firstShapePoint() const {
    if (!points) return nullptr;
    const auto decoded = points->decodedPoints();
    if (!decoded || decoded->empty() || decoded->front().empty()) return nullptr;
    return std::make_shared<Coord>(decoded->front().front());
}

CoordPtr PoiFeature::coordinate() const {
    if (!bound) return firstShapePoint();
    switch (type()) {
        case 0:
            return std::make_shared<Coord>(bound->minX(), bound->minY());
        case 3:
            return std::make_shared<Coord>((bound->minX() + bound->maxX()) / 2,
                                           (bound->minY() + bound->maxY()) / 2);
        case 1:
        case 2:
            return firstShapePoint();
        default:
            return nullptr;
    }
}

std::optional<std::string> PoiFeature::fullDataId() const {
    if (dataId.empty()) return std::nullopt;
    if (cpid != 0) return std::to_string(cpid) + "_" + dataId;
    if (dataId.find('_') == std::string::npos) return "1_" + dataId;
    return dataId;
}

bool PoiFeature::isBusLine() const {
    return subCategory == "公交线路" || subCategory == "地铁线";
}

void PoiFeature::encode(ns::KeyedArchiver& c) const {
    c.encodeInt64("feature.uid", uid);
    c.encodeString("feature.dataid", dataId);
    c.encodeInt32("feature.cpid", cpid);
    c.encodeString("feature.typestring", typeString);
    c.encodeInt32("feature.type", type());
    c.encodeString("feature.caption", caption);
    c.encodeInt32("feature.level", level);
    c.encodeInt32("feature.clustering", clustering);
    c.encodeObject("feature.points", points.get());
    c.encodeObject("feature.bound", bound.get());
    c.encodeString("feature.category", category);
    c.encodeString("feature.subcategory", subCategory);
    c.encodeString("feature.href", href);
    c.encodeString("feature.address", address);
    c.encodeString("feature.phone", phone);
    c.encodeString("feature.roadclustersection", roadClusterSection);
    c.encodeString("feature.roadclusterdistance", roadClusterDistance);
    c.encodeArray("feature.bustops", archivedList(busStops));
    c.encodeObject("feature.busline", busLine.get());
    // Written for readers elsewhere; this reader derives it again.
    const CoordPtr at = coordinate();
    c.encodeObject("feature.coordinate", at.get());
}

bool PoiFeature::init(ns::KeyedUnarchiver& d) {
    uid = d.decodeInt64("feature.uid");
    dataId = d.decodeString("feature.dataid");
    cpid = d.decodeInt32("feature.cpid");
    typeString = d.decodeString("feature.typestring");
    type_ = d.decodeInt32("feature.type");
    caption = d.decodeString("feature.caption");
    level = d.decodeInt32("feature.level");
    clustering = d.decodeInt32("feature.clustering");
    points = d.decodeObject<FeaturePoints>("feature.points");
    bound = d.decodeObject<Bound>("feature.bound");
    category = d.decodeString("feature.category");
    subCategory = d.decodeString("feature.subcategory");
    href = d.decodeString("feature.href");
    address = d.decodeString("feature.address");
    phone = d.decodeString("feature.phone");
    roadClusterSection = d.decodeString("feature.roadclustersection");
    roadClusterDistance = d.decodeString("feature.roadclusterdistance");
    busStops = unarchivedList<PoiBusStop>(d.decodeArray("feature.bustops"));
    busLine = d.decodeObject("feature.busline");
    return true;
}

int32_t PoiQueryResult::type() const {
    if (!throughCityCenter) return features.size() == 1 ? 0 : 1;
    return status == "through_city" ? 3 : 2;
}

BoundPtr PoiQueryResult::bound() const {
    if (bound_) return *bound_;
    BoundPtr out;
    for (const auto& f : features) {
        // Every place of a reply is expected to carry a bound; one without adds nothing.
        if (!f || !f->bound) continue;
        const Bound& b = *f->bound;
        if (!out) {
            out = std::make_shared<Bound>(b.minX(), b.minY(), b.maxX(), b.maxY());
            continue;
        }
        out->setMinX(std::min(out->minX(), b.minX()));
        out->setMinY(std::min(out->minY(), b.minY()));
        out->setMaxX(std::max(out->maxX(), b.maxX()));
        out->setMaxY(std::max(out->maxY(), b.maxY()));
    }
    bound_ = out;
    return out;
}
