#pragma once

// Distances, projections, bearings, lengths and rectangles on points in map units. Ground
// distances are metres (through CoordSysConvertor); projections work in plain map units.

#include <vector>

#include "naviengine/src/guidance/NaviTypes.h"

namespace norvi::map::naviengine {

class NaviUtil {
  public:
    static double Distance(const _Point_t& a, const _Point_t& b);
    // Metres from p to the polyline (n >= 2); index is a segment index when a perpendicular foot
    // is nearer than every vertex, else a vertex index; -1 and +infinity when nothing was found.
    static double Distance(const _Point_t& p, const _Point_t* pts, int n, int& index);
    static double MinDistanceToVertex(const _Point_t& p, const _Point_t* pts, int n, int& index,
                                      double bound);
    static double MinDistanceToSegment(const _Point_t& p, const _Point_t* pts, int n, int& index,
                                       double bound);
    static bool IsProjectOnLineSegment(const _Point_t& p, const _Point_t& a, const _Point_t& b);
    static _Point_t ProjectPoint(const _Point_t& p, const _Point_t& a, const _Point_t& b);
    // Degrees clockwise from north (+y), 0 to 360.
    static double Azimuth(const _Point_t& a, const _Point_t& b);
    static double Length(const _Point_t* pts, int n);
    static double Length(const std::vector<_Point_t>& pts, int first, int count);
    static _Bound_t Bounds(const _Point_t* pts, int n);
    static _Bound_t Makebound(const _Point_t& p, double radius);
};

}  // namespace norvi::map::naviengine
