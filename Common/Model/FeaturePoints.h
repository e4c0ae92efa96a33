#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Common/Model/Bound.h"
#include "Common/Model/Coord.h"
#include "platform/ns/KeyedArchive.h"

// Compact point text: pairs of zigzag deltas in 5-bit groups of printable characters, x first.
// A pair cut short by the end of the text is dropped.
std::vector<Coord> QMDecodeCoordinates(std::string_view text);
// Compact level text: one level per character, its code minus 64; nothing for empty text.
std::optional<std::vector<int>> QMDecodeLevels(std::string_view text);

// The geometry of a line or area as the servers send it, decoded once, on demand.
class FeaturePoints : public ns::Archivable {
  public:
    // One inner list per "#"-separated part; a single-part geometry (pointsType 0) has one.
    using Points = std::vector<std::vector<Coord>>;
    using Levels = std::vector<std::vector<int>>;

    FeaturePoints() = default;
    // initWithLevels:type:text: trims blanks and tabs (not line breaks) off both texts.
    FeaturePoints(std::string_view levels, std::string_view type, std::string_view text);

    // Nothing without point text; the same object on every later call.
    std::shared_ptr<const Points> decodedPoints();
    // Nothing without level text.
    std::shared_ptr<const Levels> decodedLevels();
    // 1 when the point text holds "#" or is missing, else 0.
    int pointsType() const;

    std::vector<Coord> parseSingleLineEncodedPoints(std::string_view text) const;
    std::vector<Coord> parseSingleLineCoordinatePoints(std::string_view text) const;
    std::vector<int> decodedSingleLevels(std::string_view text) const;

    const std::optional<std::string>& rawPoints() const { return rawPoints_; }
    const std::optional<std::string>& rawLevels() const { return rawLevels_; }
    const std::optional<std::string>& type() const { return type_; }
    // The caches are not refreshed by these.
    void setRawPoints(std::optional<std::string> v) { rawPoints_ = std::move(v); }
    void setRawLevels(std::optional<std::string> v) { rawLevels_ = std::move(v); }
    void setType(std::optional<std::string> v) { type_ = std::move(v); }

    int32_t precision = 0;
    int32_t count = 0;
    std::string caption;
    BoundPtr bound;
    std::string rawTypes;
    int32_t index = 0;
    int32_t shapePointIndex = 0;

    std::string archiveClassName() const override { return "FeaturePoints"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

  private:
    bool isCompact() const { return type_ && *type_ == "C"; }

    std::optional<std::string> rawPoints_;
    std::optional<std::string> rawLevels_;
    std::optional<std::string> type_;
    std::shared_ptr<const Points> points_;
    std::shared_ptr<const Levels> levels_;
};
