#pragma once

namespace loc {

// A fix. Negative accuracies, course or speed mean "not measured".
struct Location {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double horizontalAccuracy = -1;  // metres
    double verticalAccuracy = -1;    // metres
    double course = -1;              // degrees from true north
    double speed = -1;               // m/s
    double timestamp = 0;            // wall seconds since 1970
};

struct Heading {
    double trueHeading = -1;
    double magneticHeading = -1;
    double headingAccuracy = -1;
    double timestamp = 0;
};

// Desired accuracies, in metres.
inline constexpr double kAccuracyBest = -1;
inline constexpr double kAccuracyNearestTenMeters = 10;
inline constexpr double kAccuracyHundredMeters = 100;
inline constexpr double kAccuracyKilometer = 1000;
inline constexpr double kAccuracyThreeKilometers = 3000;
inline constexpr double kDistanceFilterNone = -1;

enum AuthorizationStatus { kNotDetermined = 0, kRestricted = 1, kDenied = 2, kAuthorized = 3 };

inline constexpr const char* kErrorDomain = "ZuvoLocationErrorDomain";
enum ErrorCode { kErrorUnknown = 0, kErrorDenied = 1, kErrorNetwork = 2 };

// Great-circle distance in metres.
double distanceBetween(const Location& a, const Location& b);

}  // namespace loc
