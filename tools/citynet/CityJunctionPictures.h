#pragma once

// Junction pictures for the city's turns, as its route service hands them out: the crossing
// seen from above with the way to take drawn in green, encoded as WebP like the service's own.

#include <string>

namespace tools {

// The picture's file name for a turn of the city's route service (2 left, 3 right, 4 bear
// left, 5 bear right); empty for a turn that has none.
std::string CityJunctionPictureName(int turn);
// The WebP bytes of the picture of that name; empty for any other name.
std::string CityJunctionPicture(const std::string& name);

}  // namespace tools
