#pragma once

// The API, search and geocoding hosts answered from the sample city, for the API fake: place
// search by name (exact, then by part of the name) and by kind near a point, the drive search
// of a destination by name, suggestions by prefix, reverse geocoding to the nearest street,
// crossing and place, city info, a weather that stays the same all day and the short links of
// shared routes. A request carrying "sign" is refused unless the signature covers exactly the
// parameters it carries.

#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "tools/fakeapi/FakeApi.h"

namespace tools {

class CityNet;
class CityPlaces;

class CityApi {
  public:
    static constexpr const char* kCityName = "滨江市";
    static constexpr const char* kProvinceName = "滨江省";

    // `appKey` is the key the signed requests are signed with.
    CityApi(const CityNet& net, const CityPlaces& places, std::string appKey);

    // Answers every request of `api` that it has no script for.
    void attach(FakeApi& api);
    // The reply for one request; nullopt for a path this city does not serve.
    std::optional<FakeApi::Reply> answer(const FakeApi::Seen& request) const;

    // What the signature of a request must be: the path, every parameter but "sign" as key
    // and value in byte order of the keys, then the key, as an upper-case MD5.
    std::string expectedSign(const FakeApi::Seen& request) const;

    // The kind ("fuel", "parking", ...) and petrol brand (or empty) a search word of the layer
    // panel asks for; nullopt for any other word.
    static std::optional<std::pair<std::string, std::string>> kindOfKeyword(
        const std::string& keyword);

    // The day the weather is for (the fake's own clock).
    void setClock(std::time_t (*now)()) { now_ = now; }

  private:
    FakeApi::Reply placeSearch(const FakeApi::Seen& r) const;
    FakeApi::Reply nameSearch(const FakeApi::Seen& r) const;
    FakeApi::Reply suggestions(const FakeApi::Seen& r) const;
    FakeApi::Reply keywordClues(const FakeApi::Seen& r) const;
    FakeApi::Reply reverseGeocode(const FakeApi::Seen& r) const;
    FakeApi::Reply weather(const FakeApi::Seen& r) const;
    FakeApi::Reply cityInfo(const FakeApi::Seen& r) const;
    static FakeApi::Reply routeShortLink(const FakeApi::Seen& r);

    const CityNet& net_;
    const CityPlaces& places_;
    std::string appKey_;
    std::time_t (*now_)() = [] { return std::time(nullptr); };
};

}  // namespace tools
