#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <utility>

namespace norvi::map::naviengine {
class NaviEngine;
}
namespace routefixtures {
class FakeRouteService;
}

// Plans one route across the sample city through the real route client against the route
// service answering from the city, and draws the city's streets with the route the client
// parsed (and the service's alternatives) as outDir/route-city.png.
void demoCityRoute(const std::filesystem::path& outDir, std::ostream& log);

// Plans from `from` to `to` (map points) through the real route client against `service`, the
// engine working in `work` (made here, and the current folder meanwhile). `result` gets the route
// callback's code, -1 when none came.
std::shared_ptr<norvi::map::naviengine::NaviEngine> planCityRoute(
    routefixtures::FakeRouteService& service, const std::filesystem::path& work,
    std::pair<double, double> from, std::pair<double, double> to, int& result);
