#pragma once

#include <functional>
#include <string>

#include "Common/Model/Coord.h"

// Hands the screen URL map the home page and the screens reached from it. `position` and
// `accuracy` give the shared map view's user location to the home page.
struct ZVHomeScreens {
    static void registerFactories(std::function<CoordPtr()> position = {},
                                  std::function<double()> accuracy = {},
                                  std::string navEngineVersion = {});
    // The settings, about, disclaimer, recommended-apps and feedback screens and the map
    // browse screen alone.
    static void registerInfoScreens(std::string navEngineVersion = {});
};
