#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "Common/Model/Coord.h"
#include "Common/Model/ZVFavourite.h"
#include "platform/ns/KeyedArchive.h"

// A named place.
class Poi : public ns::Archivable {
  public:
    std::string name;
    std::string address;
    std::string dataid;
    int32_t cpid = 0;
    CoordPtr coord;

    std::string archiveClassName() const override { return "Poi"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

// A place a server recommends for an ambiguous route end or search term.
class QueryRecommendDetail : public Poi, public ZVFavouriteConvertible {
  public:
    std::string uid;
    std::string phone;
    std::string city;
    std::string subCategory;
    std::string category;
    std::string county;  // archived as "country", as stored records have it
    std::string province;
    std::string poidesc;

    std::string archiveClassName() const override { return "QueryRecommendDetail"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

using QueryRecommendDetailPtr = std::shared_ptr<QueryRecommendDetail>;

// One page of recommendations from a route or search reply.
struct QueryRecommends {
    std::string term;
    int32_t pageCount = 0;
    int32_t currentResult = 0;
    int32_t totalResult = 0;
    std::string city;
    std::vector<QueryRecommendDetailPtr> results;

    static std::shared_ptr<QueryRecommends> fromJSON(const Json::Value& dict);
};
