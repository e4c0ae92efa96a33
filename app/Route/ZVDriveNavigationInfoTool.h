#pragma once

// The short texts of a route: travel time, arrival clock time (with a day word when it falls on
// a later day) and length. Plain forms, forms with bracketed units, and piece lists for labels
// that draw numbers and units in different fonts. Local time zone and calendar.

#include <string>
#include <vector>

#include "app/Queries/DriveNavigationInfo.h"

class ZVDriveNavigationInfoTool {
  public:
    static std::string routeTimeUnitFromDriveNavigationInfo(const DriveNavigationInfo& info);
    static float routeTimeFromDriveNavigationInfo(const DriveNavigationInfo& info);
    // At least a minute for any route longer than a millimetre.
    static float routeTimeSecsFromDriveNavigationInfo(const DriveNavigationInfo& info);
    static std::string costTimeFromDriveNavigationInfo(const DriveNavigationInfo& info);
    static std::string costTimeWithStyleFromDriveNavigationInfo(const DriveNavigationInfo& info);
    static std::vector<std::string> costTimeWithStyleTextSegmentsFromDriveNavigationInfo(
        const DriveNavigationInfo& info);
    // The local calendar day of a wall time (seconds since 1970), counted from a fixed day: two
    // dates a calendar day apart differ by one, whatever the clock was moved in between.
    static int daySince1970(double wallSeconds);
    static std::string arrivalTimeFromDriveNavigationInfo(const DriveNavigationInfo& info);
    static std::vector<std::string> arrivalTimeWithStyleTextSegmentsFromDriveNavigationInfo(
        const DriveNavigationInfo& info);
    static std::string distanceFromDriveNavigationInfo(const DriveNavigationInfo& info);
};
