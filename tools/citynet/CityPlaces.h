#pragma once

// The sample city's places for the API and route fakes: its points of interest, streets,
// districts, parks, the lake and the station, each with an id that both fakes know, and the
// layer panel's kinds (parking, petrol by brand, toilets, cash machines, cameras) near a point.

#include <optional>
#include <string>
#include <vector>

#include "tools/citynet/CityNet.h"

namespace tools {

struct CityPlace {
    std::string uid;
    std::string name;
    // The city's feature code ("fuel", "parking", "park_name", "district", ...), "street",
    // "toilet", "atm" or "camera".
    std::string kind;
    NetPoint at;
    std::string brand;  // petrol stations only
};

class CityPlaces {
  public:
    CityPlaces(const CityOutline& city, const CityNet& net);
    CityPlaces(const SampleCity& city, const CityNet& net);

    const std::vector<CityPlace>& all() const { return places_; }
    // The content provider the services name in a place's id. A search result carries it beside
    // the place's own id ("cpid"), and every other answer (a suggestion, a spoken destination, a
    // map's small point) names the place by the two joined, as the application joins them for a
    // favourite, so that one place keeps one id whichever way it was found.
    static constexpr int kContentProvider = 1;
    static std::string serviceId(const CityPlace& p);
    // By the place's own id or by its id as the services name it.
    const CityPlace* byUid(const std::string& uid) const;
    // Places named `text` exactly first, then those whose name holds it, each group nearest to
    // `near` first when given.
    std::vector<const CityPlace*> byName(const std::string& text,
                                         std::optional<NetPoint> near = std::nullopt) const;
    // Names starting with `prefix`, shortest first, at most `limit`.
    std::vector<const CityPlace*> byPrefix(const std::string& prefix, size_t limit) const;
    // Places of `kind` within `radius` metres, nearest first; `brand` narrows petrol stations.
    std::vector<std::pair<const CityPlace*, double>> near(NetPoint p, const std::string& kind,
                                                          double radius,
                                                          const std::string& brand = "") const;
    // The district a point lies in (the nearest district's label point).
    std::string districtOf(NetPoint p) const;
    // A place's address as the city's services write it: its district, then the road it
    // stands on.
    std::string addressOf(const CityPlace& place, const CityNet& net) const;
    // The nearest point of interest (not a street, district or area name) within `radius`.
    const CityPlace* nearestPoi(NetPoint p, double radius) const;

    static const std::vector<std::string>& petrolBrands();

  private:
    std::vector<CityPlace> places_;
};

}  // namespace tools
