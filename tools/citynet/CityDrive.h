#pragma once

// A drive along a planned route as a receiver reports it: a fix a second at each road's speed
// (as its traffic allows), a few metres off the road, then standing at the end. Also a wrong
// turn: off the route at one of its crossings, down a street the route does not take.

#include <optional>
#include <vector>

#include "tools/citynet/CityNet.h"

namespace tools {

struct DriveFix {
    NetPoint at;         // map units
    double course = -1;  // degrees clockwise from north, -1 standing
    double speed = 0;    // m/s
};

std::vector<DriveFix> DriveAlong(const CityNet& net, const NetRoute& route, double secondsOfDay,
                                 double noiseMetres, int standingSeconds = 60);

// The route's fixes up to its first crossing past `share` of its length, then `metres` along a
// street leaving that crossing that the route does not take; none when no crossing has one.
std::optional<std::vector<DriveFix>> DriveWrongTurn(const CityNet& net, const NetRoute& route,
                                                    double share, double metres,
                                                    double secondsOfDay, double noiseMetres);

}  // namespace tools
