#pragma once

#include <memory>
#include <optional>
#include <string>

#include "mapsdk/NVMAnnotation.h"
#include "platform/loc/Location.h"

// The user's position as an annotation model: the latest fix and heading. Observers hear
// "location", "heading" and, when the fix moved, "coordinate". Main thread only.
class NVMUserLocation : public NVMAnnotation {
  public:
    static constexpr const char* kSetCoordinateException =
        "You should not call setCoordinate on NVMUserLocation";

    const std::optional<loc::Location>& location() const { return location_; }
    void setLocation(std::optional<loc::Location> location);
    const std::optional<loc::Heading>& heading() const { return heading_; }
    void setHeading(std::optional<loc::Heading> heading);
    NVMMapPoint locationMapPoint() const { return locationMapPoint_; }
    bool updating() const { return updating_; }
    // Horizontal accuracy of the fix in metres, 0 without one.
    double locationAccuracy() const;

    NVMCoordinate coordinate() const override;
    bool isUserLocation() const override { return true; }
    // Only a new fix moves the user: always throws ns::Exception.
    void setCoordinate(NVMCoordinate) override;
    std::optional<std::string> title() const override;
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    std::optional<std::string> subtitle() const override { return subtitle_; }
    void setSubtitle(std::optional<std::string> subtitle) { subtitle_ = std::move(subtitle); }

    // A computed title is copied as a fixed one.
    std::shared_ptr<NVMUserLocation> copy() const;
    static std::string accuracyTextWithAccuracy(double metres);

  private:
    std::optional<loc::Location> location_;
    std::optional<loc::Heading> heading_;
    NVMMapPoint locationMapPoint_;
    bool updating_ = false;
    std::optional<std::string> title_, subtitle_;
};
