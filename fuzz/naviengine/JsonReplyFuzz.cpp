// Arbitrary bytes, and sound replies given other shapes, as the route service's JSON replies:
// a route with its guidance points, the links around a node and a map match.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/JsonShapeMutator.h"
#include "naviengine/src/model/Model.h"

using namespace norvi::map::naviengine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static Model model;
    for (int path : {0, 1}) {
        std::stringstream stream(text);
        model.ParseRouteData(stream, path);
    }
    std::vector<NaviLink> naviLinks;
    std::vector<RouteLink> links;
    std::stringstream bound(text);
    model.ParseLinkBoundData(bound, naviLinks, links);
    // The caller owns each link's points, as the guidance session does.
    for (NaviLink& l : naviLinks) delete[] l.pPoints;
    Location_info_t fix;
    std::stringstream matched(text);
    model.ParseMMData(matched, fix);
    return 0;
}
