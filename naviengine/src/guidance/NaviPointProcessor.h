#pragma once

// Turns the navi points of a parsed route into spoken instructions without the server's help:
// trigger distances per point, built-in phrases per instruction, placeholder values from the
// point's attributes, and the next manoeuvre appended when two follow closely.

#include <string>
#include <vector>

#include "naviengine/src/guidance/NaviTypes.h"

namespace norvi::map::naviengine {

struct NaviPoint;

class NaviPointProcessor {
  public:
    NaviPointProcessor(std::vector<NaviPoint>& naviPoints, std::vector<_Point_t>& shapePoints);

    // kNaviNoNaviPoints for an empty list, else 0.
    int ProcessNaviPoints();
    int SimpleParse(int i);
    int BuildGeneratorEx(int index, int dist);
    int Merge(int a);
    static std::string ParseTurn(int turnTo);

    std::vector<NaviPoint>& naviPoints;
    std::vector<_Point_t>& shapePoints;
    std::string spareText;
};

}  // namespace norvi::map::naviengine
