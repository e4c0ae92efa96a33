#include "Common/Model/FeaturePoints.h"

#include <cstdlib>

#include "platform/ns/Log.h"
#include "platform/ns/Text.h"

namespace {

[[maybe_unused]] const bool kRegistered =
    (ns::ArchiveClasses::add<FeaturePoints>("FeaturePoints"), true);

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

// A piece counts by its leading number, 0 when it has none.
double leadingDouble(std::string_view piece) {
    std::string s(piece);
    return std::strtod(s.c_str(), nullptr);
}

// One zigzag number starting at `p`; false when the text ends before the number does.
bool readNumber(std::string_view text, size_t& p, int32_t& out) {
    uint32_t u = 0;
    unsigned shift = 0;
    for (;;) {
        if (p >= text.size()) return false;
        const int v = int(static_cast<unsigned char>(text[p++])) - 63;
        if (shift < 32) u += uint32_t(v & 31) << shift;
        if (v < 32) break;
        shift += 5;
    }
    out = int32_t((u >> 1) ^ (0u - (u & 1)));
    return true;
}

}  // namespace

std::vector<Coord> QMDecodeCoordinates(std::string_view text) {
    std::vector<Coord> out;
    out.reserve(20);
    size_t p = 0;
    float x = 0, y = 0;
    while (p < text.size()) {
        int32_t dx = 0, dy = 0;
        if (!readNumber(text, p, dx) || !readNumber(text, p, dy)) break;
        x += float(dx);
        y += float(dy);
        out.emplace_back(double(x), double(y));
    }
    return out;
}

std::optional<std::vector<int>> QMDecodeLevels(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::vector<int> out;
    out.reserve(text.size());
    for (char c : text) out.push_back(int(static_cast<unsigned char>(c)) - 64);
    return out;
}

FeaturePoints::FeaturePoints(std::string_view levels, std::string_view type, std::string_view text)
    : rawPoints_(ns::text::trim(text, " \t")),
      rawLevels_(ns::text::trim(levels, " \t")),
      type_(std::string(type)) {}

int FeaturePoints::pointsType() const {
    return !rawPoints_ || rawPoints_->find('#') != std::string::npos ? 1 : 0;
}

std::vector<Coord> FeaturePoints::parseSingleLineEncodedPoints(std::string_view text) const {
    return QMDecodeCoordinates(text);
}

std::vector<Coord> FeaturePoints::parseSingleLineCoordinatePoints(std::string_view text) const {
    const auto pieces = split(text, ',');
    if (pieces.size() % 2 != 0) ns::Log::warning("Points数组应为偶数");
    std::vector<Coord> out;
    out.reserve(pieces.size() / 2);
    for (size_t i = 0; i + 1 < pieces.size(); i += 2)
        out.emplace_back(leadingDouble(pieces[i]), leadingDouble(pieces[i + 1]));
    return out;
}

std::vector<int> FeaturePoints::decodedSingleLevels(std::string_view text) const {
    if (isCompact()) return QMDecodeLevels(text).value_or(std::vector<int>{});
    std::vector<int> out;
    for (auto piece : split(text, ',')) out.push_back(int(leadingDouble(piece)));
    return out;
}

std::shared_ptr<const FeaturePoints::Points> FeaturePoints::decodedPoints() {
    if (points_) return points_;
    if (!rawPoints_) return nullptr;
    auto decode = [this](std::string_view part) {
        return isCompact() ? parseSingleLineEncodedPoints(part)
                           : parseSingleLineCoordinatePoints(part);
    };
    auto points = std::make_shared<Points>();
    if (pointsType() == 1) {
        for (auto part : split(*rawPoints_, '#')) points->push_back(decode(part));
    } else {
        points->push_back(decode(*rawPoints_));
    }
    points_ = std::move(points);
    return points_;
}

std::shared_ptr<const FeaturePoints::Levels> FeaturePoints::decodedLevels() {
    if (levels_) return levels_;
    if (!rawLevels_ || rawLevels_->empty()) return nullptr;
    auto levels = std::make_shared<Levels>();
    if (pointsType() == 1) {
        for (auto part : split(*rawLevels_, '#')) levels->push_back(decodedSingleLevels(part));
    } else {
        levels->push_back(decodedSingleLevels(*rawLevels_));
    }
    levels_ = std::move(levels);
    return levels_;
}

void FeaturePoints::encode(ns::KeyedArchiver& coder) const {
    if (rawLevels_) coder.encodeString("rawLevels", *rawLevels_);
    if (type_) coder.encodeString("type", *type_);
    if (rawPoints_) coder.encodeString("rawPoints", *rawPoints_);
    coder.encodeInt32("precision", precision);
    coder.encodeInt32("count", count);
    coder.encodeInt32("pointsType", pointsType());
    coder.encodeString("caption", caption);
    coder.encodeObject("bound", bound.get());
    coder.encodeString("rawTypes", rawTypes);
    coder.encodeInt32("index", index);
    coder.encodeInt32("shapPointIndex", shapePointIndex);
}

bool FeaturePoints::init(ns::KeyedUnarchiver& decoder) {
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (!decoder.contains(key)) return std::nullopt;
        return ns::text::trim(decoder.decodeString(key), " \t");
    };
    rawLevels_ = text("rawLevels");
    type_ = decoder.contains("type") ? std::optional(decoder.decodeString("type")) : std::nullopt;
    rawPoints_ = text("rawPoints");
    precision = decoder.decodeInt32("precision");
    count = decoder.decodeInt32("count");
    caption = decoder.decodeString("caption");
    bound = decoder.decodeObject<Bound>("bound");
    rawTypes = decoder.decodeString("rawTypes");
    index = decoder.decodeInt32("index");
    shapePointIndex = decoder.decodeInt32("shapPointIndex");
    points_.reset();
    levels_.reset();
    return true;
}
