#pragma once

// The small-point tile service answered from the sample city: for a document naming one of the
// layer panel's kinds ({"kw":"<kind>","cb":"_"}) and a tile path "layer/pathX/pathY/x_y", the
// city's places of that kind inside the tile, as the reply the home page's loader reads.

#include <string>

namespace tools {

class CityPlaces;

class CitySmallPoints {
  public:
    // As many places as the client reads from one tile.
    static constexpr size_t kMaxPlacesPerTile = 200;

    explicit CitySmallPoints(const CityPlaces& places) : places_(places) {}

    // The reply body; empty (the service's 404) for a document naming no kind of the city, a
    // tile path that is no tile, or a tile outside the city.
    std::string answer(const std::string& document, const std::string& tilePath) const;

  private:
    const CityPlaces& places_;
};

}  // namespace tools
