#pragma once

// Route summaries and traffic records the route model hands to the application: one summary per
// alternative of a route reply, with its figures, names, steps and toll tags, segments, road
// book and traffic.

#include <cstdint>
#include <string>
#include <vector>

namespace norvi::map::naviengine {

struct _Way_Point_t {
    std::string caption;
    double x = 0;
    double y = 0;
};

struct _viaPoint_t {
    double x = 0;
    double y = 0;
    std::string caption;
};

// A toll or other marker taken out of a step text.
struct _Tag_t {
    std::string caption;
    int type = 0;
    double x = 0;
    double y = 0;
    float price = 0;
    int chargeCount = 0;
    float distance = 0;
    std::string tollStartName;
    double tollStartX = 0;
    double tollStartY = 0;
};

struct _Step_t {
    int index = 0;
    std::string desc;
    std::vector<_Step_t> steps;
    std::vector<_Tag_t> tags;
};

struct _scenicPoint_t {
    std::string caption;
    std::string desc;
    std::string detail;
    double x = 0;
    double y = 0;
    std::vector<std::string> notes;
};

struct _roadBook_t {
    std::string caption;
    std::string desc;
    std::string detail;
    std::vector<_scenicPoint_t> scenicPoints;
};

struct _Segment_t {
    int index = 0;
    double distance = 0;
    int wayLevel = 0;
    std::string wayName;
    int maxX = 0;
    int maxY = 0;
    int minX = 0;
    int minY = 0;
    std::string caption;
    std::string type;
    int pointIndex = 0;
    int pointEndIndex = 0;
    std::string levels;
    std::string text;
    std::string pointsType;
    int precision = 0;
    int pointCount = 0;
    std::vector<_Segment_t> segments;
};

struct _Traffic_segment_t {
    int ext1 = 0;
    int jamLevel = 0;
    int length = 0;
    int color = 0;
    int linkId = 0;
    int speed = 0;
    int ext7 = 0;
    int startIdx = 0;
    int ext9 = 0;
};

struct _Traffic_info_t {
    std::string routeId;
    int64_t timestamp = 0;
    int updateInterval = 0;
    std::vector<_Traffic_segment_t> segments;
    int level = 0;
};

struct _candidatePath {
    std::string id;
    int distance = 0;
    int time = 0;
    int tactic = 0;
    int ext5 = 0;
};

struct _RouteService_info_t {
    int tactic = 0;
    int cost = 0;
    int level = 0;
    int taxiFee = 0;
    int charge = 0;
    int chargeCount = 0;
    double distance = 0;
    std::vector<_Way_Point_t> waypoints;
    std::vector<_Step_t> steps;
    std::string time;
    std::string start;
    std::string startCity;
    std::string startUID;
    std::string end;
    std::string endCity;
    std::string endUID;
    int optTimeSaved = 0;
    double startX = 0;
    double startY = 0;
    double endX = 0;
    double endY = 0;
    std::vector<_viaPoint_t> viaPoints;
    _roadBook_t roadBook;
    double routeDistance = 0;
    int routeTime = 0;
    std::vector<_Segment_t> routeSegments;
    _Traffic_info_t traffic;
    std::string routeId;
    std::string logId = "NO_LOGID";
    int requestTime = 0;
    std::vector<_candidatePath> candidatePaths;
};

// "%d分钟", "%d小时%d分钟", "%d天%d小时", ...: any part of a minute counts as a whole one, and
// exact minutes count one more.
std::string RouteTimeText(int seconds);
// Takes the bracketed markers out of the step's text into its tags; 0.
int ProcessTags(_Step_t& step);

}  // namespace norvi::map::naviengine
