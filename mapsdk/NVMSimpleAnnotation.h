#pragma once

#include <optional>
#include <string>

#include "mapsdk/NVMAnnotation.h"
#include "mapsdk/NVMOverlay.h"

// A plain annotation model at a latitude and longitude, kept exactly as given.
class NVMSimpleAnnotation : public NVMAnnotation {
  public:
    NVMSimpleAnnotation() = default;
    explicit NVMSimpleAnnotation(NVMCoordinate c, std::optional<std::string> title = std::nullopt,
                                 std::optional<std::string> subtitle = std::nullopt)
        : coordinate_(c), title_(std::move(title)), subtitle_(std::move(subtitle)) {}

    NVMCoordinate coordinate() const override { return coordinate_; }
    void setCoordinate(NVMCoordinate c) override;
    std::optional<std::string> title() const override { return title_; }
    void setTitle(std::optional<std::string> title);
    std::optional<std::string> subtitle() const override { return subtitle_; }
    void setSubtitle(std::optional<std::string> subtitle);

  private:
    NVMCoordinate coordinate_;
    std::optional<std::string> title_, subtitle_;
};

// A point model placed by its map point; its coordinate is always derived from it. Title and
// subtitle are the shape's own texts: an empty text reads as none, as a callout shows nothing
// for either.
class QMSimpleAnnotation : public NVMPointAnnotation, public NVMAnnotation {
  public:
    QMSimpleAnnotation() = default;
    explicit QMSimpleAnnotation(NVMMapPoint p) : mapPoint_(p) {}

    std::optional<NVMMapPoint> mapPoint() const override { return mapPoint_; }
    void setMapPoint(NVMMapPoint p);
    NVMCoordinate coordinate() const override { return NVMCoordinateForMapPoint(mapPoint_); }
    void setCoordinate(NVMCoordinate c) override { setMapPoint(NVMMapPointForCoordinate(c)); }
    std::optional<std::string> title() const override;
    void setTitle(std::string title);
    std::optional<std::string> subtitle() const override;
    void setSubtitle(std::string subtitle);

  private:
    NVMMapPoint mapPoint_;
};
