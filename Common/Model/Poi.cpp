#include "Common/Model/Poi.h"

#include <algorithm>

#include "Common/Util/JsonAccess.h"

namespace {

[[maybe_unused]] const bool kRegistered =
    (ns::ArchiveClasses::add<Poi>("Poi"),
     ns::ArchiveClasses::add<QueryRecommendDetail>("QueryRecommendDetail"), true);

std::string text(const Json::Value& dict, const char* key) {
    return QMJsonText(QMJsonMember(dict, key)).value_or("");
}

}  // namespace

void Poi::encode(ns::KeyedArchiver& coder) const {
    coder.encodeString("name", name);
    coder.encodeString("address", address);
    coder.encodeString("dataid", dataid);
    coder.encodeInt32("cpid", cpid);
    coder.encodeObject("coord", coord.get());
}

bool Poi::init(ns::KeyedUnarchiver& decoder) {
    name = decoder.decodeString("name");
    address = decoder.decodeString("address");
    dataid = decoder.decodeString("dataid");
    cpid = decoder.decodeInt32("cpid");
    coord = decoder.decodeObject<Coord>("coord");
    return true;
}

void QueryRecommendDetail::encode(ns::KeyedArchiver& coder) const {
    Poi::encode(coder);
    coder.encodeString("uid", uid);
    coder.encodeString("phone", phone);
    coder.encodeString("city", city);
    coder.encodeString("subCategory", subCategory);
    coder.encodeString("category", category);
    coder.encodeString("country", county);
    coder.encodeString("province", province);
    coder.encodeString("poidesc", poidesc);
    coder.encodeObject("coord", coord.get());
}

bool QueryRecommendDetail::init(ns::KeyedUnarchiver& decoder) {
    Poi::init(decoder);
    uid = decoder.decodeString("uid");
    phone = decoder.decodeString("phone");
    city = decoder.decodeString("city");
    subCategory = decoder.decodeString("subCategory");
    category = decoder.decodeString("category");
    county = decoder.decodeString("country");
    province = decoder.decodeString("province");
    poidesc = decoder.decodeString("poidesc");
    coord = decoder.decodeObject<Coord>("coord");
    return true;
}

std::shared_ptr<QueryRecommends> QueryRecommends::fromJSON(const Json::Value& dict) {
    auto out = std::make_shared<QueryRecommends>();
    out->term = text(dict, "term");
    out->pageCount = int32_t(QMJsonInt(QMJsonMember(dict, "pagecount")));
    out->currentResult = int32_t(QMJsonInt(QMJsonMember(dict, "curresult")));
    out->totalResult = int32_t(QMJsonInt(QMJsonMember(dict, "resultcount")));
    out->city = text(dict, "cityname");
    // A page count from the server only sizes the list; it is not trusted beyond that.
    out->results.reserve(size_t(std::clamp(out->pageCount, 0, 100)));
    const Json::Value& items = QMJsonMember(dict, "result");
    if (!items.isArray()) return out;
    for (const auto& item : items) {
        if (!item.isObject()) continue;
        auto d = std::make_shared<QueryRecommendDetail>();
        d->uid = text(item, "uid");
        d->phone = text(item, "phone");
        d->city = text(item, "city");
        d->subCategory = text(item, "subcategorytxt");
        d->category = text(item, "category");
        d->address = text(item, "address");
        d->county = text(item, "county");
        d->name = text(item, "name");
        d->province = text(item, "province");
        d->dataid = text(item, "dataid");
        d->coord = std::make_shared<Coord>(QMJsonDouble(QMJsonMember(item, "x")),
                                           QMJsonDouble(QMJsonMember(item, "y")));
        out->results.push_back(std::move(d));
    }
    return out;
}
